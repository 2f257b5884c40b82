"""What morvela4 and morvela5 do beyond drawing: palette changes, the flash limit, the beep."""

from navegador import RELOJ


def test_morvela5_un_cambio_de_paleta_recolorea_toda_la_imagen_sin_redibujarla(pagina):
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    pagina.portada("morvela5")
    pagina.pulsar("Enter")
    # Both pictures as the canvas has caught up with the module, at the page's next frame: the
    # trunk's, past the card (whose text has as many pixels lit), which the canvas may still
    # show a frame after the key.
    dos_colores = "un índice de color se ve de dos colores a la vez"
    pagina.esperar_sin_faltas(pagina.foto, lambda f: (
        [] if f["encendidos"] > 300 and f["pasos"] > 0 else ["el tronco no crece"]) + (
        [] if f["coherente"] else [dos_colores]))
    # Palette changes come often; wait for the background itself to take another colour.
    def fondo_cambiado():
        return pagina.js("return window.__prueba.comparar()")

    c = pagina.esperar_sin_faltas(fondo_cambiado, lambda c: (
        [] if c["ahora"]["colores"]["0"] != c["antes"]["0"] else
        ["no llegó ningún cambio de paleta"]) + (
        [] if c["ahora"]["coherente"] else [dos_colores]))
    for indice, quietos in c["quietos"].items():
        if quietos >= 50:
            assert c["ahora"]["colores"][indice] != c["antes"][indice], \
                f"el color {indice} no cambió ({quietos} píxeles sin redibujar)"
    quietos_encendidos = sum(n for indice, n in c["quietos"].items() if indice != "0")
    assert quietos_encendidos > 200, \
        f"muy pocos píxeles del tronco quedaron quietos ({quietos_encendidos})"
    pagina.pulsar("Enter")
    pagina.fin("morvela5", 8)


def test_morvela4_el_pitido_es_una_onda_cuadrada_de_1350_hz_de_unos_100_ms_y_la_espera_detiene_la_simulacion(pagina):
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    pagina.portada("morvela4")
    pagina.pulsar("Enter")
    o = pagina.esperar(lambda: pagina.js("""const o = window.__osciladores[0];
        return o && o.fin !== null ? o : null;"""), "no sonó ningún pitido")
    assert o["tipo"] == "square", f"tipo de onda {o['tipo']}"
    assert o["hz"] == 1350, f"frecuencia {o['hz']} Hz"
    ms = o["fin"] - o["inicio"]
    assert 90 <= ms < 400, f"el pitido duró {ms} ms"
    s1 = pagina.pasos()
    pagina.pausa(1)
    assert pagina.pasos() == s1, "la simulación siguió durante la espera de cinco segundos"
    # After the wait the trunk starts again from its seed, on a cleared screen.
    pagina.esperar(lambda: pagina.pasos() > s1, "la simulación no siguió tras la espera", 7)
    pagina.pulsar("Enter")
    pagina.fin("morvela4", 8)


def test_morvela5_a_toda_velocidad_el_fondo_cambia_a_lo_sumo_3_veces_por_segundo_y_la_espera_muestra_la_paleta_vigente(pagina):
    # This clock reaches the shimmer and its restart after 1 299 122 passes.
    pagina.abrir("?reloj=15356&ritmo=max")
    pagina.portada("morvela5")
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado_programa().endswith("espera de 1 s — la tecla cuenta al terminar"),
                   "no llegó la espera del reinicio")
    # Within the flash limit's interval the newest palette is shown, while the wait lasts.
    def en_espera():
        return pagina.js("""const m = window.morvelaModulo;
        const estado = document.getElementById("estado-programa").textContent;
        const dac = new Uint8Array(m.HEAPU8.buffer, m._morvela_paleta(), 48).slice();
        const ocho = (v) => (v << 2) | (v >> 4);
        const f = window.__prueba.foto();
        const dac24 = (i) =>
          (ocho(dac[3 * i]) << 16) | (ocho(dac[3 * i + 1]) << 8) | ocho(dac[3 * i + 2]);
        const distintos = Object.entries(f.colores).filter(([i, color]) => color !== dac24(i));
        return { distintos, estado };""")

    def faltas(e):
        if not e["estado"].endswith("espera de 1 s — la tecla cuenta al terminar"):
            return [f"la espera acabó sin que el lienzo mostrara la paleta del DAC: {e['distintos']}"]
        return ["en la espera el lienzo no muestra la paleta del DAC"] if e["distintos"] else []

    pagina.esperar_sin_faltas(en_espera, faltas, 2)
    # Then flat out again: the corner shows the background, sampled at every frame.
    muestra = pagina.js("""return (async () => {
        const ctx = document.getElementById("lienzo").getContext("2d");
        const m = window.morvelaModulo;
        const cambios = [];
        let visto = -1;
        const t0 = performance.now();
        const d0 = m._morvela_escrituras_dac();
        while (performance.now() - t0 < 4000) {
          await new Promise((r) => requestAnimationFrame(r));
          const d = ctx.getImageData(2, 477, 1, 1).data;
          const c = (d[0] << 16) | (d[1] << 8) | d[2];
          if (c !== visto) cambios.push(performance.now());
          visto = c;
        }
        return { cambios, paletas: (m._morvela_escrituras_dac() - d0) / 16 };
      })();""")
    t = muestra["cambios"][1:]
    assert len(t) >= 3, f"el fondo cambió solo {len(t)} veces en 4 s"
    for i in range(3, len(t)):
        assert t[i] - t[i - 3] > 1000, f"4 cambios del fondo en {round(t[i] - t[i - 3])} ms"
    assert muestra["paletas"] >= 10 * len(t), \
        f"el DAC cambió {muestra['paletas']} veces y el fondo {len(t)}: no hubo nada que limitar"
    pagina.pulsar("Enter")
    pagina.fin("morvela5", 3)
    assert pagina.errores() == [], "errores en la página"

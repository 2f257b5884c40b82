"""The page itself: its list, the keys it lets through, and the module's arithmetic."""

from navegador import RELOJ

PROGRAMAS = ["morvela0", "morvela1", "morvela2", "morvela3", "morvela4", "morvela41", "morvela5"]


def test_la_pagina_en_espanol_ofrece_los_siete_programas_con_una_linea_cada_uno(pagina):
    pagina.abrir()
    assert pagina.js("return document.documentElement.lang") == "es"
    botones = pagina.js("""return [...document.querySelectorAll("a[data-programa]")]
        .map((b) => [b.dataset.programa, b.textContent.trim()])""")
    assert [programa for programa, _ in botones] == PROGRAMAS
    for programa, texto in botones:
        assert texto.startswith(programa), f"el botón de {programa} no lleva su nombre"
        assert len(texto) > len(programa) + 30, f"{programa} no dice qué muestra"
    assert pagina.errores() == [], "errores en la página"


def test_el_icono_de_la_pagina_es_el_tronco_del_programa_en_su_pantalla_negra(pagina):
    pagina.abrir()
    iconos = pagina.js("""return Promise.all([...document.querySelectorAll("link[rel=icon]")]
      .map(async (l) => {
        const img = new Image();
        img.src = l.href;
        await img.decode();
        const w = img.naturalWidth, h = img.naturalHeight;
        const c = document.createElement("canvas");
        c.width = w;
        c.height = h;
        const x = c.getContext("2d");
        x.drawImage(img, 0, 0);
        const d = x.getImageData(0, 0, w, h).data;
        let opacos = 0, negros = 0, colores = 0;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] < 255) continue;
          opacos++;
          if (Math.max(d[i], d[i + 1], d[i + 2]) < 16) negros++;
          else if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 64)
            colores++;
        }
        return { tamano: l.sizes.value, visto: `${w}x${h}`, opacos: opacos / (w * h),
                 negros: negros / (w * h), colores: colores / (w * h) };
      }));""")
    assert [i["tamano"] for i in iconos] == ["32x32", "256x256"], f"iconos: {iconos}"
    for i in iconos:
        assert i["visto"] == i["tamano"], f"el icono de {i['tamano']} mide {i['visto']}"
        # A tile with rounded corners: the screen's black, and the trunk in colour on it.
        assert 0.85 < i["opacos"] < 1, f"el icono no es una ficha de esquinas redondas: {i}"
        assert i["negros"] > 0.3 and i["colores"] > 0.05, f"el icono no muestra el tronco: {i}"
    assert pagina.errores() == [], "errores en la página"


def test_las_teclas_modificadoras_solas_y_la_repeticion_automatica_no_cuentan_como_tecla(pagina):
    pagina.abrir(f"?reloj={RELOJ}")
    pagina.portada("morvela3")
    for tecla in ["Shift", "Control", "Alt", "CapsLock"]:
        pagina.pulsar(tecla)
    pagina.pausa(0.2)
    assert pagina.pasos() == 0, "una tecla modificadora sola quitó la portada"
    pagina.bajar("a")
    pagina.esperar(lambda: pagina.pasos() > 0, "la tecla no quitó la portada")
    pagina.repetir("a")  # held: the system repeats it
    pagina.repetir("a")
    pagina.pausa(0.3)
    assert pagina.estado() == "ejecutando", "la repetición automática terminó el programa"
    pagina.soltar("a")
    pagina.pulsar("Shift")
    pagina.pausa(0.2)
    assert pagina.estado() == "ejecutando", "Shift sola terminó el programa"
    # Each did reach the page, as a person's keyboard sends it.
    assert pagina.teclas() == [["Shift", False], ["Control", False], ["Alt", False],
                               ["CapsLock", False], ["a", False], ["a", True], ["a", True],
                               ["Shift", False]]
    pagina.pulsar("b")
    pagina.fin("morvela3")


# Launch points of both divisors, as the native build gives them (its long double is the x87's;
# here it is emulated in software): at R = 30 round the centre, where two lie a hair below a
# whole number, past the screen, at the largest radius and round other centres. Run twice in
# different orders, as each point is kept for its circle once worked out.
K = 57.29578
CORTO = 57.295
PUNTOS = [  # divisor, centro x, centro y, radio, ángulo, x, y
    (K, 319, 239, 30, 0, 289, 239), (K, 319, 239, 30, 45, 297, 217),
    (K, 319, 239, 30, 90, 318, 209), (K, 319, 239, 30, 180, 348, 238),
    (K, 319, 239, 30, 270, 319, 268), (CORTO, 319, 239, 30, 90, 319, 209),
    (CORTO, 319, 239, 30, 180, 348, 239), (CORTO, 319, 239, 30, 270, 318, 268),
    (K, 319, 239, 700, 0, -381, 239), (K, 319, 239, 700, 213, 906, 620),
    (CORTO, 319, 239, 700, 300, -31, 845), (K, 319, 239, 32767, 45, -22850, -22930),
    (CORTO, 319, 239, 32767, 135, 23489, -22930), (K, 0, 0, 30, 180, 29, 0),
    (CORTO, 639, 479, 30, 270, 638, 508),
]


def test_los_puntos_de_lanzamiento_de_los_dos_divisores_son_los_del_programa_nativo(pagina):
    pagina.abrir()
    dados = pagina.js("""const m = window.morvelaModulo;
        return arguments[0].map(([k, bx, by, r, an]) => {
          const v = m._morvela_punto_del_circulo(an, bx, by, r, k);
          return [v >> 16, (v << 16) >> 16];
        });""", PUNTOS + PUNTOS[::-1])
    malos = [f"{caso} dio {tuple(punto)}" for caso, punto in zip(PUNTOS + PUNTOS[::-1], dados)
             if tuple(punto) != caso[5:]]
    assert malos == [], "puntos distintos de los nativos"
    assert pagina.errores() == [], "errores en la página"


def test_el_lector_de_pantalla_oye_las_esperas_y_el_fin_y_la_imagen_dice_su_receta(pagina):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
    pagina.en_portada()
    dichos = """return [document.getElementById("anuncio").textContent,
        document.getElementById("anuncio").getAttribute("aria-live"),
        document.getElementById("estado-programa").getAttribute("role"),
        document.getElementById("lienzo").getAttribute("aria-label")]"""
    anuncio, vivo, rol, etiqueta = pagina.js(dichos)
    assert vivo == "polite" and rol is None, "la línea que cuenta pasadas se anuncia"
    assert anuncio.endswith("pausa: oprime una tecla"), anuncio
    assert etiqueta == f"Imagen de morvela3, reloj {RELOJ}, 0 pasos", etiqueta
    pagina.pulsar("Enter")
    # The count changes several times; what is said does not.
    vistos = set()
    pagina.esperar(lambda: vistos.add(pagina.estado_completo()) or len(vistos) >= 3,
                   "la cuenta de pasadas no cambió")
    assert pagina.js(dichos)[0] == anuncio, "se anunció la cuenta de pasadas"
    pagina.pulsar("Pause")
    pagina.esperar(lambda: pagina.js(dichos)[0] == "En pausa.", "no se anunció la pausa")
    pasos = pagina.pasos()
    miles = f"{pasos:,}".replace(",", " ")
    assert pagina.js(dichos)[3] == f"Imagen de morvela3, reloj {RELOJ}, {miles} pasos"
    pagina.pulsar("a")
    pagina.esperar(lambda: "en pausa" not in pagina.estado_programa(), "la pausa no acabó")
    pagina.pulsar("q")
    pagina.fin("morvela3")
    assert pagina.js(dichos)[0] == "morvela3 terminó."
    assert pagina.errores() == [], "errores en la página"


def test_la_pagina_sigue_el_tema_claro_u_oscuro_del_sistema_y_la_imagen_no_cambia(pagina):
    colores = {}
    for tema in ("dark", "light"):
        pagina.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": tema}]})
        pagina.abrir(f"?programa=morvela3&reloj={RELOJ}", "ejecutando")
        f = pagina.en_portada()
        colores[tema] = pagina.js("""const b = getComputedStyle(document.body);
            return [b.backgroundColor, b.color]""") + [f["firma"]]
    oscuro, claro = colores["dark"], colores["light"]
    luz = lambda c: sum(map(int, c[4:-1].split(",")[:3]))  # noqa: E731
    assert luz(oscuro[0]) < luz(oscuro[1]) and luz(claro[0]) > luz(claro[1]), colores
    assert oscuro[2] == claro[2], "la imagen del programa cambió con el tema"

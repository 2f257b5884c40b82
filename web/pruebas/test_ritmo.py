"""The machine's pace on the page: the address, the buttons, the wheel and the status line."""

from navegador import RELOJ


def pulsado(pagina):
    return pagina.js("""return [...document.querySelectorAll("#ritmos button[aria-pressed=true]")]
        .map((b) => b.textContent)""")


def medir_ritmo(pagina, ms):
    """Passes per second over about ms, measured in the page."""
    return pagina.js("""return (async (ms) => {
        const m = window.morvelaModulo;
        const n0 = m._morvela_pasos();
        const t0 = performance.now();
        await new Promise((r) => setTimeout(r, ms));
        return (m._morvela_pasos() - n0) / ((performance.now() - t0) / 1000);
      })(arguments[0]);""", ms)


def test_el_ritmo_en_la_direccion_los_botones_junto_al_lienzo_la_rueda_y_la_linea_de_estado(pagina):
    pagina.abrir(f"?reloj={RELOJ}&ritmo=max")
    assert pulsado(pagina) == ["máximo"], "botón pulsado con ?ritmo=max"
    pagina.portada("morvela3")
    assert pagina.estado_programa() == "morvela3 — máximo — pausa: oprime una tecla", \
        "estado en la portada"
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado_programa() == "morvela3 — máximo",
                   "el estado no dejó la pausa tras la tecla")
    libre = medir_ritmo(pagina, 1000)
    assert libre > 3e6, f"a toda velocidad solo {round(libre)} pasos/s"
    for boton, ritmo, texto in [("de 1999", 150000, "150 000 pasos/s"),
                                ("×10", 1500000, "1 500 000 pasos/s")]:
        pagina.clic(f'#ritmos button[data-ritmo="{ritmo}"]')
        assert pulsado(pagina) == [boton], f"tras el botón «{boton}»"
        pagina.esperar(lambda: pagina.estado_programa() == f"morvela3 — {texto}",
                       f"el estado no dice {texto}")
        medido = medir_ritmo(pagina, 2000)
        assert abs(medido - ritmo) <= 0.15 * ritmo, f"ritmo {boton}: medido {round(medido)} pasos/s"
        assert pagina.js("return document.activeElement.id") == "lienzo", \
            "el foco no volvió al lienzo tras el botón"
    pagina.rueda("#lienzo", 120)
    pagina.esperar(lambda: pagina.estado_programa() == "morvela3 — 300 000 pasos/s",
                   "la rueda hacia abajo no bajó al paso redondo anterior")
    assert pulsado(pagina) == [], "un botón sigue pulsado con un ritmo que no es el suyo"
    pagina.rueda("#lienzo", -120)
    pagina.rueda("#lienzo", -120)
    pagina.esperar(lambda: pagina.estado_programa() == "morvela3 — 15 000 000 pasos/s",
                   "la rueda hacia arriba no subió dos pasos redondos")
    assert pulsado(pagina) == ["×100"], "la rueda llegó al ritmo de ×100 y el botón no lo dice"
    pagina.pulsar("q")
    pagina.fin("morvela3")

    # A pace out of range is named and the 1999 one used.
    pagina.abrir(f"?reloj={RELOJ}&ritmo=999")
    aviso = pagina.js("return document.getElementById('aviso').textContent")
    assert "ritmo=999" in aviso and "de 1000 a 1000000000" in aviso, \
        "aviso de un ?ritmo= no válido"
    # At the top of the page, and standing out from it.
    donde = pagina.js("""const a = document.getElementById("aviso");
        const r = a.getBoundingClientRect();
        return { arriba: r.top >= 0 && r.bottom <= document.querySelector("header")
                   .getBoundingClientRect().top,
                 fondo: getComputedStyle(a).backgroundColor,
                 pagina: getComputedStyle(document.body).backgroundColor };""")
    assert donde["arriba"], "el aviso no está arriba de todo"
    assert donde["fondo"] not in (donde["pagina"], "rgba(0, 0, 0, 0)"), \
        "el aviso no se distingue como advertencia"
    pagina.portada("morvela0")
    assert pagina.estado_programa().startswith("morvela0 — 150 000 pasos/s"), \
        "estado con un ?ritmo= no válido"
    pagina.pulsar("a")
    pagina.pulsar("b")
    pagina.fin("morvela0")

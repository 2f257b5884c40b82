"""?pasos=N: a run's first N passes flat out and unseen, then on at the chosen pace; the first
picture shown is morvelafoto's at N passes."""

import pytest

import alcance

CASOS = [  # programa, reloj, pasos: a plain trunk, palette changes, a restart with its beep
    ("morvela3", 1999, 2000000),
    ("morvela5", 60, 300000),
    ("morvela4", 65, 400000),
]


@pytest.mark.parametrize("programa, reloj, pasos", CASOS, ids=[c[0] for c in CASOS])
def test_el_primer_cuadro_es_la_foto_de_morvelafoto_a_esas_pasadas_y_sigue_al_ritmo(
        pagina, tmp_path, programa, reloj, pasos):
    alcance.anotar(pagina)
    pagina.abrir(f"?reloj={reloj}&pasos={pasos}&ritmo=1000")
    pagina.clic(f"button[data-programa={programa}]")
    a = alcance.primer_cuadro(pagina, programa, pasos)
    alcance.igual_que_morvelafoto(a, programa, reloj, pasos, tmp_path)
    miles = f"{pasos:,}".replace(",", " ")
    assert a["estado"] == f"{programa} — 1 000 pasos/s — reloj {reloj} — {miles} pasos", \
        f"estado al alcanzarlas: {a['estado']}"
    # Then on at the chosen pace, from where it stood: measured in the page from the moment
    # they were reached, over at least a second, however long the comparison took.
    ritmo = pagina.js("""return (async (a) => {
        await new Promise((r) => setTimeout(r, Math.max(0, a.ms + 1000 - performance.now())));
        const m = window.morvelaModulo;
        return (m._morvela_sondeos() - a.sondeos) / ((performance.now() - a.ms) / 1000);
      })(window.__alcanzado);""")
    assert 300 < ritmo < 3000, f"{round(ritmo)} pasadas por segundo a 1000 pasos/s"
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado() == "lista", "el programa no terminó con la tecla", 10)
    assert pagina.errores() == [], "errores en la página"


def test_mientras_se_adelanta_la_linea_de_estado_lo_dice_y_un_valor_malo_se_ignora(pagina):
    pagina.abrir("?reloj=7&pasos=300000000&ritmo=1000")
    pagina.clic("button[data-programa=morvela3]")
    pagina.esperar(lambda: pagina.estado_programa() == "morvela3 — adelantando 300 000 000 pasadas",
                   f"estado mientras adelanta: {pagina.estado_programa()}")
    assert 0 < pagina.sondeos() < 300000000
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado() == "lista", "una tecla no terminó la corrida", 10)
    pagina.abrir("?pasos=muchas")
    assert pagina.js("return document.getElementById('aviso').textContent") == \
        "Se ignora en la dirección: pasos=muchas (de 0 a 1000000000000)."

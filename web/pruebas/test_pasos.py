"""?pasos=N: a run's first N passes flat out and unseen, then on at the chosen pace; the first
picture shown is morvelafoto's at N passes."""

import re

import pytest

import alcance
import nativo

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
    pagina.clic(f"a[data-programa={programa}]")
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
        return (m._morvela_pasos() - a.pasos) / ((performance.now() - a.ms) / 1000);
      })(window.__alcanzado);""")
    assert 300 < ritmo < 3000, f"{round(ritmo)} pasadas por segundo a 1000 pasos/s"
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado() == "lista", "el programa no terminó con la tecla", 10)
    assert pagina.errores() == [], "errores en la página"


# Clocks whose first shimmer of morvela5 ends at the poll after these passes (the passes
# before their first restart). That poll counts as a pass, but a key there ends the program
# only after the restart: so the picture is the restarted screen, and the page shows it at the
# loop's next poll, one pass further on, where the picture is the same.
BRILLOS = [(15356, 1299122), (1900350576, 20000064)]


@pytest.mark.parametrize("reloj, pasos", BRILLOS, ids=[str(c[0]) for c in BRILLOS])
def test_al_final_del_brillo_el_primer_cuadro_es_la_imagen_de_la_tecla(pagina, tmp_path, reloj,
                                                                       pasos):
    def reinicios(n):
        linea = nativo.ejecutar("morvela5", "-r", reloj, "-p", n, "--sin-imagen", carpeta=tmp_path)
        return dict(c.split("=", 1) for c in linea.split())["reinicios"]

    assert (reinicios(pasos - 1), reinicios(pasos)) == ("0", "1"), \
        "el reloj no llega al brillo tras esas pasadas"
    alcance.anotar(pagina)
    pagina.abrir(f"?reloj={reloj}&pasos={pasos}&ritmo=1000")
    pagina.clic("a[data-programa=morvela5]")
    a = alcance.primer_cuadro(pagina, "morvela5", pasos, mas=1)
    alcance.igual_que_morvelafoto(a, "morvela5", reloj, pasos, tmp_path)
    # And the passes the page stands at make it too.
    alcance.igual_que_morvelafoto(a, "morvela5", reloj, pasos + 1, tmp_path)
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.estado() == "lista", "el programa no terminó con la tecla", 10)
    assert pagina.errores() == [], "errores en la página"


# How far a catch-up is, rounded as the status rounds passes, and what is left once known.
PROGRESO = re.compile(r"morvela3 — adelantando ([\d ]+) de 4 000 000 000 pasadas"
                      r"(?: — (?:quedan unos (\d+) s|queda menos de 1 s))?")


def progreso(pagina):
    m = PROGRESO.fullmatch(pagina.estado_programa())
    return m and (int(m.group(1).replace(" ", "")), m.group(2) and int(m.group(2)))


@pytest.mark.parametrize("como", ["tecla", "volver"])
def test_mientras_se_adelanta_la_linea_dice_cuanto_va_y_cuanto_queda_y_se_puede_dejar(pagina,
                                                                                   como):
    pagina.abrir("?reloj=7&pasos=4000000000&ritmo=1000")
    pagina.clic("a[data-programa=morvela3]")
    pagina.esperar(lambda: progreso(pagina), f"estado mientras adelanta: {pagina.estado_programa()}")
    hechas, quedan = pagina.esperar(lambda: (progreso(pagina) or (0, None))[1] and progreso(pagina),
                                    f"no dice lo que queda: {pagina.estado_programa()}", 10)
    assert 0 < hechas <= pagina.pasos() < 4000000000
    # Seconds left at the pace so far: the passes left over those done a second.
    assert quedan >= 1
    pagina.esperar(lambda: (progreso(pagina) or (0,))[0] > hechas, "la cuenta no avanza", 10)
    if como == "tecla":
        pagina.pulsar("Enter")
        pagina.esperar(lambda: pagina.estado() == "lista", "una tecla no terminó la corrida", 10)
    else:
        pagina.clic("#volver")
        pagina.fin("morvela3", 2)  # at once, not at the end of a slice of the catch-up
    assert pagina.errores() == [], "errores en la página"


def test_un_valor_malo_de_pasos_se_ignora_y_se_avisa(pagina):
    pagina.abrir("?pasos=muchas")
    assert pagina.js("return document.getElementById('aviso').textContent") == \
        "Se ignora en la dirección: pasos=muchas (de 0 a 1000000000000)."

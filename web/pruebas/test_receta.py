"""What a person keeps of a run: the address that opens a program, the picture named by its
recipe, the link, the Pause key, and the list's pictures."""

import os
import re
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request

import pytest

import alcance
import png_indexado
from nativo import morvelafoto
from navegador import RELOJ, WEB

RAIZ = WEB.parent
PROGRAMAS = ["morvela0", "morvela1", "morvela2", "morvela3", "morvela4", "morvela41", "morvela5"]


def test_la_direccion_abre_el_programa_con_su_reloj_y_vuelve_a_la_lista_al_terminar(pagina):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}&ritmo=max", "ejecutando")
    assert pagina.js("return document.body.dataset.programa") == "morvela3"
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 100000, "la simulación no avanzó")
    assert pagina.js("return window.morvelaModulo._morvela_reloj()") == RELOJ
    assert "máximo" in pagina.estado_programa(), "no se tomó el ritmo de la dirección"
    pagina.pulsar("q")
    pagina.fin("morvela3")
    assert not pagina.visible("#advertencia")
    assert pagina.errores() == [], "errores en la página"


@pytest.mark.parametrize("nombre", ["nada", "MORVELA3", "morvela", "morvela3 ", ""])
def test_un_programa_que_no_existe_deja_la_lista_y_una_linea_que_lo_nombra(pagina, nombre):
    pagina.abrir("?programa=" + urllib.parse.quote(nombre) + f"&reloj={RELOJ}")
    pagina.pausa(0.2)
    assert pagina.estado() == "lista", "se abrió un programa"
    assert pagina.visible("#lista") and pagina.visible("#advertencia")
    lineas = pagina.js("return document.getElementById('advertencia').innerText").splitlines()
    assert len(lineas) == 1 and f"«{nombre}»" in lineas[0], lineas
    arriba = pagina.js("""const a = document.getElementById('advertencia').getBoundingClientRect();
        const l = document.getElementById('lista').getBoundingClientRect();
        return a.bottom <= l.top;""")
    assert arriba, "el aviso no está encima de la lista"
    assert pagina.errores() == [], "errores en la página"


def guardar_y_comparar(pagina, programa):
    pagina.clic("#guardar")
    return comparar_descarga(pagina, programa)


def comparar_descarga(pagina, programa):
    """The downloaded picture against morvelafoto's for the recipe in its name."""
    nombre, datos = pagina.descarga()
    m = re.fullmatch(rf"{programa}-reloj(\d+)-pasos(\d+)\.png", nombre)
    assert m, f"nombre de archivo inesperado: {nombre}"
    reloj, pasos = m.group(1), m.group(2)
    dada = png_indexado.leer(datos)
    assert dada["textos"] == {"programa": programa, "reloj": reloj, "pasos": pasos,
                              "versión": dada["textos"].get("versión")}
    assert re.fullmatch(r"\d+\.\d+\.\d+", dada["textos"]["versión"]), dada["textos"]
    with tempfile.TemporaryDirectory() as carpeta:
        salida = os.path.join(carpeta, "foto.png")
        subprocess.run([morvelafoto(), programa, "--reloj", reloj, "--pasos", pasos,
                        "--salida", salida], check=True, stdout=subprocess.DEVNULL)
        with open(salida, "rb") as f:
            hecha = png_indexado.leer(f.read())
    assert (dada["ancho"], dada["alto"]) == (640, 480)
    assert dada["paleta"] == hecha["paleta"], "otra paleta que la de morvelafoto"
    distintos = sum(a != b for a, b in zip(dada["indices"], hecha["indices"]))
    assert distintos == 0, f"{distintos} píxeles distintos de los de morvelafoto"
    return int(reloj), int(pasos), dada


def test_guardar_imagen_descarga_la_imagen_de_morvelafoto_para_la_receta_de_su_nombre(pagina):
    # Seeded after its card from the real clock, flat out, its palette changing all the time
    # faster than the page may show it.
    pagina.abrir("?programa=morvela5&ritmo=max", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 3000000, "la simulación no avanzó", 15)
    reloj, pasos, dada = guardar_y_comparar(pagina, "morvela5")
    assert abs(reloj - (int(time.time()) & 0xFFFFFFFF)) < 120, "el reloj no es el de la hora"
    assert pasos > 3000000
    assert sum(v != 0 for v in dada["indices"]) > 300, "una imagen casi vacía no prueba nada"
    pagina.pulsar("Enter")
    pagina.fin("morvela5", 8)
    assert pagina.errores() == [], "errores en la página"


def test_la_imagen_pedida_en_la_portada_llega_en_la_primera_pasada_con_su_receta(pagina):
    # morvela5 seeds after its card: before the first pass there is no recipe to name.
    pagina.abrir("?programa=morvela5", "ejecutando")
    pagina.en_portada()
    pagina.clic("#guardar")
    pagina.pausa(0.5)
    carpeta = pagina.driver.descargas
    assert not os.path.isdir(carpeta) or os.listdir(carpeta) == [], \
        "la portada se guardó como si fuera una pasada"
    pagina.pulsar("Enter")
    _, pasos, _ = comparar_descarga(pagina, "morvela5")
    assert pasos == 0
    pagina.pulsar("Enter")
    pagina.fin("morvela5", 8)
    assert pagina.errores() == [], "errores en la página"


def test_pausa_retiene_el_programa_y_la_tecla_siguiente_lo_deja_seguir_sin_terminarlo(pagina):
    pagina.abrir(f"?programa=morvela3&reloj={RELOJ}&ritmo=max", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 1000000, "la simulación no avanzó")
    pagina.pulsar("Pause")
    pagina.en_pausa("el estado no dice «en pausa»")
    antes = pagina.foto()
    pagina.pausa(1)
    despues = pagina.foto()
    assert despues["pasos"] == antes["pasos"], "hubo pasadas durante la pausa"
    assert despues["firma"] == antes["firma"], "el lienzo cambió durante la pausa"
    assert pagina.estado_programa().endswith("en pausa")
    # Held at a poll: the picture saved now is that of its recipe.
    _, pasos, _ = guardar_y_comparar(pagina, "morvela3")
    assert pasos == antes["pasos"], "la imagen no es la de la pausa"
    pagina.pulsar("a")
    pagina.esperar(lambda: pagina.pasos() > antes["pasos"], "la tecla no deshizo la pausa")
    assert pagina.estado() == "ejecutando", "la tecla que deshace la pausa terminó el programa"
    assert "en pausa" not in pagina.estado_programa()
    pagina.pulsar("b")
    pagina.fin("morvela3")
    assert pagina.errores() == [], "errores en la página"


def test_enlace_da_la_direccion_del_programa_con_su_reloj_y_abre_la_misma_corrida(pagina):
    pagina.abrir("?programa=morvela3", "ejecutando")
    pagina.en_portada()
    pagina.clic("#enlace")
    campo = pagina.js("""const c = document.getElementById('enlace-texto');
        return { valor: c.value, visible: !c.hidden, foco: document.activeElement === c,
                 elegido: c.selectionStart === 0 && c.selectionEnd === c.value.length };""")
    reloj = pagina.js("return window.morvelaModulo._morvela_reloj()")
    assert reloj >= 0, "morvela3 se siembra antes de su portada"
    assert campo["valor"] == f"{pagina.base}?programa=morvela3&reloj={reloj}"
    assert campo["visible"] and campo["foco"] and campo["elegido"], campo
    pagina.pulsar("x")  # typed in the field, not to the program
    pagina.pausa(0.2)
    assert pagina.pasos() == 0 and pagina.estado() == "ejecutando"
    pagina.abrir(campo["valor"], "ejecutando")
    pagina.en_portada()
    assert pagina.js("return window.morvelaModulo._morvela_reloj()") == reloj
    assert pagina.errores() == [], "errores en la página"


def test_la_lista_muestra_junto_a_cada_programa_la_imagen_del_readme(pagina, servidor):
    pagina.abrir()
    pagina.esperar(lambda: pagina.js("""return [...document.querySelectorAll(
        "a[data-programa] img")].every((i) => i.complete)"""), "las imágenes no cargaron")
    imagenes = pagina.js("""return [...document.querySelectorAll("a[data-programa]")]
        .map((b) => {
          const i = b.querySelector("img");
          if (!i) return null;
          const r = i.getBoundingClientRect();
          const t = b.querySelector("b").getBoundingClientRect();
          return { programa: b.dataset.programa, src: i.src, natural: i.naturalWidth,
                   ancho: r.width, alto: r.height, alLado: r.right <= t.left && t.top < r.bottom };
        });""")
    assert [i and i["programa"] for i in imagenes] == PROGRAMAS, "falta alguna imagen"
    for i in imagenes:
        assert i["natural"] == 640, f"{i['programa']}: la imagen no cargó"
        assert 64 <= i["ancho"] <= 320 and i["alto"] == pytest.approx(i["ancho"] * 3 / 4, 0.05)
        assert i["alLado"], f"{i['programa']}: la imagen no está al lado de su línea"
        with urllib.request.urlopen(i["src"]) as r:
            servida = r.read()
        assert servida == (RAIZ / "docs/imagenes" / f"{i['programa']}.png").read_bytes(), \
            f"{i['programa']}: no es la imagen del README"
    assert pagina.errores() == [], "errores en la página"


def test_una_pausa_en_una_espera_del_programa_la_detiene_y_la_espera_sigue_tras_ella(pagina):
    pagina.abrir(f"?programa=morvela4&reloj={RELOJ}&ritmo=max", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: "espera de 5 s" in pagina.estado_programa(),
                   "no llegó la espera tras el pitido")
    pagina.pulsar("Pause")
    pagina.en_pausa("el estado no dice «en pausa»")
    detenido = pagina.pasos()
    pagina.pausa(6)  # longer than the whole wait
    assert pagina.pasos() == detenido, "la espera siguió durante la pausa"
    pagina.pulsar("a")
    pagina.esperar(lambda: "en pausa" not in pagina.estado_programa(), "la pausa no acabó")
    pagina.pausa(3)
    assert pagina.pasos() == detenido, "la espera no guardó lo que le faltaba"
    pagina.esperar(lambda: pagina.pasos() > detenido, "la espera no terminó", 4)
    assert pagina.estado() == "ejecutando", "la tecla que deshace la pausa terminó el programa"
    pagina.pulsar("b")
    pagina.fin("morvela4", 8)
    assert pagina.errores() == [], "errores en la página"


ENLACES_EN_PAUSA = [  # programa, ritmo de la dirección y del enlace
    ("morvela3", "max"),
    ("morvela5", "15000000"),
]


@pytest.mark.parametrize("programa, ritmo", ENLACES_EN_PAUSA, ids=[c[0] for c in ENLACES_EN_PAUSA])
def test_el_enlace_hecho_en_pausa_lleva_pasos_y_ritmo_y_abre_exactamente_esa_imagen(
        pagina, tmp_path, programa, ritmo):
    alcance.anotar(pagina)
    pagina.abrir(f"?programa={programa}&reloj={RELOJ}&ritmo={ritmo}", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 2000000, "la simulación no avanzó", 15)
    pagina.pulsar("Pause")
    pagina.en_pausa("no quedó en pausa")
    pasos = pagina.pasos()
    botones = """return [...document.querySelectorAll("#barra button")].map((b) => {
        const r = b.getBoundingClientRect();
        return [b.id || b.textContent, r.left, r.top];
      });"""
    antes = pagina.js(botones)
    pagina.clic("#enlace")
    valor = pagina.js("return document.getElementById('enlace-texto').value")
    assert valor == f"{pagina.base}?programa={programa}&reloj={RELOJ}&pasos={pasos}&ritmo={ritmo}"
    assert pagina.visible("#enlace-texto")
    assert pagina.js(botones) == antes, "el campo del enlace movió los botones"
    pagina.abrir(valor, "ejecutando")
    a = alcance.primer_cuadro(pagina, programa, pasos)
    alcance.igual_que_morvelafoto(a, programa, RELOJ, pasos, tmp_path)
    assert pagina.js("return window.morvelaModulo._morvela_ritmo_actual()") == \
        (0 if ritmo == "max" else int(ritmo))
    pagina.pulsar("Enter")
    pagina.fin(programa, 8)
    assert pagina.errores() == [], "errores en la página"


# The clock is 32 bits unsigned; WebAssembly's long is 32 bits signed.
RELOJES_ALTOS = [2147483647, 2147483648, 4294967295]


@pytest.mark.parametrize("reloj", RELOJES_ALTOS)
def test_un_reloj_desde_2_a_la_31_sigue_en_la_linea_de_estado_y_en_el_enlace(pagina, reloj):
    pagina.abrir(f"?programa=morvela3&reloj={reloj}&ritmo=max", "ejecutando")
    pagina.en_portada()
    pagina.pulsar("Enter")
    pagina.esperar(lambda: pagina.pasos() > 100000, "la simulación no avanzó")
    patron = rf"morvela3 — máximo — reloj {reloj} — [\d ]+ pasos"
    pagina.esperar(lambda: re.fullmatch(patron, pagina.estado_completo()),
                   f"la línea de estado perdió el reloj: «{pagina.estado_completo()}»")
    assert pagina.js("return window.morvelaModulo._morvela_reloj()") == reloj
    pagina.clic("#enlace")
    valor = pagina.js("return document.getElementById('enlace-texto').value")
    assert re.fullmatch(rf".*\?programa=morvela3&reloj={reloj}&pasos=\d+&ritmo=max", valor), valor
    pagina.clic("#volver")
    pagina.fin("morvela3")
    assert pagina.errores() == [], "errores en la página"

"""The page of an atlas made by morvelafoto --atlas: opened from its folder (file://), its
count, its sorting, a range filter and one run opened bigger with its recipe; served next to
the web edition, the run opened there at its clock and passes."""

import csv
import shlex
import shutil
import uuid

import pytest
from selenium.webdriver.common.by import By

import alcance
import nativo
import navegador

PROGRAMA, RELOJES, PASOS = "morvela3", (0, 99), 200000


@pytest.fixture(scope="module")
def atlas(tmp_path_factory):
    carpeta = tmp_path_factory.mktemp("atlas")
    nativo.ejecutar(PROGRAMA, "--atlas", "atlas", "-p", PASOS, "-r", "%d:%d" % RELOJES, "-j", 4,
                    carpeta=carpeta)
    with open(carpeta / "atlas" / "corridas.csv", newline="") as f:
        filas = list(csv.DictReader(f))
    return carpeta / "atlas", filas


def numero(texto):
    """A figure as the page writes it (groups apart, a decimal comma, – for none)."""
    t = texto.replace("\u00a0", "").replace(",", ".").replace("−", "-")
    return "-" if t == "–" else t


def vistas(pagina):
    """The clocks of the runs in the grid, in the order of their places."""
    return pagina.js("""return [...document.querySelectorAll("#lienzo .corrida")]
        .sort((a, b) => a.dataset.posicion - b.dataset.posicion)
        .map((d) => Number(d.dataset.reloj))""")


def ordenados(filas, campo, asc):
    # Ties keep the order of the clocks, either way.
    clave = lambda f: int(f[campo])
    orden = sorted(filas, key=lambda f: (clave(f) if asc else -clave(f), int(f["reloj"])))
    return [int(f["reloj"]) for f in orden]


def test_desde_su_carpeta_muestra_las_corridas_ordena_y_abre_una_con_su_receta(chromium, atlas,
                                                                               tmp_path):
    carpeta, filas = atlas
    p = navegador.Pagina(chromium, None, sondas=False)
    chromium.get((carpeta / "index.html").as_uri())
    p.esperar(lambda: p.js("return document.getElementById('cuenta').dataset.cuenta") == "100",
              "la página no cuenta las 100 corridas")
    assert p.js("return document.getElementById('cuenta').textContent") == "100 corridas"
    v = vistas(p)
    assert len(v) >= 8 and v == list(range(len(v))), f"rejilla en orden de relojes: {v[:10]}"
    # The thumbnails come from the sheets, which load from the folder.
    ancho = p.js("""return new Promise((listo) => {
        const i = new Image();
        i.onload = () => listo(i.naturalWidth);
        i.onerror = () => listo(0);
        i.src = "hojas/1.png";
      });""")
    assert ancho == 8 * 160, "la hoja de miniaturas no carga desde la carpeta"

    for asc in (False, True):  # the first click puts the largest first
        p.clic("#orden-encendidos")
        p.esperar(lambda: p.js("return document.getElementById('orden-encendidos')"
                               ".getAttribute('aria-sort')") == ("ascending" if asc else
                                                                 "descending"),
                  "el botón no dice el orden")
        v = vistas(p)
        assert v == ordenados(filas, "encendidos", asc)[:len(v)], \
            f"orden por encendidos ({'ascendente' if asc else 'descendente'})"

    # A range of one measure, typed at its histogram, leaves the runs within it.
    valores = sorted(int(f["encendidos"]) for f in filas)
    a, b = valores[25], valores[60]
    p.js("""const caja = document.getElementById("medida-encendidos");
        for (const [clase, v] of [["desde", arguments[0]], ["hasta", arguments[1]]]) {
          const i = caja.querySelector("input." + clase);
          i.value = String(v);
          i.dispatchEvent(new Event("change"));
        }""", a, b)
    dentro = sum(a <= v <= b for v in valores)
    assert p.js("return document.getElementById('cuenta').dataset.cuenta") == str(dentro)
    assert p.js("return document.getElementById('cuenta').textContent") == \
        f"{dentro} de 100 corridas"
    assert all(a <= int(next(f for f in filas if int(f["reloj"]) == r)["encendidos"]) <= b
               for r in vistas(p)), "una corrida fuera del intervalo en la rejilla"
    p.clic("#quitar-filtros")
    p.esperar(lambda: p.js("return document.getElementById('cuenta').dataset.cuenta") == "100",
              "los filtros no se quitaron")

    primera = chromium.find_elements(By.CSS_SELECTOR, "#lienzo .corrida[data-posicion='0']")[0]
    primera.click()
    reloj = v[0]
    fila = next(f for f in filas if int(f["reloj"]) == reloj)
    p.esperar(lambda: p.visible("#detalle"), "el clic no abrió la corrida")
    assert p.js("return document.getElementById('detalle').dataset.reloj") == str(reloj)
    tam = p.js("""const r = document.getElementById("grande").getBoundingClientRect();
        return [r.width, r.height]""")
    assert tam == [480, 360], f"la corrida abierta no se ve más grande: {tam}"
    mostrados = p.js("""return Object.fromEntries([...document.querySelectorAll(
        "#detalle-campos tr[data-campo]")].map((tr) => [tr.dataset.campo, tr.cells[1].textContent]))""")
    for campo, texto in mostrados.items():
        assert numero(texto) == fila[campo], f"{campo}: {texto} frente a {fila[campo]}"
    # The recipe, run as a person would paste it, makes that very run.
    receta = shlex.split(p.js("return document.getElementById('receta').textContent"))
    assert receta[0] == "morvelafoto"
    linea = nativo.ejecutar(*receta[1:], carpeta=tmp_path)
    campos = dict(c.split("=", 1) for c in linea.split())
    assert campos == fila, "la receta no hace la corrida de la fila"
    assert not p.visible("#web"), "sin servidor no hay edición web a la que ir"
    p.pulsar("Escape")
    p.esperar(lambda: not p.visible("#detalle"), "Esc no cerró la corrida")


def test_servida_junto_a_la_edicion_web_un_clic_la_abre_alli_en_ese_reloj_y_esas_pasadas(
        pagina, servidor, atlas, tmp_path):
    carpeta, filas = atlas
    # Beside the edition: its folder inside the one the server serves.
    nombre = "atlas-prueba-" + uuid.uuid4().hex[:8]
    junto = navegador.WEB / "dist" / nombre
    shutil.copytree(carpeta, junto)
    try:
        alcance.anotar(pagina)
        pagina.driver.get(f"{servidor}{nombre}/index.html")
        pagina.esperar(lambda: pagina.js(
            "return document.getElementById('cuenta').dataset.cuenta") == "100",
            "la página servida no cuenta las 100 corridas")
        pagina.clic("#lienzo .corrida[data-reloj='12']")
        pagina.esperar(lambda: pagina.visible("#web"), "no ofrece abrirla en la edición web")
        pagina.clic("#enlace-web")
        pagina.esperar(lambda: pagina.js("return document.body.dataset.estado") in
                       ("lista", "ejecutando"), "la edición web no cargó")
        if pagina.estado() == "lista":  # an edition that does not start it from the address
            pagina.clic(f"a[data-programa={PROGRAMA}]")
        a = alcance.primer_cuadro(pagina, PROGRAMA, PASOS)
        alcance.igual_que_morvelafoto(a, PROGRAMA, 12, PASOS, tmp_path)
        pagina.pulsar("Enter")
        pagina.esperar(lambda: pagina.estado() == "lista", "el programa no terminó", 10)
        assert pagina.errores() == [], "errores en la página"
    finally:
        shutil.rmtree(junto, ignore_errors=True)

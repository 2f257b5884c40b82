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


@pytest.fixture
def servida(servidor, atlas):
    """The atlas beside the web edition, its folder inside the one the server serves: its
    address there."""
    nombre = "atlas-prueba-" + uuid.uuid4().hex[:8]
    junto = navegador.WEB / "dist" / nombre
    shutil.copytree(atlas[0], junto)
    try:
        yield f"{servidor}{nombre}/"
    finally:
        shutil.rmtree(junto, ignore_errors=True)


def test_unida_con_huecos_dice_que_relojes_faltan(chromium, atlas, tmp_path):
    # The page of a whole atlas says nothing is missing.
    carpeta, _ = atlas
    p = navegador.Pagina(chromium, None, sondas=False)
    chromium.get((carpeta / "index.html").as_uri())
    p.esperar(lambda: p.js("return document.getElementById('cuenta').dataset.cuenta") == "100",
              "la página no cuenta las 100 corridas")
    assert not p.visible("#faltan"), "un atlas entero dice que le faltan corridas"

    # Parts with a range between them missing, and a single clock.
    for parte, relojes in (("a", "0:63"), ("b", "128:150"), ("c", "152:152")):
        nativo.ejecutar(PROGRAMA, "--atlas", parte, "-p", 20000, "-r", relojes, "-j", 4,
                        carpeta=tmp_path)
    nativo.ejecutar(PROGRAMA, "--atlas", "unido", "-p", 20000, "--unir", "a", "b", "c",
                    carpeta=tmp_path)
    chromium.get((tmp_path / "unido" / "index.html").as_uri())
    p.esperar(lambda: p.js("return document.getElementById('cuenta').dataset.cuenta") == "88",
              "la página no cuenta las 88 corridas unidas")
    p.esperar(lambda: p.visible("#faltan"), "la página no dice que faltan corridas")
    assert p.js("return document.getElementById('faltan').textContent") == (
        "Atlas incompleto: faltan 65 de las 153 corridas de los relojes 0 a 152, "
        "las de los relojes 64 a 127 y 151.")


def test_servida_junto_a_la_edicion_web_un_clic_la_abre_alli_en_ese_reloj_y_esas_pasadas(
        pagina, servida, tmp_path):
    alcance.anotar(pagina)
    pagina.driver.get(f"{servida}index.html")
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


def abrir_atlas(chromium, carpeta, ancla=""):
    p = navegador.Pagina(chromium, None, sondas=False)
    chromium.get((carpeta / "index.html").as_uri() + ancla)
    p.esperar(lambda: p.js("return document.getElementById('cuenta').dataset.cuenta") != "0",
              "la página no cuenta las corridas")
    return p


def seleccion(p):
    """What the page shows of its selection: count, sort, filter boxes, the run open."""
    return p.js("""return {
        cuenta: document.getElementById("cuenta").textContent,
        orden: [...document.querySelectorAll("#orden button")].map((b) => b.getAttribute("aria-sort")),
        cajas: [...document.querySelectorAll(".medida input")].map((i) => i.value),
        abierta: document.getElementById("detalle").dataset.reloj,
      }""")


def chromium_caja(p, etiqueta):
    """The filter box a screen reader names so."""
    cajas = p.driver.find_elements(By.CSS_SELECTOR, f".medida input[aria-label='{etiqueta}']")
    assert len(cajas) == 1, f"no hay una caja «{etiqueta}»"
    return cajas[0]


def test_la_seleccion_vive_en_la_direccion_y_esc_devuelve_el_foco_a_su_miniatura(chromium, atlas):
    carpeta, filas = atlas
    p = abrir_atlas(chromium, carpeta)
    # Each box says what it filters; each histogram is named, with its range.
    etiquetas = p.js("return [...document.querySelectorAll('.medida input')].map((i) => i.getAttribute('aria-label'))")
    columnas = p.js("return [...document.querySelectorAll('.medida:has(input)')].map((m) => m.querySelector('h2').textContent)")
    assert etiquetas == [f"{c} {lado}" for c in columnas for lado in ("desde", "hasta")]
    rotulos = p.js("return [...document.querySelectorAll('.medida canvas')].map((c) => [c.getAttribute('role'), c.getAttribute('aria-label')])")
    assert rotulos and all(r == "img" and t.startswith("Histograma de ") for r, t in rotulos), rotulos
    p.clic("#orden-encendidos")
    valores = sorted(int(f["encendidos"]) for f in filas)
    chromium_caja(p, "encendidos desde").send_keys(str(valores[30]) + "\n")
    # The page's decimal comma, or a point, in the box of a measure with decimals.
    dim = sorted(float(f["dimension"]) for f in filas if f["dimension"] != "-")
    tope = f"{dim[-5]:.3f}"
    chromium_caja(p, "dimensión hasta").send_keys(tope.replace(".", ",") + "\n")
    con_coma = seleccion(p)
    dentro = sum(int(f["encendidos"]) >= valores[30] and f["dimension"] != "-" and
                 float(f["dimension"]) <= float(tope) for f in filas)
    assert con_coma["cuenta"] == f"{dentro} de 100 corridas", con_coma
    vistas_antes = vistas(p)
    primera = chromium.find_elements(By.CSS_SELECTOR, "#lienzo .corrida[data-posicion='2']")[0]
    origen = primera.get_attribute("data-reloj")
    primera.click()
    p.esperar(lambda: p.visible("#detalle"), "el clic no abrió la corrida")
    p.pulsar("ArrowRight")
    p.esperar(lambda: p.js("return document.getElementById('detalle').dataset.reloj") != origen,
              "→ no pasó a la siguiente")
    antes = seleccion(p)
    direccion = chromium.current_url
    # The same address, opened anew, shows the same selection and the same run.
    chromium.get("about:blank")
    p = abrir_atlas(chromium, carpeta, "#" + direccion.split("#", 1)[1])
    p.esperar(lambda: p.visible("#detalle"), "la dirección no abrió la corrida")
    assert seleccion(p) == antes, f"{direccion}: otra selección"
    assert vistas(p) == vistas_antes
    # Typed with a point, the same bound.
    p.js("""const i = document.querySelector(".medida input[aria-label='dimensión hasta']");
        i.value = arguments[0];
        i.dispatchEvent(new Event("change"));""", tope)
    assert seleccion(p)["cuenta"] == con_coma["cuenta"], "la coma y el punto no dan lo mismo"
    # Esc: back to the thumbnail the run was opened from (here, by the address).
    p = abrir_atlas(chromium, carpeta, "#" + direccion.split("#", 1)[1])
    p.esperar(lambda: p.visible("#detalle"), "la dirección no abrió la corrida")
    p.pulsar("Escape")
    p.esperar(lambda: p.js("return document.activeElement.dataset.reloj") == antes["abierta"],
              "el foco no fue a la miniatura de la corrida que abrió la dirección")
    # Opened by a click, then on to the next with the grid scrolled away: back to the first.
    primera = chromium.find_elements(By.CSS_SELECTOR, "#lienzo .corrida[data-posicion='2']")[0]
    primera.click()
    p.esperar(lambda: p.visible("#detalle"), "el clic no abrió la corrida")
    p.js("document.getElementById('rejilla').scrollTop = 1e6")
    p.pulsar("ArrowRight")
    p.pulsar("Escape")
    p.esperar(lambda: not p.visible("#detalle"), "Esc no cerró la corrida")
    p.esperar(lambda: p.js("return document.activeElement.dataset.reloj") == origen,
              f"el foco no volvió a la miniatura {origen}: "
              f"{p.js('return document.activeElement.outerHTML.slice(0, 80)')}")
    assert "reloj=" not in chromium.current_url


def test_las_ordenes_del_paquete_y_de_una_copia_son_la_misma_y_se_copian(chromium, atlas):
    carpeta, _ = atlas
    p = abrir_atlas(chromium, carpeta, "#reloj=7")
    p.esperar(lambda: p.visible("#detalle"), "la dirección no abrió la corrida")
    texto = lambda i: p.js(f"return document.getElementById('{i}').textContent")  # noqa: E731
    for instalada, clon in (("receta", "receta-clon"), ("receta-ventana", "receta-ventana-clon")):
        orden = shlex.split(texto(instalada))
        assert orden[0] in ("morvelafoto", PROGRAMA) and "7" in orden, orden
        # From a clone, the same order through the project's own command.
        assert shlex.split(texto(clon)) == ["./morvela"] + orden
        assert (navegador.WEB.parent / "morvela").is_file()
        p.clic(f"button.copiar[data-de='{clon}']")
        copiada = p.esperar(lambda: p.js("""const b = document.querySelector(arguments[0]);
            return b.textContent === "copiada" ? "portapapeles" :
              getSelection().toString() || null;""", f"button.copiar[data-de='{clon}']"),
            "el botón no copió ni eligió la orden")
        if copiada != "portapapeles":
            assert copiada == texto(clon), "el texto elegido no es la orden"


def test_servida_junto_a_la_edicion_web_la_corrida_abierta_la_dibuja_el_programa_exacta(
        pagina, servida, tmp_path):
    p = navegador.Pagina(pagina.driver, servida, sondas=False)
    p.driver.get(f"{servida}index.html#reloj=12")
    p.esperar(lambda: p.js("""const e = document.getElementById("exacta");
        return !e.hidden && e.dataset.reloj === "12";"""),
        "la edición web no dibujó la corrida", 30)
    tam = p.js("""const r = document.getElementById("exacta").getBoundingClientRect();
        return [r.width, r.height]""")
    assert tam == [640, 480], f"no está a tamaño natural: {tam}"
    assert not p.visible("#grande"), "la miniatura agrandada sigue a la vista"
    rgb = p.js("""const d = document.getElementById("exacta").getContext("2d")
        .getImageData(0, 0, 640, 480).data;
      const s = [];
      for (let i = 0; i < d.length; i += 4) s.push((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return s;""")
    nativo.ejecutar(PROGRAMA, "-r", 12, "-p", PASOS, "-s", "a.png", carpeta=tmp_path)
    _, _, _, filas_png, paleta = nativo.leer_png(tmp_path / "a.png")
    esperada = [(lambda c: c[0] << 16 | c[1] << 8 | c[2])(paleta[i])
                for fila in filas_png for i in fila]
    distintos = sum(a != b for a, b in zip(rgb, esperada))
    assert len(rgb) == len(esperada) and distintos == 0, \
        f"{distintos} píxeles distintos de morvelafoto"
    # The next run too, and closing leaves the program run no more.
    p.pulsar("ArrowRight")
    p.esperar(lambda: p.js("""const e = document.getElementById("exacta");
        return !e.hidden && e.dataset.reloj === "13";"""),
        "la siguiente corrida no se dibujó", 30)
    p.pulsar("Escape")
    p.esperar(lambda: not p.visible("#detalle"), "Esc no cerró la corrida")

"""The picture's size on the page, as the window fits it: whole factors where there is room,
and below 640 x 480 a smooth shrink in which each shown pixel is the mean of those it covers."""

from navegador import RELOJ

# The canvas as shown, the module's indexed picture and the colours in force.
LEER = """const l = document.getElementById("lienzo");
    const m = window.morvelaModulo;
    const r = l.getBoundingClientRect();
    return {
      ancho: l.width, alto: l.height, visto: [r.width * devicePixelRatio, r.height * devicePixelRatio],
      nitida: l.classList.contains("nitida"),
      lienzo: Array.from(l.getContext("2d").getImageData(0, 0, l.width, l.height).data),
      indices: Array.from(new Uint8Array(m.HEAPU8.buffer, m._morvela_pixeles(), 640 * 480)),
      paleta: Array.from(new Uint8Array(m.HEAPU8.buffer, m._morvela_paleta(), 48)),
    };"""


def media(gris, x0, x1, y0, y1):
    return sum(sum(gris[y * 640 + x0:y * 640 + x1]) for y in range(y0, y1)) / ((x1 - x0) * (y1 - y0))


def abrir_portada(pagina, ancho, alto, faltas=lambda d: []):
    """The card, once what the canvas shows has nothing amiss by faltas(d): it is drawn at
    the page's next frame."""
    pagina.driver.set_window_size(ancho, alto)
    pagina.abrir(f"?reloj={RELOJ}")
    pagina.clic("a[data-programa=morvela3]")
    pagina.esperar(lambda: pagina.js("""const m = window.morvelaModulo;
        const p = new Uint8Array(m.HEAPU8.buffer, m._morvela_pixeles(), 640 * 480);
        return p.filter((c) => c === 15).length > 400;"""), "no aparece el texto de la portada")
    return pagina.esperar_sin_faltas(lambda: pagina.js(LEER), faltas, 20)


def reducida_por_medias(d):
    """What is amiss in a shrunk card shown in d."""
    an, al = d["ancho"], d["alto"]
    if d["nitida"] or an > 390:
        return [f"el lienzo no se redujo: {an} x {al}"]
    # The card is white on black: a picture pixel's grey is its red.
    ocho = [(v << 2) | (v >> 4) for v in d["paleta"]]
    gris = [ocho[3 * c] for c in d["indices"]]
    # Each shown pixel covers the picture's pixels from its left (top) edge up to the next
    # one's, as the window shrinks it; it shows their mean to within a 6-bit level.
    lejos = []
    grises = 0
    for oy in range(al * 200 // 480):  # the card's rows
        y0, y1 = oy * 480 // al, (oy + 1) * 480 // al
        for ox in range(an):
            x0, x1 = ox * 640 // an, (ox + 1) * 640 // an
            v = d["lienzo"][4 * (oy * an + ox)]
            grises += 0 < v < 255
            m = media(gris, x0, x1, y0, y1)
            if abs(v - m) > 4:
                lejos.append(((ox, oy), v, round(m)))
    faltas = []
    if lejos:
        faltas.append(f"{len(lejos)} píxeles no son la media de los que cubren: {lejos[:5]}")
    if grises <= 500:
        faltas.append(f"solo {grises} píxeles grises: el texto no se suavizó")
    return faltas


def test_a_390_px_de_ancho_la_portada_se_reduce_y_cada_pixel_es_la_media_de_los_que_cubre(pagina):
    d = abrir_portada(pagina, 390, 844, reducida_por_medias)
    an, al = d["ancho"], d["alto"]
    assert [round(v) for v in d["visto"]] == [an, al], "un píxel del lienzo no es uno de la pantalla"
    assert abs(an / al - 4 / 3) < 0.01, f"la imagen se deformó: {an} x {al}"
    pagina.pulsar("a")
    pagina.pulsar("b")
    pagina.fin("morvela3")


def test_con_sitio_de_sobra_la_imagen_crece_un_numero_entero_de_veces_y_nitida(pagina):
    d = abrir_portada(pagina, 1400, 1400)
    assert [d["ancho"], d["alto"]] == [640, 480], "el lienzo no es la imagen del programa"
    k = d["visto"][0] / 640
    assert k >= 2 and k == int(k) and d["visto"][1] == 480 * k, f"escala {d['visto']}"
    assert d["nitida"], "una escala entera no se muestra nítida"
    pagina.pulsar("a")
    pagina.pulsar("b")
    pagina.fin("morvela3")


def test_en_la_pantalla_densa_de_un_telefono_la_imagen_llena_el_ancho_sin_perder_pixeles(pagina):
    # 390 page pixels of three screen pixels each: more than the program's 640.
    pagina.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    pagina.abrir(f"?reloj={RELOJ}")
    pagina.tocar("a[data-programa=morvela3]")
    pagina.esperar(lambda: pagina.estado() == "ejecutando", "el toque no abrió el programa")
    d = pagina.js(LEER)
    assert [d["ancho"], d["alto"]] == [640, 480], "el lienzo perdió píxeles de la imagen"
    ancho = pagina.js("return document.documentElement.clientWidth")
    assert abs(d["visto"][0] / 3 - ancho) < 1, f"la imagen no llena los {ancho} px de ancho"
    assert d["nitida"], "la imagen ampliada no se muestra nítida"
    pagina.tocar("#lienzo")
    pagina.esperar(lambda: pagina.pasos() > 0, "el toque no quitó la portada")
    pagina.tocar("#lienzo")
    pagina.fin("morvela3")

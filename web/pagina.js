// The page around the module: the list, running one program at a time in the canvas, and the
// keyboard. The state is kept in body[data-estado] (cargando, lista, ejecutando, error).
"use strict";

(function () {
  var lista = document.getElementById("lista");
  var escena = document.getElementById("escena");
  var lienzo = document.getElementById("lienzo");
  var aviso = document.getElementById("aviso");
  var estadoPrograma = document.getElementById("estado-programa");
  var marco = document.getElementById("marco");
  var rotulo = document.getElementById("rotulo");
  var botonCompleta = document.getElementById("completa");
  var botonesRitmo = Array.prototype.slice.call(document.querySelectorAll("#ritmos button"));
  var parametros = new URLSearchParams(location.search);
  var RITMO_1999 = 150000;
  // ?reloj=SEGUNDOS fixes the clock the programs seed from, so a run can be repeated;
  // ?ritmo=N|max sets the machine's pace. Both are read as the programs' own options are.
  var reloj = -1;
  var ritmo = RITMO_1999;

  // The module's instance on this page reads the address's options and draws the frames; the
  // programs run on the Worker's (obrero.js).
  var modulo = null;
  var obrero = null;
  var ultimo = null;
  var audio = null;

  var advertencia = document.getElementById("advertencia");
  var botonGuardar = document.getElementById("guardar");
  var botonEnlace = document.getElementById("enlace");
  var enlaceTexto = document.getElementById("enlace-texto");
  var textoEstado = "";
  var enPausa = false;
  var botonPausa = document.getElementById("pausa");
  var ultima = document.getElementById("ultima");
  var anuncio = document.getElementById("anuncio");
  var tituloLista = document.title;
  var adelantoPedido = 0;  // ?pasos=, the passes every run first catches up
  var alcanzado = true;    // this run has caught them up (or had none to)
  var corridaPropia = false;  // this run's history entry was pushed over the list's
  var porLaHistoria = false;  // Back (or Forward) is what ends this run

  function leerParametros() {
    var malos = [];
    if (parametros.has("reloj")) {
      var s = modulo.ccall("morvela_leer_reloj", "number", ["string"], [parametros.get("reloj")]);
      if (s >= 0) reloj = s;
      else malos.push("reloj=" + parametros.get("reloj") + " (de 0 a 4294967295)");
    }
    if (parametros.has("ritmo")) {
      var r = modulo.ccall("morvela_leer_ritmo", "number", ["string"], [parametros.get("ritmo")]);
      if (r >= 0) ritmo = r;
      else malos.push("ritmo=" + parametros.get("ritmo") + " (de 1000 a 1000000000, o max)");
    }
    if (parametros.has("pasos")) {
      // ?pasos=N: each run first shows its picture at N passes, as morvelafoto --pasos=N.
      var n = modulo.ccall("morvela_leer_pasos", "number", ["string"], [parametros.get("pasos")]);
      if (n >= 0) {
        adelantoPedido = n;
      }
      else malos.push("pasos=" + parametros.get("pasos") + " (de 0 a 1000000000000)");
    }
    return malos.length ? "Se ignora en la dirección: " + malos.join("; ") + "." : "";
  }

  // The pace buttons show which one is in force, if any (the wheel reaches others).
  function marcarRitmo() {
    botonesRitmo.forEach(function (b) {
      var r = b.dataset.ritmo === "max" ? 0 : Number(b.dataset.ritmo);
      b.setAttribute("aria-pressed", String(r === ritmo));
    });
  }

  function fijarRitmo(r) {
    ritmo = r;
    if (document.body.dataset.estado === "ejecutando") enviar(EVENTO.ritmo, r);
    marcarRitmo();
  }

  // Warnings and errors stand out at the top of the page.
  function advertir(texto) {
    aviso.textContent = texto;
    aviso.classList.toggle("advertencia", texto !== "");
  }

  function estado(e, programa) {
    document.body.dataset.estado = e;
    document.body.dataset.programa = programa || "";
  }

  // Where the picture goes in w x h screen pixels, as the window fits it: the largest whole
  // factor that fits, or in less room the largest fraction, by the tighter side.
  function encajar(w, h) {
    var k = Math.min(Math.floor(w / 640), Math.floor(h / 480));
    if (k >= 1) return { ancho: 640 * k, alto: 480 * k, factor: k };
    var an = w, al = h;
    if (w * 480 <= h * 640) al = Math.max(1, Math.floor(w * 480 / 640));
    else an = Math.max(1, Math.floor(h * 640 / 480));
    return { ancho: Math.max(1, an), alto: al, factor: 0 };
  }

  // Fitted in the page's pixels, as the window fits in its own: whole factors scale the
  // 640 x 480 canvas, sharp. A smaller picture with fewer screen pixels than the program's gets
  // a canvas of one pixel a screen pixel, which pintar() fills by area averaging; on a dense
  // screen (a phone's) it may still have more, and the browser draws the canvas up, sharp.
  function ajustar() {
    var dpr = window.devicePixelRatio || 1;
    var w, h;
    if (document.fullscreenElement === marco) {
      w = marco.clientWidth;
      h = marco.clientHeight;
    } else {
      // The room above the canvas and what goes under it: the controls, status and note.
      var arriba = escena.getBoundingClientRect().top + window.scrollY;
      var debajo = escena.getBoundingClientRect().height - lienzo.getBoundingClientRect().height;
      w = document.documentElement.clientWidth;
      h = window.innerHeight - arriba - debajo;
    }
    var e = encajar(Math.max(1, Math.floor(w)), Math.max(1, Math.floor(h)));
    var an = Math.round(e.ancho * dpr), al = Math.round(e.alto * dpr);
    var reducida = an < 640;
    var ancho = reducida ? an : 640, alto = reducida ? al : 480;
    if (lienzo.width !== ancho || lienzo.height !== alto) {
      lienzo.width = ancho;
      lienzo.height = alto;
      if (hayCuadro) pintar();  // a canvas resized is cleared
    }
    lienzo.classList.toggle("nitida", !reducida);
    lienzo.style.width = (reducida ? an / dpr : e.ancho) + "px";
    lienzo.style.height = (reducida ? al / dpr : e.alto) + "px";
  }

  // The frame shown, kept in the page's instance of the module (morvela_cuadro), to be drawn
  // again at another size. The memory never grows, so one view of it serves every frame.
  var hayCuadro = false;
  var pasosDelCuadro = 0;  // the passes of the picture shown
  var imagenVista = null;
  var contexto = lienzo.getContext("2d");

  function pintar() {
    var p = modulo._morvela_convertir();
    if (!imagenVista) imagenVista = new ImageData(new Uint8ClampedArray(modulo.HEAPU8.buffer, p,
      640 * 480 * 4), 640, 480);
    hayCuadro = true;
    if (lienzo.width === 640 && lienzo.height === 480) {
      contexto.putImageData(imagenVista, 0, 0);
      return;
    }
    contexto.putImageData(reducir(lienzo.width, lienzo.height), 0, 0);
  }

  // As the window shrinks its picture, by the same code: each shown pixel the mean of the
  // picture's pixels it covers, taken on the palette's 6-bit levels, so a lone walker dims
  // rather than vanishes.
  function reducir(an, al) {
    var p = modulo._morvela_reducido(an, al);
    return new ImageData(new Uint8ClampedArray(modulo.HEAPU8.buffer, p, an * al * 4), an, al);
  }

  var MODIFICADORES = ["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock",
    "NumLock", "ScrollLock", "Fn", "FnLock", "Hyper", "Super", "Symbol", "SymbolLock", "Dead"];
  var CODIGOS = { Enter: 13, Escape: 27, Backspace: 8 };

  // The byte a DOS console would have delivered; keys it had no single byte for give 0.
  function codigo(e) {
    if (e.key.length === 1) {
      var c = e.key.charCodeAt(0);
      return c < 256 ? c : 0;
    }
    return CODIGOS[e.key] || 0;
  }

  // The Pause key, which the BIOS kept from the program too; the right button, a long press
  // and the page's own button mean the same.
  function alternarPausa() {
    enviar(EVENTO.pausa, 0);
  }

  function teclaDeLaPagina(e) {
    // A run opened from the address had no gesture yet.
    if (audio && audio.state === "suspended") audio.resume().catch(function () {});
    if (e.key !== "Pause") return false;
    e.preventDefault();
    alternarPausa();
    return true;
  }

  function enMarcha() {
    return !!modulo && document.body.dataset.estado === "ejecutando";
  }

  // Keys reach the program only while its picture has the focus: a key on a button presses
  // the button, what is typed in the link's field stays there, and Tab moves the focus on.
  lienzo.addEventListener("keydown", function (e) {
    if (!enMarcha()) return;
    if (e.repeat || e.key === "Tab" || MODIFICADORES.indexOf(e.key) >= 0 || atajo(e)) return;
    if (teclaDeLaPagina(e)) return;
    e.preventDefault();
    darTecla(codigo(e));
  });

  // The picture without the focus says so over itself, and how to give it back.
  function marcarFoco() {
    document.body.classList.toggle("sin-foco", document.activeElement !== lienzo);
  }
  document.addEventListener("focusin", marcarFoco);
  document.addEventListener("focusout", function () { setTimeout(marcarFoco, 0); });

  // The browser's own keys (zoom, full screen, reload...) stay its own and end no run. AltGr,
  // which some systems report as Ctrl+Alt, types characters and counts.
  function atajo(e) {
    if (/^F([1-9]|1[0-2])$/.test(e.key)) return true;
    if (e.getModifierState && e.getModifierState("AltGraph")) return false;
    return e.ctrlKey || e.altKey || e.metaKey;
  }

  function darTecla(c) {
    modulo._morvela_tecla(c);
  }

  // A tap or click on the picture is a key, the only one a phone has: Enter, which every
  // program takes as any other. On a picture without the focus it only gives it the focus.
  function toqueDeTecla() {
    var tenia = document.activeElement === lienzo;
    lienzo.focus();
    if (tenia) darTecla(13);
  }

  // A finger is a key only when it lifts where it landed, soon: one that moves scrolls or
  // zooms the page, two are a pinch, and one held still pauses, as the right button does.
  var LARGO_MS = 500, HOLGURA_PX = 12;
  var dedos = {};
  var toque = null;
  var finDelToque = -1e9;  // the browser's own long press may call its menu up after it
  function soltarToque() {
    if (toque) clearTimeout(toque.reloj);
    toque = null;
  }
  marco.addEventListener("pointerdown", function (e) {
    if (!enMarcha()) return;
    if (e.pointerType !== "touch") {
      if (e.button !== 0) return;
      e.preventDefault();
      toqueDeTecla();
      return;
    }
    dedos[e.pointerId] = true;
    if (Object.keys(dedos).length > 1) {
      soltarToque();
      return;
    }
    toque = { id: e.pointerId, x: e.clientX, y: e.clientY, largo: false };
    toque.reloj = setTimeout(function () {
      if (!toque || !enMarcha()) return;
      toque.largo = true;
      lienzo.focus();
      alternarPausa();
    }, LARGO_MS);
  });
  marco.addEventListener("pointermove", function (e) {
    if (toque && e.pointerId === toque.id && !toque.largo &&
        Math.hypot(e.clientX - toque.x, e.clientY - toque.y) > HOLGURA_PX) soltarToque();
  });
  marco.addEventListener("pointerup", function (e) {
    delete dedos[e.pointerId];
    if (e.pointerType === "touch") finDelToque = performance.now();
    if (!toque || e.pointerId !== toque.id) return;
    var largo = toque.largo;
    soltarToque();
    if (!largo && enMarcha()) toqueDeTecla();
  });
  // The browser took the finger for a scroll or a zoom.
  marco.addEventListener("pointercancel", function (e) {
    delete dedos[e.pointerId];
    if (e.pointerType === "touch") finDelToque = performance.now();
    soltarToque();
  });
  // A tap would also click whatever the list puts under the finger once the run ends.
  marco.addEventListener("touchend", function (e) {
    if (e.cancelable) e.preventDefault();
  }, { passive: false });
  marco.addEventListener("contextmenu", function (e) {
    if (!enMarcha()) return;
    e.preventDefault();
    // A long press of a finger has paused already.
    var dedo = e.pointerType === "touch" || Object.keys(dedos).length > 0 ||
      performance.now() - finDelToque < 1000;
    if (!dedo) {
      lienzo.focus();
      alternarPausa();
    }
  });

  document.getElementById("volver").addEventListener("click", function () {
    if (modulo && document.body.dataset.estado === "ejecutando") enviar(EVENTO.abandonar, 0);
  });

  // Only the picture goes full screen; the browser's Esc, or the run's end, leaves it.
  if (!document.fullscreenEnabled) botonCompleta.hidden = true;
  botonCompleta.addEventListener("click", function () {
    lienzo.focus();  // full screen shows only the picture
    marco.requestFullscreen().catch(function () {});
  });
  document.addEventListener("fullscreenchange", function () {
    ajustar();
    if (document.fullscreenElement === marco) mostrarRotulo(esperando);
  });

  // The status over the picture in full screen: shown for as long as the program waits, and
  // for a moment after any other change (the pace); the style sheet shows it only there.
  var esperando = false;
  var ocultar = 0;
  function mostrarRotulo(fijo) {
    clearTimeout(ocultar);
    rotulo.classList.add("visible");
    if (!fijo) ocultar = setTimeout(function () { rotulo.classList.remove("visible"); }, 2000);
  }

  // The passes of the recipe change all the time; only the rest of the status is news.
  var sinReceta = "";
  function cambioDeEstado(texto, espera) {
    textoEstado = texto;
    pintarEstado();
    var resto = texto.replace(/ — reloj \d+ — [\d ]+ pasos/, "");
    var nuevo = resto !== sinReceta;
    sinReceta = resto;
    var acaba = esperando && !espera;
    if (espera && !esperando) {
      anunciar(resto);
      rotularLienzo();
    }
    esperando = !!espera;
    if (acaba) {
      clearTimeout(ocultar);
      rotulo.classList.remove("visible");
    } else if (esperando || nuevo) {
      mostrarRotulo(esperando);
    }
  }

  // The address of a program on this page: its name first, then what the page's own address
  // sets (clock, pace, passes), which apply to its runs.
  function direccionDelPrograma(nombre) {
    var q = new URLSearchParams();
    q.set("programa", nombre);
    parametros.forEach(function (v, k) {
      if (k !== "programa") q.append(k, v);
    });
    return "?" + q.toString();
  }

  // historia: "nueva" pushes the run's address over the list's, so Back ends it; "propia"
  // when it is that entry already (Forward); "direccion" when the page was opened at it.
  function ejecutar(programa, boton, historia) {
    if (document.body.dataset.estado !== "lista") return;
    if (historia === "nueva") history.pushState({ programa: programa }, "", direccionDelPrograma(programa));
    corridaPropia = historia !== "direccion";
    porLaHistoria = false;
    document.title = programa + " — Morvela";
    alcanzado = adelantoPedido === 0;
    // The first click is the user gesture that lets the page make sound.
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === "suspended") audio.resume();
    } catch (err) {
      audio = null;
    }
    ultimo = boton;
    ultima.hidden = true;
    lista.hidden = true;
    escena.hidden = false;
    lienzo.focus();
    estado("ejecutando", programa);
    ajustar();  // once the page's header has gone
    rotularLienzo();
    estadoPrograma.textContent = "";
    // Black until the run's first frame, not the last run's picture.
    contexto.clearRect(0, 0, lienzo.width, lienzo.height);
    hayCuadro = false;
    pasosDelCuadro = 0;
    dadas = [];
    retenidaPorMensajes = false;
    var base = modulo._morvela_cuadro();  // and a black picture under it
    modulo.HEAPU8.fill(0, base, base + 640 * 480);
    cifrasSueltas = [0, ritmo, -1, 0, 0];
    // Keys from here on are the run's, the ones typed before it starts too.
    obrero.postMessage({ tipo: "ejecutar", programa: programa, reloj: reloj, ritmo: ritmo,
      adelanto: adelantoPedido, desde: control ? Atomics.load(control, 0) : 0 });
    requestAnimationFrame(dibujar);
  }

  function terminado() {
    guardarUltima(recetaDeLaCorrida());
    recetaTerminada();
    anunciar(document.body.dataset.programa + " terminó.");
    document.title = tituloLista;
    // The address goes back to the list's: Back over the run's own entry, so Forward starts
    // it again; an address that opened the run is replaced.
    if (!porLaHistoria) {
      if (corridaPropia) history.back();
      else history.replaceState(null, "", direccionDeLaLista());
    }
    // Later, so the key that ended the program cannot also press the button it leaves focused.
    setTimeout(function () {
      // Out of full screen first: leaving it would take the focus given before.
      var fuera = document.fullscreenElement ? document.exitFullscreen() : Promise.resolve();
      fuera.catch(function () {}).then(function () {
        escena.hidden = true;
        lista.hidden = false;
        estado("lista");
        mostrarUltima();
        if (ultimo) ultimo.focus();
      });
    }, 0);
  }

  document.getElementById("ritmos").addEventListener("click", function (e) {
    var b = e.target.closest("button[data-ritmo]");
    if (!b) return;
    fijarRitmo(b.dataset.ritmo === "max" ? 0 : Number(b.dataset.ritmo));
    devolverFoco(e);
  });

  // A pointer's click hands the keys back to the picture; a key's leaves the focus where the
  // keyboard put it.
  function devolverFoco(e) {
    if (e.detail > 0) lienzo.focus();
  }

  // The whole ladder of the wheel, a step at a time, for a screen without one.
  function paso(arriba, e) {
    if (!enMarcha()) return;
    rodar(arriba);
    devolverFoco(e);
  }
  document.getElementById("mas-lento").addEventListener("click", function (e) { paso(false, e); });
  document.getElementById("mas-rapido").addEventListener("click", function (e) { paso(true, e); });

  botonPausa.addEventListener("click", function (e) {
    if (!enMarcha()) return;
    alternarPausa();
    devolverFoco(e);
  });

  // The mouse, which the programs never read, moves the pace along its round steps.
  lienzo.addEventListener("wheel", function (e) {
    if (document.body.dataset.estado !== "ejecutando" || e.deltaY === 0) return;
    e.preventDefault();
    rodar(e.deltaY < 0);
  }, { passive: false });

  // The status line from the module, and the pause the page holds it in.
  function pintarEstado() {
    estadoPrograma.textContent = textoEstado;
    rotulo.textContent = textoEstado;
  }

  // The picture as PrtSc saves it in the window: named by its recipe, from a poll of the
  // program, so that morvelafoto with that clock and those passes makes it again.
  function guardarFoto(f) {
    var nombre = f.programa + "-reloj" + f.reloj + "-pasos" + f.pasos + ".png";
    var textos = [["programa", f.programa], ["reloj", String(f.reloj)],
      ["pasos", String(f.pasos)], ["versión", f.version]];
    botonGuardar.removeAttribute("aria-busy");
    return window.morvelaPng.escribir(f.indices, 640, 480, f.rgb, textos).then(function (png) {
      var a = document.createElement("a");
      a.href = URL.createObjectURL(png);
      a.download = nombre;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    }, function (err) {
      aviso.textContent = "No se pudo escribir la imagen: " + err;
    });
  }

  // A picture asked for while the program waits (its title card, a pause of its own) comes
  // at its next poll.
  botonGuardar.addEventListener("click", function (e) {
    if (document.body.dataset.estado !== "ejecutando") return;
    botonGuardar.setAttribute("aria-busy", "true");
    enviar(EVENTO.foto, 0);
    devolverFoco(e);
  });

  // The run's recipe now: its program, the clock it seeded from, the passes made (those it is
  // catching up, while it does) and its pace: the passes of the picture shown.
  function recetaDeLaCorrida() {
    var s = modulo._morvela_reloj();
    if (s < 0) s = reloj;  // not seeded yet: the clock the address fixed, if any
    var n = alcanzado ? pasosDelCuadro : adelantoPedido;
    return { programa: document.body.dataset.programa, reloj: s, pasos: s >= 0 ? n : 0,
      ritmo: ritmo };
  }

  function textoRitmo(r) {
    return r === 0 ? "max" : String(r);
  }

  // The address that opens the same run at the same picture: what is not the default only.
  function direccionDe(r) {
    var d = location.href.split(/[?#]/)[0] + "?programa=" + encodeURIComponent(r.programa);
    if (r.reloj >= 0) d += "&reloj=" + r.reloj;
    if (r.pasos > 0) d += "&pasos=" + r.pasos;
    if (r.ritmo !== RITMO_1999) d += "&ritmo=" + textoRitmo(r.ritmo);
    return d;
  }

  function miles(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, " ");
  }

  botonEnlace.addEventListener("click", function () {
    if (document.body.dataset.estado !== "ejecutando") return;
    enlaceTexto.value = direccionDe(recetaDeLaCorrida());
    enlaceTexto.hidden = false;
    enlaceTexto.focus();
    enlaceTexto.select();
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(enlaceTexto.value).catch(function () {});
  });

  function recetaTerminada() {
    botonGuardar.removeAttribute("aria-busy");
    enlaceTexto.hidden = true;
    enPausa = false;
    botonPausa.setAttribute("aria-pressed", "false");
    textoEstado = "";
  }

  function direccionDeLaLista() {
    var q = new URLSearchParams(location.search);
    q.delete("programa");
    var t = q.toString();
    return location.pathname + (t ? "?" + t : "");
  }

  function enlaceDelPrograma(nombre) {
    return Array.prototype.find.call(document.querySelectorAll("a[data-programa]"),
      function (b) { return b.dataset.programa === nombre; });
  }

  // Back to the list ends the run, as «volver» does; Forward to a run starts it again.
  window.addEventListener("popstate", function () {
    if (!modulo) return;
    var nombre = new URLSearchParams(location.search).get("programa");
    if (enMarcha()) {
      if (nombre === document.body.dataset.programa) return;
      porLaHistoria = true;
      enviar(EVENTO.abandonar, 0);
    } else if (document.body.dataset.estado === "lista" && nombre && enlaceDelPrograma(nombre)) {
      ejecutar(nombre, enlaceDelPrograma(nombre), "propia");
    }
  });

  // The last run, kept where an accident cannot take it: a key pressed by mistake, a closed
  // tab. Offered above the list, at the passes it reached.
  var CLAVE_ULTIMA = "morvela.ultima";
  function guardarUltima(r) {
    if (!r.programa || r.reloj < 0) return;  // never seeded: nothing to go back to
    try {
      localStorage.setItem(CLAVE_ULTIMA, JSON.stringify(r));
    } catch (err) { /* storage refused: the page still offers it until it is left */ }
    ultimaVista = r;
  }
  var ultimaVista = null;
  function leerUltima() {
    try {
      var r = JSON.parse(localStorage.getItem(CLAVE_ULTIMA) || "null");
      if (r && typeof r.programa === "string" && enlaceDelPrograma(r.programa) &&
          [r.reloj, r.pasos, r.ritmo].every(Number.isSafeInteger)) return r;
    } catch (err) { /* none, or not ours */ }
    return null;
  }
  function mostrarUltima() {
    var r = ultimaVista || leerUltima();
    if (!r) return;
    document.getElementById("ultima-enlace").href = direccionDe(r);
    document.getElementById("ultima-receta").textContent = r.programa + " — reloj " + r.reloj +
      " — " + miles(r.pasos) + " pasos" + (r.ritmo !== RITMO_1999 ?
        " — " + (r.ritmo === 0 ? "máximo" : miles(r.ritmo) + " pasos/s") : "");
    ultima.hidden = false;
  }

  // The picture's name says whose it is and its recipe; refreshed when it stands still.
  function rotularLienzo() {
    var r = recetaDeLaCorrida();
    lienzo.setAttribute("aria-label", "Imagen de " + r.programa + (r.reloj >= 0 ? ", reloj " +
      r.reloj + ", " + miles(r.pasos) + " pasos" : ""));
  }


  // What a screen reader says of its own: the waits, a pause and the end, never the counts.
  function anunciar(texto) {
    anuncio.textContent = texto;
  }

  // ?programa=NOMBRE opens that program at once; a name that is none is said above the list.
  function abrirDeLaDireccion() {
    if (!parametros.has("programa")) return;
    var nombre = parametros.get("programa");
    var boton = enlaceDelPrograma(nombre);
    if (boton) {
      ejecutar(nombre, boton, "direccion");
      return;
    }
    advertencia.textContent = "No se encontró el programa «" + nombre + "»; elija uno de la lista.";
    advertencia.hidden = false;
  }

  // Beside each program's line, what it draws: the README's pictures. Each line is a link to
  // the program, so it opens in a tab of its own too.
  function ponerMiniaturas() {
    document.querySelectorAll("a[data-programa]").forEach(function (b) {
      b.href = direccionDelPrograma(b.dataset.programa);
      var img = document.createElement("img");
      img.className = "miniatura";
      img.src = "imagenes/" + b.dataset.programa + ".png";
      img.alt = "";
      img.width = 128;
      img.height = 96;
      b.insertBefore(img, b.firstChild);
    });
  }
  ponerMiniaturas();

  lista.addEventListener("click", function (e) {
    var boton = e.target.closest("a[data-programa]");
    // With a modifier or another button, the browser opens it elsewhere.
    if (!boton || e.button !== 0 || e.ctrlKey || e.shiftKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    if (modulo) ejecutar(boton.dataset.programa, boton, "nueva");
  });
  window.addEventListener("resize", ajustar);

  // ---- The Worker.

  // What the page hands over, as comun/web/puente.h numbers it.
  var EVENTO = { tecla: 1, pausa: 2, ritmo: 3, abandonar: 4, foto: 5, visto: 6 };
  var ANILLO = 256, BASE = 8;
  // Cross-origin isolated, the page shares memory with the Worker: its events go into a ring
  // the Worker waits on, and the counts and the last frame come back on a board (obrero.js
  // says how each is laid out). Elsewhere both go by message.
  var aislada = self.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
  var control = null;
  var tablero = null;
  var cifrasSueltas = [0, RITMO_1999, -1, 0, 0];
  var cuadroSuelto = null;  // the last frame by message, not drawn yet
  var numeroVisto = 0;

  var enviados = new Float64Array(ANILLO);  // when each left, for the benchmark's latencies
  function enviar(tipo, valor) {
    if (!control) {
      if (enMarcha()) porMensajes(tipo, valor);
      return;
    }
    var e = Atomics.load(control, 0);
    if (((e - Atomics.load(control, 1)) | 0) >= ANILLO) return;  // a full ring drops it
    var i = BASE + 2 * (e & (ANILLO - 1));
    control[i] = tipo;
    control[i + 1] = valor;
    enviados[e & (ANILLO - 1)] = performance.timeOrigin + performance.now();
    Atomics.store(control, 0, (e + 1) | 0);
    Atomics.notify(control, 0);
  }

  // Without shared memory a running program hears nothing: what the page hands over ends its
  // Worker, and a new one repeats the run flat out and unseen, with every key it was given at
  // the passes of the picture then shown, up to the picture shown now, and goes on from there.
  var dadas = [];  // this run's keys: [passes, key]
  var retenidaPorMensajes = false;
  function porMensajes(tipo, valor) {
    switch (tipo) {
      case EVENTO.abandonar:
        detener();
        terminado();
        return;
      case EVENTO.foto:
        fotoDelCuadro();
        return;
      case EVENTO.pausa:
        if (!retenidaPorMensajes) {
          detener();
          retenidaPorMensajes = true;
          enPausaAhora(true);
          return;
        }
        retenidaPorMensajes = false;
        enPausaAhora(false);
        break;
      case EVENTO.tecla:
        if (retenidaPorMensajes) {  // the key that ends a pause is the program's no more
          retenidaPorMensajes = false;
          enPausaAhora(false);
        } else {
          dadas.push([alcanzado ? pasosDelCuadro : adelantoPedido, valor]);
        }
        break;
      case EVENTO.ritmo:
        break;
      default:
        return;
    }
    var s = cifra(2);
    detener();
    obrero.postMessage({ tipo: "ejecutar", programa: document.body.dataset.programa,
      reloj: s >= 0 ? s : reloj, ritmo: ritmo,
      adelanto: alcanzado ? pasosDelCuadro : adelantoPedido, desde: 0, guion: dadas });
  }

  function detener() {
    obrero.terminate();
    callar();
    crearObrero();
  }

  // The picture shown is one of a poll, and its recipe the page's.
  function fotoDelCuadro() {
    var s = cifra(2);
    botonGuardar.removeAttribute("aria-busy");
    if (s < 0 || !hayCuadro) return;  // not seeded yet: no recipe to name it by
    var base = modulo._morvela_cuadro();
    var dac = modulo.HEAPU8.slice(base + 640 * 480 + 64, base + 640 * 480 + 64 + 48);
    guardarFoto({ programa: document.body.dataset.programa, reloj: s, pasos: pasosDelCuadro,
      indices: modulo.HEAPU8.slice(base, base + 640 * 480),
      rgb: dac.map(function (v) { return v << 2 | v >> 4; }),
      version: modulo.ccall("morvela_version", "string", [], []) });
  }

  // The run's counts as the Worker last gave them: passes, pace, clock, DAC writes, passes a
  // second measured.
  function cifra(i) {
    return tablero ? tablero.cifras[i] : cifrasSueltas[i];
  }

  function rodar(arriba) {
    fijarRitmo(modulo._morvela_rueda(ritmo, arriba ? 1 : 0, cifra(4)));
  }

  // The newest frame into the page's instance, drawn: false when there is none new (or the
  // Worker was writing it, which the next frame takes).
  function tomarCuadro() {
    var base = modulo._morvela_cuadro();
    var heap = modulo.HEAPU8;
    if (!tablero) {
      var f = cuadroSuelto;
      if (!f) return false;
      cuadroSuelto = null;
      heap.set(f.indices, base);
      heap.set(f.lut, base + 640 * 480);
      heap.set(f.dac, base + 640 * 480 + 64);
      pasosDelCuadro = f.pasos;
      pintar();
      return true;
    }
    var n = Atomics.load(tablero.numero, 0);
    if (n & 1 || n === numeroVisto) return false;
    heap.set(tablero.indices, base);
    heap.set(tablero.lut, base + 640 * 480);
    heap.set(tablero.dac, base + 640 * 480 + 64);
    var pasos = tablero.cifras[7];
    if (Atomics.load(tablero.numero, 0) !== n) return false;
    numeroVisto = n;
    pasosDelCuadro = pasos;
    pintar();
    return true;
  }

  function dibujar() {
    if (!enMarcha()) return;
    tomarCuadro();
    requestAnimationFrame(dibujar);
  }

  // The beep, a square wave for as long as the program keeps it on.
  var oscilador = null;
  function sonar(hz) {
    if (!audio) return;
    if (audio.state === "suspended") audio.resume();
    if (!oscilador) {
      var o = audio.createOscillator();
      var g = audio.createGain();
      o.type = "square";
      g.gain.value = 0.08;
      o.connect(g);
      g.connect(audio.destination);
      o.frequency.value = hz;
      o.start();
      oscilador = o;
    } else {
      oscilador.frequency.value = hz;
    }
  }
  function callar() {
    if (!oscilador) return;
    oscilador.stop();
    oscilador.disconnect();
    oscilador = null;
  }

  function enPausaAhora(retenido) {
    enPausa = retenido;
    botonPausa.setAttribute("aria-pressed", String(retenido));
    pintarEstado();
    if (enPausa) {
      mostrarRotulo(true);
      anunciar("En pausa.");
      rotularLienzo();
    }
    else if (!esperando) mostrarRotulo(false);
  }

  function delObrero(e) {
    if (e.target !== obrero) return;  // one ended while its messages were on their way
    var d = e.data;
    switch (d.tipo) {
      case "listo": listo(); break;
      case "estado": cambioDeEstado(d.texto, d.espera); break;
      case "pausa": enPausaAhora(d.quieto); break;
      case "foto": guardarFoto(d); break;
      case "sonar": sonar(d.hz); break;
      case "callar": callar(); break;
      case "cifras": cifrasSueltas = d.cifras; break;
      case "cuadro": cuadroSuelto = d; break;
      case "alcanzado":
        // The Worker holds the picture of ?pasos= until it is up: drawn now, then let go.
        tomarCuadro();
        alcanzado = true;
        dispatchEvent(new Event("morvela-alcanzado"));
        enviar(EVENTO.visto, 0);
        break;
      case "fin":
        callar();
        tomarCuadro();  // the program's last picture
        terminado();
        break;
      case "error":
        callar();
        if (enMarcha()) estado("error", document.body.dataset.programa);
        else estado("error");
        advertir(d.texto);
        break;
    }
  }

  var cargados = 0;
  function listo() {
    if (++cargados !== 2) return;
    advertir([leerParametros(), aislada ? "" : "Esta página no está aislada " +
      "(COOP/COEP): sin memoria compartida, cada tecla, pausa o ritmo rehace la corrida, sin " +
      "mostrarla, hasta la imagen a la vista."].filter(Boolean).join(" "));
    marcarRitmo();
    estado("lista");
    mostrarUltima();
    abrirDeLaDireccion();
  }

  var guion = document.createElement("script");
  guion.src = "morvela.js";
  guion.onerror = function () {
    estado("error");
    advertir("No se pudo cargar morvela.js.");
  };
  guion.onload = function () {
    if (typeof crearMorvela !== "function") guion.onerror();
    else arrancar();
  };
  document.body.appendChild(guion);

  function crearObrero() {
    try {
      obrero = new Worker("obrero.js");
    } catch (err) {
      estado("error");
      advertir("No se pudo crear el Worker de los programas: " + err);
      return false;
    }
    obrero.onmessage = delObrero;
    obrero.onerror = function (e) {
      estado("error");
      advertir("El Worker de los programas falló: " + (e.message || "no se pudo cargar obrero.js"));
    };
    obrero.postMessage(control ? { tipo: "iniciar", control: control.buffer,
      tablero: tablero.cifras.buffer } : { tipo: "iniciar" });
    return true;
  }

  function arrancar() {
    if (aislada) {
      var t = new SharedArrayBuffer(128 + 640 * 480 + 64 + 48 + 8 * ANILLO);
      control = new Int32Array(new SharedArrayBuffer(4 * (BASE + 2 * ANILLO)));
      tablero = { cifras: new Float64Array(t, 0, 8), numero: new Int32Array(t, 64, 1),
        indices: new Uint8Array(t, 128, 640 * 480),
        lut: new Uint8Array(t, 128 + 640 * 480, 64),
        dac: new Uint8Array(t, 128 + 640 * 480 + 64, 48),
        tomados: new Float64Array(t, 128 + 640 * 480 + 64 + 48, ANILLO) };
    }
    if (!crearObrero()) return;
    crearMorvela({ canvas: lienzo }).then(function (m) {
      modulo = m;
      // For the browser tests and benchmarks: the module, and the run's figures under the
      // names they read them by, and morvelaCorrida, how the page drives the Worker.
      window.morvelaModulo = m;
      window.morvelaCorrida = { aislada: aislada, compartida: !!control,
        // The next event's place in the ring, and how long the one at n took to reach the
        // program (ms), once it has.
        siguiente: function () { return control ? Atomics.load(control, 0) : null; },
        llegada: function (n) {
          var i = n & (ANILLO - 1);
          return ((Atomics.load(control, 1) - n) | 0) > 0 ? tablero.tomados[i] - enviados[i] : null;
        },
        ritmoPedido: function () { return ritmo; },
        pasos: function () { return cifra(0); } };  // the program's, now
      m._morvela_tecla = function (c) { enviar(EVENTO.tecla, c); };
      // The passes of the picture shown; while a catch-up shows none, those made so far.
      m._morvela_pasos = function () { return alcanzado ? pasosDelCuadro : cifra(0); };
      m._morvela_ritmo_actual = function () { return cifra(1); };
      m._morvela_reloj = function () { return cifra(2); };
      m._morvela_escrituras_dac = function () { return cifra(3); };
      listo();
    }, function (err) {
      estado("error");
      advertir("No se pudo cargar el módulo WebAssembly: " + err);
    });
  }
})();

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

  var modulo = null;
  var ultimo = null;

  var advertencia = document.getElementById("advertencia");
  var botonGuardar = document.getElementById("guardar");
  var botonEnlace = document.getElementById("enlace");
  var enlaceTexto = document.getElementById("enlace-texto");
  var textoEstado = "";
  var enPausa = false;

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
      if (n >= 0) modulo._morvela_adelanto(n);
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
    if (document.body.dataset.estado === "ejecutando") modulo._morvela_ritmo(r);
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
      if (cuadroVisto) pintar(cuadroVisto);  // a canvas resized is cleared
    }
    lienzo.classList.toggle("nitida", !reducida);
    lienzo.style.width = (reducida ? an / dpr : e.ancho) + "px";
    lienzo.style.height = (reducida ? al / dpr : e.alto) + "px";
  }

  // The last frame, to be drawn again at another size: the program's own buffer, which holds
  // it until the next frame is drawn, so no frame is copied on the way.
  var cuadroVisto = null;
  var imagenVista = null;
  var contexto = lienzo.getContext("2d");

  function pintar(rgba) {
    if (!imagenVista || imagenVista.data !== rgba) imagenVista = new ImageData(rgba, 640, 480);
    cuadroVisto = rgba;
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
  var CODIGOS = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  // The byte a DOS console would have delivered; keys it had no single byte for give 0.
  function codigo(e) {
    if (e.key.length === 1) {
      var c = e.key.charCodeAt(0);
      return c < 256 ? c : 0;
    }
    return CODIGOS[e.key] || 0;
  }

  // Keys the page keeps from the program: Pause, which the BIOS kept too, and what is typed
  // in the link's field (copying it is no key of the program's).
  function teclaDeLaPagina(e) {
    var audio = modulo.morvelaAudio;  // a run opened from the address had no gesture yet
    if (audio && audio.state === "suspended") audio.resume().catch(function () {});
    if (e.key !== "Pause") return e.target === enlaceTexto;
    e.preventDefault();
    modulo._morvela_pausa();
    if (modulo.morvelaDespertar) modulo.morvelaDespertar();
    return true;
  }

  document.addEventListener("keydown", function (e) {
    if (!modulo || document.body.dataset.estado !== "ejecutando") return;
    if (e.repeat || MODIFICADORES.indexOf(e.key) >= 0 || atajo(e)) return;
    if (teclaDeLaPagina(e)) return;
    e.preventDefault();
    darTecla(codigo(e));
  });

  // The browser's own keys (zoom, full screen, reload...) stay its own and end no run. AltGr,
  // which some systems report as Ctrl+Alt, types characters and counts.
  function atajo(e) {
    if (/^F([1-9]|1[0-2])$/.test(e.key)) return true;
    if (e.getModifierState && e.getModifierState("AltGraph")) return false;
    return e.ctrlKey || e.altKey || e.metaKey;
  }

  function darTecla(c) {
    modulo._morvela_tecla(c);
    if (modulo.morvelaDespertar) modulo.morvelaDespertar();
  }

  // A tap or click on the picture is a key, the only one a phone has: Enter, which every
  // program takes as any other.
  marco.addEventListener("pointerdown", function (e) {
    if (!modulo || document.body.dataset.estado !== "ejecutando" || e.button !== 0) return;
    e.preventDefault();
    lienzo.focus();
    darTecla(13);
  });
  // A tap would also click whatever the list puts under the finger once the run ends.
  marco.addEventListener("touchstart", function (e) {
    if (e.cancelable) e.preventDefault();
  }, { passive: false });

  document.getElementById("volver").addEventListener("click", function () {
    if (modulo && document.body.dataset.estado === "ejecutando") modulo._morvela_abandonar();
  });

  // Only the picture goes full screen; the browser's Esc, or the run's end, leaves it.
  if (!document.fullscreenEnabled) botonCompleta.hidden = true;
  botonCompleta.addEventListener("click", function () {
    lienzo.focus();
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
    esperando = !!espera;
    if (acaba) {
      clearTimeout(ocultar);
      rotulo.classList.remove("visible");
    } else if (esperando || nuevo) {
      mostrarRotulo(esperando);
    }
  }

  function ejecutar(programa, boton) {
    if (document.body.dataset.estado !== "lista") return;
    // The first click is the user gesture that lets the page make sound.
    try {
      if (!modulo.morvelaAudio) modulo.morvelaAudio = new AudioContext();
      if (modulo.morvelaAudio.state === "suspended") modulo.morvelaAudio.resume();
    } catch (err) {
      modulo.morvelaAudio = null;
    }
    ultimo = boton;
    lista.hidden = true;
    escena.hidden = false;
    lienzo.focus();
    estado("ejecutando", programa);
    ajustar();  // once the page's header has gone
    estadoPrograma.textContent = "";
    // Black until the run's first frame, not the last run's picture.
    contexto.clearRect(0, 0, lienzo.width, lienzo.height);
    cuadroVisto = null;
    var corrida = modulo.morvelaEjecutar
      ? modulo.morvelaEjecutar(programa, reloj, ritmo)
      : modulo.ccall("morvela_ejecutar", "number", ["string", "number", "number"],
        [programa, reloj, ritmo], { async: true });
    corrida.then(terminado, function (err) {
        estado("error", programa);
        advertir("El programa se detuvo por un error: " + err);
      });
  }

  function terminado() {
    recetaTerminada();
    // Later, so the key that ended the program cannot also press the button it leaves focused.
    setTimeout(function () {
      // Out of full screen first: leaving it would take the focus given before.
      var fuera = document.fullscreenElement ? document.exitFullscreen() : Promise.resolve();
      fuera.catch(function () {}).then(function () {
        escena.hidden = true;
        lista.hidden = false;
        estado("lista");
        if (ultimo) ultimo.focus();
      });
    }, 0);
  }

  document.getElementById("ritmos").addEventListener("click", function (e) {
    var b = e.target.closest("button[data-ritmo]");
    if (!b) return;
    fijarRitmo(b.dataset.ritmo === "max" ? 0 : Number(b.dataset.ritmo));
    lienzo.focus();  // keys go on reaching the program, never the button
  });

  // The mouse, which the programs never read, moves the pace along its round steps.
  lienzo.addEventListener("wheel", function (e) {
    if (document.body.dataset.estado !== "ejecutando" || e.deltaY === 0) return;
    e.preventDefault();
    modulo._morvela_rueda(e.deltaY < 0 ? 1 : 0);
    ritmo = modulo._morvela_ritmo_actual();
    marcarRitmo();
  }, { passive: false });

  // The status line from the module, and the pause the page holds it in.
  function pintarEstado() {
    var t = textoEstado + (enPausa ? " — en pausa" : "");
    estadoPrograma.textContent = t;
    rotulo.textContent = t;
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
  botonGuardar.addEventListener("click", function () {
    if (document.body.dataset.estado !== "ejecutando") return;
    if (!modulo._morvela_pedir_foto()) botonGuardar.setAttribute("aria-busy", "true");
    lienzo.focus();
  });

  // The link opens the same program with the same clock: the same picture, pass for pass.
  function enlaceDeLaCorrida() {
    var s = modulo._morvela_reloj();
    if (s < 0) s = reloj;  // not seeded yet: the clock the address fixed, if any
    var enlace = location.href.split(/[?#]/)[0] + "?programa=" +
      encodeURIComponent(document.body.dataset.programa);
    return s >= 0 ? enlace + "&reloj=" + s : enlace;
  }

  botonEnlace.addEventListener("click", function () {
    if (document.body.dataset.estado !== "ejecutando") return;
    enlaceTexto.value = enlaceDeLaCorrida();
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
    textoEstado = "";
  }

  // ?programa=NOMBRE opens that program at once; a name that is none is said above the list.
  function abrirDeLaDireccion() {
    if (!parametros.has("programa")) return;
    var nombre = parametros.get("programa");
    var boton = Array.prototype.find.call(document.querySelectorAll("button[data-programa]"),
      function (b) { return b.dataset.programa === nombre; });
    if (boton) {
      ejecutar(nombre, boton);
      return;
    }
    advertencia.textContent = "No se encontró el programa «" + nombre + "»; elija uno de la lista.";
    advertencia.hidden = false;
  }

  // Beside each program's line, what it draws: the README's pictures.
  function ponerMiniaturas() {
    document.querySelectorAll("button[data-programa]").forEach(function (b) {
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
    var boton = e.target.closest("button[data-programa]");
    if (boton) ejecutar(boton.dataset.programa, boton);
  });
  window.addEventListener("resize", ajustar);

  // The module for browsers that suspend WebAssembly runs the walk faster; any other takes
  // the one that unwinds its own stack.
  var suspende = typeof WebAssembly === "object" && typeof WebAssembly.Suspending === "function" &&
    typeof WebAssembly.promising === "function";
  var archivo = suspende ? "morvela-suspendible.js" : "morvela.js";
  var guion = document.createElement("script");
  guion.src = archivo;
  guion.onerror = function () {
    estado("error");
    advertir("No se pudo cargar " + archivo + ".");
  };
  guion.onload = function () {
    if (typeof crearMorvela !== "function") guion.onerror();
    else arrancar();
  };
  document.body.appendChild(guion);

  function arrancar() {
    crearMorvela({ canvas: lienzo }).then(function (m) {
      modulo = m;
      window.morvelaModulo = m;  // for the browser tests and benchmarks
      m.morvelaEstado = cambioDeEstado;
      m.morvelaPintar = pintar;
      m.morvelaPausa = function (retenido) {
        enPausa = retenido;
        pintarEstado();
        if (enPausa) mostrarRotulo(true);
        else if (!esperando) mostrarRotulo(false);
      };
      m.morvelaFoto = guardarFoto;
      advertir(leerParametros());
      marcarRitmo();
      estado("lista");
      abrirDeLaDireccion();
    }, function (err) {
      estado("error");
      advertir("No se pudo cargar el módulo WebAssembly: " + err);
    });
  }
})();

// The page around the module: the list, running one program at a time in the canvas, and the
// keyboard. The state is kept in body[data-estado] (cargando, lista, ejecutando, error).
"use strict";

(function () {
  var lista = document.getElementById("lista");
  var escena = document.getElementById("escena");
  var lienzo = document.getElementById("lienzo");
  var aviso = document.getElementById("aviso");
  var estadoPrograma = document.getElementById("estado-programa");
  var botonesRitmo = Array.prototype.slice.call(document.querySelectorAll("#ritmos button"));
  var parametros = new URLSearchParams(location.search);
  var RITMO_1999 = 150000;
  // ?reloj=SEGUNDOS fixes the clock the programs seed from, so a run can be repeated;
  // ?ritmo=N|max sets the machine's pace. Both are read as the programs' own options are.
  var reloj = -1;
  var ritmo = RITMO_1999;

  var modulo = null;
  var ultimo = null;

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

  function estado(e, programa) {
    document.body.dataset.estado = e;
    document.body.dataset.programa = programa || "";
  }

  // The largest whole-number scale that fits; below 1 the picture can only shrink smoothly.
  function ajustar() {
    var alto = window.innerHeight - 120;  // the status, the pace and the note under it
    var f = Math.min(window.innerWidth / 640, alto / 480);
    var escala = f >= 1 ? Math.floor(f) : f;
    lienzo.style.width = 640 * escala + "px";
    lienzo.style.height = 480 * escala + "px";
  }

  var MODIFICADORES = ["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock",
    "NumLock", "ScrollLock", "Fn", "FnLock", "Hyper", "Super", "Symbol", "SymbolLock", "Dead"];
  var CODIGOS = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  // The byte a DOS console would have delivered; keys it had no single byte for give 0.
  function codigo(e) {
    if (e.key.length === 1) {
      var c = e.key.charCodeAt(0);
      if (e.ctrlKey && /[a-z]/i.test(e.key)) return c & 31;
      return c < 256 ? c : 0;
    }
    return CODIGOS[e.key] || 0;
  }

  document.addEventListener("keydown", function (e) {
    if (!modulo || document.body.dataset.estado !== "ejecutando") return;
    if (e.repeat || MODIFICADORES.indexOf(e.key) >= 0) return;
    // Browser shortcuts keep working; the key still counts.
    if (!e.ctrlKey && !e.metaKey && !e.altKey && !/^F\d+$/.test(e.key)) e.preventDefault();
    modulo._morvela_tecla(codigo(e));
    if (modulo.morvelaDespertar) modulo.morvelaDespertar();
  });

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
    ajustar();
    lienzo.focus();
    estado("ejecutando", programa);
    estadoPrograma.textContent = "";
    modulo.ccall("morvela_ejecutar", "number", ["string", "number", "number"],
      [programa, reloj, ritmo], { async: true }).then(terminado, function (err) {
        estado("error", programa);
        aviso.textContent = "El programa se detuvo por un error: " + err;
      });
  }

  function terminado() {
    // Later, so the key that ended the program cannot also press the button it leaves focused.
    setTimeout(function () {
      escena.hidden = true;
      lista.hidden = false;
      estado("lista");
      if (ultimo) ultimo.focus();
    }, 0);
  }

  document.getElementById("ritmos").addEventListener("click", function (e) {
    var b = e.target.closest("button[data-ritmo]");
    if (!b) return;
    fijarRitmo(b.dataset.ritmo === "max" ? 0 : Number(b.dataset.ritmo));
    lienzo.focus();  // keys go on reaching the program, never the button
  });

  // The mouse, which the programs never read, doubles or halves the pace.
  lienzo.addEventListener("wheel", function (e) {
    if (document.body.dataset.estado !== "ejecutando" || e.deltaY === 0) return;
    e.preventDefault();
    modulo._morvela_rueda(e.deltaY < 0 ? 1 : 0);
    ritmo = modulo._morvela_ritmo_actual();
    marcarRitmo();
  }, { passive: false });

  lista.addEventListener("click", function (e) {
    var boton = e.target.closest("button[data-programa]");
    if (boton) ejecutar(boton.dataset.programa, boton);
  });
  window.addEventListener("resize", ajustar);

  if (typeof crearMorvela !== "function") {
    estado("error");
    aviso.textContent = "No se pudo cargar morvela.js.";
    return;
  }
  crearMorvela({ canvas: lienzo }).then(function (m) {
    modulo = m;
    window.morvelaModulo = m;  // for the browser tests and benchmarks
    m.morvelaEstado = function (texto) {
      estadoPrograma.textContent = texto;
    };
    aviso.textContent = leerParametros();
    marcarRitmo();
    estado("lista");
  }, function (err) {
    estado("error");
    aviso.textContent = "No se pudo cargar el módulo WebAssembly: " + err;
  });
})();

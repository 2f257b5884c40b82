// Indexed PNG files written in the page, as morvelafoto writes them: 8 bits a pixel, the
// palette of the picture, and the recipe in text chunks. The browser's deflate gives the zlib
// stream PNG wants.
"use strict";

(function () {
  var FIRMA = [137, 80, 78, 71, 13, 10, 26, 10];

  var tablaCrc = (function () {
    var t = new Uint32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();

  function crc32(bytes) {
    var c = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; i++) c = tablaCrc[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  function bytesDe(texto) {  // Latin-1, as tEXt chunks are
    var b = new Uint8Array(texto.length);
    for (var i = 0; i < texto.length; i++) b[i] = texto.charCodeAt(i) & 0xFF;
    return b;
  }

  // Length, type, data and the CRC of type and data.
  function trozo(tipo, datos) {
    var t = new Uint8Array(12 + datos.length);
    var v = new DataView(t.buffer);
    v.setUint32(0, datos.length);
    t.set(bytesDe(tipo), 4);
    t.set(datos, 8);
    v.setUint32(8 + datos.length, crc32(t.subarray(4, 8 + datos.length)));
    return t;
  }

  function comprimir(datos) {
    var flujo = new Blob([datos]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Response(flujo).arrayBuffer().then(function (b) {
      return new Uint8Array(b);
    });
  }

  // indices: one byte a pixel, row by row; rgb: 3 bytes a colour; textos: [clave, valor]...
  // Gives a promise of the file as a Blob.
  function escribir(indices, ancho, alto, rgb, textos) {
    var filas = new Uint8Array((ancho + 1) * alto);  // each row after its filter byte, 0
    for (var y = 0; y < alto; y++)
      filas.set(indices.subarray(y * ancho, (y + 1) * ancho), y * (ancho + 1) + 1);
    return comprimir(filas).then(function (idat) {
      var cabecera = new Uint8Array(13);
      var v = new DataView(cabecera.buffer);
      v.setUint32(0, ancho);
      v.setUint32(4, alto);
      cabecera.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, no filter, no interlace
      var partes = [new Uint8Array(FIRMA), trozo("IHDR", cabecera), trozo("PLTE", rgb)];
      textos.forEach(function (t) {
        var clave = bytesDe(t[0]);
        var valor = bytesDe(t[1]);
        var datos = new Uint8Array(clave.length + 1 + valor.length);
        datos.set(clave, 0);
        datos.set(valor, clave.length + 1);
        partes.push(trozo("tEXt", datos));
      });
      partes.push(trozo("IDAT", idat), trozo("IEND", new Uint8Array(0)));
      return new Blob(partes, { type: "image/png" });
    });
  }

  window.morvelaPng = { escribir: escribir };
})();

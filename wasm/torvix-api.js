// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's JavaScript interface over torvix.js: a log's bytes in, the documents of
// torvix-stats out, as bytes (UTF-8 JSON on one line, with its line end).
//   const torvix = await openTorvix(require("./torvix.js"), detectCharset);
//   torvix.check("log.edi", bytes, { locale: navigator.language })
// detectCharset(bytes) names the code page of the lines that hold bytes above 127 (chardet's
// detect() does), or gives null. `options` go to the module (node gives the module's bytes as
// `wasmBinary`: this emscripten would fetch() a path, which node's fetch does not read).
"use strict";

async function openTorvix(createTorvix, detectCharset, options = {}) {
  const module = await createTorvix({ ...options, detectCharset });
  const text = (s) => {
    const size = module.lengthBytesUTF8(s) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(s, at, size);
    return at;
  };
  // Calls `fn` with the log's name and bytes, then the text arguments; copies the document out.
  const run = (fn, name, bytes, texts) => {
    const held = [text(name), module._malloc(Math.max(1, bytes.length)), ...texts.map(text)];
    module.HEAPU8.set(bytes, held[1]);
    try {
      const at = fn(held[0], held[1], bytes.length, ...held.slice(2));
      return module.HEAPU8.slice(at, at + module._torvix_result_size());
    } finally {
      held.forEach((at) => module._free(at));
    }
  };
  return {
    // torvix-stats --json
    panels(name, bytes, { decimalSeparator = ".", locale = "", encoding = "" } = {}) {
      return run(module._torvix_panels_json, name, bytes, [decimalSeparator, locale, encoding]);
    },
    // torvix-stats check --json
    check(name, bytes, { locale = "", encoding = "" } = {}) {
      return run(module._torvix_check_json, name, bytes, [locale, encoding]);
    },
    // torvix-stats stats --json
    stats(name, bytes, { locale = "", encoding = "" } = {}) {
      return run(module._torvix_stats_json, name, bytes, [locale, encoding]);
    },
  };
}

module.exports = { openTorvix };

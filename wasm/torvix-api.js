// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's JavaScript interface over torvix.js: a log's bytes in, the documents of
// torvix-stats out, as bytes (UTF-8 JSON on one line, with its line end).
//   const torvix = await openTorvix(require("./torvix.js"), detectCharset);
//   torvix.check("log.edi", bytes, { locale: navigator.language })
// detectCharset(bytes) names the code page of the lines that hold bytes above 127 (chardet's
// detect() does), or gives null. `options` go to the module (the pages and node give the module's
// bytes as `wasmBinary`, fetched or read beforehand). A classic script in a page: openTorvix is a
// global; under node: module.exports.
"use strict";

async function openTorvix(createTorvix, detectCharset, options = {}) {
  const module = await createTorvix({ ...options, detectCharset });
  const text = (s) => {
    const size = module.lengthBytesUTF8(s) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(s, at, size);
    return at;
  };
  const result = (at) => module.HEAPU8.slice(at, at + module._torvix_result_size());
  const decoder = new TextDecoder();
  const resultText = (at) => decoder.decode(module.HEAPU8.subarray(at, at + module._torvix_result_size()));
  // Calls `fn` with the texts and byte arrays given (a byte array passes as its address and its
  // size), then copies the document out: its bytes, or with `read` given, what read(address)
  // makes of it.
  const call = (fn, args, read = result) => {
    const held = [];
    const passed = [];
    for (const arg of args) {
      if (typeof arg === "string") {
        held.push(text(arg));
        passed.push(held[held.length - 1]);
      } else {
        const at = module._malloc(Math.max(1, arg.length));
        held.push(at);
        module.HEAPU8.set(arg, at);
        passed.push(at, arg.length);
      }
    }
    try {
      return read(fn(...passed));
    } finally {
      held.forEach((at) => module._free(at));
    }
  };
  // The module's choice of rules: "" the naming ones, "/" the checker's own, else a shipped name.
  const judgedBy = (rules) => (rules === null ? "" : rules === "" ? "/" : String(rules));
  const mapDocument = (args, read) => {
    const document = call(module._torvix_map_json, args, read);
    if (document.length === 0) {
      throw new Error("règles inconnues : " + args[5]);
    }
    return document;
  };
  return {
    // torvix-stats --json
    panels(name, bytes, { decimalSeparator = ".", locale = "", encoding = "" } = {}) {
      return call(module._torvix_panels_json, [name, bytes, decimalSeparator, locale, encoding]);
    },
    // torvix-stats check --json
    check(name, bytes, { locale = "", encoding = "" } = {}) {
      return call(module._torvix_check_json, [name, bytes, locale, encoding]);
    },
    // torvix-stats stats --json
    stats(name, bytes, { locale = "", encoding = "" } = {}) {
      return call(module._torvix_stats_json, [name, bytes, locale, encoding]);
    },
    // The map page's document, as the window serves it after loading the log. `rules`: null, the
    // log judged by the shipped rules naming its contest; "", by the checker's own rule; else by
    // the shipped rules file of that short name (an unknown one throws).
    map(name, bytes, { decimalSeparator = ",", locale = "", encoding = "", rules = null } = {}) {
      return mapDocument([name, bytes, decimalSeparator, locale, encoding, judgedBy(rules)], result);
    },
    // The same document as a string, decoded in place: no copy of a large document's bytes.
    mapText(name, bytes, { decimalSeparator = ",", locale = "", encoding = "", rules = null } = {}) {
      return mapDocument([name, bytes, decimalSeparator, locale, encoding, judgedBy(rules)],
        resultText);
    },
    // torvix-stats contest --json over `logs` ([{path, bytes}]) under the rules file's bytes,
    // named `rulesPath`, their SHA-256 `rulesSha256` (hexadecimal). Gives {json} (bytes), or
    // {failure} (French) when there is no document.
    contest(logs, rulesPath, rulesBytes, rulesSha256, { locale = "", encoding = "" } = {}) {
      module._torvix_contest_clear();
      try {
        for (const log of logs) {
          call(module._torvix_contest_add, [log.path, log.bytes]);
        }
        const json = call(module._torvix_contest_json,
          [rulesPath, rulesBytes, rulesSha256, locale, encoding]);
        return json.length > 0 ? { json } : { failure: module.UTF8ToString(module._torvix_failure()) };
      } finally {
        module._torvix_contest_clear();
      }
    },
    // The verdicts' labels, as the contest report's page reads them (its data block).
    verdicts() {
      return call(module._torvix_verdicts_json, []);
    },
  };
}

if (typeof module !== "undefined" && module.exports) {
  module.exports = { openTorvix };
} else {
  globalThis.openTorvix = openTorvix;
}

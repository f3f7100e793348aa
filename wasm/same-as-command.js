// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the web edition's documents with torvix-stats's, byte for byte, for every log of a
// folder: node same-as-command.js BUILD/torvix.js TORVIX-STATS FOLDER CHARDET-MODULE
// Both run under the C locale: "." as decimal separator, Windows-1252 when detection is unsure.
"use strict";
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { openTorvix } = require("./torvix-api.js");

async function main() {
  const [modulePath, command, folder, chardetPath] = process.argv.slice(2);
  const chardet = require(path.resolve(chardetPath));
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, ".wasm"));
  const torvix = await openTorvix(
    require(path.resolve(modulePath)),
    (bytes) => chardet.detect(Buffer.from(bytes)),
    { wasmBinary },
  );
  const env = { ...process.env, LC_ALL: "C.UTF-8", LANG: "C.UTF-8" };
  delete env.LC_CTYPE;
  const commandOutput = (args) => {
    try {
      return execFileSync(command, args, { env, stdio: ["ignore", "pipe", "ignore"] });
    } catch (e) {
      return e.stdout; // a log with errors ends with a status of its own
    }
  };
  const logs = fs.readdirSync(folder).filter((f) => f.endsWith(".edi")).sort();
  let passed = 0;
  let failed = 0;
  for (const log of logs) {
    const file = path.resolve(folder, log);
    const bytes = fs.readFileSync(file);
    const options = { decimalSeparator: ".", locale: "C" };
    for (const [name, args, ours] of [
      ["--json", ["--json", file], () => torvix.panels(file, bytes, options)],
      ["check --json", ["check", "--json", file], () => torvix.check(file, bytes, options)],
      ["stats --json", ["stats", "--json", file], () => torvix.stats(file, bytes, options)],
    ]) {
      const theirs = commandOutput(args);
      const got = Buffer.from(ours());
      if (got.equals(theirs)) {
        ++passed;
      } else {
        ++failed;
        let at = 0;
        while (at < got.length && got[at] === theirs[at]) ++at;
        console.log(`FAIL ${log} ${name}: first difference at byte ${at}`);
        console.log(`  command: ${theirs.subarray(Math.max(0, at - 60), at + 60)}`);
        console.log(`  wasm:    ${got.subarray(Math.max(0, at - 60), at + 60)}`);
      }
    }
  }
  console.log(`${logs.length} logs, 3 documents each`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

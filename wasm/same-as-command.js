// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the web edition's documents with torvix-stats's, byte for byte:
//   node same-as-command.js BUILD/torvix.js TORVIX-STATS CHARDET-MODULE [--logs FOLDER]...
//        [--contest FOLDER RULES-FILE]...
// --logs: `--json`, `check --json` and `stats --json` of every .edi log of the folder;
// --contest: `contest --json` of the folder's .edi logs (any letter case, subfolders too) under
// the rules file. Both run under the C locale: "." as decimal separator, Windows-1252 when
// detection is unsure. Prints each difference; fails on one, or when nothing was compared.
"use strict";
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { openTorvix } = require("./torvix-api.js");

const env = { ...process.env, LC_ALL: "C.UTF-8", LANG: "C.UTF-8" };
delete env.LC_CTYPE;

function commandOutput(command, args) {
  try {
    return execFileSync(command, args, {
      env, stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 30,
    });
  } catch (e) {
    return e.stdout; // a log with errors ends with a status of its own
  }
}

// The .edi files under `folder`, as the contest's walk takes them: any letter case, subfolders.
function ediFiles(folder) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      found.push(...ediFiles(file));
    } else if (entry.isFile() && entry.name.toLowerCase().endsWith(".edi")) {
      found.push(file);
    }
  }
  return found.sort();
}

async function main() {
  const [modulePath, command, chardetPath, ...rest] = process.argv.slice(2);
  const chardet = require(path.resolve(chardetPath));
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, ".wasm"));
  const torvix = await openTorvix(
    require(path.resolve(modulePath)),
    (bytes) => chardet.detect(Buffer.from(bytes)),
    { wasmBinary },
  );
  let passed = 0;
  let failed = 0;
  const compare = (what, theirs, got) => {
    if (theirs.length > 0 && got.equals(theirs)) {
      ++passed;
      return;
    }
    ++failed;
    let at = 0;
    while (at < got.length && got[at] === theirs[at]) ++at;
    console.log(`FAIL ${what}: first difference at byte ${at}`);
    console.log(`  command: ${theirs.subarray(Math.max(0, at - 60), at + 60)}`);
    console.log(`  wasm:    ${got.subarray(Math.max(0, at - 60), at + 60)}`);
  };
  for (let i = 0; i < rest.length; ++i) {
    if (rest[i] === "--logs") {
      const folder = path.resolve(rest[++i]);
      const logs = fs.readdirSync(folder).filter((f) => f.endsWith(".edi")).sort();
      for (const log of logs) {
        const file = path.join(folder, log);
        const bytes = fs.readFileSync(file);
        const options = { decimalSeparator: ".", locale: "C" };
        for (const [name, args, ours] of [
          ["--json", ["--json", file], () => torvix.panels(file, bytes, options)],
          ["check --json", ["check", "--json", file], () => torvix.check(file, bytes, options)],
          ["stats --json", ["stats", "--json", file], () => torvix.stats(file, bytes, options)],
        ]) {
          compare(`${log} ${name}`, commandOutput(command, args), Buffer.from(ours()));
        }
      }
      console.log(`${folder}: ${logs.length} logs, 3 documents each`);
    } else if (rest[i] === "--contest") {
      const folder = path.resolve(rest[++i]);
      const rules = path.resolve(rest[++i]);
      const rulesBytes = fs.readFileSync(rules);
      const sha256 = crypto.createHash("sha256").update(rulesBytes).digest("hex");
      const logs = ediFiles(folder).map((file) => ({ path: file, bytes: fs.readFileSync(file) }));
      const theirs = commandOutput(command, ["contest", "--json", "--rules", rules, folder]);
      const ours = torvix.contest(logs, rules, rulesBytes, sha256, { locale: "C" });
      if (ours.failure) {
        console.log(`wasm: ${ours.failure}`);
      }
      compare(`contest ${folder} ${path.basename(rules)}`, theirs, Buffer.from(ours.json || []));
      console.log(`${folder}: a contest of ${logs.length} logs under ${path.basename(rules)}`);
    } else {
      throw new Error(`unknown argument ${rest[i]}`);
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

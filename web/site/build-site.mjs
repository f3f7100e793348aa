// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the web edition's static site (scripts/site.sh):
//   node build-site.mjs OUT-FOLDER WASM-BUILD-FOLDER
// index.html is the window's map page (web/map.html) with the chooser of journal-top.html, run by
// journal.js; concours.html is the contest report's page (web/report/index.html) with the chooser
// of concours-top.html, run by concours.js. Both under one Content-Security-Policy: the site's own
// files only, and the WebAssembly module compiled by 'wasm-unsafe-eval'. The core runs in a worker
// of the site (worker.js, started by core.js; script-src 'self' admits it), with the code page
// detector: chardet.js, the npm chardet package made one classic script (torvixChardet).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = path.dirname(here);
const source = path.dirname(web);
const npm = path.join(web, 'node_modules');
const [out, wasmBuild] = process.argv.slice(2).map((p) => path.resolve(p));
if (!out || !wasmBuild) {
    throw new Error('usage: node build-site.mjs OUT-FOLDER WASM-BUILD-FOLDER');
}

const CSP = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
    "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'";

// `text` with each [from, to] replaced once; a `from` missing is an error, not a page without it.
function edit(name, text, replacements) {
    for (const [from, to] of replacements) {
        if (!text.includes(from)) {
            throw new Error(name + ': "' + from + '" is missing');
        }
        text = text.replace(from, to);
    }
    return text;
}

const cspOf = (html) => html.match(/http-equiv="Content-Security-Policy"\s+content="[^"]*"/)[0];

// The CommonJS modules of an npm package in one script, each run once when first required.
function bundle(packageDir, main, global) {
    const modules = [];
    const seen = new Map();
    const add = (file) => {
        if (seen.has(file)) {
            return seen.get(file);
        }
        const id = modules.length;
        seen.set(file, id);
        modules.push(null);
        let code = fs.readFileSync(file, 'utf8').replace(/\/\/# sourceMappingURL=.*$/m, '');
        code = code.replace(/require\((["'])([^"']+)\1\)/g, (_, quote, name) => {
            if (!name.startsWith('.')) {
                return '{}'; // node's own modules: only the reading of files uses them
            }
            let target = path.resolve(path.dirname(file), name);
            target = fs.existsSync(target + '.js') ? target + '.js' : path.join(target, 'index.js');
            return 'load(' + add(target) + ')';
        });
        modules[id] = 'function (module, exports, load) {\n' + code + '\n}';
        return id;
    };
    const first = add(path.join(packageDir, main));
    return '// ' + path.basename(packageDir) + ' (npm), its modules joined for the web edition.\n' +
        '(function () {\n"use strict";\nconst modules = [\n' + modules.join(',\n') + '\n];\n' +
        'const done = [];\nfunction load(id) {\n  if (!done[id]) {\n' +
        '    done[id] = { exports: {} };\n    modules[id](done[id], done[id].exports, load);\n  }\n' +
        '  return done[id].exports;\n}\nglobalThis.' + global + ' = load(' + first + ');\n}());\n';
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, 'map'), { recursive: true });
fs.mkdirSync(path.join(out, 'rules'), { recursive: true });
const copy = (from, to) => fs.copyFileSync(from, path.join(out, to));

// The map page's modules and libraries, as the window serves them.
for (const file of fs.readdirSync(path.join(web, 'map'))) {
    if (file.endsWith('.js')) {
        copy(path.join(web, 'map', file), path.join('map', file));
    }
}
copy(path.join(web, 'map.css'), 'map.css');
copy(path.join(npm, 'topojson-client/dist/topojson-client.min.js'), 'topojson-client.min.js');
copy(path.join(npm, 'topojson-client/LICENSE'), 'licence-topojson-client.txt');
copy(path.join(npm, 'world-atlas/land-50m.json'), 'land-50m.json');
copy(path.join(npm, 'world-atlas/LICENSE'), 'licence-world-atlas.txt');
copy(path.join(npm, 'uplot/dist/uPlot.iife.min.js'), 'uPlot.iife.min.js');
copy(path.join(npm, 'uplot/dist/uPlot.min.css'), 'uPlot.min.css');
copy(path.join(npm, 'uplot/LICENSE'), 'licence-uplot.txt');
// The contest report's.
copy(path.join(web, 'report/report.css'), 'report.css');
copy(path.join(web, 'report/report.js'), 'report.js');
copy(path.join(npm, 'tablesort/dist/tablesort.min.js'), 'tablesort.min.js');
copy(path.join(npm, 'tablesort/dist/sorts/tablesort.number.min.js'), 'tablesort.number.min.js');
copy(path.join(npm, 'tablesort/LICENCE'), 'licence-tablesort.txt');
// The core, its interface and the code page detector.
copy(path.join(wasmBuild, 'wasm/torvix.js'), 'torvix.js');
copy(path.join(wasmBuild, 'wasm/torvix.wasm'), 'torvix.wasm');
copy(path.join(source, 'wasm/torvix-api.js'), 'torvix-api.js');
fs.writeFileSync(path.join(out, 'chardet.js'), bundle(path.join(npm, 'chardet'), 'lib/index.js', 'torvixChardet'));
copy(path.join(npm, 'chardet/LICENSE'), 'licence-chardet.txt');
// The site's own.
for (const file of ['journal.js', 'concours.js', 'core.js', 'worker.js', 'site.css']) {
    copy(path.join(here, file), file);
}
copy(path.join(source, 'app/images/icon.svg'), 'favicon.svg'); // the program's icon
// The shipped rules, and their names for the contest page's list.
const rules = fs.readdirSync(path.join(source, 'rules')).filter((f) => f.endsWith('.rules')).sort();
for (const file of rules) {
    copy(path.join(source, 'rules', file), path.join('rules', file));
}
// The default rules first, as the command takes them.
const names = rules.map((f) => f.replace(/\.rules$/, ''));
names.sort((a, b) => (b === 'iaru-r1-vhf') - (a === 'iaru-r1-vhf'));
fs.writeFileSync(path.join(out, 'rules/list.json'), JSON.stringify(names) + '\n');

const icon = '<link rel="icon" href="favicon.svg" type="image/svg+xml">\n';
const core = '<script src="core.js" defer></script>\n';
const mapHtml = fs.readFileSync(path.join(web, 'map.html'), 'utf8');
fs.writeFileSync(path.join(out, 'index.html'), edit('map.html', mapHtml, [
    [cspOf(mapHtml), 'http-equiv="Content-Security-Policy"\n      content="' + CSP + '"'],
    ['<title>Carte des QSO</title>', '<title>Torvix Statistiques : contrôle d’un journal EDI</title>'],
    ['<link rel="stylesheet" href="map.css">', icon + '<link rel="stylesheet" href="map.css">\n<link rel="stylesheet" href="site.css">'],
    ['<script type="module" src="map.js"></script>', core + '<script type="module" src="journal.js"></script>'],
    ['<div id="page">', '<div id="page">\n' + fs.readFileSync(path.join(here, 'journal-top.html'), 'utf8')],
]));
const reportHtml = fs.readFileSync(path.join(web, 'report/index.html'), 'utf8');
fs.writeFileSync(path.join(out, 'concours.html'), edit('report/index.html', reportHtml, [
    [cspOf(reportHtml), 'http-equiv="Content-Security-Policy"\n      content="' + CSP + '"'],
    ['<title>Rapport du concours</title>', '<title>Torvix Statistiques : dépouillement d’un concours</title>'],
    ['<link rel="stylesheet" href="report.css">', icon + '<link rel="stylesheet" href="report.css">\n<link rel="stylesheet" href="site.css">'],
    ['<script src="report.js"></script>', core + '<script src="concours.js" defer></script>'],
    ['<body data-state="loading">', '<body data-state="loading">\n' + fs.readFileSync(path.join(here, 'concours-top.html'), 'utf8')],
    ['<main>', '<main id="report-body">'],
]));

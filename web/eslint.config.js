// SPDX-License-Identifier: GPL-3.0-or-later
// The lint of the pages' scripts: ESLint's recommended rules, for the browser.
import js from '@eslint/js';
import globals from 'globals';

export default [
    { ignores: ['node_modules/'] },
    js.configs.recommended,
    {
        // The map page: ES modules in the browser, beside the classic scripts of its libraries.
        files: ['map.js', 'map/**/*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: { ...globals.browser },
        },
    },
    {
        // The contest report: one classic script, its data and its table sorter as globals.
        files: ['report/**/*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'script',
            globals: { ...globals.browser, Tablesort: 'readonly' },
        },
    },
    {
        // The web edition's log page: an ES module beside the map page's, the core's worker
        // started by core.js (torvixCore) as a global.
        files: ['site/journal.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: { ...globals.browser, topojson: 'readonly', torvixCore: 'readonly' },
        },
    },
    {
        // The web edition's contest page: a classic script, as the report's; and core.js.
        files: ['site/concours.js', 'site/core.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'script',
            globals: { ...globals.browser, torvixCore: 'readonly' },
        },
    },
    {
        // The core's worker: the core's scripts (../wasm/torvix-api.js, torvix.js, chardet.js)
        // imported, as globals.
        files: ['site/worker.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'script',
            globals: { ...globals.worker, openTorvix: 'readonly', createTorvix: 'readonly',
                       torvixChardet: 'readonly' },
        },
    },
    {
        // The site's build runs in Node.js.
        files: ['site/*.mjs'],
        languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node } },
    },
    {
        // The unit tests and the tools' configurations run in Node.js.
        files: ['tests/**/*.js', '*.config.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: { ...globals.node, ...globals.browser },
        },
    },
];

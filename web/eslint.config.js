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
        // The unit tests and the tools' configurations run in Node.js.
        files: ['tests/**/*.js', '*.config.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: { ...globals.node, ...globals.browser },
        },
    },
];

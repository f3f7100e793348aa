// SPDX-License-Identifier: GPL-3.0-or-later
// What the unit tests share: the data documents that the program's own code wrote
// (web/tests/WriteMapDocuments.cpp, run by ctest's web.documents and after each build), and the
// map page's body as a document to render into.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');

// ctest names the folder; by hand, the default build's.
export const documentsDir = process.env.TORVIX_MAP_DOCUMENTS ||
    join(webDir, '..', 'build', 'default', 'web', 'documents');

/** Every document written, by name (e.g. "checked"), parsed afresh on each call. */
export function readDocuments() {
    const index = join(documentsDir, 'index.json');
    if (!existsSync(index)) {
        throw new Error('no data documents in ' + documentsDir + ': build the program ' +
                        '(cmake --build --preset default) or set TORVIX_MAP_DOCUMENTS');
    }
    const names = JSON.parse(readFileSync(index, 'utf8'));
    return Object.fromEntries(names.map((file) => [
        file.replace(/\.json$/, ''), JSON.parse(readFileSync(join(documentsDir, file), 'utf8'))]));
}

/** One document the program wrote. */
export const readDocument = (name) => {
    const document = readDocuments()[name];
    if (!document) {
        throw new Error('no document ' + name + ' in ' + documentsDir);
    }
    return document;
};

/** Puts the map page's body (web/map.html) into the test's document. */
export function loadPageBody() {
    const html = readFileSync(join(webDir, 'map.html'), 'utf8');
    const body = /<body[^>]*>([\s\S]*)<\/body>/.exec(html)[1];
    for (const name of document.body.getAttributeNames()) {
        document.body.removeAttribute(name);
    }
    document.body.innerHTML = body;
    document.body.dataset.state = 'loading';
}

/** The rows of a table's body, and the cells of a row (happy-dom has no rows or cells lists). */
export const rowsOf = (tableId) =>
    [...document.getElementById(tableId).querySelectorAll(':scope > tbody > tr')];
export const cellsOf = (row) => [...row.querySelectorAll(':scope > td, :scope > th')];

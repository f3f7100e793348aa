// SPDX-License-Identifier: GPL-3.0-or-later
// What the unit tests share: the data documents that the program's own code wrote
// (web/tests/WriteMapDocuments.cpp, run by ctest's web.documents and after each build), and the
// map page's body as a document to render into.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DUPLICATE, OUTSIDE, openDocument, qsoAt } from '../map/data.js';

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

/** One document the program wrote, opened as the page opens it (openDocument). */
export const readOpened = (name) => openDocument(readDocument(name));

/** Every QSO of an opened document, each as one object (qsoAt). */
export const qsoList = (data) => Array.from({ length: data.qsos.count }, (_, i) => qsoAt(data.qsos, i));

/**
 * QSOs given one object each (the fields of a Qso), as the program sends them: columns, each
 * text once.
 * @param {object[]} qsos
 */
export function columnsOf(qsos) {
    const intern = (texts) => {
        const index = new Map();
        return [texts, (text) => {
            if (!index.has(text)) {
                index.set(text, texts.length);
                texts.push(text);
            }
            return index.get(text);
        }];
    };
    const [calls, call] = intern([]);
    const [modes, mode] = intern([]);
    const locators = { text: [], lat: [], lon: [], km: [], bearing: [] };
    const [, locator] = intern(locators.text);
    const times = qsos.map((q) => q.t).filter((t) => typeof t === 'number');
    const tBase = times.length > 0 ? times[0] : null;
    let line = 0;
    const columns = { count: qsos.length, line: [], call: [], locator: [], points: [], flags: [],
                      tBase, t: [], mode: [], calls, modes, locators };
    for (const q of qsos) {
        columns.line.push(q.line - line);
        line = q.line;
        columns.call.push(call(q.call));
        const known = locators.text.length;
        columns.locator.push(locator(q.locator));
        if (locators.text.length > known) {
            locators.lat.push(q.lat);
            locators.lon.push(q.lon);
            locators.km.push(q.km ?? null);
            locators.bearing.push(q.bearing ?? null);
        }
        columns.points.push(q.points ?? null);
        columns.flags.push((q.duplicate ? DUPLICATE : 0) | (q.outside ? OUTSIDE : 0));
        columns.t.push(typeof q.t === 'number' ? q.t - tBase : null);
        columns.mode.push(typeof q.mode === 'string' ? mode(q.mode) : null);
    }
    return columns;
}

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

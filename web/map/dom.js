// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers over the page's document.

export const SVG_NS = 'http://www.w3.org/2000/svg';

/** @param {string} id */
export const $ = (id) => document.getElementById(id);

/**
 * An SVG element with its attributes, appended to `parent` when given.
 * @param {string} name
 * @param {Record<string, string|number>} attributes
 * @param {Element|null} [parent]
 */
export function svgElement(name, attributes, parent) {
    const element = document.createElementNS(SVG_NS, name);
    for (const [key, value] of Object.entries(attributes)) {
        element.setAttribute(key, String(value));
    }
    if (parent) {
        parent.appendChild(element);
    }
    return element;
}

/** An SVG text element holding `content`. */
export function svgText(content, attributes, parent) {
    const element = svgElement('text', attributes, parent);
    element.textContent = content;
    return element;
}

/**
 * Fills a table's body with rows of [text, class name] cells, and hides a table left empty.
 * @param {string} tableId
 * @param {Array<Array<[string, string?]>>} rows
 */
export function fillRows(tableId, rows) {
    const body = $(tableId).tBodies[0];
    body.replaceChildren();
    for (const cells of rows) {
        const row = body.insertRow();
        for (const [content, className] of cells) {
            const cell = row.insertCell();
            cell.textContent = content;
            if (className) {
                cell.className = className;
            }
        }
    }
    $(tableId).hidden = rows.length === 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// What the page hands to the window: the map (either kind) and each plot as a PNG image, which
// the window saves where the user chooses, and the best DX lists as text for the clipboard; and
// what it asks the window for: the loaded log's QSOs in ADIF, which the window writes itself
// from the log it holds (the page hands it no QSO).
// The page downloads nothing itself: it keeps each item under a number and rings the window
// with a request of its own origin naming that number; the window, when it shows this page,
// takes the item with torvixTake(number).
import { get, qsoAt } from './data.js';
import { $ } from './dom.js';
import { formatClock, isNumber, text, two, utc } from './format.js';
import { countsAt } from './model.js';

/** The request that rings the window, next to the page. */
export const ASK_FILE = 'demande';

/**
 * @typedef {{kind: 'png', name: string, data: string, width: number, height: number}
 *           | {kind: 'text', name: string, data: string} | {kind: 'adif'}
 *           | {kind: 'band', name: string, data: string}
 *           | {kind: 'rules', name: string, data: string}} Item
 *   a PNG's bytes in base64, a text, the ask for the loaded log's ADIF file, the band the
 *   user chose (map/bands.js), or the ask for the log judged again by the shipped rules named
 *   (map/check.js)
 */

const handed = { next: 1, items: new Map() };

/**
 * Keeps `item` for the window and rings it. The item goes when the window takes it, or when
 * the ring is not answered.
 * @param {Item} item
 */
export function handToWindow(item) {
    const number = handed.next++;
    handed.items.set(number, item);
    return get(ASK_FILE + '?n=' + number, 'text').catch(() => {
        handed.items.delete(number);
    });
}

/**
 * The item kept under `number`, once: null for any other number.
 * @param {unknown} number
 * @returns {Item|null}
 */
export function takeHanded(number) {
    const item = handed.items.get(number);
    handed.items.delete(number);
    return item || null;
}

// The PNG bytes of a canvas, in base64.
const pngOf = (canvas) => canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, '');

const number = (value, fallback = 0) => {
    const parsed = parseFloat(value);
    return isNumber(parsed) ? parsed : fallback;
};

// Paints one SVG shape as the browser draws it, from its computed style.
function paintShape(g, element) {
    const style = getComputedStyle(element);
    if (style.display === 'none' || style.visibility === 'hidden') {
        return;
    }
    const name = element.localName;
    const opacity = number(style.opacity, 1);
    const fill = style.fill && style.fill !== 'none' ? style.fill : null;
    const stroke = style.stroke && style.stroke !== 'none' ? style.stroke : null;
    const strokeWidth = number(style.strokeWidth, 1);
    g.save();
    g.lineWidth = strokeWidth;
    g.lineJoin = style.strokeLinejoin || 'miter';
    const dashes = (style.strokeDasharray || 'none') === 'none' ? []
        : style.strokeDasharray.split(/[\s,]+/).map((d) => number(d));
    g.setLineDash(dashes);
    const doFill = (draw) => {
        if (fill) {
            g.globalAlpha = opacity * number(style.fillOpacity, 1);
            g.fillStyle = fill;
            draw();
        }
    };
    const doStroke = (draw) => {
        if (stroke && strokeWidth > 0) {
            g.globalAlpha = opacity * number(style.strokeOpacity, 1);
            g.strokeStyle = stroke;
            draw();
        }
    };
    if (name === 'text') {
        g.font = (style.fontWeight || 'normal') + ' ' + (style.fontSize || '10px') + ' ' +
                 (style.fontFamily || 'sans-serif');
        const anchor = style.textAnchor || 'start';
        g.textAlign = anchor === 'middle' ? 'center' : anchor === 'end' ? 'right' : 'left';
        g.textBaseline = (style.dominantBaseline || 'auto') === 'central' ? 'middle' : 'alphabetic';
        const x = number(element.getAttribute('x')), y = number(element.getAttribute('y'));
        const content = element.textContent;
        // The halo first, as paint-order: stroke has it.
        doStroke(() => g.strokeText(content, x, y));
        doFill(() => g.fillText(content, x, y));
    } else {
        let path;
        if (name === 'path') {
            path = new Path2D(element.getAttribute('d') || '');
        } else if (name === 'circle') {
            path = new Path2D();
            path.arc(element.cx.baseVal.value, element.cy.baseVal.value, element.r.baseVal.value,
                     0, 2 * Math.PI);
        } else if (name === 'rect') {
            path = new Path2D();
            path.rect(element.x.baseVal.value, element.y.baseVal.value,
                      element.width.baseVal.value, element.height.baseVal.value);
        } else {
            g.restore();
            return;
        }
        const rule = style.fillRule === 'evenodd' ? 'evenodd' : 'nonzero';
        doFill(() => g.fill(path, rule));
        doStroke(() => g.stroke(path));
    }
    g.restore();
}

/**
 * The map as a PNG at its size on screen: each of its shapes painted on a canvas as the page
 * shows them (an SVG cannot be drawn as an image under the page's rules: no blob: nor data:
 * images), then the scale bar.
 * @param {SVGSVGElement} svg
 * @returns {Item}
 */
export function mapImage(svg, name) {
    const [, , width, height] = (svg.getAttribute('viewBox') || '0 0 0 0').split(' ').map(Number);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, width, height);
    for (const element of svg.querySelectorAll('rect, path, circle, text')) {
        paintShape(g, element);
    }
    const line = $('scale-line'), label = $('scale-text');
    if (line && label && label.textContent) {
        const length = number(line.style.width);
        g.fillStyle = '#1d1d1b';
        g.fillRect(6, height - 10, length, 3);
        g.font = '10px sans-serif';
        g.textBaseline = 'alphabetic';
        g.fillText(label.textContent, 6, height - 14);
    }
    return { kind: 'png', name, data: pngOf(canvas), width, height };
}

/**
 * A plot as a PNG: its caption over its canvas, at the canvas's size in pixels.
 * @param {HTMLCanvasElement} plot
 * @param {string} caption
 * @returns {Item}
 */
export function plotImage(plot, caption, name) {
    const band = 24;
    const canvas = document.createElement('canvas');
    canvas.width = plot.width;
    canvas.height = plot.height + band;
    const g = canvas.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = '#1d1d1b';
    g.font = 'bold 13px sans-serif';
    g.textBaseline = 'middle';
    g.fillText(caption, 6, band / 2);
    g.drawImage(plot, 0, band);
    return { kind: 'png', name, data: pngOf(canvas), width: canvas.width,
             height: canvas.height };
}

/** The columns of a copied DX list, in this order. */
export const DX_COLUMNS = ['Indicatif', 'Locator', 'km', 'Date (UTC)', 'Heure (UTC)', 'Bande',
                           'Mode'];

const tenth = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1,
                                               useGrouping: false });

function dxLine(dx, band) {
    const d = utc(dx.t);
    return [text(dx.call), text(dx.locator), isNumber(dx.km) ? tenth.format(dx.km) : '',
            d ? two(d.getUTCDate()) + '/' + two(d.getUTCMonth() + 1) + '/' + d.getUTCFullYear()
              : '',
            d ? formatClock(dx.t) : '', band, text(dx.mode)].join('\t');
}

/**
 * The best DX of the statistics as lines of tab-separated columns (DX_COLUMNS), under a line of
 * the columns' names.
 * @param {import('./data.js').LoadedDocument} data
 */
export function bestDxLines(data) {
    const best = data.statistics ? data.statistics.distance.best : [];
    return [DX_COLUMNS.join('\t'), ...best.map((dx) => dxLine(dx, text(data.band)))];
}

// The first QSO that counts of a DX's call, locator and distance, or null.
function findQso(table, dx) {
    const { calls, locators } = table;
    for (let i = 0; i < table.count; ++i) {
        const locator = table.locator[i];
        if (calls[table.call[i]] === dx.call && locators.text[locator] === dx.locator &&
            locators.km[locator] === dx.km && countsAt(table, i)) {
            return qsoAt(table, i);
        }
    }
    return null;
}

/**
 * The best DX of each direction (the sectors of the rose, from north clockwise), as
 * bestDxLines has them; the date and mode are those of the QSO the DX is.
 * @param {import('./data.js').LoadedDocument} data
 */
export function directionDxLines(data) {
    const rose = data.statistics ? data.statistics.rose : [];
    const lines = [DX_COLUMNS.join('\t')];
    for (const { best: dx } of rose) {
        if (dx) {
            const qso = findQso(data.qsos, dx);
            lines.push(dxLine({ ...dx, t: qso ? qso.t : null, mode: qso ? qso.mode : null },
                              text(data.band)));
        }
    }
    return lines;
}

// A file name of the log's call and what it shows: "F6KXX-carte-azimutale.png".
export function fileName(data, what) {
    const call = data ? text(data.call).replace(/[^A-Za-z0-9]+/g, '-').replace(/^-|-$/g, '') : '';
    return (call ? call + '-' : '') + what;
}

/**
 * The page's export buttons. `current()` gives the document shown (null before a load).
 * @param {() => import('./data.js').LoadedDocument|null} current
 */
export function setUpExports(current) {
    window.torvixTake = takeHanded;
    $('map-export').addEventListener('click', () => {
        const svg = $('map');
        const kind = svg.dataset.kind === 'azimuthal' ? 'carte-azimutale' : 'carte-des-locators';
        handToWindow(mapImage(svg, fileName(current(), kind + '.png')));
    });
    for (const button of document.querySelectorAll('button.plot-export')) {
        button.addEventListener('click', () => {
            const box = $(button.dataset.plot);
            const canvas = box.localName === 'canvas' ? box : box.querySelector('canvas');
            if (!canvas || !current()) {
                return;
            }
            const caption = button.closest('figure').querySelector('figcaption').textContent;
            handToWindow(plotImage(canvas, caption,
                                   fileName(current(), button.dataset.plot + '.png')));
        });
    }
    const copy = (id, lines) => $(id).addEventListener('click', () => {
        const data = current();
        if (data) {
            handToWindow({ kind: 'text', name: id, data: lines(data).join('\n') + '\n' });
        }
    });
    copy('copy-best-dx', bestDxLines);
    copy('copy-direction-dx', directionDxLines);
    $('adif-export').addEventListener('click', () => {
        if (current()) {
            handToWindow({ kind: 'adif' });
        }
    });
}

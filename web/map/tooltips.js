// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the map's tooltips: a QSO in full, QSOs a line each, a square's locators.
import { qsoAt } from './data.js';
import { counted, formatBearing, formatClock, formatDateTime, formatInteger, formatKm, isNumber,
         text } from './format.js';

export const MAX_TOOLTIP_ROWS = 12;
const MAX_SQUARE_NAMES = 40;
const NAMES_PER_ROW = 5;

/**
 * @typedef {import('./data.js').Qso} Qso
 * @typedef {import('./data.js').QsoTable} QsoTable
 * @typedef {{title: string, rows: string[]}} TooltipText
 */

const modeText = (qso) => (typeof qso.mode === 'string' && qso.mode !== '' ? qso.mode : '—');
const isFarthest = (qso, farthest) => farthest !== null && qso.index === farthest.index;
const pointsText = (qso) => (isNumber(qso.points) ? counted(qso.points, 'point', 'points') : '—');

/**
 * One QSO in full.
 * @param {Qso} qso
 * @param {Qso|null} farthest the log's farthest QSO
 */
export function qsoDetails(qso, farthest) {
    const rows = ['Locator : ' + text(qso.locator),
                  'Distance : ' + formatKm(qso.km),
                  'Points : ' + (isNumber(qso.points) ? formatInteger(qso.points) : '—'),
                  'Azimut : ' + formatBearing(qso.bearing),
                  'Heure : ' + (isNumber(qso.t) ? formatDateTime(qso.t) + ' UTC' : '—'),
                  'Mode : ' + modeText(qso)];
    if (qso.duplicate) {
        rows.push('Doublon : ne compte pas');
    } else if (qso.outside) {
        rows.push('Hors période : ne compte pas');
    }
    if (isFarthest(qso, farthest)) {
        rows.push('Le QSO le plus lointain');
    }
    return rows;
}

/**
 * One QSO on a line, among others.
 * @param {Qso} qso
 * @param {Qso|null} farthest
 */
export function qsoLine(qso, farthest) {
    let row = text(qso.call) + ' · ' + text(qso.locator) + ' · ' + formatKm(qso.km) + ' · ' +
              pointsText(qso) + ' · ' + formatBearing(qso.bearing) + ' · ' +
              (isNumber(qso.t) ? formatClock(qso.t) : '—') + ' · ' + modeText(qso);
    if (qso.duplicate) {
        row += ' (doublon)';
    } else if (qso.outside) {
        row += ' (hors période)';
    }
    if (isFarthest(qso, farthest)) {
        row += ' : le plus lointain';
    }
    return row;
}

/**
 * A dot's tooltip: its QSO in full, or its QSOs a line each, at most MAX_TOOLTIP_ROWS.
 * @param {import('./model.js').Cluster} cluster
 * @param {QsoTable} table the QSOs its groups index
 * @param {Qso|null} farthest
 * @returns {TooltipText}
 */
export function clusterText(cluster, table, farthest) {
    const count = cluster.groups.reduce((sum, group) => sum + group.qsos.length, 0);
    // The objects of the QSOs shown alone.
    const shown = [];
    for (const group of cluster.groups) {
        for (const index of group.qsos) {
            if (shown.length === MAX_TOOLTIP_ROWS) {
                break;
            }
            shown.push(qsoAt(table, index));
        }
    }
    if (count === 1) {
        return { title: text(shown[0].call), rows: qsoDetails(shown[0], farthest) };
    }
    const title = (cluster.groups.length === 1
        ? cluster.groups[0].key + ' : ' + count + ' QSO'
        : count + ' QSO dans ' + cluster.groups.length + ' locators') + ' (heures UTC)';
    const rows = shown.map((qso) => qsoLine(qso, farthest));
    if (count > MAX_TOOLTIP_ROWS) {
        rows.push('… et ' + counted(count - MAX_TOOLTIP_ROWS, 'autre QSO', 'autres QSO'));
    }
    return { title, rows };
}

/**
 * A square's tooltip: its counts and the locators worked there, five a row.
 * @param {string} name the square under the pointer
 * @param {import('./model.js').Square|undefined} square its figures, if it was worked
 * @returns {TooltipText}
 */
export function squareText(name, square) {
    if (!square) {
        return { title: 'Carré ' + name, rows: ['aucun QSO'] };
    }
    const rows = [];
    const names = square.names;
    for (let i = 0; i < Math.min(names.length, MAX_SQUARE_NAMES); i += NAMES_PER_ROW) {
        rows.push(names.slice(i, Math.min(i + NAMES_PER_ROW, MAX_SQUARE_NAMES)).join(', '));
    }
    if (names.length > MAX_SQUARE_NAMES) {
        rows.push('… et ' + counted(names.length - MAX_SQUARE_NAMES, 'autre', 'autres'));
    }
    return {
        title: 'Carré ' + square.name + ' : ' + counted(square.qsos, 'QSO', 'QSO') + ', ' +
               counted(square.locators, 'locator distinct', 'locators distincts'),
        rows,
    };
}

// SPDX-License-Identifier: GPL-3.0-or-later
// What the map shows of a data document whatever the zoom (one dot per distinct locator, the
// squares with their counts, the station), and the dots that pile up at a zoom drawn as one.
import { DUPLICATE, OUTSIDE, qsoAt } from './data.js';
import { isNumber, text } from './format.js';
import { squareCorner, wrapLongitude } from './maidenhead.js';

/**
 * Whether a QSO counts: neither a duplicate nor outside the period of the contest's rules.
 * @param {Qso} qso
 */
export const counts = (qso) => !qso.duplicate && !qso.outside;

/**
 * Whether the QSO at `index` of a table counts.
 * @param {QsoTable} table
 * @param {number} index
 */
export const countsAt = (table, index) => (table.flags[index] & (DUPLICATE | OUTSIDE)) === 0;

export const CLUSTER_CELL = 14; // QSO dots closer than this many pixels are drawn as one

/**
 * @typedef {import('./data.js').MapDocument} MapDocument
 * @typedef {import('./data.js').Qso} Qso
 * @typedef {import('./data.js').QsoTable} QsoTable
 *
 * @typedef {object} Group the QSOs of one locator
 * @property {string} key the locator, upper case
 * @property {number} lat
 * @property {number} lon unwrapped near the station
 * @property {Int32Array} qsos their indexes in the QSO table, in file order
 * @property {number} counting how many of them count
 * @property {boolean} duplicateOnly
 *
 * @typedef {object} Square
 * @property {string} name upper case
 * @property {number} qsos
 * @property {number} locators distinct locators
 * @property {{lon: number, lat: number}} corner south-west
 * @property {string[]} names the locators worked there, sorted
 *
 * @typedef {object} Model
 * @property {boolean} loaded
 * @property {QsoTable|null} table the document's QSOs
 * @property {{lat: number, lon: number}|null} station
 * @property {string} stationLocator
 * @property {(lon: number) => number} unwrap a longitude within half a turn of the station
 * @property {Map<string, Group>} groups
 * @property {Map<string, Square>} squares
 * @property {{qsos: number, locators: number}} most
 * @property {Qso|null} farthest
 * @property {Group|null} farthestGroup
 * @property {number[][]} points [lon, lat] of everything the map frames
 */

/**
 * @param {MapDocument|null} data a document that passed validateDocument, opened (openDocument)
 * @param {number|null} [until] Unix seconds: only the QSOs worked by then (those with a time);
 *   null for every QSO
 * @returns {Model}
 */
export function buildModel(data, until = null) {
    const loaded = data !== null && data.loaded === true;
    const table = loaded ? data.qsos : null;
    const count = table ? table.count : 0;
    const taken = until === null ? () => true : (i) => table.t[i] <= until; // NaN: never
    let first = -1;
    for (let i = 0; i < count && first < 0; ++i) {
        first = taken(i) ? i : -1;
    }
    const station = loaded && isNumber(data.station.lat) && isNumber(data.station.lon)
        ? data.station : null;
    // Longitudes are taken within half a turn of the station (or of the first QSO), so that
    // a log around the antimeridian is drawn in one piece.
    const reference = station ||
        (first >= 0 ? { lon: table.locators.lon[table.locator[first]] } : null);
    const unwrap = reference ? (lon) => reference.lon + wrapLongitude(lon - reference.lon)
                             : (lon) => lon;
    const farthestIndex = loaded && data.farthest !== null && taken(data.farthest)
        ? data.farthest : -1;

    // A group per locator whatever its letter case, in the order of their first QSOs: each
    // locator as written finds its group once. The QSOs of all groups lie in one array, group by
    // group in file order (a counting sort), each group's a view of it.
    const indexOfKey = new Map();
    const found = [];
    const sizes = [];
    const groupOfLocator = new Int32Array(table ? table.locators.text.length : 0).fill(-1);
    const groupOfQso = new Int32Array(count).fill(-1);
    const { locator, flags, t } = table || {};
    for (let i = first < 0 ? count : first; i < count; ++i) {
        if (until !== null && !(t[i] <= until)) {
            continue;
        }
        const k = locator[i];
        let g = groupOfLocator[k];
        if (g < 0) {
            const key = table.locators.text[k].toUpperCase();
            g = indexOfKey.get(key) ?? -1;
            if (g < 0) {
                g = found.length;
                indexOfKey.set(key, g);
                found.push({ key, lat: table.locators.lat[k], lon: unwrap(table.locators.lon[k]),
                            qsos: null, counting: 0, duplicateOnly: true });
                sizes.push(0);
            }
            groupOfLocator[k] = g;
        }
        groupOfQso[i] = g;
        sizes[g] += 1;
        if ((flags[i] & (DUPLICATE | OUTSIDE)) === 0) {
            found[g].counting += 1;
        }
    }
    const starts = new Int32Array(found.length + 1);
    for (let g = 0; g < found.length; ++g) {
        starts[g + 1] = starts[g] + sizes[g];
    }
    const order = new Int32Array(starts[found.length]);
    const next = starts.slice(0, found.length);
    for (let i = 0; i < count; ++i) {
        const g = groupOfQso[i];
        if (g >= 0) {
            order[next[g]++] = i;
        }
    }
    const groups = new Map();
    found.forEach((group, g) => {
        group.qsos = order.subarray(starts[g], starts[g + 1]);
        group.duplicateOnly = group.counting === 0;
        groups.set(group.key, group);
    });
    const locatorGroups = (k) => found[groupOfLocator[k]];
    const farthestGroup = farthestIndex >= 0 ? locatorGroups(table.locator[farthestIndex]) : null;

    // The squares' figures are the statistics'; without them (a load that made no check), or
    // for the QSOs worked by a time, they are counted here from the QSOs that are not duplicates.
    const squares = new Map();
    const addSquare = (name, qsoCount, locatorCount) => {
        const corner = squareCorner(name);
        if (!corner) {
            return;
        }
        const key = name.toUpperCase();
        const known = squares.get(key);
        if (known) {
            known.qsos += qsoCount;
            known.locators += locatorCount;
        } else {
            squares.set(key, { name: key, qsos: qsoCount, locators: locatorCount, corner,
                               names: [] });
        }
    };
    const list = loaded && data.statistics && until === null ? data.statistics.squares.list
                                                             : null;
    if (list) {
        for (const square of list) {
            addSquare(square.name, square.qsos, square.locators);
        }
    }
    for (const group of groups.values()) {
        if (group.counting === 0) {
            continue;
        }
        const name = group.key.slice(0, 4);
        if (!list) {
            addSquare(name, group.counting, 1);
        }
        const square = squares.get(name);
        if (square) {
            square.names.push(group.key);
        }
    }
    const most = { qsos: 0, locators: 0 };
    const points = [];
    if (station) {
        points.push([unwrap(station.lon), station.lat]);
    }
    for (const group of groups.values()) {
        points.push([group.lon, group.lat]);
    }
    for (const square of squares.values()) {
        most.qsos = Math.max(most.qsos, square.qsos);
        most.locators = Math.max(most.locators, square.locators);
        square.names.sort();
        points.push([unwrap(square.corner.lon + 1), square.corner.lat + 0.5]);
    }
    return {
        loaded,
        table,
        station: station ? { lat: station.lat, lon: unwrap(station.lon) } : null,
        stationLocator: loaded ? text(data.station.locator) : '',
        unwrap,
        groups,
        squares,
        most,
        farthest: farthestGroup ? qsoAt(table, farthestIndex) : null,
        farthestGroup,
        points,
    };
}

/**
 * @typedef {object} Cluster dots drawn as one
 * @property {number} x the mean of its dots, in pixels
 * @property {number} y
 * @property {Group[]} groups
 * @property {number} qsos
 * @property {boolean} duplicateOnly
 * @property {boolean} isFarthest
 */

/**
 * QSO dots closer than a cell are drawn as one, with one line from the station: however many
 * QSOs, the map holds at most one dot per cell. The farthest QSO always has a dot of its own.
 * @param {Model} model
 * @param {{place: (lon: number, lat: number) => number[]|null, width: number,
 *          height: number}} v the view (makeView, makeAzimuthalView)
 * @returns {Cluster[]}
 */
export function clusterGroups(model, v) {
    const cells = new Map();
    const clusters = [];
    const margin = 2 * CLUSTER_CELL;
    for (const group of model.groups.values()) {
        const placed = v.place(group.lon, group.lat);
        if (!placed) {
            continue; // no place on this map (the antipode of an azimuthal one)
        }
        const [x, y] = placed;
        if (x < -margin || x > v.width + margin || y < -margin || y > v.height + margin) {
            continue;
        }
        const isFarthest = group === model.farthestGroup;
        const key = isFarthest ? 'farthest'
                               : Math.floor(x / CLUSTER_CELL) + ',' + Math.floor(y / CLUSTER_CELL);
        let cluster = cells.get(key);
        if (!cluster) {
            cluster = { x: 0, y: 0, groups: [], qsos: 0, duplicateOnly: true, isFarthest };
            cells.set(key, cluster);
            clusters.push(cluster);
        }
        cluster.x += x;
        cluster.y += y;
        cluster.groups.push(group);
        cluster.qsos += group.qsos.length;
        cluster.duplicateOnly = cluster.duplicateOnly && group.duplicateOnly;
    }
    for (const cluster of clusters) {
        cluster.x /= cluster.groups.length;
        cluster.y /= cluster.groups.length;
    }
    return clusters;
}

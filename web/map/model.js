// SPDX-License-Identifier: GPL-3.0-or-later
// What the map shows of a data document whatever the zoom (one dot per distinct locator, the
// squares with their counts, the station), and the dots that pile up at a zoom drawn as one.
import { isNumber, text } from './format.js';
import { squareCorner, wrapLongitude } from './maidenhead.js';

/**
 * Whether a QSO counts: neither a duplicate nor outside the period of the contest's rules.
 * @param {Qso} qso
 */
export const counts = (qso) => !qso.duplicate && !qso.outside;

export const CLUSTER_CELL = 14; // QSO dots closer than this many pixels are drawn as one

/**
 * @typedef {import('./data.js').MapDocument} MapDocument
 * @typedef {import('./data.js').Qso} Qso
 *
 * @typedef {object} Group the QSOs of one locator
 * @property {string} key the locator, upper case
 * @property {number} lat
 * @property {number} lon unwrapped near the station
 * @property {Qso[]} qsos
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
 * @param {MapDocument|null} data a document that passed validateDocument
 * @param {number|null} [until] Unix seconds: only the QSOs worked by then (those with a time);
 *   null for every QSO
 * @returns {Model}
 */
export function buildModel(data, until = null) {
    const loaded = data !== null && data.loaded === true;
    const qsos = !loaded ? []
        : until === null ? data.qsos
        : data.qsos.filter((q) => isNumber(q.t) && q.t <= until);
    const station = loaded && isNumber(data.station.lat) && isNumber(data.station.lon)
        ? data.station : null;
    // Longitudes are taken within half a turn of the station (or of the first QSO), so that
    // a log around the antimeridian is drawn in one piece.
    const reference = station || qsos[0] || null;
    const unwrap = reference ? (lon) => reference.lon + wrapLongitude(lon - reference.lon)
                             : (lon) => lon;
    const farthest = loaded && data.farthest !== null ? qsos[data.farthest] : null;
    const groups = new Map();
    let farthestGroup = null;
    for (const qso of qsos) {
        const key = qso.locator.toUpperCase();
        let group = groups.get(key);
        if (!group) {
            group = { key, lat: qso.lat, lon: unwrap(qso.lon), qsos: [], duplicateOnly: true };
            groups.set(key, group);
        }
        group.qsos.push(qso);
        group.duplicateOnly = group.duplicateOnly && !counts(qso);
        if (qso === farthest) {
            farthestGroup = group;
        }
    }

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
        const counting = group.qsos.filter(counts).length;
        if (counting === 0) {
            continue;
        }
        const name = group.key.slice(0, 4);
        if (!list) {
            addSquare(name, counting, 1);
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
        station: station ? { lat: station.lat, lon: unwrap(station.lon) } : null,
        stationLocator: loaded ? text(data.station.locator) : '',
        unwrap,
        groups,
        squares,
        most,
        farthest: farthestGroup ? farthest : null,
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

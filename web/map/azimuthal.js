// SPDX-License-Identifier: GPL-3.0-or-later
// The azimuthal equidistant projection around the station, and its camera: every point lies at
// its great-circle distance from the station, in the direction of its initial bearing, so that
// both read true from the map's centre. Distances are the program's own (111.2 km a degree of
// great circle, geo/Maidenhead.cpp), so a QSO's dot lies at the km its tooltip gives.
import { KM_PER_DEGREE, MAX_SCALE } from './view.js';

const RAD = Math.PI / 180;
/** The half turn of great circle: the antipode's distance, the map's rim. */
export const ANTIPODE_KM = 180 * KM_PER_DEGREE;
// Pixels per km at the closest: the locator map's closest zoom.
export const MAX_KM_SCALE = MAX_SCALE / KM_PER_DEGREE;
// The least a framing spans, in km: a little more than a ring either side.
const LEAST_SPAN_KM = 300;

/**
 * The great-circle distance and initial bearing from `from` to (lon, lat), as the program
 * works them out (haversine; bearing 0 for the point itself).
 * @param {{lat: number, lon: number}} from
 * @returns {{km: number, bearing: number}}
 */
export function distanceAndBearing(from, lon, lat) {
    const lat1 = from.lat * RAD, lat2 = lat * RAD;
    const dLat = lat2 - lat1, dLon = (lon - from.lon) * RAD;
    const h = Math.sin(dLat / 2) ** 2 +
              Math.cos(lat1) * Math.cos(lat2) * Math.sin(dLon / 2) ** 2;
    const km = (2 * Math.asin(Math.sqrt(Math.min(1, h)))) / RAD * KM_PER_DEGREE;
    const y = Math.sin(dLon) * Math.cos(lat2);
    const x = Math.cos(lat1) * Math.sin(lat2) - Math.sin(lat1) * Math.cos(lat2) * Math.cos(dLon);
    const bearing = y === 0 && x === 0 ? 0 : ((Math.atan2(y, x) / RAD) + 360) % 360;
    return { km, bearing };
}

/**
 * Where (lon, lat) lies on the plane of the projection around `centre`, in km east and north of
 * it. The antipode has no bearing: it is every point of the rim at once, and is given as null,
 * as is anything within `rimKm` of it (a stretch the projection smears round the rim).
 * @param {{lat: number, lon: number}} centre
 * @returns {{east: number, north: number, km: number, bearing: number}|null}
 */
export function project(centre, lon, lat, rimKm = 1e-6) {
    const { km, bearing } = distanceAndBearing(centre, lon, lat);
    if (km > ANTIPODE_KM - rimKm) {
        return null;
    }
    return { east: km * Math.sin(bearing * RAD), north: km * Math.cos(bearing * RAD), km, bearing };
}

/**
 * The point at `east`, `north` km of the plane around `centre`; null past the rim.
 * @param {{lat: number, lon: number}} centre
 * @returns {{lon: number, lat: number}|null}
 */
export function unproject(centre, east, north) {
    const km = Math.hypot(east, north);
    if (km > ANTIPODE_KM) {
        return null;
    }
    const angle = (km / KM_PER_DEGREE) * RAD;
    const bearing = Math.atan2(east, north);
    const lat1 = centre.lat * RAD;
    const lat2 = Math.asin(Math.sin(lat1) * Math.cos(angle) +
                           Math.cos(lat1) * Math.sin(angle) * Math.cos(bearing));
    const lon = centre.lon + Math.atan2(Math.sin(bearing) * Math.sin(angle) * Math.cos(lat1),
                                            Math.cos(angle) - Math.sin(lat1) * Math.sin(lat2)) / RAD;
    return { lon: ((lon + 540) % 360) - 180, lat: lat2 / RAD };
}

/**
 * @typedef {object} AzimuthalCamera
 * @property {{lat: number, lon: number}} centre the station
 * @property {number} east km east of the station at the middle of the map
 * @property {number} north km north of it there
 * @property {number} scale pixels per km
 *
 * @typedef {{width: number, height: number}} Size
 */

/**
 * The drawing of the camera in a box of `size`: pixels from the plane's km and back, and, as the
 * locator map's view has them, `place(lon, lat)` for a dot ([x, y], or null at the antipode) and
 * `unitsPerDegreeLat` for the scale bar (true along every line through the station).
 * @param {AzimuthalCamera} cam
 * @param {Size} size
 */
export function makeAzimuthalView(cam, size) {
    const { width, height } = size;
    const x = (east) => (east - cam.east) * cam.scale + width / 2;
    const y = (north) => (cam.north - north) * cam.scale + height / 2;
    return {
        width,
        height,
        scale: cam.scale,
        centre: cam.centre,
        x,
        y,
        east: (px) => cam.east + (px - width / 2) / cam.scale,
        north: (py) => cam.north - (py - height / 2) / cam.scale,
        place(lon, lat) {
            const p = project(cam.centre, lon, lat);
            return p ? [x(p.east), y(p.north)] : null;
        },
        // The point under a pixel; null past the rim.
        at: (px, py) => unproject(cam.centre, cam.east + (px - width / 2) / cam.scale,
                                  cam.north - (py - height / 2) / cam.scale),
        unitsPerDegreeLat: cam.scale * KM_PER_DEGREE,
    };
}

/** The least scale: the whole disc of the world in the box. */
export const minimumKmScale = (size) => Math.min(size.width, size.height) / (2 * ANTIPODE_KM);

/**
 * The camera around `centre` that shows every point with a margin, at least LEAST_SPAN_KM wide.
 * @param {{lat: number, lon: number}} centre
 * @param {number[][]} points [lon, lat] pairs
 * @param {Size} size
 * @returns {AzimuthalCamera}
 */
export function frameAzimuthal(centre, points, size) {
    let west = 0, east = 0, south = 0, north = 0;
    for (const [lon, lat] of points) {
        const p = project(centre, lon, lat);
        if (p) {
            west = Math.min(west, p.east);
            east = Math.max(east, p.east);
            south = Math.min(south, p.north);
            north = Math.max(north, p.north);
        }
    }
    const widen = (low, high) => {
        const span = Math.max(LEAST_SPAN_KM, (high - low) * 1.15);
        const middle = (low + high) / 2;
        return [middle - span / 2, middle + span / 2];
    };
    [west, east] = widen(west, east);
    [south, north] = widen(south, north);
    const scale = Math.min(MAX_KM_SCALE, Math.max(minimumKmScale(size),
        Math.min(size.width / (east - west), size.height / (north - south))));
    return { centre, east: (west + east) / 2, north: (south + north) / 2, scale };
}

/**
 * Zooms `cam` by `factor` keeping the point at (x, y) of the map where it is.
 * @param {AzimuthalCamera} cam changed in place
 * @param {Size} size
 */
export function zoomAzimuthal(cam, size, factor, x, y) {
    const before = makeAzimuthalView(cam, size);
    const east = before.east(x), north = before.north(y);
    cam.scale = Math.min(MAX_KM_SCALE, Math.max(minimumKmScale(size), cam.scale * factor));
    const after = makeAzimuthalView(cam, size);
    cam.east += east - after.east(x);
    cam.north += north - after.north(y);
}

/**
 * Moves `cam` so that the map follows a drag of (dx, dy) pixels, never farther than the rim.
 * @param {AzimuthalCamera} cam changed in place
 */
export function dragAzimuthal(cam, dx, dy) {
    cam.east -= dx / cam.scale;
    cam.north += dy / cam.scale;
    const away = Math.hypot(cam.east, cam.north);
    if (away > ANTIPODE_KM) {
        cam.east *= ANTIPODE_KM / away;
        cam.north *= ANTIPODE_KM / away;
    }
}

/**
 * The rings' spacing: 100 km, or more (a round number of hundreds) when 100 km would draw them
 * closer than `leastPixels`.
 * @param {number} scale pixels per km
 */
export function ringStep(scale, leastPixels = 36) {
    for (const km of [100, 200, 500, 1000, 2000, 5000]) {
        if (km * scale >= leastPixels) {
            return km;
        }
    }
    return 10000;
}

/** The eight compass bearings, clockwise from north. */
export const COMPASS = [['N', 0], ['NE', 45], ['E', 90], ['SE', 135], ['S', 180], ['SO', 225],
                        ['O', 270], ['NO', 315]];

/**
 * The land's rings on the plane around `centre`, in km: each a flat [east, north, ...] array.
 * A ring that reaches within `rimKm` of the antipode is left out: the projection would smear it
 * round the whole rim.
 * @param {{lat: number, lon: number}} centre
 * @param {import('./data.js').LandPolygon[]} polygons
 * @returns {Float64Array[]}
 */
export function projectLand(centre, polygons, rimKm = 1500) {
    const rings = [];
    for (const polygon of polygons) {
        for (const ring of polygon.rings) {
            const flat = new Float64Array(ring.length * 2);
            let whole = true;
            for (let i = 0; i < ring.length; ++i) {
                const p = project(centre, ring[i][0], ring[i][1], rimKm);
                if (!p) {
                    whole = false;
                    break;
                }
                flat[2 * i] = p.east;
                flat[2 * i + 1] = p.north;
            }
            if (whole) {
                rings.push(flat);
            }
        }
    }
    return rings;
}

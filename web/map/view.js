// SPDX-License-Identifier: GPL-3.0-or-later
// The map's projection and camera: where the map looks and how close, as pure computations on
// plain objects, so that zoom and pan are the same whatever draws them.
import { squareEast, squareWest } from './maidenhead.js';

export const MAX_SCALE = 2400; // pixels per degree of latitude: a sub-square about 100 pixels high
export const ZOOM_STEP = 1.6;
export const KM_PER_DEGREE = 111.2;
// Before any load: the middle of IARU Region 1.
export const EMPTY_POINTS = [[-20, 34], [40, 64]];

/**
 * @typedef {object} Camera
 * @property {number} lon the longitude at the middle of the map
 * @property {number} lat the latitude there
 * @property {number} scale pixels per degree of latitude
 * @property {number} shrink a degree of longitude's width against one of latitude
 *
 * @typedef {{width: number, height: number}} Size
 */

/**
 * An equirectangular projection around the framed log's middle latitude (kept while zooming
 * and panning): the locator grid stays rectangular and shapes keep their look there.
 * @param {Camera} cam
 * @param {Size} size
 */
export function makeView(cam, size) {
    const { width, height } = size;
    const k = cam.shrink * cam.scale;
    const v = {
        width,
        height,
        scale: cam.scale,
        x: (lon) => (lon - cam.lon) * k + width / 2,
        y: (lat) => (cam.lat - lat) * cam.scale + height / 2,
        lon: (x) => cam.lon + (x - width / 2) / k,
        lat: (y) => cam.lat - (y - height / 2) / cam.scale,
        unitsPerDegreeLon: k,
        unitsPerDegreeLat: cam.scale,
    };
    // A dot's place, as every projection of the page gives it.
    v.place = (lon, lat) => [v.x(lon), v.y(lat)];
    // The point under a pixel.
    v.at = (x, y) => ({ lon: v.lon(x), lat: v.lat(y) });
    v.extent = { west: v.lon(0), east: v.lon(width),
                 south: Math.max(-90, v.lat(height)), north: Math.min(90, v.lat(0)) };
    return v;
}

/** The least scale: the whole world in the box. */
export const minimumScale = (cam, size) =>
    Math.min(size.width / (360 * cam.shrink), size.height / 180);

/**
 * The camera that shows every point with a square to spare, at least 8° by 4° wide.
 * @param {number[][]} points [lon, lat] pairs
 * @param {Size} size
 * @returns {Camera}
 */
export function frameAround(points, size) {
    let west = Infinity, east = -Infinity, south = Infinity, north = -Infinity;
    for (const [lon, lat] of points) {
        west = Math.min(west, lon);
        east = Math.max(east, lon);
        south = Math.min(south, lat);
        north = Math.max(north, lat);
    }
    west = squareWest(west) - 2;
    east = squareEast(east) + 2;
    south = Math.max(-90, Math.floor(south) - 1);
    north = Math.min(90, Math.ceil(north) + 1);
    const widen = (low, high, least) => {
        const missing = least - (high - low);
        return missing > 0 ? [low - missing / 2, high + missing / 2] : [low, high];
    };
    [west, east] = widen(west, east, 8);
    [south, north] = widen(south, north, 4);
    east = Math.min(east, west + 360);
    const middle = (Math.max(-85, south) + Math.min(85, north)) / 2;
    const shrink = Math.max(0.1, Math.cos((middle * Math.PI) / 180));
    const scale = Math.min(size.width / ((east - west) * shrink), size.height / (north - south));
    return { lon: (west + east) / 2, lat: (south + north) / 2, scale, shrink };
}

const clampLatitude = (lat) => Math.min(90, Math.max(-90, lat));

/**
 * Zooms `cam` by `factor` keeping the point at (x, y) of the map where it is.
 * @param {Camera} cam changed in place
 * @param {Size} size
 */
export function zoomCamera(cam, size, factor, x, y) {
    const before = makeView(cam, size);
    const lon = before.lon(x), lat = before.lat(y);
    cam.scale = Math.min(MAX_SCALE, Math.max(minimumScale(cam, size), cam.scale * factor));
    const after = makeView(cam, size);
    cam.lon += lon - after.lon(x);
    cam.lat = clampLatitude(cam.lat + lat - after.lat(y));
}

/**
 * Moves `cam` so that the map follows a drag of (dx, dy) pixels.
 * @param {Camera} cam changed in place
 */
export function dragCamera(cam, dx, dy) {
    cam.lon -= dx / (cam.shrink * cam.scale);
    cam.lat = clampLatitude(cam.lat + dy / cam.scale);
}

/** One decimal place, enough for the drawing's coordinates. */
export const round = (value) => Math.round(value * 10) / 10;

/**
 * A square's colour: light for the least, dark for the square with the most.
 * @param {number} count
 * @param {number} most
 */
export function shade(count, most) {
    const t = most > 1 ? Math.min(1, Math.max(0, (count - 1) / (most - 1))) : 1;
    const mix = (from, to) => Math.round(from + (to - from) * t);
    return 'rgb(' + mix(255, 214) + ',' + mix(214, 85) + ',' + mix(153, 0) + ')';
}

/**
 * The legend's counts: every whole count up to five, otherwise five steps from one to the most.
 * @param {number} most at least 1
 */
export function legendSteps(most) {
    const steps = most <= 5 ? Array.from({ length: Math.floor(most) }, (_, i) => i + 1)
                            : [1, Math.round(most / 4), Math.round(most / 2),
                               Math.round((3 * most) / 4)];
    steps.push(most);
    return [...new Set(steps)];
}

/**
 * The scale bar: a round length (1, 2 or 5 times a power of ten km) of at most 90 pixels.
 * @param {number} unitsPerDegreeLat
 * @returns {{km: number, pixels: number}}
 */
export function scaleBar(unitsPerDegreeLat) {
    const pixelsPerKm = unitsPerDegreeLat / KM_PER_DEGREE;
    let length = Math.pow(10, Math.floor(Math.log10(90 / pixelsPerKm)));
    for (const step of [5, 2]) {
        if (step * length * pixelsPerKm <= 90) {
            length *= step;
            break;
        }
    }
    return { km: length, pixels: Math.round(length * pixelsPerKm) };
}

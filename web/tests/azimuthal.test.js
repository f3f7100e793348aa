// SPDX-License-Identifier: GPL-3.0-or-later
// The azimuthal equidistant projection around the station: its distances and bearings are the
// program's own (checked against the documents the program wrote), and its camera.
import { describe, expect, it } from 'vitest';
import { ANTIPODE_KM, MAX_KM_SCALE, distanceAndBearing, dragAzimuthal, frameAzimuthal,
         makeAzimuthalView, minimumKmScale, project, projectLand, ringStep, unproject,
         zoomAzimuthal } from '../map/azimuthal.js';
import { KM_PER_DEGREE } from '../map/view.js';
import { qsoList, readDocument, readOpened } from './documents.js';

const size = { width: 800, height: 500 };
// Every QSO for which the program gave a distance and a bearing from the station.
const measured = ['checked', 'map-check'].flatMap((name) => {
    const data = readOpened(name);
    return qsoList(data).filter((q) => q.km !== null && typeof q.bearing === 'number')
        .map((q) => [name + ' ' + q.call + ' ' + q.locator, data.station, q]);
});

describe('distance and bearing', () => {
    it('has QSOs to compare with', () => {
        expect(measured.length).toBeGreaterThan(3);
    });

    it.each(measured)('%s: the program\'s km and bearing, on the plane too', (what, station, q) => {
        const { km, bearing } = distanceAndBearing(station, q.lon, q.lat);
        expect(km).toBeCloseTo(q.km, 6);
        expect(bearing).toBeCloseTo(q.bearing, 6);
        const p = project(station, q.lon, q.lat);
        expect(Math.hypot(p.east, p.north)).toBeCloseTo(q.km, 6);
        expect((Math.atan2(p.east, p.north) * 180 / Math.PI + 360) % 360).toBeCloseTo(q.bearing, 6);
        const back = unproject(station, p.east, p.north);
        expect(back.lon).toBeCloseTo(q.lon, 6);
        expect(back.lat).toBeCloseTo(q.lat, 6);
    });

    it.each([
        ['east along the equator', { lat: 0, lon: 0 }, [10, 0], 90, [10 * KM_PER_DEGREE, 0]],
        ['south along a meridian', { lat: 48.6875, lon: 2.2917 }, [2.2917, 43.6875], 180,
         [0, -5 * KM_PER_DEGREE]],
        ['west along the equator', { lat: 0, lon: 20 }, [-70, 0], 270,
         [-90 * KM_PER_DEGREE, 0]],
        ['the pole', { lat: 50, lon: 8 }, [120, 90], 0, [0, 40 * KM_PER_DEGREE]],
    ])('%s', (what, centre, [lon, lat], bearing, [east, north]) => {
        const p = project(centre, lon, lat);
        expect(p.bearing).toBeCloseTo(bearing, 9);
        expect(p.east).toBeCloseTo(east, 6);
        expect(p.north).toBeCloseTo(north, 6);
    });

    it('gives the station itself bearing 0 at the centre', () => {
        expect(project({ lat: 48.69, lon: 2.29 }, 2.29, 48.69)).toEqual(
            { east: 0, north: 0, km: 0, bearing: 0 });
    });
});

describe('the antipode', () => {
    const centre = { lat: 48.6875, lon: 2.2916 };
    it('has no place, nor has the plane past the rim', () => {
        expect(distanceAndBearing(centre, centre.lon - 180, -centre.lat).km)
            .toBeCloseTo(ANTIPODE_KM, 6);
        expect(project(centre, centre.lon - 180, -centre.lat)).toBeNull();
        expect(makeAzimuthalView(frameAzimuthal(centre, [], size), size)
            .place(centre.lon + 180, -centre.lat)).toBeNull();
        expect(unproject(centre, ANTIPODE_KM, 1)).toBeNull();
    });

    it('places a point just short of it near the rim', () => {
        // 0.1° of great circle short, due south across the pole.
        const p = project({ lat: 0, lon: 0 }, 180, 0.1);
        expect(p.km).toBeCloseTo(ANTIPODE_KM - 0.1 * KM_PER_DEGREE, 6);
        expect(p.bearing).toBeCloseTo(0, 9);
    });

    it('leaves out the land within reach of it, and keeps the rest', () => {
        const square = (lon, lat) => ({ rings: [[[lon, lat], [lon + 1, lat], [lon + 1, lat + 1],
                                                 [lon, lat + 1], [lon, lat]]] });
        const rings = projectLand(centre, [square(2, 48), square(centre.lon - 180.5, -centre.lat)]);
        expect(rings).toHaveLength(1);
        expect(rings[0]).toHaveLength(10);
    });
});

describe('camera', () => {
    const station = readDocument('checked').station;
    const points = qsoList(readOpened('checked')).map((q) => [q.lon, q.lat]);

    it('frames every QSO and the station in the box', () => {
        const v = makeAzimuthalView(frameAzimuthal(station, points, size), size);
        for (const [lon, lat] of [...points, [station.lon, station.lat]]) {
            const [x, y] = v.place(lon, lat);
            expect(x).toBeGreaterThan(0);
            expect(x).toBeLessThan(size.width);
            expect(y).toBeGreaterThan(0);
            expect(y).toBeLessThan(size.height);
        }
    });

    it('zooms about a point, between the whole world and its closest', () => {
        const camera = frameAzimuthal(station, points, size);
        const before = makeAzimuthalView(camera, size);
        const east = before.east(120), north = before.north(90);
        zoomAzimuthal(camera, size, 1.6, 120, 90);
        const after = makeAzimuthalView(camera, size);
        expect(after.x(east)).toBeCloseTo(120, 6);
        expect(after.y(north)).toBeCloseTo(90, 6);
        zoomAzimuthal(camera, size, 1e9, 400, 250);
        expect(camera.scale).toBe(MAX_KM_SCALE);
        zoomAzimuthal(camera, size, 1e-9, 400, 250);
        expect(camera.scale).toBe(minimumKmScale(size));
    });

    it('follows a drag, and stops at the rim', () => {
        const camera = { centre: station, east: 0, north: 0, scale: 0.5 };
        dragAzimuthal(camera, 50, 100); // right and down: the map looks west and north
        expect(camera).toEqual({ centre: station, east: -100, north: 200, scale: 0.5 });
        dragAzimuthal(camera, 0, 1e9);
        expect(Math.hypot(camera.east, camera.north)).toBeCloseTo(ANTIPODE_KM, 6);
    });

    it.each([[1, 100], [0.36, 100], [0.3, 200], [0.1, 500], [0.002, 10000]])(
        'at %f pixels a km, rings every %i km', (scale, km) => {
            expect(ringStep(scale)).toBe(km);
        });
});

// SPDX-License-Identifier: GPL-3.0-or-later
// The map's projection and camera: framing, zoom about a point, the scale bar and the legend.
import { describe, expect, it } from 'vitest';
import { EMPTY_POINTS, MAX_SCALE, dragCamera, frameAround, legendSteps, makeView, minimumScale,
         scaleBar, shade, zoomCamera } from '../map/view.js';

const size = { width: 800, height: 500 };

describe('framing', () => {
    it.each([
        ['a log around Paris', [[2.29, 48.69], [7.2, 50.02], [-0.96, 51.52], [-4.2, 38.1]]],
        ['one point', [[2.29, 48.69]]],
        ['Region 1 before any load', EMPTY_POINTS],
        ['a log across the north', [[10, 88], [20, 89.5]]],
    ])('shows every point of %s inside the box', (what, points) => {
        const v = makeView(frameAround(points, size), size);
        for (const [lon, lat] of points) {
            expect(v.x(lon)).toBeGreaterThan(0);
            expect(v.x(lon)).toBeLessThan(size.width);
            expect(v.y(lat)).toBeGreaterThan(0);
            expect(v.y(lat)).toBeLessThan(size.height);
        }
    });

    it('frames at least 8° by 4°', () => {
        const v = makeView(frameAround([[2.29, 48.69]], size), size);
        expect(v.extent.east - v.extent.west).toBeGreaterThanOrEqual(8 - 1e-9);
        expect(v.extent.north - v.extent.south).toBeGreaterThanOrEqual(4 - 1e-9);
    });

    it('maps pixels back to the degrees they came from', () => {
        const v = makeView(frameAround(EMPTY_POINTS, size), size);
        expect(v.lon(v.x(12.5))).toBeCloseTo(12.5, 9);
        expect(v.lat(v.y(-33.25))).toBeCloseTo(-33.25, 9);
    });
});

describe('zoom and pan', () => {
    it.each([[1.6, 100, 80], [1 / 1.6, 700, 420], [1e6, 400, 250]])(
        'zooming by %f keeps the point at (%i, %i) where it is', (factor, x, y) => {
            const camera = frameAround(EMPTY_POINTS, size);
            const before = makeView(camera, size);
            const lon = before.lon(x), lat = before.lat(y);
            zoomCamera(camera, size, factor, x, y);
            const after = makeView(camera, size);
            expect(after.x(lon)).toBeCloseTo(x, 6);
            expect(after.y(lat)).toBeCloseTo(y, 6);
        });

    it('zooms no closer than its most, nor farther than the whole world', () => {
        const camera = frameAround(EMPTY_POINTS, size);
        zoomCamera(camera, size, 1e9, 400, 250);
        expect(camera.scale).toBe(MAX_SCALE);
        zoomCamera(camera, size, 1e-9, 400, 250);
        expect(camera.scale).toBe(minimumScale(camera, size));
    });

    it('follows a drag and stops at the poles', () => {
        const camera = { lon: 0, lat: 45, scale: 10, shrink: 0.5 };
        dragCamera(camera, 50, 100); // right and down: the map looks west and north
        expect(camera).toEqual({ lon: -10, lat: 55, scale: 10, shrink: 0.5 });
        dragCamera(camera, 0, 10000);
        expect(camera.lat).toBe(90);
    });
});

describe('the scale bar and the legend', () => {
    it.each([1, 7.3, 40, 111.2, 900, 2400])('at %f pixels a degree, a round length of at most 90 pixels',
        (unitsPerDegreeLat) => {
            const bar = scaleBar(unitsPerDegreeLat);
            const digits = String(bar.km).replace(/0+$/, '');
            expect(['1', '2', '5']).toContain(digits);
            expect(bar.pixels).toBeLessThanOrEqual(90);
            expect(bar.pixels).toBeGreaterThan(90 / 2.5 - 1); // the next round length would not fit
        });

    it.each([[1, [1]], [3, [1, 2, 3]], [5, [1, 2, 3, 4, 5]], [6, [1, 2, 3, 5, 6]],
             [100, [1, 25, 50, 75, 100]]])('a most of %i shows %o', (most, steps) => {
        expect(legendSteps(most)).toEqual(steps);
    });

    it('shades from light for the least to dark for the most', () => {
        expect(shade(1, 10)).toBe('rgb(255,214,153)');
        expect(shade(10, 10)).toBe('rgb(214,85,0)');
        expect(shade(1, 1)).toBe('rgb(214,85,0)'); // a single count is the most
    });
});

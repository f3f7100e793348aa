// SPDX-License-Identifier: GPL-3.0-or-later
// The page's locator geometry, against known squares and against the positions the program
// wrote for each QSO's locator.
import { describe, expect, it } from 'vitest';
import { openDocument } from '../map/data.js';
import { fieldName, gridSpans, squareCorner, squareName, wrapLongitude } from '../map/maidenhead.js';
import { qsoList, readDocuments } from './documents.js';

describe('squares', () => {
    it.each([
        ['JN18', 2, 48], ['IO91', -2, 51], ['AA00', -180, -90], ['RR99', 178, 89],
        ['jn18', 2, 48], // either case
    ])('%s has its south-west corner at %i°, %i°', (name, lon, lat) => {
        expect(squareCorner(name)).toEqual({ lon, lat });
        expect(squareName(lon + 1, lat + 0.5)).toBe(name.toUpperCase());
    });

    it.each(['JN1', 'JN18DQ', 'SA00', 'J N1', '', 'ZZ99'])('%o is not a square', (name) => {
        expect(squareCorner(name)).toBeNull();
    });

    it.each([
        [2, 48, 'JN18'], [2, 48.999, 'JN18'], [1.999, 48, 'JN08'],
        [180, 0, 'AJ00'], [-180, 0, 'AJ00'], [540, 0, 'AJ00'], // one turn is the same place
        [-0.001, 0, 'IJ90'], [0, 0, 'JJ00'], [0, 90, 'JR09'], [0, -95, 'JA00'], // the poles hold the last rows
    ])('the point %f°, %f° is in %s', (lon, lat, name) => {
        expect(squareName(lon, lat)).toBe(name);
    });

    it('places every QSO the program placed in its own locator\'s square', () => {
        let seen = 0;
        for (const document of Object.values(readDocuments()).map(openDocument)) {
            for (const band of document.bands || (document.qsos ? [document] : [])) {
                for (const qso of qsoList(band)) {
                    expect(squareName(qso.lon, qso.lat)).toBe(qso.locator.slice(0, 4).toUpperCase());
                    ++seen;
                }
            }
        }
        expect(seen).toBeGreaterThan(10);
    });
});

describe('fields and the grid in view', () => {
    it.each([[9, 13, 'JN'], [0, 0, 'AA'], [18, 0, 'AA'], [-1, 0, 'RA'], [-19, 17, 'RR']])(
        'column %i, row %i is %s', (column, row, name) => {
            expect(fieldName(column, row)).toBe(name);
        });

    it('wraps longitudes within half a turn', () => {
        expect([wrapLongitude(190), wrapLongitude(-190), wrapLongitude(180), wrapLongitude(0)])
            .toEqual([-170, 170, -180, 0]);
    });

    it('spans the squares and fields an extent cuts, rows within the poles', () => {
        expect(gridSpans({ west: -3.5, east: 7.2, south: 47.4, north: 52.1 })).toEqual({
            west: -4, east: 7.2, south: 47, north: 52.1,
            firstColumn: 8, lastColumn: 10, firstRow: 13, lastRow: 15,
        });
        const world = gridSpans({ west: -200, east: 200, south: -90, north: 90 });
        expect([world.firstRow, world.lastRow]).toEqual([0, 18]);
        expect([world.firstColumn, world.lastColumn]).toEqual([-1, 19]);
    });
});

// SPDX-License-Identifier: GPL-3.0-or-later
// What the map makes of a document: its locators, squares, station and farthest QSO, and the dots
// that pile up drawn as one.
import { describe, expect, it } from 'vitest';
import { openDocument } from '../map/data.js';
import { CLUSTER_CELL, buildModel, clusterGroups } from '../map/model.js';
import { frameAround, makeView } from '../map/view.js';
import { columnsOf, qsoList, readDocument, readOpened } from './documents.js';

const qso = (fields) => ({ line: 1, call: 'F1AAA', locator: 'JN18EQ', lat: 48.7, lon: 2.4, km: 10,
                           points: 11, duplicate: false, ...fields });
// A document of these QSOs, opened as the page opens it.
const documentOf = (qsos, fields = {}) => openDocument({
    ...readDocument('unchecked'), qsos: columnsOf(qsos), farthest: null, statistics: null, ...fields,
});

describe('buildModel', () => {
    it('shows nothing before a load', () => {
        const model = buildModel(null);
        expect([model.loaded, model.station, model.groups.size, model.points]).toEqual([false, null, 0, []]);
    });

    it('takes the squares\' figures from the statistics when the load made them', () => {
        const data = readOpened('checked');
        const model = buildModel(data);
        const fromStatistics = Object.fromEntries(data.statistics.squares.list.map((s) =>
            [s.name, [s.qsos, s.locators]]));
        expect(Object.fromEntries([...model.squares.values()].map((s) => [s.name, [s.qsos, s.locators]])))
            .toEqual(fromStatistics);
        expect(model.farthest).toEqual(qsoList(data)[data.farthest]);
        expect(model.farthestGroup.key).toBe(qsoList(data)[data.farthest].locator.toUpperCase());
        expect(model.stationLocator).toBe('JN18DQ');
    });

    it('counts the squares from the QSOs that count otherwise', () => {
        const model = buildModel(documentOf([
            qso({ locator: 'JN18EQ' }), qso({ locator: 'jn18eq' }), qso({ locator: 'JN18DQ' }),
            qso({ locator: 'JN18AA', duplicate: true }), qso({ locator: 'JO20XA', lat: 50.0, lon: 7.9 }),
            qso({ locator: 'JN18BB', outside: true }), // outside the rules' period
        ]));
        expect(model.groups.size).toBe(5); // locators of either case are one
        expect(model.groups.get('JN18EQ').qsos).toHaveLength(2);
        expect(model.groups.get('JN18AA').duplicateOnly).toBe(true);
        expect(model.groups.get('JN18BB').duplicateOnly).toBe(true);
        const jn18 = model.squares.get('JN18');
        expect([jn18.qsos, jn18.locators, jn18.names]).toEqual([3, 2, ['JN18DQ', 'JN18EQ']]);
        expect(model.most).toEqual({ qsos: 3, locators: 2 });
    });

    it('draws a log across the antimeridian in one piece', () => {
        const model = buildModel(documentOf([qso({ locator: 'AP30AA', lat: 70.0, lon: -173.9 })], {
            station: { locator: 'RP60AA', lat: 70.0, lon: 172.0 },
        }));
        expect(model.station.lon).toBe(172.0);
        expect(model.groups.get('AP30AA').lon).toBeCloseTo(186.1, 9);
    });

    // tests/data/map-check.edi: OZ1AAA at 14:02 (and again, a duplicate, at 14:30), OZ2BBB at
    // 14:09, DL3CCC at 14:16, PA5EEE at 14:37, G4FFF (the farthest) at 14:44.
    it.each([
        ['before the first QSO', '13:59', [], false],
        ['at the first', '14:02', ['JO65'], false],
        ['half way, the duplicate worked', '14:30', ['JO55', 'JO62', 'JO65'], false],
        ['at the last', '14:44', ['IO91', 'JO22', 'JO55', 'JO62', 'JO65'], true],
    ])('shows the squares and QSOs worked by a time: %s', (what, clock, squares, farthest) => {
        const data = readOpened('map-check');
        const [hours, minutes] = clock.split(':').map(Number);
        const until = Date.UTC(2025, 8, 6, hours, minutes) / 1000;
        const model = buildModel(data, until);
        expect([...model.squares.keys()].sort()).toEqual(squares);
        const qsos = [...model.groups.values()].flatMap((g) => [...g.qsos]).map((i) => qsoList(data)[i]);
        expect(qsos.every((q) => q.t <= until)).toBe(true);
        expect(qsos).toHaveLength(qsoList(data).filter((q) => q.t <= until).length);
        expect(model.farthest !== null).toBe(farthest);
        // The duplicate counts in no square.
        for (const square of model.squares.values()) {
            expect([square.qsos, square.locators]).toEqual([1, 1]);
        }
    });

    it('has no station mark without a valid station locator', () => {
        const model = buildModel(readOpened('station-invalid'));
        expect(model.station).toBeNull();
        expect(model.points.length).toBeGreaterThan(0);
    });
});

describe('clusterGroups', () => {
    const size = { width: 800, height: 500 };
    // Locators a few kilometres apart, and one far off: the farthest.
    const data = documentOf([
        qso({ locator: 'JN18EQ', lat: 48.6875, lon: 2.375 }),
        qso({ locator: 'JN18ER', lat: 48.7292, lon: 2.375 }),
        qso({ locator: 'JN18ES', lat: 48.7708, lon: 2.375, duplicate: true }),
        qso({ locator: 'JO20XA', lat: 50.0208, lon: 7.9583 }),
    ], { farthest: 3 });
    const model = buildModel(data);

    it('draws dots closer than a cell as one, and keeps them apart up close', () => {
        const far = makeView(frameAround(model.points, size), size);
        const clusters = clusterGroups(model, far);
        const near = clusters.find((c) => c.groups.length === 3);
        expect(near.qsos).toBe(3);
        expect(near.duplicateOnly).toBe(false);
        expect(clusters).toHaveLength(2);

        const close = makeView({ lon: 2.375, lat: 48.73, scale: 2400, shrink: 0.66 }, size);
        const apart = clusterGroups(model, close);
        expect(apart.filter((c) => !c.isFarthest)).toHaveLength(3);
        for (const c of apart) {
            expect(c.x).toBeGreaterThanOrEqual(-2 * CLUSTER_CELL);
        }
    });

    it('gives the farthest QSO a dot of its own, even among others', () => {
        const crowded = buildModel({ ...data, farthest: 1 });
        const v = makeView({ lon: 5, lat: 49, scale: 1, shrink: 0.66 }, size); // all in one cell
        const clusters = clusterGroups(crowded, v);
        expect(clusters.map((c) => [c.isFarthest, c.groups.length])).toEqual([[false, 3], [true, 1]]);
    });
});

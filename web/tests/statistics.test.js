// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics tab rendered into the page's own DOM from documents the program wrote, and the
// plots' series.
import { beforeEach, describe, expect, it } from 'vitest';
import { SECTOR_NAMES, fillStatistics, plotSeries } from '../map/statistics.js';
import { cellsOf, loadPageBody, readDocument, rowsOf } from './documents.js';

const $ = (id) => document.getElementById(id);
const cell = (id) => $(id).querySelector('td');
const column = (tableId, index) =>
    rowsOf(tableId).map((row) => cellsOf(row)[index].textContent);

beforeEach(loadPageBody);

describe('fillStatistics', () => {
    it('fills the activity table', () => {
        const s = readDocument('checked').statistics;
        fillStatistics(s);
        expect($('stats').hidden).toBe(false);
        expect($('stats-none').hidden).toBe(true);
        expect(cell('stat-counted').textContent).toBe(String(s.counted));
        expect(cell('stat-counted').dataset.value).toBe(String(s.counted));
        expect(cell('stat-left-out').textContent).toBe('1 doublon, 1 ligne invalide');
        expect(cell('stat-period').textContent).toBe('du 06/09/2025 14:02 au 06/09/2025 14:20');
        expect(cell('stat-squares').textContent).toBe('4');
        expect(cell('stat-countries').textContent).toBe('4');
        expect(cell('stat-best-dx').textContent).toMatch(/^G4RFR IO80WR \d+,\d km$/);
        expect($('countries-unknown').hidden).toBe(true);
    });

    it('fills one row per sector, best DX, country and mode', () => {
        const s = readDocument('checked').statistics;
        fillStatistics(s);
        expect(column('rose-table', 0)).toEqual(s.rose.map((r) => SECTOR_NAMES[r.sector]));
        expect(column('best-dx', 0)).toEqual(s.distance.best.map((dx) => dx.call));
        expect(column('countries', 1)).toEqual(s.countries.list.map((c) => c.prefix));
        expect(column('modes', 0)).toEqual(s.modes.map((m) => m.name));
        expect($('breaks-none').hidden).toBe(s.breaks.length > 0);
    });

    it('says when the country table was missing', () => {
        fillStatistics(readDocument('checked-no-countries').statistics);
        expect(cell('stat-countries').textContent).toBe('inconnu (pas de table des pays)');
        expect(cell('stat-countries').dataset.value).toBe('');
        expect($('countries-unknown').hidden).toBe(false);
        expect($('countries').hidden).toBe(true);
    });

    it('says there are none without the log check', () => {
        fillStatistics(readDocument('unchecked').statistics);
        expect($('stats').hidden).toBe(true);
        expect($('stats-none').hidden).toBe(false);
    });

    it('lists the breaks with their durations', () => {
        const s = readDocument('checked').statistics;
        const from = Date.UTC(2025, 8, 6, 15, 0) / 1000;
        s.breaks = [{ from, to: from + 95 * 60, minutes: 95 }, { from, to: from + 1800, minutes: 30 }];
        fillStatistics(s);
        expect(cell('stat-breaks').textContent).toBe('2 (2 h 05 min en tout)');
        expect(column('breaks', 2)).toEqual(['1 h 35 min', '30 min']);
        expect($('breaks-none').hidden).toBe(true);
    });
});

describe('plotSeries', () => {
    it('puts each hour\'s QSOs and score at its middle, the squares at its end', () => {
        const s = readDocument('checked').statistics;
        s.hours = [{ t: 3600, qsos: 4, points: 40, score: 40, squares: 2 },
                   { t: 7200, qsos: 1, points: 5, score: 45, squares: 3 }];
        const series = plotSeries(s);
        expect(series.hours).toEqual([[5400, 9000], [4, 1], [40, 45]]);
        expect(series.squares).toEqual([[3600, 7200, 10800], [0, 2, 3]]);
        expect(series.distance[0]).toEqual(s.distance.histogram.map((b) => b.fromKm + 50));
    });

    it('has no plot of hours or distances without them', () => {
        const s = readDocument('checked').statistics;
        s.hours = [];
        s.distance.histogram = [];
        expect(plotSeries(s)).toEqual({ hours: null, squares: null, distance: null });
    });
});

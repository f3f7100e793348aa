// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics tab rendered into the page's own DOM from documents the program wrote, and the
// plots' series.
import { beforeEach, describe, expect, it } from 'vitest';
import { SECTOR_NAMES, fillStatistics, plotSeries, timeTicks } from '../map/statistics.js';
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
    it('puts each hour\'s QSOs and score at its middle, each ten minutes\' QSOs at theirs', () => {
        const s = readDocument('checked').statistics;
        s.hours = [{ t: 3600, qsos: 4, points: 40, score: 40, squares: 2 },
                   { t: 7200, qsos: 1, points: 5, score: 45, squares: 3 }];
        s.tenMinutes = [{ t: 3600, qsos: 3, points: 30 }, { t: 4200, qsos: 0, points: 0 }];
        const series = plotSeries(s, []);
        expect(series.hours).toEqual([[5400, 9000], [4, 1], [40, 45]]);
        expect(series.rate).toEqual([[3900, 4500], [3, 0]]);
        expect(series.distance[0]).toEqual(s.distance.histogram.map((b) => b.fromKm + 50));
    });

    it.each([
        ['a step at each first QSO in a square', [3700, 5000, 8000],
         [[3600, 3700, 5000, 8000, 10800], [0, 1, 2, 3, 3]]],
        ['squares of one minute in one step', [3700, 3700, 8000],
         [[3600, 3700, 8000, 10800], [0, 2, 3, 3]]],
        ['a square at the first hour\'s start', [3600, 9000], [[3600, 9000, 10800], [1, 2, 2]]],
        ['none', [], [[3600, 10800], [0, 0]]],
    ])('draws the squares by QSO time: %s', (name, squareTimes, expected) => {
        const s = readDocument('checked').statistics;
        s.hours = [{ t: 3600, qsos: 4, points: 40, score: 40, squares: 2 },
                   { t: 7200, qsos: 1, points: 5, score: 45, squares: 3 }];
        expect(plotSeries(s, squareTimes).squares).toEqual(expected);
    });

    it('counts the program\'s squares from the first QSO on', () => {
        const data = readDocument('checked');
        const s = data.statistics;
        const [times, counts] = plotSeries(s, data.squareTimes).squares;
        expect(data.squareTimes).toHaveLength(s.squares.count);
        expect(data.squareTimes[0]).toBe(s.first); // the first QSO opens a square
        expect(counts[1]).toBeGreaterThan(0);
        expect(times[1]).toBe(s.first); // inside the first hour, not at its end
        expect(counts[counts.length - 1]).toBe(s.squares.count);
    });

    it('has no plot of hours, rates or distances without them', () => {
        const s = readDocument('checked').statistics;
        s.hours = [];
        s.tenMinutes = [];
        s.distance.histogram = [];
        expect(plotSeries(s, [])).toEqual({ hours: null, squares: null, rate: null, distance: null });
    });
});

describe('timeTicks', () => {
    const at = (day, hour) => Date.UTC(2025, 8, day, hour) / 1000;
    it.each([
        ['a contest of three hours', at(6, 8), at(6, 11), 600, 600,
         ['8 h', '9 h', '10 h', '11 h']],
        ['a day', at(6, 14), at(7, 14), 600, 600,
         ['14 h', '16 h', '18 h', '20 h', '22 h', '07/09', '2 h', '4 h', '6 h', '8 h', '10 h',
          '12 h', '14 h']],
        ['a day, narrow', at(6, 14), at(7, 14), 300, 3600, ['18 h', '07/09', '6 h', '12 h']],
        ['a month of stray dates', at(6, 0), at(6, 0) + 31 * 86400, 600, 4 * 86400,
         ['09/09', '13/09', '17/09', '21/09', '25/09', '29/09', '03/10', '07/10']],
    ])('label %s once per hour or fewer, ticks between', (name, min, max, width, step, labels) => {
        const ticks = timeTicks(min, max, width);
        expect(ticks.labels.filter((label) => label !== '')).toEqual(labels);
        expect(ticks.splits[1] - ticks.splits[0]).toBe(step);
        // Every hour within the range has its grid line when the ticks are ten minutes apart.
        const hours = ticks.splits.filter((t, i) => ticks.hours[i]);
        if (step === 600) {
            expect(hours).toEqual(Array.from({ length: (max - min) / 3600 + 1 }, (_, i) => min + i * 3600));
        }
    });
});

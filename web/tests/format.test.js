// SPDX-License-Identifier: GPL-3.0-or-later
// The page's French figures, dates and durations.
import { describe, expect, it } from 'vitest';
import { axisNumbers, compact, counted, formatBearing, formatClock, formatDateTime, formatDuration,
         formatInteger, formatKm, hourLabel } from '../map/format.js';

const NNBSP = '\u202f'; // French groups thousands with a narrow no-break space

describe('figures', () => {
    it.each([
        [formatInteger, 0, '0'],
        [formatInteger, 1234567, `1${NNBSP}234${NNBSP}567`],
        [formatInteger, 2.6, '3'],
        [formatInteger, null, '—'],
        [formatInteger, NaN, '—'],
        [formatKm, 641.83, '641,8 km'],
        [formatKm, 1200, `1${NNBSP}200,0 km`],
        [formatKm, null, 'distance inconnue'],
        [formatBearing, 301.2, '301°'],
        [formatBearing, 359.6, '0°'], // rounds to north, not 360°
        [formatBearing, null, '—'],
        [compact, 9999, `9${NNBSP}999`],
        [compact, 12345, '12 k'],
    ])('%o(%o) is %o', (format, value, shown) => {
        expect(format(value)).toBe(shown);
    });

    it.each([
        [0, '0 QSO'], [1, '1 QSO'], [2, '2 QSOs'], [-1, '-1 QSO'], [-2, '-2 QSOs'],
        [1000, `1${NNBSP}000 QSOs`],
    ])('counts %i as %o, singular up to one as French has it', (count, shown) => {
        expect(counted(count, 'QSO', 'QSOs')).toBe(shown);
    });
});

describe('axis labels', () => {
    it.each([
        [[0, 2000, 4000, 6000], ['0', `2${NNBSP}000`, `4${NNBSP}000`, `6${NNBSP}000`]],
        [[0, 5000, 10000, 15000], ['0', '5 k', '10 k', '15 k']],
        [[12000, 12500, 13000], ['12,0 k', '12,5 k', '13,0 k']],
        [[0, 1250000, 2500000], ['0', '1,25 M', '2,50 M']],
        [[0, 20000000, 40000000], ['0', '20 M', '40 M']],
        [[-5000, 0, 5000], [`-5${NNBSP}000`, '0', `5${NNBSP}000`]],
    ])('%o are written %o', (splits, shown) => {
        expect(axisNumbers(splits)).toEqual(shown);
    });
});

describe('times in UTC', () => {
    const t = Date.UTC(2025, 8, 6, 14, 2) / 1000; // 06/09/2025 14:02 UTC
    it.each([
        [formatClock, t, '14:02'],
        [formatDateTime, t, '06/09/2025 14:02'],
        [formatDateTime, null, '—'],
        [hourLabel, t, '14 h'],
        [hourLabel, Date.UTC(2025, 8, 7) / 1000, '07/09'], // midnight: the date
        [formatDuration, 45, '45 min'],
        [formatDuration, 60, '1 h 00 min'],
        [formatDuration, 125, '2 h 05 min'],
        [formatDuration, null, '—'],
    ])('%o(%o) is %o', (format, value, shown) => {
        expect(format(value)).toBe(shown);
    });
});

// SPDX-License-Identifier: GPL-3.0-or-later
// The page's French figures, dates and durations.
import { describe, expect, it } from 'vitest';
import { compact, counted, formatBearing, formatClock, formatDateTime, formatDuration,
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

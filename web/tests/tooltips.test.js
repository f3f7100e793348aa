// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the map's tooltips.
import { describe, expect, it } from 'vitest';
import { openDocument } from '../map/data.js';
import { MAX_TOOLTIP_ROWS, clusterText, qsoDetails, qsoLine, squareText } from '../map/tooltips.js';
import { columnsOf, readDocument } from './documents.js';

const t = Date.UTC(2025, 8, 6, 14, 2) / 1000;
const full = { index: 0, call: 'G4RFR', locator: 'IO80WR', km: 612.34, points: 613, duplicate: false, t,
               mode: 'SSB', bearing: 307.2 };
// A load without the log check: no time, mode or bearing.
const bare = { index: 1, call: 'F1AAA', locator: 'JN18EQ', km: null, points: null, duplicate: true };

describe('a QSO', () => {
    it('in full', () => {
        expect(qsoDetails(full, full)).toEqual([
            'Locator : IO80WR', 'Distance : 612,3 km', 'Points : 613', 'Azimut : 307°',
            'Heure : 06/09/2025 14:02 UTC', 'Mode : SSB', 'Le QSO le plus lointain']);
        expect(qsoDetails(bare, full)).toEqual([
            'Locator : JN18EQ', 'Distance : distance inconnue', 'Points : —', 'Azimut : —',
            'Heure : —', 'Mode : —', 'Doublon : ne compte pas']);
    });

    it('on a line', () => {
        expect(qsoLine(full, null)).toBe('G4RFR · IO80WR · 612,3 km · 613 points · 307° · 14:02 · SSB');
        expect(qsoLine({ ...full, index: 2, points: 1 }, full))
            .toBe('G4RFR · IO80WR · 612,3 km · 1 point · 307° · 14:02 · SSB');
        expect(qsoLine(bare, null))
            .toBe('F1AAA · JN18EQ · distance inconnue · — · — · — · — (doublon)');
    });
});

describe('a dot', () => {
    // Fifteen QSOs C0 to C14 in a table, ten in IO80WR and five in IO80WS; a group of the first
    // `count` of a locator's.
    const qsos = Array.from({ length: 15 }, (_, i) => ({ ...full, index: undefined, line: 10 + i,
                                                         call: 'C' + i,
                                                         locator: i < 10 ? 'IO80WR' : 'IO80WS' }));
    const { qsos: table } = openDocument({ ...readDocument('unchecked'), qsos: columnsOf(qsos) });
    const group = (key, count) => ({
        key, qsos: qsos.map((q, i) => (q.locator === key ? i : -1)).filter((i) => i >= 0)
            .slice(0, count),
    });

    it('of one QSO shows it in full', () => {
        const text = clusterText({ groups: [group('IO80WS', 1)] }, table, null);
        expect(text.title).toBe('C10');
        expect(text.rows).toEqual(qsoDetails({ ...full, index: 10, locator: 'IO80WS' }, null));
        // The farthest said as such.
        expect(clusterText({ groups: [group('IO80WS', 1)] }, table, { index: 10 }).rows.at(-1))
            .toBe('Le QSO le plus lointain');
    });

    it('of several locators lists their QSOs, at most a dozen', () => {
        const text = clusterText({ groups: [group('IO80WR', 10), group('IO80WS', 5)] }, table, null);
        expect(text.title).toBe('15 QSO dans 2 locators (heures UTC)');
        expect(text.rows).toHaveLength(MAX_TOOLTIP_ROWS + 1);
        expect(text.rows[0]).toBe('C0 · IO80WR · 612,3 km · 613 points · 307° · 14:02 · SSB');
        expect(text.rows[MAX_TOOLTIP_ROWS - 1]).toMatch(/^C11 · IO80WS/);
        expect(text.rows.at(-1)).toBe('… et 3 autres QSO');
        expect(clusterText({ groups: [group('IO80WR', 10), group('IO80WS', 3)] }, table, null)
            .rows.at(-1)).toBe('… et 1 autre QSO');
        expect(clusterText({ groups: [group('IO80WR', 2)] }, table, null).title)
            .toBe('IO80WR : 2 QSO (heures UTC)');
    });
});

describe('a square', () => {
    it('not worked', () => {
        expect(squareText('JN18', undefined)).toEqual({ title: 'Carré JN18', rows: ['aucun QSO'] });
    });

    it('lists its locators five a row, forty at most', () => {
        const names = Array.from({ length: 42 }, (_, i) => 'JN18' + String(i).padStart(2, '0'));
        const text = squareText('JN18', { name: 'JN18', qsos: 50, locators: 42, names });
        expect(text.title).toBe('Carré JN18 : 50 QSO, 42 locators distincts');
        expect(text.rows).toHaveLength(9);
        expect(text.rows[0]).toBe('JN1800, JN1801, JN1802, JN1803, JN1804');
        expect(text.rows[7]).toBe('JN1835, JN1836, JN1837, JN1838, JN1839');
        expect(text.rows[8]).toBe('… et 2 autres');
        expect(squareText('JN18', { name: 'JN18', qsos: 1, locators: 1, names: ['JN18EQ'] }).title)
            .toBe('Carré JN18 : 1 QSO, 1 locator distinct');
    });
});

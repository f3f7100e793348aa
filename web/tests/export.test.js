// SPDX-License-Identifier: GPL-3.0-or-later
// What the page hands to the window: the DX lists' text in their column order, the items kept
// for the window and taken once, and the file names offered.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { readDocument, readOpened } from './documents.js';

const requests = vi.hoisted(() => []);
vi.mock('../map/data.js', async (importOriginal) => ({
    ...(await importOriginal()),
    get: (url) => new Promise((resolve, reject) => requests.push({ url, resolve, reject })),
}));
const { ASK_FILE, DX_COLUMNS, bestDxLines, directionDxLines, fileName, handToWindow,
        takeHanded } = await import('../map/export.js');

afterEach(() => {
    requests.length = 0;
});

describe('the DX lists as text', () => {
    // tests/data/map-check.edi: PBand=432 MHz, dated 6 September 2025; OZ1AAA is worked twice,
    // at 14:02 and again (a duplicate) at 14:30.
    const data = readOpened('map-check');
    const header = 'Indicatif\tLocator\tkm\tDate (UTC)\tHeure (UTC)\tBande\tMode';

    it('has its columns in a fixed order', () => {
        expect(DX_COLUMNS.join('\t')).toBe(header);
    });

    it('gives the best DX, farthest first', () => {
        expect(bestDxLines(data)).toEqual([
            header,
            'G4FFF\tIO91WM\t927,9\t06/09/2025\t14:44\t432 MHz\tSSB',
            'PA5EEE\tJO22DC\t652,9\t06/09/2025\t14:37\t432 MHz\tSSB',
            'DL3CCC\tJO62QL\t396,7\t06/09/2025\t14:16\t432 MHz\tSSB',
            'OZ1AAA\tJO65FR\t43,2\t06/09/2025\t14:02\t432 MHz\tSSB',
            'OZ2BBB\tJO55WW\t0,0\t06/09/2025\t14:09\t432 MHz\tSSB',
        ]);
    });

    it('gives the best DX of each direction, from north clockwise, at the QSO that counts', () => {
        expect(directionDxLines(data)).toEqual([
            header,
            'OZ2BBB\tJO55WW\t0,0\t06/09/2025\t14:09\t432 MHz\tSSB',
            'OZ1AAA\tJO65FR\t43,2\t06/09/2025\t14:02\t432 MHz\tSSB',
            'DL3CCC\tJO62QL\t396,7\t06/09/2025\t14:16\t432 MHz\tSSB',
            'PA5EEE\tJO22DC\t652,9\t06/09/2025\t14:37\t432 MHz\tSSB',
            'G4FFF\tIO91WM\t927,9\t06/09/2025\t14:44\t432 MHz\tSSB',
        ]);
    });

    it('leaves the band empty for a log that names none', () => {
        const lines = bestDxLines(readDocument('checked'));
        expect(lines.length).toBeGreaterThan(1);
        for (const line of lines.slice(1)) {
            expect(line.split('\t')).toHaveLength(7);
            expect(line.split('\t')[5]).toBe('');
        }
    });

    it('is only the header without statistics', () => {
        const unchecked = { ...readOpened('map-check'), statistics: null };
        expect(bestDxLines(unchecked)).toEqual([header]);
        expect(directionDxLines(unchecked)).toEqual([header]);
    });
});

describe('handing to the window', () => {
    it('rings the window with the item\'s number, and gives the item once', () => {
        handToWindow({ kind: 'text', name: 'a', data: 'first' });
        handToWindow({ kind: 'text', name: 'b', data: 'second' });
        const numbers = requests.map((r) => {
            const match = new RegExp('^' + ASK_FILE + '\\?n=(\\d+)$').exec(r.url);
            return match ? Number(match[1]) : null;
        });
        expect(numbers).toHaveLength(2);
        expect(numbers[0]).not.toBe(numbers[1]);
        expect(takeHanded(numbers[1]).data).toBe('second');
        expect(takeHanded(numbers[1])).toBeNull();
        expect(takeHanded(numbers[0]).data).toBe('first');
        expect(takeHanded('1')).toBeNull();
        expect(takeHanded(undefined)).toBeNull();
    });

    it('drops an item whose ring is refused', async () => {
        const ring = handToWindow({ kind: 'text', name: 'c', data: 'third' });
        const number = Number(/n=(\d+)/.exec(requests[0].url)[1]);
        requests[0].reject(new Error('403'));
        await ring;
        expect(takeHanded(number)).toBeNull();
    });
});

describe('file names', () => {
    it.each([
        [{ call: 'F6KXX' }, 'F6KXX-carte.png'],
        [{ call: 'F6KXX/P' }, 'F6KXX-P-carte.png'],
        [{ call: '../..' }, 'carte.png'],
        [null, 'carte.png'],
    ])('for %o: %s', (data, name) => {
        expect(fileName(data, 'carte.png')).toBe(name);
    });
});

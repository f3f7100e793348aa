// SPDX-License-Identifier: GPL-3.0-or-later
// The check tab rendered into the page's own DOM (web/map.html) from documents the program wrote.
import { beforeEach, describe, expect, it } from 'vitest';
import { MAX_LISTED_LINES, fillCheck, gapText, problemText } from '../map/check.js';
import { cellsOf, loadPageBody, readDocument, rowsOf } from './documents.js';

const $ = (id) => document.getElementById(id);
const cells = (row) => cellsOf(row).map((cell) => cell.textContent);

beforeEach(loadPageBody);

describe('the claimed figures', () => {
    it.each([
        [{ claimed: '12', computed: 12, differs: false }, '='],
        [{ claimed: '15', computed: 12, differs: true }, '+3'],
        [{ claimed: ' -2 ', computed: 1, differs: true }, '-3'],
        [{ claimed: '12a', computed: 12, differs: true }, '≠'],
        [{ claimed: '', computed: 12, differs: true }, '≠'],
        [{ claimed: '12', computed: null, differs: true }, '≠'],
        [{ claimed: '12', computed: 12, differs: true }, '≠'], // differs in form: "12" of a key
    ])('%o shows the gap %s', (figure, gap) => {
        expect(gapText(figure)).toBe(gap);
    });

    it('fill the table from the program\'s check', () => {
        const data = readDocument('checked');
        fillCheck(data);
        expect($('check').hidden).toBe(false);
        expect($('check-none').hidden).toBe(true);
        for (const [id, figure] of [['check-qsos', data.check.claims.qsos],
                                    ['check-squares', data.check.claims.squares],
                                    ['check-points', data.check.claims.points]]) {
            const row = $(id);
            expect(cells(row).slice(1)).toEqual([
                figure.claimed || '—', figure.computed === null ? '—' : String(figure.computed),
                gapText(figure)]);
            expect(row.dataset.differs).toBe(String(figure.differs));
            expect(row.classList.contains(figure.differs ? 'differs' : 'agrees')).toBe(true);
        }
        const dx = $('check-dx');
        expect(dx.querySelector('.computed .call').textContent).toBe(data.check.bestDx.computed.call);
        expect(dx.querySelector('.computed .km').textContent).toMatch(/^\d[\d\u202f]*,\d km$/);
        expect($('station-note').hidden).toBe(true);
    });

    it('say when the station cannot be placed', () => {
        fillCheck(readDocument('station-invalid'));
        expect($('station-note').hidden).toBe(false);
    });
});

describe('the lines at fault', () => {
    it('list each line with its problems in words', () => {
        const data = readDocument('checked');
        fillCheck(data);
        const rows = rowsOf('bad-lines');
        expect(rows.map((row) => row.dataset.line)).toEqual(data.check.lines.map((l) => String(l.line)));
        expect(rows.map((row) => row.querySelector('.problem').textContent))
            .toEqual(data.check.lines.map((l) => l.problems.map((p) => problemText(l, p)).join(' ; ')));
        expect($('lines-none').hidden).toBe(true);
        expect($('lines-more').hidden).toBe(true);
    });

    it.each([
        ['locator', { claimedPoints: '5', computedPoints: null }, 'locator invalide'],
        ['points', { claimedPoints: '5', computedPoints: 7 }, 'points déclarés : 5, calculés : 7'],
        ['points', { claimedPoints: '', computedPoints: null }, 'points déclarés : —, calculés : —'],
    ])('say %s as %o', (problem, line, shown) => {
        expect(problemText(line, problem)).toBe(shown);
    });

    it('stop at five hundred with a count of the rest', () => {
        const data = readDocument('checked');
        const line = data.check.lines[0];
        data.check.lines = Array.from({ length: MAX_LISTED_LINES + 2 }, (_, i) => ({ ...line, line: i + 1 }));
        fillCheck(data);
        expect(rowsOf('bad-lines')).toHaveLength(MAX_LISTED_LINES);
        expect($('lines-more').hidden).toBe(false);
        expect($('lines-more').textContent).toBe('… et 2 autres lignes.');
    });

    it('say there are none', () => {
        const data = readDocument('checked');
        data.check.lines = [];
        fillCheck(data);
        expect($('bad-lines').hidden).toBe(true);
        expect($('lines-none').hidden).toBe(false);
    });
});

describe('the log checker\'s report and a failed load', () => {
    it('list the findings with their levels in French', () => {
        const data = readDocument('checked');
        fillCheck(data);
        const { errors, warnings, notes, findings } = data.report;
        expect($('report').hidden).toBe(false);
        expect($('report-summary').textContent).toMatch(
            new RegExp('^' + errors + ' erreurs?, ' + warnings + ' avertissements?, ' + notes + ' notes?$'));
        const rows = rowsOf('report-findings');
        expect(rows).toHaveLength(findings.length);
        const names = { error: 'erreur', warning: 'avertissement', note: 'note' };
        rows.forEach((row, i) => {
            const f = findings[i];
            expect(cells(row)).toEqual([names[f.level], f.line === null ? '' : String(f.line),
                                        f.field || '', f.message]);
            expect(row.dataset.code).toBe(f.code);
        });
    });

    it.each(['failed-no-section', 'failed-count', 'failed-too-many', 'failed-io'])(
        '%s says what failed instead of the table', (name) => {
            const data = readDocument(name);
            fillCheck(data);
            expect($('check').hidden).toBe(true);
            expect($('lines').hidden).toBe(true);
            expect($('failure').hidden).toBe(false);
            expect($('failure').textContent).toBe(data.failure.statement);
            expect($('report').hidden).toBe(data.report === null);
        });

    it('ask for a log before any load', () => {
        fillCheck(null);
        expect($('check-none').hidden).toBe(false);
        expect([$('check').hidden, $('lines').hidden, $('failure').hidden, $('report').hidden])
            .toEqual([true, true, true, true]);
    });
});

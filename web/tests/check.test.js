// SPDX-License-Identifier: GPL-3.0-or-later
// The check tab rendered into the page's own DOM (web/map.html) from documents the program wrote.
import { beforeEach, describe, expect, it } from 'vitest';
import { LISTED_PER_CODE, MAX_LISTED_LINES, OWN_RULE, OWN_RULE_TITLE, fieldText, fillCheck, gapText,
         groupFindings, problemText, rulesOptions, setUpLevels,
         setUpRulesChoice } from '../map/check.js';
import { cellsOf, loadPageBody, readDocument, rowsOf } from './documents.js';

const $ = (id) => document.getElementById(id);
const cells = (row) => cellsOf(row).map((cell) => cell.textContent);

beforeEach(() => {
    loadPageBody();
    setUpLevels();
    setUpRulesChoice(null);
});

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

    it('name the contest\'s rules the log was judged by, and only then', () => {
        fillCheck(readDocument('activity-contest'));
        expect($('check-rules').hidden).toBe(false);
        expect($('check-rules').textContent).toBe('Jugé selon les règles : OK Activity Contest');
        expect($('check-points').dataset.differs).toBe('false'); // points by rings, as claimed
        fillCheck(readDocument('checked'));
        expect($('check-rules').hidden).toBe(true);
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
        // As the program sends them: the first five hundred, and their count.
        const data = readDocument('checked');
        const line = data.check.lines[0];
        data.check.lines = Array.from({ length: MAX_LISTED_LINES }, (_, i) => ({ ...line, line: i + 1 }));
        data.check.lineCount = MAX_LISTED_LINES + 2;
        fillCheck(data);
        expect(rowsOf('bad-lines')).toHaveLength(MAX_LISTED_LINES);
        expect($('lines-more').hidden).toBe(false);
        expect($('lines-more').textContent).toBe('… et 2 autres lignes.');
    });

    it('say there are none', () => {
        const data = readDocument('checked');
        data.check.lines = [];
        data.check.lineCount = 0;
        fillCheck(data);
        expect($('bad-lines').hidden).toBe(true);
        expect($('lines-none').hidden).toBe(false);
    });
});

describe('the log checker\'s report and a failed load', () => {
    const groups = () => [...$('report-groups').children];
    const shownCodes = () => groups().filter((g) => !g.hidden).map((g) => g.dataset.code);
    const tick = (level, checked) => {
        const box = document.querySelector('#report-levels input[data-level="' + level + '"]');
        box.checked = checked;
        box.dispatchEvent(new Event('change'));
    };

    it('group the findings by code, each with its count, level and first message', () => {
        const data = readDocument('checked');
        fillCheck(data);
        const { errors, warnings, notes, findings } = data.report;
        expect($('report').hidden).toBe(false);
        expect($('report-summary').textContent).toMatch(
            new RegExp('^' + errors + ' erreurs?, ' + warnings + ' avertissements?, ' + notes + ' notes?$'));
        const codes = [...new Set(findings.map((f) => f.code))];
        expect(groups().map((g) => g.dataset.code)).toEqual(codes);
        const names = { error: 'erreur', warning: 'avertissement', note: 'note' };
        for (const group of groups()) {
            const own = findings.filter((f) => f.code === group.dataset.code);
            const part = (name) => group.querySelector('summary .' + name).textContent;
            expect([group.dataset.count, part('level'), part('count'), part('message')])
                .toEqual([String(own.length), names[own[0].level], own.length + ' fois', own[0].message]);
            expect(group.querySelectorAll('tbody tr')).toHaveLength(own.length);
        }
        // header.key.missing holds three findings: one group of three.
        expect(groups()[0].dataset.count).toBe('3');
    });

    it('show beside each finding its line as the log writes it, and its field in French', () => {
        const data = readDocument('checked');
        fillCheck(data);
        const texts = new Map(data.lineTexts.map((l) => [l.line, l.text]));
        const rows = groups().flatMap((g) => [...g.querySelectorAll('tbody tr')]);
        const byCode = groupFindings(data.report.findings).flatMap((g) => g.findings);
        expect(rows.map(cells)).toEqual(byCode.map((f) => [
            f.line === null ? '' : String(f.line), fieldText(f.field), f.message,
            f.line === null ? '' : texts.get(f.line)]));
        // Every line a finding names has its text, the QSO line of the short locator among them.
        for (const f of byCode.filter((x) => x.line !== null)) {
            expect(texts.has(f.line)).toBe(true);
        }
        expect(rows.map(cells).find((r) => r[1] === 'locator reçu')[3]).toMatch(/;JN18;/);
    });

    it.each([
        ['time', 'heure'], ['locator', 'locator reçu'], ['newSquare', 'nouveau carré'],
        ['duplicate', 'doublon'], ['TDate', 'TDate'], ['constructor', 'constructor'], [null, ''],
    ])('name the field %o as %o', (field, shown) => {
        expect(fieldText(field)).toBe(shown);
    });

    it('show only the levels ticked, from one log to the next', () => {
        const data = readDocument('checked');
        fillCheck(data);
        const errorCodes = groupFindings(data.report.findings).filter((g) => g.level === 'error')
            .map((g) => g.code);
        const warningCodes = groupFindings(data.report.findings).filter((g) => g.level === 'warning')
            .map((g) => g.code);
        expect(errorCodes.length).toBeGreaterThan(0);
        expect(warningCodes.length).toBeGreaterThan(0);
        const label = (level) => document.querySelector('#report-levels input[data-level="' + level +
                                                        '"]').parentElement.textContent.trim();
        expect([label('error'), label('warning'), label('note')]).toEqual([
            'les erreurs (' + data.report.errors + ')', 'les avertissements (' + data.report.warnings + ')',
            'les notes (' + data.report.notes + ')']);
        tick('warning', false);
        tick('note', false);
        expect(shownCodes()).toEqual(errorCodes);
        fillCheck(readDocument('checked'));
        expect(shownCodes()).toEqual(errorCodes);
        expect($('report-none').hidden).toBe(true);
        tick('error', false);
        expect(shownCodes()).toEqual([]);
        expect($('report-none').hidden).toBe(false);
        expect($('report-none').textContent).toBe('Aucun constat des niveaux choisis.');
        tick('warning', true);
        expect(shownCodes()).toEqual(warningCodes);
    });

    it('list a hundred findings of one code, then count the rest', () => {
        // As the program sends them: the first hundred of the code, and its count.
        const data = readDocument('checked');
        const finding = data.report.findings.find((f) => f.line !== null);
        data.report.findings = Array.from({ length: LISTED_PER_CODE },
                                          (_, i) => ({ ...finding, line: i + 1 }));
        data.report.codes = [{ code: finding.code, count: LISTED_PER_CODE + 3 }];
        fillCheck(data);
        expect(groups()).toHaveLength(1);
        expect(groups()[0].querySelector('summary .count').textContent).toBe((LISTED_PER_CODE + 3) + ' fois');
        expect(groups()[0].querySelectorAll('tbody tr')).toHaveLength(LISTED_PER_CODE);
        expect(groups()[0].querySelector('.group-more').textContent).toBe('… et 3 autres constats.');
    });

    it('say when the log has no finding', () => {
        const data = readDocument('checked');
        data.report.findings = [];
        fillCheck(data);
        expect(groups()).toEqual([]);
        expect($('report-none').hidden).toBe(false);
        expect($('report-none').textContent).toBe('Aucun constat.');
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

describe('the chooser of the rules to judge the log by', () => {
    const shipped = [{ name: 'a-rules', title: 'Concours A' }, { name: 'b-rules', title: 'Concours B' },
                     { name: 'b-again', title: 'Concours B' }];
    const own = { value: OWN_RULE, label: OWN_RULE_TITLE, disabled: false };
    it.each([
        ['the checker\'s own rule', null, [true, false, false, false]],
        ['a shipped file, by its contest\'s name', 'Concours A', [false, true, false, false]],
        ['the first of two files of one name', 'Concours B', [false, false, true, false]],
    ])('select %s', (_, rules, selected) => {
        const options = rulesOptions({ rules, shippedRules: shipped });
        expect(options.map((o) => o.selected)).toEqual(selected);
        expect(options[0]).toEqual({ ...own, selected: selected[0] });
        expect(options.slice(1).map((o) => o.value)).toEqual(shipped.map((r) => r.name));
        expect(options.slice(1).map((o) => o.label)).toEqual(shipped.map((r) => r.title));
    });

    it('name rules no shipped file has, selected and not to be chosen', () => {
        const options = rulesOptions({ rules: 'Concours Z', shippedRules: shipped });
        expect(options).toHaveLength(5);
        expect(options[4]).toMatchObject({ label: 'Concours Z', selected: true, disabled: true });
        expect(shipped.map((r) => r.name)).not.toContain(options[4].value);
        expect(options[4].value).not.toBe(OWN_RULE);
        expect(options.filter((o) => o.selected)).toHaveLength(1);
    });

    // The program's document: the log named by the OK Activity rules, every shipped file offered.
    const shownOptions = () => [...$('rules-choice').options].map((o) => [o.value, o.textContent,
                                                                         o.selected]);

    it('list the shipped files, the rules in use chosen, where the host judges again', () => {
        const asked = [];
        setUpRulesChoice((name) => asked.push(name));
        const data = readDocument('activity-contest');
        fillCheck(data);
        expect($('rules-choice-box').hidden).toBe(false);
        expect(shownOptions()).toEqual([
            [OWN_RULE, OWN_RULE_TITLE, false],
            ...data.check.shippedRules.map(({ name, title }) => [name, title,
                                                                  title === 'OK Activity Contest']),
        ]);
        expect(data.check.shippedRules.map((r) => r.name)).toEqual(
            expect.arrayContaining(['iaru-r1-vhf', 'ok-activity']));

        // Choosing asks the host with the shipped name only, and waits for the new document.
        const select = $('rules-choice');
        select.value = 'iaru-r1-vhf';
        select.dispatchEvent(new Event('change'));
        expect(asked).toEqual(['iaru-r1-vhf']);
        expect(select.disabled).toBe(true);
        const again = readDocument('activity-judged-by-iaru');
        fillCheck(again);
        expect(select.disabled).toBe(false);
        expect(select.value).toBe('iaru-r1-vhf');
        expect($('check-rules').textContent).toBe('Jugé selon les règles : ' + again.check.rules);
        select.value = OWN_RULE;
        select.dispatchEvent(new Event('change'));
        expect(asked).toEqual(['iaru-r1-vhf', OWN_RULE]);
    });

    it.each([
        ['a host that cannot judge again', false, 'activity-contest', true],
        ['one band of several', true, 'activity-contest', false],
        ['a document that offers no rules', true, 'checked', true],
        ['a failed load', true, 'failed-no-section', true],
    ])('stay hidden for %s', (_, host, name, canChoose) => {
        if (host) {
            setUpRulesChoice(() => {});
        }
        fillCheck(readDocument(name), canChoose);
        expect($('rules-choice-box').hidden).toBe(true);
        expect($('rules-choice').options).toHaveLength(0);
    });
});

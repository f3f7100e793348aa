// SPDX-License-Identifier: GPL-3.0-or-later
// The check tab: the claimed figures against the computed ones, the rules the log was judged by
// and the chooser of other shipped rules (where the host can judge it again), the log checker's
// report by code with the levels chosen, the QSO lines at fault, and what a failed load failed at.
import { $ } from './dom.js';
import { counted, formatInteger, formatKm, isNumber } from './format.js';

export const MAX_LISTED_LINES = 500; // faulty lines listed before a closing count: as many as the
                                     // document gives (kListedLines, load/MapPage.h)

const LEVEL_NAMES = { error: 'erreur', warning: 'avertissement', note: 'note' };

/**
 * @typedef {import('./data.js').LoadedDocument} LoadedDocument
 * @typedef {import('./data.js').CheckedFigure} CheckedFigure
 * @typedef {import('./data.js').CheckedLine} CheckedLine
 */

const isWhole = (value) => /^\s*[-+]?\d+\s*$/.test(value);

/**
 * The gap column of a claimed figure: "=" when it agrees, the signed difference when the claim
 * is a whole number, "≠" otherwise.
 * @param {CheckedFigure} figure
 */
export function gapText(figure) {
    if (!figure.differs) {
        return '=';
    }
    const difference = isWhole(figure.claimed) && figure.computed !== null
        ? parseInt(figure.claimed, 10) - figure.computed : NaN;
    return isNumber(difference) && difference !== 0 ? (difference > 0 ? '+' : '') + difference
                                                    : '≠';
}

function markRow(row, differs) {
    row.classList.toggle('differs', differs);
    row.classList.toggle('agrees', !differs);
    row.dataset.differs = String(differs);
}

function fillFigure(id, figure) {
    const row = $(id);
    row.querySelector('.claimed').textContent =
        figure.claimed !== null && figure.claimed !== '' ? figure.claimed : '—';
    row.querySelector('.computed').textContent =
        figure.computed !== null ? String(figure.computed) : '—';
    row.querySelector('.gap').textContent = gapText(figure);
    markRow(row, figure.differs);
}

function fillDx(bestDx) {
    const row = $('check-dx');
    const { computed } = bestDx;
    const claimed = bestDx.claimed ?? { call: '', locator: '', km: '' };
    const set = (cell, call, locator, km) => {
        const c = row.querySelector(cell);
        c.querySelector('.call').textContent = call;
        c.querySelector('.locator').textContent = locator;
        c.querySelector('.km').textContent = km;
    };
    if (claimed.call === '' && claimed.locator === '' && claimed.km === '') {
        set('.claimed', '—', '', '');
    } else {
        set('.claimed', claimed.call, claimed.locator, claimed.km !== '' ? claimed.km + ' km' : '');
    }
    if (computed) {
        set('.computed', computed.call, computed.locator, formatKm(computed.km));
    } else {
        set('.computed', '—', '', '');
    }
    row.querySelector('.gap').textContent = bestDx.differs ? '≠' : '=';
    markRow(row, bestDx.differs);
}

/**
 * What is wrong with a line, in words.
 * @param {CheckedLine} line
 * @param {string} problem
 */
export function problemText(line, problem) {
    if (problem === 'locator') {
        return 'locator invalide';
    }
    if (problem === 'points') {
        const computed = line.computedPoints !== null ? String(line.computedPoints) : '—';
        const claimed = line.claimedPoints !== '' ? line.claimedPoints : '—';
        return 'points déclarés : ' + claimed + ', calculés : ' + computed;
    }
    return problem;
}

// "… et 3 autres lignes." under a list cut at MAX_LISTED_LINES.
function fillMore(id, total, singular, plural) {
    const more = $(id);
    more.hidden = total <= MAX_LISTED_LINES;
    more.textContent = total > MAX_LISTED_LINES
        ? '… et ' + counted(total - MAX_LISTED_LINES, singular, plural) + '.' : '';
}

function fillCells(row, names, cells) {
    names.forEach((name, i) => {
        const cell = row.insertCell();
        cell.className = name;
        cell.textContent = cells[i];
    });
}

/**
 * @param {CheckedLine[]} lines the first lines at fault
 * @param {number} total how many there are
 */
function fillLines(lines, total) {
    const body = $('bad-lines').tBodies[0];
    body.replaceChildren();
    for (const line of lines.slice(0, MAX_LISTED_LINES)) {
        const row = body.insertRow();
        row.dataset.line = String(line.line);
        fillCells(row, ['line', 'call', 'locator', 'problem'],
                  [String(line.line), line.call, line.locator,
                   line.problems.map((p) => problemText(line, p)).join(' ; ')]);
    }
    $('bad-lines').hidden = total === 0;
    $('lines-none').hidden = total !== 0;
    fillMore('lines-more', total, 'autre ligne', 'autres lignes');
}

/** The findings of one code listed under it, each with its line's text (load/MapPage.h). */
export const LISTED_PER_CODE = 100;

// The QSO fields as the report names them, in French.
const FIELD_NAMES = {
    date: 'date', time: 'heure', call: 'indicatif', mode: 'mode', sentReport: 'report envoyé',
    sentNumber: 'numéro envoyé', receivedReport: 'report reçu', receivedNumber: 'numéro reçu',
    exchange: 'échange reçu', locator: 'locator reçu', points: 'points',
    newExchange: 'nouvel échange', newSquare: 'nouveau carré', newCountry: 'nouveau pays',
    duplicate: 'doublon',
};

/**
 * A finding's field in French: a QSO field by its French name, a header key as the log writes it.
 * @param {string|null} field
 */
export const fieldText = (field) => (field === null ? ''
    : Object.hasOwn(FIELD_NAMES, field) ? FIELD_NAMES[field] : field);

/**
 * @typedef {import('./data.js').Finding} Finding
 * @typedef {{code: string, level: string, findings: Finding[], count: number}} FindingGroup
 */

/**
 * The findings by code, in the order of each code's first finding (errors first, as the
 * program sends them), each code with its count.
 * @param {Finding[]} findings the first of each code
 * @param {{code: string, count: number}[]} [codes] how many each code has; without them, as
 *     many as are given
 * @returns {FindingGroup[]}
 */
export function groupFindings(findings, codes = []) {
    const counts = new Map(codes.map(({ code, count }) => [code, count]));
    const byCode = new Map();
    for (const finding of findings) {
        let group = byCode.get(finding.code);
        if (!group) {
            group = { code: finding.code, level: finding.level, findings: [], count: 0 };
            byCode.set(finding.code, group);
        }
        group.findings.push(finding);
    }
    for (const group of byCode.values()) {
        group.count = counts.get(group.code) ?? group.findings.length;
    }
    return [...byCode.values()];
}

// The levels shown, as the boxes over the findings say; they hold from one log to the next.
const levelBoxes = () => [...document.querySelectorAll('#report-levels input[data-level]')];

// Shows the groups of the levels ticked, and says so when none shows.
function applyLevels() {
    const shown = new Set(levelBoxes().filter((box) => box.checked).map((box) => box.dataset.level));
    let visible = 0;
    for (const group of $('report-groups').children) {
        group.hidden = !shown.has(group.dataset.level);
        visible += group.hidden ? 0 : 1;
    }
    const none = $('report-none');
    const any = $('report-groups').children.length > 0;
    none.hidden = visible > 0;
    none.textContent = any ? 'Aucun constat des niveaux choisis.' : 'Aucun constat.';
}

function groupElement(group, texts) {
    const { findings, count } = group;
    const element = document.createElement('details');
    element.className = 'finding-group ' + group.level;
    element.dataset.code = group.code;
    element.dataset.level = group.level;
    element.dataset.count = String(count);
    const summary = document.createElement('summary');
    const part = (name, content) => {
        const span = document.createElement('span');
        span.className = name;
        span.textContent = content;
        summary.append(span, ' ');
    };
    part('level', LEVEL_NAMES[group.level] || group.level);
    part('count', counted(count, 'fois', 'fois'));
    part('message', findings[0].message);
    part('code', group.code);
    element.append(summary);

    const table = document.createElement('table');
    table.className = 'group-findings';
    const head = table.createTHead().insertRow();
    for (const name of ['Ligne', 'Champ', 'Constat', 'Texte de la ligne']) {
        const th = document.createElement('th');
        th.textContent = name;
        head.append(th);
    }
    const body = table.createTBody();
    for (const finding of findings.slice(0, LISTED_PER_CODE)) {
        const row = body.insertRow();
        const line = finding.line !== null ? String(finding.line) : '';
        fillCells(row, ['line', 'field', 'message', 'text'],
                  [line, fieldText(finding.field), finding.message,
                   finding.line !== null ? texts.get(finding.line) ?? '' : '']);
    }
    element.append(table);
    if (count > LISTED_PER_CODE) {
        const more = document.createElement('p');
        more.className = 'group-more';
        more.textContent = '… et ' + counted(count - LISTED_PER_CODE, 'autre constat',
                                             'autres constats') + '.';
        element.append(more);
    }
    return element;
}

/**
 * The log checker's findings by code, each code with its count, its first findings and their
 * lines' texts; the levels shown as the boxes say.
 * @param {import('./data.js').Report|null} report
 * @param {{line: number, text: string}[]} lineTexts
 */
function fillReport(report, lineTexts) {
    $('report').hidden = !report;
    if (!report) {
        $('report-groups').replaceChildren();
        return;
    }
    $('report-summary').textContent =
        counted(report.errors, 'erreur', 'erreurs') + ', ' +
        counted(report.warnings, 'avertissement', 'avertissements') + ', ' +
        counted(report.notes, 'note', 'notes');
    const counts = { error: report.errors, warning: report.warnings, note: report.notes };
    for (const box of levelBoxes()) {
        box.parentElement.querySelector('.level-count').textContent =
            '(' + formatInteger(counts[box.dataset.level]) + ')';
    }
    const texts = new Map(lineTexts.map((line) => [line.line, line.text]));
    $('report-groups').replaceChildren(
        ...groupFindings(report.findings, report.codes).map((group) => groupElement(group, texts)));
    applyLevels();
}

/** The chooser's value for the checker's own rule; any other value is a shipped file's name. */
export const OWN_RULE = '';

// The value of rules no shipped file has: no shipped name holds a '?'.
const UNKNOWN_RULES = '?';

/** The checker's own rule, as the chooser names it. */
export const OWN_RULE_TITLE = 'Règle du programme (points en kilomètres, sans période)';

/**
 * @typedef {{value: string, label: string, selected: boolean, disabled: boolean}} RulesOption
 */

/**
 * The chooser's options for a check: the checker's own rule, then each shipped rules file by its
 * contest's name. Selected: the rules the log was judged by, found by that name; rules of that
 * name that no shipped file has (rules changed since the program started) are added, selected
 * and not choosable, so that the chooser never names other rules than those used.
 * @param {import('./data.js').Check} check
 * @returns {RulesOption[]}
 */
export function rulesOptions(check) {
    const shipped = check.shippedRules || [];
    const used = check.rules;
    const options = [{ value: OWN_RULE, label: OWN_RULE_TITLE, selected: used === null,
                       disabled: false }];
    let found = used === null;
    for (const { name, title } of shipped) {
        const selected = !found && title === used;
        found = found || selected;
        options.push({ value: name, label: title, selected, disabled: false });
    }
    if (!found) {
        options.push({ value: UNKNOWN_RULES, label: used, selected: true, disabled: true });
    }
    return options;
}

// What choosing other rules does; none where the host cannot judge a log again.
const rulesChoice = { onChoose: null, select: null };

/**
 * The chooser of the rules to judge the log by again. `onChoose(name)` runs with the shipped
 * name chosen, or OWN_RULE; null (a host that cannot judge a log again) never shows it.
 * @param {((name: string) => void)|null} onChoose
 */
export function setUpRulesChoice(onChoose) {
    rulesChoice.onChoose = onChoose;
    const select = /** @type {HTMLSelectElement} */ ($('rules-choice'));
    if (rulesChoice.select === select) {
        return; // listened to already
    }
    rulesChoice.select = select;
    select.addEventListener('change', () => {
        if (rulesChoice.onChoose) {
            // The chooser waits for the new document, which fills it again.
            select.disabled = true;
            rulesChoice.onChoose(select.value);
        }
    });
}

// The chooser, for a check the host can make again.
function fillRulesChoice(check, canChoose) {
    const box = $('rules-choice-box');
    const select = /** @type {HTMLSelectElement} */ ($('rules-choice'));
    box.hidden = !(canChoose && rulesChoice.onChoose && check && check.shippedRules);
    select.disabled = false;
    if (box.hidden) {
        select.replaceChildren();
        return;
    }
    const options = rulesOptions(check);
    select.replaceChildren(...options.map((choice) => {
        const option = document.createElement('option');
        option.value = choice.value;
        option.textContent = choice.label;
        option.disabled = choice.disabled;
        return option;
    }));
    select.selectedIndex = options.findIndex((choice) => choice.selected);
}

/** The boxes that choose the levels shown. */
export function setUpLevels() {
    for (const box of levelBoxes()) {
        box.addEventListener('change', applyLevels);
    }
}

/**
 * Fills the check tab from a document, or from none.
 * @param {LoadedDocument|null} data null before any load and when the data could not be read
 * @param {boolean} [canChoose] whether the host can judge this log again (not one band of
 *   several)
 */
export function fillCheck(data, canChoose = true) {
    const check = data ? data.check : null;
    $('check').hidden = !check;
    $('lines').hidden = !check;
    if (check) {
        fillFigure('check-qsos', check.claims.qsos);
        fillFigure('check-squares', check.claims.squares);
        fillFigure('check-points', check.claims.points);
        fillDx(check.bestDx);
        $('station-note').hidden = check.stationValid;
        $('check-rules').textContent = check.rules ? 'Jugé selon les règles : ' + check.rules : '';
        $('check-rules').hidden = !check.rules;
        fillLines(check.lines, check.lineCount);
    }
    fillRulesChoice(check, canChoose);
    // After a failed load, what failed is said instead of the table.
    const failure = data && data.failure ? data.failure.statement : '';
    $('failure').textContent = failure;
    $('failure').hidden = failure === '';
    fillReport(data ? data.report : null, data ? data.lineTexts : []);
    $('check-none').hidden = !!data;
}

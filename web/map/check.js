// SPDX-License-Identifier: GPL-3.0-or-later
// The check tab: the claimed figures against the computed ones, the QSO lines at fault, what a
// failed load failed at, and the log checker's report.
import { $ } from './dom.js';
import { counted, isNumber, formatKm, text } from './format.js';

export const MAX_LISTED_LINES = 500; // faulty lines or findings listed before a closing count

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

/** @param {CheckedLine[]} lines */
function fillLines(lines) {
    const body = $('bad-lines').tBodies[0];
    body.replaceChildren();
    for (const line of lines.slice(0, MAX_LISTED_LINES)) {
        const row = body.insertRow();
        row.dataset.line = String(line.line);
        fillCells(row, ['line', 'call', 'locator', 'problem'],
                  [String(line.line), line.call, line.locator,
                   line.problems.map((p) => problemText(line, p)).join(' ; ')]);
    }
    $('bad-lines').hidden = lines.length === 0;
    $('lines-none').hidden = lines.length !== 0;
    fillMore('lines-more', lines.length, 'autre ligne', 'autres lignes');
}

// The log checker's findings, errors first as the program sends them, each with its line.
function fillReport(report) {
    $('report').hidden = !report;
    if (!report) {
        return;
    }
    const findings = report.findings;
    $('report-summary').textContent =
        counted(report.errors, 'erreur', 'erreurs') + ', ' +
        counted(report.warnings, 'avertissement', 'avertissements') + ', ' +
        counted(report.notes, 'note', 'notes');
    const body = $('report-findings').tBodies[0];
    body.replaceChildren();
    for (const finding of findings.slice(0, MAX_LISTED_LINES)) {
        const row = body.insertRow();
        row.className = finding.level;
        row.dataset.code = finding.code;
        fillCells(row, ['level', 'line', 'field', 'message'],
                  [LEVEL_NAMES[finding.level] || finding.level,
                   finding.line !== null ? String(finding.line) : '',
                   text(finding.field), finding.message]);
    }
    $('report-findings').hidden = findings.length === 0;
    fillMore('report-more', findings.length, 'autre constat', 'autres constats');
}

/**
 * Fills the check tab from a document, or from none.
 * @param {LoadedDocument|null} data null before any load and when the data could not be read
 */
export function fillCheck(data) {
    const check = data ? data.check : null;
    $('check').hidden = !check;
    $('lines').hidden = !check;
    if (check) {
        fillFigure('check-qsos', check.claims.qsos);
        fillFigure('check-squares', check.claims.squares);
        fillFigure('check-points', check.claims.points);
        fillDx(check.bestDx);
        $('station-note').hidden = check.stationValid;
        fillLines(check.lines);
    }
    // After a failed load, what failed is said instead of the table.
    const failure = data && data.failure ? data.failure.statement : '';
    $('failure').textContent = failure;
    $('failure').hidden = failure === '';
    fillReport(data ? data.report : null);
    $('check-none').hidden = !!data;
}

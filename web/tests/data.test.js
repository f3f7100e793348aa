// SPDX-License-Identifier: GPL-3.0-or-later
// The data document's schema against what the program writes, and the validator's refusals.
import { describe, expect, it } from 'vitest';
import { validateDocument } from '../map/data.js';
import { readDocument, readDocuments } from './documents.js';

describe('the documents the program writes', () => {
    const documents = readDocuments();

    it('include every way the document is written', () => {
        // Before a load, with the check and statistics (countries known or not), without the
        // check, with an invalid station locator, after each kind of failed load, and a station's
        // three bands loaded together.
        expect(Object.keys(documents)).toEqual(expect.arrayContaining([
            'before-any-load', 'checked', 'checked-no-countries', 'unchecked', 'station-invalid',
            'failed-no-section', 'failed-count', 'failed-too-many', 'failed-io', 'station-bands']));
        expect(documents.checked.statistics.countries.known).toBe(true);
        expect(documents['checked-no-countries'].statistics.countries.known).toBe(false);
        // Without the log check the page has nothing to show but the header's station.
        expect(documents.unchecked.statistics).toBeNull();
        expect(documents.unchecked.check).toBeNull();
        expect(documents.unchecked.qsos.count).toBe(0);
        expect(documents['station-invalid'].station.lat).toBeNull();
        expect(documents['failed-io'].failure.kind).toBe('io');
    });

    it.each(Object.keys(documents))('%s has the schema, field for field', (name) => {
        // Strict: a field the program writes that the schema does not name is a problem too.
        expect(validateDocument(documents[name], { strict: true })).toEqual([]);
    });
});

// A real document changed in one place, and the problem the validator must name.
const checked = () => readDocument('checked');
const mutations = [
    ['the locators without their latitudes', (d) => delete d.qsos.locators.lat,
     'qsos.locators.lat: missing'],
    ['a latitude as text', (d) => { d.qsos.locators.lat[1] = '48.5'; },
     'qsos.locators.lat: an item out of its kind or range'],
    ['a QSO time of a fraction', (d) => { d.qsos.t[0] = 1.5; },
     'qsos.t: an item out of its kind or range'],
    ['a flag past the two', (d) => { d.qsos.flags[0] = 4; },
     'qsos.flags: an item out of its kind or range'],
    ['a call past the calls', (d) => { d.qsos.call[2] = d.qsos.calls.length; },
     'qsos.call: an item out of its kind or range'],
    ['a column a QSO short', (d) => d.qsos.points.pop(), 'qsos.points: 4 items, not 5'],
    ['a locator without its distance', (d) => d.qsos.locators.km.pop(), 'qsos.locators.km: '],
    ['times without their base', (d) => { d.qsos.tBase = null; }, 'qsos.t: times without tBase'],
    ['no QSO list', (d) => delete d.qsos, 'qsos: missing'],
    ['the QSO list as an array', (d) => { d.qsos = []; }, 'qsos: expected an object'],
    ['a null station', (d) => { d.station = null; }, 'station: expected an object'],
    ['the farthest past the list', (d) => { d.farthest = d.qsos.count; },
     'farthest: 5 is not an index of qsos'],
    ['statistics without hours', (d) => delete d.statistics.hours, 'statistics.hours: missing'],
    ['an hour without its score', (d) => delete d.statistics.hours[0].score,
     'statistics.hours[0].score: missing'],
    ['countries known as text', (d) => { d.statistics.countries.known = 'oui'; },
     'statistics.countries.known: expected true or false'],
    ['a rose sector\'s best as a string', (d) => { d.statistics.rose[0].best = 'G4RFR'; },
     'statistics.rose[0].best: expected an object'],
    ['the claimed DX distance as a number', (d) => { d.check.bestDx.claimed.km = 612; },
     'check.bestDx.claimed.km: expected a string'],
    ['a line\'s problems as text', (d) => { d.check.lines[0].problems = 'locator'; },
     'check.lines[0].problems: expected an array'],
    ['a claim without its key', (d) => delete d.check.claims.squares.key,
     'check.claims.squares.key: missing'],
    ['a claim as a number', (d) => { d.check.claims.points.claimed = 1089; },
     'check.claims.points.claimed: expected a string'],
    ['a finding without its level', (d) => delete d.report.findings[0].level,
     'report.findings[0].level: missing'],
    ['a code\'s count as text', (d) => { d.report.codes[0].count = '3'; },
     'report.codes[0].count: expected an integer'],
    ['no count of the lines at fault', (d) => delete d.check.lineCount, 'check.lineCount: missing'],
    ['loaded as a string', (d) => { d.loaded = 'true'; }, 'loaded: expected true'],
];

describe('validateDocument', () => {
    it.each([
        ['a band of the wrong shape', (d) => delete d.bands[1].qsos, 'bands[1].qsos: missing'],
        ['a band\'s farthest past its list', (d) => { d.bands[0].farthest = 99; },
         'bands[0].farthest: 99 is not an index of qsos'],
        ['a row too few in the table', (d) => d.table.bands.pop(),
         'table.bands: not one row per band'],
        ['a total without its points', (d) => delete d.table.total.points,
         'table.total.points: missing'],
    ])('names %s in a station\'s document', (what, change, problem) => {
        const document = readDocument('station-bands');
        expect(validateDocument(document)).toEqual([]);
        change(document);
        expect(validateDocument(document)).toContain(problem);
    });

    it.each(mutations)('names %s', (what, change, problem) => {
        const document = checked();
        expect(validateDocument(document)).toEqual([]);
        change(document);
        const problems = validateDocument(document);
        expect(problems.some((p) => p.startsWith(problem)), problems.join('\n')).toBe(true);
    });

    it('lets fields it does not know through unless strict', () => {
        const document = checked();
        document.qsos.extra = 1;
        document.newSection = {};
        expect(validateDocument(document)).toEqual([]);
        expect(validateDocument(document, { strict: true })).toEqual([
            'qsos.extra: not in the schema', 'newSection: not in the schema']);
    });

    it.each([
        ['nothing', null],
        ['an array', []],
        ['an empty object', {}],
        ['a number', 3],
    ])('refuses %s', (what, value) => {
        expect(validateDocument(value).length).toBeGreaterThan(0);
    });

    it('takes the document before any load, and nothing else beside loaded: false', () => {
        expect(validateDocument({ loaded: false })).toEqual([]);
        expect(validateDocument({ loaded: false, qsos: [] }, { strict: true }))
            .toEqual(['qsos: not in the schema']);
    });

    it('stops at its limit of problems', () => {
        const document = checked();
        for (const finding of document.report.findings) {
            finding.level = null;
        }
        expect(validateDocument(document, { limit: 3 })).toHaveLength(3);
    });
});

// The page's entry (map.js) in the page's DOM, its requests answered by the test: what it shows of
// a document, of a bad one and of a failed request, one data request at a time, and the two
// functions the window calls.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DATA_FILE, LAND_FILE } from '../map/data.js';
import { loadPageBody, readDocument } from './documents.js';

const requests = vi.hoisted(() => []);
vi.mock('../map/data.js', async (importOriginal) => ({
    ...(await importOriginal()),
    get: (url) => new Promise((resolve, reject) => requests.push({ url, resolve, reject })),
}));

const $ = (id) => document.getElementById(id);
const state = () => document.body.dataset.state;
const pending = (url) => requests.filter((r) => r.url === url && !r.done);
function answer(url, how, value) {
    const request = pending(url)[0];
    request.done = true;
    request[how](value);
}

beforeEach(async () => {
    requests.length = 0;
    loadPageBody();
    globalThis.topojson = { feature: () => ({ features: [] }) };
    vi.resetModules();
    await import('../map.js');
    // The land first, then the page asks for the log.
    answer(LAND_FILE, 'resolve', { objects: { land: {} } });
    await vi.waitFor(() => expect(pending(DATA_FILE)).toHaveLength(1));
});

afterEach(() => {
    vi.restoreAllMocks();
});

describe('the page', () => {
    it('shows a document the program wrote', async () => {
        expect(state()).toBe('loading');
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        expect($('station-call').textContent).toBe('F6KXX');
        expect($('station-locator').textContent).toBe('JN18DQ');
        expect($('station').dataset.locator).toBe('JN18DQ');
        expect(document.querySelectorAll('#squares rect').length).toBeGreaterThan(0);
        expect($('message').hidden).toBe(true);
        expect($('load-error').hidden).toBe(true);
        expect(document.body.dataset.tab).toBe('map');
        expect(Object.keys(window.torvixTimings)).toEqual(['map', 'rest', 'total', 'sinceRequest']);
    });

    it('shows the empty map before any load', async () => {
        answer(DATA_FILE, 'resolve', readDocument('before-any-load'));
        await vi.waitFor(() => expect(state()).toBe('empty'));
        expect($('message').textContent).toBe('Chargez un fichier EDI');
        expect($('check-none').hidden).toBe(false);
    });

    it.each([
        ['a document of the wrong shape', 'resolve', () => {
            const data = readDocument('checked');
            delete data.qsos[0].lat;
            return data;
        }],
        ['a request that failed', 'reject', () => new Error('404')],
    ])('says the data could not be read after %s', async (what, how, value) => {
        const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
        answer(DATA_FILE, how, value());
        await vi.waitFor(() => expect(state()).toBe('error'));
        expect($('load-error').hidden).toBe(false);
        expect($('load-error').textContent).toBe('Les données du journal n\'ont pas pu être lues.');
        expect($('station-call').textContent).toBe('');
        expect(logged).toHaveBeenCalledTimes(how === 'resolve' ? 1 : 0);
        if (how === 'resolve') {
            expect(logged.mock.calls[0][0]).toContain('qsos[0].lat: missing');
        }
    });

    it('asks once more for loads that came while a request was on its way, and shows that answer', async () => {
        window.torvixRefresh();
        window.torvixRefresh();
        expect(pending(DATA_FILE)).toHaveLength(1);
        // The first answer is already old: not shown.
        answer(DATA_FILE, 'resolve', readDocument('before-any-load'));
        await vi.waitFor(() => expect(pending(DATA_FILE)).toHaveLength(1));
        expect(state()).toBe('loading');
        answer(DATA_FILE, 'resolve', readDocument('map-check'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        expect($('station-locator').textContent).toBe(readDocument('map-check').station.locator);
        expect(pending(DATA_FILE)).toHaveLength(0);
    });
});

describe('torvixLayout', () => {
    it.each([[0.8, '0.8'], [1, '1'], [0.05, undefined], [0, undefined], [1.5, undefined],
             [NaN, undefined], ['0.5', undefined]])('takes %o as %o', (fraction, taken) => {
        window.torvixLayout(fraction);
        expect(document.body.dataset.freeFraction).toBe(taken);
        expect($('page').style.getPropertyValue('--free-fraction') || undefined).toBe(taken);
    });
});

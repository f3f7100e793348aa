// SPDX-License-Identifier: GPL-3.0-or-later
// The page's entry (map.js) in the page's DOM, its requests answered by the test: what it shows of
// a document, of a bad one and of a failed request, one data request at a time, and the two
// functions the window calls.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DATA_FILE, LAND_FILE } from '../map/data.js';
import { loadPageBody, qsoList, readDocument, readOpened } from './documents.js';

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
    // The land and the log asked for together; the log is shown once the land is in.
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
        expect(Object.keys(window.torvixTimings)).toEqual(['map', 'rest', 'total', 'sinceRequest',
                                                         'received', 'opened']);
        expect($('adif-export').hidden).toBe(false);
    });

    // The page hands no QSO over: it only asks, and the window writes the file from its log.
    it('asks the window for the loaded log in ADIF', async () => {
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        $('adif-export').click();
        const ring = requests.find((r) => r.url.startsWith('demande?n='));
        expect(ring).toBeDefined();
        expect(window.torvixTake(Number(ring.url.split('=')[1]))).toEqual({ kind: 'adif' });
    });

    it('shows the empty map before any load', async () => {
        answer(DATA_FILE, 'resolve', readDocument('before-any-load'));
        await vi.waitFor(() => expect(state()).toBe('empty'));
        expect($('message').textContent).toBe('Chargez un fichier EDI');
        expect($('check-none').hidden).toBe(false);
        expect($('adif-export').hidden).toBe(true);
    });

    it.each([
        ['a document of the wrong shape', 'resolve', () => {
            const data = readDocument('checked');
            delete data.qsos.locators.lat;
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
        expect($('adif-export').hidden).toBe(true);
        expect(logged).toHaveBeenCalledTimes(how === 'resolve' ? 1 : 0);
        if (how === 'resolve') {
            expect(logged.mock.calls[0][0]).toContain('qsos.locators.lat: missing');
        }
    });

    it('shows a station\'s bands: their table first, then each band as its own load', async () => {
        const station = readDocument('station-bands');
        answer(DATA_FILE, 'resolve', station);
        await vi.waitFor(() => expect(document.body.dataset.band).toBe('all'));
        expect(state()).toBe('shown');
        expect(document.body.dataset.tab).toBe('stats');
        expect([...$('band-choice').options].map((o) => o.text)).toEqual(
            ['145 MHz', '435 MHz', '1,3 GHz', 'Toutes les bandes']);
        expect($('bands-total').hidden).toBe(false);
        expect($('stats-none').hidden).toBe(true);
        expect($('station-call').textContent).toBe('F6KXX');
        const rows = [...document.querySelectorAll('#bands-table tbody tr')]
            .map((row) => row.cells[0].textContent);
        expect(rows).toEqual(['145 MHz', '435 MHz', '1,3 GHz', 'Total']);
        expect($('bands-points').querySelector('td').textContent.replace(/\D/g, '')).toBe('2128');

        $('band-choice').value = '2';
        $('band-choice').dispatchEvent(new Event('change'));
        expect(document.body.dataset.band).toBe('2');
        expect(document.body.dataset.tab).toBe('map');
        expect($('log-file').textContent).toBe(station.bands[2].file);
        expect($('bands-total').hidden).toBe(true);
        expect($('stat-counted').querySelector('td').textContent).toBe('1');
        expect($('bands-qsos').querySelector('th').textContent).toBe('QSO comptés');

        // A load of one log afterwards has no selector.
        window.torvixRefresh();
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(document.body.dataset.band).toBeUndefined());
        expect($('band-choice').hidden).toBe(true);
        expect($('log-file').textContent).toBe(readDocument('checked').file);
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

describe('the map\'s drawings', () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const scale = () => Number($('map').dataset.scale);
    // Counts the map's drawings from now on: each one sets how long it took.
    function countDrawings() {
        const count = { drawings: 0 };
        new MutationObserver((records) => {
            count.drawings += records.length;
        }).observe($('map'), { attributes: true, attributeFilter: ['data-draw-ms'] });
        return count;
    }

    // Its tab's selection asks for a drawing, which the drawing of the log already made.
    it('draws a log it shows once', async () => {
        const count = countDrawings();
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        await frame();
        await frame();
        expect(count.drawings).toBe(1);
    });

    // A drawing made between two asks leaves the second one to draw.
    it('draws again what was asked after a drawing', async () => {
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        await frame();
        const framed = scale();
        const count = countDrawings();
        $('zoom-in').click();
        $('zoom-reset').click(); // drawn at once
        $('zoom-in').click();
        await frame();
        await frame();
        expect(count.drawings).toBe(2);
        expect(scale()).toBeCloseTo(framed * 1.6);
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

describe('the azimuthal map', () => {
    // The map box at the window's size (happy-dom lays nothing out).
    const boxWidth = 441, boxHeight = 400;
    beforeEach(() => {
        vi.spyOn($('map-box'), 'clientWidth', 'get').mockReturnValue(boxWidth);
        vi.spyOn($('map-box'), 'clientHeight', 'get').mockReturnValue(boxHeight);
    });
    const dots = () => [...document.querySelectorAll('#qso-dots .qso-dot')];
    const at = (element, ...names) => names.map((name) => Number(element.getAttribute(name)));

    it('puts each QSO at its true distance and bearing from the station', async () => {
        const data = readOpened('checked');
        const qsos = qsoList(data);
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        expect($('map').dataset.kind).toBe('locators');
        $('kind-azimuthal').click();
        expect($('map').dataset.kind).toBe('azimuthal');
        expect($('kind-azimuthal').getAttribute('aria-pressed')).toBe('true');
        expect($('kind-locators').getAttribute('aria-pressed')).toBe('false');
        expect($('map').getAttribute('aria-label')).toBe('Carte azimutale');
        expect(document.querySelectorAll('#squares rect')).toHaveLength(0);

        const scale = Number($('map').dataset.scale); // pixels per km
        const [sx, sy] = (() => {
            const mark = $('station').querySelector('.station-mark').getAttribute('d');
            const [, x, y] = /^M([-\d.]+) ([-\d.]+)/.exec(mark).map(Number);
            return [x, y + 6];
        })();
        const byLocator = new Map(qsos.map((q) => [q.locator.toUpperCase(), q]));
        const single = dots().filter((dot) => !dot.classList.contains('cluster'));
        expect(single.length).toBeGreaterThan(2);
        for (const dot of single) {
            const q = byLocator.get(dot.dataset.locator);
            const [cx, cy] = at(dot, 'cx', 'cy');
            expect(Math.abs(Math.hypot(cx - sx, cy - sy) / scale - q.km)).toBeLessThan(0.2 / scale);
            if (q.km > 50) {
                const bearing = (Math.atan2(cx - sx, sy - cy) * 180 / Math.PI + 360) % 360;
                expect(Math.abs(bearing - q.bearing)).toBeLessThan(0.5);
            }
        }
        // The best DX drawn, with its line from the station.
        expect(document.querySelector('#qso-dots .farthest').dataset.locator)
            .toBe(qsos[data.farthest].locator.toUpperCase());
        expect($('farthest-line')).not.toBeNull();
        // Rings every 100 km at this zoom, labelled; the compass round the station.
        const labels = [...document.querySelectorAll('#rings .ring-label')].map((t) => t.textContent);
        expect(labels.slice(0, 3)).toEqual(['100 km', '200 km', '300 km']);
        const compass = [...document.querySelectorAll('#rings .bearing-name')].map((t) => t.textContent);
        expect(compass).toEqual(['N', 'NE', 'E', 'SE', 'S', 'SO', 'O', 'NO']);

        // The same tooltip as on the locator map.
        const far = document.querySelector('#qso-dots .farthest');
        far.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 5, clientY: 5 }));
        const azimuthalTip = $('tooltip').textContent;
        expect(azimuthalTip).toContain(qsos[data.farthest].call);
        $('kind-locators').click();
        expect(document.querySelectorAll('#rings *')).toHaveLength(0);
        expect(document.querySelectorAll('#squares rect').length).toBeGreaterThan(0);
        document.querySelector('#qso-dots .farthest')
            .dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 5, clientY: 5 }));
        expect($('tooltip').textContent).toBe(azimuthalTip);
    });

    it('spaces the rings out when zoomed out, and keeps its kind for the next log', async () => {
        answer(DATA_FILE, 'resolve', readDocument('checked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        $('kind-azimuthal').click();
        const before = Number($('map').dataset.scale);
        for (let i = 0; i < 6; ++i) {
            $('zoom-out').click();
        }
        await vi.waitFor(() => expect(Number($('map').dataset.scale)).toBeLessThan(before / 10));
        const first = document.querySelector('#rings .ring-label').textContent;
        expect(['500 km', '1 000 km', '2 000 km']).toContain(first.replace(/\s/g, ' '));
        window.torvixRefresh();
        answer(DATA_FILE, 'resolve', readDocument('map-check'));
        await vi.waitFor(() => expect($('station').dataset.locator)
            .toBe(readDocument('map-check').station.locator));
        expect($('map').dataset.kind).toBe('azimuthal');
        expect(Number($('map').dataset.scale)).toBeGreaterThan(before / 10);
    });

    it('falls back on the locator map when the station has no valid locator', async () => {
        answer(DATA_FILE, 'resolve', readDocument('station-invalid'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        $('kind-azimuthal').click();
        expect($('map').dataset.kind).toBe('locators');
        expect($('message').textContent).toBe('Locator de la station non valide : carte des locators');
    });
});

describe('the contest\'s time on the map', () => {
    const slide = (value) => {
        $('time-slider').value = String(value);
        $('time-slider').dispatchEvent(new Event('input'));
    };
    const dotCount = () => document.querySelectorAll('#qso-dots .qso-dot').length;

    it('shows the squares and QSOs as they were worked, with the time', async () => {
        answer(DATA_FILE, 'resolve', readDocument('map-check'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        expect($('timeline').hidden).toBe(false);
        const times = qsoList(readOpened('map-check')).map((q) => q.t);
        const first = Math.min(...times);
        expect(Number($('time-slider').min)).toBe(first);
        expect(Number($('time-slider').max)).toBeGreaterThanOrEqual(Math.max(...times));
        expect($('time-shown').textContent).toBe('tout le journal (06/09/2025 14:44 UTC)');
        const scale = $('map').dataset.scale;
        const allDots = dotCount();
        const allSquares = document.querySelectorAll('#squares rect').length;
        expect(allSquares).toBe(5);

        slide(first);
        await vi.waitFor(() => expect(document.querySelectorAll('#squares rect')).toHaveLength(1));
        expect($('time-shown').textContent).toBe('06/09/2025 14:02 UTC');
        expect(dotCount()).toBe(1);
        expect(document.querySelector('#squares rect').dataset.square).toBe('JO65');
        // The map stays where it looks.
        expect($('map').dataset.scale).toBe(scale);

        slide(first + 15 * 60); // 14:17: OZ2BBB and DL3CCC too
        await vi.waitFor(() => expect(document.querySelectorAll('#squares rect')).toHaveLength(3));
        expect($('time-shown').textContent).toBe('06/09/2025 14:17 UTC');

        slide($('time-slider').max);
        await vi.waitFor(() => expect(document.querySelectorAll('#squares rect')).toHaveLength(allSquares));
        expect(dotCount()).toBe(allDots);
    });

    it('is hidden for a log without times', async () => {
        answer(DATA_FILE, 'resolve', readDocument('unchecked'));
        await vi.waitFor(() => expect(state()).toBe('shown'));
        expect($('timeline').hidden).toBe(true);
    });
});

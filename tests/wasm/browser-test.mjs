// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition in a real browser: headless Chromium (Debian's), driven by puppeteer-core, on
// the site served from build/site by a server of this script that records every request.
//   node browser-test.mjs SITE TORVIX-STATS WEB-FOLDER CHROMIUM LOGGEN CONTESTGEN WORK-FOLDER
// A fixture and a generated log chosen on the log page, each tab's figures read from the page
// against the command's documents; a log with markup in its call shown as text; a log of 100,000
// QSOs shown; the map saved as a PNG of its size, the best DX copied; a generated contest's folder giving the results table of `contest --json`; no
// request but for the site's own files; the hostile logs of tests/data/hostile on both pages
// (hostile-logs.mjs).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

import { checkHostileLogs } from './hostile-logs.mjs';

const [site, command, webFolder, chromium, loggen, contestgen, work] =
    process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = createRequire(path.resolve(webFolder, 'package.json'))('puppeteer-core');

const failures = [];
function expectEqual(what, got, wanted) {
    if (JSON.stringify(got) !== JSON.stringify(wanted)) {
        failures.push(what + ': got ' + JSON.stringify(got) + ', wanted ' + JSON.stringify(wanted));
    }
}

const env = { ...process.env, LC_ALL: 'C.UTF-8', LANG: 'C.UTF-8' };
function commandJson(args) {
    let out;
    try {
        out = execFileSync(command, args, { env, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 30 });
    } catch (e) {
        out = e.stdout; // a log with errors has a status of its own
    }
    return JSON.parse(out.toString('utf8'));
}
const digits = (s) => Number(String(s).replace(/[^0-9]/g, ''));

// The site, as any static server gives it; each request recorded.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.json': 'application/json', '.wasm': 'application/wasm', '.txt': 'text/plain' };
const served = [];
const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const file = path.join(site, decodeURIComponent(url.pathname));
    served.push(url.pathname);
    if (!file.startsWith(path.resolve(site)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;

// Chromium's sandbox needs user namespaces that root is not given: as root (CI) it runs without.
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
const outside = [];
const seen = []; // every request the pages and their workers make, as the browser reports them
const missing = [];
const consoleErrors = [];
async function openPage(name) {
    const page = await browser.newPage();
    page.on('request', (request) => {
        seen.push(request.url());
        // data: and blob: address what the page holds already (its style sheets' images).
        if (!/^(data|blob):/.test(request.url()) && !request.url().startsWith(origin + '/')) {
            outside.push(request.url());
        }
    });
    page.on('response', (response) => {
        if (response.url().startsWith(origin + '/') && response.status() !== 200) {
            missing.push(response.url() + ' ' + response.status());
        }
    });
    page.on('console', (message) => {
        if (message.type() === 'error') {
            consoleErrors.push(name + ': ' + message.text());
        }
    });
    page.on('pageerror', (error) => consoleErrors.push(name + ': ' + error.message));
    await page.goto(origin + '/' + name);
    return page;
}

fs.mkdirSync(work, { recursive: true });
try {
    // The log page: a log chosen, its figures in each tab against the command's documents.
    const page = await openPage('index.html');
    await page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
    // The core runs in the site's worker, not in the page; the page's watch of requests sees the
    // worker's own (its module), so that none beyond the site goes unseen.
    expectEqual('the core off the page', await page.evaluate(() => typeof createTorvix), 'undefined');
    expectEqual('the worker\'s requests seen', seen.includes(origin + '/torvix.wasm'), true);
    const generated = path.join(work, 'generated.edi');
    execFileSync(loggen, ['--seed', '7', '-o', generated, '3000']);
    const fixture = path.resolve(path.dirname(command), '../../../tests/data/check-qso-duplicate-points.edi');
    for (const log of [generated, fixture]) {
        const name = path.basename(log);
        const stats = commandJson(['stats', '--json', log]).statistics;
        const check = commandJson(['check', '--json', log]);
        const input = await page.$('#site-file');
        await input.uploadFile(log);
        await page.waitForFunction((n) => document.body.dataset.state === 'shown' &&
            document.getElementById('log-file').textContent === n, { timeout: 60000 }, name);
        const shown = await page.evaluate(() => {
            const cell = (id) => document.querySelector('#' + id + ' td').dataset.value;
            const rows = (id) => [...document.querySelectorAll('#' + id + ' tbody tr')];
            return {
                call: document.getElementById('station-call').textContent,
                dots: document.getElementById('qso-dots').childElementCount,
                counted: cell('stat-counted'), points: cell('stat-points'),
                squares: cell('stat-squares'), operating: cell('stat-operating'),
                bestDx: rows('best-dx').map((r) => r.cells[0].textContent + ' ' + r.cells[1].textContent),
                modes: rows('modes').map((r) => r.cells[2].textContent),
                summary: document.getElementById('report-summary').textContent,
                computedQsos: document.querySelector('#check-qsos .computed').textContent,
            };
        });
        expectEqual(name + ': call', shown.call, check.call);
        expectEqual(name + ': QSO counted', Number(shown.counted), stats.counted);
        expectEqual(name + ': points', Number(shown.points), stats.points);
        expectEqual(name + ': squares', Number(shown.squares), stats.squares.count);
        expectEqual(name + ': operating minutes', Number(shown.operating), stats.operatingMinutes);
        expectEqual(name + ': best DX', shown.bestDx, stats.distance.best.map((q) => q.call + ' ' + q.locator));
        expectEqual(name + ': modes', shown.modes.map(digits), stats.modes.map((m) => m.qsos));
        expectEqual(name + ': check summary', shown.summary.match(/\d+/g).map(Number),
            [check.report.errors, check.report.warnings, check.report.notes]);
        expectEqual(name + ': computed QSOs', digits(shown.computedQsos), check.claims.qsos.computed);
        if (shown.dots === 0) {
            failures.push(name + ': no QSO drawn on the map');
        }
    }

    // The log judged again by other shipped rules, chosen in the check tab: the worker makes its
    // document again, whose figures are the command's with --rules, on the tab chosen from; the
    // log read again is judged by the rules naming it.
    {
        const activity = path.resolve(path.dirname(command), '../../../tests/data/ok-activity-144.edi');
        const judged = (args) => {
            const c = commandJson(['check', '--json', ...args, activity]);
            return { rules: c.rules ? 'Jugé selon les règles : ' + c.rules : null,
                     computed: [c.claims.qsos.computed, c.claims.squares.computed,
                                c.claims.points.computed].map(String) };
        };
        const checkTab = () => page.evaluate(() => ({
            rules: document.getElementById('check-rules').hidden ? null
                : document.getElementById('check-rules').textContent,
            computed: ['check-qsos', 'check-squares', 'check-points']
                .map((id) => document.querySelector('#' + id + ' .computed').textContent),
        }));
        const shownUnder = (name, tab) => page.waitForFunction((n, t) => {
            const select = document.getElementById('rules-choice');
            return !document.getElementById('rules-choice-box').hidden && !select.disabled &&
                select.value === n && document.body.dataset.state === 'shown' &&
                document.body.dataset.tab === t;
        }, { timeout: 60000 }, name, tab);
        const choose = (name) => page.evaluate((n) => {
            const select = document.getElementById('rules-choice');
            select.value = n;
            select.dispatchEvent(new Event('change'));
        }, name);
        await (await page.$('#site-file')).uploadFile(activity);
        await shownUnder('ok-activity', 'map');
        expectEqual('rules naming the log', await checkTab(), judged([]));
        await page.click('#tab-check');
        await choose('iaru-r1-vhf');
        await shownUnder('iaru-r1-vhf', 'check');
        expectEqual('rules chosen', await checkTab(), judged(['--rules', 'iaru-r1-vhf']));
        await choose('');
        await shownUnder('', 'check');
        expectEqual('the checker\'s own rule: no rules named', (await checkTab()).rules, null);
        await choose('ok-activity');
        await shownUnder('ok-activity', 'check');
        await choose('iaru-r1-vhf');
        await shownUnder('iaru-r1-vhf', 'check');
        await (await page.$('#site-file')).uploadFile(activity);
        await shownUnder('ok-activity', 'map');
        expectEqual('the log read again', await checkTab(), judged([]));
        // The fixture shown again, for the exports below.
        await (await page.$('#site-file')).uploadFile(fixture);
        await page.waitForFunction((n) => document.body.dataset.state === 'shown' &&
            document.getElementById('log-file').textContent === n, { timeout: 60000 },
            path.basename(fixture));
    }

    // The map saved by the browser itself: a PNG offered for download, of the map's size.
    const downloads = path.join(work, 'downloads');
    fs.rmSync(downloads, { recursive: true, force: true });
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads,
        eventsEnabled: true });
    const offered = new Promise((resolve, reject) => {
        let name = null;
        const timer = setTimeout(() => reject(new Error('the map: no download offered')), 60000);
        cdp.on('Browser.downloadWillBegin', (event) => {
            name = event.suggestedFilename;
        });
        cdp.on('Browser.downloadProgress', (event) => {
            if (event.state === 'completed') {
                clearTimeout(timer);
                resolve({ name, file: path.join(downloads, event.guid) });
            }
        });
    });
    await page.click('#map-export');
    const png = await offered;
    const image = fs.readFileSync(png.file);
    const viewBox = await page.$eval('#map', (svg) => svg.getAttribute('viewBox').split(' ').slice(2).map(Number));
    const fixtureCall = commandJson(['check', '--json', fixture]).call;
    expectEqual('the map\'s PNG: its name', png.name, fixtureCall.replace(/[^A-Za-z0-9]+/g, '-') + '-carte-des-locators.png');
    expectEqual('the map\'s PNG: a PNG of the map\'s size',
        [image.subarray(1, 4).toString('latin1'), image.readUInt32BE(16), image.readUInt32BE(20)],
        ['PNG', ...viewBox]);

    // The best DX copied by the browser itself, to the clipboard: the command's list.
    await page.browserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-sanitized-write']);
    await page.click('#tab-stats');
    await page.click('#copy-best-dx');
    await page.waitForFunction(() => document.getElementById('site-status').textContent !== '', { timeout: 60000 });
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n');
    expectEqual('the best DX copied', copied.slice(1, -1).map((line) => line.split('\t').slice(0, 2).join(' ')),
        commandJson(['stats', '--json', fixture]).statistics.distance.best.map((q) => q.call + ' ' + q.locator));
    expectEqual('the best DX copied: the columns\' names first', copied[0].split('\t')[0], 'Indicatif');

    // Several files at once (one station's bands): the first shown, each picked from the list.
    await (await page.$('#site-file')).uploadFile(generated, fixture);
    await page.waitForFunction((n) => document.body.dataset.state === 'shown' &&
        document.getElementById('log-file').textContent === n, { timeout: 60000 }, path.basename(generated));
    expectEqual('two logs: the list', await page.$$eval('#site-logs option', (o) => o.map((x) => x.textContent)),
        [path.basename(generated), path.basename(fixture)]);
    await page.select('#site-logs', '1');
    await page.waitForFunction((n) => document.getElementById('log-file').textContent === n,
        { timeout: 60000 }, path.basename(fixture));
    expectEqual('two logs: the second one\'s QSO counted',
        Number(await page.$eval('#stat-counted td', (td) => td.dataset.value)),
        commandJson(['stats', '--json', fixture]).statistics.counted);

    // Markup in a log's call is shown as text, never made into elements.
    const hostile = path.join(work, 'markup.edi');
    const markup = '<img src=x onerror="document.title=1">';
    fs.writeFileSync(hostile, fs.readFileSync(generated, 'latin1').replace(/^PCall=.*$/m, 'PCall=' + markup), 'latin1');
    await (await page.$('#site-file')).uploadFile(hostile);
    await page.waitForFunction(() => document.getElementById('log-file').textContent === 'markup.edi',
        { timeout: 60000 });
    const call = await page.evaluate(() => ({
        text: document.getElementById('station-call').textContent,
        images: document.querySelectorAll('#page img').length,
    }));
    expectEqual('markup: the call as text', call, { text: markup, images: 0 });

    // A log of 100,000 QSOs.
    const large = path.join(work, 'large.edi');
    execFileSync(loggen, ['--seed', '3', '-o', large, '100000']);
    const largeStats = commandJson(['stats', '--json', large]).statistics;
    await (await page.$('#site-file')).uploadFile(large);
    await page.waitForFunction(() => document.getElementById('log-file').textContent === 'large.edi' &&
        document.body.dataset.state === 'shown', { timeout: 120000 });
    const largeShown = await page.evaluate(() => ({
        counted: document.querySelector('#stat-counted td').dataset.value,
        timings: window.torvixTimings,
    }));
    expectEqual('100,000 QSOs: counted', Number(largeShown.counted), largeStats.counted);
    console.log('100,000 QSOs: shown ' + Math.round(largeShown.timings.sinceDrop) + ' ms after the choice');

    // The contest page: a generated contest's folder, its results table.
    const contest = path.join(work, 'contest');
    fs.rmSync(contest, { recursive: true, force: true });
    execFileSync(contestgen, ['--logs', '30', '--qsos', '80', '--errors', '20000', '--checklogs', '2',
        '--out', contest], { stdio: 'ignore' });
    const wanted = commandJson(['contest', '--json', contest]);
    const contestPage = await openPage('concours.html');
    await contestPage.waitForSelector('body[data-state="waiting"]', { timeout: 60000 });
    await (await contestPage.$('#site-folder')).uploadFile(contest);
    await contestPage.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
    const table = await contestPage.evaluate(() => [...document.querySelectorAll('table.results tbody tr')]
        .map((r) => [r.querySelector('.position').getAttribute('data-sort'), r.querySelector('.call').textContent,
            r.querySelector('.checked-qsos').getAttribute('data-sort'),
            r.querySelector('.checked-score').getAttribute('data-sort')].join(' ')));
    const results = wanted.bands.flatMap((band) => band.results.map((r) =>
        [r.checklog ? '' : r.position, r.call, r.checkedQsos, r.checkedScore].join(' ')));
    expectEqual('contest: the results table', table, results);
    if (results.length < 30) {
        failures.push('contest: only ' + results.length + ' results');
    }

    // The same folder under a rules file chosen rather than the list's.
    const rulesFile = path.resolve(path.dirname(command), '../../../rules/exemple-anneaux.rules');
    const ringed = commandJson(['contest', '--json', '--rules', rulesFile, contest]);
    await contestPage.select('#site-rules', '');
    await (await contestPage.$('#site-rules-file')).uploadFile(rulesFile);
    await contestPage.waitForFunction(() => document.body.dataset.state === 'ready' &&
        document.getElementById('rules-list').textContent.includes('exemple-anneaux.rules'),
    { timeout: 60000 });
    const ringedTable = await contestPage.evaluate(() => [...document.querySelectorAll('table.results tbody tr')]
        .map((r) => r.querySelector('.call').textContent + ' ' +
            r.querySelector('.checked-score').getAttribute('data-sort')));
    expectEqual('contest under a rules file: the results table', ringedTable,
        ringed.bands.flatMap((band) => band.results.map((r) => r.call + ' ' + r.checkedScore)));

    await checkHostileLogs({ openPage, failures,
        folder: path.resolve(path.dirname(command), '../../../tests/data/hostile') });
} catch (error) {
    failures.push(error.message);
} finally {
    await browser.close();
    server.close();
}

if (outside.length > 0) {
    failures.push('requests beyond the site: ' + outside.join(', '));
}
if (missing.length > 0) {
    failures.push('requests the site does not answer: ' + missing.join(', '));
}
if (consoleErrors.length > 0) {
    failures.push('errors in the pages: ' + consoleErrors.join(' | '));
}
const siteFiles = new Set(fs.readdirSync(site, { recursive: true }).map((f) => '/' + f));
const strange = served.filter((p) => !siteFiles.has(p));
if (strange.length > 0) {
    failures.push('asked for files the site does not have: ' + strange.join(', '));
}
for (const failure of failures) {
    console.log('FAIL ' + failure);
}
console.log(served.length + ' requests, all to the site\'s own files: ' + (failures.length === 0 ? 'passed' : 'failed'));
process.exitCode = failures.length === 0 ? 0 : 1;

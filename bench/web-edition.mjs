// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's figures (bench/web-edition.sh runs it):
//   node web-edition.mjs SITE TORVIX-STATS WEB-FOLDER CHROMIUM LOGGEN CONTESTGEN WORK RUNS
// the site's download, gzip -9 file by file; the WebAssembly core under Node.js against the
// command pinned to one processor, on the same logs in the same run (median of RUNS, the module's
// start left out, the command's start in); and in headless Chromium, the time from a log chosen
// to its tabs filled, and from a contest's folder chosen to its report built, with a timer of the
// page's main thread ticking every 10 ms meanwhile: its longest wait is the longest the page was
// frozen. TORVIX_BENCH_BROWSER_ONLY=1 keeps the browser's figures alone (any site built from
// this program's pages, an earlier one's too).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [site, command, webFolder, chromium, loggen, contestgen, work] =
    process.argv.slice(2, 9).map((p) => path.resolve(p));
const runs = Number(process.argv[9] || 3);
const browserOnly = process.env.TORVIX_BENCH_BROWSER_ONLY === '1';
const requireWeb = createRequire(path.resolve(webFolder, 'package.json'));
const puppeteer = requireWeb('puppeteer-core');
const chardet = requireWeb('chardet');
const { openTorvix } = createRequire(import.meta.url)(path.join(site, 'torvix-api.js'));
fs.mkdirSync(work, { recursive: true });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';
const env = { ...process.env, LC_ALL: 'C.UTF-8', LANG: 'C.UTF-8' };

// The download.
if (!browserOnly) {
    let raw = 0;
    let packed = 0;
    for (const file of fs.readdirSync(site, { recursive: true })) {
        const full = path.join(site, file);
        if (fs.statSync(full).isFile()) {
            const bytes = fs.readFileSync(full);
            raw += bytes.length;
            packed += zlib.gzipSync(bytes, { level: 9 }).length;
        }
    }
    const wasmPacked = zlib.gzipSync(fs.readFileSync(path.join(site, 'torvix.wasm')), { level: 9 }).length;
    console.log(`Site download: ${(raw / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB with gzip -9 ` +
        `(the module ${(wasmPacked / 1e6).toFixed(2)} MB of it, the country table inside)`);
}

// The logs and the contest.
const logs = {};
for (const [name, count] of [['100k', 100000], ['1M', 1000000]]) {
    logs[name] = path.join(work, name + '.edi');
    if (!fs.existsSync(logs[name])) {
        execFileSync(loggen, ['--seed', '1', '-o', logs[name], String(count)]);
    }
}
const contest = path.join(work, 'contest-1000');
if (!fs.existsSync(contest)) {
    execFileSync(contestgen, ['--seed', '1', '--logs', '1000', '--qsos', '1000', '--errors', '10000',
        '--out', contest], { stdio: 'ignore' });
}
const contestFiles = fs.readdirSync(contest).filter((f) => f.endsWith('.edi')).sort()
    .map((f) => path.join(contest, f));

// The core, one thread each.
if (!browserOnly) {
    const torvix = await openTorvix(requireWeb(path.join(site, 'torvix.js')),
        (bytes) => chardet.detect(Buffer.from(bytes)),
        { wasmBinary: fs.readFileSync(path.join(site, 'torvix.wasm')) });
    const timed = (fn) => {
        const start = performance.now();
        fn();
        return performance.now() - start;
    };
    const native = (args) => timed(() => {
        try {
            execFileSync('taskset', ['-c', '0', command, ...args],
                { env, stdio: ['ignore', 'ignore', 'ignore'], maxBuffer: 1 << 30 });
        } catch {
            // a log with errors has a status of its own
        }
    });
    const rules = path.resolve(path.dirname(command), '../../../rules/iaru-r1-vhf.rules');
    const rulesBytes = fs.readFileSync(rules);
    console.log('\nThe core on one thread (median of ' + runs + '): WebAssembly under Node.js, ' +
        'the command under taskset -c 0');
    console.log('| document | log | command | WebAssembly | ratio |\n| --- | --- | ---: | ---: | ---: |');
    const cases = [];
    for (const name of ['100k', '1M']) {
        const bytes = fs.readFileSync(logs[name]);
        cases.push(['check --json', name, ['check', '--json', logs[name]],
            () => torvix.check(logs[name], bytes, { locale: 'C' })]);
        cases.push(['stats --json', name, ['stats', '--json', logs[name]],
            () => torvix.stats(logs[name], bytes, { locale: 'C' })]);
    }
    const contestLogs = contestFiles.map((f) => ({ path: f, bytes: fs.readFileSync(f) }));
    cases.push(['contest --json', '1,000 logs', ['contest', '--json', '--rules', rules, contest],
        () => torvix.contest(contestLogs, rules, rulesBytes, '0'.repeat(64), { locale: 'C' })]);
    for (const [what, name, args, ours] of cases) {
        const theirs = [];
        const mine = [];
        for (let i = 0; i < runs; ++i) { // interleaved
            theirs.push(native(args));
            mine.push(timed(ours));
        }
        console.log(`| ${what} | ${name} | ${seconds(median(theirs))} | ${seconds(median(mine))} | ` +
            `${(median(mine) / median(theirs)).toFixed(2)} |`);
    }
}

// The browser.
const server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404).end();
        return;
    }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
        '.json': 'application/json', '.wasm': 'application/wasm' };
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
    protocolTimeout: 600000 });
console.log('\nHeadless Chromium ' + (await browser.version()) + ', median of ' + runs);
console.log('| input | from the choice to the tabs filled | the worker\'s answer | its document parsed | ' +
    'longest wait of the page\'s timer |\n| --- | ---: | ---: | ---: | ---: |');
// A timer of the page's main thread, every 10 ms: its longest wait is the page's longest freeze.
const startTimer = (page) => page.evaluate(() => {
    const ticks = { longest: 0, last: performance.now() };
    window.benchTicks = ticks;
    window.benchTimer = setInterval(() => {
        const now = performance.now();
        ticks.longest = Math.max(ticks.longest, now - ticks.last);
        ticks.last = now;
    }, 10);
});
const stopTimer = (page) => page.evaluate(() => {
    clearInterval(window.benchTimer);
    const ticks = window.benchTicks;
    return Math.max(ticks.longest, performance.now() - ticks.last);
});
try {
    for (const name of ['100k', '1M']) {
        const total = [];
        const core = [];
        const read = [];
        const frozen = [];
        for (let i = 0; i < runs; ++i) {
            const page = await browser.newPage();
            await page.goto(origin + '/index.html');
            await page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
            await startTimer(page);
            await (await page.$('#site-file')).uploadFile(logs[name]);
            await page.waitForSelector('body[data-state="shown"]', { timeout: 600000 });
            frozen.push(await stopTimer(page));
            const t = await page.evaluate(() => window.torvixTimings);
            total.push(t.sinceDrop);
            core.push(t.core); // a page reading in its main thread has none
            read.push(t.read);
            await page.close();
        }
        const answered = core.every((t) => typeof t === 'number') ? seconds(median(core)) : '–';
        console.log(`| ${name} QSOs | ${seconds(median(total))} | ${answered} | ${seconds(median(read))} | ` +
            `${seconds(median(frozen))} |`);
    }
    const total = [];
    const frozen = [];
    for (let i = 0; i < runs; ++i) {
        const page = await browser.newPage();
        await page.goto(origin + '/concours.html');
        await page.waitForSelector('body[data-state="waiting"]', { timeout: 60000 });
        await startTimer(page);
        const started = Date.now();
        await (await page.$('#site-folder')).uploadFile(contest);
        await page.waitForSelector('body[data-state="ready"]', { timeout: 600000 });
        total.push(Date.now() - started);
        frozen.push(await stopTimer(page));
        await page.close();
    }
    console.log(`| a contest of 1,000 logs | ${seconds(median(total))} | | | ${seconds(median(frozen))} |`);
} finally {
    await browser.close();
    server.close();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The hostile logs of tests/data/hostile on the web edition's pages, for browser-test.mjs: each
// chosen on the log page, then the folder adjudicated on the contest page. What each shows, and
// that nothing it carries became an element or ran, is said by the folder's shown.js (the window's
// test runs the same); here besides, no dialog opens and the pages break no rule of their
// Content-Security-Policy. Their requests and console errors are watched by openPage.
import fs from 'node:fs';
import path from 'node:path';

/**
 * @param {object} site
 * @param {(name: string) => Promise<import('puppeteer-core').Page>} site.openPage
 * @param {string} site.folder the folder of the hostile logs
 * @param {string[]} site.failures where failures are said
 */
export async function checkHostileLogs({ openPage, folder, failures }) {
    const check = fs.readFileSync(path.join(folder, 'shown.js'), 'utf8');
    const logs = fs.readdirSync(folder).filter((name) => name.endsWith('.edi')).sort();
    if (logs.length === 0) {
        failures.push('hostile logs: none in ' + folder);
        return;
    }
    const watch = async (name) => {
        const page = await openPage(name);
        const dialogs = [];
        page.on('dialog', (dialog) => {
            dialogs.push(dialog.type() + ' ' + dialog.message());
            dialog.dismiss().catch(() => {});
        });
        // Each rule of the policy a page breaks, as the page itself hears of it.
        await page.evaluate(() => {
            window.torvixViolations = [];
            document.addEventListener('securitypolicyviolation', (event) => {
                window.torvixViolations.push(event.violatedDirective + ' ' + event.blockedURI);
            });
        });
        const said = async (what) => {
            // As an expression of its own: the page's policy admits no eval.
            const kind = name === 'concours.html' ? 'concours' : 'journal';
            const problems = await page.evaluate('(' + check + ')(' + JSON.stringify(kind) + ', ' +
                JSON.stringify(what) + ')');
            const violations = await page.evaluate(() => window.torvixViolations.splice(0));
            for (const problem of [...problems, ...violations.map((v) => 'policy broken: ' + v),
                ...dialogs.splice(0).map((d) => 'a dialog: ' + d)]) {
                failures.push('hostile ' + what + ': ' + problem);
            }
        };
        return { page, said };
    };

    const journal = await watch('index.html');
    await journal.page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
    for (const log of logs) {
        await (await journal.page.$('#site-file')).uploadFile(path.join(folder, log));
        await journal.page.waitForFunction((n) => document.body.dataset.state === 'shown' &&
            document.getElementById('log-file').textContent === n, { timeout: 60000 }, log);
        await journal.said(log);
    }

    const contest = await watch('concours.html');
    await contest.page.waitForSelector('body[data-state="waiting"]', { timeout: 60000 });
    await (await contest.page.$('#site-folder')).uploadFile(folder);
    await contest.page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
    await contest.said('folder');
    console.log('hostile logs: ' + logs.length + ' on the log page, their folder on the contest page');
}

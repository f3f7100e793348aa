// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's log page: a log dropped on the page or chosen (one file, or several: one
// station's bands) is read by the WebAssembly core in the site's worker (worker.js, through
// core.js), so that the page stays responsive meanwhile, and shown in the map page's three tabs by
// the window's own modules (../map/). Nothing leaves the browser: the files are read here, and
// the only requests are for the site's own files. The map and the plots are saved as PNG and the
// DX lists copied by the browser itself, where the window's page hands them to the window. The
// check tab's chooser has the worker make the log's document again under other shipped rules.
import { fillCheck, setUpRulesChoice } from './map/check.js';
import { LAND_FILE, get, openDocument, readLand, validateDocument } from './map/data.js';
import { $ } from './map/dom.js';
import { bestDxLines, directionDxLines, fileName, mapImage, plotImage } from './map/export.js';
import { text } from './map/format.js';
import { createTabs, followSize, setFreeFraction, setUpFullScreen } from './map/layout.js';
import { boxSize, createLocatorMap, hideTooltip, showMessage } from './map/locatormap.js';
import { createPlots, fillStatistics } from './map/statistics.js';

function fillSummary(data) {
    $('station-call').textContent = data ? data.call : '';
    $('station-locator').textContent = data ? data.station.locator : '';
    $('log-file').textContent = data ? data.file : '';
    $('log-file').title = data ? text(data.file) : '';
}

function status(message) {
    $('site-status').textContent = message;
}

// An image of export.js offered for download, from a blob of its bytes.
function offer(item) {
    const bytes = Uint8Array.from(atob(item.data), (c) => c.charCodeAt(0));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = item.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The exports of the map page, done here. `current()` gives the document shown, or null.
function setUpSiteExports(current) {
    $('map-export').addEventListener('click', () => {
        const svg = $('map');
        const kind = svg.dataset.kind === 'azimuthal' ? 'carte-azimutale' : 'carte-des-locators';
        offer(mapImage(svg, fileName(current(), kind + '.png')));
    });
    for (const button of document.querySelectorAll('button.plot-export')) {
        button.addEventListener('click', () => {
            const box = $(button.dataset.plot);
            const canvas = box.localName === 'canvas' ? box : box.querySelector('canvas');
            if (canvas && current()) {
                const caption = button.closest('figure').querySelector('figcaption').textContent;
                offer(plotImage(canvas, caption, fileName(current(), button.dataset.plot + '.png')));
            }
        });
    }
    const copy = (id, lines) => $(id).addEventListener('click', () => {
        const data = current();
        if (data) {
            navigator.clipboard.writeText(lines(data).join('\n') + '\n').then(
                () => status('Copié dans le presse-papiers.'),
                (error) => status('La copie a échoué : ' + error.message));
        }
    });
    copy('copy-best-dx', bestDxLines);
    copy('copy-direction-dx', directionDxLines);
}

function start() {
    const map = createLocatorMap();
    const plots = createPlots();
    const tabs = createTabs((name) => {
        if (name === 'stats') {
            plots.draw();
        } else if (name === 'map') {
            map.requestRedraw();
        }
    });
    // {name, bytes, data}: the files of the last choice, each read once; their bytes kept to judge
    // a log again by other rules
    const logs = [];
    const shownIndex = { value: 0 }; // the log of the list shown
    const shown = { data: null }; // the loaded document shown, for the exports
    followSize(boxSize, (size) => {
        map.fitSize(size);
        plots.resize(!$('pane-stats').hidden);
    });
    setUpFullScreen();
    setUpSiteExports(() => shown.data);
    setFreeFraction(1); // no window's controls below: the page takes the whole view

    // `stay`: the log shown, judged again, stays on the tab the user chose from.
    function show(data, stay = false) {
        const loaded = data.loaded === true ? data : null;
        hideTooltip();
        if (!stay) {
            tabs.select('map');
            for (const pane of document.querySelectorAll('.pane')) {
                pane.scrollTop = 0;
                pane.scrollLeft = 0;
            }
        }
        fillSummary(loaded);
        shown.data = loaded;
        map.show(data);
        fillCheck(loaded);
        const statistics = loaded ? loaded.statistics : null;
        fillStatistics(statistics);
        plots.set(statistics, loaded ? loaded.squareTimes : []);
        $('load-error').hidden = true;
        document.body.dataset.state = loaded ? 'shown' : 'empty';
    }

    function showLoadError() {
        show({ loaded: false });
        showMessage('');
        $('load-error').hidden = false;
        document.body.dataset.state = 'error';
    }

    const core = torvixCore();
    const ready = (async () => {
        const [, land] = await Promise.all([core.ready, get(LAND_FILE, 'json').catch(() => null)]);
        map.setLand(land ? readLand(land, topojson.feature) : []);
    })();

    // Shows the log of the list at `index`: its document, or `judged`, the same log judged again
    // by other rules (not kept: the log shows as its naming rules judge it when picked again).
    function showLog(index, judged = null) {
        const started = performance.now();
        shownIndex.value = index;
        const log = logs[index];
        let data = log.data;
        let problems;
        if (judged) { // a document of its own, checked and opened once
            data = judged;
            problems = validateDocument(data);
            if (problems.length === 0) {
                openDocument(data);
            }
        } else {
            if (!log.problems) { // checked and opened once, when first shown
                log.problems = validateDocument(log.data);
                if (log.problems.length === 0) {
                    openDocument(log.data);
                }
            }
            problems = log.problems;
        }
        if (problems.length > 0) {
            console.error(log.name + ': ' + problems.join('; '));
            showLoadError();
        } else {
            show(data, judged !== null);
        }
        window.torvixTimings = { shown: performance.now() - started };
    }

    let choices = 0; // the choices made, the last one the only one shown
    // Reads the files chosen or dropped, then shows the first; several make a list to pick from.
    async function read(files) {
        if (files.length === 0) {
            return;
        }
        const choice = ++choices;
        const dropped = performance.now();
        document.body.dataset.state = 'loading';
        status(files.length === 1 ? 'Lecture du journal…' : 'Lecture des ' + files.length + ' journaux…');
        try {
            await ready;
            const contents = await Promise.all([...files].map((file) => file.arrayBuffer()));
            // One after the other: the worker holds one log's memory at a time.
            const loaded = [];
            let answered = 0;
            for (let i = 0; i < contents.length; ++i) {
                const name = files[i].name;
                if (contents.length > 1) {
                    status('Lecture des ' + contents.length + ' journaux… (' + (i + 1) + '/' + contents.length + ')');
                }
                // Copied to the worker, not transferred: the bytes stay to judge the log again.
                const answer = await core.request({ kind: 'map', name, bytes: contents[i],
                    locale: navigator.language });
                if (choice !== choices) {
                    return; // a later choice is being read: this one is dropped
                }
                answered = performance.now();
                loaded.push({ name, bytes: contents[i], data: JSON.parse(answer.text) });
            }
            logs.splice(0, logs.length, ...loaded);
            const chooser = $('site-logs');
            chooser.replaceChildren(...logs.map(({ name }, i) => {
                const option = document.createElement('option');
                option.value = String(i);
                option.textContent = name;
                return option;
            }));
            const readAt = performance.now();
            // The status painted before the tabs are filled, which takes the page a while too.
            status('Affichage du journal…');
            await new Promise((resolve) => setTimeout(resolve, 0));
            if (choice !== choices) {
                return;
            }
            $('site-logs-box').hidden = logs.length < 2;
            showLog(0);
            window.torvixTimings.read = readAt - dropped;
            window.torvixTimings.core = answered - dropped;
            window.torvixTimings.sinceDrop = performance.now() - dropped;
            status('');
        } catch (error) {
            if (choice !== choices) {
                return;
            }
            console.error(error);
            status('Le journal n’a pas pu être lu : ' + error.message);
            showLoadError();
        }
    }

    // The log shown, made again by the worker under the rules chosen, for as long as it is shown:
    // a log picked in the list or read again is judged by the rules naming it.
    setUpRulesChoice(async (rules) => {
        const choice = choices;
        const index = shownIndex.value;
        const log = logs[index];
        status('Nouveau contrôle du journal…');
        try {
            const answer = await core.request({ kind: 'map', name: log.name, bytes: log.bytes,
                locale: navigator.language, rules });
            if (choice !== choices || logs[index] !== log) {
                return; // other files were chosen meanwhile
            }
            showLog(index, JSON.parse(answer.text));
            status('');
        } catch (error) {
            console.error(error);
            status('Le journal n’a pas pu être contrôlé à nouveau : ' + error.message);
            if (choice === choices && logs[index] === log) {
                showLog(index, shown.data); // the chooser back to the rules shown
            }
        }
    });

    $('site-file').addEventListener('change', (event) => {
        // The input emptied, so that choosing the same file again reads it again.
        const files = [...event.target.files];
        event.target.value = '';
        read(files);
    });
    $('site-logs').addEventListener('change', (event) => showLog(Number(event.target.value)));
    // A file dropped anywhere on the page is read, never opened by the browser.
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        read(event.dataTransfer.files);
    });

    map.show(null);
    ready.then(() => {
        document.body.dataset.state = 'ready';
    }, (error) => {
        console.error(error);
        status('Le module de calcul n’a pas pu être chargé : ' + error.message);
    });
}

if (window.self === window.top) {
    start();
}

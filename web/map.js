// SPDX-License-Identifier: GPL-3.0-or-later
// The map page's entry: reads the last load's data from the program and shows it in three tabs:
// the locator map over the land outlines (map/locatormap.js), the log's statistics with their
// plots (map/statistics.js), and the check (map/check.js). Every figure comes from the data
// (map/data.js checks its shape); the page only works out how to show it. The logs of several
// bands of one station come in one document, shown a band at a time or as their table
// (map/bands.js). The window calls torvixRefresh() after each load and torvixLayout(fraction)
// when the free height changes; it takes what the page hands it (map/export.js) with
// torvixTake(number).
/* global topojson */
import { ALL_BANDS, bandOf, createBandChoice, fillBands, isStationDocument } from './map/bands.js';
import { fillCheck, setUpLevels, setUpRulesChoice } from './map/check.js';
import { DATA_FILE, LAND_FILE, get, openDocument, readLand, validateDocument } from './map/data.js';
import { $ } from './map/dom.js';
import { handToWindow, setUpExports } from './map/export.js';
import { counted, isNumber, text } from './map/format.js';
import { createTabs, followSize, setFreeFraction, setUpFullScreen } from './map/layout.js';
import { boxSize, createLocatorMap, hideTooltip, showMessage } from './map/locatormap.js';
import { createPlots, fillStatistics } from './map/statistics.js';

function fillSummary(data) {
    $('station-call').textContent = data ? data.call : '';
    $('station-locator').textContent = data ? data.station.locator : '';
    $('log-file').textContent = data ? data.file : '';
    $('log-file').title = data ? text(data.file) : '';
    $('adif-export').hidden = !data;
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
    const shown = { data: null }; // the loaded document shown, for the exports
    const station = { data: null }; // the document of several bands, when one is loaded
    // The window's panels follow the band the user chooses.
    const bandChoice = createBandChoice((choice) => {
        showBand(choice, null);
        handToWindow({ kind: 'band', name: '', data: choice });
    });
    let landSet = null; // settled once the land's outlines are set (or are missing)
    const requests = {
        requesting: false, // a data request is on its way
        again: false, // a load came since it left: its answer is already old
        // The last answer: from the request to the document parsed, and its check and opening.
        arrival: { received: null, opened: null },
        judgedAgain: false, // the last load is the log shown, judged again by other rules
    };

    // Shows a document that passed validateDocument; `asked` is when it was asked for. `stay`:
    // the log shown, judged again, stays on the tab and at the place the user chose from.
    function show(data, asked, stay = false) {
        station.data = isStationDocument(data) ? data : null;
        bandChoice.set(station.data);
        if (station.data) {
            showBand(bandChoice.value, asked);
        } else {
            showLog(data, asked, stay);
        }
    }

    // One band of the station, as a load of its file alone shows it, or the station's table.
    function showBand(choice, asked) {
        const band = bandOf(station.data, choice);
        if (band) {
            showLog(band, asked);
            document.body.dataset.band = choice;
            return;
        }
        showLog({ loaded: false }, asked);
        fillBands(station.data);
        $('stats-none').hidden = true;
        $('station-call').textContent = station.data.call;
        $('log-file').textContent = counted(station.data.bands.length, 'journal', 'journaux');
        showMessage('Choisissez une bande pour voir ses QSO sur la carte.');
        tabs.select('stats');
        document.body.dataset.band = ALL_BANDS;
        document.body.dataset.state = 'shown';
    }

    function showLog(data, asked, stay = false) {
        const started = performance.now();
        const loaded = data.loaded === true ? data : null;
        hideTooltip();
        // A new log opens on the map, at the top of every pane, framed on the log.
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
        const mapDrawn = performance.now();
        // Only a log loaded alone is judged again: the window loads a station's bands together.
        fillCheck(loaded, !station.data);
        const statistics = loaded ? loaded.statistics : null;
        fillStatistics(statistics);
        plots.set(statistics, loaded ? loaded.squareTimes : []);
        fillBands(null);
        $('load-error').hidden = true;
        const done = performance.now();
        // How long the page took, for the program's tests and benchmark: the map, the rest, and
        // everything from the data's request on (its transfer and reading included), of which the
        // document received and parsed, then checked and opened.
        window.torvixTimings = { map: mapDrawn - started, rest: done - mapDrawn,
                                 total: done - started,
                                 sinceRequest: isNumber(asked) ? done - asked : null,
                                 ...(isNumber(asked) ? requests.arrival : {}) };
        document.body.dataset.state = loaded ? 'shown' : 'empty';
        delete document.body.dataset.band;
    }

    function showLoadError() {
        show({ loaded: false });
        showMessage('');
        $('load-error').hidden = false;
        document.body.dataset.state = 'error';
    }

    // One data request at a time: loads that come while one is on its way are shown by a single
    // request made when it ends. `kind` 'again': the log shown, judged again.
    function refresh(kind) {
        requests.judgedAgain = kind === 'again';
        if (requests.requesting) {
            requests.again = true;
            return;
        }
        requests.requesting = true;
        requests.again = false;
        const stay = requests.judgedAgain;
        const done = () => {
            requests.requesting = false;
            if (requests.again) {
                refresh(requests.judgedAgain ? 'again' : 'load');
            }
        };
        const asked = performance.now();
        // The log is shown over the land: a first request, sent with the land's, waits for it.
        Promise.all([get(DATA_FILE, 'json'), landSet]).then(([data]) => {
            if (!requests.again) {
                const received = performance.now();
                const problems = validateDocument(data);
                if (problems.length === 0) {
                    openDocument(data);
                    requests.arrival = { received: received - asked,
                                         opened: performance.now() - received };
                    show(data, asked, stay);
                } else {
                    console.error(DATA_FILE + ': ' + problems.join('; '));
                    showLoadError();
                }
            }
            done();
        }, () => {
            if (!requests.again) {
                showLoadError();
            }
            done();
        });
    }

    // The panes follow the view's size: the map keeps where it looks, the plots are drawn again
    // at their new width.
    followSize(boxSize, (size) => {
        map.fitSize(size);
        plots.resize(!$('pane-stats').hidden);
    });
    setUpFullScreen();
    setUpLevels();
    setUpExports(() => shown.data);
    // The window judges the log again by the rules chosen, and the page shows its new document.
    setUpRulesChoice((name) => handToWindow({ kind: 'rules', name: '', data: name }));

    // The program calls these: after each load while the page shows, and when the part of the
    // view left to the page changes.
    window.torvixRefresh = refresh;
    window.torvixLayout = setFreeFraction;

    // A page brought back from the browser's history asks again for the current log.
    window.addEventListener('pageshow', (event) => {
        if (event.persisted) {
            refresh('load');
        }
    });

    landSet = get(LAND_FILE, 'json').then((topology) => {
        map.setLand(readLand(topology, topojson.feature));
    }, () => {
        map.setLand([]); // the grid and the QSOs still show without the coast lines
    });
    // An empty map at once, then the land and the log, asked for together: the program makes the
    // log's document while the land comes and is read.
    map.show(null);
    refresh('load');
}

// The page never runs inside a frame: a page that frames it gets neither the log nor a map.
// (The program refuses such frames already; this holds should one get through.)
if (window.self === window.top) {
    start();
}

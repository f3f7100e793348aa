// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's contest page: the logs of a folder chosen here are adjudicated by the
// WebAssembly core in the site's worker (worker.js, through core.js), under shipped rules picked from the list or a rules file chosen,
// and the contest report (report.js, the same page as `contest --html` writes) is built from the
// document. Nothing leaves the page, nothing is stored unless the report is saved.
(function () {
    'use strict';

    var decoder = new TextDecoder();
    var core = torvixCore();
    var byId = function (id) { return document.getElementById(id); };
    var report = byId('report-body').cloneNode(true); // the report's empty tables, for each run
    var lastDocument = null;

    function status(message) {
        byId('site-status').textContent = message;
    }

    function fetchBytes(url) {
        return fetch(url).then(function (response) {
            if (!response.ok) {
                throw new Error(url + ' : ' + response.status);
            }
            return response.arrayBuffer();
        }).then(function (buffer) { return new Uint8Array(buffer); });
    }

    var ready = Promise.all([
        core.ready,
        fetch('rules/list.json').then(function (r) { return r.json(); }),
    ]).then(function (loaded) {
        var select = byId('site-rules');
        loaded[1].forEach(function (name) {
            var option = document.createElement('option');
            option.value = name;
            option.textContent = name;
            select.append(option);
        });
        var file = document.createElement('option');
        file.value = '';
        file.textContent = 'un fichier de règles…';
        select.append(file);
    });

    // The rules chosen: {path, bytes}.
    function chosenRules() {
        var name = byId('site-rules').value;
        if (name !== '') {
            var path = 'rules/' + name + '.rules';
            return fetchBytes(path).then(function (bytes) { return { path: path, bytes: bytes }; });
        }
        var file = byId('site-rules-file').files[0];
        if (!file) {
            return Promise.reject(new Error('choisissez un fichier de règles'));
        }
        return file.arrayBuffer().then(function (buffer) {
            return { path: file.name, bytes: new Uint8Array(buffer) };
        });
    }

    // Builds the report from the contest's document, as index.html of `contest --html` does.
    function showReport(verdicts, contest) {
        var fresh = report.cloneNode(true);
        byId('report-body').replaceWith(fresh);
        // report.js reads the page's data block, as in the page `contest --html` writes.
        byId('report-data').textContent = JSON.stringify({ verdicts: verdicts, contest: contest });
        var script = document.createElement('script');
        script.src = 'report.js';
        document.body.append(script);
    }

    function run() {
        var files = Array.prototype.filter.call(byId('site-folder').files, function (file) {
            return file.name.toLowerCase().endsWith('.edi');
        });
        if (files.length === 0) {
            status('Aucun journal .edi dans ce dossier.');
            return;
        }
        var started = performance.now();
        document.body.setAttribute('data-state', 'loading');
        status('Dépouillement de ' + files.length + ' journaux…');
        ready.then(function () {
            return Promise.all([chosenRules(), Promise.all(files.map(function (file) {
                return file.arrayBuffer();
            }))]);
        }).then(function (read) {
            var rules = read[0];
            var logs = read[1].map(function (buffer, i) {
                return { path: files[i].webkitRelativePath || files[i].name, bytes: buffer };
            });
            // The files' bytes go to the worker, not copied (each array holds its whole buffer).
            var rulesBytes = rules.bytes.buffer;
            return core.request({ kind: 'contest', logs: logs, rulesPath: rules.path,
                rulesBytes: rulesBytes, locale: navigator.language }, read[1].concat([rulesBytes]));
        }).then(function (result) {
            if (result.failure) {
                throw new Error(result.failure);
            }
            lastDocument = new Uint8Array(result.json);
            var adjudicated = performance.now();
            showReport(JSON.parse(decoder.decode(result.verdicts)),
                JSON.parse(decoder.decode(lastDocument)));
            byId('site-save').hidden = false;
            status('');
            window.torvixTimings = { adjudicated: adjudicated - started };
        }).catch(function (error) {
            console.error(error);
            status('Le concours n’a pas pu être dépouillé : ' + error.message);
            document.body.setAttribute('data-state', 'failed');
        });
    }

    // The document saved where the user says, as `contest --json` writes it.
    function save() {
        if (!lastDocument) {
            return;
        }
        var link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([lastDocument], { type: 'application/json' }));
        link.download = 'concours.json';
        link.click();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    }

    byId('site-folder').addEventListener('change', run);
    byId('site-rules').addEventListener('change', function () {
        byId('site-rules-file').hidden = byId('site-rules').value !== '';
    });
    byId('site-rules-file').addEventListener('change', function () {
        if (byId('site-folder').files.length > 0) {
            run();
        }
    });
    byId('site-save').addEventListener('click', save);
    ready.then(function () {
        document.body.setAttribute('data-state', 'waiting');
    }, function (error) {
        status('Le module de calcul n’a pas pu être chargé : ' + error.message);
    });
}());

// SPDX-License-Identifier: GPL-3.0-or-later
// The contest report's page: builds its tables from the page's data block, {verdicts, contest}.
// Every text of the data goes in through textContent, never as markup: the calls and files come
// from the logs.
(function () {
    'use strict';

    // The block as JSON reads it; null when it is missing or malformed.
    function readData() {
        var block = document.getElementById('report-data');
        try {
            return block ? JSON.parse(block.textContent) : null;
        } catch {
            return null;
        }
    }
    var DATA = readData() || {};

    // The verdicts' French labels and the order of the counts, as the program gives them from the
    // reports' own table: {code, label (one QSO), countLabel (a count)}.
    var VERDICTS = {};
    var COUNT_LABELS = {};
    var KINDS = [];
    (Array.isArray(DATA.verdicts) ? DATA.verdicts : []).forEach(function (v) {
        VERDICTS[v.code] = v.label;
        COUNT_LABELS[v.code] = v.countLabel;
        KINDS.push(v.code);
    });
    var STATUSES = {
        'kept': 'retenu',
        'checklog': 'retenu comme journal de contrôle',
        'replaced': 'remplacé par un autre envoi',
        'same-content': 'même contenu qu’un autre envoi',
        'unreadable': 'illisible',
        'not-edi': 'pas un journal EDI',
        'no-band': 'bande inconnue',
        'loop': 'boucle de liens symboliques'
    };
    var MONTHS = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août',
        'septembre', 'octobre', 'novembre', 'décembre'];
    // Above this many UBN lines in a band, building every list at once would stall the page.
    var MAX_OPEN_ALL = 20000;
    var integerFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });
    var percentFormat = new Intl.NumberFormat('fr-FR',
        { minimumFractionDigits: 2, maximumFractionDigits: 2 });

    function element(tag, className, text) {
        var node = document.createElement(tag);
        if (className) {
            node.className = className;
        }
        if (text !== undefined && text !== null) {
            node.textContent = String(text);
        }
        return node;
    }

    function textOf(value) {
        return value === undefined || value === null ? '' : String(value);
    }

    function integer(value) {
        return typeof value === 'number' ? integerFormat.format(value) : '';
    }

    function percent(value) {
        return typeof value === 'number' ? percentFormat.format(value) + '\u00a0%' : '';
    }

    // "1 journal", "2 journaux": a count and its noun, singular for 0 and 1 as French has it.
    function counted(count, singular, plural) {
        return integer(count) + ' ' + ((count || 0) > 1 ? plural : singular);
    }

    // "20260502" as "2 mai 2026"; any other text as it is.
    function dateText(value) {
        var match = /^(\d{4})(\d{2})(\d{2})$/.exec(textOf(value));
        if (!match || +match[2] < 1 || +match[2] > 12) {
            return textOf(value);
        }
        return String(+match[3]) + ' ' + MONTHS[+match[2] - 1] + ' ' + match[1];
    }

    // "20260502 1503" as "02/05/2026 15:03"; any other text as it is.
    function timeText(value) {
        var match = /^(\d{4})(\d{2})(\d{2}) (\d{2})(\d{2})$/.exec(textOf(value));
        if (!match) {
            return textOf(value);
        }
        return match[3] + '/' + match[2] + '/' + match[1] + ' ' + match[4] + ':' + match[5];
    }

    function cell(row, text, className) {
        var td = element('td', className, text);
        row.appendChild(td);
        return td;
    }

    // A number's cell: shown the French way, sorted by its value.
    function numberCell(row, value, shown, className) {
        var td = cell(row, shown, 'number' + (className ? ' ' + className : ''));
        td.setAttribute('data-sort', typeof value === 'number' ? String(value) : '');
        return td;
    }

    function headerRow(table, titles) {
        var row = element('tr');
        titles.forEach(function (title) {
            var th = element('th', title.number ? 'number' : '', title.text);
            if (title.number) {
                th.setAttribute('data-sort-method', 'number');
            }
            if (title.noSort) {
                th.setAttribute('data-sort-method', 'none');
            }
            row.appendChild(th);
        });
        table.tHead.appendChild(row);
    }

    function newTable(className, id) {
        var table = element('table', className);
        if (id) {
            table.id = id;
        }
        table.appendChild(element('thead'));
        table.appendChild(element('tbody'));
        return table;
    }

    function makeSortable(table) {
        if (typeof Tablesort === 'function' && table.tBodies[0].rows.length > 0) {
            new Tablesort(table);
        }
    }

    function bandTitle(band) {
        return textOf(band.band) + ' — ' + dateText(band.date);
    }

    function stationId(bandIndex, stationIndex) {
        return 'station-' + bandIndex + '-' + stationIndex;
    }

    function fillRules(rules) {
        var list = document.getElementById('rules-list');
        function item(term, value) {
            list.appendChild(element('dt', '', term));
            list.appendChild(element('dd', '', value));
        }
        item('Concours', textOf(rules.name));
        item('Fichier du règlement', textOf(rules.file));
        if (typeof rules.sha256 === 'string') {
            item('Empreinte SHA-256 du règlement', rules.sha256);
        }
        if (typeof rules.toleranceMinutes === 'number') {
            item('Tolérance sur l’heure',
                integer(rules.toleranceMinutes) +
                (rules.toleranceMinutes === 1 ? ' minute' : ' minutes'));
        }
        if (rules.name) {
            document.getElementById('title').textContent = rules.name;
            document.title = 'Rapport — ' + rules.name;
        }
    }

    function fillInputs(inputs) {
        var table = document.getElementById('inputs-table');
        var body = table.tBodies[0];
        inputs.forEach(function (input) {
            var row = element('tr', 'status-' + textOf(input.status));
            cell(row, input.file, 'file');
            cell(row, input.call, 'call');
            cell(row, input.band);
            cell(row, dateText(input.date)).setAttribute('data-sort', textOf(input.date));
            cell(row, STATUSES[input.status] || textOf(input.status), 'status');
            cell(row, input.reason);
            cell(row, input.kept, 'file');
            body.appendChild(row);
        });
        makeSortable(table);
        // The list opens by itself when a file was left out for a fault.
        var kept = 0, resubmitted = 0, faulty = 0;
        inputs.forEach(function (input) {
            if (input.status === 'kept' || input.status === 'checklog') {
                ++kept;
            } else if (input.status === 'replaced' || input.status === 'same-content') {
                ++resubmitted;
            } else {
                ++faulty;
            }
        });
        document.getElementById('inputs-summary').textContent =
            integer(inputs.length) + (inputs.length > 1 ? ' fichiers lus : ' : ' fichier lu : ') +
            integer(kept) + (kept > 1 ? ' retenus, ' : ' retenu, ') + integer(resubmitted) +
            (resubmitted > 1 ? ' remplacés ou en double, ' : ' remplacé ou en double, ') +
            integer(faulty) + (faulty > 1 ? ' écartés pour une erreur' : ' écarté pour une erreur') +
            '.';
        document.getElementById('inputs-box').open = faulty > 0;
    }

    function resultsTable(band, bandIndex) {
        var results = band.results || [];
        var withMultipliers = results.some(function (r) { return r.multipliers > 0; });
        var table = newTable('sortable results', 'results-' + bandIndex);
        var titles = [
            { text: 'Place', number: true }, { text: 'Indicatif' }, { text: 'Section' },
            { text: 'QSO déclarés', number: true }, { text: 'Points déclarés', number: true },
            { text: 'QSO contrôlés', number: true }, { text: 'Points contrôlés', number: true }];
        if (withMultipliers) {
            titles.push({ text: 'Multiplicateurs', number: true });
        }
        titles.push({ text: 'Perte', number: true });
        headerRow(table, titles);
        var stations = band.stations || [];
        var body = table.tBodies[0];
        results.forEach(function (result, index) {
            var row = element('tr', result.checklog ? 'checklog' : '');
            if (result.checklog) {
                numberCell(row, null, '—', 'position');
            } else {
                numberCell(row, result.position, integer(result.position), 'position');
            }
            var callCell = cell(row, '', 'call');
            // The stations come in the order of the results.
            if (stations[index] && textOf(stations[index].file) === textOf(result.file)) {
                var link = element('a', '', result.call);
                link.href = '#' + stationId(bandIndex, index);
                callCell.appendChild(link);
            } else {
                callCell.textContent = textOf(result.call);
            }
            cell(row, sectionText(result) + (result.checklog ? ' (journal de contrôle)' : ''),
                'section');
            numberCell(row, result.claimedQsos, integer(result.claimedQsos), 'claimed-qsos');
            numberCell(row, result.claimedScore, integer(result.claimedScore), 'claimed-score');
            numberCell(row, result.checkedQsos, integer(result.checkedQsos), 'checked-qsos');
            numberCell(row, result.checkedScore, integer(result.checkedScore), 'checked-score');
            if (withMultipliers) {
                numberCell(row, result.multipliers, integer(result.multipliers), 'multipliers');
            }
            numberCell(row, result.lostPercent, percent(result.lostPercent), 'lost');
            body.appendChild(row);
        });
        makeSortable(table);
        return table;
    }

    // The section as understood, else PSect as written: every block of the ranking is named.
    function sectionText(result) {
        if (result.section) {
            return textOf(result.section);
        }
        var written = textOf(result.psect).trim();
        return written ? 'inconnue : ' + written : 'sans section';
    }

    // Each ranked station's longest confirmed QSO, as the document lists them.
    function odxTable(band, bandIndex) {
        var table = newTable('sortable odx', 'odx-' + bandIndex);
        headerRow(table, [
            { text: 'Indicatif' }, { text: 'Locator' }, { text: 'km', number: true },
            { text: 'Station contactée' }, { text: 'Son locator' }, { text: 'Heure' },
            { text: 'Ligne', number: true }]);
        var body = table.tBodies[0];
        (band.odx || []).forEach(function (odx) {
            var row = element('tr');
            cell(row, odx.call, 'call');
            cell(row, odx.locator);
            numberCell(row, odx.km, integer(odx.km), 'km');
            cell(row, odx.other, 'call');
            cell(row, odx.otherLocator);
            cell(row, timeText(odx.time)).setAttribute('data-sort', textOf(odx.time));
            numberCell(row, odx.line, integer(odx.line));
            body.appendChild(row);
        });
        makeSortable(table);
        return table;
    }

    // "3 absents, 2 erronés, 1 unique": the station's counts other than confirmed, in short.
    function tallyText(counts) {
        if (!counts) {
            return '';
        }
        var busted = (counts['busted-call'] || 0) + (counts['busted-locator'] || 0) +
            (counts['busted-serial'] || 0) + (counts['busted-report'] || 0);
        var counted = function (kind) {
            var n = counts[kind] || 0;
            return integer(n) + ' ' + (n > 1 ? COUNT_LABELS[kind] : VERDICTS[kind]);
        };
        var parts = [counted('confirmed')];
        if (busted) {
            parts.push(integer(busted) + (busted > 1 ? ' erronés' : ' erroné'));
        }
        ['not-in-log', 'unique', 'duplicate'].forEach(function (kind) {
            if (counts[kind]) {
                parts.push(counted(kind));
            }
        });
        return parts.join(', ');
    }

    function stationCounts(counts) {
        var box = element('div', 'station-counts');
        var list = element('dl');
        KINDS.forEach(function (kind) {
            list.appendChild(element('dt', '', VERDICTS[kind]));
            list.appendChild(element('dd', 'count-' + kind, integer((counts || {})[kind] || 0)));
        });
        box.appendChild(list);
        return box;
    }

    // The last part of a path, the whole path in its tooltip.
    function fileCell(row, path) {
        var text = textOf(path);
        var td = cell(row, text.slice(text.lastIndexOf('/') + 1), 'file-name');
        td.title = text;
        return td;
    }

    function ubnTable(qsos) {
        var table = newTable('sortable ubn');
        // Two rows of headings: whose side, then the columns, which sort.
        var sides = element('tr', 'sides');
        var mine = element('th', '', 'Dans ce journal');
        mine.colSpan = 9;
        var theirs = element('th', '', 'Chez l’autre station');
        theirs.colSpan = 7;
        sides.appendChild(mine);
        sides.appendChild(theirs);
        table.tHead.appendChild(sides);
        headerRow(table, [
            { text: 'Ligne', number: true }, { text: 'Heure' }, { text: 'Indicatif' },
            { text: 'Locator' }, { text: 'Verdict' }, { text: 'Points', number: true },
            { text: 'Pénalité', number: true }, { text: 'Noté' }, { text: 'Attendu' },
            { text: 'Fichier' }, { text: 'Ligne', number: true }, { text: 'Heure' },
            { text: 'Indicatif noté' }, { text: 'Locator noté' }, { text: 'Envoyé' },
            { text: 'Reçu' }]);
        var body = table.tBodies[0];
        qsos.forEach(function (qso) {
            var row = element('tr');
            numberCell(row, qso.line, integer(qso.line));
            cell(row, timeText(qso.time)).setAttribute('data-sort', textOf(qso.time));
            cell(row, qso.call, 'call');
            cell(row, qso.locator);
            cell(row, VERDICTS[qso.verdict] || textOf(qso.verdict), 'verdict-' + textOf(qso.verdict));
            numberCell(row, qso.points, integer(qso.points));
            numberCell(row, qso.penalty, integer(qso.penalty));
            cell(row, qso.copied, 'copied');
            cell(row, qso.expected, 'expected');
            var other = qso.other;
            if (other && qso.verdict === 'duplicate') {
                // A duplicate's other side is the earlier QSO of this same log.
                cell(row, 'ce journal : QSO répété', 'file-name').title = textOf(other.file);
            } else if (other) {
                fileCell(row, other.file);
            }
            if (other) {
                numberCell(row, other.line, integer(other.line));
                cell(row, timeText(other.time)).setAttribute('data-sort', textOf(other.time));
                cell(row, other.call, 'call');
                cell(row, other.locator);
                cell(row, (textOf(other.sentRst) + ' ' + textOf(other.sentSerial)).trim());
                cell(row, (textOf(other.receivedRst) + ' ' + textOf(other.receivedSerial)).trim());
            } else {
                for (var i = 0; i < 7; ++i) {
                    cell(row, '');
                }
            }
            body.appendChild(row);
        });
        makeSortable(table);
        return table;
    }

    // The lines of other logs judged not in log against the station, each with its line as written.
    function missingTable(lines) {
        var table = newTable('sortable not-in-this-log');
        headerRow(table, [
            { text: 'Station' }, { text: 'Fichier' }, { text: 'Ligne', number: true },
            { text: 'Heure' }, { text: 'Sa ligne', noSort: true }]);
        var body = table.tBodies[0];
        lines.forEach(function (line) {
            var row = element('tr');
            cell(row, line.call, 'call');
            fileCell(row, line.file);
            numberCell(row, line.line, integer(line.line));
            cell(row, timeText(line.time)).setAttribute('data-sort', textOf(line.time));
            cell(row, line.text, 'line-text');
            body.appendChild(row);
        });
        makeSortable(table);
        return table;
    }

    // "Heure du journal : horloge en avance de 9 minutes…", as the text report says it; null
    // when the result gives no offset (the clock within the tolerance).
    function clockText(result) {
        var minutes = result ? result.clockOffsetMinutes : null;
        if (typeof minutes !== 'number') {
            return null;
        }
        return 'Heure du journal\u00a0: horloge en ' + (minutes > 0 ? 'avance' : 'retard') +
            ' de ' + integer(Math.abs(minutes)) +
            ' minutes sur celles des autres journaux, écart retiré avant le contrôle';
    }

    // The station's part is built when it is first opened: a contest may hold a thousand logs.
    // `result` is its row of the results, for its clock.
    function fillStation(details, station, result) {
        if (details.getAttribute('data-built') === 'yes') {
            return;
        }
        details.setAttribute('data-built', 'yes');
        details.appendChild(element('p', 'file', 'Fichier : ' + textOf(station.file)));
        var clock = clockText(result);
        if (clock) {
            details.appendChild(element('p', 'clock', clock));
        }
        details.appendChild(stationCounts(station.counts));
        var qsos = station.qsos || [];
        var missing = station.notInThisLog || [];
        if (qsos.length === 0 && missing.length === 0) {
            details.appendChild(element('p', 'ubn-empty', 'Aucun QSO à signaler.'));
            return;
        }
        if (missing.length > 0) {
            details.appendChild(element('h4', '', 'Absents de ce journal, tenus par l’autre station'));
            var missingBox = element('div', 'table-box');
            missingBox.appendChild(missingTable(missing));
            details.appendChild(missingBox);
        }
        if (qsos.length === 0) {
            return;
        }
        details.appendChild(element('h4', '', 'QSO non confirmés (liste UBN)'));
        if (qsos.some(function (q) { return q.verdict === 'duplicate' && q.other; })) {
            details.appendChild(element('p', 'hint',
                'Pour un doublon, la partie de droite est le QSO de ce même journal qu’il répète.'));
        }
        var box = element('div', 'table-box');
        box.appendChild(ubnTable(qsos));
        details.appendChild(box);
    }

    // "Tout ouvrir" and "Tout fermer" over `all`, pairs of a station's part and its data: every
    // list at once, to print them.
    function openAllButtons(all) {
        var buttons = element('p', 'station-buttons');
        var openAll = element('button', 'open-all', 'Tout ouvrir');
        var closeAll = element('button', 'close-all', 'Tout fermer');
        openAll.type = closeAll.type = 'button';
        buttons.appendChild(openAll);
        buttons.appendChild(closeAll);
        openAll.addEventListener('click', function () {
            all.forEach(function (pair) {
                fillStation(pair[0], pair[1], pair[2]);
                pair[0].open = true;
            });
        });
        closeAll.addEventListener('click', function () {
            all.forEach(function (pair) {
                pair[0].open = false;
            });
        });
        return buttons;
    }

    // Every station's list of every band, with its data: printed, each list is open.
    var EVERY_STATION = [];

    function stationList(band, bandIndex) {
        var box = element('div', 'stations');
        box.appendChild(element('h4', '', 'Listes UBN des stations'));
        box.appendChild(element('p', 'hint',
            'Uniques, erronés et absents du journal de l’autre station, avec les valeurs des deux ' +
            'côtés. Ouvrir une station pour voir sa liste.'));
        var all = [];
        var lines = (band.stations || []).reduce(function (sum, station) {
            return sum + (station.qsos || []).length;
        }, 0);
        if (lines > MAX_OPEN_ALL) {
            box.appendChild(element('p', 'too-many',
                'Cette bande compte ' + integer(lines) + ' QSO non confirmés, trop pour ouvrir ' +
                'toutes les listes à la fois : ouvrez les stations une à une.'));
        } else {
            box.appendChild(openAllButtons(all));
        }
        var results = band.results || [];
        (band.stations || []).forEach(function (station, index) {
            // The stations come in the order of the results.
            var result = results[index] && textOf(results[index].file) === textOf(station.file) ?
                results[index] : null;
            var details = element('details', 'station');
            details.id = stationId(bandIndex, index);
            var summary = element('summary');
            summary.appendChild(element('span', 'station-call', station.call));
            summary.appendChild(element('span', 'station-tally', tallyText(station.counts)));
            details.appendChild(summary);
            details.addEventListener('toggle', function () {
                if (details.open) {
                    fillStation(details, station, result);
                }
            });
            box.appendChild(details);
            all.push([details, station, result]);
            EVERY_STATION.push([details, station, result]);
        });
        return box;
    }

    function fillBands(bands) {
        var list = document.getElementById('band-list');
        if (bands.length === 0) {
            list.appendChild(element('p', '', 'Aucune bande : aucun journal retenu.'));
        }
        bands.forEach(function (band, bandIndex) {
            var section = element('section', 'band');
            section.id = 'band-' + bandIndex;
            section.appendChild(element('h3', '', bandTitle(band)));
            section.appendChild(element('p', 'band-summary',
                counted(band.logs, 'journal', 'journaux') + ', dont ' +
                counted(band.checklogs, 'journal', 'journaux') + ' de contrôle, hors du classement.'));
            var box = element('div', 'table-box');
            box.appendChild(resultsTable(band, bandIndex));
            section.appendChild(box);
            if ((band.odx || []).length > 0) {
                section.appendChild(element('h4', '', 'ODX : le plus long QSO confirmé de chaque station'));
                var odxBox = element('div', 'table-box');
                odxBox.appendChild(odxTable(band, bandIndex));
                section.appendChild(odxBox);
            }
            section.appendChild(stationList(band, bandIndex));
            list.appendChild(section);
        });
    }

    // Per band, the ranked stations of each country, in the order of the results: a place in
    // the country within each section.
    function fillCountries(bands) {
        var list = document.getElementById('country-list');
        var any = false;
        bands.forEach(function (band, bandIndex) {
            var byCountry = {};
            var order = [];
            (band.results || []).forEach(function (result) {
                if (result.checklog || !result.country) {
                    return;
                }
                if (!byCountry[result.country]) {
                    byCountry[result.country] = { prefix: result.countryPrefix, rows: [] };
                    order.push(result.country);
                }
                byCountry[result.country].rows.push(result);
            });
            if (order.length === 0) {
                return;
            }
            any = true;
            order.sort(function (a, b) { return a.localeCompare(b, 'fr'); });
            var section = element('section', 'country-band');
            section.id = 'countries-' + bandIndex;
            section.appendChild(element('h3', '', bandTitle(band)));
            order.forEach(function (country) {
                var entry = byCountry[country];
                section.appendChild(element('h4', '', country +
                    (entry.prefix ? ' (' + entry.prefix + ')' : '') + ' — ' +
                    counted(entry.rows.length, 'station', 'stations')));
                var table = newTable('sortable country');
                headerRow(table, [
                    { text: 'Place', number: true }, { text: 'Indicatif' }, { text: 'Section' },
                    { text: 'QSO contrôlés', number: true },
                    { text: 'Points contrôlés', number: true }]);
                var places = {};
                entry.rows.forEach(function (result) {
                    var key = sectionText(result);
                    places[key] = (places[key] || 0) + 1;
                    var row = element('tr');
                    numberCell(row, places[key], integer(places[key]), 'position');
                    cell(row, result.call, 'call');
                    cell(row, key, 'section');
                    numberCell(row, result.checkedQsos, integer(result.checkedQsos));
                    numberCell(row, result.checkedScore, integer(result.checkedScore),
                        'checked-score');
                    table.tBodies[0].appendChild(row);
                });
                makeSortable(table);
                var box = element('div', 'table-box');
                box.appendChild(table);
                section.appendChild(box);
            });
            list.appendChild(section);
        });
        if (!any) {
            list.appendChild(element('p', 'hint-empty',
                'Aucun pays connu : la table des pays n’a pas été lue pour ce rapport.'));
        }
    }

    function fillStatistics(statistics) {
        var table = document.getElementById('statistics-table');
        var columns = (statistics.perBand || []).slice();
        var head = table.tHead.rows[0];
        columns.forEach(function (band) {
            head.appendChild(element('th', 'number', bandTitle(band)));
        });
        head.appendChild(element('th', 'number', 'Ensemble'));
        head.appendChild(element('th', 'number', 'Part des QSO'));
        columns.push(statistics);
        var rows = [
            { key: 'logs', text: 'Journaux reçus' },
            { key: 'checklogs', text: 'dont journaux de contrôle' },
            { key: 'qsos', text: 'QSO contrôlés' }];
        KINDS.forEach(function (kind) {
            rows.push({ key: kind, text: VERDICTS[kind], share: true });
        });
        var body = table.tBodies[0];
        rows.forEach(function (line) {
            var row = element('tr', 'statistic-' + line.key);
            row.appendChild(element('th', '', line.text));
            columns.forEach(function (column) {
                numberCell(row, column[line.key], integer(column[line.key]));
            });
            var share = line.share && statistics.qsos > 0 ?
                percent(100 * (statistics[line.key] || 0) / statistics.qsos) : '';
            cell(row, share, 'number');
            body.appendChild(row);
        });
    }

    function overview(data) {
        var bands = data.bands || [];
        var statistics = data.statistics || {};
        document.getElementById('overview').textContent =
            counted((data.inputs || []).length, 'fichier lu', 'fichiers lus') + ', ' +
            counted(statistics.logs, 'journal retenu', 'journaux retenus') + ' dans ' +
            counted(bands.length, 'groupe bande et date', 'groupes bande et date') + ', ' +
            integer(statistics.qsos) + ' QSO contrôlés.';
    }

    // Opens the station named by the address's fragment, as a link of the results table asks.
    function openTarget() {
        var id = decodeURIComponent(location.hash.slice(1));
        var target = id ? document.getElementById(id) : null;
        if (target && target.tagName === 'DETAILS' && !target.open) {
            target.open = true;
            target.scrollIntoView();
        }
    }

    function fail(text) {
        var box = document.getElementById('failure');
        box.textContent = text;
        box.hidden = false;
        document.body.setAttribute('data-state', 'failed');
    }

    var data = DATA.contest;
    if (!data || typeof data !== 'object' || KINDS.length === 0) {
        fail('Les données du rapport manquent ou sont illisibles : écrivez-le de nouveau avec ' +
            'torvix-stats contest --html.');
        return;
    }
    try {
        fillRules(data.rules || {});
        // What the contest's reading warns of (a TDate off, a band outside the rules' period).
        (Array.isArray(data.warnings) ? data.warnings : []).forEach(function (warning) {
            var list = document.getElementById('rules-list');
            list.appendChild(element('dt', '', 'Attention'));
            list.appendChild(element('dd', '', textOf(warning)));
        });
        fillInputs(data.inputs || []);
        fillBands(data.bands || []);
        fillCountries(data.bands || []);
        fillStatistics(data.statistics || {});
        overview(data);
    } catch (error) {
        fail('Les données du rapport sont incomplètes : ' + error.message);
        return;
    }
    // Printed, the report is whole: every UBN list built and open, the layout made to fit a
    // page's width (body.printing in report.css); the lists opened for it close afterwards.
    var openedForPrint = [];
    window.addEventListener('beforeprint', function () {
        document.body.classList.add('printing');
        EVERY_STATION.forEach(function (pair) {
            fillStation(pair[0], pair[1], pair[2]);
            if (!pair[0].open) {
                pair[0].open = true;
                openedForPrint.push(pair[0]);
            }
        });
    });
    window.addEventListener('afterprint', function () {
        document.body.classList.remove('printing');
        openedForPrint.forEach(function (details) {
            details.open = false;
        });
        openedForPrint = [];
    });
    window.addEventListener('hashchange', openTarget);
    openTarget();
    document.body.setAttribute('data-state', 'ready');
}());

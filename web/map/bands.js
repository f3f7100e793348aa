// SPDX-License-Identifier: GPL-3.0-or-later
// The bands of one station's contest loaded together: the band selector, and the station's table
// (each band and their total) as `torvix-stats stats` writes it.
import { $, fillRows } from './dom.js';
import { formatDuration, formatInteger, formatKm } from './format.js';

/** The selector's value for the station's total. */
export const ALL_BANDS = 'all';

/**
 * Whether a document that passed validateDocument holds several bands.
 * @param {import('./data.js').MapDocument|import('./data.js').StationDocument} data
 * @returns {data is import('./data.js').StationDocument}
 */
export const isStationDocument = (data) => data.loaded === true && Array.isArray(data.bands);

/**
 * The band that `choice` names, or null for the total.
 * @param {import('./data.js').StationDocument} station
 * @param {string} choice
 */
export function bandOf(station, choice) {
    return choice === ALL_BANDS ? null : station.bands[Number(choice)] || null;
}

// YYYYMMDD as DD/MM/YYYY.
const shownDay = (day) => day.slice(6, 8) + '/' + day.slice(4, 6) + '/' + day.slice(0, 4);

/**
 * The selector over the summary. `onChoose(choice)` runs when the user picks a band (its index
 * as a string) or ALL_BANDS.
 * @param {(choice: string) => void} onChoose
 */
export function createBandChoice(onChoose) {
    const select = /** @type {HTMLSelectElement} */ ($('band-choice'));
    select.addEventListener('change', () => onChoose(select.value));
    return {
        /**
         * A new load: its bands and the total, the total chosen; none hides the selector.
         * @param {import('./data.js').StationDocument|null} station
         */
        set(station) {
            select.replaceChildren();
            select.hidden = !station;
            if (!station) {
                return;
            }
            const add = (label, value) => {
                const option = document.createElement('option');
                option.textContent = label;
                option.value = value;
                select.appendChild(option);
            };
            station.table.bands.forEach((band, i) => add(band.band || station.bands[i].band || '?',
                                                         String(i)));
            add('Toutes les bandes', ALL_BANDS);
            select.value = ALL_BANDS;
        },
        get value() {
            return select.value;
        },
    };
}

/**
 * @param {import('./data.js').BandRow} row
 * @param {boolean} outOfPeriod whether the table has the column of QSOs out of the period
 */
function rowCells(row, name, outOfPeriod) {
    const best = row.bestDx ? row.bestDx.call + ' ' + row.bestDx.locator + ' ' +
                              formatKm(row.bestDx.km) : '—';
    return [[name], [formatInteger(row.counted), 'number'], [formatInteger(row.duplicates), 'number'],
            [formatInteger(row.invalid), 'number'],
            ...(outOfPeriod ? [[formatInteger(row.outOfPeriod ?? 0), 'number']] : []),
            [formatInteger(row.points), 'number'],
            [row.meanKm === null ? '—' : formatKm(row.meanKm), 'number'],
            [formatInteger(row.squares), 'number'],
            [row.countries === null ? '?' : formatInteger(row.countries), 'number'],
            [formatDuration(row.operatingMinutes), 'number'], [best]];
}

/**
 * The station's total in the statistics pane; none hides it.
 * @param {import('./data.js').StationDocument|null} station
 */
export function fillBands(station) {
    $('bands-total').hidden = !station;
    if (!station) {
        return;
    }
    const { table } = station;
    $('bands-title').textContent = table.station + ', concours du ' + shownDay(table.date) + ' : ' +
        table.bands.length + ' bandes';
    $('bands-qsos').querySelector('td').textContent = formatInteger(table.total.counted);
    $('bands-points').querySelector('td').textContent = formatInteger(table.total.points);
    $('bands-squares').querySelector('td').textContent = formatInteger(table.total.squares);
    // The QSOs out of the rules' period only when a band has some, as torvix-stats writes them.
    const outOfPeriod = (table.total.outOfPeriod ?? 0) !== 0;
    $('bands-out-of-period').hidden = !outOfPeriod;
    fillRows('bands-table', [...table.bands.map((row) => rowCells(row, row.band, outOfPeriod)),
                             rowCells(table.total, 'Total', outOfPeriod)]);
}

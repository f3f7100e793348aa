// SPDX-License-Identifier: GPL-3.0-or-later
// The page's figures, dates and durations as French writes them, and the texts of the data.

const integerFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });
const tenthFormat = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1,
                                                     maximumFractionDigits: 1 });

export const isNumber = Number.isFinite;

// French groups thousands with a narrow no-break space (U+202F), whatever blank the browser's
// own locale data gives: a plain blank would read "1 3 429" as three figures.
const grouped = (written) => written.replace(/\s/g, '\u202f');

/** @param {number} value */
export const formatPlain = (value) => grouped(integerFormat.format(value));
/** @param {number|null|undefined} value */
export const formatInteger = (value) => (isNumber(value) ? formatPlain(value) : '—');
/** @param {number|null|undefined} km */
export const formatKm = (km) => (isNumber(km) ? grouped(tenthFormat.format(km)) + ' km'
                                              : 'distance inconnue');
/** @param {number|null|undefined} degrees */
export const formatBearing = (degrees) => (isNumber(degrees) ? Math.round(degrees) % 360 + '°' : '—');

/**
 * A count with its noun, singular for 0 and 1 as French has it.
 * @param {number} count
 * @param {string} singular
 * @param {string} plural
 */
export const counted = (count, singular, plural) =>
    formatInteger(count) + ' ' + (Math.abs(count) >= 2 ? plural : singular);

export const two = (n) => String(n).padStart(2, '0');

/** @param {number|null|undefined} seconds Unix time */
export function utc(seconds) {
    return isNumber(seconds) ? new Date(seconds * 1000) : null;
}

/** @param {number|null|undefined} seconds */
export function formatClock(seconds) {
    const d = utc(seconds);
    return d ? two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) : '—';
}

/** @param {number|null|undefined} seconds */
export function formatDateTime(seconds) {
    const d = utc(seconds);
    return d ? two(d.getUTCDate()) + '/' + two(d.getUTCMonth() + 1) + '/' + d.getUTCFullYear() +
                   ' ' + formatClock(seconds)
             : '—';
}

/** @param {number|null|undefined} minutes */
export function formatDuration(minutes) {
    if (!isNumber(minutes)) {
        return '—';
    }
    const hours = Math.floor(minutes / 60), rest = Math.round(minutes % 60);
    return hours > 0 ? hours + ' h ' + two(rest) + ' min' : rest + ' min';
}

// A time axis's label: the hour, or the date at midnight.
/** @param {number} seconds */
export function hourLabel(seconds) {
    const d = utc(seconds);
    return d.getUTCHours() === 0 && d.getUTCMinutes() === 0
        ? two(d.getUTCDate()) + '/' + two(d.getUTCMonth() + 1) : d.getUTCHours() + ' h';
}

// A large figure in thousands, for a narrow axis.
/** @param {number} value */
export const compact = (value) => (Math.abs(value) >= 10000 ? formatPlain(value / 1000) + ' k'
                                                            : formatPlain(value));

/**
 * The labels of an axis's ticks: whole figures up to 9 999 ("6 858", grouped by a narrow
 * no-break space), then in thousands or millions with the decimals that write the ticks
 * exactly ("1,5 k", "12 k", "1,25 M"), the same for every tick.
 * @param {number[]} splits
 * @returns {string[]}
 */
export function axisNumbers(splits) {
    const most = splits.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    if (most < 10000) {
        return splits.map(formatPlain);
    }
    const [unit, name] = most >= 1e6 ? [1e6, ' M'] : [1e3, ' k'];
    // The fewest decimals that write every tick exactly, up to three.
    const exact = (d) => splits.every((v) => {
        const scaled = (v / unit) * 10 ** d;
        return Math.abs(scaled - Math.round(scaled)) < 1e-6;
    });
    let decimals = 0;
    while (decimals < 3 && !exact(decimals)) {
        ++decimals;
    }
    const format = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: decimals,
                                                    maximumFractionDigits: decimals });
    return splits.map((v) => (v === 0 ? '0' : grouped(format.format(v / unit)) + name));
}

/** @param {unknown} value */
export const text = (value) => (typeof value === 'string' ? value : '');

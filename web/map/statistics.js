// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics tab: the activity table, the plots (uPlot; the rose, which it does not draw, on
// a canvas of its own) and the tables of directions, best DX, breaks, countries and modes.
/* global uPlot */
import { $, fillRows } from './dom.js';
import { axisNumbers, counted, formatBearing, formatClock, formatDateTime, formatDuration,
         formatInteger, formatKm, hourLabel, isNumber, text } from './format.js';

/** The plots uPlot draws, by the id of their box. */
export const PLOT_IDS = ['plot-hours', 'plot-squares', 'plot-rate', 'plot-distance'];

export const SECTOR_NAMES = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE',
                             'S', 'SSO', 'SO', 'OSO', 'O', 'ONO', 'NO', 'NNO'];

/** @typedef {import('./data.js').Statistics} Statistics */

function setCell(id, content, value) {
    const cell = $(id).querySelector('td');
    cell.textContent = content;
    cell.dataset.value = value === undefined || value === null ? '' : String(value);
}

/** A DX's call, locator and distance on one line. */
export const dxText = (dx) => (dx ? text(dx.call) + ' ' + text(dx.locator) + ' ' + formatKm(dx.km)
                                  : '—');

/**
 * Fills the tab's tables from the statistics, or says there are none.
 * @param {Statistics|null} s
 */
export function fillStatistics(s) {
    $('stats').hidden = !s;
    $('stats-none').hidden = !!s;
    if (!s) {
        return;
    }
    const { breaks, distance, countries } = s;
    const best = distance.best;

    setCell('stat-counted', formatInteger(s.counted), s.counted);
    const outside = s.outOfPeriod ?? 0;
    setCell('stat-left-out', counted(s.duplicates, 'doublon', 'doublons') + ', ' +
                             counted(s.invalid, 'ligne invalide', 'lignes invalides') +
                             (outside !== 0 ? ', ' + formatInteger(outside) + ' hors période' : ''),
            s.duplicates + ' ' + s.invalid + (outside !== 0 ? ' ' + outside : ''));
    setCell('stat-points', formatInteger(s.points), s.points);
    setCell('stat-period', isNumber(s.first) ? 'du ' + formatDateTime(s.first) + ' au ' +
                                               formatDateTime(s.last) : '—', s.first);
    setCell('stat-operating', formatDuration(s.operatingMinutes), s.operatingMinutes);
    const pauseMinutes = breaks.reduce((sum, b) => sum + b.minutes, 0);
    setCell('stat-breaks', breaks.length === 0 ? 'aucune'
                           : breaks.length + ' (' + formatDuration(pauseMinutes) + ' en tout)',
            breaks.length);
    const b60 = s.best60;
    setCell('stat-best60', b60 ? counted(b60.qsos, 'QSO', 'QSO') + ', ' +
                                 counted(b60.points, 'point', 'points') + ', de ' +
                                 formatClock(b60.t) + ' à ' + formatClock(b60.t + 3600)
                               : '—', b60 ? b60.qsos : null);
    setCell('stat-mean-km', formatKm(distance.meanKm), distance.meanKm);
    setCell('stat-median-km', formatKm(distance.medianKm), distance.medianKm);
    setCell('stat-best-dx', dxText(best[0]), best[0] ? best[0].km : null);
    setCell('stat-squares', formatInteger(s.squares.count), s.squares.count);
    $('countries-unknown').hidden = countries.known;
    setCell('stat-countries', countries.known ? formatInteger(countries.count)
                                              : 'inconnu (pas de table des pays)',
            countries.known ? countries.count : null);

    fillRows('rose-table', s.rose.map((sector) => [
        [SECTOR_NAMES[sector.sector] || String(sector.sector)],
        [formatInteger(sector.qsos), 'number'],
        [formatInteger(sector.points), 'number'],
        [dxText(sector.best)]]));
    fillRows('best-dx', best.map((dx) => [
        [text(dx.call)], [text(dx.locator)], [formatKm(dx.km), 'number'],
        [formatBearing(dx.bearing), 'number'], [formatDateTime(dx.t)], [text(dx.mode) || '—']]));
    fillRows('breaks', breaks.map((pause) => [
        [formatDateTime(pause.from)], [formatDateTime(pause.to)],
        [formatDuration(pause.minutes), 'number']]));
    $('breaks-none').hidden = breaks.length > 0;
    fillRows('countries', !countries.known ? [] : countries.list.map((country) => [
        [text(country.name)], [text(country.prefix)], [formatInteger(country.qsos), 'number']]));
    fillRows('modes', s.modes.map((mode) => [
        [text(mode.name) || '—'], [isNumber(mode.code) ? String(mode.code) : '—', 'number'],
        [formatInteger(mode.qsos), 'number']]));
}

// What a time axis shows: a label every few hours, as many as fit; a tick every ten minutes
// (unlabelled) or every hour when they are far enough apart; a grid line every hour.
const LABEL_HOURS = [1, 2, 3, 6, 12, 24, 48, 96, 168, 336, 672];
const LABEL_SPACE = 44; // pixels from one label to the next at the least
const TICK_SPACE = 4;

/**
 * The ticks of a time axis from `min` to `max` (Unix seconds) over `width` pixels: their times,
 * their labels (empty for the unlabelled ones) and whether each is an hour's grid line.
 * @param {number} min
 * @param {number} max
 * @param {number} width
 * @returns {{splits: number[], labels: string[], hours: boolean[]}}
 */
export function timeTicks(min, max, width) {
    const perSecond = Math.max(1, width) / Math.max(600, max - min);
    const labelHours = LABEL_HOURS.find((h) => h * 3600 * perSecond >= LABEL_SPACE) ||
                       LABEL_HOURS[LABEL_HOURS.length - 1];
    const labelStep = labelHours * 3600;
    const step = 600 * perSecond >= TICK_SPACE ? 600
        : 3600 * perSecond >= TICK_SPACE ? 3600 : labelStep;
    const splits = [];
    for (let t = Math.ceil(min / step) * step; t <= max; t += step) {
        splits.push(t);
    }
    return {
        splits,
        labels: splits.map((t) => (t % labelStep === 0 ? hourLabel(t) : '')),
        hours: splits.map((t) => t % (step > 3600 ? step : 3600) === 0),
    };
}

const AXIS_FONT = '11px "DejaVu Sans", sans-serif';
const TICK_SIZE = 4;
const TICK_GAP = 3;
const LABEL_SIZE = 15;

// The width of a text in the axes' font, for the axes to fit their labels.
const measuring = { context: undefined };
function textWidth(value) {
    if (measuring.context === undefined) {
        measuring.context = document.createElement('canvas').getContext('2d');
    }
    const g = measuring.context;
    if (!g) {
        return String(value).length * 7;
    }
    g.font = AXIS_FONT;
    return g.measureText(String(value)).width;
}

// A vertical axis as wide as its widest tick label, so that no label is cut nor the axis's name
// drawn over them; its figures as axisNumbers writes them.
function valueAxis(label, extra = {}) {
    return Object.assign({
        label, labelSize: LABEL_SIZE, labelGap: 0, labelFont: AXIS_FONT, font: AXIS_FONT,
        gap: TICK_GAP, ticks: { size: TICK_SIZE },
        values: (u, splits) => axisNumbers(splits),
        size: (u, values) => TICK_SIZE + TICK_GAP + 3 +
            Math.ceil((values || ['0']).reduce((m, v) => Math.max(m, textWidth(v || '')), 0)),
    }, extra);
}

// The time axis: the splits of timeTicks at the plot's width.
function timeAxis() {
    const ticksOf = (u, axisIndex) => {
        const scale = u.scales[u.axes[axisIndex].scale];
        return timeTicks(scale.min, scale.max, u.bbox.width > 0
            ? u.bbox.width / (window.devicePixelRatio || 1) : u.width - 80);
    };
    // Each of the axis's splits as `pick` has it of timeTicks's.
    const each = (u, splits, axisIndex, pick) => {
        const ticks = ticksOf(u, axisIndex);
        const byTime = new Map(ticks.splits.map((t, i) => [t, pick(ticks, i, t)]));
        return splits.map((t) => byTime.get(t) ?? null);
    };
    return {
        label: 'Heure (UTC)', labelSize: LABEL_SIZE, labelGap: 0, labelFont: AXIS_FONT,
        font: AXIS_FONT, gap: TICK_GAP, size: TICK_SIZE + TICK_GAP + 14,
        ticks: { size: TICK_SIZE },
        splits: (u, axisIndex) => ticksOf(u, axisIndex).splits,
        values: (u, splits, axisIndex) =>
            each(u, splits, axisIndex, (ticks, i) => ticks.labels[i]).map((label) => label ?? ''),
        grid: { filter: (u, splits, axisIndex) =>
            each(u, splits, axisIndex, (ticks, i, t) => (ticks.hours[i] ? t : null)) },
    };
}

/**
 * The squares worked by each time of a first QSO in a square, from none at the first hour's
 * start to all of them at the last hour's end; squares first worked at one time make one step.
 * @param {Statistics} s
 * @param {number[]} squareTimes in time order
 * @returns {[number[], number[]]|null}
 */
export function squaresSeries(s, squareTimes) {
    const { hours } = s;
    if (hours.length === 0) {
        return null;
    }
    const times = [hours[0].t], counts = [0];
    squareTimes.forEach((t, i) => {
        if (t === times[times.length - 1]) {
            counts[counts.length - 1] = i + 1;
        } else {
            times.push(t);
            counts.push(i + 1);
        }
    });
    const end = hours[hours.length - 1].t + 3600;
    if (end > times[times.length - 1]) {
        times.push(end);
        counts.push(squareTimes.length);
    }
    return [times, counts];
}

/**
 * The plots' series from the statistics, as uPlot takes them: QSOs per hour and the score at
 * each hour's middle; the squares worked, stepping at each first QSO in a square; the QSOs of
 * each ten minutes at their middle; the QSOs of each distance band at its middle.
 * @param {Statistics} s
 * @param {number[]} [squareTimes] each square's first QSO, in time order
 */
export function plotSeries(s, squareTimes = []) {
    const { hours, tenMinutes } = s;
    return {
        hours: hours.length === 0 ? null
            : [hours.map((h) => h.t + 1800), hours.map((h) => h.qsos), hours.map((h) => h.score)],
        squares: squaresSeries(s, squareTimes),
        rate: tenMinutes.length === 0 ? null
            : [tenMinutes.map((slot) => slot.t + 300), tenMinutes.map((slot) => slot.qsos)],
        distance: s.distance.histogram.length === 0 ? null
            : [s.distance.histogram.map((band) => band.fromKm + 50),
               s.distance.histogram.map((band) => band.qsos)],
    };
}

// The rose: one wedge per sector of 22.5°, its radius growing as the square root of its QSOs
// (so that its area tells the count), north up, clockwise.
function drawRose(rose) {
    const canvas = $('plot-rose');
    const side = Math.max(160, Math.min(300, $('stats').clientWidth - 10));
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(side * ratio);
    canvas.height = Math.round(side * ratio);
    canvas.style.width = side + 'px';
    canvas.style.height = side + 'px';
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, side, side);
    const centre = side / 2, outer = side / 2 - 20;
    const most = rose.reduce((m, sector) => Math.max(m, sector.qsos), 0);
    const angle = (degrees) => ((degrees - 90) * Math.PI) / 180;
    g.font = '10px "DejaVu Sans", sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.strokeStyle = '#b7b7ae';
    g.lineWidth = 1;
    for (const part of [0.25, 0.5, 0.75, 1]) {
        g.beginPath();
        g.arc(centre, centre, outer * Math.sqrt(part), 0, 2 * Math.PI);
        g.stroke();
    }
    for (let i = 0; i < 8; ++i) {
        g.beginPath();
        g.moveTo(centre, centre);
        g.lineTo(centre + outer * Math.cos(angle(i * 45)), centre + outer * Math.sin(angle(i * 45)));
        g.stroke();
    }
    g.fillStyle = 'rgba(31, 78, 154, 0.6)';
    g.strokeStyle = '#1f4e9a';
    for (const sector of rose) {
        if (sector.qsos <= 0 || most <= 0) {
            continue;
        }
        const radius = outer * Math.sqrt(sector.qsos / most);
        const middle = sector.sector * 22.5;
        g.beginPath();
        g.moveTo(centre, centre);
        g.arc(centre, centre, radius, angle(middle - 11.25), angle(middle + 11.25));
        g.closePath();
        g.fill();
        g.stroke();
    }
    g.fillStyle = '#1d1d1b';
    for (let i = 0; i < 8; ++i) {
        const name = SECTOR_NAMES[i * 2];
        g.fillText(name, centre + (outer + 11) * Math.cos(angle(i * 45)),
                   centre + (outer + 11) * Math.sin(angle(i * 45)));
    }
    g.fillStyle = '#5f5f5a';
    g.textAlign = 'left';
    g.fillText(formatInteger(most) + ' QSO', centre + 3, centre - outer + 7);
    canvas.dataset.most = String(most);
    canvas.setAttribute('aria-label', 'Rose des directions, ' + formatInteger(most) +
                                      ' QSO dans le secteur le plus fourni');
}

/**
 * The plots of the statistics shown, drawn when their tab first shows (uPlot needs their
 * width) and again at a new width.
 */
export function createPlots() {
    const state = {
        statistics: null, // of the log shown
        squareTimes: [],
        plots: [],
        drawn: false,
    };

    function destroy() {
        for (const plot of state.plots) {
            plot.destroy();
        }
        state.plots = [];
        state.drawn = false;
        for (const id of PLOT_IDS) {
            $(id).replaceChildren();
            delete $(id).plot;
        }
    }

    function makePlot(id, options, series) {
        const box = $(id);
        const width = Math.max(120, box.clientWidth);
        const plot = new uPlot(Object.assign({
            width,
            height: 150,
            tzDate: (seconds) => uPlot.tzDate(new Date(seconds * 1000), 'Etc/UTC'),
            cursor: { drag: { x: false, y: false } },
        }, options), series, box);
        box.plot = plot; // for the window's tests, which read its axes in the real browser
        state.plots.push(plot);
        return plot;
    }

    function draw() {
        if (state.drawn || !state.statistics || typeof uPlot === 'undefined') {
            return;
        }
        state.drawn = true;
        const s = state.statistics;
        const series = plotSeries(s, state.squareTimes);
        const bars = uPlot.paths.bars({ size: [0.85, 60] });
        const hourValue = (u, t) => (t === null || t === undefined ? '—' : formatDateTime(t));
        const count = (u, value) => (value === null || value === undefined ? '—' : formatInteger(value));
        const fromZero = (u, min, max) => [0, Math.max(1, max)];
        if (series.hours) {
            makePlot('plot-hours', {
                scales: { x: { time: true, range: (u, min, max) => [min - 1800, max + 1800] },
                          qsos: { range: fromZero }, score: { range: fromZero } },
                series: [
                    { label: 'Heure (UTC)', value: hourValue },
                    { label: 'QSO dans l\'heure', scale: 'qsos', paths: bars, points: { show: false },
                      stroke: '#1f4e9a', fill: 'rgba(31, 78, 154, 0.55)', value: count },
                    { label: 'Score cumulé', scale: 'score', stroke: '#d4001a', width: 2,
                      points: { show: false }, value: count },
                ],
                axes: [timeAxis(), valueAxis('QSO', { scale: 'qsos' }),
                       valueAxis('Points', { scale: 'score', side: 1, grid: { show: false } })],
            }, series.hours);
        }
        if (series.squares) {
            makePlot('plot-squares', {
                scales: { x: { time: true }, y: { range: fromZero } },
                series: [
                    { label: 'Heure (UTC)', value: hourValue },
                    { label: 'Carrés', stroke: '#a33b00', width: 2, fill: 'rgba(214, 85, 0, 0.15)',
                      paths: uPlot.paths.stepped({ align: 1 }), points: { show: false }, value: count },
                ],
                axes: [timeAxis(), valueAxis('Carrés')],
            }, series.squares);
        }
        if (series.rate) {
            makePlot('plot-rate', {
                scales: { x: { time: true, range: (u, min, max) => [min - 300, max + 300] },
                          y: { range: fromZero } },
                series: [
                    { label: 'De (UTC)', value: (u, t) => (t === null || t === undefined ? '—'
                        : formatDateTime(t - 300)) },
                    { label: 'QSO en 10 minutes', paths: bars, points: { show: false },
                      stroke: '#1f4e9a', fill: 'rgba(31, 78, 154, 0.55)', value: count },
                ],
                axes: [timeAxis(), valueAxis('QSO')],
            }, series.rate);
        }

        if (series.distance) {
            makePlot('plot-distance', {
                scales: { x: { time: false, range: (u, min, max) => [min - 50, max + 50] },
                          y: { range: fromZero } },
                series: [
                    { label: 'Tranche', value: (u, km) => (km === null || km === undefined ? '—'
                        : formatInteger(km - 50) + ' à ' + formatInteger(km + 50) + ' km') },
                    { label: 'QSO', paths: bars, points: { show: false }, stroke: '#1f4e9a',
                      fill: 'rgba(31, 78, 154, 0.55)', value: count },
                ],
                axes: [{ label: 'Distance (km)', labelSize: LABEL_SIZE, labelGap: 0,
                         labelFont: AXIS_FONT, font: AXIS_FONT, gap: TICK_GAP,
                         ticks: { size: TICK_SIZE }, size: TICK_SIZE + TICK_GAP + 14,
                         values: (u, splits) => axisNumbers(splits) },
                       valueAxis('QSO')],
            }, series.distance);
        }
        drawRose(s.rose);
    }

    return {
        /** The statistics to plot from now on, with their squares' first times; the plots of
         *  the last ones go. */
        set(statistics, squareTimes = []) {
            state.statistics = statistics;
            state.squareTimes = squareTimes;
            destroy();
        },
        draw,
        // The panes changed size: the plots are drawn again at their new width when they show,
        // or when their tab next shows.
        resize(visible) {
            if (state.drawn) {
                destroy();
                if (visible) {
                    draw();
                }
            }
        },
    };
}

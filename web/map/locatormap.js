// SPDX-License-Identifier: GPL-3.0-or-later
// The map tab, in two kinds: the locator map (the land, the locator grid, the worked squares
// shaded by their counts) and the azimuthal map around the station (the land, rings of distance
// and the compass bearings); on both the QSOs as dots with lines from the station, and the map's
// zoom, pan, legend and tooltips.
import { ANTIPODE_KM, COMPASS, dragAzimuthal, frameAzimuthal, makeAzimuthalView, projectLand,
         ringStep, zoomAzimuthal } from './azimuthal.js';
import { $, svgElement, svgText } from './dom.js';
import { formatDateTime, formatInteger, isNumber } from './format.js';
import { FIELD_LAT, FIELD_LON, SQUARE_LAT, SQUARE_LON, fieldName, fieldSouth, fieldWest,
         gridSpans, squareName } from './maidenhead.js';
import { CLUSTER_CELL, buildModel, clusterGroups } from './model.js';
import { clusterText, squareText } from './tooltips.js';
import { EMPTY_POINTS, ZOOM_STEP, dragCamera, frameAround, legendSteps, makeView, round,
         scaleBar, shade, zoomCamera } from './view.js';

const LAYERS = ['land', 'rings', 'squares', 'grid', 'labels', 'qso-lines', 'qso-dots', 'station'];

/** The map's two kinds, by the name of their button. */
export const MAP_KINDS = { locators: 'Carte des locators', azimuthal: 'Carte azimutale' };

// The camera's kind goes with it: an azimuthal camera has a centre.
const isAzimuthal = (camera) => camera !== null && 'centre' in camera;

// The map box's size in pixels, which the drawing's units are.
export function boxSize() {
    const box = $('map-box');
    return { width: Math.max(40, box.clientWidth), height: Math.max(40, box.clientHeight) };
}

const shadingKey = () => ($('shading').value === 'locators' ? 'locators' : 'qsos');

function drawLand(v, landPolygons) {
    const group = $('land');
    const { west, east, south, north } = v.extent;
    const path = [];
    // Longitudes past the antimeridian are drawn from a copy of the world shifted by a turn.
    for (const shift of [-360, 0, 360]) {
        if (west > 180 + shift || east < -180 + shift) {
            continue;
        }
        for (const polygon of landPolygons) {
            if (polygon.east + shift < west || polygon.west + shift > east ||
                polygon.north < south || polygon.south > north) {
                continue;
            }
            for (const ring of polygon.rings) {
                ring.forEach(([lon, lat], i) => {
                    path.push((i === 0 ? 'M' : 'L') + round(v.x(lon + shift)) + ' ' +
                              round(v.y(lat)));
                });
                path.push('Z');
            }
        }
    }
    if (path.length > 0) {
        svgElement('path', { class: 'land', d: path.join(''), 'fill-rule': 'evenodd' }, group);
    }
}

function drawGrid(v, workedSquares) {
    const grid = $('grid');
    const labels = $('labels');
    const { west, east, south, north, firstColumn, lastColumn, firstRow, lastRow } =
        gridSpans(v.extent);
    const squareWidth = SQUARE_LON * v.unitsPerDegreeLon;
    const squareHeight = SQUARE_LAT * v.unitsPerDegreeLat;

    if (squareWidth >= 3 && squareHeight >= 1.5) {
        const lines = [];
        for (let lon = west; lon <= east; lon += SQUARE_LON) {
            lines.push('M' + round(v.x(lon)) + ' 0V' + v.height);
        }
        for (let lat = south; lat <= north; lat += SQUARE_LAT) {
            lines.push('M0 ' + round(v.y(lat)) + 'H' + v.width);
        }
        svgElement('path', { class: 'grid-squares', d: lines.join('') }, grid);
    }

    const fields = [];
    for (let column = firstColumn; column <= lastColumn; ++column) {
        fields.push('M' + round(v.x(fieldWest(column))) + ' 0V' + v.height);
    }
    for (let row = firstRow; row <= lastRow; ++row) {
        fields.push('M0 ' + round(v.y(fieldSouth(row))) + 'H' + v.width);
    }
    svgElement('path', { class: 'grid-fields', d: fields.join('') }, grid);

    if (squareWidth >= 26 && squareHeight >= 11) {
        for (let lon = west; lon < east; lon += SQUARE_LON) {
            for (let lat = Math.max(-90, south); lat < Math.min(90, north); lat += SQUARE_LAT) {
                const name = squareName(lon + SQUARE_LON / 2, lat + SQUARE_LAT / 2);
                svgText(name, {
                    class: workedSquares.has(name) ? 'square-name worked' : 'square-name',
                    x: round(v.x(lon) + 2),
                    y: round(v.y(lat + SQUARE_LAT) + 9),
                }, labels);
            }
        }
    }

    // Each field's name in the middle of the part of it that shows.
    for (let column = firstColumn; column < lastColumn; ++column) {
        for (let row = firstRow; row < lastRow; ++row) {
            const x0 = Math.max(0, v.x(fieldWest(column)));
            const x1 = Math.min(v.width, v.x(fieldWest(column) + FIELD_LON));
            const y0 = Math.max(0, v.y(fieldSouth(row) + FIELD_LAT));
            const y1 = Math.min(v.height, v.y(fieldSouth(row)));
            if (x1 - x0 < 30 || y1 - y0 < 22) {
                continue;
            }
            svgText(fieldName(column, row), { class: 'field-name', x: round((x0 + x1) / 2),
                                              y: round((y0 + y1) / 2) }, labels);
        }
    }
}

function drawSquares(v, model) {
    const group = $('squares');
    const key = shadingKey();
    const most = model.most[key];
    const { west, east, south, north } = v.extent;
    for (const square of model.squares.values()) {
        const lon = model.unwrap(square.corner.lon + SQUARE_LON / 2) - SQUARE_LON / 2;
        if (lon + SQUARE_LON < west || lon > east || square.corner.lat + SQUARE_LAT < south ||
            square.corner.lat > north) {
            continue;
        }
        const rect = svgElement('rect', {
            class: 'square worked',
            x: round(v.x(lon)),
            y: round(v.y(square.corner.lat + SQUARE_LAT)),
            width: round(SQUARE_LON * v.unitsPerDegreeLon),
            height: round(SQUARE_LAT * v.unitsPerDegreeLat),
            fill: shade(square[key], most),
            'fill-opacity': 0.8,
        }, group);
        rect.dataset.square = square.name;
        rect.dataset.qsos = String(square.qsos);
        rect.dataset.locators = String(square.locators);
    }
}

function drawQsos(v, model, clusters) {
    const lines = $('qso-lines');
    const dots = $('qso-dots');
    const station = model.station;
    if (station) {
        const [sx, sy] = v.place(station.lon, station.lat).map(round);
        const worked = [], duplicates = [];
        let farthest = null;
        for (const cluster of clusters) {
            const segment = 'M' + sx + ' ' + sy + 'L' + round(cluster.x) + ' ' + round(cluster.y);
            if (cluster.isFarthest) {
                farthest = segment;
            } else {
                (cluster.duplicateOnly ? duplicates : worked).push(segment);
            }
        }
        // The more lines, the fainter each, so that where they pile up they still read.
        const opacity = Math.min(0.65, Math.max(0.06, 0.5 * Math.sqrt(40 / Math.max(1, worked.length))));
        if (worked.length > 0) {
            svgElement('path', { class: 'qso-lines', d: worked.join(''),
                                 'stroke-opacity': round(opacity * 100) / 100 }, lines);
        }
        if (duplicates.length > 0) {
            svgElement('path', { class: 'qso-lines duplicates', d: duplicates.join('') }, lines);
        }
        if (farthest) {
            svgElement('path', { d: farthest }, lines).id = 'farthest-line';
        }
    }

    let farthestDot = null;
    clusters.forEach((cluster, index) => {
        const several = cluster.groups.length > 1;
        const radius = cluster.isFarthest ? 4.5
                     : several ? Math.min(7.5, 3 + Math.log2(cluster.qsos)) : 3;
        const dot = svgElement('circle', {
            class: 'qso-dot' + (cluster.duplicateOnly ? ' duplicate-only' : '') +
                   (several ? ' cluster' : '') + (cluster.isFarthest ? ' farthest' : ''),
            cx: round(cluster.x),
            cy: round(cluster.y),
            r: round(radius),
        }, cluster.isFarthest ? null : dots);
        dot.dataset.locator = cluster.groups[0].key;
        dot.dataset.cluster = String(index);
        dot.dataset.qsos = String(cluster.qsos);
        if (several && radius >= 5.5) {
            svgText(cluster.qsos > 99 ? '99+' : String(cluster.qsos),
                    { class: 'cluster-count', x: round(cluster.x), y: round(cluster.y) }, dots);
        }
        if (cluster.isFarthest) {
            farthestDot = dot;
        }
    });
    if (farthestDot) {
        dots.appendChild(farthestDot); // drawn last, above the others
        const x = Number(farthestDot.getAttribute('cx'));
        const y = Number(farthestDot.getAttribute('cy'));
        const right = x < v.width - 70;
        svgText(model.farthest.call, {
            class: 'farthest-name',
            x: round(right ? x + 6 : x - 6),
            y: round(y - 5),
            'text-anchor': right ? 'start' : 'end',
        }, dots);
    }
}

function drawStation(v, model) {
    const group = $('station');
    group.dataset.locator = model.stationLocator;
    group.dataset.valid = String(model.station !== null);
    if (!model.station) {
        return;
    }
    const [x, y] = v.place(model.station.lon, model.station.lat).map(round);
    const s = 6;
    svgElement('path', {
        class: 'station-mark',
        d: 'M' + x + ' ' + (y - s) + 'L' + (x + s) + ' ' + y + 'L' + x + ' ' + (y + s) + 'L' +
           (x - s) + ' ' + y + 'Z',
    }, group);
    const right = x < v.width - 60;
    svgText(model.stationLocator, {
        class: 'station-name',
        x: round(right ? x + 8 : x - 8),
        y: round(y + 14),
        'text-anchor': right ? 'start' : 'end',
    }, group);
}

// The land of the azimuthal map, projected once per station and kept: the drawing then only
// scales and moves it.
const projectedLand = { centre: null, polygons: null, rings: [] };

function drawAzimuthalLand(v, landPolygons) {
    const { centre } = v;
    if (projectedLand.polygons !== landPolygons || projectedLand.centre === null ||
        projectedLand.centre.lat !== centre.lat || projectedLand.centre.lon !== centre.lon) {
        projectedLand.rings = projectLand(centre, landPolygons).map((flat) => {
            let west = Infinity, east = -Infinity, south = Infinity, north = -Infinity;
            for (let i = 0; i < flat.length; i += 2) {
                west = Math.min(west, flat[i]);
                east = Math.max(east, flat[i]);
                south = Math.min(south, flat[i + 1]);
                north = Math.max(north, flat[i + 1]);
            }
            return { flat, west, east, south, north };
        });
        projectedLand.centre = centre;
        projectedLand.polygons = landPolygons;
    }
    const west = v.east(0), east = v.east(v.width), north = v.north(0), south = v.north(v.height);
    const path = [];
    for (const ring of projectedLand.rings) {
        if (ring.east < west || ring.west > east || ring.north < south || ring.south > north) {
            continue;
        }
        const { flat } = ring;
        for (let i = 0; i < flat.length; i += 2) {
            path.push((i === 0 ? 'M' : 'L') + round(v.x(flat[i])) + ' ' + round(v.y(flat[i + 1])));
        }
        path.push('Z');
    }
    if (path.length > 0) {
        svgElement('path', { class: 'land', d: path.join(''), 'fill-rule': 'evenodd' }, $('land'));
    }
}

// Where a ray from (x, y) along `bearing` leaves the box less `inset` on every side, no farther
// than `most` pixels; null when it never crosses the box.
function rayExit(v, x, y, bearing, inset, most) {
    const dx = Math.sin((bearing * Math.PI) / 180), dy = -Math.cos((bearing * Math.PI) / 180);
    let enter = 0, exit = most;
    for (const [p, d, low, high] of [[x, dx, inset, v.width - inset],
                                     [y, dy, inset, v.height - inset]]) {
        if (Math.abs(d) < 1e-12) {
            if (p < low || p > high) {
                return null;
            }
            continue;
        }
        const t1 = (low - p) / d, t2 = (high - p) / d;
        enter = Math.max(enter, Math.min(t1, t2));
        exit = Math.min(exit, Math.max(t1, t2));
    }
    return exit >= enter ? [x + dx * exit, y + dy * exit] : null;
}

// The rings of distance from the station, labelled, the world's rim, and the compass bearings.
function drawRings(v) {
    const group = $('rings');
    const cx = v.x(0), cy = v.y(0);
    const rim = ANTIPODE_KM * v.scale;
    // The farthest and the nearest the box comes to the station, in km.
    const far = Math.hypot(Math.max(cx, v.width - cx), Math.max(cy, v.height - cy)) / v.scale;
    const near = Math.hypot(Math.max(0, -cx, cx - v.width), Math.max(0, -cy, cy - v.height)) /
                 v.scale;
    const step = ringStep(v.scale);
    const circles = [];
    for (let km = step; km < Math.min(far, ANTIPODE_KM); km += step) {
        if (km < near) {
            continue;
        }
        const r = round(km * v.scale);
        circles.push('M' + round(cx - r) + ' ' + round(cy) + 'a' + r + ' ' + r + ' 0 1 0 ' +
                     2 * r + ' 0a' + r + ' ' + r + ' 0 1 0 ' + -2 * r + ' 0');
        // Each ring's distance where it crosses the north-east bearing.
        const lx = cx + (km * v.scale) * Math.SQRT1_2, ly = cy - (km * v.scale) * Math.SQRT1_2;
        if (lx > 0 && lx < v.width - 30 && ly > 10 && ly < v.height) {
            svgText(formatInteger(km) + ' km', { class: 'ring-label', x: round(lx + 2),
                                                 y: round(ly - 2) }, group);
        }
    }
    if (circles.length > 0) {
        svgElement('path', { class: 'rings', d: circles.join('') }, group);
    }
    svgElement('circle', { class: 'world-rim', cx: round(cx), cy: round(cy), r: round(rim) },
               group);
    const spokes = [];
    for (const [name, bearing] of COMPASS) {
        const end = rayExit(v, cx, cy, bearing, 0, rim);
        if (end) {
            spokes.push('M' + round(cx) + ' ' + round(cy) + 'L' + round(end[0]) + ' ' +
                        round(end[1]));
        }
        const at = rayExit(v, cx, cy, bearing, 12, rim - 12);
        if (at) {
            const label = svgText(name, { class: 'bearing-name', x: round(at[0]),
                                          y: round(at[1]) }, group);
            label.dataset.bearing = String(bearing);
        }
    }
    if (spokes.length > 0) {
        svgElement('path', { class: 'bearings', d: spokes.join('') }, group);
    }
}

function drawScaleBar(v) {
    const bar = scaleBar(v.unitsPerDegreeLat);
    $('scale-line').style.width = bar.pixels + 'px';
    $('scale-text').textContent = formatInteger(bar.km) + ' km';
}

export function hideTooltip() {
    const tooltip = $('tooltip');
    tooltip.hidden = true;
    tooltip.replaceChildren();
}

function showTooltip(event, { title, rows }) {
    const tooltip = $('tooltip');
    const heading = document.createElement('div');
    heading.className = 'tooltip-title';
    heading.textContent = title;
    tooltip.replaceChildren(heading);
    for (const row of rows) {
        const line = document.createElement('div');
        line.textContent = row;
        tooltip.appendChild(line);
    }
    tooltip.hidden = false;
    const box = $('map-box').getBoundingClientRect();
    const x = event.clientX - box.left, y = event.clientY - box.top;
    const width = tooltip.offsetWidth, height = tooltip.offsetHeight;
    tooltip.style.left = Math.max(0, x + 14 + width > box.width ? x - 10 - width : x + 14) + 'px';
    tooltip.style.top = Math.max(0, y + 16 + height > box.height ? y - 10 - height : y + 16) + 'px';
}

/** Says `content` over the map, or nothing when it is empty. */
export function showMessage(content) {
    const message = $('message');
    if (content) {
        const span = document.createElement('span');
        span.textContent = content;
        message.replaceChildren(span);
        message.hidden = false;
    } else {
        message.replaceChildren();
        message.hidden = true;
    }
}

/**
 * The map of the page's #map-box: draws what it is given, and follows the pointer, the wheel and
 * the keyboard. One per page.
 */
export function createLocatorMap() {
    const svg = $('map');
    const state = {
        land: [], // the land's polygons (readLand)
        model: null, // what the map shows, independent of the zoom
        camera: null, // where the map looks, and how close
        view: null, // the drawing as it is now, for the pointer's tooltips
        redrawPending: false,
        stale: false, // the map was asked to be drawn again since its last drawing
        lastDrawMs: 0, // how long the last drawing of the map took
        shifted: { x: 0, y: 0 }, // how far a drag moved the drawing since it was made
        drag: null, // the pointer dragging the map
        kind: 'locators', // which of MAP_KINDS the map is, kept from one log to the next
        data: null, // the document shown
        framed: [], // what framing the log shows: all its points, whatever the time shown
        until: null, // the time the map shows the log at (Unix seconds), null for all of it
    };

    function clearMap() {
        for (const id of LAYERS) {
            $(id).replaceChildren();
        }
        const station = $('station');
        delete station.dataset.locator;
        delete station.dataset.valid;
        hideTooltip();
    }

    // Draws the map as the camera sees it now.
    function drawMap() {
        const started = performance.now();
        const size = boxSize();
        svg.setAttribute('viewBox', '0 0 ' + size.width + ' ' + size.height);
        clearMap();
        let v;
        if (isAzimuthal(state.camera)) {
            v = makeAzimuthalView(state.camera, size);
            drawAzimuthalLand(v, state.land);
            drawRings(v);
        } else {
            v = makeView(state.camera, size);
            drawLand(v, state.land);
            drawSquares(v, state.model);
            drawGrid(v, new Set(state.model.squares.keys()));
        }
        const clusters = clusterGroups(state.model, v);
        drawQsos(v, state.model, clusters);
        drawStation(v, state.model);
        drawScaleBar(v);
        svg.dataset.scale = String(state.camera.scale);
        svg.dataset.kind = isAzimuthal(state.camera) ? 'azimuthal' : 'locators';
        svg.dataset.clusters = String(clusters.length);
        svg.dataset.cell = String(CLUSTER_CELL);
        state.view = { v, clusters };
        state.shifted = { x: 0, y: 0 };
        $('world').removeAttribute('transform');
        state.stale = false;
        state.lastDrawMs = performance.now() - started;
        svg.dataset.drawMs = String(Math.round(state.lastDrawMs));
    }

    // The map drawn again at the next frame, unless a drawing made meanwhile already shows what
    // was asked for: a log shown draws at once, and its tab's selection and the size its legend
    // leaves would each draw it again.
    function requestRedraw() {
        state.stale = true;
        if (state.redrawPending) {
            return;
        }
        state.redrawPending = true;
        requestAnimationFrame(() => {
            state.redrawPending = false;
            if (state.stale && state.model && state.camera) {
                drawMap();
            }
        });
    }

    function drawLegend() {
        const scale = $('legend-scale');
        scale.replaceChildren();
        const most = state.model && state.model.loaded ? state.model.most[shadingKey()] : 0;
        if (!(most >= 1)) {
            $('legend').hidden = true;
            return;
        }
        for (const count of legendSteps(most)) {
            const swatch = document.createElement('span');
            swatch.className = 'legend-swatch';
            swatch.style.background = shade(count, most);
            const label = document.createElement('span');
            label.textContent = formatInteger(count);
            scale.append(swatch, label);
        }
        $('legend').hidden = false;
    }

    // The camera framed on the log (or, before any load, on the middle of Region 1); the
    // azimuthal map, which needs the station, around it.
    function frameLog() {
        const { model } = state;
        const points = state.framed;
        state.camera = state.kind === 'azimuthal' && model.station
            ? frameAzimuthal(model.station, points, boxSize())
            : frameAround(points.length > 0 ? points : EMPTY_POINTS, boxSize());
    }

    // What the map says over itself, for the log it shows and its kind.
    function sayWhatShows() {
        const { model } = state;
        if (!model.loaded) {
            showMessage('Chargez un fichier EDI');
        } else if (state.kind === 'azimuthal' && !model.station) {
            showMessage('Locator de la station non valide : carte des locators');
        } else if (model.points.length === 0) {
            showMessage('Aucun locator valide à placer sur la carte');
        } else {
            showMessage('');
        }
    }

    function setKind(kind) {
        state.kind = kind;
        for (const name of Object.keys(MAP_KINDS)) {
            $('kind-' + name).setAttribute('aria-pressed', String(name === kind));
        }
        svg.setAttribute('aria-label', MAP_KINDS[kind]);
        if (state.model) {
            frameLog();
            hideTooltip();
            drawMap();
            sayWhatShows();
        }
    }

    // The slider over the contest's time: from the first QSO worked to the last, by the minute,
    // at the end (the whole log) when a log opens; hidden for a log without times.
    function setUpTimeline(model) {
        const times = model.loaded ? model.table.t : [];
        // A loop, not Math.min(...times): a million arguments pass the engine's stack.
        let first = Infinity, last = -Infinity;
        for (let i = 0; i < times.length; ++i) {
            const t = times[i];
            if (isNumber(t)) {
                first = Math.min(first, t);
                last = Math.max(last, t);
            }
        }
        const slider = $('time-slider');
        $('timeline').hidden = first === Infinity;
        if (first === Infinity) {
            return;
        }
        slider.min = String(first);
        slider.max = String(first + Math.ceil((last - first) / 60) * 60);
        slider.value = slider.max;
        showTime();
    }

    function showTime() {
        const slider = $('time-slider');
        const at = Number(slider.value);
        const all = at >= Number(slider.max);
        $('time-shown').textContent = all ? 'tout le journal (' + formatDateTime(Number(slider.max)) +
                                            ' UTC)'
                                          : formatDateTime(at) + ' UTC';
        return all ? null : at;
    }

    function show(data) {
        state.data = data;
        state.until = null;
        state.model = buildModel(data);
        state.framed = state.model.points;
        // The legend and the slider first: their rows take from the map box the height they need,
        // and the log is framed in what is left.
        setUpTimeline(state.model);
        drawLegend();
        frameLog();
        drawMap();
        sayWhatShows();
    }

    function zoomAt(factor, x, y) {
        if (!state.camera) {
            return;
        }
        (isAzimuthal(state.camera) ? zoomAzimuthal : zoomCamera)(state.camera, boxSize(), factor,
                                                                  x, y);
        hideTooltip();
        requestRedraw();
    }

    function zoomCentre(factor) {
        const size = boxSize();
        zoomAt(factor, size.width / 2, size.height / 2);
    }

    function pointInMap(event) {
        const box = svg.getBoundingClientRect();
        return { x: event.clientX - box.left, y: event.clientY - box.top };
    }

    svg.addEventListener('wheel', (event) => {
        event.preventDefault(); // the page's own zoom (Ctrl + wheel) would enlarge the fonts
        const p = pointInMap(event);
        const lines = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? 400 : 1;
        zoomAt(Math.exp(-event.deltaY * lines * 0.0025), p.x, p.y);
    }, { passive: false });

    svg.addEventListener('pointerdown', (event) => {
        if (event.button !== 0 || !state.camera) {
            return;
        }
        state.drag = { id: event.pointerId, x: event.clientX, y: event.clientY };
        try {
            svg.setPointerCapture(event.pointerId); // the drag goes on outside the map
        } catch {
            // A pointer the browser does not know (a synthetic one) drags without capture.
        }
        svg.classList.add('dragging');
        hideTooltip();
    });
    svg.addEventListener('pointermove', (event) => {
        const drag = state.drag;
        if (!drag || event.pointerId !== drag.id) {
            return;
        }
        const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
        drag.x = event.clientX;
        drag.y = event.clientY;
        (isAzimuthal(state.camera) ? dragAzimuthal : dragCamera)(state.camera, dx, dy);
        if (state.lastDrawMs > 30) {
            // A drawing that takes long (a large log) follows the pointer by moving as it is,
            // and is made again when the drag ends.
            state.shifted = { x: state.shifted.x + dx, y: state.shifted.y + dy };
            $('world').setAttribute('transform',
                                    'translate(' + state.shifted.x + ' ' + state.shifted.y + ')');
        } else {
            requestRedraw();
        }
    });
    const endDrag = (event) => {
        if (state.drag && event.pointerId === state.drag.id) {
            state.drag = null;
            svg.classList.remove('dragging');
            if (state.shifted.x !== 0 || state.shifted.y !== 0) {
                requestRedraw();
            }
        }
    };
    svg.addEventListener('pointerup', endDrag);
    svg.addEventListener('pointercancel', endDrag);

    // The keyboard on the map: + and − zoom, 0 frames the log again, the arrows pan.
    svg.setAttribute('tabindex', '0');
    svg.addEventListener('keydown', (event) => {
        const pan = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
        if (event.key === '+' || event.key === '=') {
            zoomCentre(ZOOM_STEP);
        } else if (event.key === '-' || event.key === '−') {
            zoomCentre(1 / ZOOM_STEP);
        } else if (event.key === '0') {
            $('zoom-reset').click();
        } else if (pan[event.key] && state.camera) {
            const [dx, dy] = pan[event.key];
            (isAzimuthal(state.camera) ? dragAzimuthal : dragCamera)(state.camera, -dx * 60,
                                                                      -dy * 60);
            requestRedraw();
        } else {
            return;
        }
        event.preventDefault();
    });

    $('zoom-in').addEventListener('click', () => zoomCentre(ZOOM_STEP));
    $('zoom-out').addEventListener('click', () => zoomCentre(1 / ZOOM_STEP));
    $('zoom-reset').addEventListener('click', () => {
        if (state.model) {
            frameLog();
            hideTooltip();
            drawMap();
        }
    });
    for (const kind of Object.keys(MAP_KINDS)) {
        $('kind-' + kind).addEventListener('click', () => setKind(kind));
    }
    $('time-slider').addEventListener('input', () => {
        if (!state.data) {
            return;
        }
        state.until = showTime();
        state.model = buildModel(state.data, state.until);
        hideTooltip();
        requestRedraw();
        drawLegend();
    });
    $('shading').addEventListener('change', () => {
        if (state.model) {
            drawMap();
            drawLegend();
        }
    });

    svg.addEventListener('mousemove', (event) => {
        const { view, model } = state;
        if (!view || state.drag) {
            return;
        }
        const dot = event.target.closest ? event.target.closest('.qso-dot') : null;
        if (dot && view.clusters[Number(dot.dataset.cluster)]) {
            showTooltip(event, clusterText(view.clusters[Number(dot.dataset.cluster)], model.table,
                                           model.farthest));
            return;
        }
        const p = pointInMap(event);
        const at = view.v.at(p.x, p.y);
        if (!at || at.lat < -90 || at.lat > 90) {
            hideTooltip();
            return;
        }
        const name = squareName(at.lon, at.lat);
        showTooltip(event, squareText(name, model.squares.get(name)));
    });
    svg.addEventListener('mouseleave', hideTooltip);

    return {
        show,
        /** @param {import('./data.js').LandPolygon[]} polygons */
        setLand(polygons) {
            state.land = polygons;
        },
        requestRedraw,
        // The box changed size (full screen on or off): the map is framed on the log again,
        // unless it was drawn at that size already.
        fitSize(size) {
            const drawn = state.view ? state.view.v : null;
            if (drawn && size && drawn.width === size.width && drawn.height === size.height) {
                return;
            }
            if (state.model && state.camera) {
                frameLog();
                hideTooltip();
                requestRedraw();
            }
        },
    };
}

// The map page's logic: reads the last load's data from the program and shows it in three tabs:
// the locator map over the land outlines (zoom, pan, points thinned where they pile up), the
// log's statistics with their plots, and the check (claimed/computed table, faulty lines, the log
// checker's report). Every figure comes from the data; the page only works out how to show it.
'use strict';

(function () {
    // The page never runs inside a frame: a page that frames it gets neither the log nor a map.
    // (The program refuses such frames already; this holds should one get through.)
    if (window.self !== window.top) {
        return;
    }

    const SVG_NS = 'http://www.w3.org/2000/svg';
    const DATA_FILE = 'donnees.json';
    const LAND_FILE = 'land-50m.json';
    const MAX_LISTED_LINES = 500; // faulty lines or findings listed before a closing count
    const MAX_TOOLTIP_ROWS = 12;
    const CLUSTER_CELL = 14; // QSO dots closer than this many pixels are drawn as one
    const MAX_SCALE = 2400; // pixels per degree of latitude: a sub-square about 100 pixels high
    const ZOOM_STEP = 1.6;
    const KM_PER_DEGREE = 111.2;
    // Before any load: the middle of IARU Region 1.
    const EMPTY_POINTS = [[-20, 34], [40, 64]];
    const SECTOR_NAMES = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE',
                          'S', 'SSO', 'SO', 'OSO', 'O', 'ONO', 'NO', 'NNO'];

    const $ = (id) => document.getElementById(id);
    const svg = $('map');

    let landPolygons = []; // [{rings: [[[lon, lat], ...], ...], west, east, south, north}]
    let requesting = false; // a data request is on its way
    let requestAgain = false; // a load came since it left: its answer is already old
    let model = null; // what the map shows, independent of the zoom
    let camera = null; // {lon, lat, scale, shrink}: where the map looks, and how close
    let view = null; // the drawing as it is now, for the pointer's tooltips
    let statistics = null; // the statistics of the log shown, for the plots
    let plotsDrawn = false;
    let plots = [];
    let redrawPending = false;
    let lastDrawMs = 0; // how long the last drawing of the map took
    let shifted = { x: 0, y: 0 }; // how far a drag moved the drawing since it was made

    // ---- reading ----

    function get(url, type) {
        return new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.open('GET', url);
            request.responseType = type;
            request.onload = () => {
                if (request.status === 200 && request.response !== null) {
                    resolve(request.response);
                } else {
                    reject(new Error(url + ': ' + request.status));
                }
            };
            request.onerror = () => reject(new Error(url));
            request.send();
        });
    }

    function readLand(topology) {
        const land = topojson.feature(topology, topology.objects.land);
        const polygons = [];
        const add = (rings) => {
            let west = 180, east = -180, south = 90, north = -90;
            for (const [lon, lat] of rings[0]) {
                west = Math.min(west, lon);
                east = Math.max(east, lon);
                south = Math.min(south, lat);
                north = Math.max(north, lat);
            }
            polygons.push({ rings, west, east, south, north });
        };
        for (const feature of land.features) {
            const geometry = feature.geometry;
            if (geometry.type === 'Polygon') {
                add(geometry.coordinates);
            } else if (geometry.type === 'MultiPolygon') {
                geometry.coordinates.forEach(add);
            }
        }
        return polygons;
    }

    // ---- French figures ----

    const integerFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });
    const tenthFormat = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1,
                                                         maximumFractionDigits: 1 });
    const isNumber = Number.isFinite;
    const formatInteger = (value) => (isNumber(value) ? integerFormat.format(value) : '—');
    const formatKm = (km) => (isNumber(km) ? tenthFormat.format(km) + ' km' : 'distance inconnue');
    const formatBearing = (degrees) => (isNumber(degrees) ? Math.round(degrees) % 360 + '°' : '—');
    // A count with its noun, singular for 0 and 1 as French has it.
    const counted = (count, singular, plural) =>
        formatInteger(count) + ' ' + (Math.abs(count) >= 2 ? plural : singular);
    const two = (n) => String(n).padStart(2, '0');

    function utc(seconds) {
        return isNumber(seconds) ? new Date(seconds * 1000) : null;
    }
    function formatClock(seconds) {
        const d = utc(seconds);
        return d ? two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) : '—';
    }
    function formatDateTime(seconds) {
        const d = utc(seconds);
        return d ? two(d.getUTCDate()) + '/' + two(d.getUTCMonth() + 1) + '/' + d.getUTCFullYear() +
                       ' ' + formatClock(seconds)
                 : '—';
    }
    function formatDuration(minutes) {
        if (!isNumber(minutes)) {
            return '—';
        }
        const hours = Math.floor(minutes / 60), rest = Math.round(minutes % 60);
        return hours > 0 ? hours + ' h ' + two(rest) + ' min' : rest + ' min';
    }
    const text = (value) => (typeof value === 'string' ? value : '');

    // ---- Maidenhead grid ----

    const letter = (index) => String.fromCharCode(65 + index);
    const wrapLongitude = (lon) => ((((lon + 180) % 360) + 360) % 360) - 180;

    // The four-character square holding a point.
    function squareName(lon, lat) {
        const x = Math.floor((wrapLongitude(lon) + 180) / 2); // 0 .. 179
        const y = Math.min(179, Math.max(0, Math.floor(lat + 90))); // 0 .. 179
        return letter(Math.floor(x / 10)) + letter(Math.floor(y / 10)) + (x % 10) + (y % 10);
    }

    // The south-west corner of a four-character square, or null for a name that is not one.
    function squareCorner(name) {
        const m = /^([A-R])([A-R])([0-9])([0-9])$/i.exec(name);
        if (!m) {
            return null;
        }
        const field = (c) => c.toUpperCase().charCodeAt(0) - 65;
        return {
            lon: -180 + field(m[1]) * 20 + Number(m[3]) * 2,
            lat: -90 + field(m[2]) * 10 + Number(m[4]),
        };
    }

    // ---- geometry of the drawing ----

    // The map box's size in pixels, which the drawing's units are.
    function boxSize() {
        const box = $('map-box');
        return { width: Math.max(40, box.clientWidth), height: Math.max(40, box.clientHeight) };
    }

    // An equirectangular projection around the framed log's middle latitude (kept while zooming
    // and panning): the locator grid stays rectangular and shapes keep their look there.
    function makeView(cam, size) {
        const { width, height } = size;
        const k = cam.shrink * cam.scale;
        const v = {
            width,
            height,
            scale: cam.scale,
            x: (lon) => (lon - cam.lon) * k + width / 2,
            y: (lat) => (cam.lat - lat) * cam.scale + height / 2,
            lon: (x) => cam.lon + (x - width / 2) / k,
            lat: (y) => cam.lat - (y - height / 2) / cam.scale,
            unitsPerDegreeLon: k,
            unitsPerDegreeLat: cam.scale,
        };
        v.extent = { west: v.lon(0), east: v.lon(width),
                     south: Math.max(-90, v.lat(height)), north: Math.min(90, v.lat(0)) };
        return v;
    }

    const minimumScale = (cam, size) =>
        Math.min(size.width / (360 * cam.shrink), size.height / 180);

    // The camera that shows every point with a square to spare, at least 8° by 4° wide.
    function frameAround(points, size) {
        let west = Infinity, east = -Infinity, south = Infinity, north = -Infinity;
        for (const [lon, lat] of points) {
            west = Math.min(west, lon);
            east = Math.max(east, lon);
            south = Math.min(south, lat);
            north = Math.max(north, lat);
        }
        west = 2 * Math.floor(west / 2) - 2;
        east = 2 * Math.ceil(east / 2) + 2;
        south = Math.max(-90, Math.floor(south) - 1);
        north = Math.min(90, Math.ceil(north) + 1);
        const widen = (low, high, least) => {
            const missing = least - (high - low);
            return missing > 0 ? [low - missing / 2, high + missing / 2] : [low, high];
        };
        [west, east] = widen(west, east, 8);
        [south, north] = widen(south, north, 4);
        east = Math.min(east, west + 360);
        const middle = (Math.max(-85, south) + Math.min(85, north)) / 2;
        const shrink = Math.max(0.1, Math.cos((middle * Math.PI) / 180));
        const scale = Math.min(size.width / ((east - west) * shrink), size.height / (north - south));
        return { lon: (west + east) / 2, lat: (south + north) / 2, scale, shrink };
    }

    const round = (value) => Math.round(value * 10) / 10;

    function svgElement(name, attributes, parent) {
        const element = document.createElementNS(SVG_NS, name);
        for (const [key, value] of Object.entries(attributes)) {
            element.setAttribute(key, String(value));
        }
        if (parent) {
            parent.appendChild(element);
        }
        return element;
    }

    function svgText(content, attributes, parent) {
        const element = svgElement('text', attributes, parent);
        element.textContent = content;
        return element;
    }

    // ---- drawing ----

    function drawLand(v) {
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
        const west = 2 * Math.floor(v.extent.west / 2), east = v.extent.east;
        const south = Math.floor(v.extent.south), north = v.extent.north;
        const squareWidth = 2 * v.unitsPerDegreeLon;
        const squareHeight = v.unitsPerDegreeLat;

        if (squareWidth >= 3 && squareHeight >= 1.5) {
            const lines = [];
            for (let lon = west; lon <= east; lon += 2) {
                lines.push('M' + round(v.x(lon)) + ' 0V' + v.height);
            }
            for (let lat = south; lat <= north; lat += 1) {
                lines.push('M0 ' + round(v.y(lat)) + 'H' + v.width);
            }
            svgElement('path', { class: 'grid-squares', d: lines.join('') }, grid);
        }

        const fields = [];
        const firstColumn = Math.floor((west + 180) / 20);
        const lastColumn = Math.ceil((east + 180) / 20);
        const firstRow = Math.max(0, Math.floor((south + 90) / 10));
        const lastRow = Math.min(18, Math.ceil((north + 90) / 10));
        for (let column = firstColumn; column <= lastColumn; ++column) {
            fields.push('M' + round(v.x(-180 + column * 20)) + ' 0V' + v.height);
        }
        for (let row = firstRow; row <= lastRow; ++row) {
            fields.push('M0 ' + round(v.y(-90 + row * 10)) + 'H' + v.width);
        }
        svgElement('path', { class: 'grid-fields', d: fields.join('') }, grid);

        if (squareWidth >= 26 && squareHeight >= 11) {
            for (let lon = west; lon < east; lon += 2) {
                for (let lat = Math.max(-90, south); lat < Math.min(90, north); lat += 1) {
                    const name = squareName(lon + 1, lat + 0.5);
                    svgText(name, {
                        class: workedSquares.has(name) ? 'square-name worked' : 'square-name',
                        x: round(v.x(lon) + 2),
                        y: round(v.y(lat + 1) + 9),
                    }, labels);
                }
            }
        }

        // Each field's name in the middle of the part of it that shows.
        for (let column = firstColumn; column < lastColumn; ++column) {
            for (let row = firstRow; row < lastRow; ++row) {
                const x0 = Math.max(0, v.x(-180 + column * 20));
                const x1 = Math.min(v.width, v.x(-160 + column * 20));
                const y0 = Math.max(0, v.y(-80 + row * 10));
                const y1 = Math.min(v.height, v.y(-90 + row * 10));
                if (x1 - x0 < 30 || y1 - y0 < 22) {
                    continue;
                }
                const name = letter(((column % 18) + 18) % 18) + letter(row);
                svgText(name, { class: 'field-name', x: round((x0 + x1) / 2),
                                y: round((y0 + y1) / 2) }, labels);
            }
        }
    }

    // Light for the least, dark for the square with the most.
    function shade(count, most) {
        const t = most > 1 ? Math.min(1, Math.max(0, (count - 1) / (most - 1))) : 1;
        const mix = (from, to) => Math.round(from + (to - from) * t);
        return 'rgb(' + mix(255, 214) + ',' + mix(214, 85) + ',' + mix(153, 0) + ')';
    }

    const shadingKey = () => ($('shading').value === 'locators' ? 'locators' : 'qsos');

    function drawSquares(v) {
        const group = $('squares');
        const key = shadingKey();
        const most = model.most[key];
        const { west, east, south, north } = v.extent;
        for (const square of model.squares.values()) {
            const lon = model.unwrap(square.corner.lon + 1) - 1;
            if (lon + 2 < west || lon > east || square.corner.lat + 1 < south ||
                square.corner.lat > north) {
                continue;
            }
            const rect = svgElement('rect', {
                class: 'square worked',
                x: round(v.x(lon)),
                y: round(v.y(square.corner.lat + 1)),
                width: round(2 * v.unitsPerDegreeLon),
                height: round(v.unitsPerDegreeLat),
                fill: shade(square[key], most),
                'fill-opacity': 0.8,
            }, group);
            rect.dataset.square = square.name;
            rect.dataset.qsos = String(square.qsos);
            rect.dataset.locators = String(square.locators);
        }
    }

    function drawLegend() {
        const scale = $('legend-scale');
        scale.replaceChildren();
        const most = model && model.loaded ? model.most[shadingKey()] : 0;
        if (!(most >= 1)) {
            $('legend').hidden = true;
            return;
        }
        // Every whole count up to five, otherwise five steps from one to the most.
        const steps = most <= 5 ? Array.from({ length: Math.floor(most) }, (_, i) => i + 1)
                                : [1, Math.round(most / 4), Math.round(most / 2),
                                   Math.round((3 * most) / 4)];
        steps.push(most);
        for (const count of [...new Set(steps)]) {
            const swatch = document.createElement('span');
            swatch.className = 'legend-swatch';
            swatch.style.background = shade(count, most);
            const label = document.createElement('span');
            label.textContent = formatInteger(count);
            scale.append(swatch, label);
        }
        $('legend').hidden = false;
    }

    // QSO dots closer than a cell are drawn as one, with one line from the station: however many
    // QSOs, the map holds at most one dot per cell. The farthest QSO always has a dot of its own.
    function clusterGroups(v) {
        const cells = new Map();
        const clusters = [];
        const margin = 2 * CLUSTER_CELL;
        for (const group of model.groups.values()) {
            const x = v.x(group.lon), y = v.y(group.lat);
            if (x < -margin || x > v.width + margin || y < -margin || y > v.height + margin) {
                continue;
            }
            const isFarthest = group === model.farthestGroup;
            const key = isFarthest ? 'farthest'
                                   : Math.floor(x / CLUSTER_CELL) + ',' + Math.floor(y / CLUSTER_CELL);
            let cluster = cells.get(key);
            if (!cluster) {
                cluster = { x: 0, y: 0, groups: [], qsos: 0, duplicateOnly: true, isFarthest };
                cells.set(key, cluster);
                clusters.push(cluster);
            }
            cluster.x += x;
            cluster.y += y;
            cluster.groups.push(group);
            cluster.qsos += group.qsos.length;
            cluster.duplicateOnly = cluster.duplicateOnly && group.duplicateOnly;
        }
        for (const cluster of clusters) {
            cluster.x /= cluster.groups.length;
            cluster.y /= cluster.groups.length;
        }
        return clusters;
    }

    function drawQsos(v, clusters) {
        const lines = $('qso-lines');
        const dots = $('qso-dots');
        const station = model.station;
        if (station) {
            const sx = round(v.x(station.lon)), sy = round(v.y(station.lat));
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

    function drawStation(v) {
        const group = $('station');
        group.dataset.locator = model.stationLocator;
        group.dataset.valid = String(model.station !== null);
        if (!model.station) {
            return;
        }
        const x = round(v.x(model.station.lon)), y = round(v.y(model.station.lat));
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

    // A bar of a round length (1, 2 or 5 times a power of ten km) of at most 90 pixels.
    function drawScaleBar(v) {
        const pixelsPerKm = v.unitsPerDegreeLat / KM_PER_DEGREE;
        let length = Math.pow(10, Math.floor(Math.log10(90 / pixelsPerKm)));
        for (const step of [5, 2]) {
            if (step * length * pixelsPerKm <= 90) {
                length *= step;
                break;
            }
        }
        $('scale-line').style.width = Math.round(length * pixelsPerKm) + 'px';
        $('scale-text').textContent = formatInteger(length) + ' km';
    }

    function clearMap() {
        for (const id of ['land', 'squares', 'grid', 'labels', 'qso-lines', 'qso-dots', 'station']) {
            $(id).replaceChildren();
        }
        const station = $('station');
        delete station.dataset.locator;
        delete station.dataset.valid;
        hideTooltip();
    }

    function showMessage(content) {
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

    // What the map shows of the data, whatever the zoom: one dot per distinct locator, the squares
    // with their QSO and distinct-locator counts, the station.
    function buildModel(data) {
        const loaded = data && data.loaded === true;
        const qsos = loaded && Array.isArray(data.qsos) ? data.qsos : [];
        const hasPosition = (p) => p && isNumber(p.lat) && isNumber(p.lon);
        const station = loaded && hasPosition(data.station) ? data.station : null;
        // Longitudes are taken within half a turn of the station (or of the first QSO), so that
        // a log around the antimeridian is drawn in one piece.
        const reference = station || qsos.find(hasPosition) || null;
        const unwrap = reference ? (lon) => reference.lon + wrapLongitude(lon - reference.lon)
                                 : (lon) => lon;
        const farthest = loaded && Number.isInteger(data.farthest) ? qsos[data.farthest] || null
                                                                    : null;
        const groups = new Map();
        let farthestGroup = null;
        for (const qso of qsos) {
            if (!hasPosition(qso) || typeof qso.locator !== 'string') {
                continue;
            }
            const key = qso.locator.toUpperCase();
            let group = groups.get(key);
            if (!group) {
                group = { key, lat: qso.lat, lon: unwrap(qso.lon), qsos: [], duplicateOnly: true };
                groups.set(key, group);
            }
            group.qsos.push(qso);
            group.duplicateOnly = group.duplicateOnly && qso.duplicate === true;
            if (qso === farthest) {
                farthestGroup = group;
            }
        }

        // The squares' figures are the statistics'; without them (a load that made no check),
        // they are counted here from the QSOs that are not duplicates.
        const squares = new Map();
        const addSquare = (name, qsoCount, locatorCount) => {
            const corner = squareCorner(name);
            if (!corner) {
                return;
            }
            const key = name.toUpperCase();
            const known = squares.get(key);
            if (known) {
                known.qsos += qsoCount;
                known.locators += locatorCount;
            } else {
                squares.set(key, { name: key, qsos: qsoCount, locators: locatorCount, corner,
                                   names: [] });
            }
        };
        const list = loaded && data.statistics && data.statistics.squares &&
                     Array.isArray(data.statistics.squares.list) ? data.statistics.squares.list
                                                                 : null;
        if (list) {
            for (const square of list) {
                if (typeof square.name === 'string' && isNumber(square.qsos) &&
                    isNumber(square.locators)) {
                    addSquare(square.name, square.qsos, square.locators);
                }
            }
        }
        for (const group of groups.values()) {
            const counting = group.qsos.filter((qso) => qso.duplicate !== true).length;
            if (counting === 0) {
                continue;
            }
            const name = group.key.slice(0, 4);
            if (!list) {
                addSquare(name, counting, 1);
            }
            const square = squares.get(name);
            if (square) {
                square.names.push(group.key);
            }
        }
        const most = { qsos: 0, locators: 0 };
        const points = [];
        if (station) {
            points.push([unwrap(station.lon), station.lat]);
        }
        for (const group of groups.values()) {
            points.push([group.lon, group.lat]);
        }
        for (const square of squares.values()) {
            most.qsos = Math.max(most.qsos, square.qsos);
            most.locators = Math.max(most.locators, square.locators);
            square.names.sort();
            points.push([unwrap(square.corner.lon + 1), square.corner.lat + 0.5]);
        }
        return {
            loaded,
            station: station ? { lat: station.lat, lon: unwrap(station.lon) } : null,
            stationLocator: loaded && data.station ? text(data.station.locator) : '',
            unwrap,
            groups,
            squares,
            most,
            farthest: farthestGroup ? farthest : null,
            farthestGroup,
            points,
        };
    }

    // Draws the map as the camera sees it now.
    function drawMap() {
        const started = performance.now();
        const size = boxSize();
        svg.setAttribute('viewBox', '0 0 ' + size.width + ' ' + size.height);
        clearMap();
        const v = makeView(camera, size);
        drawLand(v);
        drawSquares(v);
        drawGrid(v, new Set(model.squares.keys()));
        const clusters = clusterGroups(v);
        drawQsos(v, clusters);
        drawStation(v);
        drawScaleBar(v);
        svg.dataset.scale = String(camera.scale);
        svg.dataset.clusters = String(clusters.length);
        svg.dataset.cell = String(CLUSTER_CELL);
        view = { v, clusters };
        shifted = { x: 0, y: 0 };
        $('world').removeAttribute('transform');
        lastDrawMs = performance.now() - started;
        svg.dataset.drawMs = String(Math.round(lastDrawMs));
    }

    function requestRedraw() {
        if (redrawPending) {
            return;
        }
        redrawPending = true;
        requestAnimationFrame(() => {
            redrawPending = false;
            if (model && camera) {
                drawMap();
            }
        });
    }

    // The camera framed on the log (or, before any load, on the middle of Region 1).
    function frameLog() {
        camera = frameAround(model.points.length > 0 ? model.points : EMPTY_POINTS, boxSize());
    }

    function showModel(data) {
        model = buildModel(data);
        frameLog();
        drawMap();
        drawLegend();
        if (!model.loaded) {
            showMessage('Chargez un fichier EDI');
        } else if (model.points.length === 0) {
            showMessage('Aucun locator valide à placer sur la carte');
        } else {
            showMessage('');
        }
    }

    // ---- zoom and pan ----

    // Zooms by `factor` keeping the point at (x, y) of the map where it is.
    function zoomAt(factor, x, y) {
        if (!camera) {
            return;
        }
        const size = boxSize();
        const before = makeView(camera, size);
        const lon = before.lon(x), lat = before.lat(y);
        const scale = Math.min(MAX_SCALE, Math.max(minimumScale(camera, size), camera.scale * factor));
        camera.scale = scale;
        const after = makeView(camera, size);
        camera.lon += lon - after.lon(x);
        camera.lat = Math.min(90, Math.max(-90, camera.lat + lat - after.lat(y)));
        hideTooltip();
        requestRedraw();
    }

    function zoomCentre(factor) {
        const size = boxSize();
        zoomAt(factor, size.width / 2, size.height / 2);
    }

    let drag = null;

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
        if (event.button !== 0 || !camera) {
            return;
        }
        drag = { id: event.pointerId, x: event.clientX, y: event.clientY };
        try {
            svg.setPointerCapture(event.pointerId); // the drag goes on outside the map
        } catch (error) {
            // A pointer the browser does not know (a synthetic one) drags without capture.
        }
        svg.classList.add('dragging');
        hideTooltip();
    });
    svg.addEventListener('pointermove', (event) => {
        if (!drag || event.pointerId !== drag.id) {
            return;
        }
        const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
        drag.x = event.clientX;
        drag.y = event.clientY;
        camera.lon -= dx / (camera.shrink * camera.scale);
        camera.lat = Math.min(90, Math.max(-90, camera.lat + dy / camera.scale));
        if (lastDrawMs > 30) {
            // A drawing that takes long (a large log) follows the pointer by moving as it is,
            // and is made again when the drag ends.
            shifted = { x: shifted.x + dx, y: shifted.y + dy };
            $('world').setAttribute('transform', 'translate(' + shifted.x + ' ' + shifted.y + ')');
        } else {
            requestRedraw();
        }
    });
    const endDrag = (event) => {
        if (drag && event.pointerId === drag.id) {
            drag = null;
            svg.classList.remove('dragging');
            if (shifted.x !== 0 || shifted.y !== 0) {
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
        } else if (pan[event.key] && camera) {
            const [dx, dy] = pan[event.key];
            camera.lon += (dx * 60) / (camera.shrink * camera.scale);
            camera.lat = Math.min(90, Math.max(-90, camera.lat - (dy * 60) / camera.scale));
            requestRedraw();
        } else {
            return;
        }
        event.preventDefault();
    });

    $('zoom-in').addEventListener('click', () => zoomCentre(ZOOM_STEP));
    $('zoom-out').addEventListener('click', () => zoomCentre(1 / ZOOM_STEP));
    $('zoom-reset').addEventListener('click', () => {
        if (model) {
            frameLog();
            hideTooltip();
            drawMap();
        }
    });
    $('shading').addEventListener('change', () => {
        if (model) {
            drawMap();
            drawLegend();
        }
    });

    // ---- tooltips ----

    function hideTooltip() {
        const tooltip = $('tooltip');
        tooltip.hidden = true;
        tooltip.replaceChildren();
    }

    function showTooltip(event, title, rows) {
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

    const modeText = (qso) => (typeof qso.mode === 'string' && qso.mode !== '' ? qso.mode : '—');
    const pointsText = (qso) => (isNumber(qso.points) ? counted(qso.points, 'point', 'points') : '—');

    // One QSO in full.
    function qsoDetails(qso) {
        const rows = ['Locator : ' + text(qso.locator),
                      'Distance : ' + formatKm(qso.km),
                      'Points : ' + (isNumber(qso.points) ? formatInteger(qso.points) : '—'),
                      'Azimut : ' + formatBearing(qso.bearing),
                      'Heure : ' + (isNumber(qso.t) ? formatDateTime(qso.t) + ' UTC' : '—'),
                      'Mode : ' + modeText(qso)];
        if (qso.duplicate) {
            rows.push('Doublon : ne compte pas');
        }
        if (qso === model.farthest) {
            rows.push('Le QSO le plus lointain');
        }
        return rows;
    }

    // One QSO on a line, among others.
    function qsoLine(qso) {
        let row = text(qso.call) + ' · ' + text(qso.locator) + ' · ' + formatKm(qso.km) + ' · ' +
                  pointsText(qso) + ' · ' + formatBearing(qso.bearing) + ' · ' +
                  (isNumber(qso.t) ? formatClock(qso.t) : '—') + ' · ' + modeText(qso);
        if (qso.duplicate) {
            row += ' (doublon)';
        }
        if (qso === model.farthest) {
            row += ' : le plus lointain';
        }
        return row;
    }

    function clusterTooltip(event, cluster) {
        const qsos = cluster.groups.flatMap((group) => group.qsos);
        if (qsos.length === 1) {
            showTooltip(event, text(qsos[0].call), qsoDetails(qsos[0]));
            return;
        }
        const title = (cluster.groups.length === 1
            ? cluster.groups[0].key + ' : ' + qsos.length + ' QSO'
            : qsos.length + ' QSO dans ' + cluster.groups.length + ' locators') + ' (heures UTC)';
        const rows = qsos.slice(0, MAX_TOOLTIP_ROWS).map(qsoLine);
        if (qsos.length > MAX_TOOLTIP_ROWS) {
            rows.push('… et ' + counted(qsos.length - MAX_TOOLTIP_ROWS, 'autre QSO', 'autres QSO'));
        }
        showTooltip(event, title, rows);
    }

    function onPointer(event) {
        if (!view || drag) {
            return;
        }
        const dot = event.target.closest ? event.target.closest('.qso-dot') : null;
        if (dot && view.clusters[Number(dot.dataset.cluster)]) {
            clusterTooltip(event, view.clusters[Number(dot.dataset.cluster)]);
            return;
        }
        const p = pointInMap(event);
        const lat = view.v.lat(p.y);
        if (lat < -90 || lat > 90) {
            hideTooltip();
            return;
        }
        const name = squareName(view.v.lon(p.x), lat);
        const square = model.squares.get(name);
        if (!square) {
            showTooltip(event, 'Carré ' + name, ['aucun QSO']);
            return;
        }
        const rows = [];
        const names = square.names;
        for (let i = 0; i < Math.min(names.length, 40); i += 5) {
            rows.push(names.slice(i, Math.min(i + 5, 40)).join(', '));
        }
        if (names.length > 40) {
            rows.push('… et ' + counted(names.length - 40, 'autre', 'autres'));
        }
        showTooltip(event, 'Carré ' + square.name + ' : ' + counted(square.qsos, 'QSO', 'QSO') +
                           ', ' + counted(square.locators, 'locator distinct', 'locators distincts'),
                    rows);
    }

    // ---- the statistics ----

    function setCell(id, content, value) {
        const cell = $(id).querySelector('td');
        cell.textContent = content;
        cell.dataset.value = value === undefined || value === null ? '' : String(value);
    }

    function fillRows(tableId, rows) {
        const body = $(tableId).tBodies[0];
        body.replaceChildren();
        for (const cells of rows) {
            const row = body.insertRow();
            for (const [content, className] of cells) {
                const cell = row.insertCell();
                cell.textContent = content;
                if (className) {
                    cell.className = className;
                }
            }
        }
        $(tableId).hidden = rows.length === 0;
    }

    const dxText = (dx) => (dx ? text(dx.call) + ' ' + text(dx.locator) + ' ' + formatKm(dx.km) : '—');

    function fillStatistics(stats) {
        statistics = stats && typeof stats === 'object' ? stats : null;
        $('stats').hidden = !statistics;
        $('stats-none').hidden = !!statistics;
        destroyPlots();
        if (!statistics) {
            return;
        }
        const s = statistics;
        const hours = Array.isArray(s.hours) ? s.hours : [];
        const breaks = Array.isArray(s.breaks) ? s.breaks : [];
        const distance = s.distance || {};
        const best = Array.isArray(distance.best) ? distance.best : [];
        const countries = s.countries || {};
        const score = isNumber(s.points) ? s.points
                    : hours.length > 0 && isNumber(hours[hours.length - 1].score)
                        ? hours[hours.length - 1].score : null;

        setCell('stat-counted', formatInteger(s.counted), s.counted);
        setCell('stat-left-out', counted(s.duplicates, 'doublon', 'doublons') + ', ' +
                                 counted(s.invalid, 'ligne invalide', 'lignes invalides'),
                s.duplicates + ' ' + s.invalid);
        setCell('stat-points', formatInteger(score), score);
        setCell('stat-period', isNumber(s.first) ? 'du ' + formatDateTime(s.first) + ' au ' +
                                                   formatDateTime(s.last) : '—', s.first);
        setCell('stat-operating', formatDuration(s.operatingMinutes), s.operatingMinutes);
        const pauseMinutes = breaks.reduce((sum, b) => sum + (isNumber(b.minutes) ? b.minutes : 0), 0);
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
        setCell('stat-squares', formatInteger(s.squares ? s.squares.count : null),
                s.squares ? s.squares.count : null);
        $('countries-unknown').hidden = countries.known !== false;
        setCell('stat-countries', countries.known === false ? 'inconnu (pas de table des pays)'
                                                            : formatInteger(countries.count),
                countries.known === false ? null : countries.count);

        const rose = Array.isArray(s.rose) ? s.rose : [];
        fillRows('rose-table', rose.map((sector) => [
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
        fillRows('countries', countries.known === false || !Array.isArray(countries.list) ? []
            : countries.list.map((country) => [
                [text(country.name)], [text(country.prefix)], [formatInteger(country.qsos), 'number']]));
        fillRows('modes', (Array.isArray(s.modes) ? s.modes : []).map((mode) => [
            [text(mode.name) || '—'], [isNumber(mode.code) ? String(mode.code) : '—', 'number'],
            [formatInteger(mode.qsos), 'number']]));
    }

    // ---- the plots (uPlot; the rose, which it does not draw, on a canvas of its own) ----

    function destroyPlots() {
        for (const plot of plots) {
            plot.destroy();
        }
        plots = [];
        plotsDrawn = false;
        for (const id of ['plot-hours', 'plot-squares', 'plot-distance']) {
            $(id).replaceChildren();
        }
    }

    const hourLabel = (seconds) => {
        const d = utc(seconds);
        return d.getUTCHours() === 0 && d.getUTCMinutes() === 0
            ? two(d.getUTCDate()) + '/' + two(d.getUTCMonth() + 1) : d.getUTCHours() + ' h';
    };
    const compact = (value) => (Math.abs(value) >= 10000 ? integerFormat.format(value / 1000) + ' k'
                                                         : integerFormat.format(value));

    function timeAxis() {
        return {
            values: (u, splits) => splits.map((t) => (t === null ? '' : hourLabel(t))),
            label: 'Heure (UTC)',
            labelSize: 14,
            size: 28,
        };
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
        plots.push(plot);
        return plot;
    }

    function drawPlots() {
        if (plotsDrawn || !statistics || typeof uPlot === 'undefined') {
            return;
        }
        plotsDrawn = true;
        const s = statistics;
        const hours = Array.isArray(s.hours) ? s.hours : [];
        const bars = uPlot.paths.bars({ size: [0.85, 60] });
        const hourValue = (u, t) => (t === null || t === undefined ? '—' : formatDateTime(t));
        const count = (u, value) => (value === null || value === undefined ? '—' : formatInteger(value));
        if (hours.length > 0) {
            makePlot('plot-hours', {
                scales: { x: { time: true, range: (u, min, max) => [min - 1800, max + 1800] },
                          qsos: { range: (u, min, max) => [0, Math.max(1, max)] },
                          score: { range: (u, min, max) => [0, Math.max(1, max)] } },
                series: [
                    { label: 'Heure (UTC)', value: hourValue },
                    { label: 'QSO dans l\'heure', scale: 'qsos', paths: bars, points: { show: false },
                      stroke: '#1f4e9a', fill: 'rgba(31, 78, 154, 0.55)', value: count },
                    { label: 'Score cumulé', scale: 'score', stroke: '#d4001a', width: 2,
                      points: { show: false }, value: count },
                ],
                axes: [timeAxis(),
                       { scale: 'qsos', label: 'QSO', labelSize: 14, size: 36 },
                       { scale: 'score', side: 1, label: 'Points', labelSize: 14, size: 44,
                         grid: { show: false }, values: (u, splits) => splits.map(compact) }],
            }, [hours.map((h) => h.t + 1800), hours.map((h) => h.qsos), hours.map((h) => h.score)]);

            // The count of squares after each hour, from none before the first.
            makePlot('plot-squares', {
                scales: { x: { time: true }, y: { range: (u, min, max) => [0, Math.max(1, max)] } },
                series: [
                    { label: 'Heure (UTC)', value: hourValue },
                    { label: 'Carrés', stroke: '#a33b00', width: 2, fill: 'rgba(214, 85, 0, 0.15)',
                      paths: uPlot.paths.stepped({ align: 1 }), points: { show: false }, value: count },
                ],
                axes: [timeAxis(), { label: 'Carrés', labelSize: 14, size: 36 }],
            }, [[hours[0].t].concat(hours.map((h) => h.t + 3600)),
                [0].concat(hours.map((h) => h.squares))]);
        }

        const histogram = s.distance && Array.isArray(s.distance.histogram) ? s.distance.histogram : [];
        if (histogram.length > 0) {
            makePlot('plot-distance', {
                scales: { x: { time: false, range: (u, min, max) => [min - 50, max + 50] },
                          y: { range: (u, min, max) => [0, Math.max(1, max)] } },
                series: [
                    { label: 'Tranche', value: (u, km) => (km === null || km === undefined ? '—'
                        : formatInteger(km - 50) + ' à ' + formatInteger(km + 50) + ' km') },
                    { label: 'QSO', paths: bars, points: { show: false }, stroke: '#1f4e9a',
                      fill: 'rgba(31, 78, 154, 0.55)', value: count },
                ],
                axes: [{ label: 'Distance (km)', labelSize: 14, size: 28,
                         values: (u, splits) => splits.map((km) => integerFormat.format(km)) },
                       { label: 'QSO', labelSize: 14, size: 36 }],
            }, [histogram.map((band) => band.fromKm + 50), histogram.map((band) => band.qsos)]);
        }
        drawRose(Array.isArray(s.rose) ? s.rose : []);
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
        const most = rose.reduce((m, sector) => Math.max(m, isNumber(sector.qsos) ? sector.qsos : 0), 0);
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
            if (!isNumber(sector.qsos) || sector.qsos <= 0 || most <= 0) {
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

    // ---- the check ----

    const isWhole = (value) => typeof value === 'string' && /^\s*[-+]?\d+\s*$/.test(value);

    function fillFigure(id, figure) {
        const row = $(id);
        const claimed = figure && typeof figure.claimed === 'string' ? figure.claimed : '';
        const computed = figure && isNumber(figure.computed) ? figure.computed : null;
        const differs = !!(figure && figure.differs);
        row.querySelector('.claimed').textContent = claimed !== '' ? claimed : '—';
        row.querySelector('.computed').textContent = computed !== null ? String(computed) : '—';
        let gap = '=';
        if (differs) {
            const difference = isWhole(claimed) && computed !== null
                                   ? parseInt(claimed, 10) - computed : NaN;
            gap = isNumber(difference) && difference !== 0
                      ? (difference > 0 ? '+' : '') + difference : '≠';
        }
        row.querySelector('.gap').textContent = gap;
        row.classList.toggle('differs', differs);
        row.classList.toggle('agrees', !differs);
        row.dataset.differs = String(differs);
    }

    function fillDx(bestDx) {
        const row = $('check-dx');
        const claimed = (bestDx && bestDx.claimed) || {};
        const computed = bestDx && bestDx.computed ? bestDx.computed : null;
        const set = (cell, call, locator, km) => {
            const c = row.querySelector(cell);
            c.querySelector('.call').textContent = call;
            c.querySelector('.locator').textContent = locator;
            c.querySelector('.km').textContent = km;
        };
        const claimedKm = text(claimed.km);
        if (text(claimed.call) === '' && text(claimed.locator) === '' && claimedKm === '') {
            set('.claimed', '—', '', '');
        } else {
            set('.claimed', text(claimed.call), text(claimed.locator),
                claimedKm !== '' ? claimedKm + ' km' : '');
        }
        if (computed) {
            set('.computed', text(computed.call), text(computed.locator), formatKm(computed.km));
        } else {
            set('.computed', '—', '', '');
        }
        const differs = !!(bestDx && bestDx.differs);
        row.querySelector('.gap').textContent = differs ? '≠' : '=';
        row.classList.toggle('differs', differs);
        row.classList.toggle('agrees', !differs);
        row.dataset.differs = String(differs);
    }

    function problemText(line, problem) {
        if (problem === 'locator') {
            return 'locator invalide';
        }
        if (problem === 'points') {
            const computed = isNumber(line.computedPoints) ? String(line.computedPoints) : '—';
            const claimed = typeof line.claimedPoints === 'string' && line.claimedPoints !== ''
                                ? line.claimedPoints : '—';
            return 'points déclarés : ' + claimed + ', calculés : ' + computed;
        }
        return String(problem);
    }

    function fillLines(lines) {
        const body = $('bad-lines').tBodies[0];
        body.replaceChildren();
        const list = Array.isArray(lines) ? lines : [];
        for (const line of list.slice(0, MAX_LISTED_LINES)) {
            const row = body.insertRow();
            row.dataset.line = String(line.line);
            const problems = Array.isArray(line.problems) ? line.problems : [];
            const cells = [String(line.line), line.call || '', line.locator || '',
                           problems.map((p) => problemText(line, p)).join(' ; ')];
            ['line', 'call', 'locator', 'problem'].forEach((name, i) => {
                const cell = row.insertCell();
                cell.className = name;
                cell.textContent = cells[i];
            });
        }
        $('bad-lines').hidden = list.length === 0;
        $('lines-none').hidden = list.length !== 0;
        const more = $('lines-more');
        more.hidden = list.length <= MAX_LISTED_LINES;
        more.textContent = list.length > MAX_LISTED_LINES
            ? '… et ' + counted(list.length - MAX_LISTED_LINES, 'autre ligne', 'autres lignes') + '.'
            : '';
    }

    const LEVEL_NAMES = { error: 'erreur', warning: 'avertissement', note: 'note' };

    // The log checker's findings, errors first as the program sends them, each with its line.
    function fillReport(report) {
        const findings = report && Array.isArray(report.findings) ? report.findings : null;
        $('report').hidden = !findings;
        if (!findings) {
            return;
        }
        const count = (value) => (Number.isInteger(value) ? value : 0);
        $('report-summary').textContent =
            counted(count(report.errors), 'erreur', 'erreurs') + ', ' +
            counted(count(report.warnings), 'avertissement', 'avertissements') + ', ' +
            counted(count(report.notes), 'note', 'notes');
        const body = $('report-findings').tBodies[0];
        body.replaceChildren();
        for (const finding of findings.slice(0, MAX_LISTED_LINES)) {
            const row = body.insertRow();
            const level = typeof finding.level === 'string' ? finding.level : '';
            row.className = level;
            row.dataset.code = typeof finding.code === 'string' ? finding.code : '';
            const cells = [LEVEL_NAMES[level] || level,
                           Number.isInteger(finding.line) ? String(finding.line) : '',
                           text(finding.field), text(finding.message)];
            ['level', 'line', 'field', 'message'].forEach((name, i) => {
                const cell = row.insertCell();
                cell.className = name;
                cell.textContent = cells[i];
            });
        }
        $('report-findings').hidden = findings.length === 0;
        const more = $('report-more');
        more.hidden = findings.length <= MAX_LISTED_LINES;
        more.textContent = findings.length > MAX_LISTED_LINES
            ? '… et ' + counted(findings.length - MAX_LISTED_LINES, 'autre constat', 'autres constats') + '.'
            : '';
    }

    function fillSummary(data) {
        const loaded = data && data.loaded === true;
        $('station-call').textContent = loaded ? text(data.call) : '';
        $('station-locator').textContent = loaded && data.station ? text(data.station.locator) : '';
        $('log-file').textContent = loaded ? text(data.file) : '';
        $('log-file').title = loaded ? text(data.file) : '';
    }

    // ---- tabs ----

    const TABS = { map: 'tab-map', stats: 'tab-stats', check: 'tab-check' };

    function selectTab(name) {
        for (const [key, id] of Object.entries(TABS)) {
            const selected = key === name;
            const tab = $(id);
            tab.setAttribute('aria-selected', String(selected));
            tab.tabIndex = selected ? 0 : -1;
            $(tab.getAttribute('aria-controls')).hidden = !selected;
        }
        document.body.dataset.tab = name;
        if (name === 'stats') {
            drawPlots();
        } else if (name === 'map') {
            requestRedraw();
        }
    }

    for (const [key, id] of Object.entries(TABS)) {
        $(id).addEventListener('click', () => selectTab(key));
        // The arrows move between the tabs, as in any tab bar.
        $(id).addEventListener('keydown', (event) => {
            const names = Object.keys(TABS);
            const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
            if (step !== 0) {
                const next = names[(names.indexOf(key) + step + names.length) % names.length];
                selectTab(next);
                $(TABS[next]).focus();
                event.preventDefault();
            }
        });
    }

    function show(data, asked) {
        const started = performance.now();
        const loaded = data && data.loaded === true;
        hideTooltip();
        // A new log opens on the map, at the top of every pane, framed on the log.
        selectTab('map');
        for (const pane of document.querySelectorAll('.pane')) {
            pane.scrollTop = 0;
            pane.scrollLeft = 0;
        }
        fillSummary(data);
        showModel(data);
        const mapDrawn = performance.now();
        const check = loaded && data.check ? data.check : null;
        $('check').hidden = !check;
        $('lines').hidden = !check;
        if (check) {
            const claims = check.claims || {};
            fillFigure('check-qsos', claims.qsos);
            fillFigure('check-squares', claims.squares);
            fillFigure('check-points', claims.points);
            fillDx(check.bestDx);
            $('station-note').hidden = check.stationValid !== false;
            fillLines(check.lines);
        }
        // After a failed load, what failed is said instead of the table.
        const failure = loaded && data.failure && typeof data.failure.statement === 'string'
                            ? data.failure.statement : '';
        $('failure').textContent = failure;
        $('failure').hidden = failure === '';
        fillReport(loaded ? data.report : null);
        $('check-none').hidden = loaded;
        fillStatistics(loaded ? data.statistics : null);
        $('load-error').hidden = true;
        const done = performance.now();
        // How long the page took, for the program's tests: the map, the rest, and everything from
        // the data's request on (its transfer and reading included).
        window.torvixTimings = { map: mapDrawn - started, rest: done - mapDrawn,
                                 total: done - started,
                                 sinceRequest: isNumber(asked) ? done - asked : null };
        document.body.dataset.state = loaded ? 'shown' : 'empty';
    }

    // ---- the part of the view that is the page's, and full screen ----

    // The program says which part of the view's height the window's controls leave free (1 in
    // full screen); until it does, the stylesheet's figure, the window's design, holds.
    window.torvixLayout = (fraction) => {
        if (isNumber(fraction) && fraction > 0.1 && fraction <= 1) {
            $('page').style.setProperty('--free-fraction', String(fraction));
            document.body.dataset.freeFraction = String(fraction);
        }
    };

    function updateFullScreenButton() {
        const full = document.fullscreenElement !== null;
        $('full-screen').textContent = full ? 'Quitter le plein écran' : 'Plein écran';
        document.body.dataset.fullScreen = String(full);
    }

    $('full-screen').addEventListener('click', () => {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        } else {
            document.documentElement.requestFullscreen().catch(() => {});
        }
    });
    document.addEventListener('fullscreenchange', updateFullScreenButton);
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' && document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        }
    });

    // The panes follow the view's size (full screen, the free part changing): the map keeps
    // where it looks, the plots are drawn again at their new width.
    let lastSize = null;
    new ResizeObserver(() => {
        const size = boxSize();
        const changed = !lastSize || lastSize.width !== size.width || lastSize.height !== size.height;
        lastSize = size;
        if (!changed) {
            return;
        }
        if (model && camera) {
            camera.scale = Math.max(camera.scale, minimumScale(camera, size));
            requestRedraw();
        }
        if (plotsDrawn && !$('pane-stats').hidden) {
            destroyPlots();
            drawPlots();
        } else if (plotsDrawn) {
            destroyPlots();
        }
    }).observe($('panes'));

    // ---- start and refresh ----

    // One data request at a time: loads that come while one is on its way are shown by a single
    // request made when it ends.
    function refresh() {
        if (requesting) {
            requestAgain = true;
            return;
        }
        requesting = true;
        requestAgain = false;
        const done = () => {
            requesting = false;
            if (requestAgain) {
                refresh();
            }
        };
        const asked = performance.now();
        get(DATA_FILE, 'json').then((data) => {
            if (!requestAgain) {
                show(data, asked);
            }
            done();
        }, () => {
            if (!requestAgain) {
                show({ loaded: false });
                showMessage('');
                $('load-error').hidden = false;
                document.body.dataset.state = 'error';
            }
            done();
        });
    }

    // The program calls this after each load while the page shows.
    window.torvixRefresh = refresh;

    svg.addEventListener('mousemove', onPointer);
    svg.addEventListener('mouseleave', hideTooltip);
    // A page brought back from the browser's history asks again for the current log.
    window.addEventListener('pageshow', (event) => {
        if (event.persisted) {
            refresh();
        }
    });

    const land = get(LAND_FILE, 'json').then((topology) => {
        landPolygons = readLand(topology);
    }, () => {
        landPolygons = []; // the grid and the QSOs still show without the coast lines
    });
    // An empty map at once, then the land and the log.
    updateFullScreenButton();
    showModel(null);
    land.then(refresh);
})();

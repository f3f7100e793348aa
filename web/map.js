// The map page's logic: reads the last load's data from the program, draws the locator map over
// the land outlines, and fills the claimed/computed table and the list of faulty QSO lines.
// Every figure comes from the data; the page only works out where to draw things.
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
    const MAP_WIDTH = 420; // width of the map's drawing, in units of about one pixel
    const MAX_HEIGHT_RATIO = 0.9; // the map stays clear of the window's controls over the pane
    const MIN_HEIGHT_RATIO = 0.6;
    const MAX_LISTED_LINES = 500; // faulty lines listed before a closing count
    const MAX_TOOLTIP_ROWS = 12;
    // Before any load: the middle of IARU Region 1.
    const EMPTY_EXTENT = { west: -20, east: 40, south: 34, north: 64 };

    const $ = (id) => document.getElementById(id);
    const svg = $('map');

    let landPolygons = []; // [{rings: [[[lon, lat], ...], ...], west, east, south, north}]
    let requesting = false; // a data request is on its way
    let requestAgain = false; // a load came since it left: its answer is already old
    let view = null; // what the map shows now, for the pointer's tooltips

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

    // An equirectangular projection around the extent's middle latitude: the locator grid stays
    // rectangular and shapes keep their look at the station's latitude.
    function makeView(extent) {
        const middle = (extent.south + extent.north) / 2;
        const shrink = Math.max(0.1, Math.cos((middle * Math.PI) / 180));
        const scale = MAP_WIDTH / ((extent.east - extent.west) * shrink);
        const height = (extent.north - extent.south) * scale;
        return {
            extent,
            width: MAP_WIDTH,
            height,
            x: (lon) => (lon - extent.west) * shrink * scale,
            y: (lat) => (extent.north - lat) * scale,
            lon: (x) => extent.west + x / (shrink * scale),
            lat: (y) => extent.north - y / scale,
            unitsPerDegreeLon: shrink * scale,
            unitsPerDegreeLat: scale,
        };
    }

    // The smallest extent in whole squares that holds every point with a square to spare, made
    // wide enough to read and shaped to fit the pane.
    function extentAround(points) {
        let west = Infinity, east = -Infinity, south = Infinity, north = -Infinity;
        for (const [lon, lat] of points) {
            west = Math.min(west, lon);
            east = Math.max(east, lon);
            south = Math.min(south, lat);
            north = Math.max(north, lat);
        }
        west = 2 * Math.floor(west / 2) - 2;
        east = 2 * Math.ceil(east / 2) + 2;
        south = Math.floor(south) - 1;
        north = Math.ceil(north) + 1;

        const widen = (low, high, size) => {
            const missing = size - (high - low);
            return missing > 0 ? [low - missing / 2, high + missing / 2] : [low, high];
        };
        [west, east] = widen(west, east, 8);
        [south, north] = widen(south, north, 4);

        const middle = (Math.max(-85, south) + Math.min(85, north)) / 2;
        const shrink = Math.max(0.1, Math.cos((middle * Math.PI) / 180));
        const ratio = (north - south) / ((east - west) * shrink);
        if (ratio > MAX_HEIGHT_RATIO) {
            [west, east] = widen(west, east, (north - south) / MAX_HEIGHT_RATIO / shrink);
        } else if (ratio < MIN_HEIGHT_RATIO) {
            [south, north] = widen(south, north, (east - west) * shrink * MIN_HEIGHT_RATIO);
        }

        west = 2 * Math.floor(west / 2);
        east = 2 * Math.ceil(east / 2);
        if (east - west > 360) {
            const middleLon = (west + east) / 2;
            west = 2 * Math.floor((middleLon - 180) / 2);
            east = west + 360;
        }
        south = Math.max(-90, Math.floor(south));
        north = Math.min(90, Math.ceil(north));
        return { west, east, south, north };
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

    function svgText(text, attributes, parent) {
        const element = svgElement('text', attributes, parent);
        element.textContent = text;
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
        const { west, east, south, north } = v.extent;
        const squareWidth = 2 * v.unitsPerDegreeLon;
        const squareHeight = v.unitsPerDegreeLat;

        if (squareWidth >= 3 && squareHeight >= 1.5) {
            const lines = [];
            for (let lon = west; lon <= east; lon += 2) {
                lines.push('M' + round(v.x(lon)) + ' 0V' + round(v.height));
            }
            for (let lat = south; lat <= north; lat += 1) {
                lines.push('M0 ' + round(v.y(lat)) + 'H' + v.width);
            }
            svgElement('path', { class: 'grid-squares', d: lines.join('') }, grid);
        }

        const fields = [];
        const firstColumn = Math.floor((west + 180) / 20);
        const lastColumn = Math.ceil((east + 180) / 20);
        const firstRow = Math.floor((south + 90) / 10);
        const lastRow = Math.ceil((north + 90) / 10);
        for (let column = firstColumn; column <= lastColumn; ++column) {
            const lon = -180 + column * 20;
            if (lon >= west && lon <= east) {
                fields.push('M' + round(v.x(lon)) + ' 0V' + round(v.height));
            }
        }
        for (let row = firstRow; row <= lastRow; ++row) {
            const lat = -90 + row * 10;
            if (lat >= south && lat <= north) {
                fields.push('M0 ' + round(v.y(lat)) + 'H' + v.width);
            }
        }
        svgElement('path', { class: 'grid-fields', d: fields.join('') }, grid);

        if (squareWidth >= 26 && squareHeight >= 11) {
            for (let lon = west; lon < east; lon += 2) {
                for (let lat = south; lat < north; lat += 1) {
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
                if (row < 0 || row > 17) {
                    continue;
                }
                const left = Math.max(west, -180 + column * 20);
                const right = Math.min(east, -160 + column * 20);
                const bottom = Math.max(south, -90 + row * 10);
                const top = Math.min(north, -80 + row * 10);
                const x0 = v.x(left), x1 = v.x(right), y0 = v.y(top), y1 = v.y(bottom);
                if (x1 - x0 < 30 || y1 - y0 < 22) {
                    continue;
                }
                const name = letter(((column % 18) + 18) % 18) + letter(row);
                svgText(name, { class: 'field-name', x: round((x0 + x1) / 2),
                                y: round((y0 + y1) / 2) }, labels);
            }
        }
    }

    // Light for one locator, dark for the square with the most.
    function shade(count, most) {
        const t = most > 1 ? Math.min(1, Math.max(0, (count - 1) / (most - 1))) : 1;
        const mix = (from, to) => Math.round(from + (to - from) * t);
        return 'rgb(' + mix(255, 214) + ',' + mix(214, 85) + ',' + mix(153, 0) + ')';
    }

    function drawSquares(v, squares, unwrap) {
        const group = $('squares');
        const most = squares.reduce((m, s) => Math.max(m, s.count), 0);
        for (const square of squares) {
            const west = unwrap(square.corner.lon + 1) - 1;
            const rect = svgElement('rect', {
                class: 'square worked',
                x: round(v.x(west)),
                y: round(v.y(square.corner.lat + 1)),
                width: round(2 * v.unitsPerDegreeLon),
                height: round(v.unitsPerDegreeLat),
                fill: shade(square.count, most),
                'fill-opacity': 0.8,
            }, group);
            rect.dataset.square = square.name;
            rect.dataset.count = String(square.count);
        }
        return most;
    }

    function drawLegend(most) {
        const scale = $('legend-scale');
        scale.replaceChildren();
        if (most < 1) {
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
            label.textContent = formatCount(Number.isInteger(count) ? count
                                                                    : Math.round(count * 100) / 100);
            scale.append(swatch, label);
        }
        $('legend').hidden = false;
    }

    function drawQsos(v, data, groups, station, unwrap) {
        const lines = $('qso-lines');
        const dots = $('qso-dots');
        const farthest = Number.isInteger(data.farthest) ? data.qsos[data.farthest] : null;

        if (station) {
            const sx = round(v.x(station.lon)), sy = round(v.y(station.lat));
            const worked = [], duplicates = [];
            for (const group of groups.values()) {
                const target = group.duplicateOnly ? duplicates : worked;
                target.push('M' + sx + ' ' + sy + 'L' + round(v.x(unwrap(group.lon))) + ' ' +
                            round(v.y(group.lat)));
            }
            if (worked.length > 0) {
                svgElement('path', { class: 'qso-lines', d: worked.join('') }, lines);
            }
            if (duplicates.length > 0) {
                svgElement('path', { class: 'qso-lines duplicates', d: duplicates.join('') }, lines);
            }
            if (farthest) {
                const line = svgElement('path', {
                    d: 'M' + sx + ' ' + sy + 'L' + round(v.x(unwrap(farthest.lon))) + ' ' +
                       round(v.y(farthest.lat)),
                }, lines);
                line.id = 'farthest-line';
            }
        }

        let farthestDot = null;
        for (const group of groups.values()) {
            const isFarthest = farthest !== null && group.key === farthest.locator.toUpperCase();
            const dot = svgElement('circle', {
                class: 'qso-dot' + (group.duplicateOnly ? ' duplicate-only' : '') +
                       (isFarthest ? ' farthest' : ''),
                cx: round(v.x(unwrap(group.lon))),
                cy: round(v.y(group.lat)),
                r: isFarthest ? 4.5 : 3,
            }, isFarthest ? null : dots);
            dot.dataset.locator = group.key;
            if (isFarthest) {
                farthestDot = dot;
            }
        }
        if (farthestDot) {
            dots.appendChild(farthestDot); // drawn last, above the others
            const x = Number(farthestDot.getAttribute('cx'));
            const y = Number(farthestDot.getAttribute('cy'));
            const right = x < v.width - 70;
            svgText(farthest.call, {
                class: 'farthest-name',
                x: round(right ? x + 6 : x - 6),
                y: round(y - 5),
                'text-anchor': right ? 'start' : 'end',
            }, dots);
        }
    }

    function drawStation(v, data, station) {
        const group = $('station');
        group.dataset.locator = data.station ? data.station.locator : '';
        group.dataset.valid = String(station !== null);
        if (!station) {
            return;
        }
        const x = round(v.x(station.lon)), y = round(v.y(station.lat));
        const s = 6;
        svgElement('path', {
            class: 'station-mark',
            d: 'M' + x + ' ' + (y - s) + 'L' + (x + s) + ' ' + y + 'L' + x + ' ' + (y + s) + 'L' +
               (x - s) + ' ' + y + 'Z',
        }, group);
        const right = x < v.width - 60;
        svgText(data.station.locator, {
            class: 'station-name',
            x: round(right ? x + 8 : x - 8),
            y: round(y + 14),
            'text-anchor': right ? 'start' : 'end',
        }, group);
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

    function showMessage(text) {
        const message = $('message');
        if (text) {
            const span = document.createElement('span');
            span.textContent = text;
            message.replaceChildren(span);
            message.hidden = false;
        } else {
            message.replaceChildren();
            message.hidden = true;
        }
    }

    function drawMap(data) {
        clearMap();
        const loaded = data && data.loaded === true;
        const squares = loaded && Array.isArray(data.squares) ? data.squares : [];
        const qsos = loaded && Array.isArray(data.qsos) ? data.qsos : [];
        const hasPosition = (p) => p && Number.isFinite(p.lat) && Number.isFinite(p.lon);
        const stationPoint = loaded && hasPosition(data.station) ? data.station : null;

        // Longitudes are taken within half a turn of the station (or of the first QSO), so that
        // a log around the antimeridian is drawn in one piece.
        const reference = stationPoint || qsos.find(hasPosition) || null;
        const unwrap = reference
            ? (lon) => reference.lon + wrapLongitude(lon - reference.lon)
            : (lon) => lon;

        const groups = new Map(); // one dot per distinct locator
        for (const qso of qsos) {
            if (!hasPosition(qso) || typeof qso.locator !== 'string') {
                continue;
            }
            const key = qso.locator.toUpperCase();
            let group = groups.get(key);
            if (!group) {
                group = { key, lat: qso.lat, lon: qso.lon, qsos: [], duplicateOnly: true };
                groups.set(key, group);
            }
            group.qsos.push(qso);
            group.duplicateOnly = group.duplicateOnly && qso.duplicate === true;
        }

        const points = [];
        if (stationPoint) {
            points.push([unwrap(stationPoint.lon), stationPoint.lat]);
        }
        for (const group of groups.values()) {
            points.push([unwrap(group.lon), group.lat]);
        }
        // One shaded square per name: the tally lists a square once per letter case.
        const squaresByName = new Map();
        for (const square of squares) {
            const corner = typeof square.name === 'string' ? squareCorner(square.name) : null;
            if (!corner || !Number.isFinite(square.count)) {
                continue;
            }
            const key = square.name.toUpperCase();
            const locators = Array.isArray(square.locators) ? square.locators : [];
            const known = squaresByName.get(key);
            if (known) {
                known.count += square.count;
                known.locators = known.locators.concat(locators);
            } else {
                squaresByName.set(key, { name: key, count: square.count, locators, corner });
                points.push([unwrap(corner.lon + 1), corner.lat + 0.5]);
            }
        }

        const v = makeView(points.length > 0 ? extentAround(points) : EMPTY_EXTENT);
        svg.setAttribute('viewBox', '0 0 ' + v.width + ' ' + round(v.height));
        drawLand(v);
        const most = drawSquares(v, [...squaresByName.values()], unwrap);
        drawGrid(v, new Set(squaresByName.keys()));
        drawQsos(v, loaded ? data : {}, groups, stationPoint, unwrap);
        drawStation(v, loaded ? data : {}, stationPoint);
        drawLegend(loaded ? most : 0);
        view = { v, groups, squaresByName, farthest: loaded && Number.isInteger(data.farthest)
                                                         ? data.qsos[data.farthest] : null };

        if (!loaded) {
            showMessage('Chargez un fichier EDI');
        } else if (points.length === 0) {
            showMessage('Aucun locator valide à placer sur la carte');
        } else {
            showMessage('');
        }
    }

    // ---- tooltips ----

    const formatCount = (count) => String(count).replace('.', ',');
    const formatKm = (km) => (Number.isFinite(km) ? km.toFixed(1).replace('.', ',') + ' km'
                                                   : 'distance inconnue');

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

    function qsoRows(group) {
        const rows = group.qsos.slice(0, MAX_TOOLTIP_ROWS).map((qso) => {
            let row = qso.call + ' · ' + qso.locator + ' · ' + formatKm(qso.km);
            if (qso.duplicate) {
                row += ' (doublon)';
            }
            if (qso === view.farthest) {
                row += ' : le plus lointain';
            }
            return row;
        });
        if (group.qsos.length > MAX_TOOLTIP_ROWS) {
            rows.push('… et ' + (group.qsos.length - MAX_TOOLTIP_ROWS) + ' autres QSO');
        }
        return rows;
    }

    function onPointer(event) {
        if (!view) {
            return;
        }
        const dot = event.target.closest ? event.target.closest('.qso-dot') : null;
        if (dot && view.groups.has(dot.dataset.locator)) {
            const group = view.groups.get(dot.dataset.locator);
            const title = group.qsos.length > 1 ? group.key + ' : ' + group.qsos.length + ' QSO'
                                                : 'QSO';
            showTooltip(event, title, qsoRows(group));
            return;
        }
        const matrix = svg.getScreenCTM();
        if (!matrix) {
            return;
        }
        const point = svg.createSVGPoint();
        point.x = event.clientX;
        point.y = event.clientY;
        const p = point.matrixTransform(matrix.inverse());
        const lat = view.v.lat(p.y);
        if (lat < -90 || lat > 90) {
            hideTooltip();
            return;
        }
        const name = squareName(view.v.lon(p.x), lat);
        const square = view.squaresByName.get(name);
        if (!square) {
            showTooltip(event, 'Carré ' + name, ['aucun locator contacté']);
            return;
        }
        const locators = Array.isArray(square.locators) ? square.locators : [];
        const rows = [];
        for (let i = 0; i < Math.min(locators.length, 40); i += 5) {
            rows.push(locators.slice(i, Math.min(i + 5, 40)).join(', '));
        }
        if (locators.length > 40) {
            rows.push('… et ' + (locators.length - 40) + ' autres');
        }
        showTooltip(event, 'Carré ' + square.name + ' : ' + formatCount(square.count) +
                           (square.count >= 2 ? ' locators' : ' locator'), rows);
    }

    // ---- the table and the faulty lines ----

    const isWhole = (text) => typeof text === 'string' && /^\s*[-+]?\d+\s*$/.test(text);

    function fillFigure(id, figure) {
        const row = $(id);
        const claimed = figure && typeof figure.claimed === 'string' ? figure.claimed : '';
        const computed = figure && Number.isFinite(figure.computed) ? figure.computed : null;
        const differs = !!(figure && figure.differs);
        row.querySelector('.claimed').textContent = claimed !== '' ? claimed : '—';
        row.querySelector('.computed').textContent = computed !== null ? String(computed) : '—';
        let gap = '=';
        if (differs) {
            const difference = isWhole(claimed) && computed !== null
                                   ? parseInt(claimed, 10) - computed : NaN;
            gap = Number.isFinite(difference) && difference !== 0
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
        const text = (value) => (typeof value === 'string' ? value : '');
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
            const computed = Number.isFinite(line.computedPoints) ? String(line.computedPoints) : '—';
            const claimed = typeof line.claimedPoints === 'string' && line.claimedPoints !== ''
                                ? line.claimedPoints : '—';
            return 'points : ' + claimed + ' déclarés, ' + computed + ' calculés';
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
                               ? '… et ' + (list.length - MAX_LISTED_LINES) + ' autres lignes.'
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
            count(report.errors) + ' erreur(s), ' + count(report.warnings) +
            ' avertissement(s), ' + count(report.notes) + ' note(s)';
        const body = $('report-findings').tBodies[0];
        body.replaceChildren();
        for (const finding of findings.slice(0, MAX_LISTED_LINES)) {
            const row = body.insertRow();
            const level = typeof finding.level === 'string' ? finding.level : '';
            row.className = level;
            row.dataset.code = typeof finding.code === 'string' ? finding.code : '';
            const cells = [LEVEL_NAMES[level] || level,
                           Number.isInteger(finding.line) ? String(finding.line) : '',
                           typeof finding.field === 'string' ? finding.field : '',
                           typeof finding.message === 'string' ? finding.message : ''];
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
                               ? '… et ' + (findings.length - MAX_LISTED_LINES) + ' autres constats.'
                               : '';
    }

    function fillSummary(data) {
        const loaded = data && data.loaded === true;
        $('station-call').textContent = loaded && typeof data.call === 'string' ? data.call : '';
        $('station-locator').textContent =
            loaded && data.station && typeof data.station.locator === 'string'
                ? data.station.locator : '';
        $('log-file').textContent = loaded && typeof data.file === 'string' ? data.file : '';
    }

    function show(data) {
        const loaded = data && data.loaded === true;
        fillSummary(data);
        drawMap(data);
        const check = loaded && data.check ? data.check : null;
        $('check').hidden = !check;
        $('lines').hidden = !check;
        if (check) {
            fillFigure('check-qsos', check.qsos);
            fillFigure('check-squares', check.squares);
            fillFigure('check-points', check.points);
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
        $('load-error').hidden = true;
        document.body.dataset.state = loaded ? 'shown' : 'empty';
    }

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
        get(DATA_FILE, 'json').then((data) => {
            if (!requestAgain) {
                show(data);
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
    drawMap(null);
    land.then(refresh);
})();

// SPDX-License-Identifier: GPL-3.0-or-later
// The page's data: the document the program writes after each load (load/MapPage.h), its shape
// checked once as it comes, and the land outlines. Past this module the page trusts the shape.

export const DATA_FILE = 'donnees.json';
export const LAND_FILE = 'land-50m.json';

/**
 * @typedef {object} Station
 * @property {string} locator PWWLo as written
 * @property {number|null} lat its centre; null when the locator is not valid
 * @property {number|null} lon
 *
 * @typedef {object} Qso a QSO line with a valid six-character locator, as qsoAt makes it
 * @property {number} index its place in the QSO table
 * @property {number} line the line number in the file
 * @property {string} call
 * @property {string} locator
 * @property {number} lat the locator's centre
 * @property {number} lon
 * @property {number|null} km null when the station's locator is not valid
 * @property {number|null} points
 * @property {boolean} duplicate
 * @property {true} [outside] outside the period of the contest's rules: it does not count
 * @property {number|null} t Unix seconds
 * @property {string|null} mode field 4's name
 * @property {number|null} bearing from the station
 *
 * @typedef {object} QsoColumns the QSOs as the program sends them (load/MapPage.h): a number
 *     per QSO in each column, the texts once
 * @property {number} count
 * @property {number[]} line the first line number, then each one's step from the one before
 * @property {number[]} call index in calls
 * @property {number[]} locator index in locators
 * @property {(number|null)[]} points
 * @property {number[]} flags DUPLICATE, OUTSIDE
 * @property {number|null} tBase
 * @property {(number|null)[]} t seconds after tBase
 * @property {(number|null)[]} mode index in modes
 * @property {string[]} calls
 * @property {string[]} modes
 * @property {{text: string[], lat: number[], lon: number[], km: (number|null)[],
 *             bearing: (number|null)[]}} locators each locator as written, once
 *
 * @typedef {object} QsoTable the same columns as the page reads them (openDocument): typed
 *     arrays, the line numbers and times whole, NaN for null
 * @property {number} count
 * @property {Uint32Array} line
 * @property {Uint32Array} call
 * @property {Uint32Array} locator
 * @property {Float64Array} points
 * @property {Uint8Array} flags
 * @property {Float64Array} t Unix seconds
 * @property {Int32Array} mode -1 for none
 * @property {string[]} calls
 * @property {string[]} modes
 * @property {{text: string[], lat: number[], lon: number[], km: (number|null)[],
 *             bearing: (number|null)[]}} locators
 *
 * @typedef {object} StatisticsQso
 * @property {string} call
 * @property {string} locator
 * @property {number} km
 * @property {number} bearing
 * @property {number} [t] in the best DX list only
 * @property {string} [mode]
 * @property {number} [line]
 *
 * @typedef {{t: number, qsos: number, points: number, score?: number, squares?: number}} Slot
 *
 * @typedef {object} Statistics the statistics of the checked log (load/StatisticsJson.cpp)
 * @property {number} counted
 * @property {number} duplicates
 * @property {number} invalid
 * @property {number} [outOfPeriod] the lines outside the rules' period, when there are any
 * @property {number} points
 * @property {number|null} first Unix seconds
 * @property {number|null} last
 * @property {number} operatingMinutes
 * @property {{from: number, to: number, minutes: number}[]} breaks
 * @property {Slot[]} hours with score and squares
 * @property {Slot[]} tenMinutes
 * @property {{t: number, qsos: number, points: number}|null} best60
 * @property {{meanKm: number|null, medianKm: number|null,
 *             histogram: {fromKm: number, qsos: number}[], best: StatisticsQso[]}} distance
 * @property {{sector: number, fromDeg: number, toDeg: number, qsos: number, points: number,
 *             best: StatisticsQso|null}[]} rose
 * @property {{count: number, list: {name: string, qsos: number, locators: number}[]}} squares
 * @property {{known: boolean, count: number|null,
 *             list: {name: string, prefix: string, qsos: number}[]}} countries
 * @property {{code: number|null, name: string, qsos: number}[]} modes
 *
 * @typedef {object} CheckedFigure a claim of the header against what the lines give
 * @property {string|null} key the header's key, null when the log makes no such claim
 * @property {string|null} claimed as written, null when the log makes no such claim
 * @property {number|null} computed
 * @property {boolean} differs
 *
 * @typedef {object} CheckedLine a QSO line at fault
 * @property {number} line
 * @property {string} call
 * @property {string} locator
 * @property {string[]} problems "locator", "points"
 * @property {string} claimedPoints
 * @property {number|null} computedPoints
 *
 * @typedef {object} Claims every claim, as torvix-stats check writes them (check/ClaimsOutput.cpp)
 * @property {CheckedFigure} qsos
 * @property {CheckedFigure} points
 * @property {CheckedFigure} squares
 * @property {CheckedFigure} squareBonus
 * @property {CheckedFigure} exchanges
 * @property {CheckedFigure} exchangeBonus
 * @property {CheckedFigure} countries
 * @property {CheckedFigure} countryBonus
 * @property {CheckedFigure} total
 *
 * @typedef {object} Check the claims against the lines, and the lines at fault (load/MapPage.cpp)
 * @property {boolean} stationValid
 * @property {string|null} rules the name of the contest's rules the log was judged by
 * @property {Claims} claims
 * @property {{claimed: {call: string, locator: string, km: string}|null,
 *             computed: {line: number, call: string, locator: string, km: number,
 *                        points: number}|null,
 *             differs: boolean}} bestDx
 * @property {CheckedLine[]} lines the first of them
 * @property {number} lineCount how many there are
 * @property {{name: string, title: string}[]} [shippedRules] the shipped rules files the host
 *   may judge the log by again (by short name, with their contest's name); only where it can
 *
 * @typedef {{kind: string, message: string, statement: string}} Failure
 *
 * @typedef {object} Finding
 * @property {string} level "error", "warning", "note"
 * @property {string} code
 * @property {number|null} line
 * @property {string|null} field
 * @property {string} message
 *
 * @typedef {object} Report
 * @property {number} errors
 * @property {number} warnings
 * @property {number} notes
 * @property {Finding[]} findings the first of each code, in the report's order
 * @property {{code: string, count: number}[]} codes how many findings each code has
 *
 * @typedef {object} LoadedDocument
 * @property {true} loaded
 * @property {string} file
 * @property {string} call
 * @property {string} band PBand as written
 * @property {Station} station
 * @property {QsoTable} qsos QsoColumns as sent, a QsoTable once opened
 * @property {number|null} farthest index in qsos of the farthest QSO that counts
 * @property {Statistics|null} statistics
 * @property {number[]} squareTimes Unix seconds of each counted square's first QSO, in order
 * @property {Check|null} check null after a failed load
 * @property {Failure|null} failure
 * @property {Report|null} report
 * @property {{line: number, text: string}[]} lineTexts the lines the report's first findings
 *     of each code name, as written
 *
 * @typedef {{loaded: false} | LoadedDocument} MapDocument
 *
 * @typedef {object} BandRow a row of the station's table, as `torvix-stats stats` writes it
 * @property {string} [file] the bands' rows only, not the total's
 * @property {string} [band]
 * @property {number} counted
 * @property {number} duplicates
 * @property {number} invalid
 * @property {number} [outOfPeriod] the QSOs outside the rules' period, when there are any
 * @property {number} points
 * @property {number|null} meanKm
 * @property {{call: string, locator: string, km: number}|null} bestDx
 * @property {number} squares each band's own, added up in the total
 * @property {number|null} countries null when the country table is not known
 * @property {number} operatingMinutes
 *
 * @typedef {object} StationDocument several logs of one station's contest, loaded together
 * @property {true} loaded
 * @property {string} call
 * @property {string} date TDate's first day, YYYYMMDD
 * @property {LoadedDocument[]} bands each as a load of its file alone gives it
 * @property {{station: string, date: string, bands: BandRow[], total: BandRow}} table
 */

// The same shape as data, for the check. Each node is [kind, detail]; an object's fields are
// required unless their schema is ['optional', schema].
const string = ['string'];
const number = ['number'];
const integer = ['integer'];
const boolean = ['boolean'];
const literal = (value) => ['literal', value];
const nullable = (schema) => ['nullable', schema];
const arrayOf = (schema) => ['array', schema];
const object = (fields) => ['object', fields];
// An array of numbers, checked by checkColumns in one loop per column: the shape's closures
// would take a call per number.
const column = ['column'];

const position = { lat: nullable(number), lon: nullable(number) };
const statisticsQso = { call: string, locator: string, km: number, bearing: number };
const checkedFigure = object({ key: nullable(string), claimed: nullable(string),
                                computed: nullable(integer), differs: boolean });

const statisticsSchema = object({
    counted: integer,
    duplicates: integer,
    invalid: integer,
    outOfPeriod: ['optional', integer],
    points: integer,
    first: nullable(integer),
    last: nullable(integer),
    operatingMinutes: integer,
    breaks: arrayOf(object({ from: integer, to: integer, minutes: integer })),
    hours: arrayOf(object({ t: integer, qsos: integer, points: integer, score: integer,
                            squares: integer })),
    tenMinutes: arrayOf(object({ t: integer, qsos: integer, points: integer })),
    best60: nullable(object({ t: integer, qsos: integer, points: integer })),
    distance: object({
        meanKm: nullable(number),
        medianKm: nullable(number),
        histogram: arrayOf(object({ fromKm: integer, qsos: integer })),
        best: arrayOf(object({ ...statisticsQso, t: integer, mode: string, line: integer })),
    }),
    rose: arrayOf(object({ sector: integer, fromDeg: number, toDeg: number, qsos: integer,
                           points: integer, best: nullable(object(statisticsQso)) })),
    squares: object({ count: integer,
                      list: arrayOf(object({ name: string, qsos: integer, locators: integer })) }),
    countries: object({ known: boolean, count: nullable(integer),
                        list: arrayOf(object({ name: string, prefix: string, qsos: integer })) }),
    modes: arrayOf(object({ code: nullable(integer), name: string, qsos: integer })),
});

const checkSchema = object({
    stationValid: boolean,
    rules: nullable(string),
    claims: object({
        qsos: checkedFigure, points: checkedFigure, squares: checkedFigure,
        squareBonus: checkedFigure, exchanges: checkedFigure, exchangeBonus: checkedFigure,
        countries: checkedFigure, countryBonus: checkedFigure, total: checkedFigure,
    }),
    bestDx: object({
        claimed: nullable(object({ call: string, locator: string, km: string })),
        computed: nullable(object({ line: integer, call: string, locator: string, km: number,
                                    points: integer })),
        differs: boolean,
    }),
    lines: arrayOf(object({ line: integer, call: string, locator: string, problems: arrayOf(string),
                            claimedPoints: string, computedPoints: nullable(integer) })),
    lineCount: integer,
    shippedRules: ['optional', arrayOf(object({ name: string, title: string }))],
});

const loadedSchema = object({
    loaded: literal(true),
    file: string,
    call: string,
    band: string,
    station: object({ locator: string, ...position }),
    qsos: object({
        count: integer,
        line: column, call: column, locator: column, points: column, flags: column,
        tBase: nullable(integer), t: column, mode: column,
        calls: arrayOf(string), modes: arrayOf(string),
        locators: object({ text: arrayOf(string), lat: column, lon: column, km: column,
                           bearing: column }),
    }),
    farthest: nullable(integer),
    statistics: nullable(statisticsSchema),
    squareTimes: arrayOf(integer),
    check: nullable(checkSchema),
    failure: nullable(object({ kind: string, message: string, statement: string })),
    report: nullable(object({
        errors: integer, warnings: integer, notes: integer,
        findings: arrayOf(object({ level: string, code: string, line: nullable(integer),
                                   field: nullable(string), message: string })),
        codes: arrayOf(object({ code: string, count: integer })),
    })),
    lineTexts: arrayOf(object({ line: integer, text: string })),
});

const bandRow = {
    counted: integer, duplicates: integer, invalid: integer, outOfPeriod: ['optional', integer],
    points: integer, meanKm: nullable(number),
    bestDx: nullable(object({ call: string, locator: string, km: number })),
    squares: integer, countries: nullable(integer), operatingMinutes: integer,
};

const stationSchema = object({
    loaded: literal(true),
    call: string,
    date: string,
    bands: arrayOf(loadedSchema),
    table: object({
        station: string,
        date: string,
        bands: arrayOf(object({ file: string, band: string, ...bandRow })),
        total: object(bandRow),
    }),
});

const emptySchema = object({ loaded: literal(false) });

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

const TYPE_NAMES = { string: 'a string', number: 'a number', integer: 'an integer',
                     boolean: 'true or false' };

// Whether a value has the shape, saying nothing: the path every document takes. The shape is
// made into one closure per node once, so that a million QSOs take a few tens of milliseconds.
// Fields that the shape does not name are let through unless `strict`.
function compile(schema, strict) {
    const [kind, detail] = schema;
    switch (kind) {
    case 'string':
        return (value) => typeof value === 'string';
    case 'number':
        return Number.isFinite;
    case 'integer':
        return Number.isInteger;
    case 'boolean':
        return (value) => typeof value === 'boolean';
    case 'literal':
        return (value) => value === detail;
    case 'column':
        return Array.isArray;
    case 'nullable': {
        const inner = compile(detail, strict);
        return (value) => value === null || inner(value);
    }
    case 'array': {
        const item = compile(detail, strict);
        return (value) => {
            if (!Array.isArray(value)) {
                return false;
            }
            for (let i = 0; i < value.length; ++i) {
                if (!item(value[i])) {
                    return false;
                }
            }
            return true;
        };
    }
    case 'object': {
        const fields = Object.entries(detail).map(([key, field]) => ({
            key,
            optional: field[0] === 'optional',
            fits: compile(field[0] === 'optional' ? field[1] : field, strict),
        }));
        const count = fields.length;
        return (value) => {
            if (typeof value !== 'object' || value === null || Array.isArray(value)) {
                return false;
            }
            for (let i = 0; i < count; ++i) {
                const field = fields[i];
                const v = value[field.key];
                if (v === undefined ? !field.optional : !field.fits(v)) {
                    return false;
                }
            }
            return !strict || Object.keys(value).every((key) => key in detail);
        };
    }
    }
    throw new Error('unknown schema node ' + kind);
}

const compiled = new Map(); // by schema and strictness
function fits(schema, value, strict) {
    let byStrictness = compiled.get(schema);
    if (!byStrictness) {
        byStrictness = {};
        compiled.set(schema, byStrictness);
    }
    const key = strict ? 'strict' : 'loose';
    if (!byStrictness[key]) {
        byStrictness[key] = compile(schema, strict);
    }
    return byStrictness[key](value);
}

// What is wrong with `value`, each problem with its place, up to `limit` of them.
function explain(schema, value, path, problems, strict, limit) {
    if (problems.length >= limit) {
        return;
    }
    const [kind, detail] = schema;
    const place = path === '' ? 'the document' : path;
    switch (kind) {
    case 'nullable':
        if (value !== null) {
            explain(detail, value, path, problems, strict, limit);
        }
        return;
    case 'literal':
        if (value !== detail) {
            problems.push(place + ': expected ' + JSON.stringify(detail));
        }
        return;
    case 'array':
        if (!Array.isArray(value)) {
            problems.push(place + ': expected an array');
            return;
        }
        value.forEach((item, i) => {
            if (!fits(detail, item, strict)) {
                explain(detail, item, path + '[' + i + ']', problems, strict, limit);
            }
        });
        return;
    case 'object': {
        if (!isObject(value)) {
            problems.push(place + ': expected an object');
            return;
        }
        const prefix = path === '' ? '' : path + '.';
        for (const key in detail) {
            const field = detail[key];
            const inner = field[0] === 'optional' ? field[1] : field;
            if (!(key in value) || value[key] === undefined) {
                if (field[0] !== 'optional') {
                    problems.push(prefix + key + ': missing');
                }
            } else if (!fits(inner, value[key], strict)) {
                explain(inner, value[key], prefix + key, problems, strict, limit);
            }
        }
        if (strict) {
            for (const key of Object.keys(value)) {
                if (!(key in detail)) {
                    problems.push(prefix + key + ': not in the schema');
                }
            }
        }
        return;
    }
    case 'column':
        if (!Array.isArray(value)) {
            problems.push(place + ': expected an array');
        }
        return;
    default:
        if (!fits(schema, value, strict)) {
            problems.push(place + ': expected ' + TYPE_NAMES[kind] + ', found ' +
                          JSON.stringify(value));
        }
    }
}

/** The flags of a QSO: a duplicate, outside the rules' period. */
export const DUPLICATE = 1;
export const OUTSIDE = 2;

// Whether every item of a column is of its kind, in one plain loop each (a call per item through
// a closure would take most of the check's time on a million QSOs). Whole: integers, from 0 unless
// signed, below `size` when it is given; else any finite number.
function fitsColumn(values, { whole, size = null, nullable = false, signed = false }) {
    const low = signed ? -Infinity : 0;
    const high = size === null ? Infinity : size;
    for (let i = 0; i < values.length; ++i) {
        const v = values[i];
        if (v === null) {
            if (!nullable) {
                return false;
            }
        } else if (whole ? !(Number.isInteger(v) && v >= low && v < high) : !Number.isFinite(v)) {
            return false;
        }
    }
    return true;
}

// The columns of a log's QSOs: of its count, each of its kind, the indexes inside their tables.
function checkColumns(log, prefix, problems) {
    const q = log.qsos;
    const n = q.count;
    const loc = q.locators;
    const places = loc.text.length;
    const columns = [
        ['line', q.line, n, { whole: true }],
        ['call', q.call, n, { whole: true, size: q.calls.length }],
        ['locator', q.locator, n, { whole: true, size: places }],
        ['points', q.points, n, { whole: true, nullable: true, signed: true }],
        ['flags', q.flags, n, { whole: true, size: 4 }],
        ['t', q.t, n, { whole: true, nullable: true, signed: true }],
        ['mode', q.mode, n, { whole: true, size: q.modes.length, nullable: true }],
        ['locators.lat', loc.lat, places, { whole: false }],
        ['locators.lon', loc.lon, places, { whole: false }],
        ['locators.km', loc.km, places, { whole: false, nullable: true }],
        ['locators.bearing', loc.bearing, places, { whole: false, nullable: true }],
    ];
    for (const [name, values, length, kind] of columns) {
        if (values.length !== length) {
            problems.push(prefix + 'qsos.' + name + ': ' + values.length + ' items, not ' + length);
        } else if (!fitsColumn(values, kind)) {
            problems.push(prefix + 'qsos.' + name + ': an item out of its kind or range');
        }
    }
    if (q.tBase === null && q.t.some((t) => t !== null)) {
        problems.push(prefix + 'qsos.t: times without tBase');
    }
    if (log.farthest !== null && !(log.farthest >= 0 && log.farthest < n)) {
        problems.push(prefix + 'farthest: ' + log.farthest + ' is not an index of qsos');
    }
}

/**
 * Checks a parsed data document's shape once, as it comes: the rest of the page takes it as
 * given. Returns what is wrong, each problem with its place (e.g. "qsos.locator"); none when the
 * document has its shape.
 * @param {unknown} value
 * @param {{strict?: boolean, limit?: number}} [options] strict: fields the shape does not name
 *     are problems too (the tests' check that the schema and the program agree)
 * @returns {string[]}
 */
export function validateDocument(value, options = {}) {
    const strict = options.strict === true;
    const limit = options.limit || 20;
    const schema = !isObject(value) ? loadedSchema
        : value.loaded === false ? emptySchema
        : 'bands' in value ? stationSchema : loadedSchema;
    const problems = [];
    if (!fits(schema, value, strict)) {
        explain(schema, value, '', problems, strict, limit);
        if (problems.length === 0) {
            problems.push('the document: not of its shape');
        }
    } else if (schema === stationSchema) {
        value.bands.forEach((band, i) => checkColumns(band, 'bands[' + i + '].', problems));
        if (value.bands.length !== value.table.bands.length) {
            problems.push('table.bands: not one row per band');
        }
    } else if (value.loaded) {
        checkColumns(value, '', problems);
    }
    return problems;
}

// The columns as the page reads them: typed arrays, the steps and offsets added up.
function openColumns(q) {
    const n = q.count;
    const line = new Uint32Array(n);
    const t = new Float64Array(n);
    const points = new Float64Array(n);
    const mode = new Int32Array(n);
    let at = 0;
    for (let i = 0; i < n; ++i) {
        at += q.line[i];
        line[i] = at;
        const time = q.t[i];
        t[i] = time === null ? NaN : q.tBase + time;
        const p = q.points[i];
        points[i] = p === null ? NaN : p;
        const m = q.mode[i];
        mode[i] = m === null ? -1 : m;
    }
    return { count: n, line, call: Uint32Array.from(q.call), locator: Uint32Array.from(q.locator),
             points, flags: Uint8Array.from(q.flags), t, mode, calls: q.calls, modes: q.modes,
             locators: q.locators };
}

/**
 * A document that passed validateDocument made ready for the page: each log's QSO columns as a
 * QsoTable. Changes the document in place, and returns it.
 * @param {MapDocument|StationDocument} data
 */
export function openDocument(data) {
    if (data.loaded === true) {
        for (const log of Array.isArray(data.bands) ? data.bands : [data]) {
            log.qsos = openColumns(log.qsos);
        }
    }
    return data;
}

const orNull = (value) => (Number.isNaN(value) ? null : value);

/**
 * The QSO at `index` of a table as one object, made when a tooltip or a list needs it.
 * @param {QsoTable} table
 * @param {number} index
 * @returns {Qso}
 */
export function qsoAt(table, index) {
    const locator = table.locator[index];
    const flags = table.flags[index];
    const mode = table.mode[index];
    const qso = {
        index,
        line: table.line[index],
        call: table.calls[table.call[index]],
        locator: table.locators.text[locator],
        lat: table.locators.lat[locator],
        lon: table.locators.lon[locator],
        km: table.locators.km[locator],
        points: orNull(table.points[index]),
        duplicate: (flags & DUPLICATE) !== 0,
        t: orNull(table.t[index]),
        mode: mode < 0 ? null : table.modes[mode],
        bearing: table.locators.bearing[locator],
    };
    if (flags & OUTSIDE) {
        qso.outside = true;
    }
    return qso;
}

/**
 * A file of the site, as `type` (XMLHttpRequest's responseType).
 * @param {string} url
 * @param {XMLHttpRequestResponseType} type
 */
export function get(url, type) {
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

/**
 * @typedef {object} LandPolygon
 * @property {number[][][]} rings [lon, lat] points, the outer ring first
 * @property {number} west the outer ring's bounds
 * @property {number} east
 * @property {number} south
 * @property {number} north
 */

/**
 * The land's polygons with their bounds, from the TopoJSON topology of world-atlas.
 * @param {object} topology
 * @param {(topology: object, object: object) => {features: object[]}} feature topojson.feature
 * @returns {LandPolygon[]}
 */
export function readLand(topology, feature) {
    const land = feature(topology, topology.objects.land);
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
    for (const f of land.features) {
        const geometry = f.geometry;
        if (geometry.type === 'Polygon') {
            add(geometry.coordinates);
        } else if (geometry.type === 'MultiPolygon') {
            geometry.coordinates.forEach(add);
        }
    }
    return polygons;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The Maidenhead locator grid as the map draws it: fields of 20° by 10° named AA to RR, squares
// of 2° by 1° named by two digits more. The page's only locator geometry.

export const FIELD_LON = 20;
export const FIELD_LAT = 10;
export const SQUARE_LON = 2;
export const SQUARE_LAT = 1;

const letter = (index) => String.fromCharCode(65 + index);

/** A longitude brought within [-180, 180). */
export const wrapLongitude = (lon) => ((((lon + 180) % 360) + 360) % 360) - 180;

/** The west edge of the square column holding a longitude, unwrapped. */
export const squareWest = (lon) => SQUARE_LON * Math.floor(lon / SQUARE_LON);
/** The east edge of the square column ending at or after a longitude, unwrapped. */
export const squareEast = (lon) => SQUARE_LON * Math.ceil(lon / SQUARE_LON);

/**
 * The four-character square holding a point.
 * @param {number} lon
 * @param {number} lat
 */
export function squareName(lon, lat) {
    const x = Math.floor((wrapLongitude(lon) + 180) / SQUARE_LON); // 0 .. 179
    const y = Math.min(179, Math.max(0, Math.floor(lat + 90))); // 0 .. 179
    return letter(Math.floor(x / 10)) + letter(Math.floor(y / 10)) + (x % 10) + (y % 10);
}

/**
 * The south-west corner of a four-character square, or null for a name that is not one.
 * @param {string} name
 * @returns {{lon: number, lat: number} | null}
 */
export function squareCorner(name) {
    const m = /^([A-R])([A-R])([0-9])([0-9])$/i.exec(name);
    if (!m) {
        return null;
    }
    const field = (c) => c.toUpperCase().charCodeAt(0) - 65;
    return {
        lon: -180 + field(m[1]) * FIELD_LON + Number(m[3]) * SQUARE_LON,
        lat: -90 + field(m[2]) * FIELD_LAT + Number(m[4]) * SQUARE_LAT,
    };
}

/**
 * The name of the field in a column (counted from the antimeridian, any turn) and a row.
 * @param {number} column
 * @param {number} row 0 to 17
 */
export const fieldName = (column, row) => letter(((column % 18) + 18) % 18) + letter(row);

/** The west edge of a field column, unwrapped. */
export const fieldWest = (column) => -180 + column * FIELD_LON;
/** The south edge of a field row. */
export const fieldSouth = (row) => -90 + row * FIELD_LAT;

/**
 * The grid's lines and names that an extent of the map shows: the squares' west and south
 * edges from the first one it cuts, and the fields' columns and rows it reaches.
 * @param {{west: number, east: number, south: number, north: number}} extent
 */
export function gridSpans(extent) {
    const west = squareWest(extent.west), east = extent.east;
    const south = Math.floor(extent.south), north = extent.north;
    return {
        west,
        east,
        south,
        north,
        firstColumn: Math.floor((west + 180) / FIELD_LON),
        lastColumn: Math.ceil((east + 180) / FIELD_LON),
        firstRow: Math.max(0, Math.floor((south + 90) / FIELD_LAT)),
        lastRow: Math.min(18, Math.ceil((north + 90) / FIELD_LAT)),
    };
}

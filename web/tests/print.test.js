// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics tab on paper (map.css's print rules, as the browser applies them to the page):
// the controls go, no table row or plot is split across pages, each plot takes the page's width.
import { beforeAll, describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadPageBody, webDir } from './documents.js';

const $ = (id) => document.getElementById(id);
const style = (element) => getComputedStyle(element);

beforeAll(() => {
    loadPageBody();
    const sheet = document.createElement('style');
    sheet.textContent = readFileSync(join(webDir, 'map.css'), 'utf8');
    document.head.appendChild(sheet);
    // A row in each table, as the statistics fill them.
    for (const table of document.querySelectorAll('#stats table')) {
        table.tBodies[0].insertRow().insertCell().textContent = 'x';
    }
});

// The medium the page is shown on; the page changes with it, so that no style is kept from the
// other one.
const setMedia = (type) => {
    window.happyDOM.settings.device.mediaType = type;
    document.body.dataset.medium = type;
};

describe('printing the statistics', () => {
    it('keeps each table row and plot whole on a page', () => {
        setMedia('print');
        for (const row of document.querySelectorAll('#stats tr')) {
            expect(style(row).breakInside).toBe('avoid');
        }
        for (const plot of document.querySelectorAll('#stats .plot')) {
            expect(style(plot).breakInside).toBe('avoid');
        }
    });

    it('draws the plots at the page\'s width', () => {
        setMedia('print');
        for (const id of ['plot-hours', 'plot-squares', 'plot-rate', 'plot-distance', 'plot-rose']) {
            expect(style($(id)).width).toBe('100%');
        }
    });

    it('leaves out the controls, and lets the page flow', () => {
        setMedia('print');
        for (const element of [$('tabs'), $('map-tools'), $('map-kind'),
                               ...document.querySelectorAll('.plot-export, .table-tools')]) {
            expect(style(element).display).toBe('none');
        }
        expect(style($('pane-stats')).overflow).toBe('visible');
        expect(style($('page')).position).toBe('static');
    });

    it('holds on paper only', () => {
        setMedia('screen');
        expect(style($('tabs')).display).not.toBe('none');
        expect(style(document.querySelector('#stats tr')).breakInside).not.toBe('avoid');
        expect(style($('page')).position).toBe('fixed');
        setMedia('print');
    });
});

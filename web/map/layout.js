// SPDX-License-Identifier: GPL-3.0-or-later
// The page's frame: the tabs, the part of the view's height that the window leaves to the page,
// full screen, and the panes following the view's size.
import { $ } from './dom.js';
import { isNumber } from './format.js';

export const TABS = { map: 'tab-map', stats: 'tab-stats', check: 'tab-check' };

/**
 * The tab bar. `onSelect(name)` runs after a tab is shown.
 * @param {(name: string) => void} onSelect
 */
export function createTabs(onSelect) {
    function select(name) {
        for (const [key, id] of Object.entries(TABS)) {
            const selected = key === name;
            const tab = $(id);
            tab.setAttribute('aria-selected', String(selected));
            tab.tabIndex = selected ? 0 : -1;
            $(tab.getAttribute('aria-controls')).hidden = !selected;
        }
        document.body.dataset.tab = name;
        onSelect(name);
    }

    for (const [key, id] of Object.entries(TABS)) {
        $(id).addEventListener('click', () => select(key));
        // The arrows move between the tabs, as in any tab bar.
        $(id).addEventListener('keydown', (event) => {
            const names = Object.keys(TABS);
            const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
            if (step !== 0) {
                const next = names[(names.indexOf(key) + step + names.length) % names.length];
                select(next);
                $(TABS[next]).focus();
                event.preventDefault();
            }
        });
    }
    return { select };
}

/**
 * The program says which part of the view's height the window's controls leave free (1 in
 * full screen); until it does, the stylesheet's figure, the window's design, holds. A figure out
 * of (0.1, 1] is not one the window sends, and changes nothing.
 * @param {unknown} fraction
 */
export function setFreeFraction(fraction) {
    if (isNumber(fraction) && fraction > 0.1 && fraction <= 1) {
        $('page').style.setProperty('--free-fraction', String(fraction));
        document.body.dataset.freeFraction = String(fraction);
    }
}

function updateFullScreenButton() {
    const full = document.fullscreenElement !== null;
    $('full-screen').textContent = full ? 'Quitter le plein écran' : 'Plein écran';
    document.body.dataset.fullScreen = String(full);
}

/** The full-screen button, and Escape to leave. */
export function setUpFullScreen() {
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
    updateFullScreenButton();
}

/**
 * Calls `onResize(size)` when the map box's size changes with the panes' (full screen, the free
 * part changing).
 * @param {() => {width: number, height: number}} measure
 * @param {(size: {width: number, height: number}) => void} onResize
 */
export function followSize(measure, onResize) {
    let lastSize = null;
    new ResizeObserver(() => {
        const size = measure();
        const changed = !lastSize || lastSize.width !== size.width || lastSize.height !== size.height;
        lastSize = size;
        if (changed) {
            onResize(size);
        }
    }).observe($('panes'));
}

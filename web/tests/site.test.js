// SPDX-License-Identifier: GPL-3.0-or-later
// The page's modules as the program serves them: every module that map.js imports, and no other,
// embedded by app/CMakeLists.txt and answered by app/MapSiteRules.cpp as JavaScript (a module script
// of another type, or one missing, breaks the page only in the real browser).
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, normalize, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { webDir } from './documents.js';

const read = (path) => readFileSync(path, 'utf8');

// The modules map.js loads, as paths under web/, found by following the imports.
function importedModules() {
    const seen = new Set();
    const visit = (name) => {
        if (seen.has(name)) {
            return;
        }
        seen.add(name);
        for (const [, target] of read(join(webDir, name)).matchAll(/\bfrom\s+'(\.[^']+)'/g)) {
            visit(relative(webDir, normalize(join(webDir, dirname(name), target))));
        }
    };
    visit('map.js');
    return [...seen].sort();
}

describe('the map page\'s modules', () => {
    const modules = importedModules();

    it('are every script of web/map/', () => {
        const files = readdirSync(join(webDir, 'map')).filter((f) => f.endsWith('.js'))
            .map((f) => 'map/' + f);
        expect(modules).toEqual(['map.js', ...files].sort());
    });

    it.each(importedModules())('%s is embedded and served as JavaScript', (name) => {
        const served = read(join(webDir, '..', 'app', 'MapSiteRules.cpp'));
        expect(served).toContain(`{u"${name}", u":/torvix/carte/${name}", "text/javascript"}`);
        const embedded = read(join(webDir, '..', 'app', 'CMakeLists.txt'));
        expect(embedded).toContain(`"${name}=\${TORVIX_WEB_DIR}/${name}"`);
    });

    it('are preloaded by map.html, so that the page asks for them all at once', () => {
        const html = read(join(webDir, 'map.html'));
        const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)]
            .map((m) => m[1]);
        expect(preloaded.sort()).toEqual(modules.filter((name) => name !== 'map.js'));
    });

    it('start from map.html as a module script, after the libraries they use', () => {
        const html = read(join(webDir, 'map.html'));
        const scripts = [...html.matchAll(/<script ([^>]*)><\/script>/g)].map((m) => m[1]);
        expect(scripts).toEqual(['src="topojson-client.min.js" defer', 'src="uPlot.iife.min.js" defer',
                                 'type="module" src="map.js"']);
    });
});

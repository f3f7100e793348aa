// SPDX-License-Identifier: GPL-3.0-or-later
// The unit tests of the map page's modules, in a DOM without a browser (happy-dom).
import { defineConfig } from 'vitest/config';

export default defineConfig({
    test: {
        environment: 'happy-dom',
        include: ['tests/**/*.test.js'],
        // No watching, no network: the run ctest makes.
        watch: false,
    },
});

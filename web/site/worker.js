// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's core, in a dedicated worker of the site's own origin so that the page stays
// responsive while a log is read: the pages post a log's bytes (transferred, not copied), the
// worker answers with the documents: the map page's as text, decoded here from the module's
// memory (the page has only to parse it), the contest's as bytes (transferred back). Messages,
// each answered once with its `id`:
//   {id, kind: 'map', name, bytes, locale, rules}   -> {id, text}
//     (rules: absent or null, those naming the log's contest; '', the checker's own rule; else
//     a shipped rules file's short name)
//   {id, kind: 'contest', logs: [{path, bytes}], rulesPath, rulesBytes, locale}
//                                                   -> {id, json, verdicts} or {id, failure}
// and {id, error} when the call throws. The worker posts {ready: true} once the module is
// compiled, or {ready: false, error}. It asks for nothing but the site's own files.
'use strict';

importScripts('chardet.js', 'torvix-api.js', 'torvix.js');

const opened = fetch('torvix.wasm').then((response) => {
    if (!response.ok) {
        throw new Error('torvix.wasm : ' + response.status);
    }
    return response.arrayBuffer();
}).then((wasm) => openTorvix(createTorvix, (bytes) => torvixChardet.detect(bytes),
    { wasmBinary: new Uint8Array(wasm) }));

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// The document of one message, with the buffers to transfer.
async function answer(torvix, message) {
    if (message.kind === 'map') {
        return [{ text: torvix.mapText(message.name, new Uint8Array(message.bytes),
            { locale: message.locale, rules: message.rules ?? null }) }, []];
    }
    if (message.kind === 'contest') {
        const digest = await crypto.subtle.digest('SHA-256', message.rulesBytes);
        const logs = message.logs.map((log) => ({ path: log.path, bytes: new Uint8Array(log.bytes) }));
        const result = torvix.contest(logs, message.rulesPath, new Uint8Array(message.rulesBytes),
            hex(digest), { locale: message.locale });
        if (result.failure) {
            return [{ failure: result.failure }, []];
        }
        const verdicts = torvix.verdicts();
        return [{ json: result.json.buffer, verdicts: verdicts.buffer }, [result.json.buffer, verdicts.buffer]];
    }
    throw new Error('unknown request: ' + message.kind);
}

opened.then((torvix) => {
    self.onmessage = async (event) => {
        const { id } = event.data;
        try {
            const [reply, transfer] = await answer(torvix, event.data);
            self.postMessage({ id, ...reply }, transfer);
        } catch (error) {
            self.postMessage({ id, error: String(error && error.message ? error.message : error) });
        }
    };
    self.postMessage({ ready: true });
}, (error) => {
    self.postMessage({ ready: false, error: String(error && error.message ? error.message : error) });
});

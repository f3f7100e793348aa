// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' side of the core's worker (worker.js): torvixCore() starts it and gives
//   {ready: a promise settled once the module is compiled,
//    request(message, transfer): a promise of the worker's answer to `message`}
// an answer with `error` rejects. A classic script: torvixCore is a global.
'use strict';

globalThis.torvixCore = function torvixCore() {
    const worker = new Worker('worker.js');
    const waiting = new Map();
    let next = 1;
    let settle;
    const ready = new Promise((resolve, reject) => {
        settle = { resolve, reject };
    });
    const fail = (error) => {
        settle.reject(error);
        for (const pending of waiting.values()) {
            pending.reject(error);
        }
        waiting.clear();
    };
    worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.id === undefined) {
            if (answer.ready) {
                settle.resolve();
            } else {
                fail(new Error(answer.error));
            }
            return;
        }
        const pending = waiting.get(answer.id);
        waiting.delete(answer.id);
        if (answer.error !== undefined) {
            pending.reject(new Error(answer.error));
        } else {
            pending.resolve(answer);
        }
    };
    // A worker script that cannot be loaded or run.
    worker.onerror = (event) => {
        event.preventDefault();
        fail(new Error(event.message || 'worker.js'));
    };
    return {
        ready,
        request(message, transfer = []) {
            const id = next++;
            return new Promise((resolve, reject) => {
                waiting.set(id, { resolve, reject });
                worker.postMessage({ ...message, id }, transfer);
            });
        },
    };
};

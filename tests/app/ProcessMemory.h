// SPDX-License-Identifier: GPL-3.0-or-later
// The resident memory of the test process and of the browser's helper processes it started
// (renderers, zygote, utilities), read from /proc.
#pragma once

#include <QtGlobal>

namespace torvix::test {

struct ResidentMemory {
    qint64 main = 0;    // bytes
    qint64 helpers = 0; // bytes, every process started from this one, directly or not
};

ResidentMemory ResidentMemoryNow();

} // namespace torvix::test

// SPDX-License-Identifier: GPL-3.0-or-later
// Contests made to be hard on the cross-check, as a contestant could write them: the tests read
// them at a small size for their verdicts, the benchmark at growing sizes for the time they take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "contest/ContestInput.h"

namespace torvix::testing {

struct ContestFile {
    std::string path;
    std::string text;
};

// Three logs on 145 MHz, every QSO on 2026-05-02 at 14:00: F1AAA's `qsos` QSOs with as many calls
// that send no log (the first 26 of every 50th copy OK1AB with a letter added: busted calls), and
// OK1AB and OK1AC each naming F1AAA `qsos` times. Each of F1AAA's QSOs is looked for as a busted
// call among the 2 × `qsos` lines naming it.
std::vector<ContestFile> BustedCallFlood(std::size_t qsos);

// The files read as a contest, from memory.
ContestInput ReadContestInMemory(const std::vector<ContestFile>& files);

} // namespace torvix::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The logs the fault tests load: a header with a given call, then QSO lines over a few squares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/LogBuilder.h"

namespace torvix::testing {

// A log with `qsos` QSO lines whose locators cycle through JN18AB, JN18DQ, JO20XA, JN18AB and
// IO80WR; `extraHeader` holds more key lines for the header, each ending with CR LF.
inline std::string MakeLog(std::string_view call, int qsos, std::string_view extraHeader = {}) {
    static const char* const kLocators[] = {"JN18AB", "JN18DQ", "JO20XA", "JN18AB", "IO80WR"};
    LogBuilder log;
    log.Key("TName", "Coupe de test").Key("TDate", "20260606;20260607").Key("PCall", call);
    log.Key("PWWLo", "JN18DQ");
    for (std::size_t at = 0; at < extraHeader.size();) {
        const std::size_t end = extraHeader.find("\r\n", at);
        log.HeaderLine(extraHeader.substr(at, end - at));
        at = end == std::string_view::npos ? end : end + 2;
    }
    log.Key("CQSOs", std::to_string(qsos) + ";1").HeaderLine("[Remarks]");
    for (int k = 0; k < qsos; ++k) {
        char time[8];
        char serial[8];
        std::snprintf(time, sizeof time, "%04d", k % 2400);
        std::snprintf(serial, sizeof serial, "%03d", k % 1000);
        log.Qso({.time = time,
                 .call = "F" + std::to_string(k % 10) + "ABC",
                 .sentSerial = serial,
                 .locator = kLocators[k % 5]});
    }
    return log.Text();
}

// A log of `qsos` QSO lines with locators drawn at random (from `seed`) over 120 fields of
// 100 squares each, so that most are distinct; `locatorTail` is added to every locator.
inline std::string MakeRandomLog(int qsos, std::uint32_t seed,
                                 const std::string& locatorTail = {}) {
    std::mt19937 random(seed);
    const auto pick = [&random](char from, unsigned span) {
        return static_cast<char>(from + static_cast<int>(random() % span));
    };
    LogBuilder log;
    log.Key("TName", "Endurance")
        .Key("PCall", "F6SOAK")
        .Key("PAdr1", "Lieu n" + std::to_string(seed));
    for (int k = 0; k < qsos; ++k) {
        const std::string locator{pick('I', 4),  pick('M', 3),  pick('0', 10),
                                  pick('0', 10), pick('A', 24), pick('A', 24)};
        log.Qso({.locator = locator + locatorTail, .points = "10"});
    }
    return log.Text();
}

// Where the QSO line numbered `index` (from 0) starts.
inline std::size_t QsoLineStart(const std::string& log, int index) {
    std::size_t at = log.find("[QSORecords");
    for (int k = 0; k <= index; ++k) {
        at = log.find('\n', at) + 1;
    }
    return at;
}

} // namespace torvix::testing

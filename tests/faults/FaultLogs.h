// The logs the fault tests load: a header with a given call, then QSO lines over a few squares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace torvix::testing {

// A log with `qsos` QSO lines whose locators cycle through JN18AB, JN18DQ, JO20XA, JN18AB and
// IO80WR; `extraHeader` holds more key lines for the header, each ending with CR LF.
inline std::string MakeLog(std::string_view call, int qsos, std::string_view extraHeader = {}) {
    static const char* const kLocators[] = {"JN18AB", "JN18DQ", "JO20XA", "JN18AB", "IO80WR"};
    std::string log = "[REG1TEST;1]\r\nTName=Coupe de test\r\nTDate=20260606;20260607\r\n";
    log.append("PCall=").append(call).append("\r\nPWWLo=JN18DQ\r\n").append(extraHeader);
    log.append("CQSOs=").append(std::to_string(qsos)).append(";1\r\n[Remarks]\r\n");
    log.append("[QSORecords;").append(std::to_string(qsos)).append("]\r\n");
    for (int k = 0; k < qsos; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, "260606;%04d;F%dABC;1;59;%03d;59;001;;%s;100;;N;N;\r\n",
                      k % 2400, k % 10, k % 1000, kLocators[k % 5]);
        log.append(line);
    }
    return log;
}

// A log of `qsos` QSO lines with locators drawn at random (from `seed`) over 120 fields of
// 100 squares each, so that most are distinct; `locatorTail` is added to every locator.
inline std::string MakeRandomLog(int qsos, std::uint32_t seed,
                                 const std::string& locatorTail = {}) {
    std::mt19937 random(seed);
    const auto pick = [&random](char from, unsigned span) {
        return static_cast<char>(from + static_cast<int>(random() % span));
    };
    std::string log = "[REG1TEST;1]\r\nTName=Endurance\r\nPCall=F6SOAK\r\nPAdr1=Lieu n" +
                      std::to_string(seed) + "\r\n[QSORecords;" + std::to_string(qsos) + "]\r\n";
    for (int k = 0; k < qsos; ++k) {
        const std::string locator{pick('I', 4),  pick('M', 3),  pick('0', 10),
                                  pick('0', 10), pick('A', 24), pick('A', 24)};
        log += "260606;1200;F1ABC;1;59;001;59;001;;" + locator + locatorTail + ";10;;N;N;\r\n";
    }
    return log;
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

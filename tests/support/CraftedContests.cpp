// SPDX-License-Identifier: GPL-3.0-or-later
// The crafted contests' logs.
#include "support/CraftedContests.h"

#include "support/MemoryFiles.h"

namespace torvix::testing {
namespace {

// Builds complete EDI logs as strings and has the contest reader read them through MemoryFiles.
// LogOf writes one QSO line per worked call, so the count in [QSORecords;N] always matches; within
// a log only the call differs from line to line. BustedCallFlood prepares the call lists, and
// ReadContestInMemory stores each text under its path before reading.
std::string LogOf(const std::string& call, const std::string& locator,
                  const std::vector<std::string>& calls, const std::string& workedLocator) {
    std::string text = "[REG1TEST;1]\r\nTName=Concours d'essai\r\nTDate=20260502;20260503\r\n"
                       "PCall=" +
                       call + "\r\nPWWLo=" + locator +
                       "\r\nPBand=145 MHz\r\nPSect=SINGLE-OP\r\n[Remarks]\r\n[QSORecords;" +
                       std::to_string(calls.size()) + "]\r\n";
    for (const std::string& worked : calls) {
        text += "260502;1400;" + worked + ";1;59;001;59;001;;" + workedLocator + ";0;;;;\r\n";
    }
    return text;
}

} // namespace

std::vector<ContestFile> BustedCallFlood(std::size_t qsos) {
    std::vector<std::string> calls;
    calls.reserve(qsos);
    for (std::size_t k = 0; k < qsos; ++k) {
        // The copies fall at k = 0, 50, ..., 1250 and run from OK1ABA to OK1ABZ. The bound of 26
        // keeps the added letter within A to Z; later multiples of 50 get a DL call.
        if (k % 50 == 0 && k / 50 < 26) {
            calls.push_back("OK1AB" + std::string(1, static_cast<char>('A' + k / 50)));
            continue;
        }
        // DL, a digit, three letters: never within two edits of OK1AB or OK1AC.
        std::string call = "DL";
        call += static_cast<char>('0' + k % 10);
        // Writes k / 10 in base 26, lowest digit first: k = 123 gives the digit 3, then 12, 0, 0,
        // so DL3MAA. No DL call comes twice below k = 175,760 (10 × 26³).
        for (std::size_t rest = k / 10, i = 0; i < 3; ++i, rest /= 26) {
            call += static_cast<char>('A' + rest % 26);
        }
        calls.push_back(std::move(call));
    }
    const std::vector<std::string> naming(qsos, "F1AAA");
    return {{"/flood/f1aaa.edi", LogOf("F1AAA", "JN18DQ", calls, "JO50AA")},
            {"/flood/ok1ab.edi", LogOf("OK1AB", "JO50AA", naming, "JN18DQ")},
            {"/flood/ok1ac.edi", LogOf("OK1AC", "JO50AA", naming, "JN18DQ")}};
}

ContestInput ReadContestInMemory(const std::vector<ContestFile>& files) {
    MemoryFiles memory;
    std::vector<std::string> paths;
    for (const ContestFile& file : files) {
        // A path given twice keeps only its last text.
        memory.Add(file.path, file.text);
        paths.push_back(file.path);
    }
    return ReadContestFiles(paths, memory, ContestReadOptions{});
}

} // namespace torvix::testing

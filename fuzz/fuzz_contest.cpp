// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the contest reading: the input cut into up to four logs at each line "@@@", read
// as a contest from memory. Every file is a kept log or a note, once; one log per call, band and
// date; the groups cover the logs in their order; a note's kept log is the right one; and the
// result is the same whatever the files' order and however short the reads (half of the inputs).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check/BandSection.h"
#include "contest/ContestInput.h"
#include "fuzz/FuzzCheck.h"
#include "support/MemoryFiles.h"

namespace {

std::vector<std::string> Pieces(std::string_view bytes) {
    std::vector<std::string> pieces;
    constexpr std::string_view kCut = "\n@@@\n";
    while (pieces.size() < 3) {
        const auto at = bytes.find(kCut);
        if (at == std::string_view::npos) {
            break;
        }
        pieces.emplace_back(bytes.substr(0, at + 1));
        bytes.remove_prefix(at + kCut.size());
    }
    pieces.emplace_back(bytes);
    return pieces;
}

torvix::ContestInput Read(const std::vector<std::string>& pieces,
                          const std::vector<std::size_t>& order, std::size_t maxRead) {
    torvix::MemoryFiles files(maxRead);
    std::vector<std::string> paths;
    for (const std::size_t i : order) {
        paths.push_back("/contest/" + std::to_string(i) + ".edi");
        files.Add(paths.back(), pieces[i]);
    }
    torvix::ContestReadOptions options;
    return torvix::ReadContestFiles(paths, files, options);
}

// The result as text: the same contest gives the same text.
std::string Shown(const torvix::ContestInput& input) {
    std::string out;
    for (const torvix::ContestLog& log : input.logs) {
        out += "log " + log.path + "|" + log.call + "|" + log.band + "|" + log.date + "|" +
               std::string(torvix::CodePageName(log.codePage)) + "|" + log.section + "|" +
               std::to_string(log.checked.qsoLines) + "\n";
    }
    for (const torvix::InputNote& note : input.notes) {
        out += "note " + std::to_string(static_cast<int>(note.kind)) + "|" + note.path + "|" +
               note.reason + "|" + note.kept + "\n";
    }
    for (const torvix::BandGroup& group : input.groups) {
        out += "group " + group.band + "|" + group.date;
        for (const std::size_t i : group.logs) {
            out += " " + std::to_string(i);
        }
        out += "\n";
    }
    return out;
}

void CheckInvariants(const torvix::ContestInput& input, const std::vector<std::string>& pieces) {
    std::map<std::string, std::size_t> seen; // each path once, as a log or a note
    std::map<std::string, const torvix::ContestLog*> logs;
    std::set<std::tuple<std::string, std::string, std::string>> keys;
    for (const torvix::ContestLog& log : input.logs) {
        TORVIX_FUZZ_CHECK(++seen[log.path] == 1);
        logs[log.path] = &log;
        TORVIX_FUZZ_CHECK(!log.call.empty() && !log.band.empty());
        TORVIX_FUZZ_CHECK(torvix::BandOrder(log.band) < 100);
        TORVIX_FUZZ_CHECK(log.checklog == (log.section == "CHECKLOG"));
        for (const char c : log.call) {
            TORVIX_FUZZ_CHECK(c != ' ' && c != '\t' && !(c >= 'a' && c <= 'z'));
        }
    }
    for (const torvix::InputNote& note : input.notes) {
        TORVIX_FUZZ_CHECK(++seen[note.path] == 1);
        TORVIX_FUZZ_CHECK(!note.reason.empty());
        const bool choice = note.kind == torvix::InputNote::Kind::Replaced ||
                            note.kind == torvix::InputNote::Kind::SameContent;
        TORVIX_FUZZ_CHECK(choice != note.kept.empty());
        if (choice) {
            const auto kept = logs.find(note.kept);
            TORVIX_FUZZ_CHECK(kept != logs.end());
            const std::size_t mine = std::stoul(note.path.substr(9));
            const std::string_view keptBytes = kept->second->checked.Bytes();
            TORVIX_FUZZ_CHECK((note.kind == torvix::InputNote::Kind::SameContent) ==
                              (keptBytes == pieces[mine]));
        }
    }
    TORVIX_FUZZ_CHECK(seen.size() == pieces.size());
    // The groups cover the logs in order, each log of its group's band and contest day; a log
    // whose TDate gives another day is marked so.
    std::vector<std::string_view> dayOf(input.logs.size());
    std::size_t next = 0;
    for (const torvix::BandGroup& group : input.groups) {
        TORVIX_FUZZ_CHECK(!group.logs.empty());
        for (const std::size_t i : group.logs) {
            TORVIX_FUZZ_CHECK(i == next++);
            const torvix::ContestLog& log = input.logs[i];
            TORVIX_FUZZ_CHECK(log.band == group.band);
            TORVIX_FUZZ_CHECK(log.dateDiffers == (!log.date.empty() && log.date != group.date));
            TORVIX_FUZZ_CHECK(keys.emplace(log.call, log.band, group.date).second); // one kept
            dayOf[i] = group.date;
        }
    }
    TORVIX_FUZZ_CHECK(next == input.logs.size());
    for (std::size_t i = 1; i < input.logs.size(); ++i) {
        const torvix::ContestLog& a = input.logs[i - 1];
        const torvix::ContestLog& b = input.logs[i];
        TORVIX_FUZZ_CHECK(
            std::forward_as_tuple(torvix::BandOrder(a.band), a.band, dayOf[i - 1], a.call) <
            std::forward_as_tuple(torvix::BandOrder(b.band), b.band, dayOf[i], b.call));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    torvix::fuzz::StayOnOneProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> pieces = Pieces(bytes);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        order.push_back(i);
    }
    const torvix::ContestInput input = Read(pieces, order, SIZE_MAX);
    CheckInvariants(input, pieces);

    // Half of the inputs, picked from their bytes, are read again in the reverse order and in
    // short reads: a second reading costs as much as the first.
    if (torvix::fuzz::Pick(bytes) % 2 == 0) {
        const std::vector<std::size_t> reversed(order.rbegin(), order.rend());
        const std::string shown = Shown(input);
        TORVIX_FUZZ_CHECK(Shown(Read(pieces, reversed, torvix::fuzz::ShortReadSize(bytes))) ==
                          shown);
    }
    return 0;
}

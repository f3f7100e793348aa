// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the header key lookup: any bytes as a log, the sixteen header keys looked up,
// and ReadHeader's fourteen fields.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "edi/IniFile.h"
#include "edi/LogHeaderSummary.h"
#include "edi/Text255.h"
#include "fuzz/FuzzCheck.h"
#include "support/MemoryFiles.h"

namespace {

using torvix::MemoryFiles;

constexpr std::string_view kPath = "/fuzz/log.edi";
constexpr std::string_view kSection = "REG1TEST;1";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 16> kKeys = {
    "Tname", "TDate", "PCall", "PWWLo", "PAdr1", "PAdr2", "PBand", "PClub",
    "MOpe1", "MOpe2", "SAnte", "CQSOs", "CWWLs", "CDXCs", "CToSc", "CODXC"};

using Values = std::array<std::string, kKeys.size() + 1>; // the keys, then one key of the input

std::string ChangeCase(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A key name taken from the input itself, so keys other than the sixteen get looked up too: the
// text before the first '=' of the input's second line.
std::string InputKey(std::string_view bytes) {
    const auto lineEnd = bytes.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = bytes.substr(lineEnd + 1);
    return std::string(rest.substr(0, std::min(rest.find('='), rest.find_first_of("\r\n"))));
}

Values LookUp(std::string_view bytes, std::string_view inputKey, std::size_t maxRead,
              bool upperCase) {
    MemoryFiles files(maxRead);
    files.Add(std::string(kPath), std::string(bytes));
    const torvix::IniFile ini(std::string(kPath), files);
    const std::string section = ChangeCase(kSection, !upperCase);
    Values values;
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        values[k] = ini.ReadString(section, ChangeCase(kKeys[k], upperCase));
    }
    values.back() = ini.ReadString(section, ChangeCase(inputKey, upperCase));
    return values;
}

bool SameFields(const torvix::LogHeaderSummary& a, const torvix::LogHeaderSummary& b) {
    return a.contestName == b.contestName.view() && a.contestDates == b.contestDates.view() &&
           a.call == b.call.view() && a.ownLocator == b.ownLocator.view() &&
           a.place == b.place.view() && a.band == b.band.view() && a.club == b.club.view() &&
           a.operators == b.operators.view() && a.antennas == b.antennas.view() &&
           a.validQsos == b.validQsos.view() && a.locatorsClaimed == b.locatorsClaimed.view() &&
           a.dxccClaimed == b.dxccClaimed.view() && a.totalPoints == b.totalPoints.view() &&
           a.bestDx == b.bestDx.view();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string inputKey = InputKey(bytes);
    const Values values = LookUp(bytes, inputKey, SIZE_MAX, false);

    for (const std::string& value : values) {
        TORVIX_FUZZ_CHECK(value.size() <= torvix::IniFile::kValueCapacity);
        TORVIX_FUZZ_CHECK(value.find_first_of(std::string_view("\0\r\n\x1A", 4)) ==
                          std::string::npos);
        TORVIX_FUZZ_CHECK(bytes.find(value) != std::string_view::npos);
    }
    // Key and section names match without regard to case; reads of any size see the same lines;
    // CR, LF and CR LF are the same line end; a byte-order mark before the first line is skipped.
    TORVIX_FUZZ_CHECK(LookUp(bytes, inputKey, SIZE_MAX, true) == values);
    TORVIX_FUZZ_CHECK(LookUp(bytes, inputKey, torvix::fuzz::ShortReadSize(bytes), false) == values);
    const std::string lfOnly = torvix::fuzz::LfLineEnds(bytes);
    TORVIX_FUZZ_CHECK(LookUp(lfOnly, inputKey, SIZE_MAX, false) == values);
    if (!bytes.starts_with(kUtf8Bom)) {
        const std::string withBom = std::string(kUtf8Bom).append(bytes);
        TORVIX_FUZZ_CHECK(LookUp(withBom, inputKey, SIZE_MAX, false) == values);
    }

    // ReadHeader overwrites every field: a summary that held another log's fields ends equal to
    // a fresh one.
    MemoryFiles files;
    files.Add(std::string(kPath), std::string(bytes));
    static torvix::LogHeaderSummary reused;
    torvix::LogHeaderSummary fresh;
    torvix::ReadHeader(std::string(kPath), reused, files);
    torvix::ReadHeader(std::string(kPath), fresh, files);
    TORVIX_FUZZ_CHECK(SameFields(reused, fresh));
    TORVIX_FUZZ_CHECK(fresh.contestName == torvix::FirstChars(values[0], 255));
    TORVIX_FUZZ_CHECK(fresh.call == torvix::FirstChars(values[2], 255));
    TORVIX_FUZZ_CHECK(fresh.contestDates.str().size() <= 23);
    TORVIX_FUZZ_CHECK(fresh.place.view().starts_with(torvix::FirstChars(values[4], 255)));
    for (const torvix::Text255* field : {&fresh.place, &fresh.operators, &fresh.bestDx}) {
        TORVIX_FUZZ_CHECK(field->str().size() <= torvix::kText255Capacity);
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the reference files' readers: any bytes as a country file and as a call list.
// A country file is read whole or refused with the line at fault; every country a look-up gives
// is in the table; every call of a list is found in it; line ends do not matter.
#include <cstdint>
#include <string>
#include <string_view>

#include "check/CountryTable.h"
#include "fuzz/FuzzCheck.h"
#include "util/Ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    const torvix::CountryTable table = torvix::CountryTable::Parse(bytes, error);
    TORVIX_FUZZ_CHECK(table.empty() != error.empty());
    TORVIX_FUZZ_CHECK(error.empty() || error.starts_with("ligne "));
    std::string lfError;
    const torvix::CountryTable lf =
        torvix::CountryTable::Parse(torvix::fuzz::LfLineEnds(bytes), lfError);
    TORVIX_FUZZ_CHECK(lf.size() == table.size() && lfError.empty() == error.empty());

    // Every word of the input, taken as a call, finds a country of the table or none.
    const torvix::CallList list = torvix::CallList::Parse(bytes);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const auto end = rest.find_first_of(" \t\r\n,;:");
        const std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const torvix::CallParts call = torvix::ReadCall(word);
        if (const auto found = table.Find(call)) {
            TORVIX_FUZZ_CHECK(*found < table.size());
            TORVIX_FUZZ_CHECK(call.plausible && !call.noEntity);
        }
    }

    // Every line of the list but its comments is a call it holds.
    std::size_t lines = 0;
    rest = bytes;
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        const std::string_view line = torvix::TrimBlanks(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.front() != '#') {
            TORVIX_FUZZ_CHECK(list.Contains(torvix::UpperCall(line)));
            ++lines;
        }
    }
    TORVIX_FUZZ_CHECK(list.size() <= lines);
    return 0;
}

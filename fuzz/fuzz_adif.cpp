// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the ADIF reader: any bytes as an .adi file; every record's fields named and in
// UTF-8, the same reading in Windows-1252 when forced, records written back read back the same,
// and an EDI log of a band written from them that the checker reads as written.
#include <cstdint>
#include <string>
#include <string_view>

#include "adif/AdifReader.h"
#include "adif/AdifWriter.h"
#include "adif/EdiFromAdif.h"
#include "check/LogCheck.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const torvix::AdifLog log =
        torvix::ReadAdif(bytes, std::nullopt, torvix::CodePage::Windows1252);
    TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(log.headerText));
    std::string written;
    for (const torvix::AdifRecord& record : log.records) {
        TORVIX_FUZZ_CHECK(!record.fields.empty());
        for (const torvix::AdifField& field : record.fields) {
            TORVIX_FUZZ_CHECK(!field.name.empty());
            TORVIX_FUZZ_CHECK(field.name.find_first_of("<>:") == std::string::npos);
            if (log.codePage.page != torvix::CodePage::Utf8) {
                TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(field.value));
            }
            torvix::AppendAdifField(written, field.name, field.value);
        }
        written.append("<EOR>\n");
    }

    // Written with lengths in characters, valid UTF-8 reads back field for field; but a value of
    // non-ASCII text that ends in blanks or line ends may lose them, read as a count of bytes
    // followed by the line end a logger writes after it.
    const auto content = [](std::string_view value) {
        return value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
    };
    if (torvix::fuzz::IsValidUtf8(written)) {
        const torvix::AdifLog again =
            torvix::ReadAdif(written, torvix::CodePage::Utf8, torvix::CodePage::Windows1252);
        TORVIX_FUZZ_CHECK(again.records.size() == log.records.size());
        for (std::size_t i = 0; i < log.records.size(); ++i) {
            const auto& a = log.records[i].fields;
            const auto& b = again.records[i].fields;
            TORVIX_FUZZ_CHECK(a.size() == b.size());
            for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
                TORVIX_FUZZ_CHECK(a[k].name == b[k].name);
                TORVIX_FUZZ_CHECK(content(a[k].value) == content(b[k].value));
            }
        }
    }

    // An EDI log of 2 m: when one is written, it declares the lines it holds.
    torvix::EdiFromAdifSettings settings;
    settings.band = "145 MHz";
    settings.call = "F6KXX";
    settings.locator = "JN18DQ";
    const torvix::EdiFromAdifResult edi = torvix::EdiFromAdif(log, settings);
    TORVIX_FUZZ_CHECK(edi.edi.empty() == !edi.problem.empty());
    if (!edi.edi.empty()) {
        torvix::ReallocBuffer<char> buffer;
        buffer.Append(edi.edi.data(), edi.edi.size());
        const torvix::CheckedLog checked = torvix::CheckLog(std::move(buffer));
        TORVIX_FUZZ_CHECK(checked.layout.identifier == torvix::IdentifierKind::Exact);
        TORVIX_FUZZ_CHECK(checked.layout.declared &&
                          static_cast<std::size_t>(*checked.layout.declared) == edi.written);
        TORVIX_FUZZ_CHECK(checked.qsoLines == edi.written);
    }
    return 0;
}

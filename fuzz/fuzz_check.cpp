// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the log checker: any bytes as a log, read as it really is and checked; the
// layout, the report's order, its forms and the code page decision checked against their rules,
// and the same report whatever the split into stretches, the line ends or the load it is made in
// (one of these, the code page read in pieces, or the report's forms, per input, picked from its
// bytes).
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "check/LogCheck.h"
#include "check/ReportOutput.h"
#include "fuzz/FuzzCheck.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"
#include "support/MemoryFiles.h"
#include "util/Ascii.h"
#include "util/CodePage.h"

namespace {

using torvix::CheckedLog;
using torvix::Finding;

constexpr std::string_view kCty = "France:                   14:  27:  EU:   46.00:    -2.00:    "
                                  "-1.0:  F:\n    F,TM;\n"
                                  "Austria:                  15:  28:  EU:   47.33:   -13.33:    "
                                  "-1.0:  OE:\n    OE,=OE9XYZ/P;\n";

const torvix::CheckReferences& References() {
    static const torvix::CheckReferences refs = [] {
        torvix::MemoryFiles files;
        files.Add("/cty.dat", std::string(kCty));
        files.Add("/master.scp", "# calls\nF1AAA\nOE3ABC\n");
        return torvix::LoadCheckReferences("/cty.dat", "/master.scp", files);
    }();
    return refs;
}

torvix::ReallocBuffer<char> Bytes(std::string_view text) {
    torvix::ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    return bytes;
}

CheckedLog Check(std::string_view text, std::size_t stretches) {
    torvix::CheckSettings settings;
    settings.references = &References();
    settings.keepQsos = true;
    return torvix::CheckLogInStretches(Bytes(text), settings, stretches);
}

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool SameFinding(const CheckedLog& x, const Finding& a, const CheckedLog& y, const Finding& b) {
    return a.rule == b.rule && a.line == b.line && a.field == b.field &&
           x.TextOf(a) == y.TextOf(b) && x.NumberOf(a) == y.NumberOf(b) &&
           x.OtherNumberOf(a) == y.OtherNumberOf(b) && a.otherForm == b.otherForm &&
           x.KeyOf(a) == y.KeyOf(b) && x.DetailOf(a) == y.DetailOf(b);
}

// The findings of two checks, but those of one rule, are the same.
bool SameReport(const CheckedLog& x, const CheckedLog& y,
                torvix::Rule apart = torvix::Rule::FileByteOrderMark, bool skip = false) {
    std::vector<const Finding*> a, b;
    for (const Finding& f : x.findings) {
        if (!skip || f.rule != apart) {
            a.push_back(&f);
        }
    }
    for (const Finding& f : y.findings) {
        if (!skip || f.rule != apart) {
            b.push_back(&f);
        }
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameFinding(x, *a[i], y, *b[i])) {
            return false;
        }
    }
    return x.qsos.computed == y.qsos.computed && x.points.computed == y.points.computed &&
           x.squares.computed == y.squares.computed && x.countries.computed == y.countries.computed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    torvix::fuzz::StayOnOneProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CheckedLog log = Check(bytes, 1);
    const torvix::LogLayout& layout = log.layout;

    // The QSO lines: after the section line, in file order, none blank, none a section line.
    TORVIX_FUZZ_CHECK(layout.qsos.empty() || layout.sectionLine.line != 0);
    std::size_t previous = layout.sectionLine.line;
    for (const torvix::QsoLineSpan& span : layout.qsos) {
        TORVIX_FUZZ_CHECK(span.line > previous && span.line <= layout.lineCount);
        previous = span.line;
        const std::string_view text = layout.QsoText(span);
        TORVIX_FUZZ_CHECK(Inside(text, log.Bytes()));
        const std::string_view trimmed = torvix::TrimBlanks(text);
        TORVIX_FUZZ_CHECK(!trimmed.empty() && trimmed.front() != '[');
        TORVIX_FUZZ_CHECK(text.find_first_of("\r\n\x1A") == std::string_view::npos);
    }
    TORVIX_FUZZ_CHECK(log.qsoLines == layout.qsos.size());

    // The report: errors, warnings, notes, each in file order; every text from the log.
    TORVIX_FUZZ_CHECK(log.errors + log.warnings + log.notes == log.findings.size());
    for (std::size_t i = 0; i < log.findings.size(); ++i) {
        const Finding& f = log.findings[i];
        TORVIX_FUZZ_CHECK(i == 0 || !torvix::ComesBefore(f, log.findings[i - 1]));
        TORVIX_FUZZ_CHECK(f.line <= layout.lineCount && f.field <= 15);
        TORVIX_FUZZ_CHECK(Inside(log.TextOf(f), log.Bytes()));
    }

    // One more step per input, picked from its bytes, as each costs about as much as all of the
    // above or more: any split into stretches gives the same report; LF line ends give it too,
    // but the note on line ends; the code page read in pieces of any size is the one read whole;
    // the check a load makes for the map page, which sees the whole file (one input in 64, as it
    // costs eight checks; fuzz_load makes the map page's statistics more often); or the report in
    // one of its two forms. One at a time, so that the fuzzer moves on fast.
    const std::uint64_t pick = torvix::fuzz::Pick(bytes);
    const auto wholeDecision = [&] {
        return torvix::DecideCodePage(bytes, std::nullopt, torvix::CodePage::Windows1252);
    };
    const bool mapPage = (pick >> 8) % 4 == 0;
    // The report's forms are shown in the code page decided for the file on half of their inputs,
    // in one the user gives on the others: any page, whatever the bytes. The decision costs more
    // than either form.
    constexpr torvix::CodePage kPages[] = {
        torvix::CodePage::Utf8,        torvix::CodePage::Windows1250, torvix::CodePage::Windows1251,
        torvix::CodePage::Windows1252, torvix::CodePage::Iso8859_1,   torvix::CodePage::Iso8859_2,
        torvix::CodePage::Iso8859_5};
    const auto shownPage = [&] {
        return (pick >> 12) % 2 == 0 ? wholeDecision().page
                                     : kPages[(pick >> 13) % std::size(kPages)];
    };
    switch (pick % 16) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Mostly a few stretches, sometimes many more than the lines.
        const std::size_t stretches = (pick >> 4) % 16 == 0 ? 16 : 2 + (pick >> 4) % 3;
        TORVIX_FUZZ_CHECK(SameReport(Check(bytes, stretches), log));
        break;
    }
    case 4:
    case 5:
    case 6: {
        const std::string lf = torvix::fuzz::LfLineEnds(bytes);
        torvix::CheckSettings settings;
        settings.references = &References();
        const CheckedLog lfLog = torvix::CheckLog(Bytes(lf), settings);
        TORVIX_FUZZ_CHECK(SameReport(lfLog, log, torvix::Rule::FileLineEnds, true));
        break;
    }
    case 7:
    case 8:
    case 9:
        if (pick % 16 != 9 || !mapPage) {
            torvix::CodePageSniffer sniffer;
            const std::size_t piece = torvix::fuzz::ShortReadSize(bytes);
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                sniffer.Feed(bytes.substr(at, piece));
            }
            TORVIX_FUZZ_CHECK(sniffer.Decide(std::nullopt, torvix::CodePage::Windows1252).page ==
                              wholeDecision().page);
        } else {
            torvix::MemoryFiles files;
            files.Add("/fuzz/log.edi", std::string(bytes));
            torvix::LoadOptions options;
            options.files = &files;
            options.references = &References();
            options.localeCodePage = torvix::CodePage::Windows1252;
            torvix::ProgramData program;
            torvix::LoadLog(program, "/fuzz/log.edi", options);
            TORVIX_FUZZ_CHECK(program.lastLoad->codePage.page == wholeDecision().page);
            TORVIX_FUZZ_CHECK(program.checked != nullptr);
            TORVIX_FUZZ_CHECK(SameReport(*program.checked, log));
            TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(torvix::MapPageJson(program)));
        }
        break;
    case 10:
    case 11:
    case 12: {
        // Shown in any code page, the report is valid UTF-8 as JSON.
        std::string json;
        {
            torvix::OutputBuffer out(torvix::AppendTo(json));
            torvix::JsonWriter writer(out);
            torvix::WriteReportJson(writer, log, shownPage());
        }
        TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(json));
        TORVIX_FUZZ_CHECK(json.front() == '{' && json.back() == '}');
        break;
    }
    default: {
        // And as text.
        std::string text;
        {
            torvix::OutputBuffer lines(torvix::AppendTo(text));
            torvix::WriteReportText(lines, log, shownPage());
        }
        TORVIX_FUZZ_CHECK(torvix::fuzz::IsValidUtf8(text));
        break;
    }
    }
    return 0;
}

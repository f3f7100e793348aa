// SPDX-License-Identifier: GPL-3.0-or-later
// The code page a log's text is shown in: UTF-8 when the whole file is valid UTF-8, otherwise one
// 8-bit code page for the whole file, detected once per load, the user's locale deciding when the
// detection is not sure, and the user's own choice above both.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torvix {

class CharsetDetector;

enum class CodePage {
    Utf8,
    Windows1250,
    Windows1251,
    Windows1252,
    Iso8859_1,
    Iso8859_2,
    Iso8859_5
};

// "UTF-8", "windows-1250", ..., "ISO-8859-5": the names of the IANA register.
std::string_view CodePageName(CodePage page);

// The code page a name means, in any letter case: the register's names and the usual aliases
// ("utf8", "cp1250", "1250", "latin1", "latin2", "cyrillic", ...). Nothing for any other name.
std::optional<CodePage> CodePageFromName(std::string_view name);

// The code page a locale name ("cs_CZ.UTF-8", "bg_BG", "sr_RS@latin") implies for logs that are
// not UTF-8: Windows-1250 for the Central European languages, Windows-1251 for the Cyrillic ones,
// Windows-1252 for any other language or none.
CodePage LocaleCodePage(std::string_view locale);

// LocaleCodePage of the user's locale: the first of LC_ALL, LC_CTYPE and LANG that is set.
CodePage EnvironmentCodePage();

// How a file's code page was decided.
enum class CodePageSource {
    Given,    // the user's choice
    Utf8,     // the file is ASCII or valid UTF-8
    Detected, // the detector named one of the 8-bit code pages
    Call,     // the detector was not sure: the country of the log's call (PCall) decided
    Locale,   // the detector was not sure, nor the call: the user's locale decided
};

// The code page the country of a call implies, for the countries whose logs come in one:
// Windows-1250 for OK, OL, OM, SP, SQ, SN, SO, 3Z, HA, HG, S5, 9A, YO to YR; Windows-1251 for LZ,
// R, UA to UI, UR to UZ. Nothing for any other call. A short prefix before '/' is where the
// station works from (OK/DL1ABC): it decides.
std::optional<CodePage> CallCodePage(std::string_view call);

struct CodePageDecision {
    CodePage page = CodePage::Utf8;
    CodePageSource source = CodePageSource::Utf8;
    std::string detected; // the detector's answer as it gave it, empty when it gave none
};

// Watches the bytes of a file as they are read and decides its code page at the end. The cost is a
// word-at-a-time test for bytes above 127; only the lines holding such bytes go to the detector,
// each whole, so that the decision does not depend on how the file was cut into reads (for lines
// of up to 64 KiB).
class CodePageSniffer {
public:
    CodePageSniffer();
    ~CodePageSniffer();
    CodePageSniffer(const CodePageSniffer&) = delete;
    CodePageSniffer& operator=(const CodePageSniffer&) = delete;

    // The next bytes of the file, in order.
    void Feed(std::string_view bytes);

    // The decision once every byte has been fed: `given` when set, else UTF-8 for ASCII or valid
    // UTF-8, else the detector's answer when it is one of the six 8-bit code pages (the Windows
    // twin when an ISO page is named but bytes 0x80-0x9F occur, which are control codes there),
    // else the page of the PCall line's country (CallCodePage), else `locale`.
    CodePageDecision Decide(std::optional<CodePage> given, CodePage locale);

private:
    void Detect(std::string_view line);

    std::unique_ptr<CharsetDetector> detector_;
    // The UTF-8 reading so far: continuation bytes still expected, and the second byte's range.
    int utf8Need_ = 0;
    unsigned char utf8Low_ = 0x80;
    unsigned char utf8High_ = 0xBF;
    bool utf8Valid_ = true;
    bool highBytes_ = false; // some byte above 127
    bool c1Bytes_ = false;   // some byte in 0x80-0x9F
    std::size_t fed_ = 0;    // bytes given to the detector
    std::string head_;       // the file's first bytes, where its header and PCall are
    std::string carry_;      // the start of the line the last bytes fed ended in
    bool carryHigh_ = false; // and whether it holds a byte above 127
};

// The decision for a file held whole in memory.
CodePageDecision DecideCodePage(std::string_view bytes, std::optional<CodePage> given,
                                CodePage locale);

// The same decision, the bytes fed a piece of about a megabyte at a time; `passed(offset)` is
// told after each piece that the bytes before `offset` are done with, so that a mapped file's
// pages can be given back behind the pass.
CodePageDecision DecideCodePage(std::string_view bytes, std::optional<CodePage> given,
                                CodePage locale, const std::function<void(std::size_t)>& passed);

// Appends `bytes`, text of the 8-bit code page `page`, as UTF-8. Bytes a code page leaves
// undefined become the control code of the same number. For CodePage::Utf8 the bytes are
// appended as they are.
void AppendDecoded(std::string& out, std::string_view bytes, CodePage page);

} // namespace torvix

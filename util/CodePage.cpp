// SPDX-License-Identifier: GPL-3.0-or-later
// Code page detection (the build's CharsetDetector: uchardet natively) and decoding tables taken
// from the C library's iconv: glibc's
// converters are on every system the program runs on, so the 768 code points of the six tables
// are not typed by hand; each table is built once per process from one conversion per byte.
#include "util/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <iconv.h>

#include "util/Ascii.h"
#include "util/CharsetDetector.h"

namespace torvix {
namespace {

constexpr std::size_t kPageCount = 7;

struct PageInfo {
    CodePage page;
    std::string_view name;   // the register's name
    const char* iconvName;   // glibc's
    std::string_view detect; // uchardet's name of it
};

constexpr PageInfo kPages[kPageCount] = {
    {CodePage::Utf8, "UTF-8", "UTF-8", "UTF-8"},
    {CodePage::Windows1250, "windows-1250", "WINDOWS-1250", "WINDOWS-1250"},
    {CodePage::Windows1251, "windows-1251", "WINDOWS-1251", "WINDOWS-1251"},
    {CodePage::Windows1252, "windows-1252", "WINDOWS-1252", "WINDOWS-1252"},
    {CodePage::Iso8859_1, "ISO-8859-1", "ISO-8859-1", "ISO-8859-1"},
    {CodePage::Iso8859_2, "ISO-8859-2", "ISO-8859-2", "ISO-8859-2"},
    {CodePage::Iso8859_5, "ISO-8859-5", "ISO-8859-5", "ISO-8859-5"},
};

const PageInfo& Info(CodePage page) {
    return kPages[static_cast<std::size_t>(page)];
}

// The code points of bytes 0x80-0xFF.
using HighHalf = std::array<char32_t, 128>;

HighHalf BuildHighHalf(const char* iconvName) {
    HighHalf table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<char32_t>(0x80 + i); // undefined bytes: the control code
    }
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return table; // no converter: the bytes read as ISO-8859-1
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        char in = static_cast<char>(0x80 + i);
        unsigned char out[8] = {};
        char* inAt = &in;
        std::size_t inLeft = 1;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            sizeof out - outLeft == 4) {
            table[i] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        }
    }
    iconv_close(cd);
    return table;
}

const HighHalf& HighHalfOf(CodePage page) {
    static const std::array<HighHalf, kPageCount> tables = [] {
        std::array<HighHalf, kPageCount> built{};
        for (std::size_t i = 1; i < kPageCount; ++i) {
            built[i] = BuildHighHalf(kPages[i].iconvName);
        }
        return built;
    }();
    return tables[static_cast<std::size_t>(page)];
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Folded(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c != '-' && c != '_' && c != ' ') {
            out.push_back(ToLowerAscii(c));
        }
    }
    return out;
}

// The high bit of each byte of a 64-bit word: a word holds a byte above 127 when it has one.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The longest start of a line kept from one read to the next.
constexpr std::size_t kCarryLimit = std::size_t{64} << 10;

// The most bytes the detector is given: its answer is settled long before.
constexpr std::size_t kDetectorBudget = std::size_t{1} << 20;

} // namespace

std::string_view CodePageName(CodePage page) {
    return Info(page).name;
}

std::optional<CodePage> CodePageFromName(std::string_view name) {
    struct Alias {
        std::string_view folded;
        CodePage page;
    };
    static constexpr Alias kAliases[] = {
        {"utf8", CodePage::Utf8},
        {"windows1250", CodePage::Windows1250},
        {"cp1250", CodePage::Windows1250},
        {"1250", CodePage::Windows1250},
        {"windows1251", CodePage::Windows1251},
        {"cp1251", CodePage::Windows1251},
        {"1251", CodePage::Windows1251},
        {"windows1252", CodePage::Windows1252},
        {"cp1252", CodePage::Windows1252},
        {"1252", CodePage::Windows1252},
        {"iso88591", CodePage::Iso8859_1},
        {"latin1", CodePage::Iso8859_1},
        {"l1", CodePage::Iso8859_1},
        {"iso88592", CodePage::Iso8859_2},
        {"latin2", CodePage::Iso8859_2},
        {"l2", CodePage::Iso8859_2},
        {"iso88595", CodePage::Iso8859_5},
        {"cyrillic", CodePage::Iso8859_5},
    };
    const std::string folded = Folded(name);
    for (const Alias& alias : kAliases) {
        if (alias.folded == folded) {
            return alias.page;
        }
    }
    return std::nullopt;
}

CodePage LocaleCodePage(std::string_view locale) {
    // "ll_CC.codeset@modifier": the language is what tells the code page of its old logs.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const bool latinScript = locale.find("@latin") != std::string_view::npos;
    static constexpr std::string_view kCentral[] = {"cs", "sk", "pl", "hu",  "sl", "hr",
                                                    "bs", "ro", "sq", "hsb", "dsb"};
    static constexpr std::string_view kCyrillic[] = {"bg", "ru", "uk", "be", "mk", "sr"};
    for (const std::string_view l : kCentral) {
        if (EqualsIgnoringCase(language, l)) {
            return CodePage::Windows1250;
        }
    }
    for (const std::string_view l : kCyrillic) {
        if (EqualsIgnoringCase(language, l)) {
            return latinScript ? CodePage::Windows1250 : CodePage::Windows1251;
        }
    }
    return CodePage::Windows1252;
}

CodePage EnvironmentCodePage() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LocaleCodePage(value);
        }
    }
    return CodePage::Windows1252;
}

CodePageSniffer::CodePageSniffer() : detector_(MakeCharsetDetector()) {}

CodePageSniffer::~CodePageSniffer() = default;

void CodePageSniffer::Detect(std::string_view line) {
    if (fed_ < kDetectorBudget && !line.empty()) {
        const std::size_t size = std::min(line.size(), kDetectorBudget - fed_);
        detector_->Feed(line.substr(0, size));
        detector_->Feed("\n");
        fed_ += size + 1;
    }
}

// The first bytes kept for the PCall line: a header is a few hundred bytes.
constexpr std::size_t kHeadLimit = 8192;

std::optional<CodePage> CallCodePage(std::string_view call) {
    std::string upper;
    for (const char c : TrimBlanks(call)) {
        upper.push_back(ToUpperAscii(c));
    }
    std::string_view s = upper;
    if (const auto slash = s.find('/'); slash != std::string_view::npos && slash <= 3) {
        s = s.substr(0, slash); // OK/DL1ABC: worked from OK
    }
    const auto starts = [&](std::string_view p) { return s.starts_with(p); };
    const auto second = [&](char low, char high) {
        return s.size() > 1 && s[1] >= low && s[1] <= high;
    };
    if (s.empty()) {
        return std::nullopt;
    }
    if (starts("OK") || starts("OL") || starts("OM") || starts("SP") || starts("SQ") ||
        starts("SN") || starts("SO") || starts("3Z") || starts("HA") || starts("HG") ||
        starts("S5") || starts("9A") || (s[0] == 'Y' && second('O', 'R'))) {
        return CodePage::Windows1250;
    }
    if (starts("LZ") || s[0] == 'R' || (s[0] == 'U' && (second('A', 'I') || second('R', 'Z')))) {
        return CodePage::Windows1251;
    }
    return std::nullopt;
}

namespace {

// The value of the first PCall= line among `head`'s lines, or nothing.
std::string_view PCallOf(std::string_view head) {
    while (!head.empty()) {
        const auto end = head.find_first_of("\r\n");
        const std::string_view line = TrimBlanks(head.substr(0, end));
        if (line.size() > 6 && EqualsIgnoringCase(line.substr(0, 6), "PCall=")) {
            return line.substr(6);
        }
        if (end == std::string_view::npos ||
            EqualsIgnoringCase(line.substr(0, 11), "[QSORecords")) {
            break;
        }
        head.remove_prefix(end + 1);
    }
    return {};
}

} // namespace

void CodePageSniffer::Feed(std::string_view bytes) {
    if (head_.size() < kHeadLimit) {
        head_.append(bytes.substr(0, kHeadLimit - head_.size()));
    }
    const char* const p = bytes.data();
    const std::size_t size = bytes.size();
    const auto lineEnd = [&](std::size_t from) {
        const auto at = bytes.find_first_of("\r\n", from);
        return at == std::string_view::npos ? size : at;
    };
    const auto carry = [this](std::string_view part) {
        carry_.append(part.substr(0, kCarryLimit - std::min(kCarryLimit, carry_.size())));
    };
    // The line carried from the bytes before ends at the first line end of these: it goes to the
    // detector first, as it would have from bytes read whole.
    const std::size_t firstEnd = lineEnd(0);
    const std::string_view rest = bytes.substr(0, firstEnd);
    carryHigh_ = carryHigh_ || std::any_of(rest.begin(), rest.end(), [](char c) {
                     return static_cast<unsigned char>(c) >= 0x80;
                 });
    carry(rest);
    if (firstEnd < size) {
        if (carryHigh_) {
            Detect(carry_);
        }
        carry_.clear();
        carryHigh_ = false;
    }
    bool tailHigh = false;            // the line these bytes end in holds a high byte
    std::size_t doneUntil = firstEnd; // the lines before this are the detector's already
    const auto high = [&](std::size_t i) {
        if (i < doneUntil) {
            return;
        }
        std::size_t begin = i;
        while (begin > 0 && !IsLineEnd(p[begin - 1])) {
            --begin;
        }
        const std::size_t end = lineEnd(i);
        if (end == size) {
            tailHigh = true; // its end is in the bytes to come
        } else {
            Detect(bytes.substr(begin, end - begin));
        }
        doneUntil = end;
    };
    std::size_t i = 0;
    while (i < size) {
        if (utf8Need_ == 0) {
            // Eight ASCII bytes at a time while no sequence is open.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, p + i, sizeof word);
                if ((word & kHighBits) != 0) {
                    break;
                }
                i += 8;
            }
            while (i < size && static_cast<unsigned char>(p[i]) < 0x80) {
                ++i;
            }
            if (i == size) {
                break;
            }
        }
        const auto b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80) {
            highBytes_ = true;
            c1Bytes_ = c1Bytes_ || b < 0xA0;
            high(i);
        }
        if (utf8Need_ == 0) {
            utf8Low_ = 0x80;
            utf8High_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                utf8Need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                utf8Need_ = 2;
                utf8Low_ = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
                utf8High_ = b == 0xED ? 0x9F : 0xBF; // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                utf8Need_ = 3;
                utf8Low_ = b == 0xF0 ? 0x90 : 0x80;
                utf8High_ = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
            } else {
                utf8Valid_ = false;
            }
        } else if (b < utf8Low_ || b > utf8High_) {
            utf8Valid_ = false;
            utf8Need_ = 0;
            continue; // the byte starts afresh
        } else {
            utf8Low_ = 0x80;
            utf8High_ = 0xBF;
            --utf8Need_;
        }
        ++i;
    }
    if (firstEnd < size) {
        // The start of the line the bytes end in, for the bytes to come.
        std::size_t tail = size;
        while (tail > firstEnd && !IsLineEnd(p[tail - 1])) {
            --tail;
        }
        carry(bytes.substr(tail));
        carryHigh_ = tailHigh;
    }
}

CodePageDecision CodePageSniffer::Decide(std::optional<CodePage> given, CodePage locale) {
    CodePageDecision decision;
    if (carryHigh_) {
        Detect(carry_); // the last line, without a line end
        carryHigh_ = false;
    }
    if (highBytes_) {
        decision.detected = detector_->Answer();
    }
    if (given) {
        decision.page = *given;
        decision.source = CodePageSource::Given;
        return decision;
    }
    if (!highBytes_ || (utf8Valid_ && utf8Need_ == 0)) {
        decision.page = CodePage::Utf8;
        decision.source = CodePageSource::Utf8;
        return decision;
    }
    if (const auto byCall = CallCodePage(PCallOf(head_))) {
        decision.page = *byCall;
        decision.source = CodePageSource::Call;
    } else {
        decision.page = locale;
        decision.source = CodePageSource::Locale;
    }
    for (std::size_t i = 1; i < kPageCount; ++i) {
        if (EqualsIgnoringCase(decision.detected, kPages[i].detect)) {
            CodePage page = kPages[i].page;
            if (c1Bytes_) {
                // Bytes 0x80-0x9F are control codes in the ISO pages: text that has them is the
                // Windows twin's.
                page = page == CodePage::Iso8859_1   ? CodePage::Windows1252
                       : page == CodePage::Iso8859_2 ? CodePage::Windows1250
                       : page == CodePage::Iso8859_5 ? CodePage::Windows1251
                                                     : page;
            }
            decision.page = page;
            decision.source = CodePageSource::Detected;
        }
    }
    return decision;
}

CodePageDecision DecideCodePage(std::string_view bytes, std::optional<CodePage> given,
                                CodePage locale) {
    CodePageSniffer sniffer;
    sniffer.Feed(bytes);
    return sniffer.Decide(given, locale);
}

namespace {

// Where a piece of `bytes` fed from `from` on may end, `from + size` or later: at the start of a
// line whose first bytes the sniffer's carry holds whole, as a single feed would see it.
std::size_t PieceEnd(std::string_view bytes, std::size_t from, std::size_t size) {
    std::size_t at = from + size;
    while (at < bytes.size()) {
        while (at < bytes.size() && !IsLineEnd(bytes[at])) {
            ++at;
        }
        while (at < bytes.size() && IsLineEnd(bytes[at])) {
            ++at;
        }
        const std::size_t next = bytes.find_first_of("\r\n", at);
        if (next == std::string_view::npos || next - at < kCarryLimit) {
            break; // the next line fits the carry (the last one needs none)
        }
        at = next;
    }
    return std::min(at, bytes.size());
}

} // namespace

CodePageDecision DecideCodePage(std::string_view bytes, std::optional<CodePage> given,
                                CodePage locale, const std::function<void(std::size_t)>& passed) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    CodePageSniffer sniffer;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t to = PieceEnd(bytes, from, kPiece);
        sniffer.Feed(bytes.substr(from, to - from));
        passed(to);
        from = to;
    }
    return sniffer.Decide(given, locale);
}

void AppendDecoded(std::string& out, std::string_view bytes, CodePage page) {
    if (page == CodePage::Utf8) {
        out.append(bytes);
        return;
    }
    const HighHalf& high = HighHalfOf(page);
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            AppendUtf8(out, high[b - 0x80]);
        }
    }
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Windows-1252 bytes 0x80-0x9F; the five it leaves undefined map to the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Utf8Check { Valid, CutAtEnd, Invalid };

// Where the bytes stop being UTF-8: at their end, inside an unfinished last sequence, or before.
Utf8Check CheckUtf8(std::string_view s, std::size_t& validSize) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            validSize = i;
            return Utf8Check::Invalid;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == s.size()) {
                validSize = i;
                return Utf8Check::CutAtEnd;
            }
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                validSize = i;
                return Utf8Check::Invalid;
            }
        }
        i += length;
    }
    validSize = s.size();
    return Utf8Check::Valid;
}

void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// "\u" and four upper-case hexadecimal digits: every hidden character lies in the first plane.
void AppendEscape(std::string& out, char32_t c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(c >> shift) & 0xF]);
    }
}

void AppendShown(std::string& out, char32_t c) {
    if (IsHiddenCharacter(c)) {
        AppendEscape(out, c);
    } else {
        AppendCodePoint(out, c);
    }
}

// The hidden character that valid UTF-8 holds at `s[i]`, with its length in bytes, or a length of
// 0. Only the lead bytes 0x00-0x1F, 0x7F, 0xC2, 0xD8 and 0xE2 can start one.
std::size_t HiddenAt(std::string_view s, std::size_t i, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        c = b;
        return IsHiddenCharacter(c) ? 1 : 0;
    }
    if ((b == 0xC2 || b == 0xD8) && i + 1 < s.size()) {
        c = static_cast<char32_t>(((b & 0x1F) << 6) |
                                  (static_cast<unsigned char>(s[i + 1]) & 0x3F));
        return IsHiddenCharacter(c) ? 2 : 0;
    }
    if (b == 0xE2 && i + 2 < s.size()) {
        c = static_cast<char32_t>(((b & 0x0F) << 12) |
                                  ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                                  (static_cast<unsigned char>(s[i + 2]) & 0x3F));
        return IsHiddenCharacter(c) ? 3 : 0;
    }
    return 0;
}

// Valid UTF-8 as it is, its hidden characters escaped.
void AppendUtf8(std::string& out, std::string_view s) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = 0;
        const std::size_t length = HiddenAt(s, i, c);
        if (length == 0) {
            continue;
        }
        out.append(s.substr(copied, i - copied));
        AppendEscape(out, c);
        i += length - 1;
        copied = i + 1;
    }
    out.append(s.substr(copied));
}

} // namespace

bool IsHiddenCharacter(char32_t c) {
    if (c < 0x20) {
        return c != U'\t'; // a tab shows as a blank, and a blank hides nothing
    }
    if (c < 0x7F) {
        return false;
    }
    if (c <= 0x9F) {
        return true; // DEL and the C1 controls
    }
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void AppendDisplayText(std::string& out, std::string_view bytes, bool mayBeCut) {
    std::size_t validSize = 0;
    const Utf8Check check = CheckUtf8(bytes, validSize);
    if (check == Utf8Check::Valid || (check == Utf8Check::CutAtEnd && mayBeCut)) {
        AppendUtf8(out, bytes.substr(0, validSize));
        return;
    }
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendShown(out, b >= 0x80 && b < 0xA0 ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
    }
}

std::string DisplayText(std::string_view bytes, bool mayBeCut) {
    std::string out;
    AppendDisplayText(out, bytes, mayBeCut);
    return out;
}

void AppendDisplayText(std::string& out, std::string_view bytes, CodePage page, bool mayBeCut) {
    if (page == CodePage::Utf8) {
        AppendDisplayText(out, bytes, mayBeCut);
        return;
    }
    std::string decoded;
    AppendDecoded(decoded, bytes, page);
    AppendUtf8(out, decoded);
}

std::string DisplayText(std::string_view bytes, CodePage page, bool mayBeCut) {
    std::string out;
    AppendDisplayText(out, bytes, page, mayBeCut);
    return out;
}

} // namespace torvix

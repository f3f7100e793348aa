/*
 * Makes log bytes printable as UTF-8 by judging the whole text at once. One pass checks it and
 * finds how much is valid; the text is then either copied as it stands or converted byte by byte.
 * A single wrong byte sends everything to the conversion, so a valid C3 A9 elsewhere in that text
 * comes out as two characters.
 */
#include "load/DisplayText.h"

namespace torvix {
namespace {

// Windows-1252 bytes 0x80-0x9F; the five it leaves undefined map to the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// CutAtEnd means that every byte present is acceptable and only the end of the last sequence is
// lacking.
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
        // These bounds apply to the second byte alone, where a lead byte can narrow the range;
        // later bytes take the full 80 to BF.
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
            // The end is tested before the byte is read. E2 82 at the end is CutAtEnd, with
            // `validSize` at the E2, while E2 41 is Invalid.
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

// Three bytes are enough for this caller: its values come from single bytes or the table above,
// none past FFFF. For example, 20AC becomes E2 82 AC.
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

} // namespace

void AppendDisplayText(std::string& out, std::string_view bytes, bool mayBeCut) {
    std::size_t validSize = 0;
    const Utf8Check check = CheckUtf8(bytes, validSize);
    // A cut sequence without `mayBeCut` falls through to Windows-1252. For valid text `validSize`
    // is the full length, so one append serves both cases.
    if (check == Utf8Check::Valid || (check == Utf8Check::CutAtEnd && mayBeCut)) {
        out.append(bytes.substr(0, validSize));
        return;
    }
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0) {
            AppendCodePoint(out, kCp1252High[b - 0x80]);
        } else {
            // Outside 80 to 9F, a Windows-1252 byte equals its Unicode code point, so no table is
            // needed.
            AppendCodePoint(out, b);
        }
    }
}

std::string DisplayText(std::string_view bytes, bool mayBeCut) {
    std::string out;
    AppendDisplayText(out, bytes, mayBeCut);
    return out;
}

} // namespace torvix

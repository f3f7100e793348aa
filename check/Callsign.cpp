// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/Callsign.h"

#include <array>

#include "util/Ascii.h"

namespace torvix {
namespace {

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsAlnum(char c) {
    return IsLetter(c) || IsDigit(c);
}

// A callsign without portable parts: a prefix holding a letter, then a digit (the last one), then
// one to six letters.
bool HasCallShape(std::string_view s) {
    if (s.size() < 3) {
        return false;
    }
    std::size_t lastDigit = s.size();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsAlnum(s[i])) {
            return false;
        }
        if (IsDigit(s[i])) {
            lastDigit = i;
        }
    }
    if (lastDigit == s.size() || lastDigit == 0) {
        return false;
    }
    const std::size_t suffix = s.size() - lastDigit - 1;
    bool prefixLetter = false;
    for (std::size_t i = 0; i < lastDigit; ++i) {
        prefixLetter = prefixLetter || IsLetter(s[i]);
    }
    return prefixLetter && suffix >= 1 && suffix <= 6;
}

bool IsPrefixPart(std::string_view s) {
    if (s.empty() || s.size() > 4) {
        return false;
    }
    for (const char c : s) {
        if (!IsAlnum(c)) {
            return false;
        }
    }
    return true;
}

// Suffixes that say how the station works, not where.
bool IsModifier(std::string_view s) {
    static constexpr std::array<std::string_view, 12> kModifiers = {
        "P", "M", "MM", "AM", "A", "B", "QRP", "QRPP", "LH", "LGT", "J", "R"};
    for (const std::string_view m : kModifiers) {
        if (s == m) {
            return true;
        }
    }
    return s.size() == 1 && IsDigit(s[0]); // a call area
}

} // namespace

std::string UpperCall(std::string_view call) {
    std::string out(call);
    for (char& c : out) {
        c = ToUpperAscii(c);
    }
    return out;
}

bool IsErrorCall(std::string_view call) {
    return SameWord(call, "ERROR");
}

CallParts ReadCall(std::string_view call) {
    CallParts out;
    out.whole = UpperCall(TrimBlanks(call));
    const std::string_view whole = out.whole;
    if (whole.size() < 3 || whole.size() > 14) {
        return out;
    }
    std::array<std::string_view, 3> parts{};
    std::size_t count = 0;
    std::string_view rest = whole;
    for (;;) {
        const auto slash = rest.find('/');
        if (count == parts.size()) {
            return out; // more than two '/'
        }
        parts[count++] = rest.substr(0, slash);
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    // The station's own call: the longest part with the shape of one.
    std::size_t base = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (HasCallShape(parts[i]) && (base == count || parts[i].size() > parts[base].size())) {
            base = i;
        }
    }
    if (base == count) {
        return out;
    }
    out.base = std::string(parts[base]);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == base) {
            continue;
        }
        const std::string_view part = parts[i];
        if (i < base) {
            if (!IsPrefixPart(part) || !out.location.empty()) {
                return out;
            }
            out.location = std::string(part);
        } else if (IsModifier(part)) {
            // DL8MEK/P/QRP: modifiers one after the other, kept as written; one twice is not.
            if (out.suffix == part) {
                return out;
            }
            out.suffix.append(out.suffix.empty() ? "" : "/").append(part);
            out.noEntity = out.noEntity || part == "MM" || part == "AM";
        } else if (IsPrefixPart(part) && out.location.empty()) {
            out.location = std::string(part); // DL8MEK/OE: worked from OE
        } else {
            return out;
        }
    }
    out.plausible = true;
    return out;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AddressPolicy.h"

#include <array>

#include "util/Ascii.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Judges addresses by their text and parsed parts, without keeping any state. MayNavigate turns
// down text in which HoldsControls finds a control, then compares the scheme that
// SchemeAsBrowsersRead finds in the typed text with the parser's, and only then applies its own
// short list of schemes. IsViewScheme and IsBrowserInternalScheme judge a scheme alone, ignoring
// case. SameHost compares two hosts once CanonicalHost has folded both.
constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What the URL standard strips around an address and drops inside it.
constexpr bool IsC0ControlOrSpace(char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for controls
    // without the cast.
    return static_cast<unsigned char>(c) <= 0x20;
}
constexpr bool IsTabOrLineEnd(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// The code point that UTF-8 holds at `s[i]` and the bytes it takes; a byte that does not start a
// sequence stands for itself.
char32_t CodePointAt(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    const auto continuation = [&](std::size_t k) {
        // A byte past the end counts as zero bits, so a sequence cut short is decoded without
        // reading outside `s`.
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) & 0x3FU : 0U;
    };
    if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        return ((b & 0x07U) << 18) | (continuation(1) << 12) | (continuation(2) << 6) |
               continuation(3);
    }
    if (b >= 0xE0) {
        length = 3;
        return ((b & 0x0FU) << 12) | (continuation(1) << 6) | continuation(2);
    }
    if (b >= 0xC2 && b < 0xE0) {
        length = 2;
        // For example 0xC2 0x85 gives (2 << 6) | 5 = 0x85, a C1 control.
        return ((b & 0x1FU) << 6) | continuation(1);
    }
    length = 1;
    return b;
}

} // namespace

std::string SchemeAsBrowsersRead(std::string_view typed) {
    while (!typed.empty() && IsC0ControlOrSpace(typed.front())) {
        typed.remove_prefix(1);
    }
    std::string scheme;
    for (const char c : typed) {
        // Dropped before the test below, so that "java", a tab and "script:" still read as
        // "javascript".
        if (IsTabOrLineEnd(c)) {
            continue;
        }
        if (c == ':') {
            return scheme;
        }
        const bool allowed =
            scheme.empty() ? IsAsciiLetter(c)
                           : IsAsciiLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
        if (!allowed) {
            return {};
        }
        scheme.push_back(ToLowerAscii(c));
    }
    return {};
}

bool HoldsControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = CodePointAt(text, i, length);
        if (c == U'\t' || IsHiddenCharacter(c)) {
            return true;
        }
        // Stepping by whole sequences keeps the second byte of "É" (0xC3 0x89) from passing for
        // the C1 control 0x89.
        i += length;
    }
    return false;
}

bool MayNavigate(std::string_view typed, const AddressParts& parsed, const AddressParts& mapPage) {
    if (HoldsControls(typed)) {
        return false;
    }
    // What a browser would take the text to be must be what the parser made of it: a scheme
    // spelt so that one parser sees it and another does not is refused.
    const std::string written = SchemeAsBrowsersRead(typed);
    // An empty scheme passes: a bare host or path gets its scheme from the parser's completion.
    if (!written.empty() && written != parsed.scheme) {
        return false;
    }
    if (parsed.scheme == "http" || parsed.scheme == "https" || parsed.scheme == "file") {
        return true;
    }
    // The host may differ in case or final dots, but the path must match exactly.
    return parsed.scheme == kOwnScheme && mapPage.scheme == kOwnScheme && !parsed.hasUserOrPort &&
           SameHost(parsed.host, mapPage.host) && parsed.path == mapPage.path;
}

bool IsBrowserInternalScheme(std::string_view scheme) {
    static constexpr std::array<std::string_view, 7> kInternal = {
        "chrome",   "chrome-devtools", "chrome-error", "chrome-untrusted",
        "devtools", "view-source",     "javascript"};
    for (const std::string_view internal : kInternal) {
        if (EqualsIgnoringCase(scheme, internal)) {
            return true;
        }
    }
    return false;
}

bool IsViewScheme(std::string_view scheme) {
    static constexpr std::array<std::string_view, 7> kShown = {"http", "https", "file",    "about",
                                                               "data", "blob",  kOwnScheme};
    for (const std::string_view shown : kShown) {
        if (EqualsIgnoringCase(scheme, shown)) {
            // The lists share no entry now; a scheme added to both would stay refused.
            return !IsBrowserInternalScheme(scheme);
        }
    }
    return false;
}

std::string CanonicalHost(std::string_view host) {
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    std::string canonical(host);
    for (char& c : canonical) {
        c = ToLowerAscii(c);
    }
    return canonical;
}

bool SameHost(std::string_view host, std::string_view siteHost) {
    const std::string site = CanonicalHost(siteHost);
    // Tested after folding, so a site host made only of dots matches nothing either.
    return !site.empty() && CanonicalHost(host) == site;
}

} // namespace torvix

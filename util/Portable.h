// SPDX-License-Identifier: GPL-3.0-or-later
// The few library features that an older standard library lacks (the one WebAssembly builds use),
// each taken from the library when its feature test macro says it is there.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

namespace torvix {

// std::make_unique_for_overwrite of an array: its elements are left uninitialized.
template <class T> std::unique_ptr<T[]> MakeUniqueForOverwrite(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(count);
#else
    return std::unique_ptr<T[]>(new T[count]);
#endif
}

// std::from_chars of a double in its general format: an optional '-', digits with an optional
// '.', an optional exponent; "inf" and "nan" in any letter case. Without the library's, the
// longest such start is given to strtod, which rounds as correctly (no locale changes it here).
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const char* end = p;
    if (p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N')) {
        // strtod reads "inf", "infinity", "nan" and "nan(...)" as from_chars does.
        const std::string text(first, last);
        char* stop = nullptr;
        const double parsed = std::strtod(text.c_str(), &stop);
        if (stop == text.c_str() + (p - first)) {
            return {first, std::errc::invalid_argument};
        }
        value = parsed;
        return {first + (stop - text.c_str()), std::errc{}};
    }
    bool any = false;
    while (end != last && digit(*end)) {
        ++end;
        any = true;
    }
    if (end != last && *end == '.') {
        ++end;
        while (end != last && digit(*end)) {
            ++end;
            any = true;
        }
    }
    if (!any) {
        return {first, std::errc::invalid_argument};
    }
    if (end != last && (*end == 'e' || *end == 'E')) {
        const char* e = end + 1;
        if (e != last && (*e == '+' || *e == '-')) {
            ++e;
        }
        if (e != last && digit(*e)) {
            while (e != last && digit(*e)) {
                ++e;
            }
            end = e;
        }
    }
    const std::string text(first, end);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) {
        return {end, std::errc::result_out_of_range};
    }
    value = parsed;
    return {end, std::errc{}};
#endif
}

// The span of [first, last), iterators of one contiguous container: an older library's span has
// no constructor from iterators.
template <class Iterator> auto SpanOf(Iterator first, Iterator last) {
    using Element = std::remove_reference_t<decltype(*first)>;
    return std::span<Element>(std::to_address(first), static_cast<std::size_t>(last - first));
}

} // namespace torvix

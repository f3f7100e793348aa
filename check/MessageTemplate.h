// SPDX-License-Identifier: GPL-3.0-or-later
// The findings' message templates: French text in which `{name}` stands for one of the finding's
// named values below. There is no other syntax: a template holds no other brace. The table of
// rules is checked against this at compile time (check/Finding.cpp).
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace torvix {

// Where a named value is taken from.
enum class ValueSource : std::uint8_t {
    Text,        // the finding's log bytes, shown in the log's code page
    Number,      // its number
    OtherNumber, // its second number
    Key,         // the header key it names, shown in the log's code page
    Detail,      // its other text, UTF-8 already
    Field,       // its QSO field, or a word chosen by it
    Farthest,    // the checked log's farthest QSO
};

enum class Value : std::uint8_t {
    // Text
    Value,   // a header value or a QSO field as written
    Written, // a line or a section name as written
    Claimed, // a claim as written
    Call,    // a QSO's call
    // Number
    Lines,         // how many lines
    Computed,      // what the lines give
    Declared,      // the declared QSO count
    Fields,        // how many fields the line has
    EarlierLine,   // the line of an earlier QSO or key
    FirstContacts, // how many first contacts
    // OtherNumber
    Longest, // the longest line's length
    Found,   // the QSO lines found
    // Key
    Key,
    // Detail
    Reason,     // why (a read stopped, a reference file is missing)
    Reading,    // how a band or section name is read
    Form,       // the form a claim should have
    PastLines,  // the lines past the declared count
    FirstLines, // the first lines of a finding told once for many
    // Field
    Field,       // its number
    FieldLabel,  // its French name
    AllowedFlag, // "D" for field 15, "N" for the others
    FlagMeaning, // what fields 12, 13, 14 mark: "les nouveaux échanges", ...
    // Farthest
    FarthestCall,
    FarthestLocator,
    FarthestLine,
};

struct NamedValue {
    std::string_view name;
    Value value;
    ValueSource source;
};

inline constexpr NamedValue kNamedValues[] = {
    {"value", Value::Value, ValueSource::Text},
    {"written", Value::Written, ValueSource::Text},
    {"claimed", Value::Claimed, ValueSource::Text},
    {"call", Value::Call, ValueSource::Text},
    {"lines", Value::Lines, ValueSource::Number},
    {"computed", Value::Computed, ValueSource::Number},
    {"declared", Value::Declared, ValueSource::Number},
    {"fields", Value::Fields, ValueSource::Number},
    {"earlierLine", Value::EarlierLine, ValueSource::Number},
    {"firstContacts", Value::FirstContacts, ValueSource::Number},
    {"longest", Value::Longest, ValueSource::OtherNumber},
    {"found", Value::Found, ValueSource::OtherNumber},
    {"key", Value::Key, ValueSource::Key},
    {"reason", Value::Reason, ValueSource::Detail},
    {"reading", Value::Reading, ValueSource::Detail},
    {"form", Value::Form, ValueSource::Detail},
    {"pastLines", Value::PastLines, ValueSource::Detail},
    {"firstLines", Value::FirstLines, ValueSource::Detail},
    {"field", Value::Field, ValueSource::Field},
    {"fieldLabel", Value::FieldLabel, ValueSource::Field},
    {"allowedFlag", Value::AllowedFlag, ValueSource::Field},
    {"flagMeaning", Value::FlagMeaning, ValueSource::Field},
    {"farthestCall", Value::FarthestCall, ValueSource::Farthest},
    {"farthestLocator", Value::FarthestLocator, ValueSource::Farthest},
    {"farthestLine", Value::FarthestLine, ValueSource::Farthest},
};

// The place of a name in kNamedValues; kNoNamedValue for none. Indices, not pointers: the
// sanitizers' instrumentation makes a compile-time comparison of pointers no constant one.
inline constexpr std::size_t kNoNamedValue = std::size(kNamedValues);
constexpr std::size_t FindNamedValue(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kNamedValues); ++i) {
        if (kNamedValues[i].name == name) {
            return i;
        }
    }
    return kNoNamedValue;
}

// Calls literal(text) for each run of plain text and placeholder(const NamedValue&) for each
// `{name}`, in order. False, having stopped there, at a brace left open or unopened or an unknown
// name.
template <class Literal, class Placeholder>
constexpr bool ForEachPiece(std::string_view text, Literal&& literal, Placeholder&& placeholder) {
    while (!text.empty()) {
        const std::size_t open = text.find_first_of("{}");
        if (open == std::string_view::npos) {
            literal(text);
            return true;
        }
        if (text[open] == '}') {
            return false;
        }
        const std::size_t close = text.find_first_of("{}", open + 1);
        if (close == std::string_view::npos || text[close] == '{') {
            return false;
        }
        const std::size_t value = FindNamedValue(text.substr(open + 1, close - open - 1));
        if (value == kNoNamedValue) {
            return false;
        }
        if (open != 0) {
            literal(text.substr(0, open));
        }
        placeholder(kNamedValues[value]);
        text.remove_prefix(close + 1);
    }
    return true;
}

// A template the formatter can write: well formed, and naming at most one value of each of the
// finding's own slots (its text, its two numbers, its key, its detail), as one finding holds one.
constexpr bool IsValidTemplate(std::string_view text) {
    constexpr std::size_t kSources = static_cast<std::size_t>(ValueSource::Farthest) + 1;
    // The value each slot names so far, and whether it names one.
    Value taken[kSources] = {};
    bool named[kSources] = {};
    bool clash = false;
    const bool formed = ForEachPiece(
        text, [](std::string_view) {},
        [&](const NamedValue& v) {
            const auto source = static_cast<std::size_t>(v.source);
            const bool shared = v.source == ValueSource::Field || v.source == ValueSource::Farthest;
            if (!shared && named[source] && taken[source] != v.value) {
                clash = true;
            }
            taken[source] = v.value;
            named[source] = true;
        });
    return formed && !clash;
}

// Whether the template names a value of this source.
constexpr bool NamesValueFrom(std::string_view text, ValueSource source) {
    bool found = false;
    ForEachPiece(
        text, [](std::string_view) {},
        [&](const NamedValue& v) { found = found || v.source == source; });
    return found;
}

} // namespace torvix

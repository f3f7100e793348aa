// The check runs in three steps. The layout is read on one thread. Then the QSO lines are read in
// stretches side by side twice: first for the first line of each call (so that every stretch
// knows which of its QSOs were worked before), then for every rule of a line; the stretches'
// first squares, exchanges and countries are joined in file order at the end, where the flags of
// fields 12 to 14 of those lines are judged.
#include "check/LogCheck.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "check/BandSection.h"
#include "check/CallKey.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "util/Ascii.h"
#include "util/Bits.h"
#include "util/Parallel.h"
#include "util/U64HashMap.h"
#include "geo/LocatorCache.h"
#include "geo/SquareIndex.h"

namespace torvix {
namespace {

// ---- keys ---------------------------------------------------------------------------------------

// An upper-case copy of a short field in a buffer of its own.
struct Upper {
    std::array<char, 32> buffer{};
    std::size_t size = 0;
    explicit Upper(std::string_view s) : size(std::min(s.size(), buffer.size())) {
        for (std::size_t i = 0; i < size; ++i) {
            buffer[i] = ToUpperAscii(s[i]);
        }
    }
    std::string_view view() const { return {buffer.data(), size}; }
};

bool IsSquare(std::string_view s) {
    const auto field = [](char c) { return ToUpperAscii(c) >= 'A' && ToUpperAscii(c) <= 'R'; };
    return s.size() >= 4 && field(s[0]) && field(s[1]) && IsDigit(s[2]) && IsDigit(s[3]);
}

// The share of the keys a key falls in: from its mixed high bits, which the hash tables' own
// slots, taken from the low bits, do not follow.
std::size_t ShareOf(std::uint64_t key, std::size_t shares) {
    return static_cast<std::size_t>(MixBits(key) >> 32) % shares;
}

// The call field (the third) of a QSO line, without splitting the others.
std::string_view CallField(std::string_view line) {
    const auto first = line.find(';');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto second = line.find(';', first + 1);
    if (second == std::string_view::npos) {
        return {};
    }
    const auto third = line.find(';', second + 1);
    if (third == std::string_view::npos) {
        return {};
    }
    return TrimBlanks(line.substr(second + 1, third - second - 1));
}

// ---- the header ---------------------------------------------------------------------------------

constexpr std::string_view kKnownKeys[] = {
    "TName", "TDate", "PCall", "PWWLo", "PExch", "PAdr1", "PAdr2", "PSect", "PBand",
    "PClub", "RName", "RCall", "RAdr1", "RAdr2", "RPoCo", "RCity", "RCoun", "RPhon",
    "RHBBS", "MOpe1", "MOpe2", "STXEq", "SPowe", "SRXEq", "SAnte", "SAntH", "CQSOs",
    "CQSOP", "CWWLs", "CWWLB", "CExcs", "CExcB", "CDXCs", "CDXCB", "CToSc", "CODXC"};

constexpr std::string_view kRequiredKeys[] = {"TDate", "PCall", "PWWLo", "PBand", "PSect"};

const HeaderEntry* FindEntry(const LogLayout& layout, std::string_view key) {
    for (const HeaderEntry& entry : layout.header) {
        if (EqualsIgnoringCase(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

// A claim in the form N, N;M or N;B;M (`parts` of them at most): each part digits or, after the
// first, empty.
bool WellFormedClaim(const ClaimParts& claim, std::size_t parts) {
    if (claim.count == 0 || claim.count > parts || !Digits(claim.parts[0])) {
        return false;
    }
    for (std::size_t i = 1; i < claim.count; ++i) {
        if (!claim.parts[i].empty() && !Digits(claim.parts[i])) {
            return false;
        }
    }
    return true;
}

// ---- the QSO lines ------------------------------------------------------------------------------

// What the whole check knows before the stretches start.
struct Context {
    const LogLayout& layout;
    const CheckReferences* refs;
    std::optional<LatLon> station;
    std::optional<std::int32_t> firstDay, lastDay; // TDate, when a real range
    int century = 20;
    std::int64_t bandMultiplier = 1; // CQSOs's M
    // By shares of the keys (ShareOf): call key -> its first QSO line's index plus one.
    const std::vector<U64HashMap<std::uint32_t>>* firstOfCall = nullptr;
    bool keepQsos = false;
    std::vector<CheckedQso>* qsoList = nullptr;
};

// The first counted QSO of a square, exchange or country within a stretch.
struct FirstSeen {
    std::uint64_t key = 0;
    std::uint32_t index = 0; // in the layout's QSO lines
    bool flagged = false;    // its field says N
    std::string_view name;   // what it is, for the message
};

struct StretchResult {
    std::size_t from = 0, to = 0; // its QSO lines
    // By level, each in report order: lines in file order, each line's by rule and field.
    std::array<std::vector<Finding>, 3> findings;
    LineTally longLines, badBytes, otherLineEnds, blanks;
    std::int64_t counted = 0;
    std::int64_t points = 0;
    std::optional<std::uint32_t> farthest;
    double farthestKm = 0;
    std::array<std::vector<FirstSeen>, 3> firsts; // exchanges, squares, countries
    std::array<bool, 3> flagUsed{};               // fields 12, 13, 14 say N somewhere
    std::optional<std::int64_t> firstStamp, lastStamp;
    std::size_t firstStampLine = 0, lastStampLine = 0;
};

bool IsReport(std::string_view s) {
    if (s.empty()) {
        return true;
    }
    if (s.size() != 2 && s.size() != 3) {
        return false;
    }
    const bool rs = s[0] >= '1' && s[0] <= '5' && s[1] >= '1' && s[1] <= '9';
    if (s.size() == 2) {
        return rs;
    }
    const char t = ToUpperAscii(s[2]);
    return rs && ((t >= '1' && t <= '9') || t == 'A' || t == 'S' || t == 'M');
}

// Per call: whether it is plausible, and its country plus one (0 for none), worked out once.
struct CallFacts {
    bool plausible = false;
    bool noEntity = false;
    std::uint32_t country = 0;
};

class StretchChecker {
public:
    StretchChecker(const Context& context, StretchResult& out)
        : c_(context), out_(out), locators_(context.station.value_or(LatLon{0, 0})) {}

    void Check(std::uint32_t index);

private:
    void CheckLine(std::uint32_t index);
    void Add(Rule rule, std::size_t line, std::uint8_t field, std::string_view text = {},
             std::int64_t a = 0, std::int64_t b = 0) {
        out_.findings[static_cast<std::size_t>(InfoOf(rule).level)].push_back(
            Finding{rule, field, static_cast<std::uint32_t>(line), text, a,
                    static_cast<std::int32_t>(b), 0, 0});
    }
    // Puts the findings of the line just checked in report order.
    void OrderLine(const std::array<std::size_t, 3>& before) {
        for (std::size_t level = 0; level < 3; ++level) {
            auto& found = out_.findings[level];
            const auto first = found.begin() + static_cast<std::ptrdiff_t>(before[level]);
            if (found.end() - first > 1) {
                std::stable_sort(first, found.end(), ComesBeforeOnItsLine);
            }
        }
    }
    CallFacts FactsOf(std::uint64_t key, std::string_view call);
    void First(std::size_t which, std::uint64_t key, std::uint32_t index, bool flagged,
               std::string_view name, std::size_t line, Rule rule, std::uint8_t field);

    const Context& c_;
    StretchResult& out_;
    LocatorCache locators_;
    U64HashMap<std::uint32_t> calls_; // call key -> CallFacts, packed
    U64HashSet seen_[3];              // exchanges, squares, countries met in the stretch
};

CallFacts StretchChecker::FactsOf(std::uint64_t key, std::string_view call) {
    // Packed: bit 0 known, bit 1 plausible, bit 2 no entity, the country plus one from bit 3.
    auto [packed, isNew] = calls_.Insert(key);
    if (isNew) {
        const CallParts parts = ReadCall(call);
        std::uint32_t country = 0;
        if (c_.refs != nullptr) {
            if (const auto found = c_.refs->countries.Find(parts)) {
                country = *found + 1;
            }
        }
        *packed = 1U | (parts.plausible ? 2U : 0U) | (parts.noEntity ? 4U : 0U) | country << 3;
    }
    return CallFacts{(*packed & 2U) != 0, (*packed & 4U) != 0, *packed >> 3};
}

void StretchChecker::First(std::size_t which, std::uint64_t key, std::uint32_t index, bool flagged,
                           std::string_view name, std::size_t line, Rule rule, std::uint8_t field) {
    if (seen_[which].Insert(key).second) {
        out_.firsts[which].push_back(FirstSeen{key, index, flagged, name});
    } else if (flagged) {
        Add(rule, line, field, name, 0); // marked new, worked before
    }
}

void StretchChecker::Check(std::uint32_t index) {
    const std::array<std::size_t, 3> before = {out_.findings[0].size(), out_.findings[1].size(),
                                               out_.findings[2].size()};
    CheckLine(index);
    OrderLine(before);
}

void StretchChecker::CheckLine(std::uint32_t index) {
    const QsoLineSpan& span = c_.layout.qsos[index];
    const std::string_view text = c_.layout.QsoText(span);
    const std::size_t line = span.line;
    const std::size_t end = span.begin + span.size;
    if (span.size > kMaxLineLength) {
        out_.longLines.Add(line, span.size);
    }
    if (!AllFormatBytes(text)) {
        out_.badBytes.Add(line);
    }
    if (end < c_.layout.bytes.size() && !EndsWithCrLf(c_.layout.bytes, end)) {
        out_.otherLineEnds.Add(line);
    }
    const TrimmedQso q = TrimQsoLine(text);
    if (q.hadBlanks) {
        out_.blanks.Add(line);
    }
    if (q.separators < kQsoFieldCount - 1) {
        Add(Rule::FieldCount, line, 0, {}, static_cast<std::int64_t>(q.separators + 1));
    } else if (q.separators > kQsoFieldCount - 1) {
        // Fields past the fifteenth: a trailing ';' alone is a lesser fault.
        std::size_t pos = 0;
        for (std::size_t k = 0; k < kQsoFieldCount; ++k) {
            pos = text.find(';', pos) + 1;
        }
        const std::string_view extra = text.substr(pos - 1);
        const bool empty = std::all_of(extra.begin(), extra.end(),
                                       [](char ch) { return ch == ';' || IsBlank(ch); });
        Add(empty ? Rule::FieldsExtra : Rule::FieldCount, line, 0, {},
            static_cast<std::int64_t>(q.separators + 1));
    }

    // Date and time, and the order of the QSOs.
    std::optional<std::int32_t> day;
    if (const auto yymmdd = q.Field(1).size() == 6 ? Digits(q.Field(1)) : std::nullopt) {
        day = CalendarDay(std::to_string(c_.century * 1000000 + *yymmdd));
    }
    if (!day) {
        Add(Rule::DateInvalid, line, 1, q.Field(1));
    } else if (c_.firstDay && (*day < *c_.firstDay || *day > *c_.lastDay)) {
        Add(Rule::DateOutside, line, 1, q.Field(1));
    }
    const auto minutes = MinutesOfDay(q.Field(2));
    if (!minutes) {
        Add(Rule::TimeInvalid, line, 2, q.Field(2));
    }
    if (day && minutes) {
        const std::int64_t stamp = DaysFrom2000(*day) * 1440 + *minutes;
        if (out_.lastStamp && stamp < *out_.lastStamp) {
            Add(Rule::TimeOrder, line, 2, {}, static_cast<std::int64_t>(out_.lastStampLine));
        }
        if (!out_.firstStamp) {
            out_.firstStamp = stamp;
            out_.firstStampLine = line;
        }
        out_.lastStamp = stamp;
        out_.lastStampLine = line;
    }

    // The call, and whether it was worked before.
    const std::string_view call = q.Field(3);
    const bool error = IsErrorCall(call);
    const Upper upperCall(call);
    const std::uint64_t callKey = call.empty() || error ? 0 : TextKey(upperCall.view());
    CallFacts facts;
    bool worked = false; // an earlier QSO line has this call
    bool firstOfCall = false;
    std::size_t firstLine = 0;
    if (callKey != 0) {
        facts = FactsOf(callKey, call);
        const std::uint32_t* first =
            (*c_.firstOfCall)[ShareOf(callKey, c_.firstOfCall->size())].Find(callKey);
        const std::uint32_t firstIndex = first != nullptr ? *first - 1 : index;
        worked = firstIndex < index;
        firstOfCall = firstIndex == index;
        firstLine = c_.layout.qsos[firstIndex].line;
    }
    if (error) {
        Add(Rule::CallError, line, 3, call);
    } else if (!facts.plausible) {
        Add(Rule::CallInvalid, line, 3, call);
    }
    if (firstOfCall && facts.plausible && c_.refs != nullptr) {
        const CallParts parts = ReadCall(call);
        if (!c_.refs->masterCalls.empty() && !c_.refs->masterCalls.Contains(parts.base)) {
            Add(Rule::CallNotListed, line, 3, call);
        }
        if (!c_.refs->countries.empty() && facts.country == 0 && !facts.noEntity) {
            Add(Rule::CallNoCountry, line, 3, call);
        }
    }

    // The other fields' forms.
    if (q.Field(4).size() > 1 || (q.Field(4).size() == 1 && !IsDigit(q.Field(4)[0]))) {
        Add(Rule::ModeInvalid, line, 4, q.Field(4));
    }
    for (const std::uint8_t k : {std::uint8_t{5}, std::uint8_t{7}}) {
        if (!IsReport(q.Field(k))) {
            Add(Rule::ReportInvalid, line, k, q.Field(k));
        }
    }
    for (const std::uint8_t k : {std::uint8_t{6}, std::uint8_t{8}}) {
        const std::string_view serial = q.Field(k);
        if (serial.empty()) {
            continue;
        }
        if (!std::all_of(serial.begin(), serial.end(), IsDigit)) {
            Add(Rule::SerialInvalid, line, k, serial);
        } else if (serial.size() != 3 && serial.size() != 4) {
            Add(Rule::SerialForm, line, k, serial);
        }
    }
    const std::string_view exchange = q.Field(9);
    if (exchange.size() > 6) {
        Add(Rule::ExchangeInvalid, line, 9, exchange);
    }
    const std::string_view locator = q.Field(10);
    const bool locator6 = IsValidLocator6(locator);
    const bool square = locator6 || (locator.size() == 4 && IsSquare(locator));
    if (!locator.empty() && !square) {
        Add(Rule::LocatorInvalid, line, 10, locator);
    } else if (locator.size() == 4) {
        Add(Rule::LocatorShort, line, 10, locator);
    }
    const std::optional<std::int64_t> claimed = Digits(q.Field(11), 6);
    if (!claimed) {
        Add(Rule::PointsInvalid, line, 11, q.Field(11));
    }
    std::array<bool, 3> flagged{}; // fields 12 to 14 say N
    for (std::uint8_t k = 12; k <= 15; ++k) {
        const std::string_view flag = q.Field(k);
        const std::string_view allowed = k == 15 ? "D" : "N";
        if (!flag.empty() && !EqualsIgnoringCase(flag, allowed)) {
            Add(Rule::FlagInvalid, line, k, flag);
        } else if (k < 15 && !flag.empty()) {
            flagged[k - 12] = true;
            out_.flagUsed[k - 12] = true;
        }
    }
    const bool marked = EqualsIgnoringCase(q.Field(15), "D");

    // Duplicates, and the points each QSO should have.
    if (marked && !worked && !error) {
        Add(Rule::DuplicateNotDuplicate, line, 15, call);
    }
    if (worked && !marked) {
        Add(Rule::DuplicateUnmarked, line, 15, call, static_cast<std::int64_t>(firstLine));
    }
    std::optional<double> km;
    std::optional<std::int64_t> base;
    if (locator6 && c_.station) {
        km = locators_.Of(locator).km;
        base = QsoPoints(*km);
    }
    std::optional<std::int64_t> expected; // the points field 11 should hold
    bool badPoints = false;
    if (error) {
        if (claimed.value_or(0) != 0) {
            Add(Rule::ErrorWithPoints, line, 11, q.Field(11));
        }
    } else if (marked) {
        if (claimed.value_or(0) != 0) {
            Add(Rule::DuplicatePoints, line, 11, q.Field(11));
        }
    } else if (claimed && !worked) {
        // An incomplete QSO, without the locator received, scores nothing.
        expected = locator.empty() && c_.station ? std::optional<std::int64_t>(0)
                   : base ? std::optional<std::int64_t>(*base * c_.bandMultiplier)
                          : std::nullopt;
        if (expected && *claimed != *expected && (!base || *claimed != *base)) {
            Add(Rule::PointsDiffer, line, 11, q.Field(11), *expected);
            badPoints = true;
        }
    }

    const bool counted = !error && !worked;
    if (c_.keepQsos) {
        CheckedQso& shown = (*c_.qsoList)[index];
        shown.km = km.value_or(-1);
        shown.points = base.value_or(-1);
        shown.expectedPoints = expected.value_or(-1);
        shown.valid6 = locator6;
        shown.duplicate = marked || worked;
        shown.badLocator = !locator.empty() && !locator6;
        shown.badPoints = badPoints;
        shown.country = facts.country;
    }
    if (!counted) {
        return;
    }
    ++out_.counted;
    if (base) {
        out_.points += *base * c_.bandMultiplier;
        if (!out_.farthest || *km > out_.farthestKm) {
            out_.farthest = index;
            out_.farthestKm = *km;
        }
    }
    if (!exchange.empty()) {
        First(0, TextKey(Upper(exchange).view()), index, flagged[0], exchange, line,
              Rule::NewExchangeFlag, 12);
    }
    if (square) {
        First(1, SquareIndex(locator) + 1, index, flagged[1], locator.substr(0, 4), line,
              Rule::NewSquareFlag, 13);
    }
    if (facts.country != 0) {
        First(2, facts.country, index, flagged[2], call, line, Rule::NewCountryFlag, 14);
    }
}

} // namespace

std::string_view CheckedLog::HeaderValue(std::string_view key) const {
    const HeaderEntry* entry = FindEntry(layout, key);
    return entry != nullptr ? entry->value : std::string_view{};
}

CheckedLog CheckLog(ReallocBuffer<char> bytes, const CheckSettings& settings) {
    const std::size_t qsoGuess = bytes.size() / 48;
    return CheckLogInStretches(std::move(bytes), settings, StretchCount(qsoGuess, 1U << 16));
}

CheckedLog CheckLogInStretches(ReallocBuffer<char> bytes, const CheckSettings& settings,
                               std::size_t stretches) {
    CheckedLog log;
    log.bytes = std::move(bytes);
    log.layout = ReadLogLayout(log.Bytes());
    const LogLayout& layout = log.layout;
    const CheckReferences* refs = settings.references;
    // The findings of the file and the header, and those the join makes; the QSO lines' own are
    // the stretches'.
    std::vector<Finding> findings;
    const auto add = [&findings, &log](Rule rule, std::size_t line, std::string_view key = {},
                                       std::string_view text = {}, std::int64_t a = 0,
                                       std::int64_t b = 0, std::string detail = {}) {
        const auto hold = [&log](std::string_view held) -> std::uint32_t {
            if (held.empty()) {
                return 0;
            }
            log.texts.push_back(held);
            return static_cast<std::uint32_t>(log.texts.size());
        };
        const std::uint32_t keyText = hold(key);
        const std::uint32_t detailText =
            detail.empty() ? 0 : hold(log.details.emplace_back(std::move(detail)));
        findings.push_back(Finding{rule, 0, static_cast<std::uint32_t>(line), text, a,
                                   static_cast<std::int32_t>(b), keyText, detailText});
    };

    // ---- The file and the header.
    if (!settings.readFailure.empty()) {
        add(Rule::FileRead, 0, {}, {}, 0, 0, settings.readFailure);
    }
    if (layout.byteOrderMark) {
        add(Rule::FileByteOrderMark, 1);
    }
    if (layout.identifier == IdentifierKind::Missing) {
        add(Rule::IdentifierMissing, 0);
    } else {
        if (layout.identifier == IdentifierKind::Misspelt) {
            add(Rule::IdentifierMisspelt, layout.identifierLine.line, {},
                layout.identifierLine.text);
        }
        if (layout.identifierLine.line != 1) {
            add(Rule::IdentifierNotFirst, layout.identifierLine.line);
        }
    }
    if (layout.remarksLine == 0) {
        add(Rule::RemarksMissing, 0);
    }
    for (const NumberedLine& bad : layout.malformedHeader) {
        add(Rule::HeaderLineMalformed, bad.line, {}, bad.text);
    }
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        const HeaderEntry& entry = layout.header[i];
        const HeaderEntry* first = FindEntry(layout, entry.key);
        if (first != &entry) {
            add(Rule::KeyRepeated, entry.line, entry.key, {},
                static_cast<std::int64_t>(first->line));
        } else if (std::none_of(
                       std::begin(kKnownKeys), std::end(kKnownKeys),
                       [&](std::string_view k) { return EqualsIgnoringCase(k, entry.key); })) {
            add(Rule::KeyUnknown, entry.line, entry.key);
        }
    }
    for (const std::string_view key : kRequiredKeys) {
        if (log.HeaderValue(key).empty()) {
            add(Rule::KeyMissing, 0, key);
        }
    }

    Context context{layout, refs, {}, {}, {}};
    context.keepQsos = settings.keepQsos;
    context.qsoList = &log.qsoList;
    if (const HeaderEntry* tdate = FindEntry(layout, "TDate"); tdate && !tdate->value.empty()) {
        const ClaimParts days = SplitClaim(tdate->value);
        if (days.count != 2 || days.parts[0].size() != 8 || days.parts[1].size() != 8 ||
            !Digits(days.parts[0]) || !Digits(days.parts[1])) {
            add(Rule::DatesMalformed, tdate->line, tdate->key, tdate->value);
        } else {
            const auto first = CalendarDay(days.parts[0]);
            const auto last = CalendarDay(days.parts[1]);
            if (!first || !last || *first > *last) {
                add(Rule::DatesNotARange, tdate->line, tdate->key, tdate->value);
            } else {
                context.firstDay = first;
                context.lastDay = last;
                context.century = *first / 1000000;
            }
        }
    }
    log.call = log.HeaderValue("PCall");
    if (const HeaderEntry* pcall = FindEntry(layout, "PCall"); pcall && !pcall->value.empty()) {
        if (!ReadCall(pcall->value).plausible) {
            add(Rule::StationCallInvalid, pcall->line, pcall->key, pcall->value);
        }
    }
    log.locator = log.HeaderValue("PWWLo");
    log.station = LocatorCentre(log.locator);
    context.station = log.station;
    if (const HeaderEntry* pwwlo = FindEntry(layout, "PWWLo"); pwwlo && !pwwlo->value.empty()) {
        if (!log.station) {
            add(Rule::StationLocatorInvalid, pwwlo->line, pwwlo->key, pwwlo->value);
        }
    }
    if (const HeaderEntry* pband = FindEntry(layout, "PBand"); pband && !pband->value.empty()) {
        const BandReading band = ReadBand(pband->value);
        log.band = band.name;
        if (band.match == NameMatch::Unknown) {
            add(Rule::BandUnknown, pband->line, pband->key, pband->value);
        } else if (band.match == NameMatch::Alias) {
            add(Rule::BandAlias, pband->line, pband->key, pband->value, 0, 0, band.name);
        }
    }
    if (const HeaderEntry* psect = FindEntry(layout, "PSect"); psect && !psect->value.empty()) {
        const SectionReading section = ReadSection(psect->value);
        log.section = section.name;
        if (section.match == NameMatch::Unknown) {
            add(Rule::SectionUnknown, psect->line, psect->key, psect->value);
        } else if (section.match == NameMatch::Alias) {
            add(Rule::SectionFreeText, psect->line, psect->key, psect->value, 0, 0, section.name);
        }
    }

    // The claims' forms. Every claim is read the same way: its first part before any ';'.
    struct ClaimForm {
        std::string_view key, form;
        std::size_t parts;
    };
    static constexpr ClaimForm kClaims[] = {
        {"CQSOs", "N;M", 2},   {"CQSOP", "N", 1},     {"CWWLs", "N;B;M", 3},
        {"CWWLB", "N", 1},     {"CExcs", "N;B;M", 3}, {"CExcB", "N", 1},
        {"CDXCs", "N;B;M", 3}, {"CDXCB", "N", 1},     {"CToSc", "N", 1},
    };
    std::array<bool, std::size(kClaims)> wellFormed{};
    for (std::size_t i = 0; i < std::size(kClaims); ++i) {
        const HeaderEntry* entry = FindEntry(layout, kClaims[i].key);
        if (entry == nullptr || entry->value.empty()) {
            continue;
        }
        wellFormed[i] = WellFormedClaim(SplitClaim(entry->value), kClaims[i].parts);
        if (!wellFormed[i]) {
            add(Rule::ClaimMalformed, entry->line, entry->key, entry->value, 0, 0,
                std::string(kClaims[i].form));
        }
    }
    const auto claimPart = [&](std::size_t claim, std::size_t part) -> std::optional<std::int64_t> {
        const HeaderEntry* entry = FindEntry(layout, kClaims[claim].key);
        if (!wellFormed[claim] || entry == nullptr) {
            return std::nullopt;
        }
        return Digits(SplitClaim(entry->value).parts[part]);
    };
    context.bandMultiplier = std::max<std::int64_t>(1, claimPart(0, 1).value_or(1));
    const HeaderEntry* codxc = FindEntry(layout, "CODXC");
    bool dxWellFormed = false;
    if (codxc != nullptr && !codxc->value.empty()) {
        const ClaimParts dx = SplitClaim(codxc->value);
        log.claimedDxCall = dx.parts[0];
        log.claimedDxLocator = dx.parts[1];
        log.claimedDxKm = dx.parts[2];
        dxWellFormed = dx.count == 3 && ReadCall(dx.parts[0]).plausible &&
                       IsValidLocator6(dx.parts[1]) && Digits(dx.parts[2]).has_value();
        if (!dxWellFormed) {
            add(Rule::ClaimMalformed, codxc->line, codxc->key, codxc->value, 0, 0,
                "INDICATIF;LOCATOR;KM");
        }
    }

    // ---- The QSO section as it is.
    log.qsoLines = layout.qsos.size();
    if (layout.sectionLine.line == 0) {
        add(Rule::QsoSectionMissing, 0);
    } else {
        if (!layout.sectionExact) {
            add(Rule::QsoSectionMisspelt, layout.sectionLine.line, {}, layout.sectionLine.text);
        }
        if (!layout.declared) {
            add(Rule::QsoCountInvalid, layout.sectionLine.line, {}, layout.countText);
        } else if (static_cast<std::uint64_t>(*layout.declared) != layout.qsos.size()) {
            const auto declared = static_cast<std::size_t>(*layout.declared);
            std::string past;
            std::size_t line = layout.sectionLine.line;
            if (declared < layout.qsos.size()) {
                line = layout.qsos[declared].line;
                constexpr std::size_t kNamed = 20;
                for (std::size_t k = declared; k < layout.qsos.size() && k < declared + kNamed;
                     ++k) {
                    past.append(past.empty() ? "" : ", ")
                        .append(std::to_string(layout.qsos[k].line));
                }
                if (layout.qsos.size() - declared > kNamed) {
                    past.append("…");
                }
            }
            add(Rule::QsoCountDiffers, line, {}, {}, *layout.declared,
                static_cast<std::int64_t>(layout.qsos.size()), past);
        }
    }
    for (const NumberedLine& other : layout.otherSections) {
        add(Rule::OtherSection, other.line, {}, other.text);
    }

    const std::size_t count = layout.qsos.size();
    stretches = std::clamp<std::size_t>(stretches, 1, std::max<std::size_t>(1, count));
    // The first QSO line of each call, over the whole log: each stretch lists the first lines of
    // its calls, by shares of their keys, and each share is joined in file order on a thread.
    const std::size_t shares = stretches;
    using Firsts = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    std::vector<std::vector<Firsts>> callFirsts(stretches, std::vector<Firsts>(shares));
    ForEachStretch(count, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        U64HashSet seen;
        for (std::size_t k = from; k < to; ++k) {
            const std::string_view call = CallField(layout.QsoText(layout.qsos[k]));
            if (call.empty() || IsErrorCall(call)) {
                continue;
            }
            const std::uint64_t key = TextKey(Upper(call).view());
            if (seen.Insert(key).second) {
                callFirsts[i][ShareOf(key, shares)].emplace_back(key,
                                                                 static_cast<std::uint32_t>(k));
            }
        }
    });
    std::vector<U64HashMap<std::uint32_t>> firstOfCall(shares);
    ForEachStretch(shares, shares, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t share = from; share < to; ++share) {
            std::size_t keys = 0;
            for (const auto& part : callFirsts) {
                keys += part[share].size();
            }
            firstOfCall[share].Reserve(keys);
            for (const auto& part : callFirsts) {
                for (const auto& [key, index] : part[share]) {
                    const auto [first, isNew] = firstOfCall[share].Insert(key);
                    if (isNew) {
                        *first = index + 1;
                    }
                }
            }
        }
    });
    callFirsts.clear();
    context.firstOfCall = &firstOfCall;
    if (settings.keepQsos) {
        log.qsoList.resize(count);
    }

    std::vector<StretchResult> parts(stretches);
    ForEachStretch(count, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        parts[i].from = from;
        parts[i].to = to;
        StretchChecker checker(context, parts[i]);
        for (auto& level : parts[i].findings) {
            level.reserve(to - from); // a finding a line at most, mostly: pages taken as used
        }
        for (std::size_t k = from; k < to; ++k) {
            checker.Check(static_cast<std::uint32_t>(k));
        }
    });

    // ---- The stretches joined in file order.
    LineTally longLines = layout.longLines, badBytes = layout.badBytes,
              otherLineEnds = layout.otherLineEnds, blanks;
    std::int64_t counted = 0, points = 0;
    std::array<bool, 3> flagUsed{};
    std::optional<std::int64_t> lastStamp;
    std::size_t lastStampLine = 0;
    double farthestKm = 0;
    std::optional<std::uint32_t> farthest;
    for (const StretchResult& part : parts) {
        longLines.Join(part.longLines);
        badBytes.Join(part.badBytes);
        otherLineEnds.Join(part.otherLineEnds);
        blanks.Join(part.blanks);
        counted += part.counted;
        points += part.points;
        for (std::size_t f = 0; f < 3; ++f) {
            flagUsed[f] = flagUsed[f] || part.flagUsed[f];
        }
        if (part.firstStamp) {
            if (lastStamp && *part.firstStamp < *lastStamp) {
                findings.push_back(Finding{Rule::TimeOrder,
                                           2,
                                           static_cast<std::uint32_t>(part.firstStampLine),
                                           {},
                                           static_cast<std::int64_t>(lastStampLine),
                                           0,
                                           0,
                                           0});
            }
            lastStamp = part.lastStamp;
            lastStampLine = part.lastStampLine;
        }
        if (part.farthest && (!farthest || part.farthestKm > farthestKm)) {
            farthest = part.farthest;
            farthestKm = part.farthestKm;
        }
    }
    // First squares, exchanges and countries over the whole log, and their flags.
    constexpr Rule kFlagRules[3] = {Rule::NewExchangeFlag, Rule::NewSquareFlag,
                                    Rule::NewCountryFlag};
    std::array<std::int64_t, 3> distinct{};
    for (std::size_t f = 0; f < 3; ++f) {
        U64HashSet seen;
        for (StretchResult& part : parts) {
            for (const FirstSeen& first : part.firsts[f]) {
                const bool isFirst = seen.Insert(first.key).second;
                const std::size_t line = layout.qsos[first.index].line;
                const auto field = static_cast<std::uint8_t>(12 + f);
                if (isFirst && !first.flagged && flagUsed[f]) {
                    findings.push_back(Finding{kFlagRules[f], field,
                                               static_cast<std::uint32_t>(line), first.name, 1, 0,
                                               0, 0});
                } else if (!isFirst && first.flagged) {
                    findings.push_back(Finding{kFlagRules[f], field,
                                               static_cast<std::uint32_t>(line), first.name, 0, 0,
                                               0, 0});
                }
            }
        }
        distinct[f] = static_cast<std::int64_t>(seen.size());
    }
    log.countriesKnown = refs != nullptr && !refs->countries.empty();
    if (counted > 0) {
        static constexpr std::string_view kFlagNames[3] = {"exchange", "square", "country"};
        for (std::size_t f = 0; f < 3; ++f) {
            if (!flagUsed[f] && distinct[f] > 0 && (f != 2 || log.countriesKnown)) {
                log.texts.push_back(kFlagNames[f]);
                findings.push_back(Finding{Rule::FlagUnused,
                                           static_cast<std::uint8_t>(12 + f),
                                           0,
                                           {},
                                           distinct[f],
                                           0,
                                           0,
                                           static_cast<std::uint32_t>(log.texts.size())});
            }
        }
    }
    if (longLines.count != 0) {
        add(Rule::FileLineLength, longLines.first, {}, {},
            static_cast<std::int64_t>(longLines.count),
            static_cast<std::int64_t>(longLines.longest));
    }
    if (badBytes.count != 0) {
        add(Rule::FileCharacters, badBytes.first, {}, {},
            static_cast<std::int64_t>(badBytes.count));
    }
    if (otherLineEnds.count != 0) {
        add(Rule::FileLineEnds, otherLineEnds.first, {}, {},
            static_cast<std::int64_t>(otherLineEnds.count));
    }
    if (blanks.count != 0) {
        findings.push_back(Finding{Rule::FieldBlanks,
                                   0,
                                   static_cast<std::uint32_t>(blanks.first),
                                   {},
                                   static_cast<std::int64_t>(blanks.count),
                                   0,
                                   0,
                                   0});
    }
    if (refs == nullptr || !refs->countriesNote.empty()) {
        add(Rule::CountriesUnavailable, 0, {}, {}, 0, 0,
            refs == nullptr ? std::string("aucun fichier des pays") : refs->countriesNote);
    }
    if (refs == nullptr || !refs->masterCallsNote.empty()) {
        add(Rule::CallListUnavailable, 0, {}, {}, 0, 0,
            refs == nullptr ? std::string("aucune liste d'indicatifs") : refs->masterCallsNote);
    }

    // ---- The claims against the lines.
    const auto figure = [&](std::size_t claim, std::optional<std::int64_t> computed, Rule rule) {
        CheckedClaim out;
        const HeaderEntry* entry = FindEntry(layout, kClaims[claim].key);
        out.computed = computed;
        if (entry == nullptr) {
            return out;
        }
        out.key = entry->key;
        out.claimed = FirstClaimPart(entry->value);
        const auto number = claimPart(claim, 0);
        out.differs = number && computed && *number != *computed;
        if (out.differs) {
            add(rule, entry->line, entry->key, out.claimed, *computed);
        }
        return out;
    };
    const auto times = [](std::optional<std::int64_t> n, std::optional<std::int64_t> bonus) {
        return n && bonus ? std::optional<std::int64_t>(*n * *bonus) : std::nullopt;
    };
    const std::optional<std::int64_t> countriesWorked =
        log.countriesKnown ? std::optional<std::int64_t>(distinct[2]) : std::nullopt;
    const std::optional<std::int64_t> pointsWorked =
        log.station ? std::optional<std::int64_t>(points) : std::nullopt;
    log.qsos = figure(0, counted, Rule::ClaimQsos);
    log.points = figure(1, pointsWorked, Rule::ClaimPoints);
    log.squares = figure(2, distinct[1], Rule::ClaimSquares);
    log.squareBonus = figure(3, times(distinct[1], claimPart(2, 1)), Rule::ClaimSquareBonus);
    log.exchanges = figure(4, distinct[0], Rule::ClaimExchanges);
    log.exchangeBonus = figure(5, times(distinct[0], claimPart(4, 1)), Rule::ClaimExchangeBonus);
    log.countries = figure(6, countriesWorked, Rule::ClaimCountries);
    log.countryBonus = figure(7, times(countriesWorked, claimPart(6, 1)), Rule::ClaimCountryBonus);
    // The total as most contests make it, when no claim names a multiplier of its own.
    std::optional<std::int64_t> total = pointsWorked;
    for (const std::size_t claim : {std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
        const auto multiplier = claimPart(claim, 2);
        if (multiplier.value_or(1) > 1) {
            total.reset();
        }
    }
    const std::optional<std::int64_t> bonuses[3] = {
        log.squareBonus.computed, log.exchangeBonus.computed, log.countryBonus.computed};
    const std::size_t bonusClaims[3] = {2, 4, 6};
    for (std::size_t i = 0; i < 3 && total; ++i) {
        if (claimPart(bonusClaims[i], 1).value_or(0) != 0) {
            total = bonuses[i] ? std::optional<std::int64_t>(*total + *bonuses[i]) : std::nullopt;
        }
    }
    log.total = figure(8, total, Rule::ClaimTotal);

    if (farthest) {
        const TrimmedQso q = TrimQsoLine(layout.QsoText(layout.qsos[*farthest]));
        log.farthest = FarthestQso{*farthest,  layout.qsos[*farthest].line, q.Field(3), q.Field(10),
                                   farthestKm, QsoPoints(farthestKm)};
    }
    if (dxWellFormed && log.farthest) {
        const auto km = Digits(log.claimedDxKm);
        const auto wholeKm = static_cast<std::int64_t>(log.farthest->km);
        log.dxDiffers = !SameWord(log.claimedDxCall, log.farthest->call) ||
                        !SameWord(log.claimedDxLocator, log.farthest->locator) ||
                        (km != wholeKm && km != log.farthest->points);
        if (log.dxDiffers) {
            add(Rule::ClaimBestDx, codxc->line, codxc->key, codxc->value, wholeKm);
        }
    }

    // The report in order: per level, the stretches' findings one after the other are in order
    // already, and the few others are merged into the stretch whose lines they fall among. The
    // pieces are copied side by side into their places.
    SortFindings(findings);
    struct Piece {
        const std::vector<Finding>* run = nullptr;
        std::span<const Finding> others;
        std::size_t at = 0; // where it goes in the report
    };
    std::vector<Piece> pieces;
    std::size_t all = 0;
    auto other = findings.cbegin();
    for (std::size_t level = 0; level < 3; ++level) {
        for (std::size_t i = 0; i <= parts.size(); ++i) {
            // The last piece of a level takes the findings after every stretch's lines.
            const bool last = i == parts.size();
            const StretchResult* part = last ? nullptr : &parts[i];
            const std::size_t lastLine =
                part == nullptr || part->to == part->from ? 0 : layout.qsos[part->to - 1].line;
            const auto first = other;
            while (other != findings.cend() && static_cast<std::size_t>(other->level()) == level &&
                   (last || other->line <= lastLine)) {
                ++other;
            }
            Piece piece{part == nullptr ? nullptr : &part->findings[level],
                        {std::to_address(first), std::to_address(other)}, all};
            all += piece.others.size() + (piece.run == nullptr ? 0 : piece.run->size());
            pieces.push_back(piece);
        }
    }
    Finding* const report = log.findingStore.Reserve(all);
    ForEachStretch(pieces.size(), std::min(pieces.size(), StretchCount(all, 1U << 15)),
                   [&](std::size_t, std::size_t from, std::size_t to) {
                       for (std::size_t p = from; p < to; ++p) {
                           const Piece& piece = pieces[p];
                           const std::span<const Finding> run =
                               piece.run == nullptr ? std::span<const Finding>{} : *piece.run;
                           std::merge(run.begin(), run.end(), piece.others.begin(),
                                      piece.others.end(), report + piece.at, ComesBefore);
                       }
                   });
    log.findingStore.Commit(all);
    log.findings = std::span<const Finding>(log.findingStore.data(), log.findingStore.size());
    for (const Finding& f : log.findings) {
        ++(f.level() == Level::Error     ? log.errors
           : f.level() == Level::Warning ? log.warnings
                                         : log.notes);
    }
    return log;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The check runs in three steps. The layout is read on one thread. Then the QSO lines are read in
// stretches side by side twice: first for the first line of each call (so that every stretch
// knows which of its QSOs were worked before), then for every rule of a line; the stretches'
// first squares, exchanges and countries are joined in file order at the end, where the flags of
// fields 12 to 14 of those lines are judged.
#include "check/LogCheck.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

#include "check/BandSection.h"
#include "check/CallKey.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "geo/LocatorCache.h"
#include "geo/SquareIndex.h"
#include "util/Ascii.h"
#include "util/Bits.h"
#include "util/ByteScan.h"
#include "util/Parallel.h"
#include "util/Portable.h"
#include "util/U64HashMap.h"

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

// Where a QSO line's first three ';' are (npos for those it lacks): from masks of 32 bytes at a
// time, the first of which holds them on a usual line.
using Separators = std::array<std::size_t, 3>;

Separators FirstSeparators(std::string_view line) {
    constexpr std::size_t kMasked = 32;
    Separators at{std::string_view::npos, std::string_view::npos, std::string_view::npos};
    std::size_t k = 0;
    for (std::size_t from = 0; from < line.size() && k < at.size(); from += kMasked) {
        std::uint64_t mask =
            scan::MatchMask(line.data() + from, std::min(kMasked, line.size() - from), ';');
        for (; k < at.size() && mask != 0; ++k, mask = ClearLowestSetBit(mask)) {
            at[k] = from + LowestSetBit(mask);
        }
    }
    return at;
}

// The call field (the third) of a QSO line whose first separators are `at`, without splitting
// the others.
std::string_view CallField(std::string_view line, const Separators& at) {
    if (at[2] == std::string_view::npos) {
        return {};
    }
    return TrimBlanks(line.substr(at[1] + 1, at[2] - at[1] - 1));
}

std::string_view CallField(std::string_view line) {
    return CallField(line, FirstSeparators(line));
}

// A QSO line's call as the check keys it: the whole call in upper case, and the station's (without
// /P or /M).
struct CallKeys {
    std::uint64_t whole = 0, station = 0;
};

CallKeys KeysOfCall(const Upper& upper) {
    const std::string_view station = StationCall(upper.view());
    const std::uint64_t whole = TextKey(upper.view());
    return {whole, station.size() == upper.size ? whole : TextKey(station)};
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
    std::optional<LatLon> station{};
    std::optional<std::int32_t> firstDay{}, lastDay{}; // TDate, when a real range
    int century = 20;
    std::int64_t bandMultiplier = 1; // CQSOs's M
    std::string ownCall{};           // PCall as one station (StationCall), upper case
    bool activeCalls = false;        // look the calls up in the list of active calls
    // By shares of the keys (ShareOf): call key -> the index plus one of its first QSO line in
    // the period, or, with kOutsideFirst set, of its first line when all fall outside it.
    const std::vector<U64HashMap<std::uint32_t>>* firstOfCall = nullptr;
    // By shares of the station's key: the whole call's key (upper case) -> its CallFacts, packed
    // (PackedFacts), each looked up once in the country table for the whole log.
    const std::vector<U64HashMap<std::uint32_t>>* callFacts = nullptr;
    // The log works its stations again and again: more QSO lines repeat a station than there
    // are stations, and more than a few. Its unmarked duplicates are then one cause, told once.
    bool repeatsTheStations = false;
    const FindingMaker* maker = nullptr;
    bool keepQsos = false;
    std::vector<CheckedQso>* qsoList = nullptr;
    // The contest's rules, when given or named by TName: their scoring, the band's factor, and
    // the period the QSOs must fall in (minutes from 2000, its end outside).
    const ContestRules* rules = nullptr;
    double bandFactor = 1;
    std::string_view homeLocator{};
    std::uint32_t homeSquare = 0; // SquareIndex plus one; 0 when PWWLo is no square
    std::optional<std::int64_t> periodStart{}, periodEnd{};
};

// Marks a first line of a call that falls outside the period (Context::firstOfCall).
constexpr std::uint32_t kOutsideFirst = 1U << 31;

// Whether a QSO at `stamp` (minutes from 2000) falls outside the rules' period, when they give one.
bool OutsidePeriod(const Context& c, std::int64_t stamp) {
    return c.periodStart && (stamp < *c.periodStart || stamp >= *c.periodEnd);
}

// The day of a QSO's YYMMDD date, in the contest's century.
std::optional<std::int32_t> QsoDay(std::string_view yymmdd, int century) {
    const auto digits = yymmdd.size() == 6 ? Digits(yymmdd) : std::nullopt;
    return digits ? CalendarDayOf(std::int64_t{century} * 1000000 + *digits) : std::nullopt;
}

// The latest QSO time so far and its first line: a QSO before it is out of order.
struct LatestTime {
    std::optional<std::int64_t> stamp; // minutes from 2000
    std::size_t line = 0;

    template <typename OutOfOrder>
    void Take(std::int64_t at, std::size_t atLine, OutOfOrder&& outOfOrder) {
        if (stamp && at < *stamp) {
            outOfOrder(line);
        } else if (!stamp || at > *stamp) {
            stamp = at;
            line = atLine;
        }
    }
};

// The lines of a finding told once for all of them (one cause): how many, the first few, and
// the first line's text.
struct LineGroup {
    static constexpr std::size_t kShown = 5;
    std::size_t count = 0;
    std::array<std::uint32_t, kShown> lines{};
    std::string_view firstText;

    void Add(std::size_t line, std::string_view text = {}) {
        if (count == 0) {
            firstText = text;
        }
        if (count < kShown) {
            lines[count] = static_cast<std::uint32_t>(line);
        }
        ++count;
    }
    void Join(const LineGroup& later) {
        if (count == 0) {
            firstText = later.firstText;
        }
        for (std::size_t k = 0; k < std::min(later.count, kShown) && count + k < kShown; ++k) {
            lines[count + k] = later.lines[k];
        }
        count += later.count;
    }
    // "36, 37, 38, 39, 40…"
    std::string Text() const {
        std::string out;
        for (std::size_t k = 0; k < std::min(count, kShown); ++k) {
            out.append(k == 0 ? "" : ", ").append(std::to_string(lines[k]));
        }
        return count > kShown ? out + "…" : out;
    }
};

// A six-character locator's key: its bytes in upper case, with bit 63 set.
std::uint64_t LocatorKey(std::string_view locator) {
    std::uint64_t key = 1ULL << 63;
    for (std::size_t i = 0; i < 6 && i < locator.size(); ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(ToUpperAscii(locator[i])))
               << (8 * i);
    }
    return key;
}

// The first counted QSO of a square, exchange or country within a stretch.
struct FirstSeen {
    std::uint64_t key = 0;
    std::uint32_t index = 0;   // in the layout's QSO lines
    bool flagged = false;      // its field says N
    std::string_view name;     // what it is, for the message
    std::uint64_t locator = 0; // for a square: its line's six-character locator's key, or 0
    std::string_view locatorText{};
};

// A QSO marked N in field 13 whose square was worked before, but whose six-character locator
// was new in its stretch: new over the whole log unless an earlier stretch met it.
struct LocatorFlag {
    std::uint64_t locator = 0;
    std::size_t line = 0;
    std::string_view text;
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
    LatestTime latest; // from the stretches before, then through this one's lines
    LineGroup outsideDates, extraFields, roundedPoints, kilometrePoints; // told once for all
    LineGroup outsidePeriod;
    LineGroup unmarkedRepeats;     // told once when the log repeats its stations
    bool homeSquareWorked = false; // a counted QSO in the station's own square
    U64HashSet locators;           // the six-character locators of its counted QSOs
    std::vector<LocatorFlag> locatorFlags;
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

// Packed: bit 0 plausible, bit 1 no entity, the country plus one from bit 2.
std::uint32_t PackedFacts(std::string_view call, const CheckReferences* refs) {
    const CallParts parts = ReadCall(call);
    std::uint32_t country = 0;
    if (refs != nullptr) {
        if (const auto found = refs->countries.Find(parts)) {
            country = *found + 1;
        }
    }
    return (parts.plausible ? 1U : 0U) | (parts.noEntity ? 2U : 0U) | country << 2;
}

CallFacts UnpackedFacts(std::uint32_t packed) {
    return CallFacts{(packed & 1U) != 0, (packed & 2U) != 0, packed >> 2};
}

// What the rules of one QSO line learn, passed from one to the next.
struct LineFacts {
    std::uint32_t index = 0; // in the layout's QSO lines
    std::size_t line = 0;
    std::string_view call, exchange, locator;
    bool error = false;   // the call is ERROR
    bool own = false;     // the station's own call (PCall), portable or not
    bool outside = false; // outside the rules' period: it neither counts nor makes a duplicate
    CallFacts facts;
    bool worked = false; // an earlier QSO line has this call
    bool firstOfCall = false;
    std::size_t firstLine = 0;           // the first line of this call
    bool locator6 = false;               // a valid six-character locator
    bool square = false;                 // its first four characters name a square
    std::optional<std::int64_t> claimed; // field 11, when a number
    std::array<bool, 3> flagged{};       // fields 12 to 14 say N
    bool marked = false;                 // field 15 says D
    std::optional<double> km;
    std::optional<std::int64_t> base;     // the points by distance
    std::optional<std::int64_t> expected; // the points field 11 should hold
    bool badPoints = false;
};

// Whether a QSO line counts: in the period, with a call that is neither ERROR, nor empty, nor the
// station's own, nor worked before in the period.
bool Counts(const LineFacts& l) {
    return !l.error && !l.call.empty() && !l.own && !l.worked && !l.outside;
}

class StretchChecker {
public:
    StretchChecker(const Context& context, StretchResult& out)
        : c_(context), out_(out),
          locators_(context.station.value_or(LatLon{0, 0}), out.to - out.from) {}

    void Check(std::uint32_t index);

private:
    void CheckLine(std::uint32_t index);
    void TallyLine(const QsoLineSpan& span, std::string_view text, const TrimmedQso& q);
    void CheckFieldCount(std::size_t line, std::string_view text, const TrimmedQso& q);
    void CheckDateAndTime(LineFacts& l, const TrimmedQso& q);
    void CheckCall(LineFacts& l);
    void CheckFieldForms(LineFacts& l, const TrimmedQso& q);
    void CheckFlags(LineFacts& l, const TrimmedQso& q);
    void CheckDuplicateAndPoints(LineFacts& l, const TrimmedQso& q);
    void KeepQso(const LineFacts& l);
    void CountQso(const LineFacts& l);

    void Add(Rule rule, std::size_t line, const FindingValues& values = {}) {
        auto& found = out_.findings[static_cast<std::size_t>(InfoOf(rule).level)];
        if (found.size() == found.capacity()) {
            // Past the first guess, room for a finding a line at once: its pages are taken only
            // as they are written, and a log with findings on most lines is copied once rather
            // than at every doubling, which held two copies at the peak.
            found.reserve(std::max(2 * found.capacity(), out_.to - out_.from));
        }
        found.push_back(c_.maker->Make(rule, line, values));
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
    CallFacts FactsOf(const CallKeys& keys, std::string_view call);
    void First(std::size_t which, std::uint64_t key, std::uint32_t index, bool flagged,
               std::string_view name, std::size_t line, Rule rule);

    const Context& c_;
    StretchResult& out_;
    LocatorCache locators_;
    U64HashSet seen_[3]; // exchanges, squares, countries met in the stretch
};

CallFacts StretchChecker::FactsOf(const CallKeys& keys, std::string_view call) {
    // Every call was looked up before the stretches started (FindFirstOfEachCall), in the share
    // of its station.
    const std::vector<U64HashMap<std::uint32_t>>& facts = *c_.callFacts;
    if (const std::uint32_t* packed = facts[ShareOf(keys.station, facts.size())].Find(keys.whole)) {
        return UnpackedFacts(*packed);
    }
    return UnpackedFacts(PackedFacts(call, c_.refs));
}

void StretchChecker::First(std::size_t which, std::uint64_t key, std::uint32_t index, bool flagged,
                           std::string_view name, std::size_t line, Rule rule) {
    if (seen_[which].Insert(key).second) {
        out_.firsts[which].push_back(FirstSeen{key, index, flagged, name});
    } else if (flagged) {
        Add(rule, line, {.text = name, .otherForm = true}); // marked new, worked before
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
    const TrimmedQso q = TrimQsoLine(text);
    LineFacts l;
    l.index = index;
    l.line = span.line;
    TallyLine(span, text, q);
    CheckFieldCount(l.line, text, q);
    CheckDateAndTime(l, q);
    l.call = q.Field(3);
    CheckCall(l);
    CheckFieldForms(l, q);
    CheckFlags(l, q);
    CheckDuplicateAndPoints(l, q);
    if (c_.keepQsos) {
        KeepQso(l);
    }
    if (Counts(l)) {
        CountQso(l);
    }
}

// The faults of the file that are told once for all lines: counted here.
void StretchChecker::TallyLine(const QsoLineSpan& span, std::string_view text,
                               const TrimmedQso& q) {
    const std::size_t end = span.begin + span.size;
    if (span.size > kMaxLineLength) {
        out_.longLines.Add(span.line, span.size);
    }
    if (!AllFormatBytes(text)) {
        out_.badBytes.Add(span.line);
    }
    if (end < c_.layout.bytes.size() && !EndsWithCrLf(c_.layout.bytes, end)) {
        out_.otherLineEnds.Add(span.line);
    }
    if (q.hadBlanks) {
        out_.blanks.Add(span.line);
    }
}

void StretchChecker::CheckFieldCount(std::size_t line, std::string_view text, const TrimmedQso& q) {
    const auto fields = static_cast<std::int64_t>(q.separators + 1);
    if (q.separators < kQsoFieldCount - 1) {
        Add(Rule::FieldCount, line, {.number = fields});
    } else if (q.separators > kQsoFieldCount - 1) {
        // Fields past the fifteenth: a trailing ';' alone is a lesser fault.
        std::size_t pos = 0;
        for (std::size_t k = 0; k < kQsoFieldCount; ++k) {
            pos = text.find(';', pos) + 1;
        }
        const std::string_view extra = text.substr(pos - 1);
        const bool empty = std::all_of(extra.begin(), extra.end(),
                                       [](char ch) { return ch == ';' || IsBlank(ch); });
        if (empty) {
            out_.extraFields.Add(line);
        } else {
            Add(Rule::FieldCount, line, {.number = fields});
        }
    }
}

// Date and time, and the order of the QSOs: each against the latest one before it.
void StretchChecker::CheckDateAndTime(LineFacts& l, const TrimmedQso& q) {
    const std::size_t line = l.line;
    const std::optional<std::int32_t> day = QsoDay(q.Field(1), c_.century);
    if (!day) {
        Add(Rule::DateInvalid, line, {.text = q.Field(1)});
    } else if (c_.firstDay && (*day < *c_.firstDay || *day > *c_.lastDay)) {
        out_.outsideDates.Add(line, q.Field(1));
    }
    const auto minutes = MinutesOfDay(q.Field(2));
    if (!minutes) {
        Add(Rule::TimeInvalid, line, {.text = q.Field(2)});
    }
    if (day && minutes) {
        const std::int64_t stamp = DaysFrom2000(*day) * 1440 + *minutes;
        if (OutsidePeriod(c_, stamp)) {
            l.outside = true;
            out_.outsidePeriod.Add(line, q.Field(2));
        }
        out_.latest.Take(stamp, line, [&](std::size_t latestLine) {
            Add(Rule::TimeOrder, line, {.number = static_cast<std::int64_t>(latestLine)});
        });
    }
}

// The call, and whether it was worked before.
void StretchChecker::CheckCall(LineFacts& l) {
    l.error = IsErrorCall(l.call);
    const Upper upperCall(l.call);
    const bool named = !l.call.empty() && !l.error;
    const std::string_view station = StationCall(upperCall.view());
    const CallKeys keys = named ? KeysOfCall(upperCall) : CallKeys{};
    const std::uint64_t stationKey = keys.station;
    if (named) {
        l.facts = FactsOf(keys, l.call);
        l.own = !c_.ownCall.empty() && station == c_.ownCall;
        const std::uint32_t* first =
            (*c_.firstOfCall)[ShareOf(stationKey, c_.firstOfCall->size())].Find(stationKey);
        // A line outside the period is judged against no other; the first line in the period
        // is the one that counts.
        const bool firstOutside = first != nullptr && (*first & kOutsideFirst) != 0;
        const std::uint32_t firstIndex = first != nullptr ? (*first & ~kOutsideFirst) - 1 : l.index;
        l.worked = !l.outside && !firstOutside && firstIndex < l.index;
        l.firstOfCall = firstIndex == l.index;
        l.firstLine = c_.layout.qsos[firstIndex].line;
    }
    if (l.error) {
        Add(Rule::CallError, l.line, {.text = l.call});
    } else if (!l.facts.plausible) {
        Add(Rule::CallInvalid, l.line, {.text = l.call});
    } else if (l.own) {
        Add(Rule::CallOwn, l.line, {.text = l.call});
    }
    if (l.firstOfCall && l.facts.plausible && c_.refs != nullptr) {
        const CallParts parts = ReadCall(l.call);
        if (c_.activeCalls && !c_.refs->MasterCalls().empty() &&
            !c_.refs->MasterCalls().Contains(parts.base)) {
            Add(Rule::CallNotListed, l.line, {.text = l.call});
        }
        if (!c_.refs->countries.empty() && l.facts.country == 0 && !l.facts.noEntity) {
            Add(Rule::CallNoCountry, l.line, {.text = l.call});
        }
    }
}

// The forms of fields 4 to 11.
void StretchChecker::CheckFieldForms(LineFacts& l, const TrimmedQso& q) {
    const std::size_t line = l.line;
    if (q.Field(4).size() > 1 || (q.Field(4).size() == 1 && !IsDigit(q.Field(4)[0]))) {
        Add(Rule::ModeInvalid, line, {.text = q.Field(4)});
    }
    for (const std::uint8_t k : {std::uint8_t{5}, std::uint8_t{7}}) {
        if (!IsReport(q.Field(k))) {
            Add(Rule::ReportInvalid, line, {.text = q.Field(k), .field = k});
        }
    }
    for (const std::uint8_t k : {std::uint8_t{6}, std::uint8_t{8}}) {
        const std::string_view serial = q.Field(k);
        if (serial.empty()) {
            continue;
        }
        if (!std::all_of(serial.begin(), serial.end(), IsDigit)) {
            Add(Rule::SerialInvalid, line, {.text = serial, .field = k});
        } else if (serial.size() != 3 && serial.size() != 4) {
            Add(Rule::SerialForm, line, {.text = serial, .field = k});
        }
    }
    l.exchange = q.Field(9);
    if (l.exchange.size() > 6) {
        Add(Rule::ExchangeInvalid, line, {.text = l.exchange});
    }
    l.locator = q.Field(10);
    l.locator6 = IsValidLocator6(l.locator);
    l.square = l.locator6 || (l.locator.size() == 4 && IsSquare(l.locator));
    if (!l.locator.empty() && !l.square) {
        Add(Rule::LocatorInvalid, line, {.text = l.locator});
    } else if (l.locator.size() == 4) {
        Add(Rule::LocatorShort, line, {.text = l.locator});
    }
    l.claimed = Digits(q.Field(11), 6);
    if (!l.claimed) {
        Add(Rule::PointsInvalid, line, {.text = q.Field(11)});
    }
}

// Fields 12 to 15: N, D or nothing.
void StretchChecker::CheckFlags(LineFacts& l, const TrimmedQso& q) {
    for (std::uint8_t k = 12; k <= 15; ++k) {
        const std::string_view flag = q.Field(k);
        const std::string_view allowed = k == 15 ? "D" : "N";
        if (!flag.empty() && !EqualsIgnoringCase(flag, allowed)) {
            Add(Rule::FlagInvalid, l.line, {.text = flag, .field = k});
        } else if (k < 15 && !flag.empty()) {
            l.flagged[k - 12] = true;
            out_.flagUsed[k - 12] = true;
        }
    }
    l.marked = EqualsIgnoringCase(q.Field(15), "D");
}

// Duplicates, and the points each QSO should have.
void StretchChecker::CheckDuplicateAndPoints(LineFacts& l, const TrimmedQso& q) {
    const std::size_t line = l.line;
    if (l.marked && !l.worked && !l.error && !l.outside) {
        Add(Rule::DuplicateNotDuplicate, line, {.text = l.call});
    }
    if (l.worked && !l.marked) {
        if (c_.repeatsTheStations) {
            out_.unmarkedRepeats.Add(line);
        } else {
            Add(Rule::DuplicateUnmarked, line,
                {.text = l.call, .number = static_cast<std::int64_t>(l.firstLine)});
        }
    }
    std::optional<std::int64_t> kmPoints; // what the kilometre rule gives, for a claim made by it
    if (l.locator6 && c_.station) {
        l.km = locators_.Of(l.locator).km;
        l.base = QsoPoints(*l.km);
        kmPoints = l.base;
    }
    if (c_.rules != nullptr) {
        switch (c_.rules->scoring) {
        case Scoring::Kilometres:
            break;
        case Scoring::BandFactor:
            if (l.base) {
                l.base = std::llround(static_cast<double>(*l.base) * c_.bandFactor);
            }
            break;
        case Scoring::SquareRings: {
            const auto ring = l.square ? SquareRing(c_.homeLocator, l.locator) : std::nullopt;
            l.base =
                ring ? std::optional<std::int64_t>(c_.rules->PointsOfRing(*ring)) : std::nullopt;
        } break;
        }
    }
    const bool byKm = c_.rules == nullptr || c_.rules->scoring == Scoring::Kilometres;
    if (l.error) {
        if (l.claimed.value_or(0) != 0) {
            Add(Rule::ErrorWithPoints, line, {.text = q.Field(11)});
        }
    } else if (l.marked) {
        if (l.claimed.value_or(0) != 0) {
            Add(Rule::DuplicatePoints, line, {.text = q.Field(11)});
        }
    } else if (l.claimed && !l.worked) {
        // An incomplete QSO, without the locator received, scores nothing.
        l.expected = l.locator.empty() && c_.station ? std::optional<std::int64_t>(0)
                     : l.base ? std::optional<std::int64_t>(*l.base * c_.bandMultiplier)
                              : std::nullopt;
        if (l.expected && *l.claimed != *l.expected && (!l.base || *l.claimed != *l.base)) {
            // A logger that rounds the kilometres instead of truncating them: one cause for all
            // its lines.
            const std::int64_t rounded = l.km ? std::llround(*l.km) + 1 : -1;
            if (byKm && l.km &&
                (*l.claimed == rounded || *l.claimed == rounded * c_.bandMultiplier)) {
                out_.roundedPoints.Add(line);
            } else if (!byKm && kmPoints && (*l.claimed == *kmPoints || *l.claimed == rounded)) {
                // A logger set up for a kilometre contest: one cause for all its lines.
                out_.kilometrePoints.Add(line);
            } else {
                Add(Rule::PointsDiffer, line, {.text = q.Field(11), .number = *l.expected});
            }
            l.badPoints = true;
        }
    }
}

void StretchChecker::KeepQso(const LineFacts& l) {
    CheckedQso& shown = (*c_.qsoList)[l.index];
    shown.km = l.km.value_or(-1);
    shown.points = l.base.value_or(-1);
    shown.expectedPoints = l.expected.value_or(-1);
    shown.valid6 = l.locator6;
    shown.duplicate = l.marked || l.worked;
    shown.badLocator = !l.locator.empty() && !l.locator6;
    shown.badPoints = l.badPoints;
    shown.country = l.facts.country;
    const bool named = !l.error && !l.call.empty();
    shown.verdict = Counts(l)                     ? QsoVerdict::Counted
                    : named && l.outside          ? QsoVerdict::OutOfPeriod
                    : named && !l.own && l.worked ? QsoVerdict::Duplicate
                                                  : QsoVerdict::Invalid;
}

// A QSO that counts: its points, and whether its exchange, square and country are new.
void StretchChecker::CountQso(const LineFacts& l) {
    ++out_.counted;
    if (l.base) {
        out_.points += *l.base * c_.bandMultiplier;
    }
    if (l.km && (!out_.farthest || *l.km > out_.farthestKm)) {
        out_.farthest = l.index;
        out_.farthestKm = *l.km;
    }
    if (l.square && c_.homeSquare != 0 && SquareIndex(l.locator) + 1 == c_.homeSquare) {
        out_.homeSquareWorked = true;
    }
    if (!l.exchange.empty()) {
        First(0, TextKey(Upper(l.exchange).view()), l.index, l.flagged[0], l.exchange, l.line,
              Rule::NewExchangeFlag);
    }
    if (l.square) {
        const std::uint64_t locator = l.locator6 ? LocatorKey(l.locator) : 0;
        const bool newLocator = locator != 0 && out_.locators.Insert(locator).second;
        const std::uint64_t square = SquareIndex(l.locator) + 1;
        if (seen_[1].Insert(square).second) {
            out_.firsts[1].push_back(FirstSeen{square, l.index, l.flagged[1],
                                               l.locator.substr(0, 4), locator, l.locator});
        } else if (l.flagged[1] && newLocator) {
            out_.locatorFlags.push_back(LocatorFlag{locator, l.line, l.locator});
        } else if (l.flagged[1]) {
            Add(Rule::NewSquareFlag, l.line, {.text = l.locator.substr(0, 4), .otherForm = true});
        }
    }
    if (l.facts.country != 0) {
        First(2, l.facts.country, l.index, l.flagged[2], l.call, l.line, Rule::NewCountryFlag);
    }
}

// ---- the whole check ----------------------------------------------------------------------------

// The claims' forms. Every claim is read the same way: its first part before any ';'.
struct ClaimForm {
    std::string_view key, form;
    std::size_t parts;
};
constexpr ClaimForm kClaims[] = {
    {"CQSOs", "N;M", 2},   {"CQSOP", "N", 1},     {"CWWLs", "N;B;M", 3},
    {"CWWLB", "N", 1},     {"CExcs", "N;B;M", 3}, {"CExcB", "N", 1},
    {"CDXCs", "N;B;M", 3}, {"CDXCB", "N", 1},     {"CToSc", "N", 1},
};

// One check, passed from phase to phase: the header's, the QSO lines' in stretches, their join,
// the claims', and the report's.
struct CheckRun {
    CheckRun(CheckedLog& checked, const CheckSettings& checkSettings)
        : log(checked), settings(checkSettings), layout(checked.layout),
          refs(checkSettings.references), context{checked.layout, checkSettings.references},
          maker(checked.Bytes(), checked.asides) {
        context.maker = &maker;
    }

    CheckedLog& log;
    const CheckSettings& settings;
    const LogLayout& layout;
    const CheckReferences* refs;
    // The findings of the file and the header, and those the join makes; the QSO lines' own are
    // the stretches'.
    std::vector<Finding> findings;
    Context context;
    FindingMaker maker;
    std::array<bool, std::size(kClaims)> wellFormed{};
    std::array<ClaimParts, std::size(kClaims)> claimParts{}; // as read, commas taken for ';'
    std::optional<std::int64_t> pointsOff; // claimed less computed points, when both known
    std::int64_t totalMultiplier = 1;      // what the rules multiply the points by for the total
    const HeaderEntry* codxc = nullptr;
    bool dxWellFormed = false;
    std::vector<U64HashMap<std::uint32_t>> firstOfCall; // by shares of the call keys
    std::vector<U64HashMap<std::uint32_t>> callFacts;   // likewise
    std::vector<LatestTime> latestBefore;               // the latest QSO time before each stretch
    std::vector<StretchResult> parts;
    // The stretches joined.
    LineTally longLines, badBytes, otherLineEnds, blanks;
    LineGroup outsideDates, extraFields, roundedPoints, kilometrePoints, outsidePeriod,
        unmarkedRepeats;
    std::string_view periodText; // the period the QSOs are held to, as the finding shows it
    bool homeSquareWorked = false;
    std::int64_t counted = 0, points = 0;
    std::array<bool, 3> flagUsed{};
    std::array<std::int64_t, 3> distinct{}; // exchanges, squares, countries
    std::optional<std::uint32_t> farthest;
    double farthestKm = 0;

    // A finding of the file, the header or the join; the texts it names beyond its values are
    // held by the log.
    void Add(Rule rule, std::size_t line, const FindingValues& values = {},
             std::string_view key = {}, std::string detail = {}) {
        const std::uint32_t keyText = Hold(key);
        const std::uint32_t detailText =
            detail.empty() ? 0 : Hold(log.details.emplace_back(std::move(detail)));
        findings.push_back(maker.Make(rule, line, values, keyText, detailText));
    }
    std::uint32_t Hold(std::string_view held) {
        if (held.empty()) {
            return 0;
        }
        log.texts.push_back(held);
        return static_cast<std::uint32_t>(log.texts.size());
    }
    // Part `part` of claim `claim` when the claim is well formed.
    std::optional<std::int64_t> ClaimPart(std::size_t claim, std::size_t part) const {
        if (!wellFormed[claim]) {
            return std::nullopt;
        }
        return Digits(claimParts[claim].parts[part]);
    }
};

// ---- The file and the header.

void CheckFileAndIdentifier(CheckRun& run) {
    const LogLayout& layout = run.layout;
    if (!run.settings.readFailure.empty()) {
        run.Add(Rule::FileRead, 0, {}, {}, run.settings.readFailure);
    }
    if (layout.byteOrderMark) {
        run.Add(Rule::FileByteOrderMark, 1);
    }
    if (layout.identifier == IdentifierKind::Missing) {
        run.Add(Rule::IdentifierMissing, 0);
    } else {
        if (layout.identifier == IdentifierKind::Misspelt) {
            run.Add(Rule::IdentifierMisspelt, layout.identifierLine.line,
                    {.text = layout.identifierLine.text});
        }
        if (layout.leadingSection.line != 0) {
            run.Add(Rule::IdentifierAfterSection, layout.identifierLine.line,
                    {.text = layout.leadingSection.text,
                     .number = static_cast<std::int64_t>(layout.leadingSection.line)});
        } else if (layout.identifierLine.line != 1) {
            run.Add(Rule::IdentifierNotFirst, layout.identifierLine.line);
        }
    }
    if (layout.remarksLine == 0) {
        run.Add(Rule::RemarksMissing, 0);
    }
}

void CheckHeaderKeys(CheckRun& run) {
    const LogLayout& layout = run.layout;
    for (const NumberedLine& bad : layout.malformedHeader) {
        run.Add(Rule::HeaderLineMalformed, bad.line, {.text = bad.text});
    }
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        const HeaderEntry& entry = layout.header[i];
        const HeaderEntry* first = FindEntry(layout, entry.key);
        if (first != &entry) {
            run.Add(Rule::KeyRepeated, entry.line,
                    {.number = static_cast<std::int64_t>(first->line)}, entry.key);
        } else if (std::none_of(
                       std::begin(kKnownKeys), std::end(kKnownKeys),
                       [&](std::string_view k) { return EqualsIgnoringCase(k, entry.key); })) {
            run.Add(Rule::KeyUnknown, entry.line, {}, entry.key);
        }
    }
    for (const std::string_view key : kRequiredKeys) {
        if (run.log.HeaderValue(key).empty()) {
            run.Add(Rule::KeyMissing, 0, {}, key);
        }
    }
}

// TDate: the contest's days, which the QSO dates are held to.
void CheckDates(CheckRun& run) {
    const HeaderEntry* tdate = FindEntry(run.layout, "TDate");
    if (tdate == nullptr || tdate->value.empty()) {
        return;
    }
    const ClaimParts days = SplitClaim(tdate->value);
    if (days.count != 2 || days.parts[0].size() != 8 || days.parts[1].size() != 8 ||
        !Digits(days.parts[0]) || !Digits(days.parts[1])) {
        run.Add(Rule::DatesMalformed, tdate->line, {.text = tdate->value}, tdate->key);
        return;
    }
    const auto first = CalendarDay(days.parts[0]);
    const auto last = CalendarDay(days.parts[1]);
    if (!first || !last || *first > *last) {
        run.Add(Rule::DatesNotARange, tdate->line, {.text = tdate->value}, tdate->key);
    } else {
        run.context.firstDay = first;
        run.context.lastDay = last;
        run.context.century = *first / 1000000;
    }
}

// DD/MM/YYYY HH:MM of a moment in minutes from 2000.
std::string MomentText(std::int64_t minutes) {
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::year{2000} / std::chrono::January / 1} +
        std::chrono::days{minutes / 1440}};
    const auto two = [](unsigned n) {
        return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    };
    const auto minute = static_cast<unsigned>(minutes % 1440);
    return two(static_cast<unsigned>(date.day())) + "/" + two(static_cast<unsigned>(date.month())) +
           "/" + std::to_string(static_cast<int>(date.year())) + " " + two(minute / 60) + ":" +
           two(minute % 60);
}

// The contest's first day for rules without a monthly day: TDate's first day, unless the period
// from another day holds more of the QSOs (a TDate a day off, or of another month, would
// otherwise leave every QSO outside the period and the log counting nothing; the TDate finding
// still says it). Judged on at most 256 lines spread over the log; on a tie, TDate's day.
std::int64_t DayHoldingMost(const CheckRun& run, const BandRule& band, std::int64_t tdateDay) {
    const ContestRules& rules = *run.context.rules;
    const std::vector<QsoLineSpan>& spans = run.layout.qsos;
    const std::size_t sample = std::min<std::size_t>(spans.size(), 256);
    std::vector<std::int64_t> stamps;
    stamps.reserve(sample);
    for (std::size_t k = 0; k < sample; ++k) {
        const TrimmedQso q = TrimQsoLine(run.layout.QsoText(spans[k * spans.size() / sample]));
        const auto qsoDay = QsoDay(q.Field(1), run.context.century);
        const auto minutes = MinutesOfDay(q.Field(2));
        if (qsoDay && minutes) {
            stamps.push_back(DaysFrom2000(*qsoDay) * 1440 + *minutes);
        }
    }
    const std::int64_t length = rules.PeriodMinutes(band);
    const auto held = [&](std::int64_t day) {
        const std::int64_t start = day * 1440 + band.startMinute;
        return std::count_if(stamps.begin(), stamps.end(), [&](std::int64_t stamp) {
            return stamp >= start && stamp < start + length;
        });
    };
    std::int64_t best = tdateDay;
    auto most = held(tdateDay);
    for (const std::int64_t stamp : stamps) {
        // The last day whose period starts at or before the QSO.
        const std::int64_t from = stamp - band.startMinute;
        const std::int64_t day = from >= 0 ? from / 1440 : -((-from + 1439) / 1440);
        if (const auto n = held(day); n > most || (n == most && day < best && best != tdateDay)) {
            best = day;
            most = n;
        }
    }
    return best;
}

// The contest's rules for this log, and the period its QSOs must fall in on its band: from the
// day of the rules' monthly occurrence that holds most of the QSOs (else the one of TDate's
// month), or from TDate's first day.
void FindRules(CheckRun& run) {
    const ContestRules* rules = run.settings.rules;
    if (rules == nullptr) {
        const std::string_view tname = run.log.HeaderValue("TName");
        for (const ContestRules& named : run.settings.namedRules) {
            if (named.NamesContest(tname)) {
                rules = &named;
                break;
            }
        }
    }
    if (rules == nullptr) {
        return;
    }
    Context& c = run.context;
    c.rules = rules;
    run.log.rules = rules->name;
    c.homeLocator = run.log.locator;
    if (c.homeLocator.size() >= 4 && IsSquare(c.homeLocator.substr(0, 4))) {
        c.homeSquare = SquareIndex(c.homeLocator) + 1;
    }
    const BandRule* band = rules->Band(run.log.band);
    if (band == nullptr) {
        return; // a band the rules do not have: no period to hold the QSOs to
    }
    c.bandFactor = band->factor;
    std::optional<std::int64_t> day; // days from 2000
    if (rules->monthlyDay) {
        std::map<std::int64_t, std::size_t> held;
        for (const QsoLineSpan& span : run.layout.qsos) {
            const TrimmedQso q = TrimQsoLine(run.layout.QsoText(span));
            const auto qsoDay = QsoDay(q.Field(1), c.century);
            const auto minutes = MinutesOfDay(q.Field(2));
            if (qsoDay && minutes) {
                const std::int64_t stamp = DaysFrom2000(*qsoDay) * 1440 + *minutes;
                if (const auto occurrence = OccurrenceHolding(*rules, *band, stamp)) {
                    ++held[*occurrence];
                }
            }
        }
        const auto most =
            std::max_element(held.begin(), held.end(),
                             [](const auto& x, const auto& y) { return x.second < y.second; });
        if (most != held.end()) {
            day = most->first;
        } else if (c.firstDay) {
            day =
                MonthlyOccurrence(*rules->monthlyDay, *c.firstDay / 10000, *c.firstDay / 100 % 100);
        }
    } else if (c.firstDay) {
        day = DayHoldingMost(run, *band, DaysFrom2000(*c.firstDay));
    }
    if (!day) {
        return;
    }
    c.periodStart = *day * 1440 + band->startMinute;
    c.periodEnd = *c.periodStart + rules->PeriodMinutes(*band);
    run.periodText =
        run.log.details.emplace_back("du " + MomentText(*c.periodStart) + " au " +
                                     MomentText(*c.periodEnd - (rules->endMinuteInside ? 1 : 0)) +
                                     " UTC" + (rules->endMinuteInside ? " compris" : ""));
}

// PCall, PWWLo, PBand and PSect.
void CheckStation(CheckRun& run) {
    CheckedLog& log = run.log;
    const LogLayout& layout = run.layout;
    log.call = log.HeaderValue("PCall");
    run.context.ownCall = std::string(StationCall(UpperCall(log.call)));
    if (const HeaderEntry* pcall = FindEntry(layout, "PCall"); pcall && !pcall->value.empty()) {
        if (!ReadCall(pcall->value).plausible) {
            run.Add(Rule::StationCallInvalid, pcall->line, {.text = pcall->value}, pcall->key);
        }
    }
    log.locator = log.HeaderValue("PWWLo");
    log.station = LocatorCentre(log.locator);
    run.context.station = log.station;
    if (const HeaderEntry* pwwlo = FindEntry(layout, "PWWLo"); pwwlo && !pwwlo->value.empty()) {
        if (!log.station) {
            run.Add(Rule::StationLocatorInvalid, pwwlo->line, {.text = pwwlo->value}, pwwlo->key);
        }
    }
    if (const HeaderEntry* pband = FindEntry(layout, "PBand"); pband && !pband->value.empty()) {
        const BandReading band = ReadBand(pband->value);
        log.band = band.name;
        if (band.match == NameMatch::Unknown) {
            run.Add(Rule::BandUnknown, pband->line, {.text = pband->value}, pband->key);
        } else if (band.match == NameMatch::Alias) {
            run.Add(Rule::BandAlias, pband->line, {.text = pband->value}, pband->key, band.name);
        }
    }
    if (const HeaderEntry* psect = FindEntry(layout, "PSect"); psect && !psect->value.empty()) {
        const SectionReading section = ReadSection(psect->value);
        log.section = section.name;
        if (section.match == NameMatch::Unknown) {
            run.Add(Rule::SectionUnknown, psect->line, {.text = psect->value}, psect->key);
        } else if (section.match == NameMatch::Alias) {
            run.Add(Rule::SectionFreeText, psect->line, {.text = psect->value}, psect->key,
                    section.name);
        }
    }
}

// The forms of the claims and of CODXC.
void CheckClaimForms(CheckRun& run) {
    const LogLayout& layout = run.layout;
    for (std::size_t i = 0; i < std::size(kClaims); ++i) {
        const HeaderEntry* entry = FindEntry(layout, kClaims[i].key);
        if (entry == nullptr || entry->value.empty()) {
            continue;
        }
        ClaimParts parts = SplitClaim(entry->value);
        if (std::all_of(parts.parts.begin(), parts.parts.end(),
                        [](std::string_view p) { return p.empty(); })) {
            run.Add(Rule::ClaimEmpty, entry->line, {.text = entry->value}, entry->key);
            continue; // ";;": nothing claimed
        }
        const ClaimParts commas = SplitClaim(entry->value, ',');
        if (parts.count == 1 && commas.count > 1 && kClaims[i].parts > 1 &&
            WellFormedClaim(commas, kClaims[i].parts)) {
            // 9,2: the parts of CQSOs=9;2 written with a comma.
            std::string reading;
            for (std::size_t k = 0; k < commas.count; ++k) {
                reading.append(k == 0 ? "" : ";").append(commas.parts[k]);
            }
            run.Add(Rule::ClaimCommas, entry->line, {.text = entry->value}, entry->key,
                    std::move(reading));
            parts = commas;
        }
        run.claimParts[i] = parts;
        run.wellFormed[i] = WellFormedClaim(parts, kClaims[i].parts);
        if (!run.wellFormed[i]) {
            run.Add(Rule::ClaimMalformed, entry->line, {.text = entry->value}, entry->key,
                    std::string(kClaims[i].form));
        }
    }
    run.context.bandMultiplier = std::max<std::int64_t>(1, run.ClaimPart(0, 1).value_or(1));
    run.codxc = FindEntry(layout, "CODXC");
    const HeaderEntry* codxc = run.codxc;
    if (codxc != nullptr && !codxc->value.empty()) {
        const ClaimParts dx = SplitClaim(codxc->value);
        run.log.claimedDxCall = dx.parts[0];
        run.log.claimedDxLocator = dx.parts[1];
        run.log.claimedDxKm = dx.parts[2];
        run.dxWellFormed = dx.count == 3 && ReadCall(dx.parts[0]).plausible &&
                           IsValidLocator6(dx.parts[1]) && Digits(dx.parts[2]).has_value();
        if (!run.dxWellFormed) {
            run.Add(Rule::ClaimMalformed, codxc->line, {.text = codxc->value}, codxc->key,
                    "INDICATIF;LOCATOR;KM");
        }
    }
}

// ---- The QSO section as it is.

// The lines past the declared count, the first twenty of them named.
std::string LinesPastTheCount(const LogLayout& layout, std::size_t declared) {
    constexpr std::size_t kNamed = 20;
    std::string past;
    for (std::size_t k = declared; k < layout.qsos.size() && k < declared + kNamed; ++k) {
        past.append(past.empty() ? "" : ", ").append(std::to_string(layout.qsos[k].line));
    }
    if (layout.qsos.size() - declared > kNamed) {
        past.append("…");
    }
    return past;
}

void CheckQsoSection(CheckRun& run) {
    const LogLayout& layout = run.layout;
    run.log.qsoLines = layout.qsos.size();
    if (layout.sectionLine.line == 0) {
        run.Add(Rule::QsoSectionMissing, 0);
    } else {
        if (!layout.sectionExact) {
            run.Add(Rule::QsoSectionMisspelt, layout.sectionLine.line,
                    {.text = layout.sectionLine.text});
        }
        if (!layout.declared) {
            run.Add(Rule::QsoCountInvalid, layout.sectionLine.line, {.text = layout.countText});
        } else if (static_cast<std::uint64_t>(*layout.declared) != layout.qsos.size()) {
            const auto declared = static_cast<std::size_t>(*layout.declared);
            const bool fewer = declared < layout.qsos.size();
            std::string past = fewer ? LinesPastTheCount(layout, declared) : std::string();
            const FindingValues values{.number = *layout.declared,
                                       .otherNumber = static_cast<std::int32_t>(layout.qsos.size()),
                                       .otherForm = !past.empty()};
            run.Add(Rule::QsoCountDiffers,
                    fewer ? layout.qsos[declared].line : layout.sectionLine.line, values, {},
                    std::move(past));
        }
    }
    for (const NumberedLine& other : layout.otherSections) {
        run.Add(Rule::OtherSection, other.line, {.text = other.text});
    }
}

// ---- The QSO lines in stretches.

// The minutes from 2000 of a QSO line's date and time, when both are real. The time is read as
// the line's fields are (SplitQsoLine): a field that no ';' ends, but the last, is empty.
std::optional<std::int64_t> StampOf(std::string_view line, const Separators& at, int century) {
    const std::size_t first = at[0], second = at[1];
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto day = QsoDay(TrimBlanks(line.substr(0, first)), century);
    const auto minutes = MinutesOfDay(TrimBlanks(line.substr(first + 1, second - first - 1)));
    if (!day || !minutes) {
        return std::nullopt;
    }
    return DaysFrom2000(*day) * 1440 + *minutes;
}

// The first QSO line of each call, over the whole log: each stretch lists its lines that name a
// station by shares of the station's key, and each share is joined in file order on a thread,
// where each call met is looked up once in the country table. The lists hold the lines' places
// alone (the keys are read again in the join): four bytes a line, whatever the stretches. The
// same pass finds each stretch's latest QSO time, which the next stretches' lines are held to.
void FindFirstOfEachCall(CheckRun& run, std::size_t stretches) {
    const LogLayout& layout = run.layout;
    const std::size_t count = layout.qsos.size();
    const std::size_t shares = stretches;
    using Lines = std::vector<std::uint32_t>; // QSO indices, kOutsideFirst set outside the period
    std::vector<std::vector<Lines>> named(stretches, std::vector<Lines>(shares));
    std::vector<LatestTime> latestOf(stretches);
    ForEachStretch(count, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        const bool period = run.context.periodStart.has_value();
        ReleaseBehind behind(run.log.mapped.get(), from < to ? layout.qsos[from].begin : 0);
        for (std::size_t k = from; k < to; ++k) {
            behind.At(layout.qsos[k].begin);
            const std::string_view text = layout.QsoText(layout.qsos[k]);
            const Separators at = FirstSeparators(text);
            bool outside = false;
            // The time, for the latest one (the last stretch's holds no line to) and the period.
            if (i + 1 < stretches || period) {
                if (const auto stamp = StampOf(text, at, run.context.century)) {
                    latestOf[i].Take(*stamp, layout.qsos[k].line, [](std::size_t) {});
                    outside = OutsidePeriod(run.context, *stamp);
                }
            }
            const std::string_view call = CallField(text, at);
            if (call.empty() || IsErrorCall(call)) {
                continue;
            }
            named[i][ShareOf(KeysOfCall(Upper(call)).station, shares)].push_back(
                static_cast<std::uint32_t>(k) | (outside ? kOutsideFirst : 0U));
        }
        behind.End(from < to ? layout.qsos[to - 1].begin : 0);
    });
    run.latestBefore.assign(stretches, LatestTime{});
    for (std::size_t i = 1; i < stretches; ++i) {
        run.latestBefore[i] = run.latestBefore[i - 1];
        if (const LatestTime& before = latestOf[i - 1]; before.stamp) {
            run.latestBefore[i].Take(*before.stamp, before.line, [](std::size_t) {});
        }
    }
    run.firstOfCall.resize(shares);
    run.callFacts.resize(shares);
    std::vector<std::size_t> namedLines(shares);
    const bool period = run.context.periodStart.has_value();
    ForEachStretch(shares, shares, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t share = from; share < to; ++share) {
            U64HashMap<std::uint32_t>& firsts = run.firstOfCall[share];
            U64HashMap<std::uint32_t>& facts = run.callFacts[share];
            for (std::vector<Lines>& part : named) {
                namedLines[share] += part[share].size();
                for (const std::uint32_t index : part[share]) {
                    const std::string_view call =
                        CallField(layout.QsoText(layout.qsos[index & ~kOutsideFirst]));
                    const CallKeys keys = KeysOfCall(Upper(call));
                    const auto [packed, isNewCall] = facts.Insert(keys.whole);
                    if (isNewCall) {
                        *packed = PackedFacts(call, run.refs);
                    } else if (keys.whole == keys.station && !period) {
                        continue; // met before, its station with it: nothing to learn
                    }
                    // In file order: the first line in the period wins over any outside it.
                    const auto [first, isNew] = firsts.Insert(keys.station);
                    if (isNew || ((*first & kOutsideFirst) != 0 && (index & kOutsideFirst) == 0)) {
                        *first = index + 1;
                    }
                }
                Lines().swap(part[share]);
            }
        }
    });
    std::size_t stations = 0;
    for (const U64HashMap<std::uint32_t>& firsts : run.firstOfCall) {
        stations += firsts.size();
    }
    const std::size_t lines = std::accumulate(namedLines.begin(), namedLines.end(), std::size_t{0});
    // A few repeats are listed one by one, the group naming no more lines than they would.
    const std::size_t repeats = lines - stations;
    run.context.repeatsTheStations = repeats > stations && repeats > LineGroup::kShown;
    run.context.firstOfCall = &run.firstOfCall;
    run.context.callFacts = &run.callFacts;
}

void CheckQsoLines(CheckRun& run, std::size_t stretches) {
    const std::size_t count = run.layout.qsos.size();
    run.context.keepQsos = run.settings.keepQsos;
    run.context.activeCalls = run.settings.activeCalls;
    run.context.qsoList = &run.log.qsoList;
    if (run.settings.keepQsos) {
        run.log.qsoList.resize(count);
    }
    run.parts.resize(stretches);
    ForEachStretch(count, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        StretchResult& part = run.parts[i];
        part.from = from;
        part.to = to;
        part.latest = run.latestBefore[i];
        StretchChecker checker(run.context, part);
        for (auto& level : part.findings) {
            level.reserve((to - from) / 64 + 16); // grown when many lines have findings
        }
        const auto& qsos = run.layout.qsos;
        ReleaseBehind behind(run.log.mapped.get(), from < to ? qsos[from].begin : 0);
        for (std::size_t k = from; k < to; ++k) {
            behind.At(qsos[k].begin);
            checker.Check(static_cast<std::uint32_t>(k));
        }
        behind.End(from < to ? qsos[to - 1].begin : 0);
    });
}

// ---- The stretches joined in file order.

void JoinStretches(CheckRun& run) {
    run.longLines = run.layout.longLines;
    run.badBytes = run.layout.badBytes;
    run.otherLineEnds = run.layout.otherLineEnds;
    for (const StretchResult& part : run.parts) {
        run.longLines.Join(part.longLines);
        run.badBytes.Join(part.badBytes);
        run.otherLineEnds.Join(part.otherLineEnds);
        run.blanks.Join(part.blanks);
        run.counted += part.counted;
        run.points += part.points;
        run.outsideDates.Join(part.outsideDates);
        run.extraFields.Join(part.extraFields);
        run.roundedPoints.Join(part.roundedPoints);
        run.kilometrePoints.Join(part.kilometrePoints);
        run.outsidePeriod.Join(part.outsidePeriod);
        run.unmarkedRepeats.Join(part.unmarkedRepeats);
        run.homeSquareWorked = run.homeSquareWorked || part.homeSquareWorked;
        for (std::size_t f = 0; f < 3; ++f) {
            run.flagUsed[f] = run.flagUsed[f] || part.flagUsed[f];
        }
        if (part.farthest && (!run.farthest || part.farthestKm > run.farthestKm)) {
            run.farthest = part.farthest;
            run.farthestKm = part.farthestKm;
        }
    }
}

// First squares, exchanges and countries over the whole log, and their flags.
void JudgeNewFlags(CheckRun& run) {
    constexpr Rule kFlagRules[3] = {Rule::NewExchangeFlag, Rule::NewSquareFlag,
                                    Rule::NewCountryFlag};
    for (std::size_t f = 0; f < 3; ++f) {
        U64HashSet seen;
        for (std::size_t p = 0; p < run.parts.size(); ++p) {
            const StretchResult& part = run.parts[p];
            // A new six-character locator marked N in a square worked before: loggers mark new
            // locators so, which is a note.
            const auto newLocatorMark = [&](std::uint64_t locator, std::size_t line,
                                            std::string_view text) {
                const bool metBefore = std::any_of(
                    run.parts.begin(), run.parts.begin() + static_cast<std::ptrdiff_t>(p),
                    [&](const StretchResult& r) { return r.locators.Find(locator) != nullptr; });
                run.findings.push_back(
                    metBefore ? run.maker.Make(Rule::NewSquareFlag, line,
                                               {.text = text.substr(0, 4), .otherForm = true})
                              : run.maker.Make(Rule::NewLocatorFlag, line, {.text = text}));
            };
            for (const FirstSeen& first : part.firsts[f]) {
                const bool isFirst = seen.Insert(first.key).second;
                const std::size_t line = run.layout.qsos[first.index].line;
                if (isFirst && !first.flagged && run.flagUsed[f]) {
                    run.findings.push_back(
                        run.maker.Make(kFlagRules[f], line, {.text = first.name}));
                } else if (!isFirst && first.flagged && first.locator != 0) {
                    newLocatorMark(first.locator, line, first.locatorText);
                } else if (!isFirst && first.flagged) {
                    run.findings.push_back(run.maker.Make(kFlagRules[f], line,
                                                          {.text = first.name, .otherForm = true}));
                }
            }
            if (f == 1) {
                for (const LocatorFlag& mark : part.locatorFlags) {
                    newLocatorMark(mark.locator, mark.line, mark.text);
                }
            }
        }
        run.distinct[f] = static_cast<std::int64_t>(seen.size());
    }
    CheckedLog& log = run.log;
    log.countriesKnown = run.refs != nullptr && !run.refs->countries.empty();
    if (run.counted > 0) {
        static constexpr std::string_view kFlagNames[3] = {"exchange", "square", "country"};
        for (std::size_t f = 0; f < 3; ++f) {
            if (!run.flagUsed[f] && run.distinct[f] > 0 && (f != 2 || log.countriesKnown)) {
                const FindingValues values{.number = run.distinct[f],
                                           .field = static_cast<std::uint8_t>(12 + f)};
                log.texts.push_back(kFlagNames[f]);
                run.findings.push_back(run.maker.Make(
                    Rule::FlagUnused, 0, values, 0, static_cast<std::uint32_t>(log.texts.size())));
            }
        }
    }
}

// The faults counted over all lines, and the reference files missing.
void AddTallies(CheckRun& run) {
    const auto lines = [](const LineTally& tally) {
        return static_cast<std::int64_t>(tally.count);
    };
    if (run.longLines.count != 0) {
        run.Add(Rule::FileLineLength, run.longLines.first,
                {.number = lines(run.longLines),
                 .otherNumber = static_cast<std::int32_t>(run.longLines.longest)});
    }
    if (run.badBytes.count != 0) {
        run.Add(Rule::FileCharacters, run.badBytes.first, {.number = lines(run.badBytes)});
    }
    if (run.otherLineEnds.count != 0) {
        run.Add(Rule::FileLineEnds, run.otherLineEnds.first, {.number = lines(run.otherLineEnds)});
    }
    if (run.blanks.count != 0) {
        run.Add(Rule::FieldBlanks, run.blanks.first, {.number = lines(run.blanks)});
    }
    const auto group = [&](Rule rule, const LineGroup& g) {
        if (g.count != 0) {
            run.Add(rule, g.lines[0],
                    {.text = g.firstText, .number = static_cast<std::int64_t>(g.count)}, {},
                    g.Text());
        }
    };
    group(Rule::DateOutside, run.outsideDates);
    group(Rule::FieldsExtra, run.extraFields);
    group(Rule::PointsRounded, run.roundedPoints);
    group(Rule::PointsKilometres, run.kilometrePoints);
    group(Rule::DuplicatesRepeated, run.unmarkedRepeats);
    if (run.outsidePeriod.count != 0) {
        const LineGroup& g = run.outsidePeriod;
        run.Add(Rule::PeriodOutside, g.lines[0],
                {.text = run.periodText, .number = static_cast<std::int64_t>(g.count)}, {},
                g.Text());
    }
    const CheckReferences* refs = run.refs;
    if (refs == nullptr || !refs->countriesNote.empty()) {
        run.Add(Rule::CountriesUnavailable, 0, {}, {},
                refs == nullptr ? std::string("aucun fichier des pays") : refs->countriesNote);
    }
    if (run.settings.activeCalls && (refs == nullptr || !refs->MasterCallsNote().empty())) {
        run.Add(Rule::CallListUnavailable, 0, {}, {},
                refs == nullptr ? std::string("aucune liste d'indicatifs")
                                : refs->MasterCallsNote());
    }
}

// ---- The claims against the lines.

CheckedClaim CheckFigure(CheckRun& run, std::size_t claim, std::optional<std::int64_t> computed,
                         Rule rule) {
    CheckedClaim out;
    const HeaderEntry* entry = FindEntry(run.layout, kClaims[claim].key);
    out.computed = computed;
    if (entry == nullptr) {
        return out;
    }
    out.key = entry->key;
    out.claimed = run.claimParts[claim].parts[0];
    const auto number = run.ClaimPart(claim, 0);
    out.differs = number && computed && *number != *computed;
    if (claim == 1 && number && computed) {
        run.pointsOff = *number - *computed;
    }
    // A total off by just what the points are off follows from them: told once, there.
    const bool followsPoints = claim == 8 && out.differs && run.pointsOff &&
                               *number - *computed == *run.pointsOff * run.totalMultiplier;
    if (out.differs && !followsPoints) {
        run.Add(rule, entry->line, {.text = out.claimed, .number = *computed}, entry->key);
    }
    return out;
}

// The total as most contests make it, when no claim names a multiplier of its own.
std::optional<std::int64_t> ComputedTotal(const CheckRun& run,
                                          std::optional<std::int64_t> pointsWorked) {
    std::optional<std::int64_t> total = pointsWorked;
    for (const std::size_t claim : {std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
        const auto multiplier = run.ClaimPart(claim, 2);
        if (multiplier.value_or(1) > 1) {
            total.reset();
        }
    }
    const CheckedLog& log = run.log;
    const std::optional<std::int64_t> bonuses[3] = {
        log.squareBonus.computed, log.exchangeBonus.computed, log.countryBonus.computed};
    const std::size_t bonusClaims[3] = {2, 4, 6};
    for (std::size_t i = 0; i < 3 && total; ++i) {
        if (run.ClaimPart(bonusClaims[i], 1).value_or(0) != 0) {
            total = bonuses[i] ? std::optional<std::int64_t>(*total + *bonuses[i]) : std::nullopt;
        }
    }
    return total;
}

void CheckClaimFigures(CheckRun& run) {
    CheckedLog& log = run.log;
    const auto times = [](std::optional<std::int64_t> n, std::optional<std::int64_t> bonus) {
        return n && bonus ? std::optional<std::int64_t>(*n * *bonus) : std::nullopt;
    };
    const auto& distinct = run.distinct;
    const std::optional<std::int64_t> countriesWorked =
        log.countriesKnown ? std::optional<std::int64_t>(distinct[2]) : std::nullopt;
    const std::optional<std::int64_t> pointsWorked =
        log.station ? std::optional<std::int64_t>(run.points) : std::nullopt;
    log.qsos = CheckFigure(run, 0, run.counted, Rule::ClaimQsos);
    log.points = CheckFigure(run, 1, pointsWorked, Rule::ClaimPoints);
    log.squares = CheckFigure(run, 2, distinct[1], Rule::ClaimSquares);
    log.squareBonus =
        CheckFigure(run, 3, times(distinct[1], run.ClaimPart(2, 1)), Rule::ClaimSquareBonus);
    log.exchanges = CheckFigure(run, 4, distinct[0], Rule::ClaimExchanges);
    log.exchangeBonus =
        CheckFigure(run, 5, times(distinct[0], run.ClaimPart(4, 1)), Rule::ClaimExchangeBonus);
    log.countries = CheckFigure(run, 6, countriesWorked, Rule::ClaimCountries);
    log.countryBonus =
        CheckFigure(run, 7, times(countriesWorked, run.ClaimPart(6, 1)), Rule::ClaimCountryBonus);
    std::optional<std::int64_t> total = ComputedTotal(run, pointsWorked);
    if (const ContestRules* rules = run.context.rules;
        rules != nullptr && rules->multiplier != Multiplier::None) {
        // The rules' multiplier: the squares worked (the own one always, when they say so), or
        // the countries.
        const std::optional<std::int64_t> multipliers =
            rules->multiplier == Multiplier::Countries
                ? countriesWorked
                : std::optional<std::int64_t>(distinct[1] + (rules->ownSquareCounts &&
                                                                     run.context.homeSquare != 0 &&
                                                                     !run.homeSquareWorked
                                                                 ? 1
                                                                 : 0));
        total = pointsWorked && multipliers
                    ? std::optional<std::int64_t>(*pointsWorked * *multipliers)
                    : std::nullopt;
        run.totalMultiplier = multipliers.value_or(1);
    }
    log.total = CheckFigure(run, 8, total, Rule::ClaimTotal);
}

void CheckBestDx(CheckRun& run) {
    CheckedLog& log = run.log;
    const LogLayout& layout = run.layout;
    if (run.farthest) {
        const std::uint32_t at = *run.farthest;
        const TrimmedQso q = TrimQsoLine(layout.QsoText(layout.qsos[at]));
        log.farthest = FarthestQso{at,          layout.qsos[at].line, q.Field(3),
                                   q.Field(10), run.farthestKm,       QsoPoints(run.farthestKm)};
    }
    if (run.dxWellFormed && log.farthest) {
        const auto km = Digits(log.claimedDxKm);
        const auto wholeKm = static_cast<std::int64_t>(log.farthest->km);
        log.dxDiffers = !SameWord(log.claimedDxCall, log.farthest->call) ||
                        !SameWord(log.claimedDxLocator, log.farthest->locator) ||
                        (km != wholeKm && km != log.farthest->points);
        if (log.dxDiffers) {
            run.Add(Rule::ClaimBestDx, run.codxc->line,
                    {.text = run.codxc->value, .number = wholeKm}, run.codxc->key);
        }
    }
}

// The stretches' tables that only the joins read, given back before the report is assembled,
// which holds a second copy of the findings for a while: on a log of a million distinct
// locators, their sets alone are tens of megabytes.
void DropStretchTables(CheckRun& run) {
    run.firstOfCall = {};
    run.callFacts = {};
    for (StretchResult& part : run.parts) {
        part.locators = U64HashSet{};
        part.locatorFlags = {};
        for (std::vector<FirstSeen>& firsts : part.firsts) {
            firsts = {};
        }
    }
}

// ---- The report in order.

// Per level, the stretches' findings one after the other are in order already, and the few
// others go between them where they fall: the report reads each stretch's run where it was
// written. Only a stretch among whose lines the others are many (the joins' flags of a log of
// new exchanges on every line) is merged into a run of its own, as its pieces would cost more.
void AssembleReport(CheckRun& run) {
    SortFindings(run.findings);
    CheckedLog& log = run.log;
    FindingList& list = log.findings;
    const std::span<const Finding> others = list.Keep(std::move(run.findings));
    auto other = others.begin();
    for (std::size_t level = 0; level < 3; ++level) {
        for (std::size_t i = 0; i <= run.parts.size(); ++i) {
            // The last piece of a level takes the findings after every stretch's lines.
            const bool last = i == run.parts.size();
            StretchResult* part = last ? nullptr : &run.parts[i];
            const std::size_t lastLine =
                part == nullptr || part->to == part->from ? 0 : run.layout.qsos[part->to - 1].line;
            const auto first = other;
            while (other != others.end() && static_cast<std::size_t>(other->level()) == level &&
                   (last || other->line <= lastLine)) {
                ++other;
            }
            const std::span<const Finding> between(first, other);
            if (part == nullptr) {
                list.Add(between);
                continue;
            }
            std::vector<Finding>& found = part->findings[level];
            if (2 * between.size() > found.size()) {
                std::vector<Finding> merged(found.size() + between.size());
                std::merge(found.begin(), found.end(), between.begin(), between.end(),
                           merged.begin(), ComesBefore);
                std::vector<Finding>().swap(found);
                list.Add(list.Keep(std::move(merged)));
                continue;
            }
            // As std::merge would: a finding of the stretch before an equal other.
            const std::span<const Finding> stretch = list.Keep(std::move(found));
            auto at = stretch.begin();
            for (auto o = between.begin(); o != between.end();) {
                const auto upto = std::upper_bound(at, stretch.end(), *o, ComesBefore);
                list.Add({at, upto});
                at = upto;
                auto oEnd = o;
                while (oEnd != between.end() && (at == stretch.end() || ComesBefore(*oEnd, *at))) {
                    ++oEnd;
                }
                list.Add({o, oEnd});
                o = oEnd;
            }
            list.Add({at, stretch.end()});
        }
    }
    for (const Finding& f : log.findings) {
        ++(f.level() == Level::Error     ? log.errors
           : f.level() == Level::Warning ? log.warnings
                                         : log.notes);
    }
}

} // namespace

const Finding& FindingList::operator[](std::size_t i) const {
    const auto piece = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin() - 1);
    return pieces_[piece][i - starts_[piece]];
}

std::span<const Finding> FindingList::Keep(std::vector<Finding> run) {
    runs_.push_back(std::move(run)); // moved, a run's findings stay where they are
    return runs_.back();
}

void FindingList::Add(std::span<const Finding> piece) {
    if (!piece.empty()) {
        pieces_.push_back(piece);
        starts_.push_back(size_);
        size_ += piece.size();
    }
}

std::string_view CheckedLog::HeaderValue(std::string_view key) const {
    const HeaderEntry* entry = FindEntry(layout, key);
    return entry != nullptr ? entry->value : std::string_view{};
}

CheckedLog CheckLog(ReallocBuffer<char> bytes, const CheckSettings& settings) {
    const std::size_t qsoGuess = bytes.size() / 48;
    return CheckLogInStretches(std::move(bytes), settings, StretchCount(qsoGuess, 1U << 16));
}

namespace {

CheckedLog CheckHeld(CheckedLog log, const CheckSettings& settings, std::size_t stretches) {
    log.layout = ReadLogLayout(log.Bytes(), log.mapped.get(), std::max<std::size_t>(1, stretches));
    CheckRun run(log, settings);
    CheckFileAndIdentifier(run);
    CheckHeaderKeys(run);
    CheckDates(run);
    CheckStation(run);
    FindRules(run);
    CheckClaimForms(run);
    CheckQsoSection(run);

    const std::size_t count = log.layout.qsos.size();
    stretches = std::clamp<std::size_t>(stretches, 1, std::max<std::size_t>(1, count));
    FindFirstOfEachCall(run, stretches);
    CheckQsoLines(run, stretches);

    JoinStretches(run);
    JudgeNewFlags(run);
    AddTallies(run);
    CheckClaimFigures(run);
    CheckBestDx(run);
    DropStretchTables(run);
    AssembleReport(run);
    return log;
}

} // namespace

CheckedLog CheckLogInStretches(ReallocBuffer<char> bytes, const CheckSettings& settings,
                               std::size_t stretches) {
    CheckedLog log;
    log.bytes = std::move(bytes);
    return CheckHeld(std::move(log), settings, stretches);
}

CheckedLog CheckLog(std::shared_ptr<const MappedBytes> file, std::size_t size,
                    const CheckSettings& settings) {
    CheckedLog log;
    log.mapped = std::move(file);
    log.mappedSize = std::min(size, log.mapped->Bytes().size());
    const std::size_t stretches = StretchCount(log.mappedSize / 48, 1U << 16);
    return CheckHeld(std::move(log), settings, stretches);
}

} // namespace torvix

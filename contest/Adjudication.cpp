// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check of a contest band by band: every QSO line indexed by the call it names, each QSO
// of each log looked up in the other station's log by binary search on time, classed, scored by
// the rules, and the stations ranked per section.
#include "contest/Adjudication.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "check/CallKey.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "geo/Maidenhead.h"
#include "util/Ascii.h"
#include "util/EditDistance.h"
#include "util/Parallel.h"
#include "util/Portable.h"
#include "util/U64HashMap.h"

namespace torvix {
namespace {

constexpr std::int32_t kNoStamp = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The line checks a QSO passes before the cross-check, by the verdict it gets when it fails one;
// BadCall: a copy that is not a callsign (or ERROR), a busted call when a log holds the QSO.
enum class LineState : std::uint8_t { Fit, Invalid, OutOfPeriod, ModeNotAllowed, BadCall };

// A QSO line as indexed (under the station it names): when, and which line of the group it is.
struct Entry {
    std::int32_t stamp = 0; // minutes from 2000-01-01 00:00 UTC
    std::uint32_t line = 0; // the group's logs' QSO lines numbered one log after the other
};

bool ByTime(const Entry& x, const Entry& y) {
    return std::tie(x.stamp, x.line) < std::tie(y.stamp, y.line);
}

// The values two logs of a QSO compare, each made a number once from its line, so that the
// comparisons read no line: equal numbers are equal texts (ignoring case; serials by value as
// SameSerial reads them). A text none of these numbers holds is kLong*, and is compared from its
// line, as written.
constexpr std::uint16_t kLongShort = 0xFFFF;
constexpr std::uint16_t kEmptySerial = 0xFFFE;
constexpr std::uint32_t kLongLocator = 0xFFFFFFFF;
constexpr std::uint32_t kEmptyLocator = 0xFFFFFFFE;

unsigned DigitOf(char c) {
    return static_cast<unsigned>(c - '0');
}

// A report: empty is 0; one byte; two or three bytes after one or two digits ("59", "599",
// "59+"), in upper case.
std::uint16_t ReportCode(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(ToUpperAscii(text[i])));
    };
    switch (text.size()) {
    case 0:
        return 0;
    case 1:
        return static_cast<std::uint16_t>(1 + byte(0));
    case 2:
        if (IsDigit(text[0])) {
            return static_cast<std::uint16_t>(257 + DigitOf(text[0]) * 256 + byte(1));
        }
        break;
    case 3:
        if (IsDigit(text[0]) && IsDigit(text[1])) {
            return static_cast<std::uint16_t>(
                2817 + (DigitOf(text[0]) * 10 + DigitOf(text[1])) * 256 + byte(2));
        }
        break;
    default:
        break;
    }
    return kLongShort;
}

// A serial: its value when it is digits below kEmptySerial, kEmptySerial when empty.
std::uint16_t SerialCode(std::string_view text) {
    if (text.empty()) {
        return kEmptySerial;
    }
    const auto value = Digits(text);
    return value && *value < kEmptySerial ? static_cast<std::uint16_t>(*value) : kLongShort;
}

// A six-character locator of letters and digits as a locator has them (AA00AA to ZZ99ZZ), in
// upper case, as a number below 26 * 26 * 10 * 10 * 26 * 26; kEmptyLocator when empty.
std::uint32_t LocatorCode(std::string_view text) {
    if (text.empty()) {
        return kEmptyLocator;
    }
    const auto letter = [](char c) -> int {
        const char u = ToUpperAscii(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' : -1;
    };
    if (text.size() != 6 || letter(text[0]) < 0 || letter(text[1]) < 0 || !IsDigit(text[2]) ||
        !IsDigit(text[3]) || letter(text[4]) < 0 || letter(text[5]) < 0) {
        return kLongLocator;
    }
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const bool digit = i == 2 || i == 3;
        code = code * (digit ? 10 : 26) +
               static_cast<std::uint32_t>(digit ? text[i] - '0' : letter(text[i]));
    }
    return code;
}

// The locator a LocatorCode below kEmptyLocator holds, in upper case.
std::array<char, 6> LocatorOfCode(std::uint32_t code) {
    std::array<char, 6> text{};
    for (std::size_t i = 6; i-- > 0;) {
        const bool digit = i == 2 || i == 3;
        const std::uint32_t base = digit ? 10 : 26;
        text[i] = static_cast<char>((digit ? '0' : 'A') + code % base);
        code /= base;
    }
    return text;
}

// What a QSO line sent and received, as those numbers: 12 bytes a line.
struct LineValues {
    std::uint32_t locator = kLongLocator;                           // field 10
    std::uint16_t sentReport = kLongShort, sentSerial = kLongShort; // fields 5 and 6
    std::uint16_t report = kLongShort, serial = kLongShort;         // fields 7 and 8
};
static_assert(sizeof(LineValues) == 12);

// Field k of a QSO line without its blanks, as TrimQsoLine gives it, the others not split.
std::string_view FieldOfLine(std::string_view line, std::size_t k) {
    return TrimBlanks(QsoField(line, k));
}

// What a QSO line's call gives the cross-check, read once per call text a stretch of logs
// meets, calls recurring from log to log.
struct CallReading {
    std::string station;    // as the rules see it (StationText)
    std::uint64_t key = 0;  // its TextKey; 0 for ERROR or a call without a callsign's form
    bool plausible = false; // the call has a callsign's form
    bool counts = true;     // the rules' list of calls, if any, holds it
};

// The readings of the calls a stretch of logs has met, and the stations in the order they first
// appear in it (each log's own, then those its lines name), so that the group gives its ids in
// the order one pass over every log would.
struct StretchCalls {
    U64HashMap<std::uint32_t> byCall; // by the call's ExactCallKey: its reading in `calls`
    std::vector<CallReading> calls;
    U64HashMap<NoValue> stations;                                 // the keys met
    std::vector<std::pair<std::uint64_t, std::string>> firstSeen; // key and name, in order

    void Meet(std::uint64_t key, std::string_view name) {
        if (key != 0 && stations.Insert(key).second) {
            firstSeen.emplace_back(key, name);
        }
    }
};

// The minutes from 2000 at which a log's QSO dates start, worked out once for each date written
// (most lines repeat the one before).
struct DayMinutes {
    std::string_view date; // YYMMDD as written
    std::int32_t minutes = 0;
};

// What the adjudication reads of a QSO line when the logs are first read.
struct LineFacts {
    LineValues values;
    std::int32_t stamp = 0;
    std::uint64_t key = 0; // the named station's key; 0 when the call is unusable
    LineState state = LineState::Fit;
    bool incomplete = false; // no received report or serial
};

// A line's judgement while its band is judged, in 2 bytes: its verdict, whether it scores its
// points, and whether its other QSO is the line paired with it or the earlier QSO it repeats.
// Total makes each log's AdjudicatedQso of them, once the busts are found, so that the judged
// lines of 12 bytes and the cross-check's arrays are not all held at once.
struct Judged {
    Verdict verdict = Verdict::Confirmed;
    std::uint8_t flags = 0;
    static constexpr std::uint8_t kScores = 1, kOtherIsPartner = 2, kRepeats = 4;
};

// What the adjudication keeps of one log: its station's key, then its id.
struct LogLines {
    std::uint64_t stationKey = 0;
    std::uint32_t stationId = kNone;
};

// Whether each piece of a call's suffix ("P", "P/QRP") is one the rules fold.
bool SuffixFolds(std::string_view suffix, const std::vector<std::string>& folded) {
    while (!suffix.empty()) {
        const auto slash = suffix.find('/');
        const std::string_view piece = suffix.substr(0, slash);
        if (std::find(folded.begin(), folded.end(), piece) == folded.end()) {
            return false;
        }
        suffix = slash == std::string_view::npos ? std::string_view{} : suffix.substr(slash + 1);
    }
    return true;
}

// The station a call names, as the rules see it: the base call when the portable suffixes the
// rules name (and a portable prefix) are the same station, else the whole call; upper case either
// way. Any other suffix makes another station.
// `plausible`, when given, tells whether the call has the form of a callsign.
std::string StationText(std::string_view call, bool portableIsSameStation,
                        const std::vector<std::string>& suffixes, bool* plausible = nullptr) {
    CallParts parts = ReadCall(call);
    if (plausible != nullptr) {
        *plausible = parts.plausible;
    }
    if (!parts.plausible || !portableIsSameStation) {
        return parts.whole;
    }
    // What follows the base call, modifiers and places alike (DL8MEK/P, DL8MEK/OE).
    const std::string_view whole = parts.whole;
    std::string_view after = whole.substr(whole.rfind(parts.base) + parts.base.size());
    if (!after.empty()) {
        after.remove_prefix(1);
    }
    if (!SuffixFolds(after, suffixes)) {
        return parts.whole;
    }
    return std::move(parts.base);
}

std::string Upper(std::string_view text) {
    std::string out(TrimBlanks(text));
    for (char& c : out) {
        c = ToUpperAscii(c);
    }
    return out;
}

// The minutes from 2000 of a QSO's date (YYMMDD in the century given) and time, or kNoStamp;
// `day` holds the last date read.
std::int32_t StampOf(std::string_view yymmdd, std::string_view hhmm, int century, DayMinutes& day) {
    if (yymmdd.size() != 6) {
        return kNoStamp;
    }
    if (yymmdd != day.date) {
        day.date = yymmdd;
        day.minutes = kNoStamp;
        if (Digits(yymmdd)) {
            std::array<char, 8> text{};
            text[0] = static_cast<char>('0' + century / 10 % 10);
            text[1] = static_cast<char>('0' + century % 10);
            std::copy(yymmdd.begin(), yymmdd.end(), text.begin() + 2);
            if (const auto calendar = CalendarDay({text.data(), text.size()})) {
                day.minutes = static_cast<std::int32_t>(DaysFrom2000(*calendar) * 1440);
            }
        }
    }
    const auto minutes = MinutesOfDay(hhmm);
    if (day.minutes == kNoStamp || !minutes) {
        return kNoStamp;
    }
    return day.minutes + *minutes;
}

// Gives the memory freed so far back to the system, where the C library keeps it for later
// allocations otherwise: the cross-check frees large arrays (the lines' keys, the index of every
// line) before it makes others of other sizes, and the threads' heaps would keep the holes.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The farthest a copied call may be from the station's own call to be taken as a busted copy.
constexpr std::size_t kBustedCallDistance = 2;

// A serial as written against another: by value when both are digits ("012" is 12).
bool SameSerial(std::string_view a, std::string_view b) {
    const auto x = Digits(a);
    const auto y = Digits(b);
    if (x && y) {
        return *x == *y;
    }
    return EqualsIgnoringCase(a, b);
}

struct Scorer {
    const ContestRules& rules;
    double factor = 1;

    // The points of a QSO from `log`'s station with `locator`.
    std::int64_t Points(const ContestLog& log, std::string_view locator) const {
        if (rules.scoring == Scoring::SquareRings) {
            const auto ring = SquareRing(log.checked.locator, locator);
            return ring ? rules.PointsOfRing(*ring) : 0;
        }
        const auto centre = LocatorCentre(locator);
        if (!centre || !log.checked.station) {
            return 0;
        }
        const std::int64_t points = QsoPoints(DistanceKm(*log.checked.station, *centre));
        if (rules.scoring == Scoring::BandFactor) {
            return std::llround(static_cast<double>(points) * factor);
        }
        return points;
    }
};

// Points as a judged line holds them; none is near the bounds but for a rules file's mistake.
std::int32_t Saturated(std::int64_t points) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(points, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

std::int64_t PenaltyOf(Penalty penalty, std::int64_t points) {
    switch (penalty) {
    case Penalty::None:
        return 0;
    case Penalty::QsoPoints:
        return points;
    case Penalty::TwiceQsoPoints:
        return 2 * points;
    }
    return 0;
}

void Tally(ContestStatistics& s, Verdict verdict) {
    ++s.qsos;
    ++s.verdicts[static_cast<std::size_t>(verdict)];
}

void Add(ContestStatistics& total, const ContestStatistics& part) {
    total.logs += part.logs;
    total.checklogs += part.checklogs;
    total.qsos += part.qsos;
    for (std::size_t v = 0; v < kVerdictCount; ++v) {
        total.verdicts[v] += part.verdicts[v];
    }
}

// One band group's adjudication.
class GroupJudge {
public:
    GroupJudge(const ContestInput& input, const BandGroup& group, const ContestRules& rules,
               const CheckReferences* references, const std::vector<std::size_t>& firstQso)
        : input_(input), group_(group), rules_(rules), references_(references), scorer_{rules, 1},
          firstQso_(firstQso) {
        for (const BandRule& band : rules.bands) {
            if (band.band == group.band) {
                bandRule_ = &band;
            }
        }
        if (bandRule_ != nullptr) {
            scorer_.factor = bandRule_->factor;
        }
        if (const auto day = CalendarDay(group.date)) {
            dayStart_ = DaysFrom2000(*day) * 1440;
        }
    }

    BandResult Run(std::size_t groupIndex) {
        const std::size_t logs = group_.logs.size();
        lines_.resize(logs);
        firstLine_.assign(1, 0);
        for (std::size_t a = 0; a < logs; ++a) {
            firstLine_.push_back(firstLine_.back() + static_cast<std::uint32_t>(Log(a).QsoCount()));
        }
        bucketLog_.clear();
        for (std::uint64_t line = 0; line < firstLine_.back(); line += 1U << kBucketShift) {
            const auto after = std::upper_bound(firstLine_.begin(), firstLine_.end(), line);
            bucketLog_.push_back(static_cast<std::uint32_t>(after - firstLine_.begin()) - 1);
        }
        stamps_.assign(firstLine_.back(), kNoStamp);
        states_.assign(firstLine_.back(), 0);
        values_.resize(firstLine_.back());
        keys_.resize(firstLine_.back());
        ownLocators_.resize(logs);
        if (rules_.multiplier == Multiplier::Countries && references_ != nullptr &&
            !references_->countries.empty()) {
            countries_.resize(firstLine_.back());
        }
        const std::size_t threads = StretchCount(logs, 1);
        std::vector<StretchCalls> met(threads);
        ForEachStretchOfLines(threads, [&](std::size_t i, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                ReadLines(a, met[i]);
            }
        });
        Intern(met);
        BuildIndex(threads);
        BuildPairLines(threads);
        offsets_.assign(logs, 0);
        FindClockOffsets(threads);
        PairLines(threads);
        KeepFreeLines(threads);

        BandResult band;
        band.group = groupIndex;
        band.stations.resize(logs);
        judged_.resize(firstLine_.back());
        repeated_.resize(logs);
        ForEachStretch(logs, threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                band.stations[a].log = group_.logs[a];
                Judge(a, band.stations[a]);
            }
        });
        if (rules_.crossCheck) {
            FindBusts(band.stations); // without the cross-check, each line is taken as written
        }
        // What Total reads no more: the index, the times, the states.
        stamps_ = std::vector<std::int32_t>();
        named_ = std::vector<std::uint32_t>();
        states_ = std::vector<std::uint8_t>();
        byLog_ = std::vector<Entry>();
        entries_ = std::vector<Entry>();
        open_ = std::vector<Entry>();
        nextFree_ = std::vector<std::uint32_t>();
        prevFree_ = std::vector<std::uint32_t>();
        ReleaseFreedMemory();
        ForEachStretch(logs, threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                Total(a, band.stations[a]);
            }
        });
        for (std::size_t a = 0; a < logs; ++a) {
            if (std::abs(offsets_[a]) > rules_.toleranceMinutes) {
                band.stations[a].clockOffsetMinutes = offsets_[a];
            }
        }
        Rank(band.stations);
        return band;
    }

private:
    const ContestLog& Log(std::size_t a) const { return input_.logs[group_.logs[a]]; }

    static int CenturyOf(const ContestLog& log) {
        if (log.date.size() >= 2 && IsDigit(log.date[0]) && IsDigit(log.date[1])) {
            return (log.date[0] - '0') * 10 + (log.date[1] - '0');
        }
        return 20;
    }

    // The station a call names, as the rules see it.
    std::string StationOf(std::string_view call, bool* plausible = nullptr) const {
        return StationText(call, rules_.portableIsSameStation, rules_.portableSuffixes, plausible);
    }

    // What a call names, and whether the rules count it.
    CallReading ReadingOf(std::string_view call) const {
        CallReading r;
        if (!IsErrorCall(call)) {
            r.station = StationOf(call, &r.plausible);
            if (r.plausible) {
                r.key = TextKey(r.station);
                r.counts = CallCounts(call);
            }
        }
        return r;
    }

    // The reading of a call, from those the stretch has met when its text has an exact key (the
    // upper-case calls logs write); any other is read again each time.
    const CallReading& ReadingOf(std::string_view call, StretchCalls& met,
                                 CallReading& other) const {
        const auto exact = ExactCallKey(call);
        if (!exact) {
            other = ReadingOf(call);
            return other;
        }
        auto [at, fresh] = met.byCall.Insert(*exact);
        if (fresh) {
            *at = static_cast<std::uint32_t>(met.calls.size());
            met.calls.push_back(ReadingOf(call));
        }
        return met.calls[*at];
    }

    // Line k of log a as the cross-check reads it: when, the station named, the line checks.
    LineFacts Facts(const QsoFields& q, const ContestLog& log, DayMinutes& day,
                    StretchCalls& met) const {
        LineFacts f;
        const std::int32_t stamp = StampOf(q.Field(1), q.Field(2), CenturyOf(log), day);
        const std::string_view call = q.Field(3);
        CallReading unmet;
        const CallReading& reading = ReadingOf(call, met, unmet);
        const bool plausible = reading.plausible;
        const std::uint64_t key = reading.key;
        LineState state = LineState::Fit;
        if (stamp == kNoStamp || !IsValidLocator6(q.Field(10)) || (!plausible && call.empty()) ||
            (plausible && !reading.counts)) {
            state = LineState::Invalid;
        } else if (!InPeriod(stamp)) {
            state = plausible ? LineState::OutOfPeriod : LineState::Invalid;
        } else if (!rules_.modes.empty() &&
                   std::find(rules_.modes.begin(), rules_.modes.end(),
                             static_cast<std::int32_t>(Digits(q.Field(4), 2).value_or(0))) ==
                       rules_.modes.end()) {
            state = plausible ? LineState::ModeNotAllowed : LineState::Invalid;
        } else if (!plausible) {
            state = LineState::BadCall; // a busted call, or ERROR, until no log holds the QSO
        }
        f.stamp = stamp;
        f.key = stamp == kNoStamp ? 0 : key;
        if (f.key != 0) {
            met.Meet(f.key, reading.station);
        }
        f.state = state;
        f.incomplete = q.Field(7).empty() || q.Field(8).empty();
        f.values =
            LineValues{LocatorCode(q.Field(10)), ReportCode(q.Field(5)), SerialCode(q.Field(6)),
                       ReportCode(q.Field(7)), SerialCode(q.Field(8))};
        return f;
    }

    // Whether the rules' list of calls, if any, holds this one.
    bool CallCounts(std::string_view call) const {
        if (rules_.callPrefixes.empty()) {
            return true;
        }
        const std::string upper = Upper(call);
        return std::any_of(rules_.callPrefixes.begin(), rules_.callPrefixes.end(),
                           [&](const std::string& prefix) { return upper.starts_with(prefix); });
    }

    std::uint32_t IdOf(std::uint64_t key) const {
        const std::uint32_t* id = key == 0 ? nullptr : ids_.Find(key);
        return id != nullptr ? *id : kNone;
    }

    // The log of the group an entry's line is in (from the log of the first line of its
    // bucket, a few logs at most before it), and the line's index in that log.
    std::uint32_t LogOfLine(std::uint32_t line) const {
        std::uint32_t log = bucketLog_[line >> kBucketShift];
        while (firstLine_[log + 1] <= line) {
            ++log;
        }
        return log;
    }
    std::uint32_t QsoOfLine(std::uint32_t line) const { return line - firstLine_[LogOfLine(line)]; }

    // Runs work(i, from, to) over `count` stretches of the group's logs [from, to) that hold
    // about as many lines each: logs of a few QSOs and of thousands are worked side by side.
    void ForEachStretchOfLines(
        std::size_t count,
        const std::function<void(std::size_t, std::size_t, std::size_t)>& work) const {
        const std::size_t logs = lines_.size();
        const auto logFrom = [&](std::size_t line) { // the first log starting at or after it
            return static_cast<std::size_t>(
                std::lower_bound(firstLine_.begin(), std::prev(firstLine_.end()), line) -
                firstLine_.begin());
        };
        ForEachStretch(firstLine_.back(), count,
                       [&](std::size_t i, std::size_t from, std::size_t to) {
                           work(i, i == 0 ? 0 : logFrom(from), i + 1 == count ? logs : logFrom(to));
                       });
    }
    std::string_view TextOf(std::uint32_t line) const {
        const std::uint32_t log = LogOfLine(line);
        return Log(log).QsoText(line - firstLine_[log]);
    }
    // Field k of a line, read from the line: for the texts a report prints, and the values
    // LineValues does not hold.
    std::string_view FieldOf(std::uint32_t line, std::size_t k) const {
        return FieldOfLine(TextOf(line), k);
    }
    // A line's time with its log's clock offset taken off.
    std::int64_t Corrected(std::uint32_t line) const {
        return std::int64_t{stamps_[line]} - offsets_[LogOfLine(line)];
    }
    LineState StateOf(std::uint32_t line) const {
        return static_cast<LineState>(states_[line] & kStateMask);
    }
    bool Incomplete(std::uint32_t line) const { return (states_[line] & kIncompleteBit) != 0; }

    void ReadLines(std::size_t a, StretchCalls& met) {
        const ContestLog& log = Log(a);
        LogLines& out = lines_[a];
        const std::string station = StationOf(log.call);
        out.stationKey = station.empty() ? 0 : TextKey(station);
        met.Meet(out.stationKey, station);
        ownLocators_[a] = LocatorCode(TrimBlanks(log.checked.locator));
        DayMinutes day;
        for (std::size_t k = 0; k < log.QsoCount(); ++k) {
            const QsoFields q = log.QsoFieldsOf(k);
            const LineFacts f = Facts(q, log, day, met);
            const std::uint32_t line = firstLine_[a] + static_cast<std::uint32_t>(k);
            keys_[line] = f.key;
            stamps_[line] = f.stamp;
            values_[line] = f.values;
            if (!countries_.empty()) {
                countries_[line] = CountryKey(q.Field(3));
            }
            states_[line] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(f.state) |
                                                      (f.incomplete ? kIncompleteBit : 0));
        }
    }

    bool InPeriod(std::int32_t stamp) const {
        if (bandRule_ == nullptr || !dayStart_) {
            return true;
        }
        if (rules_.monthlyDay) {
            // Only the group's own occurrence of the monthly day: a log grouped by its TDate
            // alone, none of its QSOs in an occurrence, has none of them in the period.
            const auto day = OccurrenceHolding(rules_, *bandRule_, stamp);
            return day && *day * 1440 == *dayStart_;
        }
        const std::int64_t start = *dayStart_ + bandRule_->startMinute;
        return stamp >= start && stamp < start + rules_.PeriodMinutes(*bandRule_);
    }

    // Gives each station named or logging an id, in the order the logs name them: the stretches'
    // stations in their order, then each line its station's id.
    void Intern(std::vector<StretchCalls>& met) {
        for (StretchCalls& stretch : met) {
            for (auto& [key, name] : stretch.firstSeen) {
                auto [id, fresh] = ids_.Insert(key);
                if (fresh) {
                    *id = static_cast<std::uint32_t>(names_.size());
                    names_.push_back(std::move(name));
                }
            }
            stretch = StretchCalls();
        }
        for (LogLines& lines : lines_) {
            lines.stationId = IdOf(lines.stationKey);
        }
        named_.resize(firstLine_.back());
        ForEachStretch(named_.size(), met.size(),
                       [&](std::size_t, std::size_t from, std::size_t to) {
                           for (std::size_t line = from; line < to; ++line) {
                               named_[line] = IdOf(keys_[line]);
                           }
                       });
        keys_ = std::vector<std::uint64_t>(); // ({} would keep the storage)
        logOf_.assign(names_.size(), kNone);
        for (std::size_t a = 0; a < lines_.size(); ++a) {
            const std::uint32_t id = lines_[a].stationId;
            if (id != kNone && logOf_[id] == kNone) {
                logOf_[id] = static_cast<std::uint32_t>(a);
            }
        }
    }

    // The entries by named station (a counting sort), each station's by time.
    void BuildIndex(std::size_t threads) {
        // Each stretch of logs places its lines after those of the stretches before it, so that
        // every station's entries are in log order as one pass would leave them.
        // (fewer stretches when the stations are many, their counts being a table per stretch)
        const std::size_t named = named_.size();
        const std::size_t stretches = std::clamp<std::size_t>(
            std::min(lines_.size(), 4 * named / std::max<std::size_t>(1, names_.size())), 1,
            threads);
        std::vector<std::vector<std::uint32_t>> next(stretches);
        ForEachStretch(
            lines_.size(), stretches, [&](std::size_t s, std::size_t from, std::size_t to) {
                next[s].assign(names_.size(), 0);
                for (std::uint32_t line = firstLine_[from]; line < firstLine_[to]; ++line) {
                    if (named_[line] != kNone) {
                        ++next[s][named_[line]];
                    }
                }
            });
        starts_.assign(names_.size() + 1, 0);
        for (std::size_t id = 0; id < names_.size(); ++id) {
            std::uint32_t at = starts_[id];
            for (std::size_t s = 0; s < stretches; ++s) {
                const std::uint32_t count = next[s][id];
                next[s][id] = at;
                at += count;
            }
            starts_[id + 1] = at;
        }
        byLog_.resize(starts_.back());
        ForEachStretch(
            lines_.size(), stretches, [&](std::size_t s, std::size_t from, std::size_t to) {
                std::vector<std::uint32_t>& at = next[s];
                for (std::uint32_t line = firstLine_[from]; line < firstLine_[to]; ++line) {
                    const std::uint32_t id = named_[line];
                    if (id != kNone) {
                        byLog_[at[id]++] = Entry{stamps_[line], line};
                    }
                }
            });
        // In log order now: count the logs naming each station and sort each log's lines by time
        // (byLog_, for the pairing). The same entries by time come once the lines are paired,
        // for the free lines only (KeepFreeLines): a whole copy here would be the cross-check's
        // largest array.
        namingLogs_.assign(names_.size(), 0);
        ForEachStretch(names_.size(), threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t id = from; id < to; ++id) {
                const auto begin = byLog_.begin() + starts_[id];
                const auto end = byLog_.begin() + starts_[id + 1];
                for (auto run = begin; run != end;) {
                    ++namingLogs_[id];
                    const std::uint32_t runEnd = firstLine_[LogOfLine(run->line) + 1];
                    const auto stop =
                        std::find_if(run, end, [&](const Entry& e) { return e.line >= runEnd; });
                    std::sort(run, stop, ByTime);
                    run = stop;
                }
            }
        });
    }

    // Once the lines are paired, the busts look only among the free lines naming a station with
    // a log: both arrays keep those alone (the same ones per station, so the same starts).
    void KeepFreeLines(std::size_t threads) {
        const auto free = [&](const Entry& e) {
            return partner_[e.line] == kNone && logOf_[named_[e.line]] != kNone;
        };
        std::vector<std::uint32_t> starts(starts_.size(), 0);
        std::size_t kept = 0;
        for (std::size_t id = 0; id + 1 < starts_.size(); ++id) {
            for (std::uint32_t at = starts_[id]; at < starts_[id + 1]; ++at) {
                if (free(byLog_[at])) {
                    byLog_[kept++] = byLog_[at];
                }
            }
            starts[id + 1] = static_cast<std::uint32_t>(kept);
        }
        byLog_.resize(kept);
        byLog_.shrink_to_fit();
        starts_ = std::move(starts);
        // The same lines of each station by time.
        entries_ = byLog_;
        ForEachStretch(names_.size(), threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t id = from; id < to; ++id) {
                std::sort(entries_.begin() + starts_[id], entries_.begin() + starts_[id + 1],
                          ByTime);
            }
        });
    }

    // The place in byLog_ of a free line naming a station with a log; kNone for another line.
    std::uint32_t FreePlace(std::uint32_t line) const {
        const std::uint32_t id = named_[line];
        if (id == kNone || logOf_[id] == kNone) {
            return kNone;
        }
        const std::span<const Entry> run = RunOf(id, LogOfLine(line));
        const Entry key{stamps_[line], line};
        const auto at =
            std::lower_bound(run.begin(), run.end(), key, [](const Entry& x, const Entry& y) {
                return std::tie(x.stamp, x.line) < std::tie(y.stamp, y.line);
            });
        if (at == run.end() || at->line != line) {
            return kNone;
        }
        return static_cast<std::uint32_t>(&*at - byLog_.data());
    }

    // The lines of log `b` naming `called`, by time.
    std::span<const Entry> RunOf(std::uint32_t called, std::uint32_t b) const {
        const auto begin = byLog_.begin() + starts_[called];
        const auto end = byLog_.begin() + starts_[called + 1];
        const std::uint32_t from = firstLine_[b], to = firstLine_[b + 1];
        const auto first =
            std::partition_point(begin, end, [&](const Entry& e) { return e.line < from; });
        const auto last =
            std::partition_point(first, end, [&](const Entry& e) { return e.line < to; });
        return SpanOf(first, last);
    }

    // What line `q` copied against what the other line `sent` and its log say was sent.
    struct CopyCheck {
        bool locator = true, serial = true, report = true;
        int Differences() const { return !locator + !serial + !report; }
        std::uint8_t Bits() const {
            return static_cast<std::uint8_t>(int{locator} | int{serial} << 1 | int{report} << 2);
        }
        static CopyCheck OfBits(std::uint8_t bits) {
            return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        }
    };
    // Line q's copy (`mine`, its values) against line `sent` (`theirs`) and its log `other`; a
    // value the LineValues do not hold is read from the lines. An empty received value is not
    // compared when the rules count incomplete QSOs.
    CopyCheck CheckCopy(std::uint32_t q, const LineValues& mine, std::uint32_t sent,
                        const LineValues& theirs, std::uint32_t other) const {
        const bool lenient = rules_.incompleteQsosCount;
        CopyCheck c;
        const std::uint32_t own = ownLocators_[other];
        c.locator =
            mine.locator != kLongLocator && own != kLongLocator
                ? mine.locator == own
                : EqualsIgnoringCase(FieldOf(q, 10), TrimBlanks(Log(other).checked.locator));
        c.serial = (lenient && mine.serial == kEmptySerial) ||
                   (mine.serial != kLongShort && theirs.sentSerial != kLongShort
                        ? mine.serial == theirs.sentSerial
                        : SameSerial(FieldOf(q, 8), FieldOf(sent, 6)));
        c.report = (lenient && mine.report == 0) ||
                   (mine.report != kLongShort && theirs.sentReport != kLongShort
                        ? mine.report == theirs.sentReport
                        : EqualsIgnoringCase(FieldOf(q, 7), FieldOf(sent, 5)));
        return c;
    }
    CopyCheck CheckCopy(std::uint32_t q, std::uint32_t sent, std::uint32_t other) const {
        return CheckCopy(q, values_[q], sent, values_[sent], other);
    }

    // The lines the pairing weighs, by pair of logs: in the bucket of log `lo`, the lines of
    // `lo` naming the station of each later log `hi`, then those of `hi` naming `lo`'s, each
    // run by time. Their values come with them, so that a pair of logs is read at one place.
    struct PairLine {
        std::uint32_t pair = 0; // 2 * hi for a line of lo, 2 * hi + 1 for a line of hi
        std::int32_t stamp = 0;
        std::uint32_t line = 0;
        LineValues values;
    };
    void BuildPairLines(std::size_t threads) {
        const std::size_t logs = lines_.size();
        // The lines of a log pair for its station when it is the first of the group's logs of
        // it, with those of the first log of the station they name.
        const auto forEach = [&](std::size_t from, std::size_t to, const auto& f) {
            for (std::size_t a = from; a < to; ++a) {
                const std::uint32_t self = lines_[a].stationId;
                if (self == kNone || logOf_[self] != a) {
                    continue;
                }
                for (std::uint32_t line = firstLine_[a]; line < firstLine_[a + 1]; ++line) {
                    const std::uint32_t id = named_[line];
                    const std::uint32_t b = id == kNone ? kNone : logOf_[id];
                    if (b != kNone && b != a) {
                        f(static_cast<std::uint32_t>(a), b, line);
                    }
                }
            }
        };
        // Each stretch places its lines after those of the stretches before it, as BuildIndex
        // does, then each bucket is sorted.
        std::vector<std::vector<std::uint32_t>> at(threads);
        ForEachStretchOfLines(threads, [&](std::size_t s, std::size_t from, std::size_t to) {
            at[s].assign(logs, 0);
            forEach(from, to, [&](std::uint32_t a, std::uint32_t b, std::uint32_t) {
                ++at[s][std::min(a, b)];
            });
        });
        pairStart_.assign(logs + 1, 0);
        std::uint32_t total = 0;
        for (std::size_t lo = 0; lo < logs; ++lo) {
            pairStart_[lo] = total;
            for (std::size_t s = 0; s < threads; ++s) {
                const std::uint32_t count = at[s][lo];
                at[s][lo] = total;
                total += count;
            }
        }
        pairStart_[logs] = total;
        pairLines_.resize(total);
        ForEachStretchOfLines(threads, [&](std::size_t s, std::size_t from, std::size_t to) {
            forEach(from, to, [&](std::uint32_t a, std::uint32_t b, std::uint32_t line) {
                const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
                pairLines_[at[s][lo]++] =
                    PairLine{2 * hi + (a == hi ? 1U : 0U), stamps_[line], line, values_[line]};
            });
        });
        std::atomic<std::size_t> next{0};
        ForEachStretch(threads, threads, [&](std::size_t, std::size_t, std::size_t) {
            for (std::size_t lo = next++; lo < logs; lo = next++) {
                std::sort(pairLines_.begin() + pairStart_[lo],
                          pairLines_.begin() + pairStart_[lo + 1],
                          [](const PairLine& x, const PairLine& y) {
                              return std::tie(x.pair, x.stamp, x.line) <
                                     std::tie(y.pair, y.stamp, y.line);
                          });
            }
        });
    }

    // How many of the values each side copied differ from what the other sent (serial, report,
    // locator, both ways), whether both serials agree, and each side's copy.
    struct Agreement {
        int differences = 0;
        bool serials = false;
        CopyCheck one, two; // what x copied of y, and y of x
    };

    // Pairs the lines of every two stations one to one: those within `window` minutes of each
    // other, the clock offsets taken off, by how many values disagree, then by time. Each pair is
    // handed to found(x, y, lo, hi, agreement), x of log lo and y of the later log hi. `strict`
    // pairs only lines whose serials agree both ways (for the clock offsets).
    // The first logs have the most pairs, so each thread takes the next log left; every pair of
    // logs is worked by one thread, whichever it is, on lines no other pair touches.
    template <typename Found>
    void MatchAll(std::size_t threads, std::int32_t window, bool strict, const Found& found) const {
        std::atomic<std::size_t> next{0};
        ForEachStretch(threads, threads, [&](std::size_t, std::size_t, std::size_t) {
            struct Edge {
                int differences;
                std::int64_t gap;
                std::uint32_t x, y; // the lines
                std::uint32_t i, j; // their places in their runs
            };
            std::vector<Edge> edges;
            std::vector<std::uint8_t> taken;
            for (std::size_t lo = next++; lo < lines_.size(); lo = next++) {
                const auto a = static_cast<std::uint32_t>(lo);
                const auto bucketEnd = pairLines_.begin() + pairStart_[lo + 1];
                for (auto run = pairLines_.begin() + pairStart_[lo]; run != bucketEnd;) {
                    const std::uint32_t hi = run->pair / 2;
                    const auto split = std::find_if(
                        run, bucketEnd, [&](const PairLine& e) { return e.pair != 2 * hi; });
                    const auto stop = std::find_if(
                        split, bucketEnd, [&](const PairLine& e) { return e.pair != 2 * hi + 1; });
                    const std::span<const PairLine> mine = SpanOf(run, split);
                    const std::span<const PairLine> theirs = SpanOf(split, stop);
                    run = stop;
                    if (mine.empty() || theirs.empty()) {
                        continue;
                    }
                    const std::int64_t shift = std::int64_t{offsets_[hi]} - offsets_[a];
                    const auto agree = [&](const PairLine& x, const PairLine& y) {
                        const CopyCheck one = CheckCopy(x.line, x.values, y.line, y.values, hi);
                        const CopyCheck two = CheckCopy(y.line, y.values, x.line, x.values, a);
                        return Agreement{one.Differences() + two.Differences(),
                                         one.serial && two.serial, one, two};
                    };
                    edges.clear();
                    // Each line of `mine` against the lines of `theirs` in its window; past a
                    // few candidates each, the nearest in time only, so that many lines in one
                    // minute cost no more than a sort.
                    for (std::uint32_t i = 0; i < mine.size(); ++i) {
                        const std::int64_t t = mine[i].stamp + shift; // on hi's clock
                        auto at = std::lower_bound(
                            theirs.begin(), theirs.end(), t - window,
                            [](const PairLine& e, std::int64_t x) { return e.stamp < x; });
                        for (int tried = 0;
                             at != theirs.end() && at->stamp <= t + window && tried < kCandidates;
                             ++at, ++tried) {
                            const auto j = static_cast<std::uint32_t>(at - theirs.begin());
                            Edge e{0, std::abs(at->stamp - t), mine[i].line, at->line, i, j};
                            if (strict || mine.size() > 1 || theirs.size() > 1) {
                                const Agreement agreement = agree(mine[i], *at);
                                if (strict && !agreement.serials) {
                                    continue;
                                }
                                e.differences = agreement.differences;
                            }
                            edges.push_back(e);
                        }
                    }
                    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
                        return std::tie(x.differences, x.gap, x.x, x.y) <
                               std::tie(y.differences, y.gap, y.x, y.y);
                    });
                    taken.assign(mine.size() + theirs.size(), 0);
                    for (const Edge& e : edges) {
                        std::uint8_t& x = taken[e.i];
                        std::uint8_t& y = taken[mine.size() + e.j];
                        if (x == 0 && y == 0) {
                            x = y = 1;
                            found(mine[e.i], theirs[e.j], a, hi, agree(mine[e.i], theirs[e.j]));
                        }
                    }
                }
            }
        });
    }

    // Each log's clock against its partners: the median difference over the QSOs whose serials
    // agree both ways within an hour, then once more with the partners' offsets taken off. A log
    // of fewer such QSOs keeps its clock.
    void FindClockOffsets(std::size_t threads) {
        struct ClockPair {
            std::int32_t gap = 0; // the line's time less its partner's
            std::uint32_t partnerLog = kNone;
        };
        std::vector<ClockPair> pairs(firstLine_.back());
        MatchAll(threads, kOffsetWindow + rules_.toleranceMinutes, true,
                 [&](const PairLine& x, const PairLine& y, std::uint32_t lo, std::uint32_t hi,
                     const Agreement&) {
                     pairs[x.line] = {x.stamp - y.stamp, hi};
                     pairs[y.line] = {y.stamp - x.stamp, lo};
                 });
        for (int round = 0; round < 2; ++round) {
            std::vector<std::int32_t> next(lines_.size(), 0);
            ForEachStretch(
                lines_.size(), threads, [&](std::size_t, std::size_t from, std::size_t to) {
                    std::vector<std::int64_t> gaps;
                    for (std::size_t a = from; a < to; ++a) {
                        gaps.clear();
                        for (std::uint32_t line = firstLine_[a]; line < firstLine_[a + 1]; ++line) {
                            const ClockPair& p = pairs[line];
                            if (p.partnerLog != kNone) {
                                gaps.push_back(std::int64_t{p.gap} + offsets_[p.partnerLog]);
                            }
                        }
                        if (gaps.size() < kOffsetQsos) {
                            continue;
                        }
                        const auto mid =
                            gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
                        std::nth_element(gaps.begin(), mid, gaps.end());
                        next[a] = static_cast<std::int32_t>(*mid);
                    }
                });
            offsets_ = std::move(next);
        }
    }

    // The lines paired for good, with what each copied of the other.
    void PairLines(std::size_t threads) {
        partner_.assign(firstLine_.back(), kNone);
        copied_.resize(firstLine_.back());
        MatchAll(threads, rules_.toleranceMinutes, false,
                 [&](const PairLine& x, const PairLine& y, std::uint32_t, std::uint32_t,
                     const Agreement& agreement) {
                     partner_[x.line] = y.line;
                     partner_[y.line] = x.line;
                     copied_[x.line] = agreement.one.Bits();
                     copied_[y.line] = agreement.two.Bits();
                 });
        pairLines_ = std::vector<PairLine>();
        pairStart_ = std::vector<std::uint32_t>();
    }

    std::uint32_t RefOf(std::uint32_t line) const {
        const std::uint32_t log = LogOfLine(line);
        return Number(group_.logs[log], line - firstLine_[log]);
    }

    std::uint32_t Number(std::size_t log, std::size_t qso) const {
        return static_cast<std::uint32_t>(firstQso_[log] + qso);
    }

    // Classes every QSO of log `a` into judged_ (its busts' values into `result`). A QSO that
    // passes the line checks and is no duplicate is marked to score its points, which Total
    // works out from its locator.
    void Judge(std::size_t a, StationResult& result) {
        const ContestLog& log = Log(a);
        const std::uint32_t self = lines_[a].stationId;

        struct Worked {
            std::int32_t stamp = 0; // of the last QSO with the station that counted as new
            std::uint32_t qso = 0;
        };
        U64HashMap<Worked> worked;
        for (std::size_t k = 0; k < log.QsoCount(); ++k) {
            const std::uint32_t line = firstLine_[a] + static_cast<std::uint32_t>(k);
            Judged& out = judged_[line];
            switch (StateOf(line)) {
            case LineState::Invalid:
                out.verdict = Verdict::Invalid;
                continue;
            case LineState::OutOfPeriod:
                out.verdict = Verdict::OutOfPeriod;
                continue;
            case LineState::ModeNotAllowed:
                out.verdict = Verdict::ModeNotAllowed;
                continue;
            case LineState::BadCall:
                // Judged once the busts are looked for: a bust if a log holds the QSO.
                out.verdict = Verdict::Invalid;
                out.flags |= Judged::kScores;
                continue;
            case LineState::Fit:
                break;
            }
            const std::uint32_t called = named_[line];
            const std::int32_t stamp = stamps_[line];
            if (called == self) {
                out.verdict = Verdict::Invalid; // a QSO with itself
                continue;
            }
            // Duplicates: the same station worked before on the band, by the rules.
            auto [w, fresh] = worked.Insert(std::uint64_t{called} + 1);
            if (!fresh && (!rules_.duplicateAfterMinutes ||
                           stamp - w->stamp < *rules_.duplicateAfterMinutes)) {
                out.verdict = Verdict::Duplicate;
                out.flags |= Judged::kRepeats;
                repeated_[a].push_back(w->qso);
                continue;
            }
            *w = Worked{stamp, static_cast<std::uint32_t>(k)};
            if (Incomplete(line) && !rules_.incompleteQsosCount) {
                out.verdict = Verdict::Incomplete; // still paired: its partner is judged by it
                continue;
            }

            out.flags |= Judged::kScores;
            if (!rules_.crossCheck) {
                out.verdict = Verdict::Confirmed; // taken as written
                continue;
            }
            if (partner_[line] != kNone) {
                out.flags |= Judged::kOtherIsPartner;
                Compare(line, partner_[line], CopyCheck::OfBits(copied_[line]), out, result, k);
            } else {
                out.verdict = NoPartnerVerdict(called);
            }
        }
    }

    // A QSO no log pairs: not in the log of a station that sent one, else by how many logs
    // name the call.
    Verdict NoPartnerVerdict(std::uint32_t called) const {
        if (logOf_[called] != kNone) {
            return Verdict::NotInLog;
        }
        return namingLogs_[called] >=
                       static_cast<std::uint32_t>(std::max(1, rules_.acceptedAfterLogs))
                   ? Verdict::NoLogAccepted
                   : Verdict::Unique;
    }

    // What this log copied against what the other station sent: the first wrong value decides.
    // A bust's values go to `station`, as line `k`'s.
    void Compare(std::uint32_t q, std::uint32_t match, const CopyCheck& c, Judged& out,
                 StationResult& station, std::size_t k) const {
        const auto bust = [&](Verdict verdict, std::string_view copied, std::string_view expected) {
            out.verdict = verdict;
            station.AddBust(k, copied, expected);
        };
        if (!c.locator) {
            bust(Verdict::BustedLocator, Upper(FieldOf(q, 10)),
                 Upper(TrimBlanks(Log(LogOfLine(match)).checked.locator)));
        } else if (!c.serial) {
            bust(Verdict::BustedSerial, FieldOf(q, 8), FieldOf(match, 6));
        } else if (!c.report) {
            bust(Verdict::BustedReport, Upper(FieldOf(q, 7)), Upper(FieldOf(match, 5)));
        } else {
            out.verdict = Verdict::Confirmed;
        }
    }

    // The first free place of byLog_ at or after `at` (byLog_.size() when none), and the last at
    // or before it (kNone when none): taken places are skipped at once.
    std::uint32_t NextFree(std::uint32_t at) const {
        std::uint32_t root = at;
        while (root < nextFree_.size() && nextFree_[root] != root) {
            root = nextFree_[root];
        }
        if (!compress_) {
            return root;
        }
        while (at < nextFree_.size() && nextFree_[at] != at) {
            const std::uint32_t up = nextFree_[at];
            nextFree_[at] = root;
            at = up;
        }
        return root;
    }
    std::uint32_t PrevFree(std::uint32_t at) const { // at + 1 stored, 0 for none
        std::uint32_t root = at + 1;
        while (root > 0 && prevFree_[root - 1] != root) {
            root = prevFree_[root - 1];
        }
        if (!compress_) {
            return root == 0 ? kNone : root - 1;
        }
        std::uint32_t walk = at + 1;
        while (walk > 0 && prevFree_[walk - 1] != walk) {
            const std::uint32_t up = prevFree_[walk - 1];
            prevFree_[walk - 1] = root;
            walk = up;
        }
        return root == 0 ? kNone : root - 1;
    }
    void Take(std::uint32_t line) const {
        const std::uint32_t at = FreePlace(line);
        if (at != kNone) {
            nextFree_[at] = at + 1;
            prevFree_[at] = at; // i.e. the place before
        }
    }

    // A line of another log that may be the other side of line `x` of log `a`, copied `copied`:
    // free, from a log whose call is within two edits of the copy (any log for ERROR), within
    // the tolerance, and sending what `x` received: the serial, and the locator or the report.
    struct Candidate {
        std::uint32_t line = kNone;
        std::size_t distance = 0;
        std::int64_t gap = 0;
        bool Beats(const Candidate& other) const {
            return other.line == kNone ||
                   std::tie(distance, gap, line) < std::tie(other.distance, other.gap, other.line);
        }
    };
    bool SentWhatWasCopied(std::uint32_t q, std::uint32_t y, std::uint32_t yLog) const {
        const CopyCheck c = CheckCopy(q, y, yLog);
        return c.serial && (c.locator || c.report);
    }

    // Looks for the log whose QSO line `x` (of log `a`, copied `copied`) busted the call of.
    Candidate BustOf(std::uint32_t a, std::uint32_t x, std::string_view copied, bool error,
                     std::uint32_t copiedId) const {
        const std::uint32_t self = lines_[a].stationId;
        Candidate best;
        if (self == kNone) {
            return best;
        }
        const std::int64_t t = Corrected(x);
        const std::int64_t tolerance = rules_.toleranceMinutes;
        // The distance of log `log`'s call from the copy, past the limit when it cannot be.
        const auto distanceOf = [&](std::uint32_t log) -> std::size_t {
            const std::uint32_t other = lines_[log].stationId;
            if (log == a || other == kNone || other == copiedId || logOf_[other] != log) {
                return kBustedCallDistance + 1;
            }
            return error ? kBustedCallDistance
                         : EditDistance(copied, names_[other], kBustedCallDistance);
        };
        const auto consider = [&](const Entry& e, std::uint32_t log, std::size_t distance) {
            const std::int64_t gap = std::abs(Corrected(e.line) - t);
            if (gap > tolerance || partner_[e.line] != kNone) {
                return false;
            }
            const Candidate c{e.line, distance, gap};
            if (!c.Beats(best) || !SentWhatWasCopied(x, e.line, log)) {
                return false;
            }
            best = c;
            return true;
        };
        const auto begin = entries_.begin() + starts_[self];
        const auto end = entries_.begin() + starts_[self + 1];
        const auto first =
            std::lower_bound(begin, end, t + minOffset_ - tolerance,
                             [](const Entry& e, std::int64_t v) { return e.stamp < v; });
        const auto last =
            std::upper_bound(first, end, t + maxOffset_ + tolerance,
                             [](std::int64_t v, const Entry& e) { return v < e.stamp; });
        if (static_cast<std::size_t>(last - first) <= namingLogs_[self]) {
            for (auto e = first; e != last; ++e) {
                const std::uint32_t log = LogOfLine(e->line);
                const std::size_t distance = distanceOf(log);
                if (distance <= kBustedCallDistance) {
                    consider(*e, log, distance);
                }
            }
            return best;
        }
        // Many lines in the window: each log naming `a` once, its free lines nearest in time.
        const auto stop = byLog_.begin() + starts_[self + 1];
        for (auto run = byLog_.begin() + starts_[self]; run != stop;) {
            const std::uint32_t log = LogOfLine(run->line);
            const auto runEnd = std::partition_point(
                run, stop, [&](const Entry& e) { return e.line < firstLine_[log + 1]; });
            const auto from = static_cast<std::uint32_t>(run - byLog_.begin());
            const auto to = static_cast<std::uint32_t>(runEnd - byLog_.begin());
            run = runEnd;
            const std::size_t distance = distanceOf(log);
            if (distance > kBustedCallDistance ||
                (best.line != kNone && distance > best.distance)) {
                continue;
            }
            const std::int64_t own = t + offsets_[log]; // on that log's clock
            const auto near = static_cast<std::uint32_t>(
                std::lower_bound(byLog_.begin() + from, byLog_.begin() + to, own,
                                 [](const Entry& e, std::int64_t v) { return e.stamp < v; }) -
                byLog_.begin());
            for (std::uint32_t at = NextFree(near), tries = 0;
                 at < to && byLog_[at].stamp <= own + tolerance && tries < kCandidates;
                 at = NextFree(at + 1), ++tries) {
                consider(byLog_[at], log, distance);
            }
            // Backwards a minute at a time, the first free line of each.
            const auto minuteStart = [&](std::int64_t stamp) {
                return static_cast<std::uint32_t>(
                    std::lower_bound(byLog_.begin() + from, byLog_.begin() + to, stamp,
                                     [](const Entry& e, std::int64_t v) { return e.stamp < v; }) -
                    byLog_.begin());
            };
            for (std::uint32_t at = near > from ? PrevFree(near - 1) : kNone, tries = 0;
                 at != kNone && at >= from && byLog_[at].stamp >= own - tolerance &&
                 tries < kCandidates;
                 ++tries) {
                const std::uint32_t minute = minuteStart(byLog_[at].stamp);
                consider(byLog_[NextFree(minute)], log, distance);
                at = minute > from ? PrevFree(minute - 1) : kNone;
            }
        }
        return best;
    }

    // The logs whose station's call is within two edits of `call`: calls that share a text left
    // when up to two characters are dropped from each, then measured.
    std::vector<std::uint32_t> LogsNear(std::string_view call) const {
        if (!nearBuilt_) {
            nearBuilt_ = true;
            for (std::uint32_t log = 0; log < lines_.size(); ++log) {
                const std::uint32_t id = lines_[log].stationId;
                if (id != kNone && logOf_[id] == log) {
                    ForEachDrop(names_[id],
                                [&](std::uint64_t key) { nearIndex_.emplace_back(key, log); });
                }
            }
            std::sort(nearIndex_.begin(), nearIndex_.end());
            nearIndex_.erase(std::unique(nearIndex_.begin(), nearIndex_.end()), nearIndex_.end());
        }
        std::vector<std::uint32_t> logs;
        if (call.empty()) {
            return logs;
        }
        ForEachDrop(call, [&](std::uint64_t key) {
            for (auto it = std::lower_bound(nearIndex_.begin(), nearIndex_.end(),
                                            std::pair<std::uint64_t, std::uint32_t>{key, 0});
                 it != nearIndex_.end() && it->first == key; ++it) {
                logs.push_back(it->second);
            }
        });
        std::sort(logs.begin(), logs.end());
        logs.erase(std::unique(logs.begin(), logs.end()), logs.end());
        std::erase_if(logs, [&](std::uint32_t log) {
            return EditDistance(call, names_[lines_[log].stationId], kBustedCallDistance) >
                   kBustedCallDistance;
        });
        return logs;
    }
    template <typename F> static void ForEachDrop(std::string_view text, const F& f) {
        f(TextKey(text));
        std::string one, two;
        for (std::size_t i = 0; i < text.size(); ++i) {
            one.assign(text.substr(0, i)).append(text.substr(i + 1));
            f(TextKey(one));
            for (std::size_t j = i; j < one.size(); ++j) {
                two.assign(one.substr(0, j)).append(one.substr(j + 1));
                f(TextKey(two));
            }
        }
    }

    // Each side's call copied wrong: a free line of a log whose call is within two edits of the
    // one `x` copied, naming a call within two edits of `a`'s, at the same time, each side's
    // serial and locator or report agreeing.
    Candidate DoubleBustOf(std::uint32_t a, std::uint32_t x, std::string_view copied) const {
        Candidate best;
        const std::uint32_t self = lines_[a].stationId;
        if (self == kNone) {
            return best;
        }
        const std::int64_t t = Corrected(x);
        const std::int64_t tolerance = rules_.toleranceMinutes;
        for (const std::uint32_t log : LogsNear(copied)) {
            if (log == a) {
                continue;
            }
            const std::size_t near =
                EditDistance(copied, names_[lines_[log].stationId], kBustedCallDistance);
            const auto begin = open_.begin() + openStart_[log];
            const auto end = open_.begin() + openStart_[log + 1];
            for (auto it =
                     std::lower_bound(begin, end, t + offsets_[log] - tolerance,
                                      [](const Entry&e, std::int64_t v) { return e.stamp < v; });
                 it != end && it->stamp <= t + offsets_[log] + tolerance; ++it) {
                const std::uint32_t y = it->line;
                const std::uint32_t theirs = named_[y];
                if (partner_[y] != kNone || theirs == kNone || theirs == self ||
                    logOf_[theirs] != kNone) {
                    continue;
                }
                const std::size_t back =
                    EditDistance(names_[theirs], names_[self], kBustedCallDistance);
                if (back > kBustedCallDistance) {
                    continue;
                }
                // Neither call names the other: the serials and the locators, both ways, must
                // agree (a report alone is too often the same).
                const Candidate c{y, near + back, std::abs(Corrected(y) - t)};
                if (!c.Beats(best)) {
                    continue;
                }
                const CopyCheck one = CheckCopy(x, y, log);
                const CopyCheck two = CheckCopy(y, x, a);
                if (one.serial && one.locator && two.serial && two.locator) {
                    best = c;
                }
            }
        }
        return best;
    }

    // The busted calls, looked for once every log is classed, line after line in the group's
    // order: each QSO no log pairs, and each copy that is not a call, against the free lines
    // that name its log. Both lines of a bust are then paired: the other side's is judged on
    // its own copying, as a busted call costs only the station that copied it; when both
    // copied the other's call wrong, both are busted.
    void FindBusts(std::vector<StationResult>& stations) {
        nextFree_.resize(byLog_.size());
        prevFree_.resize(byLog_.size());
        for (std::uint32_t at = 0; at < byLog_.size(); ++at) {
            nextFree_[at] = at;
            prevFree_[at] = at + 1;
        }
        minOffset_ = offsets_.empty() ? 0 : *std::min_element(offsets_.begin(), offsets_.end());
        maxOffset_ = offsets_.empty() ? 0 : *std::max_element(offsets_.begin(), offsets_.end());
        // Each log's lines no log pairs, by time, for the double busts.
        openStart_.assign(1, 0);
        for (std::size_t a = 0; a < stations.size(); ++a) {
            for (std::uint32_t line = firstLine_[a]; line < firstLine_[a + 1]; ++line) {
                if (partner_[line] == kNone && judged_[line].verdict == Verdict::Unique) {
                    open_.push_back(Entry{stamps_[line], line});
                }
            }
            std::sort(open_.begin() + openStart_.back(), open_.end(),
                      [](const Entry& x, const Entry& y) {
                          return std::tie(x.stamp, x.line) < std::tie(y.stamp, y.line);
                      });
            openStart_.push_back(static_cast<std::uint32_t>(open_.size()));
        }

        // Whether line x looks for a bust: a QSO no log pairs, or a copy that is not a call.
        const auto looks = [&](std::size_t a, std::uint32_t k) {
            const std::uint32_t x = firstLine_[a] + k;
            const Verdict v = judged_[x].verdict;
            return partner_[x] == kNone &&
                   (StateOf(x) == LineState::BadCall || v == Verdict::NotInLog ||
                    v == Verdict::NoLogAccepted || v == Verdict::Unique);
        };
        // The bust of line x, and whether both sides busted the other's call.
        const auto search = [&](std::size_t a, std::uint32_t k) -> std::pair<Candidate, bool> {
            const std::uint32_t x = firstLine_[a] + k;
            const bool badCall = StateOf(x) == LineState::BadCall;
            const std::string_view call = badCall ? FieldOf(x, 3) : std::string_view{};
            const std::string copied = badCall ? Upper(call) : names_[named_[x]];
            const bool error = badCall && IsErrorCall(call);
            const Candidate found = BustOf(static_cast<std::uint32_t>(a), x, copied, error,
                                           badCall ? kNone : named_[x]);
            if (found.line == kNone && judged_[x].verdict == Verdict::Unique) {
                const Candidate doubled = DoubleBustOf(static_cast<std::uint32_t>(a), x, copied);
                return {doubled, doubled.line != kNone};
            }
            return {found, false};
        };
        // First each line's bust among the lines free before any is taken, side by side: the
        // free lines only become fewer, so a bust still free when its line's turn comes is the
        // one the search would find then, and only the others are looked for again.
        for (std::uint32_t at = 0; at < byLog_.size(); ++at) {
            NextFree(at);
            PrevFree(at);
        }
        LogsNear({});
        // The busts found, by stretch of logs, in line order: only the lines that looked and
        // found one (a few of the lines), not an entry for every line.
        struct Proposal {
            std::uint32_t line, bust;
            bool doubled;
        };
        const std::size_t stretches = StretchCount(stations.size(), 1);
        std::vector<std::vector<Proposal>> proposals(stretches);
        compress_ = false;
        ForEachStretch(
            stations.size(), stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
                for (std::size_t a = from; a < to; ++a) {
                    for (std::uint32_t k = 0; k < firstLine_[a + 1] - firstLine_[a]; ++k) {
                        if (looks(a, k)) {
                            const auto [found, doubled] = search(a, k);
                            if (found.line != kNone) {
                                proposals[i].push_back({firstLine_[a] + k, found.line, doubled});
                            }
                        }
                    }
                }
            });
        compress_ = true;

        for (const std::vector<Proposal>& stretch : proposals) {
            for (const Proposal& p : stretch) {
                const std::uint32_t x = p.line;
                const std::size_t a = LogOfLine(x);
                const std::uint32_t k = x - firstLine_[a];
                StationResult& station = stations[a];
                const ContestLog& log = Log(a);
                Judged& out = judged_[x];
                if (!looks(a, k)) {
                    continue; // paired meanwhile
                }
                std::uint32_t y = p.bust;
                bool doubled = p.doubled;
                if (partner_[y] != kNone) {
                    const auto [found, again] = search(a, k);
                    if (found.line == kNone) {
                        continue;
                    }
                    y = found.line;
                    doubled = again;
                }
                partner_[x] = y;
                partner_[y] = x;
                Take(x);
                Take(y);
                const std::uint32_t d = LogOfLine(y);
                const ContestLog& other = Log(d);
                out.verdict = Verdict::BustedCall;
                out.flags |= Judged::kOtherIsPartner;
                station.AddBust(k, Upper(FieldOf(x, 3)), other.call);
                // The other side, judged on its own copying of this log's line.
                Judged& theirs = judged_[y];
                const bool open = theirs.verdict == Verdict::NotInLog ||
                                  theirs.verdict == Verdict::NoLogAccepted ||
                                  theirs.verdict == Verdict::Unique;
                if (!open) {
                    continue;
                }
                theirs.flags |= Judged::kOtherIsPartner;
                if (doubled) {
                    theirs.verdict = Verdict::BustedCall;
                    stations[d].AddBust(y - firstLine_[d], Upper(FieldOf(y, 3)), log.call);
                } else {
                    Compare(y, x, CheckCopy(y, x, static_cast<std::uint32_t>(a)), theirs,
                            stations[d], y - firstLine_[d]);
                }
            }
        }
        for (StationResult& station : stations) {
            std::sort(station.busts.begin(), station.busts.end(),
                      [](const BustValues& x, const BustValues& y) { return x.qso < y.qso; });
        }
    }

    // The points and penalty of each QSO by its verdict, and the log's checked figures.
    void Total(std::size_t a, StationResult& result) const {
        const ContestLog& log = Log(a);
        const bool multiplied = rules_.multiplier != Multiplier::None;
        std::int64_t points = 0, penalties = 0, linePoints = 0;
        std::vector<std::uint64_t> multipliers, lineMultipliers;
        result.qsos.resize(log.QsoCount());
        std::size_t repeats = 0; // in repeated_[a]
        for (std::size_t k = 0; k < result.qsos.size(); ++k) {
            AdjudicatedQso& out = result.qsos[k];
            {
                const std::uint32_t line = firstLine_[a] + static_cast<std::uint32_t>(k);
                const Judged judged = judged_[line];
                out.verdict = judged.verdict;
                out.amount =
                    (judged.flags & Judged::kScores) != 0 ? Saturated(PointsOf(log, line)) : 0;
                if ((judged.flags & Judged::kOtherIsPartner) != 0) {
                    out.other = RefOf(partner_[line]);
                } else if ((judged.flags & Judged::kRepeats) != 0) {
                    out.other = Number(result.log, repeated_[a][repeats++]);
                }
            }
            const VerdictInfo& verdict = InfoOf(out.verdict);
            if (verdict.score == VerdictScore::NotCrossChecked) {
                out.amount = 0;
                continue;
            }
            const std::int64_t own = out.amount;
            linePoints += own;
            const bool counts =
                verdict.score == VerdictScore::Counts ||
                (verdict.score == VerdictScore::CountsIfUniquesDo && rules_.uniquesCount);
            if (verdict.score == VerdictScore::Penalized) {
                out.amount = Saturated(PenaltyOf(rules_.*verdict.penalty, own));
            } else if (!counts) {
                out.amount = 0;
            }
            if (multiplied) {
                const std::uint64_t key =
                    MultiplierOf(firstLine_[a] + static_cast<std::uint32_t>(k));
                if (key != 0) {
                    lineMultipliers.push_back(key);
                    if (counts) {
                        multipliers.push_back(key);
                    }
                }
            }
            if (out.verdict == Verdict::Confirmed && log.checked.station) {
                const std::uint32_t line = firstLine_[a] + static_cast<std::uint32_t>(k);
                const std::uint32_t code = values_[line].locator;
                const std::array<char, 6> text = LocatorOfCode(code);
                const auto there =
                    LocatorCentre(code < kEmptyLocator ? std::string_view(text.data(), text.size())
                                  : code == kEmptyLocator ? std::string_view{}
                                                          : FieldOf(line, 10));
                if (there) {
                    const double km = DistanceKm(*log.checked.station, *there);
                    if (result.odxKm < 0 || km > result.odxKm) {
                        result.odxQso = static_cast<std::uint32_t>(k);
                        result.odxKm = km;
                    }
                }
            }
            result.checkedQsos += counts ? 1 : 0;
            points += out.Points();
            penalties += out.Penalty();
        }

        if (rules_.ownSquareCounts && rules_.multiplier == Multiplier::Squares) {
            if (const auto cell = SquareCell(log.checked.locator)) {
                const auto own = static_cast<std::uint64_t>((*cell)[0] * 180 + (*cell)[1] + 1);
                multipliers.push_back(own);
                lineMultipliers.push_back(own);
            }
        }
        const auto distinct = [](std::vector<std::uint64_t>& keys) {
            std::sort(keys.begin(), keys.end());
            return static_cast<std::int64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
        };
        result.multipliers = multiplied ? distinct(multipliers) : 0;
        const std::int64_t lineFactor = multiplied ? distinct(lineMultipliers) : 1;
        result.checkedScore =
            std::max<std::int64_t>(0, (points - penalties) * (multiplied ? result.multipliers : 1));

        const auto claimed = [](const CheckedClaim& claim) {
            return Digits(claim.claimed).value_or(0);
        };
        result.claimedQsos = claimed(log.checked.qsos);
        result.claimedScore = claimed(log.checked.total);
        if (result.claimedScore == 0) {
            result.claimedScore = claimed(log.checked.points);
        }
        const std::int64_t base =
            result.claimedScore != 0 ? result.claimedScore : linePoints * lineFactor;
        if (base > 0) {
            const double lost =
                100.0 * static_cast<double>(base - result.checkedScore) / static_cast<double>(base);
            result.lostPercent = std::round(lost * 100.0) / 100.0;
        }
    }

    // The multiplier a QSO would bring: its square or its country, as a nonzero key; 0 for none.
    std::uint64_t MultiplierOf(std::uint32_t line) const {
        switch (rules_.multiplier) {
        case Multiplier::None:
            return 0;
        case Multiplier::Squares: {
            const std::uint32_t code = values_[line].locator;
            const std::array<char, 6> text = LocatorOfCode(code);
            const auto cell = SquareCell(code < kEmptyLocator    ? std::string_view(text.data(), 6)
                                         : code == kEmptyLocator ? std::string_view{}
                                                                 : FieldOf(line, 10));
            return cell ? static_cast<std::uint64_t>((*cell)[0] * 180 + (*cell)[1] + 1) : 0;
        }
        case Multiplier::Countries:
            return countries_.empty() ? 0 : countries_[line];
        }
        return 0;
    }

    // The country of a call as a multiplier's key, 0 for none (countries_ is made only when the
    // rules multiply by countries and a country table is given).
    std::uint32_t CountryKey(std::string_view call) const {
        const auto country = references_->countries.Find(ReadCall(call));
        return country ? *country + 1 : 0;
    }

    // The points of line `line` of `log` by its locator.
    std::int64_t PointsOf(const ContestLog& log, std::uint32_t line) const {
        const std::uint32_t code = values_[line].locator;
        if (code < kEmptyLocator) {
            const std::array<char, 6> text = LocatorOfCode(code);
            return scorer_.Points(log, std::string_view(text.data(), text.size()));
        }
        return scorer_.Points(log, code == kEmptyLocator ? std::string_view{} : FieldOf(line, 10));
    }

    // Ranked by section (the rules' order, else by name), then by checked score; checklogs last.
    void Rank(std::vector<StationResult>& stations) const {
        const auto sectionRank = [&](const ContestLog& log) {
            const auto at = std::find(rules_.sections.begin(), rules_.sections.end(), log.section);
            return static_cast<std::size_t>(at - rules_.sections.begin());
        };
        std::stable_sort(stations.begin(), stations.end(),
                         [&](const StationResult& x, const StationResult& y) {
                             const ContestLog& lx = input_.logs[x.log];
                             const ContestLog& ly = input_.logs[y.log];
                             if (lx.checklog != ly.checklog) {
                                 return ly.checklog;
                             }
                             if (!lx.checklog) {
                                 const auto rx = sectionRank(lx), ry = sectionRank(ly);
                                 if (rx != ry) {
                                     return rx < ry;
                                 }
                                 if (lx.section != ly.section) {
                                     return lx.section < ly.section;
                                 }
                                 if (x.checkedScore != y.checkedScore) {
                                     return x.checkedScore > y.checkedScore;
                                 }
                             }
                             return std::tie(lx.call, lx.path) < std::tie(ly.call, ly.path);
                         });
        std::size_t first = 0; // where the section of station i starts
        for (std::size_t i = 0; i < stations.size(); ++i) {
            const ContestLog& log = input_.logs[stations[i].log];
            if (log.checklog) {
                continue;
            }
            const bool sameSection = i > 0 && !input_.logs[stations[i - 1].log].checklog &&
                                     input_.logs[stations[i - 1].log].section == log.section;
            if (!sameSection) {
                first = i;
                stations[i].position = 1;
            } else if (stations[i].checkedScore == stations[i - 1].checkedScore) {
                stations[i].position = stations[i - 1].position; // a tie shares its place
            } else {
                stations[i].position = i - first + 1;
            }
        }
    }

    const ContestInput& input_;
    const BandGroup& group_;
    const ContestRules& rules_;
    const CheckReferences* references_;
    Scorer scorer_;
    const std::vector<std::size_t>& firstQso_;
    const BandRule* bandRule_ = nullptr;
    std::optional<std::int64_t> dayStart_;

    // A QSO line of a log: each of the candidates nearest in time a pairing or a bust weighs.
    static constexpr int kCandidates = 4;
    // The clock offsets: QSOs paired within this many minutes beyond the tolerance, and at
    // least this many of a log's for its clock to be set.
    static constexpr std::int32_t kOffsetWindow = 60;
    static constexpr std::size_t kOffsetQsos = 5;
    static constexpr std::uint8_t kStateMask = 0x7F;
    static constexpr std::uint8_t kIncompleteBit = 0x80;

    std::vector<LogLines> lines_;          // by log of the group
    std::vector<std::uint32_t> firstLine_; // by log of the group: its first line's number
    static constexpr unsigned kBucketShift = 8;
    std::vector<std::uint32_t> bucketLog_;   // by line >> kBucketShift: the log of its first line
    std::vector<std::int32_t> stamps_;       // by line: minutes from 2000, kNoStamp
    std::vector<std::uint8_t> states_;       // by line: its LineState, kIncompleteBit
    std::vector<LineValues> values_;         // by line: what it sent and received
    std::vector<std::uint64_t> keys_;        // by line: the named station's key, until its id
    std::vector<std::uint32_t> ownLocators_; // by log: its LocatorCode
    std::vector<Judged> judged_;             // by line, until Total
    std::vector<std::vector<std::uint32_t>> repeated_; // by log: the QSOs its duplicates repeat
    std::vector<std::uint32_t> countries_;  // by line: its call's country key, for that multiplier
    std::vector<std::uint32_t> named_;      // by line: the station it names, kNone
    std::vector<std::uint32_t> partner_;    // by line: the line paired with it, kNone
    std::vector<std::uint8_t> copied_;      // by line paired: its CopyCheck of its partner
    std::vector<PairLine> pairLines_;       // until the lines are paired
    std::vector<std::uint32_t> pairStart_;  // by log: its bucket's start in pairLines_
    std::vector<std::int32_t> offsets_;     // by log: its clock less its partners'
    U64HashMap<std::uint32_t> ids_;         // by station key: its id
    std::vector<std::string> names_;        // by station id
    std::vector<std::uint32_t> logOf_;      // by station id: its log in the group, or kNone
    std::vector<std::uint32_t> namingLogs_; // by station id: the logs naming it
    std::vector<std::uint32_t> starts_;     // by station id: its entries' start
    // By named station, then by log, then by time: every line naming a station until the lines
    // are paired, then only the free lines naming a station with a log (KeepFreeLines); and
    // those free lines by named station, then by time, made only then.
    std::vector<Entry> entries_;
    std::vector<Entry> byLog_;
    // The search for busts, on one thread.
    mutable std::vector<std::uint32_t> nextFree_, prevFree_; // over byLog_
    mutable std::vector<std::pair<std::uint64_t, std::uint32_t>> nearIndex_;
    mutable std::vector<Entry> open_;
    mutable std::vector<std::uint32_t> openStart_;
    mutable std::int32_t minOffset_ = 0, maxOffset_ = 0;
    bool compress_ = true; // the free places' paths shortened as they are walked
    mutable bool nearBuilt_ = false;
};

std::string TwoDigits(std::int32_t n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// "Bande 145 MHz du 02/05/2026 : 80 lignes de QSO sur 100 hors de la période …".
std::string OutOfPeriodWarning(const BandGroup& group, const ContestRules& rules,
                               std::size_t outside, std::size_t lines) {
    std::string text = "Bande " + group.band;
    if (group.date.size() == 8) {
        text += " du " + group.date.substr(6, 2) + "/" + group.date.substr(4, 2) + "/" +
                group.date.substr(0, 4);
    }
    text += "\u00a0: " + std::to_string(outside) + (outside == 1 ? " ligne" : " lignes") +
            " de QSO sur " + std::to_string(lines) + " hors de la période des règles «\u00a0" +
            rules.name + "\u00a0»";
    if (const BandRule* band = rules.Band(group.band)) {
        const std::int32_t start = band->startMinute, length = band->durationMinutes;
        text += " (début " + TwoDigits(start / 60 % 24) + ":" + TwoDigits(start % 60) +
                " UTC, durée " + std::to_string(length / 60) + ":" + TwoDigits(length % 60) +
                (rules.endMinuteInside ? ", dernière minute comprise" : "") + ")";
    }
    return text + "\u00a0: ces règles sont-elles celles de ce concours\u00a0?";
}

} // namespace

std::string_view StationResult::CopiedOf(std::size_t qso) const {
    const auto at = std::lower_bound(busts.begin(), busts.end(), qso,
                                     [](const BustValues& b, std::size_t k) { return b.qso < k; });
    return at != busts.end() && at->qso == qso
               ? std::string_view(bustText).substr(at->at, at->copiedSize)
               : std::string_view{};
}

std::string_view StationResult::ExpectedOf(std::size_t qso) const {
    const auto at = std::lower_bound(busts.begin(), busts.end(), qso,
                                     [](const BustValues& b, std::size_t k) { return b.qso < k; });
    return at != busts.end() && at->qso == qso
               ? std::string_view(bustText).substr(at->at + at->copiedSize, at->expectedSize)
               : std::string_view{};
}

void StationResult::AddBust(std::size_t qso, std::string_view copied, std::string_view expected) {
    busts.push_back(BustValues{
        static_cast<std::uint32_t>(qso), static_cast<std::uint32_t>(bustText.size()),
        static_cast<std::uint32_t>(copied.size()), static_cast<std::uint32_t>(expected.size())});
    bustText.append(copied).append(expected);
}

std::optional<QsoRef> ContestResult::OtherOf(const AdjudicatedQso& qso) const {
    if (qso.other == AdjudicatedQso::kNoOther || firstQso.empty()) {
        return std::nullopt;
    }
    const auto after = std::upper_bound(firstQso.begin(), firstQso.end(), qso.other);
    const auto log = static_cast<std::size_t>(after - firstQso.begin()) - 1;
    return QsoRef{log, qso.other - firstQso[log]};
}

ContestResult Adjudicate(const ContestInput& input, const ContestRules& rules,
                         const CheckReferences* references) {
    ContestResult result;
    result.firstQso.reserve(input.logs.size() + 1);
    result.firstQso.push_back(0);
    for (const ContestLog& log : input.logs) {
        result.firstQso.push_back(result.firstQso.back() + log.QsoCount());
    }
    if (result.firstQso.back() >= AdjudicatedQso::kNoOther) {
        throw std::length_error("concours trop grand : plus de 4 milliards de lignes de QSO");
    }
    result.bands.reserve(input.groups.size());
    ReleaseFreedMemory(); // what reading the logs left
    for (std::size_t g = 0; g < input.groups.size(); ++g) {
        GroupJudge judge(input, input.groups[g], rules, references, result.firstQso);
        result.bands.push_back(judge.Run(g));
        ContestStatistics band;
        for (const StationResult& station : result.bands.back().stations) {
            ++band.logs;
            band.checklogs += input.logs[station.log].checklog ? 1U : 0U;
            for (const AdjudicatedQso& qso : station.qsos) {
                Tally(band, qso.verdict);
            }
        }
        Add(result.statistics, band);
        result.perBand.push_back(band);
        const std::size_t outside = band.Count(Verdict::OutOfPeriod);
        if (2 * outside > band.qsos) {
            result.warnings.push_back(
                OutOfPeriodWarning(input.groups[g], rules, outside, band.qsos));
        }
    }
    return result;
}

ContestResult Adjudicate(const ContestInput& input, const ContestRules& rules) {
    return Adjudicate(input, rules,
                      rules.multiplier == Multiplier::Countries ? &DefaultCheckReferences()
                                                                : nullptr);
}

} // namespace torvix

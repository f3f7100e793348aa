// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check of a contest band by band: every QSO line indexed by the call it names, each QSO
// of each log looked up in the other station's log by binary search on time, classed, scored by
// the rules, and the stations ranked per section.
#include "contest/Adjudication.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>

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

// The line checks a QSO passes before the cross-check, by the verdict it gets when it fails one.
enum class LineState : std::uint8_t { Fit, Invalid, OutOfPeriod, ModeNotAllowed };

// A QSO line as indexed (under the station it names): when, and which line of the group it is.
struct Entry {
    std::int32_t stamp = 0; // minutes from 2000-01-01 00:00 UTC
    std::uint32_t line = 0; // the group's logs' QSO lines numbered one log after the other
};

// What a QSO line says was sent, packed for a quick comparison: the serial's value (kTextSerial
// when it is not up to nine digits, kNoSerial when empty) and the report's characters in upper
// case (kTextReport past four).
struct Sent {
    std::int32_t serial = 0;
    std::uint32_t report = 0;
};
constexpr std::int32_t kTextSerial = -1;
constexpr std::int32_t kNoSerial = -2;
constexpr std::uint32_t kTextReport = std::numeric_limits<std::uint32_t>::max();

std::int32_t PackSerial(std::string_view serial) {
    if (serial.empty()) {
        return kNoSerial;
    }
    const auto value = Digits(serial, 9);
    return value ? static_cast<std::int32_t>(*value) : kTextSerial;
}

std::uint32_t PackReport(std::string_view report) {
    if (report.size() > 4) {
        return kTextReport;
    }
    std::uint32_t packed = 0;
    for (const char c : report) {
        packed = packed << 8 | static_cast<unsigned char>(ToUpperAscii(c));
    }
    return packed;
}

// What the adjudication reads of a QSO line. A line is read again each time it is needed rather
// than kept, so that a contest being judged holds little more than its logs.
struct LineFacts {
    TrimmedQso q;
    std::int32_t stamp = 0;
    std::uint64_t key = 0; // the named station's key; 0 when the call is unusable
    LineState state = LineState::Fit;
};

// What the adjudication keeps of one log: the stations its lines name, only while the index is
// built.
struct LogLines {
    std::vector<std::uint64_t> keys; // until each station has its id
    std::vector<std::uint32_t> ids;  // then the named station's id, kNone with key 0
    std::uint64_t stationKey = 0;
    std::uint32_t stationId = kNone;
};

// The station a call names, as the rules see it: the base call when /P and /M (and a portable
// prefix) are the same station, else the whole call; upper case either way.
std::string StationText(std::string_view call, bool portableIsSameStation) {
    CallParts parts = ReadCall(call);
    if (!parts.plausible) {
        return parts.whole;
    }
    return portableIsSameStation ? std::move(parts.base) : std::move(parts.whole);
}

std::string Upper(std::string_view text) {
    std::string out(TrimBlanks(text));
    for (char& c : out) {
        c = ToUpperAscii(c);
    }
    return out;
}

// The minutes from 2000 of a QSO's date (YYMMDD in the century given) and time, or kNoStamp.
std::int32_t StampOf(std::string_view yymmdd, std::string_view hhmm, int century) {
    if (yymmdd.size() != 6 || !Digits(yymmdd)) {
        return kNoStamp;
    }
    std::array<char, 8> text{};
    text[0] = static_cast<char>('0' + century / 10 % 10);
    text[1] = static_cast<char>('0' + century % 10);
    std::copy(yymmdd.begin(), yymmdd.end(), text.begin() + 2);
    const auto day = CalendarDay({text.data(), text.size()});
    const auto minutes = MinutesOfDay(hhmm);
    if (!day || !minutes) {
        return kNoStamp;
    }
    return static_cast<std::int32_t>(DaysFrom2000(*day) * 1440 + *minutes);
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

// A four-character square as grid coordinates: 2° of longitude and 1° of latitude each.
std::optional<std::array<int, 2>> SquareCell(std::string_view locator) {
    if (locator.size() < 4) {
        return std::nullopt;
    }
    const char lonField = ToUpperAscii(locator[0]);
    const char latField = ToUpperAscii(locator[1]);
    if (lonField < 'A' || lonField > 'R' || latField < 'A' || latField > 'R' ||
        !IsDigit(locator[2]) || !IsDigit(locator[3])) {
        return std::nullopt;
    }
    return std::array<int, 2>{(lonField - 'A') * 10 + (locator[2] - '0'),
                              (latField - 'A') * 10 + (locator[3] - '0')};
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
        const std::size_t threads = StretchCount(logs, 1);
        ForEachStretch(logs, threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                ReadLines(a);
            }
        });
        Intern();
        BuildIndex(threads);

        BandResult band;
        band.group = groupIndex;
        band.stations.resize(logs);
        ForEachStretch(logs, threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                band.stations[a] = Judge(a);
            }
        });
        ClearBustsOfOthers(band.stations);
        ForEachStretch(logs, threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t a = from; a < to; ++a) {
                Total(a, band.stations[a]);
            }
        });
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

    // Line k of log a as the cross-check reads it: when, the station named, the line checks.
    LineFacts Facts(std::size_t a, std::size_t k) const {
        const ContestLog& log = Log(a);
        LineFacts f{TrimQsoLine(log.QsoText(k))};
        const TrimmedQso& q = f.q;
        const std::int32_t stamp = StampOf(q.Field(1), q.Field(2), CenturyOf(log));
        const std::string_view call = q.Field(3);
        const bool error = IsErrorCall(call);
        std::uint64_t key = 0;
        bool plausible = false;
        if (!error) {
            CallParts parts = ReadCall(call);
            plausible = parts.plausible;
            if (plausible) {
                key = TextKey(rules_.portableIsSameStation ? parts.base : parts.whole);
            }
        }
        LineState state = LineState::Fit;
        if (stamp == kNoStamp || !plausible || !IsValidLocator6(q.Field(10)) || !CallCounts(call) ||
            (!rules_.incompleteQsosCount && (q.Field(7).empty() || q.Field(8).empty()))) {
            state = LineState::Invalid;
        } else if (!InPeriod(stamp)) {
            state = LineState::OutOfPeriod;
        } else if (!rules_.modes.empty() &&
                   std::find(rules_.modes.begin(), rules_.modes.end(),
                             static_cast<std::int32_t>(Digits(q.Field(4), 2).value_or(0))) ==
                       rules_.modes.end()) {
            state = LineState::ModeNotAllowed;
        }
        f.stamp = stamp;
        f.key = stamp == kNoStamp ? 0 : key;
        f.state = state;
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

    std::int32_t StampOfLine(std::size_t a, std::size_t k) const {
        const TrimmedQso q = TrimQsoLine(Log(a).QsoText(k));
        return StampOf(q.Field(1), q.Field(2), CenturyOf(Log(a)));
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

    void ReadLines(std::size_t a) {
        const ContestLog& log = Log(a);
        LogLines& out = lines_[a];
        out.keys.resize(log.QsoCount());
        for (std::size_t k = 0; k < out.keys.size(); ++k) {
            out.keys[k] = Facts(a, k).key;
        }
        const std::string station = StationText(log.call, rules_.portableIsSameStation);
        out.stationKey = station.empty() ? 0 : TextKey(station);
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

    // Gives each station named or logging an id, in the order the logs name them.
    void Intern() {
        const auto intern = [&](std::uint64_t key, const auto& name) {
            auto [id, fresh] = ids_.Insert(key);
            if (fresh) {
                *id = static_cast<std::uint32_t>(names_.size());
                names_.push_back(name());
            }
            return *id;
        };
        for (std::size_t a = 0; a < lines_.size(); ++a) {
            LogLines& lines = lines_[a];
            const ContestLog& log = Log(a);
            if (lines.stationKey != 0) {
                lines.stationId = intern(lines.stationKey, [&] {
                    return StationText(log.call, rules_.portableIsSameStation);
                });
            }
            lines.ids.assign(lines.keys.size(), kNone);
            for (std::size_t k = 0; k < lines.keys.size(); ++k) {
                if (lines.keys[k] != 0) {
                    lines.ids[k] = intern(lines.keys[k], [&] {
                        const TrimmedQso q = TrimQsoLine(log.QsoText(k));
                        return StationText(q.Field(3), rules_.portableIsSameStation);
                    });
                }
            }
            lines.keys = std::vector<std::uint64_t>(); // ({} would keep the storage)
        }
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
        std::size_t named = 0;
        for (const LogLines& log : lines_) {
            named += log.ids.size();
        }
        const std::size_t stretches = std::clamp<std::size_t>(
            std::min(lines_.size(), 4 * named / std::max<std::size_t>(1, names_.size())), 1,
            threads);
        std::vector<std::vector<std::uint32_t>> next(stretches);
        ForEachStretch(lines_.size(), stretches,
                       [&](std::size_t s, std::size_t from, std::size_t to) {
                           next[s].assign(names_.size(), 0);
                           for (std::size_t a = from; a < to; ++a) {
                               for (const std::uint32_t id : lines_[a].ids) {
                                   if (id != kNone) {
                                       ++next[s][id];
                                   }
                               }
                           }
                       });
        offsets_.assign(names_.size() + 1, 0);
        for (std::size_t id = 0; id < names_.size(); ++id) {
            std::uint32_t at = offsets_[id];
            for (std::size_t s = 0; s < stretches; ++s) {
                const std::uint32_t count = next[s][id];
                next[s][id] = at;
                at += count;
            }
            offsets_[id + 1] = at;
        }
        entries_.resize(offsets_.back());
        ForEachStretch(
            lines_.size(), stretches, [&](std::size_t s, std::size_t from, std::size_t to) {
                std::vector<std::uint32_t>& at = next[s];
                for (std::size_t a = from; a < to; ++a) {
                    LogLines& lines = lines_[a];
                    for (std::size_t k = 0; k < lines.ids.size(); ++k) {
                        const std::uint32_t id = lines.ids[k];
                        if (id != kNone) {
                            entries_[at[id]++] = Entry{
                                StampOfLine(a, k), firstLine_[a] + static_cast<std::uint32_t>(k)};
                        }
                    }
                    lines.ids = std::vector<std::uint32_t>();
                }
            });
        // In log order now: count the logs naming each station, keep that order with each log's
        // lines by time (byLog_), then sort each station's by time.
        byLog_ = entries_;
        namingLogs_.assign(names_.size(), 0);
        const auto byTime = [](const Entry& x, const Entry& y) {
            return std::tie(x.stamp, x.line) < std::tie(y.stamp, y.line);
        };
        ForEachStretch(names_.size(), threads, [&](std::size_t, std::size_t from, std::size_t to) {
            for (std::size_t id = from; id < to; ++id) {
                const auto begin = byLog_.begin() + offsets_[id];
                const auto end = byLog_.begin() + offsets_[id + 1];
                for (auto run = begin; run != end;) {
                    ++namingLogs_[id];
                    const std::uint32_t runEnd = firstLine_[LogOfLine(run->line) + 1];
                    const auto stop =
                        std::find_if(run, end, [&](const Entry& e) { return e.line >= runEnd; });
                    std::sort(run, stop, byTime);
                    run = stop;
                }
                std::sort(entries_.begin() + offsets_[id], entries_.begin() + offsets_[id + 1],
                          byTime);
            }
        });
    }

    // The QSO lines naming `called` within the tolerance around `stamp`, of every log, by time.
    std::span<const Entry> Window(std::uint32_t called, std::int32_t stamp) const {
        const auto begin = entries_.begin() + offsets_[called];
        const auto end = entries_.begin() + offsets_[called + 1];
        const std::int64_t tolerance = rules_.toleranceMinutes;
        const auto first =
            std::lower_bound(begin, end, stamp - tolerance,
                             [](const Entry& e, std::int64_t t) { return e.stamp < t; });
        const auto last =
            std::upper_bound(first, end, stamp + tolerance,
                             [](std::int64_t t, const Entry& e) { return t < e.stamp; });
        return {std::to_address(first), std::to_address(last)};
    }

    // The lines of log `b` naming `called`, by time.
    std::span<const Entry> RunOf(std::uint32_t called, std::uint32_t b) const {
        const auto begin = byLog_.begin() + offsets_[called];
        const auto end = byLog_.begin() + offsets_[called + 1];
        const std::uint32_t from = firstLine_[b], to = firstLine_[b + 1];
        const auto first =
            std::partition_point(begin, end, [&](const Entry& e) { return e.line < from; });
        const auto last =
            std::partition_point(first, end, [&](const Entry& e) { return e.line < to; });
        return SpanOf(first, last);
    }

    // In a run by time: the first entry at or after `t`, and the first after `t`.
    static std::span<const Entry>::iterator AtOrAfter(std::span<const Entry> run, std::int64_t t) {
        return std::lower_bound(run.begin(), run.end(), t,
                                [](const Entry& e, std::int64_t x) { return e.stamp < x; });
    }
    static std::span<const Entry>::iterator After(std::span<const Entry> run, std::int64_t t) {
        return std::upper_bound(run.begin(), run.end(), t,
                                [](std::int64_t x, const Entry& e) { return x < e.stamp; });
    }

    // Of a line at or after `stamp` and one before it, the nearer; the earlier when as near.
    static const Entry* Nearer(const Entry* later, const Entry* earlier, std::int32_t stamp) {
        if (later == nullptr || earlier == nullptr) {
            return later != nullptr ? later : earlier;
        }
        return std::int64_t{later->stamp} - stamp < std::int64_t{stamp} - earlier->stamp ? later
                                                                                         : earlier;
    }

    // The QSO of log `b` naming `called` nearest in time to `stamp` within the tolerance (the
    // earlier when two are as near, the first line of its minute).
    const Entry* Find(std::uint32_t b, std::uint32_t called, std::int32_t stamp) const {
        const std::span<const Entry> run = RunOf(called, b);
        const std::int64_t tolerance = rules_.toleranceMinutes;
        const auto at = AtOrAfter(run, stamp);
        const Entry* later = at != run.end() && at->stamp <= stamp + tolerance ? &*at : nullptr;
        const Entry* earlier = nullptr;
        if (at != run.begin() && std::prev(at)->stamp >= stamp - tolerance) {
            earlier = &*AtOrAfter(run, std::prev(at)->stamp);
        }
        return Nearer(later, earlier, stamp);
    }

    // The line of `run` (log `other`'s lines naming `a`, by time) nearest to `stamp` within the
    // tolerance that no line of `a` naming `otherId` pairs already. A stretch of paired lines
    // is passed over at once: each step moves past a line of `a` and a tolerance, so that the
    // walk takes a few steps however many lines share a minute.
    const Entry* NearestUnpaired(std::span<const Entry> run, std::uint32_t a, std::uint32_t otherId,
                                 std::int32_t stamp) const {
        const std::span<const Entry> own = RunOf(otherId, a);
        const std::int64_t tolerance = rules_.toleranceMinutes;
        const Entry* later = nullptr;
        for (auto at = AtOrAfter(run, stamp); at != run.end() && at->stamp <= stamp + tolerance;) {
            const auto pairing = After(own, at->stamp + tolerance); // past the last that could
            if (pairing == own.begin() || std::prev(pairing)->stamp < at->stamp - tolerance) {
                later = &*at;
                break;
            }
            at = After(run, std::prev(pairing)->stamp + tolerance);
        }
        const Entry* earlier = nullptr;
        for (auto below = AtOrAfter(run, stamp);
             below != run.begin() && std::prev(below)->stamp >= stamp - tolerance;) {
            const std::int64_t t = std::prev(below)->stamp;
            const auto pairing = AtOrAfter(own, t - tolerance); // the first that could
            if (pairing == own.end() || pairing->stamp > t + tolerance) {
                earlier = &*AtOrAfter(run, t);
                break;
            }
            below = AtOrAfter(run, pairing->stamp - tolerance);
        }
        return Nearer(later, earlier, stamp);
    }

    // Whether a busted call's candidate `e` at `distance` edits beats `best` at `bestDistance`:
    // fewer edits, then nearer in time, then the earlier line.
    static bool Beats(const Entry& e, std::size_t distance, const Entry* best,
                      std::size_t bestDistance, std::int32_t stamp) {
        if (best == nullptr || distance != bestDistance) {
            return best == nullptr || distance < bestDistance;
        }
        const auto gap = [&](const Entry& x) { return std::abs(std::int64_t{x.stamp} - stamp); };
        return std::tuple(gap(e), e.stamp, e.line) <
               std::tuple(gap(*best), best->stamp, best->line);
    }

    // The QSO a station's log holds with `a` at about `stamp`, under a call near the one `a`
    // copied (`copied`, the id of the station it names), that `a` logged under no other call.
    // The lines naming `a` within the tolerance are walked one by one when they are fewer than
    // the logs naming `a`; else each of those logs is tested once, its lines by binary search,
    // so that no input makes a lookup read a line more than a few times.
    const Entry* BustedCallMatch(std::uint32_t a, std::uint32_t copied, std::int32_t stamp) const {
        const std::uint32_t self = lines_[a].stationId;
        if (self == kNone) {
            return nullptr;
        }
        const Entry* best = nullptr;
        std::size_t bestDistance = kBustedCallDistance + 1;
        // The station of log `log` when it may be the one `a` worked, and its distance in edits.
        const auto candidate = [&](std::uint32_t log) -> std::pair<std::uint32_t, std::size_t> {
            const std::uint32_t other = lines_[log].stationId;
            if (log == a || other == kNone || other == copied || logOf_[other] != log) {
                return {kNone, 0};
            }
            const std::size_t distance =
                EditDistance(names_[copied], names_[other], kBustedCallDistance);
            return {distance > kBustedCallDistance ? kNone : other, distance};
        };
        const std::span<const Entry> window = Window(self, stamp);
        if (window.size() <= namingLogs_[self]) {
            for (const Entry& e : window) {
                const auto [other, distance] = candidate(LogOfLine(e.line));
                if (other == kNone || !Beats(e, distance, best, bestDistance, stamp)) {
                    continue;
                }
                if (Find(a, other, e.stamp) != nullptr) {
                    continue; // that QSO is paired with a QSO of `a` already
                }
                best = &e;
                bestDistance = distance;
            }
            return best;
        }
        const auto end = byLog_.begin() + offsets_[self + 1];
        for (auto run = byLog_.begin() + offsets_[self]; run != end;) {
            const std::uint32_t log = LogOfLine(run->line);
            const auto runEnd = std::partition_point(
                run, end, [&](const Entry& e) { return e.line < firstLine_[log + 1]; });
            const std::span<const Entry> lines = SpanOf(run, runEnd);
            run = runEnd;
            const auto [other, distance] = candidate(log);
            if (other == kNone || distance > bestDistance) {
                continue;
            }
            const Entry* e = NearestUnpaired(lines, a, other, stamp);
            if (e != nullptr && Beats(*e, distance, best, bestDistance, stamp)) {
                best = e;
                bestDistance = distance;
            }
        }
        return best;
    }

    std::uint32_t RefOf(const Entry& e) const {
        const std::uint32_t log = LogOfLine(e.line);
        return Number(group_.logs[log], e.line - firstLine_[log]);
    }

    std::uint32_t Number(std::size_t log, std::size_t qso) const {
        return static_cast<std::uint32_t>(firstQso_[log] + qso);
    }

    // The log of the group and the QSO a contest-wide QSO number names.
    std::pair<std::uint32_t, std::uint32_t>
    LocalOf(std::uint32_t number, const std::vector<std::uint32_t>& localOf) const {
        const auto after = std::upper_bound(firstQso_.begin(), firstQso_.end(), number);
        const auto log = static_cast<std::size_t>(after - firstQso_.begin()) - 1;
        return {localOf[log], static_cast<std::uint32_t>(number - firstQso_[log])};
    }

    // Classes every QSO of log `a`. A QSO that passes the line checks and is no duplicate holds
    // its own points in `points` until Total scores the log.
    StationResult Judge(std::size_t a) const {
        const ContestLog& log = Log(a);
        const std::uint32_t self = lines_[a].stationId;
        StationResult result;
        result.log = group_.logs[a];
        result.qsos.resize(log.QsoCount());

        struct Worked {
            std::int32_t stamp = 0; // of the last QSO with the station that counted as new
            std::uint32_t qso = 0;
        };
        U64HashMap<Worked> worked;
        for (std::size_t k = 0; k < result.qsos.size(); ++k) {
            AdjudicatedQso& out = result.qsos[k];
            const LineFacts f = Facts(a, k);
            switch (f.state) {
            case LineState::Invalid:
                out.verdict = Verdict::Invalid;
                continue;
            case LineState::OutOfPeriod:
                out.verdict = Verdict::OutOfPeriod;
                continue;
            case LineState::ModeNotAllowed:
                out.verdict = Verdict::ModeNotAllowed;
                continue;
            case LineState::Fit:
                break;
            }
            const std::uint32_t called = IdOf(f.key);
            const std::int32_t stamp = f.stamp;
            if (called == self) {
                out.verdict = Verdict::Invalid; // a QSO with itself
                continue;
            }
            // Duplicates: the same station worked before on the band, by the rules.
            auto [w, fresh] = worked.Insert(std::uint64_t{called} + 1);
            if (!fresh && (!rules_.duplicateAfterMinutes ||
                           stamp - w->stamp < *rules_.duplicateAfterMinutes)) {
                out.verdict = Verdict::Duplicate;
                out.other = Number(result.log, w->qso);
                continue;
            }
            *w = Worked{stamp, static_cast<std::uint32_t>(k)};

            out.amount = Saturated(scorer_.Points(log, f.q.Field(10))); // until Total
            if (!rules_.crossCheck) {
                out.verdict = Verdict::Confirmed; // taken as written
                continue;
            }
            Classify(a, k, f, out, result.busts);
        }
        return result;
    }

    // A busted call costs only the station that copied it: the other station's QSO, found not in
    // log as its call is nowhere in the copier's log, is judged on its own copying against what
    // the copier sent. Run once every log is classed, in the group's order.
    void ClearBustsOfOthers(std::vector<StationResult>& stations) const {
        std::vector<std::uint32_t> localOf(input_.logs.size(), kNone);
        for (std::size_t a = 0; a < group_.logs.size(); ++a) {
            localOf[group_.logs[a]] = static_cast<std::uint32_t>(a);
        }
        std::vector<std::vector<std::uint32_t>> busts(stations.size()); // by log, its busted calls
        ForEachStretch(stations.size(), StretchCount(stations.size(), 1),
                       [&](std::size_t, std::size_t from, std::size_t to) {
                           for (std::size_t a = from; a < to; ++a) {
                               const auto& qsos = stations[a].qsos;
                               for (std::size_t k = 0; k < qsos.size(); ++k) {
                                   if (qsos[k].verdict == Verdict::BustedCall &&
                                       qsos[k].other != AdjudicatedQso::kNoOther) {
                                       busts[a].push_back(static_cast<std::uint32_t>(k));
                                   }
                               }
                           }
                       });
        for (std::size_t a = 0; a < stations.size(); ++a) {
            for (const std::uint32_t k : busts[a]) {
                const AdjudicatedQso& bust = stations[a].qsos[k];
                const auto [d, theirQso] = LocalOf(bust.other, localOf);
                AdjudicatedQso& theirs = stations[d].qsos[theirQso];
                if (theirs.verdict != Verdict::NotInLog) {
                    continue;
                }
                const TrimmedQso q = TrimQsoLine(Log(d).QsoText(theirQso));
                const Entry copier{StampOfLine(a, k), firstLine_[a] + k};
                Compare(q, Log(a), copier, theirs, stations[d].busts, theirQso);
                theirs.other = RefOf(copier);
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
        for (std::size_t k = 0; k < result.qsos.size(); ++k) {
            AdjudicatedQso& out = result.qsos[k];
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
                const std::uint64_t key = MultiplierOf(TrimQsoLine(log.QsoText(k)));
                if (key != 0) {
                    lineMultipliers.push_back(key);
                    if (counts) {
                        multipliers.push_back(key);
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
    std::uint64_t MultiplierOf(const TrimmedQso& q) const {
        switch (rules_.multiplier) {
        case Multiplier::None:
            return 0;
        case Multiplier::Squares: {
            const auto cell = SquareCell(q.Field(10));
            return cell ? static_cast<std::uint64_t>((*cell)[0] * 180 + (*cell)[1] + 1) : 0;
        }
        case Multiplier::Countries: {
            if (references_ == nullptr || references_->countries.empty()) {
                return 0;
            }
            const auto country = references_->countries.Find(ReadCall(q.Field(3)));
            return country ? std::uint64_t{*country} + 1 : 0;
        }
        }
        return 0;
    }

    // The cross-check of one QSO that passed the line checks.
    void Classify(std::size_t a, std::size_t k, const LineFacts& f, AdjudicatedQso& out,
                  std::vector<BustValues>& busts) const {
        const TrimmedQso& q = f.q;
        const std::uint32_t self = lines_[a].stationId;
        const std::uint32_t called = IdOf(f.key);
        const std::int32_t stamp = f.stamp;
        const std::uint32_t b = logOf_[called];
        if (b != kNone && self != kNone) {
            if (const Entry* match = Find(b, self, stamp)) {
                out.other = RefOf(*match);
                Compare(q, Log(b), *match, out, busts, k);
                return;
            }
        }
        if (const Entry* match = BustedCallMatch(static_cast<std::uint32_t>(a), called, stamp)) {
            out.verdict = Verdict::BustedCall;
            out.other = RefOf(*match);
            busts.push_back(BustValues{static_cast<std::uint32_t>(k), Upper(q.Field(3)),
                                       Log(LogOfLine(match->line)).call});
            return;
        }
        if (b != kNone) {
            out.verdict = Verdict::NotInLog;
        } else if (namingLogs_[called] >=
                   static_cast<std::uint32_t>(std::max(1, rules_.acceptedAfterLogs))) {
            out.verdict = Verdict::NoLogAccepted;
        } else {
            out.verdict = Verdict::Unique;
        }
    }

    // What this log copied against what the other station sent: the first wrong value decides.
    // A bust's values go to `busts`, as line `k`'s.
    void Compare(const TrimmedQso& q, const ContestLog& other, const Entry& match,
                 AdjudicatedQso& out, std::vector<BustValues>& busts, std::size_t k) const {
        const TrimmedQso line = TrimQsoLine(other.QsoText(QsoOfLine(match.line))); // what was sent
        const auto sent = [&]() -> const TrimmedQso& { return line; };
        const Sent packed{PackSerial(line.Field(6)), PackReport(line.Field(5))};
        const std::int32_t serial = PackSerial(q.Field(8));
        const bool sameSerial = packed.serial == kTextSerial || serial == kTextSerial
                                    ? SameSerial(q.Field(8), sent().Field(6))
                                    : serial == packed.serial;
        const std::uint32_t report = PackReport(q.Field(7));
        const bool sameReport = packed.report == kTextReport || report == kTextReport
                                    ? EqualsIgnoringCase(q.Field(7), sent().Field(5))
                                    : report == packed.report;
        const std::string_view otherLocator = TrimBlanks(other.checked.locator);
        const auto bust = [&](Verdict verdict, std::string copied, std::string expected) {
            out.verdict = verdict;
            busts.push_back(
                BustValues{static_cast<std::uint32_t>(k), std::move(copied), std::move(expected)});
        };
        if (!EqualsIgnoringCase(q.Field(10), otherLocator)) {
            bust(Verdict::BustedLocator, Upper(q.Field(10)), Upper(otherLocator));
        } else if (!sameSerial) {
            bust(Verdict::BustedSerial, std::string(q.Field(8)), std::string(sent().Field(6)));
        } else if (!sameReport) {
            bust(Verdict::BustedReport, Upper(q.Field(7)), Upper(sent().Field(5)));
        } else {
            out.verdict = Verdict::Confirmed;
        }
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

    std::vector<LogLines> lines_;          // by log of the group
    std::vector<std::uint32_t> firstLine_; // by log of the group: its first line's number
    static constexpr unsigned kBucketShift = 8;
    std::vector<std::uint32_t> bucketLog_;  // by line >> kBucketShift: the log of its first line
    U64HashMap<std::uint32_t> ids_;         // by station key: its id
    std::vector<std::string> names_;        // by station id
    std::vector<std::uint32_t> logOf_;      // by station id: its log in the group, or kNone
    std::vector<std::uint32_t> namingLogs_; // by station id: the logs naming it
    std::vector<std::uint32_t> offsets_;    // by station id: its entries' start
    std::vector<Entry> entries_;            // by named station, then by time
    std::vector<Entry> byLog_;              // by named station, then by log, then by time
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
    return at != busts.end() && at->qso == qso ? std::string_view(at->copied) : std::string_view{};
}

std::string_view StationResult::ExpectedOf(std::size_t qso) const {
    const auto at = std::lower_bound(busts.begin(), busts.end(), qso,
                                     [](const BustValues& b, std::size_t k) { return b.qso < k; });
    return at != busts.end() && at->qso == qso ? std::string_view(at->expected)
                                               : std::string_view{};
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

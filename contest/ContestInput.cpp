// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a contest: the folders listed (links followed, each folder and file once), every log read
// and checked on several threads, resubmissions resolved, the logs grouped by band and date.
#include "contest/ContestInput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <tuple>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "check/BandSection.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "check/Resubmissions.h"
#include "edi/FileAccess.h"
#include "edi/QsoTable.h"
#include "geo/Maidenhead.h"
#include "util/Ascii.h"
#include "util/FolderWalk.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

InputNote Note(InputNote::Kind kind, std::string path, std::string reason) {
    InputNote note;
    note.kind = kind;
    note.path = std::move(path);
    note.reason = std::move(reason);
    return note;
}

// The files to read, found by walking the folders; what could not be walked, as notes.
struct Listing {
    std::vector<std::string> files;
    std::vector<InputNote> notes;
    bool tooMany = false;
};

Listing List(const std::vector<std::string>& arguments, std::size_t maxFiles) {
    FolderWalk walk(arguments, maxFiles);
    WalkListing found;
    for (const std::string& argument : arguments) {
        walk.Add(argument, found);
    }
    Listing listing;
    listing.tooMany = found.tooMany;
    listing.files = std::move(found.files);
    for (const WalkProblem& problem : found.problems) {
        listing.notes.push_back(
            Note(problem.IsLoop() ? InputNote::Kind::Loop : InputNote::Kind::Unreadable,
                 problem.path, problem.Reason()));
    }
    return listing;
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

constexpr std::chrono::sys_days kDay2000 =
    std::chrono::sys_days{std::chrono::year{2000} / std::chrono::January / 1};

// Minutes from 2000 of a YYYYMMDDHHMM moment, when its day and time exist.
std::optional<std::int64_t> MinutesOf(std::int64_t moment) {
    const auto yyyymmdd = static_cast<int>(moment / 10000);
    const auto hhmm = static_cast<int>(moment % 10000);
    const std::chrono::year_month_day date{
        std::chrono::year{yyyymmdd / 10000},
        std::chrono::month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
        std::chrono::day{static_cast<unsigned>(yyyymmdd % 100)}};
    if (!date.ok() || hhmm / 100 > 23 || hhmm % 100 > 59) {
        return std::nullopt;
    }
    return (std::chrono::sys_days{date} - kDay2000).count() * 1440 + hhmm / 100 * 60 + hhmm % 100;
}

// Of a log's QSO moments (minutes, sorted), the run without a gap longer than `gap` that holds
// most of them (the earliest of equal runs): a QSO whose date is a typo stays out of the span.
std::pair<std::int64_t, std::int64_t> MainRun(const std::vector<std::int64_t>& minutes,
                                              std::int64_t gap) {
    std::size_t bestFrom = 0, bestTo = 0, from = 0;
    for (std::size_t k = 1; k <= minutes.size(); ++k) {
        if (k == minutes.size() || minutes[k] - minutes[k - 1] > gap) {
            if (k - from > bestTo - bestFrom) {
                bestFrom = from;
                bestTo = k;
            }
            from = k;
        }
    }
    return {minutes[bestFrom], minutes[bestTo - 1]};
}

// YYYYMMDD of a day counted from 1 January 2000.
std::string DayText(std::int64_t days) {
    const std::chrono::year_month_day date{kDay2000 + std::chrono::days{days}};
    const int yyyymmdd = static_cast<int>(date.year()) * 10000 +
                         static_cast<int>(static_cast<unsigned>(date.month())) * 100 +
                         static_cast<int>(static_cast<unsigned>(date.day()));
    return std::to_string(yyyymmdd);
}

// A log as read, before the resubmissions are resolved.
struct ReadLog {
    std::optional<ContestLog> log;
    std::optional<InputNote> note;
    std::int64_t latest = -1;   // the latest QSO's moment
    std::int64_t earliest = -1; // the earliest's
    // The span of its QSOs, in minutes from 2000, stray dates left out (MainRun).
    std::optional<std::int64_t> first, last;
    std::string contestDay; // for rules with a monthly day: the occurrence holding most QSOs
};

// The contest's first day from TDate ("YYYYMMDD;YYYYMMDD"), else the earliest QSO's date.
std::string ContestDate(std::string_view tdate, std::int64_t earliest) {
    const std::string_view first = TrimBlanks(tdate.substr(0, tdate.find(';')));
    if (first.size() == 8 && AllDigits(first)) {
        return std::string(first);
    }
    return earliest < 0 ? std::string() : std::to_string(earliest / 10000);
}

std::string NoSpaces(std::string_view call) {
    std::string out;
    for (const char c : call) {
        if (!IsBlank(c)) {
            out.push_back(ToUpperAscii(c));
        }
    }
    return out;
}

const HeaderEntry* HeaderEntryOf(const LogLayout& layout, std::string_view key) {
    for (const HeaderEntry& entry : layout.header) {
        if (EqualsIgnoringCase(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

// A claim's first part as the checker reads it: the header's first line of the key, its parts
// split at ';', or at ',' for a claim of several parts written with commas whose parts are
// digits (CQSOs=9,2).
CheckedClaim ClaimAsWritten(const LogLayout& layout, std::string_view key, std::size_t parts) {
    CheckedClaim claim;
    const HeaderEntry* entry = HeaderEntryOf(layout, key);
    if (entry == nullptr) {
        return claim;
    }
    claim.key = entry->key;
    const ClaimParts split = SplitClaim(entry->value);
    const ClaimParts commas = SplitClaim(entry->value, ',');
    const auto wellFormed = [parts](const ClaimParts& c) {
        return c.count != 0 && c.count <= parts && Digits(c.parts[0]) &&
               std::all_of(c.parts.begin() + 1, c.parts.begin() + std::min(c.count, c.parts.size()),
                           [](std::string_view p) { return p.empty() || Digits(p); });
    };
    claim.claimed = split.count == 1 && commas.count > 1 && parts > 1 && wellFormed(commas)
                        ? commas.parts[0]
                        : split.parts[0];
    return claim;
}

// What a contest reads of a log: where its lines lie, its header, and the claims the reports
// compare with the cross-check's figures. The checker's work on the lines (findings, distances,
// figures) would be dropped at once: it is not done.
CheckedLog ReadForContest(ReallocBuffer<char> bytes) {
    CheckedLog log;
    log.bytes = std::move(bytes);
    log.layout = ReadLogLayout(log.Bytes());
    log.call = log.HeaderValue("PCall");
    log.locator = log.HeaderValue("PWWLo");
    log.station = LocatorCentre(log.locator);
    log.qsoLines = log.layout.qsos.size();
    log.qsos = ClaimAsWritten(log.layout, "CQSOs", 2);
    log.points = ClaimAsWritten(log.layout, "CQSOP", 1);
    log.total = ClaimAsWritten(log.layout, "CToSc", 1);
    return log;
}

ReadLog ReadOne(const std::string& path, const FileOpener& files, const ContestReadOptions& options,
                CodePage locale) {
    ReadLog out;
    ReallocBuffer<char> bytes;
    try {
        const auto source = files.Open(path);
        bytes = ReadAll(*source);
    } catch (const IoError& e) {
        out.note = Note(InputNote::Kind::Unreadable, path,
                        std::string("lecture impossible (") + e.what() + ")");
        return out;
    } catch (const std::bad_alloc&) {
        out.note = Note(InputNote::Kind::Unreadable, path,
                        "lecture impossible (mémoire insuffisante pour ce fichier)");
        return out;
    }
    ContestLog log;
    log.path = path;
    log.codePage = DecideCodePage({bytes.data(), bytes.size()}, options.codePage, locale).page;
    try {
        log.checked = ReadForContest(std::move(bytes));
    } catch (const std::bad_alloc&) {
        out.note = Note(InputNote::Kind::Unreadable, path,
                        "lecture impossible (mémoire insuffisante pour ce fichier)");
        return out;
    }
    const CheckedLog& checked = log.checked;
    if (checked.layout.identifier == IdentifierKind::Missing &&
        checked.layout.sectionLine.line == 0) {
        out.note = Note(InputNote::Kind::NotEdi, path,
                        "pas un journal EDI (ni ligne [REG1TEST;1] ni section [QSORecords;N])");
        return out;
    }
    log.call = NoSpaces(checked.HeaderValue("PCall"));
    if (log.call.empty()) {
        out.note = Note(InputNote::Kind::NotEdi, path,
                        "pas d'indicatif (PCall) : le journal ne peut être attribué");
        return out;
    }
    const std::string_view pband = checked.HeaderValue("PBand");
    const BandReading band = ReadBand(pband);
    if (band.match == NameMatch::Unknown) {
        out.note = Note(InputNote::Kind::NoBand, path,
                        pband.empty() ? std::string("bande (PBand) absente")
                                      : "bande (PBand) non comprise : « " +
                                            std::string(TrimBlanks(pband)) + " »");
        return out;
    }
    log.band = band.name;
    log.section = ReadSection(checked.HeaderValue("PSect")).name;
    log.checklog = log.section == "CHECKLOG";
    if (options.rules != nullptr && !options.rules->homeCallPrefixes.empty() && !log.checklog &&
        std::none_of(options.rules->homeCallPrefixes.begin(), options.rules->homeCallPrefixes.end(),
                     [&](const std::string& prefix) { return log.call.starts_with(prefix); })) {
        log.section = log.section.empty() ? "DX" : log.section + "-DX"; // ranked apart
    }
    const ContestRules* rules = options.rules;
    const BandRule* bandRule =
        rules != nullptr && rules->monthlyDay ? rules->Band(log.band) : nullptr;
    std::map<std::int64_t, std::size_t> held; // occurrence day -> QSOs in its period
    std::vector<std::int64_t> minutes;
    minutes.reserve(checked.layout.qsos.size());
    for (const QsoLineSpan& span : checked.layout.qsos) {
        const std::int64_t moment = QsoMoment(checked.layout.QsoText(span));
        if (moment >= 0) {
            out.latest = std::max(out.latest, moment);
            out.earliest = out.earliest < 0 ? moment : std::min(out.earliest, moment);
            if (const auto at = MinutesOf(moment)) {
                minutes.push_back(*at);
                if (bandRule != nullptr) {
                    if (const auto day = OccurrenceHolding(*rules, *bandRule, *at)) {
                        ++held[*day];
                    }
                }
            }
        }
    }
    if (!minutes.empty()) {
        // A gap longer than a day, or than the rules' longest period, is not within one contest.
        std::int64_t gap = 24 * 60;
        if (rules != nullptr) {
            for (const BandRule& period : rules->bands) {
                gap = std::max<std::int64_t>(gap, rules->PeriodMinutes(period));
            }
        }
        std::sort(minutes.begin(), minutes.end());
        std::tie(out.first, out.last) = MainRun(minutes, gap);
    }
    const auto most = std::max_element(held.begin(), held.end(), [](const auto& x, const auto& y) {
        return x.second < y.second; // the earliest of equal counts
    });
    if (most != held.end()) {
        out.contestDay = DayText(most->first);
    }
    log.date = ContestDate(checked.HeaderValue("TDate"), out.earliest);
    CompactContestLog(log);
    out.log = std::move(log);
    return out;
}

// DD/MM/YYYY of a YYYYMMDD day.
std::string DateText(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) {
        return yyyymmdd;
    }
    return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

// A file's name without its folders.
std::string DisplayName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The contest day of each log read (by index in `read`): its monthly occurrence when the rules
// give one and its QSOs fall in one; else, band by band, the logs whose QSOs overlap in time
// (a chain of overlaps) are one contest, whose day is the TDate most of them give (the earliest
// of equal counts). A log without a dated QSO keeps its own day.
std::vector<std::string> ContestDays(const std::vector<ReadLog>& read,
                                     const std::vector<std::size_t>& readable) {
    std::vector<std::string> days(read.size());
    std::map<std::string, std::vector<std::size_t>> byBand; // the logs left to cluster
    for (const std::size_t i : readable) {
        if (!read[i].contestDay.empty()) {
            days[i] = read[i].contestDay;
        } else if (!read[i].first) {
            days[i] = read[i].log->date;
        } else {
            byBand[read[i].log->band].push_back(i);
        }
    }
    for (auto& [band, logs] : byBand) {
        std::sort(logs.begin(), logs.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(*read[a].first, read[a].log->path) <
                   std::tie(*read[b].first, read[b].log->path);
        });
        for (std::size_t from = 0; from < logs.size();) {
            std::size_t to = from + 1;
            std::int64_t end = *read[logs[from]].last;
            while (to < logs.size() && *read[logs[to]].first <= end) {
                end = std::max(end, *read[logs[to]].last);
                ++to;
            }
            std::map<std::string, std::size_t> votes;
            for (std::size_t k = from; k < to; ++k) {
                ++votes[read[logs[k]].log->date];
            }
            const auto most =
                std::max_element(votes.begin(), votes.end(),
                                 [](const auto& x, const auto& y) { return x.second < y.second; });
            for (std::size_t k = from; k < to; ++k) {
                days[logs[k]] = most->first;
            }
            from = to;
        }
    }
    return days;
}

} // namespace

QsoFields FieldsOfQso(std::string_view line) {
    const auto raw = SplitQsoLine(line);
    QsoFields out;
    for (std::size_t k = 0; k < out.fields.size(); ++k) {
        out.fields[k] = TrimBlanks(raw[k]);
    }
    return out;
}

void CompactContestLog(ContestLog& log) {
    CheckedLog& checked = log.checked;
    checked.findings = FindingList();
    // (assigning {} would keep the storage)
    checked.asides = std::vector<FindingAside>();
    checked.texts = std::vector<std::string_view>();
    checked.details = std::deque<std::string>();
    checked.qsoList = std::vector<CheckedQso>();
    const auto& spans = checked.layout.qsos;
    if (log.compact || checked.layout.bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return; // a log past 4 GiB keeps its spans
    }
    QsoPlaces places;
    places.begins.reserve(spans.size());
    places.sizes.reserve(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const QsoLineSpan& span = spans[k];
        const auto index = static_cast<std::uint32_t>(k);
        places.begins.push_back(static_cast<std::uint32_t>(span.begin));
        if (span.size < QsoPlaces::kLongLine) {
            places.sizes.push_back(static_cast<std::uint8_t>(span.size));
        } else {
            places.sizes.push_back(QsoPlaces::kLongLine);
            places.longSizes.emplace_back(index, span.size);
        }
        const std::uint32_t step = span.line - index;
        if (places.lineSteps.empty() || places.lineSteps.back().second != step) {
            places.lineSteps.emplace_back(index, step);
        }
    }
    places.longSizes.shrink_to_fit();
    places.lineSteps.shrink_to_fit();
    log.places = std::move(places);
    checked.layout.qsos = std::vector<QsoLineSpan>();
    log.compact = true;
}

std::size_t ContestLog::QsoCount() const {
    return compact ? places.begins.size() : checked.layout.qsos.size();
}

std::string_view ContestLog::QsoText(std::size_t qso) const {
    if (!compact) {
        return checked.layout.QsoText(checked.layout.qsos[qso]);
    }
    std::size_t size = places.sizes[qso];
    if (size == QsoPlaces::kLongLine) {
        const auto at = std::lower_bound(places.longSizes.begin(), places.longSizes.end(), qso,
                                         [](const std::pair<std::uint32_t, std::uint32_t>& e,
                                            std::size_t k) { return e.first < k; });
        size = at->second;
    }
    return checked.layout.bytes.substr(places.begins[qso], size);
}

std::size_t ContestLog::QsoLine(std::size_t qso) const {
    if (!compact) {
        return checked.layout.qsos[qso].line;
    }
    const auto after =
        std::upper_bound(places.lineSteps.begin(), places.lineSteps.end(), qso,
                         [](std::size_t k, const std::pair<std::uint32_t, std::uint32_t>& e) {
                             return k < e.first;
                         });
    return qso + std::prev(after)->second;
}

namespace {

// Each thread reads and checks one log after another, keeping its bytes and freeing most of what
// the check made: by default the C library grows and trims each thread's heap a little at every
// log, and every change of a heap makes the kernel flush the address caches of every processor
// the process runs on (some thousands of times for a contest of 1,000 logs). Heaps that grow by
// a few megabytes and keep what is freed at their top change rarely; the adjudication gives the
// memory back once the reading is over (ReleaseFreedMemory). After the reading the C library's
// defaults come back (128 KiB each), so that what the cross-check frees is not held.
void KeepThreadHeaps(bool keep) {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, keep ? 8 << 20 : 128 << 10);
    mallopt(M_TRIM_THRESHOLD, keep ? 32 << 20 : 128 << 10);
#else
    (void)keep;
#endif
}

} // namespace

ContestInput ReadContestFiles(const std::vector<std::string>& paths, const FileOpener& files,
                              const ContestReadOptions& options) {
    const CodePage locale = EnvironmentCodePage();

    // Each file in a slot of its own, taken from a shared counter: the result is the same
    // whatever the number of threads and however long each log takes.
    std::vector<ReadLog> read(paths.size());
    KeepThreadHeaps(true);
    std::atomic<std::size_t> next{0};
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(UsableProcessors(), paths.size()));
    ForEachStretch(threads, threads, [&](std::size_t, std::size_t, std::size_t) {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            read[i] = ReadOne(paths[i], files, options, locale);
        }
    });
    KeepThreadHeaps(false);

    ContestInput input;
    std::vector<std::size_t> readable;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].note) {
            input.notes.push_back(std::move(*read[i].note));
        } else {
            readable.push_back(i);
        }
    }
    const std::vector<std::string> days = ContestDays(read, readable);
    // The submissions of each call, band and contest day; the latest is kept.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::size_t>> sent;
    for (const std::size_t i : readable) {
        const ContestLog& log = *read[i].log;
        sent[{log.call, log.band, days[i]}].push_back(i);
    }
    std::vector<std::size_t> kept;
    for (auto& [key, indexes] : sent) {
        std::vector<Submission> submissions;
        for (const std::size_t i : indexes) {
            const ContestLog& log = *read[i].log;
            submissions.push_back(
                {log.path, log.checked.Bytes(), log.checked.qsoLines, read[i].latest});
        }
        const SubmissionChoice choice = ChooseSubmission(submissions);
        const std::size_t best = indexes[choice.kept];
        for (const LeftOutSubmission& left : choice.leftOut) {
            InputNote note =
                Note(left.sameContent ? InputNote::Kind::SameContent : InputNote::Kind::Replaced,
                     read[indexes[left.index]].log->path, left.reason);
            note.kept = read[best].log->path;
            input.notes.push_back(std::move(note));
        }
        kept.push_back(best);
    }

    const auto order = [&](std::size_t a, std::size_t b) {
        const ContestLog& x = *read[a].log;
        const ContestLog& y = *read[b].log;
        return std::forward_as_tuple(BandOrder(x.band), x.band, days[a], x.call, x.path) <
               std::forward_as_tuple(BandOrder(y.band), y.band, days[b], y.call, y.path);
    };
    std::sort(kept.begin(), kept.end(), order);
    input.logs.reserve(kept.size());
    for (const std::size_t i : kept) {
        ContestLog& log = *read[i].log;
        const std::string& day = days[i];
        if (input.groups.empty() || input.groups.back().band != log.band ||
            input.groups.back().date != day) {
            input.groups.push_back(BandGroup{log.band, day, {}});
        }
        if (!log.date.empty() && log.date != day) {
            log.dateDiffers = true;
            input.warnings.push_back(DisplayName(log.path) + " (" + log.call + ", " + log.band +
                                     ")\u00a0: TDate donne le " + DateText(log.date) +
                                     ", ses QSO sont ceux du concours du " + DateText(day));
        }
        input.groups.back().logs.push_back(input.logs.size());
        input.logs.push_back(std::move(log));
    }
    std::stable_sort(input.notes.begin(), input.notes.end(),
                     [](const InputNote& a, const InputNote& b) { return a.path < b.path; });
    return input;
}

ContestInput ReadContest(const std::vector<std::string>& folders,
                         const ContestReadOptions& options) {
    Listing listing = List(folders, options.maxFiles);
    if (listing.tooMany) {
        ContestInput none;
        none.tooManyFiles = true;
        return none;
    }
    ContestInput input = ReadContestFiles(listing.files, SystemFiles(), options);
    input.notes.insert(input.notes.end(), std::make_move_iterator(listing.notes.begin()),
                       std::make_move_iterator(listing.notes.end()));
    std::stable_sort(input.notes.begin(), input.notes.end(),
                     [](const InputNote& a, const InputNote& b) { return a.path < b.path; });
    return input;
}

void DropBandsOutsideRules(ContestInput& input, const ContestRules& rules) {
    if (rules.bands.empty()) {
        return;
    }
    std::vector<BandGroup> kept;
    for (BandGroup& group : input.groups) {
        bool known = false;
        for (const BandRule& band : rules.bands) {
            known = known || band.band == group.band;
        }
        if (known) {
            kept.push_back(std::move(group));
            continue;
        }
        for (const std::size_t log : group.logs) {
            InputNote note;
            note.kind = InputNote::Kind::NoBand;
            note.path = input.logs[log].path;
            note.reason = "la bande « " + group.band + " » n'est pas dans les règles du concours";
            input.notes.push_back(std::move(note));
        }
    }
    input.groups = std::move(kept);
}

} // namespace torvix

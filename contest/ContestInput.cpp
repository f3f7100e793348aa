// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a contest: the folders listed (links followed, each folder and file once), every log read
// and checked on several threads, resubmissions resolved, the logs grouped by band and date.
#include "contest/ContestInput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <tuple>
#include <utility>

#include "check/BandSection.h"
#include "check/Callsign.h"
#include "check/Resubmissions.h"
#include "edi/FileAccess.h"
#include "edi/QsoTable.h"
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

// A log as read, before the resubmissions are resolved.
struct ReadLog {
    std::optional<ContestLog> log;
    std::optional<InputNote> note;
    std::int64_t latest = -1;   // the latest QSO's moment
    std::int64_t earliest = -1; // the earliest's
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
    CheckSettings settings;
    settings.references = options.references; // none: only findings, dropped here, use them
    try {
        log.checked = CheckLog(std::move(bytes), settings);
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
    const QsoMoments moments = ReadQsoMoments(checked.layout);
    out.latest = moments.latest;
    out.earliest = moments.earliest;
    log.date = ContestDate(checked.HeaderValue("TDate"), out.earliest);
    CompactContestLog(log);
    out.log = std::move(log);
    return out;
}

} // namespace

void CompactContestLog(ContestLog& log) {
    CheckedLog& checked = log.checked;
    checked.findings = {};
    checked.findingStore = ReallocBuffer<Finding>();
    // (assigning {} would keep the storage)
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

ContestInput ReadContestFiles(const std::vector<std::string>& paths, const FileOpener& files,
                              const ContestReadOptions& options) {
    const CodePage locale = EnvironmentCodePage();

    // Each file in a slot of its own, taken from a shared counter: the result is the same
    // whatever the number of threads and however long each log takes.
    std::vector<ReadLog> read(paths.size());
    std::atomic<std::size_t> next{0};
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(UsableProcessors(), paths.size()));
    ForEachStretch(threads, threads, [&](std::size_t, std::size_t, std::size_t) {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            read[i] = ReadOne(paths[i], files, options, locale);
        }
    });

    ContestInput input;
    // The submissions of each call, band and date; the latest is kept.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::size_t>> sent;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].note) {
            input.notes.push_back(std::move(*read[i].note));
        } else {
            const ContestLog& log = *read[i].log;
            sent[{log.call, log.band, log.date}].push_back(i);
        }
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
        return std::forward_as_tuple(BandOrder(x.band), x.band, x.date, x.call, x.path) <
               std::forward_as_tuple(BandOrder(y.band), y.band, y.date, y.call, y.path);
    };
    std::sort(kept.begin(), kept.end(), order);
    input.logs.reserve(kept.size());
    for (const std::size_t i : kept) {
        ContestLog& log = *read[i].log;
        if (input.groups.empty() || input.groups.back().band != log.band ||
            input.groups.back().date != log.date) {
            input.groups.push_back(BandGroup{log.band, log.date, {}});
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

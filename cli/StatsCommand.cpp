// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StatsCommand.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "check/FieldReading.h"
#include "check/LogCheck.h"
#include "check/Resubmissions.h"
#include "cli/InputFiles.h"
#include "load/LogStatisticsInput.h"
#include "load/StationBands.h"
#include "load/StatisticsJson.h"
#include "report/CheckJson.h"
#include "report/StatsJson.h"
#include "stats/LogStatistics.h"
#include "util/Ascii.h"
#include "util/CsvField.h"
#include "util/DisplayText.h"
#include "util/JsonWriter.h"
#include "util/NumberText.h"

namespace torvix {
namespace {

// ---- formatting ---------------------------------------------------------------------------------

std::string Utc(std::int64_t t) {
    // Seconds since 1970 in, text to the minute out, with no zone: 90060 gives "1970-01-02 01:01".
    // gmtime_r keeps the machine's time zone out of it, and the tm fields count years from 1900
    // and months from 0, hence the two additions.
    const auto seconds = static_cast<std::time_t>(t);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min);
    return text;
}

// The text's numbers and columns, as every text report writes them (util/NumberText.h).
std::string Fixed(double value, int digits, std::string_view separator) {
    return FixedText(value, digits, separator);
}

std::string Left(std::string_view text, std::size_t width) {
    return PadRight(text, width);
}

std::string Right(std::string_view text, std::size_t width) {
    return PadLeft(text, width);
}

// Overload for whole numbers, so that counts and points go into columns without being turned into
// text first.
std::string Right(std::int64_t n, std::size_t width) {
    return PadLeft(n, width);
}

// Minutes are padded to two digits by hand: 125 gives "2 h 05 min" and 59 gives "0 h 59 min".
std::string Duration(std::int64_t minutes) {
    return std::to_string(minutes / 60) + " h " + (minutes % 60 < 10 ? "0" : "") +
           std::to_string(minutes % 60) + " min";
}

// A mode with a known label gets that name. Otherwise the field is shown as the log wrote it, and
// only then does the code page matter.
std::string ModeText(std::string_view field, CodePage page) {
    const ModeLabel label = LabelOfMode(field);
    return label.name.empty() ? DisplayText(label.written, page) : std::string(label.name);
}

// Indexed by RoseSector::sector, clockwise from north in steps of 22.5°, so entry 4 is east and
// entry 12 west. The names are French, with O for west.
constexpr std::string_view kSectorNames[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                               "S", "SSO", "SO", "OSO", "O", "ONO", "NO", "NNO"};

// ---- one log ------------------------------------------------------------------------------------

void WriteStatisticsText(std::string& out, const LogStatistics& s, CodePage page,
                         std::string_view sep, const std::string& countriesNote) {
    // Text taken from the log goes through this before it is printed, so that it is converted from
    // the log's code page.
    const auto shown = [page](std::string_view text) { return DisplayText(text, page); };
    out.append("QSO comptés : ").append(std::to_string(s.counted));
    out.append(" (doublons écartés : ").append(std::to_string(s.duplicates));
    out.append(", lignes invalides écartées : ").append(std::to_string(s.invalid));
    if (s.outOfPeriod != 0) { // only by rules with a period
        out.append(", hors période : ").append(std::to_string(s.outOfPeriod));
    }
    out.append(")   Points : ").append(std::to_string(s.points)).append("\n");

    out.append("\nActivité\n");
    // The first QSO stands for the whole group: when it is set, last and best60 are read without a
    // test, so the statistics must fill the three together.
    if (!s.first) {
        out.append("  Aucun QSO compté.\n");
    } else {
        out.append("  Premier QSO : ").append(Utc(*s.first)).append(" UTC   Dernier QSO : ");
        out.append(Utc(*s.last)).append(" UTC\n");
        out.append("  Temps d'activité : ").append(Duration(s.operatingMinutes));
        out.append(" (du premier au dernier QSO, pauses déduites)\n");
        out.append("  Pauses de 30 min ou plus : ").append(std::to_string(s.breaks.size()));
        out.append("\n");
        for (const OperatingBreak& b : s.breaks) {
            out.append("    ").append(Utc(b.from)).append(" → ").append(Utc(b.to));
            out.append(" UTC (").append(Duration(b.minutes)).append(")\n");
        }
        out.append("  Meilleures 60 minutes : ").append(std::to_string(s.best60->qsos));
        out.append(" QSO, ").append(std::to_string(s.best60->points));
        out.append(" points, à partir de ").append(Utc(s.best60->t)).append(" UTC\n");
        out.append("  Heure (UTC)           QSO    Points     Score  Carrés\n");
        // The widths here (18, 7, 10, 10, 8) follow the heading line above, so a column changed in
        // one must be changed in the other.
        for (const ActivitySlot& h : s.hours) {
            out.append("  ").append(Left(Utc(h.t), 18)).append(Right(h.qsos, 7));
            out.append(Right(h.points, 10)).append(Right(h.score, 10));
            out.append(Right(h.squares, 8)).append("\n");
        }
    }

    out.append("\nDistances\n");
    // The mean also guards the median, which is read without its own test. Both must be set or
    // absent together.
    if (s.meanKm) {
        out.append("  Moyenne : ").append(Fixed(*s.meanKm, 1, sep)).append(" km par QSO");
        out.append("   Médiane : ").append(Fixed(*s.medianKm, 1, sep)).append(" km\n");
        out.append("  Tranches de 100 km :\n");
        // Starts at 1 and not 0 because it divides the bar lengths below, and would otherwise be
        // zero if every band were empty.
        std::int64_t most = 1;
        for (const DistanceBand& b : s.histogram) {
            most = std::max(most, b.qsos);
        }
        for (const DistanceBand& b : s.histogram) {
            out.append("  ").append(Right(b.fromKm, 6)).append(" à ");
            // Bands are 100 km wide and the label shows the last whole kilometre inside: the one
            // from 300 reads "300 à 399 km".
            out.append(Right(b.fromKm + 99, 5)).append(" km").append(Right(b.qsos, 8));
            if (b.qsos > 0) {
                // The fullest band gets 40 marks and the others a share rounded up, so that a band
                // with a single QSO still shows one. With most at 80, 30 QSOs give (1200 + 79) /
                // 80 = 15 marks and 1 QSO gives (40 + 79) / 80 = 1.
                out.append(" ").append(static_cast<std::size_t>((b.qsos * 40 + most - 1) / most),
                                       '#');
            }
            out.append("\n");
        }
        out.append("  Meilleurs DX :\n");
        for (std::size_t k = 0; k < s.bestDx.size(); ++k) {
            const StatisticsQso& q = s.bestDx[k];
            out.append(Right(static_cast<std::int64_t>(k + 1), 5)).append(". ");
            out.append(Left(shown(q.call), 14)).append(" ").append(Left(shown(q.locator), 7));
            out.append(Right(Fixed(q.km, 1, sep), 9)).append(" km  ");
            out.append(Right(Fixed(q.bearing, 0, sep), 3)).append("°  ").append(Utc(q.t));
            out.append("  ").append(Left(ModeText(q.mode, page), 9)).append(" ligne ");
            out.append(std::to_string(q.line)).append("\n");
        }
    } else {
        out.append("  Aucune distance.\n");
    }

    // The number is put together around the separator so that it reads "22,5" or "22.5" like the
    // other figures of the report.
    out.append("\nDirections (azimut depuis la station, secteurs de 22")
        .append(sep)
        .append("5°)\n");
    out.append("  Secteur                        QSO    Points  Meilleur DX\n");
    for (const RoseSector& r : s.rose) {
        // Both bounds are joined into one text before padding, so the counts after it stay in line
        // whether a bound has one digit or three before the separator.
        const std::string range = Fixed(r.fromDeg, 2, sep) + "° à " + Fixed(r.toDeg, 2, sep) + "°";
        out.append("  ").append(Left(kSectorNames[r.sector], 4)).append(Left(range, 22));
        out.append(Right(r.qsos, 7)).append(Right(r.points, 10));
        // A sector without a best QSO keeps its row, with the last column left blank.
        if (r.best) {
            out.append("  ").append(shown(r.best->call)).append(" ");
            out.append(shown(r.best->locator)).append(" ").append(Fixed(r.best->km, 1, sep));
            out.append(" km");
        }
        out.append("\n");
    }

    out.append("\nCarrés : ").append(std::to_string(s.squares.size())).append("\n");
    for (const SquareCount& q : s.squares) {
        out.append("  ").append(q.name).append(Right(q.qsos, 7)).append(" QSO");
        out.append(Right(q.locators, 6)).append(q.locators > 1 ? " locators\n" : " locator\n");
    }

    out.append("\nPays : ");
    // Unknown countries are said to be unknown, with the reason when there is one, because a count
    // of 0 would read as a result.
    if (!s.countriesKnown) {
        out.append("inconnus");
        if (!countriesNote.empty()) {
            out.append(" (").append(countriesNote).append(")");
        }
        out.append("\n");
    } else {
        out.append(std::to_string(s.countries.size())).append("\n");
        for (const CountryCount& c : s.countries) {
            // Unlike the log's own text, these names are shown without the log's code page.
            const std::string name = DisplayText(c.name) + " (" + DisplayText(c.prefix) + ")";
            out.append("  ").append(Left(name, 32)).append(Right(c.qsos, 7)).append(" QSO\n");
        }
    }

    out.append("\nModes\n");
    for (const ModeCount& m : s.modes) {
        // Code 0 marks a mode without a standard name here, which is shown from what the log
        // wrote.
        const std::string name = m.code ? std::string(ModeName(m.code)) : ModeText(m.written, page);
        out.append("  ").append(Left(name, 12)).append(Right(m.qsos, 7)).append(" QSO\n");
    }
}

// ---- several bands of one station ---------------------------------------------------------------

// A log of a station's contest left out of its totals: another of the same band is kept.
struct LeftOutLog {
    const LogSummary* log;
    const LogSummary* kept;
    bool sameContent;
    std::string reason; // French
};

// The logs of one call and one contest date: one kept per band, by the rule a contest's reading
// follows for resubmissions, the others left out.
struct StationGroup {
    std::vector<const LogSummary*> bands; // in the order they come
    std::vector<LeftOutLog> leftOut;
};

// The logs of one band read again, for the choice that compares their bytes: only the few logs
// that share a call, band and date are, rather than every log being kept in memory.
std::string BytesOf(const LogSummary& log) {
    try {
        // The path "-" can be read here a second time because standard input is read once and
        // kept.
        const ReallocBuffer<char> bytes = ReadInputBytes(log.path);
        return std::string(bytes.data(), bytes.size());
    } catch (const IoError&) {
        // Gone since it was read: its latest QSO and its count of lines still decide, but its
        // content is taken as empty.
        return std::string();
    }
}

// Sorts the group's logs by band, has ChooseSubmission pick one wherever a band has several, then
// moves the rest from bands to leftOut. With logs A (band X), B (band Y) and C (band X), if C is
// chosen, bands becomes B, C and leftOut holds A with C as the log kept. The group must not be
// empty of meaning to callers afterwards: each band still has exactly one log.
void KeepOnePerBand(StationGroup& group) {
    std::vector<std::vector<const LogSummary*>> byBand;
    for (const LogSummary* log : group.bands) {
        // Looking at front() is fine because a list is created with its first log and is never
        // empty. Bands are compared as exact values.
        auto band = std::find_if(byBand.begin(), byBand.end(),
                                 [log](const auto& b) { return b.front()->band == log->band; });
        if (band == byBand.end()) {
            byBand.push_back({log});
        } else {
            band->push_back(log);
        }
    }
    std::set<const LogSummary*> left;
    for (const auto& logs : byBand) {
        // A band with one log has nothing to choose, so its file is not read again.
        if (logs.size() < 2) {
            continue;
        }
        std::vector<std::string> bytes;
        for (const LogSummary* log : logs) {
            bytes.push_back(BytesOf(*log));
        }
        std::vector<Submission> sent;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            // Submissions are added in the order of logs, because the choice answers with indexes
            // that are used on logs below.
            sent.push_back({logs[i]->path, bytes[i], logs[i]->qsoLines, logs[i]->latest});
        }
        const SubmissionChoice choice = ChooseSubmission(sent);
        for (const LeftOutSubmission& out : choice.leftOut) {
            // Each log left out keeps a pointer to the one preferred to it, so the report can name
            // both.
            group.leftOut.push_back(
                {logs[out.index], logs[choice.kept], out.sameContent, out.reason});
            left.insert(logs[out.index]);
        }
    }
    // Removal waits until all the bands are decided and goes by address, so two logs with equal
    // contents remain distinct. The order of those that stay is unchanged.
    std::erase_if(group.bands, [&left](const LogSummary* log) { return left.contains(log); });
}

// The groups of two logs or more of one call and one contest date, in the order they first come.
std::vector<StationGroup> StationGroups(const std::vector<LogSummary>& logs) {
    std::vector<StationGroup> groups;
    for (const LogSummary& log : logs) {
        if (!SameStation(log, log)) {
            continue; // no call or no date: no station to group under
        }
        // Comparing with the first log is enough, as every log in a group was admitted by that
        // same comparison.
        auto group = std::find_if(groups.begin(), groups.end(), [&log](const StationGroup& g) {
            return SameStation(*g.bands.front(), log);
        });
        if (group == groups.end()) {
            // The groups store addresses of elements of logs, so the vector passed in must neither
            // grow nor go away while they are in use.
            groups.push_back({{&log}, {}});
        } else {
            group->bands.push_back(&log);
        }
    }
    // Must come before KeepOnePerBand. Two logs of the same band make a group of two here and of
    // one afterwards, and that group has to survive so that the log left out is reported.
    std::erase_if(groups, [](const StationGroup& g) { return g.bands.size() < 2; });
    for (StationGroup& group : groups) {
        KeepOnePerBand(group);
    }
    return groups;
}

// Expects eight digits: "20240504" gives "2024-05-04". With fewer than six characters, substr
// throws std::out_of_range.
std::string ShownDate(std::string_view yyyymmdd) {
    return std::string(yyyymmdd.substr(0, 4)) + "-" + std::string(yyyymmdd.substr(4, 2)) + "-" +
           std::string(yyyymmdd.substr(6, 2));
}

// The question mark keeps an unknown count apart from a station that worked no country.
std::string CountriesText(const LogSummary& b) {
    return b.countriesKnown ? std::to_string(b.countries.size()) : std::string("?");
}

void WriteGroupText(std::string& out, const StationGroup& group, std::string_view sep) {
    const std::vector<const LogSummary*>& bands = group.bands;
    // Computed from the kept logs alone, so those left out add nothing to the total.
    const LogSummary total = StationTotal(bands);
    out.append("\n=== ").append(total.call).append(", concours du ");
    out.append(ShownDate(total.date)).append(" : ").append(std::to_string(bands.size()));
    // One band is possible: a group whose logs were all of the same band has a single one left.
    out.append(bands.size() > 1 ? " bandes ===\n" : " bande ===\n");
    // The column of QSOs out of the rules' period only when a band has some, so that a station
    // judged without a period keeps its table as it was.
    const bool outOfPeriod = total.outOfPeriod != 0;
    // The heading is spaced for the widths used in row below: 12 and 7 for the band and its QSOs,
    // then 10, 11, 14 when shown, 12, 8, 8 and 6.
    out.append("Bande           QSO  Doublons  Invalides");
    out.append(outOfPeriod ? "  Hors période" : "");
    out.append("      Points  km/QSO  Carrés  Pays  Activité     Meilleur DX\n");
    // Writes the bands and the total alike, so their columns cannot drift apart. The optional
    // column depends on the total, not on the row, so a band with no QSO out of period still
    // prints its 0.
    const auto row = [&](const LogSummary& b) {
        out.append(Left(b.band, 12)).append(Right(b.counted, 7)).append(Right(b.duplicates, 10));
        out.append(Right(b.invalid, 11));
        if (outOfPeriod) {
            out.append(Right(b.outOfPeriod, 14));
        }
        out.append(Right(b.points, 12));
        // A dash stands for a mean that does not exist, where 0 would look like a distance.
        out.append(Right(b.meanKm ? Fixed(*b.meanKm, 1, sep) : std::string("–"), 8));
        out.append(Right(b.squares, 8)).append(Right(CountriesText(b), 6)).append("  ");
        out.append(Left(Duration(b.operatingMinutes), 13));
        if (b.bestKm) {
            out.append(b.bestCall).append(" ").append(b.bestLocator).append(" ");
            out.append(Fixed(*b.bestKm, 1, sep)).append(" km");
        }
        out.append("\n");
    };
    for (const LogSummary* b : bands) {
        row(*b);
    }
    row(total);
    out.append("(total : sommes des bandes, carrés comptés par bande, pays distincts, moyenne sur "
               "tous les QSO)\n");
    if (!group.leftOut.empty()) {
        const std::size_t n = group.leftOut.size();
        out.append(std::to_string(n)).append(n > 1 ? " journaux laissés" : " journal laissé");
        out.append(" de côté (un seul journal compte par bande) :\n");
        for (const LeftOutLog& left : group.leftOut) {
            out.append("  ").append(left.log->file).append(" (").append(left.log->band);
            out.append(") : ").append(left.reason).append(" ; journal gardé : ");
            out.append(left.kept->file).append("\n");
        }
    }
}

// One object on one line, like those of the logs before it. Here "kind" is a fixed word for
// programs to test, while "reason" is the French sentence for people.
void WriteGroupJson(OutputBuffer& out, const StationGroup& group) {
    JsonWriter json(out);
    json.BeginObject();
    WriteStationMembers(json, group.bands);
    json.Key("leftOut").BeginArray();
    for (const LeftOutLog& left : group.leftOut) {
        json.BeginObject();
        json.Key("file").String(left.log->file);
        json.Key("band").String(left.log->band);
        json.Key("kind").String(left.sameContent ? "same-content" : "replaced");
        json.Key("reason").String(left.reason);
        json.Key("kept").String(left.kept->file);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out.Append("\n");
}

// The column order is shared with WriteSummaryCsv and with the row a failed input gets in
// RunStats, so all three change together. The last column is filled for failed inputs only.
constexpr std::string_view kCsvHeader =
    "fichier,indicatif,bande,qso_comptes,doublons,invalides,points,km_moyen,km_median,"
    "meilleur_dx,carres,pays,minutes_activite,non_lu\n";

void WriteSummaryCsv(std::string& out, const LogSummary& b) {
    // The comma is written even without a value, so that a missing distance leaves an empty cell
    // and the columns after it do not shift.
    const auto number = [&out](const std::optional<double>& v) {
        out.push_back(',');
        if (v) {
            // CSV numbers take a point whatever the user's language, since a decimal comma would
            // split the cell.
            out.append(Fixed(*v, 1, "."));
        }
    };
    out.append(CsvField(b.file))
        .append(",")
        .append(CsvField(b.call))
        .append(",")
        .append(CsvField(b.band));
    // These four follow the header's order: counted, duplicates, invalid, points.
    for (const std::int64_t n : {b.counted, b.duplicates, b.invalid, b.points}) {
        out.append(",").append(std::to_string(n));
    }
    number(b.meanKm);
    number(b.medianKm);
    out.push_back(',');
    if (b.bestKm) {
        // Call, locator and distance share one cell, separated by semicolons, as in
        // "CALL;LOCATOR;512.3". Without a best distance the cell is empty.
        out.append(CsvField(b.bestCall + ";" + b.bestLocator + ";" + Fixed(*b.bestKm, 1, ".")));
    }
    out.append(",").append(std::to_string(b.squares)).append(",");
    // An unknown count is left empty, which a reader can tell from 0.
    if (b.countriesKnown) {
        out.append(std::to_string(b.countries.size()));
    }
    // The closing comma opens the last column and leaves it empty, because this log was read.
    out.append(",").append(std::to_string(b.operatingMinutes)).append(",\n");
}

} // namespace

// Reads the inputs one by one, writing each report as soon as it is ready and keeping only a
// summary, then writes the station tables from the summaries. A bad input is reported and skipped,
// and turns the result into 1. Wrong rules or too many inputs end the run with 2 before any log is
// read.
int RunStats(const StatsRequest& request, OutputBuffer& out) {
    const CheckReferences refs = LoadCheckReferences(request.ctyPath, std::string());
    const CodePage locale = EnvironmentCodePage();
    LogRules rules;
    if (std::string error; !ReadLogRules(request.rules, rules, error)) {
        std::fprintf(stderr, "torvix-stats: %s\n", error.c_str());
        return 2;
    }
    CheckSettings settings;
    // The settings point to refs and, just below, into rules, so both must stay alive and unmoved
    // until the last log is checked.
    settings.references = &refs;
    settings.keepQsos = true;
    // Rules given by --rules are passed by pointer. Null leaves the choice to the named rules,
    // matched against each log's contest.
    settings.rules = rules.given ? &*rules.given : nullptr;
    settings.namedRules = rules.named;
    bool inputFailed = false;
    std::vector<LogSummary> summaries;
    if (request.format == StatsRequest::Format::Csv) {
        out.Append(kCsvHeader);
    }
    std::vector<CheckInput> inputs;
    try {
        inputs = ListCheckInputs(request.arguments, request.maxFiles);
    } catch (const TooManyInputs& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 2;
    }
    bool first = true;
    for (const CheckInput& input : inputs) {
        // Reports a failed input twice: on stderr for the user, and in the output in the format
        // asked for, so that it keeps its place among the logs. The caller must then continue with
        // the next input, since no statistics follow.
        const auto fail = [&](std::string_view kind, const std::string& message) {
            inputFailed = true;
            std::fprintf(stderr, "torvix-stats: %s : %s\n", DisplayText(input.path).c_str(),
                         message.c_str());
            switch (request.format) {
            case StatsRequest::Format::Json:
                WriteFailureJson(out, input.path, InputFailure{kind, message});
                break;
            case StatsRequest::Format::Csv:
                // The path comes first and the message last, with the cells for the figures left
                // empty between them.
                out.Append(CsvField(DisplayText(input.path)) + ",,,,,,,,,,,,," + CsvField(message) +
                           "\n");
                break;
            case StatsRequest::Format::Text:
                out.Append(std::string(first ? "" : "\n") + "=== " + DisplayText(input.path) +
                           " ===\nNon lu : " + message + "\n");
                break;
            }
            // A failure counts as output too, so the next text report is set apart from it by a
            // blank line.
            first = false;
            out.Flush();
        };
        // Found while the folders were listed, so there is no file to open for this entry.
        if (!input.problem.empty()) {
            fail(input.kind, input.problem);
            continue;
        }
        InputLog source;
        try {
            source = OpenInputLog(input.path);
        } catch (const IoError& e) {
            fail("io", std::string("lecture impossible (") + e.what() + ")");
            continue;
        }
        // Has to be decided before the next step, which moves source away and its bytes with it.
        const CodePageDecision decision = DecideCodePage(source, request.codePage, locale);
        const CodePage page = decision.page;
        const CheckedLog log = CheckInputLog(std::move(source), settings);
        // Tested before anything else is made of the check: a file cut short while mapped may look
        // like something other than an EDI log, and figures drawn from it would not be those of
        // the file.
        if (const std::optional<InputFailure> cut = CutFailure(log)) {
            fail(cut->kind, cut->message);
            continue;
        }
        if (const std::optional<InputFailure> notEdi = NotEdiFailure(log)) {
            fail(notEdi->kind, notEdi->message);
            continue;
        }
        const LogStatistics stats = ComputeLogStatistics(log, &refs);
        // Only logs that passed both tests get here, so failed inputs never enter a station's
        // table.
        summaries.push_back(Summarize(input.path, log, stats, page));
        // Good for this turn of the loop only, as the next push_back may move the summaries.
        const LogSummary& summary = summaries.back();
        switch (request.format) {
        case StatsRequest::Format::Json:
            WriteStatsJson(out, input.path, log, stats, page);
            break;
        case StatsRequest::Format::Csv: {
            std::string row;
            WriteSummaryCsv(row, summary);
            out.Append(row);
            break;
        }
        case StatsRequest::Format::Text: {
            std::string& text = out.Text();
            // The summary's texts are appended as they are, while the locator, taken from the
            // checked log, still has to be converted from its code page.
            text.append(first ? "" : "\n").append("=== ").append(summary.file).append(" ===\n");
            text.append("Indicatif : ").append(summary.call.empty() ? "?" : summary.call);
            text.append("   Locator : ").append(DisplayText(log.locator, page));
            text.append("   Bande : ").append(summary.band.empty() ? "?" : summary.band);
            text.append("\n");
            if (!log.rules.empty()) {
                text.append("Règles : ").append(log.rules).append("\n");
            }
            WriteStatisticsText(text, stats, page, request.decimalSeparator, refs.countriesNote);
            break;
        }
        }
        first = false;
        out.Flush();
    }

    // Runs after the loop because a station's logs may come in any order, and because the groups
    // point into summaries, which must have stopped growing by now.
    for (const auto& group : StationGroups(summaries)) {
        switch (request.format) {
        case StatsRequest::Format::Json:
            WriteGroupJson(out, group);
            break;
        case StatsRequest::Format::Csv: {
            // The station's total, after its bands' own rows: no file, the band "total".
            LogSummary total = StationTotal(group.bands);
            std::string row;
            WriteSummaryCsv(row, total);
            out.Append(row);
            break;
        }
        case StatsRequest::Format::Text:
            // With no station of two logs or more there is no group, and the output ends with the
            // last log.
            WriteGroupText(out.Text(), group, request.decimalSeparator);
            break;
        }
        out.Flush();
    }
    return inputFailed ? 1 : 0;
}

// ---- the subcommand's options ---------------------------------------------------------------

namespace {

// The names in these rows are the ones TakeOptions looks up, so renaming one here means changing
// it there.
constexpr std::array kStatsOptions = {
    OptionRow{"json", "", "",
              "un objet JSON par journal et par ligne ({\"file\": ..., \"call\": ...,\n"
              "\"band\": ..., \"statistics\": {...}}), puis un objet par station de\n"
              "plusieurs bandes ({\"station\": ..., \"date\": ..., \"bands\": [...],\n"
              "\"total\": {...}, \"leftOut\": [...]})",
              "", ValueKind::None, "", ""},
    OptionRow{"csv", "", "",
              "une ligne par journal après une ligne de titres : fichier, indicatif,\n"
              "bande, QSO comptés, doublons, invalides, points, km moyen et médian,\n"
              "meilleur DX, carrés, pays, minutes d'activité ; puis la ligne « total »\n"
              "de chaque station de plusieurs bandes",
              "", ValueKind::None, "", ""},
    OptionRow{"cty", "", "FICHIER", "le fichier des pays, comme pour « check »", kDebianCtyPath,
              ValueKind::File, "", ""},
    kLogRulesOption,
    kMaxLogsOption,
};

// The help text states behaviour set elsewhere: the order in which one log per band is chosen, and
// the exit codes 0, 1 and 2 that RunStats returns. It must follow when they change.
constexpr CommandInfo kStatsInfo{
    "stats",
    "les statistiques de chaque journal, et le tableau par bande d'une station",
    "[--json | --csv] [--encoding NOM] [--cty FICHIER]\n"
    "[--rules FICHIER|NOM] [--max-logs N] FICHIER|DOSSIER...",
    "« stats » donne les statistiques de chaque journal, d'après ses lignes de QSO lues comme\n"
    "le fait « check », doublons et lignes invalides écartés : activité (QSO et points par\n"
    "heure, score, pauses de 30 min ou plus, meilleures 60 minutes), distances (tranches de\n"
    "100 km, moyenne, médiane, dix meilleurs DX), directions (azimuts, 16 secteurs), carrés,\n"
    "pays et modes. Pour plusieurs journaux d'un même indicatif et d'une même date de\n"
    "concours, un tableau par bande et leur total suivent. Un seul journal compte par bande,\n"
    "comme dans « contest » : celui dont le dernier QSO est le plus récent, puis celui qui a\n"
    "le plus de lignes de QSO, puis le départage par leur contenu ; les autres journaux de la\n"
    "bande sont nommés, avec la raison.\n",
    kStatsOptions,
    "Le séparateur décimal est celui de la langue de l'utilisateur (LC_ALL, LC_NUMERIC, LANG).\n"
    "Code de sortie : 0 sans erreur, 1 si un fichier n'a pu être lu ou n'est pas un journal EDI,\n"
    "2 pour une erreur d'usage ou plus de fichiers que --max-logs n'en admet.\n",
};

} // namespace

const CommandInfo& StatsCommand::Info() const {
    return kStatsInfo;
}

// Fills the part of request_ that belongs to this subcommand and returns a message when the
// options cannot be used. Run adds the common part later, so this has to be called first.
std::optional<std::string> StatsCommand::TakeOptions(const ParsedOptions& options) {
    // Refused instead of letting one win, since the choice below would silently prefer JSON.
    if (options.IsSet("json") && options.IsSet("csv")) {
        return std::string(kJsonAndCsv);
    }
    request_.format = options.IsSet("json")  ? StatsRequest::Format::Json
                      : options.IsSet("csv") ? StatsRequest::Format::Csv
                                             : StatsRequest::Format::Text;
    request_.ctyPath = options.LocalValue(*Row("cty"));
    request_.rules = options.LocalValue(*Row("rules"));
    // Its message, if any, becomes this method's own. Without one, maxFiles has been set.
    return TakeMaxLogs(options, request_.maxFiles);
}

// Completes the request begun in TakeOptions with the settings shared by all commands, then hands
// back the exit code of RunStats unchanged.
int StatsCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    request_.codePage = request.codePage;
    request_.decimalSeparator = request.decimalSeparator;
    request_.arguments = request.arguments;
    return RunStats(request_, out);
}

} // namespace torvix

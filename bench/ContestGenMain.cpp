// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-contestgen: writes the logs of a synthetic contest into a folder, with the verdict the
// cross-check must give to each QSO line (truth.tsv).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "bench/ContestGenerator.h"
#include "check/ContestRules.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Usage prints this text with %s and main prints it with fputs, both through data(), so it has to
// end in a null character, as a string literal does. The defaults quoted in it are plain text: a
// changed default in ContestParameters has to be changed here as well.
constexpr std::string_view kHelp =
    "Usage: torvix-contestgen [options] --out DIR\n"
    "Writes the EDI logs of a synthetic one-band contest into DIR, and DIR/truth.tsv: for every\n"
    "QSO line (file, line) the verdict the cross-check must give and the error injected.\n"
    "\n"
    "  --logs N          stations that send a log (default 60)\n"
    "  --qsos N          about how many QSOs each log holds (default 40)\n"
    "  --checklogs N     of the logs, sent as checklogs (default 0)\n"
    "  --seed N          random seed (default 1); the same seed gives the same files\n"
    "  --errors PPM      every error kind at PPM per million QSO lines (default 0)\n"
    "  --busted-call PPM, --busted-locator PPM, --busted-serial PPM, --busted-report PPM,\n"
    "  --not-in-log PPM, --duplicates PPM, --uniques PPM, --time-off PPM,\n"
    "  --out-of-period PPM, --invalid PPM, --suffix-dropped PPM, --not-callsign PPM,\n"
    "  --error-call PPM, --double-bust PPM, --other-suffix PPM, --incomplete PPM\n"
    "                    one kind's rate, after --errors\n"
    "  --far-off-clocks N  logs whose clock is off beyond the tolerance (default 0; 1 with\n"
    "                    --errors)\n"
    "  --near-calls      calls drawn near each other (DL1 and three letters of eight)\n"
    "  --active-minutes N  every QSO within the period's first N minutes (default 1440)\n"
    "  --tdate-typos N   logs whose TDate starts a day early, their QSOs unchanged (default 0)\n"
    "  --no-log PERMILLE of the stations worked, those that send no log (default 150)\n"
    "  --band BAND       PBand of the logs (default \"145 MHz\")\n"
    "  --date YYYYMMDD   the contest's first day (default 20260606)\n"
    "\n"
    "Usage: torvix-contestgen --judge DIR\n"
    "Adjudicates the contest written in DIR by the IARU rules and sets each QSO line's verdict\n"
    "against DIR/truth.tsv: the lines judged as the truth says, and those that lose the points "
    "the\n"
    "truth gives them.\n";

// Returns 2 so that main can write "return Usage(...)": 2 stands for a command line that cannot be
// used, 1 for a run that failed.
int Usage(const std::string& message) {
    std::fprintf(stderr, "torvix-contestgen: %s\n%s", message.c_str(), kHelp.data());
    return 2;
}

// Accepts a text only when strtoull reads it to its last character and the number is at most
// `max`: "12x" stops at the x, and an empty text moves `end` nowhere, so both are refused. A
// number too long for the type comes back as the largest value, which a lower `max` refuses.
// `value` may be overwritten even when the result is false.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
    if (text == nullptr) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && value <= max;
}

// Each line's verdict against the truth; the lines that lose points the truth gives them.
int Judge(const std::string& folder) {
    std::string error;
    // The rules are looked up before the folder is read, so a failure here ends the run with its
    // message and no output on stdout.
    const auto rules = torvix::ShippedRules("iaru-r1-vhf", error);
    if (!rules) {
        std::fprintf(stderr, "torvix-contestgen: %s\n", error.c_str());
        return 1;
    }
    // A truth.tsv that cannot be opened leaves the map empty, and each line judged is then counted
    // under not_in_truth.
    std::ifstream truthFile(std::filesystem::path(folder) / "truth.tsv");
    std::map<std::pair<std::string, std::size_t>, std::string> truth; // (file, line): verdict
    std::string row;
    // The first row holds the column names that WriteContest puts there. Taken for data, its
    // "line" would make stoul throw.
    std::getline(truthFile, row);
    while (std::getline(truthFile, row)) {
        std::istringstream fields(row);
        std::string file, line, verdict;
        std::getline(fields, file, '\t');
        std::getline(fields, line, '\t');
        std::getline(fields, verdict, '\t');
        // The fourth column, the error injected, is not read: the comparison is between verdicts
        // alone.
        truth[{file, std::stoul(line)}] = verdict;
    }
    // Three time points separate reading the logs from adjudicating them; building the truth map
    // comes before the first and is in neither time.
    const auto start = std::chrono::steady_clock::now();
    const torvix::ContestInput input = torvix::ReadContest({folder}, {});
    const auto read = std::chrono::steady_clock::now();
    const torvix::ContestResult result = torvix::Adjudicate(input, *rules);
    const auto judged = std::chrono::steady_clock::now();
    // Whether a verdict keeps the points of a line. Some verdicts count only under rules that let
    // uniques count, so the answer depends on the rules loaded above and not on the verdict alone.
    const auto counts = [&](torvix::Verdict v) {
        const torvix::VerdictScore score = torvix::InfoOf(v).score;
        return score == torvix::VerdictScore::Counts ||
               (score == torvix::VerdictScore::CountsIfUniquesDo && rules->uniquesCount);
    };
    std::size_t lines = 0, agree = 0, lost = 0, missing = 0;
    std::map<std::string, std::size_t> differences; // "truth>got": lines
    for (const torvix::BandResult& band : result.bands) {
        for (const torvix::StationResult& station : band.stations) {
            const torvix::ContestLog& log = input.logs[station.log];
            const std::string file = std::filesystem::path(log.path).filename().string();
            for (std::size_t k = 0; k < station.qsos.size(); ++k) {
                // Truth rows name a log by its file name without the folder, so the path is cut
                // down to the same form before the lookup. QsoLine(k) has to number lines within
                // the file as ContestGenerator does for its TruthLine.
                const auto it = truth.find({file, log.QsoLine(k)});
                // Counted before the lookup, so a line missing from the truth still weighs in the
                // total that agree_percent divides by.
                ++lines;
                if (it == truth.end()) {
                    ++missing;
                    continue;
                }
                const torvix::Verdict got = station.qsos[k].verdict;
                const std::string_view code = torvix::VerdictCode(got);
                if (code == it->second) {
                    ++agree;
                    continue;
                }
                ++differences[it->second + ">" + std::string(code)];
                // The truth is held as a code, not as a Verdict, so the table is searched for the
                // entry with that code. A code found nowhere leaves this false, and the line is
                // not counted as lost.
                bool truthCounts = false;
                for (const torvix::VerdictInfo& info : torvix::kVerdicts) {
                    truthCounts = truthCounts || (info.code == it->second && counts(info.verdict));
                }
                // Only one direction counts here: the truth keeps the points and the adjudication
                // takes them away. The opposite case shows in `differences` alone.
                lost += truthCounts && !counts(got) ? 1U : 0U;
            }
        }
    }
    std::printf("lines=%zu truth_lines=%zu agree=%zu agree_percent=%.3f lost_points_lines=%zu "
                "not_in_truth=%zu read_seconds=%.3f adjudicate_seconds=%.3f\n",
                lines, truth.size(), agree,
                lines == 0 ? 0.0 : 100.0 * static_cast<double>(agree) / static_cast<double>(lines),
                lost, missing, std::chrono::duration<double>(read - start).count(),
                std::chrono::duration<double>(judged - read).count());
    for (const auto& [pair, n] : differences) {
        std::printf("  %s %zu\n", pair.c_str(), n);
    }
    // Disagreement does not change the exit code; a caller has to read the printed figures.
    return 0;
}

} // namespace

// Either judges a folder written earlier or reads options one by one into ContestParameters,
// builds the contest and writes it. Options apply in the order given and a later one overrides an
// earlier one. The parser checks that each number fits its field; how parameters go together is
// checked when ContestGenerator is built, which throws and ends in the catch below with exit code
// 1.
int main(int argc, char** argv) {
    // Recognised only as the first of exactly two arguments; anywhere else --judge reaches the end
    // of the option chain as an unexpected argument.
    if (argc == 3 && std::string_view(argv[1]) == "--judge") {
        return Judge(argv[2]);
    }
    using torvix::bench::ContestParameters;
    ContestParameters params;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The argument after the option, or null at the end of the line. It is only looked at
        // here: `i` moves past it when an option takes a value, so options without one leave it
        // for the next turn.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        // Steps over the value and parses it into `n`. It has to run once per option, since a
        // second call would skip the argument that follows.
        const auto number = [&](unsigned long long max) {
            ++i;
            return ParseNumber(v, max, n);
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp.data(), stdout);
            return 0;
        }
        struct Rate {
            std::string_view name;
            // A pointer to member lets one loop fill sixteen different fields; a new rate needs a
            // row here and no code of its own.
            std::uint32_t ContestParameters::*field;
        };
        static constexpr Rate kRates[] = {
            {"--busted-call", &ContestParameters::bustedCallPpm},
            {"--busted-locator", &ContestParameters::bustedLocatorPpm},
            {"--busted-serial", &ContestParameters::bustedSerialPpm},
            {"--busted-report", &ContestParameters::bustedReportPpm},
            {"--not-in-log", &ContestParameters::leftOutPpm},
            {"--duplicates", &ContestParameters::duplicatePpm},
            {"--uniques", &ContestParameters::uniquePpm},
            {"--time-off", &ContestParameters::timeOffPpm},
            {"--out-of-period", &ContestParameters::outOfPeriodPpm},
            {"--invalid", &ContestParameters::invalidPpm},
            {"--suffix-dropped", &ContestParameters::suffixDroppedPpm},
            {"--not-callsign", &ContestParameters::notCallsignPpm},
            {"--error-call", &ContestParameters::errorCallPpm},
            {"--double-bust", &ContestParameters::doubleBustPpm},
            {"--other-suffix", &ContestParameters::otherSuffixPpm},
            {"--incomplete", &ContestParameters::incompletePpm},
        };
        bool rate = false;
        for (const Rate& r : kRates) {
            if (arg == r.name) {
                if (!number(1'000'000)) {
                    return Usage(std::string(arg) + " needs a number of parts per million");
                }
                params.*r.field = static_cast<std::uint32_t>(n);
                rate = true;
            }
        }
        if (rate) {
            continue;
        }
        // `i` moves on before the null check, which does no harm at the end of the line because
        // Usage returns at once. The value is taken as it stands, even if it looks like an option.
        if (arg == "--out" || arg == "--band" || arg == "--date") {
            ++i;
            if (v == nullptr) {
                return Usage(std::string(arg) + " needs a value");
            }
            (arg == "--out" ? out : arg == "--band" ? params.band : params.firstDay) = v;
        } else if (arg == "--errors") {
            if (!number(1'000'000)) {
                return Usage("--errors needs a number of parts per million");
            }
            // Overwrites the rates set so far: "--errors 100 --busted-call 5000" keeps 5000 for
            // busted calls, and the reverse order leaves 100. It also sets farOffClocks, so
            // --far-off-clocks has to come after it too.
            params = torvix::bench::WithEveryError(params, static_cast<std::uint32_t>(n));
        } else if (arg == "--logs" || arg == "--qsos" || arg == "--checklogs") {
            if (!number(1'000'000)) {
                return Usage(std::string(arg) + " needs a number");
            }
            (arg == "--logs"   ? params.logs
             : arg == "--qsos" ? params.qsosPerLog
                               : params.checklogs) = static_cast<std::int32_t>(n);
        } else if (arg == "--near-calls") {
            params.nearCalls = true;
        } else if (arg == "--far-off-clocks" || arg == "--active-minutes" ||
                   arg == "--tdate-typos") {
            if (!number(100'000)) {
                return Usage(std::string(arg) + " needs a number");
            }
            (arg == "--far-off-clocks"   ? params.farOffClocks
             : arg == "--active-minutes" ? params.activeMinutes
                                         : params.tdateTypos) = static_cast<std::int32_t>(n);
        } else if (arg == "--seed") {
            // The whole 64-bit range is allowed, since a seed is not a quantity.
            if (!number(~0ULL)) {
                return Usage("--seed needs a number");
            }
            params.seed = n;
        } else if (arg == "--no-log") {
            // At 1000 no station would send a log, and PlaceStations would divide by 1000 - 1000.
            if (!number(999)) {
                return Usage("--no-log needs a number below 1000");
            }
            params.noLogPermille = static_cast<std::uint32_t>(n);
        } else {
            return Usage("unexpected argument: " + std::string(arg));
        }
    }
    if (out.empty()) {
        return Usage("--out DIR is missing");
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const torvix::bench::ContestGenerator contest(params);
        const torvix::bench::TruthCounts counts = torvix::bench::WriteContest(contest, out);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(
            stderr,
            "torvix-contestgen: %zu logs, %zu QSO lines, %zu stations without log, %.2f s\n",
            contest.LogCount(), counts.lines, contest.NoLogStations(), seconds);
        // The position in the array is the numeric value of the Verdict, as WriteContest counts
        // them. Verdicts that no line got are left out.
        for (std::size_t v = 0; v < counts.verdicts.size(); ++v) {
            if (counts.verdicts[v] != 0) {
                std::fprintf(stderr, "  %-16s %zu\n",
                             torvix::VerdictCode(static_cast<torvix::Verdict>(v)).data(),
                             counts.verdicts[v]);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-contestgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-loggen: writes a synthetic EDI contest log of a given number of QSOs.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "bench/LogGenerator.h"
#include "bench/ShapedLog.h"

namespace {

// Turns a command line into one synthetic EDI log, written to standard output or to a named file.
// The arguments are all read first, into the generator's parameters and an optional shape. With a
// shape set, the whole log is built in memory, its fault and call lists are saved if asked for,
// and then its text is written; without one, WriteEdiLog hands over the log chunk by chunk. Both
// ways share one write function and one success flag, checked after the output is flushed and
// closed. Exit status is 0 for success, 2 for a bad command line and 1 for a failure while
// generating or writing.
constexpr std::string_view kHelp =
    "Usage: torvix-loggen [options] QSO_COUNT\n"
    "       torvix-loggen --mode national|iaru [options] [QSO_COUNT]\n"
    "Writes a synthetic EDI log (REG1TEST;1, CR LF line ends) to standard output.\n"
    "\n"
    "  --mode MODE      realistic (default): a pool of stations around the log's own, claims\n"
    "                   by the distance rule, a few duplicates and bad locators;\n"
    "                   worst: every locator distinct, every claimed point wrong;\n"
    "                   national: a ring-scored activity contest of three hours on a Sunday,\n"
    "                   iaru: a 24-hour IARU contest by the kilometre, each with the faults\n"
    "                   real logs show, chosen by the seed (QSO_COUNT drawn when not given)\n"
    "  --faults FILE    national, iaru: the faults injected, one code a line\n"
    "  --active-calls FILE  national, iaru: the base calls truly worked, as a MASTER.SCP\n"
    "  -o FILE          write to FILE instead\n"
    "  --seed N         random seed (default 1); the same seed gives the same bytes\n"
    "  --call CALL      the station's call (default F6KXX/P)\n"
    "  --locator LOC    the station's six-character locator (default JN18DQ)\n"
    "  --stations N     the pool of stations worked, 1 to 100000 (default 40000)\n"
    "  --duplicates N   realistic: duplicates per million QSOs (default 5000)\n"
    "  --malformed N    realistic: malformed received locators per million QSOs (default 2000)\n";

// Returns the exit status so that main can end with it in one statement. Printing kHelp through
// data() relies on it viewing a whole string literal, which ends in a null; a view of part of a
// text would not do.
int Usage(const std::string& message) {
    std::fprintf(stderr, "torvix-loggen: %s\n%s", message.c_str(), kHelp.data());
    return 2;
}

// The whole text must be a number: "12x" stops at the x and fails, and an empty text fails because
// nothing was read. A refused text may still have changed value.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && value <= max;
}

} // namespace

int main(int argc, char** argv) {
    torvix::bench::LogParameters params;
    std::string output, faultsFile, callsFile;
    std::optional<torvix::bench::LogShape> shape;
    bool haveCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as an option. Gives null when the option comes last. arg was set before the move
        // and still names the option in error messages.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        unsigned long long number = 0;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp.data(), stdout);
            return 0;
        } else if (arg == "-o") {
            const char* v = value();
            if (v == nullptr) {
                return Usage("-o needs a file name");
            }
            output = v;
        } else if (arg == "--mode") {
            const char* v = value();
            // Both parsers see the name, and one match is enough. The last --mode wins: a later
            // realistic or worst empties shape again, while a shape's name leaves params.mode as
            // it was.
            const auto mode = v == nullptr ? std::nullopt : torvix::bench::ParseLogMode(v);
            shape = v == nullptr ? std::nullopt : torvix::bench::ParseLogShape(v);
            if (!mode && !shape) {
                return Usage("--mode needs realistic, worst, national or iaru");
            }
            params.mode = mode.value_or(params.mode);
        } else if (arg == "--seed" || arg == "--duplicates" || arg == "--malformed" ||
                   arg == "--stations") {
            const char* v = value();
            // These limits also make the narrowing casts below lossless. A pool of 0 stations
            // passes here and is refused by WriteEdiLog.
            const unsigned long long max = arg == "--seed"       ? ~0ULL
                                           : arg == "--stations" ? torvix::bench::kMaxStations
                                                                 : 1'000'000ULL;
            if (v == nullptr || !ParseNumber(v, max, number)) {
                return Usage(std::string(arg) + " needs a number");
            }
            if (arg == "--seed") {
                params.seed = number;
            } else if (arg == "--stations") {
                params.stationCount = static_cast<std::int32_t>(number);
            } else if (arg == "--duplicates") {
                params.duplicatePpm = static_cast<std::uint32_t>(number);
            } else {
                params.malformedPpm = static_cast<std::uint32_t>(number);
            }
        } else if (arg == "--faults" || arg == "--active-calls") {
            const char* v = value();
            if (v == nullptr) {
                return Usage(std::string(arg) + " needs a file name");
            }
            (arg == "--faults" ? faultsFile : callsFile) = v;
        } else if (arg == "--call" || arg == "--locator") {
            const char* v = value();
            if (v == nullptr) {
                return Usage(std::string(arg) + " needs a value");
            }
            (arg == "--call" ? params.call : params.locator) = v;
        } else if (!haveCount && ParseNumber(argv[i], 2'147'483'647ULL, number)) {
            params.qsoCount = static_cast<std::int32_t>(number);
            haveCount = true;
        } else {
            return Usage("unexpected argument: " + std::string(arg));
        }
    }
    if (!haveCount && !shape) {
        return Usage("the number of QSOs is missing");
    }
    std::optional<torvix::bench::ShapedLog> shaped;
    if (shape) {
        try {
            shaped = torvix::bench::MakeShapedLog({.shape = *shape,
                                                   .seed = params.seed,
                                                   .qsoCount = haveCount ? params.qsoCount : 0,
                                                   .faultPpm = std::nullopt});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "torvix-loggen: %s\n", e.what());
            return 1;
        }
        const auto writeLines = [](const std::string& file, const auto& lines) {
            std::ofstream out(file, std::ios::binary);
            for (const auto& line : lines) {
                // The branch not taken is discarded at compile time, so each element type needs
                // only its own way of being written.
                if constexpr (std::is_same_v<std::decay_t<decltype(line)>, torvix::bench::Fault>) {
                    out << torvix::bench::FaultCode(line) << '\n';
                } else {
                    out << line << '\n';
                }
            }
            // Flushing here brings a late write error into the result; a failed open also gives
            // false.
            return static_cast<bool>(out.flush());
        };
        if ((!faultsFile.empty() && !writeLines(faultsFile, shaped->faults)) ||
            (!callsFile.empty() && !writeLines(callsFile, shaped->activeCalls))) {
            std::fprintf(stderr, "torvix-loggen: write failed\n");
            return 1;
        }
    }

    std::FILE* out = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
    if (out == nullptr) {
        std::perror(("torvix-loggen: " + output).c_str());
        return 1;
    }
    bool ok = true;
    try {
        const auto write = [&](std::string_view chunk) {
            // After a short write, later chunks are skipped and ok stays false.
            ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
        };
        if (shaped) {
            write(shaped->text);
        } else {
            torvix::bench::WriteEdiLog(params, write);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-loggen: %s\n", e.what());
        return 1;
    }
    // The flush stands left of && so that it runs even after a failed write; the close below is
    // ordered likewise.
    ok = std::fflush(out) == 0 && ok;
    if (out != stdout) {
        ok = std::fclose(out) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "torvix-loggen: write failed\n");
        return 1;
    }
    return 0;
}

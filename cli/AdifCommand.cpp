// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AdifCommand.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "adif/AdifWriter.h"
#include "check/LogCheck.h"
#include "cli/AdifFiles.h"
#include "cli/InputFiles.h"
#include "util/Ascii.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// One log read and turned into records.
struct ConvertedLog {
    // Also gives the output file its name with --split, where kStandardInput is handled apart.
    std::string path;
    std::string call;    // PCall in upper case, UTF-8
    std::string contest; // TName, UTF-8
    std::vector<AdifRecordText> records;
};

// The creation time: SOURCE_DATE_EPOCH when set (a build that must give the same bytes), else now.
std::int64_t CreationTime() {
    // The variable counts only if strtoll consumes it whole: "1700000000" is taken, while an empty
    // value or "17x" falls back to the clock.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (end != nullptr && *end == 0) {
            return value;
        }
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

// French keeps the singular for zero, hence n > 1: "0 QSO écrit", "1 QSO écrit", "2 QSO écrits".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n > 1 ? many : one);
}

// What a log's conversion left out, on standard error.
void Tell(const std::string& path, const AdifTally& tally) {
    std::string left;
    // Zero counts are skipped, and the comma is added only after a first entry, so left stays
    // empty when nothing was left out.
    const auto add = [&left](std::size_t n, std::string_view one, std::string_view many) {
        if (n != 0) {
            left.append(left.empty() ? "" : ", ").append(Plural(n, one, many));
        }
    };
    add(tally.duplicates, "doublon", "doublons");
    add(tally.errors, "ligne ERROR", "lignes ERROR");
    add(tally.unreadable, "ligne sans indicatif, date ou heure valide",
        "lignes sans indicatif, date ou heure valide");
    std::string line = "torvix-stats: " + DisplayText(path) + " : " +
                       Plural(tally.written, "QSO écrit", "QSO écrits");
    if (!left.empty()) {
        line.append(" ; laissés de côté : ").append(left);
    }
    if (!tally.bandKnown) {
        line.append(" ; bande PBand inconnue : pas de champ BAND");
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Names each contest once, in the order the logs first bring it: insert().second is false for a
// name already seen. Logs without a TName add nothing.
std::string Header(const std::vector<const ConvertedLog*>& logs) {
    AdifHeaderFacts facts;
    facts.programVersion = TORVIX_VERSION;
    facts.created = CreationTime();
    std::set<std::string> seen;
    for (const ConvertedLog* log : logs) {
        if (!log->contest.empty() && seen.insert(log->contest).second) {
            facts.contestNames.push_back(log->contest);
        }
    }
    return AdifHeader(facts);
}

// Copies the records because the logs are reached through const pointers; the merged copy is then
// handed over to JoinAdif. With --split it receives a single log, otherwise all of them.
std::string Joined(const std::vector<const ConvertedLog*>& logs) {
    std::vector<AdifRecordText> records;
    for (const ConvertedLog* log : logs) {
        records.insert(records.end(), log->records.begin(), log->records.end());
    }
    return JoinAdif(Header(logs), std::move(records));
}

constexpr std::array kAdifOptions = {
    OptionRow{"output", "o", "SORTIE",
              "écrit dans ce fichier (remplacé d'un coup : un nom temporaire, puis\n"
              "renommé) ; avec --split, dans ce dossier. Sans elle, sur la sortie\n"
              "standard",
              "", ValueKind::File, "", ""},
    OptionRow{"split", "", "",
              "un fichier .adi par journal, nommé comme lui, dans le dossier de -o\n"
              "(par défaut le dossier courant)",
              "", ValueKind::None, "", ""},
    kMaxLogsOption,
};

constexpr CommandInfo kAdifInfo{
    "adif",
    "les journaux EDI en ADIF 3.1, pour le carnet de trafic de la station",
    "[-o SORTIE] [--split] [--max-logs N] [--encoding NOM] FICHIER|DOSSIER...",
    "« adif » écrit les QSO des journaux en ADIF 3.1 (.adi) : un enregistrement par ligne de\n"
    "QSO qui compte, telle que le contrôle la lit (les doublons et les lignes ERROR sont\n"
    "laissés de côté et comptés sur la sortie d'erreur). Les journaux d'une même station\n"
    "(un PCall, plusieurs bandes) donnent un seul fichier, en ordre chronologique. Le texte\n"
    "est en UTF-8 ; la longueur de chaque champ compte ses caractères. SOURCE_DATE_EPOCH,\n"
    "s'il est défini, date l'en-tête. Un DOSSIER donne ses fichiers .edi.\n",
    kAdifOptions,
    "Code de sortie : 0 si tout est écrit, 1 si un fichier n'a pu être lu, n'est pas un journal\n"
    "EDI ou si la sortie n'a pu être écrite, 2 pour une erreur d'usage.\n",
};

} // namespace

const CommandInfo& AdifCommand::Info() const {
    return kAdifInfo;
}

// The names looked up here must match rows of kAdifOptions, as the result of Row is dereferenced
// without a test. An error text from TakeMaxLogs is passed on to the caller.
std::optional<std::string> AdifCommand::TakeOptions(const ParsedOptions& options) {
    output_ = options.LocalValue(*Row("output"));
    split_ = options.IsSet("split");
    return TakeMaxLogs(options, maxFiles_);
}

// Reads and converts every input first, then writes one file per log or a single merged one. An
// input that fails is reported and skipped while the others go on, and the exit code remembers it.
int AdifCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    const CodePage locale = EnvironmentCodePage();
    bool failed = false;
    std::vector<ConvertedLog> logs;
    const auto fail = [&failed](const std::string& path, const std::string& why) {
        failed = true;
        std::fprintf(stderr, "torvix-stats: %s : %s\n", DisplayText(path).c_str(), why.c_str());
    };
    std::vector<CheckInput> inputs;
    try {
        // The whole list is built before any file is read, so going over the --max-logs limit ends
        // the run with 2 and nothing written.
        inputs = ListCheckInputs(request.arguments, maxFiles_);
    } catch (const TooManyInputs& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 2;
    }
    for (const CheckInput& input : inputs) {
        // The listing itself can mark an input as unusable; its message is reported in place of a
        // read.
        if (!input.problem.empty()) {
            fail(input.path, input.problem);
            continue;
        }
        ReallocBuffer<char> bytes;
        try {
            bytes = ReadInputBytes(input.path);
        } catch (const IoError& e) {
            fail(input.path, std::string("lecture impossible (") + e.what() + ")");
            continue;
        }
        // The code page has to be decided before CheckLog, which takes the buffer by move and
        // leaves nothing here to inspect.
        const CodePage page =
            DecideCodePage({bytes.data(), bytes.size()}, request.codePage, locale).page;
        CheckSettings settings;
        settings.keepQsos = true;
        const CheckedLog log = CheckLog(std::move(bytes), settings);
        // Refused only when both marks are absent: a log with an identifier but no QSO section, or
        // a section but no identifier, is still converted.
        if (log.layout.identifier == IdentifierKind::Missing && log.layout.sectionLine.line == 0) {
            fail(input.path,
                 "pas un journal EDI (ni ligne [REG1TEST;1] ni section [QSORecords;N])");
            continue;
        }
        ConvertedLog converted;
        converted.path = input.path;
        AppendDecoded(converted.call, log.call, page);
        // Upper case lets logs that write the same call in different cases count as one station in
        // the set below. ToUpperAscii works byte by byte, after the decoding to UTF-8.
        for (char& c : converted.call) {
            c = ToUpperAscii(c);
        }
        AppendDecoded(converted.contest, log.HeaderValue("TName"), page);
        // AppendAdifRecords fills the records and returns the tally that Tell prints, so the
        // conversion happens inside this call.
        Tell(input.path, AppendAdifRecords(converted.records, log, page));
        logs.push_back(std::move(converted));
    }

    if (split_) {
        const std::string folder = output_.empty() ? std::string(".") : output_;
        // The error code is not tested at this point: if the folder cannot be created, ReplaceFile
        // fails for each log and the message comes from there.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::set<std::string> names;
        for (const ConvertedLog& log : logs) {
            const std::string stem = log.path == kStandardInput
                                         ? std::string("entree")
                                         : std::filesystem::path(log.path).stem().string();
            std::string name = stem + ".adi";
            // Two logs with the same stem from different folders would overwrite each other: the
            // first gets "mai.adi", the second "mai-2.adi". Only names given in this run are
            // compared, so a file left in the folder by an earlier run is replaced.
            for (int n = 2; !names.insert(name).second; ++n) {
                name = stem + "-" + std::to_string(n) + ".adi";
            }
            const std::string path = (std::filesystem::path(folder) / name).string();
            if (const auto why = ReplaceFile(path, Joined({&log}))) {
                fail(path, *why);
            }
        }
        return failed ? 1 : 0;
    }
    std::set<std::string> calls;
    // These pointers stay valid because logs no longer grows from here on.
    std::vector<const ConvertedLog*> all;
    for (const ConvertedLog& log : logs) {
        calls.insert(log.call);
        all.push_back(&log);
    }
    // One merged file stands for one station, so several calls stop the run before any output. A
    // log without a call counts as a station of its own and shows as "?".
    if (calls.size() > 1) {
        std::string names;
        for (const std::string& call : calls) {
            names.append(names.empty() ? "" : ", ").append(call.empty() ? "?" : call);
        }
        std::fprintf(stderr,
                     "torvix-stats: journaux de plusieurs stations (%s) : --split écrit un "
                     "fichier par journal\n",
                     DisplayText(names).c_str());
        return 1;
    }
    // With no log converted, returning here avoids replacing an existing output file with a header
    // that has no records.
    if (all.empty()) {
        return 1;
    }
    // WriteOutput can fail only when it writes to a file, so output_ is never empty in the
    // message.
    if (const auto why = WriteOutput(output_, Joined(all), out)) {
        fail(output_, *why);
    }
    // 1 even when the output was written, if some input was skipped on the way.
    return failed ? 1 : 0;
}

} // namespace torvix

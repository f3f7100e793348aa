// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats contest: the contest read from its folders, the rules read, every band adjudicated,
// then one report written: text, JSON or CSV on standard output, and the HTML and UBN folders.
#include "cli/ContestCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <QCryptographicHash>

#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "cli/InputFiles.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"
#include "contest/ContestReport.h"
#include "contest/HtmlReport.h"
#include "util/DisplayText.h"
#include "util/FolderWalk.h"
#include "util/JsonWriter.h"

namespace torvix {
namespace {

// Adjudicates a contest and writes its reports. RunContest reads the rules, then the logs of the
// folders, reports faulty files, and matches the logs band by band through Adjudicate; the result
// goes to the HTML folder, the UBN folder and standard output in that order. The result refers to
// logs and groups by their index in the input, so the two are passed together to the report
// writers. A bad rules file, too many files or no log at all end the run early, while other faults
// set the exit status and let the rest go on. ContestCommand turns the command line into the
// request for this.
void Complain(const std::string& message) {
    std::fprintf(stderr, "torvix-stats: %s\n", message.c_str());
}

// The SHA-256 of a rules file's bytes in lower-case hexadecimal, by Qt's own hash.
std::string Sha256Hex(const std::string& bytes) {
    // The view refers to the bytes without copying them and carries their length, so a zero byte
    // inside does not cut the text that is hashed.
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(view, QCryptographicHash::Sha256).toHex().toStdString();
}

// Whether a note is about a file's own fault, which the exit status reports.
bool IsFault(const InputNote& note) {
    switch (note.kind) {
    case InputNote::Kind::Unreadable:
    case InputNote::Kind::NotEdi:
    case InputNote::Kind::NoBand:
    case InputNote::Kind::Loop:
        return true;
    // A log replaced by a later one or a file of the same content is normal in a contest: neither
    // is complained about, and the exit status stays as it was.
    case InputNote::Kind::Replaced:
    case InputNote::Kind::SameContent:
        return false;
    }
    // A kind that the switch does not list counts as a fault, so it is reported rather than passed
    // over.
    return true;
}

// The longest call part of a report's file name: a call longer is cut, with a digest of it whole.
constexpr std::size_t kFileNameCall = 40;

// A file name part made of a call or a band: letters, digits and '-' only (no '/', no control, no
// leading dot), cut past kFileNameCall characters and followed by the first 12 hexadecimal digits
// of the whole text's SHA-256, so that two long calls alike stay apart.
std::string FileNamePart(std::string_view text) {
    std::string out;
    // The text is taken byte by byte, so a character of two bytes in UTF-8 becomes two dashes.
    // Different short texts can give the same part, as "A/P" and "A-P" do; WriteUbnReports keeps
    // such names apart.
    for (const char c : text.substr(0, std::min(text.size(), kFileNameCall))) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        out += plain ? c : '-';
    }
    // The digest is taken from the whole text before any replacement. A text of 45 characters
    // gives 40 characters, a dash and 12 digits, 53 in all, while one of exactly 40 gets no
    // digest.
    if (text.size() > kFileNameCall) {
        out += "-" + Sha256Hex(std::string(text)).substr(0, 12);
    }
    return out;
}

// Writes `bytes` as `dir`/`name`: under a temporary name of the folder, never through a link, then
// renamed over the name.
bool WriteFileInto(const std::string& dir, const std::string& name, std::string_view bytes,
                   std::string& error) {
    // The temporary file is made in the target folder because rename cannot move a file across
    // file systems. mkstemp writes the chosen letters over the six X in place, so the string must
    // be modifiable.
    std::string temporary = dir + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = dir + " : écriture impossible (" + std::strerror(errno) + ")";
        return false;
    }
    bool written = true;
    // write may take fewer bytes than asked, so the loop goes on from where the last call stopped:
    // of 10000 bytes with 4096 taken, the next call starts at 4096. An interrupted call is tried
    // again, and a return of 0 or another error ends the loop as a failure. Empty input skips the
    // loop and gives an empty file.
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // The error of a failed write is kept here, before fchmod and close can change errno.
    const int saved = errno;
    // mkstemp creates the file readable by its owner alone; this lets other users read the report.
    written = ::fchmod(fd, 0644) == 0 && written;
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed. Its own failure counts too, since some file systems report a write error only
    // then.
    written = ::close(fd) == 0 && written;
    const std::string target = dir + "/" + name;
    // The rename puts the finished file in place in one step, so a reader of the target name sees
    // the old file or the whole new one. After a failure the target is left as it was and the
    // temporary file is removed.
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    error = target + " : écriture impossible (" + std::strerror(written ? errno : saved) + ")";
    ::unlink(temporary.c_str());
    return false;
}

// One text and one JSON UBN report per station of each band. A report that cannot be written is
// reported for its station, and the others are still written; false when one failed.
bool WriteUbnReports(const std::string& dir, const ContestInput& input, const ContestResult& result,
                     const ContestRules& rules, std::string_view decimalSeparator,
                     std::string& error) {
    // An existing folder is no error. Failure here is the one case that fills error for the
    // caller; failures of single reports are printed at once and leave it as it was.
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        error = dir + " : dossier impossible à créer (" + made.message() + ")";
        return false;
    }
    // The names given so far, kept across the bands because the reports share one folder.
    std::set<std::string> used;
    bool written = true;
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandGroup& group = input.groups[result.bands[b].group];
        // The index is built once for the band and then shared by its stations, for the text and
        // the JSON report alike.
        const NotInLogIndex notInLog(input, result, b, rules.portableIsSameStation);
        for (std::size_t s = 0; s < result.bands[b].stations.size(); ++s) {
            const ContestLog& log = input.logs[result.bands[b].stations[s].log];
            std::string base = FileNamePart(log.call) + "_" + FileNamePart(group.band) + "_" +
                               FileNamePart(group.date);
            // insert tells whether the base name is new; while it is not, a number is added to the
            // name just tried. Three stations that would share the name X get X, X_2 and X_2_3.
            for (int n = 2; !used.insert(base).second; ++n) {
                base += "_" + std::to_string(n);
            }
            std::string text, json;
            {
                // Each report is collected in a string through a buffer whose block ends before
                // the string is written to disk.
                OutputBuffer out([&](std::string_view chunk) { text += chunk; });
                WriteStationText(out, input, result, b, s, decimalSeparator, &notInLog);
            }
            {
                OutputBuffer out([&](std::string_view chunk) { json += chunk; });
                JsonWriter writer(out);
                WriteStationJson(writer, input, result, b, s, &notInLog);
                writer.Verbatim("\n");
            }
            // The pairs hold pointers to the two texts, so neither report is copied into the list.
            for (const auto& [name, bytes] :
                 {std::pair{base + ".txt", &text}, std::pair{base + ".json", &json}}) {
                std::string failure;
                if (!WriteFileInto(dir, name, *bytes, failure)) {
                    Complain(failure + " (rapport UBN de " + DisplayText(log.call) + ")");
                    written = false;
                }
            }
        }
    }
    return written;
}

} // namespace

// Runs the whole contest and returns the exit status. The status starts as done and is lowered to
// input faults by a bad file, an empty folder or a report that could not be written, without
// stopping the work.
int RunContest(const ContestRequest& request, OutputBuffer& out) {
    std::string error;
    RulesSource rulesSource;
    // Rules are read before any folder, so an error in them ends the run before a log is opened.
    std::optional<ContestRules> rules = RulesNamed(request.rules, rulesSource, error);
    if (!rules) {
        Complain(error);
        return kContestRulesError;
    }
    const std::string& rulesName = rulesSource.path;
    // The digest covers the bytes of the rules as read. A tolerance given on the command line
    // changes the rules used below but not this digest.
    const std::string rulesDigest = Sha256Hex(rulesSource.bytes);
    if (request.toleranceMinutes) {
        rules->toleranceMinutes = *request.toleranceMinutes;
    }

    // Declared out here because references may point into it, and the adjudication and the reports
    // still use that pointer. A note about the country file is printed and the run goes on.
    std::optional<CheckReferences> ownReferences;
    if (request.ctyPath) {
        ownReferences = LoadCheckReferences(*request.ctyPath, std::string(kDebianMasterScpPath));
        if (!ownReferences->countriesNote.empty()) {
            Complain(ownReferences->countriesNote);
        }
    }
    // The country table only for rules that multiply by countries: its memory is not the logs'.
    const CheckReferences* references = ownReferences ? &*ownReferences
                                        : rules->multiplier == Multiplier::Countries
                                            ? &DefaultCheckReferences()
                                            : nullptr;

    ContestReadOptions options;
    options.codePage = request.codePage;
    options.maxFiles = request.maxFiles;
    options.rules = &*rules;
    std::vector<std::string> folders;
    for (const std::string& folder : request.folders) {
        // The same form of the path goes to ReadContest and to the search for empty folders below,
        // which compares it with the start of the log paths.
        folders.push_back(ShownPath(folder));
    }
    ContestInput input = ReadContest(folders, options);
    // Past the limit nothing is adjudicated, not even the files already listed.
    if (input.tooManyFiles) {
        Complain(TooManyFilesMessage(request.maxFiles));
        return kContestTooManyFiles;
    }
    // Done before the notes are reported and before the test for a contest without logs, so that
    // both see what is left after it.
    DropBandsOutsideRules(input, *rules);
    int status = kContestDone;
    // Faults are printed and change the exit status, but the logs that could be read are still
    // adjudicated.
    for (const InputNote& note : input.notes) {
        if (IsFault(note)) {
            Complain(DisplayText(note.path) + " : " + DisplayText(note.reason));
            status = kContestInputFaults;
        }
    }
    // A folder without a log is said; a contest without any log is no contest at all.
    for (const std::string& folder : folders) {
        // The slash at the end keeps a folder "vhf" from claiming the files of its neighbour
        // "vhf-old".
        const std::string inside = folder + "/";
        const auto under = [&](const std::string& path) { return path.starts_with(inside); };
        // With an error code the test does not throw, and a path that cannot be examined counts as
        // no folder. A folder with a note on one of its files is not called empty either, as
        // something was found in it.
        std::error_code notAFolder;
        if (std::filesystem::is_directory(folder, notAFolder) &&
            std::none_of(input.logs.begin(), input.logs.end(),
                         [&](const ContestLog& log) { return under(log.path); }) &&
            std::none_of(input.notes.begin(), input.notes.end(),
                         [&](const InputNote& note) { return under(note.path); })) {
            Complain(DisplayText(folder) + " : " + std::string(kNoLogInFolder));
            status = kContestInputFaults;
        }
    }
    // Leaving here keeps the HTML and UBN folders from being touched when there is nothing to
    // judge.
    if (input.logs.empty()) {
        Complain("aucun journal à juger : rien n'est écrit");
        return kContestInputFaults;
    }

    const ContestResult result = Adjudicate(input, *rules, references);
    // The reports rank the stations of each country by the same table (Debian's by default),
    // read only for a report that shows countries.
    const auto countries = [references] {
        // A table already chosen for the adjudication is used again, so the ranking by country
        // agrees with the scoring. It is a function so that a run with CSV output and no HTML does
        // not ask for the default table.
        return references != nullptr ? &references->countries : &DefaultCheckReferences().countries;
    };

    if (!request.htmlDir.empty()) {
        // The document goes into the page as it is made, never held whole; a page to publish
        // names files without their folders, and ranks the stations of each country.
        ContestJsonOptions published;
        published.fileNamesOnly = true;
        published.countries = countries();
        // WriteHtmlReport is given this function instead of a finished text and supplies the sink
        // that receives the JSON.
        const auto writeDocument = [&](const DocumentSink& sink) {
            OutputBuffer buffer(sink);
            JsonWriter json(buffer);
            WriteContestJson(json, input, result, *rules, rulesName, rulesDigest, published);
        };
        // A page that cannot be written does not stop the UBN reports or the report on standard
        // output.
        if (!WriteHtmlReport(request.htmlDir, writeDocument, error)) {
            Complain(error);
            status = kContestInputFaults;
        }
    }
    if (!request.ubnDir.empty()) {
        // A failed HTML report may have left its message here. Cleared, a text found after the
        // call can come only from WriteUbnReports, and an empty one means that the failures were
        // already printed for their stations.
        error.clear();
        if (!WriteUbnReports(request.ubnDir, input, result, *rules, request.decimalSeparator,
                             error)) {
            if (!error.empty()) {
                Complain(error);
            }
            status = kContestInputFaults;
        }
    }

    // The main report comes last, after the folders, and is written even when one of them failed.
    switch (request.format) {
    case ContestRequest::Format::Json: {
        JsonWriter json(out);
        ContestJsonOptions document;
        // Unlike the document in the page, this one keeps the default for file names and sets just
        // the country table.
        document.countries = countries();
        WriteContestJson(json, input, result, *rules, rulesName, rulesDigest, document);
        json.Verbatim("\n");
    } break;
    case ContestRequest::Format::Csv:
        WriteContestCsv(out, input, result);
        break;
    case ContestRequest::Format::Text:
        WriteContestText(out, input, result, *rules, rulesName, rulesDigest,
                         request.decimalSeparator, countries());
        break;
    }
    return status;
}

// ---- the subcommand's options ---------------------------------------------------------------

namespace {

constexpr std::array kContestOptions = {
    OptionRow{"json", "", "",
              "le dépouillement en un objet JSON (règles, fichiers lus, bandes avec\n"
              "classement et stations, statistiques)",
              "", ValueKind::None, "", ""},
    OptionRow{"csv", "", "",
              "le classement, une ligne par station après une ligne de titres : bande,\n"
              "date, place, indicatif, section, QSO et points déclarés et contrôlés,\n"
              "perte en %, nombre de QSO de chaque verdict",
              "", ValueKind::None, "", ""},
    OptionRow{"html", "", "DOSSIER",
              "écrit aussi le rapport en une page HTML, index.html, dans ce dossier", "",
              ValueKind::Folder, "", ""},
    OptionRow{"ubn", "", "DOSSIER",
              "écrit aussi le rapport UBN de chaque station, en texte et en JSON\n"
              "(INDICATIF_BANDE_DATE.txt et .json), à envoyer à chacune",
              "", ValueKind::Folder, "", ""},
    OptionRow{"rules", "", "FICHIER|NOM",
              "les règles du concours : un fichier de règles, ou le nom de règles\n"
              "fournies (par défaut iaru-r1-vhf)",
              "iaru-r1-vhf", ValueKind::Words, "iaru-r1-vhf exemple-anneaux ok-activity", "rules"},
    OptionRow{"tolerance", "", "MIN",
              "l'écart d'heure admis entre les deux journaux, en minutes (par défaut\n"
              "celui des règles)",
              "", ValueKind::Free, "", ""},
    OptionRow{"cty", "", "FICHIER", "le fichier des pays, comme pour « check »", "",
              ValueKind::File, "", ""},
    kMaxLogsOption,
};

// The first field is the word matched against the first argument. The last paragraph describes the
// exit statuses of RunContest and has to change with them.
constexpr CommandInfo kContestInfo{
    "contest",
    "le dépouillement d'un concours : classement, rapports UBN, pages HTML",
    "[--json | --csv] [--html DOSSIER] [--ubn DOSSIER]\n"
    "[--rules FICHIER|NOM] [--tolerance MIN] [--encoding NOM]\n"
    "[--cty FICHIER] [--max-logs N] DOSSIER...",
    "« contest » dépouille un concours : les journaux .edi des dossiers (toute casse,\n"
    "sous-dossiers compris) groupés par bande et par date du concours, le dernier envoi de\n"
    "chaque indicatif gardé, chaque QSO cherché dans le journal de l'autre station (même heure\n"
    "à la tolérance près, indicatif, locator, numéro et report des deux côtés) : confirmé,\n"
    "erroné (indicatif, locator, numéro, report), absent du journal, sans journal (accepté s'il\n"
    "figure dans assez de journaux), unique, doublon, ligne invalide, hors période, mode non\n"
    "autorisé, QSO incomplet (sans report ou numéro reçu, si les règles le refusent).\n"
    "Le rapport donne le classement par bande et par section (QSO et points déclarés et\n"
    "contrôlés, perte en %), le rapport UBN de chaque station et les statistiques des erreurs.\n",
    kContestOptions,
    "Code de sortie : 0 concours dépouillé, 1 si un fichier n'a pu être lu, n'est pas un\n"
    "journal EDI, n'a pas de bande connue ou forme une boucle de liens (il est signalé et le\n"
    "reste est dépouillé) ou si un rapport n'a pu être écrit, 2 pour une erreur d'usage, une\n"
    "erreur dans le fichier de règles (son message donne la ligne) ou plus de fichiers que\n"
    "--max-logs n'en admet (rien n'est lu).\n",
};

} // namespace

const CommandInfo& ContestCommand::Info() const {
    return kContestInfo;
}

// Checks the options and stores them in the request, returning the first usage error found. It
// reads no file and creates no folder, so a refused command line leaves nothing behind.
std::optional<std::string> ContestCommand::TakeOptions(const ParsedOptions& options) {
    if (options.IsSet("json") && options.IsSet("csv")) {
        return std::string(kJsonAndCsv);
    }
    request_.format = options.IsSet("json")  ? ContestRequest::Format::Json
                      : options.IsSet("csv") ? ContestRequest::Format::Csv
                                             : ContestRequest::Format::Text;
    // The path is set just when the option is given; left unset, RunContest chooses the references
    // by the multiplier in the rules.
    if (options.IsSet("cty")) {
        request_.ctyPath = options.LocalValue(*Row("cty"));
    }
    request_.rules = options.LocalValue(*Row("rules"));
    if (options.IsSet("tolerance")) {
        bool number = false;
        const int minutes = options.Value("tolerance").toInt(&number);
        // Both ends are allowed: 0 and 1440 pass, while -1, 1441 and "12.5" are refused. An
        // accepted 0 is still a given tolerance, distinct from an absent option, which leaves the
        // value of the rules in force.
        if (!number || minutes < 0 || minutes > 1440) {
            return "tolérance invalide : " + options.Value("tolerance").toStdString() +
                   " (un nombre de minutes de 0 à 1440)";
        }
        request_.toleranceMinutes = minutes;
    }
    request_.htmlDir = options.LocalValue(*Row("html"));
    request_.ubnDir = options.LocalValue(*Row("ubn"));
    // RunContest takes an empty folder name to mean that the report was not asked for, so an
    // option given with an empty value is refused here instead of being silently ignored.
    if ((options.IsSet("html") && request_.htmlDir.empty()) ||
        (options.IsSet("ubn") && request_.ubnDir.empty())) {
        return std::string("un nom de dossier vide ne convient pas");
    }
    return TakeMaxLogs(options, request_.maxFiles);
}

// Adds what the command line shares between commands to the options already taken; the arguments
// become the folders to read, and the decimal separator serves the text reports.
int ContestCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    request_.codePage = request.codePage;
    request_.folders = request.arguments;
    request_.decimalSeparator = request.decimalSeparator;
    return RunContest(request_, out);
}

} // namespace torvix

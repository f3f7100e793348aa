// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CheckCommand.h"

#include <array>
#include <cstdio>

#include "check/ClaimsOutput.h"
#include "check/LogCheck.h"
#include "check/ReportOutput.h"
#include "cli/InputFiles.h"
#include "report/CheckJson.h"
#include "util/Ascii.h"
#include "util/CsvField.h"
#include "util/DisplayText.h"
#include "util/JsonWriter.h"

namespace torvix {
namespace {

// Checks the logs named on the command line one at a time and writes a report for each as text,
// CSV or JSON. TakeOptions turns the parsed options into a CheckRequest, Run adds the code page
// and the arguments, and RunCheck does the work. RunCheck loads the country and call references
// and the rules once, lists the inputs, then opens, decodes and checks each log before passing it
// to the writer of the chosen format. A writer gets either a log with its code page decision or a
// failure, the other pointers being null. Failures and log errors are gathered in two flags that
// give the exit status.
std::string_view SourceLabel(CodePageSource source) {
    switch (source) {
    case CodePageSource::Given:
        return "choisi par --encoding";
    case CodePageSource::Utf8:
        return "le fichier est en UTF-8";
    case CodePageSource::Detected:
        return "détecté";
    case CodePageSource::Call:
        return "détection incertaine : d'après le pays de l'indicatif (PCall)";
    case CodePageSource::Locale:
        return "détection incertaine : d'après la langue de l'utilisateur";
    }
    // The switch has no default, so a compiler can warn when a new CodePageSource lacks a label
    // here; a value not listed gives an empty label.
    return "";
}

// Writes the text report of one input: the title, then either the reason it was not checked or the
// header, the claims, the totals and the findings. The failure branch has to return first, since
// log and decision are null there and are dereferenced without a test below it.
void WriteLogText(OutputBuffer& buffer, const std::string& file, const CheckedLog* log,
                  const CodePageDecision* decision, const InputFailure* failure) {
    std::string& out = buffer.Text();
    out.append("=== ").append(DisplayText(file)).append(" ===\n");
    if (failure != nullptr) {
        out.append("Non contrôlé : ").append(failure->message).append("\n");
        buffer.FlushIfFull();
        return;
    }
    const CodePage page = decision->page;
    // Header texts are turned into display text with the page decided for this log, and an empty
    // one shows as "?" so that a missing value is still visible in the line.
    const auto shown = [&](std::string_view s) {
        return s.empty() ? std::string("?") : DisplayText(s, page);
    };
    out.append("Indicatif : ").append(shown(log->call));
    out.append("   Locator : ").append(shown(log->locator));
    out.append("   Bande : ").append(shown(log->band));
    out.append("   Section : ").append(shown(log->section)).append("\n");
    out.append("Texte : ").append(CodePageName(page)).append(" (");
    out.append(SourceLabel(decision->source)).append(")\n");
    if (!log->rules.empty()) {
        out.append("Règles : ").append(log->rules).append("\n");
    }
    // The count of QSO lines found stands beside the declared one, which is optional: 120 lines
    // found with 118 declared give "120 (déclarées : 118)", and a count that could not be read is
    // said to be so rather than shown as 0.
    out.append("Lignes de QSO : ").append(std::to_string(log->qsoLines));
    out.append(log->layout.declared ? " (déclarées : " + std::to_string(*log->layout.declared) + ")"
                                    : std::string(" (nombre déclaré illisible)"));
    out.push_back('\n');
    WriteClaimsText(out, *log, page);
    out.append("Bilan : ").append(std::to_string(log->errors)).append(" erreur(s), ");
    out.append(std::to_string(log->warnings)).append(" avertissement(s), ");
    out.append(std::to_string(log->notes)).append(" note(s)\n");
    buffer.FlushIfFull();
    // The totals come from counts already held in the log, so they can stand above the findings.
    // The findings writer takes the buffer itself, not its string.
    WriteReportText(buffer, *log, page);
}

// The titles of the 16 columns, in the order in which WriteLogCsv writes its fields. A column
// added, moved or removed here needs the same change there, in the branch for failures too.
constexpr std::string_view kCsvHeader =
    "fichier,indicatif,bande,section,qso_declares,qso_calcules,carres_declares,carres_calcules,"
    "points_declares,points_calcules,dx_declare,dx_calcule,erreurs,avertissements,notes,"
    "non_controle\n";

// Writes one CSV row. Fields after the file name bring their own leading comma, so the order of
// the calls below is the order of the columns: three header fields, three pairs of claimed and
// computed values, the two DX fields, three counts and the failure.
void WriteLogCsv(OutputBuffer& buffer, const std::string& file, const CheckedLog* log,
                 const CodePageDecision* decision, const InputFailure* failure) {
    std::string& out = buffer.Text();
    out.append(CsvField(DisplayText(file)));
    if (failure != nullptr) {
        // The run of commas leaves the columns between the file name and non_controle empty, so
        // that the message falls in the last one.
        out.append(",,,,,,,,,,,,,,,").append(CsvField(failure->message)).push_back('\n');
        buffer.FlushIfFull();
        return;
    }
    const CodePage page = decision->page;
    const auto field = [&](std::string_view s) {
        out.push_back(',');
        out.append(CsvField(s));
    };
    // An absent number leaves its field empty but still writes the comma; a 0 in the row is thus a
    // real zero, and the later columns stay in place.
    const auto number = [&](const std::optional<std::int64_t>& n) {
        out.push_back(',');
        if (n) {
            out.append(std::to_string(*n));
        }
    };
    // Fills two columns: the claim as the log's own text, which need not be a number, then the
    // computed value.
    const auto claim = [&](const CheckedClaim& c) {
        field(DisplayText(c.claimed, page));
        number(c.computed);
    };
    field(DisplayText(log->call, page));
    field(log->band);
    field(log->section);
    claim(log->qsos);
    claim(log->squares);
    claim(log->points);
    field(DisplayText(log->HeaderValue("CODXC"), page));
    // The computed DX is one field made of call, locator and distance joined by semicolons. The
    // cast drops the fraction of the distance, so 812.9 km is written as 812. Without a farthest
    // QSO the field is empty.
    field(log->farthest ? DisplayText(log->farthest->call, page) + ";" +
                              DisplayText(log->farthest->locator, page) + ";" +
                              std::to_string(static_cast<std::int64_t>(log->farthest->km))
                        : std::string());
    number(static_cast<std::int64_t>(log->errors));
    number(static_cast<std::int64_t>(log->warnings));
    number(static_cast<std::int64_t>(log->notes));
    // The comma opens the last column, non_controle, which stays empty for a log that was checked.
    out.append(",\n");
    buffer.FlushIfFull();
}

} // namespace

int RunCheck(const CheckRequest& request, OutputBuffer& out) {
    // The list of active calls is read only when the calls are to be looked up in it.
    const CheckReferences refs = LoadCheckReferences(
        request.ctyPath, request.activeCalls ? request.masterScpPath : std::string());
    const CodePage locale = EnvironmentCodePage();
    LogRules rules;
    // Bad rules end the run with the usage status before any output is written or any input
    // listed.
    if (std::string error; !ReadLogRules(request.rules, rules, error)) {
        std::fprintf(stderr, "torvix-stats: %s\n", error.c_str());
        return 2;
    }
    CheckSettings settings;
    // The settings hold pointers to refs and to the rules read above, so both locals must outlive
    // the loop that checks the logs.
    settings.references = &refs;
    settings.activeCalls = request.activeCalls;
    settings.rules = rules.given ? &*rules.given : nullptr;
    settings.namedRules = rules.named;
    bool inputFailed = false;
    bool logError = false;
    const auto write = [&](const std::string& file, const CheckedLog* log,
                           const CodePageDecision* decision, const InputFailure* failure) {
        switch (request.format) {
        case CheckRequest::Format::Json:
            WriteCheckJson(out, file, log, decision, failure);
            break;
        case CheckRequest::Format::Csv:
            WriteLogCsv(out, file, log, decision, failure);
            break;
        case CheckRequest::Format::Text:
            WriteLogText(out, file, log, decision, failure);
            break;
        }
        // The output is flushed after each input, so a report is passed on before the next log is
        // opened.
        out.Flush();
    };
    if (request.format == CheckRequest::Format::Csv) {
        out.Append(kCsvHeader);
    }
    std::vector<CheckInput> inputs;
    try {
        // The listing is complete before the first log is opened; too many files therefore stop
        // the run without a single log being checked.
        inputs = ListCheckInputs(request.arguments, request.maxFiles);
    } catch (const TooManyInputs& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 2;
    }
    bool first = true;
    for (const CheckInput& input : inputs) {
        // In text form a blank line separates two reports. The flag is cleared before anything can
        // fail, so the separator also follows an input that could not be checked.
        if (request.format == CheckRequest::Format::Text && !first) {
            out.Append("\n");
        }
        first = false;
        // Reports a failure twice, on standard error and in the report itself, so that a reader of
        // the JSON or CSV alone still finds a record for that input. It also raises the flag
        // behind exit status 1.
        const auto fail = [&](InputFailure failure) {
            inputFailed = true;
            std::fprintf(stderr, "torvix-stats: %s : %s\n", DisplayText(input.path).c_str(),
                         failure.message.c_str());
            write(input.path, nullptr, nullptr, &failure);
        };
        // A problem already found while listing is reported without trying to open the path.
        if (!input.problem.empty()) {
            fail(InputFailure{input.kind, input.problem});
            continue;
        }
        InputLog source;
        try {
            source = OpenInputLog(input.path);
        } catch (const IoError& e) {
            fail(InputFailure{"io", std::string("lecture impossible (") + e.what() + ")"});
            continue;
        }
        // The code page has to be decided before the check, because the next statement moves the
        // source away.
        const CodePageDecision decision = DecideCodePage(source, request.codePage, locale);
        const CheckedLog log = CheckInputLog(std::move(source), settings);
        // The two tests are made in this order and the first that applies is the one reported;
        // either way the log's own findings are left out of the report and out of logError.
        if (std::optional<InputFailure> cut = CutFailure(log)) {
            fail(std::move(*cut));
            continue;
        }
        if (std::optional<InputFailure> notEdi = NotEdiFailure(log)) {
            fail(std::move(*notEdi));
            continue;
        }
        logError = logError || log.errors > 0;
        write(input.path, &log, &decision, nullptr);
    }
    // An input that failed outranks errors found in logs: one unreadable file and one log with
    // errors give 1, not 3.
    return inputFailed ? 1 : logError ? 3 : 0;
}

// ---- the subcommand's options ---------------------------------------------------------------

namespace {

// The option rows of the command. TakeOptions finds them by these names and dereferences the
// result of Row, so a row renamed here must be renamed there as well.
constexpr std::array kCheckOptions = {
    OptionRow{"json", "", "",
              "un objet JSON par journal et par ligne (fichier, en-tête lu, chiffres\n"
              "déclarés et calculés, rapport)",
              "", ValueKind::None, "", ""},
    OptionRow{"csv", "", "",
              "une ligne par journal après une ligne de titres : fichier, indicatif,\n"
              "bande, section, QSO, carrés et points déclarés et calculés, meilleur\n"
              "DX, nombres d'erreurs, d'avertissements et de notes",
              "", ValueKind::None, "", ""},
    OptionRow{"cty", "", "FICHIER",
              "le fichier des pays (par défaut celui du paquet Debian hamradio-files :\n"
              "/usr/share/hamradio-files/cty.dat)",
              kDebianCtyPath, ValueKind::File, "", ""},
    OptionRow{"active-calls", "", "",
              "cherche chaque indicatif dans la liste des indicatifs actifs et note\n"
              "ceux qui n'y sont pas",
              "", ValueKind::None, "", ""},
    OptionRow{"master-scp", "", "FICHIER",
              "la liste des indicatifs actifs, avec --active-calls (par défaut\n"
              "/usr/share/hamradio-files/MASTER.SCP)",
              kDebianMasterScpPath, ValueKind::File, "", ""},
    kLogRulesOption,
    kMaxLogsOption,
};

constexpr CommandInfo kCheckInfo{
    "check",
    "le rapport gradué de chaque journal, comme un robot de concours",
    "[--json | --csv] [--encoding NOM] [--cty FICHIER]\n"
    "[--active-calls [--master-scp FICHIER]] [--rules FICHIER|NOM] [--max-logs N]\n"
    "FICHIER|DOSSIER...",
    "« check » contrôle chaque journal comme un robot de concours : en-tête, section des QSO\n"
    "telle qu'elle est, chaque ligne de QSO, doublons, points, pays DXCC, score déclaré. Chaque\n"
    "constat a un niveau (erreur, avertissement, note), un code stable, sa ligne et son champ ;\n"
    "les erreurs viennent en premier. Un DOSSIER donne ses fichiers .edi (toute casse) et ceux\n"
    "de ses sous-dossiers.\n",
    kCheckOptions,
    "Code de sortie : 0 sans erreur, 1 si un fichier n'a pu être lu ou n'est pas un journal EDI,\n"
    "2 pour une erreur d'usage ou plus de fichiers que --max-logs n'en admet, 3 si un journal a\n"
    "au moins une erreur.\n",
};

} // namespace

const CommandInfo& CheckCommand::Info() const {
    return kCheckInfo;
}

// Fills the request from the parsed options. Values not given on the command line come from the
// default in their row, through LocalValue, so the paths of the country and call files need no
// other fallback here.
std::optional<std::string> CheckCommand::TakeOptions(const ParsedOptions& options) {
    if (options.IsSet("json") && options.IsSet("csv")) {
        return std::string(kJsonAndCsv);
    }
    request_.format = options.IsSet("json")  ? CheckRequest::Format::Json
                      : options.IsSet("csv") ? CheckRequest::Format::Csv
                                             : CheckRequest::Format::Text;
    request_.ctyPath = options.LocalValue(*Row("cty"));
    request_.masterScpPath = options.LocalValue(*Row("master-scp"));
    request_.activeCalls = options.IsSet("active-calls");
    request_.rules = options.LocalValue(*Row("rules"));
    // The limit on files is left to the shared helper, whose usage error, if any, becomes that of
    // this command.
    return TakeMaxLogs(options, request_.maxFiles);
}

// Completes the request that TakeOptions began, so TakeOptions has to come first.
int CheckCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    request_.codePage = request.codePage;
    request_.arguments = request.arguments;
    return RunCheck(request_, out);
}

} // namespace torvix

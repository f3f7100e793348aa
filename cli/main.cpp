// torvix-stats: the panels of Torvix Statistiques for one or more EDI logs, without a window, and
// the log checker's graded report ("torvix-stats check") and each log's statistics ("torvix-stats
// stats").
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCommandLineParser>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "check/CountryTable.h"
#include "cli/CheckCommand.h"
#include "cli/ContestCommand.h"
#include "cli/InputFiles.h"
#include "cli/PanelOutput.h"
#include "cli/StatsCommand.h"
#include "util/CodePage.h"
#include "load/LoadLog.h"

namespace {

constexpr std::string_view kHelp =
    "Usage : torvix-stats [--json] [--encoding NOM] FICHIER...\n"
    "        torvix-stats check [--json | --csv] [--encoding NOM] [--cty FICHIER]\n"
    "                     [--master-scp FICHIER] FICHIER|DOSSIER...\n"
    "        torvix-stats contest [--json | --csv] [--html DOSSIER] [--ubn DOSSIER]\n"
    "                     [--rules FICHIER|NOM] [--tolerance MIN] [--encoding NOM]\n"
    "                     [--cty FICHIER] DOSSIER...\n"
    "        torvix-stats stats [--json | --csv] [--encoding NOM] [--cty FICHIER]\n"
    "                     FICHIER|DOSSIER...\n"
    "\n"
    "Sans sous-commande, affiche pour chaque journal EDI les trois panneaux de Torvix\n"
    "Statistiques : le résumé, les locators distincts et le décompte des carrés WWL, puis le\n"
    "contrôle du score déclaré (QSO, carrés, points, meilleur DX) d'après les lignes de QSO.\n"
    "\n"
    "  --json           un objet JSON par fichier et par ligne :\n"
    "                   {\"info\": [...], \"locators\": [...], \"squares\": [...], \"error\": "
    "...,\n"
    "                   \"check\": {...}}\n"
    "\n"
    "« check » contrôle chaque journal comme un robot de concours : en-tête, section des QSO\n"
    "telle qu'elle est, chaque ligne de QSO, doublons, points, pays DXCC, score déclaré. Chaque\n"
    "constat a un niveau (erreur, avertissement, note), un code stable, sa ligne et son champ ;\n"
    "les erreurs viennent en premier. Un DOSSIER donne ses fichiers .edi (toute casse) et ceux\n"
    "de ses sous-dossiers.\n"
    "\n"
    "  --json           un objet JSON par journal et par ligne (fichier, en-tête lu, chiffres\n"
    "                   déclarés et calculés, rapport)\n"
    "  --csv            une ligne par journal après une ligne de titres : fichier, indicatif,\n"
    "                   bande, section, QSO, carrés et points déclarés et calculés, meilleur\n"
    "                   DX, nombres d'erreurs, d'avertissements et de notes\n"
    "  --cty FICHIER    le fichier des pays (par défaut celui du paquet Debian hamradio-files :\n"
    "                   /usr/share/hamradio-files/cty.dat)\n"
    "  --master-scp FICHIER\n"
    "                   la liste des indicatifs actifs (par défaut\n"
    "                   /usr/share/hamradio-files/MASTER.SCP)\n"
    "\n"
    "« stats » donne les statistiques de chaque journal, d'après ses lignes de QSO lues comme\n"
    "le fait « check », doublons et lignes invalides écartés : activité (QSO et points par\n"
    "heure, score, pauses de 30 min ou plus, meilleures 60 minutes), distances (tranches de\n"
    "100 km, moyenne, médiane, dix meilleurs DX), directions (azimuts, 16 secteurs), carrés,\n"
    "pays et modes. Pour plusieurs journaux d'un même indicatif et d'une même date de\n"
    "concours, un tableau par bande et leur total suivent.\n"
    "\n"
    "  --json           un objet JSON par journal et par ligne ({\"file\": ..., \"call\": ...,\n"
    "                   \"band\": ..., \"statistics\": {...}}), puis un objet par station de\n"
    "                   plusieurs bandes ({\"station\": ..., \"date\": ..., \"bands\": [...],\n"
    "                   \"total\": {...}})\n"
    "  --csv            une ligne par journal après une ligne de titres : fichier, indicatif,\n"
    "                   bande, QSO comptés, doublons, invalides, points, km moyen et médian,\n"
    "                   meilleur DX, carrés, pays, minutes d'activité ; puis la ligne « total »\n"
    "                   de chaque station de plusieurs bandes\n"
    "  --cty FICHIER    le fichier des pays, comme pour « check »\n"
    "\n"
    "« contest » dépouille un concours : les journaux .edi des dossiers (toute casse,\n"
    "sous-dossiers compris) groupés par bande et par date du concours, le dernier envoi de\n"
    "chaque indicatif gardé, chaque QSO cherché dans le journal de l'autre station (même heure\n"
    "à la tolérance près, indicatif, locator, numéro et report des deux côtés) : confirmé,\n"
    "erroné (indicatif, locator, numéro, report), absent du log, sans log (accepté s'il figure\n"
    "dans assez de journaux), unique, doublon, ligne invalide, hors période, mode non autorisé.\n"
    "Le rapport donne le classement par bande et par section (QSO et points déclarés et\n"
    "contrôlés, perte en %), le rapport UBN de chaque station et les statistiques des erreurs.\n"
    "\n"
    "  --json           le dépouillement en un objet JSON (règles, fichiers lus, bandes avec\n"
    "                   classement et stations, statistiques)\n"
    "  --csv            le classement, une ligne par station après une ligne de titres : bande,\n"
    "                   date, place, indicatif, section, QSO et points déclarés et contrôlés,\n"
    "                   perte en %, nombre de QSO de chaque verdict\n"
    "  --html DOSSIER   écrit aussi le rapport en pages HTML statiques dans ce dossier\n"
    "  --ubn DOSSIER    écrit aussi le rapport UBN de chaque station, en texte et en JSON\n"
    "                   (INDICATIF_BANDE_DATE.txt et .json), à envoyer à chacune\n"
    "  --rules FICHIER|NOM\n"
    "                   les règles du concours : un fichier de règles, ou le nom de règles\n"
    "                   fournies (par défaut iaru-r1-vhf)\n"
    "  --tolerance MIN  l'écart d'heure admis entre les deux journaux, en minutes (par défaut\n"
    "                   celui des règles)\n"
    "  --cty FICHIER    le fichier des pays, comme pour « check »\n"
    "\n"
    "Pour toutes :\n"
    "  --encoding NOM   lit les textes des journaux dans ce codage : UTF-8, windows-1250,\n"
    "                   windows-1251, windows-1252, ISO-8859-1, ISO-8859-2 ou ISO-8859-5\n"
    "                   (aussi cp1250, latin1, latin2...). Sans elle, un journal en UTF-8\n"
    "                   valide est lu en UTF-8, sinon son codage est détecté ; si la détection\n"
    "                   hésite, la langue de l'utilisateur décide (tchèque, polonais, slovaque,\n"
    "                   hongrois, slovène, croate, roumain : windows-1250 ; bulgare, russe,\n"
    "                   ukrainien, serbe, macédonien : windows-1251 ; sinon windows-1252).\n"
    "  -                lit le journal sur l'entrée standard\n"
    "  -h, --help       affiche cette aide\n"
    "  --version        affiche la version\n"
    "\n"
    "Le séparateur décimal est celui de la langue de l'utilisateur (LC_ALL, LC_NUMERIC, LANG).\n"
    "Code de sortie : 0 sans erreur, 1 si un fichier n'a pu être lu ou chargé (ou n'est pas un\n"
    "journal EDI pour « check » et « stats »), 2 pour une erreur d'usage, 3 pour « check » si un\n"
    "journal a au moins une erreur.\n"
    "Pour « contest » : 0 concours dépouillé, 1 si un fichier n'a pu être lu, n'est pas un\n"
    "journal EDI, n'a pas de bande connue ou forme une boucle de liens (il est signalé et le\n"
    "reste est dépouillé) ou si un rapport n'a pu être écrit, 2 pour une erreur d'usage ou une\n"
    "erreur dans le fichier de règles (son message donne la ligne).\n";

bool WriteAll(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Thrown by the output's sink when standard output takes no more.
struct OutputFailed {};

void WriteOrThrow(std::string_view chunk) {
    if (!WriteAll(chunk)) {
        throw OutputFailed{};
    }
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "torvix-stats: %s\nEssayez « torvix-stats --help ».\n", message.c_str());
    return 2;
}

// What the command line asks for.
struct Request {
    bool check = false;
    bool contest = false;
    std::string rules = "iaru-r1-vhf";
    std::optional<int> tolerance;
    std::string htmlDir, ubnDir;
    bool ctyGiven = false;
    bool stats = false;
    bool json = false;
    bool csv = false;
    std::optional<torvix::CodePage> codePage;
    std::string ctyPath = std::string(torvix::kDebianCtyPath);
    std::string masterScpPath = std::string(torvix::kDebianMasterScpPath);
    std::vector<std::string> files;
};

// The command's options through QCommandLineParser. Its own messages are English and its help
// layout is not ours, so the help text and the usage errors stay the command's own. Returns the
// exit status when the command line is answered without loading anything.
std::optional<int> ParseArguments(int argc, char** argv, Request& request) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    request.check = argc > 1 && std::string_view(argv[1]) == "check";
    request.contest = argc > 1 && std::string_view(argv[1]) == "contest";
    if (request.contest) {
        arguments.removeAt(1);
    }
    request.stats = argc > 1 && std::string_view(argv[1]) == "stats";
    if (request.check || request.stats) {
        arguments.removeAt(1);
    }
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption csv(QStringLiteral("csv"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), {}, QStringLiteral("NOM"));
    const QCommandLineOption cty(QStringLiteral("cty"), {}, QStringLiteral("FICHIER"));
    const QCommandLineOption masterScp(QStringLiteral("master-scp"), {}, QStringLiteral("FICHIER"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption rules(QStringLiteral("rules"), {}, QStringLiteral("FICHIER"));
    const QCommandLineOption tolerance(QStringLiteral("tolerance"), {}, QStringLiteral("MIN"));
    const QCommandLineOption html(QStringLiteral("html"), {}, QStringLiteral("DOSSIER"));
    const QCommandLineOption ubn(QStringLiteral("ubn"), {}, QStringLiteral("DOSSIER"));
    parser.addOptions({json, encoding, help, version});
    if (request.check) {
        parser.addOptions({csv, cty, masterScp});
    }
    if (request.contest) {
        parser.addOptions({csv, cty, rules, tolerance, html, ubn});
    }
    if (request.stats) {
        parser.addOptions({csv, cty});
    }

    if (!parser.parse(arguments)) {
        // Names the option as it was typed: the first that is none of ours.
        const std::vector<std::string_view> ours =
            request.contest
                ? std::vector<std::string_view>{"--json",  "--csv",       "--encoding", "--cty",
                                                "--rules", "--tolerance", "--html",     "--ubn",
                                                "-h",      "--help",      "--version"}
            : request.check
                ? std::vector<std::string_view>{"--json",       "--csv", "--encoding", "--cty",
                                                "--master-scp", "-h",    "--help",     "--version"}
            : request.stats
                ? std::vector<std::string_view>{"--json", "--csv",  "--encoding", "--cty",
                                                "-h",     "--help", "--version"}
                : std::vector<std::string_view>{"--json", "--encoding", "-h", "--help",
                                                "--version"};
        for (int i = request.check || request.stats || request.contest ? 2 : 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--") {
                break;
            }
            const std::string_view name = arg.substr(0, arg.find('='));
            if (arg.size() > 1 && arg.starts_with('-') &&
                std::find(ours.begin(), ours.end(), name) == ours.end()) {
                return UsageError("option inconnue : " + std::string(arg));
            }
        }
        for (const std::string_view withValue :
             {"--encoding", "--cty", "--master-scp", "--rules", "--tolerance", "--html", "--ubn"}) {
            if (std::string_view(argv[argc - 1]) == withValue) {
                return UsageError("l'option " + std::string(withValue) + " attend une valeur");
            }
        }
        return UsageError(parser.errorText().toStdString());
    }
    if (parser.isSet(help)) {
        return WriteAll(kHelp) ? 0 : 1;
    }
    if (parser.isSet(version)) {
        return WriteAll("torvix-stats " TORVIX_VERSION "\n") ? 0 : 1;
    }
    request.json = parser.isSet(json);
    if (request.check) {
        request.csv = parser.isSet(csv);
        if (request.json && request.csv) {
            return UsageError("--json et --csv ne vont pas ensemble");
        }
        if (parser.isSet(cty)) {
            request.ctyPath = parser.value(cty).toLocal8Bit().toStdString();
        }
        if (parser.isSet(masterScp)) {
            request.masterScpPath = parser.value(masterScp).toLocal8Bit().toStdString();
        }
    }
    if (request.stats) {
        request.csv = parser.isSet(csv);
        if (request.json && request.csv) {
            return UsageError("--json et --csv ne vont pas ensemble");
        }
        if (parser.isSet(cty)) {
            request.ctyPath = parser.value(cty).toLocal8Bit().toStdString();
        }
    }
    if (request.contest) {
        request.csv = parser.isSet(csv);
        if (request.json && request.csv) {
            return UsageError("--json et --csv ne vont pas ensemble");
        }
        if (parser.isSet(cty)) {
            request.ctyPath = parser.value(cty).toLocal8Bit().toStdString();
            request.ctyGiven = true;
        }
        if (parser.isSet(rules)) {
            request.rules = parser.value(rules).toLocal8Bit().toStdString();
        }
        if (parser.isSet(tolerance)) {
            bool number = false;
            const int minutes = parser.value(tolerance).toInt(&number);
            if (!number || minutes < 0 || minutes > 1440) {
                return UsageError("tolérance invalide : " + parser.value(tolerance).toStdString() +
                                  " (un nombre de minutes de 0 à 1440)");
            }
            request.tolerance = minutes;
        }
        request.htmlDir = parser.value(html).toLocal8Bit().toStdString();
        request.ubnDir = parser.value(ubn).toLocal8Bit().toStdString();
        if ((parser.isSet(html) && request.htmlDir.empty()) ||
            (parser.isSet(ubn) && request.ubnDir.empty())) {
            return UsageError("un nom de dossier vide ne convient pas");
        }
    }
    if (parser.isSet(encoding)) {
        const std::string name = parser.value(encoding).toLocal8Bit().toStdString();
        request.codePage = torvix::CodePageFromName(name);
        if (!request.codePage) {
            return UsageError("codage inconnu : " + name);
        }
    }
    for (const QString& file : parser.positionalArguments()) {
        request.files.push_back(file.toLocal8Bit().toStdString());
    }
    if (request.files.empty()) {
        return UsageError("aucun fichier indiqué");
    }
    return std::nullopt;
}

// The panels of each file, as the window shows them.
int RunPanels(const Request& request, torvix::OutputBuffer& out) {
    const torvix::CommandFiles files;
    torvix::LoadOptions options;
    options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    options.files = &files;
    options.codePage = request.codePage;
    options.mapPage = false; // the panels and the log check's claims only
    torvix::ProgramData data;
    bool anyError = false;
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        const std::string path = torvix::ShownPath(request.files[i]);
        const torvix::LoadResult result = torvix::LoadLog(data, path, options);
        if (request.json) {
            torvix::WritePanelsJson(out, result, data);
        } else {
            if (i > 0) {
                out.Append("\n");
            }
            torvix::WritePanelsText(out, result.panels);
            torvix::WriteCheckText(out, data);
        }
        out.Flush();
        if (result.error) {
            anyError = true;
            std::string message = result.error->message;
            if (!result.error->reason.empty()) {
                message.append(" (").append(result.error->reason).append(")");
            }
            std::fprintf(stderr, "torvix-stats: %s : %s\n", result.panels.info.front().c_str(),
                         message.c_str());
        }
    }
    return anyError ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Request request;
    if (const std::optional<int> answered = ParseArguments(argc, argv, request)) {
        return *answered;
    }
    try {
        torvix::OutputBuffer out(WriteOrThrow);
        int status = 0;
        if (request.contest) {
            torvix::ContestRequest contest;
            contest.format = request.json  ? torvix::ContestRequest::Format::Json
                             : request.csv ? torvix::ContestRequest::Format::Csv
                                           : torvix::ContestRequest::Format::Text;
            contest.codePage = request.codePage;
            contest.rules = request.rules;
            contest.toleranceMinutes = request.tolerance;
            if (request.ctyGiven) {
                contest.ctyPath = request.ctyPath;
            }
            contest.htmlDir = request.htmlDir;
            contest.ubnDir = request.ubnDir;
            contest.folders = request.files;
            status = torvix::RunContest(contest, out);
        } else if (request.check) {
            torvix::CheckRequest check;
            check.format = request.json  ? torvix::CheckRequest::Format::Json
                           : request.csv ? torvix::CheckRequest::Format::Csv
                                         : torvix::CheckRequest::Format::Text;
            check.codePage = request.codePage;
            check.ctyPath = request.ctyPath;
            check.masterScpPath = request.masterScpPath;
            check.arguments = request.files;
            status = torvix::RunCheck(check, out);
        } else if (request.stats) {
            torvix::StatsRequest stats;
            stats.format = request.json  ? torvix::StatsRequest::Format::Json
                           : request.csv ? torvix::StatsRequest::Format::Csv
                                         : torvix::StatsRequest::Format::Text;
            stats.codePage = request.codePage;
            stats.ctyPath = request.ctyPath;
            stats.decimalSeparator = QLocale::system().decimalPoint().toStdString();
            stats.arguments = request.files;
            status = torvix::RunStats(stats, out);
        } else {
            status = RunPanels(request, out);
        }
        out.Flush();
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
            return 1;
        }
        return status;
    } catch (const OutputFailed&) {
        std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 1;
    }
}

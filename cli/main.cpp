// torvix-stats: the panels of Torvix Statistiques for one or more EDI logs, without a window.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCommandLineParser>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "cli/PanelOutput.h"
#include "load/LoadLog.h"

namespace {

constexpr std::string_view kHelp =
    "Usage : torvix-stats [--json] FICHIER...\n"
    "Affiche, pour chaque journal EDI, les trois panneaux de Torvix Statistiques :\n"
    "le résumé, les locators distincts et le décompte des carrés WWL, puis le contrôle\n"
    "du score déclaré (QSO, carrés, points, meilleur DX) d'après les lignes de QSO.\n"
    "\n"
    "  --json      un objet JSON par fichier et par ligne :\n"
    "              {\"info\": [...], \"locators\": [...], \"squares\": [...], \"error\": ...,\n"
    "              \"check\": {...}}\n"
    "  -h, --help  affiche cette aide\n"
    "  --version   affiche la version\n"
    "\n"
    "Le séparateur décimal est celui de la langue de l'utilisateur (LC_ALL, LC_NUMERIC, LANG).\n"
    "Code de sortie : 0 sans erreur, 1 si un chargement signale une erreur, 2 pour une erreur\n"
    "d'usage.\n";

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

std::string AbsolutePath(const std::string& arg) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(arg, error);
    return error ? arg : absolute.lexically_normal().string();
}

// What the command line asks for.
struct Request {
    bool json = false;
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
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({json, help, version});

    if (!parser.parse(arguments)) {
        // Names the option as it was typed: the first that is none of ours.
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--") {
                break;
            }
            if (arg.size() > 1 && arg.starts_with('-') && arg != "--json" && arg != "-h" &&
                arg != "--help" && arg != "--version") {
                return UsageError("option inconnue : " + std::string(arg));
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
    for (const QString& file : parser.positionalArguments()) {
        request.files.push_back(file.toLocal8Bit().toStdString());
    }
    if (request.files.empty()) {
        return UsageError("aucun fichier indiqué");
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    Request request;
    if (const std::optional<int> answered = ParseArguments(argc, argv, request)) {
        return *answered;
    }
    const bool json = request.json;
    const std::vector<std::string>& files = request.files;

    try {
        torvix::LoadOptions options;
        options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
        torvix::ProgramData data;
        bool anyError = false;
        torvix::OutputBuffer out(WriteOrThrow);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = AbsolutePath(files[i]);
            const torvix::LoadResult result = torvix::LoadLog(data, path, options);
            const torvix::ClaimCheck check = torvix::CheckClaims(data);
            if (json) {
                torvix::WritePanelsJson(out, result, check);
            } else {
                if (i > 0) {
                    out.Append("\n");
                }
                torvix::WritePanelsText(out, result.panels);
                torvix::WriteCheckText(out, check);
            }
            out.Flush();
            if (result.error) {
                anyError = true;
                std::fprintf(stderr, "torvix-stats: %s : %s\n", result.panels.info.front().c_str(),
                             result.error->message.c_str());
            }
        }
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
            return 1;
        }
        return anyError ? 1 : 0;
    } catch (const OutputFailed&) {
        std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 1;
    }
}

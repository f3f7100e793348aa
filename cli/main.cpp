// torvix-stats: the panels of Torvix Statistiques for one or more EDI logs, without a window.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>
#include <QString>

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

bool WriteAll(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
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

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "-h" || arg == "--help") {
            return WriteAll(std::string(kHelp)) ? 0 : 1;
        } else if (arg == "--version") {
            return WriteAll("torvix-stats " TORVIX_VERSION "\n") ? 0 : 1;
        } else {
            return UsageError("option inconnue : " + arg);
        }
    }
    if (files.empty()) {
        return UsageError("aucun fichier indiqué");
    }

    try {
        torvix::LoadOptions options;
        options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
        torvix::ProgramData data;
        bool anyError = false;
        std::string out;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string path = AbsolutePath(files[i]);
            const torvix::LoadResult result = torvix::LoadLog(data, path, options);
            const torvix::ClaimCheck check = torvix::CheckClaims(data);
            if (json) {
                torvix::AppendPanelsJson(out, result, check);
            } else {
                if (i > 0) {
                    out.push_back('\n');
                }
                torvix::AppendPanelsText(out, result.panels);
                torvix::AppendCheckText(out, check);
            }
            if (result.error) {
                anyError = true;
                std::fprintf(stderr, "torvix-stats: %s : %s\n", result.panels.info.front().c_str(),
                             result.error->message.c_str());
            }
            if (!WriteAll(out)) {
                std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
                return 1;
            }
            out.clear();
        }
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "torvix-stats: écriture impossible sur la sortie standard\n");
            return 1;
        }
        return anyError ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvix-stats: %s\n", e.what());
        return 1;
    }
}

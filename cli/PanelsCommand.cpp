// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PanelsCommand.h"

#include <array>
#include <cstdio>
#include <vector>

#include "check/ContestRules.h"
#include "cli/InputFiles.h"
#include "load/LoadLog.h"
#include "report/PanelOutput.h"

namespace torvix {
namespace {

// The name "json" must stay the one TakeOptions asks for.
constexpr std::array kOptions = {
    OptionRow{"json", "", "",
              "un objet JSON par fichier et par ligne :\n"
              "{\"info\": [...], \"locators\": [...], \"squares\": [...], \"error\": ...,\n"
              "\"check\": {...}}",
              "", ValueKind::None, "", ""},
};

// The empty name marks the command that runs without a subcommand. The synopsis also shows
// --encoding, which has no row in kOptions: its value reaches Run through the common request.
constexpr CommandInfo kInfo{
    "",
    "les trois panneaux de chaque journal et le contrôle de son score déclaré",
    "[--json] [--encoding NOM] FICHIER...",
    "Sans sous-commande, affiche pour chaque journal EDI les trois panneaux de Torvix\n"
    "Statistiques : le résumé, les locators distincts et le décompte des carrés WWL, puis le\n"
    "contrôle du score déclaré (QSO, carrés, points, meilleur DX) d'après les lignes de QSO.\n",
    kOptions,
    "",
};

} // namespace

const CommandInfo& PanelsCommand::Info() const {
    return kInfo;
}

// Keeps the choice for Run, which must therefore come after it. There is no combination to refuse,
// so no error message is ever returned.
std::optional<std::string> PanelsCommand::TakeOptions(const ParsedOptions& options) {
    json_ = options.IsSet("json");
    return std::nullopt;
}

// The panels of each file, as the window shows them.
int PanelsCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    // The load options hold a pointer to this opener, so it must outlive the loop.
    const CommandFiles files;
    LoadOptions options;
    options.decimalSeparator = request.decimalSeparator;
    options.files = &files;
    options.codePage = request.codePage;
    options.mapPage = false; // the panels and the log check's claims only
    // The claims judged by the rules naming the log's contest, as `check` judges them.
    const std::vector<ContestRules> namedRules = ShippedRulesNamingContests();
    options.namedRules = namedRules;
    // One object serves all the logs: each LoadLog works on it and the writers read it straight
    // after, so a log must be written out before the next is loaded.
    ProgramData data;
    bool anyError = false;
    for (std::size_t i = 0; i < request.arguments.size(); ++i) {
        const std::string path = ShownPath(request.arguments[i]);
        const LoadResult result = LoadLog(data, path, options);
        if (json_) {
            WritePanelsJson(out, result, data);
        } else {
            // The blank line separates text reports only. JSON output stays at one object per
            // line.
            if (i > 0) {
                out.Append("\n");
            }
            WritePanelsText(out, result.panels);
            WriteCheckText(out, data);
        }
        // The log's output leaves before its error message goes to stderr, which keeps the two in
        // order on a terminal.
        out.Flush();
        // A failed load still has its panels written above. It only adds a message and sets the
        // exit code, and the following logs are still read.
        if (result.error) {
            anyError = true;
            std::string message = result.error->message;
            if (!result.error->reason.empty()) {
                message.append(" (").append(result.error->reason).append(")");
            }
            // The first info line names the log in the message, so the panel must hold at least
            // one line even when the load failed.
            std::fprintf(stderr, "torvix-stats: %s : %s\n", result.panels.info.front().c_str(),
                         message.c_str());
        }
    }
    return anyError ? 1 : 0;
}

} // namespace torvix

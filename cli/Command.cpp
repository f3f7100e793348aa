// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Command.h"

#include <array>

#include "cli/AdifCommand.h"
#include "cli/AdifToEdiCommand.h"
#include "cli/CheckCommand.h"
#include "cli/ContestCommand.h"
#include "cli/PanelsCommand.h"
#include "cli/StatsCommand.h"

namespace torvix {
namespace {

// Holds the option rows shared by the subcommands, the lookups by row name, and the list of the
// commands themselves. Row names are UTF-8 views, converted to QString whenever the parser is
// asked. The command line code takes a command from AllCommands, fills a parser from its rows and
// hands the result back as ParsedOptions.
QString Name(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The "-" row is there for the help texts: AddOptions skips it, so a lone "-" reaches the command
// as a positional argument.
constexpr std::array kCommon = {
    OptionRow{"encoding", "", "NOM",
              "lit les textes des journaux dans ce codage : UTF-8, windows-1250,\n"
              "windows-1251, windows-1252, ISO-8859-1, ISO-8859-2 ou ISO-8859-5\n"
              "(aussi cp1250, latin1, latin2...). Sans elle, un journal en UTF-8\n"
              "valide est lu en UTF-8, sinon son codage est détecté ; si la détection\n"
              "hésite, la langue de l'utilisateur décide (tchèque, polonais, slovaque,\n"
              "hongrois, slovène, croate, roumain : windows-1250 ; bulgare, russe,\n"
              "ukrainien, serbe, macédonien : windows-1251 ; sinon windows-1252).",
              "", ValueKind::Words,
              "UTF-8 windows-1250 windows-1251 windows-1252 ISO-8859-1 ISO-8859-2 ISO-8859-5", ""},
    OptionRow{"-", "", "", "lit le journal sur l'entrée standard", "", ValueKind::None, "", ""},
    OptionRow{"help", "h", "", "affiche cette aide", "", ValueKind::None, "", ""},
    OptionRow{"version", "", "", "affiche la version", "", ValueKind::None, "", ""},
};

} // namespace

std::string OptionRow::Term() const {
    if (Operand()) {
        return "-";
    }
    std::string term;
    if (!shortName.empty()) {
        term.append("-").append(shortName).append(", ");
    }
    term.append("--").append(name);
    if (!valueName.empty()) {
        term.append(" ").append(valueName);
    }
    return term;
}

std::span<const OptionRow> CommonOptions() {
    return kCommon;
}

bool ParsedOptions::IsSet(std::string_view name) const {
    return parser_.isSet(Name(name));
}

QString ParsedOptions::Value(std::string_view name) const {
    return parser_.value(Name(name));
}

// The default is returned as it stands in the row, without passing through QString or the local
// encoding.
std::string ParsedOptions::LocalValue(const OptionRow& row) const {
    if (!IsSet(row.name)) {
        return std::string(row.defaultValue);
    }
    return Value(row.name).toLocal8Bit().toStdString();
}

// The command's own rows are searched before the common ones, so its own row wins if both have the
// name.
const OptionRow* Command::Row(std::string_view name) const {
    for (const auto rows : {Info().options, CommonOptions()}) {
        for (const OptionRow& row : rows) {
            if (row.name == name) {
                return &row;
            }
        }
    }
    return nullptr;
}

// The commands are function statics, built on the first call and shared by later ones, so options
// taken by one stay in it until Run. The panels must stay first: ChosenCommand falls back on the
// front of this list.
std::span<Command* const> AllCommands() {
    static PanelsCommand panels;
    static CheckCommand check;
    static StatsCommand stats;
    static ContestCommand contest;
    static AdifCommand adif;
    static AdifToEdiCommand fromAdif;
    static const std::array<Command*, 6> commands = {&panels,  &check, &stats,
                                                     &contest, &adif,  &fromAdif};
    return commands;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HelpText.h"

#include <algorithm>
#include <vector>

namespace torvix {
namespace {

// Builds the program's French help, its bash completion and its manual page's synopsis as strings,
// from the rows in which the commands describe themselves. AllCommands() sets the order of the
// descriptions and completion arms, ByName() that of the usages. Lines() splits the rows' texts,
// which AppendUsage and AppendOptions then set in columns for the help, while RoffSyntax marks
// them up for the manual. Nothing is kept between calls, but the rows must stay in place while a
// string is built, since views and pointers into them are used.
constexpr std::string_view kProgram = "torvix-stats";
// A term shares its line with its help only up to 15 characters: 2 of margin, 15 of term and 2 of
// padding make the 19.
constexpr std::size_t kTermWidth = 17;   // an option's help starts in column 19
// Both leads given to AppendUsage are 8 wide, and "torvix-stats " adds 13, which makes 21. A
// longer lead or program name needs this number changed with it.
constexpr std::size_t kUsageIndent = 21; // a usage's continued lines, below the subcommand

// The statuses given here for contest restate the constants of ContestCommand.h, so the two must
// change together. The text brings its own last line end, as GeneralHelp adds none after it.
constexpr std::string_view kGeneralEnd =
    "Le séparateur décimal est celui de la langue de l'utilisateur (LC_ALL, LC_NUMERIC, LANG).\n"
    "Code de sortie : 0 sans erreur, 1 si un fichier n'a pu être lu ou chargé (ou n'est pas un\n"
    "journal EDI pour « check » et « stats »), 2 pour une erreur d'usage, 3 pour « check » si un\n"
    "journal a au moins une erreur.\n"
    "Pour « contest » : 0 concours dépouillé, 1 si un fichier n'a pu être lu, n'est pas un\n"
    "journal EDI, n'a pas de bande connue ou forme une boucle de liens (il est signalé et le\n"
    "reste est dépouillé) ou si un rapport n'a pu être écrit, 2 pour une erreur d'usage ou une\n"
    "erreur dans le fichier de règles (son message donne la ligne).\n";

// The views point into `text`, which must outlive them. A final line end adds no empty line, but
// one in the middle is kept: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines at
// all.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// "  --cty FICHIER    le fichier..." and its help's further lines below its first; a term too
// long for its column takes a line of its own.
void AppendOptions(std::string& out, std::span<const OptionRow> rows) {
    const std::string indent(2 + kTermWidth, ' ');
    for (const OptionRow& row : rows) {
        const std::string term = row.Term();
        out.append("  ").append(term);
        // "--cty FICHIER" is 13 long: 15 fits in 17 and 4 spaces follow. A term of 16 gives 18 and
        // breaks the line. The test also keeps the unsigned subtraction below from wrapping round
        // on a term longer than the column.
        if (term.size() + 2 > kTermWidth) {
            out.append("\n").append(indent);
        } else {
            out.append(kTermWidth - term.size(), ' ');
        }
        bool first = true;
        // The row's line end comes from its help's lines, so a row with an empty help would run
        // into the next one.
        for (const std::string_view line : Lines(row.help)) {
            if (!first) {
                out.append(indent);
            }
            out.append(line).append("\n");
            first = false;
        }
    }
}

// "torvix-stats check [--json | --csv] ..." with its continued lines, after `lead`.
void AppendUsage(std::string& out, std::string_view lead, const CommandInfo& info) {
    out.append(lead).append(kProgram).append(" ");
    if (!info.name.empty()) {
        out.append(info.name).append(" ");
    }
    bool first = true;
    for (const std::string_view line : Lines(info.usage)) {
        if (!first) {
            out.append(kUsageIndent, ' ');
        }
        out.append(line).append("\n");
        first = false;
    }
}

// The commands in the order of their usages: the panels, then by name.
std::vector<const Command*> ByName() {
    // The two calls must give the same sequence, since one supplies the start and the other the
    // end. An empty name sorts before any other, which is what puts the nameless command first.
    std::vector<const Command*> commands(AllCommands().begin(), AllCommands().end());
    std::stable_sort(commands.begin(), commands.end(), [](const Command* a, const Command* b) {
        return a->Info().name < b->Info().name;
    });
    return commands;
}

// A bare hyphen may be typeset as a typographic one, which no longer works when copied into a
// shell, so "--json" becomes "\-\-json". A backslash would otherwise start a roff escape.
std::string RoffEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '-') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// A usage for roff: options and literal words in bold, the words in capitals that stand for a
// value in italics, brackets, bars and ellipses upright.
std::string RoffSyntax(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    // Separators are copied as they stand, one at a time, so the spacing and brackets of the usage
    // survive. What lies between two of them is one word with one font.
    const auto separator = [](char c) { return c == ' ' || c == '[' || c == ']' || c == '|'; };
    while (i < text.size()) {
        if (separator(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) {
            ++end;
        }
        std::string_view word = text.substr(i, end - i);
        std::string_view tail;
        // The dots are taken off before the test for capitals, or "FICHIER..." would count as a
        // literal word. After a bracket, as in "]...", the word left is empty and only the dots
        // show.
        if (word.ends_with("...")) {
            tail = "...";
            word.remove_suffix(3);
        }
        // A single digit, hyphen or small letter makes the word literal: "N" and "MAX_LOGS" are
        // values, "--max-logs" and "R1" are not.
        const bool value = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || c == '_';
        });
        out.append(value ? "\\fI" : "\\fB").append(RoffEscape(word)).append("\\fR").append(tail);
        i = end;
    }
    return out;
}

// The options a command takes, its own then the common ones, for compgen.
std::string Words(std::span<const OptionRow> rows) {
    // Operands are left out because they are not typed with dashes. The names are joined by single
    // spaces, as compgen -W splits its list on blanks.
    std::vector<std::string> names;
    for (const auto list : {rows, CommonOptions()}) {
        for (const OptionRow& row : list) {
            if (!row.Operand()) {
                names.push_back("--" + std::string(row.name));
            }
        }
    }
    std::string out;
    for (const std::string& name : names) {
        out.append(out.empty() ? "" : " ").append(name);
    }
    return out;
}

} // namespace

// Usages come sorted by name, but the descriptions below them keep the order of AllCommands().
std::string GeneralHelp() {
    std::string out;
    bool first = true;
    for (const Command* command : ByName()) {
        AppendUsage(out, first ? "Usage : " : "        ", command->Info());
        first = false;
    }
    out.append("\n");
    for (const Command* command : AllCommands()) {
        out.append(command->Info().description).append("\n");
        AppendOptions(out, command->Info().options);
        out.append("\n");
    }
    out.append("Pour toutes :\n");
    AppendOptions(out, CommonOptions());
    out.append("\n").append(kGeneralEnd);
    return out;
}

std::string CommandHelp(const Command& command) {
    std::string out;
    AppendUsage(out, "Usage : ", command.Info());
    out.append("\n").append(command.Info().description).append("\n");
    AppendOptions(out, command.Info().options);
    AppendOptions(out, CommonOptions());
    // The blank line belongs to the status text, so a command without one ends right after the
    // common options.
    if (!command.Info().exitStatus.empty()) {
        out.append("\n").append(command.Info().exitStatus);
    }
    return out;
}

std::string BashCompletion() {
    std::string out =
        "# bash completion for torvix-stats                         -*- shell-script -*-\n"
        "# Written at build time from the options of torvix-stats (cli/), as its help is.\n"
        "\n"
        "_torvix_stats() {\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "\n"
        "    case $prev in\n";
    // Each option that takes a value, once, whichever commands take it.
    std::vector<const OptionRow*> seen;
    // These arms look at the word before the cursor, so they come before the script knows the
    // subcommand. One arm therefore serves an option for all the commands that have it.
    for (const Command* command : AllCommands()) {
        for (const auto rows : {command->Info().options, CommonOptions()}) {
            for (const OptionRow& row : rows) {
                // Only names are compared and the first row met wins: commands sharing an option
                // name should agree on its value kind, words and extension. A second arm would
                // never be reached, as bash runs the first that matches.
                const bool known = std::any_of(seen.begin(), seen.end(), [&](const OptionRow* s) {
                    return s->name == row.name;
                });
                // A switch takes no value: the words after it complete as any other, but
                // nothing follows --help or --version.
                const bool answers = rows.data() == CommonOptions().data();
                // The common rows are recognised by the address of their table, so CommonOptions()
                // must return the same storage at each call.
                if (known || row.Operand() || (row.value == ValueKind::None && !answers)) {
                    continue;
                }
                seen.push_back(&row);
                out.append("        ");
                if (!row.shortName.empty()) {
                    out.append("-").append(row.shortName).append(" | ");
                }
                out.append("--").append(row.name).append(")\n");
                // With no value to propose, the arm holds only its return, which keeps subcommands
                // and file names from being offered there.
                switch (row.value) {
                case ValueKind::None:
                case ValueKind::Free:
                    break;
                case ValueKind::File:
                    out.append("            _filedir\n");
                    break;
                case ValueKind::Folder:
                    out.append("            _filedir -d\n");
                    break;
                case ValueKind::Words:
                    // The words go inside single quotes in the script, so a row's words can't
                    // contain one.
                    out.append("            COMPREPLY=($(compgen -W '")
                        .append(row.words)
                        .append("' -- \"$cur\"))\n");
                    // _filedir adds to COMPREPLY, so files are offered beside the words and must
                    // come after the assignment, which would wipe them. The extension is written
                    // unquoted.
                    if (!row.ext.empty()) {
                        out.append("            _filedir ").append(row.ext).append("\n");
                    }
                    break;
                }
                out.append("            return\n            ;;\n");
            }
        }
    }
    // With -s, _init_completion splits "--name=value" and sets split. An option that has no arm
    // above, such as a switch, then gets no proposals after its equals sign.
    out.append("    esac\n"
               "    $split && return\n"
               "\n"
               "    local command=\n"
               "    [[ $cword -gt 1 ]] && command=${words[1]}\n"
               "\n"
               "    if [[ $cur == -* ]]; then\n"
               "        local options\n"
               "        case $command in\n");
    std::string names;
    for (const Command* command : AllCommands()) {
        const CommandInfo& info = command->Info();
        // An empty pattern would be a syntax error in the script's case.
        if (info.name.empty()) {
            continue;
        }
        names.append(names.empty() ? "" : " ").append(info.name);
        out.append("        ").append(info.name).append(")\n");
        out.append("            options='").append(Words(info.options)).append("'\n");
        out.append("            ;;\n");
    }
    // The fallback arm serves the first word and unknown subcommands, so the list must be
    // non-empty and begin with the command whose options apply there.
    out.append("        *)\n")
        .append("            options='")
        .append(Words(AllCommands().front()->Info().options))
        .append("'\n            ;;\n        esac\n")
        .append("        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                "        return\n"
                "    fi\n"
                "\n"
                "    # The subcommand comes first; then logs (.edi in any letter case) and "
                "folders.\n"
                "    if [[ $cword -eq 1 ]]; then\n"
                "        COMPREPLY=($(compgen -W '")
        .append(names)
        .append("' -- \"$cur\"))\n"
                "    fi\n"
                "    _filedir '[eE][dD][iI]'\n"
                "} &&\n"
                "    complete -F _torvix_stats torvix-stats\n"
                "\n"
                "# ex: filetype=sh\n");
    return out;
}

std::string ManSynopsis() {
    std::string out = "[SYNOPSIS]\n";
    bool first = true;
    for (const Command* command : ByName()) {
        const CommandInfo& info = command->Info();
        if (!first) {
            out.append(".br\n");
        }
        first = false;
        out.append(".B ").append(RoffEscape(kProgram)).append("\n");
        // The usage's lines are folded into one before the fonts are set: "check" with "[--json |
        // --csv]" gives "\fBcheck\fR [\fB\-\-json\fR | \fB\-\-csv\fR]".
        std::string usage;
        if (!info.name.empty()) {
            usage.append(info.name).append(" ");
        }
        for (const std::string_view line : Lines(info.usage)) {
            usage.append(line).append(" ");
        }
        // Drops the space after the last piece. A command must have a name or a usage, since
        // pop_back needs a non-empty string.
        usage.pop_back();
        out.append(RoffSyntax(usage)).append("\n");
    }
    return out;
}

} // namespace torvix

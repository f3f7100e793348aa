// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of torvix-stats as classes: each declares its usage, its text and its options
// once, as rows of a table; the parser, the help, the bash completion and the manual page's
// synopsis are made from those rows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QCommandLineParser>

#include "util/CodePage.h"
#include "util/OutputBuffer.h"

namespace torvix {

// What Tab offers for an option's value.
enum class ValueKind {
    None,   // a switch: no value
    Free,   // a value the shell cannot guess (a number)
    File,   // any file
    Folder, // a folder
    Words,  // one of `words`, or a file ending in `.ext` when `ext` is given
};

// One option of a command: one row, read by the parser, the help, the completion and the page.
struct OptionRow {
    std::string_view name;         // long name without "--"; "-" stands for standard input
    std::string_view shortName;    // "h", or empty
    std::string_view valueName;    // "NOM"; empty for a switch
    std::string_view help;         // French, its lines as the help shows them
    std::string_view defaultValue; // what the command takes when the option is not given
    ValueKind value = ValueKind::None;
    std::string_view words; // for Words: the values offered, separated by blanks
    std::string_view ext;   // for Words: files of this extension are offered too

    bool Operand() const { return name == "-"; }
    // "--cty FICHIER", "-h, --help", "-".
    std::string Term() const;
};

// The options every command takes, after its own: --encoding, "-", --help, --version.
std::span<const OptionRow> CommonOptions();

struct CommandInfo {
    std::string_view name;        // as typed after torvix-stats; empty for the panels
    std::string_view summary;     // one line, French
    std::string_view usage;       // after "torvix-stats NAME ", its lines continued below
    std::string_view description; // the help's paragraph above the options
    std::span<const OptionRow> options;
    std::string_view exitStatus; // the end of its own help
};

// The options as parsed, looked up by their rows' names.
class ParsedOptions {
public:
    explicit ParsedOptions(const QCommandLineParser& parser) : parser_(parser) {}
    bool IsSet(std::string_view name) const;
    QString Value(std::string_view name) const;
    // The value in the local 8-bit encoding, as paths are; the row's default when not given.
    std::string LocalValue(const OptionRow& row) const;

private:
    const QCommandLineParser& parser_;
};

// What every command takes beside its own options.
struct CommonRequest {
    std::optional<CodePage> codePage;   // --encoding
    std::vector<std::string> arguments; // files, folders, "-"
    std::string decimalSeparator;       // of the user's language
};

class Command {
public:
    virtual ~Command() = default;
    virtual const CommandInfo& Info() const = 0;
    // Takes the command's own options; returns the text of a usage error.
    virtual std::optional<std::string> TakeOptions(const ParsedOptions& options) = 0;
    virtual int Run(const CommonRequest& request, OutputBuffer& out) = 0;

    // The row of one of its options, or of the common ones; nullptr when it has none.
    const OptionRow* Row(std::string_view name) const;
};

// The commands, the panels first, in the order of the general help.
std::span<Command* const> AllCommands();

// The usage error shared by --json and --csv.
inline constexpr std::string_view kJsonAndCsv = "--json et --csv ne vont pas ensemble";

} // namespace torvix

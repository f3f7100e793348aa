// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <QLocale>
#include <QStringList>

#include "cli/HelpText.h"
#include "util/EditDistance.h"

namespace torvix {
namespace {

bool WriteAll(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The command that the first argument names, else the panels.
Command& ChosenCommand(int argc, char** argv) {
    for (Command* command : AllCommands()) {
        if (!command->Info().name.empty() && argc > 1 && argv[1] == command->Info().name) {
            return *command;
        }
    }
    return *AllCommands().front();
}

// The parser's options from the command's rows, its own and the common ones.
void AddOptions(QCommandLineParser& parser, const Command& command) {
    for (const auto rows : {command.Info().options, CommonOptions()}) {
        for (const OptionRow& row : rows) {
            if (row.Operand()) {
                continue;
            }
            QStringList names;
            if (!row.shortName.empty()) {
                names.push_back(FromUtf8(row.shortName));
            }
            names.push_back(FromUtf8(row.name));
            parser.addOption(QCommandLineOption(names, {}, FromUtf8(row.valueName)));
        }
    }
}

// The usage error of a command line the parser refused: the first option that is none of the
// command's, as it was typed; else an option given last without its value; else Qt's text.
int RefusedCommandLine(int argc, char** argv, int first, const Command& command,
                       const QCommandLineParser& parser) {
    std::vector<std::string> ours;
    for (const auto rows : {command.Info().options, CommonOptions()}) {
        for (const OptionRow& row : rows) {
            if (!row.shortName.empty()) {
                ours.push_back("-" + std::string(row.shortName));
            }
            if (!row.Operand()) {
                ours.push_back("--" + std::string(row.name));
            }
        }
    }
    for (int i = first; i < argc; ++i) {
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
    // Any command's option that takes a value, as the last argument.
    for (const Command* any : AllCommands()) {
        for (const auto rows : {any->Info().options, CommonOptions()}) {
            for (const OptionRow& row : rows) {
                const std::string withValue = "--" + std::string(row.name);
                if (!row.valueName.empty() && std::string_view(argv[argc - 1]) == withValue) {
                    return UsageError("l'option " + withValue + " attend une valeur");
                }
            }
        }
    }
    return UsageError(parser.errorText().toStdString());
}

// --help and --version; the general help without a subcommand, the command's own with one.
std::optional<int> AnswerInformation(const QCommandLineParser& parser, const Command& command) {
    if (parser.isSet(QStringLiteral("help"))) {
        const std::string help = command.Info().name.empty() ? GeneralHelp() : CommandHelp(command);
        return WriteAll(help) ? 0 : 1;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return WriteAll("torvix-stats " TORVIX_VERSION "\n") ? 0 : 1;
    }
    return std::nullopt;
}

// The options every command takes: --encoding and the files.
std::optional<int> TakeCommonOptions(const QCommandLineParser& parser, CommonRequest& request) {
    if (parser.isSet(QStringLiteral("encoding"))) {
        const std::string name =
            parser.value(QStringLiteral("encoding")).toLocal8Bit().toStdString();
        request.codePage = CodePageFromName(name);
        if (!request.codePage) {
            return UsageError("codage inconnu : " + name);
        }
    }
    for (const QString& file : parser.positionalArguments()) {
        request.arguments.push_back(file.toLocal8Bit().toStdString());
    }
    if (request.arguments.empty()) {
        return UsageError("aucun fichier indiqué");
    }
    request.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    return std::nullopt;
}

// The subcommand a first argument that names none was probably meant to be: within two edits of
// one, and neither an option nor an existing file (a log named "chek" is read as one).
std::optional<std::string_view> MistypedCommand(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-' || std::filesystem::exists(argv[1])) {
        return std::nullopt;
    }
    for (const Command* command : AllCommands()) {
        const std::string_view name = command->Info().name;
        if (!name.empty() && EditDistance(argv[1], name, 2) <= 2) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

int UsageError(const std::string& message) {
    std::fprintf(stderr, "torvix-stats: %s\nEssayez « torvix-stats --help ».\n", message.c_str());
    return 2;
}

std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line) {
    Command& command = ChosenCommand(argc, argv);
    line.command = &command;
    if (command.Info().name.empty()) {
        if (const std::optional<std::string_view> meant = MistypedCommand(argc, argv)) {
            return UsageError("sous-commande inconnue « " + std::string(argv[1]) + " » ; « " +
                              std::string(*meant) + " » ?");
        }
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    const bool named = !command.Info().name.empty();
    if (named) {
        arguments.removeAt(1);
    }
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AddOptions(parser, command);
    if (!parser.parse(arguments)) {
        return RefusedCommandLine(argc, argv, named ? 2 : 1, command, parser);
    }
    if (const std::optional<int> answered = AnswerInformation(parser, command)) {
        return answered;
    }
    if (const std::optional<std::string> error = command.TakeOptions(ParsedOptions(parser))) {
        return UsageError(*error);
    }
    return TakeCommonOptions(parser, line.request);
}

} // namespace torvix

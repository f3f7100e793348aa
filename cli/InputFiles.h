// SPDX-License-Identifier: GPL-3.0-or-later
// What torvix-stats reads: files named on its command line, the EDI logs of folders, and its
// standard input under the name "-".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/ContestRules.h"
#include "check/LogCheck.h"
#include "cli/Command.h"
#include "edi/FileAccess.h"
#include "report/CheckJson.h"
#include "util/CodePage.h"
#include "util/ReallocBuffer.h"

namespace torvix {

// The name that means standard input, as commands take it.
inline constexpr std::string_view kStandardInput = "-";

// Standard input read whole, once. Throws IoError with the system's reason.
const ReallocBuffer<char>& StandardInputBytes();

// The whole of an input: standard input for "-", else the file. Throws IoError.
ReallocBuffer<char> ReadInputBytes(const std::string& path);

// A log that check and stats read: a regular file mapped, whose pages each pass over it gives
// back behind it, or the bytes of standard input or of a file that cannot be mapped, read whole.
struct InputLog {
    std::shared_ptr<const MappedBytes> mapped;
    ReallocBuffer<char> bytes; // when not mapped
    std::string_view Bytes() const {
        return mapped ? mapped->Bytes() : std::string_view(bytes.data(), bytes.size());
    }
};

// Standard input for "-", else the file `files` opens, mapped when it can be. Throws IoError.
InputLog OpenInputLog(const std::string& path, const FileOpener& files = SystemFiles());

// The log's code page, decided as DecideCodePage decides it for the bytes read whole.
CodePageDecision DecideCodePage(const InputLog& log, std::optional<CodePage> given,
                                CodePage locale);

// CheckLog of the log, on the mapping itself when there is one.
CheckedLog CheckInputLog(InputLog log, const CheckSettings& settings);

// The failure of a log whose file was cut short while it was mapped (a logger writing it
// again): what the check read is not the file. None otherwise.
std::optional<InputFailure> CutFailure(const CheckedLog& log);

// A file opener that serves "-" from standard input (read whole on its first open, so that the
// readers can open it again) and any other path from the file system.
class CommandFiles final : public FileOpener {
public:
    std::unique_ptr<ByteSource> Open(const std::string& path) const override;
};

// What a folder named on the command line that holds no log is reported with.
inline constexpr std::string_view kNoLogInFolder = "aucun fichier .edi dans ce dossier";

// One input of a check run: a file to check, or a folder entry that is not one.
struct CheckInput {
    std::string path;      // as shown: absolute, or "-"
    std::string problem;   // why it is not checked (French), empty when it is
    std::string_view kind; // of a problem: "io" (a folder that cannot be listed), "loop", "link"
                           // (a link to a folder outside those named) or "empty" (a folder
                           // named on the command line that holds no log)
};

// The inputs named on the command line: a folder gives its files and those of its subfolders
// whose names end in ".edi" in any letter case, in path order, walked by FolderWalk (links
// followed, each folder and file once); anything else is taken as a file.
// Links to folders outside the folders named are reported, not followed. More than `maxFiles`
// inputs throw TooManyInputs, before any is read.
std::vector<CheckInput> ListCheckInputs(const std::vector<std::string>& arguments,
                                        std::size_t maxFiles);

// More inputs than the bound allows; what() is the French message.
struct TooManyInputs : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --max-logs N: the row of every command that walks folders, and its reading (an error message,
// or nothing with `maxFiles` set).
inline constexpr OptionRow kMaxLogsOption{
    "max-logs", "",
    "N",        "au plus N fichiers lus (100000 par défaut) : au-delà, rien n'est lu",
    "100000",   ValueKind::Free,
    "",         ""};
std::optional<std::string> TakeMaxLogs(const ParsedOptions& options, std::size_t& maxFiles);

// An argument as shown: "-" as it is, any other path made absolute.
std::string ShownPath(const std::string& argument);

// The rules --rules names: a file when the name is a path (it holds a '/', as "./x.rules"
// does), else the shipped rules of that name, never a file of the working folder that bears it.
// `source` gets the file read and its bytes.
std::optional<ContestRules> RulesNamed(const std::string& name, RulesSource& source,
                                       std::string& error);

// --rules FICHIER|NOM of check and stats: the log judged by those rules; without it, by the
// shipped rules whose TName patterns name the log's contest.
inline constexpr OptionRow kLogRulesOption{
    "rules",
    "",
    "FICHIER|NOM",
    "les règles du concours du journal : un fichier de règles, ou le nom de\n"
    "règles fournies ; par défaut celles qui nomment son concours (TName), sinon\n"
    "la règle des kilomètres de l'IARU, sans période",
    "",
    ValueKind::Words,
    "iaru-r1-vhf exemple-anneaux ok-activity",
    "rules"};

// The rules a log is judged by in check and stats: those --rules gives, or the shipped rules
// that name contests (CheckSettings::namedRules). False, with `error`, when --rules is wrong.
struct LogRules {
    std::optional<ContestRules> given;
    std::vector<ContestRules> named;
};
bool ReadLogRules(const std::string& option, LogRules& rules, std::string& error);

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/InputFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "util/FolderWalk.h"

namespace torvix {
namespace {

// Turns the command line's arguments into logs to read, from files, folders or standard input, and
// settles the limits and rules that go with them. Standard input is read once and held, so the
// functions here that meet kStandardInput share the same bytes. A log is either mapped or held in
// memory, and DecideCodePage and CheckInputLog branch on which. ListCheckInputs only lists: faults
// found in a folder travel as entries with a reason, while too many files throws.
class StandardInput final : public ByteSource {
public:
    // Returns 0 at the end of the input. A read interrupted by a signal is tried again, so that it
    // is not mistaken for a failure.
    std::size_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, capacity);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                throw IoError(std::string("lecture de l'entrée standard : ") +
                              std::strerror(errno));
            }
        }
    }
};

} // namespace

// A pipe can't be read twice, so the first call reads it to its end and later ones get the same
// buffer. If that read throws, the static stays unset and the next call tries again.
const ReallocBuffer<char>& StandardInputBytes() {
    static const ReallocBuffer<char> bytes = [] {
        StandardInput input;
        return ReadAll(input);
    }();
    return bytes;
}

ReallocBuffer<char> ReadInputBytes(const std::string& path) {
    if (path == kStandardInput) {
        return StandardInputBytes();
    }
    return ReadAll(*SystemFiles().Open(path));
}

// Exactly one way is used: `bytes` is filled only when there is no mapping. The mapping must
// remain valid without `source`, which is destroyed on return.
InputLog OpenInputLog(const std::string& path, const FileOpener& files) {
    InputLog log;
    if (path == kStandardInput) {
        log.bytes = StandardInputBytes();
        return log;
    }
    const std::unique_ptr<ByteSource> source = files.Open(path);
    log.mapped = source->Map();
    if (!log.mapped) {
        log.bytes = ReadAll(*source);
    }
    return log;
}

CodePageDecision DecideCodePage(const InputLog& log, std::optional<CodePage> given,
                                CodePage locale) {
    if (!log.mapped) {
        return DecideCodePage(log.Bytes(), given, locale);
    }
    ReleaseBehind behind(log.mapped.get(), 0);
    // The callback passes the scan's position to `behind` as it advances; End follows with the
    // full size once the decision is made. Bytes held in memory need none of this.
    const CodePageDecision decision =
        DecideCodePage(log.Bytes(), given, locale, [&](std::size_t at) { behind.At(at); });
    behind.End(log.Bytes().size());
    return decision;
}

CheckedLog CheckInputLog(InputLog log, const CheckSettings& settings) {
    if (!log.mapped) {
        return CheckLog(std::move(log.bytes), settings);
    }
    // Taken before the call, because the order in which arguments are evaluated is not fixed and
    // the move may empty log.mapped first.
    const std::size_t size = log.mapped->Bytes().size();
    return CheckLog(std::move(log.mapped), size, settings);
}

// Only a mapped log can fail this way, since held bytes no longer depend on the file.
std::optional<InputFailure> CutFailure(const CheckedLog& log) {
    if (log.mapped && log.mapped->Cut()) {
        return InputFailure{"io", "lecture impossible (le fichier a raccourci pendant sa lecture)"};
    }
    return std::nullopt;
}

std::unique_ptr<ByteSource> CommandFiles::Open(const std::string& path) const {
    if (path == kStandardInput) {
        const ReallocBuffer<char>& bytes = StandardInputBytes();
        // The view stays valid until the program ends, as it points into the static buffer.
        return std::make_unique<HeldBytes>(std::string_view(bytes.data(), bytes.size()));
    }
    return SystemFiles().Open(path);
}

// The path is tidied as text, without following links: from /home/logs, "../a/./x.edi" shows as
// /home/a/x.edi. If the current folder can't be had, the argument is shown as typed.
std::string ShownPath(const std::string& argument) {
    if (argument == kStandardInput) {
        return argument;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    return error ? argument : absolute.lexically_normal().string();
}

std::optional<std::string> TakeMaxLogs(const ParsedOptions& options, std::size_t& maxFiles) {
    // Set first, so that the default also stands when the option is absent or refused. A returned
    // text is the error; "0" and "12x" both give one.
    maxFiles = kDefaultMaxFiles;
    if (!options.IsSet("max-logs")) {
        return std::nullopt;
    }
    bool number = false;
    const qulonglong value = options.Value("max-logs").toULongLong(&number);
    if (!number || value == 0) {
        return "nombre de fichiers invalide : " + options.Value("max-logs").toStdString() +
               " (un nombre entier positif)";
    }
    maxFiles = static_cast<std::size_t>(value);
    return std::nullopt;
}

std::vector<CheckInput> ListCheckInputs(const std::vector<std::string>& arguments,
                                        std::size_t maxFiles) {
    std::vector<CheckInput> inputs;
    // One walk serves all the folders, so what it keeps from one argument is there for the next.
    FolderWalk walk(arguments, maxFiles);
    std::size_t files = 0; // named or found, the entries reported aside
    for (const std::string& argument : arguments) {
        // Stops before another folder is walked once the limit is passed. Exactly maxFiles is
        // allowed: with 2, a third file throws, here or after the loop if it came last.
        if (files > maxFiles) {
            throw TooManyInputs(TooManyFilesMessage(maxFiles));
        }
        std::error_code error;
        // A path that doesn't exist is no directory either, so it is listed as a file and its
        // fault appears when it is read.
        if (argument == kStandardInput || !std::filesystem::is_directory(argument, error)) {
            inputs.push_back(CheckInput{ShownPath(argument), {}, {}});
            ++files;
            continue;
        }
        WalkListing listing;
        walk.Add(argument, listing);
        if (listing.tooMany) {
            throw TooManyInputs(TooManyFilesMessage(maxFiles));
        }
        std::vector<CheckInput> found;
        files += listing.files.size();
        for (std::string& file : listing.files) {
            found.push_back(CheckInput{std::move(file), {}, {}});
        }
        for (const WalkProblem& problem : listing.problems) {
            // An entry with a reason is already judged; one without is still to be read. There is
            // no default, so a new kind of problem would be dropped until it gets a case.
            switch (problem.what) {
            case WalkProblem::What::FolderUnreadable:
                found.push_back(
                    CheckInput{problem.path, "dossier illisible : " + problem.system, "io"});
                break;
            case WalkProblem::What::LinkOutside:
                found.push_back(CheckInput{problem.path, problem.Reason(), "link"});
                break;
            case WalkProblem::What::DanglingLink:
            case WalkProblem::What::Unreadable:
            case WalkProblem::What::NotRegular:
                // Read like any file, so that the reader gives its own reason.
                found.push_back(CheckInput{problem.path, {}, {}});
                break;
            case WalkProblem::What::LinkLoop:
            case WalkProblem::What::FolderSeen:
            case WalkProblem::What::SameFile:
                found.push_back(CheckInput{problem.path, problem.Reason(), "loop"});
                break;
            }
        }
        if (found.empty()) {
            // A folder without a log is said, never taken for a run that checked nothing.
            found.push_back(CheckInput{ShownPath(argument), std::string(kNoLogInFolder), "empty"});
        }
        // Folders are read in no set order, so sorting makes runs repeatable and puts problems
        // among the files. Only this argument's entries are sorted: the arguments keep the order
        // they were typed in.
        std::sort(found.begin(), found.end(),
                  [](const CheckInput& a, const CheckInput& b) { return a.path < b.path; });
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    if (files > maxFiles) {
        throw TooManyInputs(TooManyFilesMessage(maxFiles));
    }
    return inputs;
}

std::optional<ContestRules> RulesNamed(const std::string& name, RulesSource& source,
                                       std::string& error) {
    // The slash alone decides: "iaru-r1-vhf" is a shipped name, and a file in the current folder
    // must be written "./my-rules".
    if (name.find('/') != std::string::npos) {
        return ReadContestRulesFile(ShownPath(name), error, &source);
    }
    return ShippedRules(name, error, &source);
}

// An option fills `given`, and false means its rules could not be had. Without one, `named` gets
// the shipped rules instead and the call succeeds.
bool ReadLogRules(const std::string& option, LogRules& rules, std::string& error) {
    if (!option.empty()) {
        RulesSource source;
        rules.given = RulesNamed(option, source, error);
        return rules.given.has_value();
    }
    rules.named = ShippedRulesNamingContests();
    return true;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats: the panels of Torvix Statistiques for one or more EDI logs, without a window, and
// the subcommands of cli/*Command.cpp: the log checker's graded report ("check"), each log's
// statistics ("stats") and a contest's adjudication ("contest").
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "cli/CommandLine.h"

namespace {

// Thrown by the output's sink when standard output takes no more.
struct OutputFailed {};

void WriteOrThrow(std::string_view chunk) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
        throw OutputFailed{};
    }
}

} // namespace

int main(int argc, char** argv) {
    torvix::CommandLine line;
    if (const std::optional<int> answered = torvix::ParseCommandLine(argc, argv, line)) {
        return *answered;
    }
    try {
        torvix::OutputBuffer out(WriteOrThrow);
        const int status = line.command->Run(line.request, out);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// torvix_cli_text: writes, at build time, the bash completion (--completion FILE) or the manual
// page's synopsis for help2man (--synopsis FILE) from the commands' option rows.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "cli/HelpText.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::string_view(argv[1]) != "--completion" &&
                      std::string_view(argv[1]) != "--synopsis")) {
        std::fprintf(stderr, "usage: %s --completion FILE | --synopsis FILE\n", argv[0]);
        return 2;
    }
    const std::string text = std::string_view(argv[1]) == "--completion" ? torvix::BashCompletion()
                                                                         : torvix::ManSynopsis();
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}

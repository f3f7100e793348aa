// torvix_make_man: writes a program's manual page from its --help and --version output, at build
// time, so that the installed page says what the built program says.
//
//   torvix_make_man --name NAME --summary TEXT --date YYYY-MM-DD --help FILE --version FILE
//                   [--extra FILE] --output FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "packaging/ManPage.h"

namespace {

// Builds a manual page from captured program output: main collects the options, loads the input
// files through ReadFile, has ManPageFromHelp lay out the page and writes it. Wrong usage returns
// 2, a file problem or empty input 1.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    // Arguments are taken in pairs; the bound leaves a lone last one unread, and a repeated option
    // keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        options[argv[i]] = argv[i + 1];
    }
    for (const char* required :
         {"--name", "--summary", "--date", "--help", "--version", "--output"}) {
        // argc counts the program's name, so complete pairs make it odd: six options give 13. An
        // even count means an option without its value.
        if (options.count(required) == 0 || argc % 2 == 0) {
            std::fprintf(stderr,
                         "usage: %s --name NAME --summary TEXT --date DATE --help FILE "
                         "--version FILE [--extra FILE] --output FILE\n",
                         argv[0]);
            return 2;
        }
    }
    std::string help, version, extra;
    for (const auto& [option, text] : {std::pair<const char*, std::string*>{"--help", &help},
                                       {"--version", &version},
                                       {"--extra", &extra}}) {
        if (options.count(option) > 0 && !ReadFile(options[option], *text)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], options[option].c_str());
            return 1;
        }
    }
    // Tested before the output is opened, since opening it would empty an existing page.
    if (help.empty() || version.empty()) {
        std::fprintf(stderr, "%s: the program printed no help or no version\n", argv[0]);
        return 1;
    }

    torvix::ManPageInfo info;
    info.name = options["--name"];
    info.summary = options["--summary"];
    info.date = options["--date"];
    // Without a line end, find gives npos and substr keeps the whole text.
    info.source = version.substr(0, version.find('\n'));
    info.manual = "Commandes";
    const std::string page = torvix::ManPageFromHelp(info, help, extra);

    std::ofstream out(options["--output"], std::ios::binary);
    out << page;
    // Closing flushes the buffered text, so the test below also sees a write that fails only then.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], options["--output"].c_str());
        return 1;
    }
    return 0;
}

// A manual page in roff (the man macros) written from a program's --help text, so that the page
// and the help cannot say different things.
#pragma once

#include <string>
#include <string_view>

namespace torvix {

struct ManPageInfo {
    std::string name;          // the program, as typed: "torvix-stats"
    std::string section = "1"; // the manual's section
    std::string summary;       // the NAME line's text after the program's name
    std::string date;          // the page's date, "2026-12-22"
    std::string source;        // the first line of --version: "torvix-stats 0.1.0"
    std::string manual;        // the manual's title: "Commandes"
};

// The page for `help`, laid out as the project's programs lay out their help: a "Usage :" block
// whose lines each start with the program's name (or continue the line above), then blocks
// separated by blank lines; in a block, an option line starts with at most six blanks and a "-",
// its term ends at the first run of two blanks, and the lines indented below it continue its
// text. From a line that begins "Code de sortie" to the end of its block, the text makes the
// page's exit-status section.
//
// `extra` adds sections after those: each begins with a line "[TITLE]", its text laid out as in
// the help, where lines indented by four blanks or more that follow no option are shown as
// typed (the examples' commands).
std::string ManPageFromHelp(const ManPageInfo& info, std::string_view help, std::string_view extra);

// `text` for roff: backslashes and minus signs escaped, a line's leading dot or quote made
// harmless.
std::string RoffEscape(std::string_view text);

} // namespace torvix

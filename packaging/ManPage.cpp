#include "packaging/ManPage.h"

#include <vector>

namespace torvix {
namespace {

using Block = std::vector<std::string>;

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsAsciiLetter(char c) {
    return IsUpper(c) || IsLower(c);
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t Indent(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

// The text's lines without their line ends and trailing blanks, in blocks separated by blank
// lines.
std::vector<Block> Blocks(std::string_view text) {
    std::vector<Block> blocks;
    Block current;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            if (!current.empty()) {
                blocks.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.emplace_back(line);
        }
    }
    if (!current.empty()) {
        blocks.push_back(std::move(current));
    }
    return blocks;
}

std::string Bold(std::string_view text) {
    return "\\fB" + RoffEscape(text) + "\\fR";
}
std::string Italic(std::string_view text) {
    return "\\fI" + RoffEscape(text) + "\\fR";
}

// A line of roff text that must not be read as a request: one starting with a dot or a quote.
std::string TextLine(std::string line) {
    if (!line.empty() && (line.front() == '.' || line.front() == '\'')) {
        line.insert(0, "\\&");
    }
    return line + "\n";
}

// A command's syntax (a synopsis, an option's term): options and literal words in bold, the
// words in capitals that stand for a value in italics, brackets, bars and ellipses upright.
std::string FormatSyntax(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    const auto isSeparator = [](char c) {
        return c == ' ' || c == '[' || c == ']' || c == '|' || c == ',' || c == '=' || c == '{' ||
               c == '}' || c == '(' || c == ')';
    };
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isSeparator(text[end])) {
            ++end;
        }
        // A trailing ellipsis ("FICHIER...") stays upright.
        std::string_view word = text.substr(i, end - i);
        while (!word.empty() && word.back() == '.') {
            word.remove_suffix(1);
        }
        bool hasLower = false;
        bool hasUpper = false;
        for (const char c : word) {
            hasLower = hasLower || IsLower(c);
            hasUpper = hasUpper || IsUpper(c);
        }
        if (!word.empty()) {
            out += word.front() != '-' && hasUpper && !hasLower ? Italic(word) : Bold(word);
        }
        out += RoffEscape(text.substr(i + word.size(), end - i - word.size()));
        i = end;
    }
    return out;
}

// An option named in running text ("--json", "-h,"): its name, else empty.
std::string_view OptionIn(std::string_view word) {
    std::size_t dashes = 0;
    while (dashes < word.size() && dashes < 2 && word[dashes] == '-') {
        ++dashes;
    }
    if (dashes == 0 || dashes == word.size() || !IsAsciiLetter(word[dashes])) {
        return {};
    }
    std::size_t end = dashes;
    while (end < word.size() && (IsAsciiLetter(word[end]) || IsDigit(word[end]) ||
                                 word[end] == '-' || word[end] == '_')) {
        ++end;
    }
    return word.substr(0, end);
}

// A reference to another manual page ("Torvix_Statistiques(1)"): the length of the name, else 0.
std::size_t PageReferenceIn(std::string_view word) {
    const std::size_t open = word.find('(');
    if (open == 0 || open == std::string_view::npos || open + 2 >= word.size() ||
        !IsDigit(word[open + 1]) || word[open + 2] != ')') {
        return 0;
    }
    for (std::size_t i = 0; i < open; ++i) {
        const char c = word[i];
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != '_' && c != '-' && c != '.') {
            return 0;
        }
    }
    return open;
}

// Running text: the options it names in bold, and the manual pages it refers to.
std::string FormatText(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            out.push_back(' ');
            ++i;
            continue;
        }
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(i, end - i);
        const std::string_view option = OptionIn(word);
        const std::size_t reference = PageReferenceIn(word);
        if (!option.empty()) {
            out += Bold(option) + RoffEscape(word.substr(option.size()));
        } else if (reference > 0) {
            out += Bold(word.substr(0, reference)) + RoffEscape(word.substr(reference));
        } else {
            out += RoffEscape(word);
        }
        i = end;
    }
    return out;
}

// One block of help text: paragraphs, option entries and lines shown as typed.
std::string RenderBlock(const Block& block) {
    enum class State { None, Text, Option, Literal };
    State state = State::None;
    std::string out;
    const auto leaveLiteral = [&] {
        if (state == State::Literal) {
            out += ".fi\n.RE\n";
        }
    };
    for (const std::string& line : block) {
        const std::size_t indent = Indent(line);
        const std::string_view body = std::string_view(line).substr(indent);
        if (indent >= 1 && indent <= 6 && body.front() == '-') {
            leaveLiteral();
            const std::size_t gap = body.find("  ");
            const std::string_view term = body.substr(0, gap);
            out += ".TP\n" + TextLine(FormatSyntax(term));
            if (gap != std::string_view::npos) {
                out += TextLine(FormatText(body.substr(Indent(body.substr(gap)) + gap)));
            }
            state = State::Option;
        } else if (state == State::Option && indent >= 2) {
            out += TextLine(FormatText(body));
        } else if (indent >= 4) {
            if (state != State::Literal) {
                out += ".PP\n.RS 4\n.nf\n";
            }
            out += TextLine(Bold(body));
            state = State::Literal;
        } else {
            leaveLiteral();
            if (state != State::Text) {
                out += ".PP\n";
            }
            out += TextLine(FormatText(body));
            state = State::Text;
        }
    }
    leaveLiteral();
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The synopsis lines of a "Usage :" block, each without the program's name; empty when the
// block is none.
std::vector<std::string> Synopsis(const Block& block, std::string_view program) {
    std::vector<std::string> entries;
    if (block.empty()) {
        return entries;
    }
    std::string_view first = block.front();
    bool found = false;
    for (const std::string_view lead : {"Usage :", "Usage:", "Utilisation :"}) {
        if (StartsWith(first, lead)) {
            first.remove_prefix(lead.size());
            found = true;
            break;
        }
    }
    if (!found) {
        return entries;
    }
    for (std::size_t i = 0; i < block.size(); ++i) {
        std::string_view line = i == 0 ? first : std::string_view(block[i]);
        line.remove_prefix(Indent(line));
        if (StartsWith(line, program) &&
            (line.size() == program.size() || line[program.size()] == ' ')) {
            line.remove_prefix(program.size());
            line.remove_prefix(Indent(line));
            entries.emplace_back(line);
        } else if (!entries.empty()) {
            entries.back() += (entries.back().empty() ? "" : " ") + std::string(line);
        }
    }
    return entries;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : RoffEscape(text)) {
        if (c == '"') {
            out += "\\(dq";
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (IsLower(c)) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

std::string RoffEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string ManPageFromHelp(const ManPageInfo& info, std::string_view help,
                            std::string_view extra) {
    std::vector<Block> blocks = Blocks(help);
    std::vector<std::string> synopsis;
    if (!blocks.empty()) {
        synopsis = Synopsis(blocks.front(), info.name);
        if (!synopsis.empty()) {
            blocks.erase(blocks.begin());
        }
    }

    std::string page = "'\\\" -*- coding: UTF-8 -*-\n";
    page += ".\\\" Written from the output of \"" + info.name + " --help\"; do not edit.\n";
    page += ".TH " + Quoted(Upper(info.name)) + " " + info.section + " " + Quoted(info.date) + " " +
            Quoted(info.source) + " " + Quoted(info.manual) + "\n";
    page += ".SH NOM\n" + TextLine(RoffEscape(info.name) + " \\- " + RoffEscape(info.summary));
    if (!synopsis.empty()) {
        page += ".SH SYNOPSIS\n";
        for (std::size_t i = 0; i < synopsis.size(); ++i) {
            if (i > 0) {
                page += ".br\n";
            }
            page += ".B " + RoffEscape(info.name) + "\n";
            if (!synopsis[i].empty()) {
                page += TextLine(FormatSyntax(synopsis[i]));
            }
        }
    }
    // The exit status may follow other text without a blank line: from its first line to the
    // end of its block, the text goes to its own section.
    std::string description;
    std::string exitStatus;
    for (const Block& block : blocks) {
        std::size_t split = 0;
        while (split < block.size() && !StartsWith(block[split], "Code de sortie")) {
            ++split;
        }
        if (split > 0) {
            description += RenderBlock(
                Block(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(split)));
        }
        if (split < block.size()) {
            exitStatus +=
                RenderBlock(Block(block.begin() + static_cast<std::ptrdiff_t>(split), block.end()));
        }
    }
    if (!description.empty()) {
        page += ".SH DESCRIPTION\n" + description;
    }
    if (!exitStatus.empty()) {
        page += ".SH \"CODE DE SORTIE\"\n" + exitStatus;
    }

    // The extra sections, each from its "[TITLE]" line to the next.
    std::string title;
    std::string text;
    const auto flush = [&] {
        if (!title.empty()) {
            page += ".SH " + Quoted(title) + "\n";
            for (const Block& block : Blocks(text)) {
                page += RenderBlock(block);
            }
        }
    };
    while (!extra.empty()) {
        const std::size_t end = extra.find('\n');
        const std::string_view line = extra.substr(0, end);
        extra = end == std::string_view::npos ? std::string_view() : extra.substr(end + 1);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            flush();
            title = std::string(line.substr(1, line.size() - 2));
            text.clear();
        } else {
            text.append(line).push_back('\n');
        }
    }
    flush();
    return page;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the lines. Section lines are told apart by their name: the identifier, [Remarks],
// [QSORecords;N], [END;...], or any other; a name within two edits of a known one (letters
// swapped, dropped, doubled or mistyped, in any letter case) is taken for it.
#include "check/LogLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "util/Ascii.h"
#include "util/ByteScan.h"
#include "util/EditDistance.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

constexpr std::string_view kIdentifier = "[REG1TEST;1]";

enum class SectionKind { Identifier, Remarks, QsoRecords, End, Other };

// The section a line starting with '[' names: its name is what comes before ';' or ']'.
SectionKind KindOf(std::string_view text) {
    std::string_view name = text.substr(1);
    name = TrimBlanks(name.substr(0, name.find_first_of(";]")));
    if (EditDistance(name, "REG1TEST", 2) <= 2) {
        return SectionKind::Identifier;
    }
    if (EditDistance(name, "Remarks", 2) <= 2) {
        return SectionKind::Remarks;
    }
    std::string squeezed; // "QSO Records" and "QSO-Records" are the same name
    for (const char c : name) {
        if (!IsBlank(c) && c != '-' && c != '_') {
            squeezed.push_back(c);
        }
    }
    if (EditDistance(squeezed, "QSORecords", 2) <= 2) {
        return SectionKind::QsoRecords;
    }
    if (EqualsIgnoringCase(name.substr(0, 3), "END")) {
        return SectionKind::End;
    }
    return SectionKind::Other;
}

// The declared count of a section line: the text after its first ';' up to its ']'.
std::string_view CountText(std::string_view text) {
    const auto semi = text.find(';');
    if (semi == std::string_view::npos) {
        return {};
    }
    std::string_view count = text.substr(semi + 1);
    return TrimBlanks(count.substr(0, count.find(']')));
}

} // namespace

bool AllFormatBytes(std::string_view line) {
    // Eight bytes at a time: a word of bytes from 32 to 127 has no high bit set, and no byte below
    // 32, which (w - 0x20 in each byte) & ~w shows by a high bit (the "has less than" test).
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, sizeof word);
        if ((word & kHigh) != 0 || ((word - kSpaces) & ~word & kHigh) != 0) {
            return false; // a line holds neither CR nor LF, so any such byte is out of the set
        }
    }
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(i), line.end(), IsFormatByte);
}

bool EndsWithCrLf(std::string_view bytes, std::size_t end) {
    return end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
}

namespace {

// The QSO lines of one stretch of the QSO section, read side by side with the others: each
// stretch starts at a line start and numbers its lines from 1; the first line starting with '['
// ends the section, and the lines from it on are read in file order with the rest.
struct SectionStretch {
    std::vector<QsoLineSpan> qsos;
    LineTally longLines, badBytes, otherLineEnds; // of its blank lines
    std::size_t lines = 0;                        // before `stop`
    std::size_t stop = std::string_view::npos;    // where a line starting with '[' starts
};

// Reads the lines of [from, to) of the QSO section. `to` is a line start or the end of the bytes.
void ReadSectionStretch(std::string_view bytes, std::size_t from, std::size_t to,
                        const MappedBytes* mapped, SectionStretch& out) {
    const char* const base = bytes.data();
    ReleaseBehind behind(mapped, from);
    std::size_t at = from;
    std::size_t lineNumber = 0;
    out.qsos.reserve((to - from) / 48 + 16);
    while (at < to) {
        behind.At(at);
        const char* hit = scan::FindLineEnd(base + at, base + bytes.size());
        const auto end = static_cast<std::size_t>(hit - base);
        const std::string_view line = bytes.substr(at, end - at);
        const std::string_view text = TrimBlanks(line);
        if (!text.empty() && text.front() == '[') {
            out.stop = at;
            break;
        }
        ++lineNumber;
        const bool crLf = EndsWithCrLf(bytes, end);
        if (!text.empty()) {
            out.qsos.push_back(QsoLineSpan{at, static_cast<std::uint32_t>(line.size()),
                                           static_cast<std::uint32_t>(lineNumber)});
        } else {
            // A blank line: counted as the lines outside the section are.
            if (line.size() > kMaxLineLength) {
                out.longLines.Add(lineNumber, line.size());
            }
            if (!AllFormatBytes(line)) {
                out.badBytes.Add(lineNumber);
            }
            if (!crLf && end != bytes.size()) {
                out.otherLineEnds.Add(lineNumber);
            }
        }
        at = crLf ? end + 2 : end + 1;
    }
    out.lines = lineNumber;
    behind.End(std::min(at, to));
}

// Where the log ends: at its first Ctrl-Z, or at the end of the bytes. Searched in stretches side
// by side, each giving back the mapped pages behind it: the search is the first to touch the
// pages of a mapped file, which on one thread took as long as the rest of the layout.
std::size_t EndOfLog(std::string_view bytes, const MappedBytes* mapped, std::size_t stretches) {
    constexpr std::size_t kStep = std::size_t{1} << 20;
    stretches = std::max<std::size_t>(1, std::min(stretches, bytes.size() / kStep));
    std::vector<std::size_t> found(stretches, bytes.size());
    ForEachStretch(bytes.size(), stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        ReleaseBehind behind(mapped, from);
        for (std::size_t at = from; at < to; at += kStep) {
            const std::size_t size = std::min(kStep, to - at);
            if (const void* hit = std::memchr(bytes.data() + at, kCtrlZ, size)) {
                found[i] = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
                break;
            }
            behind.At(at + size);
        }
    });
    return *std::min_element(found.begin(), found.end());
}

// A tally of a stretch whose lines are numbered from 1, joined after `lines` lines before it.
void JoinShifted(LineTally& into, LineTally later, std::size_t lines) {
    if (later.count != 0) {
        later.first += lines;
    }
    into.Join(later);
}

} // namespace

LogLayout ReadLogLayout(std::string_view bytes, const MappedBytes* mapped, std::size_t stretches) {
    LogLayout layout;
    bytes = bytes.substr(
        0, EndOfLog(bytes, mapped,
                    stretches != 0 ? stretches : StretchCount(bytes.size() / 48, 1U << 16)));
    layout.bytes = bytes;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::size_t at = 0;
    if (bytes.starts_with(kBom)) {
        layout.byteOrderMark = true;
        at = kBom.size();
    }

    // Leading: in another section before the identifier, whose lines are not the header's.
    enum class Part { BeforeHeader, Leading, Header, Remarks, Qsos, After };
    Part part = Part::BeforeHeader;
    std::size_t lineNumber = 0;
    const char* const base = bytes.data();
    ReleaseBehind behind(mapped, 0);
    bool sectionRead = false;
    while (at < bytes.size()) {
        if (part == Part::Qsos && !sectionRead) {
            // The QSO section, the bulk of a log: in stretches on every processor, each from a
            // line start (past a LF, which always ends a line), joined in file order.
            sectionRead = true;
            behind.End(at);
            if (stretches == 0) {
                stretches = StretchCount((bytes.size() - at) / 48, 1U << 16);
            }
            std::vector<std::size_t> starts(stretches + 1, bytes.size());
            starts[0] = at;
            for (std::size_t i = 1; i < stretches; ++i) {
                const std::size_t guess =
                    std::max(starts[i - 1], at + (bytes.size() - at) / stretches * i);
                const std::size_t lf = bytes.find('\n', guess);
                starts[i] = lf == std::string_view::npos ? bytes.size() : lf + 1;
            }
            std::vector<SectionStretch> read(stretches);
            ForEachStretch(
                stretches, stretches, [&](std::size_t, std::size_t from, std::size_t to) {
                    for (std::size_t i = from; i < to; ++i) {
                        ReadSectionStretch(bytes, starts[i], starts[i + 1], mapped, read[i]);
                    }
                });
            // The stretches up to the first that meets a '[' line, which ends the section.
            std::size_t used = 0, spans = 0;
            while (used < stretches) {
                spans += read[used].qsos.size();
                if (read[used++].stop != std::string_view::npos) {
                    break;
                }
            }
            // The stretches' lines copied in order into room made for them all, each stretch's
            // given back once copied: the pages of the whole are taken as the copy reaches them,
            // so the two never stand in full side by side.
            if (used == 1) {
                layout.qsos = std::move(read[0].qsos);
                for (QsoLineSpan& span : layout.qsos) {
                    span.line += static_cast<std::uint32_t>(lineNumber);
                }
            } else {
                layout.qsos.reserve(spans);
            }
            for (std::size_t i = 0; i < used; ++i) {
                if (used > 1) {
                    const auto shift = static_cast<std::uint32_t>(lineNumber);
                    for (const QsoLineSpan& span : read[i].qsos) {
                        layout.qsos.push_back(
                            QsoLineSpan{span.begin, span.size, span.line + shift});
                    }
                    std::vector<QsoLineSpan>().swap(read[i].qsos);
                }
                JoinShifted(layout.longLines, read[i].longLines, lineNumber);
                JoinShifted(layout.badBytes, read[i].badBytes, lineNumber);
                JoinShifted(layout.otherLineEnds, read[i].otherLineEnds, lineNumber);
                lineNumber += read[i].lines;
            }
            at = read[used - 1].stop != std::string_view::npos ? read[used - 1].stop : bytes.size();
            behind = ReleaseBehind(mapped, at);
            continue;
        }
        behind.At(at);
        const char* hit = scan::FindLineEnd(base + at, base + bytes.size());
        const auto end = static_cast<std::size_t>(hit - base);
        const std::string_view line = bytes.substr(at, end - at);
        ++lineNumber;
        const bool lastLine = end == bytes.size();
        const bool crLf = EndsWithCrLf(bytes, end);
        const std::size_t next = crLf ? end + 2 : end + 1;
        at = next;

        const std::string_view text = TrimBlanks(line);
        // Lines outside the QSO section: the check counts the QSO lines' faults itself.
        if (line.size() > kMaxLineLength) {
            layout.longLines.Add(lineNumber, line.size());
        }
        if (!AllFormatBytes(line)) {
            layout.badBytes.Add(lineNumber);
        }
        if (!crLf && !lastLine) {
            layout.otherLineEnds.Add(lineNumber);
        }
        if (text.empty()) {
            continue;
        }
        if (layout.firstLine.line == 0) {
            layout.firstLine = NumberedLine{lineNumber, line};
        }
        if (part == Part::After) {
            continue;
        }
        if (text.front() == '[') {
            const SectionKind kind = KindOf(text);
            if (kind == SectionKind::Identifier &&
                (part == Part::BeforeHeader || part == Part::Leading)) {
                layout.identifier =
                    text == kIdentifier ? IdentifierKind::Exact : IdentifierKind::Misspelt;
                layout.identifierLine = NumberedLine{lineNumber, text};
                part = Part::Header;
            } else if (kind == SectionKind::Remarks && part < Part::Qsos) {
                if (layout.remarksLine == 0) {
                    layout.remarksLine = lineNumber;
                }
                part = Part::Remarks;
            } else if (kind == SectionKind::QsoRecords && part < Part::Qsos) {
                layout.sectionLine = NumberedLine{lineNumber, text};
                layout.sectionExact = line.starts_with("[QSORecords");
                layout.countText = CountText(text);
                if (!layout.countText.empty() && layout.countText.size() <= 18 &&
                    std::all_of(layout.countText.begin(), layout.countText.end(), IsDigit)) {
                    layout.declared = std::stoll(std::string(layout.countText));
                }
                part = Part::Qsos;
            } else if (kind == SectionKind::End) {
                part = part == Part::Qsos ? Part::After : part;
            } else if (part == Part::BeforeHeader && layout.header.empty()) {
                layout.leadingSection = NumberedLine{lineNumber, text};
                part = Part::Leading; // the identifier may follow
            } else {
                layout.otherSections.push_back(NumberedLine{lineNumber, text});
                if (part == Part::Qsos) {
                    part = Part::After;
                } else if (part != Part::Remarks) {
                    part = Part::Remarks; // a section of its own: its lines are not the header's
                }
            }
            continue;
        }
        if (part == Part::BeforeHeader && lineNumber == layout.firstLine.line &&
            EditDistance(text, "REG1TEST;1", 2) <= 2) {
            // The identifier without its brackets.
            layout.identifier = IdentifierKind::Misspelt;
            layout.identifierLine = NumberedLine{lineNumber, text};
            part = Part::Header;
            continue;
        }
        if (part == Part::Header || part == Part::BeforeHeader) {
            if (text.front() == ';') {
                continue; // a comment, as header readers take it
            }
            const auto equals = text.find('=');
            if (equals == std::string_view::npos || equals == 0) {
                layout.malformedHeader.push_back(NumberedLine{lineNumber, text});
                continue;
            }
            layout.header.push_back(HeaderEntry{TrimBlanks(text.substr(0, equals)),
                                                TrimBlanks(text.substr(equals + 1)), lineNumber});
        }
    }
    behind.End(bytes.size());
    if (layout.identifier == IdentifierKind::Missing && layout.leadingSection.line != 0) {
        // No identifier followed: the leading section is just one of no known name.
        layout.otherSections.insert(layout.otherSections.begin(), layout.leadingSection);
        layout.leadingSection = {};
    }
    // A file of a byte order mark alone still has its first line, where the mark is reported.
    layout.lineCount = std::max<std::size_t>(lineNumber, layout.byteOrderMark ? 1 : 0);
    return layout;
}

} // namespace torvix

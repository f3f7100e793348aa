// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/AdifReader.h"

#include <algorithm>

#include "util/Ascii.h"

namespace torvix {
namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsAdifSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimAdifSpace(std::string_view s) {
    while (!s.empty() && IsAdifSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsAdifSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Whether data ending at `end` is followed, after blanks, by the next tag or the file's end.
bool EndsCleanly(std::string_view bytes, std::size_t end) {
    while (end < bytes.size() && IsAdifSpace(bytes[end])) {
        ++end;
    }
    return end == bytes.size() || bytes[end] == '<';
}

// Where `count` UTF-8 characters starting at `from` end.
std::size_t AfterCharacters(std::string_view bytes, std::size_t from, std::size_t count) {
    std::size_t at = from;
    for (std::size_t n = 0; n < count && at < bytes.size(); ++n) {
        ++at;
        while (at < bytes.size() && IsContinuation(bytes[at])) {
            ++at;
        }
    }
    return at;
}

std::optional<std::size_t> Length(std::string_view text) {
    text = TrimAdifSpace(text);
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); })) {
        return std::nullopt;
    }
    std::size_t n = 0;
    for (const char c : text) {
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

std::string Upper(std::string_view s) {
    std::string out(TrimAdifSpace(s));
    for (char& c : out) {
        c = ToUpperAscii(c);
    }
    return out;
}

} // namespace

std::string_view AdifRecord::Value(std::string_view name) const {
    for (const AdifField& field : fields) {
        if (field.name == name) {
            return field.value;
        }
    }
    return {};
}

std::size_t Utf8Characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

AdifLog ReadAdif(std::string_view bytes, std::optional<CodePage> given, CodePage locale) {
    AdifLog log;
    // A byte-order mark some editors put before UTF-8 text is no part of the header.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    log.codePage = DecideCodePage(bytes, given, locale);
    const CodePage page = log.codePage.page;
    const auto decode = [page](std::string_view raw) {
        std::string out;
        AppendDecoded(out, raw, page);
        return out;
    };
    std::size_t at = bytes.find('<');
    // A file that does not open with a tag opens with its header's free text.
    if (!bytes.empty() && bytes.front() != '<') {
        log.headerText = decode(TrimAdifSpace(bytes.substr(0, std::min(at, bytes.size()))));
    }
    std::vector<AdifField> current;
    std::size_t close = std::string_view::npos; // the '>' after `at`, kept while it is ahead
    while (at < bytes.size()) {
        if (close == std::string_view::npos || close <= at) {
            close = bytes.find('>', at + 1);
            if (close == std::string_view::npos) {
                break;
            }
        }
        const std::string_view tag = bytes.substr(at + 1, close - at - 1);
        if (const std::size_t open = tag.find('<'); open != std::string_view::npos) {
            ++log.badTags; // a '<' that opens nothing: the next one may
            at += 1 + open;
            continue;
        }
        const std::size_t colon = tag.find(':');
        const std::string name = Upper(tag.substr(0, colon));
        std::size_t next = close + 1;
        if (name == "EOH" || name == "EOR") {
            // The markers, "<EOR:0>" as some programs write them included.
            if (name == "EOR") {
                if (!current.empty()) {
                    log.records.push_back(AdifRecord{std::move(current)});
                    current.clear();
                }
            } else if (log.records.empty() && log.header.empty()) {
                // What came before the first <EOH> is the header, with or without free text.
                log.header = std::move(current);
                current.clear();
            } else {
                ++log.badTags;
            }
        } else if (colon == std::string_view::npos) {
            ++log.badTags;
        } else {
            const std::string_view rest = tag.substr(colon + 1);
            const auto length = Length(rest.substr(0, rest.find(':')));
            if (!length || name.empty()) {
                ++log.badTags;
                next = at + 1;
            } else {
                const std::size_t start = close + 1;
                const std::size_t byteEnd = start + std::min(*length, bytes.size() - start);
                std::size_t end = byteEnd;
                if (page == CodePage::Utf8) {
                    const std::size_t charEnd = AfterCharacters(bytes, start, *length);
                    end = charEnd;
                    // Counted in characters, a value read from a file that counts bytes runs
                    // into what follows it: the next tag, or the line end before it.
                    const bool overrun =
                        !EndsCleanly(bytes, charEnd) ||
                        TrimAdifSpace(bytes.substr(byteEnd, charEnd - byteEnd)).empty();
                    if (charEnd != byteEnd && overrun && EndsCleanly(bytes, byteEnd)) {
                        end = byteEnd;
                        ++log.byteLengths;
                    }
                }
                current.push_back(AdifField{name, decode(bytes.substr(start, end - start))});
                next = end;
            }
        }
        at = bytes.find('<', next);
    }
    log.unfinished = current.size();
    return log;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The country file's layout: per entity a line "Name: CQ: ITU: Continent: Lat: Lon: UTC: Prefix:"
// then its prefixes and exact calls ("=CALL"), separated by ',' over indented lines and ended by
// ';'. A prefix may carry overrides in (), [], <>, {} or ~~, which the country does not need.
#include "check/CountryTable.h"

#include "check/CallKey.h"

#include <algorithm>
#include <array>

#include "util/Ascii.h"
#include "util/Bits.h"

namespace torvix {
namespace {

// Reads a country file and a list of active calls into hash tables and tells which country a
// callsign belongs to. LoadCheckReferences reads both files whole; CountryTable::Parse runs at
// once, while the call list keeps its raw bytes until Calls or Note first needs the table. Both
// parsers take their lines from NextLine and store texts in a CallStringMap, whose value is a
// country's index, or an unused 0 for the call list. A file that cannot be read leaves an empty
// table and a French note, so a check can go on.
std::string ReadWhole(const std::string& path, const FileOpener& files) {
    const auto source = files.Open(path);
    std::string bytes;
    bytes.reserve(source->SizeHint());
    char chunk[1 << 16];
    for (std::size_t got; (got = source->Read(chunk, sizeof chunk)) != 0;) {
        bytes.append(chunk, got);
    }
    return bytes;
}

// The first line of `bytes`, taken off them with its line end (CR, LF or CR LF).
std::string_view NextLine(std::string_view& bytes) {
    // A plain search for either byte: find_first_of would call memchr on its set for every byte.
    const auto hit =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; });
    const auto end =
        hit == bytes.end() ? std::string_view::npos : static_cast<std::size_t>(hit - bytes.begin());
    const std::string_view line = bytes.substr(0, end);
    // For "AB\r\nCD" end is 2 and skip 3; the LF after the CR makes it 4, which leaves "CD".
    // Counting that LF as a line of its own would shift the line numbers told in errors. A last
    // line without a line end takes all the bytes, which ends the callers' loops.
    std::size_t skip = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end != std::string_view::npos && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n') {
        ++skip;
    }
    bytes.remove_prefix(skip);
    return line;
}

// Lower case is refused, as is an empty text; one such token makes the whole country file
// malformed.
bool IsCallText(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (!((c >= 'A' && c <= 'Z') || IsDigit(c) || c == '/')) {
            return false;
        }
    }
    return true;
}

// A signed decimal number as the file writes them: "-12.43", "5.5".
bool IsDecimal(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        s.remove_prefix(1);
    }
    // One digit at least is needed: "-" and "." fail, while ".5" and "5." pass. Only the form is
    // checked, not the range.
    bool digit = false;
    bool point = false;
    for (const char c : s) {
        if (IsDigit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// "05" is read as 5 and "0" fails. Two digits at most keep the value under 100, so it cannot
// overflow.
bool IsZone(std::string_view s, int highest) {
    if (s.empty() || s.size() > 2) {
        return false;
    }
    int value = 0;
    for (const char c : s) {
        if (!IsDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= highest;
}

bool IsContinent(std::string_view s) {
    static constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU",
                                                                    "NA", "OC", "SA"};
    for (const std::string_view c : kContinents) {
        if (s == c) {
            return true;
        }
    }
    return false;
}

std::string LineError(std::size_t line, std::string_view what) {
    std::string out = "ligne ";
    out.append(std::to_string(line)).append(" : ").append(what);
    return out;
}

} // namespace

// A text goes to one of two stores, chosen by whether ExactCallKey gives it a key. Find makes the
// same choice, so the two must change together.
void CallStringMap::Add(std::string_view text, std::uint32_t value) {
    if (const auto key = ExactCallKey(text)) {
        const auto [slot, isNew] = exact_.Insert(*key);
        if (isNew) {
            *slot = value;
        }
        return;
    }
    const auto [head, isNew] = heads_.Insert(HashedKey(text));
    if (!isNew) {
        // Different texts may share a hashed key, so the texts themselves are compared along the
        // chain.
        for (std::uint32_t i = *head - 1; i != kNone; i = entries_[i].next) {
            if (entries_[i].text == text) {
                return; // added before: it keeps its first value
            }
        }
    }
    // The new entry goes in front of its chain. If entry 0 is the head (stored as 1) and entry 1
    // is added, entry 1 gets next 0 and the head becomes 2.
    const std::uint32_t next = isNew ? kNone : *head - 1;
    entries_.push_back(Entry{std::string(text), value, next});
    *head = static_cast<std::uint32_t>(entries_.size()); // the new entry's index plus one
}

std::optional<std::uint32_t> CallStringMap::Find(std::string_view text) const {
    if (const auto key = ExactCallKey(text)) {
        const std::uint32_t* value = exact_.Find(*key);
        return value != nullptr ? std::optional<std::uint32_t>(*value) : std::nullopt;
    }
    const std::uint32_t* head = heads_.Find(HashedKey(text));
    if (head == nullptr) {
        return std::nullopt;
    }
    for (std::uint32_t i = *head - 1; i != kNone; i = entries_[i].next) {
        if (entries_[i].text == text) {
            return entries_[i].value;
        }
    }
    return std::nullopt;
}

// Runs in two states: outside a list it expects a country line starting in the first column,
// inside one it gathers indented lines until the list ends. The first fault stops it, and the
// half-filled table is dropped for a new empty one.
CountryTable CountryTable::Parse(std::string_view bytes, std::string& error) {
    CountryTable table;
    error.clear();
    // Taken before the loop, since NextLine eats the bytes that fail later looks at.
    const bool endsWithLineEnd = !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
    const auto fail = [&](std::size_t line, std::string_view what) {
        // A fault on a last line without its line end: the file was cut there.
        error = bytes.empty() && !endsWithLineEnd
                    ? LineError(line, "fichier tronqué (" + std::string(what) + ")")
                    : LineError(line, what);
        return CountryTable{};
    };
    std::size_t lineNumber = 0;
    std::size_t entityLine = 0;
    bool inAliases = false;
    bool counts = false; // the current row is an entity of its own
    std::uint32_t current = 0;
    std::string pending; // the aliases read so far of the current row
    while (!bytes.empty()) {
        const std::string_view line = NextLine(bytes);
        ++lineNumber;
        if (TrimBlanks(line).empty()) {
            continue;
        }
        if (!inAliases) {
            if (IsBlank(line.front())) {
                return fail(lineNumber, "liste de préfixes sans pays");
            }
            // Each of the eight fields needs its own colon, the last one too. "Fed. Rep. of
            // Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:" gives the name in fields[0], "DL" in
            // fields[7] and an empty rest.
            std::array<std::string_view, 8> fields{};
            std::string_view rest = line;
            for (std::string_view& field : fields) {
                const auto colon = rest.find(':');
                if (colon == std::string_view::npos) {
                    return fail(lineNumber, "ligne de pays sans ses huit champs");
                }
                field = TrimBlanks(rest.substr(0, colon));
                rest.remove_prefix(colon + 1);
            }
            if (!TrimBlanks(rest).empty() || fields[0].empty() || !IsZone(fields[1], 40) ||
                !IsZone(fields[2], 90) || !IsContinent(fields[3]) || !IsDecimal(fields[4]) ||
                !IsDecimal(fields[5]) || !IsDecimal(fields[6]) || fields[7].empty()) {
                return fail(lineNumber, "ligne de pays mal formée");
            }
            // A '*' row is still checked, and its list read to the end, but nothing of it is
            // stored.
            counts = fields[7].front() != '*';
            if (counts) {
                // The size before the push is the index of the new country; the prefix and call
                // entries hold that index.
                current = static_cast<std::uint32_t>(table.countries_.size());
                table.countries_.push_back(Country{std::string(fields[0]), std::string(fields[7]),
                                                   std::string(fields[3])});
            }
            inAliases = true;
            entityLine = lineNumber;
            pending.clear();
            continue;
        }
        if (!IsBlank(line.front())) {
            return fail(lineNumber, "préfixes du pays de la ligne " + std::to_string(entityLine) +
                                        " sans « ; » final");
        }
        // Blank lines were skipped above, so pending is not empty and back() may be read. Lines
        // are joined with nothing between them, and their commas alone part the tokens: "DA,DB,"
        // and "DC;" give "DA,DB,DC;".
        pending.append(TrimBlanks(line));
        if (pending.back() != ';') {
            continue;
        }
        pending.pop_back();
        inAliases = false;
        std::string_view list = pending;
        // Runs at least once, so an empty list or a comma just before the end gives an empty
        // token, which is refused.
        for (;;) {
            const auto comma = list.find(',');
            std::string_view token = TrimBlanks(list.substr(0, comma));
            // Up to its overrides; a plain search, as find_first_of calls memchr for every byte.
            const auto overrides = std::find_if(token.begin(), token.end(), [](char c) {
                return c == '(' || c == '[' || c == '<' || c == '{' || c == '~';
            });
            // "=DL1ABC(14)[28]" is cut to "=DL1ABC", then taken as the exact call "DL1ABC".
            // Without a mark the whole token stays.
            token = token.substr(0, static_cast<std::size_t>(overrides - token.begin()));
            const bool exact = !token.empty() && token.front() == '=';
            if (exact) {
                token.remove_prefix(1);
            }
            if (!IsCallText(token)) {
                return fail(lineNumber, "préfixe mal formé");
            }
            // A prefix or call listed under two countries stays with the first, as Add keeps the
            // first value.
            if (counts) {
                if (exact) {
                    table.exact_.Add(token, current);
                } else {
                    table.prefixes_.Add(token, current);
                    table.longestPrefix_ = std::max(table.longestPrefix_, token.size());
                }
            }
            if (comma == std::string_view::npos) {
                break;
            }
            list.remove_prefix(comma + 1);
        }
    }
    // The bytes ran out inside a list. The error names the country's line, where the open list
    // began, not the last line read.
    if (inAliases) {
        error = LineError(entityLine, "fichier tronqué : les préfixes du dernier pays ne finissent "
                                      "pas par « ; »");
        return CountryTable{};
    }
    // Also reached by a file holding only '*' rows. Empty input is told as "ligne 0 : fichier
    // tronqué (aucun pays)".
    if (table.countries_.empty()) {
        return fail(lineNumber, "aucun pays");
    }
    return table;
}

std::optional<std::uint32_t> CountryTable::Find(const CallParts& call) const {
    if (!call.plausible || call.noEntity || countries_.empty()) {
        return std::nullopt;
    }
    if (const auto found = exact_.Find(call.whole)) {
        return found;
    }
    // With a portable prefix the station is worked from elsewhere, so an exact entry for its home
    // call must not decide the country.
    if (call.location.empty()) {
        if (const auto found = exact_.Find(call.base)) {
            return found;
        }
    }
    // A copy, because the call area digit may be rewritten below.
    std::string where = call.location.empty() ? call.base : call.location;
    // Only a suffix of one digit moves the call area; "P" leaves the call as it is. The last digit
    // is the one replaced: 3A2ABC/5 becomes 3A5ABC.
    if (call.location.empty() && call.suffix.size() == 1 && IsDigit(call.suffix[0])) {
        // K1ABC/3 is worked from call area 3: K3ABC.
        const auto digit = where.find_last_of("0123456789");
        where[digit] = call.suffix[0];
    }
    // Longest first, so with entries "K" and "KH6" the call KH6ABC finds "KH6" before "K".
    // Starting at longestPrefix_ saves look-ups that cannot match.
    for (std::size_t length = std::min(where.size(), longestPrefix_); length > 0; --length) {
        if (const auto found = prefixes_.Find(std::string_view(where).substr(0, length))) {
            return found;
        }
    }
    return std::nullopt;
}

CallList CallList::Parse(std::string_view bytes) {
    CallList list;
    list.calls_.Reserve(bytes.size() / 7); // a call and its line end: seven bytes or more
    while (!bytes.empty()) {
        const std::string_view line = TrimBlanks(NextLine(bytes));
        if (!line.empty() && line.front() != '#') {
            // Stored in upper case because Contains expects an upper-case call. Repeated calls
            // fall together, so size() counts distinct ones.
            list.calls_.Add(UpperCall(line), 0);
        }
    }
    return list;
}

LazyCallList::LazyCallList(std::string path, std::string bytes, std::string readFailure)
    : path_(std::move(path)), bytes_(std::move(bytes)) {
    if (!readFailure.empty()) {
        note_ = "Liste d'indicatifs " + path_ + " absente ou illisible (" + readFailure +
                ") : indicatifs non comparés à la liste.";
        bytes_.clear();
        // Spends the flag on an empty step, so that Parse does nothing later. Otherwise it would
        // parse the empty bytes and replace this note with the one for an empty list.
        std::call_once(parsed_, [] {});
    }
}

void LazyCallList::Parse() const {
    // Threads asking at the same time wait here until one has built the table, which then no
    // longer changes. This is what lets const methods fill the mutable members.
    std::call_once(parsed_, [this] {
        calls_ = CallList::Parse(bytes_);
        // Swapping with a temporary gives the memory back; clear() could keep the capacity.
        std::string().swap(bytes_);
        if (calls_.empty()) {
            note_ = "Liste d'indicatifs " + path_ + " vide : indicatifs non comparés à la liste.";
        }
    });
}

const CallList& LazyCallList::Calls() const {
    Parse();
    return calls_;
}

const std::string& LazyCallList::Note() const {
    // Only parsing shows whether the list holds calls, so asking for the note builds the table
    // too.
    Parse();
    return note_;
}

const CallList& CheckReferences::MasterCalls() const {
    // Returned by reference, so the empty list has to outlive the call.
    static const CallList kNone;
    return master ? master->Calls() : kNone;
}

const std::string& CheckReferences::MasterCallsNote() const {
    static const std::string kNone; // no list was loaded: nothing to tell
    return master ? master->Note() : kNone;
}

CheckReferences LoadCheckReferences(const std::string& ctyPath, const std::string& masterScpPath,
                                    const FileOpener& files) {
    CheckReferences refs;
    // The two files fail apart: a missing country file does not stop the call list from being
    // read. Parse tells its faults through error, ReadWhole through IoError; other exceptions pass
    // to the caller.
    try {
        std::string error;
        refs.countries = CountryTable::Parse(ReadWhole(ctyPath, files), error);
        if (!error.empty()) {
            refs.countriesNote = "Fichier des pays " + ctyPath + " illisible (" + error +
                                 ") : contrôle fait sans les pays.";
        }
    } catch (const IoError& e) {
        refs.countriesNote = "Fichier des pays " + ctyPath + " absent ou illisible (" + e.what() +
                             ") : contrôle fait sans les pays ; il vient du paquet Debian "
                             "hamradio-files.";
    }
    std::string bytes, failure;
    try {
        bytes = ReadWhole(masterScpPath, files);
    } catch (const IoError& e) {
        failure = e.what();
    }
    refs.master =
        std::make_shared<const LazyCallList>(masterScpPath, std::move(bytes), std::move(failure));
    return refs;
}

const CheckReferences& DefaultCheckReferences() {
    static const CheckReferences refs =
        LoadCheckReferences(std::string(kDebianCtyPath), std::string(kDebianMasterScpPath));
    return refs;
}

} // namespace torvix

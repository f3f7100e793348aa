// SPDX-License-Identifier: GPL-3.0-or-later
// The countries of callsigns, from a country file in the cty.dat layout (Debian's hamradio-files
// package), and the list of active contest calls of its MASTER.SCP. Both are read once per run
// into hash tables: a look-up is a few probes, never a search of the file. The list's table is
// made on its first look-up, as only a check of the active calls asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/Callsign.h"
#include "edi/FileAccess.h"
#include "util/U64HashMap.h"

namespace torvix {

// Where Debian's hamradio-files package installs its files.
inline constexpr std::string_view kDebianCtyPath = "/usr/share/hamradio-files/cty.dat";
inline constexpr std::string_view kDebianMasterScpPath = "/usr/share/hamradio-files/MASTER.SCP";

// Texts of callsign characters mapped to values. Texts of up to twelve characters go by their
// exact key; longer or odd ones by a hashed key that heads a chain of entries holding the texts.
class CallStringMap {
public:
    // Adds `text` with `value`; a text added before keeps its first value.
    void Add(std::string_view text, std::uint32_t value);
    std::optional<std::uint32_t> Find(std::string_view text) const;
    std::size_t size() const { return exact_.size() + entries_.size(); }
    void Reserve(std::size_t texts) { exact_.Reserve(texts); }

private:
    struct Entry {
        std::string text;
        std::uint32_t value;
        std::uint32_t next; // the next entry of the same key, or kNone
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    U64HashMap<std::uint32_t> exact_; // exact key -> value
    // Hashed key -> the chain's first entry plus one (0 is no entry: new values start at 0).
    U64HashMap<std::uint32_t> heads_;
    std::vector<Entry> entries_;
};

struct Country {
    std::string name;   // "Fed. Rep. of Germany"
    std::string prefix; // its main prefix: "DL"
    std::string continent;
};

class CountryTable {
public:
    // Reads a country file's bytes. A malformed or truncated file gives an empty table and the
    // reason, in French, naming the line; rows whose main prefix starts with '*' (not entities of
    // their own) are left out, so their calls fall to the entity around them.
    static CountryTable Parse(std::string_view bytes, std::string& error);

    bool empty() const { return countries_.empty(); }
    std::size_t size() const { return countries_.size(); }
    const Country& At(std::uint32_t index) const { return countries_[index]; }

    // The country of a call: its exact entry, else the longest prefix entry matching where it is
    // worked from (the portable prefix, else the call, its call area changed by a digit suffix).
    // Nothing for maritime and aeronautical mobiles, implausible calls and unknown prefixes.
    std::optional<std::uint32_t> Find(const CallParts& call) const;

private:
    std::vector<Country> countries_;
    CallStringMap exact_;    // "=CALL" entries
    CallStringMap prefixes_; // prefix entries
    std::size_t longestPrefix_ = 0;
};

// The calls of a MASTER.SCP file: one a line, '#' lines are comments.
class CallList {
public:
    static CallList Parse(std::string_view bytes);
    bool empty() const { return calls_.size() == 0; }
    std::size_t size() const { return calls_.size(); }
    bool Contains(std::string_view upperCall) const { return calls_.Find(upperCall).has_value(); }

private:
    CallStringMap calls_;
};

// The list of active calls of one file: its bytes read at once (so that a missing file is told
// as soon as the references are loaded), its table made from them on the first look.
class LazyCallList {
public:
    LazyCallList(std::string path, std::string bytes, std::string readFailure);
    const CallList& Calls() const;
    const std::string& Note() const; // French; empty when the list was read and holds calls

private:
    void Parse() const;

    std::string path_;
    mutable std::once_flag parsed_;
    mutable std::string bytes_; // given back once parsed
    mutable CallList calls_;
    mutable std::string note_;
};

// The reference files of a check run, read once. A file that is missing or bad leaves its table
// empty with the reason in its note, and the check goes on without it.
struct CheckReferences {
    CountryTable countries;
    std::string countriesNote; // French; empty when the table was read
    std::shared_ptr<const LazyCallList> master;

    const CallList& MasterCalls() const;
    const std::string& MasterCallsNote() const;
};

CheckReferences LoadCheckReferences(const std::string& ctyPath, const std::string& masterScpPath,
                                    const FileOpener& files = SystemFiles());

// Debian's files, read on the first call and kept for the rest of the run.
const CheckReferences& DefaultCheckReferences();

} // namespace torvix

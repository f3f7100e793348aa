// SPDX-License-Identifier: GPL-3.0-or-later
// The log checker: every rule a contest robot applies to one log, over the log read as it really
// is, giving the graded findings and the figures worked out of the QSO lines. Compute only: the
// report is written elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "check/Finding.h"
#include "check/LogLayout.h"
#include "edi/FileAccess.h"
#include "geo/Maidenhead.h"
#include "util/ReallocBuffer.h"

namespace torvix {

// A header claim against what the lines give.
struct CheckedClaim {
    std::string_view key;                 // as the header writes it; empty when the log has none
    std::string_view claimed;             // the claim's first part, as written
    std::optional<std::int64_t> computed; // null when it cannot be worked out
    bool differs = false;                 // claimed well formed and not the computed number
};

// The check's verdict on a QSO line, which every output counts by: it counts; it repeats a station
// worked before; it does not count (ERROR, no call, the station's own call); or it falls outside
// the period the contest's rules hold the log's band to.
enum class QsoVerdict : std::uint8_t { Counted, Duplicate, Invalid, OutOfPeriod };

// What the check works out of one QSO line, for the map page: numbers alone, as a log may hold a
// million lines; the texts are the line's own (its fields: TrimQsoLine of the layout's line).
struct CheckedQso {
    double km = -1;                   // from the station when both locators are valid, else < 0
    std::int64_t points = -1;         // by the distance rule, -1 when it cannot be worked out
    std::int64_t expectedPoints = -1; // what field 11 should say, -1 when not known
    bool valid6 = false;              // the locator is a valid six-character one
    bool duplicate = false;           // marked D or worked before
    bool badLocator = false;          // not a valid six-character locator, nor empty
    bool badPoints = false;           // field 11 is not what the rule gives
    std::uint32_t country = 0;        // its call's in the country table plus one; 0 for none
    QsoVerdict verdict = QsoVerdict::Invalid;
};

struct FarthestQso {
    std::size_t index = 0; // in CheckedLog::qsos when kept, else the QSO line's rank
    std::size_t line = 0;
    std::string_view call, locator;
    double km = 0;
    std::int64_t points = 0;
};

struct CheckSettings {
    const CheckReferences* references = nullptr; // none: the check goes on without them
    bool keepQsos = false;                       // fill CheckedLog::qsoList
    bool activeCalls = false; // look each call up in the list of active calls (MASTER.SCP)
    std::string readFailure;  // why the bytes stop before the file's end (French); empty if not
    // The contest's rules: the points by their scoring, the QSOs held to their period on the
    // log's band, the total by their multiplier. None: the first of `namedRules` whose TName
    // patterns name the log's TName; none of them: the IARU distance rule, without a period.
    const ContestRules* rules = nullptr;
    std::span<const ContestRules> namedRules;
};

// The report's findings in order, read from the pieces the check wrote them in: each stretch's
// runs, and the few findings of the header and the joins between them, never copied into one.
class FindingList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Finding;
        using difference_type = std::ptrdiff_t;
        using pointer = const Finding*;
        using reference = const Finding&;

        Iterator() = default;
        Iterator(const FindingList* list, std::size_t piece) : list_(list), piece_(piece) {}
        const Finding& operator*() const { return list_->pieces_[piece_][at_]; }
        const Finding* operator->() const { return &**this; }
        Iterator& operator++() {
            if (++at_ == list_->pieces_[piece_].size()) {
                ++piece_;
                at_ = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const {
            return piece_ == other.piece_ && at_ == other.at_;
        }

    private:
        const FindingList* list_ = nullptr;
        std::size_t piece_ = 0, at_ = 0;
    };

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Finding& operator[](std::size_t i) const;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, pieces_.size()}; }

    // Takes a run of findings to hold; its pieces are then added in report order.
    std::span<const Finding> Keep(std::vector<Finding> run);
    void Add(std::span<const Finding> piece);

private:
    std::vector<std::vector<Finding>> runs_;
    std::vector<std::span<const Finding>> pieces_; // none empty
    std::vector<std::size_t> starts_;              // where each piece starts in the list
    std::size_t size_ = 0;
};

struct CheckedLog {
    CheckedLog() = default;
    CheckedLog(const CheckedLog&) = delete; // its views point into its own buffers
    CheckedLog& operator=(const CheckedLog&) = delete;
    CheckedLog(CheckedLog&&) = default; // the buffers move whole: the views stay right
    CheckedLog& operator=(CheckedLog&&) = default;

    ReallocBuffer<char> bytes; // the log; every view of the result points into Bytes()
    std::shared_ptr<const MappedBytes> mapped; // or the file mapped, whose start is the log
    std::size_t mappedSize = 0;
    LogLayout layout;

    // The header as read: the value of each key's first line, by key (any letter case).
    std::string_view HeaderValue(std::string_view key) const;

    std::string_view call;    // PCall
    std::string_view locator; // PWWLo
    std::optional<LatLon> station;
    std::string band;    // the format's name, empty when not understood
    std::string section; // likewise

    std::string rules;        // the name of the rules the log was judged by; empty: none given
    std::size_t qsoLines = 0; // the QSO lines found
    CheckedClaim qsos, points, squares, squareBonus, exchanges, exchangeBonus, countries,
        countryBonus, total;
    std::string_view claimedDxCall, claimedDxLocator, claimedDxKm; // CODXC
    std::optional<FarthestQso> farthest;                           // the farthest QSO that counts
    bool dxDiffers = false;
    bool countriesKnown = false; // the country table was there

    FindingList findings;                // sorted: errors, warnings, notes
    std::vector<FindingAside> asides;    // the findings' values that do not fit in them
    std::vector<std::string_view> texts; // the keys and details findings name
    std::deque<std::string> details;     // the details' texts that are not the log's
    std::string_view TextOf(const Finding& f) const {
        return f.aside != 0 ? asides[f.value].text : Bytes().substr(f.textAt, f.textSize);
    }
    std::int64_t NumberOf(const Finding& f) const {
        return f.aside != 0 ? asides[f.value].number : std::int64_t{f.value};
    }
    std::int32_t OtherNumberOf(const Finding& f) const {
        return f.aside != 0 ? asides[f.value].otherNumber : 0;
    }
    std::string_view KeyOf(const Finding& f) const {
        const std::uint32_t key = f.aside != 0 ? asides[f.value].key : 0;
        return key == 0 ? std::string_view{} : texts[key - 1];
    }
    std::string_view DetailOf(const Finding& f) const {
        const std::uint32_t detail = f.aside != 0 ? asides[f.value].detail : 0;
        return detail == 0 ? std::string_view{} : texts[detail - 1];
    }
    std::size_t errors = 0, warnings = 0, notes = 0;
    std::vector<CheckedQso> qsoList; // every QSO line, when CheckSettings::keepQsos

    std::string_view Bytes() const {
        return mapped ? mapped->Bytes().substr(0, mappedSize)
                      : std::string_view(bytes.data(), bytes.size());
    }
};

// Checks the log whose bytes are given; the result keeps them. Large logs are checked in stretches
// on several threads and joined in file order, with the same result as on one thread.
CheckedLog CheckLog(ReallocBuffer<char> bytes, const CheckSettings& settings = {});

// The same over the first `size` bytes of a file mapped, which the result keeps instead of a copy;
// each pass over its lines gives back the pages behind it.
CheckedLog CheckLog(std::shared_ptr<const MappedBytes> file, std::size_t size,
                    const CheckSettings& settings = {});

// The same when `stretches` is given: the tests compare splits.
CheckedLog CheckLogInStretches(ReallocBuffer<char> bytes, const CheckSettings& settings,
                               std::size_t stretches);

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of an adjudicated contest: the JSON document, the French text report, the CSV
// results table and each station's UBN report, all written from the computed result.
#include "contest/ContestReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "geo/Maidenhead.h"
#include "util/Ascii.h"
#include "util/CsvField.h"
#include "util/DisplayText.h"
#include "util/NumberText.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

using VerdictCounts = std::array<std::size_t, kVerdictCount>;

// Tallies a station's QSOs by verdict, every one of them, even those the reports do not list one
// by one. The slot is the numeric value of the Verdict, and the writers read slot v beside
// kVerdicts[v], so the enum and that table have to stay in the same order or counts would appear
// under the wrong names.
VerdictCounts CountsOf(const StationResult& station) {
    VerdictCounts counts{};
    for (const AdjudicatedQso& q : station.qsos) {
        ++counts[static_cast<std::size_t>(q.verdict)];
    }
    return counts;
}

// Splits one QSO line into its fields. The numbers used throughout are 1 date, 2 time, 3 the call
// contacted, 5 and 6 the report and serial sent, 7 and 8 those received, 10 the locator received.
QsoFields FieldsOf(const ContestLog& log, std::size_t qso) {
    return log.QsoFieldsOf(qso);
}

std::size_t LineOf(const ContestLog& log, std::size_t qso) {
    return log.QsoLine(qso);
}

// QsoTimeText of a line already split.
std::string TimeText(const ContestLog& log, const QsoFields& f) {
    std::string out;
    // A six-character date has a two-digit year, so the century comes from the first two
    // characters of the log's own date: with a log date starting with "20", fields "260118" and
    // "0915" give "20260118 0915". A date of any other length is written as it stands, with no
    // century guessed.
    if (f.Field(1).size() == 6 && log.date.size() >= 2) {
        out = log.date.substr(0, 2);
    }
    out += f.Field(1);
    out += ' ';
    out += f.Field(2);
    return out;
}

// Text of a log as every output shows it: in its file's code page, with the characters that
// could hide, reorder or break a line (controls, direction marks) as visible escapes.
std::string Decoded(const ContestLog& log, std::string_view bytes) {
    return DisplayText(bytes, log.codePage);
}

// The log's own texts that reach a report (its call, section, file name) shown the same way.
std::string CallOf(const ContestLog& log) {
    // The result is already decoded, so the JSON writers pass it to String. Raw fields go instead
    // to DisplayString, after SetCodePage has named the page of the log they come from.
    return Decoded(log, log.call);
}
std::string SectionOf(const ContestLog& log) {
    return Decoded(log, log.section);
}
std::string Shown(std::string_view path) {
    return DisplayText(path);
}
// The section as a table shows it: named even when PSect names none of the known ones.
std::string SectionText(const ContestLog& log) {
    if (!log.section.empty()) {
        return SectionOf(log);
    }
    // Reached when no known section was recognised. What the header says is then shown after "? ",
    // so a PSect of "XYZ" reads "? XYZ", and a blank or absent one reads "(sans section)".
    // WriteCountriesText also counts places by this text, so it decides which stations are ranked
    // together there.
    const std::string_view written = TrimBlanks(log.checked.HeaderValue("PSect"));
    return written.empty() ? std::string("(sans section)") : "? " + Decoded(log, written);
}

// "18/01/2026" for a group's date "20260118", as the other lines write dates; any other text as
// it is.
std::string DateText(std::string_view date) {
    if (date.size() != 8 || !std::all_of(date.begin(), date.end(), IsDigit)) {
        return std::string(date);
    }
    return std::string(date.substr(6, 2)) + "/" + std::string(date.substr(4, 2)) + "/" +
           std::string(date.substr(0, 4));
}

// "1 journal", "2 journaux": a count and its noun, singular for 0 and 1 as French has it.
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count > 1 ? plural : singular);
}

// "90,25" for 90.25 with a comma as separator, "90.25" with a point.
std::string Decimal(double value, std::string_view separator) {
    return FixedText(value, 2, separator);
}

// Keeps French punctuation attached to its word: the space before a colon or a percent sign, or
// inside « », cannot become a line break. It takes two bytes in UTF-8 but one column, which is why
// table widths must be counted in characters.
constexpr std::string_view kNbsp = "\u00a0";

std::string Quoted(std::string_view text) {
    return std::string("«") + std::string(kNbsp) + std::string(text) + std::string(kNbsp) + "»";
}

// How a document shows paths: whole, or without the folder every file of the contest shares.
class PathView {
public:
    // Leaves cut_ at 0 and folder_ empty, so that both paths and texts come back whole.
    PathView() = default;
    // Finds the longest prefix shared by all the paths, then cuts it back to its last '/'. For
    // "/c/2026/a.edi" and "/c/2026/ab.edi" the prefix is "/c/2026/a", the last slash is at 7, cut_
    // becomes 8 and the files show as "a.edi" and "ab.edi". With a single path the prefix is the
    // whole path, which leaves just the file name.
    explicit PathView(const ContestInput& input) {
        std::optional<std::string_view> common;
        const auto add = [&common](std::string_view path) {
            // A note that names no kept file has an empty path there. Taking it in would shrink
            // the common prefix to nothing and no folder would be removed from any path.
            if (path.empty()) {
                return;
            }
            if (!common) {
                common = path;
                return;
            }
            // The prefix can only get shorter from one path to the next, so one pass over the
            // paths is enough, whatever their order.
            std::size_t n = 0;
            while (n < common->size() && n < path.size() && (*common)[n] == path[n]) {
                ++n;
            }
            common = common->substr(0, n);
        };
        for (const ContestLog& log : input.logs) {
            add(log.path);
        }
        for (const InputNote& note : input.notes) {
            add(note.path);
            add(note.kept);
        }
        if (common) {
            // The prefix may end in the middle of a file name, so only whole folders are dropped.
            // With no slash in it, nothing is cut.
            const std::size_t slash = common->rfind('/');
            cut_ = slash == std::string_view::npos ? 0 : slash + 1;
            folder_ = common->substr(0, cut_);
        }
    }

    // Cuts by length alone, without checking that the path starts with the shared folder. It is
    // therefore meant for the paths the constructor went through: those of the logs, the notes and
    // their kept files. A path no longer than the folder comes back whole, so the result is empty
    // only for an empty path.
    std::string_view operator()(std::string_view path) const {
        return path.size() > cut_ ? path.substr(cut_) : path;
    }

    // A text that may name files (a note's reason), the shared folder taken out of it.
    std::string InText(std::string_view text) const {
        if (folder_.size() <= 1) { // none, or the root, which every path starts with
            return std::string(text);
        }
        // Copies the text piece by piece, leaving out each occurrence of the folder. With the
        // folder "/c/2026/", "same as /c/2026/a.edi" becomes "same as a.edi". The view is
        // shortened past each match, so the search always moves forward.
        std::string out;
        for (std::size_t at; (at = text.find(folder_)) != std::string_view::npos;) {
            out.append(text.substr(0, at));
            text.remove_prefix(at + folder_.size());
        }
        out.append(text);
        return out;
    }

private:
    std::size_t cut_ = 0; // the bytes of the shared folder, up to its last '/'
    std::string folder_;  // the shared folder, with its last '/'
};

// Makes the key under which two written calls count as the same station: blanks trimmed, ASCII
// letters in upper case, then the base call or the whole one as the contest's portable rule says.
// A text that does not read as a plausible call keeps its upper-case form as key, so it still
// matches the same text elsewhere.
std::string StationKey(std::string_view call, bool portableIsSameStation) {
    std::string upper(TrimBlanks(call));
    for (char& c : upper) {
        c = ToUpperAscii(c);
    }
    CallParts parts = ReadCall(upper);
    if (!parts.plausible) {
        return upper;
    }
    return portableIsSameStation ? std::move(parts.base) : std::move(parts.whole);
}

// Accepts a null or empty table and then finds no country. The callers count on this: they reach
// for countries->At only with an index returned here, so a report without a country table needs no
// test of its own.
std::optional<std::uint32_t> CountryOf(const CountryTable* countries, const ContestLog& log) {
    if (countries == nullptr || countries->empty()) {
        return std::nullopt;
    }
    return countries->Find(ReadCall(log.call));
}

// A station's longest confirmed QSO on its band, from its own locator.
struct Odx {
    std::size_t qso = 0;
    double km = -1;
};

// The station's longest confirmed QSO, as the adjudication found it.
std::optional<Odx> OdxOf(const ContestLog&, const StationResult& s) {
    // A negative distance means the station has no confirmed QSO to show. Zero is a real distance
    // and still gives a row.
    if (s.odxKm < 0) {
        return std::nullopt;
    }
    return Odx{s.odxQso, s.odxKm};
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later and not named here. The return after it serves only a value outside the enum.
std::string_view StatusOf(InputNote::Kind kind) {
    switch (kind) {
    case InputNote::Kind::Unreadable:
        return "unreadable";
    case InputNote::Kind::NotEdi:
        return "not-edi";
    case InputNote::Kind::NoBand:
        return "no-band";
    case InputNote::Kind::Loop:
        return "loop";
    case InputNote::Kind::Replaced:
        return "replaced";
    case InputNote::Kind::SameContent:
        return "same-content";
    }
    return "unreadable";
}

// Writes exactly one value for the key its caller has just written: null when the adjudication
// tied no other QSO to this one, otherwise an object. It leaves the writer on the other log's code
// page, so a caller with more raw text to write must set its own page again.
void WriteOther(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                const AdjudicatedQso& q, const PathView& shown) {
    const std::optional<QsoRef> ref = result.OtherOf(q);
    if (!ref) {
        json.Null();
        return;
    }
    const ContestLog& other = input.logs[ref->log];
    const QsoFields f = FieldsOf(other, ref->qso);
    json.SetCodePage(other.codePage);
    json.BeginObject();
    json.Key("file").DisplayString(shown(other.path));
    json.Key("line").Integer(static_cast<std::int64_t>(LineOf(other, ref->qso)));
    json.Key("time").String(TimeText(other, f));
    json.Key("call").DisplayString(f.Field(3));
    json.Key("locator").DisplayString(f.Field(10));
    json.Key("sentRst").DisplayString(f.Field(5));
    json.Key("sentSerial").DisplayString(f.Field(6));
    json.Key("receivedRst").DisplayString(f.Field(7));
    json.Key("receivedSerial").DisplayString(f.Field(8));
    json.EndObject();
}

// Adds one key per verdict to the object the caller has open, zeros included, so that each count
// object has the same keys in the same order.
void WriteCounts(JsonWriter& json, const VerdictCounts& counts) {
    for (std::size_t v = 0; v < kVerdictCount; ++v) {
        json.Key(kVerdicts[v].code).Integer(static_cast<std::int64_t>(counts[v]));
    }
}

// Writes into an object already open and does not close it. That lets the totals and each band
// share it: the band entries put their band and date before these keys.
void WriteStatistics(JsonWriter& json, const ContestStatistics& s) {
    json.Key("logs").Integer(static_cast<std::int64_t>(s.logs));
    json.Key("checklogs").Integer(static_cast<std::int64_t>(s.checklogs));
    json.Key("qsos").Integer(static_cast<std::int64_t>(s.qsos));
    WriteCounts(json, s.verdicts);
}

void WriteResultRow(JsonWriter& json, const ContestInput& input, const StationResult& s,
                    const PathView& shown, const CountryTable* countries) {
    const ContestLog& log = input.logs[s.log];
    json.BeginObject();
    // A checklog is not ranked, so its place is null whatever the result holds.
    if (log.checklog) {
        json.Key("position").Null();
    } else {
        json.Key("position").Integer(static_cast<std::int64_t>(s.position));
    }
    json.Key("call").String(CallOf(log));
    json.Key("section").String(SectionOf(log));
    // The header as the station wrote it goes beside the section recognised from it, so a reader
    // can still see what was claimed when the section is empty.
    json.Key("psect").String(Decoded(log, log.checked.HeaderValue("PSect")));
    json.Key("file").DisplayString(shown(log.path));
    json.Key("claimedQsos").Integer(s.claimedQsos);
    json.Key("claimedScore");
    if (const auto claimed = ClaimedScoreOf(input, s)) {
        json.Integer(*claimed);
    } else {
        json.Null();
    }
    json.Key("checkedQsos").Integer(s.checkedQsos);
    json.Key("checkedScore").Integer(s.checkedScore);
    json.Key("multipliers").Integer(s.multipliers);
    json.Key("lostPercent").Number(LostPercentOf(input, s));
    // Set only when the log's clock is off beyond the tolerance: minutes ahead, or behind (< 0).
    json.Key("clockOffsetMinutes");
    // The conditional only chooses which value to write for the key above. One of the two must
    // always be written, or the key would be left without a value. The same form is used below for
    // the country.
    s.clockOffsetMinutes ? json.Integer(*s.clockOffsetMinutes) : json.Null();
    json.Key("checklog").Bool(log.checklog);
    const std::optional<std::uint32_t> country = CountryOf(countries, log);
    json.Key("country");
    country ? json.String(countries->At(*country).name) : json.Null();
    json.Key("countryPrefix");
    country ? json.String(countries->At(*country).prefix) : json.Null();
    json.EndObject();
}

// A text padded with spaces to `width` characters (UTF-8 counted by code points).
std::string Padded(std::string_view text, std::size_t width) {
    return PadRight(text, width);
}

std::string RightAligned(std::string_view text, std::size_t width) {
    return PadLeft(text, width);
}

// Collects the ranked stations that have a confirmed QSO, sorts them by distance and writes the
// array, empty if there are none. The rows point into band.stations, which does not change during
// the call.
void WriteOdx(JsonWriter& json, const ContestInput& input, const BandResult& band) {
    struct Row {
        const StationResult* station;
        Odx odx;
    };
    std::vector<Row> rows;
    for (const StationResult& s : band.stations) {
        if (input.logs[s.log].checklog) {
            continue;
        }
        if (const std::optional<Odx> odx = OdxOf(input.logs[s.log], s)) {
            rows.push_back({&s, *odx});
        }
    }
    // Compares the unrounded distances, while the rows show whole kilometres: 512.4 comes before
    // 511.6 although both are written 512. Stations at equal distances keep the order of the
    // results.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& x, const Row& y) { return x.odx.km > y.odx.km; });
    json.Key("odx").BeginArray();
    for (const Row& row : rows) {
        const ContestLog& log = input.logs[row.station->log];
        const QsoFields f = FieldsOf(log, row.odx.qso);
        // The fields are raw bytes of this log's file, and neighbouring rows can come from files
        // in different code pages, so the page is set for each row.
        json.SetCodePage(log.codePage);
        json.BeginObject();
        json.Key("call").String(CallOf(log));
        json.Key("locator").DisplayString(log.checked.locator);
        json.Key("km").Integer(std::llround(row.odx.km));
        json.Key("other").DisplayString(f.Field(3));
        json.Key("otherLocator").DisplayString(f.Field(10));
        json.Key("line").Integer(static_cast<std::int64_t>(LineOf(log, row.odx.qso)));
        json.Key("time").String(TimeText(log, f));
        json.EndObject();
    }
    json.EndArray();
    // The result rows of the next band write their file paths through DisplayString without
    // setting a page, so they must not inherit the page of the last log written here.
    json.SetCodePage(CodePage::Utf8);
}

// Declared ahead of its body because WriteStationJson, outside this unnamed namespace, calls it
// first. The two declarations must keep the same parameters, or they would name two different
// overloads.
void WriteStation(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                  std::size_t band, std::size_t station, const NotInLogIndex* notInLog,
                  const PathView& shown);

// The stations a thread formats at a time in the JSON document, and the chunks each hands on.
constexpr std::size_t kStationsPerStretch = 4;
constexpr std::size_t kStationChunk = std::size_t{1} << 12;

// The band's ODX table: each ranked station's longest confirmed QSO, longest first.
void WriteOdxText(OutputBuffer& out, const ContestInput& input, const BandResult& band) {
    // Picks and orders the stations just as WriteOdx does for the JSON document. A change to who
    // is listed or to the sort has to be made in both, or the two reports of one contest would
    // disagree.
    std::vector<std::pair<const StationResult*, Odx>> rows;
    for (const StationResult& s : band.stations) {
        if (!input.logs[s.log].checklog) {
            if (const std::optional<Odx> odx = OdxOf(input.logs[s.log], s)) {
                rows.emplace_back(&s, *odx);
            }
        }
    }
    // Without a single confirmed QSO the heading is left out too.
    if (rows.empty()) {
        return;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& x, const auto& y) { return x.second.km > y.second.km; });
    out.Append("\nODX (le plus long QSO confirmé de chaque station)\n");
    out.Append("Indicatif    Locator        km  Station contactée  Locator  Heure\n");
    for (const auto& [s, odx] : rows) {
        const ContestLog& log = input.logs[s->log];
        const QsoFields f = FieldsOf(log, odx.qso);
        out.Append(Padded(CallOf(log), 12)).Append(" ");
        out.Append(Padded(Decoded(log, log.checked.locator), 8)).Append(" ");
        out.Append(RightAligned(std::to_string(std::llround(odx.km)), 7)).Append("  ");
        out.Append(Padded(Decoded(log, f.Field(3)), 17)).Append("  ");
        out.Append(Padded(Decoded(log, f.Field(10)), 7)).Append("  ");
        out.Append(TimeText(log, f)).Append("\n");
    }
}

// The band's ranked stations by country (by its name), in the order of the results: a place in
// the country within each section.
void WriteCountriesText(OutputBuffer& out, const ContestInput& input, const BandResult& band,
                        const CountryTable* countries) {
    // Pairs each ranked station with its country's index in the table. Checklogs and stations
    // whose country is not found are left out, and with no table given there are no rows, so the
    // function returns before it uses the pointer.
    std::vector<std::pair<std::uint32_t, const StationResult*>> rows;
    for (const StationResult& s : band.stations) {
        const ContestLog& log = input.logs[s.log];
        if (!log.checklog) {
            if (const auto country = CountryOf(countries, log)) {
                rows.emplace_back(*country, &s);
            }
        }
    }
    if (rows.empty()) {
        return;
    }
    // Sorting by name brings each country's stations together. The sort has to be stable: the
    // places below are counted in row order, so within a country the rows must keep the order of
    // the results.
    std::stable_sort(rows.begin(), rows.end(), [countries](const auto& x, const auto& y) {
        return countries->At(x.first).name < countries->At(y.first).name;
    });
    out.Append("\nClassement par pays\n");
    // This loop has no step of its own; the inner one moves i on to the first row of the next
    // country. It always takes at least one row, since a row's name equals itself. Countries are
    // compared by name, so table entries that share a name fall under one heading, with the prefix
    // of the first.
    for (std::size_t i = 0; i < rows.size();) {
        const Country& country = countries->At(rows[i].first);
        out.Append("  ").Append(country.name).Append(" (").Append(country.prefix).Append(")\n");
        // Holds the last place given in each section of this country. Rows in sections A, B, A get
        // places 1, 1 and 2. The list starts afresh with each country.
        std::vector<std::pair<std::string, std::size_t>> places; // by section
        for (; i < rows.size() && countries->At(rows[i].first).name == country.name; ++i) {
            const StationResult& s = *rows[i].second;
            const ContestLog& log = input.logs[s.log];
            const std::string section = SectionText(log);
            auto place = std::find_if(places.begin(), places.end(),
                                      [&section](const auto& p) { return p.first == section; });
            if (place == places.end()) {
                // A new section starts at 0 because the increment below applies to new and known
                // sections alike, which makes its first station number 1.
                place = places.insert(places.end(), {section, 0});
            }
            ++place->second;
            out.Append(RightAligned(std::to_string(place->second), 7)).Append("  ");
            out.Append(Padded(CallOf(log), 12)).Append(" ").Append(Padded(section, 15));
            out.Append(" ").Append(RightAligned(std::to_string(s.checkedScore), 14)).Append("\n");
        }
    }
}

} // namespace

// Gives the score the station claimed, from the log's total if that is a number above zero. A log
// with only points still counts when the station has no multipliers: total "0" and points "12345"
// give 12345. With multipliers the points alone are not comparable with the checked score, so
// there is no claim. A returned value is always above zero, which LostPercentOf needs for its
// division.
std::optional<std::int64_t> ClaimedScoreOf(const ContestInput& input, const StationResult& s) {
    const CheckedLog& checked = input.logs[s.log].checked;
    if (const auto total = Digits(checked.total.claimed); total && *total > 0) {
        return total;
    }
    if (const auto points = Digits(checked.points.claimed);
        points && *points > 0 && s.multipliers == 0) {
        return points;
    }
    return std::nullopt;
}

// Gives the share of the claimed score that checking took away, to two decimals. Claimed 12000 and
// checked 11170 lose 830, or 6.9166..., which is 691.66... hundredths, rounded to 692 and returned
// as 6.92. It is negative when the checked score is higher: 1000 claimed and 1050 checked give -5.
// It is empty exactly when ClaimedScoreOf is, so callers that have tested the claim may read it
// directly.
std::optional<double> LostPercentOf(const ContestInput& input, const StationResult& s) {
    const std::optional<std::int64_t> claimed = ClaimedScoreOf(input, s);
    if (!claimed) {
        return std::nullopt;
    }
    const double lost =
        100.0 * static_cast<double>(*claimed - s.checkedScore) / static_cast<double>(*claimed);
    return std::round(lost * 100.0) / 100.0;
}

// Turns the NotInLog verdicts around: a QSO that station A claims with B and that B's log lacks is
// filed under B. byStation_ runs parallel to the band's stations, so an index is good only for the
// band it was built from, and Of takes a station's place in that list. Both sides go through
// StationKey with the same portable rule, or a call written with a suffix might not find its
// station.
NotInLogIndex::NotInLogIndex(const ContestInput& input, const ContestResult& result,
                             std::size_t band, bool portableIsSameStation) {
    const std::vector<StationResult>& stations = result.bands[band].stations;
    byStation_.resize(stations.size());
    std::unordered_map<std::string, std::size_t> byCall;
    for (std::size_t s = 0; s < stations.size(); ++s) {
        // emplace leaves a key that is already there untouched, so if two stations of the band
        // share a key, the references go to the first of them in the order of the results.
        byCall.emplace(StationKey(input.logs[stations[s].log].call, portableIsSameStation), s);
    }
    for (std::size_t s = 0; s < stations.size(); ++s) {
        const StationResult& from = stations[s];
        const ContestLog& log = input.logs[from.log];
        // The verdicts run parallel to the log's QSOs: qsos[k] judges the log's QSO k. The same k
        // can therefore fetch the line's fields here and be stored in the QsoRef.
        for (std::size_t k = 0; k < from.qsos.size(); ++k) {
            if (from.qsos[k].verdict != Verdict::NotInLog) {
                continue;
            }
            const auto named =
                byCall.find(StationKey(FieldsOf(log, k).Field(3), portableIsSameStation));
            // A call with no log in this band has nobody to report to, and a station that logged
            // its own call is not told about itself.
            if (named != byCall.end() && named->second != s) {
                byStation_[named->second].push_back(QsoRef{from.log, k});
            }
        }
    }
    for (std::vector<QsoRef>& refs : byStation_) { // by the other log's file, then line
        std::sort(refs.begin(), refs.end(), [&input](const QsoRef& x, const QsoRef& y) {
            return input.logs[x.log].path != input.logs[y.log].path
                       ? input.logs[x.log].path < input.logs[y.log].path
                       : x.qso < y.qso;
        });
    }
}

// Splits the line just for its time. Code that already holds the fields calls TimeText instead,
// which saves the second split.
std::string QsoTimeText(const ContestLog& log, std::size_t qso) {
    return TimeText(log, FieldsOf(log, qso));
}

// Gives readers of the JSON the wording behind the codes. These are the same codes that
// WriteCounts uses as keys and that each listed QSO carries as its verdict.
void WriteVerdictsJson(JsonWriter& json) {
    json.BeginArray();
    for (const VerdictInfo& v : kVerdicts) {
        json.BeginObject();
        json.Key("code").String(v.code);
        json.Key("label").String(v.label);
        json.Key("countLabel").String(v.countLabel);
        json.EndObject();
    }
    json.EndArray();
}

// Writes one station by itself, with whole paths, since no shared folder is worked out for it.
void WriteStationJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station, const NotInLogIndex* notInLog) {
    WriteStation(json, input, result, band, station, notInLog, PathView());
}

namespace {

// Writes one station as a complete JSON object: its counts, its listed QSOs, then the QSOs that
// other stations claim with it. The writer's code page changes along the way to suit the log being
// quoted, and is UTF-8 again at the end. It only reads the result and the index, so several
// threads can run it at once, each with a writer of its own.
void WriteStation(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                  std::size_t band, std::size_t station, const NotInLogIndex* notInLog,
                  const PathView& shown) {
    const StationResult& s = result.bands[band].stations[station];
    const ContestLog& log = input.logs[s.log];
    json.BeginObject();
    json.Key("call").String(CallOf(log));
    json.Key("file").DisplayString(shown(log.path));
    json.Key("counts").BeginObject();
    WriteCounts(json, CountsOf(s));
    json.EndObject();
    json.Key("qsos").BeginArray();
    for (std::size_t k = 0; k < s.qsos.size(); ++k) {
        const AdjudicatedQso& q = s.qsos[k];
        // QSOs left out here are still in the counts above, so the length of this array need not
        // match their sum.
        if (!InfoOf(q.verdict).listed) {
            continue;
        }
        const QsoFields f = FieldsOf(log, k);
        // Set again for each QSO, because WriteOther may have left the page of the other station's
        // log from the QSO before.
        json.SetCodePage(log.codePage);
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(LineOf(log, k)));
        json.Key("time").String(TimeText(log, f));
        json.Key("call").DisplayString(f.Field(3));
        json.Key("locator").DisplayString(f.Field(10));
        json.Key("verdict").String(VerdictCode(q.verdict));
        json.Key("points").Integer(q.Points());
        json.Key("penalty").Integer(q.Penalty());
        json.Key("copied");
        const std::string_view copied = s.CopiedOf(k), expected = s.ExpectedOf(k);
        // Empty means there is nothing to compare for this verdict, and is written as null rather
        // than as an empty string. The expected value below follows the same rule.
        copied.empty() ? json.Null() : json.DisplayString(copied);
        json.Key("expected");
        expected.empty() ? json.Null() : json.DisplayString(expected);
        json.Key("other");
        WriteOther(json, input, result, q, shown);
        json.EndObject();
    }
    json.EndArray();
    json.Key("notInThisLog").BeginArray();
    // Without an index the array is still written, empty, so the object keeps the same keys.
    if (notInLog != nullptr) {
        for (const QsoRef& ref : notInLog->Of(station)) {
            const ContestLog& other = input.logs[ref.log];
            // The previous entry left its log's code page set, while a path is not text from that
            // log. The page of the other log is set below, just before its raw line is written.
            json.SetCodePage(CodePage::Utf8);
            json.BeginObject();
            json.Key("file").DisplayString(shown(other.path));
            json.Key("call").String(CallOf(other));
            json.SetCodePage(other.codePage);
            json.Key("line").Integer(static_cast<std::int64_t>(LineOf(other, ref.qso)));
            json.Key("time").String(QsoTimeText(other, ref.qso));
            json.Key("text").DisplayString(other.QsoText(ref.qso));
            json.EndObject();
        }
    }
    json.EndArray();
    json.EndObject();
    json.SetCodePage(CodePage::Utf8);
}

} // namespace

void WriteContestJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile,
                      std::string_view rulesSha256, const ContestJsonOptions& options) {
    const PathView shown = options.fileNamesOnly ? PathView(input) : PathView();
    // Keeps what follows the last '/'. Without a slash rfind returns npos, and npos + 1 wraps to
    // 0, so the whole name is kept.
    if (options.fileNamesOnly) {
        rulesFile = rulesFile.substr(rulesFile.rfind('/') + 1);
    }
    json.BeginObject();
    json.Key("rules").BeginObject();
    json.Key("name").String(rules.name);
    json.Key("file");
    rulesFile.empty() ? json.Null() : json.String(rulesFile);
    json.Key("sha256");
    rulesSha256.empty() ? json.Null() : json.String(rulesSha256);
    json.Key("toleranceMinutes").Integer(rules.toleranceMinutes);
    json.EndObject();
    // This key appears only when there is something to warn about, unlike the keys around it,
    // which are always written.
    if (!result.warnings.empty() || !input.warnings.empty()) {
        json.Key("warnings").BeginArray();
        for (const auto* list : {&result.warnings, &input.warnings}) {
            for (const std::string& warning : *list) {
                json.String(warning);
            }
        }
        json.EndArray();
    }

    // Every file read, in path order: the logs kept and the notes.
    struct InputRow {
        std::string_view path;
        const ContestLog* log = nullptr;
        const InputNote* note = nullptr;
    };
    std::vector<InputRow> rows;
    // Marks the logs that belong to some group. Such a log gets a row of its own; any other is
    // listed through its note, so adding it here would show the file twice.
    std::vector<bool> grouped(input.logs.size());
    for (const BandGroup& group : input.groups) {
        for (const std::size_t log : group.logs) {
            grouped[log] = true;
        }
    }
    for (std::size_t i = 0; i < input.logs.size(); ++i) {
        if (grouped[i]) { // a log left out of every group has its note
            rows.push_back({input.logs[i].path, &input.logs[i], nullptr});
        }
    }
    for (const InputNote& note : input.notes) {
        rows.push_back({note.path, nullptr, &note});
    }
    // Being stable, the sort leaves a log ahead of a note with the same path, since the logs were
    // added first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const InputRow& x, const InputRow& y) { return x.path < y.path; });
    json.Key("inputs").BeginArray();
    for (const InputRow& row : rows) {
        const ContestLog* log = row.log;
        // A file set aside in favour of another shows the call, band and date of the log that was
        // kept. A note that names no kept file has no log to take them from, and these three are
        // null.
        if (row.note != nullptr && !row.note->kept.empty()) {
            for (const ContestLog& kept : input.logs) {
                if (kept.path == row.note->kept) {
                    log = &kept;
                }
            }
        }
        json.BeginObject();
        json.Key("file").DisplayString(shown(row.path));
        const auto text = [&](const std::string& value) {
            log == nullptr || value.empty() ? json.Null() : json.String(value);
        };
        json.Key("call");
        text(log != nullptr ? CallOf(*log) : std::string());
        json.Key("band");
        text(log != nullptr ? log->band : std::string());
        json.Key("date");
        text(log != nullptr ? log->date : std::string());
        // Each row has either a note or a log, never neither, so row.log can be read once the note
        // is known to be null.
        json.Key("status").String(row.note != nullptr ? StatusOf(row.note->kind)
                                  : row.log->checklog ? "checklog"
                                                      : "kept");
        json.Key("reason");
        // The reason may quote full paths, so the shared folder is taken out of the text as well.
        // Otherwise a document asked to show only file names would still give the folder away
        // here.
        row.note != nullptr && !row.note->reason.empty()
            ? json.String(Shown(shown.InText(row.note->reason)))
            : json.Null();
        json.Key("kept");
        row.note != nullptr && !row.note->kept.empty() ? json.String(Shown(shown(row.note->kept)))
                                                       : json.Null();
        json.EndObject();
    }
    json.EndArray();

    json.Key("bands").BeginArray();
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandResult& band = result.bands[b];
        // band.group is an index into input.groups, whereas perBand runs parallel to result.bands
        // and takes the band's own index.
        const BandGroup& group = input.groups[band.group];
        const ContestStatistics& stats = result.perBand[b];
        json.BeginObject();
        json.Key("band").String(group.band);
        json.Key("date").String(group.date);
        json.Key("logs").Integer(static_cast<std::int64_t>(stats.logs));
        json.Key("checklogs").Integer(static_cast<std::int64_t>(stats.checklogs));
        json.Key("results").BeginArray();
        for (const StationResult& s : band.stations) {
            WriteResultRow(json, input, s, shown, options.countries);
        }
        json.EndArray();
        WriteOdx(json, input, band);
        // Built once per band, before the threads start, and only read by them.
        const NotInLogIndex notInLog(input, result, b, rules.portableIsSameStation);
        json.Key("stations").BeginArray();
        // Blocks of stations formatted side by side, a stretch of each block per processor,
        // then written in order: the same bytes as one after the other, with only a block's
        // text held at once. A block holds a few stations per processor, so that starting the
        // threads costs little beside the formatting.
        const std::size_t threads = StretchCount(band.stations.size(), kStationsPerStretch);
        // With 4 threads a block is 16 stations, so a band of 40 is handled in blocks of 16, 16
        // and 8.
        const std::size_t block = threads * kStationsPerStretch;
        // Each stretch's stations in one text of its own, kept from block to block, so that
        // the threads neither grow nor trim their heaps station after station.
        std::vector<std::string> texts(threads);
        // ends[k] is where station k of the current block stops within its stretch's text. The
        // size is that of the largest block, and a shorter last block uses only the beginning.
        std::vector<std::size_t> ends(std::min(block, band.stations.size()));
        std::vector<std::pair<std::size_t, std::size_t>> ranges(threads); // by stretch
        for (std::size_t first = 0; first < band.stations.size(); first += block) {
            const std::size_t count = std::min(block, band.stations.size() - first);
            // The last block may hold fewer stations than there are threads, and a stretch without
            // a station would leave stale text and ranges behind for the loop below.
            const std::size_t stretches = std::min(threads, count);
            // The threads share texts, ends and ranges without a lock because each writes only its
            // own elements: slot i for its stretch, slot k for its stations. None of the vectors
            // may grow in here. Both from and to count from the start of the block, hence first +
            // k for the station.
            ForEachStretch(count, stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
                ranges[i] = {from, to};
                std::string& text = texts[i];
                text.clear();
                for (std::size_t k = from; k < to; ++k) {
                    OutputBuffer out([&text](std::string_view chunk) { text += chunk; },
                                     kStationChunk);
                    // A new writer for each station makes its text a complete value of its own,
                    // independent of what the thread wrote before.
                    JsonWriter item(out);
                    WriteStation(item, input, result, b, first + k, &notInLog, shown);
                    // Must come before the size is read: up to a chunk of text may still be in the
                    // buffer, and ends[k] would then cut the station short.
                    out.Flush();
                    ends[k] = text.size();
                }
            });
            for (std::size_t i = 0; i < stretches; ++i) {
                const std::string_view text = texts[i];
                std::size_t at = 0;
                for (std::size_t k = ranges[i].first; k < ranges[i].second; ++k) {
                    // Handed over one station at a time, because the texts of a stretch follow
                    // each other with no separator between them. With ends of 300 and 750, the
                    // pieces are 300 bytes from 0 and 450 bytes from 300.
                    json.Verbatim(text.substr(at, ends[k] - at));
                    at = ends[k];
                }
            }
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("statistics").BeginObject();
    WriteStatistics(json, result.statistics);
    json.Key("perBand").BeginArray();
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandGroup& group = input.groups[result.bands[b].group];
        json.BeginObject();
        json.Key("band").String(group.band);
        json.Key("date").String(group.date);
        WriteStatistics(json, result.perBand[b]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

// Writes one station's UBN report: a summary of counts and scores, then each QSO that needs
// explaining with the other station's line beside it, and last the QSOs others claim with this
// station. A null index leaves out that last part.
void WriteStationText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station, std::string_view decimalSeparator,
                      const NotInLogIndex* notInLog) {
    const StationResult& s = result.bands[band].stations[station];
    const ContestLog& log = input.logs[s.log];
    const BandGroup& group = input.groups[result.bands[band].group];
    out.Append("Rapport UBN de ").Append(CallOf(log)).Append(", ").Append(group.band).Append(", ");
    out.Append(DateText(group.date)).Append(" (").Append(Shown(log.path)).Append(")\n");
    const auto counts = CountsOf(s);
    out.Append("  QSO : ").Append(std::to_string(s.qsos.size()));
    for (std::size_t v = 0; v < kVerdictCount; ++v) {
        // Verdicts that never occurred are left out to keep the line short. The statistics at the
        // end of the contest report do write their zeros.
        if (counts[v] != 0) {
            out.Append(", ").Append(kVerdicts[v].countLabel).Append(kNbsp).Append(": ");
            out.Append(std::to_string(counts[v]));
        }
    }
    out.Append("\n  Points contrôlés").Append(kNbsp).Append(": ");
    out.Append(std::to_string(s.checkedScore));
    if (const auto claimed = ClaimedScoreOf(input, s)) {
        out.Append(" (déclarés").Append(kNbsp).Append(": ").Append(std::to_string(*claimed));
        out.Append(", perte").Append(kNbsp).Append(": ").Append(
            Decimal(*LostPercentOf(input, s), decimalSeparator));
        out.Append(kNbsp).Append("%)");
    }
    out.Append("\n");
    // A positive offset means the log's clock runs ahead. The direction is given in words, so the
    // number is written without its sign: -12 reads "retard de 12 minutes".
    if (s.clockOffsetMinutes) {
        const std::int32_t offset = *s.clockOffsetMinutes;
        out.Append("  Heure du journal").Append(kNbsp).Append(": horloge en ");
        out.Append(offset > 0 ? "avance" : "retard").Append(" de ");
        out.Append(std::to_string(offset > 0 ? offset : -offset));
        out.Append(" minutes sur celles des autres journaux, écart retiré avant le contrôle\n");
    }
    for (std::size_t k = 0; k < s.qsos.size(); ++k) {
        const AdjudicatedQso& q = s.qsos[k];
        // QSOs that count are left out; those with a call without a log are only counted.
        if (!InfoOf(q.verdict).detailed) {
            continue;
        }
        const QsoFields f = FieldsOf(log, k);
        out.Append("  ligne ").Append(std::to_string(LineOf(log, k))).Append(", ");
        out.Append(TimeText(log, f)).Append(", ").Append(Decoded(log, f.Field(3)));
        out.Append(kNbsp).Append(": ").Append(InfoOf(q.verdict).label);
        const std::string_view copied = s.CopiedOf(k), expected = s.ExpectedOf(k);
        // Both values are shown as soon as one of them exists, so a missing one appears as empty
        // quotes, which tells the reader that nothing was copied or expected there.
        if (!copied.empty() || !expected.empty()) {
            out.Append(", copié ").Append(Quoted(Decoded(log, copied)));
            out.Append(", attendu ").Append(Quoted(Decoded(log, expected)));
        }
        if (q.Penalty() != 0) {
            out.Append(", pénalité ").Append(std::to_string(q.Penalty())).Append(" points");
        }
        out.Append("\n    ici").Append(kNbsp).Append(": ");
        out.Append(Decoded(log, log.QsoText(k)));
        out.Append("\n");
        if (const std::optional<QsoRef> ref = result.OtherOf(q)) {
            const ContestLog& other = input.logs[ref->log];
            const QsoFields g = FieldsOf(other, ref->qso);
            // For a duplicate the QSO referred to is an earlier contact of this station, so the
            // line number is enough and no other station is named.
            if (q.verdict == Verdict::Duplicate) {
                out.Append("    déjà contacté ligne ");
            } else {
                out.Append("    chez ")
                    .Append(CallOf(other))
                    .Append(" (")
                    .Append(Shown(other.path));
                out.Append(") ligne ");
            }
            out.Append(std::to_string(LineOf(other, ref->qso))).Append(kNbsp).Append(": ");
            out.Append(Decoded(other, other.QsoText(ref->qso)));
            out.Append("\n");
            // Sets what each side received against what the other sent, in both directions: this
            // log's fields 7, 8 and 10 against the other's fields 5 and 6 and its header locator,
            // then the other's 7 and 8 against this log's 5 and 6. A duplicate has no second side
            // to compare.
            if (q.verdict != Verdict::Duplicate) {
                out.Append("    valeurs").Append(kNbsp).Append(": ");
                out.Append(CallOf(log)).Append(" a reçu ").Append(Decoded(log, f.Field(7)));
                out.Append(" ").Append(Decoded(log, f.Field(8))).Append(" ");
                out.Append(Decoded(log, f.Field(10))).Append(", ").Append(CallOf(other));
                out.Append(" a envoyé ").Append(Decoded(other, g.Field(5))).Append(" ");
                out.Append(Decoded(other, g.Field(6))).Append(" ");
                out.Append(Decoded(other, other.checked.locator));
                out.Append(kNbsp).Append("; ").Append(CallOf(other)).Append(" a reçu ");
                out.Append(Decoded(other, g.Field(7))).Append(" ");
                out.Append(Decoded(other, g.Field(8))).Append(", ").Append(CallOf(log));
                out.Append(" a envoyé ").Append(Decoded(log, f.Field(5))).Append(" ");
                out.Append(Decoded(log, f.Field(6))).Append("\n");
            }
        }
    }
    // The heading and its count appear only when there are such QSOs, so most of the report's
    // sections can be absent without leaving an empty title.
    if (notInLog != nullptr && !notInLog->Of(station).empty()) {
        out.Append("  Absents de ce journal, tenus par l’autre station").Append(kNbsp).Append(": ");
        out.Append(std::to_string(notInLog->Of(station).size())).Append("\n");
        for (const QsoRef& ref : notInLog->Of(station)) {
            const ContestLog& other = input.logs[ref.log];
            out.Append("    chez ").Append(CallOf(other)).Append(" (").Append(Shown(other.path));
            out.Append(") ligne ").Append(std::to_string(LineOf(other, ref.qso))).Append(", ");
            out.Append(QsoTimeText(other, ref.qso)).Append(kNbsp).Append(": ");
            out.Append(Decoded(other, other.QsoText(ref.qso))).Append("\n");
        }
    }
}

// Writes the whole text report in reading order: rules, warnings and files set aside, then for
// each band its results, ODX and country tables and its UBN reports, and finally the statistics.
// The JSON document draws on the same helpers for scores, so the figures agree between the two.
void WriteContestText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile,
                      std::string_view rulesSha256, std::string_view decimalSeparator,
                      const CountryTable* countries) {
    out.Append("Concours").Append(kNbsp).Append(": ").Append(rules.name).Append("\n");
    if (!rulesFile.empty()) {
        out.Append("Règles").Append(kNbsp).Append(": ").Append(rulesFile);
        // The hash belongs to the rules file and is shown only next to its name; without a file it
        // is not written at all.
        if (!rulesSha256.empty()) {
            out.Append(" (SHA-256").Append(kNbsp).Append(": ").Append(rulesSha256).Append(")");
        }
        out.Append("\n");
    }
    for (const auto* list : {&result.warnings, &input.warnings}) {
        for (const std::string& warning : *list) {
            out.Append("Attention").Append(kNbsp).Append(": ").Append(warning).Append("\n");
        }
    }
    if (!input.notes.empty()) {
        out.Append("\nFichiers écartés ou remplacés\n");
        for (const InputNote& note : input.notes) {
            out.Append("  ")
                .Append(Shown(note.path))
                .Append(kNbsp)
                .Append(": ")
                .Append(Shown(note.reason));
            if (!note.kept.empty()) {
                out.Append(" (gardé")
                    .Append(kNbsp)
                    .Append(": ")
                    .Append(Shown(note.kept))
                    .Append(")");
            }
            out.Append("\n");
        }
    }
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandResult& band = result.bands[b];
        const BandGroup& group = input.groups[band.group];
        const ContestStatistics& stats = result.perBand[b];
        out.Append("\n=== ")
            .Append(group.band)
            .Append(", ")
            .Append(DateText(group.date))
            .Append(" : ");
        out.Append(Counted(stats.logs, "journal", "journaux")).Append(", dont ");
        out.Append(std::to_string(stats.checklogs)).Append(" pour contrôle ===\n\n");
        out.Append("Place  Indicatif    Section         QSO décl.  Points décl.  QSO contr.  "
                   "Points contr.  Perte %\n");
        for (const StationResult& s : band.stations) {
            const ContestLog& log = input.logs[s.log];
            // Checklogs stay in the table with their checked figures, but with "-" for a place and
            // "contrôle" for a section, since they are not ranked.
            out.Append(RightAligned(log.checklog ? "-" : std::to_string(s.position), 5));
            out.Append("  ").Append(Padded(CallOf(log), 12)).Append(" ");
            out.Append(Padded(log.checklog ? "contrôle" : SectionText(log), 15)).Append(" ");
            out.Append(RightAligned(std::to_string(s.claimedQsos), 10)).Append(" ");
            // Without a usable claim, both this column and the percentage show "-" rather than a
            // misleading zero.
            const std::optional<std::int64_t> claimed = ClaimedScoreOf(input, s);
            out.Append(RightAligned(claimed ? std::to_string(*claimed) : "-", 13)).Append(" ");
            out.Append(RightAligned(std::to_string(s.checkedQsos), 11)).Append(" ");
            out.Append(RightAligned(std::to_string(s.checkedScore), 14)).Append(" ");
            const std::optional<double> lost = LostPercentOf(input, s);
            out.Append(RightAligned(lost ? Decimal(*lost, decimalSeparator) : "-", 8));
            out.Append("\n");
        }
        WriteOdxText(out, input, band);
        WriteCountriesText(out, input, band, countries);
        out.Append("\nRapports UBN\n\n");
        // Built once for the band and used for all its stations, since building it goes through
        // every QSO of the band.
        const NotInLogIndex notInLog(input, result, b, rules.portableIsSameStation);
        for (std::size_t s = 0; s < band.stations.size(); ++s) {
            WriteStationText(out, input, result, b, s, decimalSeparator, &notInLog);
            out.Append("\n");
        }
    }
    out.Append("Statistiques des erreurs\n");
    // Writes one block of figures, first for the whole contest and then for each band. All
    // verdicts are listed, even at zero, so the blocks can be compared line by line.
    const auto statistics = [&](const ContestStatistics& s) {
        out.Append("  journaux reçus").Append(kNbsp).Append(": ").Append(std::to_string(s.logs));
        out.Append(" (dont ").Append(std::to_string(s.checklogs)).Append(" pour contrôle)\n");
        out.Append("  QSO contrôlés").Append(kNbsp).Append(": ").Append(std::to_string(s.qsos));
        out.Append("\n");
        for (std::size_t v = 0; v < kVerdictCount; ++v) {
            out.Append("  ").Append(kVerdicts[v].countLabel).Append(kNbsp).Append(": ");
            out.Append(std::to_string(s.verdicts[v])).Append("\n");
        }
    };
    statistics(result.statistics);
    // With a single band its figures would only repeat the totals just written.
    if (result.bands.size() > 1) {
        for (std::size_t b = 0; b < result.bands.size(); ++b) {
            const BandGroup& group = input.groups[result.bands[b].group];
            out.Append("\n")
                .Append(group.band)
                .Append(", ")
                .Append(DateText(group.date))
                .Append("\n");
            statistics(result.perBand[b]);
        }
    }
}

// Writes one row per station, checklogs included, under a fixed header meant for programs: English
// column names, group dates left as they are and empty cells where a value is missing.
void WriteContestCsv(OutputBuffer& out, const ContestInput& input, const ContestResult& result) {
    out.Append("band,date,position,call,section,claimedQsos,claimedScore,checkedQsos,"
               "checkedScore,lostPercent");
    // The verdict columns follow kVerdicts, and the counts at the end of each row come from
    // CountsOf in the same order. That is all that keeps the numbers under their headings.
    for (const VerdictInfo& v : kVerdicts) {
        out.Append(",").Append(v.code);
    }
    out.Append("\n");
    for (const BandResult& band : result.bands) {
        const BandGroup& group = input.groups[band.group];
        for (const StationResult& s : band.stations) {
            const ContestLog& log = input.logs[s.log];
            // Zero-filled, so that without a claim lost.data() is an empty string and the cell
            // stays empty.
            std::array<char, 32> lost{};
            const std::optional<std::int64_t> claimed = ClaimedScoreOf(input, s);
            if (claimed) {
                std::snprintf(lost.data(), lost.size(), "%.2f", *LostPercentOf(input, s));
            }
            out.Append(CsvField(group.band)).Append(",").Append(group.date).Append(",");
            // An empty place marks a checklog, as null does in the JSON document.
            out.Append(log.checklog ? std::string() : std::to_string(s.position)).Append(",");
            out.Append(CsvField(CallOf(log)))
                .Append(",")
                .Append(CsvField(SectionOf(log)))
                .Append(",");
            out.Append(std::to_string(s.claimedQsos)).Append(",");
            out.Append(claimed ? std::to_string(*claimed) : std::string()).Append(",");
            out.Append(std::to_string(s.checkedQsos)).Append(",");
            out.Append(std::to_string(s.checkedScore)).Append(",").Append(lost.data());
            for (const std::size_t count : CountsOf(s)) {
                out.Append(",").Append(std::to_string(count));
            }
            out.Append("\n");
        }
    }
}

} // namespace torvix

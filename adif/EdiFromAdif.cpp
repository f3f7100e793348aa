// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/EdiFromAdif.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "adif/AdifNames.h"
#include "adif/AdifWriter.h"
#include "check/BandSection.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "check/LogCheck.h"
#include "geo/Maidenhead.h"
#include "geo/SquareIndex.h"
#include "util/Ascii.h"

namespace torvix {
namespace {

// A QSO's fields 1 to 10, as the line will write them.
struct Qso {
    // Day and minutes repeat fields 1 and 2 as numbers. They serve for sorting and for TDate, as
    // the six-digit date in the line has lost its century.
    std::int32_t day = 0; // YYYYMMDD
    std::int32_t minutes = 0;
    // Counted from 0, while EDI counts from 1: fields[2] is field 3, the call.
    std::array<std::string, 10> fields;
};

// Fields 11 to 15.
struct Tail {
    // The defaults are what a draft line carries: zero points, nothing new, no duplicate mark.
    std::int64_t points = 0;
    std::array<bool, 3> isNew{}; // exchange, square, country
    bool duplicate = false;
};

// A value as a field of a line or a header value: no ';', line end, Ctrl-Z or other control
// code, no blanks around it.
std::string Clean(std::string_view value) {
    std::string out;
    for (const char c : value) {
        // Through unsigned char, the bytes of UTF-8 letters are 128 or more and pass; as a signed
        // char they would be negative and be dropped as control codes.
        const auto b = static_cast<unsigned char>(c);
        if (c != ';' && b >= 32 && b != 127) {
            out.push_back(c);
        }
    }
    // Trimming comes last because removing a character can expose a blank: "; A" becomes " A",
    // then "A".
    return std::string(TrimBlanks(out));
}

// Cleans as well as raising case, so callers need not call Clean first. Only ASCII letters change.
std::string Upper(std::string_view value) {
    std::string out = Clean(value);
    for (char& c : out) {
        c = ToUpperAscii(c);
    }
    return out;
}

std::string Padded(std::int64_t n, std::size_t width) {
    std::string s = std::to_string(n);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// The first value of a field over the records, empty when none has it.
std::string FirstValue(const std::vector<const AdifRecord*>& records, std::string_view name) {
    // The order is that of the ADIF file, not of time. A value that Clean reduces to nothing
    // counts as missing, and the search goes on.
    for (const AdifRecord* record : records) {
        if (const std::string value = Clean(record->Value(name)); !value.empty()) {
            return value;
        }
    }
    return {};
}

// The band of a record: its BAND, else its FREQ in MHz.
std::string BandOf(const AdifRecord& record) {
    // FREQ is also tried when BAND is present but is not a band that EDI names.
    if (const std::string_view band = EdiBandOfAdif(record.Value("BAND")); !band.empty()) {
        return std::string(band);
    }
    const std::string_view freq = TrimBlanks(record.Value("FREQ"));
    if (freq.empty()) {
        return {};
    }
    const BandReading reading = ReadBand(std::string(freq) + " MHz");
    return reading.match == NameMatch::Unknown ? std::string() : reading.name;
}

// Gives no QSO when the call is empty or the date or time cannot be read; the other fields may be
// missing and are then written empty or, for the mode, as EdiModeOfAdif decides.
std::optional<Qso> QsoOf(const AdifRecord& record) {
    Qso qso;
    const std::string call = Upper(record.Value("CALL"));
    const std::string_view date = TrimBlanks(record.Value("QSO_DATE"));
    const std::string_view time = TrimBlanks(record.Value("TIME_ON"));
    const auto day = date.size() == 8 ? CalendarDay(date) : std::nullopt;
    // TIME_ON may be HHMM or HHMMSS. The length is tested before the cut, and the seconds are
    // dropped: 123456 is read as 1234.
    const auto minutes =
        time.size() == 4 || time.size() == 6 ? MinutesOfDay(time.substr(0, 4)) : std::nullopt;
    if (call.empty() || !day || !minutes) {
        return std::nullopt;
    }
    qso.day = *day;
    qso.minutes = *minutes;
    // EDI dates have two-digit years: 20240706 becomes 240706.
    qso.fields[0] = std::string(date.substr(2));
    qso.fields[1] = std::string(time.substr(0, 4));
    qso.fields[2] = call;
    const std::string_view code = TrimBlanks(record.Value(kAdifEdiModeField));
    // A code saved by AppendAdifRecords wins over MODE, which could never give back codes 3 and 4.
    qso.fields[3] = code.size() == 1 && IsDigit(code[0])
                        ? std::string(code)
                        : std::string(EdiModeOfAdif(record.Value("MODE"), record.Value("SUBMODE")));
    qso.fields[4] = Upper(record.Value("RST_SENT"));
    qso.fields[6] = Upper(record.Value("RST_RCVD"));
    // The numbers are indexes into fields: 5 is the serial sent (field 6), 7 the serial received
    // (field 8). A missing or non-numeric serial leaves the field empty.
    for (const auto& [name, k] : {std::pair{"STX", 5}, std::pair{"SRX", 7}}) {
        if (const auto serial = Digits(TrimBlanks(record.Value(name)))) {
            // Serials have at least three digits: 7 becomes 007, and 1234 stays whole.
            qso.fields[static_cast<std::size_t>(k)] = Padded(*serial, 3);
        }
    }
    qso.fields[8] = Upper(record.Value("SRX_STRING"));
    std::string grid = Upper(record.Value("GRIDSQUARE"));
    if (grid.size() > 6) {
        grid.resize(6); // an eight- or ten-character locator: its six-character square
    }
    qso.fields[9] = grid;
    return qso;
}

using Header = std::vector<std::pair<std::string, std::string>>;

// Writes the whole log text. With null tails each line ends in the defaults of Tail, as for a
// draft; otherwise tails must have one entry per QSO, in the same order.
std::string Compose(const Header& header, const std::vector<Qso>& qsos,
                    const std::vector<Tail>* tails) {
    std::string out = "[REG1TEST;1]\r\n";
    for (const auto& [key, value] : header) {
        out.append(key).append("=").append(value).append("\r\n");
    }
    out.append("[Remarks]\r\n");
    out.append("Converti d'un journal ADIF par torvix-stats\r\n");
    // The count comes from the vector, so the text must be composed again after QSOs are dropped.
    out.append("[QSORecords;").append(std::to_string(qsos.size())).append("]\r\n");
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        for (const std::string& field : qsos[i].fields) {
            out.append(field).append(";");
        }
        // Points 312 with a new exchange and country but no new square, not a duplicate, end the
        // line as "312;N;;N;".
        const Tail tail = tails != nullptr ? (*tails)[i] : Tail{};
        out.append(std::to_string(tail.points));
        for (const bool isNew : tail.isNew) {
            out.append(isNew ? ";N" : ";");
        }
        out.append(tail.duplicate ? ";D\r\n" : ";\r\n");
    }
    return out;
}

// Runs composed text through the same check as a log read from a file. keepQsos is needed because
// the points and marks are later taken from qsoList.
CheckedLog Check(const std::string& text, const CheckReferences* references) {
    ReallocBuffer<char> bytes;
    bytes.Append(text.data(), text.size());
    CheckSettings settings;
    settings.references = references;
    settings.keepQsos = true;
    return CheckLog(std::move(bytes), settings);
}

// The index of the QSO on a line of the log checked, if it is a QSO line.
std::optional<std::size_t> QsoOnLine(const LogLayout& layout, std::uint32_t line) {
    const auto it = std::lower_bound(
        layout.qsos.begin(), layout.qsos.end(), line,
        [](const QsoLineSpan& span, std::uint32_t wanted) { return span.line < wanted; });
    if (it == layout.qsos.end() || it->line != line) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - layout.qsos.begin());
}

// Adds no key when the check computed no value. The rest follows the number as it stands: 42 with
// ";1" gives "42;1".
void AddClaim(Header& header, std::string_view key, const std::optional<std::int64_t>& value,
              std::string_view rest = {}) {
    if (value) {
        header.emplace_back(std::string(key), std::to_string(*value) + std::string(rest));
    }
}

} // namespace

// Works in stages that build on each other: choose one band, collect and sort its QSOs, settle the
// header, check drafts to clear or drop what is refused, mark points and first appearances, then
// add the claims. When no log can be made, problem says why and edi is left unset.
EdiFromAdifResult EdiFromAdif(const AdifLog& adif, const EdiFromAdifSettings& settings) {
    EdiFromAdifResult result;
    std::string band = settings.band;
    if (band.empty()) {
        std::set<std::string> bands;
        for (const AdifRecord& record : adif.records) {
            if (std::string b = BandOf(record); !b.empty()) {
                bands.insert(std::move(b));
            }
        }
        // An EDI log holds a single band, so without a setting the records must agree on one.
        // Records with no known band do not take part in the choice.
        if (bands.size() != 1) {
            std::string names;
            for (const std::string& b : bands) {
                names.append(names.empty() ? "" : ", ").append(b);
            }
            result.problem = bands.empty() ? "aucun QSO d'une bande connue"
                                           : "des QSO de plusieurs bandes (" + names +
                                                 ") : --band en choisit une";
            return result;
        }
        band = *bands.begin();
    }
    // These point into adif.records, which must not change while they are in use.
    std::vector<const AdifRecord*> records;
    for (const AdifRecord& record : adif.records) {
        if (BandOf(record) == band) {
            records.push_back(&record);
        } else {
            // Records whose band cannot be told are counted here as well, since BandOf gives them
            // an empty name.
            ++result.otherBands;
        }
    }
    std::vector<Qso> qsos;
    for (const AdifRecord* record : records) {
        if (auto qso = QsoOf(*record)) {
            qsos.push_back(std::move(*qso));
        } else {
            ++result.unreadable;
        }
    }
    // Time order matters beyond looks: TDate takes the first and last QSO, and the N marks go to
    // the earliest one. QSOs of the same minute keep their file order.
    std::stable_sort(qsos.begin(), qsos.end(), [](const Qso& a, const Qso& b) {
        return std::pair(a.day, a.minutes) < std::pair(b.day, b.minutes);
    });

    // Must come before the header is built, which calls front() and back().
    if (qsos.empty()) {
        result.problem = "aucun QSO sur la bande " + band;
        return result;
    }
    // The setting wins, then STATION_CALLSIGN, then OPERATOR, each taken from the first record of
    // this band that has one.
    std::string call = Upper(settings.call);
    if (call.empty()) {
        call = Upper(FirstValue(records, "STATION_CALLSIGN"));
    }
    if (call.empty()) {
        call = Upper(FirstValue(records, "OPERATOR"));
    }
    std::string locator = Upper(settings.locator);
    if (locator.empty()) {
        // Only a locator from the records is cut to six characters; one from the settings is
        // tested as given.
        locator = Upper(FirstValue(records, "MY_GRIDSQUARE")).substr(0, 6);
    }
    if (!ReadCall(call).plausible) {
        result.problem = call.empty() ? "indicatif de la station inconnu (--call)"
                                      : "indicatif de la station invalide : " + call;
        return result;
    }
    if (!LocatorCentre(locator)) {
        result.problem = locator.empty() ? "locator de la station inconnu (--locator)"
                                         : "locator de la station invalide : " + locator;
        return result;
    }
    std::string contest = Clean(settings.contestName);
    if (contest.empty()) {
        // The ADIF ID then serves as TName. For the contests in its table, AdifContestId accepts
        // the ID itself as a name, so converting back finds the contest again.
        contest = FirstValue(records, "CONTEST_ID");
    }
    // TDate must stay the second entry: the loop below rewrites it as header[1]. The claims are
    // appended once the lines are final.
    Header header = {
        {"TName", contest},
        {"TDate", std::to_string(qsos.front().day) + ";" + std::to_string(qsos.back().day)},
        {"PCall", call},
        {"PWWLo", locator},
        {"PSect", Clean(settings.section)},
        {"PBand", band},
    };
    if (const std::string op = Upper(FirstValue(records, "OPERATOR")); ReadCall(op).plausible) {
        header.emplace_back("RCall", op);
    }

    // The fields the check refuses are written empty, the QSOs whose call it refuses left out;
    // a field emptied cannot be refused again, so this ends.
    CheckedLog draft = Check(Compose(header, qsos, nullptr), settings.references);
    for (;;) {
        // Marks QSOs by their present index. It is made anew on each pass, as dropping QSOs shifts
        // the indexes.
        std::vector<bool> drop(qsos.size());
        bool changed = false;
        for (const Finding& f : draft.findings) {
            // Only errors on fields 3 to 10 are acted on here. Warnings and findings on other
            // fields change nothing in the lines.
            if (f.level() != Level::Error || f.field < 3 || f.field > 10) {
                continue;
            }
            const auto index = QsoOnLine(draft.layout, f.line);
            if (!index) {
                continue;
            }
            if (f.field == 3) {
                drop[*index] = true;
            } else if (!qsos[*index].fields[f.field - 1].empty()) {
                qsos[*index].fields[f.field - 1].clear();
                ++result.cleared;
            }
            changed = true;
        }
        if (!changed) {
            break;
        }
        // Dropping waits until all findings are handled, because they refer to positions in the
        // draft just checked.
        std::vector<Qso> kept;
        for (std::size_t i = 0; i < qsos.size(); ++i) {
            if (drop[i]) {
                ++result.dropped;
            } else {
                kept.push_back(std::move(qsos[i]));
            }
        }
        qsos = std::move(kept);
        if (qsos.empty()) {
            result.problem = "aucun QSO lisible sur la bande " + band;
            return result;
        }
        // The first or last QSO may be gone, so the contest dates are taken again.
        header[1].second = std::to_string(qsos.front().day) + ";" + std::to_string(qsos.back().day);
        // The new draft matches the QSOs that remain, so when the loop is left, draft.qsoList[i]
        // describes qsos[i].
        draft = Check(Compose(header, qsos, nullptr), settings.references);
    }

    // Points, duplicates and first appearances from the check of the draft.
    std::vector<Tail> tails(qsos.size());
    std::unordered_set<std::string> exchanges;
    std::unordered_set<std::uint32_t> squares, countries;
    // insert reports true only when the key was not yet in the set, that is, on its first
    // appearance.
    const auto first = [](auto& seen, const auto& key) { return seen.insert(key).second; };
    for (std::size_t i = 0; i < qsos.size(); ++i) {
        const CheckedQso& checked = draft.qsoList[i];
        Tail& tail = tails[i];
        // Duplicates leave before the sets are touched: they score zero and cannot take the N mark
        // from a later QSO that counts.
        if (checked.duplicate) {
            tail.duplicate = true;
            ++result.duplicates;
            continue;
        }
        // A QSO logged in error keeps the default tail, with no points and no marks.
        if (IsErrorCall(qsos[i].fields[2])) {
            continue;
        }
        const std::string& locator6 = qsos[i].fields[9];
        // Points count only with a valid six-character locator, and a negative value is written as
        // 0.
        tail.points = checked.valid6 && checked.points >= 0 ? checked.points : 0;
        if (!qsos[i].fields[8].empty()) {
            // QsoOf has already put exchanges in upper case, so letter case does not make two of
            // one.
            tail.isNew[0] = first(exchanges, qsos[i].fields[8]);
        }
        if (!locator6.empty()) {
            tail.isNew[1] = first(squares, SquareIndex(locator6));
        }
        // Country 0 is kept out of the set, so it never earns an N mark.
        if (checked.country != 0) {
            tail.isNew[2] = first(countries, checked.country);
        }
    }

    // The claims, as the check works them out of the lines.
    const CheckedLog lines = Check(Compose(header, qsos, &tails), settings.references);
    // These numbers come from checking the lines with their points and marks in place, but before
    // any claim is in the header. The texts after the number complete the value: 12 squares give
    // "12;0;1".
    AddClaim(header, "CQSOs", lines.qsos.computed, ";1");
    AddClaim(header, "CQSOP", lines.points.computed);
    AddClaim(header, "CWWLs", lines.squares.computed, ";0;1");
    header.emplace_back("CWWLB", "0");
    AddClaim(header, "CExcs", lines.exchanges.computed, ";0;1");
    header.emplace_back("CExcB", "0");
    // Both country keys are written or neither is, unlike the square and exchange bonus keys,
    // which are always present.
    if (lines.countries.computed) {
        AddClaim(header, "CDXCs", lines.countries.computed, ";0;1");
        header.emplace_back("CDXCB", "0");
    }
    AddClaim(header, "CToSc", lines.total.computed);
    // Without a farthest QSO the key is left out. Otherwise the value is call, locator and whole
    // kilometres, the fraction dropped.
    if (lines.farthest) {
        header.emplace_back("CODXC",
                            std::string(lines.farthest->call) + ";" +
                                std::string(lines.farthest->locator) + ";" +
                                std::to_string(static_cast<std::int64_t>(lines.farthest->km)));
    }
    result.edi = Compose(header, qsos, &tails);
    result.written = qsos.size();
    // The check runs on the exact text returned, claims included, so the error and warning counts
    // describe the finished log. Errors here do not set problem.
    const CheckedLog written = Check(result.edi, settings.references);
    result.errors = written.errors;
    result.warnings = written.warnings;
    return result;
}

} // namespace torvix

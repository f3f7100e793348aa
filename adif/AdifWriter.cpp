// SPDX-License-Identifier: GPL-3.0-or-later
#include "adif/AdifWriter.h"

#include <algorithm>

#include "adif/AdifNames.h"
#include "adif/AdifReader.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "util/Ascii.h"

namespace torvix {
namespace {

// Turns a value in the log's code page into UTF-8. This has to come before AppendAdifField, whose
// length is a count of UTF-8 characters.
std::string Decoded(std::string_view raw, CodePage page) {
    std::string out;
    AppendDecoded(out, raw, page);
    return out;
}

// The year, month and day of a count of days since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March, the leap day comes
    // last in a year and needs no case of its own. For z = 0 the steps give era 4, doe 135080, yoe
    // 369, doy 306 and mp 10, hence 1970-01-01.
    z += 719468;
    // An era is 400 years, or 146097 days. Division truncates towards zero, so a negative z is
    // first lowered by 146096 to round down, which keeps doe within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, each run of five months lasts 153 days, so this linear formula finds the
    // month without a table: 0 is March, 11 is February.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next calendar year.
    y += m <= 2 ? 1 : 0;
}

// Zeros are added on the left only; a number already wider than the width keeps all its digits.
std::string Padded(std::int64_t n, std::size_t width) {
    std::string s = std::to_string(n);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// The header's free text may hold anything but the '<' that would open a field.
std::string HeaderSafe(std::string text) {
    std::replace(text.begin(), text.end(), '<', '(');
    // A closing bracket is replaced too, so "<A>" becomes the balanced "(A)".
    std::replace(text.begin(), text.end(), '>', ')');
    return text;
}

} // namespace

// The value must already be UTF-8: an "é" takes two bytes but counts as one character, as ReadAdif
// expects. Nothing is added after the value, so a separator or <EOR> is the caller's to append.
void AppendAdifField(std::string& out, std::string_view name, std::string_view value) {
    out.append("<").append(name).append(":").append(std::to_string(Utf8Characters(value)));
    out.append(">").append(value);
}

std::string AdifTimestamp(std::int64_t secondsSince1970) {
    std::int64_t days = secondsSince1970 / 86400;
    std::int64_t seconds = secondsSince1970 % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder. -1
    // becomes day -1 and second 86399, written "19691231 235959".
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    // 3725 seconds into the day gives 1 hour, 62 % 60 = 2 minutes and 5 seconds: "010205".
    return Padded(y, 4) + Padded(m, 2) + Padded(d, 2) + " " + Padded(seconds / 3600, 2) +
           Padded(seconds / 60 % 60, 2) + Padded(seconds % 60, 2);
}

std::string AdifHeader(const AdifHeaderFacts& facts) {
    // The text must not begin with '<': ReadAdif takes free text for the header only when the
    // first byte opens no tag.
    std::string out = "Journaux EDI convertis en ADIF par torvix-stats\n";
    for (const std::string& name : facts.contestNames) {
        out.append("Concours : ").append(HeaderSafe(name)).append("\n");
    }
    out.append("\n");
    AppendAdifField(out, "ADIF_VER", kAdifVersion);
    out.append("\n");
    AppendAdifField(out, "PROGRAMID", kAdifProgramId);
    out.append("\n");
    AppendAdifField(out, "PROGRAMVERSION", facts.programVersion);
    out.append("\n");
    AppendAdifField(out, "CREATED_TIMESTAMP", AdifTimestamp(facts.created));
    out.append("\n<EOH>\n");
    return out;
}

// Each QSO line adds one to exactly one counter, tested in this order: error, duplicate,
// unreadable, written. The tally covers this log alone, while out may already hold the records of
// other logs.
AdifTally AppendAdifRecords(std::vector<AdifRecordText>& out, const CheckedLog& log,
                            CodePage page) {
    AdifTally tally;
    const std::string_view band = AdifBandOf(log.band);
    tally.bandKnown = !band.empty();
    // The century of the lines' YYMMDD dates: the contest's, as the check takes it.
    std::int32_t century = 20;
    // A TDate beginning with 20240706 gives century 20; without a valid eight-digit first date,
    // the default 20 stays.
    const ClaimParts tdate = SplitClaim(log.HeaderValue("TDate"));
    if (tdate.count >= 1 && tdate.parts[0].size() == 8) {
        if (const auto first = CalendarDay(tdate.parts[0])) {
            century = *first / 1000000;
        }
    }
    const std::string station = Decoded(log.call, page);
    const std::string_view rcall = log.HeaderValue("RCall");
    // An RCall that does not read as a callsign is left empty here, which leaves OPERATOR out of
    // every record.
    const std::string op = ReadCall(rcall).plausible ? Decoded(rcall, page) : std::string();
    const std::string myGrid = Decoded(log.locator, page);
    const std::string sentExchange = Decoded(log.HeaderValue("PExch"), page);
    const auto contest = AdifContestId(log.HeaderValue("TName"));
    // qsoList runs parallel to layout.qsos only when the check kept its QSOs. If the sizes differ,
    // the loop must not index it: no line is then counted as a duplicate and no DISTANCE is
    // written.
    const bool known = log.qsoList.size() == log.layout.qsos.size();

    for (std::size_t i = 0; i < log.layout.qsos.size(); ++i) {
        const TrimmedQso q = TrimQsoLine(log.layout.QsoText(log.layout.qsos[i]));
        const std::string_view call = q.Field(3);
        if (IsErrorCall(call)) {
            ++tally.errors;
            continue;
        }
        if (known && log.qsoList[i].duplicate) {
            ++tally.duplicates;
            continue;
        }
        std::optional<std::int32_t> day;
        if (const auto yymmdd = q.Field(1).size() == 6 ? Digits(q.Field(1)) : std::nullopt) {
            // Century 20 and 240706 make 20240706. Adding numbers keeps early years right:
            // "000102" reads as 102 and still gives 20000102.
            day = CalendarDay(std::to_string(century * 1000000 + *yymmdd));
        }
        const auto minutes = MinutesOfDay(q.Field(2));
        if (call.empty() || !day || !minutes) {
            ++tally.unreadable;
            continue;
        }
        std::string r;
        // For text straight from the line: it is decoded here, and an empty field writes nothing.
        // Values already in UTF-8 or plain ASCII go to AppendAdifField directly.
        const auto field = [&r, page](std::string_view name, std::string_view raw) {
            if (!raw.empty()) {
                AppendAdifField(r, name, Decoded(raw, page));
            }
        };
        field("CALL", call);
        AppendAdifField(r, "QSO_DATE", std::to_string(*day));
        AppendAdifField(r, "TIME_ON", q.Field(2));
        if (!band.empty()) {
            AppendAdifField(r, "BAND", band);
        }
        const AdifMode mode = AdifModeOf(q.Field(4));
        if (!mode.mode.empty()) {
            AppendAdifField(r, "MODE", mode.mode);
        }
        if (!mode.submode.empty()) {
            AppendAdifField(r, "SUBMODE", mode.submode);
        }
        field("RST_SENT", q.Field(5));
        field("RST_RCVD", q.Field(7));
        // Going through a number drops leading zeros, "007" becoming "7"; a serial that is not a
        // number leaves the field out.
        if (const auto sent = Digits(q.Field(6))) {
            AppendAdifField(r, "STX", std::to_string(*sent));
        }
        if (const auto received = Digits(q.Field(8))) {
            AppendAdifField(r, "SRX", std::to_string(*received));
        }
        if (!sentExchange.empty()) {
            AppendAdifField(r, "STX_STRING", sentExchange);
        }
        field("SRX_STRING", q.Field(9));
        field("GRIDSQUARE", q.Field(10));
        if (!myGrid.empty()) {
            AppendAdifField(r, "MY_GRIDSQUARE", myGrid);
        }
        // A negative km writes no distance, and the cast drops the fraction: 312.9 gives 312.
        if (known && log.qsoList[i].km >= 0) {
            AppendAdifField(r, "DISTANCE",
                            std::to_string(static_cast<std::int64_t>(log.qsoList[i].km)));
        }
        if (!station.empty()) {
            AppendAdifField(r, "STATION_CALLSIGN", station);
        }
        if (!op.empty()) {
            AppendAdifField(r, "OPERATOR", op);
        }
        if (contest) {
            AppendAdifField(r, "CONTEST_ID", *contest);
        }
        if (!mode.comment.empty()) {
            AppendAdifField(r, "COMMENT", mode.comment);
        }
        // MODE alone cannot give the code back, since codes 2 and 3 both become CW. QsoOf reads
        // this field before it looks at MODE.
        if (q.Field(4).size() == 1 && IsDigit(q.Field(4)[0])) {
            AppendAdifField(r, kAdifEdiModeField, q.Field(4));
        }
        r.append("<EOR>\n");
        // A day has 1440 minutes, so 12:34 adds 754 to the start of its day. JoinAdif sorts on
        // this number and never parses the text again.
        out.push_back(AdifRecordText{DaysFrom2000(*day) * 1440 + *minutes, std::move(r)});
        ++tally.written;
    }
    return tally;
}

// Pieces are only concatenated: the header must already end with <EOH>, and each record with its
// own <EOR>.
std::string JoinAdif(const std::string& header, std::vector<AdifRecordText> records) {
    std::stable_sort(
        records.begin(), records.end(),
        [](const AdifRecordText& a, const AdifRecordText& b) { return a.minute < b.minute; });
    std::string out = header;
    for (const AdifRecordText& record : records) {
        out.append(record.text);
    }
    return out;
}

AdifFile WriteAdifFile(const CheckedLog& log, CodePage page, std::string_view programVersion,
                       std::int64_t created) {
    AdifHeaderFacts facts;
    facts.programVersion = std::string(programVersion);
    facts.created = created;
    // A log without a TName gets no contest line in the header, rather than an empty one.
    if (const std::string contest = Decoded(log.HeaderValue("TName"), page); !contest.empty()) {
        facts.contestNames.push_back(contest);
    }
    std::vector<AdifRecordText> records;
    AdifFile file;
    // The records must be filled before the next statement, which moves them away.
    file.tally = AppendAdifRecords(records, log, page);
    file.text = JoinAdif(AdifHeader(facts), std::move(records));
    return file;
}

} // namespace torvix

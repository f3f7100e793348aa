// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/StationBands.h"

#include <set>

#include "check/FieldReading.h"
#include "check/Resubmissions.h"
#include "util/Ascii.h"
#include "util/DisplayText.h"

namespace torvix {

// Turns each checked log into one summary row, tells which rows belong together, and writes them
// as a table with a total. Summarize fills a row from the log and its statistics, and SameStation
// compares two rows by the key and date set there. WriteStationMembers has StationTotal add the
// rows up, then sends each band and the total through WriteSummaryJson. The rows are passed as
// pointers that are only read, so the caller keeps them alive during the call.
std::string StatisticsBand(const CheckedLog& log, CodePage page) {
    return log.band.empty() ? DisplayText(log.HeaderValue("PBand"), page) : log.band;
}

LogSummary Summarize(const std::string& file, const CheckedLog& log, const LogStatistics& s,
                     CodePage page) {
    LogSummary sum;
    sum.file = DisplayText(file);
    sum.path = file;
    sum.call = DisplayText(log.call, page);
    // The key is built from the raw call without its blanks, so " f6kxx" and "F6KXX" both give
    // "F6KXX". A call of blanks alone leaves it empty, which SameStation matches with nothing.
    for (const char c : log.call) {
        if (!IsBlank(c)) {
            sum.callKey.push_back(ToUpperAscii(c));
        }
    }
    sum.qsoLines = log.qsoLines;
    sum.latest = ReadQsoMoments(log.layout).latest;
    sum.band = StatisticsBand(log, page);
    // When no day can be read the date stays empty, and the log is then grouped with no other.
    if (const auto day = CalendarDay(FirstClaimPart(log.HeaderValue("TDate")))) {
        sum.date = std::to_string(*day);
    }
    sum.counted = s.counted;
    sum.duplicates = s.duplicates;
    sum.invalid = s.invalid;
    sum.outOfPeriod = s.outOfPeriod;
    sum.points = s.points;
    sum.operatingMinutes = s.operatingMinutes;
    sum.meanKm = s.meanKm;
    sum.medianKm = s.medianKm;
    // The sum is rebuilt from the mean so that StationTotal can weight each band by its QSOs: 2
    // QSOs with a mean of 300 km give 600.
    sum.kmSum = s.meanKm ? *s.meanKm * static_cast<double>(s.counted) : 0;
    if (!s.bestDx.empty()) {
        sum.bestKm = s.bestDx.front().km;
        sum.bestCall = DisplayText(s.bestDx.front().call, page);
        sum.bestLocator = DisplayText(s.bestDx.front().locator, page);
    }
    sum.squares = static_cast<std::int64_t>(s.squares.size());
    sum.countriesKnown = s.countriesKnown;
    for (const CountryCount& c : s.countries) {
        sum.countries.emplace_back(c.name);
    }
    return sum;
}

// Without the tests for empty values, two logs that both lack a call or a date would pass as one
// station.
bool SameStation(const LogSummary& a, const LogSummary& b) {
    return !a.callKey.empty() && !a.date.empty() && a.callKey == b.callKey && a.date == b.date;
}

// The list must not be empty, since front() is read unchecked. medianKm stays unset, because a
// median cannot be had from the bands' medians.
LogSummary StationTotal(const std::vector<const LogSummary*>& bands) {
    LogSummary total;
    total.call = bands.front()->call;
    total.date = bands.front()->date;
    total.band = "total";
    std::set<std::string> countries;
    // Starts true so that one band with unknown countries is enough to make the total unknown.
    total.countriesKnown = true;
    for (const LogSummary* b : bands) {
        total.counted += b->counted;
        total.duplicates += b->duplicates;
        total.invalid += b->invalid;
        total.outOfPeriod += b->outOfPeriod;
        total.points += b->points;
        total.operatingMinutes += b->operatingMinutes;
        total.kmSum += b->kmSum;
        total.squares += b->squares;
        total.countriesKnown = total.countriesKnown && b->countriesKnown;
        // The set counts a country worked on several bands once.
        countries.insert(b->countries.begin(), b->countries.end());
        // The strict comparison keeps the earlier band on a tie.
        if (b->bestKm && (!total.bestKm || *b->bestKm > *total.bestKm)) {
            total.bestKm = b->bestKm;
            total.bestCall = b->bestCall;
            total.bestLocator = b->bestLocator;
        }
    }
    // Bands of 2 QSOs at 300 km and 8 at 100 km give 1400 / 10 = 140, not 200. With nothing
    // counted the mean stays unset.
    if (total.counted > 0) {
        total.meanKm = total.kmSum / static_cast<double>(total.counted);
    }
    total.countries.assign(countries.begin(), countries.end());
    return total;
}

void WriteSummaryJson(JsonWriter& json, const LogSummary& b, bool withFile) {
    json.BeginObject();
    if (withFile) {
        json.Key("file").String(b.file);
        json.Key("band").String(b.band);
    }
    json.Key("counted").Integer(b.counted);
    json.Key("duplicates").Integer(b.duplicates);
    json.Key("invalid").Integer(b.invalid);
    if (b.outOfPeriod != 0) { // only by rules with a period, as in one log's statistics
        json.Key("outOfPeriod").Integer(b.outOfPeriod);
    }
    json.Key("points").Integer(b.points);
    json.Key("meanKm").Number(b.meanKm);
    // The key is already out, so both branches must write exactly one value.
    json.Key("bestDx");
    if (b.bestKm) {
        json.BeginObject();
        json.Key("call").String(b.bestCall);
        json.Key("locator").String(b.bestLocator);
        json.Key("km").Number(b.bestKm);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("squares").Integer(b.squares);
    json.Key("countries")
        .Integer(b.countriesKnown
                     ? std::optional<std::int64_t>(static_cast<std::int64_t>(b.countries.size()))
                     : std::nullopt);
    json.Key("operatingMinutes").Integer(b.operatingMinutes);
    json.EndObject();
}

void WriteStationJson(JsonWriter& json, const std::vector<const LogSummary*>& bands) {
    json.BeginObject();
    WriteStationMembers(json, bands);
    json.EndObject();
}

void WriteStationMembers(JsonWriter& json, const std::vector<const LogSummary*>& bands) {
    const LogSummary total = StationTotal(bands);
    json.Key("station").String(total.call);
    json.Key("date").String(total.date);
    json.Key("bands").BeginArray();
    for (const LogSummary* b : bands) {
        WriteSummaryJson(json, *b, true);
    }
    json.EndArray();
    json.Key("total");
    WriteSummaryJson(json, total, false);
}

} // namespace torvix

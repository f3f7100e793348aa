// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/LogStatisticsInput.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "check/FieldReading.h"
#include "util/Ascii.h"

namespace torvix {
namespace {

// The day of a QSO's date field: six digits YYMMDD in `century`, or eight YYYYMMDD.
std::optional<std::chrono::sys_days> QsoDay(std::string_view date, int century) {
    std::optional<std::int32_t> day;
    if (date.size() == 6) {
        if (const auto yymmdd = Digits(date)) {
            day = CalendarDay(std::to_string(century * 1000000 + *yymmdd));
        }
    } else if (date.size() == 8) {
        day = CalendarDay(date);
    }
    if (!day) {
        return std::nullopt;
    }
    return std::chrono::sys_days{
        std::chrono::year_month_day{std::chrono::year{*day / 10000},
                                    std::chrono::month{static_cast<unsigned>(*day / 100 % 100)},
                                    std::chrono::day{static_cast<unsigned>(*day % 100)}}};
}

std::int64_t UnixSeconds(std::chrono::sys_days day, std::int32_t minutes) {
    return std::chrono::sys_seconds{day + std::chrono::minutes{minutes}}.time_since_epoch().count();
}

class CheckedLineReader final : public StatisticsLineReader {
public:
    CheckedLineReader(const CheckedLog& log, int century) : log_(log), century_(century) {}

    StatisticsLine Read(std::size_t index) override;

private:
    std::optional<std::int64_t> Time(std::string_view date, std::string_view time);

    const CheckedLog& log_;
    int century_;
    std::string_view lastDate_;
    std::optional<std::chrono::sys_days> lastDay_; // of lastDate_
};

std::optional<std::int64_t> CheckedLineReader::Time(std::string_view date, std::string_view time) {
    // Lines of one day follow one another: their date is read once.
    if (date != lastDate_ || lastDate_.empty()) {
        lastDate_ = date;
        lastDay_ = QsoDay(date, century_);
    }
    const auto minutes = MinutesOfDay(time);
    if (!lastDay_ || !minutes) {
        return std::nullopt;
    }
    return UnixSeconds(*lastDay_, *minutes);
}

StatisticsLine CheckedLineReader::Read(std::size_t index) {
    StatisticsLine out;
    // The checker's verdict decides which lines count and which repeat a station; of the lines
    // it counts, the statistics place those with a time and a distance.
    const CheckedQso& qso = log_.qsoList[index];
    if (qso.verdict == QsoVerdict::Duplicate) {
        out.kind = StatisticsLine::Kind::Duplicate;
        return out;
    }
    if (qso.verdict == QsoVerdict::OutOfPeriod) {
        out.kind = StatisticsLine::Kind::OutOfPeriod;
        return out;
    }
    if (qso.verdict != QsoVerdict::Counted || !qso.valid6 || qso.km < 0) {
        return out;
    }
    // The fields as TrimQsoLine gives them, only those read here.
    const QsoLineSpan& span = log_.layout.qsos[index];
    const auto fields = SplitQsoLine(log_.layout.QsoText(span));
    out.call = TrimBlanks(fields[2]);
    const auto t = Time(TrimBlanks(fields[0]), TrimBlanks(fields[1]));
    if (!t) {
        return out;
    }
    out.kind = StatisticsLine::Kind::Counted;
    out.t = *t;
    out.locator = TrimBlanks(fields[9]);
    out.mode = TrimBlanks(fields[3]);
    out.km = qso.km;
    out.points = qso.points; // the checker's, by the contest's rules when it had them
    out.country = qso.country;
    out.line = span.line;
    return out;
}

} // namespace

CheckedLogStatisticsInput::CheckedLogStatisticsInput(const CheckedLog& log,
                                                     const CheckReferences* refs)
    : log_(log), refs_(refs), century_(LogCentury(log)) {}

std::size_t CheckedLogStatisticsInput::LineCount() const {
    return std::min(log_.qsoList.size(), log_.layout.qsos.size());
}

std::unique_ptr<StatisticsLineReader> CheckedLogStatisticsInput::NewReader() const {
    return std::make_unique<CheckedLineReader>(log_, century_);
}

std::size_t CheckedLogStatisticsInput::CountryCount() const {
    // The checker gave each QSO its country from the same table.
    return refs_ != nullptr && log_.countriesKnown ? refs_->countries.size() : 0;
}

StatisticsCountry CheckedLogStatisticsInput::Country(std::uint32_t index) const {
    const torvix::Country& country = refs_->countries.At(index);
    return {country.name, country.prefix};
}

LogStatistics ComputeLogStatistics(const CheckedLog& log, const CheckReferences* refs) {
    return ComputeLogStatistics(CheckedLogStatisticsInput(log, refs));
}

std::optional<std::int64_t> QsoUnixTime(std::string_view date, std::string_view time, int century) {
    const auto day = QsoDay(date, century);
    const auto minutes = MinutesOfDay(time);
    if (!day || !minutes) {
        return std::nullopt;
    }
    return UnixSeconds(*day, *minutes);
}

int LogCentury(const CheckedLog& log) {
    const auto first = CalendarDay(FirstClaimPart(log.HeaderValue("TDate")));
    return first ? *first / 1000000 : 20;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/MapPage.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "check/ClaimsOutput.h"
#include "check/FieldReading.h"
#include "check/ReportOutput.h"
#include "load/LogStatisticsInput.h"
#include "load/StatisticsJson.h"
#include "util/Ascii.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

void WritePosition(JsonWriter& json, const std::optional<LatLon>& where) {
    json.Key("lat").Number(where ? std::optional<double>(where->lat) : std::nullopt);
    json.Key("lon").Number(where ? std::optional<double>(where->lon) : std::nullopt);
}

// The shipped rules the page may ask to judge the log by again, when the host offers it.
void WriteOfferedRules(JsonWriter& json, std::span<const OfferedRules> offered) {
    if (offered.empty()) {
        return;
    }
    json.Key("shippedRules").BeginArray();
    for (const OfferedRules& rules : offered) {
        json.BeginObject();
        json.Key("name").String(rules.name);
        json.Key("title").String(rules.title);
        json.EndObject();
    }
    json.EndArray();
}

// The claims as every output writes them, and the QSO lines whose locator or points are wrong.
void WriteCheck(JsonWriter& json, const CheckedLog& log, CodePage page,
                std::span<const OfferedRules> offered) {
    json.BeginObject();
    json.Key("stationValid").Bool(log.station.has_value());
    // The name of the contest's rules the log was judged by; null: the checker's own.
    json.Key("rules");
    if (log.rules.empty()) {
        json.Null();
    } else {
        json.String(log.rules);
    }
    WriteClaimsJson(json, log, page);
    json.Key("lines").BeginArray();
    for (std::size_t k = 0; k < log.qsoList.size(); ++k) {
        const CheckedQso& qso = log.qsoList[k];
        if (!qso.badLocator && !qso.badPoints) {
            continue;
        }
        const QsoLineSpan& span = log.layout.qsos[k];
        const TrimmedQso fields = TrimQsoLine(log.layout.QsoText(span));
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(span.line));
        json.Key("call").DisplayString(fields.Field(3));
        json.Key("locator").DisplayString(fields.Field(10));
        json.Key("problems").BeginArray();
        if (qso.badLocator) {
            json.String("locator");
        }
        if (qso.badPoints) {
            json.String("points");
        }
        json.EndArray();
        json.Key("claimedPoints").DisplayString(fields.Field(11));
        json.Key("computedPoints")
            .Integer(qso.expectedPoints < 0 ? std::nullopt
                                            : std::optional<std::int64_t>(qso.expectedPoints));
        json.EndObject();
    }
    json.EndArray();
    WriteOfferedRules(json, offered);
    json.EndObject();
}

// What a failed load failed at, said plainly.
std::string FailureStatement(const LoadFacts& load) {
    const LoadError& error = *load.error;
    switch (error.kind) {
    case LoadErrorKind::Io:
        return "Le fichier n'a pas pu être lu" +
               (error.reason.empty() ? std::string() : " (" + error.reason + ")") +
               " : aucun QSO n'est chargé.";
    case LoadErrorKind::Conversion:
        return "Le nombre de QSO de la ligne [QSORecords;N] n'est pas un nombre entier : le "
               "chargement s'est arrêté là.";
    case LoadErrorKind::NoSection:
        return "Le fichier n'a pas de section [QSORecords;N] : ce n'est pas un journal EDI "
               "complet, aucun QSO n'est chargé.";
    case LoadErrorKind::TooMany:
        return error.message;
    }
    return error.message;
}

// The text of line `line` of the log, when it is a line the layout knows: a QSO line, a header
// line, a section line or a line of the header that is not Key=value.
std::optional<std::string_view> LineText(const LogLayout& layout, std::size_t line) {
    const auto qso =
        std::lower_bound(layout.qsos.begin(), layout.qsos.end(), line,
                         [](const QsoLineSpan& span, std::size_t n) { return span.line < n; });
    if (qso != layout.qsos.end() && qso->line == line) {
        return layout.QsoText(*qso);
    }
    const std::string_view bytes = layout.bytes;
    for (const HeaderEntry& entry : layout.header) {
        if (entry.line == line) {
            // The entry's key and value lie in the line: the line runs from the line end before
            // the key to the one after the value.
            const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
            std::size_t begin = static_cast<std::size_t>(entry.key.data() - bytes.data());
            std::size_t end = begin + entry.key.size();
            if (!entry.value.empty()) {
                end = static_cast<std::size_t>(entry.value.data() - bytes.data()) +
                      entry.value.size();
            }
            while (begin > 0 && !isEnd(bytes[begin - 1])) {
                --begin;
            }
            while (end < bytes.size() && !isEnd(bytes[end])) {
                ++end;
            }
            return bytes.substr(begin, end - begin);
        }
    }
    for (const NumberedLine* known :
         {&layout.identifierLine, &layout.leadingSection, &layout.sectionLine, &layout.firstLine}) {
        if (known->line == line) {
            return known->text;
        }
    }
    for (const std::vector<NumberedLine>* lines :
         {&layout.malformedHeader, &layout.otherSections}) {
        for (const NumberedLine& known : *lines) {
            if (known.line == line) {
                return known.text;
            }
        }
    }
    return std::nullopt;
}

// The texts of the lines that the first kTextsPerCode findings of each code name, so that the
// page shows a line beside its findings: a bounded part of the log however many findings it has.
void WriteLineTexts(JsonWriter& json, const CheckedLog& log, CodePage page) {
    std::unordered_map<int, std::size_t> perCode;
    std::vector<std::size_t> lines;
    for (const Finding& f : log.findings) {
        if (f.line != 0 && perCode[static_cast<int>(f.rule)]++ < kTextsPerCode) {
            lines.push_back(f.line);
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    constexpr std::size_t kMostBytes = 255;
    json.BeginArray();
    for (const std::size_t line : lines) {
        const std::optional<std::string_view> text = LineText(log.layout, line);
        if (!text) {
            continue;
        }
        const bool cut = text->size() > kMostBytes;
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(line));
        json.Key("text").String(DisplayText(text->substr(0, kMostBytes), page, cut) +
                                (cut ? "…" : ""));
        json.EndObject();
    }
    json.EndArray();
}

// One log's load, as ProgramData keeps it for a load of one log and LoadedBand for each of several.
struct LogView {
    const LoadFacts& load;
    const CheckedLog* checked;
    const LogStatistics* statistics;
    const LogHeaderSummary& header;
    std::span<const OfferedRules> offered{};
};

void WriteFailureAndReport(JsonWriter& json, const LogView& data) {
    const LoadFacts& load = data.load;
    json.Key("failure");
    if (load.error) {
        json.BeginObject();
        json.Key("kind").String(LoadErrorKindName(load.error->kind));
        json.Key("message").String(load.error->message);
        json.Key("statement").String(FailureStatement(load));
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("report");
    if (data.checked) {
        WriteReportJson(json, *data.checked, load.codePage.page);
    } else {
        json.Null();
    }
    json.Key("lineTexts");
    if (data.checked) {
        WriteLineTexts(json, *data.checked, load.codePage.page);
    } else {
        json.BeginArray().EndArray();
    }
}

// The document of one log's load.
void WriteLog(JsonWriter& json, const LogView& data) {
    json.BeginObject();
    json.SetCodePage(data.load.codePage.page);
    if (data.checked != nullptr && !data.load.error) {
        // The log read as it really is: the header under a near-miss of its name, every QSO line
        // of the section whatever count it declares, blanks around the fields dropped.
        const CheckedLog& log = *data.checked;
        json.Key("loaded").Bool(true);
        json.Key("file").String(data.load.path);
        json.Key("call").DisplayString(log.call);
        json.Key("band").DisplayString(log.HeaderValue("PBand"));
        json.Key("station").BeginObject();
        json.Key("locator").DisplayString(log.locator);
        WritePosition(json, log.station);
        json.EndObject();
        json.Key("qsos").BeginArray();
        std::optional<std::int64_t> farthest;
        std::int64_t shown = 0;
        const int century = LogCentury(log);
        const BearingFrom bearing(log.station.value_or(LatLon{0, 0}));
        for (std::size_t k = 0; k < log.qsoList.size(); ++k) {
            const CheckedQso& qso = log.qsoList[k];
            if (!qso.valid6) {
                continue;
            }
            if (log.farthest && log.farthest->index == k) {
                farthest = shown;
            }
            const QsoLineSpan& span = log.layout.qsos[k];
            const TrimmedQso fields = TrimQsoLine(log.layout.QsoText(span));
            json.BeginObject();
            json.Key("line").Integer(static_cast<std::int64_t>(span.line));
            json.Key("call").DisplayString(fields.Field(3));
            json.Key("locator").DisplayString(fields.Field(10));
            WritePosition(json, LocatorCentre(fields.Field(10)));
            json.Key("km").Number(qso.km < 0 ? std::nullopt : std::optional<double>(qso.km));
            json.Key("points").Integer(qso.points < 0 ? std::nullopt
                                                      : std::optional<std::int64_t>(qso.points));
            json.Key("duplicate").Bool(qso.duplicate);
            if (qso.verdict == QsoVerdict::OutOfPeriod) { // only by rules with a period
                json.Key("outside").Bool(true);
            }
            json.Key("t").Integer(QsoUnixTime(fields.Field(1), fields.Field(2), century));
            json.Key("mode");
            const ModeLabel mode = LabelOfMode(fields.Field(4));
            if (fields.Field(4).empty()) {
                json.Null();
            } else if (!mode.name.empty()) {
                json.String(mode.name);
            } else {
                json.DisplayString(mode.written);
            }
            json.Key("bearing").Number(
                log.station ? std::optional<double>(bearing.To(*LocatorCentre(fields.Field(10))))
                            : std::nullopt);
            json.EndObject();
            ++shown;
        }
        json.EndArray();
        json.Key("farthest").Integer(farthest);
        json.Key("statistics");
        if (data.statistics != nullptr) {
            WriteLogStatistics(json, *data.statistics);
        } else {
            json.Null();
        }
        json.Key("squareTimes").BeginArray();
        if (data.statistics) {
            for (const std::int64_t t : data.statistics->squareTimes) {
                json.Integer(t);
            }
        }
        json.EndArray();
        json.Key("check");
        WriteCheck(json, log, data.load.codePage.page, data.offered);
        WriteFailureAndReport(json, data);
        json.EndObject();
        return;
    }
    // A load that failed, or made no check: the failure and what the header says, no QSO.
    json.Key("loaded").Bool(true);
    json.Key("file").String(data.load.path);
    const CheckedLog* log = data.checked;
    json.Key("call").DisplayString(log != nullptr ? log->call : data.header.call.view());
    json.Key("band").DisplayString(log != nullptr ? log->HeaderValue("PBand")
                                                  : data.header.band.view());
    json.Key("station").BeginObject();
    const std::string_view locator = log != nullptr ? log->locator : data.header.ownLocator.view();
    json.Key("locator").DisplayString(locator);
    WritePosition(json, LocatorCentre(locator));
    json.EndObject();
    json.Key("qsos").BeginArray().EndArray();
    json.Key("farthest").Null();
    json.Key("statistics").Null();
    json.Key("squareTimes").BeginArray().EndArray();
    json.Key("check").Null();
    WriteFailureAndReport(json, data);
    json.EndObject();
}

} // namespace

void WriteMapPage(JsonWriter& json, const ProgramData& data,
                  std::span<const OfferedRules> offered) {
    if (!data.lastLoad) {
        json.BeginObject();
        json.Key("loaded").Bool(false);
        json.EndObject();
        return;
    }
    if (data.bands.empty()) {
        WriteLog(json,
                 {*data.lastLoad, data.checked.get(), data.statistics.get(), data.header, offered});
        return;
    }
    // Several bands of one station: each band's document as a load of its file alone writes it,
    // and the station's table as `torvix-stats stats` writes it.
    std::vector<const LogSummary*> rows;
    for (const LoadedBand& band : data.bands) {
        rows.push_back(&band.summary);
    }
    json.BeginObject();
    json.Key("loaded").Bool(true);
    json.Key("call").String(rows.front()->call);
    json.Key("date").String(rows.front()->date);
    json.Key("bands").BeginArray();
    for (const LoadedBand& band : data.bands) {
        WriteLog(json, {band.facts, band.checked.get(), band.statistics.get(), band.header});
    }
    json.EndArray();
    json.Key("table");
    WriteStationJson(json, rows);
    json.EndObject();
}

std::string MapPageJson(const ProgramData& data, std::span<const OfferedRules> offered) {
    std::string out;
    OutputBuffer buffer(AppendTo(out));
    JsonWriter json(buffer);
    WriteMapPage(json, data, offered);
    buffer.Flush();
    return out;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/MapPage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "check/CallKey.h"
#include "check/ClaimsOutput.h"
#include "check/FieldReading.h"
#include "check/ReportOutput.h"
#include "load/LogStatisticsInput.h"
#include "load/StatisticsJson.h"
#include "util/Ascii.h"
#include "util/DisplayText.h"
#include "util/Parallel.h"
#include "util/U64HashMap.h"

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
    std::size_t atFault = 0;
    for (std::size_t k = 0; k < log.qsoList.size(); ++k) {
        const CheckedQso& qso = log.qsoList[k];
        if (!qso.badLocator && !qso.badPoints) {
            continue;
        }
        if (++atFault > kListedLines) {
            continue; // counted, not listed: the page lists as many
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
    json.Key("lineCount").Integer(static_cast<std::int64_t>(atFault));
    WriteOfferedRules(json, offered);
    json.EndObject();
}

// The log checker's report as WriteReportJson writes it, but of each code only the first
// kTextsPerCode findings, which the page lists, and the count of every code's findings.
void WriteListedReport(JsonWriter& json, const CheckedLog& log, CodePage page) {
    json.BeginObject();
    json.Key("errors").Integer(static_cast<std::int64_t>(log.errors));
    json.Key("warnings").Integer(static_cast<std::int64_t>(log.warnings));
    json.Key("notes").Integer(static_cast<std::int64_t>(log.notes));
    std::unordered_map<std::string_view, std::size_t> perCode;
    std::vector<std::string_view> codes; // in the order of each code's first finding
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < log.findings.size(); ++i) {
        const std::string_view code = InfoOf(log.findings[i].rule).code;
        const std::size_t seen = perCode[code]++;
        if (seen == 0) {
            codes.push_back(code);
        }
        if (seen < kTextsPerCode) {
            listed.push_back(i);
        }
    }
    json.Key("findings").BeginArray();
    json.Items(listed.size(), [&log, &listed, page](JsonWriter& out, std::size_t i) {
        WriteFindingJson(out, log.findings[listed[i]], log, page);
    });
    json.EndArray();
    json.Key("codes").BeginArray();
    for (const std::string_view code : codes) {
        json.BeginObject();
        json.Key("code").String(code);
        json.Key("count").Integer(static_cast<std::int64_t>(perCode[code]));
        json.EndObject();
    }
    json.EndArray();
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

// Each distinct text of a column once, in the order first met, and each row's index into them.
// A text comes with its TextKey, worked out beforehand on the stretches' threads.
class Interned {
public:
    std::int64_t Of(std::string_view text, std::uint64_t key) {
        const auto [slot, added] = byKey_.Insert(key);
        if (added) {
            *slot = static_cast<std::uint32_t>(texts_.size());
            texts_.push_back(text);
            return *slot;
        }
        if (!IsHashedKey(key) || texts_[*slot] == text) {
            return *slot; // an exact key is the text's alone
        }
        // Another text of the same hashed key.
        const auto [at, isNew] =
            collided_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
        if (isNew) {
            texts_.push_back(text);
        }
        return at->second;
    }
    const std::vector<std::string_view>& Texts() const { return texts_; }

private:
    static bool IsHashedKey(std::uint64_t key) { return (key >> 63) != 0; }

    U64HashMap<std::uint32_t> byKey_;
    std::unordered_map<std::string_view, std::uint32_t> collided_;
    std::vector<std::string_view> texts_;
};

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min(); // a null of a column

// An array of integers (kNone for null), formatted in stretches side by side: a million QSOs
// make several such columns.
void WriteIntegers(JsonWriter& json, const std::vector<std::int64_t>& values) {
    const std::size_t stretches = StretchCount(values.size(), std::size_t{1} << 16);
    std::vector<std::string> parts(stretches);
    ForEachStretch(values.size(), stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
        std::string& out = parts[i];
        out.reserve((to - from) * 4);
        char digits[24];
        for (std::size_t k = from; k < to; ++k) {
            if (k != from) {
                out.push_back(',');
            }
            if (values[k] == kNone) {
                out.append("null");
            } else {
                out.append(digits, std::to_chars(digits, digits + sizeof digits, values[k]).ptr);
            }
        }
    });
    json.BeginArray();
    for (const std::string& part : parts) {
        if (!part.empty()) {
            json.Verbatim(part); // its items, the writer placing the comma before it
        }
    }
    json.EndArray();
}

// An array of one value per item, formatted side by side when it is long.
template <typename T, typename Write>
void WriteColumn(JsonWriter& json, const std::vector<T>& values, Write write) {
    json.BeginArray();
    json.Items(values.size(),
               [&values, &write](JsonWriter& out, std::size_t i) { write(out, values[i]); });
    json.EndArray();
}

// A QSO of the map as its line gives it, before its texts are numbered.
struct MapQso {
    std::string_view call, locator, mode;
    std::uint64_t callKey = 0, locatorKey = 0; // their TextKey
    std::int64_t line = 0;
    std::int64_t points = kNone;
    std::int64_t t = kNone;
    double km = -1;
    std::int64_t flags = 0; // 1: a duplicate; 2: outside the period of the contest's rules
    bool farthest = false;
};

// The QSOs shown on the map (those whose locator is a valid six-character one), in file order,
// as columns: a number per QSO, the texts of calls, locators and modes each once. What follows
// from the locator alone (its centre, its distance and bearing from the station) is given once
// per locator as written. Returns the index of the farthest QSO among them.
std::optional<std::int64_t> WriteQsoTable(JsonWriter& json, const CheckedLog& log, CodePage page) {
    // The lines read in stretches side by side, then joined in order.
    const int century = LogCentury(log);
    const std::size_t stretches = StretchCount(log.qsoList.size(), std::size_t{1} << 14);
    std::vector<std::vector<MapQso>> parts(stretches);
    ForEachStretch(
        log.qsoList.size(), stretches, [&](std::size_t i, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const CheckedQso& qso = log.qsoList[k];
                if (!qso.valid6) {
                    continue;
                }
                const QsoLineSpan& span = log.layout.qsos[k];
                const TrimmedQso fields = TrimQsoLine(log.layout.QsoText(span));
                const std::optional<std::int64_t> t =
                    QsoUnixTime(fields.Field(1), fields.Field(2), century);
                parts[i].push_back(MapQso{
                    fields.Field(3), fields.Field(10), fields.Field(4), TextKey(fields.Field(3)),
                    TextKey(fields.Field(10)), static_cast<std::int64_t>(span.line),
                    qso.points < 0 ? kNone : qso.points, t.value_or(kNone), qso.km,
                    (qso.duplicate ? 1 : 0) | (qso.verdict == QsoVerdict::OutOfPeriod ? 2 : 0),
                    log.farthest && log.farthest->index == k});
            }
        });
    std::size_t count = 0;
    for (const std::vector<MapQso>& part : parts) {
        count += part.size();
    }
    std::vector<std::int64_t> lineSteps, calls, locators, points, flags, times, modes;
    for (std::vector<std::int64_t>* column :
         {&lineSteps, &calls, &locators, &points, &flags, &times, &modes}) {
        column->reserve(count);
    }
    Interned callTexts, locatorTexts, modeFields;
    std::vector<double> locatorKm;
    std::vector<std::string> modeTexts;
    std::optional<std::int64_t> farthest;
    std::optional<std::int64_t> firstTime;
    std::int64_t lastLine = 0;
    for (const std::vector<MapQso>& part : parts) {
        for (const MapQso& qso : part) {
            if (qso.farthest) {
                farthest = static_cast<std::int64_t>(lineSteps.size());
            }
            lineSteps.push_back(qso.line - lastLine);
            lastLine = qso.line;
            calls.push_back(callTexts.Of(qso.call, qso.callKey));
            const std::int64_t locator = locatorTexts.Of(qso.locator, qso.locatorKey);
            if (static_cast<std::size_t>(locator) == locatorKm.size()) {
                // The checker gives every QSO of one locator the same distance.
                locatorKm.push_back(qso.km);
            }
            locators.push_back(locator);
            points.push_back(qso.points);
            flags.push_back(qso.flags);
            if (qso.t != kNone && !firstTime) {
                firstTime = qso.t;
            }
            times.push_back(qso.t == kNone ? kNone : qso.t - *firstTime);
            if (qso.mode.empty()) {
                modes.push_back(kNone);
                continue;
            }
            const std::int64_t mode = modeFields.Of(qso.mode, TextKey(qso.mode));
            if (static_cast<std::size_t>(mode) == modeTexts.size()) {
                const ModeLabel label = LabelOfMode(qso.mode);
                modeTexts.push_back(!label.name.empty() ? std::string(label.name)
                                                        : DisplayText(label.written, page));
            }
            modes.push_back(mode);
        }
    }
    parts = {};

    json.Key("qsos").BeginObject();
    json.Key("count").Integer(static_cast<std::int64_t>(count));
    json.Key("line");
    WriteIntegers(json, lineSteps);
    json.Key("call");
    WriteIntegers(json, calls);
    json.Key("locator");
    WriteIntegers(json, locators);
    json.Key("points");
    WriteIntegers(json, points);
    json.Key("flags");
    WriteIntegers(json, flags);
    json.Key("tBase").Integer(firstTime);
    json.Key("t");
    WriteIntegers(json, times);
    json.Key("mode");
    WriteIntegers(json, modes);
    json.Key("calls");
    WriteColumn(json, callTexts.Texts(),
                [](JsonWriter& out, std::string_view text) { out.DisplayString(text); });
    json.Key("modes").Strings(modeTexts);
    const std::vector<std::string_view>& texts = locatorTexts.Texts();
    std::vector<LatLon> centres;
    centres.reserve(texts.size());
    for (const std::string_view text : texts) {
        centres.push_back(*LocatorCentre(text));
    }
    const BearingFrom bearing(log.station.value_or(LatLon{0, 0}));
    json.Key("locators").BeginObject();
    json.Key("text");
    WriteColumn(json, texts,
                [](JsonWriter& out, std::string_view text) { out.DisplayString(text); });
    json.Key("lat");
    WriteColumn(json, centres, [](JsonWriter& out, const LatLon& c) { out.Number(c.lat); });
    json.Key("lon");
    WriteColumn(json, centres, [](JsonWriter& out, const LatLon& c) { out.Number(c.lon); });
    json.Key("km");
    WriteColumn(json, locatorKm, [](JsonWriter& out, double km) {
        out.Number(km < 0 ? std::nullopt : std::optional<double>(km));
    });
    json.Key("bearing");
    WriteColumn(json, centres, [&log, &bearing](JsonWriter& out, const LatLon& c) {
        out.Number(log.station ? std::optional<double>(bearing.To(c)) : std::nullopt);
    });
    json.EndObject();
    json.EndObject();
    return farthest;
}

// The same columns without a QSO.
void WriteEmptyQsoTable(JsonWriter& json) {
    json.Key("qsos").BeginObject();
    json.Key("count").Integer(0);
    for (const char* column : {"line", "call", "locator", "points", "flags"}) {
        json.Key(column).BeginArray().EndArray();
    }
    json.Key("tBase").Null();
    for (const char* column : {"t", "mode", "calls", "modes"}) {
        json.Key(column).BeginArray().EndArray();
    }
    json.Key("locators").BeginObject();
    for (const char* column : {"text", "lat", "lon", "km", "bearing"}) {
        json.Key(column).BeginArray().EndArray();
    }
    json.EndObject();
    json.EndObject();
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
        WriteListedReport(json, *data.checked, load.codePage.page);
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
        const std::optional<std::int64_t> farthest =
            WriteQsoTable(json, log, data.load.codePage.page);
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
    WriteEmptyQsoTable(json);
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

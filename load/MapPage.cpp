#include "load/MapPage.h"

#include "check/FieldReading.h"
#include "check/ReportOutput.h"
#include "util/Ascii.h"
#include "load/ClaimCheck.h"
#include "load/ClaimCheckJson.h"
#include "load/LogStatisticsInput.h"
#include "util/DisplayText.h"
#include "load/StatisticsJson.h"
#include "stats/GeneralFormat.h"

namespace torvix {
namespace {

// A square name the grid has: field letters A to R in either case, then two digits.
bool IsSquareName(std::string_view s) {
    const auto field = [](char c) { return ToUpperAscii(c) >= 'A' && ToUpperAscii(c) <= 'R'; };
    return s.size() >= 4 && field(s[0]) && field(s[1]) && IsDigit(s[2]) && IsDigit(s[3]);
}

void WritePosition(JsonWriter& json, const std::optional<LatLon>& where) {
    json.Key("lat").Number(where ? std::optional<double>(where->lat) : std::nullopt);
    json.Key("lon").Number(where ? std::optional<double>(where->lon) : std::nullopt);
}

void WriteSquares(JsonWriter& json, const LocatorStatistics& stats) {
    json.BeginArray();
    for (const SquareTally& square : stats.squares) {
        const std::string_view lowest = stats.locators[square.first];
        if (!IsSquareName(lowest)) {
            continue;
        }
        std::string name(lowest.substr(0, 4));
        for (char& c : name) {
            c = ToUpperAscii(c);
        }
        json.BeginObject();
        json.Key("name").String(name);
        json.Key("count").Verbatim(FormatGeneral(square.mergedLength, 6, "."));
        json.Key("locators").BeginArray();
        for (std::size_t k = 0; k < square.count; ++k) {
            json.DisplayString(stats.locators[square.first + k]);
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// A claimed figure of the table: red when the claim is not the computed whole number.
void WriteCheckedFigure(JsonWriter& json, std::string_view name, const CheckedClaim& claim) {
    json.Key(name).BeginObject();
    json.Key("claimed").DisplayString(claim.claimed);
    json.Key("computed").Integer(claim.computed);
    json.Key("differs").Bool(!claim.computed || Digits(claim.claimed) != claim.computed);
    json.EndObject();
}

// The table from the log check, in the shape of WriteClaimCheck's object.
void WriteCheckedTable(JsonWriter& json, const CheckedLog& log) {
    json.BeginObject();
    json.Key("station").DisplayString(log.locator);
    json.Key("stationValid").Bool(log.station.has_value());
    WriteCheckedFigure(json, "qsos", log.qsos);
    WriteCheckedFigure(json, "squares", log.squares);
    WriteCheckedFigure(json, "points", log.points);
    json.Key("bestDx").BeginObject();
    json.Key("claimed").BeginObject();
    json.Key("call").DisplayString(log.claimedDxCall);
    json.Key("locator").DisplayString(log.claimedDxLocator);
    json.Key("km").DisplayString(log.claimedDxKm);
    json.EndObject();
    json.Key("computed");
    if (log.farthest) {
        json.BeginObject();
        json.Key("call").DisplayString(log.farthest->call);
        json.Key("locator").DisplayString(log.farthest->locator);
        json.Key("km").Number(log.farthest->km);
        json.Key("points").Integer(log.farthest->points);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("differs").Bool(log.farthest ? log.dxDiffers : !log.HeaderValue("CODXC").empty());
    json.EndObject();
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

void WriteFailureAndReport(JsonWriter& json, const ProgramData& data) {
    const LoadFacts& load = *data.lastLoad;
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
}

} // namespace

void WriteMapPage(JsonWriter& json, const ProgramData& data) {
    json.BeginObject();
    if (!data.lastLoad) {
        json.Key("loaded").Bool(false);
        json.EndObject();
        return;
    }
    json.SetCodePage(data.lastLoad->codePage.page);
    const bool ownTable = data.lastLoad->tableIsItsOwn;
    if (data.checked && !data.lastLoad->error) {
        // The log read as it really is: the header under a near-miss of its name, every QSO line
        // of the section whatever count it declares, blanks around the fields dropped.
        const CheckedLog& log = *data.checked;
        json.Key("loaded").Bool(true);
        json.Key("file").String(data.lastLoad->path);
        json.Key("call").DisplayString(log.call);
        json.Key("station").BeginObject();
        json.Key("locator").DisplayString(log.locator);
        WritePosition(json, log.station);
        json.EndObject();
        json.Key("squares");
        WriteSquares(json, data.locators.Result());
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
        if (data.statistics) {
            WriteLogStatistics(json, *data.statistics);
        } else {
            json.Null();
        }
        json.Key("check");
        WriteCheckedTable(json, log);
        WriteFailureAndReport(json, data);
        json.EndObject();
        return;
    }
    const ClaimCheck check = CheckClaims(data, CheckDetail::EveryQso);
    json.Key("loaded").Bool(true);
    json.Key("file").String(data.lastLoad->path);
    json.Key("call").DisplayString(data.header.call.view());
    json.Key("station").BeginObject();
    json.Key("locator").String(check.station);
    WritePosition(json, check.stationCentre);
    json.EndObject();

    json.Key("squares");
    if (ownTable) {
        WriteSquares(json, data.locators.Result());
    } else {
        json.BeginArray().EndArray();
    }

    json.Key("qsos").BeginArray();
    std::optional<std::int64_t> farthest;
    std::int64_t shown = 0;
    for (std::size_t k = 0; k < check.scores.size(); ++k) {
        const QsoScore& score = check.scores[k];
        if (!score.where) {
            continue;
        }
        if (check.farthestIndex == k) {
            farthest = shown;
        }
        const QsoRecord r = data.qsos.Record(k);
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(r.lineNumber));
        json.Key("call").DisplayString(r.call());
        json.Key("locator").DisplayString(r.locator());
        WritePosition(json, score.where);
        json.Key("km").Number(score.km);
        json.Key("points").Integer(score.points);
        json.Key("duplicate").Bool(score.duplicate);
        json.EndObject();
        ++shown;
    }
    json.EndArray();
    json.Key("farthest").Integer(farthest);
    json.Key("statistics").Null();
    json.Key("check");
    if (data.lastLoad->error) {
        json.Null(); // the failure is said instead of a table of empty figures
    } else {
        WriteClaimCheck(json, check);
    }
    WriteFailureAndReport(json, data);
    json.EndObject();
}

std::string MapPageJson(const ProgramData& data) {
    std::string out;
    OutputBuffer buffer(AppendTo(out));
    JsonWriter json(buffer);
    WriteMapPage(json, data);
    buffer.Flush();
    return out;
}

} // namespace torvix

#include "load/MapPage.h"

#include "edi/Ascii.h"
#include "load/ClaimCheck.h"
#include "load/ClaimCheckJson.h"
#include "load/DisplayText.h"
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

} // namespace

void WriteMapPage(JsonWriter& json, const ProgramData& data) {
    json.BeginObject();
    if (!data.lastLoad) {
        json.Key("loaded").Bool(false);
        json.EndObject();
        return;
    }
    const bool ownTable = data.lastLoad->tableIsItsOwn;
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
    json.Key("check");
    WriteClaimCheck(json, check);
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

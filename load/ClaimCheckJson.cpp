#include "load/ClaimCheckJson.h"

#include "load/DisplayText.h"

namespace torvix {
namespace {

void WriteFigure(JsonWriter& json, std::string_view name, const ClaimedFigure& figure) {
    json.Key(name).BeginObject();
    json.Key("claimed").String(figure.claimed);
    json.Key("computed").Integer(figure.computed);
    json.Key("differs").Bool(figure.differs);
    json.EndObject();
}

} // namespace

void WriteClaimCheck(JsonWriter& json, const ClaimCheck& check) {
    json.BeginObject();
    json.Key("station").String(check.station);
    json.Key("stationValid").Bool(check.stationValid);
    WriteFigure(json, "qsos", check.qsos);
    WriteFigure(json, "squares", check.squares);
    WriteFigure(json, "points", check.points);

    json.Key("bestDx").BeginObject();
    json.Key("claimed").BeginObject();
    json.Key("call").String(check.claimedDxCall);
    json.Key("locator").String(check.claimedDxLocator);
    json.Key("km").String(check.claimedDxKm);
    json.EndObject();
    json.Key("computed");
    if (check.farthest) {
        json.BeginObject();
        json.Key("call").String(check.farthest->call);
        json.Key("locator").String(check.farthest->locator);
        json.Key("km").Number(check.farthest->km);
        json.Key("points").Integer(check.farthest->points);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("differs").Bool(check.dxDiffers);
    json.EndObject();

    json.Key("lines").BeginArray();
    for (const CheckedLine& line : check.lines) {
        const QsoRecord r = check.table->Record(line.index);
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(r.lineNumber));
        json.Key("call").DisplayString(r.call());
        json.Key("locator").DisplayString(r.locator());
        json.Key("problems").BeginArray();
        if (line.badLocator) {
            json.String("locator");
        }
        if (line.badPoints) {
            json.String("points");
        }
        json.EndArray();
        json.Key("claimedPoints").DisplayString(r.points());
        json.Key("computedPoints").Integer(line.computedPoints);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

} // namespace torvix

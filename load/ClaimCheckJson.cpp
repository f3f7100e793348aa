/*
 * Turns a finished claims check into one JSON object, written in a single pass. The station, the
 * three figures and the best DX come from texts and numbers already held in the check. The lines
 * to look at hold only an index, so their call, locator and claimed points are read back from the
 * QSO table, which must still hold the records that were checked.
 */
#include "load/ClaimCheckJson.h"

#include "util/DisplayText.h"

namespace torvix {
namespace {

// A figure that could not be computed, such as the points without a valid station locator, gives
// null here, and its `differs` is then true.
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
    // The key is written before the choice, so each branch must write exactly one value after it.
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
    json.Items(check.lines.size(), [&check](JsonWriter& out, std::size_t i) {
        const CheckedLine& line = check.lines[i];
        const QsoRecord r = check.table->Record(line.index);
        out.BeginObject();
        out.Key("line").Integer(static_cast<std::int64_t>(r.lineNumber));
        out.Key("call").DisplayString(r.call());
        out.Key("locator").DisplayString(r.locator());
        // Points are compared only when the locator is valid, so a line names one problem or the
        // other. With a bad locator, `computedPoints` is null.
        out.Key("problems").BeginArray();
        if (line.badLocator) {
            out.String("locator");
        }
        if (line.badPoints) {
            out.String("points");
        }
        out.EndArray();
        out.Key("claimedPoints").DisplayString(r.points());
        out.Key("computedPoints").Integer(line.computedPoints);
        out.EndObject();
    });
    json.EndArray();
    json.EndObject();
}

} // namespace torvix

#include "load/MapPage.h"

#include "load/ClaimCheck.h"
#include "load/DisplayText.h"
#include "load/Json.h"
#include "stats/GeneralFormat.h"
#include "stats/Maidenhead.h"

namespace torvix {
namespace {

// A square name the grid has: field letters A to R, then two digits.
bool IsSquareName(std::string_view s) {
    const auto field = [](char c) { return (c >= 'A' && c <= 'R') || (c >= 'a' && c <= 'r'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return s.size() >= 4 && field(s[0]) && field(s[1]) && digit(s[2]) && digit(s[3]);
}

void AppendPosition(std::string& out, const std::optional<LatLon>& where) {
    out.append(",\"lat\":");
    AppendJsonNumber(out, where ? std::optional<double>(where->lat) : std::nullopt);
    out.append(",\"lon\":");
    AppendJsonNumber(out, where ? std::optional<double>(where->lon) : std::nullopt);
}

} // namespace

std::string MapPageJson(const ProgramData& data) {
    if (!data.loaded) {
        return "{\"loaded\":false}";
    }
    std::string out = "{\"loaded\":true,\"file\":";
    AppendJsonString(out, data.path);
    out.append(",\"call\":");
    AppendJsonString(out, DisplayText(data.header.call.view()));
    const std::optional<LatLon> station = LocatorCentre(data.header.ownLocator.view());
    out.append(",\"station\":{\"locator\":");
    AppendJsonString(out, DisplayText(data.header.ownLocator.view()));
    AppendPosition(out, station);
    out.push_back('}');

    out.append(",\"squares\":[");
    if (data.qsosShown) {
        const LocatorStatistics& stats = data.locators.Result();
        bool first = true;
        for (const SquareTally& square : stats.squares) {
            const std::string_view lowest = stats.locators[square.first];
            if (!IsSquareName(lowest)) {
                continue;
            }
            out.append(first ? "{\"name\":" : ",{\"name\":");
            first = false;
            std::string name(lowest.substr(0, 4));
            for (char& c : name) {
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            }
            AppendJsonString(out, name);
            out.append(",\"count\":").append(FormatGeneral(square.mergedLength, 6, "."));
            out.append(",\"locators\":[");
            for (std::size_t k = 0; k < square.count; ++k) {
                if (k > 0) {
                    out.push_back(',');
                }
                AppendJsonString(out, DisplayText(stats.locators[square.first + k]));
            }
            out.append("]}");
        }
    }
    out.push_back(']');

    const ClaimCheck check = CheckClaims(data);
    out.append(",\"qsos\":[");
    std::optional<std::size_t> farthest;
    double farthestKm = -1;
    std::size_t shown = 0;
    const QsoTable& table = data.qsos;
    const std::size_t lines = LoadedQsoLines(data);
    QsoTable::RecordCursor records = table.Records();
    for (std::size_t k = 0; k < lines; ++k) {
        const QsoRecord r = records.Next();
        const std::optional<LatLon> where = LocatorCentre(r.locator);
        if (!where) {
            continue;
        }
        const bool duplicate = IsDuplicateFlag(r.duplicate);
        std::optional<double> km;
        std::optional<std::int64_t> points;
        if (station) {
            km = DistanceKm(*station, *where);
            points = QsoPoints(*km);
            if (!duplicate && *km > farthestKm) {
                farthestKm = *km;
                farthest = shown;
            }
        }
        out.append(shown > 0 ? ",{\"line\":" : "{\"line\":");
        out.append(std::to_string(table.FirstQsoLineNumber() + k));
        out.append(",\"call\":");
        AppendJsonString(out, DisplayText(r.call));
        out.append(",\"locator\":");
        AppendJsonString(out, DisplayText(r.locator));
        AppendPosition(out, where);
        out.append(",\"km\":");
        AppendJsonNumber(out, km);
        out.append(",\"points\":");
        AppendJsonInteger(out, points);
        out.append(duplicate ? ",\"duplicate\":true}" : ",\"duplicate\":false}");
        ++shown;
    }
    out.append("],\"farthest\":");
    AppendJsonInteger(out, farthest
                               ? std::optional<std::int64_t>(static_cast<std::int64_t>(*farthest))
                               : std::nullopt);
    out.append(",\"check\":");
    AppendClaimCheckJson(out, check);
    out.push_back('}');
    return out;
}

} // namespace torvix

#include "cli/PanelOutput.h"

#include "load/DisplayText.h"
#include "load/Json.h"

namespace torvix {
namespace {

void AppendLines(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.append(line).push_back('\n');
    }
}

std::string Computed(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("non calculable");
}

void AppendFigureText(std::string& out, const char* name, const ClaimedFigure& figure) {
    out.append(name).append(" : ").append(figure.claimed).append(" / ");
    out.append(Computed(figure.computed));
    out.append(figure.differs ? " (écart)\n" : "\n");
}

} // namespace

void AppendCheckText(std::string& out, const ClaimCheck& check) {
    out.append("=== Contrôle (déclaré / calculé) ===\n");
    out.append("Station : ").append(check.station);
    out.append(check.stationValid ? "\n" : " (locator invalide)\n");
    AppendFigureText(out, "QSO", check.qsos);
    AppendFigureText(out, "Carrés", check.squares);
    AppendFigureText(out, "Points", check.points);
    out.append("Meilleur DX : ").append(check.claimedDxCall).append(" ");
    out.append(check.claimedDxLocator).append(" ").append(check.claimedDxKm).append(" km / ");
    if (check.farthest) {
        out.append(check.farthest->call).append(" ").append(check.farthest->locator).append(" ");
        out.append(std::to_string(static_cast<std::int64_t>(check.farthest->km))).append(" km");
    } else {
        out.append("non calculable");
    }
    out.append(check.dxDiffers ? " (écart)\n" : "\n");
    for (const CheckedLine& line : check.lines) {
        out.append("Ligne ").append(std::to_string(line.line)).append(" : ");
        AppendDisplayText(out, line.call);
        out.push_back(' ');
        AppendDisplayText(out, line.locator);
        out.append(" : ");
        if (line.badLocator) {
            out.append("locator invalide\n");
        } else {
            out.append("points ");
            AppendDisplayText(out, line.claimedPoints);
            out.append(" déclarés, ");
            out.append(Computed(line.computedPoints)).append(" calculés\n");
        }
    }
}

void AppendPanelsText(std::string& out, const PanelLines& panels) {
    out.append("=== Résumé ===\n");
    AppendLines(out, panels.info);
    out.append("=== LOCATORS ===\n");
    AppendLines(out, panels.locators);
    out.append("=== WWL ===\n");
    AppendLines(out, panels.squares);
}

void AppendPanelsJson(std::string& out, const LoadResult& result, const ClaimCheck& check) {
    out.append("{\"info\":");
    AppendJsonStrings(out, result.panels.info);
    out.append(",\"locators\":");
    AppendJsonStrings(out, result.panels.locators);
    out.append(",\"squares\":");
    AppendJsonStrings(out, result.panels.squares);
    out.append(",\"error\":");
    if (result.error) {
        out.append("{\"kind\":");
        AppendJsonString(out, LoadErrorKindName(result.error->kind));
        out.append(",\"message\":");
        AppendJsonString(out, result.error->message);
        out.push_back('}');
    } else {
        out.append("null");
    }
    out.append(",\"check\":");
    AppendClaimCheckJson(out, check);
    out.append("}\n");
}

} // namespace torvix

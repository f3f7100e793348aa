/*
 * Turns the result of one load into output, either as headed French text or as one JSON object on
 * a single line. The text comes in two halves that the caller writes in turn: the ready-made panel
 * lines are copied as they stand, while the claims check is laid out here from its figures. The
 * JSON form carries both halves and the load error, if there is one. Nothing is recomputed:
 * whether a claim differs is read from the check's own flags.
 */
#include "cli/PanelOutput.h"

#include "load/ClaimCheckJson.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Gives the buffer a chance to empty itself after each line, so a long panel need not be held
// whole.
void WriteLines(OutputBuffer& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.Text().append(line).push_back('\n');
        out.FlushIfFull();
    }
}

// A figure that could not be computed is spelled out, so that it is not mistaken for a zero.
std::string Computed(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("non calculable");
}

// A claim of 52 against 50 computed, with differs set, gives "QSO : 52 / 50 (écart)". The claim is
// written as the check holds it, and the flag alone decides the mark.
void WriteFigureText(std::string& out, const char* name, const ClaimedFigure& figure) {
    out.append(name).append(" : ").append(figure.claimed).append(" / ");
    out.append(Computed(figure.computed));
    out.append(figure.differs ? " (écart)\n" : "\n");
}

} // namespace

void WriteCheckText(OutputBuffer& buffer, const ClaimCheck& check) {
    // This reference is used across the flushes below, so the buffer must keep the same string
    // object when it empties itself.
    std::string& out = buffer.Text();
    out.append("=== Contrôle (déclaré / calculé) ===\n");
    out.append("Station : ").append(check.station);
    out.append(check.stationValid ? "\n" : " (locator invalide)\n");
    WriteFigureText(out, "QSO", check.qsos);
    WriteFigureText(out, "Carrés", check.squares);
    WriteFigureText(out, "Points", check.points);
    out.append("Meilleur DX : ").append(check.claimedDxCall).append(" ");
    out.append(check.claimedDxLocator).append(" ").append(check.claimedDxKm).append(" km / ");
    if (check.farthest) {
        out.append(check.farthest->call).append(" ").append(check.farthest->locator).append(" ");
        // The cast drops decimals instead of rounding: 512.9 km would be shown as 512.
        out.append(std::to_string(static_cast<std::int64_t>(check.farthest->km))).append(" km");
    } else {
        out.append("non calculable");
    }
    out.append(check.dxDiffers ? " (écart)\n" : "\n");
    for (const CheckedLine& line : check.lines) {
        // The index is a row of the QSO table, whereas the number shown to the user is the
        // record's own lineNumber.
        const QsoRecord r = check.table->Record(line.index);
        out.append("Ligne ").append(std::to_string(r.lineNumber)).append(" : ");
        AppendDisplayText(out, r.call(), check.codePage);
        out.push_back(' ');
        AppendDisplayText(out, r.locator(), check.codePage);
        out.append(" : ");
        // A bad locator is the only thing said of its line, since points computed from it would
        // mean nothing.
        if (line.badLocator) {
            out.append("locator invalide\n");
        } else {
            out.append("points ");
            AppendDisplayText(out, r.points(), check.codePage);
            out.append(" déclarés, ");
            out.append(Computed(line.computedPoints)).append(" calculés\n");
        }
        buffer.FlushIfFull();
    }
}

void WritePanelsText(OutputBuffer& out, const PanelLines& panels) {
    out.Append("=== Résumé ===\n");
    WriteLines(out, panels.info);
    out.Append("=== LOCATORS ===\n");
    WriteLines(out, panels.locators);
    out.Append("=== WWL ===\n");
    WriteLines(out, panels.squares);
}

void WritePanelsJson(OutputBuffer& out, const LoadResult& result, const ClaimCheck& check) {
    JsonWriter json(out);
    // Set before any string is written, so that the log's text is converted from its own code
    // page.
    json.SetCodePage(check.codePage);
    json.BeginObject();
    json.Key("info").Strings(result.panels.info);
    json.Key("locators").Strings(result.panels.locators);
    json.Key("squares").Strings(result.panels.squares);
    // The key is present in both cases, null meaning no error, so a reader need not test for its
    // absence.
    json.Key("error");
    if (result.error) {
        json.BeginObject();
        json.Key("kind").String(LoadErrorKindName(result.error->kind));
        json.Key("message").String(result.error->message);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("check");
    WriteClaimCheck(json, check);
    json.EndObject();
    out.Append("\n");
}

} // namespace torvix

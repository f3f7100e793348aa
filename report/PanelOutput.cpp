// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PanelOutput.h"

#include "check/ClaimsOutput.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Writes the panels and the log check of one load into an output buffer, as text under headings or
// as one JSON object ended by a newline. Panel lines in the text form go through a helper that
// offers the buffer a flush after each one, so a long panel need not pile up in memory. Both forms
// take data.checked as the sign that there is a check to write, and the code page comes from
// data.lastLoad.
void WriteLines(OutputBuffer& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.Text().append(line).push_back('\n');
        out.FlushIfFull();
    }
}

} // namespace

void WriteCheckText(OutputBuffer& buffer, const ProgramData& data) {
    std::string& out = buffer.Text();
    out.append("=== Contrôle ===\n");
    // Returning here also keeps data.lastLoad from being read when there is no check.
    if (!data.checked) {
        out.append("Non contrôlé : le fichier n'a pas pu être lu.\n");
        return;
    }
    const CheckedLog& log = *data.checked;
    WriteClaimsText(out, log, data.lastLoad->codePage.page);
    out.append("Bilan : ").append(std::to_string(log.errors)).append(" erreur(s), ");
    out.append(std::to_string(log.warnings)).append(" avertissement(s), ");
    out.append(std::to_string(log.notes)).append(" note(s)\n");
}

void WritePanelsText(OutputBuffer& out, const PanelLines& panels) {
    out.Append("=== Résumé ===\n");
    WriteLines(out, panels.info);
    out.Append("=== LOCATORS ===\n");
    WriteLines(out, panels.locators);
    out.Append("=== WWL ===\n");
    WriteLines(out, panels.squares);
}

void WritePanelsJson(OutputBuffer& out, const LoadResult& result, const ProgramData& data) {
    JsonWriter json(out);
    // Read whether or not there is a check, so data.lastLoad must be set even when data.checked is
    // empty.
    const CodePage page = data.lastLoad->codePage.page;
    json.SetCodePage(page);
    json.BeginObject();
    json.Key("info").Strings(result.panels.info);
    json.Key("locators").Strings(result.panels.locators);
    json.Key("squares").Strings(result.panels.squares);
    // An absent error or check is written as null rather than left out, so the object has the same
    // five keys for every load.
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
    if (data.checked) {
        const CheckedLog& log = *data.checked;
        json.BeginObject();
        WriteClaimsJson(json, log, page);
        json.Key("errors").Integer(static_cast<std::int64_t>(log.errors));
        json.Key("warnings").Integer(static_cast<std::int64_t>(log.warnings));
        json.Key("notes").Integer(static_cast<std::int64_t>(log.notes));
        json.EndObject();
    } else {
        json.Null();
    }
    json.EndObject();
    out.Append("\n");
}

} // namespace torvix

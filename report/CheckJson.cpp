// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/CheckJson.h"

#include "check/ClaimsOutput.h"
#include "check/ReportOutput.h"
#include "util/Ascii.h"
#include "util/DisplayText.h"
#include "util/JsonWriter.h"

namespace torvix {
namespace {

// Writes the JSON result of one input, either a failure or a full report. WriteCheckJson deals
// with a failure first, through WriteFailureJson; otherwise it writes the encoding, header and
// counts itself and leaves claims and report to their own writers. The decision's code page is
// used to show the log's fields and is passed on to those writers, so that one log is read the
// same way throughout.
std::string_view SourceName(CodePageSource source) {
    switch (source) {
    case CodePageSource::Given:
        return "given";
    case CodePageSource::Utf8:
        return "utf-8";
    case CodePageSource::Detected:
        return "detected";
    case CodePageSource::Call:
        return "call";
    case CodePageSource::Locale:
        return "locale";
    }
    return "utf-8";
}

// An empty value becomes null instead of an empty string, so the key is present either way.
void WriteOptionalString(JsonWriter& json, std::string_view key, std::string_view value,
                         CodePage page) {
    json.Key(key);
    if (value.empty()) {
        json.Null();
    } else {
        json.String(DisplayText(value, page));
    }
}

} // namespace

void WriteFailureJson(OutputBuffer& out, const std::string& file, const InputFailure& failure) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file").String(DisplayText(file));
    json.Key("error").BeginObject();
    json.Key("kind").String(failure.kind);
    json.Key("message").String(failure.message);
    json.EndObject();
    json.EndObject();
    out.Append("\n");
}

void WriteCheckJson(OutputBuffer& out, const std::string& file, const CheckedLog* log,
                    const CodePageDecision* decision, const InputFailure* failure) {
    // Past this block, log and decision are dereferenced without a test: when failure is null,
    // both must be given.
    if (failure != nullptr) {
        WriteFailureJson(out, file, *failure);
        return;
    }
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file").String(DisplayText(file));
    json.Key("error").Null();
    const CodePage page = decision->page;
    json.Key("encoding").BeginObject();
    json.Key("name").String(CodePageName(page));
    json.Key("source").String(SourceName(decision->source));
    json.EndObject();
    WriteOptionalString(json, "call", log->call, page);
    WriteOptionalString(json, "locator", log->locator, page);
    WriteOptionalString(json, "band", log->band, page);
    WriteOptionalString(json, "section", log->section, page);
    if (!log->rules.empty()) {
        json.Key("rules").String(log->rules); // only when the log was judged by a contest's rules
    }
    // Every key of the header as read; a repeated key keeps its first value, as readers do.
    json.Key("header").BeginObject();
    const auto& header = log->layout.header;
    for (std::size_t i = 0; i < header.size(); ++i) {
        bool repeated = false;
        // Looks back through the earlier keys without regard to case, so after "PCall" a later
        // "PCALL" is skipped and the object does not hold both.
        for (std::size_t j = 0; j < i && !repeated; ++j) {
            repeated = EqualsIgnoringCase(header[j].key, header[i].key);
        }
        if (!repeated) {
            json.Key(DisplayText(header[i].key, page)).String(DisplayText(header[i].value, page));
        }
    }
    json.EndObject();
    json.Key("qsoLines").Integer(static_cast<std::int64_t>(log->qsoLines));
    json.Key("declaredQsoLines").Integer(log->layout.declared);
    WriteClaimsJson(json, *log, page);
    json.Key("report");
    WriteReportJson(json, *log, page);
    json.EndObject();
    // The line end closes the document, so several can follow one another in the same buffer.
    out.Append("\n");
}

std::optional<InputFailure> NotEdiFailure(const CheckedLog& log) {
    if (log.layout.identifier == IdentifierKind::Missing && log.layout.sectionLine.line == 0) {
        return InputFailure{"not-edi",
                            "pas un journal EDI (ni ligne [REG1TEST;1] ni section [QSORecords;N])"};
    }
    return std::nullopt;
}

} // namespace torvix

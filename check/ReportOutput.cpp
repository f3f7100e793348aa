// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/ReportOutput.h"

#include <algorithm>
#include <array>
#include <vector>

#include "check/MessageTemplate.h"
#include "util/DisplayText.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

// Field numbers count from 1, so 1 gives "date" and 15 gives "doublon". Any other number, 0
// included, gives an empty view, which adds nothing when appended. The views point at static
// literals and outlive the call.
std::string_view QsoFieldLabel(std::size_t k) {
    static constexpr std::array<std::string_view, 15> kLabels = {
        "date",          "heure",          "indicatif",     "mode",         "report envoyé",
        "numéro envoyé", "report reçu",    "numéro reçu",   "échange reçu", "locator reçu",
        "points",        "nouvel échange", "nouveau carré", "nouveau pays", "doublon"};
    return k >= 1 && k <= kLabels.size() ? kLabels[k - 1] : std::string_view{};
}

void AppendNumber(std::string& out, std::int64_t n) {
    out.append(std::to_string(n));
}

// What fields 12, 13 and 14 mark.
std::string_view FlagMeaning(std::size_t k) {
    // Any number but 12 and 13 falls through to the wording of 14, so the caller's field has to be
    // one of the three for the text to be right.
    return k == 12   ? "les nouveaux échanges"
           : k == 13 ? "les nouveaux carrés"
                     : "les nouveaux pays";
}

// The farthest QSO's values: the rule that names them is found only when the log has one.
void AppendFarthest(std::string& out, Value value, const CheckedLog& log, CodePage page) {
    // The cases below dereference the optional value, so they rely on this return; without a
    // farthest QSO the placeholder simply vanishes from the message.
    if (!log.farthest) {
        return;
    }
    switch (value) {
    case Value::FarthestCall:
        out.append(DisplayText(log.farthest->call, page));
        break;
    case Value::FarthestLocator:
        out.append(DisplayText(log.farthest->locator, page));
        break;
    // Stands for FarthestLine, the one value left in kNamedValues with this source; a new Farthest
    // value needs its own case or it would print the line number.
    default:
        AppendNumber(out, static_cast<std::int64_t>(log.farthest->line));
        break;
    }
}

void AppendFieldValue(std::string& out, Value value, std::size_t field) {
    switch (value) {
    case Value::Field:
        AppendNumber(out, static_cast<std::int64_t>(field));
        break;
    case Value::FieldLabel:
        out.append(QsoFieldLabel(field));
        break;
    case Value::AllowedFlag:
        out.append(field == 15 ? "D" : "N");
        break;
    // Stands for FlagMeaning, the only other value whose source is Field.
    default:
        out.append(FlagMeaning(field));
        break;
    }
}

// One named value of a finding, as its message shows it.
void AppendValue(std::string& out, const NamedValue& v, const Finding& f, const CheckedLog& log,
                 CodePage page) {
    // The source alone settles what to write for a finding's own slots, since IsValidTemplate lets
    // a template name one value of each. Field and Farthest offer several values at once, so only
    // those two pass `v.value` on.
    switch (v.source) {
    case ValueSource::Text:
        out.append(DisplayText(log.TextOf(f), page));
        break;
    case ValueSource::Number:
        AppendNumber(out, log.NumberOf(f));
        break;
    case ValueSource::OtherNumber:
        AppendNumber(out, log.OtherNumberOf(f));
        break;
    case ValueSource::Key:
        out.append(DisplayText(log.KeyOf(f), page));
        break;
    case ValueSource::Detail:
        out.append(log.DetailOf(f));
        break;
    case ValueSource::Field:
        AppendFieldValue(out, v.value, f.field);
        break;
    case ValueSource::Farthest:
        AppendFarthest(out, v.value, log, page);
        break;
    }
}

} // namespace

std::string_view LevelLabel(Level level) {
    switch (level) {
    case Level::Error:
        return "erreur";
    case Level::Warning:
        return "avertissement";
    case Level::Note:
        return "note";
    }
    // Reached only by a value outside the enumerators; it keeps a return on every path.
    return "note";
}

namespace {

// A message template cut into its pieces: a literal text, or a named value when `value` is set.
struct MessagePiece {
    // A view into the template it was cut from, not a copy, so that text must outlive the piece.
    std::string_view literal;
    const NamedValue* value = nullptr;
};

// Every row's two templates cut once, by rule and form: a report of a million findings would
// otherwise read its templates a million times.
const std::vector<MessagePiece>& PiecesOf(const Finding& f) {
    // A local static is initialised once even when several threads arrive together, which matters
    // because report lines are formatted side by side. Afterwards the table is only read.
    static const std::vector<std::array<std::vector<MessagePiece>, 2>> kPieces = [] {
        // Indexed by the rule's numeric value, not by row position: rows may stand in any order,
        // but each rule's value must stay below the number of rows.
        std::vector<std::array<std::vector<MessagePiece>, 2>> pieces(RuleTable().size());
        for (const RuleInfo& row : RuleTable()) {
            for (std::size_t form = 0; form < 2; ++form) {
                std::vector<MessagePiece>& out = pieces[static_cast<std::size_t>(row.rule)][form];
                // "a {key} b" becomes three pieces: the literal "a ", the entry for key, and the
                // literal " b".
                ForEachPiece(
                    form == 1 ? row.otherMessage : row.message,
                    [&out](std::string_view literal) { out.push_back({literal}); },
                    [&out](const NamedValue& v) {
                        // The address stays good because ForEachPiece hands out references to
                        // elements of kNamedValues, not to temporaries.
                        out.push_back({{}, &v});
                    });
            }
        }
        return pieces;
    }();
    return kPieces[static_cast<std::size_t>(f.rule)][f.otherForm ? 1 : 0];
}

} // namespace

std::string FindingMessage(const Finding& f, const CheckedLog& log, CodePage page) {
    std::string out;
    for (const MessagePiece& piece : PiecesOf(f)) {
        if (piece.value == nullptr) {
            out.append(piece.literal);
        } else {
            AppendValue(out, *piece.value, f, log, page);
        }
    }
    return out;
}

void WriteFindingJson(JsonWriter& out, const Finding& f, const CheckedLog& log, CodePage page) {
    out.BeginObject();
    out.Key("level").String(LevelName(f.level()));
    out.Key("code").String(InfoOf(f.rule).code);
    out.Key("line").Integer(f.line == 0 ? std::nullopt : std::optional<std::int64_t>(f.line));
    out.Key("field");
    // A header key takes precedence over a QSO field number; AppendFindingText keeps the same
    // order.
    if (!log.KeyOf(f).empty()) {
        out.String(DisplayText(log.KeyOf(f), page));
    } else if (f.field != 0) {
        out.String(QsoFieldName(f.field));
    } else {
        out.Null();
    }
    out.Key("message").String(FindingMessage(f, log, page));
    out.EndObject();
}

void WriteReportJson(JsonWriter& json, const CheckedLog& log, CodePage page) {
    json.BeginObject();
    json.Key("errors").Integer(static_cast<std::int64_t>(log.errors));
    json.Key("warnings").Integer(static_cast<std::int64_t>(log.warnings));
    json.Key("notes").Integer(static_cast<std::int64_t>(log.notes));
    json.Key("findings").BeginArray();
    // A log of a million faults has a million findings: Items formats them side by side.
    json.Items(log.findings.size(), [&log, page](JsonWriter& out, std::size_t i) {
        // Each item goes to the writer handed in, not to `json`, because items are formatted
        // concurrently.
        WriteFindingJson(out, log.findings[i], log, page);
    });
    json.EndArray();
    json.EndObject();
}

namespace {

void AppendFindingText(std::string& out, const Finding& f, const CheckedLog& log, CodePage page) {
    out.append(LevelLabel(f.level()));
    if (f.line != 0) {
        out.append(" ligne ").append(std::to_string(f.line));
    }
    if (!log.KeyOf(f).empty()) {
        out.append(f.line != 0 ? ", " : " ").append(DisplayText(log.KeyOf(f), page));
    } else if (f.field != 0) {
        out.append(f.line != 0 ? ", champ " : " champ ").append(std::to_string(f.field));
        out.append(" (").append(QsoFieldLabel(f.field)).append(")");
    }
    out.append(" [").append(InfoOf(f.rule).code).append("] : ");
    out.append(FindingMessage(f, log, page)).push_back('\n');
}

} // namespace

void WriteReportText(OutputBuffer& buffer, const CheckedLog& log, CodePage page) {
    // In blocks, each block's lines formatted side by side and then written in order.
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    // Kept across blocks so that the strings' storage can be reused.
    std::vector<std::string> parts;
    for (std::size_t block = 0; block < log.findings.size(); block += kBlock) {
        // For 70000 findings the blocks start at 0, 32768 and 65536, and the last holds 4464.
        const std::size_t size = std::min(kBlock, log.findings.size() - block);
        // One string per stretch lets each worker append without a lock. Shrinking for a smaller
        // last block also drops strings that still hold the previous block's text.
        parts.resize(StretchCount(size, 2048));
        ForEachStretch(size, parts.size(), [&](std::size_t i, std::size_t from, std::size_t to) {
            parts[i].clear();
            for (std::size_t k = from; k < to; ++k) {
                // `k` counts from the start of the block, so the block's offset is added to reach
                // the finding.
                AppendFindingText(parts[i], log.findings[block + k], log, page);
            }
        });
        // Stretches follow the order of the findings, so writing the parts by index restores the
        // report's order whichever worker finished first.
        for (const std::string& part : parts) {
            buffer.Append(part);
        }
    }
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of an adjudicated contest: the JSON document, the French text report, the CSV
// results table and each station's UBN report, all written from the computed result.
#include "contest/ContestReport.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "check/FieldReading.h"
#include "util/Ascii.h"
#include "util/CsvField.h"
#include "util/DisplayText.h"
#include "util/NumberText.h"
#include "util/Parallel.h"

namespace torvix {
namespace {

using VerdictCounts = std::array<std::size_t, kVerdictCount>;

VerdictCounts CountsOf(const StationResult& station) {
    VerdictCounts counts{};
    for (const AdjudicatedQso& q : station.qsos) {
        ++counts[static_cast<std::size_t>(q.verdict)];
    }
    return counts;
}

TrimmedQso FieldsOf(const ContestLog& log, std::size_t qso) {
    return TrimQsoLine(log.QsoText(qso));
}

std::size_t LineOf(const ContestLog& log, std::size_t qso) {
    return log.QsoLine(qso);
}

// Text of a log as every output shows it: in its file's code page, with the characters that
// could hide, reorder or break a line (controls, direction marks) as visible escapes.
std::string Decoded(const ContestLog& log, std::string_view bytes) {
    return DisplayText(bytes, log.codePage);
}

// The log's own texts that reach a report (its call, section, file name) shown the same way.
std::string CallOf(const ContestLog& log) {
    return Decoded(log, log.call);
}
std::string SectionOf(const ContestLog& log) {
    return Decoded(log, log.section);
}
std::string Shown(std::string_view path) {
    return DisplayText(path);
}

// "18/01/2026" for a group's date "20260118", as the other lines write dates; any other text as
// it is.
std::string DateText(std::string_view date) {
    if (date.size() != 8 || !std::all_of(date.begin(), date.end(), IsDigit)) {
        return std::string(date);
    }
    return std::string(date.substr(6, 2)) + "/" + std::string(date.substr(4, 2)) + "/" +
           std::string(date.substr(0, 4));
}

// "1 journal", "2 journaux": a count and its noun, singular for 0 and 1 as French has it.
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count > 1 ? plural : singular);
}

// "90,25" for 90.25 with a comma as separator, "90.25" with a point.
std::string Decimal(double value, std::string_view separator) {
    return FixedText(value, 2, separator);
}

constexpr std::string_view kNbsp = "\u00a0";

std::string Quoted(std::string_view text) {
    return std::string("«") + std::string(kNbsp) + std::string(text) + std::string(kNbsp) + "»";
}

std::string_view StatusOf(InputNote::Kind kind) {
    switch (kind) {
    case InputNote::Kind::Unreadable:
        return "unreadable";
    case InputNote::Kind::NotEdi:
        return "not-edi";
    case InputNote::Kind::NoBand:
        return "no-band";
    case InputNote::Kind::Loop:
        return "loop";
    case InputNote::Kind::Replaced:
        return "replaced";
    case InputNote::Kind::SameContent:
        return "same-content";
    }
    return "unreadable";
}

void WriteOther(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                const AdjudicatedQso& q) {
    const std::optional<QsoRef> ref = result.OtherOf(q);
    if (!ref) {
        json.Null();
        return;
    }
    const ContestLog& other = input.logs[ref->log];
    const TrimmedQso f = FieldsOf(other, ref->qso);
    json.SetCodePage(other.codePage);
    json.BeginObject();
    json.Key("file").DisplayString(other.path);
    json.Key("line").Integer(static_cast<std::int64_t>(LineOf(other, ref->qso)));
    json.Key("time").String(QsoTimeText(other, ref->qso));
    json.Key("call").DisplayString(f.Field(3));
    json.Key("locator").DisplayString(f.Field(10));
    json.Key("sentRst").DisplayString(f.Field(5));
    json.Key("sentSerial").DisplayString(f.Field(6));
    json.Key("receivedRst").DisplayString(f.Field(7));
    json.Key("receivedSerial").DisplayString(f.Field(8));
    json.EndObject();
}

void WriteCounts(JsonWriter& json, const VerdictCounts& counts) {
    for (std::size_t v = 0; v < kVerdictCount; ++v) {
        json.Key(kVerdicts[v].code).Integer(static_cast<std::int64_t>(counts[v]));
    }
}

void WriteStatistics(JsonWriter& json, const ContestStatistics& s) {
    json.Key("logs").Integer(static_cast<std::int64_t>(s.logs));
    json.Key("checklogs").Integer(static_cast<std::int64_t>(s.checklogs));
    json.Key("qsos").Integer(static_cast<std::int64_t>(s.qsos));
    WriteCounts(json, s.verdicts);
}

void WriteResultRow(JsonWriter& json, const ContestInput& input, const StationResult& s) {
    const ContestLog& log = input.logs[s.log];
    json.BeginObject();
    if (log.checklog) {
        json.Key("position").Null();
    } else {
        json.Key("position").Integer(static_cast<std::int64_t>(s.position));
    }
    json.Key("call").String(CallOf(log));
    json.Key("section").String(SectionOf(log));
    json.Key("file").DisplayString(log.path);
    json.Key("claimedQsos").Integer(s.claimedQsos);
    json.Key("claimedScore").Integer(s.claimedScore);
    json.Key("checkedQsos").Integer(s.checkedQsos);
    json.Key("checkedScore").Integer(s.checkedScore);
    json.Key("multipliers").Integer(s.multipliers);
    json.Key("lostPercent").Number(s.lostPercent);
    json.Key("checklog").Bool(log.checklog);
    json.EndObject();
}

// A text padded with spaces to `width` characters (UTF-8 counted by code points).
std::string Padded(std::string_view text, std::size_t width) {
    return PadRight(text, width);
}

std::string RightAligned(std::string_view text, std::size_t width) {
    return PadLeft(text, width);
}

} // namespace

std::string QsoTimeText(const ContestLog& log, std::size_t qso) {
    const TrimmedQso f = FieldsOf(log, qso);
    std::string out;
    if (f.Field(1).size() == 6 && log.date.size() >= 2) {
        out = log.date.substr(0, 2);
    }
    out += f.Field(1);
    out += ' ';
    out += f.Field(2);
    return out;
}

void WriteVerdictsJson(JsonWriter& json) {
    json.BeginArray();
    for (const VerdictInfo& v : kVerdicts) {
        json.BeginObject();
        json.Key("code").String(v.code);
        json.Key("label").String(v.label);
        json.Key("countLabel").String(v.countLabel);
        json.EndObject();
    }
    json.EndArray();
}

void WriteStationJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station) {
    const StationResult& s = result.bands[band].stations[station];
    const ContestLog& log = input.logs[s.log];
    json.BeginObject();
    json.Key("call").String(CallOf(log));
    json.Key("file").DisplayString(log.path);
    json.Key("counts").BeginObject();
    WriteCounts(json, CountsOf(s));
    json.EndObject();
    json.Key("qsos").BeginArray();
    for (std::size_t k = 0; k < s.qsos.size(); ++k) {
        const AdjudicatedQso& q = s.qsos[k];
        if (!InfoOf(q.verdict).listed) {
            continue;
        }
        const TrimmedQso f = FieldsOf(log, k);
        json.SetCodePage(log.codePage);
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(LineOf(log, k)));
        json.Key("time").String(QsoTimeText(log, k));
        json.Key("call").DisplayString(f.Field(3));
        json.Key("locator").DisplayString(f.Field(10));
        json.Key("verdict").String(VerdictCode(q.verdict));
        json.Key("points").Integer(q.Points());
        json.Key("penalty").Integer(q.Penalty());
        json.Key("copied");
        const std::string_view copied = s.CopiedOf(k), expected = s.ExpectedOf(k);
        copied.empty() ? json.Null() : json.DisplayString(copied);
        json.Key("expected");
        expected.empty() ? json.Null() : json.DisplayString(expected);
        json.Key("other");
        WriteOther(json, input, result, q);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.SetCodePage(CodePage::Utf8);
}

void WriteContestJson(JsonWriter& json, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile,
                      std::string_view rulesSha256) {
    json.BeginObject();
    json.Key("rules").BeginObject();
    json.Key("name").String(rules.name);
    json.Key("file");
    rulesFile.empty() ? json.Null() : json.String(rulesFile);
    json.Key("sha256");
    rulesSha256.empty() ? json.Null() : json.String(rulesSha256);
    json.Key("toleranceMinutes").Integer(rules.toleranceMinutes);
    json.EndObject();

    // Every file read, in path order: the logs kept and the notes.
    struct InputRow {
        std::string_view path;
        const ContestLog* log = nullptr;
        const InputNote* note = nullptr;
    };
    std::vector<InputRow> rows;
    std::vector<bool> grouped(input.logs.size());
    for (const BandGroup& group : input.groups) {
        for (const std::size_t log : group.logs) {
            grouped[log] = true;
        }
    }
    for (std::size_t i = 0; i < input.logs.size(); ++i) {
        if (grouped[i]) { // a log left out of every group has its note
            rows.push_back({input.logs[i].path, &input.logs[i], nullptr});
        }
    }
    for (const InputNote& note : input.notes) {
        rows.push_back({note.path, nullptr, &note});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const InputRow& x, const InputRow& y) { return x.path < y.path; });
    json.Key("inputs").BeginArray();
    for (const InputRow& row : rows) {
        const ContestLog* log = row.log;
        if (row.note != nullptr && !row.note->kept.empty()) {
            for (const ContestLog& kept : input.logs) {
                if (kept.path == row.note->kept) {
                    log = &kept;
                }
            }
        }
        json.BeginObject();
        json.Key("file").DisplayString(row.path);
        const auto text = [&](const std::string& value) {
            log == nullptr || value.empty() ? json.Null() : json.String(value);
        };
        json.Key("call");
        text(log != nullptr ? CallOf(*log) : std::string());
        json.Key("band");
        text(log != nullptr ? log->band : std::string());
        json.Key("date");
        text(log != nullptr ? log->date : std::string());
        json.Key("status").String(row.note != nullptr ? StatusOf(row.note->kind)
                                  : row.log->checklog ? "checklog"
                                                      : "kept");
        json.Key("reason");
        row.note != nullptr && !row.note->reason.empty() ? json.String(Shown(row.note->reason))
                                                         : json.Null();
        json.Key("kept");
        row.note != nullptr && !row.note->kept.empty() ? json.String(Shown(row.note->kept))
                                                       : json.Null();
        json.EndObject();
    }
    json.EndArray();

    json.Key("bands").BeginArray();
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandResult& band = result.bands[b];
        const BandGroup& group = input.groups[band.group];
        const ContestStatistics& stats = result.perBand[b];
        json.BeginObject();
        json.Key("band").String(group.band);
        json.Key("date").String(group.date);
        json.Key("logs").Integer(static_cast<std::int64_t>(stats.logs));
        json.Key("checklogs").Integer(static_cast<std::int64_t>(stats.checklogs));
        json.Key("results").BeginArray();
        for (const StationResult& s : band.stations) {
            WriteResultRow(json, input, s);
        }
        json.EndArray();
        json.Key("stations").BeginArray();
        // A station per processor formatted side by side, then written in order: the same
        // bytes as one after the other, with only a block's text held at once.
        const std::size_t threads = StretchCount(band.stations.size(), 1);
        const std::size_t block = threads;
        std::vector<std::string> texts(block);
        for (std::size_t first = 0; first < band.stations.size(); first += block) {
            const std::size_t count = std::min(block, band.stations.size() - first);
            ForEachStretch(count, std::min(threads, count),
                           [&](std::size_t, std::size_t from, std::size_t to) {
                               for (std::size_t k = from; k < to; ++k) {
                                   texts[k].clear();
                                   OutputBuffer text(
                                       [&texts, k](std::string_view chunk) { texts[k] += chunk; });
                                   JsonWriter item(text);
                                   WriteStationJson(item, input, result, b, first + k);
                               }
                           });
            for (std::size_t k = 0; k < count; ++k) {
                json.Verbatim(texts[k]);
            }
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("statistics").BeginObject();
    WriteStatistics(json, result.statistics);
    json.Key("perBand").BeginArray();
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandGroup& group = input.groups[result.bands[b].group];
        json.BeginObject();
        json.Key("band").String(group.band);
        json.Key("date").String(group.date);
        WriteStatistics(json, result.perBand[b]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

void WriteStationText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      std::size_t band, std::size_t station, std::string_view decimalSeparator) {
    const StationResult& s = result.bands[band].stations[station];
    const ContestLog& log = input.logs[s.log];
    const BandGroup& group = input.groups[result.bands[band].group];
    out.Append("Rapport UBN de ").Append(CallOf(log)).Append(", ").Append(group.band).Append(", ");
    out.Append(DateText(group.date)).Append(" (").Append(Shown(log.path)).Append(")\n");
    const auto counts = CountsOf(s);
    out.Append("  QSO : ").Append(std::to_string(s.qsos.size()));
    for (std::size_t v = 0; v < kVerdictCount; ++v) {
        if (counts[v] != 0) {
            out.Append(", ").Append(kVerdicts[v].countLabel).Append(kNbsp).Append(": ");
            out.Append(std::to_string(counts[v]));
        }
    }
    out.Append("\n  Points contrôlés").Append(kNbsp).Append(": ");
    out.Append(std::to_string(s.checkedScore));
    if (s.claimedScore != 0) {
        out.Append(" (déclarés").Append(kNbsp).Append(": ").Append(std::to_string(s.claimedScore));
        out.Append(", perte").Append(kNbsp).Append(": ").Append(
            Decimal(s.lostPercent, decimalSeparator));
        out.Append(kNbsp).Append("%)");
    }
    out.Append("\n");
    if (s.clockOffsetMinutes) {
        const std::int32_t offset = *s.clockOffsetMinutes;
        out.Append("  Heure du journal").Append(kNbsp).Append(": horloge en ");
        out.Append(offset > 0 ? "avance" : "retard").Append(" de ");
        out.Append(std::to_string(offset > 0 ? offset : -offset));
        out.Append(" minutes sur celles des autres journaux, écart retiré avant le contrôle\n");
    }
    for (std::size_t k = 0; k < s.qsos.size(); ++k) {
        const AdjudicatedQso& q = s.qsos[k];
        // QSOs that count are left out; those with a call without a log are only counted.
        if (!InfoOf(q.verdict).detailed) {
            continue;
        }
        const TrimmedQso f = FieldsOf(log, k);
        out.Append("  ligne ").Append(std::to_string(LineOf(log, k))).Append(", ");
        out.Append(QsoTimeText(log, k)).Append(", ").Append(Decoded(log, f.Field(3)));
        out.Append(kNbsp).Append(": ").Append(InfoOf(q.verdict).label);
        const std::string_view copied = s.CopiedOf(k), expected = s.ExpectedOf(k);
        if (!copied.empty() || !expected.empty()) {
            out.Append(", copié ").Append(Quoted(Decoded(log, copied)));
            out.Append(", attendu ").Append(Quoted(Decoded(log, expected)));
        }
        if (q.Penalty() != 0) {
            out.Append(", pénalité ").Append(std::to_string(q.Penalty())).Append(" points");
        }
        out.Append("\n    ici").Append(kNbsp).Append(": ");
        out.Append(Decoded(log, log.QsoText(k)));
        out.Append("\n");
        if (const std::optional<QsoRef> ref = result.OtherOf(q)) {
            const ContestLog& other = input.logs[ref->log];
            const TrimmedQso g = FieldsOf(other, ref->qso);
            if (q.verdict == Verdict::Duplicate) {
                out.Append("    déjà contacté ligne ");
            } else {
                out.Append("    chez ")
                    .Append(CallOf(other))
                    .Append(" (")
                    .Append(Shown(other.path));
                out.Append(") ligne ");
            }
            out.Append(std::to_string(LineOf(other, ref->qso))).Append(kNbsp).Append(": ");
            out.Append(Decoded(other, other.QsoText(ref->qso)));
            out.Append("\n");
            if (q.verdict != Verdict::Duplicate) {
                out.Append("    valeurs").Append(kNbsp).Append(": ");
                out.Append(CallOf(log)).Append(" a reçu ").Append(Decoded(log, f.Field(7)));
                out.Append(" ").Append(Decoded(log, f.Field(8))).Append(" ");
                out.Append(Decoded(log, f.Field(10))).Append(", ").Append(CallOf(other));
                out.Append(" a envoyé ").Append(Decoded(other, g.Field(5))).Append(" ");
                out.Append(Decoded(other, g.Field(6))).Append(" ");
                out.Append(Decoded(other, other.checked.locator));
                out.Append(kNbsp).Append("; ").Append(CallOf(other)).Append(" a reçu ");
                out.Append(Decoded(other, g.Field(7))).Append(" ");
                out.Append(Decoded(other, g.Field(8))).Append(", ").Append(CallOf(log));
                out.Append(" a envoyé ").Append(Decoded(log, f.Field(5))).Append(" ");
                out.Append(Decoded(log, f.Field(6))).Append("\n");
            }
        }
    }
}

void WriteContestText(OutputBuffer& out, const ContestInput& input, const ContestResult& result,
                      const ContestRules& rules, std::string_view rulesFile,
                      std::string_view rulesSha256, std::string_view decimalSeparator) {
    out.Append("Concours").Append(kNbsp).Append(": ").Append(rules.name).Append("\n");
    if (!rulesFile.empty()) {
        out.Append("Règles").Append(kNbsp).Append(": ").Append(rulesFile);
        if (!rulesSha256.empty()) {
            out.Append(" (SHA-256").Append(kNbsp).Append(": ").Append(rulesSha256).Append(")");
        }
        out.Append("\n");
    }
    if (!input.notes.empty()) {
        out.Append("\nFichiers écartés ou remplacés\n");
        for (const InputNote& note : input.notes) {
            out.Append("  ")
                .Append(Shown(note.path))
                .Append(kNbsp)
                .Append(": ")
                .Append(Shown(note.reason));
            if (!note.kept.empty()) {
                out.Append(" (gardé")
                    .Append(kNbsp)
                    .Append(": ")
                    .Append(Shown(note.kept))
                    .Append(")");
            }
            out.Append("\n");
        }
    }
    for (std::size_t b = 0; b < result.bands.size(); ++b) {
        const BandResult& band = result.bands[b];
        const BandGroup& group = input.groups[band.group];
        const ContestStatistics& stats = result.perBand[b];
        out.Append("\n=== ")
            .Append(group.band)
            .Append(", ")
            .Append(DateText(group.date))
            .Append(" : ");
        out.Append(Counted(stats.logs, "journal", "journaux")).Append(", dont ");
        out.Append(std::to_string(stats.checklogs)).Append(" pour contrôle ===\n\n");
        out.Append("Place  Indicatif    Section         QSO décl.  Points décl.  QSO contr.  "
                   "Points contr.  Perte %\n");
        for (const StationResult& s : band.stations) {
            const ContestLog& log = input.logs[s.log];
            out.Append(RightAligned(log.checklog ? "-" : std::to_string(s.position), 5));
            out.Append("  ").Append(Padded(CallOf(log), 12)).Append(" ");
            out.Append(Padded(log.checklog ? "contrôle" : SectionOf(log), 15)).Append(" ");
            out.Append(RightAligned(std::to_string(s.claimedQsos), 10)).Append(" ");
            out.Append(RightAligned(std::to_string(s.claimedScore), 13)).Append(" ");
            out.Append(RightAligned(std::to_string(s.checkedQsos), 11)).Append(" ");
            out.Append(RightAligned(std::to_string(s.checkedScore), 14)).Append(" ");
            out.Append(RightAligned(Decimal(s.lostPercent, decimalSeparator), 8)).Append("\n");
        }
        out.Append("\nRapports UBN\n\n");
        for (std::size_t s = 0; s < band.stations.size(); ++s) {
            WriteStationText(out, input, result, b, s, decimalSeparator);
            out.Append("\n");
        }
    }
    out.Append("Statistiques des erreurs\n");
    const auto statistics = [&](const ContestStatistics& s) {
        out.Append("  journaux reçus").Append(kNbsp).Append(": ").Append(std::to_string(s.logs));
        out.Append(" (dont ").Append(std::to_string(s.checklogs)).Append(" pour contrôle)\n");
        out.Append("  QSO contrôlés").Append(kNbsp).Append(": ").Append(std::to_string(s.qsos));
        out.Append("\n");
        for (std::size_t v = 0; v < kVerdictCount; ++v) {
            out.Append("  ").Append(kVerdicts[v].countLabel).Append(kNbsp).Append(": ");
            out.Append(std::to_string(s.verdicts[v])).Append("\n");
        }
    };
    statistics(result.statistics);
    if (result.bands.size() > 1) {
        for (std::size_t b = 0; b < result.bands.size(); ++b) {
            const BandGroup& group = input.groups[result.bands[b].group];
            out.Append("\n")
                .Append(group.band)
                .Append(", ")
                .Append(DateText(group.date))
                .Append("\n");
            statistics(result.perBand[b]);
        }
    }
}

void WriteContestCsv(OutputBuffer& out, const ContestInput& input, const ContestResult& result) {
    out.Append("band,date,position,call,section,claimedQsos,claimedScore,checkedQsos,"
               "checkedScore,lostPercent");
    for (const VerdictInfo& v : kVerdicts) {
        out.Append(",").Append(v.code);
    }
    out.Append("\n");
    for (const BandResult& band : result.bands) {
        const BandGroup& group = input.groups[band.group];
        for (const StationResult& s : band.stations) {
            const ContestLog& log = input.logs[s.log];
            std::array<char, 32> lost{};
            std::snprintf(lost.data(), lost.size(), "%.2f", s.lostPercent);
            out.Append(CsvField(group.band)).Append(",").Append(group.date).Append(",");
            out.Append(log.checklog ? std::string() : std::to_string(s.position)).Append(",");
            out.Append(CsvField(CallOf(log)))
                .Append(",")
                .Append(CsvField(SectionOf(log)))
                .Append(",");
            out.Append(std::to_string(s.claimedQsos)).Append(",");
            out.Append(std::to_string(s.claimedScore)).Append(",");
            out.Append(std::to_string(s.checkedQsos)).Append(",");
            out.Append(std::to_string(s.checkedScore)).Append(",").Append(lost.data());
            for (const std::size_t count : CountsOf(s)) {
                out.Append(",").Append(std::to_string(count));
            }
            out.Append("\n");
        }
    }
}

} // namespace torvix

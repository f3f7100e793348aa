// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/StatsJson.h"

#include "load/StationBands.h"
#include "load/StatisticsJson.h"
#include "util/DisplayText.h"
#include "util/JsonWriter.h"

namespace torvix {

// Writes the statistics of one log as a single JSON object followed by a newline, so that several
// logs written in turn stay separate documents. The error key is always null here, because the
// caller already holds a checked log.
void WriteStatsJson(OutputBuffer& out, const std::string& file, const CheckedLog& log,
                    const LogStatistics& stats, CodePage page) {
    JsonWriter json(out);
    json.SetCodePage(page);
    json.BeginObject();
    json.Key("file").String(DisplayText(file));
    json.Key("error").Null();
    json.Key("call").DisplayString(log.call);
    json.Key("band").String(StatisticsBand(log, page));
    if (!log.rules.empty()) {
        json.Key("rules").String(log.rules); // only when the log was judged by a contest's rules
    }
    json.Key("statistics");
    WriteLogStatistics(json, stats);
    json.EndObject();
    out.Append("\n");
}

} // namespace torvix

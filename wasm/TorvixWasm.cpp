// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's interface: a log's bytes in, the documents of `torvix-stats --json`,
// `check --json` and `stats --json` out, and the map page's document; a contest's logs in, the
// document of `contest --json` out; each written by the same functions the command calls.
//
// Each function takes the log's name (shown as the command shows its path), its bytes, the
// user's locale ("fr_FR", "cs-CZ": the code page of logs the detector is unsure of) and a code
// page name or "" (the command's --encoding); it returns the document, valid until the next call,
// its size from torvix_result_size().
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>

#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "check/LogCheck.h"
#include "contest/Adjudication.h"
#include "contest/ContestInput.h"
#include "contest/ContestReport.h"
#include "load/LoadLog.h"
#include "load/LogStatisticsInput.h"
#include "load/MapPage.h"
#include "report/CheckJson.h"
#include "report/PanelOutput.h"
#include "report/StatsJson.h"
#include "stats/LogStatistics.h"
#include "util/CodePage.h"
#include "util/OutputBuffer.h"
#include "wasm/ReferenceFiles.h"
#include "wasm/WasmFiles.h"

namespace torvix {
namespace {

std::string result;
std::string failure; // why the last contest gave no document, in French

CodePage LocalePage(const char* locale) {
    std::string name(locale);
    for (char& c : name) {
        c = c == '-' ? '_' : c; // a browser's "cs-CZ" is the system's "cs_CZ"
    }
    return LocaleCodePage(name);
}

std::optional<CodePage> GivenPage(const char* encoding) {
    return *encoding == '\0' ? std::nullopt : CodePageFromName(encoding);
}

// The references `check` reads: the country file and the list of active calls.
const CheckReferences& CheckCommandReferences() {
    return DefaultCheckReferences();
}

// The references `stats` reads: the country file alone.
const CheckReferences& StatsCommandReferences() {
    static const CheckReferences refs =
        LoadCheckReferences(std::string(kDebianCtyPath), std::string());
    return refs;
}

// The shipped rules that name contests, in the order of their names: a log whose TName one of
// them names is judged by it, as the command's `check` and `stats` do.
const std::vector<ContestRules>& NamedShippedRules() {
    static const std::vector<ContestRules> named = [] {
        std::vector<ContestRules> rules;
        for (const EmbeddedFile& file : ReferenceFiles()) {
            const std::string_view name = file.name;
            if (!name.starts_with("rules/") || !name.ends_with(".rules")) {
                continue;
            }
            std::string ignored; // a shipped file that does not read names no contest
            if (auto parsed = ParseContestRules(file.bytes, ignored);
                parsed && !parsed->contestNames.empty()) {
                rules.push_back(std::move(*parsed));
            }
        }
        return rules;
    }();
    return named;
}

// Every shipped rules file that reads, by short name ("rules/NAME.rules"), with its rules: the
// log page offers them to judge a log by again.
struct ShippedFile {
    std::string name;
    ContestRules rules;
};
const std::vector<ShippedFile>& ShippedRulesFiles() {
    static const std::vector<ShippedFile> shipped = [] {
        std::vector<ShippedFile> files;
        for (const EmbeddedFile& file : ReferenceFiles()) {
            std::string_view name = file.name;
            if (!name.starts_with("rules/") || !name.ends_with(".rules")) {
                continue;
            }
            name.remove_prefix(6);
            name.remove_suffix(6);
            std::string ignored;
            if (auto parsed = ParseContestRules(file.bytes, ignored)) {
                files.push_back({std::string(name), std::move(*parsed)});
            }
        }
        return files;
    }();
    return shipped;
}

// The same, as the map page's document lists them.
std::span<const OfferedRules> OfferedShippedRules() {
    static const std::vector<OfferedRules> offered = [] {
        std::vector<OfferedRules> all;
        for (const ShippedFile& file : ShippedRulesFiles()) {
            all.push_back({file.name, file.rules.name});
        }
        return all;
    }();
    return offered;
}

const char* Done() {
    return result.c_str();
}

} // namespace
} // namespace torvix

using namespace torvix;

extern "C" {

EMSCRIPTEN_KEEPALIVE std::size_t torvix_result_size() {
    return result.size();
}

// The panels and the claims' check, as `torvix-stats --json`.
EMSCRIPTEN_KEEPALIVE const char* torvix_panels_json(const char* name, const char* bytes,
                                                    std::size_t size, const char* decimalSeparator,
                                                    const char* locale, const char* encoding) {
    result.clear();
    WasmFiles::Instance().SetLog(name, {bytes, size});
    LoadOptions options;
    options.decimalSeparator = decimalSeparator;
    options.files = &WasmFiles::Instance();
    options.codePage = GivenPage(encoding);
    options.localeCodePage = LocalePage(locale);
    options.namedRules = NamedShippedRules();
    options.mapPage = false;
    ProgramData data;
    {
        OutputBuffer out(AppendTo(result));
        const LoadResult loaded = LoadLog(data, name, options);
        WritePanelsJson(out, loaded, data);
    }
    WasmFiles::Instance().SetLog({}, {});
    return Done();
}

// The graded report, as `torvix-stats check --json`.
EMSCRIPTEN_KEEPALIVE const char* torvix_check_json(const char* name, const char* bytes,
                                                   std::size_t size, const char* locale,
                                                   const char* encoding) {
    result.clear();
    CheckSettings settings;
    settings.references = &CheckCommandReferences();
    settings.namedRules = NamedShippedRules();
    const CodePageDecision decision =
        DecideCodePage({bytes, size}, GivenPage(encoding), LocalePage(locale));
    ReallocBuffer<char> copy;
    copy.Append(bytes, size);
    const CheckedLog log = CheckLog(std::move(copy), settings);
    OutputBuffer out(AppendTo(result));
    if (const std::optional<InputFailure> notEdi = NotEdiFailure(log)) {
        WriteCheckJson(out, name, nullptr, nullptr, &*notEdi);
    } else {
        WriteCheckJson(out, name, &log, &decision, nullptr);
    }
    out.Flush();
    return Done();
}

// The statistics, as `torvix-stats stats --json`.
EMSCRIPTEN_KEEPALIVE const char* torvix_stats_json(const char* name, const char* bytes,
                                                   std::size_t size, const char* locale,
                                                   const char* encoding) {
    result.clear();
    const CheckReferences& refs = StatsCommandReferences();
    CheckSettings settings;
    settings.references = &refs;
    settings.keepQsos = true;
    settings.namedRules = NamedShippedRules();
    const CodePageDecision decision =
        DecideCodePage({bytes, size}, GivenPage(encoding), LocalePage(locale));
    ReallocBuffer<char> copy;
    copy.Append(bytes, size);
    const CheckedLog log = CheckLog(std::move(copy), settings);
    OutputBuffer out(AppendTo(result));
    if (const std::optional<InputFailure> notEdi = NotEdiFailure(log)) {
        WriteFailureJson(out, name, *notEdi);
    } else {
        const LogStatistics stats = ComputeLogStatistics(log, &refs);
        WriteStatsJson(out, name, log, stats, decision.page);
    }
    out.Flush();
    return Done();
}

// The map page's document after a load of the log, as the window serves it. `rules`: empty, the
// log judged by the shipped rules naming its contest; "/" (no shipped name holds one), by the
// checker's own rule; else by the shipped file of that short name, and none is "" (no document).
EMSCRIPTEN_KEEPALIVE const char* torvix_map_json(const char* name, const char* bytes,
                                                 std::size_t size, const char* decimalSeparator,
                                                 const char* locale, const char* encoding,
                                                 const char* rules) {
    result.clear();
    LoadOptions options;
    const std::string_view chosen = rules;
    if (chosen.empty()) {
        options.namedRules = NamedShippedRules();
    } else if (chosen != "/") {
        const auto& shipped = ShippedRulesFiles();
        const auto file = std::find_if(shipped.begin(), shipped.end(),
                                       [&](const ShippedFile& f) { return f.name == chosen; });
        if (file == shipped.end()) {
            return Done();
        }
        options.rules = &file->rules;
    }
    WasmFiles::Instance().SetLog(name, {bytes, size});
    options.decimalSeparator = decimalSeparator;
    options.files = &WasmFiles::Instance();
    options.codePage = GivenPage(encoding);
    options.localeCodePage = LocalePage(locale);
    ProgramData data;
    LoadLog(data, name, options);
    WasmFiles::Instance().SetLog({}, {});
    result = MapPageJson(data, OfferedShippedRules());
    result += '\n';
    return Done();
}

// A contest's log, its bytes copied, until torvix_contest_clear(); `path` as the command would
// show it. A second log of the same path replaces the first.
EMSCRIPTEN_KEEPALIVE void torvix_contest_add(const char* path, const char* bytes,
                                             std::size_t size) {
    WasmFiles::Instance().AddContestLog(path, {bytes, size});
}

EMSCRIPTEN_KEEPALIVE void torvix_contest_clear() {
    WasmFiles::Instance().ClearContest();
}

// The logs added, adjudicated under the rules file's bytes, as `torvix-stats contest --json`:
// `rulesPath` and `rulesSha256` (the SHA-256 of the bytes, in hexadecimal) are what the document
// names. The locale is the command's environment (the code page of logs the detector is unsure
// of). Without a document (rules not read, no log), "" and torvix_failure() says why.
EMSCRIPTEN_KEEPALIVE const char* torvix_contest_json(const char* rulesPath, const char* rulesBytes,
                                                     std::size_t rulesSize, const char* rulesSha256,
                                                     const char* locale, const char* encoding) {
    result.clear();
    failure.clear();
    std::string error;
    const std::optional<ContestRules> rules = ParseContestRules({rulesBytes, rulesSize}, error);
    if (!rules) {
        failure = std::string(rulesPath) + ", " + error;
        return Done();
    }
    // The code page of logs the detector is unsure of comes from the environment, as the command's.
    setenv("LC_ALL", locale, 1);
    const CheckReferences* references =
        rules->multiplier == Multiplier::Countries ? &DefaultCheckReferences() : nullptr;
    ContestReadOptions options;
    options.codePage = GivenPage(encoding);
    options.rules = &*rules; // the contest day follows the rules' period, as the command's
    ContestInput input =
        ReadContestFiles(WasmFiles::Instance().ContestPaths(), WasmFiles::Instance(), options);
    DropBandsOutsideRules(input, *rules);
    if (input.logs.empty()) {
        failure = "aucun journal à juger : rien n'est écrit";
        return Done();
    }
    const ContestResult adjudicated = Adjudicate(input, *rules, references);
    OutputBuffer out(AppendTo(result));
    JsonWriter json(out);
    // The document names each station's country, as the command's does, from the same table.
    ContestJsonOptions document;
    document.countries =
        references != nullptr ? &references->countries : &DefaultCheckReferences().countries;
    WriteContestJson(json, input, adjudicated, *rules, rulesPath, rulesSha256, document);
    json.Verbatim("\n");
    out.Flush();
    return Done();
}

// The verdicts' codes and French labels, as the contest report's page reads them.
EMSCRIPTEN_KEEPALIVE const char* torvix_verdicts_json() {
    result.clear();
    OutputBuffer out(AppendTo(result));
    JsonWriter json(out);
    WriteVerdictsJson(json);
    out.Flush();
    return Done();
}

EMSCRIPTEN_KEEPALIVE const char* torvix_failure() {
    return failure.c_str();
}

} // extern "C"

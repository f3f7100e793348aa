// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/LoadBands.h"

#include <utility>

#include "util/DisplayText.h"

namespace torvix {
namespace {

// YYYYMMDD as DD/MM/YYYY.
std::string ShownDay(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) {
        return "date inconnue";
    }
    // Only the length is checked above, so eight characters of any kind are rearranged: 20240302
    // gives 02/03/2024.
    return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return DisplayText(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The box's line for one log: its file, then its call, date and band, or why it was not read.
std::string RefusalLine(const std::string& path, const LoadedBand& band, bool loaded) {
    std::string line = "• " + FileName(path) + " : ";
    if (!loaded) {
        // A log can count as not loaded without an error of its own, when its check or statistics
        // are missing; the general text then stands in.
        return line +
               (band.facts.error ? band.facts.error->message : std::string("journal illisible"));
    }
    const LogSummary& s = band.summary;
    line += s.call.empty() ? std::string("indicatif inconnu") : s.call;
    line += ", " + ShownDay(s.date) + ", ";
    line += s.band.empty() ? std::string("bande inconnue") : s.band;
    return line;
}

} // namespace

BandsLoadResult LoadBands(ProgramData& data, const std::vector<std::string>& paths,
                          const LoadOptions& options) {
    LoadOptions each = options;
    // Both are forced because LoadLog makes statistics only from a check and with mapPage set, and
    // the summary below needs the two.
    each.checkLog = true;
    each.mapPage = true;
    BandsLoadResult result;
    // The logs are loaded into data areas of their own, so that a refusal leaves `data` whole.
    ProgramData loading;
    std::vector<LoadedBand> bands;
    std::vector<bool> loaded;
    bands.reserve(paths.size());
    for (const std::string& path : paths) {
        // Each call reuses `loading` and resets its check and statistics, so the band takes its
        // copies before the next log is loaded.
        LoadResult one = LoadLog(loading, path, each);
        LoadedBand band{loading.header,     *loading.lastLoad,     loading.checked,
                        loading.statistics, std::move(one.panels), {}};
        // Summarize is given both pointers dereferenced, so neither may be null.
        const bool ok = !one.error && band.checked && band.statistics;
        if (ok) {
            band.summary =
                Summarize(path, *band.checked, *band.statistics, loading.lastLoad->codePage.page);
        }
        if (bands.empty()) {
            // Taken from `band`, since the panels have already been moved out of `one`.
            result.first.panels = band.panels;
            result.first.error = one.error;
        }
        // A failed log is kept too, so that `paths`, `bands` and `loaded` share one index.
        bands.push_back(std::move(band));
        loaded.push_back(ok);
    }

    // One station's contest: every log read, one call and one date, and each band once.
    bool together = !bands.empty();
    for (std::size_t k = 0; k < bands.size() && together; ++k) {
        // `loaded[k]` comes first: a log that failed has an empty summary, not to be compared.
        together = loaded[k] && SameStation(bands.front().summary, bands[k].summary);
        // Compares each pair once: for three logs, 0-1, then 0-2 and 1-2.
        for (std::size_t j = 0; j < k && together; ++j) {
            together = bands[j].summary.band != bands[k].summary.band;
        }
    }
    if (!together) {
        std::string text = "Ces journaux ne sont pas les bandes d'une même station dans un même "
                           "concours : un chargement de plusieurs journaux demande un seul "
                           "indicatif, une seule date et une bande par journal.\n";
        for (std::size_t k = 0; k < bands.size(); ++k) {
            text += "\n" + RefusalLine(paths[k], bands[k], loaded[k]);
        }
        result.refusal = std::move(text);
        result.first = {};
        return result;
    }
    // Set only after the last LoadLog, which clears `bands` in the data it fills.
    loading.bands = std::move(bands);
    data = std::move(loading);
    return result;
}

} // namespace torvix

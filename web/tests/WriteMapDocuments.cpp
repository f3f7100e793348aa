// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the map page's data document, as the window serves it, after loads of the test logs:
// the page's unit tests check their schema against what the program really writes.
// Usage: write_map_documents FIXTURE_DIR OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/ContestRules.h"
#include "check/CountryTable.h"
#include "load/LoadBands.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_map_documents FIXTURE_DIR OUTPUT_DIR\n", stderr);
        return 2;
    }
    const std::string fixtures = std::string(argv[1]) + "/";
    const std::string output = std::string(argv[2]) + "/";
    std::error_code made;
    std::filesystem::create_directories(argv[2], made);
    // Fixed reference files, so that the countries are known whatever the machine has.
    const torvix::CheckReferences known =
        torvix::LoadCheckReferences(fixtures + "ref-cty.dat", fixtures + "ref-master.scp");
    const torvix::CheckReferences none =
        torvix::LoadCheckReferences(fixtures + "absent-cty.dat", fixtures + "absent-master.scp");

    // The shipped rules naming contests, as the window judges a log by them.
    const std::vector<torvix::ContestRules> named = torvix::ShippedRulesNamingContests();
    // Every shipped rules file, as the window offers them to judge a log by again.
    std::vector<torvix::OfferedRules> offered;
    std::vector<torvix::ContestRules> shipped;
    for (const std::string& name : torvix::ShippedRulesNames()) {
        std::string error;
        if (auto rules = torvix::ShippedRules(name, error)) {
            offered.push_back({name, rules->name});
            shipped.push_back(std::move(*rules));
        }
    }
    const auto shippedNamed = [&](const char* name) -> const torvix::ContestRules* {
        for (std::size_t k = 0; k < offered.size(); ++k) {
            if (offered[k].name == name) {
                return &shipped[k];
            }
        }
        return nullptr;
    };
    struct Case {
        const char* name; // of the document written
        const char* log;  // the fixture loaded; none: the document before any load
        bool checkLog;
        const torvix::CheckReferences* references;
        bool offered = false;        // the shipped rules listed, as the window writes the document
        const char* rules = nullptr; // a shipped file judging the log instead of the naming one
    };
    // Each way the document is written: with the log check and its statistics (countries known
    // or not), without the check, and after each kind of failed load.
    const Case cases[] = {
        {"before-any-load", nullptr, true, &known},
        {"checked", "log-check.edi", true, &known},
        {"checked-no-countries", "log-check.edi", true, &none},
        {"unchecked", "log-check.edi", false, &known},
        {"map-check", "map-check.edi", true, &known},
        {"windows-1252", "log-cp1252.edi", true, &known},
        {"station-invalid", "check-header-pwwlo-invalid.edi", true, &known},
        {"activity-contest", "ok-activity-144.edi", true, &known, true},
        {"activity-judged-by-iaru", "ok-activity-144.edi", true, &known, true, "iaru-r1-vhf"},
        {"failed-no-section", "error-no-section.edi", true, &known},
        {"failed-count", "error-count-blank.edi", true, &known},
        {"failed-too-many", "error-too-many.edi", true, &known},
        {"failed-io", "absent.edi", true, &known},
        {"failed-no-section-unchecked", "error-no-section.edi", false, &known},
    };
    // The list of the documents, for the tests to read exactly these.
    std::string index = "[";
    for (const Case& c : cases) {
        index += std::string(index.size() > 1 ? ",\n" : "\n") + "  \"" + c.name + ".json\"";
        torvix::ProgramData data;
        if (c.log) {
            torvix::LoadOptions options;
            options.checkLog = c.checkLog;
            options.references = c.references;
            options.namedRules = named;
            options.rules = c.rules != nullptr ? shippedNamed(c.rules) : nullptr;
            if (c.rules != nullptr && options.rules == nullptr) {
                std::fprintf(stderr, "write_map_documents: no shipped rules %s\n", c.rules);
                return 1;
            }
            torvix::LoadLog(data, fixtures + c.log, options);
        }
        const std::string document =
            c.offered ? torvix::MapPageJson(data, offered) : torvix::MapPageJson(data);
        if (!WriteFile(output + c.name + ".json", document)) {
            std::fprintf(stderr, "write_map_documents: cannot write %s%s.json\n", output.c_str(),
                         c.name);
            return 1;
        }
    }
    // The three bands of one station, loaded together.
    {
        torvix::ProgramData data;
        torvix::LoadOptions options;
        options.references = &known;
        const auto loaded =
            torvix::LoadBands(data,
                              {fixtures + "station-144.edi", fixtures + "station-432.edi",
                               fixtures + "station-1296.edi"},
                              options);
        if (loaded.refusal ||
            !WriteFile(output + "station-bands.json", torvix::MapPageJson(data))) {
            std::fprintf(stderr, "write_map_documents: cannot write %sstation-bands.json\n",
                         output.c_str());
            return 1;
        }
        index += ",\n  \"station-bands.json\"";
    }
    if (!WriteFile(output + "index.json", index + "\n]\n")) {
        std::fprintf(stderr, "write_map_documents: cannot write %sindex.json\n", output.c_str());
        return 1;
    }
    return 0;
}

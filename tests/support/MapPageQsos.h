// SPDX-License-Identifier: GPL-3.0-or-later
// The map page's QSO columns (load/MapPage.h) read back as one object per QSO, as the page's
// tooltips show them, for the tests to look at a QSO whole.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace torvix::testing {

inline nlohmann::json MapPageQsos(const nlohmann::json& page) {
    const nlohmann::json& q = page.at("qsos");
    const nlohmann::json& locators = q.at("locators");
    nlohmann::json qsos = nlohmann::json::array();
    std::int64_t line = 0;
    for (std::size_t i = 0; i < q.at("count").get<std::size_t>(); ++i) {
        line += q["line"][i].get<std::int64_t>();
        const std::size_t locator = q["locator"][i].get<std::size_t>();
        const std::int64_t flags = q["flags"][i].get<std::int64_t>();
        nlohmann::json qso = {
            {"line", line},
            {"call", q["calls"][q["call"][i].get<std::size_t>()]},
            {"locator", locators["text"][locator]},
            {"lat", locators["lat"][locator]},
            {"lon", locators["lon"][locator]},
            {"km", locators["km"][locator]},
            {"points", q["points"][i]},
            {"duplicate", (flags & 1) != 0},
            {"t", q["t"][i].is_null() ? nlohmann::json()
                                      : nlohmann::json(q["tBase"].get<std::int64_t>() +
                                                       q["t"][i].get<std::int64_t>())},
            {"mode", q["mode"][i].is_null() ? nlohmann::json()
                                            : q["modes"][q["mode"][i].get<std::size_t>()]},
            {"bearing", locators["bearing"][locator]},
        };
        if ((flags & 2) != 0) {
            qso["outside"] = true;
        }
        qsos.push_back(qso);
    }
    return qsos;
}

} // namespace torvix::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The claims of a checked log against what its QSO lines give, in the one JSON form and the one
// text form that every output shares: `check`, the default command and the map page.
#pragma once

#include <string>

#include "check/LogCheck.h"
#include "util/CodePage.h"
#include "util/JsonWriter.h"

namespace torvix {

// Two members of the object being written:
// "claims": {"qsos": {"key": "CQSOs", "claimed": "6", "computed": 5, "differs": true}, "points",
//            "squares", "squareBonus", "exchanges", "exchangeBonus", "countries",
//            "countryBonus", "total"}  (key and claimed null when the header has no such claim)
// "bestDx": {"claimed": {"call", "locator", "km"} or null when CODXC is absent,
//            "computed": {"line", "call", "locator", "km", "points"} or null, "differs": bool}
void WriteClaimsJson(JsonWriter& json, const CheckedLog& log, CodePage page);

// "Déclaré / calculé :" and one line per claim, the best DX last:
// "  QSO : 6 / 5 (écart)".
void WriteClaimsText(std::string& out, const CheckedLog& log, CodePage page);

} // namespace torvix

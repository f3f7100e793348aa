// The claims check as JSON.
#pragma once

#include "load/ClaimCheck.h"
#include "util/JsonWriter.h"

namespace torvix {

// {"station": "JN18DQ", "stationValid": true,
//  "qsos": {"claimed": "6", "computed": 5, "differs": true}, "squares": {...}, "points": {...},
//  "bestDx": {"claimed": {"call", "locator", "km"}, "computed": {"call", "locator", "km",
//             "points"} or null, "differs": bool},
//  "lines": [{"line": 57, "call": "F1AAA", "locator": "JN18", "problems": ["locator"],
//             "claimedPoints": "12", "computedPoints": null}]}
void WriteClaimCheck(JsonWriter& json, const ClaimCheck& check);

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/ClaimsOutput.h"

#include "util/DisplayText.h"

namespace torvix {
namespace {

// A count that could not be worked out becomes a French phrase instead of a number, so a text
// report still shows both sides of a claim.
std::string Computed(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("non calculable");
}

void WriteClaimJson(JsonWriter& json, std::string_view name, const CheckedClaim& claim,
                    CodePage page) {
    json.Key(name).BeginObject();
    json.Key("key");
    // An empty key means the header holds no such claim. The test is on the key and not on the
    // value, so a keyword written with nothing after it still gives a key and an empty claimed
    // string, not null.
    if (claim.key.empty()) {
        json.Null();
    } else {
        json.String(DisplayText(claim.key, page));
    }
    json.Key("claimed");
    if (claim.key.empty()) {
        json.Null();
    } else {
        json.String(DisplayText(claim.claimed, page));
    }
    json.Key("computed").Integer(claim.computed);
    json.Key("differs").Bool(claim.differs);
    json.EndObject();
}

void WriteClaimText(std::string& out, std::string_view label, const CheckedClaim& claim,
                    CodePage page) {
    out.append(label).append(" : ");
    out.append(claim.key.empty() ? std::string("non déclaré") : DisplayText(claim.claimed, page));
    out.append(" / ").append(Computed(claim.computed));
    // The flag was settled when the log was checked. Nothing is compared again here, so the mark
    // agrees with the "differs" member of the JSON form.
    out.append(claim.differs ? " (écart)\n" : "\n");
}

} // namespace

void WriteClaimsJson(JsonWriter& json, const CheckedLog& log, CodePage page) {
    json.Key("claims").BeginObject();
    WriteClaimJson(json, "qsos", log.qsos, page);
    WriteClaimJson(json, "points", log.points, page);
    WriteClaimJson(json, "squares", log.squares, page);
    WriteClaimJson(json, "squareBonus", log.squareBonus, page);
    WriteClaimJson(json, "exchanges", log.exchanges, page);
    WriteClaimJson(json, "exchangeBonus", log.exchangeBonus, page);
    WriteClaimJson(json, "countries", log.countries, page);
    WriteClaimJson(json, "countryBonus", log.countryBonus, page);
    WriteClaimJson(json, "total", log.total, page);
    json.EndObject();
    json.Key("bestDx").BeginObject();
    json.Key("claimed");
    // The claimed best DX is one header value, CODXC, held in the log as three texts. The header
    // value decides between null and an object, so a claim with one of its parts blank is still
    // written, with that part empty.
    if (log.HeaderValue("CODXC").empty()) {
        json.Null();
    } else {
        json.BeginObject();
        json.Key("call").String(DisplayText(log.claimedDxCall, page));
        json.Key("locator").String(DisplayText(log.claimedDxLocator, page));
        // The claimed distance stays a string because it is what the log wrote, number or not; the
        // computed one below is written as a number.
        json.Key("km").String(DisplayText(log.claimedDxKm, page));
        json.EndObject();
    }
    json.Key("computed");
    if (log.farthest) {
        json.BeginObject();
        json.Key("line").Integer(static_cast<std::int64_t>(log.farthest->line));
        json.Key("call").String(DisplayText(log.farthest->call, page));
        json.Key("locator").String(DisplayText(log.farthest->locator, page));
        json.Key("km").Number(log.farthest->km);
        json.Key("points").Integer(log.farthest->points);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("differs").Bool(log.dxDiffers);
    json.EndObject();
}

// The text form is shorter than the JSON one: the bonuses for squares, exchanges and countries are
// left out, as is the line of the farthest QSO. The strings are French in UTF-8.
void WriteClaimsText(std::string& out, const CheckedLog& log, CodePage page) {
    out.append("Déclaré / calculé :\n");
    WriteClaimText(out, "  QSO", log.qsos, page);
    WriteClaimText(out, "  Points", log.points, page);
    WriteClaimText(out, "  Carrés", log.squares, page);
    WriteClaimText(out, "  Échanges", log.exchanges, page);
    WriteClaimText(out, "  Pays DXCC", log.countries, page);
    WriteClaimText(out, "  Score total", log.total, page);
    out.append("  Meilleur DX : ");
    if (log.HeaderValue("CODXC").empty()) {
        out.append("non déclaré");
    } else {
        out.append(DisplayText(log.claimedDxCall, page)).append(" ");
        out.append(DisplayText(log.claimedDxLocator, page)).append(" ");
        out.append(DisplayText(log.claimedDxKm, page)).append(" km");
    }
    out.append(" / ");
    if (log.farthest) {
        out.append(DisplayText(log.farthest->call, page)).append(" ");
        out.append(DisplayText(log.farthest->locator, page)).append(" ");
        // The cast drops the decimals and does not round: 512.9 km is shown as 512 km, while the
        // JSON form passes the full value.
        out.append(std::to_string(static_cast<std::int64_t>(log.farthest->km))).append(" km");
    } else {
        out.append("non calculable");
    }
    out.append(log.dxDiffers ? " (écart)\n" : "\n");
}

} // namespace torvix

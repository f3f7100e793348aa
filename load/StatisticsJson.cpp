// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/StatisticsJson.h"

#include "geo/Maidenhead.h"

#include "util/Ascii.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Turns the statistics of one log into a single JSON object, written to the caller's JsonWriter in
// a fixed order of keys. WriteLogStatistics walks the result once, from totals and time slots to
// distances, rose, squares, countries and modes. The helpers write only a value, so its key must
// come first unless it stands in an array. Mode fields go through LabelOfMode, whose result
// decides the call: a name is UTF-8 and goes to String, while bytes taken from the log need
// DisplayString.
void WriteMode(JsonWriter& json, std::string_view field) {
    const ModeLabel label = LabelOfMode(field);
    if (!label.name.empty()) {
        json.String(label.name);
    } else {
        json.DisplayString(label.written);
    }
}

// The short form leaves out time, mode and log line: bestDx entries ask for the full one, the
// rose's best contacts for the short one.
void WriteQso(JsonWriter& json, const StatisticsQso& qso, bool full) {
    json.BeginObject();
    json.Key("call").DisplayString(qso.call);
    json.Key("locator").DisplayString(qso.locator);
    json.Key("km").Number(qso.km);
    if (full) {
        json.Key("t").Integer(qso.t);
        json.Key("mode");
        WriteMode(json, qso.mode);
        json.Key("line").Integer(static_cast<std::int64_t>(qso.line));
    }
    json.Key("bearing").Number(ShownBearing(qso.bearing));
    json.EndObject();
}

// Both slot lists share this shape, but score and squares are written only for hours, so a reader
// must not expect them under tenMinutes.
void WriteSlots(JsonWriter& json, const std::vector<ActivitySlot>& slots, bool hours) {
    json.BeginArray();
    for (const ActivitySlot& slot : slots) {
        json.BeginObject();
        json.Key("t").Integer(slot.t);
        json.Key("qsos").Integer(slot.qsos);
        json.Key("points").Integer(slot.points);
        if (hours) {
            json.Key("score").Integer(slot.score);
            json.Key("squares").Integer(slot.squares);
        }
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

// The label may point into `field`, so the caller's text must outlive it. For example, an empty
// field gives the fixed text, "6" gives the name of code 6, and "12" comes back unchanged in
// `written`.
ModeLabel LabelOfMode(std::string_view field) {
    if (field.empty()) {
        return {"non indiqué", {}};
    }
    // Only a lone digit counts as a code; subtracting '0' turns the character into its number.
    if (field.size() == 1 && IsDigit(field[0])) {
        return {ModeName(field[0] - '0'), {}};
    }
    return {{}, field};
}

void WriteLogStatistics(JsonWriter& json, const LogStatistics& s) {
    json.BeginObject();
    json.Key("counted").Integer(s.counted);
    json.Key("duplicates").Integer(s.duplicates);
    json.Key("invalid").Integer(s.invalid);
    // When the count is zero the key is left out, so a reader must take its absence as zero.
    if (s.outOfPeriod != 0) { // only by rules with a period
        json.Key("outOfPeriod").Integer(s.outOfPeriod);
    }
    json.Key("points").Integer(s.points);
    json.Key("first").Integer(s.first);
    json.Key("last").Integer(s.last);
    json.Key("operatingMinutes").Integer(s.operatingMinutes);
    json.Key("breaks").BeginArray();
    for (const OperatingBreak& b : s.breaks) {
        json.BeginObject();
        json.Key("from").Integer(b.from);
        json.Key("to").Integer(b.to);
        json.Key("minutes").Integer(b.minutes);
        json.EndObject();
    }
    json.EndArray();
    json.Key("hours");
    WriteSlots(json, s.hours, true);
    json.Key("tenMinutes");
    WriteSlots(json, s.tenMinutes, false);
    // The key is written before the test, so it is present in both cases and null stands for no
    // value.
    json.Key("best60");
    if (s.best60) {
        json.BeginObject();
        json.Key("t").Integer(s.best60->t);
        json.Key("qsos").Integer(s.best60->qsos);
        json.Key("points").Integer(s.best60->points);
        json.EndObject();
    } else {
        json.Null();
    }

    json.Key("distance").BeginObject();
    json.Key("meanKm").Number(s.meanKm);
    json.Key("medianKm").Number(s.medianKm);
    json.Key("histogram").BeginArray();
    for (const DistanceBand& band : s.histogram) {
        json.BeginObject();
        json.Key("fromKm").Integer(band.fromKm);
        json.Key("qsos").Integer(band.qsos);
        json.EndObject();
    }
    json.EndArray();
    json.Key("best").BeginArray();
    for (const StatisticsQso& qso : s.bestDx) {
        WriteQso(json, qso, true);
    }
    json.EndArray();
    json.EndObject();

    json.Key("rose").BeginArray();
    for (const RoseSector& sector : s.rose) {
        json.BeginObject();
        json.Key("sector").Integer(sector.sector);
        json.Key("fromDeg").Number(sector.fromDeg);
        json.Key("toDeg").Number(sector.toDeg);
        json.Key("qsos").Integer(sector.qsos);
        json.Key("points").Integer(sector.points);
        // A sector without a best contact still gets this key, with null, so the sectors all have
        // the same shape.
        json.Key("best");
        if (sector.best) {
            WriteQso(json, *sector.best, false);
        } else {
            json.Null();
        }
        json.EndObject();
    }
    json.EndArray();

    json.Key("squares").BeginObject();
    json.Key("count").Integer(static_cast<std::int64_t>(s.squares.size()));
    json.Key("list").BeginArray();
    for (const SquareCount& square : s.squares) {
        json.BeginObject();
        json.Key("name").String(square.name);
        json.Key("qsos").Integer(square.qsos);
        json.Key("locators").Integer(square.locators);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();

    json.Key("countries").BeginObject();
    json.Key("known").Bool(s.countriesKnown);
    // An unknown count is passed as an empty optional, not as 0, which would read as a log with no
    // countries. The explicit optional is needed because a plain integer and nullopt have no
    // common type for the conditional.
    json.Key("count").Integer(s.countriesKnown ? std::optional<std::int64_t>(
                                                     static_cast<std::int64_t>(s.countries.size()))
                                               : std::nullopt);
    json.Key("list").BeginArray();
    for (const CountryCount& country : s.countries) {
        json.BeginObject();
        // The country file is read as bytes: its texts are shown as any file's would be.
        json.Key("name").String(DisplayText(country.name));
        json.Key("prefix").String(DisplayText(country.prefix));
        json.Key("qsos").Integer(country.qsos);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();

    json.Key("modes").BeginArray();
    for (const ModeCount& mode : s.modes) {
        json.BeginObject();
        json.Key("code").Integer(mode.code ? std::optional<std::int64_t>(*mode.code)
                                           : std::nullopt);
        json.Key("name");
        // A mode without a code is labelled from its written field by the same rules as a
        // contact's mode, so an empty field reads "non indiqué" here too.
        if (mode.code) {
            json.String(ModeName(mode.code));
        } else {
            WriteMode(json, mode.written);
        }
        json.Key("qsos").Integer(mode.qsos);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

} // namespace torvix

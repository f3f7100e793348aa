// SPDX-License-Identifier: GPL-3.0-or-later
// The shaped logs: the station and the stations it works, the QSOs in time order as the logger
// wrote them, then the faults, and the header with the claims the logger computed from its own
// lines, as a logger does (so that a fault that changes what counts shows in the claims too).
#include "bench/ShapedLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "bench/GeneratorGeography.h"
#include "bench/GeneratorText.h"
#include "bench/SplitMix.h"
#include "geo/Maidenhead.h"

namespace torvix::bench {
namespace {

constexpr std::uint32_t kMillion = 1'000'000;

// Each row holds the fault, its code, and its chance in the national and in the IARU log, in parts
// per million: 50'000 is one log in twenty. DrawFaults uses these rates unless the caller gives
// its own.
constexpr FaultRow kFaults[] = {
    {Fault::NoContestName, "no-contest-name", 50'000, 50'000},
    {Fault::ContestNameTypo, "contest-name-typo", 80'000, 60'000},
    {Fault::DatesWrongDay, "dates-wrong-day", 30'000, 40'000},
    {Fault::DatesWrongMonth, "dates-wrong-month", 60'000, 20'000},
    {Fault::ClaimsEmpty, "claims-empty", 60'000, 40'000},
    {Fault::ClaimsCommas, "claims-commas", 30'000, 20'000},
    {Fault::ClockOff, "clock-off", 50'000, 80'000},
    {Fault::NearCalls, "near-calls", 700'000, 850'000},
    {Fault::OutsidePeriod, "outside-period", 80'000, 50'000},
    {Fault::PortableDropped, "portable-dropped", 100'000, 150'000},
    {Fault::OwnCall, "own-call", 10'000, 10'000},
    {Fault::NewLocatorsMarked, "new-locators-marked", 60'000, 60'000},
    {Fault::ExtraFields, "extra-fields", 40'000, 40'000},
    {Fault::LeadingSection, "leading-section", 30'000, 30'000},
    {Fault::UnmarkedRepeats, "unmarked-repeats", 150'000, 200'000},
    {Fault::KilometreClaims, "kilometre-claims", 40'000, 0},
    {Fault::RoundedKilometres, "rounded-kilometres", 0, 50'000},
    {Fault::HeaderCodePage, "header-code-page", 200'000, 150'000},
};
static_assert(std::size(kFaults) == kFaultKinds, "one row per fault");

// FaultCode and has_ use a fault's enum value as the row index, so a row out of place would give a
// fault another's code and rate. Checking at compile time stops that before anything runs.
constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < kFaultKinds; ++i) {
        if (kFaults[i].fault != static_cast<Fault>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "row i is the fault whose value is i");

// TName as the logs of each contest write it; the shipped rules' patterns name every one.
constexpr std::string_view kNationalNames[] = {
    "OK Activity",         "OK-Activity",         "OK ACTIVITY",    "OKActivity",
    "OK Activity Contest", "OK ACTIVITY CONTEST", "OKAC",           "OKAC 144",
    "OK_Activity",         "ok activity",         "OK Activity 2m", "OK-ACTIVITY 144 MHz",
};
// The fourth one begins with the digit zero, not the letter O.
constexpr std::string_view kNationalTypos[] = {"OK Activty", "OK Aktivity", "OK Actvity",
                                               "0K Activity", "OK Acitivity"};
constexpr std::string_view kIaruNames[] = {
    "IARU Region 1 VHF Contest", "IARU R1 VHF",          "IARU-R1 144 MHz", "IARU Reg. 1 VHF",
    "VHF Contest IARU Region 1", "IARU VHF/UHF Contest",
};
constexpr std::string_view kIaruTypos[] = {"IARU Regoin 1 VHF", "IAUR R1 VHF", "IARU VHF Contets"};

// The stations' own countries: Czech and Slovak for the national contest, a spread of the region
// for the IARU one, by their index in kCountries.
std::size_t CountryIndex(std::string_view prefix) {
    for (std::size_t i = 0; i < kCountries.size(); ++i) {
        // Only the first prefix of a row is compared. A home prefix asked for must therefore stand
        // first in its country's row, or the lookup throws.
        if (kCountries[i].prefixes[0] == prefix) {
            return i;
        }
    }
    throw std::logic_error("no such country");
}

constexpr std::string_view kIaruHomes[] = {"F1",  "DL1", "OK1", "SP1", "PA0", "ON4", "OE1",
                                           "HB9", "I1",  "G4",  "OZ1", "HA1", "S51", "9A1"};

// Distances of the stations worked: a Sunday morning's activity reaches less far than a contest
// weekend from a good site. Each band an exponential cut at its end.
double DistanceKm(Rng& rng, LogShape shape) {
    // Draws from an exponential cut off at both ends by inverting its distribution: a draw of 0
    // gives `from`, and one near 1 approaches `to`. For cut(0, 150, 70) a draw of 0.5 gives about
    // 41 km, well below the middle of the band, because short distances are the more frequent.
    const auto cut = [&rng](double from, double to, double mean) {
        return from - mean * std::log(1.0 - rng.Unit() * (1.0 - std::exp(-(to - from) / mean)));
    };
    // One draw chooses the band and the next places the station within it. National shares are 75,
    // 22 and 3 percent; IARU shares are 78, 20.5 and 1.5 percent, the last spread evenly from
    // 1,500 to 2,800 km.
    const double r = rng.Unit();
    if (shape == LogShape::National) {
        return r < 0.75 ? cut(0, 150, 70) : r < 0.97 ? cut(150, 450, 120) : cut(450, 800, 200);
    }
    return r < 0.78 ? cut(0, 300, 110) : r < 0.985 ? cut(300, 1500, 320) : 1500 + 1300 * rng.Unit();
}

struct Station {
    std::string call, core; // the call as worked, and its base (DL1ABC of OE/DL1ABC/P)
    std::string locator;
    std::uint32_t country = 0;
    // Measured between the centres of the two locators, not from the point drawn for the station.
    double km = 0;
};

// One QSO line. markedD makes Score give it no points and Lines print the D, while repeat only
// keeps the line from being chosen as a first QSO. An unmarked repeat has repeat without markedD,
// so it is scored and claimed like any other line.
struct Line {
    std::int32_t minute = 0; // from 00:00 UTC of the contest's first day
    std::string call, locator;
    std::uint32_t country = 0;
    double km = 0;
    std::uint8_t mode = 1;
    std::string_view sentReport, receivedReport;
    std::uint32_t receivedNumber = 1;
    bool markedD = false; // a repeat the logger marked
    bool repeat = false;  // of a station worked before, marked or not
    std::int64_t points = 0;
    bool newSquare = false, newCountry = false;
};

std::string Letters(Rng& rng, std::uint32_t count) {
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>('A' + rng.Below(26)));
    }
    return out;
}

std::string_view Pick(Rng& rng, std::span<const std::string_view> from) {
    return from[rng.Below(static_cast<std::uint32_t>(from.size()))];
}

// A home call of a country: one of its prefixes and two or three letters. Greece's SV5 is an
// entity of its own (the Dodecanese), so it is not drawn for Greece.
std::string HomeCall(Rng& rng, std::size_t country) {
    std::string_view prefix;
    do {
        // The draw needs six prefixes in every country's row.
        prefix = kCountries[country].prefixes[rng.Below(6)];
    } while (prefix == "SV5");
    // NearCall relies on these letters: it changes one of those after the last digit, so there
    // must be at least one.
    return std::string(prefix) + Letters(rng, rng.Below(10) < 7 ? 3 : 2);
}

// The ring of `locator`'s square around `home`'s: the larger offset in squares of 2 by 1 degrees,
// the longitude the short way round.
std::int32_t Ring(std::string_view home, std::string_view locator) {
    const auto cell = [](std::string_view l) {
        // Counts squares from the field letter and the digit, so JN18 is column 91, row 138 and
        // JO31 is column 93, row 141. They differ by 2 and 3, which makes ring 3. The letters must
        // be upper case.
        return std::array<int, 2>{(l[0] - 'A') * 10 + (l[2] - '0'),
                                  (l[1] - 'A') * 10 + (l[3] - '0')};
    };
    const auto a = cell(home), b = cell(locator);
    int dLon = std::abs(a[0] - b[0]);
    // The globe is 180 squares round. Columns 2 and 178 differ by 176 but lie only 4 apart across
    // the date line.
    dLon = std::min(dLon, 180 - dLon);
    return std::max(dLon, std::abs(a[1] - b[1]));
}

std::string SquareOf(std::string_view locator) {
    return std::string(locator.substr(0, 4));
}

std::chrono::sys_days DayOf(int year, unsigned month, LogShape shape) {
    using namespace std::chrono;
    const year_month ym{std::chrono::year{year}, std::chrono::month{month}};
    // The national contest falls on the month's third Sunday, the IARU one begins on its first
    // Saturday. For June 2026 that is the 21st and the 6th.
    return shape == LogShape::National ? sys_days{ym / Sunday[3]} : sys_days{ym / Saturday[1]};
}

std::string DateText(std::chrono::sys_days day, bool shortYear) {
    const std::chrono::year_month_day d{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    // Skipping two characters turns 20260606 into 260606, the form the QSO lines use; TDate takes
    // the long one.
    return shortYear ? std::string(text + 2) : std::string(text);
}

// The near call of a station's: one letter after the digit changed, a call nobody in the contest
// has.
std::string NearCall(Rng& rng, const Station& s, const std::unordered_set<std::string>& cores) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::string core = s.core;
        const std::size_t digit = core.find_last_of("0123456789");
        const std::size_t letters = core.size() - digit - 1;
        const std::size_t at = digit + 1 + rng.Below(static_cast<std::uint32_t>(letters));
        const char was = core[at];
        // The shift is 1 to 25 places round the alphabet, so the letter always changes. A Y with a
        // draw of 3 moves four places and becomes C.
        core[at] = static_cast<char>(
            'A' + (static_cast<std::uint32_t>(was - 'A') + 1 + rng.Below(25)) % 26);
        if (!cores.contains(core)) {
            std::string call = s.call;
            // Only the base call is replaced, so a visitor's prefix and a /P or /M stay as they
            // were.
            call.replace(call.find(s.core), s.core.size(), core);
            return call;
        }
    }
    // Reached when all 50 tries gave calls already taken; the station then keeps its own call.
    return s.call;
}

// Builds a single log. Every random choice comes from rng_, so the order of the draws is part of
// the result: adding, dropping or moving one changes what is drawn after it for the same seed. The
// claims add up in members that are never reset, so an object serves one Make call.
class Builder {
public:
    // The number added to the seed differs by contest, so the same seed starts the two shapes from
    // different states. national_ must stay declared before rng_, because members are initialised
    // in declaration order and the seed reads it.
    explicit Builder(const ShapeParameters& p)
        : p_(p), national_(p.shape == LogShape::National),
          rng_(p.seed * 0xA0761D6478BD642FULL + (national_ ? 0x4E41ULL : 0x1A2ULL)) {}

    // The steps depend on each other: the station needs the contest's shape, the lines need the
    // station's position, and the faults must be in place before Score so that the claims follow
    // from them.
    ShapedLog Make() {
        DrawFaults();
        DrawContest();
        DrawStation();
        DrawLines();
        InjectLineFaults();
        Score();
        ShapedLog log;
        // C++ does not fix which operand is evaluated first. That does no harm here, since Lines
        // draws nothing from rng_ and changes no member.
        log.text = Header() + Lines();
        for (std::size_t i = 0; i < kFaultKinds; ++i) {
            if (has_[i]) {
                log.faults.push_back(static_cast<Fault>(i));
            }
        }
        log.activeCalls.assign(activeCores_.begin(), activeCores_.end());
        return log;
    }

private:
    bool Has(Fault f) const { return has_[static_cast<std::size_t>(f)]; }

    void DrawFaults() {
        for (std::size_t i = 0; i < kFaultKinds; ++i) {
            // Rates given by the caller replace the whole table, but the exclusions below still
            // apply to them. Kilometre claims at 1'000'000 still never appear in an IARU log.
            const std::uint32_t ppm = p_.faultPpm ? (*p_.faultPpm)[i]
                                      : national_ ? kFaults[i].nationalPpm
                                                  : kFaults[i].iaruPpm;
            has_[i] = rng_.Chance(ppm);
        }
        // Each contest's own mistake: a ring contest's log scored by the kilometre, a kilometre
        // contest's rounded.
        has_[static_cast<std::size_t>(Fault::KilometreClaims)] &= national_;
        has_[static_cast<std::size_t>(Fault::RoundedKilometres)] &= !national_;
        // A log without a contest name has none to misspell.
        has_[static_cast<std::size_t>(Fault::ContestNameTypo)] &= !Has(Fault::NoContestName);
        // Header can write only one wrong date, so the wrong day wins. Clearing the other flag
        // keeps the reported faults in step with the text.
        has_[static_cast<std::size_t>(Fault::DatesWrongMonth)] &= !Has(Fault::DatesWrongDay);
    }

    void DrawContest() {
        n_ = p_.qsoCount;
        // Drawn even when the caller sets the count, so the month and the station after it come
        // out the same for a seed either way.
        const double u = rng_.Unit();
        if (n_ == 0) {
            // The powers favour short logs. A draw of 0.5 gives 100 + 164 = 264 QSOs in the
            // national log and 80 + 230 = 310 in the IARU one. The counts stay below 600 and
            // 1,000.
            n_ = national_ ? 100 + static_cast<std::int32_t>(500 * std::pow(u, 1.6))
                           : 80 + static_cast<std::int32_t>(920 * u * u);
        }
        // A count of 0 has been replaced by now, so this refuses only negative counts and those
        // above 9999 from the caller.
        if (n_ < 1 || n_ > 9999) {
            throw std::invalid_argument("a shaped log holds 1 to 9999 QSOs");
        }
        month_ = 1 + rng_.Below(12);
        day_ = DayOf(2026, month_, p_.shape);
        start_ = national_ ? 8 * 60 : 14 * 60;
        // The national period's last minute is in it (11:00 included); the IARU one's is not.
        end_ = national_ ? start_ + 180 : start_ + 24 * 60 - 1;
    }

    void DrawStation() {
        const std::size_t country = national_ ? CountryIndex(rng_.Below(10) < 7 ? "OK1" : "OM3")
                                              : CountryIndex(Pick(rng_, kIaruHomes));
        const Country& c = kCountries[country];
        // Factors from 0.15 to 0.85 keep the station in the middle 70 percent of the country's
        // box, away from its edges.
        const double lat = c.latMin + (c.latMax - c.latMin) * (0.15 + 0.7 * rng_.Unit());
        const double lon = c.lonMin + (c.lonMax - c.lonMin) * (0.15 + 0.7 * rng_.Unit());
        locator_ = LocatorOf({lat, lon});
        // Distances start from the locator's centre and not from the drawn point, because the
        // locator is all that the finished log tells a reader.
        home_ = *LocatorCentre(locator_);
        homeCountry_ = static_cast<std::uint32_t>(country);
        ownCore_ = HomeCall(rng_, country);
        call_ = ownCore_ + (rng_.Below(10) < (national_ ? 4U : 5U) ? "/P" : "");
        // Reserving the log's own base call keeps NewStation from giving it to another station.
        // Only the own-call fault puts it in a QSO line.
        cores_.insert(ownCore_);
        activeCores_.insert(ownCore_);
    }

    Station NewStation() {
        Station s;
        LatLon place{};
        std::size_t country = kNoCountry;
        // A point that falls in no known country is drawn again, up to eight times. After that the
        // last point stands and the nearest country is taken for it.
        for (int attempt = 0; attempt < 8 && country == kNoCountry; ++attempt) {
            place =
                Destination(home_, rng_.Unit() * 2 * std::numbers::pi, DistanceKm(rng_, p_.shape));
            country = CountryAt(place);
        }
        if (country == kNoCountry) {
            country = NearestCountry(place);
        }
        s.locator = LocatorOf(place);
        s.country = static_cast<std::uint32_t>(country);
        // The qualified name matters: the DistanceKm of this namespace draws a random distance
        // instead of measuring one.
        s.km = torvix::DistanceKm(home_, *LocatorCentre(s.locator));
        // Drawn once, outside the loop, so a call already taken is replaced by another of the same
        // kind. Of 1,000 stations about 10 are visitors, 120 get /P and 15 get /M.
        const std::uint32_t kind = rng_.Below(1000);
        do {
            if (kind < 10) { // a visitor, with the prefix of the country worked from
                std::size_t from = rng_.Below(static_cast<std::uint32_t>(kCountries.size() - 1));
                // Draws from one country fewer and steps over the one worked from. With country 3,
                // a draw of 2 stays 2 and a draw of 3 becomes 4, so a visitor never comes from the
                // country visited.
                from += from >= country ? 1 : 0;
                s.core = HomeCall(rng_, from);
                s.call = std::string(kCountries[country].visitor) + s.core;
            } else {
                s.core = HomeCall(rng_, country);
                s.call = s.core;
            }
        } while (!cores_.insert(s.core).second);
        if (kind >= 10 && kind < 130) {
            s.call += "/P";
        } else if (kind >= 130 && kind < 145) {
            s.call += "/M";
        }
        activeCores_.insert(s.core);
        return s;
    }

    // The QSO times, in order: the national contest's activity thins out over its three hours;
    // the IARU one's is busy in its first hours, slack at night and busy again in the morning.
    std::vector<std::int32_t> Times() {
        std::vector<std::int32_t> minutes;
        while (minutes.size() < static_cast<std::size_t>(n_)) {
            if (national_) {
                // The power crowds the QSOs towards the start: a draw of 0.5 lands 73 minutes in,
                // at 09:13. Cutting to whole minutes gives offsets 0 to 180, so 11:00 itself can
                // occur.
                minutes.push_back(start_ +
                                  static_cast<std::int32_t>(181 * std::pow(rng_.Unit(), 1.3)));
                continue;
            }
            // A minute is drawn evenly and then kept with the weight of its hour, so this shape
            // takes more draws than it has QSOs. Offset 600 is (840 + 600) / 60 % 24 = hour 0,
            // where about one in five is kept.
            const auto t = static_cast<std::int32_t>(rng_.Below(24 * 60));
            const std::int32_t hour = (start_ + t) / 60 % 24;
            const double weight = t < 240                    ? 1.0
                                  : (hour >= 22 || hour < 5) ? 0.2
                                  : hour < 10                ? 0.7
                                                             : 0.55;
            if (rng_.Unit() < weight) {
                minutes.push_back(start_ + t);
            }
        }
        // The times were drawn in no order. Sorting them first lets line i simply take the i-th.
        std::sort(minutes.begin(), minutes.end());
        return minutes;
    }

    void DrawLines() {
        const std::vector<std::int32_t> minutes = Times();
        lines_.resize(static_cast<std::size_t>(n_));
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            Line& l = lines_[i];
            l.minute = minutes[i];
            // A station worked again now and then, marked D by the logger.
            if (!(i > 10 && rng_.Chance(4000) && Repeat(i, true))) {
                const Station s = NewStation();
                stations_.push_back(s);
                l.call = s.call;
                l.locator = s.locator;
                l.country = s.country;
                l.km = s.km;
                stationOf_.push_back(stations_.size() - 1);
            }
            // A repeat has added no entry yet. Adding kNone keeps stationOf_ at one entry per
            // line, which the lookups by line number depend on.
            if (stationOf_.size() < i + 1) {
                stationOf_.push_back(kNone);
            }
            const std::uint32_t m = rng_.Below(100);
            l.mode = m < (national_ ? 70U : 75U) ? 1 : m < 98 ? 2 : 6;
            // Mode 2 takes three-figure reports and the other modes two-figure ones, so the mode
            // must be set before this is called.
            const auto report = [&]() -> std::string_view {
                const std::uint32_t r = rng_.Below(10);
                if (l.mode == 2) {
                    return r < 8 ? "599" : r < 9 ? "579" : "559";
                }
                return r < 8 ? "59" : r < 9 ? "57" : "55";
            };
            l.sentReport = report();
            l.receivedReport = report();
            const double progress = static_cast<double>(i) / static_cast<double>(lines_.size());
            // The other station's serial number may be higher the later the QSO: always 1 on the
            // first line, and 1 to 151 halfway through.
            l.receivedNumber = 1 + rng_.Below(1 + static_cast<std::uint32_t>(progress * 300));
        }
    }

    // Line i works again the station of an earlier line that was its first QSO.
    bool Repeat(std::size_t i, bool marked) {
        // Nothing in line i is written until an earlier line is found, so a false return leaves it
        // as it was. DrawLines calls this for a line still blank, InjectLineFaults to overwrite a
        // finished one.
        Line& l = lines_[i];
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::size_t j = rng_.Below(static_cast<std::uint32_t>(i));
            if (j < stationOf_.size() && stationOf_[j] != kNone && !lines_[j].repeat) {
                l.call = lines_[j].call;
                l.locator = lines_[j].locator;
                l.country = lines_[j].country;
                l.km = lines_[j].km;
                l.repeat = true;
                l.markedD = marked;
                touched_.insert(j); // a fault there would part the two lines
                return true;
            }
        }
        return false;
    }

    // Lines of a station's first QSO, not touched by a fault yet: where a fault may go.
    std::vector<std::size_t> Firsts(std::size_t from = 0) const {
        std::vector<std::size_t> out;
        for (std::size_t i = from; i < lines_.size(); ++i) {
            // A line turned into a repeat by a fault keeps its old stationOf_ entry, so the repeat
            // flag has to be tested as well as kNone.
            if (!lines_[i].repeat && stationOf_[i] != kNone && !touched_.contains(i)) {
                out.push_back(i);
            }
        }
        return out;
    }

    std::size_t PickLine(const std::vector<std::size_t>& from) {
        // The list must not be empty; the callers test for that first.
        return from[rng_.Below(static_cast<std::uint32_t>(from.size()))];
    }

    void InjectLineFaults() {
        if (Has(Fault::OutsidePeriod)) {
            // One to three lines leave the period, two minutes apart, with the order of the log
            // kept. For three lines before the start the first gets start_ - 6, then - 4 and - 2;
            // after the end the last gets end_ + 7, those before it + 5 and + 3.
            const std::uint32_t k = 1 + rng_.Below(3);
            const bool before = rng_.Below(2) == 0;
            for (std::uint32_t q = 0; q < k && q < lines_.size(); ++q) {
                if (before) {
                    lines_[q].minute = start_ - static_cast<std::int32_t>(k - q) * 2;
                } else {
                    lines_[lines_.size() - 1 - q].minute =
                        end_ + 1 + static_cast<std::int32_t>(k - q) * 2;
                }
            }
        }
        if (Has(Fault::ClockOff)) {
            ClockOff();
        }
        if (Has(Fault::UnmarkedRepeats)) {
            const std::uint32_t k = 1 + rng_.Below(3);
            for (std::uint32_t q = 0; q < k; ++q) {
                // Asked again on each pass, because the repeat just made and the line it copies no
                // longer qualify. Starting a quarter into the log leaves earlier stations to
                // repeat.
                const auto later = Firsts(lines_.size() / 4);
                if (later.empty()) {
                    break;
                }
                const std::size_t i = PickLine(later);
                if (Repeat(i, false)) {
                    touched_.insert(i);
                }
            }
        }
        if (Has(Fault::PortableDropped)) {
            PortableDropped();
        }
        if (Has(Fault::OwnCall)) {
            const auto firsts = Firsts(1);
            if (!firsts.empty()) {
                const std::size_t i = PickLine(firsts);
                Line& l = lines_[i];
                // Either the call as sent, /P included, or the bare base call.
                l.call = rng_.Below(2) == 0 ? call_ : ownCore_;
                l.locator = locator_;
                l.km = 0;
                l.country = homeCountry_;
                touched_.insert(i);
            }
        }
        if (Has(Fault::NearCalls)) {
            // This fault comes last, so the candidates leave out every line the others have
            // touched.
            auto firsts = Firsts();
            std::uint32_t count = 0;
            for (const std::size_t i : firsts) {
                if (rng_.Chance(10'000)) {
                    lines_[i].call = NearCall(rng_, stations_[stationOf_[i]], cores_);
                    touched_.insert(i);
                    ++count;
                }
            }
            // About one line in a hundred is changed. When the draws pass over all of them, one is
            // picked so that the fault appears in the log.
            if (count == 0 && !firsts.empty()) {
                const std::size_t i = PickLine(firsts);
                lines_[i].call = NearCall(rng_, stations_[stationOf_[i]], cores_);
                touched_.insert(i);
            }
        }
    }

    // A stretch of the log written with a clock off, in the log's middle, so that the order
    // breaks where the clock was set or put right.
    void ClockOff() {
        constexpr std::int32_t kOffsets[] = {-60, -15, -10, -7, -5, 5, 7, 10, 15, 60};
        // Each try starts again from these lines, so the offsets of failed tries do not add up.
        const std::vector<Line> kept = lines_;
        for (int attempt = 0; attempt < 20; ++attempt) {
            lines_ = kept;
            const std::size_t size = lines_.size();
            // With 100 lines the stretch starts at index 10 to 60 and runs for 11 to 36 lines.
            const std::size_t from =
                size / 10 + rng_.Below(static_cast<std::uint32_t>(size / 2 + 1));
            const std::size_t length =
                1 + size / 10 + rng_.Below(static_cast<std::uint32_t>(size / 4 + 1));
            const std::int32_t offset = kOffsets[rng_.Below(std::size(kOffsets))];
            for (std::size_t i = from; i < std::min(size, from + length); ++i) {
                lines_[i].minute += offset;
            }
            std::int32_t latest = lines_[0].minute;
            for (const Line& l : lines_) {
                if (l.minute < latest) {
                    return; // the order breaks: the fault shows
                }
                latest = l.minute;
            }
        }
    }

    void PortableDropped() {
        std::vector<std::size_t> portable;
        for (const std::size_t i : Firsts()) {
            if (lines_[i].call.ends_with("/P") && i + 1 < lines_.size()) {
                portable.push_back(i);
            }
        }
        // With no /P call to shorten, a call without any slash is given one here. Its station's
        // entry is changed too, so both records agree.
        if (portable.empty()) {
            std::vector<std::size_t> fixed;
            for (const std::size_t i : Firsts()) {
                if (lines_[i].call.find('/') == std::string::npos && i + 1 < lines_.size()) {
                    fixed.push_back(i);
                }
            }
            if (fixed.empty()) {
                return;
            }
            const std::size_t i = fixed[rng_.Below(static_cast<std::uint32_t>(fixed.size()))];
            lines_[i].call += "/P";
            stations_[stationOf_[i]].call = lines_[i].call;
            portable.push_back(i);
        }
        const std::size_t j = PickLine(portable);
        touched_.insert(j);
        // Recomputed after j is marked as touched, and only from the lines behind it, so the
        // shortened call always follows the full one.
        const auto later = Firsts(j + 1);
        if (later.empty()) {
            return;
        }
        const std::size_t i = PickLine(later);
        Line& l = lines_[i];
        // Cuts the two characters of /P, so OK1ABC/P comes back as OK1ABC from the same locator.
        // The line is not marked D, so Score gives it points.
        l.call = lines_[j].call.substr(0, lines_[j].call.size() - 2);
        l.locator = lines_[j].locator;
        l.country = lines_[j].country;
        l.km = lines_[j].km;
        l.repeat = true;
        touched_.insert(i);
    }

    // The points and flags as the logger gave them, and the claims it made of them.
    void Score() {
        std::set<std::string> squares, locators;
        std::set<std::uint32_t> countries;
        const bool markLocators = Has(Fault::NewLocatorsMarked);
        for (Line& l : lines_) {
            // A marked repeat leaves before the sets are filled, so it adds nothing to the points,
            // squares, countries or best distance.
            if (l.markedD) {
                l.points = 0;
                continue;
            }
            const std::int32_t ring = Ring(locator_, l.locator);
            if (national_ && !Has(Fault::KilometreClaims)) {
                // The own square is worth 2 points, a neighbouring one 3, and one five rings away
                // 7.
                l.points = ring == 0 ? 2 : 2 + ring;
            } else if (Has(Fault::RoundedKilometres)) {
                // Rounds to the nearest kilometre: 100.6 km becomes 101 and gives 102 points,
                // where cutting to whole kilometres would give 101.
                l.points = std::llround(l.km) + 1;
            } else {
                l.points = QsoPoints(l.km);
            }
            // Both sets are filled whichever flag is printed, so the claimed number of squares
            // stays right even when new locators are marked instead.
            const bool newSquare = squares.insert(SquareOf(l.locator)).second;
            const bool newLocator = locators.insert(l.locator).second;
            l.newSquare = markLocators ? newLocator : newSquare;
            l.newCountry = countries.insert(l.country).second;
            ++claimedQsos_;
            claimedPoints_ += l.points;
            // The strict comparison keeps the first of equally distant stations. The index comes
            // from the address of l, so the loop must go over references and not copies.
            if (!bestDx_ || l.km > lines_[*bestDx_].km) {
                bestDx_ = static_cast<std::size_t>(&l - lines_.data());
            }
        }
        claimedSquares_ = static_cast<std::int64_t>(squares.size());
        claimedCountries_ = static_cast<std::int64_t>(countries.size());
        const bool homeWorked = squares.contains(SquareOf(locator_));
        // The own square counts as a multiplier whether worked or not. 40 points in 3 squares give
        // 40 * 4 = 160, or 120 when the own square is one of the three.
        claimedTotal_ = national_ && !Has(Fault::KilometreClaims)
                            ? claimedPoints_ * (claimedSquares_ + (homeWorked ? 0 : 1))
                            : claimedPoints_;
    }

    std::string Header() {
        std::string out;
        const auto line = [&out](std::string_view key, std::string_view value) {
            out.append(key).append("=").append(value).append("\r\n");
        };
        if (Has(Fault::LeadingSection)) {
            out.append("[Setup]\r\nProgram=Contest logger\r\nVersion=2.4\r\n");
        }
        out.append("[REG1TEST;1]\r\n");
        std::string_view name;
        // With no contest name drawn the value stays empty, but the TName line is still written.
        if (Has(Fault::ContestNameTypo)) {
            name = national_ ? Pick(rng_, kNationalTypos) : Pick(rng_, kIaruTypos);
        } else if (!Has(Fault::NoContestName)) {
            name = national_ ? Pick(rng_, kNationalNames) : Pick(rng_, kIaruNames);
        }
        line("TName", name);
        std::chrono::sys_days first = day_;
        // Only this copy moves. day_ stays, so the QSO lines keep their true dates and disagree
        // with TDate.
        if (Has(Fault::DatesWrongDay)) {
            first += std::chrono::days{rng_.Below(2) == 0 ? -1 : 1};
        } else if (Has(Fault::DatesWrongMonth)) {
            // January steps back to December of 2025; any other month stays in 2026.
            first = DayOf(month_ == 1 ? 2025 : 2026, month_ == 1 ? 12 : month_ - 1, p_.shape);
        }
        const std::chrono::sys_days last = first + std::chrono::days{national_ ? 0 : 1};
        line("TDate", DateText(first, false) + ";" + DateText(last, false));
        line("PCall", call_);
        line("PWWLo", locator_);
        line("PExch", "");
        const bool codePage = Has(Fault::HeaderCodePage);
        // Invented addresses; in the code page of the station's country when the fault says so
        // (Windows-1250 for Czech and Slovak: 0xE1 a acute, 0xED i acute; Windows-1252: 0xE9).
        if (national_) {
            // A hex escape takes in every hex digit that follows it, so the next character must
            // not be one. Here a space, a k and, in the other address, a t end the escapes.
            line("PAdr1",
                 codePage ? "Na Kopci 12, Hor\xED Lou\xE8ka" : "Na Kopci 12, Horni Loucka");
        } else {
            line("PAdr1", codePage ? "Le Cr\xEAt du Mont, chemin 3" : "Le Cret du Mont, chemin 3");
        }
        line("PAdr2", "");
        // The lines are finished and scored by now, so the draws made in the header cannot alter
        // them.
        line("PSect", rng_.Below(3) == 0 ? "MULTI" : "SINGLE");
        line("PBand", rng_.Below(2) == 0 ? "144 MHz" : "145 MHz");
        line("PClub", "");
        line("RName", national_ ? "Petr Lesny" : "Alex Moreau");
        line("RCall", ownCore_);
        line("RAdr1", "");
        line("RAdr2", "");
        line("RPoCo", "");
        line("RCity", "");
        line("RCoun", "");
        line("RPhon", "");
        line("RHBBS", "");
        line("MOpe1", "");
        line("MOpe2", "");
        line("STXEq", "IC-9700");
        line("SPowe", national_ ? "100" : "300");
        line("SRXEq", "");
        line("SAnte", "2 x 10 el. Yagi");
        line("SAntH", "10;450");
        const auto number = [](std::int64_t v, std::string_view rest = "") {
            std::string text;
            // The cast needs values of zero or more, which the claims and distances always are.
            AppendNumber(text, static_cast<std::uint64_t>(v));
            return text.append(rest);
        };
        std::string qsos = number(claimedQsos_, ";1");
        std::string squares = number(claimedSquares_, ";0;1");
        std::string countries = number(claimedCountries_, ";0;1");
        if (Has(Fault::ClaimsCommas)) {
            // One of the two claims changes its separators: 132;1 becomes 132,1.
            std::string& claim = rng_.Below(2) == 0 ? qsos : squares;
            std::replace(claim.begin(), claim.end(), ';', ',');
        }
        if (Has(Fault::ClaimsEmpty)) {
            // Keeps the separators and drops the values: 132;1 becomes a single semicolon, 45;0;1
            // becomes two. Running after the commas, it can replace a claim they changed.
            const std::uint32_t which = rng_.Below(3);
            (which == 0 ? qsos : which == 1 ? squares : countries) = which == 0 ? ";" : ";;";
        }
        line("CQSOs", qsos);
        line("CQSOP", number(claimedPoints_));
        line("CWWLs", squares);
        line("CWWLB", "0");
        line("CExcs", "0;0;1");
        line("CExcB", "0");
        line("CDXCs", countries);
        line("CDXCB", "0");
        line("CToSc", number(claimedTotal_));
        if (bestDx_) {
            const Line& dx = lines_[*bestDx_];
            line("CODXC",
                 dx.call + ";" + dx.locator + ";" + number(static_cast<std::int64_t>(dx.km)));
        } else {
            line("CODXC", "");
        }
        out.append("[Remarks]\r\n");
        out.append("[QSORecords;").append(number(n_)).append("]\r\n");
        return out;
    }

    std::string Lines() const {
        std::string out;
        out.reserve(lines_.size() * 72);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            // Minute 1500 is day 1 at 01:00. A negative minute belongs to the day before, and the
            // remainder is brought back above zero: -5 becomes 1435, or 23:55.
            const auto day = day_ + std::chrono::days{l.minute >= 0 ? l.minute / 1440 : -1};
            const std::int32_t minute = ((l.minute % 1440) + 1440) % 1440;
            out.append(DateText(day, true)).push_back(';');
            AppendNumber(out, static_cast<std::uint64_t>(minute / 60), 2);
            AppendNumber(out, static_cast<std::uint64_t>(minute % 60), 2);
            out.append(";").append(l.call).append(";");
            AppendNumber(out, l.mode);
            out.append(";").append(l.sentReport).append(";");
            // The sent number is the line's position counted from 1, so it keeps rising even where
            // a fault breaks the order of the times.
            AppendNumber(out, i + 1, 3);
            out.append(";").append(l.receivedReport).append(";");
            AppendNumber(out, l.receivedNumber, 3);
            out.append(";;").append(l.locator).append(";");
            AppendNumber(out, static_cast<std::uint64_t>(l.points));
            // Ends the points, field 11, and leaves field 12 empty, so the square's flag lands in
            // field 13, the country's in 14 and the D in 15.
            out.append(";;");
            out.append(l.newSquare ? "N;" : ";");
            out.append(l.newCountry ? "N;" : ";");
            out.append(l.markedD ? "D" : "");
            if (Has(Fault::ExtraFields)) {
                // Two more separators make 17 fields of the usual 15.
                out.append(";;");
            }
            out.append("\r\n");
        }
        return out;
    }

    // The largest value of the type, which no index into stations_ can reach.
    static constexpr std::size_t kNone = ~std::size_t{0};

    // Only a reference, so the parameters must outlive the builder. MakeShapedLog uses it up
    // within one expression.
    const ShapeParameters& p_;
    bool national_;
    Rng rng_;
    std::array<bool, kFaultKinds> has_{};
    std::int32_t n_ = 0;
    unsigned month_ = 1;
    std::chrono::sys_days day_{};
    std::int32_t start_ = 0, end_ = 0; // the period's first and last minutes
    std::string locator_, call_, ownCore_;
    std::uint32_t homeCountry_ = 0;
    LatLon home_{};
    std::unordered_set<std::string> cores_; // every station's base call, the log's own included
    // The same calls as cores_, kept in an ordered set so that the list handed out is sorted.
    std::set<std::string> activeCores_;
    std::vector<Station> stations_;
    std::vector<std::size_t> stationOf_; // per line, its station, or kNone for a repeat
    std::vector<Line> lines_;
    // Also holds the first QSOs that repeats were copied from, marked ones included.
    std::set<std::size_t> touched_; // lines a fault changed
    std::int64_t claimedQsos_ = 0, claimedPoints_ = 0, claimedSquares_ = 0, claimedCountries_ = 0,
                 claimedTotal_ = 0;
    std::optional<std::size_t> bestDx_;
};

} // namespace

std::optional<LogShape> ParseLogShape(std::string_view name) {
    if (name == "national") {
        return LogShape::National;
    }
    if (name == "iaru") {
        return LogShape::Iaru;
    }
    return std::nullopt;
}

std::string_view RulesOfShape(LogShape shape) {
    return shape == LogShape::National ? "ok-activity" : "iaru-r1-vhf";
}

// The span points at a table that lasts as long as the program, so callers may keep it.
std::span<const FaultRow> FaultTable() {
    return kFaults;
}

std::string_view FaultCode(Fault fault) {
    return kFaults[static_cast<std::size_t>(fault)].code;
}

// A new builder for each call, so no log depends on the ones before it. A count out of range comes
// out as std::invalid_argument.
ShapedLog MakeShapedLog(const ShapeParameters& params) {
    return Builder(params).Make();
}

} // namespace torvix::bench

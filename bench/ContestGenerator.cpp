// SPDX-License-Identifier: GPL-3.0-or-later
// The contest generator: stations drawn over Europe, the QSOs between them drawn by distance, the
// errors injected on chosen QSOs, and each log written from the QSOs as its station logged them.
#include "bench/ContestGenerator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "bench/GeneratorText.h"
#include "bench/SplitMix.h"
#include "geo/Maidenhead.h"
#include "util/EditDistance.h"
#include "util/Parallel.h"

namespace torvix::bench {
namespace {

// A country of the contest: a box of land, the letters its calls start with, the digits that
// follow them, and how many of the stations are there.
struct Country {
    // In degrees. PlaceStations adds a random part of max - min to the minimum, so each minimum
    // has to be below its maximum. The box bounds the stations drawn there; those added for
    // uniques are placed by distance from another station and may fall outside it.
    double latMin, latMax, lonMin, lonMax;
    // NewCall counts the entries up to the first empty one and draws evenly among them, so empty
    // ones have to come last and at least one has to be filled. An entry written twice is drawn
    // twice as often: OK, OK, OL gives OK two times in three.
    std::array<std::string_view, 5> prefixes; // empty ones unused
    std::string_view digits;
    std::uint32_t weight;
};

// The weights add up to 100, so each reads as a percentage of the stations. PlaceStations takes
// the sum from the table itself, so a changed weight needs no other change, but it gives another
// contest for the same seed.
constexpr std::array<Country, 8> kCountries{{
    {43.6, 50.4, -1.2, 6.8, {"F", "F", "F", "", ""}, "014568", 24},
    {47.7, 54.3, 6.6, 14.4, {"DL", "DK", "DJ", "DF", "DG"}, "0123456789", 24},
    {48.8, 50.9, 12.5, 18.5, {"OK", "OK", "OL", "", ""}, "12", 8},
    {49.6, 54.4, 14.9, 23.5, {"SP", "SQ", "SO", "", ""}, "123456789", 8},
    {50.6, 54.4, -3.8, 1.4, {"G", "G", "M", "", ""}, "0134678", 12},
    {49.7, 51.3, 2.8, 6.1, {"ON", "", "", "", ""}, "45678", 6},
    {46.1, 47.6, 6.3, 10.2, {"HB", "", "", "", ""}, "39", 6},
    {40.6, 46.3, 7.6, 16.4, {"I", "IK", "IZ", "IW", ""}, "0123456789", 12},
}};

// Kilometres in one degree of latitude. A degree of longitude is shorter, so the code multiplies
// by the cosine of the latitude as well.
constexpr double kKmPerDegree = 111.2;
// Contact::minute counts from here, so minute 600 is midnight: 840 + 600 = 1440. kPeriod and kDay
// are the same number with different uses: kPeriod bounds the contest, kDay decides the date of a
// line.
constexpr std::int32_t kPeriodStart = 14 * 60; // minutes after 00:00 UTC of the first day
constexpr std::int32_t kPeriod = 24 * 60;
constexpr std::int32_t kDay = 24 * 60;
constexpr std::int32_t kDuplicateGap = 30; // a duplicate comes at least this long after the first

// The calls in use, indexed so that whether a call lies within one edit (a character changed,
// added or dropped, or two adjacent ones swapped, as util/EditDistance.h counts) of another is
// found without comparing it with each: a changed character shows as a shared pattern with a
// wildcard, an added or dropped one as a call that is the other less one character, a swap as a
// call that is the other with two neighbours swapped.
class CallIndex {
public:
    // Two values kept apart from station indices. With kNobody as `except`, no owner matches and
    // every near call is refused; kShared differs from the index of any station, so a pattern
    // marked with it is refused whoever asks.
    static constexpr std::uint32_t kNobody = ~std::uint32_t{0};
    static constexpr std::uint32_t kShared = kNobody - 1;

    // Whether `call` is new and farther than one edit from every call but those of `except` (a
    // station's own call and the busted copies of it).
    bool Clear(const std::string& call, std::uint32_t except = kNobody) const {
        // Tested without looking at the owner: a call already in use is refused even to the
        // station that owns it, so no busted copy is given out twice.
        if (calls_.contains(call)) {
            return false;
        }
        std::string variant = call;
        for (std::size_t i = 0; i < call.size(); ++i) {
            variant[i] = '*';
            // DL1ABC and DL1ABD both give the pattern DL1AB*, so one lookup per position finds any
            // call with one character changed. A pattern whose sole owner is `except` is let
            // through.
            if (const auto it = patterns_.find(variant);
                it != patterns_.end() && it->second != except) {
                return false;
            }
            variant[i] = call[i];
        }
        for (std::size_t i = 0; i < call.size(); ++i) {
            // Finds a call in use that is this one less a character, as DL1AB is for DL1ABC.
            // Neither this test nor the one on shortened_ looks at the owner. The copies tried
            // with an owner keep the length of the true call or add two characters, so they are
            // not refused for their own station's sake.
            if (calls_.contains(call.substr(0, i) + call.substr(i + 1))) {
                return false;
            }
        }
        for (std::size_t i = 0; i + 1 < call.size(); ++i) {
            // `variant` equals `call` again here because the loop over the patterns put each
            // character back; the second swap restores it in the same way for the next position.
            std::swap(variant[i], variant[i + 1]);
            if (const auto it = calls_.find(variant); it != calls_.end() && it->second != except) {
                return false;
            }
            std::swap(variant[i], variant[i + 1]);
        }
        // The other half of the length test: a longer call in use that gives this one when it
        // loses a character.
        return !shortened_.contains(call);
    }

    bool Known(const std::string& call) const { return calls_.contains(call); }

    // Enters a call under the station it belongs to. A busted copy is added under the station it
    // was copied from, so that copies of one call may lie near each other while calls of other
    // stations stay away. A call already present keeps its first owner.
    void Add(const std::string& call, std::uint32_t owner) {
        calls_.emplace(call, owner);
        std::string variant = call;
        for (std::size_t i = 0; i < call.size(); ++i) {
            variant[i] = '*';
            if (const auto [it, isNew] = patterns_.emplace(variant, owner);
                !isNew && it->second != owner) {
                // Without this, the first owner could still pass `except` for a pattern that also
                // fits somebody else's call, and a busted copy could be one edit from two
                // stations.
                it->second = kShared; // a pattern of two stations' calls: near both
            }
            variant[i] = call[i];
            shortened_.insert(call.substr(0, i) + call.substr(i + 1));
        }
    }

private:
    std::unordered_map<std::string, std::uint32_t> calls_; // with their owners
    std::unordered_map<std::string, std::uint32_t> patterns_;
    // Calls in use with one character dropped, without owners.
    std::unordered_set<std::string> shortened_;
};

struct Station {
    std::string base;        // the call without its /P
    // A view of a string literal, so it stays valid when the Station is moved or copied.
    std::string_view suffix; // "/P" portable, "/M" mobile, or none
    std::string locator;
    LatLon place{};
    // Added to each time this station writes. VerdictOf does not look at it, so the truth expects
    // a log with a wrong clock to be judged like the others.
    std::int32_t clock = 0; // minutes its clock is off
    std::uint8_t country = 0;
    // A checklog is a log sent, so both flags are then true. QSOs with a checklog station on
    // either side get no injected error.
    bool sendsLog = false, checklog = false, multi = false, upperExtension = false;
    bool tdateTypo = false;
    std::string Call() const { return base + std::string(suffix); }
};

// One QSO as it happened, and what each of its two stations wrote of it.
struct Contact {
    // The lower station index comes first, whichever step made the contact. InjectOutOfPeriod
    // relies on it when it looks up a pair. The position in this array is the "side" that indexes
    // the other arrays here.
    std::array<std::uint32_t, 2> station{};
    // Negative before the start and kPeriod or more after the end; out-of-period QSOs run from -59
    // to 1499.
    std::int16_t minute = 0;                  // from the period's start
    std::uint8_t mode = 1;                    // 1 SSB, 2 CW
    // Set on the later QSO of a repeated pair, while `paired` is set on both, so that InjectErrors
    // leaves the earlier one alone too.
    bool second = false;                      // the same two stations worked before
    bool paired = false;                      // one of two QSOs of the same two stations
    std::array<std::uint16_t, 2> serial{};    // what each side sent
    // What the truth file tells of this side's line, which may come from the other side's mistake,
    // as with CallBustedThere and TimeOffThere.
    std::array<Injected, 2> injected{};       // the error on each side's line
    std::array<bool, 2> removed{}, flagged{}; // missing from the log; marked D
    std::array<std::int16_t, 2> shift{};      // minutes a side's time is written wrong by
};

// YYYYMMDD of the day before a valid YYYYMMDD.
std::string PreviousDay(const std::string& day) {
    using namespace std::chrono;
    const year_month_day date{year{std::stoi(day.substr(0, 4))},
                              month{static_cast<unsigned>(std::stoi(day.substr(4, 2)))},
                              std::chrono::day{static_cast<unsigned>(std::stoi(day.substr(6, 2)))}};
    // Going through sys_days makes the step cross months and years: 20260601 gives 20260531.
    const year_month_day before{sys_days{date} - days{1}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
    return text;
}

// Packs a contact and one of its sides into a number: contact 5, side 1 gives 11, and 11 >> 1 is
// 5, 11 & 1 is 1. The code that walks `sides` unpacks it by hand in that way, so a changed layout
// has to be changed there too.
std::uint64_t SideKey(std::uint32_t contact, std::uint32_t side) {
    return (std::uint64_t{contact} << 1) | side;
}

std::string Serial(std::uint32_t value) {
    std::string text;
    AppendNumber(text, value, 3);
    return text;
}

} // namespace

// The whole contest in memory. The constructor runs the steps that draw stations, QSOs and errors;
// afterwards Write turns one station's view of the contacts into a log without changing anything.
// Contacts are stored once and shared by both stations, so each side's line and its verdict come
// from the same facts. Indices into `stations` and `contacts` serve as identities, so neither may
// be reordered once they are in use.
struct ContestGenerator::Simulation {
    ContestParameters params;
    std::string secondDay;
    std::vector<Station> stations; // the logs' stations first, then the others
    std::vector<Contact> contacts;
    // Filled by Order once the list of contacts is complete, then read by the error steps, by
    // Number and by Write.
    std::vector<std::vector<std::uint32_t>> sides;        // per station, SideKey in log order
    // Keyed by SideKey. What the text is depends on the side's injected kind: a call with its
    // suffix, a locator, a report or a serial. One entry per side is enough because a side carries
    // one kind at most.
    std::unordered_map<std::uint64_t, std::string> busts; // what a busted side wrote instead
    std::vector<std::uint32_t> logsHolding; // per station without a log: the logs naming it
    std::size_t logs = 0;
    CallIndex index;

    // The order matters. Validate comes before anything uses the numbers; repeated, unique and
    // out-of-period QSOs are added before Order indexes the contacts; InjectErrors needs the
    // sorted `sides`; and Number runs last because a QSO left out of a log uses up no serial. All
    // steps but Number's last draws share one generator, so a draw added in one step changes what
    // follows for the same seed.
    explicit Simulation(const ContestParameters& p) : params(p), secondDay(NextDay(p.firstDay)) {
        Validate();
        Rng rng(params.seed * 0xD1B54A32D192ED03ULL + 0xC0DE);
        PlaceStations(rng);
        DrawContacts(rng);
        InjectDuplicatesAndUniques(rng);
        InjectOutOfPeriod(rng);
        Order();
        InjectErrors(rng);
        Number();
    }

    void Validate() const {
        const auto& p = params;
        // The later steps count on these limits. Twice clockMinutes must fit in the tolerance, or
        // two correct lines of one QSO could lie too far apart to match: clocks off by 2 and -2
        // put them 4 minutes apart. The slices of checklogs, far-off clocks and date typos must
        // fit in the logs together.
        if (p.logs < 2 || p.logs > 100'000 || p.qsosPerLog < 1 || p.qsosPerLog > 9000 ||
            p.checklogs < 0 || p.checklogs > p.logs || p.noLogPermille >= 1000 ||
            p.clockMinutes < 0 || p.clockMinutes > 30 || p.toleranceMinutes < 0 ||
            p.toleranceMinutes > 60 || 2 * p.clockMinutes > p.toleranceMinutes || p.band.empty() ||
            p.farOffClocks < 0 || p.tdateTypos < 0 ||
            p.farOffClocks + p.tdateTypos > p.logs - p.checklogs || p.farOffClockMinutes < 0 ||
            p.farOffClockMinutes > 60 || p.activeMinutes < 60 || p.activeMinutes > kPeriod) {
            throw std::invalid_argument("contest parameters out of range");
        }
        // InjectErrors lays these kinds end to end on a scale of a million at twice their rate, so
        // the doubled sum may not exceed it. With the same rate for the 13 kinds, 38461 still fits
        // (26 x 38461 = 999986) and 38462 does not. A kind added to the table there belongs in
        // this sum. The first term is widened so that the addition is done in 64 bits.
        const std::uint64_t pairErrors =
            2ULL * (std::uint64_t{p.bustedCallPpm} + p.bustedLocatorPpm + p.bustedSerialPpm +
                    p.bustedReportPpm + p.leftOutPpm + p.timeOffPpm + p.invalidPpm +
                    p.suffixDroppedPpm + p.notCallsignPpm + p.errorCallPpm + p.doubleBustPpm +
                    p.otherSuffixPpm + p.incompletePpm);
        if (pairErrors > 1'000'000 || p.duplicatePpm > 1'000'000 || p.uniquePpm > 1'000'000 ||
            p.outOfPeriodPpm > 1'000'000) {
            throw std::invalid_argument("the error rates exceed one per QSO");
        }
    }

    std::string NewCall(Rng& rng, const Country& c) {
        std::uint32_t prefixes = 0;
        while (prefixes < c.prefixes.size() && !c.prefixes[prefixes].empty()) {
            ++prefixes;
        }
        // The condition does not change inside the loop: without nearCalls it is skipped, and with
        // it the only way out is the return. Calls here need only be new, not an edit apart, which
        // is the point of that option.
        for (std::uint32_t attempt = 0; params.nearCalls; ++attempt) {
            std::string call = "DL1";
            // A letter more each time the shorter calls are nearly all taken.
            const std::uint32_t letters = 3 + std::min<std::uint32_t>(attempt / 64, 4);
            for (std::uint32_t i = 0; i < letters; ++i) {
                call.push_back(static_cast<char>('A' + rng.Below(8)));
            }
            if (!index.Known(call)) {
                return call;
            }
        }
        for (std::uint32_t attempt = 0;; ++attempt) {
            std::string call(c.prefixes[rng.Below(prefixes)]);
            call.push_back(c.digits[rng.Below(static_cast<std::uint32_t>(c.digits.size()))]);
            // Two letters one time in four, three otherwise. After 16 refusals it is three, after
            // 64 four, so that a prefix with few free calls left still comes to an end.
            const std::uint32_t letters = attempt >= 64 ? 4 : attempt >= 16 || rng.Below(4) ? 3 : 2;
            for (std::uint32_t i = 0; i < letters; ++i) {
                call.push_back(static_cast<char>('A' + rng.Below(26)));
            }
            if (index.Clear(call)) {
                return call;
            }
        }
    }

    // Draws the details of a station and appends it; the return value is its index. A station
    // sends no log until PlaceStations marks it, so one added later for a unique stays without.
    std::uint32_t AddStation(Rng& rng, std::uint8_t country, LatLon place) {
        Station s;
        s.country = country;
        s.place = place;
        s.locator = LocatorOf(place);
        s.base = NewCall(rng, kCountries[country]);
        const std::uint32_t away = rng.Below(100);
        s.suffix = away < 17 ? "/P" : away < 20 ? "/M" : "";
        // A draw from 0 to twice clockMinutes, moved down by clockMinutes: for 2 that is 0 to 4,
        // giving -2 to 2.
        s.clock = static_cast<std::int32_t>(
                      rng.Below(static_cast<std::uint32_t>(2 * params.clockMinutes + 1))) -
                  params.clockMinutes;
        s.multi = rng.Below(5) < 2;
        s.upperExtension = rng.Below(10) == 0;
        const auto id = static_cast<std::uint32_t>(stations.size());
        // The call goes into the index without its suffix, before the station is moved away. The
        // next NewCall then keeps clear of it.
        index.Add(s.base, id);
        stations.push_back(std::move(s));
        return id;
    }

    void PlaceStations(Rng& rng) {
        const auto logCount = static_cast<std::size_t>(params.logs);
        // The number of stations at which the logs make up the wanted share: 60 logs with 150 per
        // mille silent need 60000 / 850, rounded up to 71.
        const auto byShare = static_cast<std::size_t>(
            std::ceil(static_cast<double>(logCount) * 1000.0 / (1000.0 - params.noLogPermille)));
        // Each log works about qsosPerLog of the others: enough stations that it works some of
        // them.
        const auto forQsos = static_cast<std::size_t>(std::ceil(1.6 * params.qsosPerLog)) + 1;
        // With those 60 logs and 40 QSOs each, the candidates are 71, 65 and 61, so 71 stations
        // are drawn. The last candidate makes sure that at least one station sends no log.
        const std::size_t count = std::max({byShare, forQsos, logCount + 1});
        std::uint32_t totalWeight = 0;
        for (const Country& c : kCountries) {
            totalWeight += c.weight;
        }
        stations.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t draw = rng.Below(totalWeight);
            std::uint8_t country = 0;
            // Takes weights off the draw until it falls inside one: 50 less 24 is 26, less 24 is
            // 2, and 2 is below 8, so the third country is chosen. The draw is below the total, so
            // the loop ends within the table.
            while (draw >= kCountries[country].weight) {
                draw -= kCountries[country].weight;
                ++country;
            }
            const Country& c = kCountries[country];
            const LatLon place{c.latMin + (c.latMax - c.latMin) * rng.Unit(),
                               c.lonMin + (c.lonMax - c.lonMin) * rng.Unit()};
            AddStation(rng, country, place);
        }
        // The stations are in random order: the first ones send the logs, the first of those as
        // checklogs.
        logs = logCount;
        for (std::size_t i = 0; i < logs; ++i) {
            stations[i].sendsLog = true;
            stations[i].checklog = i < static_cast<std::size_t>(params.checklogs);
            // Special logs take consecutive slices: with 2 checklogs, 1 far-off clock and 1 date
            // typo, stations 0 and 1 are the checklogs, 2 has the clock and 3 the typo. No log
            // gets two of these roles.
            if (i >= static_cast<std::size_t>(params.checklogs) &&
                i < static_cast<std::size_t>(params.checklogs + params.farOffClocks)) {
                stations[i].clock = params.farOffClockMinutes;
            }
            const std::size_t typos =
                static_cast<std::size_t>(params.checklogs + params.farOffClocks);
            stations[i].tdateTypo =
                i >= typos && i < typos + static_cast<std::size_t>(params.tdateTypos);
        }
    }

    // Each station picks partners with weights falling with the distance (weighted sampling
    // without replacement by exponential keys); a QSO is a pair that either side picked.
    void DrawContacts(Rng& rng) {
        const std::size_t count = stations.size();
        const double n = static_cast<double>(count);
        const double m = std::min(static_cast<double>(params.qsosPerLog), n - 1);
        // Picks of k each give about 2k - k^2 / n partners a station: k for qsosPerLog of them.
        const double picks = n * (1.0 - std::sqrt(std::max(0.0, 1.0 - m / n)));
        std::vector<double> x(count), y(count);
        for (std::size_t i = 0; i < count; ++i) {
            // A flat map in kilometres, with one cosine taken at 50 degrees for the whole area. It
            // serves to weigh partners; the points in the logs come from DistanceKm.
            x[i] = stations[i].place.lon * std::cos(50.0 * std::numbers::pi / 180.0) * kKmPerDegree;
            y[i] = stations[i].place.lat * kKmPerDegree;
        }
        const std::uint64_t pickSeed = rng.Next();
        std::vector<std::vector<std::uint64_t>> pairs(count);
        const std::size_t stretches = StretchCount(count, 64);
        ForEachStretch(count, stretches, [&](std::size_t, std::size_t from, std::size_t to) {
            std::vector<std::pair<double, std::uint32_t>> keys;
            keys.reserve(count);
            for (std::size_t i = from; i < to; ++i) {
                // Each station has a generator of its own, derived from one draw and its index, so
                // its picks do not depend on how the stations are shared out among stretches or on
                // which stretch runs first.
                Rng own(pickSeed ^ (0x9E3779B97F4A7C15ULL * (i + 1)));
                // Between 0.7 and 1.3 times the mean, so that stations differ in activity, and at
                // most the number of other stations.
                const auto k = std::min<std::size_t>(
                    count - 1,
                    static_cast<std::size_t>(std::lround(picks * (0.7 + 0.6 * own.Unit()))));
                keys.clear();
                for (std::size_t j = 0; j < count; ++j) {
                    if (j == i) {
                        continue;
                    }
                    const double km = std::hypot(x[i] - x[j], y[i] - y[j]);
                    // At 0 km the weight is about 1, at 450 km about 0.37. The small constant
                    // keeps very distant stations possible and the divisor below away from zero.
                    const double weight = std::exp(-km / 450.0) + 1e-3;
                    keys.emplace_back(std::log(own.OpenUnit()) / weight,
                                      static_cast<std::uint32_t>(j));
                }
                // Brings the k largest keys to the front without sorting the rest. When k equals
                // the number of keys this is given the end of the vector and has nothing to do,
                // since all are taken.
                std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k),
                                 keys.end(), std::greater<>());
                for (std::size_t p = 0; p < k; ++p) {
                    // The lower index goes into the upper 32 bits, so a pair has the same value
                    // whichever side picked it. Sorting and unique below then leave one copy of
                    // it.
                    const std::uint64_t a = std::min<std::uint64_t>(i, keys[p].second);
                    const std::uint64_t b = std::max<std::uint64_t>(i, keys[p].second);
                    // Written to the list of station `i` alone, so stretches running at the same
                    // time do not touch the same vector.
                    pairs[i].push_back(a << 32 | b);
                }
            }
        });
        std::vector<std::uint64_t> all;
        for (auto& own : pairs) {
            all.insert(all.end(), own.begin(), own.end());
            std::vector<std::uint64_t>().swap(own);
        }
        // The order of the contacts comes from the pairs' values. The draws that follow are made
        // in that order, so they too are the same for the same seed.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        contacts.reserve(all.size() + all.size() / 8);
        for (const std::uint64_t pair : all) {
            Contact c;
            c.station = {static_cast<std::uint32_t>(pair >> 32), static_cast<std::uint32_t>(pair)};
            c.minute = RandomMinute(rng);
            c.mode = rng.Below(100) < 85 ? 1 : 2;
            contacts.push_back(c);
        }
    }

    // How far from the period's ends a QSO is drawn, so that no clock puts it outside.
    std::int32_t Margin() const {
        // With ordinary clocks up to 2 minutes off this is 3. If some logs have far-off clocks,
        // their larger offset sets the margin for all QSOs.
        return std::max(params.clockMinutes,
                        params.farOffClocks > 0 ? params.farOffClockMinutes : 0) +
               1;
    }

    std::int16_t RandomMinute(Rng& rng) const {
        const std::int32_t margin = Margin();
        // Starts at the margin and spans activeMinutes, cut to what lies between the two margins:
        // with a margin of 3 and 1440 active minutes, the draw gives minutes 3 to 1436.
        return static_cast<std::int16_t>(
            margin + static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(
                         std::min(params.activeMinutes, kPeriod - 2 * margin)))));
    }

    bool BothLog(const Contact& c) const {
        return stations[c.station[0]].sendsLog && stations[c.station[1]].sendsLog;
    }
    bool NoChecklog(const Contact& c) const {
        return !stations[c.station[0]].checklog && !stations[c.station[1]].checklog;
    }

    void InjectDuplicatesAndUniques(Rng& rng) {
        const std::int32_t margin = Margin();
        // Fixed before the loop, which appends to `contacts`: a repeat is not itself repeated.
        // `degree` likewise counts the drawn QSOs alone.
        const std::size_t drawn = contacts.size();
        std::vector<std::uint32_t> degree(logs);
        for (std::size_t i = 0; i < drawn; ++i) {
            for (const std::uint32_t s : contacts[i].station) {
                if (s < logs) {
                    ++degree[s];
                }
            }
            if (!BothLog(contacts[i]) || !NoChecklog(contacts[i]) ||
                !rng.Chance(params.duplicatePpm)) {
                continue;
            }
            // The two stations work again, at least half an hour before or after: the later QSO
            // of the two is the duplicate, in both logs; the earlier one gets no error.
            const std::int32_t gap = kDuplicateGap + static_cast<std::int32_t>(rng.Below(300));
            Contact again = contacts[i];
            std::int32_t minute = again.minute + gap;
            // Past the end, the repeat goes before the first QSO instead: minute 1300 with a gap
            // of 200 would be 1500, so it becomes 1100.
            if (minute >= kPeriod - margin) {
                minute = again.minute - gap;
            }
            if (minute < margin) {
                continue;
            }
            again.minute = static_cast<std::int16_t>(minute);
            // When the repeat was put earlier, the QSO already in the list becomes the duplicate.
            // This is a reference into `contacts`, so the push_back that may move the vector has
            // to come after the last use of it.
            Contact& later = minute > contacts[i].minute ? again : contacts[i];
            contacts[i].paired = again.paired = true;
            later.second = true;
            // One side does not see it was worked before; the other may mark it D.
            const std::uint32_t unaware = rng.Below(2);
            later.flagged[1 - unaware] = rng.Below(2) == 1;
            contacts.push_back(again);
        }
        // A station heard by one log alone, near it, which sends no log.
        for (std::uint32_t s = 0; s < logs; ++s) {
            if (stations[s].checklog) {
                continue;
            }
            // One trial per QSO drawn for the station, which makes the rate one per line and not
            // one per log.
            for (std::uint32_t q = 0; q < degree[s]; ++q) {
                if (!rng.Chance(params.uniquePpm)) {
                    continue;
                }
                const double angle = rng.Unit() * 2 * std::numbers::pi;
                const double km = 30.0 + 300.0 * rng.Unit();
                // Copied, since AddStation below appends to `stations` and may move them.
                const LatLon from = stations[s].place;
                const LatLon place{
                    from.lat + km * std::sin(angle) / kKmPerDegree,
                    from.lon + km * std::cos(angle) /
                                   (kKmPerDegree * std::cos(from.lat * std::numbers::pi / 180.0))};
                const std::uint32_t u = AddStation(rng, stations[s].country, place);
                Contact c;
                c.station = {s, u};
                c.minute = RandomMinute(rng);
                c.mode = rng.Below(100) < 85 ? 1 : 2;
                // Names the cause in the truth file. The verdict itself comes from the number of
                // logs that hold the new station's call, which is one here as nothing else works
                // it.
                c.injected[0] = Injected::Unique;
                contacts.push_back(c);
            }
        }
    }

    // QSOs before the start or after the end, in both logs, between stations that do not work
    // each other in the period, so that no log names the call twice.
    void InjectOutOfPeriod(Rng& rng) {
        std::vector<std::uint32_t> eligible, degree(logs);
        for (std::uint32_t s = 0; s < logs; ++s) {
            if (!stations[s].checklog) {
                eligible.push_back(s);
            }
        }
        if (params.outOfPeriodPpm == 0 || eligible.size() < 2) {
            return;
        }
        // Pairs that already have a QSO, lower index in the upper half. A successful insert below
        // both shows that a pair is free and reserves it against later draws.
        std::unordered_set<std::uint64_t> worked;
        for (const Contact& c : contacts) {
            worked.insert(std::uint64_t{c.station[0]} << 32 | c.station[1]);
            for (const std::uint32_t s : c.station) {
                if (s < logs) {
                    ++degree[s];
                }
            }
        }
        const auto count = static_cast<std::uint32_t>(eligible.size());
        for (const std::uint32_t s : eligible) {
            for (std::uint32_t q = 0; q < degree[s]; ++q) {
                // Two lines a QSO: at half the rate per line of each station.
                if (!rng.Chance(params.outOfPeriodPpm / 2)) {
                    continue;
                }
                // A few tries to find a partner not yet worked; if all eight fail the QSO is given
                // up, so a small contest, where most pairs have worked, gets fewer than the rate
                // asks.
                for (int attempt = 0; attempt < 8; ++attempt) {
                    const std::uint32_t t = eligible[rng.Below(count)];
                    const std::uint64_t pair = std::uint64_t{std::min(s, t)} << 32 | std::max(s, t);
                    if (t == s || !worked.insert(pair).second) {
                        continue;
                    }
                    Contact c;
                    c.station = {std::min(s, t), std::max(s, t)};
                    const auto off = static_cast<std::int32_t>(20 + rng.Below(40));
                    // 20 to 59 minutes before the start or past the end. As the start is at 14:00,
                    // even the earliest still falls on the first day.
                    c.minute = static_cast<std::int16_t>(rng.Below(2) ? -off : kPeriod + off);
                    c.mode = rng.Below(100) < 85 ? 1 : 2;
                    c.injected = {Injected::OutOfPeriod, Injected::OutOfPeriod};
                    contacts.push_back(c);
                    break;
                }
            }
        }
    }

    // Each station's QSOs in time order: its clock is off by a constant, so the true order is the
    // logged one.
    void Order() {
        // Sized for all stations, including those added for uniques, because Number walks the
        // sides of the stations without a log as well.
        sides.assign(stations.size(), {});
        for (std::uint32_t i = 0; i < contacts.size(); ++i) {
            for (std::uint32_t side = 0; side < 2; ++side) {
                sides[contacts[i].station[side]].push_back(
                    static_cast<std::uint32_t>(SideKey(i, side)));
            }
        }
        const auto earlier = [this](std::uint32_t a, std::uint32_t b) {
            const Contact& x = contacts[a >> 1];
            const Contact& y = contacts[b >> 1];
            // QSOs in the same minute are ordered by contact index, so the comparison leaves no
            // ties and the sort has one possible result.
            return x.minute != y.minute ? x.minute < y.minute : (a >> 1) < (b >> 1);
        };
        ForEachStretch(stations.size(), StretchCount(stations.size(), 256),
                       [&](std::size_t, std::size_t from, std::size_t to) {
                           for (std::size_t s = from; s < to; ++s) {
                               std::sort(sides[s].begin(), sides[s].end(), earlier);
                           }
                       });
    }

    // Gives a QSO one kind of error at most, on a side drawn at random, and records what both
    // lines become. Where a case cannot be carried out, `continue` goes on to the next contact and
    // leaves this one correct, so the rates reached may be lower than those asked. Checks come
    // before any change, so a refused case leaves nothing behind in `busts` or errorMinutes.
    void InjectErrors(Rng& rng) {
        const std::array<std::pair<Injected, std::uint32_t>, 13> kinds{{
            {Injected::BustedCall, params.bustedCallPpm},
            {Injected::BustedLocator, params.bustedLocatorPpm},
            {Injected::BustedSerial, params.bustedSerialPpm},
            {Injected::BustedReport, params.bustedReportPpm},
            {Injected::LeftOut, params.leftOutPpm},
            {Injected::TimeOff, params.timeOffPpm},
            {Injected::Invalid, params.invalidPpm},
            {Injected::SuffixDropped, params.suffixDroppedPpm},
            {Injected::NotCallsign, params.notCallsignPpm},
            {Injected::ErrorCall, params.errorCallPpm},
            {Injected::DoubleBust, params.doubleBustPpm},
            {Injected::OtherSuffix, params.otherSuffixPpm},
            {Injected::Incomplete, params.incompletePpm},
        }};
        for (std::uint32_t i = 0; i < contacts.size(); ++i) {
            Contact& c = contacts[i];
            // Repeated and out-of-period QSOs already have their verdict; a second error would
            // make it doubtful which one the cross-check should give.
            if (!BothLog(c) || !NoChecklog(c) || c.paired || c.injected[0] != Injected::None ||
                c.injected[1] != Injected::None) {
                continue;
            }
            // Two lines a QSO: each kind lands on one of them at twice its rate per line.
            std::uint32_t draw = rng.Below(1'000'000);
            Injected kind = Injected::None;
            for (const auto& [k, ppm] : kinds) {
                // Each kind takes a stretch of twice its rate. With two kinds at 10000, draws 0 to
                // 19999 are the first and 20000 to 39999 the second, since 20000 is subtracted on
                // the way. What is left past the last kind means no error.
                if (draw < 2 * ppm) {
                    kind = k;
                    break;
                }
                draw -= 2 * ppm;
            }
            if (kind == Injected::None) {
                continue;
            }
            const std::uint32_t side = rng.Below(2);
            const std::uint32_t self = c.station[side], far = c.station[1 - side];
            const Station& other = stations[far];
            switch (kind) {
            case Injected::BustedCall: {
                // The far station's line now finds nothing under its call in this log at that
                // time, so it must not lie close to another unpaired line.
                if (!Apart(self, far, c.minute)) {
                    continue;
                }
                std::string busted = BustCall(rng, other.base, far);
                if (busted.empty()) {
                    continue;
                }
                MarkError(self, far, c.minute);
                index.Add(busted, far); // near its true call only
                // The index holds the call without its suffix, but the log shows the suffix as
                // usual: only the base is wrong.
                busts[SideKey(i, side)] = busted + std::string(other.suffix);
                c.injected[1 - side] = Injected::CallBustedThere;
                break;
            }
            case Injected::NotCallsign:
            case Injected::ErrorCall:
            case Injected::OtherSuffix: {
                if (!Apart(self, far, c.minute)) {
                    continue;
                }
                std::string busted = kind == Injected::ErrorCall ? std::string("ERROR")
                                     : kind == Injected::NotCallsign
                                         ? NotACall(other.base)
                                         : other.base + (rng.Below(2) ? "/A" : "/C");
                // ERROR is the same text for any station, so the index neither tests nor keeps it.
                if (busted.empty() || (kind != Injected::ErrorCall && !index.Clear(busted, far))) {
                    continue;
                }
                MarkError(self, far, c.minute);
                if (kind != Injected::ErrorCall) {
                    index.Add(busted, far);
                }
                busts[SideKey(i, side)] = busted;
                c.injected[1 - side] = Injected::CallBustedThere;
                break;
            }
            case Injected::DoubleBust: {
                // Both logs name the other wrongly, so two lines are left without a partner, and
                // the surroundings in both logs have to be free.
                if (!Apart(self, far, c.minute) || !Apart(far, self, c.minute)) {
                    continue;
                }
                std::string theirs = BustCall(rng, other.base, far);
                std::string mine = BustCall(rng, stations[self].base, self);
                if (theirs.empty() || mine.empty() || theirs == mine) {
                    continue;
                }
                MarkError(self, far, c.minute);
                index.Add(theirs, far);
                index.Add(mine, self);
                busts[SideKey(i, side)] = theirs + std::string(other.suffix);
                busts[SideKey(i, 1 - side)] = mine + std::string(stations[self].suffix);
                // The side drawn gets the same kind at the end of the loop.
                c.injected[1 - side] = Injected::DoubleBust;
                break;
            }
            case Injected::Incomplete:
                break;
            case Injected::BustedLocator:
                busts[SideKey(i, side)] = BustLocator(rng, other.locator);
                break;
            case Injected::BustedReport:
                // Differs from the 599 or 59 that Write uses for the right report of that mode.
                busts[SideKey(i, side)] =
                    c.mode == 2 ? (rng.Below(2) ? "579" : "569") : (rng.Below(2) ? "57" : "55");
                break;
            case Injected::Invalid:
                // Five characters, such as JN18D out of JN18DU, do not make a whole locator.
                busts[SideKey(i, side)] = other.locator.substr(0, 5);
                break;
            case Injected::SuffixDropped:
                // A station without a suffix has none to lose. For the others VerdictOf has no
                // case of its own, so the line is still expected to be confirmed.
                if (other.suffix.empty()) {
                    continue;
                }
                busts[SideKey(i, side)] = other.base;
                break;
            case Injected::LeftOut:
                // This side's log misses the QSO: the other side's line is not in log.
                if (!Apart(self, far, c.minute)) {
                    continue;
                }
                MarkError(self, far, c.minute);
                // The contact stays in `sides` and is skipped by Write. This side has no line, so
                // its injected kind is not set: the `continue` passes over that.
                c.removed[side] = true;
                c.injected[1 - side] = Injected::LeftOut;
                continue;
            case Injected::TimeOff: {
                // Each side's line is then alone at its time.
                const std::int32_t shift = TimeShift(rng, i, side);
                // The far station's line stands alone at the true minute and this station's line
                // at the shifted one, hence two tests with the stations exchanged and two marks.
                if (shift == 0 || !Apart(self, far, c.minute) ||
                    !Apart(far, self, c.minute + shift)) {
                    continue;
                }
                MarkError(self, far, c.minute);
                MarkError(self, far, c.minute + shift);
                c.shift[side] = static_cast<std::int16_t>(shift);
                c.injected[1 - side] = Injected::TimeOffThere;
                break;
            }
            default:
                break; // the serial is typed wrong once the serials are known
            }
            c.injected[side] = kind;
        }
    }

    // Whether an error at `minute` that leaves a line of `other` naming `self` without a partner
    // in time in the log of `self` stays apart from the other errors of both stations, and from
    // the QSOs of `self` with stations without a log whose calls come within two edits of
    // `other`'s: that unpaired line could otherwise be taken for one of theirs.
    bool Apart(std::uint32_t self, std::uint32_t other, std::int32_t minute) const {
        // With a tolerance of 5 and clocks up to 2 off this is 10 + 4 + 1 = 15 minutes on either
        // side.
        const std::int32_t window = 2 * params.toleranceMinutes + 2 * params.clockMinutes + 1;
        const auto near = [&](std::int32_t at) { return std::abs(at - minute) <= window; };
        for (const std::uint32_t s : {self, other}) {
            const auto it = errorMinutes.find(s);
            if (it != errorMinutes.end() &&
                std::any_of(it->second.begin(), it->second.end(), near)) {
                return false;
            }
        }
        // The log is in time order but for the few times written wrong, by less than an hour.
        const std::vector<std::uint32_t>& mine = sides[self];
        // `sides` is sorted by the true minute, so the binary search works on that. The range is
        // taken 60 minutes wider at both ends, and `near` then tests the minute as written, shift
        // included.
        auto it = std::lower_bound(
            mine.begin(), mine.end(), minute - window - 60,
            [this](std::uint32_t key, std::int32_t at) { return contacts[key >> 1].minute < at; });
        for (; it != mine.end() && contacts[*it >> 1].minute <= minute + window + 60; ++it) {
            const Contact& c = contacts[*it >> 1];
            const Station& partner = stations[c.station[1 - (*it & 1)]];
            if (near(c.minute + c.shift[*it & 1]) && !partner.sendsLog &&
                EditDistance(partner.base, stations[other].base, 2) <= 2) {
                return false;
            }
        }
        return true;
    }

    // Enters the minute for both stations, because Apart looks at the errors of each.
    void MarkError(std::uint32_t a, std::uint32_t b, std::int32_t minute) {
        errorMinutes[a].push_back(minute);
        errorMinutes[b].push_back(minute);
    }

    // How far one side writes the time wrong: beyond the tolerance however the clocks are off,
    // keeping its log in time order and inside the period; 0 when no shift does.
    std::int32_t TimeShift(Rng& rng, std::uint32_t contact, std::uint32_t side) const {
        const Contact& c = contacts[contact];
        const std::vector<std::uint32_t>& mine = sides[c.station[side]];
        const auto at = static_cast<std::size_t>(
            std::find(mine.begin(), mine.end(), SideKey(contact, side)) - mine.begin());
        const auto when = [&](std::size_t k) {
            const Contact& x = contacts[mine[k] >> 1];
            return x.minute + x.shift[mine[k] & 1];
        };
        const std::int32_t margin = Margin();
        const std::int32_t low = std::max(margin, at > 0 ? when(at - 1) : margin);
        const std::int32_t high =
            std::min(kPeriod - margin - 1, at + 1 < mine.size() ? when(at + 1) : kPeriod);
        // With a tolerance of 5 and clocks up to 2 off, the least shift is 5 + 4 + 1 = 10 minutes
        // and the most is 20: if the clocks take back 4, 6 are left, still beyond 5.
        const std::int32_t least = params.toleranceMinutes + 2 * params.clockMinutes + 1;
        const std::int32_t most = least + 10;
        const std::int32_t up = std::min(most, high - c.minute);
        const std::int32_t down = std::min(most, c.minute - low);
        if (up < least && down < least) {
            return 0;
        }
        const bool later = up >= least && (down < least || rng.Below(2) == 0);
        const std::int32_t reach = later ? up : down;
        const auto shift = least + static_cast<std::int32_t>(
                                       rng.Below(static_cast<std::uint32_t>(reach - least + 1)));
        return later ? shift : -shift;
    }
    // By station index, the minutes of errors that leave a line without its partner. MarkError
    // fills it and Apart reads it.
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> errorMinutes;

    // A character changed, a letter for a letter and a digit for a digit, so that the call is
    // one edit from the true one and farther from every other; empty when no change is.
    std::string BustCall(Rng& rng, const std::string& base, std::uint32_t owner) {
        // All single changes are listed and then tried in random order without repeating one, so
        // an empty result means that none of them is clear, not that the draws were unlucky.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> changes; // position, replacement
        for (std::uint32_t at = 0; at < base.size(); ++at) {
            const bool digit = base[at] >= '0' && base[at] <= '9';
            for (std::uint32_t k = 0; k < (digit ? 10U : 26U); ++k) {
                if (static_cast<char>((digit ? '0' : 'A') + k) != base[at]) {
                    changes.emplace_back(at, k);
                }
            }
        }
        for (std::size_t left = changes.size(); left > 0; --left) {
            // One step of a shuffle from the end: the change drawn moves behind the part still to
            // be tried.
            std::swap(changes[left - 1], changes[rng.Below(static_cast<std::uint32_t>(left))]);
            const auto [at, k] = changes[left - 1];
            std::string call = base;
            call[at] = static_cast<char>((call[at] >= '0' && call[at] <= '9' ? '0' : 'A') + k);
            if (index.Clear(call, owner)) {
                return call;
            }
        }
        return {};
    }

    // The call with its digits typed as the letters they look like (DL1ABC as DLIABC): no
    // callsign then, one edit from the call when it holds one digit; empty otherwise.
    static std::string NotACall(const std::string& base) {
        static constexpr std::string_view kLookAlike = "OIZEASGTBP"; // for 0 to 9
        std::string text = base;
        std::size_t digits = 0;
        for (char& ch : text) {
            if (ch >= '0' && ch <= '9') {
                ch = kLookAlike[static_cast<std::size_t>(ch - '0')];
                ++digits;
            }
        }
        // With two digits or more the text would be more than one edit from the call, so such
        // calls are passed over.
        return digits == 1 ? text : std::string();
    }

    // A valid locator a few kilometres off: a subsquare letter changed.
    static std::string BustLocator(Rng& rng, const std::string& locator) {
        std::string busted = locator;
        // Position 4 or 5, the subsquare letters, so the four characters that name the square stay
        // right.
        const std::size_t at = 4 + rng.Below(2);
        const char was = busted[at];
        // 23 letters for 24 places: from the old letter on, the draw moves up by one. If it was C,
        // A and B stay, and C to W become D to X, so the old letter cannot come back.
        busted[at] = static_cast<char>('A' + rng.Below(23));
        if (busted[at] >= was) {
            ++busted[at];
        }
        return busted;
    }

    // The serials each station sent, counting only the QSOs its log holds; then the serials typed
    // wrong, and how many logs hold each call.
    void Number() {
        for (std::size_t s = 0; s < stations.size(); ++s) {
            std::uint32_t next = 1;
            for (const std::uint32_t key : sides[s]) {
                Contact& c = contacts[key >> 1];
                c.serial[key & 1] = static_cast<std::uint16_t>(next);
                // A QSO missing from this log gets the number that the next one gets too, so the
                // log itself shows no gap. After 9999 the count starts again at 1.
                if (!c.removed[key & 1]) {
                    next = next % 9999 + 1;
                }
            }
        }
        // A generator of its own, started from the seed, so the digits typed wrong do not depend
        // on how many draws the earlier steps made.
        Rng rng(params.seed * 0x2545F4914F6CDD1DULL + 0x5E41);
        for (std::uint32_t i = 0; i < contacts.size(); ++i) {
            Contact& c = contacts[i];
            for (std::uint32_t side = 0; side < 2; ++side) {
                if (c.injected[side] == Injected::BustedSerial) {
                    // A side writes the serial that the other one sent, hence the opposite index.
                    busts[SideKey(i, side)] = BustSerial(rng, c.serial[1 - side]);
                }
            }
        }
        logsHolding.assign(stations.size(), 0);
        for (std::size_t s = logs; s < stations.size(); ++s) {
            // A set, so that a log counts once however often it holds the call.
            std::unordered_set<std::uint32_t> partners;
            for (const std::uint32_t key : sides[s]) {
                const Contact& c = contacts[key >> 1];
                const std::uint32_t other = c.station[1 - (key & 1)];
                if (stations[other].sendsLog && !c.removed[1 - (key & 1)]) {
                    partners.insert(other);
                }
            }
            logsHolding[s] = static_cast<std::uint32_t>(partners.size());
        }
    }

    // One digit of the three or four written changed.
    static std::string BustSerial(Rng& rng, std::uint32_t serial) {
        std::string text = Serial(serial);
        for (;;) {
            std::string busted = text;
            const std::size_t at = rng.Below(static_cast<std::uint32_t>(text.size()));
            busted[at] = static_cast<char>('0' + rng.Below(10));
            // Drawn again when the digit did not change or the result is all zeros, as when the 1
            // of 100 becomes 0.
            if (busted != text && busted.find_first_not_of('0') != std::string::npos) {
                return busted;
            }
        }
    }

    // The verdict the cross-check must give to one side's line. The order of the tests is the
    // order of precedence: outside the period and invalid come before duplicate, and a partner
    // without a log is settled before the errors that need its log to be found. Kinds not listed,
    // such as SuffixDropped and CallBustedThere, leave the line confirmed.
    Verdict VerdictOf(const Contact& c, std::uint32_t side) const {
        if (c.injected[side] == Injected::OutOfPeriod) {
            return Verdict::OutOfPeriod;
        }
        if (c.injected[side] == Injected::Invalid) {
            return Verdict::Invalid;
        }
        if (c.second) {
            return Verdict::Duplicate;
        }
        const std::uint32_t other = c.station[1 - side];
        if (!stations[other].sendsLog) {
            // Two logs that name the same silent station vouch for it; one alone is a unique,
            // whether it was injected or came about by chance.
            return logsHolding[other] >= 2 ? Verdict::NoLogAccepted : Verdict::Unique;
        }
        switch (c.injected[side]) {
        case Injected::BustedCall:
        case Injected::NotCallsign:
        case Injected::ErrorCall:
        case Injected::DoubleBust:
        case Injected::OtherSuffix:
            return Verdict::BustedCall;
        case Injected::Incomplete:
            return Verdict::Incomplete;
        case Injected::BustedLocator:
            return Verdict::BustedLocator;
        case Injected::BustedSerial:
            return Verdict::BustedSerial;
        case Injected::BustedReport:
            return Verdict::BustedReport;
        case Injected::LeftOut:
        case Injected::TimeOff:
        case Injected::TimeOffThere:
            return Verdict::NotInLog;
        default:
            return Verdict::Confirmed;
        }
    }

    // Builds one log as text, with the verdict of each QSO line. The QSO lines are made first
    // because the header claims totals taken from them; the header then goes before them and its
    // lines are counted, which gives the line numbers in the truth. It changes nothing in the
    // simulation, so several logs may be written at once.
    GeneratedLog Write(std::size_t s) const {
        const Station& own = stations[s];
        GeneratedLog log;
        log.call = own.Call();
        log.checklog = own.checklog;
        log.clockMinutes = own.clock;
        log.tdateTypo = own.tdateTypo;
        for (const char ch : log.call) {
            // The slash of a suffix cannot stand in a file name: DL1ABC/P becomes dl1abc_p. Calls
            // without their suffix are unique, so two logs do not share a name.
            log.fileName.push_back(ch == '/'                ? '_'
                                   : ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a')
                                                            : ch);
        }
        log.fileName += own.upperExtension ? ".EDI" : ".edi";
        const LatLon home = *LocatorCentre(own.locator);

        // The lines first, with what the header claims of them as a checker counts: the first
        // line of each call, points by the distance rule, the squares of those lines.
        const std::string day1 = params.firstDay.substr(2);
        const std::string day2 = secondDay.substr(2);
        std::string lines;
        std::vector<Verdict> verdicts;
        std::vector<Injected> injected;
        std::unordered_set<std::string> calls, squares;
        std::int64_t counted = 0, points = 0;
        double farthestKm = -1;
        std::string farthestCall, farthestLocator;
        for (const std::uint32_t key : sides[s]) {
            const std::uint32_t side = key & 1;
            const Contact& c = contacts[key >> 1];
            if (c.removed[side]) {
                continue;
            }
            const Station& other = stations[c.station[1 - side]];
            // Gives what was written instead when this side has the error `kind`, otherwise the
            // right value. The view points into `busts` or at `right`, so a value passed in has to
            // outlive it. A kind without its text in `busts` would make at() throw.
            const auto bust = [&](Injected kind, std::string_view right) -> std::string_view {
                if (c.injected[side] != kind) {
                    return right;
                }
                return busts.at(key);
            };
            const std::string otherCall = other.Call();
            const std::string_view report = c.mode == 2 ? "599" : "59";
            const Injected kind = c.injected[side];
            const bool callWritten = kind == Injected::BustedCall ||
                                     kind == Injected::SuffixDropped ||
                                     kind == Injected::NotCallsign || kind == Injected::ErrorCall ||
                                     kind == Injected::DoubleBust || kind == Injected::OtherSuffix;
            const std::string_view call = callWritten ? bust(kind, otherCall) : otherCall;
            const bool incomplete = kind == Injected::Incomplete;
            const std::string sent = Serial(c.serial[1 - side]);
            const std::string_view locator = c.injected[side] == Injected::Invalid
                                                 ? bust(Injected::Invalid, other.locator)
                                                 : bust(Injected::BustedLocator, other.locator);
            // Minutes from midnight of the first day: 840 + 599 is 1439, written as 2359 on the
            // first day; one minute more is 0000 on the second.
            const std::int32_t minute = kPeriodStart + c.minute + c.shift[side] + own.clock;
            // A locator cut short has no place: the logger gives the line no points.
            const std::optional<LatLon> centre = LocatorCentre(locator);
            const double km = centre ? DistanceKm(home, *centre) : -1;
            const std::int64_t qsoPoints = centre ? QsoPoints(km) : 0;
            // An ERROR line is kept for the numbering only: no points, not claimed.
            const bool error = kind == Injected::ErrorCall;
            // By the call as written, suffix included. A busted call is therefore a new one to
            // this station's own count, and a repeated QSO is not claimed again.
            const bool first = !error && calls.insert(std::string(call)).second;
            const bool flagged = c.flagged[side];
            bool newSquare = false;
            if (first) {
                ++counted;
                points += qsoPoints;
                if (centre) {
                    newSquare = squares.insert(std::string(locator.substr(0, 4))).second;
                }
                // A text that is no callsign is not offered as the best distance. The comparison
                // is strict, so the first of equal distances stays.
                if (centre && km > farthestKm && kind != Injected::NotCallsign) {
                    farthestKm = km;
                    farthestCall = call;
                    farthestLocator = locator;
                }
            }
            lines.append(minute < kDay ? day1 : day2).push_back(';');
            AppendNumber(lines, static_cast<std::uint64_t>(minute % kDay / 60), 2);
            AppendNumber(lines, static_cast<std::uint64_t>(minute % 60), 2);
            lines.push_back(';');
            lines.append(call).push_back(';');
            AppendNumber(lines, c.mode);
            lines.push_back(';');
            lines.append(report).push_back(';');
            AppendNumber(lines, c.serial[side], 3);
            lines.push_back(';');
            lines.append(incomplete ? "" : bust(Injected::BustedReport, report)).push_back(';');
            lines.append(incomplete ? "" : bust(Injected::BustedSerial, sent)).append(";;");
            lines.append(locator).push_back(';');
            AppendNumber(lines, flagged || error ? 0 : static_cast<std::uint64_t>(qsoPoints));
            lines.append(";;");
            // N marks the first line of a square, in step with the count that CWWLs claims.
            lines.append(newSquare ? "N;;" : ";;");
            lines.append(flagged ? "D\r\n" : "\r\n");
            verdicts.push_back(VerdictOf(c, side));
            // A repeated pair carries no injected kind of its own, so the truth file gets its
            // cause here.
            injected.push_back(c.second ? Injected::Duplicate : c.injected[side]);
        }

        std::string& t = log.text;
        t.reserve(lines.size() + 1024);
        std::size_t lineNumber = 0;
        // Adds a header line and counts it. Whatever is appended to `t` without it has to add its
        // lines to lineNumber by hand, or the truth points at the wrong lines.
        const auto line = [&](std::string_view key, std::string_view value) {
            t.append(key).push_back('=');
            t.append(value).append("\r\n");
            ++lineNumber;
        };
        const auto number = [](std::int64_t value, std::string_view rest = {}) {
            std::string text;
            AppendNumber(text, static_cast<std::uint64_t>(value));
            return text.append(rest);
        };
        t.append("[REG1TEST;1]\r\n");
        ++lineNumber;
        line("TName", "Concours THF d'essai");
        // The typo moves the start alone; the QSO lines keep their true dates.
        line("TDate",
             (own.tdateTypo ? PreviousDay(params.firstDay) : params.firstDay) + ";" + secondDay);
        line("PCall", log.call);
        line("PWWLo", own.locator);
        line("PExch", "");
        line("PAdr1", "Point haut de la station");
        line("PAdr2", "");
        line("PSect", own.checklog ? "CHECK" : own.multi ? "MULTI" : "SINGLE");
        line("PBand", params.band);
        line("PClub", "");
        line("RName", "Operateur fictif");
        line("RCall", own.base);
        line("RAdr1", "1 rue des Essais");
        line("RPoCo", "00000");
        line("RCity", "Villefictive");
        line("SPowe", "100");
        line("SAnte", "Yagi 9 el.");
        line("CQSOs", number(counted, ";1"));
        line("CQSOP", number(points));
        line("CWWLs", number(static_cast<std::int64_t>(squares.size()), ";0;1"));
        line("CWWLB", "0");
        line("CExcs", "0;0;1");
        line("CExcB", "0");
        line("CToSc", number(points));
        // Stays at -1 when no claimed line had a place, and the header then has no best distance.
        if (farthestKm >= 0) {
            line("CODXC", farthestCall + ";" + farthestLocator + ";" +
                              number(static_cast<std::int64_t>(farthestKm)));
        }
        t.append("[Remarks]\r\nJournal genere pour les essais.\r\n");
        lineNumber += 2;
        t.append("[QSORecords;");
        AppendNumber(t, verdicts.size());
        t.append("]\r\n");
        ++lineNumber;
        t.append(lines);
        log.qsos.reserve(verdicts.size());
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            // lineNumber counts the lines up to the [QSORecords] one, and lines are numbered from
            // 1, so the first QSO is on the next.
            log.qsos.push_back(TruthLine{static_cast<std::uint32_t>(lineNumber + 1 + i),
                                         verdicts[i], injected[i]});
        }
        return log;
    }
};

std::string_view InjectedCode(Injected kind) {
    // In the order of the enum, whose value is the index: a new kind needs its code at the same
    // position.
    static constexpr std::array<std::string_view, kInjectedKinds> kCodes{
        "none",           "busted-call",   "busted-locator", "busted-serial",     "busted-report",
        "left-out",       "duplicate",     "unique",         "busted-call-there", "time-off",
        "time-off-there", "out-of-period", "invalid",        "suffix-dropped",    "not-callsign",
        "error-call",     "double-bust",   "other-suffix",   "incomplete"};
    return kCodes[static_cast<std::size_t>(kind)];
}

// Works on a copy and replaces the rates it held, and sets one far-off clock or none. Other
// parameters pass through unchanged.
ContestParameters WithEveryError(ContestParameters params, std::uint32_t ppm) {
    params.bustedCallPpm = params.bustedLocatorPpm = params.bustedSerialPpm =
        params.bustedReportPpm = params.leftOutPpm = params.duplicatePpm = params.uniquePpm =
            params.timeOffPpm = params.outOfPeriodPpm = params.invalidPpm =
                params.suffixDroppedPpm = params.notCallsignPpm = params.errorCallPpm =
                    params.doubleBustPpm = params.otherSuffixPpm = params.incompletePpm = ppm;
    params.farOffClocks = ppm > 0 ? 1 : 0;
    return params;
}

// Building the Simulation does all the drawing, so bad parameters throw here and not while the
// logs are written.
ContestGenerator::ContestGenerator(const ContestParameters& params)
    : sim_(std::make_unique<Simulation>(params)) {}

// Defined here because deleting the Simulation needs its full definition, which the header does
// not have.
ContestGenerator::~ContestGenerator() = default;

std::size_t ContestGenerator::LogCount() const {
    return sim_->logs;
}

// `index` has to be below LogCount(); it is not checked. The text is made anew at each call and
// not kept.
GeneratedLog ContestGenerator::Log(std::size_t index) const {
    return sim_->Write(index);
}

std::size_t ContestGenerator::NoLogStations() const {
    return sim_->stations.size() - sim_->logs;
}

// Writes the logs in stretches and then truth.tsv, and returns the counts. A stretch fills its own
// entry of `truth` and `counts`, so none of them needs a lock, and the entries are joined by
// number: the result does not depend on which stretch ends first.
TruthCounts WriteContest(const ContestGenerator& contest, const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::size_t count = contest.LogCount();
    const std::size_t stretches = StretchCount(count, 16);
    std::vector<std::string> truth(stretches);
    std::vector<TruthCounts> counts(stretches);
    ForEachStretch(count, stretches, [&](std::size_t part, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const GeneratedLog log = contest.Log(i);
            const std::filesystem::path path = std::filesystem::path(folder) / log.fileName;
            std::ofstream out(path, std::ios::binary);
            out.write(log.text.data(), static_cast<std::streamsize>(log.text.size()));
            out.close();
            // Tested after close, which flushes the buffer: a full disk may show only then. A file
            // that could not be opened fails here too.
            if (!out) {
                throw std::runtime_error("cannot write " + path.string());
            }
            TruthCounts& c = counts[part];
            for (const TruthLine& q : log.qsos) {
                truth[part].append(log.fileName).push_back('\t');
                AppendNumber(truth[part], q.line);
                truth[part].append("\t").append(VerdictCode(q.verdict)).append("\t");
                truth[part].append(InjectedCode(q.injected)).push_back('\n');
                ++c.lines;
                ++c.verdicts[static_cast<std::size_t>(q.verdict)];
                ++c.injected[static_cast<std::size_t>(q.injected)];
            }
        }
    });
    TruthCounts total;
    const std::filesystem::path path = std::filesystem::path(folder) / "truth.tsv";
    std::ofstream out(path, std::ios::binary);
    // Judge skips this row and reads the columns in this order.
    out << "file\tline\tverdict\terror\n";
    for (std::size_t part = 0; part < stretches; ++part) {
        out.write(truth[part].data(), static_cast<std::streamsize>(truth[part].size()));
        total.lines += counts[part].lines;
        for (std::size_t v = 0; v < total.verdicts.size(); ++v) {
            total.verdicts[v] += counts[part].verdicts[v];
        }
        for (std::size_t k = 0; k < total.injected.size(); ++k) {
            total.injected[k] += counts[part].injected[k];
        }
    }
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return total;
}

} // namespace torvix::bench

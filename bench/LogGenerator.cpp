// SPDX-License-Identifier: GPL-3.0-or-later
// The log generator: a seeded random stream of QSOs, read twice, once for the header's claimed
// figures and once to write the lines, so that a log of any size is written without holding it.
#include "bench/LogGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "bench/GeneratorGeography.h"
#include "bench/GeneratorText.h"
#include "bench/SplitMix.h"
#include "geo/Maidenhead.h"
#include "geo/SquareIndex.h"

namespace torvix::bench {
namespace {

// The locators, distances and points are the program's own (geo/): the claims the generator
// writes are those the checker must find.
bool IsLocator(std::string_view s) {
    return IsValidLocator6(s);
}

LatLon LocatorCentre(std::string_view loc) {
    return *torvix::LocatorCentre(loc);
}

std::uint32_t Points(double km) {
    return static_cast<std::uint32_t>(QsoPoints(km));
}

// The grid has 18 x 18 fields of 10 x 10 squares of 24 x 24 subsquares.
constexpr std::uint32_t kSquares = 18 * 18 * 10 * 10;
constexpr std::uint32_t kSubsquares = kSquares * 24 * 24;

// The locator of subsquare `index`, 0 to kSubsquares - 1: longitude steps first, then latitude.
std::string SubsquareLocator(std::uint32_t index) {
    std::string loc(6, ' ');
    loc[4] = static_cast<char>('A' + index % 24);
    index /= 24;
    loc[5] = static_cast<char>('A' + index % 24);
    index /= 24;
    loc[2] = static_cast<char>('0' + index % 10);
    index /= 10;
    loc[3] = static_cast<char>('0' + index % 10);
    index /= 10;
    loc[0] = static_cast<char>('A' + index % 18);
    loc[1] = static_cast<char>('A' + index / 18);
    return loc;
}

// A station's distance from the log's: most within 300 km, a tail to 1,500 km, a few beyond, as a
// 144 MHz contest weekend gives from a good site. Each band is an exponential cut at its end.
double StationDistanceKm(Rng& rng) {
    const auto cut = [&rng](double from, double to, double mean) {
        return from - mean * std::log(1.0 - rng.Unit() * (1.0 - std::exp(-(to - from) / mean)));
    };
    const double r = rng.Unit();
    if (r < 0.78) {
        return cut(0.0, 300.0, 110.0);
    }
    if (r < 0.985) {
        return cut(300.0, 1500.0, 320.0);
    }
    return 1500.0 + 1300.0 * rng.Unit(); // tropospheric ducting, sporadic E on 50 MHz
}

struct Station {
    std::string call;
    std::string locator;
    std::string exchange;
    std::uint32_t country;
    std::uint32_t square;
    std::uint32_t points;  // by the rule, from the log's station
    std::uint32_t serials; // about how many QSOs it logs over the contest, for its serial numbers
    double km;
    double weight; // how often it is worked, Zipf-like in its rank
};

// The stations of one log's contest, each with its fixed call, locator and exchange.
class StationPool {
public:
    StationPool(const LogParameters& params, LatLon home)
        : rng_(params.seed * 0xD1B54A32D192ED03ULL + 0x5EED) {
        const auto count = static_cast<std::size_t>(params.stationCount);
        stations_.reserve(count);
        std::unordered_set<std::string> calls{params.call};
        calls.reserve(count * 2);
        for (std::size_t rank = 0; rank < count; ++rank) {
            Station s;
            LatLon place{};
            std::size_t country = kNoCountry;
            // Stations are on land: a place off every country's box is drawn again.
            for (int attempt = 0; attempt < 8 && country == kNoCountry; ++attempt) {
                const double bearing = rng_.Unit() * 2 * std::numbers::pi;
                place = Destination(home, bearing, StationDistanceKm(rng_));
                country = CountryAt(place);
            }
            if (country == kNoCountry) {
                country = NearestCountry(place);
            }
            s.locator = LocatorOf(place);
            s.country = static_cast<std::uint32_t>(country);
            s.square = SquareIndex(s.locator);
            s.km = DistanceKm(home, LocatorCentre(s.locator));
            s.points = Points(s.km);
            for (std::uint32_t attempt = 0;; ++attempt) {
                s.call = RandomCall(country, attempt);
                if (calls.insert(s.call).second) {
                    break;
                }
            }
            s.exchange = RandomExchange(kCountries[country].exchange);
            // Zipf-Mandelbrot weights, 1 / (rank + 3): the first few stations are worked in nearly
            // every log, the last ones in few. Ranks are in the order of drawing, which is random.
            s.weight = 1.0 / (static_cast<double>(rank) + 3.0);
            s.serials =
                30 + static_cast<std::uint32_t>(1500.0 / (1.0 + static_cast<double>(rank) / 40.0));
            stations_.push_back(std::move(s));
        }
    }

    std::size_t Size() const { return stations_.size(); }
    const Station& operator[](std::size_t i) const { return stations_[i]; }

private:
    std::string Letters(std::uint32_t count) {
        std::string letters;
        for (std::uint32_t i = 0; i < count; ++i) {
            letters.push_back(static_cast<char>('A' + rng_.Below(26)));
        }
        return letters;
    }

    // Two or three letters after the prefix; four once a crowded country's calls keep colliding.
    std::string HomeCall(std::size_t country, std::uint32_t attempt) {
        const Country& c = kCountries[country];
        std::string call(c.prefixes[rng_.Below(static_cast<std::uint32_t>(c.prefixes.size()))]);
        return call + Letters(attempt >= 32 ? 4 : rng_.Below(10) < 7 ? 3 : 2);
    }

    // Calls as a log holds them: mostly home calls, some portable (/P) or mobile (/M), a few
    // visitors from another country with the prefix of the one they are in (OE/DL1ABC).
    std::string RandomCall(std::size_t country, std::uint32_t attempt) {
        const std::uint32_t kind = rng_.Below(1000);
        if (kind < 12) {
            std::size_t home = rng_.Below(static_cast<std::uint32_t>(kCountries.size() - 1));
            home += home >= country ? 1 : 0;
            std::string call = std::string(kCountries[country].visitor) + HomeCall(home, attempt);
            return kind < 6 ? call + "/P" : call;
        }
        std::string call = HomeCall(country, attempt);
        if (kind < 122) {
            call += "/P";
        } else if (kind < 137) {
            call += "/M";
        }
        return call;
    }

    std::string RandomExchange(Exchange kind) {
        switch (kind) {
        case Exchange::Department: { // the French departments, 01 to 95, sent by most
            if (rng_.Below(10) < 2) {
                return {};
            }
            const std::uint32_t department = 1 + rng_.Below(95);
            return (department < 10 ? "0" : "") + std::to_string(department);
        }
        case Exchange::Dok: // a German DOK, sent by some
            if (rng_.Below(10) < 6) {
                return {};
            }
            return Letters(1) + std::to_string(10 + rng_.Below(90));
        case Exchange::None:
            break;
        }
        return {};
    }

    Rng rng_;
    std::vector<Station> stations_;
};

// The pool's stations in the order one log works them: each pass over the pool is a random order
// drawn with the stations' weights (heavier first, more likely), so that a log shorter than the
// pool works each station at most once and a longer one works the pool again.
class WorkingOrder {
public:
    WorkingOrder(const StationPool& pool, std::uint64_t seed) : pool_(pool), rng_(seed) {
        order_.resize(pool.Size());
        keys_.resize(pool.Size());
        at_ = order_.size(); // the first call draws the first pass
    }

    const Station& Next() {
        if (at_ == order_.size()) {
            NewPass();
        }
        return pool_[order_[at_++]];
    }

private:
    // Each station's key is an exponential variable of rate its weight; sorting by key draws
    // without replacement with the weights.
    void NewPass() {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            keys_[i] = -std::log(rng_.OpenUnit()) / pool_[i].weight;
        }
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
        std::sort(order_.begin(), order_.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
        at_ = 0;
    }

    const StationPool& pool_;
    Rng rng_;
    std::vector<std::uint32_t> order_;
    std::vector<double> keys_;
    std::size_t at_ = 0;
};

struct Qso {
    std::string_view call;
    std::string_view exchange;
    std::string locator; // as received, possibly malformed
    std::uint32_t country;
    std::uint8_t mode; // 1 SSB, 2 CW, 6 FM
    std::uint32_t receivedNumber;
    std::uint32_t claimedPoints; // field 11
    std::uint32_t rulePoints;    // what the rule gives; 0 for a duplicate or an invalid locator
    double km;                   // the distance, when the locator is valid
    bool valid;                  // a six-character locator in either case, not a duplicate
    bool newSquare, newCountry, duplicate;
};

// The QSOs of one log in order; two streams made from the same parameters give the same QSOs.
class QsoStream {
public:
    QsoStream(const LogParameters& params, const StationPool& pool, LatLon home)
        : params_(params), home_(home), order_(pool, params.seed ^ 0x0DE5ULL),
          rng_(params.seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E5ULL),
          subsquareStep_(SubsquareStep(params.seed)),
          subsquareAt_(static_cast<std::uint32_t>(params.seed % kSubsquares)),
          seenSquares_(kSquares) {
        recent_.reserve(kRecent);
    }

    Qso Next(std::int32_t index) {
        Qso q{};
        const double progress = static_cast<double>(index) / std::max(1, params_.qsoCount);
        const bool realistic = params_.mode == LogMode::Realistic;
        if (realistic && index > 0 && !recent_.empty() && rng_.Chance(params_.duplicatePpm)) {
            const Recent& earlier = recent_[rng_.Below(static_cast<std::uint32_t>(recent_.size()))];
            q.call = earlier.station->call;
            q.exchange = earlier.station->exchange;
            q.locator = earlier.locator;
            q.country = earlier.station->country;
            q.duplicate = true;
            q.receivedNumber = earlier.receivedNumber;
        } else {
            const Station& s = order_.Next();
            q.call = s.call;
            q.exchange = s.exchange;
            q.country = s.country;
            const double share = progress * static_cast<double>(s.serials);
            q.receivedNumber = std::min<std::uint32_t>(
                9999, 1 + static_cast<std::uint32_t>(share * (0.9 + 0.2 * rng_.Unit())));
            if (realistic) {
                q.locator = s.locator;
                const bool malformed = rng_.Chance(params_.malformedPpm);
                if (malformed) {
                    q.locator = Malform(q.locator);
                }
                q.valid = IsLocator(q.locator);
                q.km = q.valid ? (malformed ? DistanceKm(home_, LocatorCentre(q.locator)) : s.km)
                               : 0.0;
                q.rulePoints = q.valid ? Points(q.km) : 0;
                // The logger could not place a locator typed wrong: it gives it no points.
                q.claimedPoints = malformed ? 0 : q.rulePoints;
            } else {
                q.locator = SubsquareLocator(subsquareAt_);
                subsquareAt_ = static_cast<std::uint32_t>(
                    (std::uint64_t{subsquareAt_} + subsquareStep_) % kSubsquares);
                q.valid = true;
                q.km = DistanceKm(home_, LocatorCentre(q.locator));
                q.rulePoints = Points(q.km);
                q.claimedPoints = q.rulePoints + 1; // rounded up before the one is added
            }
            const Recent earlier{&s, q.locator, q.receivedNumber};
            if (recent_.size() < kRecent) {
                recent_.push_back(earlier);
            } else {
                recent_[static_cast<std::size_t>(index) % kRecent] = earlier;
            }
        }
        const std::uint32_t modeDraw = rng_.Below(100);
        q.mode = modeDraw < 78 ? 1 : modeDraw < 98 ? 2 : 6;
        if (!q.duplicate) {
            if (q.valid) {
                const std::uint32_t square = SquareIndex(q.locator);
                q.newSquare = !seenSquares_[square];
                seenSquares_[square] = true;
            }
            q.newCountry = !seenCountries_[q.country];
            seenCountries_[q.country] = true;
        }
        return q;
    }

private:
    static constexpr std::size_t kRecent = 64;

    struct Recent {
        const Station* station;
        std::string locator;
        std::uint32_t receivedNumber;
    };

    // A step prime to the number of subsquares (2^10 x 3^6 x 5^2), so that stepping from any
    // start visits every subsquare once before it comes back.
    static std::uint32_t SubsquareStep(std::uint64_t seed) {
        std::uint32_t step = 7'368'787 + static_cast<std::uint32_t>(seed % 1'000'000) * 2;
        while (std::gcd(step, kSubsquares) != 1) {
            step += 2;
        }
        return step;
    }

    // The ways a locator gets typed wrong in a log: letters and digits swapped, a subsquare
    // letter past X, cut to four or five characters, lower case.
    std::string Malform(const std::string& loc) {
        switch (rng_.Below(5)) {
        case 0:
            return loc.substr(0, 2) + loc.substr(4, 2) + loc.substr(2, 2);
        case 1:
            return loc.substr(0, 5) + static_cast<char>('Y' + rng_.Below(2));
        case 2:
            return loc.substr(0, 4);
        case 3:
            return loc.substr(0, 5);
        default: {
            std::string lower = loc;
            for (char& ch : lower) {
                if (ch >= 'A' && ch <= 'Z') {
                    ch = static_cast<char>(ch - 'A' + 'a');
                }
            }
            return lower;
        }
        }
    }

    const LogParameters& params_;
    LatLon home_;
    WorkingOrder order_;
    Rng rng_;
    std::uint32_t subsquareStep_;
    std::uint32_t subsquareAt_;
    std::vector<Recent> recent_; // the last QSOs, which a duplicate repeats
    std::vector<bool> seenSquares_;
    std::array<bool, kCountries.size()> seenCountries_{};
};

struct Claimed {
    std::uint64_t qsos = 0; // not flagged duplicate
    std::uint64_t points = 0;
    std::uint64_t squares = 0;
    std::uint64_t countries = 0;
    std::string bestCall, bestLocator;
    std::uint64_t bestKmOrPoints = 0; // as CODXC writes it
    double bestKm = -1;
};

// The header's figures. Realistic: by the rule, what a checker computes. Worst: the sums of what
// the lines claim, so that the points claimed and the best DX's distance are wrong too.
Claimed ClaimedFigures(const LogParameters& params, const StationPool& pool, LatLon home) {
    Claimed c;
    QsoStream stream(params, pool, home);
    const bool realistic = params.mode == LogMode::Realistic;
    for (std::int32_t i = 0; i < params.qsoCount; ++i) {
        const Qso q = stream.Next(i);
        if (q.duplicate) {
            continue;
        }
        ++c.qsos;
        c.points += realistic ? q.rulePoints : q.claimedPoints;
        c.squares += q.newSquare ? 1 : 0;
        c.countries += q.newCountry ? 1 : 0;
        if (q.valid && q.km > c.bestKm) {
            c.bestKm = q.km;
            c.bestCall = q.call;
            c.bestLocator = q.locator;
            c.bestKmOrPoints = realistic ? static_cast<std::uint64_t>(q.km) : q.claimedPoints;
        }
    }
    return c;
}

class ChunkWriter {
public:
    explicit ChunkWriter(const ChunkSink& sink) : sink_(sink) { buffer_.reserve(kChunk + 512); }
    ~ChunkWriter() { Flush(); }
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    std::string& Buffer() { return buffer_; }
    void Line(std::string_view text) {
        buffer_.append(text);
        EndLine();
    }
    void EndLine() {
        buffer_.append("\r\n");
        if (buffer_.size() >= kChunk) {
            Flush();
        }
    }
    void Flush() {
        if (!buffer_.empty()) {
            sink_(buffer_);
            buffer_.clear();
        }
    }

private:
    static constexpr std::size_t kChunk = 1U << 16;
    const ChunkSink& sink_;
    std::string buffer_;
};

void WriteHeader(const LogParameters& params, const Claimed& c, ChunkWriter& out) {
    const std::string secondDay = NextDay(params.firstDay);
    const std::string bareCall = params.call.substr(0, params.call.find('/'));
    const auto line = [&out](std::string_view key, std::string_view value) {
        std::string& b = out.Buffer();
        b.append(key).push_back('=');
        b.append(value);
        out.EndLine();
    };
    const auto figures = [](std::uint64_t value, std::string_view rest) {
        std::string text;
        AppendNumber(text, value);
        return text.append(rest);
    };
    out.Line("[REG1TEST;1]");
    line("TName", "Championnat de France THF");
    line("TDate", params.firstDay + ";" + secondDay);
    line("PCall", params.call);
    line("PWWLo", params.locator);
    line("PExch", "");
    line("PAdr1", "Butte de Montmartre");
    line("PAdr2", "75018 Paris");
    line("PSect", "MULTI");
    line("PBand", params.band);
    line("PClub", "REF-75");
    line("RName", "Jeanne Martin");
    line("RCall", bareCall);
    line("RAdr1", "12 rue des Antennes");
    line("RAdr2", "");
    line("RPoCo", "75018");
    line("RCity", "Paris");
    line("RCoun", "France");
    line("RPhon", "");
    line("RHBBS", "");
    line("MOpe1", bareCall + ";F4ABC;F5XYZ");
    line("MOpe2", "F1DEF");
    line("STXEq", "IC-9700 + PA 500 W");
    line("SPowe", "500");
    line("SRXEq", "IC-9700, preampli en tete de mat");
    line("SAnte", "4 x 9 el. Tonna");
    line("SAntH", "15;120");
    line("CQSOs", figures(c.qsos, ";1"));
    line("CQSOP", figures(c.points, ""));
    line("CWWLs", figures(c.squares, ";0;1"));
    line("CWWLB", "0");
    line("CExcs", "0;0;1");
    line("CExcB", "0");
    line("CDXCs", figures(c.countries, ";0;1"));
    line("CDXCB", "0");
    line("CToSc", figures(c.points, ""));
    line("CODXC", c.bestCall + ";" + c.bestLocator + ";" + figures(c.bestKmOrPoints, ""));
    out.Line("[Remarks]");
    out.Line("Journal genere pour les mesures de performance.");
    std::string& b = out.Buffer();
    b.append("[QSORecords;");
    AppendNumber(b, static_cast<std::uint64_t>(std::max(0, params.qsoCount)));
    b.push_back(']');
    out.EndLine();
}

} // namespace

std::optional<LogMode> ParseLogMode(std::string_view name) {
    if (name == "realistic") {
        return LogMode::Realistic;
    }
    if (name == "worst") {
        return LogMode::Worst;
    }
    return std::nullopt;
}

void WriteEdiLog(const LogParameters& params, const ChunkSink& sink) {
    if (!IsLocator(params.locator)) {
        throw std::invalid_argument("the station's locator must have six characters, as JN18DQ");
    }
    if (params.stationCount < 1 || params.stationCount > kMaxStations) {
        throw std::invalid_argument("the pool of stations must hold 1 to 100000 stations");
    }
    if (params.mode == LogMode::Worst && params.qsoCount > static_cast<std::int64_t>(kSubsquares)) {
        throw std::invalid_argument("the worst log cannot have more QSOs than there are locators");
    }
    const LatLon home = LocatorCentre(params.locator);
    const StationPool pool(params, home);
    const Claimed claimed = ClaimedFigures(params, pool, home);
    ChunkWriter out(sink);
    WriteHeader(params, claimed, out);

    const std::string day1 = params.firstDay.substr(2);
    const std::string day2 = NextDay(params.firstDay).substr(2);
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(1, params.qsoCount));
    constexpr std::uint64_t kStart = 14 * 3600;
    constexpr std::uint64_t kSpan = 24 * 3600;
    QsoStream stream(params, pool, home);
    Rng clock(params.seed ^ 0xC10C4ULL);
    for (std::int32_t i = 0; i < params.qsoCount; ++i) {
        const Qso q = stream.Next(i);
        // Evenly spread over the 24 hours, jittered inside each QSO's share of them, so that the
        // times never go back.
        const std::uint64_t second =
            kStart + (static_cast<std::uint64_t>(i) * kSpan + clock.Below(kSpan)) / n;
        std::string& b = out.Buffer();
        b.append(second < 24 * 3600 ? day1 : day2).push_back(';');
        AppendNumber(b, (second / 3600) % 24, 2);
        AppendNumber(b, (second / 60) % 60, 2);
        b.push_back(';');
        b.append(q.call).push_back(';');
        AppendNumber(b, q.mode);
        b.append(q.mode == 2 ? ";599;" : ";59;");
        // The sent number fits the field's four digits: past 9999 the numbering starts again.
        AppendNumber(b, static_cast<std::uint64_t>(i) % 9999 + 1, 3);
        b.append(q.mode == 2 ? ";599;" : ";59;");
        AppendNumber(b, q.receivedNumber, 3);
        b.push_back(';');
        b.append(q.exchange).push_back(';');
        b.append(q.locator).push_back(';');
        AppendNumber(b, q.claimedPoints);
        b.append(";;");
        b.append(q.newSquare ? "N;" : ";");
        b.append(q.newCountry ? "N;" : ";");
        b.append(q.duplicate ? "D" : "");
        out.EndLine();
    }
}

std::string EdiLogText(const LogParameters& params) {
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(0, params.qsoCount)) * 64 + 2048);
    WriteEdiLog(params, [&text](std::string_view chunk) { text.append(chunk); });
    return text;
}

} // namespace torvix::bench

// The log generator: a seeded random stream of QSOs, read twice, once for the header's claimed
// figures and once to write the lines, so a log of any size is written without holding it.
#include "bench/LogGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace torvix::bench {
namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound).
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(std::uint32_t ppm) { return Below(1'000'000) < ppm; }

private:
    std::uint64_t state_;
};

struct LatLon {
    double lat; // degrees
    double lon;
};

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kRadian = std::numbers::pi / 180.0;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A six-character locator, its letters in either case as loggers accept them.
bool IsLocator(std::string_view s) {
    if (s.size() != 6) {
        return false;
    }
    const auto in = [](char c, char low, char high) { return c >= low && c <= high; };
    return in(Upper(s[0]), 'A', 'R') && in(Upper(s[1]), 'A', 'R') && in(s[2], '0', '9') &&
           in(s[3], '0', '9') && in(Upper(s[4]), 'A', 'X') && in(Upper(s[5]), 'A', 'X');
}

// The centre of a locator's subsquare (fields 20 x 10 degrees, squares 2 x 1, subsquares 5 x 2.5
// minutes), written the way the contest's scoring tools compute it.
LatLon LocatorCentre(std::string_view loc) {
    const double lon = -180.0 + 20.0 * (Upper(loc[0]) - 'A') + 2.0 * (loc[2] - '0') +
                       (2.0 / 24.0) * (Upper(loc[4]) - 'A') + 1.0 / 24.0;
    const double lat = -90.0 + 10.0 * (Upper(loc[1]) - 'A') + 1.0 * (loc[3] - '0') +
                       (1.0 / 24.0) * (Upper(loc[5]) - 'A') + 1.0 / 48.0;
    return {lat, lon};
}

std::string ToLocator(LatLon p) {
    double lon = std::clamp(p.lon + 180.0, 0.0, 359.9999);
    double lat = std::clamp(p.lat + 90.0, 0.0, 179.9999);
    std::string loc(6, ' ');
    loc[0] = static_cast<char>('A' + static_cast<int>(lon / 20.0));
    loc[1] = static_cast<char>('A' + static_cast<int>(lat / 10.0));
    lon = std::fmod(lon, 20.0);
    lat = std::fmod(lat, 10.0);
    loc[2] = static_cast<char>('0' + static_cast<int>(lon / 2.0));
    loc[3] = static_cast<char>('0' + static_cast<int>(lat));
    lon = std::fmod(lon, 2.0);
    lat = std::fmod(lat, 1.0);
    loc[4] = static_cast<char>('A' + std::min(23, static_cast<int>(lon * 12.0)));
    loc[5] = static_cast<char>('A' + std::min(23, static_cast<int>(lat * 24.0)));
    return loc;
}

// Great-circle distance at 111.2 km per degree of arc, as contest scoring counts it.
double DistanceKm(LatLon a, LatLon b) {
    constexpr double kKmPerDegree = 111.2;
    const double dLat = (b.lat - a.lat) * kRadian;
    const double dLon = (b.lon - a.lon) * kRadian;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * kRadian) * std::cos(b.lat * kRadian) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    const double angle = 2.0 * std::asin(std::sqrt(std::min(1.0, h)));
    return angle / kRadian * kKmPerDegree;
}

LatLon Destination(LatLon from, double bearing, double km) {
    const double d = km / kEarthRadiusKm;
    const double lat1 = from.lat * kRadian;
    const double lat2 =
        std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(bearing));
    const double lon2 =
        from.lon * kRadian + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat1),
                                        std::cos(d) - std::sin(lat1) * std::sin(lat2));
    return {lat2 / kRadian, lon2 / kRadian};
}

// A country of the region, as a box on the map and the prefixes its stations use.
struct Country {
    std::string_view name;
    double latMin, latMax, lonMin, lonMax;
    std::array<std::string_view, 6> prefixes; // each ends with the call's digit
};

// Smaller countries first: the first box that holds a point wins.
constexpr std::array<Country, 15> kCountries{{
    {"LX", 49.4, 50.2, 5.7, 6.5, {"LX1", "LX2", "LX1", "LX2", "LX1", "LX2"}},
    {"HB", 45.8, 47.8, 6.0, 10.5, {"HB9", "HB9", "HB3", "HB9", "HB9", "HB9"}},
    {"ON", 49.5, 51.5, 2.5, 6.4, {"ON4", "ON5", "ON7", "ON4", "ON6", "OO8"}},
    {"PA", 51.3, 53.6, 3.3, 7.2, {"PA0", "PA3", "PE1", "PD0", "PA2", "PE2"}},
    {"OZ", 54.5, 57.8, 8.0, 12.7, {"OZ1", "OZ5", "OZ7", "OZ2", "OZ9", "OU2"}},
    {"OE", 46.4, 49.0, 9.5, 17.0, {"OE1", "OE3", "OE5", "OE6", "OE8", "OE2"}},
    {"OK", 48.6, 51.0, 12.0, 18.8, {"OK1", "OK2", "OL5", "OK1", "OK2", "OK1"}},
    {"CT", 37.0, 42.0, -9.5, -6.2, {"CT1", "CT2", "CS7", "CT1", "CT7", "CT1"}},
    {"EI", 51.4, 55.4, -10.5, -6.0, {"EI2", "EI3", "EI5", "EI7", "EI9", "EI4"}},
    {"G", 49.9, 58.7, -8.0, 1.8, {"G4", "G0", "G8", "M0", "2E0", "G3"}},
    {"DL", 47.3, 55.0, 6.0, 15.0, {"DL1", "DK2", "DJ9", "DF7", "DG4", "DB6"}},
    {"SP", 49.0, 54.8, 14.1, 24.0, {"SP1", "SP3", "SP6", "SQ9", "SP9", "SQ5"}},
    {"I", 36.6, 47.0, 6.6, 18.5, {"I1", "IK2", "IZ5", "IW3", "I4", "IK1"}},
    {"EA", 36.0, 43.8, -9.3, 3.3, {"EA1", "EA2", "EA3", "EB5", "EA4", "EC2"}},
    {"F", 42.3, 51.1, -4.8, 7.6, {"F1", "F4", "F5", "F6", "F8", "F0"}},
}};

std::size_t CountryAt(LatLon p) {
    for (std::size_t i = 0; i < kCountries.size(); ++i) {
        const Country& c = kCountries[i];
        if (p.lat >= c.latMin && p.lat <= c.latMax && p.lon >= c.lonMin && p.lon <= c.lonMax) {
            return i;
        }
    }
    // Off every box (at sea, or far away): the country whose box centre is nearest.
    std::size_t best = 0;
    double bestKm = 1e9;
    for (std::size_t i = 0; i < kCountries.size(); ++i) {
        const Country& c = kCountries[i];
        const double km = DistanceKm(p, {(c.latMin + c.latMax) / 2, (c.lonMin + c.lonMax) / 2});
        if (km < bestKm) {
            bestKm = km;
            best = i;
        }
    }
    return best;
}

// Mostly short paths, a long tail: what a 144 MHz contest weekend gives from a good site.
double ContactDistanceKm(Rng& rng) {
    const double u = 1.0 - rng.Unit(); // (0, 1]
    const double r = rng.Unit();
    double km;
    if (r < 0.80) {
        km = 5.0 - 140.0 * std::log(u);
    } else if (r < 0.99) {
        km = 200.0 - 300.0 * std::log(u);
    } else {
        km = 700.0 + 1100.0 * u; // tropospheric ducting
    }
    return std::min(km, 2000.0);
}

struct Qso {
    std::string call;
    std::string locator; // as received, possibly malformed
    std::size_t country; // index in kCountries
    std::uint8_t mode;   // 1 SSB, 2 CW, 6 FM
    std::uint32_t receivedNumber;
    std::string_view sentReport, receivedReport;
    std::uint32_t points; // whole kilometres plus one; none for a duplicate or a bad locator
    double km;            // the distance, when the locator is valid
    bool newSquare, newCountry, duplicate;
};

// The QSOs of one log in order; two generators made from the same parameters give the same stream.
class QsoStream {
public:
    explicit QsoStream(const LogParameters& params)
        : params_(params), rng_(params.seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E5ULL),
          home_(IsLocator(params.locator) ? LocatorCentre(params.locator) : LatLon{48.7, 2.3}) {
        // Popular spots (towns, hill tops): a share of the stations sit in one of them, the
        // first ones most often, so locators repeat the way they do in a real log.
        const std::size_t hotspots = 64 + static_cast<std::size_t>(params.qsoCount) / 20;
        hotspots_.reserve(hotspots);
        for (std::size_t i = 0; i < hotspots; ++i) {
            hotspots_.push_back(RandomPlace());
        }
        recent_.reserve(kRecent);
    }

    Qso Next(std::int32_t index) {
        Qso q;
        if (index > 0 && rng_.Chance(params_.duplicatePpm) && !recent_.empty()) {
            const Qso& earlier = recent_[rng_.Below(static_cast<std::uint32_t>(recent_.size()))];
            q.call = earlier.call;
            q.locator = earlier.locator;
            q.country = earlier.country;
            q.duplicate = true;
        } else {
            const std::string place = rng_.Below(100) < 55 ? PickHotspot() : RandomPlace();
            q.country = CountryAt(LocatorCentre(place));
            q.call = RandomCall(q.country);
            q.locator = place;
            q.duplicate = false;
            if (recent_.size() < kRecent) {
                recent_.push_back(q);
            } else {
                recent_[static_cast<std::size_t>(index) % kRecent] = q;
            }
        }
        const std::uint32_t modeDraw = rng_.Below(100);
        q.mode = modeDraw < 78 ? 1 : modeDraw < 98 ? 2 : 6;
        const std::uint32_t reportDraw = rng_.Below(100);
        if (q.mode == 2) {
            q.sentReport = "599";
            q.receivedReport = reportDraw < 85 ? "599" : reportDraw < 95 ? "579" : "559";
        } else {
            q.sentReport = "59";
            q.receivedReport = reportDraw < 85 ? "59" : reportDraw < 95 ? "57" : "55";
        }
        q.receivedNumber = 1 + rng_.Below(20 + static_cast<std::uint32_t>(index) / 2);

        if (!q.duplicate && rng_.Chance(params_.malformedPpm)) {
            q.locator = Malform(q.locator);
        }
        // A duplicate counts for nothing; a locator the logger cannot place gives no points.
        const bool valid = !q.duplicate && IsLocator(q.locator);
        q.points = 0;
        q.km = 0;
        if (valid) {
            q.km = DistanceKm(home_, LocatorCentre(q.locator));
            q.points = static_cast<std::uint32_t>(std::floor(q.km)) + 1;
        }
        std::string square = q.locator.substr(0, 4);
        for (char& c : square) {
            c = Upper(c);
        }
        q.newSquare = valid && seenSquares_.insert(square).second;
        q.newCountry = valid && !seenCountries_[q.country];
        if (valid) {
            seenCountries_[q.country] = true;
        }
        return q;
    }

private:
    static constexpr std::size_t kRecent = 64;

    std::string RandomPlace() {
        const double bearing = rng_.Unit() * 2 * std::numbers::pi;
        return ToLocator(Destination(home_, bearing, ContactDistanceKm(rng_)));
    }

    std::string PickHotspot() {
        const double u = rng_.Unit();
        return hotspots_[static_cast<std::size_t>(u * u * static_cast<double>(hotspots_.size()))];
    }

    std::string RandomCall(std::size_t country) {
        const Country& c = kCountries[country];
        std::string call(c.prefixes[rng_.Below(static_cast<std::uint32_t>(c.prefixes.size()))]);
        const std::uint32_t letters = rng_.Below(10) < 7 ? 3 : 2;
        for (std::uint32_t i = 0; i < letters; ++i) {
            call.push_back(static_cast<char>('A' + rng_.Below(26)));
        }
        if (rng_.Below(100) < 12) {
            call.append("/P");
        }
        return call;
    }

    // The ways a locator gets typed wrong in a log.
    std::string Malform(const std::string& loc) {
        switch (rng_.Below(7)) {
        case 0:
            return {};
        case 1: {
            std::string lower = loc;
            for (char& ch : lower) {
                if (ch >= 'A' && ch <= 'Z') {
                    ch = static_cast<char>(ch - 'A' + 'a');
                }
            }
            return lower;
        }
        case 2:
            return loc.substr(0, 4);
        case 3:
            return loc.substr(0, 5);
        case 4:
            return loc + std::to_string(10 + rng_.Below(90)); // an eight-character locator
        case 5:
            return loc.substr(0, 2) + loc.substr(4, 2) + loc.substr(2, 2);
        default:
            return loc + " ";
        }
    }

    const LogParameters& params_;
    Rng rng_;
    LatLon home_;
    std::vector<std::string> hotspots_;
    std::vector<Qso> recent_;                     // the last QSOs, which a duplicate repeats
    std::unordered_set<std::string> seenSquares_; // the WWL multiplier: four-character squares
    std::array<bool, kCountries.size()> seenCountries_{};
};

struct Claimed {
    std::uint64_t qsos = 0; // not flagged duplicate
    std::uint64_t points = 0;
    std::uint64_t squares = 0;
    std::uint64_t countries = 0;
    std::string bestCall, bestLocator;
    double bestKm = -1;
};

Claimed ClaimedFigures(const LogParameters& params) {
    Claimed c;
    QsoStream stream(params);
    for (std::int32_t i = 0; i < params.qsoCount; ++i) {
        const Qso q = stream.Next(i);
        if (q.duplicate) {
            continue;
        }
        ++c.qsos;
        c.points += q.points;
        c.squares += q.newSquare ? 1 : 0;
        c.countries += q.newCountry ? 1 : 0;
        if (q.points > 0 && q.km > c.bestKm) {
            c.bestKm = q.km;
            c.bestCall = q.call;
            c.bestLocator = q.locator;
        }
    }
    return c;
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYYMMDD of the next day.
std::string NextDay(std::string_view day) {
    if (day.size() != 8) {
        throw std::invalid_argument("the first day must be YYYYMMDD");
    }
    int year = std::stoi(std::string(day.substr(0, 4)));
    int month = std::stoi(std::string(day.substr(4, 2)));
    int date = std::stoi(std::string(day.substr(6, 2)));
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int monthDays = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeap(year));
    if (++date > monthDays) {
        date = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    char out[48];
    std::snprintf(out, sizeof out, "%04d%02d%02d", year, month, date);
    return out;
}

void AppendNumber(std::string& out, std::uint64_t value, int width = 0) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (auto n = end - digits; n < width; ++n) {
        out.push_back('0');
    }
    out.append(digits, end);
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
    const auto bestKm = static_cast<std::uint64_t>(std::max(0.0, c.bestKm));
    line("CODXC", c.bestCall + ";" + c.bestLocator + ";" + figures(bestKm, ""));
    out.Line("[Remarks]");
    out.Line("Journal genere pour les mesures de performance.");
    std::string& b = out.Buffer();
    b.append("[QSORecords;");
    AppendNumber(b, static_cast<std::uint64_t>(std::max(0, params.qsoCount)));
    b.push_back(']');
    out.EndLine();
}

} // namespace

void WriteEdiLog(const LogParameters& params, const ChunkSink& sink) {
    if (!IsLocator(params.locator)) {
        throw std::invalid_argument("the station's locator must have six characters, as JN18DQ");
    }
    const Claimed claimed = ClaimedFigures(params);
    ChunkWriter out(sink);
    WriteHeader(params, claimed, out);

    const std::string day1 = params.firstDay.substr(2);
    const std::string day2 = NextDay(params.firstDay).substr(2);
    const std::uint64_t n = static_cast<std::uint64_t>(std::max(1, params.qsoCount));
    constexpr std::uint64_t kStart = 14 * 3600;
    constexpr std::uint64_t kSpan = 24 * 3600;
    QsoStream stream(params);
    Rng clock(params.seed ^ 0xC10C4ULL);
    for (std::int32_t i = 0; i < params.qsoCount; ++i) {
        const Qso q = stream.Next(i);
        // Evenly spread over the 24 hours, jittered inside each QSO's share of them.
        const std::uint64_t second =
            kStart + (static_cast<std::uint64_t>(i) * kSpan + clock.Below(kSpan)) / n;
        std::string& b = out.Buffer();
        b.append(second < 24 * 3600 ? day1 : day2).push_back(';');
        AppendNumber(b, (second / 3600) % 24, 2);
        AppendNumber(b, (second / 60) % 60, 2);
        b.push_back(';');
        b.append(q.call).push_back(';');
        AppendNumber(b, q.mode);
        b.push_back(';');
        b.append(q.sentReport).push_back(';');
        AppendNumber(b, static_cast<std::uint64_t>(i) + 1, 3);
        b.push_back(';');
        b.append(q.receivedReport).push_back(';');
        AppendNumber(b, q.receivedNumber, 3);
        b.append(";;");
        b.append(q.locator).push_back(';');
        AppendNumber(b, q.points);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// The QSO lines are read in stretches side by side; each stretch adds up what does not depend on
// the order of the QSOs (points, rose, squares, countries, modes, distances) and notes each counted
// QSO's time, points and distance. The stretches are joined in file order, each list is made from
// the joined figures by a function of its own, and one pass in time order makes the slots, the
// breaks, then the best sixty minutes.
#include "stats/LogStatistics.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "util/Ascii.h"
#include "util/Parallel.h"
#include "util/Portable.h"

namespace torvix {
namespace {

constexpr std::size_t kModeEmpty = 10;
constexpr std::size_t kModeOther = 11;
constexpr std::size_t kSquareSlots = 18 * 18 * 100;
constexpr std::size_t kSubsquares = 24 * 24; // 576 bits: nine words per square
constexpr std::size_t kLocatorWords = kSquareSlots * kSubsquares / 64;
constexpr std::int64_t kNever = INT64_MAX;
// Below this many lines a stretch, or a log, keeps the squares and locators it meets in small
// tables sized to it, not in tables of every square and locator: a log of a few lines then neither
// clears nor walks the 2.3 MB of every locator's bit.
constexpr std::size_t kSmallLines = 4096;
// A million distances of up to 20,016 km (half the globe) in units of 2^-28 km stay below 2^63.
constexpr int kKmFraction = 28;

// A counted QSO in time order: what the slots and the windows need.
struct Timed {
    std::int64_t t;
    std::int64_t points;
};

// A farthest QSO, by the line it is on.
struct Far {
    double km = -1;
    std::uint32_t index = 0; // in the layout's QSO lines
    std::int64_t t = 0;

    bool Beats(const Far& other) const {
        return km > other.km || (km == other.km && index < other.index);
    }
};

struct Sector {
    std::int64_t qsos = 0, points = 0;
    Far best;
};

struct SquareFigures {
    std::int64_t qsos = 0;
    std::int64_t first = kNever; // the time of its first QSO
};

// The figures of the squares met, by square slot: in a table of every square for many lines, in a
// small hash table of the squares met for few.
class SquareTable {
public:
    // Room for the squares of `lines` QSO lines.
    void Reset(std::size_t lines) {
        dense_.clear();
        slotOf_.clear();
        met_.clear();
        if (lines >= kSmallLines) {
            dense_.assign(kSquareSlots, SquareFigures{});
            return;
        }
        const std::size_t wanted = std::max<std::size_t>(16, 2 * lines);
        bits_ = static_cast<unsigned>(std::bit_width(wanted - 1));
        slotOf_.assign(std::size_t{1} << bits_, 0);
        met_.reserve(lines);
    }

    SquareFigures& At(std::size_t slot) {
        if (!dense_.empty()) {
            return dense_[slot];
        }
        std::uint32_t& place = PlaceOf(slot);
        if (place == 0) {
            met_.emplace_back(static_cast<std::uint32_t>(slot), SquareFigures{});
            place = static_cast<std::uint32_t>(met_.size());
            if (2 * met_.size() > slotOf_.size()) { // more squares than it was sized for
                Rehash(bits_ + 1);
            }
            return met_.back().second;
        }
        return met_[place - 1].second;
    }

    // Calls `f(slot, figures)` for every square met, in slot order.
    template <typename F> void ForEachInOrder(F&& f) const {
        if (!dense_.empty()) {
            for (std::size_t slot = 0; slot < kSquareSlots; ++slot) {
                if (dense_[slot].qsos != 0) {
                    f(slot, dense_[slot]);
                }
            }
            return;
        }
        std::vector<std::pair<std::uint32_t, SquareFigures>> sorted = met_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [slot, figures] : sorted) {
            f(slot, figures);
        }
    }

    // Calls `f(slot, figures)` for every square met, in any order.
    template <typename F> void ForEach(F&& f) const {
        if (!dense_.empty()) {
            ForEachInOrder(f);
            return;
        }
        for (const auto& [slot, figures] : met_) {
            f(slot, figures);
        }
    }

private:
    // The entry of `slot` in slotOf_: its place in met_ plus one, or 0 where it goes.
    std::uint32_t& PlaceOf(std::size_t slot) {
        const std::size_t mask = slotOf_.size() - 1;
        // Fibonacci hashing: the top bits of the slot times 2^32 over the golden ratio.
        for (std::size_t i = (static_cast<std::uint32_t>(slot) * 2654435769U) >> (32 - bits_);;
             i = (i + 1) & mask) {
            if (slotOf_[i] == 0 || met_[slotOf_[i] - 1].first == slot) {
                return slotOf_[i];
            }
        }
    }

    void Rehash(unsigned bits) {
        bits_ = bits;
        slotOf_.assign(std::size_t{1} << bits_, 0);
        for (std::size_t k = 0; k < met_.size(); ++k) {
            PlaceOf(met_[k].first) = static_cast<std::uint32_t>(k + 1);
        }
    }

    std::vector<SquareFigures> dense_;  // by slot, for many lines
    std::vector<std::uint32_t> slotOf_; // for few: 0 for free, else the place in met_ plus one
    std::vector<std::pair<std::uint32_t, SquareFigures>> met_; // the squares met, by first QSO
    unsigned bits_ = 0;                                        // slotOf_ holds 2^bits_ entries
};

// What one stretch adds up.
struct StretchOut {
    std::int64_t duplicates = 0, invalid = 0, outOfPeriod = 0, counted = 0, points = 0;
    std::int64_t kmFixed = 0; // the sum of the distances in units of 2^-28 km: exact in any split
    SquareTable squares;
    std::vector<std::int64_t> countries; // by country index
    std::array<std::int64_t, 12> modes{};
    std::map<std::string_view, std::int64_t> otherModes;
    std::array<Sector, 16> rose{};
    std::vector<std::int64_t> bands;     // by 100 km band
    std::vector<std::uint32_t> kmBins;   // by whole km
    std::vector<std::uint32_t> locators; // the locators met (squares times 576 plus subsquare)
    std::vector<Far> farthest;           // its kBestDxCount farthest, the farthest first
};

std::size_t SquareSlotOf(std::string_view locator) {
    const auto letter = [](char c) { return static_cast<std::size_t>(ToUpperAscii(c) - 'A'); };
    const auto digit = [](char c) { return static_cast<std::size_t>(c - '0'); };
    return ((letter(locator[0]) * 18 + letter(locator[1])) * 10 + digit(locator[2])) * 10 +
           digit(locator[3]);
}

std::size_t SubsquareOf(std::string_view locator) {
    const auto letter = [](char c) { return static_cast<std::size_t>(ToUpperAscii(c) - 'A'); };
    return letter(locator[4]) * 24 + letter(locator[5]);
}

std::string SquareName(std::size_t slot) {
    std::string name(4, ' ');
    name[3] = static_cast<char>('0' + slot % 10);
    name[2] = static_cast<char>('0' + slot / 10 % 10);
    name[1] = static_cast<char>('A' + slot / 100 % 18);
    name[0] = static_cast<char>('A' + slot / 1800);
    return name;
}

std::size_t ModeOf(std::string_view field) {
    if (field.empty()) {
        return kModeEmpty;
    }
    return field.size() == 1 && IsDigit(field[0]) ? static_cast<std::size_t>(field[0] - '0')
                                                  : kModeOther;
}

std::int64_t FloorTo(std::int64_t t, std::int64_t width) {
    const std::int64_t r = t % width;
    return r < 0 ? t - r - width : t - r;
}

// Keeps the kBestDxCount farthest, the farthest first.
void KeepFarthest(std::vector<Far>& farthest, const Far& qso) {
    if (farthest.size() == kBestDxCount && !qso.Beats(farthest.back())) {
        return;
    }
    if (farthest.size() == kBestDxCount) {
        farthest.pop_back();
    }
    const auto at = std::find_if(farthest.begin(), farthest.end(),
                                 [&qso](const Far& other) { return qso.Beats(other); });
    farthest.insert(at, qso);
}

// Reads one stretch of the QSO lines.
class StretchReader {
public:
    StretchReader(const StatisticsInput& input, bool countries, StretchOut& out, Timed* timed,
                  double* km, std::size_t lines)
        : lines_(input.NewReader()), countries_(countries),
          bearing_(input.Station().value_or(LatLon{0, 0})), out_(out), timed_(timed), km_(km),
          sectorBits_(static_cast<unsigned>(
              std::bit_width(std::clamp<std::size_t>(2 * lines, 16, kSectorSlots) - 1))),
          sectors_(std::size_t{1} << sectorBits_) {}

    void Read(std::size_t index);

private:
    std::size_t SectorOf(std::string_view locator, std::uint32_t locatorIndex);

    std::unique_ptr<StatisticsLineReader> lines_;
    bool countries_;
    BearingFrom bearing_;
    StretchOut& out_;
    Timed* timed_; // the stretch's counted QSOs, in file order
    double* km_;
    // The rose sectors of the locators met last: a locator index plus one, its sector; at most
    // kSectorSlots, fewer for a stretch of few lines.
    static constexpr std::size_t kSectorSlots = 16384;
    unsigned sectorBits_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> sectors_;
};

std::size_t StretchReader::SectorOf(std::string_view locator, std::uint32_t locatorIndex) {
    // Fibonacci hashing: the top bits of the index times 2^32 over the golden ratio.
    auto& cached = sectors_[(locatorIndex * 2654435769U) >> (32 - sectorBits_)];
    if (cached.first != locatorIndex + 1) {
        out_.locators.push_back(locatorIndex); // met in the stretch, maybe again
        cached = {locatorIndex + 1,
                  static_cast<std::uint8_t>(RoseSectorOf(bearing_.To(*LocatorCentre(locator))))};
    }
    return cached.second;
}

void StretchReader::Read(std::size_t index) {
    const StatisticsLine qso = lines_->Read(index);
    if (qso.kind == StatisticsLine::Kind::Duplicate) {
        ++out_.duplicates;
        return;
    }
    if (qso.kind == StatisticsLine::Kind::Invalid) {
        ++out_.invalid;
        return;
    }
    if (qso.kind == StatisticsLine::Kind::OutOfPeriod) {
        ++out_.outOfPeriod;
        return;
    }
    const std::int64_t t = qso.t;
    const std::int64_t points = qso.points;
    timed_[out_.counted] = Timed{t, points};
    km_[out_.counted] = qso.km;
    out_.kmFixed += std::llround(std::ldexp(qso.km, kKmFraction));
    ++out_.counted;
    out_.points += points;

    const std::size_t square = SquareSlotOf(qso.locator);
    SquareFigures& figures = out_.squares.At(square);
    ++figures.qsos;
    figures.first = std::min(figures.first, t);
    const auto locatorIndex =
        static_cast<std::uint32_t>(square * kSubsquares + SubsquareOf(qso.locator));
    const auto kmBin = static_cast<std::size_t>(qso.km);
    if (kmBin >= out_.kmBins.size()) {
        out_.kmBins.resize(kmBin + 1);
    }
    ++out_.kmBins[kmBin];

    if (countries_ && qso.country != 0) {
        ++out_.countries[qso.country - 1];
    }
    const std::size_t mode = ModeOf(qso.mode);
    ++out_.modes[mode];
    if (mode == kModeOther) {
        ++out_.otherModes[qso.mode];
    }

    const Far far{qso.km, static_cast<std::uint32_t>(index), t};
    Sector& sector = out_.rose[SectorOf(qso.locator, locatorIndex)];
    ++sector.qsos;
    sector.points += points;
    if (far.Beats(sector.best)) {
        sector.best = far;
    }
    const auto band = static_cast<std::size_t>(DistanceBandOf(qso.km));
    if (band >= out_.bands.size()) {
        out_.bands.resize(band + 1);
    }
    ++out_.bands[band];
    KeepFarthest(out_.farthest, far);
}

// The median of `n` distances whose counts by whole km are `bins`: the middle values are taken in
// their bins alone.
double Median(const double* km, std::size_t n, const std::vector<std::int64_t>& bins) {
    const std::size_t low = (n - 1) / 2, high = n / 2; // the ranks of the middle values
    std::size_t below = 0;                             // values in the bins before `first`
    std::size_t first = 0;
    while (below + static_cast<std::size_t>(bins[first]) <= low) {
        below += static_cast<std::size_t>(bins[first++]);
    }
    std::size_t last = first;
    for (std::size_t upTo = below + static_cast<std::size_t>(bins[first]); upTo <= high;) {
        upTo += static_cast<std::size_t>(bins[++last]);
    }
    // Taken in stretches side by side, joined in order.
    const std::size_t count = StretchCount(n, std::size_t{1} << 16);
    std::vector<std::vector<double>> parts(count);
    ForEachStretch(n, count, [&](std::size_t i, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const auto bin = static_cast<std::size_t>(km[k]);
            if (bin >= first && bin <= last) {
                parts[i].push_back(km[k]);
            }
        }
    });
    std::vector<double> middle;
    for (const std::vector<double>& part : parts) {
        middle.insert(middle.end(), part.begin(), part.end());
    }
    const auto at = middle.begin() + static_cast<std::ptrdiff_t>(low - below);
    std::nth_element(middle.begin(), at, middle.end());
    return low == high ? *at : (*at + *std::min_element(at + 1, middle.end())) / 2;
}

// The slots of `width` seconds that QSOs in time order fall in: every one from the first QSO's to
// the last's when `dense`, else only those that hold QSOs.
template <std::int64_t width> class Slots {
public:
    Slots(std::vector<ActivitySlot>& slots, std::int64_t first, std::int64_t last, bool dense)
        : slots_(slots), first_(FloorTo(first, width)), dense_(dense) {
        if (dense_) {
            slots_.resize(static_cast<std::size_t>((FloorTo(last, width) - first_) / width + 1));
            for (std::size_t k = 0; k < slots_.size(); ++k) {
                slots_[k].t = first_ + static_cast<std::int64_t>(k) * width;
            }
        }
    }

    void Add(const Timed& qso) {
        ActivitySlot* slot = nullptr;
        if (dense_) {
            slot = &slots_[static_cast<std::size_t>((qso.t - first_) / width)];
        } else {
            const std::int64_t start = FloorTo(qso.t, width);
            if (slots_.empty() || slots_.back().t != start) {
                slots_.push_back(ActivitySlot{start, 0, 0, 0, 0});
            }
            slot = &slots_.back();
        }
        ++slot->qsos;
        slot->points += qso.points;
    }

private:
    std::vector<ActivitySlot>& slots_;
    std::int64_t first_;
    bool dense_;
};

// Everything the stretches added up, joined in file order; the counted QSOs' times, points and
// distances in file order at the front of `timed` and `km`.
struct Joined {
    std::size_t counted = 0;
    std::int64_t duplicates = 0, invalid = 0, outOfPeriod = 0, points = 0, kmFixed = 0;
    std::unique_ptr<Timed[]> timed;
    std::unique_ptr<double[]> km;
    SquareTable squares;
    // The locators met (squares times 576 plus subsquare): bits by square and subsquare for many
    // lines; for few, the list of them, sorted and made distinct once joined.
    std::vector<std::uint64_t> locatorBits;
    std::vector<std::uint32_t> locatorList;
    std::vector<std::int64_t> countryQsos;
    std::array<std::int64_t, 12> modeQsos{};
    std::map<std::string_view, std::int64_t> otherModes;
    std::array<Sector, 16> rose{};
    std::vector<Far> farthest;
    std::vector<std::int64_t> bands, kmBins;
};

// Adds a stretch's figures to those of the stretches before it.
void Join(Joined& all, StretchOut& out, std::size_t first) {
    const auto n = static_cast<std::size_t>(out.counted);
    if (all.counted != first) { // moved down over the lines left out before
        std::copy(all.timed.get() + first, all.timed.get() + first + n,
                  all.timed.get() + all.counted);
        std::copy(all.km.get() + first, all.km.get() + first + n, all.km.get() + all.counted);
    }
    all.counted += n;
    all.duplicates += out.duplicates;
    all.invalid += out.invalid;
    all.outOfPeriod += out.outOfPeriod;
    all.points += out.points;
    all.kmFixed += out.kmFixed;
    out.squares.ForEach([&all](std::size_t slot, const SquareFigures& figures) {
        SquareFigures& joined = all.squares.At(slot);
        joined.qsos += figures.qsos;
        joined.first = std::min(joined.first, figures.first);
    });
    for (std::size_t c = 0; c < all.countryQsos.size(); ++c) {
        all.countryQsos[c] += out.countries[c];
    }
    for (std::size_t m = 0; m < all.modeQsos.size(); ++m) {
        all.modeQsos[m] += out.modes[m];
    }
    for (const auto& [written, count] : out.otherModes) {
        all.otherModes[written] += count;
    }
    for (std::size_t k = 0; k < 16; ++k) {
        all.rose[k].qsos += out.rose[k].qsos;
        all.rose[k].points += out.rose[k].points;
        if (out.rose[k].best.Beats(all.rose[k].best)) {
            all.rose[k].best = out.rose[k].best;
        }
    }
    if (out.bands.size() > all.bands.size()) {
        all.bands.resize(out.bands.size());
    }
    for (std::size_t b = 0; b < out.bands.size(); ++b) {
        all.bands[b] += out.bands[b];
    }
    for (const Far& f : out.farthest) {
        KeepFarthest(all.farthest, f);
    }
    if (out.kmBins.size() > all.kmBins.size()) {
        all.kmBins.resize(out.kmBins.size());
    }
    for (std::size_t b = 0; b < out.kmBins.size(); ++b) {
        all.kmBins[b] += out.kmBins[b];
    }
    if (all.locatorBits.empty()) {
        all.locatorList.insert(all.locatorList.end(), out.locators.begin(), out.locators.end());
    } else {
        for (const std::uint32_t locator : out.locators) {
            all.locatorBits[locator / 64] |= std::uint64_t{1} << (locator % 64);
        }
    }
    out = {};
}

// Reads the lines in stretches side by side, each writing its counted QSOs from its first line's
// place on, and joins them in file order.
Joined ReadLines(const StatisticsInput& input, std::size_t countries) {
    const std::size_t lines = input.LineCount();
    Joined all;
    all.timed = MakeUniqueForOverwrite<Timed>(lines);
    all.km = MakeUniqueForOverwrite<double>(lines);
    if (lines >= kSmallLines) {
        all.locatorBits.resize(kLocatorWords);
    }
    all.squares.Reset(lines);
    all.countryQsos.resize(countries);
    const std::size_t stretchCount = StretchCount(lines, std::size_t{1} << 15);
    std::vector<StretchOut> stretches(stretchCount);
    // Their memory is taken here: large blocks taken and given back by threads side by side would
    // make them wait on one another.
    const std::size_t perStretch = lines / stretchCount + 1;
    for (StretchOut& out : stretches) {
        out.squares.Reset(perStretch);
        out.countries.assign(countries, 0);
        out.locators.reserve(perStretch);
        if (perStretch >= kSmallLines) {
            out.kmBins.reserve(20'100); // whole km up to half the globe (20,016 km)
        }
        out.bands.reserve(201);
        out.farthest.reserve(kBestDxCount + 1);
    }
    std::vector<std::size_t> firsts(stretchCount);
    ForEachStretch(lines, stretchCount, [&](std::size_t i, std::size_t from, std::size_t to) {
        firsts[i] = from;
        StretchReader reader(input, countries != 0, stretches[i], all.timed.get() + from,
                             all.km.get() + from, to - from);
        for (std::size_t k = from; k < to; ++k) {
            reader.Read(k);
        }
    });
    for (std::size_t i = 0; i < stretchCount; ++i) {
        Join(all, stretches[i], firsts[i]);
    }
    std::sort(all.locatorList.begin(), all.locatorList.end());
    all.locatorList.erase(std::unique(all.locatorList.begin(), all.locatorList.end()),
                          all.locatorList.end());
    return all;
}

// The lists' QSOs, their texts read again from the input.
class ShownQsos {
public:
    explicit ShownQsos(const StatisticsInput& input)
        : lines_(input.NewReader()), station_(input.Station().value_or(LatLon{0, 0})) {}

    StatisticsQso Of(const Far& f) {
        const StatisticsLine q = lines_->Read(f.index);
        const double bearing = InitialBearing(station_, *LocatorCentre(q.locator));
        return StatisticsQso{q.call, q.locator, q.mode, f.km, bearing, f.t, q.line};
    }

private:
    std::unique_ptr<StatisticsLineReader> lines_;
    LatLon station_;
};

std::array<RoseSector, 16> EmptyRose() {
    std::array<RoseSector, 16> rose{};
    for (std::size_t k = 0; k < rose.size(); ++k) {
        rose[k].sector = static_cast<int>(k);
        rose[k].fromDeg = std::fmod(348.75 + 22.5 * static_cast<double>(k), 360.0);
        rose[k].toDeg = 11.25 + 22.5 * static_cast<double>(k);
    }
    return rose;
}

void Rose(LogStatistics& s, const Joined& all, ShownQsos& shown) {
    for (std::size_t k = 0; k < 16; ++k) {
        s.rose[k].qsos = all.rose[k].qsos;
        s.rose[k].points = all.rose[k].points;
        if (s.rose[k].qsos != 0) {
            s.rose[k].best = shown.Of(all.rose[k].best);
        }
    }
}

// Distances: the mean from the exact sum, the median from the middle bins, the 100 km bands and
// the farthest QSOs.
void Distances(LogStatistics& s, const Joined& all, ShownQsos& shown) {
    for (const Far& f : all.farthest) {
        s.bestDx.push_back(shown.Of(f));
    }
    s.histogram.resize(all.bands.size());
    for (std::size_t b = 0; b < s.histogram.size(); ++b) {
        s.histogram[b] = DistanceBand{static_cast<std::int64_t>(b) * 100, all.bands[b]};
    }
    s.meanKm = std::ldexp(static_cast<double>(all.kmFixed), -kKmFraction) /
               static_cast<double>(all.counted);
    s.medianKm = Median(all.km.get(), all.counted, all.kmBins);
}

void Squares(LogStatistics& s, const Joined& all) {
    auto listed = all.locatorList.cbegin(); // in slot order, as the squares are
    all.squares.ForEachInOrder([&](std::size_t slot, const SquareFigures& figures) {
        std::int64_t distinct = 0;
        if (!all.locatorBits.empty()) {
            for (std::size_t w = 0; w < kSubsquares / 64; ++w) {
                distinct += std::popcount(all.locatorBits[slot * (kSubsquares / 64) + w]);
            }
        } else {
            for (; listed != all.locatorList.cend() && *listed / kSubsquares <= slot; ++listed) {
                ++distinct;
            }
        }
        s.squares.push_back(SquareCount{SquareName(slot), figures.qsos, distinct});
    });
}

void Countries(LogStatistics& s, const Joined& all, const StatisticsInput& input) {
    for (std::size_t k = 0; k < all.countryQsos.size(); ++k) {
        if (all.countryQsos[k] != 0) {
            const StatisticsCountry country = input.Country(static_cast<std::uint32_t>(k));
            s.countries.push_back(CountryCount{country.name, country.prefix, all.countryQsos[k]});
        }
    }
    std::sort(s.countries.begin(), s.countries.end(),
              [](const CountryCount& a, const CountryCount& b) {
                  return a.qsos != b.qsos ? a.qsos > b.qsos : a.name < b.name;
              });
}

void Modes(LogStatistics& s, const Joined& all) {
    for (int code = 0; code <= 9; ++code) {
        if (all.modeQsos[static_cast<std::size_t>(code)] != 0) {
            s.modes.push_back(ModeCount{code, {}, all.modeQsos[static_cast<std::size_t>(code)]});
        }
    }
    if (all.modeQsos[kModeEmpty] != 0) {
        s.modes.push_back(ModeCount{std::nullopt, {}, all.modeQsos[kModeEmpty]});
    }
    for (const auto& [written, count] : all.otherModes) {
        s.modes.push_back(ModeCount{std::nullopt, written, count});
    }
}

// The hours and ten minutes, the breaks and the operating time, from the QSOs in time order.
void Activity(LogStatistics& s, const Timed* qsos, std::size_t counted) {
    s.first = qsos[0].t;
    s.last = qsos[counted - 1].t;
    const bool dense =
        std::chrono::seconds(*s.last - *s.first) <= std::chrono::days(kEverySlotDays);
    std::int64_t breakMinutes = 0;
    Slots<3600> hours(s.hours, *s.first, *s.last, dense);
    Slots<600> tenMinutes(s.tenMinutes, *s.first, *s.last, dense);
    for (std::size_t k = 0; k < counted; ++k) {
        const Timed& c = qsos[k];
        if (k > 0) {
            const std::int64_t gap = (c.t - qsos[k - 1].t) / 60;
            if (gap >= kBreakMinutes) {
                s.breaks.push_back(OperatingBreak{qsos[k - 1].t, c.t, gap});
                breakMinutes += gap;
            }
        }
        hours.Add(c);
        tenMinutes.Add(c);
    }
    s.operatingMinutes = (*s.last - *s.first) / 60 - breakMinutes;
}

// Each hour's score and squares worked by its end: each square counted in the hour of its first
// QSO; and the times of those first QSOs.
void RunningTotals(LogStatistics& s, const SquareTable& squares) {
    squares.ForEach([&s](std::size_t, const SquareFigures& figures) {
        if (figures.first == kNever) {
            return; // no timed QSO: in no hour
        }
        s.squareTimes.push_back(figures.first);
        const auto hour =
            std::lower_bound(s.hours.begin(), s.hours.end(), FloorTo(figures.first, 3600),
                             [](const ActivitySlot& slot, std::int64_t t) { return slot.t < t; });
        ++hour->squares;
    });
    std::sort(s.squareTimes.begin(), s.squareTimes.end());
    std::int64_t squaresSoFar = 0, score = 0;
    for (ActivitySlot& hour : s.hours) {
        squaresSoFar += hour.squares;
        hour.squares = squaresSoFar;
        score += hour.points;
        hour.score = score;
    }
}

// The best sixty minutes: a window opening at each QSO's minute.
BestHour Best60(const Timed* qsos, std::size_t counted) {
    std::optional<BestHour> best;
    std::size_t end = 0;
    std::int64_t windowPoints = 0;
    for (std::size_t k = 0; k < counted; ++k) {
        if (k > 0) {
            windowPoints -= qsos[k - 1].points;
        }
        while (end < counted && qsos[end].t < qsos[k].t + 3600) {
            windowPoints += qsos[end].points;
            ++end;
        }
        if (k > 0 && qsos[k].t == qsos[k - 1].t) {
            continue; // the window of the minute's first QSO holds this one's
        }
        const auto count = static_cast<std::int64_t>(end - k);
        if (!best || count > best->qsos || (count == best->qsos && windowPoints > best->points)) {
            best = BestHour{qsos[k].t, count, windowPoints};
        }
    }
    return *best;
}

} // namespace

std::int64_t DistanceBandOf(double km) {
    return static_cast<std::int64_t>(std::floor(km / 100.0));
}

std::string_view ModeName(std::optional<int> code) {
    static constexpr std::string_view kNames[] = {"Autre", "SSB", "CW",       "SSB/CW", "CW/SSB",
                                                  "AM",    "FM",  "RTTY/MGM", "SSTV",   "ATV"};
    return code && *code >= 0 && *code <= 9 ? kNames[*code] : std::string_view{};
}

int RoseSectorOf(double bearing) {
    const double shifted = std::fmod(bearing + 11.25, 360.0);
    return static_cast<int>(std::floor((shifted < 0 ? shifted + 360.0 : shifted) / 22.5)) % 16;
}

LogStatistics ComputeLogStatistics(const StatisticsInput& input) {
    LogStatistics s;
    s.countriesKnown = input.CountryCount() != 0;
    s.rose = EmptyRose();
    Joined all = ReadLines(input, input.CountryCount());
    s.counted = static_cast<std::int64_t>(all.counted);
    s.duplicates = all.duplicates;
    s.invalid = all.invalid;
    s.outOfPeriod = all.outOfPeriod;
    s.points = all.points;
    if (all.counted == 0) {
        return s;
    }
    ShownQsos shown(input);
    Rose(s, all, shown);
    Distances(s, all, shown);
    Squares(s, all);
    Countries(s, all, input);
    Modes(s, all);

    Timed* const qsos = all.timed.get();
    const auto byTime = [](const Timed& a, const Timed& b) { return a.t < b.t; };
    if (!std::is_sorted(qsos, qsos + all.counted, byTime)) {
        std::stable_sort(qsos, qsos + all.counted, byTime);
    }
    Activity(s, qsos, all.counted);
    RunningTotals(s, all.squares);
    s.best60 = Best60(qsos, all.counted);
    return s;
}

} // namespace torvix

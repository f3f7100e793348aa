// The QSO lines are read in stretches side by side (their fields, time, country and locator key),
// then the counted QSOs are put in time order and every figure is made in one pass or a sort.
#include "stats/LogStatistics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "check/CallKey.h"
#include "check/Callsign.h"
#include "check/FieldReading.h"
#include "edi/Ascii.h"
#include "edi/Parallel.h"
#include "edi/U64HashMap.h"

namespace torvix {
namespace {

constexpr std::int64_t kUnix2000 = 946684800; // 2000-01-01 00:00 UTC in Unix seconds
constexpr std::uint8_t kModeEmpty = 10;
constexpr std::uint8_t kModeOther = 11;
constexpr std::size_t kSquareSlots = 18 * 18 * 100;

// A counted QSO, kept small: a log may hold a million of them.
struct Counted {
    std::int64_t t = 0;
    double km = 0;
    std::uint64_t locatorKey = 0; // the six letters and digits, upper case, packed
    std::uint32_t index = 0;      // in the layout's QSO lines
    std::uint32_t country = 0;    // its index in the table plus one, 0 for none
    std::uint8_t mode = kModeEmpty;
};

struct StretchOut {
    std::vector<Counted> counted;
    std::int64_t duplicates = 0, invalid = 0;
};

std::uint64_t LocatorKey(std::string_view locator) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(ToUpperAscii(locator[i])))
               << (8 * i);
    }
    return key;
}

std::size_t SquareSlot(std::uint64_t locatorKey) {
    const auto byte = [locatorKey](int i) {
        return static_cast<int>((locatorKey >> (8 * i)) & 0xFF);
    };
    return static_cast<std::size_t>(((byte(0) - 'A') * 18 + (byte(1) - 'A')) * 10 +
                                    (byte(2) - '0')) *
               10 +
           static_cast<std::size_t>(byte(3) - '0');
}

std::string SquareName(std::size_t slot) {
    std::string name(4, ' ');
    name[3] = static_cast<char>('0' + slot % 10);
    name[2] = static_cast<char>('0' + slot / 10 % 10);
    name[1] = static_cast<char>('A' + slot / 100 % 18);
    name[0] = static_cast<char>('A' + slot / 1800);
    return name;
}

std::uint8_t ModeOf(std::string_view field) {
    if (field.empty()) {
        return kModeEmpty;
    }
    return field.size() == 1 && IsDigit(field[0]) ? static_cast<std::uint8_t>(field[0] - '0')
                                                  : kModeOther;
}

std::int64_t FloorTo(std::int64_t t, std::int64_t width) {
    const std::int64_t r = t % width;
    return r < 0 ? t - r - width : t - r;
}

// Reads one stretch of the QSO lines.
class StretchReader {
public:
    StretchReader(const CheckedLog& log, const CountryTable* countries, int century,
                  StretchOut& out)
        : log_(log), countries_(countries), century_(century), out_(out) {}

    void Read(std::size_t index);

private:
    std::optional<std::int64_t> Time(std::string_view date, std::string_view time);
    std::uint32_t CountryOf(std::string_view call);

    const CheckedLog& log_;
    const CountryTable* countries_;
    int century_;
    StretchOut& out_;
    std::string_view lastDate_;
    std::optional<std::int64_t> lastDays_;
    U64HashMap<std::uint32_t> calls_; // call key -> country plus one, plus one (0: not known)
};

std::optional<std::int64_t> StretchReader::Time(std::string_view date, std::string_view time) {
    // Lines of one day follow one another: their date is read once.
    if (date != lastDate_ || lastDate_.empty()) {
        lastDate_ = date;
        lastDays_.reset();
        if (const auto t = QsoUnixTime(date, "0000", century_)) {
            lastDays_ = (*t - kUnix2000) / 86400;
        }
    }
    const auto minutes = MinutesOfDay(time);
    if (!lastDays_ || !minutes) {
        return std::nullopt;
    }
    return kUnix2000 + (*lastDays_ * 1440 + *minutes) * 60;
}

std::uint32_t StretchReader::CountryOf(std::string_view call) {
    if (countries_ == nullptr || call.empty()) {
        return 0;
    }
    std::array<char, 32> upper{};
    const std::size_t size = std::min(call.size(), upper.size());
    for (std::size_t i = 0; i < size; ++i) {
        upper[i] = ToUpperAscii(call[i]);
    }
    auto [known, isNew] = calls_.Insert(TextKey({upper.data(), size}));
    if (isNew) {
        const auto found = countries_->Find(ReadCall(call));
        *known = found ? *found + 2 : 1;
    }
    return *known - 1;
}

void StretchReader::Read(std::size_t index) {
    const CheckedQso& qso = log_.qsoList[index];
    if (qso.duplicate) {
        ++out_.duplicates;
        return;
    }
    if (!qso.valid6 || qso.km < 0) {
        ++out_.invalid;
        return;
    }
    const TrimmedQso q = TrimQsoLine(log_.layout.QsoText(log_.layout.qsos[index]));
    const std::string_view call = q.Field(3);
    const auto t = Time(q.Field(1), q.Field(2));
    if (!t || call.empty() || IsErrorCall(call)) {
        ++out_.invalid;
        return;
    }
    Counted c;
    c.t = *t;
    c.km = qso.km;
    c.locatorKey = LocatorKey(q.Field(10));
    c.index = static_cast<std::uint32_t>(index);
    c.country = CountryOf(call);
    c.mode = ModeOf(q.Field(4));
    out_.counted.push_back(c);
}

// Adds a QSO to the slots of `width` seconds, opening its slot (and, when `dense`, the empty ones
// before it) as needed.
ActivitySlot& SlotFor(std::vector<ActivitySlot>& slots, std::int64_t t, std::int64_t width,
                      bool dense) {
    const std::int64_t start = FloorTo(t, width);
    if (slots.empty() || slots.back().t != start) {
        if (dense && !slots.empty()) {
            const ActivitySlot before = slots.back();
            for (std::int64_t s = before.t + width; s < start; s += width) {
                slots.push_back(ActivitySlot{s, 0, 0, before.score, before.squares});
            }
        }
        const std::int64_t score = slots.empty() ? 0 : slots.back().score;
        const std::int64_t squares = slots.empty() ? 0 : slots.back().squares;
        slots.push_back(ActivitySlot{start, 0, 0, score, squares});
    }
    return slots.back();
}

} // namespace

std::optional<std::int64_t> QsoUnixTime(std::string_view date, std::string_view time, int century) {
    std::optional<std::int32_t> day;
    if (date.size() == 6) {
        if (const auto yymmdd = Digits(date)) {
            day = CalendarDay(std::to_string(century * 1000000 + *yymmdd));
        }
    } else if (date.size() == 8) {
        day = CalendarDay(date);
    }
    const auto minutes = MinutesOfDay(time);
    if (!day || !minutes) {
        return std::nullopt;
    }
    return kUnix2000 + (DaysFrom2000(*day) * 1440 + *minutes) * 60;
}

int LogCentury(const CheckedLog& log) {
    const auto first = CalendarDay(FirstClaimPart(log.HeaderValue("TDate")));
    return first ? *first / 1000000 : 20;
}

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

LogStatistics ComputeLogStatistics(const CheckedLog& log, const CheckReferences* refs) {
    LogStatistics s;
    const CountryTable* countries =
        refs != nullptr && !refs->countries.empty() ? &refs->countries : nullptr;
    s.countriesKnown = countries != nullptr;
    for (std::size_t k = 0; k < s.rose.size(); ++k) {
        s.rose[k].sector = static_cast<int>(k);
        s.rose[k].fromDeg = std::fmod(348.75 + 22.5 * static_cast<double>(k), 360.0);
        s.rose[k].toDeg = 11.25 + 22.5 * static_cast<double>(k);
    }
    const std::size_t lines = std::min(log.qsoList.size(), log.layout.qsos.size());
    const int century = LogCentury(log);

    // The lines, in stretches, joined in file order.
    const std::size_t stretchCount = StretchCount(lines, std::size_t{1} << 15);
    std::vector<StretchOut> stretches(stretchCount);
    ForEachStretch(lines, stretchCount, [&](std::size_t i, std::size_t from, std::size_t to) {
        StretchOut& out = stretches[i];
        out.counted.reserve(to - from);
        StretchReader reader(log, countries, century, out);
        for (std::size_t k = from; k < to; ++k) {
            reader.Read(k);
        }
    });
    std::vector<Counted> qsos;
    if (stretches.size() == 1) {
        qsos = std::move(stretches[0].counted);
    }
    for (StretchOut& out : stretches) {
        if (stretches.size() > 1) {
            qsos.insert(qsos.end(), out.counted.begin(), out.counted.end());
        }
        s.duplicates += out.duplicates;
        s.invalid += out.invalid;
        out.counted = {};
    }
    s.counted = static_cast<std::int64_t>(qsos.size());
    if (qsos.empty()) {
        return s;
    }
    const auto byTime = [](const Counted& a, const Counted& b) { return a.t < b.t; };
    if (!std::is_sorted(qsos.begin(), qsos.end(), byTime)) {
        std::stable_sort(qsos.begin(), qsos.end(), byTime); // equal times stay in file order
    }

    // Each distinct locator's bearing, worked out once; the squares' locators counted as met.
    U64HashMap<std::uint32_t> locators; // key -> index in bearings plus one
    std::vector<double> bearings;
    std::vector<std::int64_t> squareQsos(kSquareSlots), squareLocators(kSquareSlots);
    const LatLon station = log.station.value_or(LatLon{0, 0});
    const auto bearingOf = [&](const Counted& c) {
        auto [slot, isNew] = locators.Insert(c.locatorKey);
        if (isNew) {
            std::array<char, 6> text{};
            for (std::size_t i = 0; i < 6; ++i) {
                text[i] = static_cast<char>((c.locatorKey >> (8 * i)) & 0xFF);
            }
            bearings.push_back(InitialBearing(station, *LocatorCentre({text.data(), text.size()})));
            *slot = static_cast<std::uint32_t>(bearings.size());
            ++squareLocators[SquareSlot(c.locatorKey)];
        }
        return bearings[*slot - 1];
    };
    const auto shown = [&log](const Counted& c, double bearing) {
        const QsoLineSpan& span = log.layout.qsos[c.index];
        const TrimmedQso q = TrimQsoLine(log.layout.QsoText(span));
        return StatisticsQso{q.Field(3), q.Field(10), q.Field(4), c.km, bearing, c.t, span.line};
    };

    // One pass in time order: slots, breaks, squares, rose, countries, modes.
    s.first = qsos.front().t;
    s.last = qsos.back().t;
    const bool dense = *s.last - *s.first <= kEverySlotDays * 86400;
    std::vector<std::int64_t> countryQsos(countries != nullptr ? countries->size() : 0);
    std::array<std::int64_t, 12> modeQsos{};
    std::map<std::string_view, std::int64_t> otherModes;
    std::array<std::optional<std::size_t>, 16> sectorBest; // index in qsos
    std::int64_t squaresSoFar = 0, breakMinutes = 0;
    for (std::size_t k = 0; k < qsos.size(); ++k) {
        const Counted& c = qsos[k];
        const std::int64_t points = QsoPoints(c.km);
        s.points += points;
        if (k > 0) {
            const std::int64_t gap = (c.t - qsos[k - 1].t) / 60;
            if (gap >= kBreakMinutes) {
                s.breaks.push_back(OperatingBreak{qsos[k - 1].t, c.t, gap});
                breakMinutes += gap;
            }
        }
        const std::size_t square = SquareSlot(c.locatorKey);
        if (squareQsos[square]++ == 0) {
            ++squaresSoFar;
        }
        const double bearing = bearingOf(c);
        ActivitySlot& hour = SlotFor(s.hours, c.t, 3600, dense);
        ++hour.qsos;
        hour.points += points;
        hour.score += points;
        hour.squares = squaresSoFar;
        ActivitySlot& tenth = SlotFor(s.tenMinutes, c.t, 600, dense);
        ++tenth.qsos;
        tenth.points += points;

        const int sector = RoseSectorOf(bearing);
        RoseSector& rose = s.rose[static_cast<std::size_t>(sector)];
        ++rose.qsos;
        rose.points += points;
        auto& best = sectorBest[static_cast<std::size_t>(sector)];
        if (!best || c.km > qsos[*best].km ||
            (c.km == qsos[*best].km && c.index < qsos[*best].index)) {
            best = k;
        }
        if (c.country != 0) {
            ++countryQsos[c.country - 1];
        }
        ++modeQsos[c.mode];
        if (c.mode == kModeOther) {
            const TrimmedQso q = TrimQsoLine(log.layout.QsoText(log.layout.qsos[c.index]));
            ++otherModes[q.Field(4)];
        }
    }
    s.operatingMinutes = (*s.last - *s.first) / 60 - breakMinutes;
    for (std::size_t k = 0; k < s.rose.size(); ++k) {
        if (sectorBest[k]) {
            const Counted& c = qsos[*sectorBest[k]];
            s.rose[k].best = shown(c, bearingOf(c));
        }
    }

    // The best sixty minutes: a window opening at each QSO's minute.
    {
        std::size_t end = 0;
        std::int64_t windowPoints = 0;
        for (std::size_t k = 0; k < qsos.size(); ++k) {
            if (k > 0) {
                windowPoints -= QsoPoints(qsos[k - 1].km);
            }
            while (end < qsos.size() && qsos[end].t < qsos[k].t + 3600) {
                windowPoints += QsoPoints(qsos[end].km);
                ++end;
            }
            if (k > 0 && qsos[k].t == qsos[k - 1].t) {
                continue; // the window of the minute's first QSO holds this one's
            }
            const auto count = static_cast<std::int64_t>(end - k);
            if (!s.best60 || count > s.best60->qsos ||
                (count == s.best60->qsos && windowPoints > s.best60->points)) {
                s.best60 = BestHour{qsos[k].t, count, windowPoints};
            }
        }
    }

    // Distances.
    {
        std::vector<double> km(qsos.size());
        double sum = 0;
        for (std::size_t k = 0; k < qsos.size(); ++k) {
            km[k] = qsos[k].km;
            sum += km[k];
        }
        s.meanKm = sum / static_cast<double>(km.size());
        const std::size_t middle = km.size() / 2;
        std::nth_element(km.begin(), km.begin() + static_cast<std::ptrdiff_t>(middle), km.end());
        double median = km[middle];
        if (km.size() % 2 == 0) {
            median = (median + *std::max_element(
                                   km.begin(), km.begin() + static_cast<std::ptrdiff_t>(middle))) /
                     2;
        }
        s.medianKm = median;
        std::int64_t farthestBand = 0;
        for (const double d : km) {
            farthestBand = std::max(farthestBand, DistanceBandOf(d));
        }
        s.histogram.resize(static_cast<std::size_t>(farthestBand + 1));
        for (std::size_t b = 0; b < s.histogram.size(); ++b) {
            s.histogram[b].fromKm = static_cast<std::int64_t>(b) * 100;
        }
        for (const double d : km) {
            ++s.histogram[static_cast<std::size_t>(DistanceBandOf(d))].qsos;
        }

        std::vector<std::uint32_t> order(qsos.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            order[k] = static_cast<std::uint32_t>(k);
        }
        const std::size_t top = std::min(kBestDxCount, order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top),
                          order.end(), [&qsos](std::uint32_t a, std::uint32_t b) {
                              return qsos[a].km != qsos[b].km ? qsos[a].km > qsos[b].km
                                                              : qsos[a].index < qsos[b].index;
                          });
        for (std::size_t k = 0; k < top; ++k) {
            const Counted& c = qsos[order[k]];
            s.bestDx.push_back(shown(c, bearingOf(c)));
        }
    }

    for (std::size_t slot = 0; slot < kSquareSlots; ++slot) {
        if (squareQsos[slot] != 0) {
            s.squares.push_back(
                SquareCount{SquareName(slot), squareQsos[slot], squareLocators[slot]});
        }
    }
    if (countries != nullptr) {
        for (std::size_t k = 0; k < countryQsos.size(); ++k) {
            if (countryQsos[k] != 0) {
                const Country& country = countries->At(static_cast<std::uint32_t>(k));
                s.countries.push_back(CountryCount{country.name, country.prefix, countryQsos[k]});
            }
        }
        std::sort(s.countries.begin(), s.countries.end(),
                  [](const CountryCount& a, const CountryCount& b) {
                      return a.qsos != b.qsos ? a.qsos > b.qsos : a.name < b.name;
                  });
    }
    for (int code = 0; code <= 9; ++code) {
        if (modeQsos[static_cast<std::size_t>(code)] != 0) {
            s.modes.push_back(ModeCount{code, {}, modeQsos[static_cast<std::size_t>(code)]});
        }
    }
    if (modeQsos[kModeEmpty] != 0) {
        s.modes.push_back(ModeCount{std::nullopt, {}, modeQsos[kModeEmpty]});
    }
    for (const auto& [written, count] : otherModes) {
        s.modes.push_back(ModeCount{std::nullopt, written, count});
    }
    return s;
}

} // namespace torvix

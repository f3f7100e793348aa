#include "load/ClaimCheck.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "edi/Fields.h"
#include "load/DisplayText.h"
#include "load/Json.h"
#include "stats/Maidenhead.h"

namespace torvix {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A whole decimal number with nothing around it but blanks.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    // The usual QSO points: digits alone, too few to overflow.
    if (!text.empty() && text.size() <= 18) {
        std::int64_t value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        if (i == text.size()) {
            return value;
        }
    }
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool SameText(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

ClaimedFigure Figure(std::string_view claimed, std::optional<std::int64_t> computed) {
    const auto number = WholeNumber(claimed);
    return ClaimedFigure{DisplayText(claimed), computed, !computed || number != computed};
}

// The square of a valid locator as one of the grid's 18 x 18 x 10 x 10 squares.
std::size_t SquareIndex(std::string_view locator) {
    const auto letter = [](char c) { return static_cast<std::size_t>((c | 0x20) - 'a'); };
    const auto digit = [](char c) { return static_cast<std::size_t>(c - '0'); };
    return ((letter(locator[0]) * 18 + letter(locator[1])) * 10 + digit(locator[2])) * 10 +
           digit(locator[3]);
}

void AppendFigure(std::string& out, const char* name, const ClaimedFigure& figure) {
    out.append(",\"").append(name).append("\":{\"claimed\":");
    AppendJsonString(out, figure.claimed);
    out.append(",\"computed\":");
    AppendJsonInteger(out, figure.computed);
    out.append(figure.differs ? ",\"differs\":true}" : ",\"differs\":false}");
}

// What the check needs of each distinct six-byte locator, worked out once: whether it is valid
// and its distance from the station. A log repeats its locators many times over. The locators'
// bytes key an open-addressing table that doubles when three quarters full, so that most lookups
// touch memory once.
class LocatorCache {
public:
    struct Facts {
        bool valid = false;
        double km = 0;
    };

    explicit LocatorCache(LatLon station) : station_(station), slots_(1024) {}

    // For six-byte texts only.
    Facts Of(std::string_view locator) {
        std::uint64_t key = 0;
        std::memcpy(&key, locator.data(), 6);
        key |= kUsed;
        if (4 * (used_ + 1) > 3 * slots_.size()) {
            Grow();
        }
        Entry& entry = Find(slots_, key);
        if (entry.key == 0) {
            const std::optional<LatLon> where = LocatorCentre(locator);
            entry.key = key | (where ? kValid : 0);
            entry.km = where ? DistanceKm(station_, *where) : 0.0;
            ++used_;
        }
        return Facts{(entry.key & kValid) != 0, entry.km};
    }

private:
    static constexpr std::uint64_t kUsed = 1ULL << 63; // 0 marks a free slot
    static constexpr std::uint64_t kValid = 1ULL << 62;

    struct Entry {
        std::uint64_t key = 0; // the six bytes, kUsed, and kValid for a valid locator
        double km = 0;
    };

    // The entry of `key` (without kValid), or the free slot where it goes.
    static Entry& Find(std::vector<Entry>& slots, std::uint64_t key) {
        const std::size_t mask = slots.size() - 1;
        std::uint64_t h = key;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        for (auto i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            if (slots[i].key == 0 || (slots[i].key & ~kValid) == key) {
                return slots[i];
            }
        }
    }

    void Grow() {
        std::vector<Entry> bigger(slots_.size() * 2);
        for (const Entry& entry : slots_) {
            if (entry.key != 0) {
                Find(bigger, entry.key & ~kValid) = entry;
            }
        }
        slots_.swap(bigger);
    }

    LatLon station_;
    std::vector<Entry> slots_;
    std::size_t used_ = 0;
};

} // namespace

bool IsDuplicateFlag(std::string_view flag) {
    return SameText(flag, "D");
}

std::size_t LoadedQsoLines(const ProgramData& data) {
    const QsoTable& table = data.qsos;
    if (!data.qsosShown || table.DeclaredCount() <= 0) {
        return 0;
    }
    return std::min<std::size_t>(static_cast<std::size_t>(table.DeclaredCount()),
                                 table.StoredCount());
}

namespace {

// What one stretch of the QSO lines gives; stretches are checked side by side and then joined.
struct Stretch {
    std::int64_t counted = 0;
    std::int64_t points = 0;
    std::vector<bool> worked = std::vector<bool>(18 * 18 * 10 * 10);
    std::optional<std::size_t> farthest; // index of the farthest QSO, the first of equals
    double farthestKm = 0;
    std::vector<CheckedLine> lines;
};

void CheckStretch(const QsoTable& table, std::size_t from, std::size_t to,
                  const std::optional<LatLon>& station, Stretch& out) {
    LocatorCache locators(station.value_or(LatLon{0, 0}));
    QsoTable::RecordCursor records = table.Records(from);
    for (std::size_t k = from; k < to; ++k) {
        const QsoRecord r = records.Next();
        if (IsDuplicateFlag(r.duplicate)) {
            continue;
        }
        ++out.counted;
        CheckedLine line{
            table.FirstQsoLineNumber() + k, r.call, r.locator, r.points, {}, false, false};
        const LocatorCache::Facts facts =
            r.locator.size() == 6 ? locators.Of(r.locator) : LocatorCache::Facts{};
        if (!facts.valid) {
            line.badLocator = true;
        } else {
            out.worked[SquareIndex(r.locator)] = true;
            if (station) {
                const std::int64_t p = QsoPoints(facts.km);
                out.points += p;
                line.computedPoints = p;
                line.badPoints = WholeNumber(r.points) != p;
                if (!out.farthest || facts.km > out.farthestKm) {
                    out.farthest = k;
                    out.farthestKm = facts.km;
                }
            }
        }
        if (line.badLocator || line.badPoints) {
            out.lines.push_back(line);
        }
    }
}

// Large logs are checked in stretches on several threads; a log of a real contest in one.
std::size_t StretchCount(std::size_t lines) {
    constexpr std::size_t kLinesPerThread = 1U << 17;
    const std::size_t threads = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(lines / kLinesPerThread, 1, std::min<std::size_t>(threads, 8));
}

} // namespace

ClaimCheck CheckClaims(const ProgramData& data) {
    ClaimCheck check;
    check.station = DisplayText(data.header.ownLocator.view());
    const std::optional<LatLon> station = LocatorCentre(data.header.ownLocator.view());
    check.stationValid = station.has_value();

    const QsoTable& table = data.qsos;
    const std::size_t lines = LoadedQsoLines(data);
    std::vector<Stretch> stretches(StretchCount(lines));
    const auto bound = [&](std::size_t i) { return lines * i / stretches.size(); };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < stretches.size(); ++i) {
            helpers.emplace_back(
                [&, i] { CheckStretch(table, bound(i), bound(i + 1), station, stretches[i]); });
        }
        CheckStretch(table, bound(0), bound(1), station, stretches[0]);
    }

    std::int64_t counted = 0;
    std::int64_t points = 0;
    std::vector<bool> worked(18 * 18 * 10 * 10);
    std::optional<std::size_t> farthest;
    double farthestKm = 0;
    for (Stretch& part : stretches) {
        counted += part.counted;
        points += part.points;
        for (std::size_t square = 0; square < worked.size(); ++square) {
            worked[square] = worked[square] || part.worked[square];
        }
        if (part.farthest && (!farthest || part.farthestKm > farthestKm)) {
            farthest = part.farthest;
            farthestKm = part.farthestKm;
        }
        check.lines.insert(check.lines.end(), part.lines.begin(), part.lines.end());
    }
    const auto squares = static_cast<std::int64_t>(std::count(worked.begin(), worked.end(), true));
    if (farthest) {
        const QsoRecord r = table.Record(*farthest);
        check.farthest =
            DxQso{DisplayText(r.call), DisplayText(r.locator), farthestKm, QsoPoints(farthestKm)};
    }

    check.qsos = Figure(data.header.validQsos.view(), counted);
    check.squares = Figure(data.header.locatorsClaimed.view(), squares);
    const std::string_view claimedPoints = data.claims.qsoPoints;
    check.points =
        Figure(claimedPoints.find(';') == std::string_view::npos ? claimedPoints
                                                                 : TakeField(claimedPoints),
               station ? std::optional<std::int64_t>(points) : std::nullopt);

    // CODXC is CALL;LOCATOR;DISTANCE. The distance is taken as written, whole kilometres or the
    // QSO's points: loggers write either.
    std::string_view dx = data.claims.bestDx;
    const std::string_view dxCall = dx.substr(0, dx.find(';'));
    dx = dx.find(';') == std::string_view::npos ? std::string_view{} : dx.substr(dx.find(';') + 1);
    const std::string_view dxLocator = dx.substr(0, dx.find(';'));
    dx = dx.find(';') == std::string_view::npos ? std::string_view{} : dx.substr(dx.find(';') + 1);
    check.claimedDxCall = DisplayText(TrimBlanks(dxCall));
    check.claimedDxLocator = DisplayText(TrimBlanks(dxLocator));
    check.claimedDxKm = DisplayText(TrimBlanks(dx));
    if (check.farthest) {
        const auto km = WholeNumber(dx);
        const auto wholeKm = static_cast<std::int64_t>(check.farthest->km);
        check.dxDiffers = !SameText(dxCall, check.farthest->call) ||
                          !SameText(dxLocator, check.farthest->locator) ||
                          (km != wholeKm && km != check.farthest->points);
    } else {
        check.dxDiffers = !TrimBlanks(data.claims.bestDx).empty();
    }
    return check;
}

void AppendClaimCheckJson(std::string& out, const ClaimCheck& check) {
    out.append("{\"station\":");
    AppendJsonString(out, check.station);
    out.append(check.stationValid ? ",\"stationValid\":true" : ",\"stationValid\":false");
    AppendFigure(out, "qsos", check.qsos);
    AppendFigure(out, "squares", check.squares);
    AppendFigure(out, "points", check.points);
    out.append(",\"bestDx\":{\"claimed\":{\"call\":");
    AppendJsonString(out, check.claimedDxCall);
    out.append(",\"locator\":");
    AppendJsonString(out, check.claimedDxLocator);
    out.append(",\"km\":");
    AppendJsonString(out, check.claimedDxKm);
    out.append("},\"computed\":");
    if (check.farthest) {
        out.append("{\"call\":");
        AppendJsonString(out, check.farthest->call);
        out.append(",\"locator\":");
        AppendJsonString(out, check.farthest->locator);
        out.append(",\"km\":");
        AppendJsonNumber(out, check.farthest->km);
        out.append(",\"points\":");
        AppendJsonInteger(out, check.farthest->points);
        out.push_back('}');
    } else {
        out.append("null");
    }
    out.append(check.dxDiffers ? ",\"differs\":true}" : ",\"differs\":false}");
    out.append(",\"lines\":[");
    for (std::size_t i = 0; i < check.lines.size(); ++i) {
        const CheckedLine& l = check.lines[i];
        out.append(i > 0 ? ",{\"line\":" : "{\"line\":");
        out.append(std::to_string(l.line));
        out.append(",\"call\":");
        AppendJsonString(out, DisplayText(l.call));
        out.append(",\"locator\":");
        AppendJsonString(out, DisplayText(l.locator));
        out.append(",\"problems\":[");
        out.append(l.badLocator ? "\"locator\"" : "");
        out.append(l.badLocator && l.badPoints ? "," : "");
        out.append(l.badPoints ? "\"points\"" : "");
        out.append("],\"claimedPoints\":");
        AppendJsonString(out, DisplayText(l.claimedPoints));
        out.append(",\"computedPoints\":");
        AppendJsonInteger(out, l.computedPoints);
        out.push_back('}');
    }
    out.append("]}");
}

} // namespace torvix

#include "load/ClaimCheck.h"

#include <algorithm>
#include <charconv>

#include "util/Ascii.h"
#include "edi/Fields.h"
#include "util/Parallel.h"
#include "util/DisplayText.h"
#include "geo/LocatorCache.h"

namespace torvix {
namespace {

// A whole decimal number with nothing around it but blanks.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    // The usual QSO points: digits alone, too few to overflow.
    if (!text.empty() && text.size() <= 18) {
        std::int64_t value = 0;
        std::size_t i = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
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

ClaimedFigure Figure(std::string_view claimed, std::optional<std::int64_t> computed,
                     CodePage page) {
    const auto number = WholeNumber(claimed);
    return ClaimedFigure{DisplayText(claimed, page), computed, !computed || number != computed};
}

// Every claim is read the same way: the text before its first ';', or all of it without one.
std::string_view FirstClaimField(std::string_view claim) {
    return claim.find(';') == std::string_view::npos ? claim : TakeField(claim);
}

// The grid's 18 x 18 fields of 10 x 10 squares.
constexpr std::size_t kSquareCount = 18 * 18 * 10 * 10;

// The square of a valid locator, as an index into the grid's squares.
std::size_t SquareIndex(std::string_view locator) {
    const auto letter = [](char c) { return static_cast<std::size_t>(ToLowerAscii(c) - 'a'); };
    const auto digit = [](char c) { return static_cast<std::size_t>(c - '0'); };
    return ((letter(locator[0]) * 18 + letter(locator[1])) * 10 + digit(locator[2])) * 10 +
           digit(locator[3]);
}

// What one stretch of the QSO lines gives; stretches are checked side by side and then joined.
struct Stretch {
    std::int64_t counted = 0;
    std::int64_t points = 0;
    std::vector<bool> worked = std::vector<bool>(kSquareCount);
    std::optional<std::size_t> farthest; // index of the farthest QSO, the first of equals
    double farthestKm = 0;
    std::vector<CheckedLine> lines;
};

// Works on a stretch of its own, written to `out` only at the end: stretches that sit side by
// side in memory would otherwise share cache lines between threads on every line.
void CheckStretch(const QsoTable& table, std::size_t from, std::size_t to,
                  const std::optional<LatLon>& station, QsoScore* scores, Stretch& out) {
    Stretch part;
    // Room for every line at once: untouched, it costs no memory, and a log whose lines are all
    // to look at never copies them while they come.
    part.lines.reserve(to - from);
    LocatorCache locators(station.value_or(LatLon{0, 0}));
    for (std::size_t k = from; k < to; ++k) {
        const QsoRecord r = table.Record(k);
        const bool duplicate = IsDuplicateFlag(r.duplicate());
        if (duplicate && scores == nullptr) {
            continue;
        }
        const LocatorCache::Facts facts = locators.Of(r.locator());
        if (scores != nullptr) {
            QsoScore& score = scores[k];
            score.where = facts.valid ? LocatorCentre(r.locator()) : std::nullopt;
            score.duplicate = duplicate;
            if (facts.valid && station) {
                score.km = facts.km;
                score.points = QsoPoints(facts.km);
            }
            if (duplicate) {
                continue;
            }
        }
        ++part.counted;
        CheckedLine line{static_cast<std::uint32_t>(k), false, false, {}};
        if (!facts.valid) {
            line.badLocator = true;
        } else {
            part.worked[SquareIndex(r.locator())] = true;
            if (station) {
                const std::int64_t p = QsoPoints(facts.km);
                part.points += p;
                line.computedPoints = p;
                line.badPoints = WholeNumber(r.points()) != p;
                if (!part.farthest || facts.km > part.farthestKm) {
                    part.farthest = k;
                    part.farthestKm = facts.km;
                }
            }
        }
        if (line.badLocator || line.badPoints) {
            part.lines.push_back(line);
        }
    }
    out = std::move(part);
}

// CODXC is CALL;LOCATOR;DISTANCE. The distance is taken as written, whole kilometres or the QSO's
// points: loggers write either.
void CheckBestDx(std::string_view codxc, ClaimCheck& check) {
    std::string_view dx = codxc;
    const std::string_view dxCall = dx.substr(0, dx.find(';'));
    dx = dx.find(';') == std::string_view::npos ? std::string_view{} : DropField(dx);
    const std::string_view dxLocator = dx.substr(0, dx.find(';'));
    const std::string_view dxKm =
        dx.find(';') == std::string_view::npos ? std::string_view{} : DropField(dx);
    check.claimedDxCall = DisplayText(TrimBlanks(dxCall), check.codePage);
    check.claimedDxLocator = DisplayText(TrimBlanks(dxLocator), check.codePage);
    check.claimedDxKm = DisplayText(TrimBlanks(dxKm), check.codePage);
    if (check.farthest) {
        const auto km = WholeNumber(dxKm);
        const auto wholeKm = static_cast<std::int64_t>(check.farthest->km);
        check.dxDiffers = !SameWord(dxCall, check.farthest->call) ||
                          !SameWord(dxLocator, check.farthest->locator) ||
                          (km != wholeKm && km != check.farthest->points);
    } else {
        check.dxDiffers = !TrimBlanks(codxc).empty();
    }
}

} // namespace

bool IsDuplicateFlag(std::string_view flag) {
    return SameWord(flag, "D");
}

std::size_t LoadedQsoLines(const ProgramData& data) {
    const QsoTable& table = data.qsos;
    if (!data.lastLoad || !data.lastLoad->tableIsItsOwn || table.DeclaredCount() <= 0) {
        return 0;
    }
    return std::min<std::size_t>(static_cast<std::size_t>(table.DeclaredCount()),
                                 table.StoredCount());
}

ClaimCheck CheckClaims(const ProgramData& data, CheckDetail detail) {
    ClaimCheck check;
    check.table = &data.qsos;
    check.codePage = data.lastLoad ? data.lastLoad->codePage.page : CodePage::Utf8;
    const CodePage page = check.codePage;
    check.station = DisplayText(data.header.ownLocator.view(), page);
    const std::optional<LatLon> station = LocatorCentre(data.header.ownLocator.view());
    check.stationValid = station.has_value();
    check.stationCentre = station;

    const QsoTable& table = data.qsos;
    const std::size_t lines = LoadedQsoLines(data);
    if (detail == CheckDetail::EveryQso) {
        check.scores.resize(lines);
    }
    // The lines are checked in waves, each shared out among threads and joined in order, so that
    // the lines to look at are never held twice over more than a wave's worth.
    constexpr std::size_t kWave = std::size_t{1} << 18;
    std::int64_t counted = 0;
    std::int64_t points = 0;
    std::vector<bool> worked(kSquareCount);
    double farthestKm = 0;
    check.lines.reserve(lines); // untouched, the room costs no memory
    for (std::size_t wave = 0; wave < lines; wave += kWave) {
        const std::size_t waveLines = std::min(kWave, lines - wave);
        std::vector<Stretch> stretches(StretchCount(waveLines, std::size_t{1} << 14));
        ForEachStretch(
            waveLines, stretches.size(), [&](std::size_t i, std::size_t from, std::size_t to) {
                CheckStretch(table, wave + from, wave + to, station,
                             check.scores.empty() ? nullptr : check.scores.data(), stretches[i]);
            });
        for (Stretch& part : stretches) {
            counted += part.counted;
            points += part.points;
            for (std::size_t square = 0; square < worked.size(); ++square) {
                worked[square] = worked[square] || part.worked[square];
            }
            if (part.farthest && (!check.farthestIndex || part.farthestKm > farthestKm)) {
                check.farthestIndex = part.farthest;
                farthestKm = part.farthestKm;
            }
            check.lines.insert(check.lines.end(), part.lines.begin(), part.lines.end());
        }
    }
    const auto squares = static_cast<std::int64_t>(std::count(worked.begin(), worked.end(), true));
    if (check.farthestIndex) {
        const QsoRecord r = table.Record(*check.farthestIndex);
        check.farthest = DxQso{DisplayText(r.call(), page), DisplayText(r.locator(), page),
                               farthestKm, QsoPoints(farthestKm)};
    }

    check.qsos = Figure(FirstClaimField(data.claims.qsoCount), counted, page);
    check.squares = Figure(FirstClaimField(data.claims.squareCount), squares, page);
    check.points = Figure(FirstClaimField(data.claims.qsoPoints),
                          station ? std::optional<std::int64_t>(points) : std::nullopt, page);
    CheckBestDx(data.claims.bestDx, check);
    return check;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The rules file: UTF-8 text of `[section]` headers and `clé = valeur` lines with French keys,
// `#` comments, read into ContestRules; the first mistake stops the reading with its line.
#include "check/ContestRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "check/BandSection.h"
#include "edi/FileAccess.h"
#include "util/Ascii.h"
#include "util/Portable.h"

namespace torvix {

// Compares the text exactly, so the caller must pass the format's own name of the band, the one
// Reader::Header stores from ReadBand, and not an alias such as "2m". Null means that the contest
// has no such band. The pointer leads into the bands vector and lasts only as long as that vector
// is unchanged.
const BandRule* ContestRules::Band(std::string_view band) const {
    for (const BandRule& rule : bands) {
        if (rule.band == band) {
            return &rule;
        }
    }
    return nullptr;
}

namespace {

// Declared ahead because NameKey needs it here, while its definition stands further down with the
// other helpers of the reader.
std::string Folded(std::string_view s);

// A contest name as compared with a pattern: folded, without its blanks, '-', '_' or '.'.
std::string NameKey(std::string_view s) {
    std::string out;
    for (const char c : Folded(s)) {
        // Folded has already turned blanks and '_' into '-', so dropping '-' and '.' removes the
        // four separators at once: "Trophée_du Nord." becomes "trophee-du-nord." and then
        // "tropheedunord". The signs '*' and '?' pass through unchanged, which lets patterns take
        // the same path as names.
        if (c != '-' && c != '.') {
            out.push_back(c);
        }
    }
    return out;
}

// A pattern of '*' (any text) and '?' (one character) against a whole text.
bool Matches(std::string_view pattern, std::string_view text) {
    // star is the place of the last '*' met and resume the first character of the text that it
    // does not yet cover. On a mismatch the '*' takes one character more and the rest of the
    // pattern is tried again. With "a*b" against "acbb", the 'b' at index 2 matches first, the
    // pattern ends too early, and the retry from index 3 succeeds.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            // Going back to the last '*' is enough: an earlier one has already found the text
            // between the two at its first possible place, and moving it further could not help
            // what follows.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern must be able to match nothing, which a
    // '*' can do and a '?' cannot.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

// Looks for the nearest given ring at or beyond the one asked for, so the order of the rules does
// not matter for this part. Past the last ring, a step per ring takes precedence over the flat
// value: with a last ring 3 worth 10 points and 2 points per ring beyond, ring 5 gives 10 + (5 -
// 3) * 2 = 14.
std::int64_t ContestRules::PointsOfRing(std::int32_t ring) const {
    const RingRule* best = nullptr;
    for (const RingRule& rule : rings) {
        if (rule.ring >= ring && (best == nullptr || rule.ring < best->ring)) {
            best = &rule;
        }
    }
    if (best == nullptr && pointsPerRingBeyond != 0 && !rings.empty()) {
        // Here back() must be the farthest ring. Reader::Finish sorts the rings when the scoring
        // uses them; rules built in another way must keep that order.
        return rings.back().points + (ring - rings.back().ring) * pointsPerRingBeyond;
    }
    return best != nullptr ? best->points : pointsBeyondRings;
}

namespace {} // namespace

// Turns the first four characters of a locator into a column and a row from 0 to 179, ten squares
// to a field in both directions. For JN18, J is 9 and N is 13, which gives column 91 and row 138.
// Letters may be in either case, and whatever follows the fourth character is not looked at.
// Anything else gives no cell.
std::optional<std::array<int, 2>> SquareCell(std::string_view locator) {
    if (locator.size() < 4) {
        return std::nullopt;
    }
    const char lonField = ToUpperAscii(locator[0]);
    const char latField = ToUpperAscii(locator[1]);
    if (lonField < 'A' || lonField > 'R' || latField < 'A' || latField > 'R' ||
        !IsDigit(locator[2]) || !IsDigit(locator[3])) {
        return std::nullopt;
    }
    return std::array<int, 2>{(lonField - 'A') * 10 + (locator[2] - '0'),
                              (latField - 'A') * 10 + (locator[3] - '0')};
}

// Rings are squares around the home square, not circles: the ring number is the larger of the two
// offsets, so a diagonal neighbour is in ring 1 like a direct one. Home itself is ring 0. No ring
// is given when one of the locators cannot be read.
std::optional<std::int32_t> SquareRing(std::string_view home, std::string_view locator) {
    const auto a = SquareCell(home);
    const auto b = SquareCell(locator);
    if (!a || !b) {
        return std::nullopt;
    }
    int lon = std::abs((*a)[0] - (*b)[0]);
    // Columns go round the earth, so the shorter way is taken: between columns 179 and 0 the
    // difference is 179, but the distance is 180 - 179 = 1. Rows end at the poles and do not wrap.
    lon = std::min(lon, 180 - lon);
    const int lat = std::abs((*a)[1] - (*b)[1]);
    return std::max(lon, lat);
}

bool ContestRules::NamesContest(std::string_view tname) const {
    const std::string key = NameKey(tname);
    // A log whose contest name is empty, or made of separators alone, belongs to no contest.
    // Without this test a pattern "*" would claim it, since '*' also matches an empty text.
    if (key.empty()) {
        return false;
    }
    return std::any_of(contestNames.begin(), contestNames.end(),
                       [&](const std::string& pattern) { return Matches(NameKey(pattern), key); });
}

namespace {

// Day 0 of the day numbers used here. Stamps count minutes from 00:00 of this day, so a day number
// times 1440 is the stamp of its midnight.
constexpr std::chrono::sys_days kDay2000 =
    std::chrono::sys_days{std::chrono::year{2000} / std::chrono::January / 1};

} // namespace

// Gives the day number, from 1 January 2000, of a monthly contest day. Week 0 stands for the last
// such weekday of the month, and 1 to 4 count from its start, all of which exist in every month.
// For the 3rd Sunday of January 2000, Sundays fall on the 2nd, 9th and 16th, so the result is 15.
std::int64_t MonthlyOccurrence(const MonthlyDay& day, int year, int month) {
    using namespace std::chrono;
    const year_month ym{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)}};
    // The rules count weekdays from Monday as 0, hence the shift by one: Monday 0 becomes 1 and
    // Sunday 6 becomes (6 + 1) % 7 = 0.
    const weekday wd{static_cast<unsigned>((day.weekday + 1) % 7)}; // chrono's 0 is Sunday
    const sys_days first = day.week == 0 ? sys_days{ym / weekday_last{wd}}
                                         : sys_days{ym / wd[static_cast<unsigned>(day.week)]};
    return (first - kDay2000).count();
}

// Finds the contest day whose period on this band contains the stamp, by working out the day for
// the stamp's month and then for the month before. The result is the day from which the start is
// counted, not the day of the stamp, which can be later when the period runs past midnight. Rules
// that take their day from TDate have no monthly day, so there is nothing to find.
std::optional<std::int64_t> OccurrenceHolding(const ContestRules& rules, const BandRule& band,
                                              std::int64_t stamp) {
    using namespace std::chrono;
    if (!rules.monthlyDay) {
        return std::nullopt;
    }
    // Integer division rounds toward zero, which would put the last minutes of 1999 on day 0.
    // Taking 1439 off first rounds down: for stamp -1, (-1 - 1439) / 1440 = -1.
    const auto days = static_cast<int>(stamp >= 0 ? stamp / 1440 : (stamp - 1439) / 1440);
    const year_month_day date{kDay2000 + std::chrono::days{days}};
    // A period lasts a week at most: it starts in the stamp's month or the one before.
    for (const int back : {0, 1}) {
        // Subtracting a month from a year_month also steps the year back, so a stamp in early
        // January looks at December of the year before.
        const year_month ym = year_month{date.year(), date.month()} - months{back};
        const std::int64_t day =
            MonthlyOccurrence(*rules.monthlyDay, static_cast<int>(ym.year()),
                              static_cast<int>(static_cast<unsigned>(ym.month())));
        const std::int64_t start = day * 1440 + band.startMinute;
        // The start belongs to the period and the end does not; what the rules say of the last
        // minute has to be in the length that PeriodMinutes returns.
        if (stamp >= start && stamp < start + rules.PeriodMinutes(band)) {
            return day;
        }
    }
    return std::nullopt;
}

namespace {

// A key or a word of a value as compared: ASCII lower case, the French accented letters without
// their accents, blanks and '_' as '-'. "Pénalité absent" and "penalite-absent" are one key.
std::string Folded(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kAccents[] = {
        {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"É", 'e'}, {"È", 'e'}, {"Ê", 'e'},
        {"à", 'a'}, {"â", 'a'}, {"À", 'a'}, {"Â", 'a'}, {"ç", 'c'}, {"Ç", 'c'}, {"î", 'i'},
        {"ï", 'i'}, {"Î", 'i'}, {"ô", 'o'}, {"Ô", 'o'}, {"û", 'u'}, {"ù", 'u'}, {"Û", 'u'},
    };
    // Built byte by byte: an accented letter takes two bytes in UTF-8 and is replaced by one plain
    // letter, and other characters outside ASCII are copied as they are. This is why "km ×
    // facteur" keeps its sign and becomes "km-×-facteur".
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        bool replaced = false;
        for (const auto& [accented, plain] : kAccents) {
            if (s.substr(i).starts_with(accented)) {
                out.push_back(plain);
                i += accented.size();
                replaced = true;
                break;
            }
        }
        if (replaced) {
            continue;
        }
        const char c = s[i++];
        if (IsBlank(c) || c == '_') {
            // A run of blanks and '_' gives one '-', and none at the start. A '-' written in the
            // text is copied in the branch below, so "a--b" keeps both.
            if (!out.empty() && out.back() != '-') {
                out.push_back('-');
            }
        } else {
            out.push_back(ToLowerAscii(c));
        }
    }
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
    }
    return out;
}

// Checks the form of the bytes and not just their lead bits: overlong forms, surrogates and values
// above U+10FFFF are refused. Those cases show up in the second byte, which is why its range
// depends on the first one, while later bytes take the plain range 0x80 to 0xBF.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 1;
        unsigned low = 0x80, high = 0xBF; // the second byte's range
        if (b < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
        // character.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one
            // above 0x9F would be a surrogate. The limits for 0xF0 and 0xF4 below do the same for
            // overlong forms and for the end of Unicode.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (s.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// A whole number written with digits alone, within [low, high].
std::optional<std::int64_t> WholeNumber(std::string_view s, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars accepts a leading '-' and stops quietly at the first character it cannot use, so
    // the first character must be a digit and the end must be the end of the text. "12x", "-0" and
    // a number too large for 64 bits all give nothing.
    if (s.empty() || !IsDigit(s.front()) || status != std::errc{} || end != s.data() + s.size() ||
        value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A positive decimal number with ',' or '.' before its decimals.
std::optional<double> Decimal(std::string_view s) {
    std::string text(s);
    // Both decimal signs are read alike: "2,5" becomes "2.5". A second one ends the number early,
    // so "1,2,3" fails the test on the end of the text.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const auto [end, status] = FromChars(text.data(), text.data() + text.size(), value);
    if (text.empty() || !IsDigit(text.front()) || status != std::errc{} ||
        end != text.data() + text.size() || !std::isfinite(value) || value <= 0 || value > 1e6) {
        return std::nullopt;
    }
    return value;
}

// "HH:MM", HH of any size up to a week: minutes.
std::optional<std::int32_t> Clock(std::string_view s) {
    const auto colon = s.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto hours = WholeNumber(s.substr(0, colon), 0, 7 * 24);
    const std::string_view minuteText = s.substr(colon + 1);
    const auto minutes = minuteText.size() == 2 ? WholeNumber(minuteText, 0, 59) : std::nullopt;
    // At most three characters may stand before the colon, since 168 is the largest number of
    // hours. The minutes need two digits: "24:00" gives 1440, while "7:5" is refused.
    if (!hours || !minutes || colon == 0 || colon > 3) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*hours * 60 + *minutes);
}

// The items of a list value, separated by ',' or ';', trimmed, the empty ones dropped.
std::vector<std::string_view> Items(std::string_view value) {
    std::vector<std::string_view> items;
    while (!value.empty()) {
        const auto end = value.find_first_of(",;");
        const std::string_view item = TrimBlanks(value.substr(0, end));
        if (!item.empty()) {
            items.push_back(item);
        }
        value = end == std::string_view::npos ? std::string_view{} : value.substr(end + 1);
    }
    return items;
}

// What is wrong, thrown to the reading's top with the line at fault.
struct Mistake {
    std::size_t line;
    std::string what;
};

std::string Quoted(std::string_view s) {
    return "« " + std::string(s) + " »";
}

enum class Section { None, Contest, Band, Points, Rings, Checking };

// Named before its definition because the rows of the key table hold functions that take a Reader,
// and the Reader's own methods look keys up in that table.
class Reader;

// One key of a rules file: where it goes, how it is read, and what the shipped files say of it.
struct RulesKey {
    Section section;
    std::string_view key;         // as compared (Folded)
    std::string_view written;     // as the documentation writes it
    std::string_view value;       // the values it takes, in French
    std::string_view byDefault;   // empty: no default
    std::string_view description; // French
    bool repeated;                // may be given on several lines, each adding to the list
    void (*read)(Reader& reader, std::string_view value); // null for the rings
};

// Reads one rules file: Read cuts it into lines, Line sends them to Header or Entry, Entry calls
// the function of the key's row in kRulesKeys, and Finish fills in defaults and makes the checks
// that need the whole file. The open members are there for those row functions. One object serves
// one reading, since the finished rules are moved out of it.
class Reader {
public:
    std::optional<ContestRules> Read(std::string_view bytes, std::string& error);

    // For the keys' readers.
    ContestRules rules_;
    std::optional<std::int32_t> defaultStart_, defaultDuration_;
    // Runs in step with rules_.bands, index for index, until Finish sorts the bands. A band must
    // be added to both at the same time.
    std::vector<std::pair<bool, bool>> bandSet_; // per band: start given, duration given
    std::size_t scoringLine_ = 0;                // the calcul line
    // Reports the line in line_, so code that complains about another line has to set line_ first,
    // as Finish does. As it never returns, callers such as PenaltyOf can end with it and need no
    // value after it.
    [[noreturn]] void Fail(std::string what) const { throw Mistake{line_, std::move(what)}; }
    std::int64_t Whole(std::string_view value, std::int64_t low, std::int64_t high) const;
    std::int32_t Minutes(std::string_view value) const;
    std::int32_t Duration(std::string_view value) const;
    Penalty PenaltyOf(std::string_view value) const;
    bool YesNo(std::string_view value, std::string_view yes, std::string_view no) const;
    std::vector<std::string> Prefixes(std::string_view value, std::string_view all) const;
    std::size_t line_ = 0;

private:
    void Line(std::size_t number, std::string_view line);
    void Header(std::string_view name);
    void Entry(std::string_view key, std::string_view value);
    void Finish(std::size_t lastLine);

    Section section_ = Section::None;
    std::string sectionName_;                       // as written, for the messages
    std::map<std::string, std::size_t> keysSeen_;   // of the current section, with their lines
    std::map<std::string, std::size_t> bandsSeen_;  // band sections, with their lines
    std::size_t contestLine_ = 0;                   // the [concours] header
    std::size_t ringsLine_ = 0;                     // the [anneaux] header
    std::map<std::int32_t, std::size_t> ringLines_; // ring -> its line
};

std::int64_t Reader::Whole(std::string_view value, std::int64_t low, std::int64_t high) const {
    const auto n = WholeNumber(value, low, high);
    if (!n) {
        Fail("nombre entier de " + std::to_string(low) + " à " + std::to_string(high) +
             " attendu, lu " + Quoted(value));
    }
    return *n;
}

std::int32_t Reader::Minutes(std::string_view value) const {
    const auto minutes = Clock(value);
    if (!minutes) {
        Fail("heure attendue sous la forme HH:MM (14:00, 24:00), lu " + Quoted(value));
    }
    return *minutes;
}

// A length of zero would leave a period that holds no QSO, so "00:00" is refused here although it
// is a valid start time for Minutes.
std::int32_t Reader::Duration(std::string_view value) const {
    const std::int32_t minutes = Minutes(value);
    if (minutes == 0) {
        Fail("durée nulle");
    }
    return minutes;
}

Penalty Reader::PenaltyOf(std::string_view value) const {
    const std::string word = Folded(value);
    if (word == "aucune") {
        return Penalty::None;
    }
    if (word == "points") {
        return Penalty::QsoPoints;
    }
    if (word == "double") {
        return Penalty::TwiceQsoPoints;
    }
    Fail("pénalité attendue : « aucune », « points » ou « double », lu " + Quoted(value));
}

// « oui » and « non » are understood for every key of this kind, next to the two words that suit
// it. Those words are folded here too, so callers may give them with accents or without.
bool Reader::YesNo(std::string_view value, std::string_view yes, std::string_view no) const {
    const std::string word = Folded(value);
    if (word == "oui" || word == Folded(yes)) {
        return true;
    }
    if (word == "non" || word == Folded(no)) {
        return false;
    }
    Fail("« oui » ou « non » attendu, lu " + Quoted(value));
}

// A list of call prefixes, upper case; `all` (folded) for none.
std::vector<std::string> Reader::Prefixes(std::string_view value, std::string_view all) const {
    std::vector<std::string> prefixes;
    // The word is compared as it was passed, unlike in YesNo, so callers must give it already
    // folded. An empty list then means no restriction.
    if (Folded(value) == all) {
        return prefixes;
    }
    for (const std::string_view item : Items(value)) {
        std::string prefix;
        for (const char c : item) {
            const char upper = ToUpperAscii(c);
            if (!IsDigit(c) && !(upper >= 'A' && upper <= 'Z') && c != '/') {
                Fail("début d'indicatif attendu (lettres, chiffres, « / »), lu " + Quoted(item));
            }
            prefix.push_back(upper);
        }
        prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

// "3e dimanche du mois", "dernier samedi", "premier lundi du mois" (folded).
std::optional<MonthlyDay> MonthlyDayOf(std::string_view folded) {
    std::vector<std::string_view> words;
    // The loop also runs when at equals the size, which adds an empty last word after a trailing
    // '-', and an empty word makes the phrase fail. "3e-dimanche-du-mois" gives four words, of
    // which the last two are dropped.
    for (std::size_t at = 0; at <= folded.size();) {
        const auto end = std::min(folded.find('-', at), folded.size());
        words.push_back(folded.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() == 4 && words[2] == "du" && words[3] == "mois") {
        words.resize(2);
    }
    if (words.size() != 2) {
        return std::nullopt;
    }
    // The numbers are those MonthlyOccurrence expects, with 0 for the last weekday of the month. A
    // fifth week is not offered, since many months have none.
    static constexpr std::pair<std::string_view, std::int32_t> kWeeks[] = {
        {"1er", 1},  {"1re", 1},       {"premier", 1},   {"premiere", 1},
        {"2e", 2},   {"2eme", 2},      {"deuxieme", 2},  {"second", 2},
        {"3e", 3},   {"3eme", 3},      {"troisieme", 3}, {"4e", 4},
        {"4eme", 4}, {"quatrieme", 4}, {"dernier", 0},   {"derniere", 0},
    };
    static constexpr std::string_view kWeekdays[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                                     "vendredi", "samedi", "dimanche"};
    MonthlyDay day;
    const auto week = std::find_if(std::begin(kWeeks), std::end(kWeeks),
                                   [&](const auto& w) { return w.first == words[0]; });
    const auto weekday = std::find(std::begin(kWeekdays), std::end(kWeekdays), words[1]);
    if (week == std::end(kWeeks) || weekday == std::end(kWeekdays)) {
        return std::nullopt;
    }
    day.week = week->second;
    // The place in the list is the weekday's number, from Monday as 0 to Sunday as 6, so the order
    // of kWeekdays must not change.
    day.weekday = static_cast<std::int32_t>(weekday - std::begin(kWeekdays));
    return day;
}

// Every key of a rules file, by section. The reader reads them from here and the documentation at
// the top of each shipped file is written from here (RulesKeysDocumentation).
constexpr Section kContest = Section::Contest, kBand = Section::Band, kPoints = Section::Points,
                  kChecking = Section::Checking;
// The order of the rows matters for the documentation: RulesKeysDocumentation starts a new heading
// when the section changes, so the rows of a section must stay together. The second column must be
// written as Folded gives it, or FindKey will not find the key. A row marked as repeated needs a
// function that adds to a list, as Entry then lets the key come back.
const RulesKey kRulesKeys[] = {
    {kContest, "nom", "nom", "texte", "",
     "le nom du concours, repris dans les rapports (obligatoire)", false,
     [](Reader& r, std::string_view v) { r.rules_.name = std::string(v); }},
    {kContest, "source", "source", "texte", "", "d'où vient une règle ; une ligne par source", true,
     [](Reader& r, std::string_view v) { r.rules_.sources.emplace_back(v); }},
    {kContest, "tname", "TName", "motif (* : tout texte, ? : un caractère) ; une ligne par motif",
     "", "un TName des journaux de ce concours (casse, blancs, « - », « _ », « . » ignorés)", true,
     [](Reader& r, std::string_view v) { r.rules_.contestNames.emplace_back(v); }},
    {kContest, "jour", "jour", "1er, 2e, 3e, 4e ou dernier lundi … dimanche du mois, ou TDate",
     "TDate", "le jour du concours ; début et durée se comptent depuis 00:00 UTC de ce jour", false,
     [](Reader& r, std::string_view v) {
         const std::string word = Folded(v);
         if (word == "tdate") {
             // With no monthly day, OccurrenceHolding finds nothing and the day has to come from
             // the log's TDate.
             r.rules_.monthlyDay.reset();
             return;
         }
         const auto day = MonthlyDayOf(word);
         if (!day) {
             r.Fail("jour attendu : « 3e dimanche du mois », « dernier samedi », … ou « TDate », "
                    "lu " +
                    Quoted(v));
         }
         r.rules_.monthlyDay = day;
     }},
    {kContest, "fin-incluse", "fin incluse", "oui ou non", "non",
     "la dernière minute de la période compte (08:00 à 11:00 : 11:00 compris)", false,
     [](Reader& r, std::string_view v) { r.rules_.endMinuteInside = r.YesNo(v, "oui", "non"); }},
    {kContest, "indicatifs", "indicatifs", "débuts d'indicatif (OK, OL, …) ou tous", "tous",
     "les QSO ne comptent qu'avec ces indicatifs ; les autres sont des lignes refusées", false,
     [](Reader& r, std::string_view v) { r.rules_.callPrefixes = r.Prefixes(v, "tous"); }},
    {kContest, "stations-du-pays", "stations du pays", "débuts d'indicatif (OK, OL, …) ou toutes",
     "toutes", "les autres stations sont classées à part : leur section suivie de « -DX »", false,
     [](Reader& r, std::string_view v) { r.rules_.homeCallPrefixes = r.Prefixes(v, "toutes"); }},
    {kContest, "sections", "sections", "SINGLE-OP, MULTI-OP, CHECKLOG, … ou toutes", "toutes",
     "les sections de concours admises", false,
     [](Reader& r, std::string_view v) {
         if (Folded(v) == "toutes") {
             return;
         }
         for (const std::string_view item : Items(v)) {
             const SectionReading reading = ReadSection(item);
             if (reading.match == NameMatch::Unknown) {
                 r.Fail("section de concours inconnue " + Quoted(item) +
                        " (SINGLE-OP, MULTI-OP, SINGLE-OP-6H, CHECKLOG, …)");
             }
             std::vector<std::string>& sections = r.rules_.sections;
             // Two spellings can name one section, so the list is checked for the name the format
             // gives and not for the text that was written.
             if (std::find(sections.begin(), sections.end(), reading.name) == sections.end()) {
                 sections.push_back(reading.name);
             }
         }
     }},
    {kContest, "modes", "modes", "codes du champ 4 (1 SSB, 2 CW, 6 FM, …) ou tous", "tous",
     "les modes admis", false,
     [](Reader& r, std::string_view v) {
         if (Folded(v) == "tous") {
             return;
         }
         std::vector<std::int32_t>& modes = r.rules_.modes;
         for (const std::string_view item : Items(v)) {
             // The mode is a single digit, 0 to 9, and a mode named twice is kept once.
             const auto mode = static_cast<std::int32_t>(r.Whole(item, 0, 9));
             if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
                 modes.push_back(mode);
             }
         }
         std::sort(modes.begin(), modes.end());
     }},
    {kContest, "debut", "début", "HH:MM depuis 00:00 UTC du jour du concours (jour)", "14:00",
     "début des bandes qui ne donnent pas le leur", false,
     [](Reader& r, std::string_view v) { r.defaultStart_ = r.Minutes(v); }},
    {kContest, "duree", "durée", "HH:MM", "24:00", "durée des bandes qui ne donnent pas la leur",
     false, [](Reader& r, std::string_view v) { r.defaultDuration_ = r.Duration(v); }},
    {kBand, "debut", "début", "HH:MM depuis 00:00 UTC du jour du concours (jour)",
     "celui de [concours]", "début du concours sur la bande", false,
     [](Reader& r, std::string_view v) {
         // The current band is the last one added: Header adds it before it opens the section, so
         // back() exists whenever a key of a band is read. The flag beside it tells Finish that
         // the start in [concours] must not replace this one.
         r.rules_.bands.back().startMinute = r.Minutes(v);
         r.bandSet_.back().first = true;
     }},
    {kBand, "duree", "durée", "HH:MM", "celle de [concours]", "durée du concours sur la bande",
     false,
     [](Reader& r, std::string_view v) {
         r.bandSet_.back().second = true;
         r.rules_.bands.back().durationMinutes = r.Duration(v);
     }},
    {kBand, "facteur", "facteur", "nombre positif (1, 2, 2,5)", "1",
     "facteur de la bande, pour le calcul « km × facteur »", false,
     [](Reader& r, std::string_view v) {
         const auto factor = Decimal(v);
         if (!factor) {
             r.Fail("facteur attendu : un nombre positif (1, 2, 2,5), lu " + Quoted(v));
         }
         r.rules_.bands.back().factor = *factor;
     }},
    {kPoints, "calcul", "calcul", "km, km × facteur ou anneaux", "km", "les points d'un QSO", false,
     [](Reader& r, std::string_view v) {
         const std::string word = Folded(v);
         if (word == "km") {
             // The ways to write the product differ after folding: "km x facteur" gives
             // "km-x-facteur", "km × facteur" gives "km-×-facteur", and "km×facteur" stays joined
             // because it holds no blank.
             r.rules_.scoring = Scoring::Kilometres;
         } else if (word == "km-x-facteur" || word == "km-facteur" || word == "km×facteur" ||
                    word == "km-×-facteur") {
             r.rules_.scoring = Scoring::BandFactor;
         } else if (word == "anneaux") {
             r.rules_.scoring = Scoring::SquareRings;
         } else {
             r.Fail("calcul attendu : « km », « km × facteur » ou « anneaux », lu " + Quoted(v));
         }
         // Kept for Finish: whether an [anneaux] section exists is known only at the end, and the
         // message should then point to this line.
         r.scoringLine_ = r.line_;
     }},
    {kPoints, "multiplicateur", "multiplicateur", "aucun, carrés ou pays", "aucun",
     "ce qui multiplie la somme des points", false,
     [](Reader& r, std::string_view v) {
         const std::string word = Folded(v);
         if (word == "aucun") {
             r.rules_.multiplier = Multiplier::None;
         } else if (word == "carres") {
             r.rules_.multiplier = Multiplier::Squares;
         } else if (word == "pays") {
             r.rules_.multiplier = Multiplier::Countries;
         } else {
             r.Fail("multiplicateur attendu : « aucun », « carrés » ou « pays », lu " + Quoted(v));
         }
     }},
    {kPoints, "au-dela-des-anneaux", "au-delà des anneaux", "points", "0",
     "points d'un QSO plus loin que le dernier anneau", false,
     [](Reader& r, std::string_view v) { r.rules_.pointsBeyondRings = r.Whole(v, 0, 1000000); }},
    {kPoints, "par-anneau-au-dela", "par anneau au-delà", "points", "0",
     "points de plus par anneau au-delà du dernier (0 : « au-delà des anneaux » s'applique)", false,
     [](Reader& r, std::string_view v) { r.rules_.pointsPerRingBeyond = r.Whole(v, 0, 1000000); }},
    {kPoints, "carre-de-la-station", "carré de la station", "compté ou non", "non",
     "le carré de la station compte toujours comme multiplicateur, contacté ou non", false,
     [](Reader& r, std::string_view v) {
         r.rules_.ownSquareCounts = r.YesNo(v, "compte", "non-compte");
     }},
    // Read apart (Reader::Entry): its keys are the rings' numbers.
    {Section::Rings, "", "anneau", "points", "",
     "une ligne par anneau, de 0 (le carré de la station) sans trou", false, nullptr},
    {kChecking, "tolerance", "tolérance", "minutes", "5",
     "écart d'heure admis entre les deux journaux d'un QSO", false,
     [](Reader& r, std::string_view v) {
         r.rules_.toleranceMinutes = static_cast<std::int32_t>(r.Whole(v, 0, 24 * 60));
     }},
    {kChecking, "penalite-erreur", "pénalité erreur", "aucune, points ou double", "aucune",
     "ce que coûte de plus un QSO mal reçu (indicatif, locator, numéro, report)", false,
     [](Reader& r, std::string_view v) { r.rules_.bustedPenalty = r.PenaltyOf(v); }},
    {kChecking, "penalite-absent", "pénalité absent", "aucune, points ou double", "aucune",
     "ce que coûte de plus un QSO absent du journal de l'autre station", false,
     [](Reader& r, std::string_view v) { r.rules_.notInLogPenalty = r.PenaltyOf(v); }},
    {kChecking, "second-qso-apres", "second QSO après", "minutes ou jamais", "jamais",
     "délai après lequel un second QSO avec la même station compte", false,
     [](Reader& r, std::string_view v) {
         // No delay at all stands for « jamais », which is why the smallest number taken below is
         // 1 and not 0. The largest is 7 * 24 * 60 = 10080 minutes, a week.
         if (Folded(v) == "jamais") {
             r.rules_.duplicateAfterMinutes.reset();
         } else {
             r.rules_.duplicateAfterMinutes = static_cast<std::int32_t>(r.Whole(v, 1, 7 * 24 * 60));
         }
     }},
    {kChecking, "uniques", "uniques", "comptés ou refusés", "comptés",
     "les QSO avec un indicatif d'un seul journal qui n'a pas envoyé de journal", false,
     [](Reader& r, std::string_view v) {
         r.rules_.uniquesCount = r.YesNo(v, "comptes", "refuses");
     }},
    {kChecking, "sans-journal-compte-des", "sans journal compté dès", "nombre de journaux", "2",
     "un indicatif sans journal compte quand il est dans au moins autant de journaux", false,
     [](Reader& r, std::string_view v) {
         r.rules_.acceptedAfterLogs = static_cast<std::int32_t>(r.Whole(v, 1, 1000));
     }},
    {kChecking, "portable-meme-station", "portable même station", "oui ou non", "oui",
     "un indicatif avec ou sans /P ou /M est une seule station", false,
     [](Reader& r, std::string_view v) {
         r.rules_.portableIsSameStation = r.YesNo(v, "oui", "non");
     }},
    {kChecking, "controle-croise", "contrôle croisé", "oui ou non", "oui",
     "non : chaque journal compté seul, ses QSO pris tels qu'écrits", false,
     [](Reader& r, std::string_view v) { r.rules_.crossCheck = r.YesNo(v, "oui", "non"); }},
    {kChecking, "suffixes-portables", "suffixes portables",
     "lettres ou chiffres, séparés par « , »", "P, M",
     "les suffixes d'une même station que l'indicatif seul ; tout autre suffixe en fait un autre",
     false,
     [](Reader& r, std::string_view v) {
         std::vector<std::string>& suffixes = r.rules_.portableSuffixes;
         // The value replaces the default suffixes and does not add to them: to keep P and M next
         // to another suffix, the line must name them again.
         suffixes.clear();
         for (std::string_view item : Items(v)) {
             // "/P" and "P" mean the same. One '/' is taken off; a second one fails the test on
             // letters and digits below.
             if (item.starts_with('/')) {
                 item.remove_prefix(1);
             }
             std::string suffix;
             for (const char c : item) {
                 if (!IsDigit(c) && (ToUpperAscii(c) < 'A' || ToUpperAscii(c) > 'Z')) {
                     r.Fail("suffixe attendu : des lettres ou des chiffres (P, M, QRP), lu " +
                            Quoted(item));
                 }
                 suffix.push_back(ToUpperAscii(c));
             }
             if (suffix.empty()) {
                 r.Fail("suffixe vide dans " + Quoted(v));
             }
             if (std::find(suffixes.begin(), suffixes.end(), suffix) == suffixes.end()) {
                 suffixes.push_back(std::move(suffix));
             }
         }
     }},
    {kChecking, "qso-incomplets", "QSO incomplets", "comptés ou refusés", "refusés",
     "les QSO sans report ou sans numéro reçu, que l'autre station ait envoyé un journal ou non ; "
     "refusés par défaut : pour l'IARU Région 1, un QSO complet échange reports et numéros",
     false,
     [](Reader& r, std::string_view v) {
         r.rules_.incompleteQsosCount = r.YesNo(v, "comptes", "refuses");
     }},
};

// The headings as the documentation writes them, with their accents. They are for display: a
// file's own headings are compared in folded form by Reader::Header.
std::string_view SectionHeader(Section section) {
    switch (section) {
    case Section::Contest:
        return "[concours]";
    case Section::Band:
        return "[bande …]";
    case Section::Points:
        return "[points]";
    case Section::Rings:
        return "[anneaux]";
    case Section::Checking:
        return "[contrôle]";
    case Section::None:
        break;
    }
    return "";
}

// The section is part of the key: "debut" and "duree" exist both in [concours], where they set
// defaults, and in a band section, where they set that band alone.
const RulesKey* FindKey(Section section, std::string_view key) {
    for (const RulesKey& row : kRulesKeys) {
        if (row.section == section && row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

void Reader::Header(std::string_view name) {
    // Keys are tracked per section, so two bands can both give their start. This must come before
    // the first key of the new section is read.
    keysSeen_.clear();
    sectionName_ = "[" + std::string(name) + "]";
    const std::string folded = Folded(name);
    if (folded == "concours") {
        if (contestLine_ != 0) {
            Fail("section [concours] déjà ouverte ligne " + std::to_string(contestLine_));
        }
        contestLine_ = line_;
        section_ = Section::Contest;
    } else if (folded.starts_with("bande-") || folded == "bande") {
        // "bande" takes five bytes, and what follows is the band. A bare [bande] is let in by the
        // test above so that it fails here with a message that shows how to write one.
        const std::string_view written =
            TrimBlanks(name.substr(std::min<std::size_t>(5, name.size())));
        const BandReading band = ReadBand(written);
        if (written.empty() || band.match == NameMatch::Unknown) {
            Fail("bande inconnue " + Quoted(written) +
                 " (écrire par exemple [bande 145 MHz], [bande 1,3 GHz])");
        }
        // Bands are tracked by the name ReadBand gives, not as written, so [bande 2m] after [bande
        // 145 MHz] counts as the same band when both are read to one name.
        if (const auto seen = bandsSeen_.find(band.name); seen != bandsSeen_.end()) {
            Fail("la bande " + band.name + " a déjà sa section ligne " +
                 std::to_string(seen->second));
        }
        bandsSeen_.emplace(band.name, line_);
        BandRule rule;
        rule.band = band.name;
        rules_.bands.push_back(rule);
        bandSet_.emplace_back(false, false);
        section_ = Section::Band;
    } else if (folded == "points") {
        section_ = Section::Points;
    } else if (folded == "anneaux") {
        if (ringsLine_ != 0) {
            Fail("section [anneaux] déjà ouverte ligne " + std::to_string(ringsLine_));
        }
        ringsLine_ = line_;
        section_ = Section::Rings;
    } else if (folded == "controle") {
        section_ = Section::Checking;
    } else {
        Fail("section inconnue " + Quoted(sectionName_) +
             " (sections : [concours], [bande …], [points], [anneaux], [contrôle])");
    }
}

void Reader::Entry(std::string_view key, std::string_view value) {
    const std::string k = Folded(key);
    const auto unknown = [&] { Fail("clé inconnue " + Quoted(key) + " dans " + sectionName_); };
    if (section_ == Section::None) {
        Fail("clé " + Quoted(key) + " avant toute section (commencer par [concours])");
    }
    // Rings go first because their keys are numbers and not rows of the table. Their row has no
    // function to call, so this branch must return before the lookup below.
    if (section_ == Section::Rings) {
        const auto ring = static_cast<std::int32_t>(Whole(key, 0, 1000));
        if (const auto seen = ringLines_.find(ring); seen != ringLines_.end()) {
            Fail("l'anneau " + std::to_string(ring) + " est déjà donné ligne " +
                 std::to_string(seen->second));
        }
        ringLines_.emplace(ring, line_);
        rules_.rings.push_back(RingRule{ring, Whole(value, 0, 1000000)});
        return;
    }
    const RulesKey* row = FindKey(section_, k);
    // A key that may be repeated is not recorded; the others are refused the second time, with the
    // line of the first. Folded keys are compared, so "Début" and "debut" count as one.
    if (row == nullptr || !row->repeated) {
        if (const auto seen = keysSeen_.find(k); seen != keysSeen_.end()) {
            Fail("clé " + Quoted(key) + " déjà donnée ligne " + std::to_string(seen->second));
        }
        keysSeen_.emplace(k, line_);
    }
    if (value.empty()) {
        Fail("valeur vide pour " + Quoted(key));
    }
    // The row must be checked before it is used below. The helper throws, so the call through row
    // is not reached when the key has no row. An empty value has been refused by then, even for an
    // unknown key.
    if (row == nullptr) {
        unknown();
    }
    row->read(*this, value);
}

void Reader::Line(std::size_t number, std::string_view text) {
    line_ = number;
    // Done before comments are cut off, so a comment saved in another encoding is refused as well.
    if (!ValidUtf8(text)) {
        Fail("texte qui n'est pas de l'UTF-8 (enregistrer le fichier en UTF-8)");
    }
    // A comment: a line starting with '#', or the rest of a line from a blank and '#'.
    std::string_view line = TrimBlanks(text);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A '#' inside a word belongs to it: in "TName = Coupe#2 # note" the first one stays in
        // the value and the second starts the comment.
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
            line = TrimBlanks(line.substr(0, i));
            break;
        }
    }
    if (line.empty()) {
        return;
    }
    if (line.front() == '[') {
        // This also settles the line "[" alone, whose last character is not ']'. Past this test
        // the line has at least two characters, so size() - 2 below cannot wrap round.
        if (line.back() != ']') {
            Fail("section non fermée : " + Quoted(line) + " (il manque « ] »)");
        }
        Header(TrimBlanks(line.substr(1, line.size() - 2)));
        return;
    }
    // The first '=' separates key and value, so a value may hold others.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        Fail("ligne sans « = » : " + Quoted(line) + " (écrire clé = valeur)");
    }
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.empty()) {
        Fail("clé manquante avant « = »");
    }
    Entry(key, TrimBlanks(line.substr(equals + 1)));
}

// Runs once, after the last line. The order of its steps counts: the defaults rely on the bands
// still standing as they were read, and the test for missing rings relies on the sort before it.
// Each complaint sets line_ to the line that helps most, or to the last line when something is
// absent from the file.
void Reader::Finish(std::size_t lastLine) {
    line_ = contestLine_ != 0 ? contestLine_ : lastLine;
    if (contestLine_ == 0) {
        Fail("section [concours] absente");
    }
    if (rules_.name.empty()) {
        Fail("la section [concours] ne donne pas le nom du concours (nom = …)");
    }
    if (rules_.bands.empty()) {
        line_ = lastLine;
        Fail("aucune bande : ajouter une section [bande …] par bande du concours");
    }
    for (std::size_t i = 0; i < rules_.bands.size(); ++i) {
        // The defaults are filled in here and not in Header, because [concours] may come after the
        // band sections. It must be done before the sort below, which moves the bands but not
        // bandSet_.
        if (!bandSet_[i].first && defaultStart_) {
            rules_.bands[i].startMinute = *defaultStart_;
        }
        if (!bandSet_[i].second && defaultDuration_) {
            rules_.bands[i].durationMinutes = *defaultDuration_;
        }
    }
    std::sort(rules_.bands.begin(), rules_.bands.end(), [](const BandRule& a, const BandRule& b) {
        return BandOrder(a.band) < BandOrder(b.band);
    });
    if (rules_.scoring == Scoring::SquareRings) {
        if (ringsLine_ == 0) {
            line_ = scoringLine_;
            Fail("calcul par anneaux sans section [anneaux]");
        }
        std::sort(rules_.rings.begin(), rules_.rings.end(),
                  [](const RingRule& a, const RingRule& b) { return a.ring < b.ring; });
        for (std::size_t i = 0; i < rules_.rings.size(); ++i) {
            // Once sorted, and with duplicates refused by Entry, ring i must stand at index i.
            // With rings 0, 1 and 3, index 2 holds 3: the message says that ring 2 is missing and
            // points to the line of ring 3.
            if (rules_.rings[i].ring != static_cast<std::int32_t>(i)) {
                line_ = ringLines_.at(rules_.rings[i].ring);
                Fail("l'anneau " + std::to_string(i) + " manque : les anneaux vont de 0 sans trou");
            }
        }
        if (rules_.rings.empty()) {
            line_ = ringsLine_;
            Fail("section [anneaux] vide : une ligne « anneau = points » par anneau, de 0");
        }
    } else if (ringsLine_ != 0) {
        line_ = ringsLine_;
        Fail("section [anneaux] donnée, mais le calcul des points n'est pas « anneaux »");
    }
}

std::optional<ContestRules> Reader::Read(std::string_view bytes, std::string& error) {
    error.clear();
    // Some editors put a UTF-8 byte order mark at the start. Left in place, it would become part
    // of the first line, and a '[' or '#' there would no longer be its first character.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    try {
        std::size_t number = 0;
        while (!bytes.empty() || number == 0) {
            const auto end = bytes.find_first_of("\r\n");
            ++number;
            Line(number, bytes.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            // CR followed by LF is one line end; a CR or an LF alone is one too. Taking the pair
            // as two would double the line numbers in the messages.
            const std::size_t skip = bytes.substr(end).starts_with("\r\n") ? 2 : 1;
            bytes.remove_prefix(end + skip);
        }
        Finish(number);
    } catch (const Mistake& mistake) {
        error = "ligne " + std::to_string(mistake.line) + " : " + mistake.what;
        return std::nullopt;
    }
    return std::move(rules_);
}

// Where the shipped rules files are: the data folder beside the running program (a package
// installs under another prefix than the build's), the configured installed one, then the source
// tree's.
std::vector<std::filesystem::path> RulesFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(program.parent_path().parent_path() / "share/torvix-statistiques/rules");
    }
    folders.emplace_back(TORVIX_RULES_INSTALLED);
    folders.emplace_back(TORVIX_RULES_SOURCE);
    return folders;
}

// Lower-case letters, digits and '-' alone: with no '/' and no '.', the name is a file directly in
// a rules folder and cannot be a path to somewhere else.
bool PlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-';
    });
}

} // namespace

std::vector<RulesKeyText> RulesKeys() {
    std::vector<RulesKeyText> keys;
    for (const RulesKey& row : kRulesKeys) {
        keys.push_back(
            {SectionHeader(row.section), row.written, row.value, row.byDefault, row.description});
    }
    return keys;
}

std::string RulesKeysDocumentation() {
    std::string text = "# Les clés de chaque section, « clé = valeur » :\n";
    std::string_view section;
    for (const RulesKeyText& key : RulesKeys()) {
        // A heading is written when the section differs from that of the key before it, which
        // works because the table keeps the keys of a section together.
        if (key.section != section) {
            section = key.section;
            text.append("#   ").append(section).append("\n");
        }
        text.append("#     ").append(key.key).append(" = ").append(key.value);
        if (!key.byDefault.empty()) {
            text.append(" (par défaut : ").append(key.byDefault).append(")");
        }
        text.append("\n#         ").append(key.description).append("\n");
    }
    return text;
}

std::optional<ContestRules> ParseContestRules(std::string_view bytes, std::string& error) {
    // A new Reader for each text, so that nothing seen in one file, such as its bands or key
    // lines, counts against the next.
    Reader reader;
    return reader.Read(bytes, error);
}

// On failure the error begins with the path: for a file that cannot be read, with the reason, and
// for a mistake in the rules, with the line as well. origin may be null and is filled in only when
// the rules were read; it then holds the absolute path and the exact bytes, byte order mark
// included.
std::optional<ContestRules> ReadContestRulesFile(const std::string& path, std::string& error,
                                                 RulesSource* origin) {
    ReallocBuffer<char> bytes;
    try {
        const auto source = SystemFiles().Open(path);
        bytes = ReadAll(*source);
    } catch (const IoError& e) {
        error = path + " : lecture impossible (" + e.what() + ")";
        return std::nullopt;
    }
    auto rules = ParseContestRules({bytes.data(), bytes.size()}, error);
    if (!rules) {
        error = path + ", " + error;
    } else if (origin != nullptr) {
        std::error_code failed;
        const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
        // If the absolute path cannot be worked out, the path is kept as given; this does not make
        // the reading fail.
        origin->path =
            (failed ? std::filesystem::path(path) : absolute).lexically_normal().string();
        origin->bytes.assign(bytes.data(), bytes.size());
    }
    return rules;
}

std::vector<std::string> ShippedRulesNames() {
    // The set does two jobs: a name found in several folders is listed once, and the list comes
    // out sorted, whatever order the folders give their files in.
    std::set<std::string> names;
    for (const auto& folder : RulesFolders()) {
        std::error_code error;
        // A folder that is absent or unreadable sets the error and is passed over, as the calls
        // that take an error code do not throw for it.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() == ".rules" && PlainName(path.stem().string())) {
                names.insert(path.stem().string());
            }
        }
    }
    return {names.begin(), names.end()};
}

// Tries the shipped files in the order of their names and returns the first whose patterns match,
// so when two files claim a contest name, the one earlier in the alphabet wins. A file that cannot
// be read is skipped and its error dropped.
std::optional<NamedRules> ShippedRulesNaming(std::string_view tname) {
    for (const std::string& name : ShippedRulesNames()) {
        std::string error;
        RulesSource source;
        auto rules = ShippedRules(name, error, &source);
        if (rules && rules->NamesContest(tname)) {
            return NamedRules{name, std::move(*rules), std::move(source)};
        }
    }
    return std::nullopt;
}

std::vector<ContestRules> ShippedRulesNamingContests() {
    std::vector<ContestRules> named;
    for (const std::string& name : ShippedRulesNames()) {
        std::string ignored;
        // Rules without a TName pattern are left out, since they can recognise no log by its
        // contest name. Files with mistakes are passed over without a message.
        if (auto shipped = ShippedRules(name, ignored); shipped && !shipped->contestNames.empty()) {
            named.push_back(std::move(*shipped));
        }
    }
    return named;
}

std::optional<ContestRules> ShippedRules(std::string_view name, std::string& error,
                                         RulesSource* source) {
    if (PlainName(name)) {
        for (const auto& folder : RulesFolders()) {
            const std::filesystem::path path = folder / (std::string(name) + ".rules");
            std::error_code missing;
            if (std::filesystem::is_regular_file(path, missing)) {
                // The first file found settles the matter, even when it has a mistake: its error
                // is returned and the later folders are not tried, so a broken file is not hidden
                // by another of the same name.
                return ReadContestRulesFile(path.string(), error, source);
            }
        }
    }
    error = "règles inconnues " + Quoted(name) + " (règles fournies :";
    for (const std::string& shipped : ShippedRulesNames()) {
        error += " " + shipped;
    }
    error += ")";
    // Such a name holds a '.', so PlainName has refused it above. The user probably meant a file
    // of their own, and the message shows how to give it as a path.
    if (name.ends_with(".rules")) {
        error += " ; un fichier de règles se donne par un chemin : ./" + std::string(name);
    }
    return std::nullopt;
}

} // namespace torvix

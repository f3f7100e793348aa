#include "check/Finding.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace torvix {
namespace {

constexpr Level E = Level::Error;
constexpr Level W = Level::Warning;
constexpr Level N = Level::Note;

// In the order of the enumeration.
constexpr RuleInfo kRules[] = {
    {N, "file.bom"},
    {N, "file.line-end"},
    {N, "file.line-length"},
    {N, "file.characters"},
    {E, "file.read"},
    {E, "header.identifier.missing"},
    {E, "header.identifier.misspelt"},
    {E, "header.identifier.not-first"},
    {W, "header.remarks.missing"},
    {W, "header.line.malformed"},
    {W, "header.key.repeated"},
    {N, "header.key.unknown"},
    {E, "header.key.missing"},
    {E, "header.tdate.malformed"},
    {E, "header.tdate.range"},
    {E, "header.pcall.invalid"},
    {E, "header.pwwlo.invalid"},
    {E, "header.pband.unknown"},
    {N, "header.pband.alias"},
    {W, "header.psect.unknown"},
    {N, "header.psect.free-text"},
    {E, "header.claim.malformed"},
    {W, "claim.qsos.differs"},
    {W, "claim.points.differs"},
    {W, "claim.squares.differs"},
    {W, "claim.square-bonus.differs"},
    {W, "claim.exchanges.differs"},
    {W, "claim.exchange-bonus.differs"},
    {W, "claim.countries.differs"},
    {W, "claim.country-bonus.differs"},
    {W, "claim.total.differs"},
    {W, "claim.best-dx.differs"},
    {E, "section.qso.missing"},
    {E, "section.qso.misspelt"},
    {E, "section.qso.count-invalid"},
    {E, "section.qso.count"},
    {N, "section.unknown"},
    {E, "qso.fields.count"},
    {W, "qso.fields.extra"},
    {W, "qso.fields.blanks"},
    {E, "qso.date.invalid"},
    {E, "qso.date.outside"},
    {E, "qso.time.invalid"},
    {W, "qso.time.order"},
    {E, "qso.call.invalid"},
    {N, "qso.call.error"},
    {W, "qso.call.error-points"},
    {N, "qso.call.not-listed"},
    {N, "qso.call.no-country"},
    {E, "qso.mode.invalid"},
    {E, "qso.report.invalid"},
    {E, "qso.serial.invalid"},
    {W, "qso.serial.form"},
    {E, "qso.exchange.invalid"},
    {E, "qso.locator.invalid"},
    {W, "qso.locator.short"},
    {E, "qso.points.invalid"},
    {W, "qso.points.differs"},
    {E, "qso.flag.invalid"},
    {W, "qso.new-exchange.differs"},
    {W, "qso.new-square.differs"},
    {W, "qso.new-country.differs"},
    {N, "qso.flag.unused"},
    {W, "qso.duplicate.unmarked"},
    {W, "qso.duplicate.not-duplicate"},
    {W, "qso.duplicate.points"},
    {N, "countries.unavailable"},
    {N, "calls.unavailable"},
};

constexpr std::size_t kRuleCount = sizeof kRules / sizeof kRules[0];
static_assert(kRuleCount == static_cast<std::size_t>(Rule::CallListUnavailable) + 1,
              "one entry per rule");

} // namespace

std::string_view LevelName(Level level) {
    switch (level) {
    case Level::Error:
        return "error";
    case Level::Warning:
        return "warning";
    case Level::Note:
        return "note";
    }
    return "note";
}

const RuleInfo& InfoOf(Rule rule) {
    return kRules[static_cast<std::size_t>(rule)];
}

std::vector<Rule> AllRules() {
    std::vector<Rule> rules;
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        rules.push_back(static_cast<Rule>(i));
    }
    return rules;
}

std::string_view QsoFieldName(std::size_t k) {
    static constexpr std::array<std::string_view, 15> kNames = {
        "date",       "time",           "call",           "mode",       "sentReport",
        "sentNumber", "receivedReport", "receivedNumber", "exchange",   "locator",
        "points",     "newExchange",    "newSquare",      "newCountry", "duplicate"};
    return k >= 1 && k <= kNames.size() ? kNames[k - 1] : std::string_view{};
}

bool ComesBefore(const Finding& x, const Finding& y) {
    return std::tuple(x.level(), x.line, x.rule, x.field) <
           std::tuple(y.level(), y.line, y.rule, y.field);
}

bool ComesBeforeOnItsLine(const Finding& x, const Finding& y) {
    return std::tuple(x.rule, x.field) < std::tuple(y.rule, y.field);
}

void SortFindings(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(), ComesBefore);
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/Finding.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <tuple>

#include "check/MessageTemplate.h"

namespace torvix {
namespace {

// Holds the table of every rule a check can report, and makes, names and orders the findings that
// refer to it. A row gives the rule's level, code, field and French message templates, and the
// static_asserts after the table stop the build when a row is misplaced, repeats a code or has a
// template that does not fit. FindingMaker::Make looks up the row and packs a finding into a few
// small numbers, moving values that do not fit to a shared list kept under a mutex. SortFindings
// then puts findings in the order of ComesBefore.
constexpr Level E = Level::Error;
constexpr Level W = Level::Warning;
constexpr Level N = Level::Note;
// Short names for the field column of the table. A positive number there fixes the QSO field,
// counted from 1; kNone is for rows about no field and kKey for rows about a header key.
constexpr std::int8_t kNone = kNoField;
constexpr std::int8_t kKey = kKeyField;
// For rules that serve several fields, such as the two serial numbers: the caller of Make gives
// the field number in values.field.
constexpr std::int8_t kGiven = kGivenField;

// One row per rule, in the order of the enumeration (checked below).
constexpr RuleInfo kRules[] = {
    // The file as a whole.
    {Rule::FileByteOrderMark, N, "file.bom", kNone,
     "Le fichier commence par une marque d'ordre des octets UTF-8, que le format ne prévoit pas."},
    {Rule::FileLineEnds, N, "file.line-end", kNone,
     "{lines} ligne(s) ne finissent pas par CR LF comme le veut le format."},
    {Rule::FileLineLength, N, "file.line-length", kNone,
     "{lines} ligne(s) dépassent 75 caractères (la plus longue en a {longest})."},
    {Rule::FileCharacters, N, "file.characters", kNone,
     "{lines} ligne(s) ont des octets hors du jeu de caractères du format (codes 10, 13 et 32 à "
     "127)."},
    {Rule::FileRead, E, "file.read", kNone,
     "Lecture du fichier interrompue ({reason}) : le contrôle porte sur ce qui a été lu."},
    // The header.
    {Rule::IdentifierMissing, E, "header.identifier.missing", kNone,
     "Pas de ligne [REG1TEST;1] : les lignes Clé=valeur avant la première section sont lues "
     "comme l'en-tête."},
    {Rule::IdentifierMisspelt, E, "header.identifier.misspelt", kNone,
     "L'en-tête est sous « {written} » au lieu de [REG1TEST;1] ; il est lu quand même."},
    {Rule::IdentifierNotFirst, E, "header.identifier.not-first", kNone,
     "[REG1TEST;1] doit être la première ligne du fichier."},
    {Rule::IdentifierAfterSection, W, "header.identifier.after-section", kNone,
     "[REG1TEST;1] vient après la section « {written} » de la ligne {earlierLine} ; l'en-tête "
     "est lu quand même."},
    {Rule::RemarksMissing, W, "header.remarks.missing", kNone,
     "Section [Remarks] absente ; le format la demande même sans remarque."},
    {Rule::HeaderLineMalformed, W, "header.line.malformed", kNone,
     "Ligne d'en-tête sans « = » : « {written} »."},
    {Rule::KeyRepeated, W, "header.key.repeated", kKey,
     "Clé {key} répétée ; la valeur de la ligne {earlierLine} est gardée."},
    {Rule::KeyUnknown, N, "header.key.unknown", kKey, "Clé {key} inconnue du format."},
    {Rule::KeyMissing, E, "header.key.missing", kKey, "Clé {key} absente ou vide."},
    {Rule::DatesMalformed, E, "header.tdate.malformed", kKey,
     "TDate « {value} » n'a pas la forme AAAAMMJJ;AAAAMMJJ."},
    {Rule::DatesNotARange, E, "header.tdate.range", kKey,
     "TDate « {value} » n'est pas une période réelle (jour inexistant ou fin avant le début)."},
    {Rule::StationCallInvalid, E, "header.pcall.invalid", kKey,
     "PCall « {value} » n'est pas un indicatif plausible."},
    {Rule::StationLocatorInvalid, E, "header.pwwlo.invalid", kKey,
     "PWWLo « {value} » n'est pas un locator valide de six caractères."},
    {Rule::BandUnknown, E, "header.pband.unknown", kKey,
     "PBand « {value} » n'est pas une bande du format."},
    {Rule::BandAlias, N, "header.pband.alias", kKey,
     "PBand « {value} » est lu comme la bande {reading}."},
    {Rule::SectionUnknown, W, "header.psect.unknown", kKey,
     "PSect « {value} » n'est pas une section connue (SO, MO, leurs variantes 6H et MGM, CHECK)."},
    {Rule::SectionFreeText, N, "header.psect.free-text", kKey,
     "PSect « {value} » est lu comme la section {reading}."},
    {Rule::ClaimMalformed, E, "header.claim.malformed", kKey,
     "{key} « {value} » n'a pas la forme {form}."},
    {Rule::ClaimEmpty, N, "header.claim.empty", kKey,
     "{key} « {value} » ne déclare rien ; il n'est pas comparé aux lignes."},
    {Rule::ClaimCommas, W, "header.claim.commas", kKey,
     "{key} « {value} » sépare ses parties par des virgules ; il est lu comme {reading}."},
    // The claims against the QSO lines.
    {Rule::ClaimQsos, W, "claim.qsos.differs", kKey,
     "QSO déclarés ({key}) : {claimed} ; comptés d'après les lignes (sans doublons ni ERROR) : "
     "{computed}."},
    {Rule::ClaimPoints, W, "claim.points.differs", kKey,
     "Points déclarés ({key}) : {claimed} ; calculés d'après les lignes : {computed}."},
    {Rule::ClaimSquares, W, "claim.squares.differs", kKey,
     "Carrés déclarés ({key}) : {claimed} ; carrés distincts des lignes : {computed}."},
    {Rule::ClaimSquareBonus, W, "claim.square-bonus.differs", kKey,
     "Bonus déclaré ({key}) : {claimed} ; calculé d'après les lignes : {computed}."},
    {Rule::ClaimExchanges, W, "claim.exchanges.differs", kKey,
     "Échanges déclarés ({key}) : {claimed} ; échanges distincts des lignes : {computed}."},
    {Rule::ClaimExchangeBonus, W, "claim.exchange-bonus.differs", kKey,
     "Bonus déclaré ({key}) : {claimed} ; calculé d'après les lignes : {computed}."},
    {Rule::ClaimCountries, W, "claim.countries.differs", kKey,
     "Pays DXCC déclarés ({key}) : {claimed} ; pays distincts des indicatifs : {computed}."},
    {Rule::ClaimCountryBonus, W, "claim.country-bonus.differs", kKey,
     "Bonus déclaré ({key}) : {claimed} ; calculé d'après les lignes : {computed}."},
    {Rule::ClaimTotal, W, "claim.total.differs", kKey,
     "Score total déclaré ({key}) : {claimed} ; points et bonus calculés : {computed}."},
    // Made only when the log has a farthest QSO.
    {Rule::ClaimBestDx, W, "claim.best-dx.differs", kKey,
     "Meilleur DX déclaré ({key}) : « {claimed} » ; le plus lointain : {farthestCall} "
     "{farthestLocator} {computed} km (ligne {farthestLine})."},
    // The QSO section.
    {Rule::QsoSectionMissing, E, "section.qso.missing", kNone,
     "Section [QSORecords;N] absente : aucune ligne de QSO."},
    {Rule::QsoSectionMisspelt, E, "section.qso.misspelt", kNone,
     "Section de QSO écrite « {written} » au lieu de [QSORecords;N] ; elle est lue quand même."},
    {Rule::QsoCountInvalid, E, "section.qso.count-invalid", kNone,
     "Le nombre de QSO déclaré « {written} » n'est pas un nombre."},
    // The other form names the lines past the count.
    {Rule::QsoCountDiffers, E, "section.qso.count", kNone,
     "[QSORecords;{declared}] déclare {declared} QSO ; la section en contient {found}.",
     "[QSORecords;{declared}] déclare {declared} QSO ; la section en contient {found} : lignes "
     "au-delà du compte déclaré : {pastLines}."},
    {Rule::OtherSection, N, "section.unknown", kNone, "Section « {written} » inconnue du format."},
    // Each QSO line.
    {Rule::FieldCount, E, "qso.fields.count", kNone, "La ligne a {fields} champs au lieu de 15."},
    {Rule::FieldsExtra, W, "qso.fields.extra", kNone,
     "{lines} ligne(s) de QSO finissent par des « ; » en trop (champs vides après le 15e) : "
     "{firstLines}."},
    {Rule::FieldBlanks, W, "qso.fields.blanks", kNone,
     "{lines} ligne(s) de QSO ont des blancs autour de leurs champs ; ils sont ignorés."},
    {Rule::DateInvalid, E, "qso.date.invalid", 1,
     "Date « {value} » : une date AAMMJJ réelle est attendue."},
    // One finding for all the lines: a wrong TDate puts every line outside it.
    {Rule::DateOutside, E, "qso.date.outside", 1,
     "Date « {value} » hors des dates du concours (TDate) ; {lines} ligne(s) en tout : "
     "{firstLines}."},
    // Only with the contest's rules, which give the period on the log's band.
    {Rule::PeriodOutside, E, "qso.period.outside", 2,
     "QSO hors de la période du concours ({value}) ; {lines} ligne(s) en tout : {firstLines}."},
    {Rule::TimeInvalid, E, "qso.time.invalid", 2,
     "Heure « {value} » : une heure UTC HHMM de 0000 à 2359 est attendue."},
    {Rule::TimeOrder, W, "qso.time.order", 2,
     "QSO plus ancien que celui de la ligne {earlierLine}."},
    {Rule::CallInvalid, E, "qso.call.invalid", 3,
     "Indicatif « {call} » non plausible (3 à 14 caractères, préfixe et suffixe portables "
     "admis)."},
    {Rule::CallError, N, "qso.call.error", 3,
     "QSO noté ERROR, gardé pour la numérotation ; il ne compte pas."},
    {Rule::CallOwn, E, "qso.call.own", 3,
     "Indicatif « {call} » : la station elle-même (PCall) ; le QSO ne compte pas."},
    {Rule::ErrorWithPoints, W, "qso.call.error-points", 11,
     "QSO ERROR avec « {claimed} » points au lieu de 0."},
    {Rule::CallNotListed, N, "qso.call.not-listed", 3,
     "Indicatif « {call} » absent de la liste MASTER.SCP des stations actives."},
    {Rule::CallNoCountry, N, "qso.call.no-country", 3, "Pays inconnu pour l'indicatif « {call} »."},
    {Rule::ModeInvalid, E, "qso.mode.invalid", 4,
     "Mode « {value} » : un chiffre de 0 à 9, ou rien, est attendu."},
    {Rule::ReportInvalid, E, "qso.report.invalid", kGiven,
     "{fieldLabel} « {value} » : 2 ou 3 caractères (RS, RST ou RS suivi de A, S ou M) ou rien."},
    {Rule::SerialInvalid, E, "qso.serial.invalid", kGiven,
     "{fieldLabel} « {value} » n'est pas un nombre."},
    {Rule::SerialForm, W, "qso.serial.form", kGiven,
     "{fieldLabel} « {value} » : 3 ou 4 chiffres avec les zéros de tête sont attendus."},
    {Rule::ExchangeInvalid, E, "qso.exchange.invalid", 9,
     "Échange reçu « {value} » de plus de 6 caractères."},
    {Rule::LocatorInvalid, E, "qso.locator.invalid", 10, "Locator « {value} » non valide."},
    {Rule::LocatorShort, W, "qso.locator.short", 10,
     "Locator « {value} » de 4 caractères : la distance ne peut être calculée."},
    {Rule::PointsInvalid, E, "qso.points.invalid", 11,
     "Points « {value} » : 1 à 6 chiffres sont attendus."},
    {Rule::PointsDiffer, W, "qso.points.differs", 11,
     "Points déclarés « {claimed} », calculés {computed}."},
    {Rule::PointsRounded, W, "qso.points.rounded", 11,
     "{lines} ligne(s) ont un point de plus que la règle, les kilomètres arrondis au lieu "
     "d'être tronqués : {firstLines}."},
    {Rule::PointsKilometres, W, "qso.points.kilometres", 11,
     "{lines} ligne(s) ont les points d'un concours au kilomètre, non ceux des règles du "
     "concours : {firstLines}."},
    {Rule::FlagInvalid, E, "qso.flag.invalid", kGiven,
     "{fieldLabel} « {value} » : {allowedFlag} ou rien est attendu."},
    // The other form: marked new but worked before.
    {Rule::NewExchangeFlag, W, "qso.new-exchange.differs", 12,
     "Premier contact de l'échange « {value} », non marqué N.",
     "Marqué N, mais de l'échange « {value} » déjà contacté avant."},
    {Rule::NewSquareFlag, W, "qso.new-square.differs", 13,
     "Premier contact du carré « {value} », non marqué N.",
     "Marqué N, mais du carré « {value} » déjà contacté avant."},
    {Rule::NewLocatorFlag, N, "qso.new-square.locator", 13,
     "Marqué N pour le nouveau locator « {value} », dans un carré déjà contacté."},
    {Rule::NewCountryFlag, W, "qso.new-country.differs", 14,
     "Premier contact du pays de « {call} », non marqué N.",
     "Marqué N, mais du pays de « {call} » déjà contacté avant."},
    {Rule::FlagUnused, N, "qso.flag.unused", kGiven,
     "Le journal ne marque pas {flagMeaning} (champ {field}) ; {firstContacts} premier(s) "
     "contact(s) sans N."},
    {Rule::DuplicateUnmarked, W, "qso.duplicate.unmarked", 15,
     "Doublon non marqué D : « {call} » déjà contacté à la ligne {earlierLine}."},
    // Instead of the one above for each line, when the log works its stations again and again
    // (more lines repeat a station than there are stations, and more than five): one cause.
    {Rule::DuplicatesRepeated, W, "qso.duplicate.repeated", 15,
     "Le journal refait sans cesse les mêmes stations (plus de QSO répétés que de stations) : "
     "{lines} doublon(s) non marqué(s) D, qui ne comptent pas : {firstLines}."},
    {Rule::DuplicateNotDuplicate, W, "qso.duplicate.not-duplicate", 15,
     "Marqué D, mais premier QSO avec « {call} »."},
    {Rule::DuplicatePoints, W, "qso.duplicate.points", 11,
     "Doublon avec « {claimed} » points au lieu de 0."},
    // The reference files.
    {Rule::CountriesUnavailable, N, "countries.unavailable", kNone, "{reason}"},
    {Rule::CallListUnavailable, N, "calls.unavailable", kNone, "{reason}"},
};

// Taken from the table itself, so the checks and loops below follow when a row is added.
constexpr std::size_t kRuleCount = std::size(kRules);
// Catches a row left out or added twice. The name compared must be the last of the enumeration, so
// a rule added after CallListUnavailable has to take its place here.
static_assert(kRuleCount == static_cast<std::size_t>(Rule::CallListUnavailable) + 1,
              "one row per rule");

// InfoOf uses the rule's value as an index, so a row out of place would give a finding another
// rule's level and message. The count alone would not notice two swapped rows: both keep the same
// total, but here row i would no longer hold the rule whose value is i.
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        if (kRules[i].rule != static_cast<Rule>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInEnumOrder(), "row i is the rule whose value is i");

// Compares each pair of rows once: row 3 is held against rows 0, 1 and 2. The work grows with the
// square of the table, but it is done by the compiler and costs a run nothing.
constexpr bool CodesDistinct() {
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (kRules[i].code == kRules[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(CodesDistinct(), "each code names one rule");

// Each template well formed; a key named only by a row about a key, a field's words only by a
// row with a field; a finding's field fixed (1 to 15) or one of the marks.
constexpr bool TemplateFitsRow(const RuleInfo& row, std::string_view text) {
    // True when a finding of this row will carry a field number, either fixed by the row or given
    // to Make. Without one, a template naming the field's words would have nothing to put there.
    const bool hasField = row.field > 0 || row.field == kGivenField;
    // The form is checked first: && stops at a malformed text, so NamesValueFrom is asked only
    // about well-formed ones.
    return IsValidTemplate(text) &&
           (row.field == kKeyField || !NamesValueFrom(text, ValueSource::Key)) &&
           (hasField || !NamesValueFrom(text, ValueSource::Field));
}

// Holds each row to what Make relies on. The limit of 15 for the field is also the largest number
// its four-bit mask lets through. An empty otherMessage is allowed and means that the rule has a
// single wording; a second wording must meet the same conditions as the first, since a finding may
// be told with either.
constexpr bool RowsWellMade() {
    for (const RuleInfo& row : kRules) {
        if (row.field < kGivenField || row.field > 15 || row.code.empty() ||
            !TemplateFitsRow(row, row.message) ||
            (!row.otherMessage.empty() && !TemplateFitsRow(row, row.otherMessage))) {
            return false;
        }
    }
    return true;
}
static_assert(RowsWellMade(), "every template fits its row");

} // namespace

std::string_view LevelName(Level level) {
    // No default case, so that compilers which warn about unhandled enumerators can point here
    // when a level is added.
    switch (level) {
    case Level::Error:
        return "error";
    case Level::Warning:
        return "warning";
    case Level::Note:
        return "note";
    }
    // Reached only by a value that is none of the enumerators; every path has to return a text.
    return "note";
}

// A plain index without a range check, so rule must be a real enumerator. The reference is to the
// static table and stays valid for the whole run.
const RuleInfo& InfoOf(Rule rule) {
    return kRules[static_cast<std::size_t>(rule)];
}

// A view of the static table, not a copy: rows come in enumeration order and the span may be kept.
std::span<const RuleInfo> RuleTable() {
    return kRules;
}

// A finding takes one of two forms. In the compact one, the text is an offset and a size within
// the log's bytes and the number lies in value. In the other, aside is 1 and value is an index
// into asides_, where the full values are. Whoever reads a finding must look at aside before using
// value. For a text of 6 bytes at offset 120 with the number 42, and nothing else given, the
// result is textAt 120, textSize 6 and value 42; adding another number of 7 sends it all aside.
Finding FindingMaker::Make(Rule rule, std::size_t line, const FindingValues& values,
                           std::uint32_t key, std::uint32_t detail) const {
    const RuleInfo& row = InfoOf(rule);
    // Both asserts hold the caller to the row: a rule with a given field needs its number, and the
    // other form needs a second template. They vanish when NDEBUG is defined, so they guard
    // development builds and are no handling of bad input.
    assert(row.field != kGivenField || values.field != 0);
    assert(!values.otherForm || !row.otherMessage.empty());
    Finding f;
    f.rule = rule;
    // A field fixed by the row wins over the one in values. Rows about a key or about no field
    // give 0, which stands for no QSO field, as those are counted from 1.
    const unsigned field = row.field > 0              ? static_cast<unsigned>(row.field)
                           : row.field == kGivenField ? values.field
                                                      : 0U;
    // The mask keeps the low four bits: 15 passes unchanged, while 16 would turn into 0.
    f.field = field & 0xFU; // 15 at most
    f.otherForm = values.otherForm ? 1 : 0;
    f.line = static_cast<std::uint32_t>(line);
    // Compared as addresses: a text of the log lies within its bytes.
    const auto at = reinterpret_cast<std::uintptr_t>(values.text.data());
    // Compared as integers because the language does not define an order between pointers into
    // unrelated objects, and a text may come from outside the log.
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
    // The order of these tests matters. at >= base comes first, so the subtraction cannot wrap;
    // the offset is then held to the log's size, so the room left cannot wrap either. In a log of
    // 1000 bytes, a text at offset 990 may have 10 bytes: 10 is within 1000 - 990, but 11 is not.
    // Writing the last test as a subtraction also avoids a sum that could overflow.
    const bool inLog = values.text.empty() || (at >= base && at - base <= bytes_.size() &&
                                               values.text.size() <= bytes_.size() - (at - base));
    // The limits are the widths cast to below: 16 bits for the text's size, 32 for its offset and
    // for the number. Without them a larger value would be cut silently, 65536 bytes becoming 0. A
    // negative number goes aside for the same reason. The other number, the key and the detail
    // have no place in the compact form, so each must be 0.
    const bool fits = inLog && values.text.size() <= 0xFFFF && (at - base) <= 0xFFFFFFFFU &&
                      values.number >= 0 && values.number <= 0xFFFFFFFFLL &&
                      values.otherNumber == 0 && key == 0 && detail == 0;
    if (fits) {
        f.textAt = values.text.empty() ? 0 : static_cast<std::uint32_t>(at - base);
        f.textSize = static_cast<std::uint16_t>(values.text.size());
        f.value = static_cast<std::uint32_t>(values.number);
        return f;
    }
    // Tells the two meanings of value apart; in this form textAt and textSize are not set here.
    f.aside = 1;
    // Make is const and may run in several threads, yet it appends to a shared list here. The lock
    // is taken only on this path, so compact findings never wait for each other.
    const std::lock_guard<std::mutex> lock(mutex_);
    // The size before the push is the new entry's index: with 3 entries held, value is 3 and the
    // list grows to 4. Reading the size and pushing must stay under the same lock, or two threads
    // could take the same index. Entries must not be removed or reordered while findings refer to
    // them.
    f.value = static_cast<std::uint32_t>(asides_.size());
    asides_.push_back(FindingAside{values.text, values.number, values.otherNumber, key, detail});
    return f;
}

// Uses the numbering of the table's field column: 3 gives "call" and 11 gives "points". 0 and
// numbers past 15 give an empty name instead of reading outside the array.
std::string_view QsoFieldName(std::size_t k) {
    static constexpr std::array<std::string_view, 15> kNames = {
        "date",       "time",           "call",           "mode",       "sentReport",
        "sentNumber", "receivedReport", "receivedNumber", "exchange",   "locator",
        "points",     "newExchange",    "newSquare",      "newCountry", "duplicate"};
    return k >= 1 && k <= kNames.size() ? kNames[k - 1] : std::string_view{};
}

bool ComesBefore(const Finding& x, const Finding& y) {
    return std::tuple(x.level(), x.line, x.rule, static_cast<int>(x.field)) <
           std::tuple(y.level(), y.line, y.rule, static_cast<int>(y.field));
}

// For findings that share a line, as the line is not compared. The level does not count either,
// unlike in ComesBefore: CallError, a note, comes before CallOwn, an error, because its rule is
// earlier in the enumeration.
bool ComesBeforeOnItsLine(const Finding& x, const Finding& y) {
    return std::tuple(x.rule, static_cast<int>(x.field)) <
           std::tuple(y.rule, static_cast<int>(y.field));
}

void SortFindings(std::vector<Finding>& findings) {
    // Stable, because ComesBefore can find two findings equal: they then keep the order in which
    // they stand in the vector, and the same input gives the same report. A plain sort could swap
    // them.
    std::stable_sort(findings.begin(), findings.end(), ComesBefore);
}

} // namespace torvix

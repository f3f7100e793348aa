#include "check/ReportOutput.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/Parallel.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

std::string_view QsoFieldLabel(std::size_t k) {
    static constexpr std::array<std::string_view, 15> kLabels = {
        "date",          "heure",          "indicatif",     "mode",         "report envoyé",
        "numéro envoyé", "report reçu",    "numéro reçu",   "échange reçu", "locator reçu",
        "points",        "nouvel échange", "nouveau carré", "nouveau pays", "doublon"};
    return k >= 1 && k <= kLabels.size() ? kLabels[k - 1] : std::string_view{};
}

std::string Number(std::int64_t n) {
    return std::to_string(n);
}

class Message {
public:
    Message(const Finding& f, const CheckedLog& log, CodePage page)
        : f_(f), log_(log), page_(page) {}

    // The finding's log text, quoted.
    std::string Quoted() const { return Quote(f_.text); }
    std::string Quote(std::string_view bytes) const {
        return "« " + DisplayText(bytes, page_) + " »";
    }
    std::string Key() const { return DisplayText(log_.KeyOf(f_), page_); }
    std::string Detail() const { return std::string(log_.DetailOf(f_)); }
    std::string Shown(std::string_view bytes) const { return DisplayText(bytes, page_); }

private:
    const Finding& f_;
    const CheckedLog& log_;
    CodePage page_;
};

} // namespace

std::string_view LevelLabel(Level level) {
    switch (level) {
    case Level::Error:
        return "erreur";
    case Level::Warning:
        return "avertissement";
    case Level::Note:
        return "note";
    }
    return "note";
}

std::string FindingMessage(const Finding& f, const CheckedLog& log, CodePage page) {
    const Message m(f, log, page);
    const std::string a = Number(f.a);
    const std::string b = Number(f.b);
    switch (f.rule) {
    case Rule::FileByteOrderMark:
        return "Le fichier commence par une marque d'ordre des octets UTF-8, que le format ne "
               "prévoit pas.";
    case Rule::FileLineEnds:
        return a + " ligne(s) ne finissent pas par CR LF comme le veut le format.";
    case Rule::FileLineLength:
        return a + " ligne(s) dépassent 75 caractères (la plus longue en a " + b + ").";
    case Rule::FileCharacters:
        return a + " ligne(s) ont des octets hors du jeu de caractères du format (codes 10, 13 "
                   "et 32 à 127).";
    case Rule::FileRead:
        return "Lecture du fichier interrompue (" + m.Detail() +
               ") : le contrôle porte sur ce qui a été lu.";
    case Rule::IdentifierMissing:
        return "Pas de ligne [REG1TEST;1] : les lignes Clé=valeur avant la première section "
               "sont lues comme l'en-tête.";
    case Rule::IdentifierMisspelt:
        return "L'en-tête est sous " + m.Quoted() +
               " au lieu de [REG1TEST;1] ; il est lu quand même.";
    case Rule::IdentifierNotFirst:
        return "[REG1TEST;1] doit être la première ligne du fichier.";
    case Rule::RemarksMissing:
        return "Section [Remarks] absente ; le format la demande même sans remarque.";
    case Rule::HeaderLineMalformed:
        return "Ligne d'en-tête sans « = » : " + m.Quoted() + ".";
    case Rule::KeyRepeated:
        return "Clé " + m.Key() + " répétée ; la valeur de la ligne " + a + " est gardée.";
    case Rule::KeyUnknown:
        return "Clé " + m.Key() + " inconnue du format.";
    case Rule::KeyMissing:
        return "Clé " + m.Key() + " absente ou vide.";
    case Rule::DatesMalformed:
        return "TDate " + m.Quoted() + " n'a pas la forme AAAAMMJJ;AAAAMMJJ.";
    case Rule::DatesNotARange:
        return "TDate " + m.Quoted() +
               " n'est pas une période réelle (jour inexistant ou fin "
               "avant le début).";
    case Rule::StationCallInvalid:
        return "PCall " + m.Quoted() + " n'est pas un indicatif plausible.";
    case Rule::StationLocatorInvalid:
        return "PWWLo " + m.Quoted() + " n'est pas un locator valide de six caractères.";
    case Rule::BandUnknown:
        return "PBand " + m.Quoted() + " n'est pas une bande du format.";
    case Rule::BandAlias:
        return "PBand " + m.Quoted() + " est lu comme la bande " + m.Detail() + ".";
    case Rule::SectionUnknown:
        return "PSect " + m.Quoted() +
               " n'est pas une section connue (SO, MO, leurs variantes "
               "6H et MGM, CHECK).";
    case Rule::SectionFreeText:
        return "PSect " + m.Quoted() + " est lu comme la section " + m.Detail() + ".";
    case Rule::ClaimMalformed:
        return m.Key() + " " + m.Quoted() + " n'a pas la forme " + m.Detail() + ".";
    case Rule::ClaimQsos:
        return "QSO déclarés (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; comptés d'après les "
               "lignes (sans doublons ni ERROR) : " +
               a + ".";
    case Rule::ClaimPoints:
        return "Points déclarés (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; calculés d'après les distances : " + a + ".";
    case Rule::ClaimSquares:
        return "Carrés déclarés (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; carrés distincts des lignes : " + a + ".";
    case Rule::ClaimSquareBonus:
    case Rule::ClaimExchangeBonus:
    case Rule::ClaimCountryBonus:
        return "Bonus déclaré (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; calculé d'après les lignes : " + a + ".";
    case Rule::ClaimExchanges:
        return "Échanges déclarés (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; échanges distincts des lignes : " + a + ".";
    case Rule::ClaimCountries:
        return "Pays DXCC déclarés (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; pays distincts des indicatifs : " + a + ".";
    case Rule::ClaimTotal:
        return "Score total déclaré (" + m.Key() + ") : " + m.Shown(f.text) +
               " ; points et bonus calculés : " + a + ".";
    case Rule::ClaimBestDx: {
        std::string computed = "non calculable";
        if (log.farthest) {
            computed = m.Shown(log.farthest->call) + " " + m.Shown(log.farthest->locator) + " " +
                       a + " km (ligne " + Number(static_cast<std::int64_t>(log.farthest->line)) +
                       ")";
        }
        return "Meilleur DX déclaré (" + m.Key() + ") : " + m.Quoted() +
               " ; le plus lointain : " + computed + ".";
    }
    case Rule::QsoSectionMissing:
        return "Section [QSORecords;N] absente : aucune ligne de QSO.";
    case Rule::QsoSectionMisspelt:
        return "Section de QSO écrite " + m.Quoted() +
               " au lieu de [QSORecords;N] ; elle est lue quand même.";
    case Rule::QsoCountInvalid:
        return "Le nombre de QSO déclaré " + m.Quoted() + " n'est pas un nombre.";
    case Rule::QsoCountDiffers:
        if (log.DetailOf(f).empty()) {
            return "[QSORecords;" + a + "] déclare " + a + " QSO ; la section en contient " + b +
                   ".";
        }
        return "[QSORecords;" + a + "] déclare " + a + " QSO ; la section en contient " + b +
               " : lignes au-delà du compte déclaré : " + m.Detail() + ".";
    case Rule::OtherSection:
        return "Section " + m.Quoted() + " inconnue du format.";
    case Rule::FieldCount:
        return "La ligne a " + a + " champs au lieu de 15.";
    case Rule::FieldsExtra:
        return "« ; » en trop en fin de ligne (" + a + " champs, les derniers vides).";
    case Rule::FieldBlanks:
        return a + " ligne(s) de QSO ont des blancs autour de leurs champs ; ils sont ignorés.";
    case Rule::DateInvalid:
        return "Date " + m.Quoted() + " : une date AAMMJJ réelle est attendue.";
    case Rule::DateOutside:
        return "Date " + m.Quoted() + " hors des dates du concours (TDate).";
    case Rule::TimeInvalid:
        return "Heure " + m.Quoted() + " : une heure UTC HHMM de 0000 à 2359 est attendue.";
    case Rule::TimeOrder:
        return "QSO plus ancien que celui de la ligne " + a + ".";
    case Rule::CallInvalid:
        return "Indicatif " + m.Quoted() +
               " non plausible (3 à 14 caractères, préfixe et "
               "suffixe portables admis).";
    case Rule::CallError:
        return "QSO noté ERROR, gardé pour la numérotation ; il ne compte pas.";
    case Rule::ErrorWithPoints:
        return "QSO ERROR avec " + m.Quoted() + " points au lieu de 0.";
    case Rule::CallNotListed:
        return "Indicatif " + m.Quoted() + " absent de la liste MASTER.SCP des stations actives.";
    case Rule::CallNoCountry:
        return "Pays inconnu pour l'indicatif " + m.Quoted() + ".";
    case Rule::ModeInvalid:
        return "Mode " + m.Quoted() + " : un chiffre de 0 à 9, ou rien, est attendu.";
    case Rule::ReportInvalid:
        return std::string(QsoFieldLabel(f.field)) + " " + m.Quoted() +
               " : 2 ou 3 caractères (RS, RST ou RS suivi de A, S ou M) ou rien.";
    case Rule::SerialInvalid:
        return std::string(QsoFieldLabel(f.field)) + " " + m.Quoted() + " n'est pas un nombre.";
    case Rule::SerialForm:
        return std::string(QsoFieldLabel(f.field)) + " " + m.Quoted() +
               " : 3 ou 4 chiffres avec les zéros de tête sont attendus.";
    case Rule::ExchangeInvalid:
        return "Échange reçu " + m.Quoted() + " de plus de 6 caractères.";
    case Rule::LocatorInvalid:
        return "Locator " + m.Quoted() + " non valide.";
    case Rule::LocatorShort:
        return "Locator " + m.Quoted() + " de 4 caractères : la distance ne peut être calculée.";
    case Rule::PointsInvalid:
        return "Points " + m.Quoted() + " : 1 à 6 chiffres sont attendus.";
    case Rule::PointsDiffer:
        return "Points déclarés " + m.Quoted() + ", calculés " + a + ".";
    case Rule::FlagInvalid:
        return std::string(QsoFieldLabel(f.field)) + " " + m.Quoted() + " : " +
               (f.field == 15 ? "D" : "N") + " ou rien est attendu.";
    case Rule::NewExchangeFlag:
    case Rule::NewSquareFlag:
    case Rule::NewCountryFlag: {
        const std::string what = f.rule == Rule::NewExchangeFlag ? "de l'échange "
                                 : f.rule == Rule::NewSquareFlag ? "du carré "
                                                                 : "du pays de ";
        return f.a != 0 ? "Premier contact " + what + m.Quoted() + ", non marqué N."
                        : "Marqué N, mais " + what + m.Quoted() + " déjà contacté avant.";
    }
    case Rule::FlagUnused: {
        const std::string what = f.field == 12   ? "les nouveaux échanges"
                                 : f.field == 13 ? "les nouveaux carrés"
                                                 : "les nouveaux pays";
        return "Le journal ne marque pas " + what + " (champ " + Number(f.field) + ") ; " + a +
               " premier(s) contact(s) sans N.";
    }
    case Rule::DuplicateUnmarked:
        return "Doublon non marqué D : " + m.Quoted() + " déjà contacté à la ligne " + a + ".";
    case Rule::DuplicateNotDuplicate:
        return "Marqué D, mais premier QSO avec " + m.Quoted() + ".";
    case Rule::DuplicatePoints:
        return "Doublon avec " + m.Quoted() + " points au lieu de 0.";
    case Rule::CountriesUnavailable:
    case Rule::CallListUnavailable:
        return m.Detail();
    }
    return {};
}

void WriteReportJson(JsonWriter& json, const CheckedLog& log, CodePage page) {
    json.BeginObject();
    json.Key("errors").Integer(static_cast<std::int64_t>(log.errors));
    json.Key("warnings").Integer(static_cast<std::int64_t>(log.warnings));
    json.Key("notes").Integer(static_cast<std::int64_t>(log.notes));
    json.Key("findings").BeginArray();
    // A log of a million faults has a million findings: Items formats them side by side.
    json.Items(log.findings.size(), [&log, page](JsonWriter& out, std::size_t i) {
        const Finding& f = log.findings[i];
        out.BeginObject();
        out.Key("level").String(LevelName(f.level()));
        out.Key("code").String(InfoOf(f.rule).code);
        out.Key("line").Integer(f.line == 0 ? std::nullopt : std::optional<std::int64_t>(f.line));
        out.Key("field");
        if (!log.KeyOf(f).empty()) {
            out.String(DisplayText(log.KeyOf(f), page));
        } else if (f.field != 0) {
            out.String(QsoFieldName(f.field));
        } else {
            out.Null();
        }
        out.Key("message").String(FindingMessage(f, log, page));
        out.EndObject();
    });
    json.EndArray();
    json.EndObject();
}

namespace {

void AppendFindingText(std::string& out, const Finding& f, const CheckedLog& log, CodePage page) {
    out.append(LevelLabel(f.level()));
    if (f.line != 0) {
        out.append(" ligne ").append(std::to_string(f.line));
    }
    if (!log.KeyOf(f).empty()) {
        out.append(f.line != 0 ? ", " : " ").append(DisplayText(log.KeyOf(f), page));
    } else if (f.field != 0) {
        out.append(f.line != 0 ? ", champ " : " champ ").append(std::to_string(f.field));
        out.append(" (").append(QsoFieldLabel(f.field)).append(")");
    }
    out.append(" [").append(InfoOf(f.rule).code).append("] : ");
    out.append(FindingMessage(f, log, page)).push_back('\n');
}

} // namespace

void WriteReportText(OutputBuffer& buffer, const CheckedLog& log, CodePage page) {
    // In blocks, each block's lines formatted side by side and then written in order.
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    std::vector<std::string> parts;
    for (std::size_t block = 0; block < log.findings.size(); block += kBlock) {
        const std::size_t size = std::min(kBlock, log.findings.size() - block);
        parts.resize(StretchCount(size, 2048));
        ForEachStretch(size, parts.size(), [&](std::size_t i, std::size_t from, std::size_t to) {
            parts[i].clear();
            for (std::size_t k = from; k < to; ++k) {
                AppendFindingText(parts[i], log.findings[block + k], log, page);
            }
        });
        for (const std::string& part : parts) {
            buffer.Append(part);
        }
    }
}

} // namespace torvix

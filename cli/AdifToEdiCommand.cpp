// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AdifToEdiCommand.h"

#include <array>
#include <cstdio>

#include "check/BandSection.h"
#include "cli/AdifFiles.h"
#include "cli/InputFiles.h"
#include "util/DisplayText.h"

namespace torvix {
namespace {

// Turns one or more ADIF files into a single EDI log for one band. TakeOptions stores the options
// in settings_, output_ and ctyPath_; Run then reads every file into one AdifLog, loads the
// references, and has EdiFromAdif build the log and its counts. The result goes to standard output
// or to a file through WriteOutput, while all messages go to standard error. TakeOptions has to
// come before Run, which relies on those members.
constexpr std::array kFromAdifOptions = {
    OptionRow{"band", "", "BANDE",
              "la bande du journal : 145 MHz, 435 MHz, 1,3 GHz... ou 2m, 70cm, 144,\n"
              "432 ; seuls ses QSO sont écrits. Sans elle, la bande de tous les QSO\n"
              "quand ils sont d'une seule",
              "", ValueKind::Free, "", ""},
    OptionRow{"call", "", "INDICATIF",
              "l'indicatif de la station (PCall) ; par défaut le STATION_CALLSIGN des\n"
              "QSO, sinon leur OPERATOR",
              "", ValueKind::Free, "", ""},
    OptionRow{"locator", "", "LOCATOR",
              "le locator de la station (PWWLo) ; par défaut le MY_GRIDSQUARE des QSO", "",
              ValueKind::Free, "", ""},
    OptionRow{"section", "", "SECTION", "la section (PSect), par défaut SINGLE", "SINGLE",
              ValueKind::Words, "SINGLE MULTI SO-6H MO-6H SO-MGM MO-MGM CHECKLOG", ""},
    OptionRow{"contest", "", "NOM", "le nom du concours (TName) ; par défaut le CONTEST_ID des QSO",
              "", ValueKind::Free, "", ""},
    OptionRow{"output", "o", "FICHIER",
              "écrit le journal dans ce fichier (remplacé d'un coup : un nom\n"
              "temporaire, puis renommé). Sans elle, sur la sortie standard",
              "", ValueKind::File, "", ""},
    OptionRow{"cty", "", "FICHIER",
              "le fichier des pays, pour le champ 14 et CDXCs (par défaut\n"
              "/usr/share/hamradio-files/cty.dat)",
              kDebianCtyPath, ValueKind::File, "", ""},
};

// Exit code 3 differs from 1 in that the log has been written and can be opened to look for the
// errors.
constexpr CommandInfo kFromAdifInfo{
    "from-adif",
    "un journal EDI d'une bande écrit d'après un journal ADIF",
    "[--band BANDE] [--call INDICATIF] [--locator LOCATOR]\n"
    "[--section SECTION] [--contest NOM] [-o FICHIER] [--cty FICHIER]\n"
    "[--encoding NOM] FICHIER.adi...",
    "« from-adif » écrit un journal EDI (REG1TEST) des QSO d'une bande de journaux ADIF (.adi) :\n"
    "en ordre chronologique, points selon la distance, premiers carrés, échanges et pays\n"
    "marqués N, doublons marqués D à 0 point, totaux déclarés calculés, tels que « check » les\n"
    "compte. Un champ que le contrôle refuserait (report, numéro, échange, locator d'une autre\n"
    "forme) est laissé vide, un QSO à l'indicatif refusé laissé de côté ; la sortie d'erreur\n"
    "les compte.\n",
    kFromAdifOptions,
    "Code de sortie : 0 si le journal est écrit, 1 si un fichier n'a pu être lu ou s'il n'y a\n"
    "rien à écrire, 2 pour une erreur d'usage, 3 si le contrôle du journal écrit trouve une\n"
    "erreur.\n",
};

// Zero takes the singular, as French has it: "0 doublon marqué", "2 doublons marqués".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n > 1 ? many : one);
}

} // namespace

const CommandInfo& AdifToEdiCommand::Info() const {
    return kFromAdifInfo;
}

// Returns a French message to refuse the options, or nullopt to accept them. Only the band is
// checked here; the other values are stored as given.
std::optional<std::string> AdifToEdiCommand::TakeOptions(const ParsedOptions& options) {
    if (options.IsSet("band")) {
        const std::string band = options.Value("band").toStdString();
        const BandReading reading = ReadBand(band);
        if (reading.match == NameMatch::Unknown) {
            return "bande inconnue : " + band;
        }
        // Keeps the name ReadBand settled on, not the user's spelling. Without --band the setting
        // is left untouched, and Run words its summary for an empty one.
        settings_.band = reading.name;
    }
    settings_.call = options.Value("call").toStdString();
    settings_.locator = options.Value("locator").toStdString();
    settings_.section = options.LocalValue(*Row("section"));
    settings_.contestName = options.Value("contest").toStdString();
    output_ = options.LocalValue(*Row("output"));
    ctyPath_ = options.LocalValue(*Row("cty"));
    return std::nullopt;
}

// Stops at the first thing that prevents a complete log, and writes the output only once the whole
// EDI text exists in memory.
int AdifToEdiCommand::Run(const CommonRequest& request, OutputBuffer& out) {
    const CodePage locale = EnvironmentCodePage();
    AdifLog all;
    for (const std::string& path : request.arguments) {
        ReallocBuffer<char> bytes;
        try {
            bytes = ReadInputBytes(path);
        } catch (const IoError& e) {
            std::fprintf(stderr, "torvix-stats: %s : lecture impossible (%s)\n",
                         DisplayText(path).c_str(), e.what());
            // One unreadable file ends the run, since a log built from the remaining files would
            // silently lack its QSOs.
            return 1;
        }
        AdifLog log = ReadAdif({bytes.data(), bytes.size()}, request.codePage, locale);
        // Each fact said only when it holds, in the singular for one.
        if (log.byteLengths != 0) {
            std::fprintf(stderr, "torvix-stats: %s : %zu %s\n", DisplayText(path).c_str(),
                         log.byteLengths,
                         log.byteLengths == 1 ? "champ dont la longueur compte des octets"
                                              : "champs dont la longueur compte des octets");
        }
        if (log.unfinished != 0) {
            std::fprintf(stderr, "torvix-stats: %s : %zu %s\n", DisplayText(path).c_str(),
                         log.unfinished,
                         log.unfinished == 1 ? "champ après le dernier <EOR> laissé de côté"
                                             : "champs après le dernier <EOR> laissés de côté");
        }
        // The records of all files are pooled in argument order, so EdiFromAdif sees them as one
        // log. The counts of odd fields are not pooled: they were reported above under each file's
        // own name.
        for (AdifRecord& record : log.records) {
            all.records.push_back(std::move(record));
        }
    }
    const CheckReferences refs = LoadCheckReferences(ctyPath_, std::string(kDebianMasterScpPath));
    // settings_ is a member but refs is local to this call, so the pointer holds only until Run
    // returns. refs has to stay alive through EdiFromAdif, and any later use of settings_ needs
    // the pointer set again.
    settings_.references = &refs;
    const EdiFromAdifResult result = EdiFromAdif(all, settings_);
    // A problem means there is no log to write, so an existing output file is left as it is.
    if (!result.problem.empty()) {
        std::fprintf(stderr, "torvix-stats: %s\n", result.problem.c_str());
        return 1;
    }
    // The summary goes to standard error because standard output may be carrying the log itself.
    std::string line = "torvix-stats: " + Plural(result.written, "QSO écrit", "QSO écrits") +
                       " sur la bande " +
                       (settings_.band.empty() ? std::string("des QSO") : settings_.band) + " (" +
                       Plural(result.duplicates, "doublon marqué", "doublons marqués") + " D)";
    std::string left;
    // Collects only nonzero counts: 3, 0 and 1 give "3 QSO d'autres bandes, 1 QSO à l'indicatif
    // refusé".
    const auto add = [&left](std::size_t n, std::string_view one, std::string_view many) {
        if (n != 0) {
            left.append(left.empty() ? "" : ", ").append(Plural(n, one, many));
        }
    };
    add(result.otherBands, "QSO d'une autre bande", "QSO d'autres bandes");
    add(result.unreadable, "QSO sans indicatif, date ou heure valide",
        "QSO sans indicatif, date ou heure valide");
    add(result.dropped, "QSO à l'indicatif refusé", "QSO aux indicatifs refusés");
    if (!left.empty()) {
        line.append(" ; laissés de côté : ").append(left);
    }
    // Told apart from the list above because these QSOs are kept: only the refused field is
    // emptied.
    if (result.cleared != 0) {
        line.append(" ; ").append(
            Plural(result.cleared, "champ refusé laissé vide", "champs refusés laissés vides"));
    }
    std::fprintf(stderr, "%s\n", DisplayText(line).c_str());
    // Written before the error count is looked at, so a log with errors is still delivered. A
    // failed write returns 1 and hides the 3.
    if (const auto why = WriteOutput(output_, result.edi, out)) {
        std::fprintf(stderr, "torvix-stats: %s\n", why->c_str());
        return 1;
    }
    if (result.errors != 0) {
        std::fprintf(stderr, "torvix-stats: le contrôle du journal écrit trouve %zu erreur(s)\n",
                     result.errors);
        return 3;
    }
    return 0;
}

} // namespace torvix

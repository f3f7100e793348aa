// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/SummaryLines.h"

#include "edi/Text255.h"

namespace torvix {

// Builds the summary panel's text as a fixed sequence of labelled lines. A small lambda joins each
// header field to its label and cuts the result. An empty field still gives its line, with the
// label alone, so a line's position never depends on the log.
std::vector<std::string> SummaryLines(const LogHeaderSummary& h, std::int32_t declaredCount) {
    const auto line = [](std::string_view text, std::string_view field = {}) {
        std::string out(text);
        out.append(field);
        // The cut comes after the joining, so the label uses up part of the limit: "Nom  : " takes
        // 7 bytes and leaves at most 248 for the contest name.
        return std::string(FirstChars(out, kText255Capacity));
    };
    const std::string_view rule26 = " --------------------------";
    const std::string_view rule27 = " ---------------------------";
    return {
        line("Nom  : ", h.contestName.view()),
        line("Date : ", h.contestDates.view()),
        line("Call : ", h.call.view()),
        line("Locator : ", h.ownLocator.view()),
        line("Lieu   : ", h.place.view()),
        line("Bande  : ", h.band.view()),
        line(rule26),
        line("Radio Club : ", h.club.view()),
        line("Operateurs : ", h.operators.view()),
        line("Antennes   : ", h.antennas.view()),
        line(""),
        line(" Les Contacts : "),
        line(rule26),
        line("Qso Valides : ", h.validQsos.view()),
        line("Points  : ", h.totalPoints.view()),
        line("Locators Contactes : ", h.locatorsClaimed.view()),
        line("DXCC Contates : ", h.dxccClaimed.view()),
        line(rule27),
        line("Meilleur DX : ", h.bestDx.view()),
        line(""),
        line(rule27),
        line("Nombre de Contact : ", std::to_string(declaredCount)),
    };
}

} // namespace torvix

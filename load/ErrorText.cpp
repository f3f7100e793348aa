// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/ErrorText.h"

#include "edi/QsoTable.h"

namespace torvix {

std::string StandardErrorBoxText(std::string_view message) {
    std::string text(message);
    // Text ending in '!' or ')' gets no stop, as both sort below '.'. The unsigned cast makes the
    // last byte of an accented letter sort above it, even where char is signed.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

std::string CountConversionMessage(std::string_view text) {
    std::string message = "'";
    message.append(text).append("' n'est pas une valeur entière correcte");
    return message;
}

std::string NoSectionMessage() {
    return "Section [QSORecords] introuvable : ce fichier n'est pas un journal EDI complet.";
}

std::string TooManyQsosMessage(std::int32_t declared) {
    // Stops the build if the capacity changes while the text below still says 1 000 000.
    static_assert(QsoTable::kCapacity == 1'000'000, "the message names the limit");
    return "Le journal déclare " + std::to_string(declared) +
           " QSO, au-delà de la limite de 1 000 000 QSO : chargement refusé.";
}

} // namespace torvix

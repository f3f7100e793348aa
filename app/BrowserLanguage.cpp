// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BrowserLanguage.h"

using namespace Qt::StringLiterals;

namespace torvix {

// Chooses the browser's locale, with French in place of the C locale, makes it Qt's default and
// builds the language header from a locale.
QLocale BrowserLocale(const QLocale& system) {
    if (system.language() == QLocale::C) {
        return QLocale(QLocale::French, QLocale::France);
    }
    return system;
}

QString AcceptLanguage(const QLocale& locale) {
    const QString name = locale.bcp47Name();
    const QString language = name.section(u'-', 0, 0);
    // A bare "fr" is sent once, not as "fr,fr".
    return language == name ? name : name + u',' + language;
}

QLocale UseBrowserLanguage() {
    const QLocale locale = BrowserLocale(QLocale::system());
    if (QLocale() != locale) {
        QLocale::setDefault(locale);
    }
    return locale;
}

} // namespace torvix

// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the embedded browser's own texts (its error pages, its messages) and of the
// pages it asks for: the user's, or the program's own French when the user's locale names none.
#pragma once

#include <QLocale>
#include <QString>

namespace torvix {

// The locale the browser speaks for a user whose system locale is `system`: that one, unless it
// is the C locale (no language), where the program's own language, French, is taken.
QLocale BrowserLocale(const QLocale& system);

// The Accept-Language header for `locale`: its BCP 47 name, then its bare language when the name
// also holds a country ("de-AT,de").
QString AcceptLanguage(const QLocale& locale);

// Makes the browser speak BrowserLocale(QLocale::system()) and returns that locale: Qt WebEngine
// reads the default locale once, when its first profile is made, to choose its own texts, so this
// runs before. Only the C locale changes the default (to French).
QLocale UseBrowserLanguage();

} // namespace torvix

#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace mesavo {

// A locale as language and country codes, compared exactly as given. QLocale cannot stand for a bare
// language ("pt" without a country becomes pt_BR there), so catalogue selection works on this instead.
struct AppLocale {
    QString languageCode;
    QString countryCode; // empty for none

    // "pt_BR" / "pt-BR" / "pt" style identifiers; the script part, if any, is dropped.
    static AppLocale fromName(const QString& name);
    static AppLocale fromQLocale(const QLocale& locale);
    // The platform's current locale (LC_ALL / LC_MESSAGES / LANG as the process sees them).
    static AppLocale system();
    // The user's preferred locales, most preferred first: the LANGUAGE list (unless the locale is C or
    // POSIX, which ignores it), then system(). What the interface resolves against its supported locales.
    static QList<AppLocale> systemPreferred();

    QString toString() const { return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode; }
    bool operator==(const AppLocale&) const = default;
};

} // namespace mesavo

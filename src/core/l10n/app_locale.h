#pragma once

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

    QString toString() const { return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode; }
    bool operator==(const AppLocale&) const = default;
};

} // namespace mesavo

#pragma once

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <memory>
#include <stdexcept>

namespace mesavo {

// A locale outside the catalogue's four languages.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const AppLocale& locale);
    const AppLocale& locale() const { return m_locale; }

private:
    AppLocale m_locale;
};

// A new catalogue for the locale: pt with country BR gives pt_BR; otherwise the language alone decides (en,
// es, fr, pt with any other country or none). Codes are compared exactly. Throws UnsupportedLocaleError for
// any other language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale& locale);

// What the interface's localization scope asks of the catalogue.
struct AppLocalizationsDelegate {
    // True exactly for the languages en, es, fr and pt; the country is not looked at.
    static bool isSupported(const AppLocale& locale);
    // The catalogue for a supported locale, at once (nothing is read or awaited).
    static std::unique_ptr<AppLocalizations> load(const AppLocale& locale) { return lookupAppLocalizations(locale); }
    // A loaded catalogue stays until the locale changes.
    static bool shouldReload() { return false; }
};

// en, es, fr, pt, pt_BR, in that order; the first is the interface's last resort.
const QList<AppLocale>& supportedAppLocales();

// The interface locale when the user has not chosen one: the first of the preferred locales (most preferred
// first) that a supported locale matches exactly, else the first whose language one matches (the first such
// supported locale), else the first whose country one matches, else en.
AppLocale resolveInterfaceLocale(const QList<AppLocale>& preferred,
                                 const QList<AppLocale>& supported = supportedAppLocales());

// Lookups for code without a screen.
// The platform's current locale; pt_BR when the catalogue does not serve it.
std::unique_ptr<AppLocalizations> lookupSystemAppLocalizations();
// The interface language chosen in the settings (LocalizationPreferences), else the platform's current
// locale; pt_BR when the catalogue does not serve it.
std::unique_ptr<AppLocalizations> lookupInterfaceAppLocalizations();

} // namespace mesavo

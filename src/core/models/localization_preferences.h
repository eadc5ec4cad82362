#pragma once

#include "l10n/app_locale.h"
#include "models/currency_format.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

// The process-wide interface language and business currency, and the locale-to-currency rules behind every
// money text. Written only by the application state when it loads the settings and whenever the user changes
// them; read by code that has no screen.
class LocalizationPreferences {
public:
    // "pt_BR", "pt", "en", "es", "fr".
    static const QStringList& supportedLocaleCodes();
    // The 17 business currencies, in the settings' order.
    static const QStringList& supportedCurrencyCodes();

    // None for none and "auto"; the code itself when it is exactly one of the five language codes.
    static std::optional<QString> normalizeLocaleCode(const std::optional<QString>& value);
    // None for none and "auto"; the upper-cased code when it is one of the 17 currencies; none otherwise.
    static std::optional<QString> normalizeCurrencyCode(const std::optional<QString>& value);
    // "pt_BR" gives pt-BR; "pt", "en", "es", "fr" give the bare language; anything else gives none.
    static std::optional<AppLocale> localeFromCode(const std::optional<QString>& code);

    static std::optional<QString> currentLocaleCode();
    static void setCurrentLocaleCode(const std::optional<QString>& code);
    static std::optional<AppLocale> currentLocale();

    static std::optional<QString> currentCurrencyCode(); // the chosen business currency, none = infer
    static void setCurrentCurrencyCode(const std::optional<QString>& code); // normalised

    // The chosen language's locale, else the given one, else pt_BR; as "pt_BR", "en_US", "fr".
    static QString effectiveLocaleName(const std::optional<AppLocale>& systemLocale);
    // The chosen business currency, else the default of the locale text.
    static QString effectiveCurrencyCode(const QString& localeName);
    // The locale-to-currency table (es_AR → ARS, pt_PT → EUR, en_GB → USD, ...).
    static QString defaultCurrencyForLocale(const QString& localeName);
    // "R$" for BRL (any case); none for every other code, which then shows itself.
    static std::optional<QString> currencySymbolForCode(const QString& code);
    // The money format of the business currency in the effective locale.
    static CurrencyFormat currentCurrencyFormat(const std::optional<AppLocale>& systemLocale);

private:
    static std::optional<QString> s_localeCode;
    static std::optional<QString> s_currencyCode;
};

} // namespace mesavo

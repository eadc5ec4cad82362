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

    // The stored value of "Automático".
    static QString automaticCode() { return QStringLiteral("auto"); }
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
    // The chosen business currency, else the machine's (never the interface language's).
    static QString effectiveCurrencyCode();
    // The currency of the machine's region, what "auto" stands for: the locale of LC_ALL, else LC_MONETARY,
    // else LANG, else the system locale, through regionCurrencyCode.
    static QString machineCurrencyCode();
    // A locale name's currency ("pt_BR.UTF-8" gives BRL, "de_DE" EUR): the ISO code of its region when it is
    // one of the 17, else defaultCurrencyForLocale; BRL for a locale that names no language (C, POSIX).
    static QString regionCurrencyCode(const QString& localeName);
    // The locale-to-currency table (es_AR → ARS, pt_PT → EUR, en_GB → USD, ...).
    static QString defaultCurrencyForLocale(const QString& localeName);
    // "R$" for BRL (any case); none for every other code, which then shows itself.
    static std::optional<QString> currencySymbolForCode(const QString& code);
    // The money format of the business currency in the effective locale.
    static CurrencyFormat currentCurrencyFormat(const std::optional<AppLocale>& systemLocale);
    // An amount in that format, for code without a screen (alerts, logs).
    static QString formatMoney(double amount);
    // The effective locale's decimal separator, for percents and weights beside those amounts.
    static QChar decimalSeparator();

private:
    static std::optional<QString> s_localeCode;
    static std::optional<QString> s_currencyCode;
};

} // namespace mesavo

#include "models/localization_preferences.h"

namespace mesavo {

std::optional<QString> LocalizationPreferences::s_localeCode;
std::optional<QString> LocalizationPreferences::s_currencyCode;

const QStringList& LocalizationPreferences::supportedLocaleCodes()
{
    static const QStringList codes{QStringLiteral("pt_BR"), QStringLiteral("pt"), QStringLiteral("en"),
                                   QStringLiteral("es"), QStringLiteral("fr")};
    return codes;
}

const QStringList& LocalizationPreferences::supportedCurrencyCodes()
{
    static const QStringList codes = QStringLiteral("BRL USD EUR MXN CLP COP PEN ARS AUD BOB CAD PHP NGN PYG KES UYU ZAR")
                                         .split(u' ');
    return codes;
}

std::optional<QString> LocalizationPreferences::normalizeLocaleCode(const std::optional<QString>& value)
{
    if (!value || *value == u"auto")
        return std::nullopt;
    if (supportedLocaleCodes().contains(*value))
        return *value;
    return std::nullopt;
}

std::optional<QString> LocalizationPreferences::normalizeCurrencyCode(const std::optional<QString>& value)
{
    if (!value || *value == u"auto")
        return std::nullopt;
    const QString upper = value->toUpper();
    if (supportedCurrencyCodes().contains(upper))
        return upper;
    return std::nullopt;
}

std::optional<AppLocale> LocalizationPreferences::localeFromCode(const std::optional<QString>& code)
{
    if (!normalizeLocaleCode(code))
        return std::nullopt;
    return AppLocale::fromName(*code);
}

std::optional<QString> LocalizationPreferences::currentLocaleCode() { return s_localeCode; }

void LocalizationPreferences::setCurrentLocaleCode(const std::optional<QString>& code)
{
    s_localeCode = normalizeLocaleCode(code);
}

std::optional<AppLocale> LocalizationPreferences::currentLocale() { return localeFromCode(s_localeCode); }

std::optional<QString> LocalizationPreferences::currentCurrencyCode() { return s_currencyCode; }

void LocalizationPreferences::setCurrentCurrencyCode(const std::optional<QString>& code)
{
    s_currencyCode = normalizeCurrencyCode(code);
}

QString LocalizationPreferences::effectiveLocaleName(const std::optional<AppLocale>& systemLocale)
{
    if (const std::optional<AppLocale> chosen = currentLocale())
        return chosen->toString();
    if (systemLocale && !systemLocale->languageCode.isEmpty())
        return systemLocale->toString();
    return QStringLiteral("pt_BR");
}

QString LocalizationPreferences::effectiveCurrencyCode(const QString& localeName)
{
    return s_currencyCode ? *s_currencyCode : defaultCurrencyForLocale(localeName);
}

QString LocalizationPreferences::defaultCurrencyForLocale(const QString& localeName)
{
    const QString l = localeName.toLower().replace(u'-', u'_');
    const auto family = [&l](const char* language) {
        const QLatin1String lang(language);
        return l == lang || l.startsWith(lang + u'_');
    };
    if (l == u"pt_br")
        return QStringLiteral("BRL");
    if (family("pt"))
        return QStringLiteral("EUR");
    static const std::pair<const char16_t*, const char16_t*> kSpanish[] = {
        {u"es_ar", u"ARS"}, {u"es_bo", u"BOB"}, {u"es_mx", u"MXN"}, {u"es_cl", u"CLP"}, {u"es_co", u"COP"},
        {u"es_ec", u"USD"}, {u"es_pe", u"PEN"}, {u"es_py", u"PYG"}, {u"es_uy", u"UYU"},
    };
    for (const auto& [locale, currency] : kSpanish) {
        if (l == QStringView(locale))
            return QString::fromUtf16(currency);
    }
    if (family("es"))
        return QStringLiteral("EUR");
    if (l == u"fr_ca")
        return QStringLiteral("CAD");
    if (family("fr"))
        return QStringLiteral("EUR");
    static const std::pair<const char16_t*, const char16_t*> kEnglish[] = {
        {u"en_au", u"AUD"}, {u"en_ca", u"CAD"}, {u"en_ph", u"PHP"},
        {u"en_ng", u"NGN"}, {u"en_ke", u"KES"}, {u"en_za", u"ZAR"},
    };
    for (const auto& [locale, currency] : kEnglish) {
        if (l == QStringView(locale))
            return QString::fromUtf16(currency);
    }
    return QStringLiteral("USD");
}

std::optional<QString> LocalizationPreferences::currencySymbolForCode(const QString& code)
{
    if (code.toUpper() == u"BRL")
        return QStringLiteral("R$");
    return std::nullopt;
}

CurrencyFormat LocalizationPreferences::currentCurrencyFormat(const std::optional<AppLocale>& systemLocale)
{
    const QString localeName = effectiveLocaleName(systemLocale);
    return currencyFormatFor(localeName, effectiveCurrencyCode(localeName));
}

} // namespace mesavo

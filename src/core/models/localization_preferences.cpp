/*
 * Holds the chosen language and currency and works out what applies when none is chosen. The
 * setters normalise their input, so an unsupported code clears the choice. The locale is the
 * chosen one, then the system's, then pt_BR; the currency is the chosen one, then one derived from
 * the machine's locale name through ICU and, failing that, built-in rules. Money formatting joins
 * the two results, while the decimal separator needs the locale alone.
 */
#include "models/localization_preferences.h"

#include <QLocale>
#include <mutex>

#include <unicode/ucurr.h>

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
    // The match is exact: "pt_BR" is accepted, while "pt-BR" and "PT" give none.
    if (supportedLocaleCodes().contains(*value))
        return *value;
    return std::nullopt;
}

std::optional<QString> LocalizationPreferences::normalizeCurrencyCode(const std::optional<QString>& value)
{
    if (!value || *value == u"auto")
        return std::nullopt;
    // Upper-cased before the lookup, so "usd" is kept as "USD".
    const QString upper = value->toUpper();
    if (supportedCurrencyCodes().contains(upper))
        return upper;
    return std::nullopt;
}

std::optional<AppLocale> LocalizationPreferences::localeFromCode(const std::optional<QString>& code)
{
    // This also turns away an empty optional, so the dereference below has a value to read.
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
    // C and POSIX name no language: numbers are then laid out as in Brazil, never in the C library's way.
    if (systemLocale && !systemLocale->languageCode.isEmpty() && systemLocale->languageCode != u"C"
        && systemLocale->languageCode != u"POSIX")
        return systemLocale->toString();
    return QStringLiteral("pt_BR");
}

QString LocalizationPreferences::effectiveCurrencyCode()
{
    return s_currencyCode ? *s_currencyCode : machineCurrencyCode();
}

QString LocalizationPreferences::machineCurrencyCode()
{
    QString name;
    // The first variable that is not empty wins: with LC_MONETARY=en_CA.UTF-8 and
    // LANG=pt_BR.UTF-8, and LC_ALL unset, the Canadian name decides.
    for (const char* var : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        name = QLocale::system().name();
    // The environment does not change while the program runs: one answer per name.
    static std::mutex mutex;
    static QString lastName;
    static QString lastCode;
    // Guards both statics through the lookup and the copy of the result.
    std::lock_guard lock(mutex);
    // regionCurrencyCode() returns a code on every path, so an empty lastCode means that nothing
    // has been looked up yet.
    if (lastCode.isEmpty() || lastName != name) {
        lastName = name;
        lastCode = regionCurrencyCode(name);
    }
    return lastCode;
}

QString LocalizationPreferences::regionCurrencyCode(const QString& localeName)
{
    const AppLocale locale = AppLocale::fromName(localeName);
    const QString language = locale.languageCode;
    if (language.isEmpty() || language == u"C" || language == u"POSIX")
        return QStringLiteral("BRL");
    if (!locale.countryCode.isEmpty()) {
        // ICU is asked only when a country is known, because a language alone does not settle a
        // currency.
        const QByteArray icuName = (language + u'_' + locale.countryCode).toLatin1();
        UChar buffer[8] = {};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucurr_forLocale(icuName.constData(), buffer, 8, &status);
        // A failure, a length other than three or a currency that is not offered falls through to
        // the built-in rules: ja_JP gives JPY, which is not in the list, and ends at USD.
        if (U_SUCCESS(status) && length == 3) {
            const QString code = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length).toUpper();
            if (supportedCurrencyCodes().contains(code))
                return code;
        }
    }
    return defaultCurrencyForLocale(locale.toString());
}

QString LocalizationPreferences::defaultCurrencyForLocale(const QString& localeName)
{
    // Brings "pt-BR" and "pt_BR" to "pt_br", the form used in the comparisons below.
    const QString l = localeName.toLower().replace(u'-', u'_');
    const auto family = [&l](const char* language) {
        const QLatin1String lang(language);
        // The underscore keeps longer language codes out: "es" and "es_es" belong to the family of
        // "es", "est" does not.
        return l == lang || l.startsWith(lang + u'_');
    };
    // An exact region must be tested before its family, or pt_BR would get the euro. Spanish and
    // French follow the same order.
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
    // Takes in English without a listed region, such as en_GB, and the languages not handled
    // above.
    return QStringLiteral("USD");
}

std::optional<QString> LocalizationPreferences::currencySymbolForCode(const QString& code)
{
    if (code.toUpper() == u"BRL")
        return QStringLiteral("R$");
    return std::nullopt;
}

QString LocalizationPreferences::formatMoney(double amount)
{
    // The choices are looked up on each call, so a change applies from the next amount on.
    return currentCurrencyFormat(AppLocale::system()).format(amount);
}

QChar LocalizationPreferences::decimalSeparator()
{
    return localeDecimalSeparator(effectiveLocaleName(AppLocale::system()));
}

CurrencyFormat LocalizationPreferences::currentCurrencyFormat(const std::optional<AppLocale>& systemLocale)
{
    const QString localeName = effectiveLocaleName(systemLocale);
    // Locale and currency are settled separately, so a chosen USD can go with pt_BR.
    return currencyFormatFor(localeName, effectiveCurrencyCode());
}

} // namespace mesavo

/*
 * Chooses the message catalogue for a locale. lookupAppLocalizations does the matching and throws
 * for a language it does not serve; the two lookups without a locale argument go through
 * lookupOrBrazilian, which turns that error into Brazilian Portuguese. resolveInterfaceLocale
 * works apart from them, comparing lists of locales without creating a catalogue.
 */
#include "l10n/app_localizations_lookup.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_pt_br.h"
#include "models/localization_preferences.h"

namespace mesavo {

namespace {

std::string unsupportedMessage(const AppLocale& locale)
{
    return "AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString().toStdString()
        + "\". This is likely an issue with the localizations generation tool.";
}

std::unique_ptr<AppLocalizations> lookupOrBrazilian(const AppLocale& locale)
{
    try {
        return lookupAppLocalizations(locale);
    } catch (const UnsupportedLocaleError&) {
        return std::make_unique<AppLocalizationsPtBr>();
    }
}

} // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const AppLocale& locale)
    : std::runtime_error(unsupportedMessage(locale))
    , m_locale(locale)
{
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale& locale)
{
    const QString& language = locale.languageCode;
    // Must come before the plain pt test, which would also match pt_BR.
    if (language == u"pt" && locale.countryCode == u"BR")
        return std::make_unique<AppLocalizationsPtBr>();
    if (language == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (language == u"es")
        return std::make_unique<AppLocalizationsEs>();
    if (language == u"fr")
        return std::make_unique<AppLocalizationsFr>();
    if (language == u"pt")
        return std::make_unique<AppLocalizationsPt>();
    throw UnsupportedLocaleError(locale);
}

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale)
{
    const QString& language = locale.languageCode;
    return language == u"en" || language == u"es" || language == u"fr" || language == u"pt";
}

const QList<AppLocale>& supportedAppLocales()
{
    static const QList<AppLocale> locales{
        {QStringLiteral("en"), {}}, {QStringLiteral("es"), {}}, {QStringLiteral("fr"), {}},
        {QStringLiteral("pt"), {}}, {QStringLiteral("pt"), QStringLiteral("BR")},
    };
    return locales;
}

AppLocale resolveInterfaceLocale(const QList<AppLocale>& preferred, const QList<AppLocale>& supported)
{
    // The exact pass covers the whole list first, so fr_CA followed by en gives en, not fr.
    for (const AppLocale& wanted : preferred) {
        if (supported.contains(wanted))
            return wanted;
    }
    for (const AppLocale& wanted : preferred) {
        for (const AppLocale& candidate : supported) {
            // For pt_PT the default list gives pt, because it stands before pt_BR.
            if (candidate.languageCode == wanted.languageCode)
                return candidate;
        }
    }
    for (const AppLocale& wanted : preferred) {
        // An empty country would equal that of the first supported locale without one, so a bare
        // unknown language would match by accident.
        if (wanted.countryCode.isEmpty())
            continue;
        for (const AppLocale& candidate : supported) {
            // With the default list, de_BR ends up at pt_BR.
            if (candidate.countryCode == wanted.countryCode)
                return candidate;
        }
    }
    return supported.isEmpty() ? AppLocale{QStringLiteral("en"), {}} : supported.front();
}

std::unique_ptr<AppLocalizations> lookupSystemAppLocalizations() { return lookupOrBrazilian(AppLocale::system()); }

std::unique_ptr<AppLocalizations> lookupInterfaceAppLocalizations()
{
    return lookupOrBrazilian(LocalizationPreferences::currentLocale().value_or(AppLocale::system()));
}

} // namespace mesavo

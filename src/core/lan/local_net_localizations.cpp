/*
 * Chooses the text catalogue for LAN code from the platform's locale. The language and region
 * codes are normalised first, and the comparison with the supported languages relies on that: the
 * replacement tables and the checks know one letter case each.
 */
#include "lan/local_net_localizations.h"

#include "l10n/app_localizations_lookup.h"

namespace mesavo::lan {

namespace {

// Lower-cases the code and swaps a deprecated one for its successor; a code outside the table
// comes back lower-cased.
QString currentLanguage(const QString& code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    const QString lower = code.toLower();
    return replaced.value(lower, lower);
}

QString currentRegion(const QString& code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    const QString upper = code.toUpper();
    return replaced.value(upper, upper);
}

} // namespace

AppLocale localNetLocaleFor(const AppLocale& platform)
{
    const QString language = currentLanguage(platform.languageCode);
    const QString region = currentRegion(platform.countryCode);
    // Portuguese keeps its region just for Brazil: "PT" and "br" become pt_BR, while pt_PT and a
    // bare pt both give plain pt.
    if (language == QLatin1String("pt"))
        return region == QLatin1String("BR") ? AppLocale{language, region} : AppLocale{language, {}};
    if (language == QLatin1String("es") || language == QLatin1String("en"))
        return AppLocale{language, {}};
    return AppLocale{QStringLiteral("pt"), QStringLiteral("BR")};
}

std::unique_ptr<AppLocalizations> localNetAppLocalizations()
{
    return lookupAppLocalizations(localNetLocaleFor(AppLocale::system()));
}

} // namespace mesavo::lan

/*
 * Turns platform locales and free text into the short, uniform labels that usage counters are
 * filed under, and builds the mode fields written with them. A locale is split into cleaned
 * language and country parts, and the combined label is derived from those. Path segments follow a
 * stricter ASCII rule with their own fallback word. The functions here keep no state.
 */
#include "support/usage/usage_labels.h"

#include "l10n/app_locale.h"

#include <algorithm>

namespace mesavo::support {

namespace {

// Trim, "-" to "_", runs outside letters, digits and "_" to one "_", runs of "_" to one, no "_" at the ends.
QString normalizeLocalePart(const QString& part)
{
    QString text = part.trimmed();
    text.replace(QLatin1Char('-'), QLatin1Char('_'));
    QString out;
    bool inRun = false;
    for (const QChar c : text) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char('_');
        if (kept) {
            if (c == QLatin1Char('_') && out.endsWith(QLatin1Char('_')))
                continue;
            // Letters of any script are kept here, unlike in sanitizeUsagePathSegment. For
            // example, "-pt--BR!" leaves the loop as "_pt_BR_" and ends as "pt_BR".
            out += c;
            inRun = false;
        } else if (!inRun) {
            if (!out.endsWith(QLatin1Char('_')))
                out += QLatin1Char('_');
            inRun = true;
        }
    }
    while (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    return out;
}

} // namespace

AppUsageLocaleLabels usageLocaleLabelsForLocale(const AppLocale& locale)
{
    QString language = normalizeLocalePart(locale.languageCode).toLower();
    QString country = normalizeLocalePart(locale.countryCode).toUpper();
    if (language == QLatin1String("c") || language == QLatin1String("posix")) // the C locale names no language
        language.clear(), country.clear();
    const QString unknown = QStringLiteral("unknown");
    if (language.isEmpty())
        language = unknown;
    if (country.isEmpty())
        country = unknown;
    // Without a language the label is "unknown" even if the country is known. "pt" with "BR" gives
    // "pt_BR", and "pt" alone gives "pt".
    const QString label = language == unknown ? unknown : (country == unknown ? language : language + QLatin1Char('_') + country);
    return {language, country, label};
}

AppUsageLocaleLabels currentUsageLocaleLabels()
{
    const QList<AppLocale> preferred = AppLocale::systemPreferred();
    return usageLocaleLabelsForLocale(preferred.isEmpty() ? AppLocale{} : preferred.front());
}

QString sanitizeUsagePathSegment(const QString& text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    for (const QChar c : lower) {
        // The text is already lower-case, so only a-z is tested. Accented letters become "_": "São
        // Paulo!" yields "s_o_paulo_".
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_');
        const QChar next = kept ? c : QLatin1Char('_');
        if (next == QLatin1Char('_') && out.endsWith(QLatin1Char('_')))
            continue;
        out += next;
    }
    // A name of symbols alone ("!!!", left as "_") counts as "direct" too.
    const bool onlyUnderscores = std::all_of(out.begin(), out.end(), [](QChar c) { return c == QLatin1Char('_'); });
    // all_of is true for an empty range, so blank input also ends up as "direct".
    return onlyUnderscores ? QStringLiteral("direct") : out;
}

cloud::CloudMap usageInstallationModeFields(bool isWaiter)
{
    cloud::CloudMap fields{{QStringLiteral("currentMode"), cloud::CloudValue(isWaiter ? "waiter" : "server")}};
    if (isWaiter)
        fields.push_back({QStringLiteral("usedWaiterMode"), cloud::CloudValue(true)});
    return fields;
}

cloud::CloudMap usageDailyModeFields(bool isWaiter)
{
    // Server mode leaves the key out instead of writing false, so these fields never state that
    // waiter mode was unused.
    if (!isWaiter)
        return {};
    return {{QStringLiteral("usedWaiterMode"), cloud::CloudValue(true)}};
}

} // namespace mesavo::support

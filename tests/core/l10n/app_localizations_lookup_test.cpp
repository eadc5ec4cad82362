/*
 * Checks how a locale leads to a text catalogue, by two routes that differ when nothing fits.
 * lookupAppLocalizations takes one locale and throws for an unsupported language, while the system
 * and interface forms fall back to pt_BR. resolveInterfaceLocale instead picks from a list of
 * preferences and ends at English. Tests that depend on the system locale pin it with ScopedLocale
 * for their own duration.
 */
#include "l10n/app_localizations_lookup.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace mesavo;

namespace {
AppLocale loc(const char* language, const char* country = "")
{
    return {QString::fromLatin1(language), QString::fromLatin1(country)};
}
} // namespace

TEST(AppLocalizationsLookup, ChoosesByLanguageAndOnlyBrazilByCountry)
{
    struct Case {
        AppLocale locale;
        const char* catalogue;
    };
    // The country matters only for Portuguese: en_BR still gets "en", and every pt locale other
    // than an exact "BR" gets plain "pt".
    const Case cases[] = {
        {loc("pt", "BR"), "pt_BR"}, {loc("pt", "PT"), "pt"}, {loc("pt", "AO"), "pt"}, {loc("pt"), "pt"},
        {loc("en", "US"), "en"},    {loc("en", "GB"), "en"}, {loc("en", "BR"), "en"}, {loc("es", "MX"), "es"},
        {loc("fr", "CA"), "fr"},    {loc("pt", "br"), "pt"}, // codes are compared exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupAppLocalizations(c.locale)->localeName(), c.catalogue) << c.locale.toString().toStdString();
}

TEST(AppLocalizationsLookup, RefusesOtherLanguagesWithTheGeneratorMessage)
{
    // A try block instead of EXPECT_THROW, because the message and the locale carried by the
    // exception are checked too. FAIL ends the test if nothing is thrown.
    try {
        lookupAppLocalizations(loc("de", "DE"));
        FAIL() << "de_DE was accepted";
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_STREQ(e.what(), "AppLocalizations.delegate failed to load unsupported locale \"de_DE\". This is likely "
                               "an issue with the localizations generation tool.");
        EXPECT_EQ(e.locale(), loc("de", "DE"));
    }
    // Language codes are case-sensitive too, so "PT" is refused even with a valid country.
    EXPECT_THROW(lookupAppLocalizations(loc("PT", "BR")), UnsupportedLocaleError);
}

TEST(AppLocalizationsLookup, DelegateSupportsTheFourLanguages)
{
    // Support is decided by language alone; pt_AO passes although no such locale is listed.
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(loc("pt", "AO")));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(loc("fr")));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(loc("de", "DE")));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
    EXPECT_EQ(AppLocalizationsDelegate::load(loc("es"))->localeName(), "es");
}

TEST(AppLocalizationsLookup, SupportedLocalesInOrder)
{
    const QList<AppLocale> expected{loc("en"), loc("es"), loc("fr"), loc("pt"), loc("pt", "BR")};
    EXPECT_EQ(supportedAppLocales(), expected);
}

TEST(AppLocalizationsLookup, ResolvesPreferredLocalesForTheInterface)
{
    struct Case {
        QList<AppLocale> preferred;
        AppLocale resolved;
    };
    // Each kind of match is tried over the whole list before the next weaker kind: exact, then
    // language, then country. So for de_BR followed by es_MX, the language match of the second
    // entry beats the country match of the first.
    const Case cases[] = {
        {{loc("pt", "BR")}, loc("pt", "BR")},
        {{loc("pt", "PT")}, loc("pt")},                        // same language
        {{loc("de", "DE")}, loc("en")},                        // nothing matches
        {{}, loc("en")},                                       // no preference at all
        {{loc("de", "BR")}, loc("pt", "BR")},                  // same country
        {{loc("fr", "CA"), loc("pt", "BR")}, loc("pt", "BR")}, // an exact match first
        {{loc("de", "DE"), loc("es", "MX")}, loc("es")},       // a language match before a country match
        {{loc("de", "BR"), loc("es", "MX")}, loc("es")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveInterfaceLocale(c.preferred), c.resolved) << c.resolved.toString().toStdString();
}

TEST(AppLocalizationsLookup, ContextFreeFormsFallBackToBrazilian)
{
    test::ScopedLocale pinned(QStringLiteral("de_DE"));
    EXPECT_EQ(lookupSystemAppLocalizations()->localeName(), "pt_BR");
    EXPECT_EQ(lookupInterfaceAppLocalizations()->localeName(), "pt_BR");
    // Screens resolve the same system locale to English.
    EXPECT_EQ(resolveInterfaceLocale({AppLocale::system()}), loc("en"));
}

TEST(AppLocalizationsLookup, TheCLocaleCountsAsUnsupported)
{
    test::ScopedLocale pinned(QStringLiteral("C"));
    EXPECT_EQ(lookupSystemAppLocalizations()->localeName(), "pt_BR");
    EXPECT_EQ(resolveInterfaceLocale({AppLocale::system()}), loc("en"));
}

TEST(AppLocalizationsLookup, InterfaceFormFollowsTheChosenLanguage)
{
    // The second argument is the chosen interface language. Only the interface form follows it;
    // the system form keeps to pt_BR.
    test::ScopedLocale pinned(QStringLiteral("pt_BR"), QStringLiteral("es"));
    EXPECT_EQ(lookupInterfaceAppLocalizations()->localeName(), "es");
    EXPECT_EQ(lookupSystemAppLocalizations()->localeName(), "pt_BR");
}

TEST(AppLocalizationsLookup, InterfaceFormWithAutoFollowsTheSystem)
{
    // "auto" hands the choice to the system locale, and fr_CA leads to the French catalogue by its
    // language.
    test::ScopedLocale pinned(QStringLiteral("fr_CA"), QStringLiteral("auto"));
    EXPECT_EQ(lookupInterfaceAppLocalizations()->localeName(), "fr");
}

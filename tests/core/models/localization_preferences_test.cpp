/*
 * Pins how locale and currency choices are normalised, defaulted and turned into text for money
 * and percents. A stored code is first reduced to a supported value or to nothing; where nothing
 * was chosen, the machine's locale supplies the language and its region the currency, and the
 * resulting pair selects a CurrencyFormat. Tables of cases run in one loop, with the input
 * streamed so that a failure names its row. The current preferences, the environment and the C
 * locale are shared by the whole process, so tests that change them hold scoped guards or put the
 * old value back at the end.
 */
#include "models/localization_preferences.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

using mesavo::test::ScopedCurrency;

using mesavo::AppLocale;
using mesavo::LocalizationPreferences;
using mesavo::CurrencyFormat;
using mesavo::currencyFormatFor;
using mesavo::formatPercent;
using mesavo::formatPercentNumber;
using mesavo::PercentDigits;

TEST(LocalizationPreferences, NormalisesOnlyTheFiveCodesExactly)
{
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // Matching is exact and case-sensitive: "PT_br" yields nothing although "pt_BR" is accepted.
    // "auto", the unsupported "de" and a missing value all come out as nullopt, so a caller has
    // one form of "no choice" to handle.
    const Case cases[] = {
        {std::nullopt, std::nullopt},        {QStringLiteral("auto"), std::nullopt},
        {QStringLiteral("pt_BR"), QStringLiteral("pt_BR")}, {QStringLiteral("pt"), QStringLiteral("pt")},
        {QStringLiteral("fr"), QStringLiteral("fr")},       {QStringLiteral("PT_br"), std::nullopt},
        {QStringLiteral("de"), std::nullopt},               {QStringLiteral(""), std::nullopt},
    };
    // value_or gives the row without an input something printable in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(LocalizationPreferences::normalizeLocaleCode(c.in), c.out) << c.in.value_or("<none>").toStdString();
}

TEST(LocalizationPreferences, BarePortugueseStaysWithoutCountry)
{
    // A bare "pt" keeps an empty country instead of being completed to Brazil. The difference
    // matters for money: the table of defaults below gives "pt" EUR and "pt_BR" BRL.
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("pt")), (AppLocale{"pt", ""}));
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("pt_BR")), (AppLocale{"pt", "BR"}));
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("auto")), std::nullopt);
}

TEST(LocalizationPreferences, NormalisesCurrencyCodes)
{
    // Unlike locale codes, a currency code may come in lower case; the result is in upper case.
    EXPECT_EQ(LocalizationPreferences::normalizeCurrencyCode(QStringLiteral("brl")), QStringLiteral("BRL"));
    EXPECT_EQ(LocalizationPreferences::normalizeCurrencyCode(QStringLiteral("auto")), std::nullopt);
    // JPY is a well-formed code, but it is not among the supported ones, so it is dropped just
    // like "auto".
    EXPECT_EQ(LocalizationPreferences::normalizeCurrencyCode(QStringLiteral("JPY")), std::nullopt);
    EXPECT_EQ(LocalizationPreferences::normalizeCurrencyCode(std::nullopt), std::nullopt);
    // The count is pinned, so adding or removing a currency has to change this line too. The
    // defaults in the next test name the same number of distinct codes.
    EXPECT_EQ(LocalizationPreferences::supportedCurrencyCodes().size(), 17);
}

TEST(LocalizationPreferences, DefaultCurrencyPerLocale)
{
    // The region decides first, then the language: es_BO gives BOB, while pt_AO has no entry of
    // its own and takes the EUR of "pt". Separator and case are loose here, so "pt-br" equals
    // "pt_BR". The language is compared whole, not by prefix: "port" gets the general USD, not the
    // EUR of "pt".
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR", "BRL"}, {"pt-br", "BRL"}, {"pt", "EUR"}, {"pt_PT", "EUR"}, {"pt_AO", "EUR"}, {"es-AR", "ARS"},
        {"es_BO", "BOB"}, {"es_MX", "MXN"}, {"es_CL", "CLP"}, {"es_CO", "COP"}, {"es_EC", "USD"}, {"es_PE", "PEN"},
        {"es_PY", "PYG"}, {"es_UY", "UYU"}, {"es", "EUR"},    {"es_ES", "EUR"}, {"fr_CA", "CAD"}, {"fr_BE", "EUR"},
        {"fr", "EUR"},    {"en_AU", "AUD"}, {"en_CA", "CAD"}, {"en_PH", "PHP"}, {"en_NG", "NGN"}, {"en_KE", "KES"},
        {"en_ZA", "ZAR"}, {"en_US", "USD"}, {"en_GB", "USD"}, {"en", "USD"},    {"de", "USD"},    {"port", "USD"},
    };
    for (const auto& [locale, currency] : cases)
        EXPECT_EQ(LocalizationPreferences::defaultCurrencyForLocale(QString::fromLatin1(locale)), QString::fromLatin1(currency))
            << locale;
}

TEST(LocalizationPreferences, EffectiveLocaleAndCurrency)
{
    const mesavo::test::ScopedLocale locale(QStringLiteral("en_US"));
    // Starts without a chosen currency, so the first currency check below falls through to the
    // machine's region.
    const ScopedCurrency currency(std::nullopt);
    EXPECT_EQ(LocalizationPreferences::effectiveLocaleName(std::nullopt), QStringLiteral("pt_BR"));
    // The "C" locale names no language, so it is treated like a missing system locale and ends at
    // pt_BR.
    EXPECT_EQ(LocalizationPreferences::effectiveLocaleName(AppLocale{QStringLiteral("C"), {}}), QStringLiteral("pt_BR"));
    EXPECT_EQ(LocalizationPreferences::effectiveLocaleName(AppLocale::fromName(QStringLiteral("en_GB"))), QStringLiteral("en_GB"));
    LocalizationPreferences::setCurrentLocaleCode(QStringLiteral("fr"));
    // A chosen language wins over the system locale: the same en_GB argument gave en_GB two lines
    // earlier.
    EXPECT_EQ(LocalizationPreferences::effectiveLocaleName(AppLocale::fromName(QStringLiteral("en_GB"))), QStringLiteral("fr"));
    // French on a machine in the United States still sells in dollars.
    EXPECT_EQ(LocalizationPreferences::effectiveCurrencyCode(), QStringLiteral("USD"));
    LocalizationPreferences::setCurrentCurrencyCode(QStringLiteral("brl"));
    EXPECT_EQ(LocalizationPreferences::effectiveCurrencyCode(), QStringLiteral("BRL"));
    EXPECT_EQ(LocalizationPreferences::currencySymbolForCode(QStringLiteral("brl")), QStringLiteral("R$"));
    // A missing symbol is not an error: such amounts are written with the code instead, as the
    // format table further down shows.
    EXPECT_EQ(LocalizationPreferences::currencySymbolForCode(QStringLiteral("USD")), std::nullopt);
}

TEST(LocalizationPreferences, RegionCurrencyOfTheMachine)
{
    // Encoding and modifier are cut off before the lookup, so "de_DE.UTF-8@euro" counts as Germany
    // and gives EUR, although the plain default for "de" is USD. "C" and "POSIX" name no region
    // and fall back to BRL, whereas ja_JP names one whose currency is not offered and falls back
    // to USD.
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "BRL"}, {"pt_PT.UTF-8", "EUR"}, {"de_DE.UTF-8@euro", "EUR"}, {"es_AR", "ARS"},
        {"es_EC", "USD"},       {"en_CA.UTF-8", "CAD"}, {"fr_CA", "CAD"},            {"en_ZA", "ZAR"},
        {"en_GB.UTF-8", "USD"}, // pounds are not offered: the locale's default
        {"ja_JP.UTF-8", "USD"}, {"fr", "EUR"},          {"C", "BRL"},                {"C.UTF-8", "BRL"},
        {"POSIX", "BRL"},       {"", "BRL"},
    };
    for (const auto& [locale, currency] : cases)
        EXPECT_EQ(LocalizationPreferences::regionCurrencyCode(QString::fromLatin1(locale)), QString::fromLatin1(currency))
            << locale;
}

TEST(LocalizationPreferences, MachineCurrencyReadsTheMonetaryLocale)
{
    // Saved before the loop overwrites them; without the restore below, later tests in this
    // process would read the last row's values.
    const QByteArray oldAll = qgetenv("LC_ALL");
    const QByteArray oldMonetary = qgetenv("LC_MONETARY");
    const QByteArray oldLang = qgetenv("LANG");
    struct Case {
        const char* all;
        const char* monetary;
        const char* lang;
        const char* currency;
    };
    // LC_ALL outranks LC_MONETARY, which outranks LANG: fr_CA in the first wins over pt_BR and
    // en_US and gives CAD. In the last row the "C" in LC_MONETARY still counts as a setting, so
    // the en_US of LANG is not reached and the result is BRL, not USD.
    const Case cases[] = {
        {"", "pt_BR.UTF-8", "en_US.UTF-8", "BRL"}, // an English desktop in a Brazilian store
        {"", "", "es_MX.UTF-8", "MXN"},
        {"fr_CA.UTF-8", "pt_BR.UTF-8", "en_US.UTF-8", "CAD"},
        {"", "C", "en_US.UTF-8", "BRL"},
    };
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.all);
        qputenv("LC_MONETARY", c.monetary);
        qputenv("LANG", c.lang);
        EXPECT_EQ(LocalizationPreferences::machineCurrencyCode(), QString::fromLatin1(c.currency))
            << c.all << "|" << c.monetary << "|" << c.lang;
    }
    qputenv("LC_ALL", oldAll);
    qputenv("LC_MONETARY", oldMonetary);
    qputenv("LANG", oldLang);
}

// Only the real has a symbol; other currencies show their code, placed and spaced as the locale places its
// symbol.
TEST(CurrencyFormat, SymbolRulePerLocale)
{
    // The no-break space keeps mark and amount on one line. It is spelled out because in a source
    // string it would look like an ordinary space.
    const QChar nbsp(0x00A0);
    // The locale sets the separators, the side of the mark and its spacing; the currency sets the
    // mark and the decimals. So en_US writes "R$12.50" without a gap but puts one after the
    // letters USD, and fr places EUR behind the amount. A minus goes before the mark, not between
    // mark and digits.
    const struct {
        const char* locale;
        const char* currency;
        double amount;
        QString text;
    } cases[] = {
        {"pt_BR", "BRL", 1234.5, QStringLiteral("R$") + nbsp + QStringLiteral("1.234,50")},
        {"pt_BR", "BRL", -3, QStringLiteral("-R$") + nbsp + QStringLiteral("3,00")},
        {"en_US", "USD", 1234.5, QStringLiteral("USD") + nbsp + QStringLiteral("1,234.50")},
        {"en_US", "BRL", 12.5, QStringLiteral("R$12.50")},
        {"fr", "EUR", 12.5, QStringLiteral("12,50") + nbsp + QStringLiteral("EUR")},
        {"es_CL", "CLP", 1234, QStringLiteral("CLP") + nbsp + QStringLiteral("1.234")}, // no decimals for pesos
    };
    for (const auto& c : cases) {
        const CurrencyFormat format = currencyFormatFor(QString::fromLatin1(c.locale), QString::fromLatin1(c.currency));
        EXPECT_EQ(format.format(c.amount), c.text) << c.locale << " " << c.currency;
    }
}

TEST(CurrencyFormat, CurrentFormatFollowsTheLanguageButNotItsCurrency)
{
    const mesavo::test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const ScopedCurrency currency(std::nullopt);
    EXPECT_EQ(LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).format(10),
              QStringLiteral("R$") + QChar(0x00A0) + QStringLiteral("10,00"));
    // From here the language is English while the currency still comes from the machine's pt_BR:
    // separators and mark placement change, but the amount must not turn into dollars.
    LocalizationPreferences::setCurrentLocaleCode(QStringLiteral("en"));
    const CurrencyFormat english = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    EXPECT_EQ(english.localeName(), QStringLiteral("en"));
    EXPECT_EQ(english.currencyCode(), QStringLiteral("BRL"));
    EXPECT_EQ(english.format(791663.18), QStringLiteral("R$791,663.18"));
    EXPECT_EQ(english.decimalSeparator(), u'.');
}

TEST(CurrencyFormat, TrimmedDecimalsIgnoreTheCLocale)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the loop changes the locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Under a C locale with a decimal comma, number formatting that went through the C library
    // would write "12,5" even for English. Running the same checks under both locales exposes such
    // a dependency.
    for (const char* cLocale : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, cLocale);
        EXPECT_EQ(mesavo::formatTrimmedDecimal(10.0, 2, QStringLiteral("pt_BR")), QStringLiteral("10")) << cLocale;
        EXPECT_EQ(mesavo::formatTrimmedDecimal(12.5, 2, QStringLiteral("fr")), QStringLiteral("12,5")) << cLocale;
        EXPECT_EQ(mesavo::formatTrimmedDecimal(12.5, 2, QStringLiteral("en")), QStringLiteral("12.5")) << cLocale;
        // The plain form has an ordinary space after the mark, where format() puts a no-break one.
        EXPECT_EQ(currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")).formatPlain(791663.18),
                  QStringLiteral("R$ 791.663,18"))
            << cLocale;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(CurrencyFormat, PercentsFollowTheLanguageSeparatorAndRoundTheirDecimalText)
{
    // Rounding starts from the decimal text: 2.675 is stored slightly below that value, yet must
    // give 2,68. A carry may add a digit, as 99.96 becomes 100,0. A result that rounds to zero
    // loses its sign, and NaN is shown as zero. The trimmed form drops trailing zeros, so 10 with
    // two decimals is "10%", not "10,00%".
    const struct {
        double percent;
        int decimals;
        PercentDigits digits;
        char separator;
        const char* text;
    } cases[] = {
        {50, 1, PercentDigits::fixed, ',', "50,0%"},
        {100, 1, PercentDigits::fixed, '.', "100.0%"},
        {10, 2, PercentDigits::trimmed, ',', "10%"},
        {12.5, 2, PercentDigits::trimmed, ',', "12,5%"},
        {5.0 / 109.46 * 100, 2, PercentDigits::fixed, ',', "4,57%"},
        {12.25, 1, PercentDigits::fixed, ',', "12,3%"}, // a true tie, away from zero
        {2.675, 2, PercentDigits::fixed, ',', "2,68%"}, // its decimal text, not the binary value below it
        {-12.25, 1, PercentDigits::fixed, ',', "-12,3%"},
        {99.96, 1, PercentDigits::fixed, ',', "100,0%"},
        {-0.04, 1, PercentDigits::fixed, ',', "0,0%"}, // no minus before a zero
        {33.333333, 0, PercentDigits::fixed, ',', "33%"},
        {std::numeric_limits<double>::quiet_NaN(), 1, PercentDigits::fixed, ',', "0,0%"},
    };
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* cLocale : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, cLocale);
        for (const auto& c : cases)
            EXPECT_EQ(formatPercent(c.percent, c.decimals, QLatin1Char(c.separator), c.digits), QString::fromUtf8(c.text))
                << c.percent << " " << cLocale;
    }
    std::setlocale(LC_ALL, previous.c_str());
    // The same digits without the percent sign, for places that add their own.
    EXPECT_EQ(formatPercentNumber(12.5, 1, u','), QStringLiteral("12,5"));
}

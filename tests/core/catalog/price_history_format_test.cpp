/*
 * Checks how price changes are shown: both prices, the percentage badge, the day and time, and the
 * order of the list. PriceHistoryFormat is used through static functions; currency, decimal sign,
 * current time and localizations are passed in, so the results don't hang on the machine's clock.
 */
#include "catalog/price_history_format.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

// The default time serves the tests in which only the prices matter.
PriceHistory priceHistoryChange(double from, double to, LocalDateTime at = LocalDateTime::fromParts(2024, 2, 3, 18, 30))
{
    PriceHistory h;
    h.oldPrice = from;
    h.newPrice = to;
    h.changedAt = at;
    return h;
}

TEST(PriceHistoryFormat, PricesAndBadges)
{
    struct Case {
        double from;
        double to;
        const char16_t* oldText;
        const char16_t* newText;
        const char16_t* badge;
        bool increase;
    };
    // The badge is the change relative to the old price: from 10 to 12.5 is 2.5 / 10, or +25,0%,
    // and from 1234.5 to 9 is -99,27, rounded to -99,3%. An old price of 0 allows no division, so
    // the badge reads 0,0 but keeps the plus sign of an increase. An unchanged price has no sign.
    const Case cases[] = {
        {10, 12.5, u"R$\u00a010,00", u"R$\u00a012,50", u"+25,0%", true},
        {10, 8, u"R$\u00a010,00", u"R$\u00a08,00", u"-20,0%", false},
        {10, 10, u"R$\u00a010,00", u"R$\u00a010,00", u"0,0%", false},
        {0, 5, u"R$\u00a00,00", u"R$\u00a05,00", u"+0,0%", true},
        {1234.5, 9, u"R$\u00a01.234,50", u"R$\u00a09,00", u"-99,3%", false},
    };
    const CurrencyFormat reais = currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"));
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.badge).toStdString());
        const auto entry = priceHistoryChange(c.from, c.to);
        EXPECT_EQ(PriceHistoryFormat::price(c.from, reais), QString::fromUtf16(c.oldText));
        EXPECT_EQ(PriceHistoryFormat::price(c.to, reais), QString::fromUtf16(c.newText));
        // The decimal sign comes from the caller and not from the currency format.
        EXPECT_EQ(PriceHistoryFormat::percentBadge(entry, u','), QString::fromUtf16(c.badge));
        EXPECT_EQ(PriceHistoryFormat::isIncrease(entry), c.increase);
    }
    // English: the code and a decimal point.
    const CurrencyFormat dollars = currencyFormatFor(QStringLiteral("en"), QStringLiteral("USD"));
    EXPECT_EQ(PriceHistoryFormat::price(1234.5, dollars), QStringLiteral(u"USD\u00a01,234.50"));
    EXPECT_EQ(PriceHistoryFormat::percentBadge(priceHistoryChange(10, 12.5), u'.'), QStringLiteral("+25.0%"));
}

TEST(PriceHistoryFormat, DaysAgainstTheClockInPortugueseWhateverTheLanguage)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    const auto now = LocalDateTime::fromParts(2026, 3, 1, 0, 10); // just past midnight, after February's last day
    const auto pt = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    struct PtCase {
        LocalDateTime at;
        QString text;
    };
    // Days are told apart by calendar date, not by elapsed hours: 23:59 on 28 February is just 11
    // minutes before now, yet it is "Ontem". From two days back the date itself is shown.
    const PtCase ptCases[] = {
        {LocalDateTime::fromParts(2026, 3, 1, 0, 5), QStringLiteral("Hoje às 00:05")},
        {LocalDateTime::fromParts(2026, 2, 28, 23, 59), QStringLiteral("Ontem às 23:59")},
        {LocalDateTime::fromParts(2026, 2, 27, 9, 5), QStringLiteral("27/02/2026 às 09:05")},
        {LocalDateTime::fromParts(2024, 2, 3, 18, 30), QStringLiteral("03/02/2024 às 18:30")},
    };
    for (const auto& c : ptCases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PriceHistoryFormat::dateTime(c.at, now, *pt), c.text);
    }
    // Another language keeps the pt_BR numeric date.
    EXPECT_TRUE(PriceHistoryFormat::day(LocalDateTime::fromParts(2026, 2, 27, 9, 5), now, *l10n) == QStringLiteral("27/02/2026"));
}

TEST(PriceHistoryFormat, NewestFirstWhateverTheGivenOrder)
{
    // Dated 1, 3 and 2 January, so the expected order b, c, a is neither the given order nor its
    // reverse.
    auto a = priceHistoryChange(1, 2, LocalDateTime::fromParts(2026, 1, 1));
    a.id = QStringLiteral("a");
    auto b = priceHistoryChange(2, 3, LocalDateTime::fromParts(2026, 1, 3));
    b.id = QStringLiteral("b");
    auto c = priceHistoryChange(3, 4, LocalDateTime::fromParts(2026, 1, 2));
    c.id = QStringLiteral("c");
    QStringList ids;
    for (const auto& e : PriceHistoryFormat::newestFirst({a, b, c}))
        ids.append(e.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

} // namespace
} // namespace mesavo::catalog

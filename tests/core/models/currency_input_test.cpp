/*
 * Checks the helpers behind a money field: parsing what was typed, writing a value back as
 * editable text, and the formatter that rewrites the field after each edit. Parsed digits mostly
 * count as cents, and written values have two decimals and no grouping, so text such as "12,50"
 * reads back as the value it came from.
 */
#include "models/currency_format.h"
#include "models/currency_input.h"

#include <gtest/gtest.h>

using namespace mesavo;

TEST(CurrencyInput, ParsesTypedMoney)
{
    // Bare digits are whole units, so "12" is 12. With a separator the digits are read as cents:
    // "12,5" is 125 cents, or 1.25, and "1.234" is 12.34. A minus may stand at either end. Text
    // without digits gives 0, as does an amount too long to hold.
    const std::pair<const char*, double> cases[] = {
        {"12", 12},          {"12,50", 12.5},  {"R$ 12,50", 12.5}, {"R$ 1.234,56", 1234.56}, {"-3,00", -3},
        {"3,00-", -3},       {"12,5", 1.25},   {"r$5", 0.05},      {"", 0},                  {"   ", 0},
        {"abc", 0},          {"1.234", 12.34}, {"USD 10", 10},     {"99999999999999999999,99", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(parseCurrencyInput(QString::fromUtf8(text)), value) << text;
}

TEST(CurrencyInput, FormatsCentsWithoutGrouping)
{
    EXPECT_EQ(formatCurrencyInputValueForLocale(1234.5, QStringLiteral("en")), QStringLiteral("1234.50"));
    EXPECT_EQ(formatCurrencyInputValueForLocale(1234.5, QStringLiteral("pt_BR"), QStringLiteral("R$ ")),
              QStringLiteral("R$ 1234,50"));
    // Half a cent rounds away from zero to one cent, and the minus goes before the symbol.
    EXPECT_EQ(formatCurrencyInputValueForLocale(-0.005, QStringLiteral("pt_BR"), QStringLiteral("R$")),
              QStringLiteral("-R$0,01"));
    EXPECT_EQ(formatCurrencyInputValue(12.5), QStringLiteral("12,50"));
    EXPECT_EQ(formatCurrencyInputValue(-3), QStringLiteral("-3,00"));
    EXPECT_EQ(formatCurrencyInputValue(0.005), QStringLiteral("0,01"));
}

TEST(CurrencyInput, TypingFillsFromTheRight)
{
    const CurrencyInputFormatter formatter{QStringLiteral("pt_BR"), QString()};
    QString text;
    const char* shown[] = {"0,01", "0,12", "1,23"};
    const char* typed[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        // Each result is fed back as the next old text. Typing 2 after "0,01" gives "0,012", whose
        // digits make 12 cents, so "0,12" is shown. The caret must stay at the end for the next
        // digit to land there.
        const auto next = formatter.formatEditUpdate({text, text.size()}, {text + QLatin1String(typed[i]), text.size() + 1});
        EXPECT_EQ(next.text, QString::fromLatin1(shown[i]));
        EXPECT_EQ(next.caret, next.text.size());
        text = next.text;
    }
    // With no digit left the field becomes empty, not "0,00", and the caret has to return to 0 to
    // stay inside the text.
    const auto cleared = formatter.formatEditUpdate({text, 0}, {QStringLiteral("R$ "), 3});
    EXPECT_EQ(cleared.text, QString());
    EXPECT_EQ(cleared.caret, 0);
}

TEST(CurrencyInput, PrefixOfAFormat)
{
    // The prefix keeps the no-break space that separates symbol and amount.
    EXPECT_EQ(currencyInputSymbolForLocale(currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"))),
              QStringLiteral("R$") + QChar(0x00A0));
    EXPECT_EQ(currencyInputSymbolForLocale(currencyFormatFor(QStringLiteral("fr"), QStringLiteral("EUR"))), QStringLiteral("EUR"));
}

namespace {
// Offers just text() and selectAll(), so the helper may rely on nothing else of a field.
struct FakeField {
    QString value;
    bool selected = false;
    QString text() const { return value; }
    void selectAll() { selected = true; }
};
} // namespace

TEST(CurrencyInput, SelectAllOnlyWithText)
{
    FakeField empty;
    selectAllCurrencyText(empty);
    EXPECT_FALSE(empty.selected);
    FakeField filled{QStringLiteral("1,00")};
    selectAllCurrencyText(filled);
    EXPECT_TRUE(filled.selected);
}

/*
 * Pins how values become message text and how a count picks its plural form. MessageArg shows a
 * double as formatReal does, with 10 reading "10.0" in both. The category One is wider than the
 * choice of the "one" text, because it can hold 0.
 */
#include "l10n/message_arg.h"
#include "l10n/message_format.h"

#include <gtest/gtest.h>
#include <limits>

using namespace mesavo;
using namespace mesavo::l10n;

TEST(MessageFormat, RealsInShortestFormWithAFraction)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole values gain ".0", but 1e21 switches to an exponent and gets no fraction. Not-a-number
    // and infinity have words of their own.
    const Case cases[] = {
        {10, "10.0"},   {12.5, "12.5"},        {0.1, "0.1"},       {-5, "-5.0"},
        {0, "0.0"},     {1.0 / 3, "0.3333333333333333"},          {123456789, "123456789.0"},
        {1e21, "1e+21"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatReal(c.value), c.text) << c.text;
}

TEST(MessageFormat, ArgumentsOfAnyKind)
{
    EXPECT_EQ(MessageArg(1234).text(), "1234");
    EXPECT_EQ(MessageArg(-5).text(), "-5");
    EXPECT_EQ(MessageArg(qsizetype(3)).text(), "3");
    // The largest unsigned value would read "-1" if it were squeezed into a signed 64-bit integer.
    EXPECT_EQ(MessageArg(std::numeric_limits<quint64>::max()).text(), "18446744073709551615");
    EXPECT_EQ(MessageArg(10.0).text(), "10.0");
    // 2.5 is exact as a float, so widening it to double adds no stray digits, as 0.1f would.
    EXPECT_EQ(MessageArg(2.5f).text(), "2.5");
    EXPECT_EQ(MessageArg("Mesa 4").text(), "Mesa 4");
    EXPECT_EQ(MessageArg(QStringLiteral("Balcão")).text(), "Balcão");
    EXPECT_EQ(MessageArg(u"R$ 10,00").text(), "R$ 10,00");
    // A bool converts silently to an integer, so this guards against "1".
    EXPECT_EQ(MessageArg(true).text(), "true");
}

TEST(MessageFormat, PluralCategoriesOfWholeNumbers)
{
    EXPECT_EQ(pluralCategory(u"en", 1), PluralCategory::One);
    EXPECT_EQ(pluralCategory(u"en", 0), PluralCategory::Other);
    EXPECT_EQ(pluralCategory(u"pt_BR", 0), PluralCategory::One);
    EXPECT_EQ(pluralCategory(u"fr", 1), PluralCategory::One);
    EXPECT_EQ(pluralCategory(u"es", 2), PluralCategory::Other);
    EXPECT_EQ(pluralCategory(u"es", 1000000), PluralCategory::Many);
    EXPECT_TRUE(takesOneForm(u"pt", 1));
    // Compare pt_BR above, where 0 falls in the category One: the choice of text is stricter and
    // wants exactly 1.
    EXPECT_FALSE(takesOneForm(u"pt", 0));
    EXPECT_FALSE(takesOneForm(u"en", -1));
}

/*
 * Checks that the phone formatter rebuilds the whole mask from the ASCII digits in the typed text
 * and puts the caret at the end of the result.
 */
#include "models/phone_input_formatter.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

TEST(PhoneInputFormatterTest, MasksTheDigits)
{
    struct Case {
        QString typed;
        QString shown;
    };
    // Ten digits split 4-4 after the first two and eleven split 5-4. A twelfth is dropped, so
    // 119876543210 shows the same text as 11987654321.
    const QList<Case> cases{
        {QString(), QString()},
        {QStringLiteral("abc"), QString()},
        {QStringLiteral("11"), QStringLiteral("(11")},
        {QStringLiteral("119876"), QStringLiteral("(11) 9876")},
        {QStringLiteral("1132105555"), QStringLiteral("(11) 3210-5555")},
        {QStringLiteral("11987654321"), QStringLiteral("(11) 98765-4321")},
        {QStringLiteral("119876543210"), QStringLiteral("(11) 98765-4321")},
        {QStringLiteral("(11) 98765-43219"), QStringLiteral("(11) 98765-4321")},
        {QStringLiteral("1"), QStringLiteral("(1")},
        {QStringLiteral("1198765"), QStringLiteral("(11) 9876-5")},
        {QString::fromUtf8("١١٢"), QString()}, // only 0 to 9
    };
    const PhoneInputFormatter formatter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The new caret goes in as 0, so a formatter that merely kept it would fail on each row
        // with visible text.
        const auto value = formatter.formatEditUpdate({QStringLiteral("(9"), 2}, {c.typed, 0});
        EXPECT_EQ(value.text, c.shown);
        EXPECT_EQ(value.caret, c.shown.size());
    }
}

} // namespace
} // namespace mesavo::test

#include "models/localization_preferences.h"

#include <gtest/gtest.h>

using mesavo::AppLocale;
using mesavo::LocalizationPreferences;

TEST(LocalizationPreferences, NormalisesOnlyTheFiveCodesExactly)
{
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},        {QStringLiteral("auto"), std::nullopt},
        {QStringLiteral("pt_BR"), QStringLiteral("pt_BR")}, {QStringLiteral("pt"), QStringLiteral("pt")},
        {QStringLiteral("fr"), QStringLiteral("fr")},       {QStringLiteral("PT_br"), std::nullopt},
        {QStringLiteral("de"), std::nullopt},               {QStringLiteral(""), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizationPreferences::normalizeLocaleCode(c.in), c.out) << c.in.value_or("<none>").toStdString();
}

TEST(LocalizationPreferences, BarePortugueseStaysWithoutCountry)
{
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("pt")), (AppLocale{"pt", ""}));
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("pt_BR")), (AppLocale{"pt", "BR"}));
    EXPECT_EQ(LocalizationPreferences::localeFromCode(QStringLiteral("auto")), std::nullopt);
}

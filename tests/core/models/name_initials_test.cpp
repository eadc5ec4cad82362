#include "models/name_initials.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

TEST(NameInitials, WholeCharactersNeverHalfOfOne)
{
    const struct {
        const char* name;
        int letters;
        const char* expected;
    } cases[] = {
        {"Maria Souza", 2, "MS"},
        {"maria", 2, "MA"},
        {"Ana Paula Lima", 2, "AL"},
        {"  Zé  ", 2, "ZÉ"},
        {"Maria 🍕", 2, "M🍕"},           // an emoji word: the whole emoji, not half of its pair
        {"🍕 Pizzaria", 2, "🍕P"},
        {"🍕🍔", 2, "🍕🍔"},
        {"👩‍🍳 Ana", 2, "👩‍🍳A"},           // a joined emoji is one character
        {"José", 1, "J"},
        {"🍕 Pizzaria", 1, "🍕"},
        {"Crédito", 1, "C"},
        {"", 2, ""},
        {"   ", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameInitials(QString::fromUtf8(c.name), c.letters), QString::fromUtf8(c.expected)) << c.name;
}

} // namespace
} // namespace mesavo::test

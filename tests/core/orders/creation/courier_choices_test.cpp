/*
 * Checks the functions behind picking a delivery courier for a new order: which couriers are
 * offered, which value the picker shows, what a choice writes into the name and cost fields, and
 * which id goes with the order. The first three tests share one constant list, and the last builds
 * its own courier.
 */
#include "orders/creation/courier_choices.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

DeliveryCourier choiceTestCourier(const char* id, const char* name, bool active = true, double cost = 0)
{
    DeliveryCourier c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.active = active;
    c.defaultDeliveryCost = cost;
    return c;
}

// The active couriers stand out of order, so an unsorted result is noticed, and the inactive Zeca
// must stay out of every choice.
const QList<DeliveryCourier> kChoiceCouriers{
    choiceTestCourier("c", "carlos"), choiceTestCourier("a", "Ana", true, 15), choiceTestCourier("z", "Zeca", false),
    choiceTestCourier("b", "bruno")};

TEST(CourierChoicesTest, ActiveCouriersByLowerCaseName)
{
    QStringList names;
    for (const auto& c : activeCouriersByName(kChoiceCouriers))
        names.append(c.name);
    EXPECT_EQ(names, (QStringList{"Ana", "bruno", "carlos"}));
}

TEST(CourierChoicesTest, ShownValue)
{
    struct Case {
        const char* name;
        std::optional<QString> selected;
        QString nameText;
        QString expected;
    };
    // A selected id counts only while it names an active courier. One that fails doesn't fall back
    // to the typed text: "z" with "Zeca" gives none, not freeText.
    const QList<Case> cases{
        {"nothing", std::nullopt, QString(), courier_choice::none},
        {"blanks typed", std::nullopt, QStringLiteral("  "), courier_choice::none},
        {"a name typed freely", std::nullopt, QStringLiteral("Zé"), courier_choice::freeText},
        {"an active courier", QStringLiteral("a"), QStringLiteral("Ana"), QStringLiteral("a")},
        {"an inactive chosen courier shows no courier", QStringLiteral("z"), QStringLiteral("Zeca"), courier_choice::none},
        {"an unknown id", QStringLiteral("gone"), QString(), courier_choice::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(courierChoiceValue(kChoiceCouriers, c.selected, c.nameText), c.expected);
    }
}

TEST(CourierChoicesTest, ChoosingFillsOrEmpties)
{
    const auto ana = chooseCourier(kChoiceCouriers, QStringLiteral("a"), QStringLiteral("pt_BR"), QStringLiteral("R$ "));
    EXPECT_EQ(ana.name, QStringLiteral("Ana"));
    EXPECT_EQ(ana.cost, QStringLiteral("R$ 15,00"));
    ASSERT_TRUE(ana.courier);
    EXPECT_EQ(ana.courier->id, QStringLiteral("a"));
    // The inactive "z" acts like none, freeText and an empty value: both texts are emptied.
    for (const QString& value : {courier_choice::none, courier_choice::freeText, QStringLiteral("z"), QString()}) {
        SCOPED_TRACE(value.toStdString());
        const auto fill = chooseCourier(kChoiceCouriers, value, QStringLiteral("pt_BR"), QStringLiteral("R$ "));
        EXPECT_EQ(fill.name, QString());
        EXPECT_EQ(fill.cost, QString());
        EXPECT_FALSE(fill.courier);
    }
}

TEST(CourierChoicesTest, ResolvedCourierIdNeedsAName)
{
    // The id follows the chosen courier, not the text, so "Caio Souza" still gives k1. A blank
    // name drops it, and a name alone gives none.
    const auto caio = choiceTestCourier("k1", "Caio");
    EXPECT_EQ(resolvedCourierId(caio, QStringLiteral("Caio")), QStringLiteral("k1"));
    EXPECT_EQ(resolvedCourierId(caio, QStringLiteral("Caio Souza")), QStringLiteral("k1"));
    EXPECT_FALSE(resolvedCourierId(caio, QStringLiteral("  ")));
    EXPECT_FALSE(resolvedCourierId(std::nullopt, QStringLiteral("Caio")));
}

} // namespace
} // namespace mesavo::test

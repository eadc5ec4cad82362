#include "shell/desktop_quick_search.h"

#include <gtest/gtest.h>

namespace mesavo::ui {
namespace {

GenericOrderPtr order(std::optional<int> number, QString label, GenericOrderType type)
{
    auto made = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(number.value_or(0)), std::move(label), type);
    made->orderNumber = number;
    return made;
}

Product product(QString name, bool active)
{
    Product made;
    made.id = name;
    made.name = std::move(name);
    made.active = active;
    return made;
}

QStringList titles(const QList<GenericOrderPtr>& orders)
{
    QStringList out;
    for (const auto& o : orders)
        out << quickSearchOrderTitle(*o) + u' ' + quickSearchOrderSubtitle(*o);
    return out;
}

TEST(QuickSearch, OrdersMatchByUnpaddedNumberLabelOrTypeName)
{
    const QList<GenericOrderPtr> orders = {
        order(7, QStringLiteral("Mesa 3"), GenericOrderType::mesa),
        order(17, QString(), GenericOrderType::balcao),
        order(70, QStringLiteral("  João  "), GenericOrderType::delivery),
        order(std::nullopt, QString(), GenericOrderType::delivery),
        order(12, QStringLiteral("Mesa 4"), GenericOrderType::mesa),
    };
    struct Case {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("7"), {"Mesa 3 #007", "Balcao #017", "João #070"}},
        {QStringLiteral("007"), {}}, // numbers are matched unpadded
        {QStringLiteral("DELI"), {"João #070", "Delivery #000"}},
        {QStringLiteral("balcão"), {}}, // accents are not folded
        {QStringLiteral("balcao"), {"Balcao #017"}},
        {QStringLiteral("   "), {}},
        {QStringLiteral(" mesa 4 "), {"Mesa 4 #012"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(quickSearchOrders(orders, normalizeQuickSearchQuery(c.typed))), c.found) << c.typed.toStdString();
}

TEST(QuickSearch, AtMostFiveOfEachAndNeverAnInactiveProduct)
{
    QList<GenericOrderPtr> orders;
    for (int i = 1; i <= 6; ++i)
        orders << order(i, QStringLiteral("Mesa %1").arg(i), GenericOrderType::mesa);
    EXPECT_EQ(titles(quickSearchOrders(orders, QStringLiteral("mesa"))),
              (QStringList{"Mesa 1 #001", "Mesa 2 #002", "Mesa 3 #003", "Mesa 4 #004", "Mesa 5 #005"}));

    const QList<Product> products = {product(QStringLiteral("Pizza Calabresa"), false), product(QStringLiteral("Pizza 1"), true),
                                     product(QStringLiteral("Pizza 2"), true), product(QStringLiteral("Pizza 3"), true),
                                     product(QStringLiteral("Pizza 4"), true), product(QStringLiteral("Pizza 5"), true),
                                     product(QStringLiteral("Pizza 6"), true)};
    QStringList names;
    for (const auto& p : quickSearchProducts(products, QStringLiteral("pizza")))
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Pizza 1", "Pizza 2", "Pizza 3", "Pizza 4", "Pizza 5"}));
    EXPECT_TRUE(quickSearchProducts(products, QStringLiteral("calabresa")).isEmpty());
}

} // namespace
} // namespace mesavo::ui

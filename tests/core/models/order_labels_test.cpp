/*
 * Pins the texts under which orders are shown, and the repair of stored lines that have no price.
 * A label is put together from the order number, its type and a free text, and a blank part is
 * left out together with its separator. migrateOrderItems takes prices from the products by id,
 * changes the lines in place and returns whether it changed something, so a second run has to
 * return false.
 */
#include "models/order_financial_check.h"
#include "models/order_item_migration.h"
#include "models/order_labels.h"

#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

using namespace mesavo;

namespace {
// Asks for pt_BR by name, so the expected texts do not depend on the machine's language.
std::unique_ptr<AppLocalizations> portuguese() { return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR"))); }
} // namespace

TEST(OrderLabels, NumbersArePaddedToThreeDigits)
{
    // Three digits are a minimum, not a limit: 1234 is neither cut nor padded.
    EXPECT_EQ(formatOrderNumber(7), QStringLiteral("007"));
    EXPECT_EQ(formatOrderNumber(42), QStringLiteral("042"));
    EXPECT_EQ(formatOrderNumber(1234), QStringLiteral("1234"));
    const auto l10n = portuguese();
    EXPECT_EQ(localizedOrderNumber(*l10n, 7), QStringLiteral("Pedido #007"));
    EXPECT_EQ(localizedOrderNumber(*l10n, std::nullopt), QString());
    EXPECT_EQ(combineOrderNumber(*l10n, 7, QStringLiteral("Mesa 2")), QString::fromUtf8("Pedido #007 • Mesa 2"));
    EXPECT_EQ(combineOrderNumber(*l10n, 7, QStringLiteral("  ")), QStringLiteral("Pedido #007"));
    EXPECT_EQ(combineOrderNumber(*l10n, std::nullopt, QStringLiteral("Mesa 2")), QStringLiteral("Mesa 2"));
}

TEST(OrderLabels, FriendlyLabels)
{
    const auto l10n = portuguese();
    // A type word already in the label is not repeated: "mesa 5" becomes "Mesa 5". The English
    // "Table 07" is recognised too and loses its leading zero. An automatic name such as
    // "order_1741378530123" tells a reader nothing, so the type stands alone. Surrounding spaces
    // are trimmed.
    const struct {
        const char* label;
        std::optional<int> number;
        GenericOrderType type;
        const char* text;
    } cases[] = {
        {"mesa 5", 12, GenericOrderType::mesa, "Pedido #012 • Mesa 5"},
        {"Table 07", std::nullopt, GenericOrderType::mesa, "Mesa 7"},
        {"Varanda", std::nullopt, GenericOrderType::mesa, "Mesa Varanda"},
        {"", std::nullopt, GenericOrderType::mesa, "Mesa"},
        {"order_1741378530123", std::nullopt, GenericOrderType::balcao, "Balcão"},
        {"  João ", std::nullopt, GenericOrderType::balcao, "Balcão João"},
        {"   ", std::nullopt, GenericOrderType::delivery, "Delivery"},
        {"Maria", 3, GenericOrderType::delivery, "Pedido #003 • Delivery Maria"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(friendlyOrderLabel(*l10n, QString::fromUtf8(c.label), c.number, c.type), QString::fromUtf8(c.text)) << c.label;

    OrderFinancialCheck check;
    check.label = QStringLiteral("mesa 5");
    check.orderNumber = 12;
    EXPECT_EQ(friendlyFinancialOrderLabel(*l10n, check), QString::fromUtf8("Pedido #012 • Mesa 5"));
}

TEST(MigrateOrderItems, PricesLinesStoredWithoutPrice)
{
    QHash<QString, Product> products;
    Product pizza;
    pizza.id = QStringLiteral("p1");
    pizza.price = 30;
    Product cheese;
    cheese.id = QStringLiteral("a1");
    cheese.price = 4;
    products.insert(pizza.id, pizza);
    products.insert(cheese.id, cheese);

    // No unit price is set, which is what makes this line a case for the migration. The other
    // fields show what is kept and what is reset.
    GenericOrderItem weighedFree;
    weighedFree.productId = QStringLiteral("p1");
    weighedFree.quantity = 2;
    weighedFree.saleMode = ProductSaleMode::weight;
    weighedFree.weightKg = 0.5;
    weighedFree.note = QStringLiteral("bem passada");
    weighedFree.productionSectorId = QStringLiteral("kitchen");
    weighedFree.additions.insert(QStringLiteral("a1"), 1);
    weighedFree.additions.insert(QStringLiteral("ghost"), 1);
    GenericOrderItem priced;
    priced.productId = QStringLiteral("p1");
    priced.unitPrice = 25;
    GenericOrderItem unknown;
    unknown.productId = QStringLiteral("gone");

    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {weighedFree, priced, unknown});
    EXPECT_TRUE(migrateOrderItems(items, products));
    const QList<GenericOrderItem>& lines = items[QStringLiteral("o1")];
    // The line takes the product's price and becomes a sale by unit: weight and production sector
    // are cleared, while quantity and note stay.
    EXPECT_EQ(lines[0].unitPrice, 30.0);
    EXPECT_EQ(lines[0].saleMode, ProductSaleMode::unit);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_FALSE(lines[0].weightKg);
    EXPECT_FALSE(lines[0].productionSectorId);
    EXPECT_EQ(lines[0].note, QStringLiteral("bem passada"));
    EXPECT_EQ(lines[0].additionPrices.value(QStringLiteral("a1")), 4.0);
    // An addition without a product gets no price entry at all, rather than one of zero.
    EXPECT_FALSE(lines[0].additionPrices.contains(QStringLiteral("ghost")));
    // A price that is already there is kept, even though the product now costs 30.
    EXPECT_EQ(lines[1].unitPrice, 25.0);
    // A product that no longer exists gives a price of 0 instead of leaving the line unpriced, so
    // the line is not picked up again by the second run below.
    EXPECT_EQ(lines[2].unitPrice, 0.0);
    EXPECT_FALSE(migrateOrderItems(items, products));
}

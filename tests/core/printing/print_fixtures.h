/*
 * Builds the restaurant data that the printing tests print: a catalog, order lines for piece,
 * pizza, addition and weight sales, and two orders. The lines name products by id only, so
 * sampleItems() goes together with sampleCatalog(), and an order from tableOrder() or
 * deliveryOrder() supplies fees, discounts and payments around them. A PrintLocale pins language,
 * currency and time for as long as it lives, so a test holds one while it lays out text. Each
 * function builds fresh values, so a test may change its copy without touching another test.
 */
#pragma once

#include "models/clock.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/legacy_records.h"
#include "models/product.h"
#include "printing/print_report_records.h"
#include "support/test_environment.h"

#include <QList>
#include <QString>
#include <memory>

namespace mesavo::test {

// The printouts' common ground: Brazilian Portuguese texts and reais, and a clock that stands at
// 07/03/2025 14:05.
struct PrintLocale {
    ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    ScopedCurrency currency{QStringLiteral("BRL")};
    ScopedManualClock clock{LocalDateTime::fromParts(2025, 3, 7, 14, 5)};
};

inline Product product(const QString& id, const QString& name, double price,
                       std::optional<QString> categoryId = std::nullopt)
{
    Product p;
    p.id = id;
    p.name = name;
    p.price = price;
    p.categoryId = std::move(categoryId);
    return p;
}

inline QList<Product> sampleCatalog()
{
    // Prices here match the unit, base and addition prices that sampleItems() repeats, such as 6.5
    // for the coke and 4 for the bacon. Bacon and cheese have no category and appear in the sample
    // order only as additions.
    return {product("coke", "Coca-Cola Lata", 6.5, QStringLiteral("drinks")),
            product("pizza", "Pizza Grande", 45, QStringLiteral("pizzas")),
            product("burger", "X-Burger Especial da Casa", 24, QStringLiteral("food")),
            product("bacon", "Bacon", 4), product("cheese", "Queijo", 3),
            product("salad", "Salada por quilo", 50, QStringLiteral("food"))};
}

inline GenericOrderItem item(const QString& productId, int quantity, double unitPrice)
{
    GenericOrderItem i;
    i.productId = productId;
    i.quantity = quantity;
    i.unitPrice = unitPrice;
    return i;
}

inline GenericOrderItem pizzaItem()
{
    // The unit price already includes the border: 45 + 4 = 49. The halves would average 43.5, so
    // the base price of 45 is that of the dearer flavor.
    GenericOrderItem i = item("pizza", 1, 49);
    PizzaSelection s;
    s.categoryId = QStringLiteral("pizzas");
    s.variationName = QStringLiteral("Grande");
    s.basePrice = 45;
    s.flavors = {{QStringLiteral("f1"), QStringLiteral("Calabresa"), 0.5, 45},
                 {QStringLiteral("f2"), QStringLiteral("Mussarela"), 0.5, 42}};
    s.border = PizzaBorderSelection{QStringLiteral("b1"), QStringLiteral("Catupiry"), 4};
    i.pizzaSelection = s;
    return i;
}

inline GenericOrderItem weighedItem(double kg)
{
    // The quantity stays 1 and the weight carries the amount: 0.35 kg at 50 a kilo comes to 17.50.
    GenericOrderItem i = item("salad", 1, 50);
    i.saleMode = ProductSaleMode::weight;
    i.weightKg = kg;
    return i;
}

// Two cokes with a note, a pizza with border, a burger with additions (2 × (3 bacon + 1 cheese)) and a
// weighed salad.
inline QList<GenericOrderItem> sampleItems()
{
    GenericOrderItem coke = item("coke", 2, 6.5);
    coke.note = QStringLiteral("  bem gelada ");
    GenericOrderItem burger = item("burger", 2, 24);
    // Addition counts and prices sit in two maps under the same product ids, and counts are per
    // burger: 3 × 4 + 1 × 3 = 15 on top of 24, so two burgers come to 78.
    burger.additions.insert(QStringLiteral("bacon"), 3);
    burger.additions.insert(QStringLiteral("cheese"), 1);
    burger.additionPrices.insert(QStringLiteral("bacon"), 4);
    burger.additionPrices.insert(QStringLiteral("cheese"), 3);
    burger.note = QStringLiteral("sem cebola");
    return {coke, pizzaItem(), burger, weighedItem(0.35)};
}

// Table 5, order 7, 10% service, 2 off, paid 60 in cash (80 handed over) and 40 by pix.
inline std::shared_ptr<GenericOrder> tableOrder()
{
    // The id, the table and the number below come back in expected log references and in titles
    // such as "Pedido #007 (Mesa 5)", so a change here breaks those tests.
    auto order = std::make_shared<GenericOrder>(QStringLiteral("ord-1"), QStringLiteral("5"), GenericOrderType::mesa,
                                                GenericOrderStatus::open, std::nullopt,
                                                LocalDateTime::fromParts(2025, 3, 7, 13, 40));
    order->orderNumber = 7;
    order->serviceFeePercent = 10;
    order->discountValue = 2;
    order->payments = {OrderPayment(QStringLiteral("dinheiro"), 60), OrderPayment(QStringLiteral(" pix "), 40)};
    order->receivedAmount = 80;
    return order;
}

// A delivery order with a fee and an address, nothing paid yet.
inline std::shared_ptr<GenericOrder> deliveryOrder()
{
    auto order = std::make_shared<GenericOrder>(QStringLiteral("ord-2"), QStringLiteral("Ana"),
                                                GenericOrderType::delivery, GenericOrderStatus::open, std::nullopt,
                                                LocalDateTime::fromParts(2025, 3, 7, 19, 2));
    order->orderNumber = 12;
    order->deliveryFee = 8;
    order->deliveryAddress = QStringLiteral(" Rua das Flores, 123 - Centro, perto da padaria ");
    order->createdBy = QStringLiteral("Caixa 1");
    return order;
}

} // namespace mesavo::test

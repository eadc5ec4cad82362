/*
 * Builds a large in-memory data set from fixed rules and one seeded random generator. The lookup
 * lists (categories, products, customers, operators, members, couriers) are filled first, because
 * the order loop then draws its references from them. That loop walks the days in date order, adds
 * one closed session per day and attaches its orders by id, while the order lines go into a
 * separate map keyed by order id. One open session with the open orders is added last. All random
 * values come from the same generator, so adding, removing or reordering a draw shifts those that
 * follow.
 */
#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "models/waiter_commission_member.h"

#include <QList>
#include <QString>
#include <memory>
#include <random>

namespace mesavo::test {

// A seeded synthetic year of a busy restaurant, the same on every run: 100,000 closed orders of about five
// lines (some weighed, some with additions), two payments and eight history entries each, about 30 %
// deliveries, 30 open orders, 300 products, 365 closed cash sessions and one open, 3,000 customers, 12
// operators, 8 team members and 40 couriers. Every order is filed under its day's session.
struct SyntheticYear {
    QList<GenericOrderPtr> orders;
    // The lines aren't held by the orders: look them up here with the order's id.
    OrderItemsById items;
    QList<Product> products;
    QList<Category> categories;
    QList<std::shared_ptr<CashSession>> sessions;
    QList<Customer> customers;
    QList<WaiterCommissionMember> members;
    QList<DeliveryCourier> couriers;
    LocalDateTime firstDay; // 00:00 of the year's first day
    LocalDateTime lastDay;  // 00:00 of its last day: "today"

    // The 12 categories are fixed and have no size here. Days must be at least 1, since the daily
    // count is divided by it. With closed orders, products, customers, operators, members and
    // couriers must each be at least 1 too, because an entry is drawn from each list.
    struct Sizes {
        int closedOrders = 100000;
        int openOrders = 30;
        int products = 300;
        int days = 365;
        int customers = 3000;
        int operators = 12;
        int members = 8;
        int couriers = 40;
    };

    // The sizes have to be passed, if only as a default-constructed Sizes: its member initializers
    // can't be used in a default argument while the enclosing struct is still incomplete.
    static SyntheticYear make(LocalDateTime lastDay, Sizes sizes, unsigned seed = 20260305)
    {
        SyntheticYear y;
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, both included, so it fits as a list index; n must be at least 1.
        const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        y.lastDay = lastDay.startOfDay();
        // Both ends count: 365 days put the first day 364 days before the last.
        y.firstDay = y.lastDay.addDays(-(sizes.days - 1));

        for (int c = 0; c < 12; ++c) {
            Category cat;
            cat.id = QStringLiteral("cat%1").arg(c);
            cat.name = QStringLiteral("Categoria %1").arg(c);
            y.categories.append(cat);
        }
        for (int p = 0; p < sizes.products; ++p) {
            Product prod;
            prod.id = QStringLiteral("p%1").arg(p);
            prod.name = QStringLiteral("Produto %1").arg(p, 3, 10, QLatin1Char('0'));
            // Products 24, 49, 74 and so on have no category, 12 of the default 300. The 12 here
            // must match the number of categories made above, or ids would point to none.
            prod.categoryId = p % 25 == 24 ? std::nullopt : std::optional<QString>(QStringLiteral("cat%1").arg(p % 12));
            // One in 20 is sold by weight, 15 of the default 300.
            prod.saleMode = p % 20 == 0 ? ProductSaleMode::weight : ProductSaleMode::unit;
            // Prices repeat after 40 products and run from 5.00 to 53.75.
            prod.price = 5 + (p % 40) * 1.25;
            y.products.append(prod);
        }
        // Street and house number repeat, but the phone carries the index padded to eight digits:
        // customer 42 gets 11900000042.
        for (int c = 0; c < sizes.customers; ++c)
            y.customers.append(Customer{QStringLiteral("c%1").arg(c), QStringLiteral("Cliente %1").arg(c),
                                        QStringLiteral("Rua %1").arg(c % 200), QString::number(c % 900),
                                        QStringLiteral("119%1").arg(c, 8, 10, QLatin1Char('0'))});
        // Operators exist only as names; they reach the result through members, orders and history
        // entries, not as a list of their own.
        QStringList operators;
        for (int o = 0; o < sizes.operators; ++o)
            operators.append(QStringLiteral("Operador %1").arg(o));
        // Commission rises by one point per member, from 5 % to 12 % with the default 8.
        for (int m = 0; m < sizes.members; ++m)
            y.members.append({QStringLiteral("m%1").arg(m), operators[m % operators.size()], {}, 5.0 + m});
        for (int c = 0; c < sizes.couriers; ++c) {
            DeliveryCourier courier;
            courier.id = QStringLiteral("k%1").arg(c);
            courier.name = QStringLiteral("Motoboy %1").arg(c);
            y.couriers.append(courier);
        }

        static const QStringList methods{QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Cartão de crédito"),
                                         QStringLiteral("Cartão de débito"), QStringLiteral("Vale refeição")};
        const int perDay = sizes.closedOrders / sizes.days;
        // The remainder of the division is spread one order a day from the first day on. By
        // default 100,000 / 365 gives 273 a day with 355 left over, so 355 days get 274 orders and
        // the last 10 get 273.
        int extra = sizes.closedOrders - perDay * sizes.days;
        int serial = 0;
        for (int d = 0; d < sizes.days; ++d) {
            const LocalDateTime day = y.firstDay.addDays(d);
            auto session = std::make_shared<CashSession>();
            session->id = QStringLiteral("s%1").arg(d);
            session->openedAt = day + std::chrono::hours(9);
            session->initialAmount = 100;
            session->closedAt = day + std::chrono::hours(23) + std::chrono::minutes(30);
            // Drawn from 100 to 599, not worked out from the day's payments.
            session->closingAmount = 100 + pick(500);
            session->movements = {CashMovement{QStringLiteral("mv%1").arg(d), CashMovementType::withdrawal, 50,
                                               day + std::chrono::hours(15), QStringLiteral("Sangria")}};
            y.sessions.append(session);
            const int count = perDay + (extra-- > 0 ? 1 : 0);
            for (int i = 0; i < count; ++i, ++serial) {
                // Spreads the day's orders evenly over the 780 minutes from 10:00, so creation
                // times never decrease within a day.
                const LocalDateTime created = day + std::chrono::minutes(10 * 60 + (i * 780) / std::max(1, count));
                const LocalDateTime closed = created + std::chrono::minutes(20 + pick(60));
                const bool delivery = chance(0.3);
                // The second draw happens only for orders that aren't deliveries, giving about 30
                // % delivery, 42 % mesa and 28 % balcao.
                const GenericOrderType type = delivery ? GenericOrderType::delivery
                                                       : (chance(0.6) ? GenericOrderType::mesa : GenericOrderType::balcao);
                auto o = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(serial), QStringLiteral("Pedido %1").arg(serial),
                                                        type, GenericOrderStatus::closed, std::nullopt, created);
                // Restarts at 1 each day; the serial in the id runs on through the year and keeps
                // ids unique.
                o->orderNumber = i + 1;
                o->closedAt = closed;
                // The session is that of the day of creation, even when a late order closes after
                // midnight.
                o->cashSessionId = session->id;
                const QString& waiter = operators[pick(operators.size())];
                o->createdBy = waiter;
                if (chance(0.5)) {
                    // Drawn independently of the waiter above, so the two may name different
                    // people. The percentage is copied onto the order.
                    const auto& member = y.members[pick(y.members.size())];
                    o->waiterCommissionMemberId = member.id;
                    o->waiterCommissionPercent = member.commissionPercent;
                }
                if (delivery) {
                    o->customerId = y.customers[pick(y.customers.size())].id;
                    o->deliveryFee = 5 + pick(4);
                    o->courierCost = 4;
                    const auto& courier = y.couriers[pick(y.couriers.size())];
                    o->courierId = courier.id;
                    o->courierNameSnapshot = courier.name;
                    o->deliveredAt = closed;
                    // Closing comes at least 20 minutes after creation, so dispatch is at least 5
                    // minutes after it.
                    o->dispatchedAt = closed - std::chrono::minutes(15);
                }
                QList<GenericOrderItem> lines;
                // 3 to 7 lines, five on average; the same product may come up more than once.
                const int lineCount = 3 + pick(5);
                double total = 0;
                for (int l = 0; l < lineCount; ++l) {
                    const Product& prod = y.products[pick(y.products.size())];
                    GenericOrderItem line;
                    line.productId = prod.id;
                    line.unitPrice = prod.price;
                    line.saleMode = prod.saleMode;
                    // Weighed lines get 0.200 to 0.999 kg, the others 1 to 3 units.
                    if (prod.saleMode == ProductSaleMode::weight)
                        line.weightKg = 0.2 + pick(800) / 1000.0;
                    else
                        line.quantity = 1 + pick(3);
                    if (chance(0.15)) {
                        const Product& addition = y.products[pick(y.products.size())];
                        line.additions.insert(addition.id, 1);
                        // The addition costs 2.50 whatever the product's own price is.
                        line.additionPrices.insert(addition.id, 2.5);
                    }
                    // Taken from the line itself, so the payments below follow the model's own
                    // arithmetic, additions and weights included.
                    total += line.total().toReal();
                    lines.append(line);
                }
                total += o->deliveryFee;
                // The first payment is 60 % rounded to cents and the second takes the rest, so
                // both add up to the total. A total of 33.33 gives round(1999.8) / 100 = 20.00 and
                // 13.33. The delivery fee has to be added before this split.
                const double first = std::round(total * 60) / 100;
                o->payments = {OrderPayment(methods[pick(methods.size())], first),
                               OrderPayment(methods[pick(methods.size())], total - first)};
                // Appends in call order without sorting, so the calls below must run forward in
                // time: 0, 2 to 6, 12, then at least 20 minutes after creation.
                const auto entry = [&](OrderHistoryAction action, LocalDateTime when, const QString& who) {
                    OrderHistoryEntry e;
                    e.timestamp = when;
                    e.action = action;
                    e.user = who;
                    e.actorName = who;
                    o->history.append(e);
                };
                entry(OrderHistoryAction::created, created, waiter);
                for (int h = 0; h < 5; ++h)
                    entry(h % 2 ? OrderHistoryAction::itemServed : OrderHistoryAction::itemAdded,
                          created + std::chrono::minutes(2 + h), operators[pick(operators.size())]);
                entry(delivery ? OrderHistoryAction::deliveryDispatched : OrderHistoryAction::productionReady,
                      created + std::chrono::minutes(12), operators[pick(operators.size())]);
                entry(OrderHistoryAction::closed, closed, operators[pick(operators.size())]);
                y.items.insert(o->id, lines);
                y.orders.append(o);
            }
        }
        auto open = std::make_shared<CashSession>();
        open->id = QStringLiteral("s-open");
        // Ten minutes after the last day's regular session closes, so the two don't overlap.
        open->openedAt = y.lastDay + std::chrono::hours(23) + std::chrono::minutes(40);
        open->initialAmount = 100;
        y.sessions.append(open);
        // Nothing random here: creation times run from 23:40 to 23:54 and repeat after 15 orders.
        // These orders get no payments or history.
        for (int i = 0; i < sizes.openOrders; ++i) {
            auto o = std::make_shared<GenericOrder>(QStringLiteral("open%1").arg(i), QStringLiteral("Mesa %1").arg(i + 1),
                                                    GenericOrderType::mesa, GenericOrderStatus::open, std::nullopt,
                                                    open->openedAt + std::chrono::minutes(i % 15));
            o->cashSessionId = open->id;
            // A single default-constructed line keeps the open order from having an empty list.
            y.items.insert(o->id, {GenericOrderItem{}});
            y.orders.append(o);
        }
        return y;
    }
};

} // namespace mesavo::test

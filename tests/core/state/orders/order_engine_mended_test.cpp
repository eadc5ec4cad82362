/*
 * Pins down rules of the order engine about stock, history, ids, imports and closing, then checks
 * two static calculations without any state. The fixture tests drive whole operations and compare
 * the stock or history before and after, often over several steps on one order, so a wrong step
 * shows in the final numbers. The last two tests build plain orders by hand and pass them in,
 * which lets one table cover many combinations of fees, discounts and lines.
 */
#include "order_engine_fixture.h"

#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "state/orders/order_adjustment_service.h"

#include <functional>

namespace mesavo::test {
namespace {

using OrderEngineMendedTest = OrderEngineFixture;

// The count is per unit of the line, not for the line as a whole.
OrderedMap<QString, int> cheese(int count) { return {{QStringLiteral("cheese"), count}}; }

// Whatever road a line takes out of an order, its product and its additions get back what it took.
TEST_F(OrderEngineMendedTest, EveryRoadThatAddsAndTakesAwayLeavesTheStockWhereItWas)
{
    // One way for a burger line to leave its order; run gets the id of an order holding just that
    // line.
    struct Road {
        const char* name;
        std::function<void(OrderEngineMendedTest&, const QString&)> run;
    };
    const QList<Road> roads{
        {"removed", [](OrderEngineMendedTest& t, const QString& id) {
             waitOrThrow(t.state->removeItemFromGenericOrder(id, t.lines(id)[0]));
         }},
        {"quantity raised, then removed", [](OrderEngineMendedTest& t, const QString& id) {
             // Raising 2 to 3 takes one more burger, 8 to 7, and the removal must then give back
             // 3. The line is read again before removal because the earlier copy still says 2.
             auto more = t.lines(id)[0];
             more.quantity = 3;
             waitOrThrow(t.state->updateGenericOrderItemQuantity(id, t.lines(id)[0], more, 0));
             waitOrThrow(t.state->removeItemFromGenericOrder(id, t.lines(id)[0]));
         }},
        {"quantity lowered, then removed", [](OrderEngineMendedTest& t, const QString& id) {
             auto fewer = t.lines(id)[0];
             // One burger returns here and the other at the removal; giving back the original 2 at
             // the end would leave 11.
             fewer.quantity = 1;
             waitOrThrow(t.state->updateGenericOrderItemQuantity(id, t.lines(id)[0], fewer, 0));
             waitOrThrow(t.state->removeItemFromGenericOrder(id, t.lines(id)[0]));
         }},
        {"additions edited, then removed", [](OrderEngineMendedTest& t, const QString& id) {
             // This call takes the order's whole list of lines, so the edit is made on a full
             // copy. With 2 burgers, 4 cheeses each make 8, which leaves 12 of 20.
             auto edited = t.lines(id);
             edited[0].additions = cheese(4);
             waitOrThrow(t.state->updateGenericOrderItemAdditions(id, edited, QStringLiteral("X-Burger"), {}));
             EXPECT_EQ(t.stockOf(QStringLiteral("cheese")), 20 - 8);
             waitOrThrow(t.state->removeItemFromGenericOrder(id, t.lines(id)[0]));
         }},
        {"order deleted", [](OrderEngineMendedTest& t, const QString& id) { t.state->deleteGenericOrder(id); }},
    };
    // All roads run on one stock. Each has to end at 10 burgers and 20 cheeses, or the next one
    // starts from the wrong numbers and fails as well.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
        // Takes 2 burgers, 10 to 8, and 2 times 3 cheeses, 20 to 14.
        add(order->id, QStringLiteral("burger"), 2, cheese(3));
        // The additions are taken when the line is added, as the ticket and the waiters' host expect.
        EXPECT_EQ(stockOf(QStringLiteral("burger")), 8);
        EXPECT_EQ(stockOf(QStringLiteral("cheese")), 14);
        road.run(*this, order->id);
        EXPECT_EQ(stockOf(QStringLiteral("burger")), 10);
        EXPECT_EQ(stockOf(QStringLiteral("cheese")), 20);
        // The give-back must reach the store too, not just the loaded products.
        EXPECT_EQ(storedStockOf(QStringLiteral("cheese")), 20);
    }
}

// An additions raise is checked against the stock as it is, and stock moves by exactly what a line takes and
// gives back: never clamped, so a line cannot give back more than it took.
TEST_F(OrderEngineMendedTest, AdditionsStockMovesByExactlyTheDifferenceOrNotAtAll)
{
    // The only cheese goes into the burger, so the stock is 0. Raising that line from 1 to 3 needs
    // 2 more and is refused whole, and the removal then returns the 1 it had taken.
    setStock(QStringLiteral("cheese"), 1);
    const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
    add(order->id, QStringLiteral("burger"), 1, cheese(1));
    ASSERT_EQ(stockOf(QStringLiteral("cheese")), 0);
    auto raised = lines(order->id);
    raised[0].additions = cheese(3);
    EXPECT_REFUSED_UNCHANGED(
        *this, waitOrThrow(state->updateGenericOrderItemAdditions(order->id, raised, QStringLiteral("X-Burger"), {})),
        QStringLiteral("Estoque insuficiente para Queijo extra"));
    EXPECT_EQ(lines(order->id)[0].additions, cheese(1));
    waitOrThrow(state->removeItemFromGenericOrder(order->id, lines(order->id)[0]));
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 1);

    // Taken down to -5 while negative stock was allowed, then the floor went back to 0: each line gives back
    // its own 3, not what would lift the stock to the floor.
    state->setAllowNegativeStock(true);
    // The stock goes 1, -2, -5.
    add(order->id, QStringLiteral("burger"), 1, cheese(3));
    add(order->id, QStringLiteral("burger"), 1, cheese(3));
    ASSERT_EQ(stockOf(QStringLiteral("cheese")), -5);
    state->setAllowNegativeStock(false);
    auto lowered = lines(order->id);
    // From 3 to 2 gives one back, -5 to -4. The move is accepted although the result is still
    // below zero and negative stock is off again, because it only returns stock.
    lowered[0].additions = cheese(2);
    waitOrThrow(state->updateGenericOrderItemAdditions(order->id, lowered, QStringLiteral("X-Burger"), {}));
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), -4);
    // Index 0 both times, since the second line moves up once the first is gone. The lowered line
    // returns 2 and the other 3: -4, -2, 1.
    waitOrThrow(state->removeItemFromGenericOrder(order->id, lines(order->id)[0]));
    waitOrThrow(state->removeItemFromGenericOrder(order->id, lines(order->id)[0]));
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 1);
    EXPECT_EQ(storedStockOf(QStringLiteral("cheese")), 1);
}

TEST_F(OrderEngineMendedTest, AnImportedOrderIsCompleteBeforeAnyoneHearsOfItAndIsSavedWithItsReference)
{
    OnlineOrderSnapshot online;
    online.id = QStringLiteral("web1");
    online.customerName = QStringLiteral("Rui");
    online.status = QStringLiteral("confirmed");
    OnlineOrderSnapshotItem item;
    // Bacon is untracked, so the stock plays no part in this import.
    item.productId = QStringLiteral("bacon");
    online.items = {item};
    int notifications = 0;
    int incomplete = 0;
    // Looks at the orders at the very moment of each notification, so an order announced before
    // its lines, reference or version are in place is counted even if it is completed right after.
    state->addListener([&] {
        ++notifications;
        for (const auto& order : state->genericOrders())
            if (order->label.startsWith(QStringLiteral("Online")) && (!order->sourceReference || order->syncVersion < 2
                                                                      || lines(order->id).isEmpty()))
                ++incomplete;
    });
    const auto order = waitOrThrow(state->importOnlineOrder(online));
    // A single notification for the whole import: announcing the order and its lines separately
    // would give more.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(incomplete, 0);
    EXPECT_EQ(order->label, QStringLiteral("Online retirada — Rui"));
    EXPECT_EQ(order->type, GenericOrderType::balcao);
    // The stored entries are joined into one text, so it does not matter which of them holds the
    // reference.
    EXPECT_TRUE(store.getStringList(prefkeys::genericOrders).value_or(QStringList()).join(QString()).contains(QStringLiteral("online:web1")));
}

TEST_F(OrderEngineMendedTest, AdjustmentsTakeNegativeAmountsAsNothing)
{
    // The arguments that follow are delivery fee, discount and service percentage, in that order.
    const auto order = create(GenericOrderType::delivery, QStringLiteral("Entrega"), 5.0);
    waitOrThrow(state->updateGenericOrderAdjustments(order->id, 5, 10, 8));
    // The number of entries so far is also the index of the next one, so the new entries can be
    // addressed from here.
    const auto entries = order->history.size();
    waitOrThrow(state->updateGenericOrderAdjustments(order->id, -5, -3, -10));
    EXPECT_EQ(order->deliveryFee, 0);
    EXPECT_EQ(order->discountValue, 0);
    EXPECT_EQ(order->serviceFeePercent, 0);
    ASSERT_EQ(order->history.size(), entries + 2); // discount and service fee removed; no delivery-fee entry
    EXPECT_EQ(order->history[entries].action, OrderHistoryAction::discountRemoved);
    EXPECT_EQ(order->history[entries + 1].description, QStringLiteral("Taxa de serviço removida (era 8%)"));
    // -1 counts as 0, which is the value already there, so nothing changes and no entry is
    // written.
    waitOrThrow(state->updateOrderServiceFee(order->id, -1));
    EXPECT_EQ(order->serviceFeePercent, 0);
    EXPECT_EQ(order->history.size(), entries + 2);
}

TEST_F(OrderEngineMendedTest, OrdersCreatedInTheSameMillisecondKeepTheirOwnIds)
{
    // Calls the facade directly because create() moves the clock on. Here it stands still, so both
    // orders get the same time and the ids must differ for another reason.
    OrdersStateFacade::CreateOrderArgs args;
    args.label = QStringLiteral("Mesa");
    const auto first = state->ordersFacade().createGenericOrderFromGarcom(args);
    const auto second = state->ordersFacade().createGenericOrderFromGarcom(args);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->orderNumber, 2);
    // With a shared id, deleting the second could have taken the first along or in its place.
    state->deleteGenericOrder(second->id);
    EXPECT_EQ(state->genericOrders().size(), 1);
    // Compares pointers: the order left over is the very object returned for the first call.
    EXPECT_EQ(state->genericOrders().first(), first);
}

TEST_F(OrderEngineMendedTest, RemovingALineThatIsNoLongerThereRecordsAndReturnsNothing)
{
    const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
    add(order->id, QStringLiteral("burger"));
    // Kept from before the removal and used again afterwards, like a second tap on a stale row.
    const auto line = lines(order->id)[0];
    waitOrThrow(state->removeItemFromGenericOrder(order->id, line));
    // Compared after the refusal: a call that changed nothing must not look like a new version of
    // the order.
    const auto version = order->syncVersion;
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->removeItemFromGenericOrder(order->id, line)),
                             QStringLiteral("Pedido não encontrado"));
    EXPECT_EQ(order->syncVersion, version);
    EXPECT_EQ(historyTexts(*order).count(QStringLiteral("Removido: 1x X-Burger")), 1);
    // The burger came back once, 9 to 10; a second give-back would show 11.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 10);
}

TEST_F(OrderEngineMendedTest, ClosingAnEmptyOrderDeletesItUnlessADeliveryFeeIsOwed)
{
    // No lines and no fee, so nothing is owed. The order vanishes from the list but still counts
    // as one closed order in the telemetry.
    const auto empty = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
    waitOrThrow(state->closeGenericOrder(empty->id));
    EXPECT_EQ(state->genericOrders().size(), 0);
    EXPECT_EQ(telemetry->closedOrders, 1);

    // No lines here either, but the fee of 5 is unpaid. The close is refused, the order stays open
    // and the telemetry count stays at 1.
    const auto delivery = create(GenericOrderType::delivery, QStringLiteral("Entrega"), 5.0);
    EXPECT_THROW(waitOrThrow(state->closeGenericOrder(delivery->id)), StateError);
    EXPECT_EQ(delivery->status, GenericOrderStatus::open);
    EXPECT_EQ(telemetry->closedOrders, 1);
}

TEST_F(OrderEngineMendedTest, AnAuthorNamedByTheCallerIsTheEntrysUser)
{
    const QString ana = QStringLiteral("Ana");
    const auto order = create(GenericOrderType::mesa, QStringLiteral("Mesa"));
    // Each round makes six entries: added, quantity, note, served, not served, removed. Removing
    // the line at the end lets the next round find its own at index 0.
    for (int round = 0; round < 20; ++round) {
        OrdersStateFacade::AddItemArgs args;
        args.orderId = order->id;
        args.productId = QStringLiteral("bacon");
        args.addedByUser = ana;
        waitOrThrow(state->addItemToGenericOrderFromGarcom(args));
        auto more = lines(order->id)[0];
        more.quantity = 2;
        waitOrThrow(state->updateGenericOrderItemQuantity(order->id, lines(order->id)[0], more, 0, ana));
        // The line is read afresh before each step, because the step before has changed it.
        auto noted = lines(order->id)[0];
        noted.note = QStringLiteral("bem passado");
        waitOrThrow(state->updateGenericOrderItemNote(order->id, lines(order->id)[0], noted, ana));
        OrdersStateFacade::ServedArgs served;
        served.orderId = order->id;
        served.served = true;
        served.updatedByUser = ana;
        waitOrThrow(state->updateGenericOrderItemServed(served));
        // Has to be undone before the removal, since a served line cannot be removed.
        served.served = false;
        waitOrThrow(state->updateGenericOrderItemServed(served));
        waitOrThrow(state->removeItemFromGenericOrder(order->id, lines(order->id)[0], ana));
    }
    // 2 entries from before the rounds and 120 from them make 122, so a step without an entry, or
    // with two, is noticed.
    ASSERT_EQ(order->history.size(), 2 + 20 * 6);
    // Starts at 2 because the first entries belong to the order's creation, where Ana was not
    // named.
    for (qsizetype i = 2; i < order->history.size(); ++i)
        EXPECT_EQ(order->history[i].user, ana);
}

TEST(OrderAdjustmentServiceTest, EachChangedValueGivesItsEntry)
{
    // Pinned before the texts and the currency format are fetched, as both depend on it. The
    // decimal comma in "12,5%" comes from this locale.
    ScopedLocale locale{QStringLiteral("pt_BR")};
    const auto l10n = catalogue::systemLocale();
    // The expected texts use the same formatter as the call, so the table does not fix how an
    // amount is laid out.
    const auto money = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    struct Case {
        const char* name;
        // The three values on the order first, then the three new ones, each time as fee,
        // discount, percentage.
        double oldFee, oldDiscount, oldPercent, fee, discount, percent;
        QList<OrderHistoryMutation> expected;
    };
    // Entries come in a fixed sequence of discount, service fee, delivery fee, which is not the
    // sequence of the arguments. A value that stays the same gives none, and neither does a
    // delivery fee that drops to 0, unlike a discount.
    const QList<Case> cases{
        {"discount applied", 0, 0, 0, 0, 10, 0,
         {{OrderHistoryAction::discountApplied, QStringLiteral("Desconto aplicado: ") + money.format(10)}}},
        {"discount removed", 0, 10, 0, 0, 0, 0,
         {{OrderHistoryAction::discountRemoved, QStringLiteral("Desconto removido (era ") + money.format(10) + ")"}}},
        {"discount changed", 0, 10, 0, 0, 15, 0,
         {{OrderHistoryAction::discountChanged, money.format(10) + QStringLiteral(" → ") + money.format(15)}}},
        {"service fee applied", 0, 0, 0, 0, 0, 10,
         {{OrderHistoryAction::serviceFeeApplied, QStringLiteral("Taxa de serviço: 10%")}}},
        {"service fee changed", 0, 0, 10, 0, 0, 12.5,
         {{OrderHistoryAction::serviceFeeChanged, QStringLiteral("10% → 12,5%")}}},
        {"delivery fee applied", 0, 0, 0, 5, 0, 0,
         {{OrderHistoryAction::deliveryFeeApplied, QStringLiteral("Taxa de entrega: ") + money.format(5)}}},
        {"delivery fee changed", 5, 0, 0, 8, 0, 0,
         {{OrderHistoryAction::deliveryFeeChanged, money.format(5) + QStringLiteral(" → ") + money.format(8)}}},
        {"delivery fee dropped", 5, 0, 0, 0, 0, 0, {}},
        {"all three, in order", 5, 10, 0, 8, 0, 10,
         {{OrderHistoryAction::discountRemoved, QStringLiteral("Desconto removido (era ") + money.format(10) + ")"},
          {OrderHistoryAction::serviceFeeApplied, QStringLiteral("Taxa de serviço: 10%")},
          {OrderHistoryAction::deliveryFeeChanged, money.format(5) + QStringLiteral(" → ") + money.format(8)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrder order(QStringLiteral("o"), QStringLiteral("Mesa"), GenericOrderType::delivery);
        order.deliveryFee = c.oldFee;
        order.discountValue = c.oldDiscount;
        order.serviceFeePercent = c.oldPercent;
        // The old values are read from the order itself, so in real use this has to run before the
        // new ones are written to it; afterwards old and new would be equal and no entry would
        // come out.
        EXPECT_EQ(OrderAdjustmentService::buildOrderAdjustmentHistoryMutations(money, order, c.fee, c.discount,
                                                                              c.percent, *l10n),
                  c.expected);
    }
}

TEST(GarcomSnapshotTest, ListsEveryOrderNotClosedWithItsTotalsAndCounts)
{
    const auto order = [](const char* id, GenericOrderType type, GenericOrderStatus status) {
        return std::make_shared<GenericOrder>(QString::fromUtf8(id), QStringLiteral("L"), type, status);
    };
    // Only price, quantity and the served mark are set, as the totals and counts checked here
    // follow from these.
    const auto line = [](double price, int quantity, bool served) {
        GenericOrderItem item;
        item.unitPrice = price;
        item.quantity = quantity;
        item.served = served;
        return item;
    };
    // The lines come to 10 x 2 + 5 + 1 x 5 = 30, and 10% service makes 33. One served line is
    // ready and two are pending; the 5 units of the last line count as one.
    auto table = order("table", GenericOrderType::mesa, GenericOrderStatus::open);
    table->serviceFeePercent = 10;
    // Has a line worth 10, yet must be missing from the list.
    auto closed = order("closed", GenericOrderType::mesa, GenericOrderStatus::closed);
    // On its way but not closed, so it is listed. It has no entry among the items and comes out
    // with zeros.
    auto out = order("out", GenericOrderType::delivery, GenericOrderStatus::outForDelivery);
    auto bare = order("bare", GenericOrderType::delivery, GenericOrderStatus::open);
    // No lines at all, yet the total is not 0: a fee of 5 less a discount of 2 leaves 3.
    bare->deliveryFee = 5;
    bare->discountValue = 2;
    auto discounted = order("discounted", GenericOrderType::balcao, GenericOrderStatus::open);
    // A discount of 50 on a line of 10 stops at 0 and does not become -40.
    discounted->discountValue = 50;
    OrderItemsById items;
    items.insert(QStringLiteral("table"), {line(10, 2, true), line(5, 1, false), line(1, 5, false)});
    items.insert(QStringLiteral("closed"), {line(10, 1, false)});
    items.insert(QStringLiteral("discounted"), {line(10, 1, false)});

    const auto list = OrdersStateFacade::buildGarcomOrderSnapshot(items, {table, closed, out, bare, discounted});
    struct Expected {
        const char* id;
        double total;
        int ready, count, pending;
    };
    // In the sequence of the orders passed in, with the closed one left out.
    const QList<Expected> expected{{"table", 33, 1, 3, 2}, {"out", 0, 0, 0, 0}, {"bare", 3, 0, 0, 0},
                                   {"discounted", 0, 0, 1, 1}};
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(list.size(), expected.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(list[i].id, QString::fromUtf8(expected[i].id));
        // Compared with a tolerance, since a percentage of a double need not come out exact.
        EXPECT_NEAR(list[i].total, expected[i].total, 1e-9);
        EXPECT_EQ(list[i].readyItems, expected[i].ready);
        EXPECT_EQ(list[i].totalItems, expected[i].count);
        EXPECT_EQ(list[i].productionPendingItems, expected[i].pending);
    }
    // No payment or payment plan was put on the order, and these amounts add up to 0 although its
    // total is 33.
    EXPECT_EQ(list[0].paidNowTotal + list[0].collectOnDeliveryTotal + list[0].remainingUnplannedTotal, 0);
}

} // namespace
} // namespace mesavo::test

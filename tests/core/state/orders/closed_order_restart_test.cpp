/*
 * Runs a whole AppState on a store on disk and checks that what it holds after an operation is
 * what the next start reads back. Orders, lines, number counters and stock are turned into one
 * text, which is compared before the operation, after it and after a restart. One test does this
 * for many operations on a paid, closed order, with a new shop for each. The other starts on
 * damaged data and expects the repairs of the first start to stay the same through later ones.
 * Deferred work has to be drained before the text is taken.
 */
#include "order_engine_fixture.h"

#include "state/orders/order_number_service.h"
#include "state/orders/orders_repository.h"

#include <functional>

namespace mesavo::test {
namespace {

// A data folder that can be closed and opened again as a restart does: the state and the store both go.
struct Shop {
    // Declared first so that it is destroyed last, after the state and the store that use the
    // folder.
    TempDataDir dir;
    // Open from the beginning, so a test can seed data before the first start().
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
    std::unique_ptr<AppState> state;

    void start()
    {
        // The first start uses the store that is already open. After restart() there is none, and
        // the same file is opened again.
        if (!store)
            store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
        state = std::make_unique<AppState>(*store);
        QCoro::waitFor(state->initialize());
        OrderEngineFixture::drain(); // the deferred bootstrap: sectors, team, number repair
    }
    void restart()
    {
        // The state was built on a reference to the store, so it has to go first.
        state.reset();
        store.reset();
        start();
    }

    // The orders, their lines, the number counters and the stock, as comparable text.
    QString dump() const
    {
        // Orders are written in list order, so a changed order of the list shows up as a
        // difference too.
        QString out;
        for (const auto& order : state->genericOrders())
            out += QString::fromStdString(order->toJson().dump()) + QLatin1Char('\n');
        const auto items = state->genericOrderItems();
        // Lines are grouped by order id, and the ids are sorted so that the container's key order
        // cannot make equal contents look different. Within one order the lines keep their own
        // order.
        QStringList ids = items.keys();
        ids.sort();
        for (const auto& id : ids) {
            out += id + QLatin1Char(':');
            for (const auto& line : items.value(id))
                out += QString::fromStdString(line.toJson().dump());
            out += QLatin1Char('\n');
        }
        for (const auto& [day, counter] : state->orderNumberSequences())
            out += day + QLatin1Char('=') + QString::number(counter) + QLatin1Char('\n');
        for (const auto& p : state->products())
            out += p.id + QLatin1Char('=') + QString::number(p.stock) + QLatin1Char('\n');
        return out;
    }
};

class ClosedOrderRestartTest : public ::testing::Test {
protected:
    // Locale and time are fixed for the whole test, so texts and time stamps do not depend on the
    // machine or on when a restart happens.
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
};

// A paid and closed table order (2 burgers with a cheese each, a bacon), loaded from the store by a new start.
GenericOrderPtr closedTableOrder(Shop& shop)
{
    // Seeding comes before the start, because the state loads the products from the store.
    seedEngineStore(*shop.store);
    shop.start();
    // With stock control on, the stock figures in the dump are also put to the test.
    shop.state->setEnableStockControl(true);
    OrdersStateFacade::CreateOrderArgs create;
    create.type = GenericOrderType::mesa;
    create.label = QStringLiteral("Mesa 4");
    create.createdBy = QStringLiteral("Servidor");
    const auto order = shop.state->createGenericOrderFromGarcom(create);
    // The burgers are added first and the bacon second. The cases rely on this: index 0 is the
    // burger line and index 1 the bacon line.
    for (const auto& [productId, additions] :
         {std::pair{QStringLiteral("burger"), OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}}},
          std::pair{QStringLiteral("bacon"), OrderedMap<QString, int>{}}}) {
        OrdersStateFacade::AddItemArgs add;
        add.orderId = order->id;
        add.productId = productId;
        add.quantity = productId == QLatin1String("burger") ? 2 : 1;
        add.additions = additions;
        waitOrThrow(shop.state->addItemToGenericOrderFromGarcom(add));
    }
    PaymentsStateFacade::AddPaymentArgs pay;
    pay.orderId = order->id;
    pay.method = QStringLiteral("Pix");
    // Read after both lines are in, so the payment covers the full amount and the order can be
    // closed.
    pay.amount = shop.state->evaluateGenericOrderFinancial(*order).receivableTotal;
    waitOrThrow(shop.state->addGenericOrderPayment(pay));
    waitOrThrow(shop.state->closeGenericOrder(order->id));
    // The operations must meet an order that was loaded closed from the store, not one this state
    // has just created. It is looked up again because the new state has its own records.
    shop.restart();
    return shop.state->findGenericOrder(order->id);
}

TEST_F(ClosedOrderRestartTest, EveryOperationOnAClosedOrderOutlivesARestart)
{
    using Run = std::function<void(AppState&, const GenericOrderPtr&)>;
    // Returns a copy of the line. A case can edit its copy and still pass the untouched line as
    // the old one.
    const auto lineAt = [](AppState& s, const GenericOrderPtr& o, int i) { return s.genericOrderItems().value(o->id)[i]; };
    const std::vector<std::pair<const char*, Run>> cases{
        {"line removed", [&](AppState& s, const GenericOrderPtr& o) {
             waitOrThrow(s.removeItemFromGenericOrder(o->id, lineAt(s, o, 1)));
         }},
        {"line quantity", [&](AppState& s, const GenericOrderPtr& o) {
             // The burger line goes from 2 to 3. The call takes the old line, the new line and the
             // index.
             auto more = lineAt(s, o, 0);
             more.quantity = 3;
             waitOrThrow(s.updateGenericOrderItemQuantity(o->id, lineAt(s, o, 0), more, 0));
         }},
        {"line note", [&](AppState& s, const GenericOrderPtr& o) {
             auto noted = lineAt(s, o, 1);
             noted.note = QStringLiteral("crocante");
             waitOrThrow(s.updateGenericOrderItemNote(o->id, lineAt(s, o, 1), noted));
         }},
        {"line served", [&](AppState& s, const GenericOrderPtr& o) {
             OrdersStateFacade::ServedArgs served;
             served.orderId = o->id;
             served.itemIndex = 0;
             served.served = true;
             waitOrThrow(s.updateGenericOrderItemServed(served));
         }},
        {"line additions", [&](AppState& s, const GenericOrderPtr& o) {
             // The call takes the full list of lines, so the whole list is copied and only the
             // bacon's entry is changed. Count and price are separate maps with the same key, and
             // both need an entry for the cheese.
             auto lines = s.genericOrderItems().value(o->id);
             lines[1].additions.insert(QStringLiteral("cheese"), 2);
             lines[1].additionPrices.insert(QStringLiteral("cheese"), 3);
             waitOrThrow(s.updateGenericOrderItemAdditions(o->id, lines, QStringLiteral("Bacon"), QStringLiteral("Ana")));
         }},
        {"kitchen ticket printed again", [&](AppState& s, const GenericOrderPtr& o) {
             waitOrThrow(s.markProductionItemsSent(o->id, s.genericOrderItems().value(o->id)));
         }},
        {"reopened", [](AppState& s, const GenericOrderPtr& o) { waitOrThrow(s.reopenGenericOrder(o->id)); }},
        {"closed again", [](AppState& s, const GenericOrderPtr& o) {
             // The order is already closed. Closing it once more under another name must still
             // change the dump, and that change must be stored.
             waitOrThrow(s.closeGenericOrder(o->id, QStringLiteral("Bia")));
         }},
        {"deleted", [](AppState& s, const GenericOrderPtr& o) { s.deleteGenericOrder(o->id); }},
        {"adjustments", [](AppState& s, const GenericOrderPtr& o) {
             waitOrThrow(s.updateGenericOrderAdjustments(o->id, 0, 2.5, 0));
         }},
        {"service fee", [](AppState& s, const GenericOrderPtr& o) { waitOrThrow(s.updateOrderServiceFee(o->id, 12)); }},
        {"payment added after a fee", [](AppState& s, const GenericOrderPtr& o) {
             // The order is fully paid, so 5 is added to it first and the payment of 5 then has
             // something to cover. The service fee percentage is passed back as it is, to leave it
             // unchanged.
             waitOrThrow(s.updateGenericOrderAdjustments(o->id, 5, 0, o->serviceFeePercent));
             PaymentsStateFacade::AddPaymentArgs pay;
             pay.orderId = o->id;
             pay.method = QStringLiteral("Dinheiro");
             pay.amount = 5;
             waitOrThrow(s.addGenericOrderPayment(pay));
         }},
        {"payment removed", [](AppState& s, const GenericOrderPtr& o) { waitOrThrow(s.removeGenericOrderPayment(o->id, 0)); }},
        {"payments cleared", [](AppState& s, const GenericOrderPtr& o) { s.clearGenericOrderPayments(o->id); }},
        {"settlement plan", [](AppState& s, const GenericOrderPtr& o) {
             // A plan with a single line of 10, set on a table order and not on a delivery.
             DeliverySettlementLine line;
             line.id = QStringLiteral("l1");
             line.method = QStringLiteral("Pix");
             line.amount = 10;
             line.stage = DeliverySettlementStage::collectOnDelivery;
             DeliverySettlementPlan plan;
             plan.lines.append(line);
             s.setDeliverySettlementPlan(o->id, plan);
         }},
        {"commission rate of its waiter", [](AppState& s, const GenericOrderPtr&) {
             // The rate belongs to the waiter who created the order, and the dump has no waiters
             // in it. The case can pass only if the new rate changes the closed order or something
             // else in the dump.
             waitOrThrow(s.updateWaiterCommissionRate(std::nullopt, QStringLiteral("Servidor"), 10));
         }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        // A new folder and store for each case, so no operation builds on another.
        Shop shop;
        const auto order = closedTableOrder(shop);
        ASSERT_TRUE(order);
        ASSERT_EQ(order->status, GenericOrderStatus::closed);
        const QString before = shop.dump();
        run(*shop.state, order);
        // Lets deferred work finish, so the dump holds the final result of the operation and not a
        // state halfway through.
        OrderEngineFixture::drain();
        const QString changed = shop.dump();
        EXPECT_NE(changed, before); // else the case shows nothing
        shop.restart();
        EXPECT_EQ(shop.dump(), changed);
    }
}

// Three closed orders of one day numbered 3, 3 and none, one of them with lines stored without a price and a
// line already sent to the kitchen and served, as an older version left them.
void seedDamagedDay(PreferenceStore& store)
{
    // This writes straight to the store before any state exists, so the first start() is the first
    // code to meet the damage.
    seedEngineStore(store);
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    // order_0 and order_1 share number 3, and order_2 has none.
    const std::optional<int> numbers[] = {3, 3, std::nullopt};
    for (int i = 0; i < 3; ++i) {
        // Created at 9:00, 10:00 and 11:00, and closed half an hour later, so the three have a
        // clear order in time.
        const auto created = LocalDateTime::fromParts(2026, 3, 7, 9 + i, 0);
        auto order = std::make_shared<GenericOrder>(QStringLiteral("order_") + QString::number(i), QStringLiteral("Mesa"),
                                                    GenericOrderType::mesa, GenericOrderStatus::closed, std::nullopt,
                                                    created);
        order->orderNumber = numbers[i];
        order->closedAt = created + std::chrono::minutes(30);
        order->cashSessionId = QStringLiteral("cash_1");
        orders.append(order);
        // unitPrice is left unset, which is the damage the price repair has to find.
        GenericOrderItem unpriced;
        unpriced.productId = QStringLiteral("burger");
        unpriced.quantity = 2;
        GenericOrderItem sent;
        sent.productId = QStringLiteral("bacon");
        sent.unitPrice = 4;
        sent.served = true;
        sent.productionSentQuantity = 1;
        items.insert(order->id, i == 1 ? QList<GenericOrderItem>{unpriced, sent} : QList<GenericOrderItem>{sent});
    }
    OrdersRepository(store).replaceAll(orders, items);
    // The day's counter stands at 3, the highest number in use, so the next free number is 4.
    store.setString(prefkeys::orderNumberSequences, QStringLiteral(R"({"2026-03-07":3})"));
}

TEST_F(ClosedOrderRestartTest, StartUpRepairsOfClosedOrdersAreStoredOnceAndHold)
{
    Shop shop;
    seedDamagedDay(*shop.store);
    shop.start();
    const QString first = shop.dump();
    QList<std::optional<int>> numbers;
    for (const auto& order : shop.state->genericOrders())
        numbers.append(order->orderNumber);
    // The first order keeps 3, the second holder of 3 moves on to 4, and the order without a
    // number gets 5. The counter follows from 3 to 5, so a later order cannot be given a number
    // twice.
    EXPECT_EQ(numbers, (QList<std::optional<int>>{3, 4, 5}));
    EXPECT_EQ(shop.state->orderNumberSequences().value(QStringLiteral("2026-03-07")), 5);
    const auto repaired = shop.state->genericOrderItems().value(QStringLiteral("order_1"));
    ASSERT_EQ(repaired.size(), 2);
    // The missing price is filled in with the burger's 25, while the line next to it keeps its
    // sent and served marks.
    EXPECT_EQ(repaired[0].unitPrice, 25);
    EXPECT_EQ(repaired[1].productionSentQuantity, 1);
    EXPECT_TRUE(repaired[1].served);
    // The second and third start must find nothing left to repair. A repair that ran again and
    // changed something would make the dump differ from the first.
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        shop.restart();
        EXPECT_EQ(shop.dump(), first);
    }
    // Read through the store the last restart opened, so the flag comes from disk. A missing flag
    // counts as false and fails.
    EXPECT_TRUE(shop.store->getBool(prefkeys::priceMigrationDone).value_or(false));
}

} // namespace
} // namespace mesavo::test

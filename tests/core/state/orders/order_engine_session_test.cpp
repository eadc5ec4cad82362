/*
 * Takes the order engine through one working shift and checks history texts, sync versions, order
 * numbers, stock and the waiters' snapshot along the way, then reloads the state from the store
 * and compares it with what was in memory. A second test puts an old closed online order in the
 * store before the engine starts and expects an import to find it. In the shift test, versions,
 * numbers and stock carry over from step to step, so a step added in the middle shifts the values
 * expected later.
 */
#include "order_engine_fixture.h"

#include "models/localization_preferences.h"

namespace mesavo::test {
namespace {

class OrderEngineSessionTest : public OrderEngineFixture {
protected:
    // A line with this selection is expected at 45: the base price of 40 plus 5 for the border.
    // The flavour's own 40 is not added on top.
    static PizzaSelection grandeCalabresa()
    {
        PizzaSelection pizza;
        pizza.variationId = QStringLiteral("g");
        pizza.variationName = QStringLiteral("Grande");
        pizza.basePrice = 40;
        pizza.flavors = {{QStringLiteral("calabresa"), QStringLiteral("Calabresa"), 1, 40}};
        pizza.border = PizzaBorderSelection{QStringLiteral("catupiry"), QStringLiteral("Catupiry"), 5};
        return pizza;
    }
    static QString money(double amount)
    {
        return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).format(amount);
    }
    // The result points into the list passed in, so it is valid only while that list lives. An
    // order that is not listed gives nullptr.
    const GarcomOrderSummary* summaryOf(const QList<GarcomOrderSummary>& list, const QString& id)
    {
        for (const auto& s : list)
            if (s.id == id)
                return &s;
        return nullptr;
    }
};

TEST_F(OrderEngineSessionTest, AWorkingShiftLeavesTheHistoryVersionsNumbersStockAndSnapshotsItShould)
{
    const auto table = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    const auto counter = create(GenericOrderType::balcao, QStringLiteral("Balcão 1"));
    const auto delivery = create(GenericOrderType::delivery, QStringLiteral("Entrega 1"), 5.0);
    EXPECT_EQ(table->orderNumber, 1);
    EXPECT_EQ(counter->orderNumber, 2);
    EXPECT_EQ(delivery->orderNumber, 3);
    EXPECT_NE(table->id, counter->id);
    EXPECT_EQ(table->cashSessionId, QStringLiteral("cash_1"));
    // Creating an order counts as one version even though it writes the two history entries
    // checked next.
    EXPECT_EQ(table->syncVersion, 1);
    EXPECT_EQ(historyTexts(*table), (QStringList{QStringLiteral("Pedido criado"), QStringLiteral("Pedido criado via rede")}));
    EXPECT_EQ(delivery->deliveryFee, 5);
    EXPECT_EQ(counter->deliveryFee, 0);

    // Lines: units with an addition and a note, a weighed one, a pizza.
    add(table->id, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}},
        QStringLiteral("sem cebola"));
    add(table->id, QStringLiteral("queijo"), 1, {}, {}, 0.35);
    add(table->id, QStringLiteral("pizza"), 1, {}, {}, {}, grandeCalabresa());
    auto tableLines = lines(table->id);
    ASSERT_EQ(tableLines.size(), 3);
    // The unit price leaves the addition out; the 3 for the cheese is kept beside it in
    // additionPrices.
    EXPECT_EQ(tableLines[0].unitPrice, 25);
    EXPECT_EQ(tableLines[0].additionPrices.find(QStringLiteral("cheese")), 3.0);
    // A weighed line keeps quantity 1 and carries its amount in weightKg.
    EXPECT_EQ(tableLines[1].quantity, 1);
    EXPECT_EQ(tableLines[1].weightKg, 0.35);
    EXPECT_EQ(tableLines[2].unitPrice, 45);
    EXPECT_EQ(tableLines[2].saleMode, ProductSaleMode::unit);
    // Additions are taken once per unit: 10 - 2 burgers, and 20 - 2 × 1 cheese. The weighed
    // product is counted in grams, 2000 - 350.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 8);
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 18);
    EXPECT_EQ(stockOf(QStringLiteral("queijo")), 1650);

    // Quantities, weights, notes.
    auto burgerLine = tableLines[0];
    auto more = burgerLine;
    more.quantity = 3;
    // Only the difference moves the stock: one more burger takes 1 burger and its 1 cheese, and
    // going from 0.35 to 0.5 kg takes another 150 g.
    waitOrThrow(state->updateGenericOrderItemQuantity(table->id, burgerLine, more, 0));
    auto heavier = tableLines[1];
    heavier.weightKg = 0.5;
    waitOrThrow(state->updateGenericOrderItemQuantity(table->id, tableLines[1], heavier, 1));
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 7);
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 17);
    EXPECT_EQ(stockOf(QStringLiteral("queijo")), 1500);
    auto withoutNote = lines(table->id)[0];
    // An empty note removes the old one, which the history shows as "(sem obs)".
    withoutNote.note = QString();
    // The old line is read again here, because the copy in tableLines still shows 2 burgers.
    waitOrThrow(state->updateGenericOrderItemNote(table->id, lines(table->id)[0], withoutNote));

    // Serving twice: the second raises the version only.
    OrdersStateFacade::ServedArgs served;
    served.orderId = table->id;
    // Index 2 is the pizza, the third line added.
    served.itemIndex = 2;
    served.served = true;
    waitOrThrow(state->updateGenericOrderItemServed(served));
    waitOrThrow(state->updateGenericOrderItemServed(served));

    // A line added and removed again leaves the stock where it was.
    add(table->id, QStringLiteral("burger"), 1, OrderedMap<QString, int>{{QStringLiteral("cheese"), 2}});
    // One burger with 2 cheese takes 17 down to 15.
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 15);
    // Two lines now hold the same product. Removing the last must give back its 1 burger and 2
    // cheese, not the 3 and 3 of the first line.
    waitOrThrow(state->removeItemFromGenericOrder(table->id, lines(table->id).last()));
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 7);
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 17);

    waitOrThrow(state->updateOrderServiceFee(table->id, 10));

    // mid(2) skips the two creation entries. The texts of the burger lines do not mention their
    // cheese.
    EXPECT_EQ(historyTexts(*table).mid(2),
              (QStringList{QStringLiteral("2x X-Burger com obs: sem cebola"), QStringLiteral("0,35 kg Queijo minas"),
                           QStringLiteral("1x Pizza (Grande | Calabresa | Borda Catupiry)"),
                           QStringLiteral("X-Burger: 2x -> 3x"), QStringLiteral("Queijo minas: 0,35 kg -> 0,5 kg"),
                           QStringLiteral("X-Burger: \"sem cebola\" -> \"(sem obs)\""),
                           QStringLiteral("Marcado como servido: 1x Pizza (Grande | Calabresa | Borda Catupiry)"),
                           QStringLiteral("1x X-Burger"), QStringLiteral("Removido: 1x X-Burger"),
                           QStringLiteral("Taxa de serviço: 10%")}));
    // Version 1 plus eleven changes: four lines added, two quantity or weight edits, one note, two
    // servings, one removal and the service fee. The history has ten texts for them, since the
    // second serving writes none.
    EXPECT_EQ(table->syncVersion, 12);
    EXPECT_EQ(table->history.last().action, OrderHistoryAction::serviceFeeApplied);

    // The waiters see every open order; totals include additions, service fee and delivery fee.
    const auto snapshot = state->buildGarcomSnapshot();
    ASSERT_FALSE(host->snapshots.isEmpty());
    EXPECT_EQ(host->snapshots.last().size(), 3);
    const auto* tableSummary = summaryOf(snapshot, table->id);
    ASSERT_NE(tableSummary, nullptr);
    // 3 × 25 + 3 × 3 cheese, 0.5 kg × 80, a 45 pizza, plus 10 %.
    EXPECT_NEAR(tableSummary->total, 169 * 1.1, 1e-9);
    // The counts are of lines, not units: the 3 burgers are one item. The served pizza is the
    // ready one and the other two lines are pending.
    EXPECT_EQ(tableSummary->readyItems, 1);
    EXPECT_EQ(tableSummary->totalItems, 3);
    EXPECT_EQ(tableSummary->productionPendingItems, 2);
    EXPECT_EQ(tableSummary->syncVersion, 12);
    EXPECT_EQ(tableSummary->paidNowTotal + tableSummary->collectOnDeliveryTotal + tableSummary->remainingUnplannedTotal, 0);
    // This order has no lines, so its total is the delivery fee alone.
    EXPECT_EQ(summaryOf(snapshot, delivery->id)->total, 5);

    // The counter order: a line paid off by a discount closes, then reopens.
    add(counter->id, QStringLiteral("bacon"));
    waitOrThrow(state->updateGenericOrderAdjustments(counter->id, 0, 4, 0));
    EXPECT_EQ(historyTexts(*counter).last(), QStringLiteral("Desconto aplicado: ") + money(4));
    // Read after the discount, which is an edit of its own. Closing and reopening must both leave
    // this number as it is, unlike the edits to the table order.
    const int versionBeforeClose = counter->syncVersion;
    waitOrThrow(state->closeGenericOrder(counter->id));
    EXPECT_EQ(counter->status, GenericOrderStatus::closed);
    EXPECT_EQ(counter->syncVersion, versionBeforeClose);
    EXPECT_EQ(counter->history.last().description, QStringLiteral("Pedido fechado"));
    EXPECT_EQ(counter->history.last().user, QStringLiteral("Servidor"));
    EXPECT_EQ(counter->history.last().actionGroup, QStringLiteral("order_lifecycle"));
    EXPECT_EQ(telemetry->closedOrders, 1);
    // Closed orders drop out of the snapshot. The list is a temporary, so the pointer may be
    // compared here but not kept.
    EXPECT_EQ(summaryOf(state->buildGarcomSnapshot(), counter->id), nullptr);
    waitOrThrow(state->reopenGenericOrder(counter->id));
    EXPECT_EQ(counter->status, GenericOrderStatus::open);
    EXPECT_EQ(counter->syncVersion, versionBeforeClose);
    EXPECT_EQ(historyTexts(*counter).last(), QStringLiteral("Pedido reaberto"));

    // Deleting the table order gives back everything its lines took, additions included.
    state->deleteGenericOrder(table->id);
    EXPECT_EQ(state->genericOrders().size(), 2);
    EXPECT_FALSE(state->genericOrderItems().contains(table->id));
    // The deleted order held 3 burgers, 3 cheese and 500 g, so 7, 17 and 1500 go back to the
    // starting 10, 20 and 2000.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 10);
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 20);
    EXPECT_EQ(stockOf(QStringLiteral("queijo")), 2000);
    // The returned stock has to be in the store as well, not just in memory.
    EXPECT_EQ(storedStockOf(QStringLiteral("cheese")), 20);

    // An online order imported twice is one local order; a later status moves it out for delivery.
    OnlineOrderSnapshot online;
    // The whole id goes into the source reference, while the history text shows its first eight
    // characters.
    online.id = QStringLiteral("abcdef1234567890ffff");
    online.customerName = QStringLiteral("Joana");
    online.isDelivery = true;
    online.address = QStringLiteral("Rua A, 10");
    online.deliveryFee = 7;
    online.status = QStringLiteral("confirmed");
    OnlineOrderSnapshotItem item;
    item.productId = QStringLiteral("burger");
    item.quantity = 2;
    // The price differs from the menu's 25 so that the check below can tell that the imported line
    // keeps the online price.
    item.unitPrice = 27;
    item.additions.insert(QStringLiteral("cheese"), 1);
    item.additionPrices.insert(QStringLiteral("cheese"), 2.5);
    online.items = {item};
    const auto imported = waitOrThrow(state->importOnlineOrder(online));
    const auto again = waitOrThrow(state->importOnlineOrder(online));
    // Equal pointers mean the second import returned the same order object, not a copy with the
    // same content.
    EXPECT_EQ(again, imported);
    // The deleted table order's number 1 is not given out again, and the second import uses up no
    // number.
    EXPECT_EQ(imported->orderNumber, 4);
    EXPECT_EQ(imported->label, QStringLiteral("Online — Joana"));
    EXPECT_EQ(imported->type, GenericOrderType::delivery);
    EXPECT_EQ(imported->deliveryFee, 7);
    EXPECT_EQ(imported->sourceReference, QStringLiteral("online:abcdef1234567890ffff"));
    EXPECT_EQ(imported->paymentMode, QStringLiteral("on_delivery"));
    EXPECT_EQ(imported->syncVersion, 2);
    EXPECT_EQ(historyTexts(*imported).last(), QStringLiteral("Importado do Duvozeda Roravov (abcdef12)"));
    EXPECT_EQ(imported->history.size(), 3);
    ASSERT_EQ(lines(imported->id).size(), 1);
    EXPECT_EQ(lines(imported->id)[0].unitPrice, 27);
    EXPECT_EQ(lines(imported->id)[0].note, std::nullopt);
    // Taken once for the two imports: 10 - 2 burgers and 20 - 2 × 1 cheese. Taking it twice would
    // leave 6 and 16.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 8);
    EXPECT_EQ(stockOf(QStringLiteral("cheese")), 18);
    // Same id with a new status: this import updates the existing order, and the pointer held
    // since the first import sees the change.
    online.status = QStringLiteral("out_for_delivery");
    waitOrThrow(state->importOnlineOrder(online));
    EXPECT_EQ(imported->status, GenericOrderStatus::outForDelivery);
    EXPECT_EQ(imported->history.last().action, OrderHistoryAction::outForDelivery);
    EXPECT_EQ(imported->history.last().description, QStringLiteral("Status online: out_for_delivery"));
    EXPECT_NE(summaryOf(state->buildGarcomSnapshot(), imported->id), nullptr);

    // The day's sequence holds the last number given out, so it agrees with the imported order's
    // 4.
    EXPECT_EQ(state->orderNumberSequences().find(QStringLiteral("2026-03-07")), 4);
    // Three orders created by hand and one imported; reopening the counter order and repeating the
    // import do not count as creations.
    EXPECT_EQ(telemetry->metrics.count(QStringLiteral("orders_created")), 4);

    // What a restart loads is what the session left in memory.
    const QString memory = memoryDump();
    // The old state is destroyed before the new one is built, so two of them do not work on the
    // same store. The dump is taken before that, as there is nothing to read afterwards.
    state.reset();
    state = std::make_unique<AppState>(store);
    waitOrThrow(state->initialize());
    drain();
    EXPECT_EQ(memoryDump(), memory);
}

// An online order whose local order was closed weeks ago, in a session long closed, is not imported again:
// the import answers that order, takes no stock and numbers nothing.
class OnlineImportOfAnOldOrderTest : public OrderEngineFixture {
public:
    void SetUp() override
    {
        // Written to the store before the base set-up runs, so the engine starts with this order
        // already in its past.
        auto old = std::make_shared<GenericOrder>(QStringLiteral("old_online"), QStringLiteral("Online — Joana"),
                                                  GenericOrderType::delivery, GenericOrderStatus::closed, std::nullopt,
                                                  LocalDateTime::fromParts(2026, 2, 1, 19, 0));
        old->closedAt = old->createdAt + std::chrono::minutes(50);
        old->cashSessionId = QStringLiteral("s_february");
        // The reference is "online:" followed by the online id, and the test imports a snapshot
        // with that same id.
        old->sourceReference = QStringLiteral("online:feb0000000000000001");
        old->onlineStatus = QStringLiteral("delivered");
        OrdersRepository(store).saveNow({old}, {});
        OrderEngineFixture::SetUp();
    }
};

TEST_F(OnlineImportOfAnOldOrderTest, TheOldLocalOrderIsTheImportedOne)
{
    OnlineOrderSnapshot online;
    online.id = QStringLiteral("feb0000000000000001");
    online.customerName = QStringLiteral("Joana");
    online.isDelivery = true;
    // In the shift test this status moved an open order on; here it must neither reopen the closed
    // order nor replace its "delivered".
    online.status = QStringLiteral("out_for_delivery");
    OnlineOrderSnapshotItem item;
    item.productId = QStringLiteral("burger");
    item.quantity = 2;
    item.unitPrice = 27;
    online.items = {item};
    // Read before the import so that the check below can show that no number was used for today.
    const auto numberedToday = state->orderNumberSequences().find(QStringLiteral("2026-03-07"));
    const auto found = waitOrThrow(state->importOnlineOrder(online));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, QStringLiteral("old_online"));
    EXPECT_EQ(found->status, GenericOrderStatus::closed);
    EXPECT_EQ(found->onlineStatus, QStringLiteral("delivered"));
    // The snapshot asks for 2 burgers, so a fresh import would have left 8.
    EXPECT_EQ(stockOf(QStringLiteral("burger")), 10);
    EXPECT_EQ(state->orderNumberSequences().find(QStringLiteral("2026-03-07")), numberedToday);
    EXPECT_EQ(OrdersRepository(store).loadStored(QStringLiteral("old_online"))->order->status, GenericOrderStatus::closed);
    // Counts the orders in the store; a second one would mean the import had written a duplicate
    // beside the old order.
    int stored = 0;
    StoredOrdersReader(store).forEachOrder([&stored](const GenericOrder&) { ++stored; });
    EXPECT_EQ(stored, 1);
}

} // namespace
} // namespace mesavo::test

/*
 * Runs AppStatePaymentsBackend over a loaded AppState and its store, to check that payments and
 * closing change the state's order, reach the store, and are refused with the state's own texts.
 * The fixture seeds the store and loads the state; a test then makes a backend for one order and
 * waits for each of its tasks. drain() is called between the changes and the checks on what was
 * stored or signalled.
 */
#include "../state/app_state_fixture.h"
#include "support/task_wait.h"

#include "models/currency_format.h"
#include "payments/app_state_payments_backend.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"

namespace mesavo {
namespace {

// A test has to call start() before anything else, since backendFor() looks its order up in the
// loaded state.
class AppStatePaymentsBackendTest : public test::AppStateFixture {
protected:
    // Orders seeded before the state loads, with one open session "s1".
    AppState& start(const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
    {
        CashSession session;
        session.id = QStringLiteral("s1");
        session.openedAt = LocalDateTime::parse(QStringLiteral("2026-03-01T08:00:00")).value();
        // The session and the orders must be in the store before buildAndLoad(), or the state
        // would load without them.
        CashSessionsRepository(store).save({session});
        OrdersRepository(store).saveNow(orders, items);
        return buildAndLoad();
    }
    // Loads the orders from the store again and not from the state, so it shows what was really
    // written. An id that isn't stored gives an empty text.
    std::string storedText(const QString& id)
    {
        const auto loaded = QCoro::waitFor(OrdersRepository(store).load());
        for (const auto& o : loaded.orders)
            if (o->id == id)
                return o->toJson().dump();
        return {};
    }
    std::unique_ptr<AppStatePaymentsBackend> backendFor(const QString& id)
    {
        return std::make_unique<AppStatePaymentsBackend>(*state, store, state->findGenericOrder(id));
    }
    // A single line makes up the whole order, so a total of 50 leaves a balance of 50 until
    // something is paid.
    static OrderItemsById linesOf(const QString& id, double total)
    {
        OrderItemsById items;
        items.insert(id, {line(QStringLiteral("p1"), 1, total)});
        return items;
    }
};

TEST_F(AppStatePaymentsBackendTest, RefusalsAreTheStateTextsAndChangeNothing)
{
    // The order carries a session other than the open s1, so a refused close that stamped s1
    // anyway would change the compared texts.
    auto early = order(QStringLiteral("o1"));
    early->cashSessionId = QStringLiteral("earlier");
    start({early}, linesOf(QStringLiteral("o1"), 50));
    const auto o1 = state->findGenericOrder(QStringLiteral("o1"));
    auto backend = backendFor(QStringLiteral("o1"));

    struct Case {
        const char* name;
        // A function and not a task, so that the call begins only when the loop runs it, after the
        // copies for comparison are taken.
        std::function<QCoro::Task<PaymentsOutcome>()> run;
        QString refusal;
    };
    const auto texts = state->localization();
    // A single cent counts as zero, and 50.02 is two cents over the balance of 50. The refusal
    // names the method as PIX although "Pix" was passed in. The close is refused with the open
    // amount, formatted as BRL.
    const Case cases[] = {
        {"a cent is nothing to the state",
         [&] { return backend->addPayment(QStringLiteral("Pix"), 0.01, std::nullopt, QStringLiteral("normal")); },
         texts->uiValorPagamentoDeveSerMaiorZero()},
        {"above the balance",
         [&] { return backend->addPayment(QStringLiteral("Pix"), 50.02, std::nullopt, QStringLiteral("normal")); },
         texts->uiPagamentoMetodoNaoPodeUltrapassarSaldoRestante(QStringLiteral("PIX"))},
        {"close with a balance left", [&] { return backend->closeOrder(); },
         texts->uiAindaFaltamQuitar(currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")).format(50))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is kept as text twice, from memory and from the store, because a refusal must
        // leave both exactly as they were.
        const std::string memory = o1->toJson().dump();
        const std::string stored = storedText(QStringLiteral("o1"));
        const auto outcome = test::waitOrThrow(c.run());
        drain();
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(o1->toJson().dump(), memory);
        EXPECT_EQ(storedText(QStringLiteral("o1")), stored);
    }
    // The next save (another order's change) does not carry the session stamped before the refusal.
    state->forceOrdersSync();
    drain();
    // A session stamped only in memory would reach the store with this later save, so both places
    // are checked again.
    EXPECT_EQ(o1->cashSessionId, QStringLiteral("earlier"));
    EXPECT_NE(storedText(QStringLiteral("o1")).find("earlier"), std::string::npos);
}

TEST_F(AppStatePaymentsBackendTest, ACloseStampsTheOpenSessionOnce)
{
    auto early = order(QStringLiteral("o1"));
    early->cashSessionId = QStringLiteral("earlier");
    auto away = order(QStringLiteral("o2"), GenericOrderType::delivery, GenericOrderStatus::outForDelivery);
    OrderItemsById items = linesOf(QStringLiteral("o1"), 50);
    items.insert(QStringLiteral("o2"), {line(QStringLiteral("p1"), 1, 20)});
    start({early, away}, items);
    auto backend = backendFor(QStringLiteral("o1"));
    const auto o1 = state->findGenericOrder(QStringLiteral("o1"));

    // A close is refused while a balance is left, so the full 50 is paid first.
    ASSERT_TRUE(test::waitOrThrow(backend->addPayment(QStringLiteral("Pix"), 50, std::nullopt, QStringLiteral("normal"))).accepted);
    EXPECT_TRUE(test::waitOrThrow(backend->closeOrder()).accepted);
    drain();
    EXPECT_EQ(o1->status, GenericOrderStatus::closed);
    // The close replaces the session the order had before with the open one.
    EXPECT_EQ(o1->cashSessionId, QStringLiteral("s1"));
    // Counted after the first close, so an entry added by the refused second one would show.
    const auto history = o1->history.size();

    const auto again = test::waitOrThrow(backend->closeOrder());
    EXPECT_FALSE(again.accepted);
    EXPECT_EQ(again.refusal, state->localization()->uiPedidoJaEstaFechado());
    EXPECT_EQ(o1->history.size(), history);
    // Still one after two calls: the refused close is not counted.
    EXPECT_EQ(fakes.telemetry->closedOrders, 1);

    // Out for delivery still closes.
    auto delivery = backendFor(QStringLiteral("o2"));
    ASSERT_TRUE(test::waitOrThrow(delivery->addPayment(QStringLiteral("Pix"), 20, std::nullopt, QStringLiteral("normal"))).accepted);
    EXPECT_TRUE(test::waitOrThrow(delivery->closeOrder()).accepted);
    EXPECT_EQ(state->findGenericOrder(QStringLiteral("o2"))->status, GenericOrderStatus::closed);
}

TEST_F(AppStatePaymentsBackendTest, FollowsTheStateAndLoadsTheStoredMethods)
{
    start({order(QStringLiteral("o1"))}, linesOf(QStringLiteral("o1"), 50));
    // Saved after the state has loaded, so the backend must read the store when asked. The methods
    // come back in the stored order.
    PaymentMethodsRepository(store).save({QStringLiteral("Vale"), QStringLiteral("Dinheiro")});
    auto backend = backendFor(QStringLiteral("o1"));
    EXPECT_EQ(test::waitOrThrow(backend->paymentMethods()), (QStringList{QStringLiteral("Vale"), QStringLiteral("Dinheiro")}));

    QList<GenericOrderPtr> updates;
    QObject::connect(backend.get(), &PaymentsBackend::orderUpdated, [&](const GenericOrderPtr& o) { updates.append(o); });
    // The order of the calls matters: removePayment(0) needs the payment added here.
    // clearPayments() is then accepted with no payment left.
    ASSERT_TRUE(test::waitOrThrow(backend->addPayment(QStringLiteral("Pix"), 10, std::nullopt, QStringLiteral("split"))).accepted);
    ASSERT_TRUE(test::waitOrThrow(backend->updateAdjustments(0, 5, 0)).accepted);
    ASSERT_TRUE(test::waitOrThrow(backend->removePayment(0)).accepted);
    ASSERT_TRUE(test::waitOrThrow(backend->clearPayments()).accepted);
    drain();
    ASSERT_FALSE(updates.isEmpty());
    // Pointers are compared, so the signal must carry the state's own order and not a copy.
    EXPECT_EQ(updates.last(), state->findGenericOrder(QStringLiteral("o1")));
    // The 5 given to updateAdjustments() stays after the payments are removed.
    EXPECT_EQ(updates.last()->discountValue, 5);

    // An order the state no longer holds: the sheet's own record comes back.
    auto gone = order(QStringLiteral("gone"));
    // This order was never given to the state, so a lookup there can't find it.
    AppStatePaymentsBackend orphan(*state, store, gone);
    QList<GenericOrderPtr> orphanUpdates;
    QObject::connect(&orphan, &PaymentsBackend::orderUpdated, [&](const GenericOrderPtr& o) { orphanUpdates.append(o); });
    state->forceOrdersSync();
    drain();
    ASSERT_FALSE(orphanUpdates.isEmpty());
    EXPECT_EQ(orphanUpdates.last(), gone);
}

} // namespace
} // namespace mesavo

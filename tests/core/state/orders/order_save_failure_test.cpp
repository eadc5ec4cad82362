// Saves that fail: a background save is reported once a burst and the change stays in memory for the next
// save; a close that cannot be stored is put back, and a retry closes once the store takes writes again.
#include "core/state/orders/order_engine_fixture.h"
#include "core/state/store/refused_writes.h"

#include "l10n/app_localizations.h"

#include <QSignalSpy>

namespace mesavo::test {
namespace {

class OrderSaveFailureTest : public OrderEngineFixture {
protected:
    QString storePath() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }

    GenericOrderPtr paidOrder(const QString& label)
    {
        auto order = create(GenericOrderType::mesa, label);
        add(order->id, QStringLiteral("bacon"));
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = QStringLiteral("Dinheiro");
        payment.amount = 4;
        waitOrThrow(state->addGenericOrderPayment(payment));
        return order;
    }

    // The text of the refusal, none when the operation went through.
    static std::optional<QString> refusalOf(QCoro::Task<> task)
    {
        try {
            waitOrThrow(std::move(task));
        } catch (const StateError& e) {
            return e.message();
        }
        return std::nullopt;
    }

    Product product(const QString& id) const
    {
        for (const auto& p : state->products())
            if (p.id == id)
                return p;
        return {};
    }
};

TEST_F(OrderSaveFailureTest, EveryBackgroundSaveThatFailsIsReportedAndTheChangeIsStoredByTheNextSave)
{
    auto order = paidOrder(QStringLiteral("1"));
    add(order->id, QStringLiteral("burger"));
    waitOrThrow(state->closeGenericOrder(paidOrder(QStringLiteral("2"))->id));
    auto closed = state->genericOrders().last();
    drain();

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool(PreferenceStore&)> stored; // read from a fresh load of the store
    } cases[] = {
        {"line removed",
         [&] { waitOrThrow(state->removeItemFromGenericOrder(order->id, lines(order->id).last())); },
         [&](PreferenceStore& s) {
             return QCoro::waitFor(OrdersRepository(s).load()).items.value(order->id).size() == 1;
         }},
        {"order reopened", [&] { waitOrThrow(state->reopenGenericOrder(closed->id)); },
         [&](PreferenceStore& s) {
             for (const auto& o : QCoro::waitFor(OrdersRepository(s).load()).orders)
                 if (o->id == closed->id)
                     return o->status == GenericOrderStatus::open;
             return false;
         }},
        {"product deactivated", [&] { waitOrThrow(state->catalog().toggleProductActive(product(QStringLiteral("soda")), false)); },
         [](PreferenceStore& s) { return !SharedPrefsCatalogPersistence(s).loadProducts().value(QStringLiteral("soda")).active; }},
        {"setting changed", [&] { state->toggleAllowDeleteClosedOrders(true); },
         [](PreferenceStore& s) { return loadGlobals(s).allowDeleteClosedOrders; }},
    };
    QSignalSpy shown(&state->saveFailures(), &SaveFailures::failed);
    for (const auto& c : cases) {
        shown.clear();
        const int before = state->saveFailures().count();
        {
            RefusedWrites full(storePath());
            c.change();
            EXPECT_FALSE(c.stored(store)) << c.name;
        }
        EXPECT_GT(state->saveFailures().count(), before) << c.name;
        drain();
        EXPECT_EQ(shown.size(), 1) << c.name;
        // The change stands in memory, and the next save that goes through stores it.
        state->forceOrdersSync();
        waitOrThrow(state->catalog().toggleProductActive(product(QStringLiteral("pizza")), true)); // the catalog
        state->toggleAllowDeleteOpenOrders(false);                                                // the settings
        EXPECT_TRUE(c.stored(store)) << c.name;
    }

    // Twenty failures in one turn are one report.
    shown.clear();
    {
        RefusedWrites full(storePath());
        for (int i = 0; i < 20; ++i)
            state->toggleAllowDeleteOpenOrders(i % 2 == 0);
    }
    drain();
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(OrderSaveFailureTest, ACloseThatCannotBeStoredLeavesTheOrderAsItWasAndARetryCloses)
{
    auto order = paidOrder(QStringLiteral("3"));
    // An order of the session's hours that no session holds yet: the close stamps the current one.
    order->cashSessionId.reset();
    state->forceOrdersSync();
    drain();
    const QString memoryBefore = memoryDump();
    const QString storeBefore = storeDump();
    {
        RefusedWrites full(storePath());
        EXPECT_EQ(refusalOf(state->closeGenericOrder(order->id, std::nullopt, std::nullopt, true)),
                  state->localization()->saveFailedNothingChanged());
    }
    EXPECT_EQ(memoryDump(), memoryBefore);
    EXPECT_EQ(storeDump(), storeBefore);
    EXPECT_EQ(order->status, GenericOrderStatus::open);
    EXPECT_FALSE(order->cashSessionId.has_value());
    EXPECT_EQ(telemetry->closedOrders, 0);
    EXPECT_EQ(telemetry->metrics.count(QStringLiteral("orders_closed")), 0);

    // The same press again, once the store takes writes: it closes, stamped, and a fresh load reads it so.
    EXPECT_EQ(refusalOf(state->closeGenericOrder(order->id, std::nullopt, std::nullopt, true)), std::nullopt);
    EXPECT_EQ(order->status, GenericOrderStatus::closed);
    EXPECT_EQ(order->cashSessionId, QStringLiteral("cash_1"));
    EXPECT_EQ(order->history.last().description, QStringLiteral("Pedido fechado"));
    EXPECT_EQ(telemetry->closedOrders, 1);
    const auto stored = QCoro::waitFor(OrdersRepository(store).load());
    ASSERT_EQ(stored.orders.size(), 1);
    EXPECT_EQ(stored.orders[0]->status, GenericOrderStatus::closed);
    EXPECT_EQ(stored.orders[0]->cashSessionId, QStringLiteral("cash_1"));
}

} // namespace
} // namespace mesavo::test

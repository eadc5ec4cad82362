/*
 * Checks the operations that act on the whole AppState: clearing, resetting, restoring, saving
 * everything and changing settings. The tests compare up to three things: the value in memory, the
 * keys in the store, and what the journal says listeners and host heard. The store is seeded first
 * and the state loaded over it, so a test begins with known keys and an empty journal.
 * Asynchronous operations are waited for before anything is compared, through waitOrThrow where an
 * exception is expected.
 */
#include "app_state_fixture.h"

#include "models/clock.h"
#include "models/localization_preferences.h"
#include "models/order_enums.h"
#include "state/store/collection_write_guard.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace mesavo {
namespace {

using test::AppStateFixture;

// A store holding every key the reset operations look at, and some they must leave alone.
class AppStateResetTest : public AppStateFixture {
protected:
    // Seeding has to come before buildAndLoad, because the state takes its data from the store
    // only while it initializes. Several values are bare "[]" or "{}": for those the tests need
    // only the key to be present.
    void SetUp() override
    {
        Category c;
        c.id = QStringLiteral("c1");
        c.name = QStringLiteral("Lanches");
        c.productionSectorId = QStringLiteral("kitchen");
        Product p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("X-Burguer");
        p.price = 20;
        SharedPrefsCatalogPersistence catalog(store);
        catalog.saveCategoryOrders({c});
        catalog.saveProducts({p});
        catalog.saveTables({DiningTable{QStringLiteral("t1"), 1}});
        catalog.saveOrders({PersistedOrder{QStringLiteral("t1"), false, {}, 0}});
        OrderItemsById items;
        items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 1, 20)});
        OrdersRepository(store).saveNow({order(QStringLiteral("o1"))}, items);
        CashSession session;
        session.id = QStringLiteral("s1");
        CashSessionsRepository(store).save({session});
        store.setString(prefkeys::priceHistory, QStringLiteral("[]"));
        store.setBool(prefkeys::enableStockControl, true);
        store.setBool(prefkeys::allowNegativeStock, true);
        store.setString(prefkeys::serviceFeeConfig, QStringLiteral(R"({"mode":"global","global":8,"byType":{}})"));
        store.setString(prefkeys::appLocaleCode, QStringLiteral("pt_BR"));
        store.setString(prefkeys::customers, QStringLiteral("[]"));
        store.setString(prefkeys::pendingGarcomUpdates, QStringLiteral("{}"));
        buildAndLoad(); // the deferred start-up also writes the sectors' ids and the order counters
        // Taken after loading, so keys that start-up itself writes count as already there and not
        // as additions made by the operation under test.
        before = keys();
    }

    QSet<QString> keys() const
    {
        // Kept in a variable because begin() and end() must come from the same list; two calls to
        // store.keys() would give iterators into different ones.
        const auto list = store.keys();
        return QSet<QString>(list.begin(), list.end());
    }

    QSet<QString> before;
};

TEST_F(AppStateResetTest, EachClearRemovesExactlyItsKeysAndNotifiesOnce)
{
    using namespace prefkeys;
    struct Case {
        const char* name;
        QCoro::Task<> (AppState::*run)();
        QSet<QString> removed;
    };
    // clearMenuData removes only the price history, because it leaves the catalog keys in place
    // with empty content. resetAllData removes the catalog keys as well, but not the customers,
    // the fee, the locale or the waiter marks.
    const Case cases[] = {
        {"clearMenuData", &AppState::clearMenuData, {priceHistory}},
        {"clearSalesData", &AppState::clearSalesData, {genericOrders, genericOrderItems, orderNumberSequences}},
        {"clearCashSessionsData", &AppState::clearCashSessionsData, {cashSessions}},
        {"resetAllData", &AppState::resetAllData,
         {productStockMap, productsFull, categoryOrderMap, categoriesFull, enableStockControl, tables, legacyOrders,
          genericOrders, genericOrderItems, cashSessions, priceHistory, orderNumberSequences}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once. TearDown has no override in these fixtures, so
        // the new SetUp writes its seeds over what the previous case left in the same store,
        // builds a new state and takes the key list again.
        TearDown();
        SetUp();
        // This key is not seeded but written by the deferred start-up. Without it, the cases that
        // list it as removed could not hold.
        ASSERT_TRUE(before.contains(orderNumberSequences));
        // unique_ptr has no ->* operator, so the call through the member pointer needs the raw
        // pointer.
        QCoro::waitFor((state.get()->*c.run)());
        // The difference is taken both ways: this line finds keys that are gone, the next one keys
        // that were added. Together they allow no side effect on other keys.
        EXPECT_EQ(before - keys(), c.removed);
        EXPECT_TRUE((keys() - before).isEmpty());
        EXPECT_EQ(journal()->count(QStringLiteral("notify")), 1);
    }
}

TEST_F(AppStateResetTest, ClearedMenuIsStoredEmptySoARestartLoadsNoCatalog)
{
    QCoro::waitFor(state->clearMenuData());
    EXPECT_TRUE(state->products().isEmpty());
    EXPECT_TRUE(state->categories().isEmpty());
    // The keys hold empty collections and are not removed, so a later load finds a stored, empty
    // catalog.
    EXPECT_EQ(store.getString(prefkeys::productStockMap), QStringLiteral("{}"));
    EXPECT_EQ(store.getString(prefkeys::productsFull), QStringLiteral("[]"));
    EXPECT_EQ(store.getString(prefkeys::categoryOrderMap), QStringLiteral("{}"));
    EXPECT_EQ(store.getString(prefkeys::categoriesFull), QStringLiteral("[]"));

    // Builds a second state over the same store, which acts as a restart of the program.
    buildAndLoad();
    EXPECT_TRUE(state->products().isEmpty());
    EXPECT_TRUE(state->categories().isEmpty());
}

TEST_F(AppStateResetTest, CountersGoOnlyAfterTheNotification)
{
    bool countersStoredAtNotify = false;
    // The listener looks at the store in the middle of the reset and records whether the counters
    // are still there at that moment.
    state->addListener([&] { countersStoredAtNotify = store.contains(prefkeys::orderNumberSequences); });
    QCoro::waitFor(state->resetAllData());
    EXPECT_TRUE(countersStoredAtNotify);
    // By the time the operation has finished, the counters are gone from the state too.
    EXPECT_TRUE(state->orderNumberSequences().isEmpty());
}

TEST_F(AppStateResetTest, ResetSwitchesStockControlOffAndKeepsTheOtherSettings)
{
    // Stock control was seeded as on, so finding it off below can only be the work of the reset.
    ASSERT_TRUE(state->enableStockControl());
    QCoro::waitFor(state->resetAllData());
    EXPECT_FALSE(state->enableStockControl());
    // Was seeded as true and must survive in memory and, on the next line, in the store.
    EXPECT_TRUE(state->allowNegativeStock());
    EXPECT_EQ(store.getBool(prefkeys::allowNegativeStock), true);
    EXPECT_EQ(state->serviceFeeMode(), ServiceFeeMode::global);
    EXPECT_EQ(state->productionSectors().size(), 2);
    EXPECT_TRUE(state->genericOrders().isEmpty());
    EXPECT_TRUE(state->cashSessions().isEmpty());
    EXPECT_TRUE(state->tables().isEmpty());
}

TEST_F(AppStateResetTest, PersistAllWritesTheRestoredCatalogAndOrdersWithoutNotifying)
{
    Product restored;
    restored.id = QStringLiteral("p9");
    restored.name = QStringLiteral("Suco");
    restored.stock = 4;
    // Replaces the products in memory: p9 takes the place of the seeded p1. Nothing is announced,
    // as the count of zero notifications at the end requires.
    state->replaceBackupCatalogData({}, {restored}, {});
    state->replaceBackupOrdersData({}, {order(QStringLiteral("o7"))});
    // Changes memory alone, unlike toggleGlobalStockControl, which also stores the value and
    // notifies. The store learns of it through persistAll.
    state->setEnableStockControl(false);
    QCoro::waitFor(state->persistAll());

    EXPECT_TRUE(store.getString(prefkeys::productsFull)->contains(QStringLiteral("p9")));
    EXPECT_TRUE(store.getString(prefkeys::productStockMap)->contains(QStringLiteral("p9")));
    // The stored list is written anew, not merged, so the seeded product must have disappeared.
    EXPECT_FALSE(store.getString(prefkeys::productsFull)->contains(QStringLiteral("p1")));
    EXPECT_TRUE(store.getStringList(prefkeys::genericOrders)->join(QString()).contains(QStringLiteral("o7")));
    EXPECT_EQ(store.getBool(prefkeys::enableStockControl), false);
    EXPECT_EQ(journal()->count(QStringLiteral("notify")), 0);
}

// Orders memory let go of are still stored: the clears, the reset and a restore reach them too.
TEST_F(AppStateResetTest, ClearsResetAndRestoreReachStoredOrdersMemoryNoLongerHolds)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> run;
        QStringList left; // order ids stored afterwards
    };
    const Case cases[] = {
        {"clearSalesData", [](AppState& s) { QCoro::waitFor(s.clearSalesData()); }, {}},
        {"resetAllData", [](AppState& s) { QCoro::waitFor(s.resetAllData()); }, {}},
        {"restore saved by persistAll", [](AppState& s) {
             // order() is a static member of the fixture, so a lambda without captures can call
             // it.
             s.replaceBackupOrdersData({}, {order(QStringLiteral("o7"))});
             QCoro::waitFor(s.persistAll());
         }, {QStringLiteral("o7")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // o2 is stored, and memory no longer holds it.
        OrderItemsById items = state->genericOrderItems();
        items.insert(QStringLiteral("o2"), {line(QStringLiteral("p1"), 2, 20)});
        // Two saves make the situation: the first stores o1 and o2, the second passes only o1. An
        // ordinary save leaves o2 stored, hence two orders in the store against one in memory.
        OrdersRepository(store).saveNow(state->genericOrders() + QList<GenericOrderPtr>{order(QStringLiteral("o2"))}, items);
        OrdersRepository(store).saveNow(state->genericOrders(), state->genericOrderItems());
        ASSERT_EQ(store.getStringList(prefkeys::genericOrders)->size(), 2);
        ASSERT_EQ(state->genericOrders().size(), 1);

        c.run(*state);
        // Loads from the store and not from the state, since memory had lost sight of o2 anyway
        // and would prove nothing.
        const OrdersSnapshot stored = QCoro::waitFor(OrdersRepository(store).load());
        QStringList ids;
        for (const auto& o : stored.orders)
            ids << o->id;
        // After the restore only o7 may remain. Both o1, which memory held, and o2, which it did
        // not, have to go.
        EXPECT_EQ(ids, c.left);
        // The lines are stored under a key of their own, so they are checked separately from the
        // orders.
        EXPECT_FALSE(stored.items.contains(QStringLiteral("o2")));
    }
}

// One batch: a refused collection leaves every key as it was, the settings written before it included.
TEST_F(AppStateResetTest, PersistAllAfterAFailedLoadWritesNothing)
{
    // Sets the refusal directly, which puts the store in the condition a failed load leaves
    // behind.
    collectionWriteGuard(store).refuse(QStringLiteral("damaged"));
    const auto categoriesBefore = store.getString(prefkeys::categoriesFull);
    const auto stockControlBefore = store.getBool(prefkeys::enableStockControl);
    // Flipping the value makes memory differ from the store. If persistAll wrote any settings
    // before it was refused, the comparison below would show it.
    state->setEnableStockControl(!state->enableStockControl());
    EXPECT_THROW(test::waitOrThrow(state->persistAll()), CollectionWriteRefused);
    EXPECT_EQ(store.getString(prefkeys::categoriesFull), categoriesBefore);
    EXPECT_EQ(store.getBool(prefkeys::enableStockControl), stockControlBefore);
    // The seeded order is still stored after the refused save.
    EXPECT_EQ(store.getStringList(prefkeys::genericOrders)->size(), 1);
}

// Settings: value in memory, key in the store, and who heard of it.
TEST_F(AppStateResetTest, SettersStoreNotifyAndTellTheWaitersWhereTheyShould)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> set;
        std::function<bool(const AppState&)> inMemory;
        QString key;
        QVariant stored;
        bool menuBroadcast;
    };
    // The rows run one after another on the same state. The two stock switches were seeded as on,
    // so turning them off is a real change. Retention is held between 1 and 72 hours: 0 is stored
    // as 1, and 100 as 72.
    const Case cases[] = {
        {"min stock", [](AppState& s) { s.setMinNegativeStock(-3); }, [](const AppState& s) { return s.minNegativeStock() == -3; },
         prefkeys::minNegativeStock, -3, true},
        {"min weight", [](AppState& s) { s.setMinNegativeWeightStock(-250); },
         [](const AppState& s) { return s.minNegativeWeightStock() == -250; }, prefkeys::minNegativeWeightStock, -250, true},
        {"negative stock", [](AppState& s) { s.toggleAllowNegativeStock(false); },
         [](const AppState& s) { return !s.allowNegativeStock(); }, prefkeys::allowNegativeStock, false, true},
        {"stock control", [](AppState& s) { s.toggleGlobalStockControl(false); },
         [](const AppState& s) { return !s.enableStockControl(); }, prefkeys::enableStockControl, false, true},
        {"delete open", [](AppState& s) { s.toggleAllowDeleteOpenOrders(true); },
         [](const AppState& s) { return s.allowDeleteOpenOrders(); }, prefkeys::allowDeleteOpenOrders, true, false},
        {"delete closed", [](AppState& s) { s.toggleAllowDeleteClosedOrders(true); },
         [](const AppState& s) { return s.allowDeleteClosedOrders(); }, prefkeys::allowDeleteClosedOrders, true, false},
        {"hide cash", [](AppState& s) { s.setHideCashScreen(true); }, [](const AppState& s) { return s.hideCashScreen(); },
         prefkeys::hideCashScreen, true, false},
        {"retention low", [](AppState& s) { s.setClosedOrdersRetentionHours(0); },
         [](const AppState& s) { return s.closedOrdersRetentionHours() == 1; }, prefkeys::closedOrdersRetentionHours, 1, false},
        {"retention high", [](AppState& s) { s.setClosedOrdersRetentionHours(100); },
         [](const AppState& s) { return s.closedOrdersRetentionHours() == 72; }, prefkeys::closedOrdersRetentionHours, 72, false},
        {"waiter payments", [](AppState& s) { QCoro::waitFor(s.setWaiterPaymentsEnabled(false)); },
         [](const AppState& s) { return !s.waiterPaymentsEnabled(); }, prefkeys::waiterPaymentsEnabled, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row counts its own notifications, so the entries of the previous row have to go
        // first.
        journal()->clear();
        c.set(*state);
        // Runs work that a setter started without waiting for it, so a menu broadcast still under
        // way can reach the journal before it is counted.
        drain();
        EXPECT_TRUE(c.inMemory(*state));
        // The store has a separate getter for each type, so the type of the expected value selects
        // which one reads the key.
        if (c.stored.typeId() == QMetaType::Bool)
            EXPECT_EQ(store.getBool(c.key), c.stored.toBool());
        else
            EXPECT_EQ(store.getInt(c.key), c.stored.toInt());
        EXPECT_EQ(journal()->count(QStringLiteral("notify")), 1);
        // Settings without a broadcast are checked for zero, so a needless message to the waiters
        // fails the row too.
        EXPECT_EQ(journal()->count(QStringLiteral("host:menu")), c.menuBroadcast ? 1 : 0);
        // Stock settings notify before telling the waiters; the waiter-payment rule goes out once written,
        // before the notification.
        if (c.menuBroadcast)
            EXPECT_EQ(journal()->indexOf(QStringLiteral("notify")) < journal()->indexOf(QStringLiteral("host:menu")),
                      c.key != prefkeys::waiterPaymentsEnabled);
    }
}

TEST_F(AppStateResetTest, AnImpossibleServiceFeeChangesNothing)
{
    // Puts a valid fee of 10 in place of the seeded 8. The rejected calls below must leave exactly
    // this one, in memory and in the store.
    QCoro::waitFor(state->updateServiceFeeConfig(std::nullopt, 10, ServiceFeeMode::global));
    const auto stored = store.getString(prefkeys::serviceFeeConfig);
    // The valid update has notified, and its entry must not count against the rejected ones.
    journal()->clear();
    struct Case {
        const char* name;
        std::optional<QHash<GenericOrderType, double>> byType;
        std::optional<double> global;
        ServiceFeeMode mode;
    };
    // 100.01 lies just outside the upper limit. NaN compares false with both limits, so a test
    // such as fee < 0 or fee > 100 would let it through. In the last row one wrong type is enough
    // to reject the whole map, although its mesa value of 10 is valid.
    const Case cases[] = {
        {"negative", std::nullopt, -5, ServiceFeeMode::global},
        {"above 100", std::nullopt, 100.01, ServiceFeeMode::global},
        {"not a number", std::nullopt, std::nan(""), ServiceFeeMode::global},
        {"one type negative", QHash<GenericOrderType, double>{{GenericOrderType::mesa, 10}, {GenericOrderType::delivery, -1}},
         std::nullopt, ServiceFeeMode::porTipo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(test::waitOrThrow(state->updateServiceFeeConfig(c.byType, c.global, c.mode)), std::invalid_argument);
        EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::mesa), 10);
        // Delivery is the telling one for the last row: had the map been partly applied, it would
        // no longer be the global 10.
        EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::delivery), 10);
        EXPECT_EQ(store.getString(prefkeys::serviceFeeConfig), stored);
    }
    EXPECT_EQ(journal()->count(QStringLiteral("notify")), 0);
    // The ends of the range are fees.
    QCoro::waitFor(state->updateServiceFeeConfig(std::nullopt, 100, ServiceFeeMode::global));
    // Both limits belong to the range: 100 here and 0 below are accepted and take effect.
    EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::mesa), 100);
    QCoro::waitFor(state->updateServiceFeeConfig(std::nullopt, 0, ServiceFeeMode::global));
    EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::mesa), 0);
}

TEST_F(AppStateResetTest, LocaleCurrencyFeeAndSetupWritesTheirKeys)
{
    // Choosing "auto" removes the seeded pt_BR key instead of storing the word, and memory then
    // has no fixed locale.
    QCoro::waitFor(state->setAppLocaleCode(QStringLiteral("auto")));
    EXPECT_FALSE(store.contains(prefkeys::appLocaleCode));
    EXPECT_FALSE(state->appLocale().has_value());

    // The code is put in upper case before it is used: "usd" becomes "USD" in the state, in the
    // store and in the shared localization preferences.
    QCoro::waitFor(state->setBusinessCurrencyCode(QStringLiteral("usd")));
    EXPECT_EQ(state->businessCurrencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(store.getString(prefkeys::businessCurrencyCode), QStringLiteral("USD"));
    EXPECT_EQ(LocalizationPreferences::currentCurrencyCode(), QStringLiteral("USD"));

    QCoro::waitFor(state->updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::delivery, 10}},
                                                 std::nullopt, ServiceFeeMode::porTipo));
    EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::delivery), 10);
    // With fees per type, a type missing from the map pays 0. The global 8 seeded earlier no
    // longer applies to it.
    EXPECT_DOUBLE_EQ(state->getServiceFeeForOrderType(GenericOrderType::mesa), 0);
    EXPECT_TRUE(store.getString(prefkeys::serviceFeeConfig)->contains(QStringLiteral("porTipo")));

    // Holds the time at 10:00 on 2 March 2026, so the stored completion time can be compared
    // exactly, in milliseconds since the epoch.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 2, 10, 0));
    ASSERT_FALSE(state->hasCompletedSetupWizard());
    QCoro::waitFor(state->markSetupWizardCompleted());
    EXPECT_TRUE(state->hasCompletedSetupWizard());
    EXPECT_EQ(store.getInt(prefkeys::setupWizardCompletedAt), LocalDateTime::fromParts(2026, 3, 2, 10, 0).toEpochMilliseconds());
    // Locale, currency, fee and wizard make four calls, and the journal was empty after SetUp, so
    // four notifications are expected.
    EXPECT_EQ(journal()->count(QStringLiteral("notify")), 4);
}

} // namespace
} // namespace mesavo

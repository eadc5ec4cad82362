/*
 * Checks both stages of start-up against a real store. The main load fills the runtime settings
 * and the orders through a target's callbacks. The deferred bootstrap then installs sectors, gives
 * categories their sector ids and repairs order numbers through hooks, which lets a test choose
 * what memory holds. A write guard belonging to the store links loading and saving: after a failed
 * load the repositories refuse to save, so the defaults in memory cannot replace stored records
 * until a restore or an explicit lift.
 */
#include "state/app_state_initialization_service.h"

#include "state/orders/orders_repository.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "state/state_trace.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

class InitializationTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    test::ScopedCurrency currency{std::nullopt};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    RuntimeStateStore runtime;
    OrdersSnapshot orders;
    int notified = 0;
    // Counts main loads by the trace line they leave, since the service does not report them to
    // the target.
    int orderLoads = 0;
    // Installing a sink returns the one before it. The lambda uses this fixture's members, so the
    // destructor has to put the earlier sink back before they are gone.
    StateTraceSink previous = setStateTraceSink([this](const QString& line) {
        if (line.startsWith(QLatin1String("OrdersRepository.load")))
            ++orderLoads;
    });
    ~InitializationTest() override { setStateTraceSink(previous); }

    // Every call makes a new target and mode manager over the same store, so calling it twice in a
    // test acts as a second start.
    void initialize()
    {
        AppStateInitializationTarget target;
        target.bindRuntimeStore(runtime);
        target.setOrders = [this](const OrdersSnapshot& s) { orders = s; };
        target.notify = [this] { ++notified; };
        AppModeManager mode(store);
        // The service is a temporary that lives until the end of this statement. Waiting within
        // the same statement keeps it alive until the coroutine has finished.
        QCoro::waitFor(AppStateInitializationService(store).initialize(mode, target));
    }
};

TEST_F(InitializationTest, EmptyStoreLoadsEveryDefaultAndNotifiesOnce)
{
    initialize();
    EXPECT_TRUE(runtime.loaded);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(runtime.minNegativeStock, -50);
    EXPECT_EQ(runtime.minNegativeWeightStock, -1000);
    EXPECT_EQ(runtime.closedOrdersRetentionHours, 3);
    EXPECT_TRUE(runtime.waiterPaymentsEnabled);
    EXPECT_EQ(runtime.serviceFeeMode, ServiceFeeMode::none);
    // An empty store leaves the currency open. A store that already holds data gets BRL instead,
    // as the next test shows.
    EXPECT_FALSE(runtime.businessCurrencyCode.has_value());
    EXPECT_TRUE(orders.orders.isEmpty());
    // Finding nothing stored is not a failure, so saving must stay possible.
    EXPECT_FALSE(collectionWriteGuard(store).refused());
}

TEST_F(InitializationTest, SeededStoreLoadsThroughThePreferenceForms)
{
    store.setBool(prefkeys::enableStockControl, true);
    store.setInt(prefkeys::minNegativeStock, -5);
    store.setString(prefkeys::serviceFeeConfig, QStringLiteral(R"({"mode":"global","global":8})"));
    // "auto" is a stored word for no fixed locale and loads as an empty optional.
    store.setString(prefkeys::appLocaleCode, QStringLiteral("auto"));
    auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    OrdersRepository(store).saveNow({order}, {});
    initialize();
    EXPECT_TRUE(runtime.enableStockControl);
    // No weight limit was stored, so the stored unit limit of -5 is taken over instead of the
    // default -1000.
    EXPECT_EQ(runtime.minNegativeWeightStock, -5);
    // In global mode the one fee of 8 applies to every order type, so delivery gets it without an
    // entry of its own.
    EXPECT_EQ(runtime.getServiceFeeForOrderType(GenericOrderType::delivery), 8);
    EXPECT_FALSE(runtime.appLocaleCode.has_value());
    EXPECT_EQ(runtime.businessCurrencyCode, QStringLiteral("BRL")); // data from before the currency setting
    ASSERT_EQ(orders.orders.size(), 1);
    EXPECT_EQ(orderLoads, 1); // the price migration pages through the stored lines; only the main load loads
    EXPECT_EQ(store.getBool(prefkeys::priceMigrationDone), true);
    // The second start finds the migration marked as done, and must again load the orders just
    // once.
    orderLoads = 0;
    initialize();
    EXPECT_EQ(orderLoads, 1);
}

TEST_F(InitializationTest, FailedMainLoadNeverOverwritesTheStore)
{
    auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    // Real records are stored first, so that a save of the empty defaults would have something to
    // destroy.
    OrdersRepository(store).saveNow({order}, {});
    CashSessionsRepository(store).save({CashSession{}});
    store.setString(prefkeys::allowNegativeStock, QStringLiteral("yes")); // another type than the one read
    initialize();
    // A failed load still ends as a finished start: the loaded flag is set and listeners are told
    // once, with no orders in memory.
    EXPECT_TRUE(runtime.loaded);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(orders.orders.isEmpty());
    // Saving the empty lists is just what would wipe the store here, so both repositories have to
    // throw.
    EXPECT_THROW(OrdersRepository(store).saveNow({}, {}), CollectionWriteRefused);
    EXPECT_THROW(CashSessionsRepository(store).save({}), CollectionWriteRefused);
    EXPECT_EQ(store.getStringList(prefkeys::genericOrders)->size(), 1);
    EXPECT_EQ(store.getStringList(prefkeys::cashSessions)->size(), 1);
    // A restore lifts the refusal.
    OrdersRepository(store).replaceAll({}, {});
    // The refusal is shared by the repositories over this store, so replacing the orders also
    // frees the cash sessions.
    EXPECT_NO_THROW(CashSessionsRepository(store).save({}));
}

// A collection that cannot be read is an empty default in memory: it refuses saves as a failed main load does,
// and the first failure is the one told.
TEST_F(InitializationTest, AnUnreadableCollectionRefusesSavesLikeAFailedLoad)
{
    struct Case {
        const char* name;
        QString key;
    } cases[] = {{"orders", prefkeys::genericOrders}, {"cash sessions", prefkeys::cashSessions}};
    for (const auto& [name, key] : cases) {
        SCOPED_TRACE(name);
        store.clear();
        // Emptying the store is not relied on to end the refusal. If it stayed from the first
        // case, the second would pass without its own damage being noticed.
        collectionWriteGuard(store).lift();
        store.setString(key, QStringLiteral("muitos")); // a text where a list is stored
        initialize();
        EXPECT_TRUE(runtime.loaded);
        ASSERT_TRUE(collectionWriteGuard(store).refused());
        // Both repositories must refuse whichever of the two keys was damaged.
        EXPECT_THROW(OrdersRepository(store).saveNow({}, {}), CollectionWriteRefused);
        EXPECT_THROW(CashSessionsRepository(store).save({}), CollectionWriteRefused);
        // The unreadable text itself stays in place, so start-up has not replaced it with an empty
        // list.
        EXPECT_EQ(store.getString(key), QStringLiteral("muitos"));
    }
}

TEST_F(InitializationTest, DeferredBootstrapGivesCategoriesTheirSectorIds)
{
    // The category starts with a print destination but no sector id; the bootstrap has to derive
    // "beverages" from that destination.
    QList<Category> categories{Category{QStringLiteral("c"), QStringLiteral("Bebidas"), 0, CategoryType::principal,
                                        ProductionPrintDestination::beverages, std::nullopt, std::nullopt}};
    QList<ProductionSector> sectors;
    bool persisted = false;
    DeferredBootstrapHooks hooks;
    hooks.installSectors = [&](const QList<ProductionSector>& s) { sectors = s; };
    // The return type is spelled out because a lambda would otherwise deduce a plain QList and
    // return a copy, and the ids would never reach the test's list.
    hooks.categories = [&]() -> QList<Category>& { return categories; };
    hooks.persistCategoriesAndNotifyMenu = [&] { persisted = true; };
    hooks.notify = [&] { ++notified; };
    // The order hooks are left unset, and the bootstrap has to cope without them. With no sectors
    // stored, it installs the defaults.
    loadDeferredOperationalBootstrap(store, hooks);
    EXPECT_EQ(sectors, ProductionSectorRepository::defaultSectors());
    EXPECT_EQ(categories[0].productionSectorId, QStringLiteral("beverages"));
    EXPECT_TRUE(persisted);
    EXPECT_EQ(notified, 1);
}

// The start-up repair counts every stored order of a day, memory's or not: a stored order memory does not
// hold that shares a number is renumbered in its place, and the new counter covers it.
TEST_F(InitializationTest, DeferredNumberRepairCountsStoredOrdersMemoryDoesNotHold)
{
    auto at = [](const QString& id, int hour, std::optional<int> number) {
        auto o = std::make_shared<GenericOrder>(id, id, GenericOrderType::balcao, GenericOrderStatus::closed,
                                                std::nullopt, LocalDateTime::fromParts(2026, 3, 7, hour));
        o->orderNumber = number;
        return o;
    };
    const QList<GenericOrderPtr> stored{at(QStringLiteral("a"), 9, 1), at(QStringLiteral("b"), 10, 2),
                                        at(QStringLiteral("c"), 11, 2), at(QStringLiteral("d"), 12, 3)};
    OrderItemsById lines;
    // Gives c one line, so the last check can tell whether renumbering kept the order's lines.
    lines.insert(QStringLiteral("c"), {GenericOrderItem{}});
    OrdersRepository(store).replaceAll(stored, lines);
    auto loaded = QCoro::waitFor(OrdersRepository(store).load());
    // Memory holds a, b and d: c, the later of the two numbered 2, only the store.
    QList<GenericOrderPtr> memory{loaded.orders[0], loaded.orders[1], loaded.orders[3]};
    OrderItemsById memoryLines;
    // c is missing from this save but stays stored: saveNow does not delete orders that memory has
    // let go of.
    OrdersRepository(store).saveNow(memory, memoryLines);

    OrderNumberService numbers(store);
    DeferredBootstrapHooks hooks;
    hooks.orders = [&] { return memory; };
    hooks.items = [&] { return memoryLines; };
    hooks.orderNumbers = &numbers;
    loadDeferredOperationalBootstrap(store, hooks);
    // b was numbered 2 an hour before c, so b keeps the number.
    EXPECT_EQ(memory[1]->orderNumber, 2);
    // The day holds 1, 2, 2 and 3. The later 2 becomes one more than the highest, 3 + 1 = 4, and
    // the counter ends there too.
    EXPECT_EQ(numbers.snapshot().value(QStringLiteral("2026-03-07")), 4);
    const auto reread = QCoro::waitFor(OrdersRepository(store).load());
    QStringList seen;
    for (const auto& o : reread.orders)
        seen << o->id + QLatin1Char(':') + QString::number(o->orderNumber.value_or(0));
    // Read back from the store in the same sequence as before: c has its new number without having
    // moved.
    EXPECT_EQ(seen, (QStringList{"a:1", "b:2", "c:4", "d:3"}));
    EXPECT_EQ(reread.items.value(QStringLiteral("c")).size(), 1);
}

// A day with nothing to renumber is read as one row: its counter rises to its highest number, never falls,
// and its orders keep theirs; a day with an order without a number is repaired as before.
TEST_F(InitializationTest, DeferredNumberRepairRaisesTheCountersOfDaysWithNothingToRenumber)
{
    auto at = [](const QString& id, int day, int hour, std::optional<int> number) {
        auto o = std::make_shared<GenericOrder>(id, id, GenericOrderType::balcao, GenericOrderStatus::closed,
                                                std::nullopt, LocalDateTime::fromParts(2026, 3, day, hour));
        o->orderNumber = number;
        return o;
    };
    // b at 23h and c at 0h lie on either side of midnight, so the number 1 of c is no duplicate of
    // a's. Only f, on the 7th, has no number.
    const QList<GenericOrderPtr> stored{at(QStringLiteral("a"), 5, 9, 1),  at(QStringLiteral("b"), 5, 23, 5),
                                        at(QStringLiteral("c"), 6, 0, 1),  at(QStringLiteral("d"), 6, 10, 2),
                                        at(QStringLiteral("e"), 7, 9, 4),  at(QStringLiteral("f"), 7, 10, std::nullopt)};
    OrdersRepository(store).replaceAll(stored, {});
    // The counters are set below, above and level with the highest number of their day: 3 against
    // 5, 7 against 2, and 4 against 4.
    store.setString(prefkeys::orderNumberSequences, QStringLiteral(R"({"2026-03-05":3,"2026-03-06":7,"2026-03-07":4})"));
    auto loaded = QCoro::waitFor(OrdersRepository(store).load());
    QList<GenericOrderPtr> memory = loaded.orders;
    OrderItemsById memoryLines;
    OrdersRepository(store).saveNow(memory, memoryLines);

    OrderNumberService numbers(store);
    DeferredBootstrapHooks hooks;
    hooks.orders = [&] { return memory; };
    hooks.items = [&] { return memoryLines; };
    hooks.orderNumbers = &numbers;
    loadDeferredOperationalBootstrap(store, hooks);
    // The 5th rises from 3 to 5, and the 6th stays at 7 although its highest order is 2. On the
    // 7th, f receives 4 + 1 = 5, which takes the counter to 5.
    const struct {
        const char* day;
        int counter;
    } counters[] = {{"2026-03-05", 5}, {"2026-03-06", 7}, {"2026-03-07", 5}};
    for (const auto& c : counters)
        EXPECT_EQ(numbers.snapshot().value(QString::fromLatin1(c.day)), c.counter) << c.day;
    // Reading the store again shows that f's number was saved and not just set in memory.
    const auto reread = QCoro::waitFor(OrdersRepository(store).load());
    QStringList seen;
    for (const auto& o : reread.orders)
        seen << o->id + QLatin1Char(':') + QString::number(o->orderNumber.value_or(0));
    EXPECT_EQ(seen, (QStringList{"a:1", "b:5", "c:1", "d:2", "e:4", "f:5"}));
}

} // namespace
} // namespace mesavo

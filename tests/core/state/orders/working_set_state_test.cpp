/*
 * Tests an application state that loads part of the stored orders at start and fetches the others
 * when they are asked for by id. The fixture writes the same orders and two cash sessions under a
 * pinned clock. A test seeds the store first, then restarts the state over it, acts through that
 * state, and reads the store back by a path that bypasses its memory. Where orders were changed,
 * the index of stored orders is also compared with one derived afresh from the stored texts, so an
 * operation that updates one but not the other is noticed.
 */
#include "../app_state_fixture.h"

#include "models/clock.h"
#include "state/orders/stored_order_index.h"
#include "state/store/record_repositories.h"

#include "support/task_wait.h"

namespace mesavo::test {
namespace {

// The fixture's clock stands at this same instant, so an age in hours gives an exact time: created
// 2 hours ago means 10:00 that day.
const LocalDateTime kNow = LocalDateTime::fromParts(2026, 3, 10, 12, 0);

// Passing nullopt as the session leaves the order outside any cash session. Closing comes 40
// minutes after creation, so an age of at least one hour keeps closedAt before kNow.
GenericOrderPtr closedOrder(const QString& id, int createdHoursAgo, std::optional<QString> session)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa, GenericOrderStatus::closed,
                                            std::nullopt, kNow - std::chrono::hours(createdHoursAgo));
    o->closedAt = o->createdAt + std::chrono::minutes(40);
    o->cashSessionId = std::move(session);
    OrderHistoryEntry created;
    created.timestamp = o->createdAt;
    created.description = QStringLiteral("criado");
    created.user = QStringLiteral("Ana");
    o->history.append(created);
    return o;
}

// Keeps the list's sequence, so comparing the result checks the order as well as the membership.
QStringList idsOf(const QList<GenericOrderPtr>& orders)
{
    QStringList out;
    for (const auto& o : orders)
        out << o->id;
    return out;
}

// A store a week old: two closed orders of a closed session from days ago, one without a session, a recent
// closed one, an open one, and an open session with an old order filed under it.
class WorkingSetStateTest : public AppStateFixture {
protected:
    // Being a member, the clock is in place before SetUp runs and holds until the test ends, so
    // ages do not drift across restarts.
    ScopedManualClock clock{kNow};

    void SetUp() override { seed(false); }

    // The same week again over whatever the store holds now (`whole`: as a restore writes it).
    void seed(bool whole)
    {
        // Session and age decide what a start loads. "filed" is older than "old" (140 hours
        // against 120) but belongs to the session still open, so it is loaded; "loose" is younger
        // than both, yet has no session and is not recent, so it stays in the store.
        QList<GenericOrderPtr> orders{closedOrder("old", 120, QStringLiteral("s_old")),
                                      closedOrder("older", 130, QStringLiteral("s_old")),
                                      closedOrder("loose", 100, std::nullopt), closedOrder("filed", 140, QStringLiteral("s_open")),
                                      closedOrder("recent", 2, QStringLiteral("s_open"))};
        auto open = std::make_shared<GenericOrder>(QStringLiteral("open"), QStringLiteral("Mesa 9"), GenericOrderType::mesa,
                                                   GenericOrderStatus::open, std::nullopt, kNow - std::chrono::hours(1));
        orders << open;
        OrderItemsById items;
        for (const auto& o : orders)
            items.insert(o->id, {line(QStringLiteral("p1"), 2, 12.5)});
        // The whole write brings back exactly these six orders after a case has changed, deleted
        // or added some; the tests below count on that number.
        if (whole)
            OrdersRepository(store).replaceAll(orders, items);
        else
            OrdersRepository(store).saveNow(orders, items);
        CashSession closed;
        closed.id = QStringLiteral("s_old");
        closed.openedAt = kNow - std::chrono::hours(200);
        closed.closedAt = kNow - std::chrono::hours(90);
        CashSession current;
        current.id = QStringLiteral("s_open");
        current.openedAt = kNow - std::chrono::hours(150);
        CashSessionsRepository(store).save({closed, current});
    }

    // A new start over the same folder.
    AppState& restart()
    {
        state.reset();
        return buildAndLoad();
    }
    std::optional<OrdersRepository::StoredOrder> storedNow(const QString& id)
    {
        // A second store opened on the same file shows what has reached the disk, not what the
        // fixture's own store object may hold.
        PreferenceStore reopened(dir.filePath(QStringLiteral("prefs.sqlite")));
        return OrdersRepository(reopened).loadStored(id);
    }
    // Goes to the store directly, because the state's own list covers the loaded orders alone.
    QStringList everyStoredId()
    {
        QStringList out;
        StoredOrdersReader(store).forEachOrder([&](const GenericOrder& o) { out << o.id; });
        return out;
    }
};

TEST_F(WorkingSetStateTest, AStartHoldsTheWorkingSetAndAnOrderAskedForByIdJoinsIt)
{
    for (const char* start : {"first (the index is built)", "second"}) {
        SCOPED_TRACE(start);
        auto& s = restart();
        // "old", "older" and "loose" are left out. The same result is expected whether the index
        // had to be built or was already there.
        EXPECT_EQ(idsOf(s.genericOrders()), (QStringList{"filed", "recent", "open"}));
        // The history must count the three orders that are not in memory as well.
        EXPECT_EQ(s.orderHistory().orders(OrderSelection::all()).orders.size(), 6);
        const auto found = s.findGenericOrder(QStringLiteral("old"));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->cashSessionId, QStringLiteral("s_old"));
        EXPECT_EQ(s.genericOrderItems().value(QStringLiteral("old")).size(), 1);
        EXPECT_EQ(s.findGenericOrder(QStringLiteral("old")), found); // once
        EXPECT_FALSE(s.findGenericOrder(QStringLiteral("zz")));
        // Three loaded at start plus "old"; neither the repeated lookup nor the unknown id adds an
        // entry. The second round starts from three again, so joining lasts for one run of the
        // state.
        EXPECT_EQ(s.genericOrders().size(), 4);
    }
    EXPECT_TRUE(StoredOrderIndex(store).isCurrent());
}

// Operations that find their order by id reach an order only the store holds, and what they change is stored.
TEST_F(WorkingSetStateTest, OperationsByIdReachStoredOrdersAndPersist)
{
    // Each case pairs an operation on "loose" with a check on what the store then holds. A failed
    // ASSERT inside a check leaves that lambda only, so the loop still goes on to the next case.
    const struct {
        const char* name;
        std::function<void(AppState&)> run;
        std::function<void(const std::optional<OrdersRepository::StoredOrder>&)> check;
    } cases[] = {
        {"reopen", [](AppState& s) { waitOrThrow(s.reopenGenericOrder(QStringLiteral("loose"))); },
         [](const auto& stored) {
             ASSERT_TRUE(stored);
             EXPECT_EQ(stored->order->status, GenericOrderStatus::open);
         }},
        {"pay", [](AppState& s) {
             PaymentsStateFacade::AddPaymentArgs pay;
             pay.orderId = QStringLiteral("loose");
             pay.method = QStringLiteral("Pix");
             pay.amount = 5;
             waitOrThrow(s.addGenericOrderPayment(pay));
         },
         [](const auto& stored) {
             ASSERT_TRUE(stored);
             ASSERT_EQ(stored->order->payments.size(), 1);
             EXPECT_EQ(stored->order->payments[0].method, QStringLiteral("Pix"));
         }},
        {"a line's quantity", [](AppState& s) {
             const auto item = line(QStringLiteral("p1"), 2, 12.5); // the caller's copy of the stored line
             auto changed = item;
             changed.quantity = 3;
             waitOrThrow(s.updateGenericOrderItemQuantity(QStringLiteral("loose"), item, changed, 0));
         },
         [](const auto& stored) {
             ASSERT_TRUE(stored && stored->lines);
             EXPECT_EQ(stored->lines->value(0).quantity, 3);
         }},
        {"delete", [](AppState& s) { s.deleteGenericOrder(QStringLiteral("loose")); },
         [](const auto& stored) { EXPECT_FALSE(stored); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(true);
        auto& s = restart();
        // Without this precondition a case could pass by finding the order in memory, and would
        // show nothing about reaching the store.
        ASSERT_FALSE(idsOf(s.genericOrders()).contains(QStringLiteral("loose")));
        c.run(s);
        // The delete case is not waited for as the others are, so pending work is drained before
        // the state is destroyed and the file is read.
        drain();
        state.reset();
        c.check(storedNow(QStringLiteral("loose")));
        EXPECT_TRUE(StoredOrderIndex(store).isCurrent());
        // Being marked current is not enough: the rows kept along the way must equal those worked
        // out again from the stored texts.
        EXPECT_EQ(StoredOrderIndex(store).rows(), StoredOrderIndex::fromTexts(store));
    }
}

// A new order never takes the id of a stored order memory does not hold (the clock set back to a time an
// old order was made at), which would write it over that order.
TEST_F(WorkingSetStateTest, ANewOrderNeverTakesTheIdOfAStoredOne)
{
    // The clock stands at kNow, so an id made from the current time would come out as exactly this
    // one.
    const QString clash = QStringLiteral("order_%1").arg(kNow.toEpochMilliseconds());
    // The id carries kNow while the order itself dates from 160 hours ago, so it stays out of
    // memory and the clash can be seen in the store alone.
    auto old = closedOrder(clash, 160, QStringLiteral("s_old")); // before the open session
    OrdersRepository(store).replaceAll({old}, {});
    auto& s = restart();
    ASSERT_TRUE(s.genericOrders().isEmpty());
    OrdersStateFacade::CreateOrderArgs create;
    create.type = GenericOrderType::mesa;
    create.label = QStringLiteral("7");
    create.createdBy = QStringLiteral("Ana");
    const auto made = s.createGenericOrderFromGarcom(create);
    drain();
    EXPECT_NE(made->id, clash);
    // Both orders must remain; had the new one been written over the old, a single id would be
    // listed.
    EXPECT_EQ(everyStoredId(), (QStringList{clash, made->id}));
}

TEST_F(WorkingSetStateTest, ClearingResettingAndRestoringReachStoredOrdersOutsideMemory)
{
    const struct {
        const char* name;
        std::function<void(AppState&)> run;
        QStringList left;
    } cases[] = {
        {"clear sales", [](AppState& s) { waitOrThrow(s.clearSalesData()); }, {}},
        {"reset", [](AppState& s) { waitOrThrow(s.resetAllData()); }, {}},
        {"restore", [](AppState& s) {
             auto kept = closedOrder("restored", 300, std::nullopt);
             // Lines come first and orders second. At 300 hours old and without a session, the
             // restored order is itself one that a later start leaves out of memory.
             s.replaceBackupOrdersData({{kept->id, {line(QStringLiteral("p1"), 1, 3)}}}, {kept});
             waitOrThrow(s.persistAll());
         },
         {"restored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(true);
        auto& s = restart();
        ASSERT_EQ(everyStoredId().size(), 6);
        c.run(s);
        drain();
        EXPECT_EQ(everyStoredId(), c.left);
        EXPECT_EQ(StoredOrderIndex(store).rows(), StoredOrderIndex::fromTexts(store));
        // Another start must neither bring back removed orders nor lose the restored one.
        restart();
        EXPECT_EQ(everyStoredId(), c.left);
    }
}

} // namespace
} // namespace mesavo::test

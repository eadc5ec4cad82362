/*
 * Checks what a change in AppState sets off and in which order: the report cache, the listeners
 * and the host during the call, the streams afterwards. These consumers write to one shared
 * journal, so a single list shows their relative order. Stream events wait for the event loop,
 * which is why the tests call drain() before they look for them. Other tests make a listener or
 * the fake host fail, or dispose the state, and check who is still reached.
 */
#include "app_state_fixture.h"

#include "state/orders/orders_repository.h"

namespace mesavo {
namespace {

using test::AppStateFixture;

class AppStateFanOutTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        auto open = order(QStringLiteral("o1"));
        open->serviceFeePercent = 10;
        auto closed = order(QStringLiteral("o2"), GenericOrderType::balcao, GenericOrderStatus::closed);
        OrderItemsById items;
        items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 2, 5.0, true), line(QStringLiteral("p2"), 1, 10.0)});
        // The orders must be stored before buildAndLoad, because the state reads them while it
        // initializes.
        OrdersRepository(store).saveNow({open, closed}, items);
        buildAndLoad();
        // Listening starts after buildAndLoad has drained and cleared the journal, so start-up
        // events leave no entries.
        state->orderChangesStream().listen([this] { journal()->append(QStringLiteral("stream:orders")); });
        state->menuChangesStream().listen([this] { journal()->append(QStringLiteral("stream:menu")); });
        state->customerChangesStream().listen([this] { journal()->append(QStringLiteral("stream:customers")); });
    }
};

TEST_F(AppStateFanOutTest, OrderChangeReachesEachConsumerOnceInItsOrderAndTheStreamAfterTheCallReturned)
{
    state->forceOrdersSync();
    EXPECT_EQ(*journal(), (QStringList{"reports:invalidate", "notify", "host:snapshot"}));
    drain();
    EXPECT_EQ(*journal(), (QStringList{"reports:invalidate", "notify", "host:snapshot", "stream:orders"}));

    // Only the open order, with its lines, fee and served counts.
    ASSERT_EQ(fakes.host->snapshots.size(), 1);
    const auto& summaries = fakes.host->snapshots.first();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].id, QStringLiteral("o1"));
    // 2 x 5.0 + 1 x 10.0 = 20.0, and the 10 percent fee adds 2.0. The counts below are of lines,
    // not units: two lines although three units were ordered, with p1 served and p2 still pending.
    EXPECT_DOUBLE_EQ(summaries[0].total, 22.0);
    EXPECT_EQ(summaries[0].readyItems, 1);
    EXPECT_EQ(summaries[0].totalItems, 2);
    EXPECT_EQ(summaries[0].productionPendingItems, 1);
}

TEST_F(AppStateFanOutTest, StreamListenerSeesTheChangeAndTheNotificationAlreadyDone)
{
    // The value -1 cannot come from a count, so it would show that the listener never ran.
    int notifiedBeforeStream = -1;
    qsizetype ordersSeen = -1;
    state->orderChangesStream().listen([&] {
        notifiedBeforeStream = int(journal()->count(QStringLiteral("notify")));
        ordersSeen = state->genericOrders().size();
    });
    // The seeded two orders become one, so a listener that sees 1 has read the new list. The
    // replacement itself must not notify, as only one notification is expected.
    state->replaceBackupOrdersData({}, {order(QStringLiteral("o9"))});
    state->forceOrdersSync();
    drain();
    EXPECT_EQ(notifiedBeforeStream, 1);
    EXPECT_EQ(ordersSeen, 1);
}

TEST_F(AppStateFanOutTest, ForcedSyncSavesWhatChanged)
{
    auto first = state->genericOrders().first();
    // The pointer is shared with the state, so this edits the order the state holds, not a copy.
    first->label = QStringLiteral("Varanda");
    first->incrementVersion();
    state->forceOrdersSync();
    EXPECT_TRUE(store.getStringList(prefkeys::genericOrders)->join(QString()).contains(QStringLiteral("Varanda")));
}

TEST_F(AppStateFanOutTest, StreamsDeliverAcrossStreamsInTheOrderEmitted)
{
    state->forceOrdersSync();
    state->toggleGlobalStockControl(true);
    state->forceOrdersSync();
    // Drops the entries made during the calls. The stream events are still queued, so the journal
    // then shows only their delivery, in emission order and not grouped by stream.
    journal()->clear();
    drain();
    EXPECT_EQ(*journal(), (QStringList{"stream:orders", "stream:menu", "stream:orders"}));
}

TEST_F(AppStateFanOutTest, FailingListenersAndHandOffsNeverStopTheOthers)
{
    // The throwing listeners are added before the "second" ones, so those are reached only if an
    // exception does not end the round.
    state->addListener([] { throw std::runtime_error("screen gone"); });
    state->addListener([this] { journal()->append(QStringLiteral("notify:second")); });
    state->orderChangesStream().listen([] { throw std::runtime_error("ticket closed"); });
    state->orderChangesStream().listen([this] { journal()->append(QStringLiteral("stream:orders:second")); });
    fakes.host->failSnapshot = true;

    EXPECT_NO_THROW(state->forceOrdersSync());
    drain();
    EXPECT_TRUE(journal()->contains(QStringLiteral("notify:second")));
    EXPECT_TRUE(journal()->contains(QStringLiteral("stream:orders:second")));
    EXPECT_TRUE(traces.contains(QStringLiteral("[AppState] order snapshot broadcast failed: socket closed")));
}

TEST_F(AppStateFanOutTest, FailedMenuBroadcastIsTracedAndTheSettingStillLands)
{
    fakes.host->failMenu = true;
    EXPECT_NO_THROW(state->setMinNegativeStock(-7));
    drain();
    EXPECT_EQ(state->minNegativeStock(), -7);
    EXPECT_EQ(store.getInt(prefkeys::minNegativeStock), -7);
    EXPECT_TRUE(traces.contains(QStringLiteral("[AppState] menu broadcast failed: menu send failed")));
    // The "requested" trace belongs to a broadcast that went out and must not appear beside the
    // failure.
    EXPECT_FALSE(traces.contains(QStringLiteral("[AppState] menu broadcast requested")));
}

TEST_F(AppStateFanOutTest, CustomerChangeNotifiesThenStreamsWithoutTheHost)
{
    // The coordinator and sync service are built here without the state. The listener from SetUp
    // hangs on the state's own stream, so the one stream entry comes from this local service.
    AppStateChangeCoordinator coordinator;
    AppStateSyncService sync([h = fakes.host] { return h; });
    sync.customerChangesStream().listen([this] { journal()->append(QStringLiteral("stream:customers")); });
    coordinator.notifyCustomerChange([this] { journal()->append(QStringLiteral("notify")); }, sync);
    drain();
    EXPECT_EQ(*journal(), (QStringList{"notify", "stream:customers"}));
}

TEST_F(AppStateFanOutTest, AfterDisposeLateChangesReachNoOne)
{
    state->dispose();
    EXPECT_NO_THROW(state->forceOrdersSync());
    drain();
    EXPECT_FALSE(journal()->contains(QStringLiteral("notify")));
    EXPECT_FALSE(journal()->contains(QStringLiteral("stream:orders")));
}

TEST_F(AppStateFanOutTest, EventsQueuedBeforeDisposeAreStillDelivered)
{
    // Unlike in the test above, the event is already queued when dispose runs, and it must still
    // arrive exactly once.
    state->forceOrdersSync();
    state->dispose();
    drain();
    EXPECT_EQ(journal()->count(QStringLiteral("stream:orders")), 1);
}

} // namespace
} // namespace mesavo

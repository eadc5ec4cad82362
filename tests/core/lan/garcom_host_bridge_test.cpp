/*
 * Checks that a burst of state changes reaches the LAN host as one snapshot, sent after a quiet
 * spell, and that detaching drops one still waiting. Each test attaches a bridge to the fixture's
 * `state`, calls `notify` and runs the event loop with `qWait` so timers can fire.
 */
#include "core/state/orders/order_engine_fixture.h"
#include "lan/garcom_host_bridge.h"

#include <QElapsedTimer>
#include <QTest>

namespace mesavo::lan {
namespace {

using namespace std::chrono_literals;

class GarcomHostBridgeTest : public mesavo::test::OrderEngineFixture {};

TEST_F(GarcomHostBridgeTest, BurstOfChangesSendsOneSnapshotAfterTheLast)
{
    mesavo::test::RecordingLanHost bridgeHost;
    GarcomHostBridge bridge(*state, bridgeHost);
    bridge.attach();
    bridge.attach(); // a second attach adds no second listener
    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        state->notify();
        sinceLast.start();
        QTest::qWait(50);
    }
    EXPECT_TRUE(bridgeHost.snapshots.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridgeHost.snapshots.isEmpty(); }, 2000));
    EXPECT_GE(sinceLast.elapsed(), 195);
    // Leaves time for a second snapshot to show up before the count is taken.
    QTest::qWait(250);
    EXPECT_EQ(bridgeHost.snapshots.size(), 1);
}

TEST_F(GarcomHostBridgeTest, DetachCancelsThePendingSnapshot)
{
    mesavo::test::RecordingLanHost bridgeHost;
    GarcomHostBridge bridge(*state, bridgeHost, 30ms);
    bridge.attach();
    state->notify();
    EXPECT_TRUE(bridge.hasPendingSnapshot());
    bridge.detach();
    QTest::qWait(80);
    EXPECT_TRUE(bridgeHost.snapshots.isEmpty());
    state->notify();
    EXPECT_FALSE(bridge.hasPendingSnapshot());
}

} // namespace
} // namespace mesavo::lan

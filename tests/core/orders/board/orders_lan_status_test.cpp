/*
 * Runs an OrdersLanStatus against a real LocalNetService bound to loopback, with fakes for the PIN
 * store, keep-awake, notifier and connection recorder. The one test takes the host from stopped to
 * running, lets a client join, and stops it again, checking after each step that the status object
 * reads the same state. The order counts: the PIN is set before the start, and the spy is attached
 * before it too, so the change to running can't be missed.
 */
#include "core/lan/lan_test_doubles.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_service.h"
#include "orders/board/orders_lan_status.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

using namespace std::chrono_literals;

// The board's reading of the waiters' host, against a real host on loopback.
TEST(OrdersLanStatusTest, FollowsARealHostOnLoopback)
{
    TempDataDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
    lan::LocalNetServiceDeps deps;
    deps.preferences = &prefs;
    deps.pinStore = std::make_shared<lan::test::FakePinStore>();
    deps.keepAwake = std::make_shared<lan::test::FakeKeepAwake>();
    deps.notifier = std::make_shared<lan::test::FakeNotifier>();
    deps.connectionRecorder = std::make_shared<lan::test::FakeRecorder>();
    lan::LocalNetServiceConfig config;
    config.listenAddress = QHostAddress::LocalHost;
    config.restartPort = 0;
    config.announcement.address = QHostAddress::LocalHost;
    config.announcement.port = 9; // discard: nobody listens
    config.announcement.interval = 1s;
    lan::LocalNetService host(deps, config);

    // Without a host the object still answers, with stopped and an empty client list.
    OrdersLanStatus none(nullptr);
    EXPECT_FALSE(none.hasHost());
    EXPECT_EQ(none.status(), lan::GarcomHostStatus::stopped);
    EXPECT_TRUE(none.getClients().isEmpty());

    OrdersLanStatus status(&host);
    QSignalSpy changes(&status, &OrdersLanStatus::statusChanged);
    EXPECT_EQ(status.status(), lan::GarcomHostStatus::stopped);
    host.configurePin(QStringLiteral("1234"));
    // Port 0 lets the system pick a free port, so the client below has to ask host.port() for the
    // real one.
    QCoro::waitFor(host.start(0, true));
    ASSERT_EQ(status.status(), lan::GarcomHostStatus::running) << status.error().value_or(QString()).toStdString();
    // The signal may come after start() has finished, so the test gives it up to 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 3000));
    EXPECT_EQ(changes.last().first().value<lan::GarcomHostStatus>(), lan::GarcomHostStatus::running);

    lan::test::Terminal waiter(host.port());
    ASSERT_TRUE(waiter.waitConnected());
    waiter.send(lan::LocalNetProtocol::encodeHelloClient(QStringLiteral("1234"), QStringLiteral("Ana"), QStringLiteral("dev-1")));
    // The socket is listed once its hello passed the PIN, with the name it gave.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto clients = status.getClients();
        return !clients.isEmpty() && !clients.first().name.isEmpty();
    }, 3000));
    EXPECT_EQ(status.getClients().first().name, QStringLiteral("Ana"));

    QCoro::waitFor(host.stop());
    EXPECT_EQ(status.status(), lan::GarcomHostStatus::stopped);
}

} // namespace
} // namespace mesavo::test

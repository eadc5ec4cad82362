/*
 * Runs the desktop's LAN host against a real preference store, a loopback listener and a test
 * terminal. The fixture fills the store, makes the host, makes and initializes the state on top of
 * it, then attaches the state to the host. From there one test follows an order from the state
 * through the host to an approved terminal and a command back again, ending with a stop. The other
 * covers the PIN question, the marking of items sent to production, and a host that outlives its
 * state.
 */
#include "shell/desktop_lan_host.h"

#include "core/lan/lan_test_doubles.h"
#include "lan/local_net_host_binding.h"
#include "lan/local_net_protocol.h"
#include "models/clock.h"
#include "models/json_read.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

namespace mesavo::ui::test {
namespace {

using lan::test::FakeKeepAwake;
using lan::test::FakeNotifier;
using lan::test::FakePinStore;
using lan::test::FakeRecorder;
using lan::test::Terminal;

// Keeps the types in order of arrival, so a test can compare the whole list and notice extra calls
// too.
class RecordingWaiterCommands final : public lan::WaiterCommandRecorder {
public:
    QStringList types;
    void logWaiterCommand(const QString& type) override { types.append(type); }
};

// The program's host on a scratch data folder, with platform doubles and a loopback listener, and the state
// the program would make for it.
class DesktopLanHostTest : public ::testing::Test {
protected:
    // The product and the cash session are written before the state is made, so they are in the
    // store when initialize() runs.
    DesktopLanHostTest()
    {
        Product burger;
        burger.id = QStringLiteral("burger");
        burger.name = QStringLiteral("X-Burger");
        burger.price = 25;
        SharedPrefsCatalogPersistence(store).saveProducts({burger});
        CashSession session; // orders need an open cash session
        session.id = QStringLiteral("cash_1");
        session.openedAt = Clock::now();
        CashSessionsRepository(store).save({session});

        DesktopLanHostOptions options;
        // The fixture keeps its own shared pointers to most of these doubles, so a test can change
        // or read them while the host is using them.
        options.pinStore = pins;
        options.keepAwake = keepAwake;
        options.notifier = std::make_shared<FakeNotifier>();
        options.commandRecorder = commands;
        options.connectionRecorder = connections;
        options.config.listenAddress = QHostAddress::LocalHost;
        options.config.restartPort = 0;
        options.config.announcement.address = QHostAddress::LocalHost;
        options.config.announcement.port = 9;
        // The host comes first because makeState() needs it, and the state is initialized before
        // it is attached, so the host is not bound to a state that has yet to load.
        host = std::make_shared<DesktopLanHost>(store, options);
        state = DesktopLanHost::makeState(host, store);
        QCoro::waitFor(state->initialize());
        host->attach(*state);
        settle();
    }

    // A test may leave the host running or may have stopped it, hence the check. The state is let
    // go while the host is still there to be detached from; where a test has already reset it, the
    // second reset does nothing.
    ~DesktopLanHostTest() override
    {
        if (host->status() != LanServerStatus::stopped)
            QCoro::waitFor(host->stop());
        state.reset();
        settle();
    }

    // Several rounds, because handling one event may queue another.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // A frame that cannot be decoded becomes an empty object, which has no type, so next() passes
    // over it.
    static Json decoded(const QString& frame) { return lan::LocalNetProtocol::tryDecode(frame).value_or(Json::object()); }

    // The first frame of the type from position `from` on, waited for; null when none came.
    static Json next(const Terminal& terminal, const QString& type, int from)
    {
        Json found;
        (void)QTest::qWaitFor(
            [&] {
                // from is the function's own copy, captured by reference, so it keeps its place
                // between polls. Starting at 3 with five frames received, the first poll reads
                // frames 3 and 4 and the next one begins at 5, picking up whatever has arrived
                // meanwhile.
                for (; from < terminal.frames.size(); ++from) {
                    const Json frame = decoded(terminal.frames[from]);
                    if (json::textFormOr(frame, "type") == type) {
                        found = frame;
                        return true;
                    }
                }
                return false;
            },
            3000);
        return found;
    }

    // Members are destroyed in reverse order, so the state and the host go before the store, and
    // the store before the folder its file lies in. The store's initializer also needs dataDir to
    // exist already.
    mesavo::test::TempDataDir dataDir;
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<FakePinStore> pins = std::make_shared<FakePinStore>();
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::shared_ptr<RecordingWaiterCommands> commands = std::make_shared<RecordingWaiterCommands>();
    std::shared_ptr<FakeRecorder> connections = std::make_shared<FakeRecorder>();
    std::shared_ptr<DesktopLanHost> host;
    std::unique_ptr<AppState> state;
};

TEST_F(DesktopLanHostTest, OrderMadeOnTheDesktopReachesTheApprovedWaiterAndStopEndsTheConnection)
{
    EXPECT_EQ(host->status(), LanServerStatus::stopped);
    // Port 0 names no fixed port, so the terminal below asks the service which one it got.
    QCoro::waitFor(host->service().start(0, true));
    ASSERT_EQ(host->status(), LanServerStatus::running);
    // The state's diagnostics see the live host through the state's port.
    const DiagnosticResult check = QCoro::waitFor(state->diagnosticsManager().runCheck(QStringLiteral("waiter_network")));
    EXPECT_EQ(check.status, DiagnosticStatus::ok);
    EXPECT_EQ(check.relevance, DiagnosticRelevance::info);

    Terminal waiter(host->service().port());
    ASSERT_TRUE(waiter.waitConnected());
    // The terminal has sent nothing yet, so this first frame is the host's own opening; the hello
    // goes out after it.
    ASSERT_TRUE(waiter.waitFrames(1));
    waiter.send(lan::LocalNetProtocol::encodeHelloClient(std::nullopt, QStringLiteral("Ana"), QStringLiteral("dev-ana")));
    ASSERT_FALSE(next(waiter, QStringLiteral("pending_approval"), 0).is_null());
    EXPECT_EQ(host->connectedClientCount(), 1); // waiting for approval is connected too

    // The pending_approval frame has been seen by now, so the client is known to the host and
    // first() has an entry to return.
    mesavo::test::waitOrThrow(host->service().approveClient(host->service().getClients().first().id));
    ASSERT_FALSE(next(waiter, QStringLiteral("delivery_couriers_list"), 0).is_null());

    // Searching from this count on keeps a snapshot received earlier from being taken for the one
    // that carries the new order.
    const int before = int(waiter.frames.size());
    OrdersStateFacade::CreateOrderArgs args;
    args.label = QStringLiteral("Mesa 4");
    const QString orderId = state->createGenericOrderFromGarcom(args)->id;
    const Json snapshot = next(waiter, QStringLiteral("orders_snapshot"), before);
    ASSERT_FALSE(snapshot.is_null());
    ASSERT_EQ(snapshot["orders"].size(), 1u);
    EXPECT_EQ(json::textFormOr(snapshot["orders"][0], "id"), orderId);

    // The usage counters given to the host hear of the approved waiter and of its commands.
    EXPECT_EQ(connections->recorded, (QList<std::optional<QString>>{QStringLiteral("dev-ana")}));
    const int beforeCommand = int(waiter.frames.size());
    waiter.send(lan::LocalNetProtocol::encodeUpdateOrderAdjustments(orderId, 0, 10, 0));
    ASSERT_FALSE(next(waiter, QStringLiteral("ack"), beforeCommand).is_null());
    // The whole list is compared, so the hello sent earlier must not have been logged as a
    // command.
    EXPECT_EQ(commands->types, QStringList{QStringLiteral("update_order_adjustments")});

    QCoro::waitFor(host->stop());
    EXPECT_EQ(host->status(), LanServerStatus::stopped);
    EXPECT_TRUE(waiter.waitClosed());
    EXPECT_EQ(host->connectedClientCount(), 0);
    // Stopping has to leave an explicit false; a missing key would give an empty optional and fail
    // here.
    EXPECT_EQ(store.getBool(QString::fromLatin1(lan::kServerRunningKey)), std::optional<bool>(false));
}

TEST_F(DesktopLanHostTest, PinQuerySentSinkAndTheStatesEnd)
{
    // The diagnostics' PIN question reads the host's own store; blanks are no PIN.
    const struct {
        const char* stored;
        bool configured;
    } pinCases[] = {{"", false}, {"  ", false}, {"4321", true}};
    // The host shares this pin store, so each change must show in the next answer without a
    // restart.
    for (const auto& c : pinCases) {
        pins->stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(QCoro::waitFor(host->pinQuery()->isPinConfigured()), c.configured) << c.stored;
    }

    OrdersStateFacade::CreateOrderArgs args;
    args.label = QStringLiteral("Mesa 2");
    const QString orderId = state->createGenericOrderFromGarcom(args)->id;
    OrdersStateFacade::AddItemArgs item;
    item.orderId = orderId;
    item.productId = QStringLiteral("burger");
    item.quantity = 2;
    mesavo::test::waitOrThrow(state->addItemToGenericOrderFromGarcom(item));
    // lines is a copy, as it is used again after the state it came from is gone.
    const auto lines = state->genericOrderItems().value(orderId);
    ASSERT_EQ(lines.size(), 1);
    // The two burgers form one line, so its sent quantity must reach 2. The mark may show only
    // after events have run, hence the wait.
    host->productionSentSink()->markProductionItemsSent(orderId, lines);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->genericOrderItems().value(orderId).first().productionSentQuantity == 2; }, 3000));

    // A state that goes takes itself off the host first; the host lives on without it.
    const AppState* gone = state.get();
    ASSERT_EQ(host->attachedState(), gone);
    state.reset();
    EXPECT_EQ(host->attachedState(), nullptr);
    EXPECT_FALSE(host->binding().isBound());
    host->productionSentSink()->markProductionItemsSent(orderId, lines); // logged, nothing to mark
    // The host must start with no state attached. It is left running here, and the fixture's
    // destructor stops it.
    QCoro::waitFor(host->service().start(0, true));
    EXPECT_EQ(host->status(), LanServerStatus::running);
}

} // namespace
} // namespace mesavo::ui::test

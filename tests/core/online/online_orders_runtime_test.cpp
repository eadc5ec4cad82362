/*
 * Runs the online order runtime inside a real application state, from the server's record through
 * the local order, print job and marker file to completion online. Each Store has its own
 * preferences, secrets, folder and alert recorder, while the fake server, the account and the LAN
 * signal are shared, so two stores act as two devices of one account. A test makes a store, starts
 * its runtime, configures the receiver, adds a record to the server and syncs by hand. The last
 * part needs no server: it checks the index that finds local orders by online id against lists in
 * memory and in a temporary store.
 */
#include "core/online/online_orders_fixture.h"

#include "core/printing/cups_queues.h"
#include "core/printing/fake_printing.h"
#include "core/printing/pdf_text.h"
#include "core/state/orders/order_engine_fixture.h"

#include "online/online_local_orders.h"
#include "online/online_order_alert_port.h"
#include "online/online_orders_runtime.h"
#include "online/online_restore_quiesce.h"
#include "printing/database_service.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;
using test::waitForOnline;
using test::waitOrThrow;

// Keeps what the runtime announces and ends in plain lists; end finishes without suspending, so
// its entry is there as soon as the call returns.
class RecordingOnlineAlerts : public OnlineOrderAlertPort {
public:
    struct Announced {
        QString customer;
        QString id;
        qint64 cents;
    };
    QList<Announced> announced;
    QStringList ended;
    void announce(QString customerName, QString orderId, qint64 totalCents) override
    {
        announced.push_back({customerName, orderId, totalCents});
    }
    QCoro::Task<> end(QString orderId) override
    {
        ended << orderId;
        co_return;
    }
};

// An online record of the engine catalog's burger with two cheese additions.
Json burgerRecord(const QString& id, bool delivery = true)
{
    // Only the items are replaced. Customer, fee and total stay as in the base record, which is
    // why the announcement is expected to carry 3500 cents.
    Json record = test::onlineOrderRecord(id, QStringLiteral("awaiting_confirmation"), delivery);
    record["items"] = Json::array({Json{{"productId", "burger"},
                                        {"name", "X-Burger"},
                                        {"quantity", 1},
                                        {"unitPriceCents", 2500},
                                        {"note", ""},
                                        {"additions", Json::array({Json{{"productId", "cheese"}, {"name", "Queijo extra"}, {"quantity", 2}, {"unitPriceCents", 300}}})}}});
    return record;
}

class OnlineOrdersRuntimeTest : public test::OnlineOrdersFixture {
protected:
    // The state is declared after prefs and secrets and so is destroyed before them. The runtime
    // pointer comes from the state and is not owned here.
    struct Store {
        std::unique_ptr<cloud::MemorySecretStore> secrets = std::make_unique<cloud::MemorySecretStore>();
        std::unique_ptr<PreferenceStore> prefs;
        std::unique_ptr<AppState> state;
        // Shared with the runtime, so the test can read the lists while the runtime holds the
        // port.
        std::shared_ptr<RecordingOnlineAlerts> alerts = std::make_shared<RecordingOnlineAlerts>();
        OnlineOrdersRuntime* runtime = nullptr;
        QString folder;
    };

    void SetUp() override
    {
        OnlineOrdersFixture::SetUp();
        // Signed in before a store is made, because the receiver exists only for a linked account:
        // signing out drops it.
        account.user = CompanyAccountUser{QStringLiteral("owner-1")};
    }

    void TearDown() override
    {
        // States are disposed while the server and account of the base fixture are still there. A
        // test that disposed its own state gets a second dispose here.
        for (auto& s : stores) {
            if (s->state)
                s->state->dispose();
        }
        stores.clear();
        OnlineOrdersFixture::TearDown();
    }

    // A state with the engine catalog and an open cash, its runtime bound to the fake.
    Store& store(const QString& name = QStringLiteral("one"), std::function<PrintDependencies()> printing = {})
    {
        auto made = std::make_unique<Store>();
        made->folder = data.filePath(name);
        QDir().mkpath(made->folder);
        made->prefs = std::make_unique<PreferenceStore>(QDir(made->folder).filePath(QStringLiteral("prefs.sqlite")));
        // The catalog and the open cash must be in the preferences before the state is initialized
        // from them.
        test::seedEngineStore(*made->prefs);
        // The factory lambda can run after made has been moved into the vector. The Store itself
        // does not move, so this pointer stays right.
        Store* raw = made.get();
        if (!printing) {
            printing = [this] { return PrintDependencies{preferences.get(), &printLog, printers, nullptr, false, nullptr}; };
        }
        AppStatePorts ports;
        ports.onlineOrders = onlineOrdersRuntimeFactory([this, raw, printing](AppState&) {
            OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(raw->folder);
            deps.account = &account;
            deps.secrets = raw->secrets.get();
            deps.preferences = raw->prefs.get();
            deps.functions = functions.get();
            // The runtime's handler is tied to its context object, so Qt ends the connection when
            // that object is destroyed.
            deps.lanStatus = [this](QObject* context, std::function<void()> handler) {
                QObject::connect(&lanStatus, &QTimer::timeout, context, handler);
            };
            deps.printDependencies = printing;
            deps.alerts = raw->alerts;
            return deps;
        });
        made->state = std::make_unique<AppState>(*made->prefs, ports);
        waitOrThrow(made->state->initialize());
        made->runtime = onlineRuntimeOf(*made->state);
        waitOrThrow(made->state->setAppLocaleCode(QStringLiteral("pt_BR"))); // a Brazilian store
        stores.push_back(std::move(made));
        return *stores.back();
    }

    static OnlineOrdersService& started(Store& s)
    {
        // The receiver is null before initialize, so the wait tests the pointer before it asks
        // whether the receiver is busy.
        waitOrThrow(s.runtime->initialize());
        EXPECT_TRUE(waitForOnline([&] { return s.runtime->receiver() && !s.runtime->receiver()->busy(); }));
        return *s.runtime->receiver();
    }

    // The link between the two sides is the source reference: online id r-1 is the local order
    // with "online:r-1". Gives the first match, or null when the order was not imported.
    static GenericOrderPtr localOrderOf(Store& s, const QString& id)
    {
        for (const GenericOrderPtr& order : s.state->genericOrders())
            if (order->sourceReference == QStringLiteral("online:") + id)
                return order;
        return nullptr;
    }

    std::shared_ptr<test::FakePrinterPlatform> printers = std::make_shared<test::FakePrinterPlatform>();
    // The data folder belongs to a base class and is already constructed when this initializer
    // runs.
    DatabaseService printLog{data.filePath(QStringLiteral("print-log.sqlite"))};
    QTimer lanStatus; // stands for the LAN host's status signal
    std::vector<std::unique_ptr<Store>> stores;
};

TEST_F(OnlineOrdersRuntimeTest, TheStateMakesTheRuntimeOnFirstReadAndAnInertStateHasNone)
{
    Store& s = store();
    ASSERT_NE(s.runtime, nullptr);
    EXPECT_EQ(s.runtime, onlineRuntimeOf(*s.state));
    EXPECT_EQ(s.runtime->receiver(), nullptr); // nothing starts before initialize

    PreferenceStore plain(data.filePath(QStringLiteral("plain.sqlite")));
    // Built without ports, so there is no factory to make a runtime from.
    AppState inert(plain);
    EXPECT_EQ(onlineRuntimeOf(inert), nullptr);
}

TEST_F(OnlineOrdersRuntimeTest, ASecondInitializeWaitsForTheSameStart)
{
    Store& s = store();
    // Both calls are made before either is awaited. Waiting for the second alone must already give
    // a receiver, so it cannot return early just because a start is under way. The third call,
    // after the start has ended, must keep the same receiver.
    auto first = s.runtime->initialize();
    auto second = s.runtime->initialize();
    waitOrThrow(std::move(second));
    EXPECT_NE(s.runtime->receiver(), nullptr);
    OnlineOrdersService* made = s.runtime->receiver();
    waitOrThrow(std::move(first));
    waitOrThrow(s.runtime->initialize());
    EXPECT_EQ(s.runtime->receiver(), made);
    settle(*made);
}

TEST_F(OnlineOrdersRuntimeTest, AnAcceptedOrderIsImportedPrintedOnceAndCompletedWhenClosed)
{
    Store& s = store();
    OnlineOrdersService& receiver = started(s);
    // Automatic acceptance is off, so the order is announced and then waits for the changeStatus
    // below.
    waitOrThrow(receiver.configure(true, std::nullopt, false));
    server.addOrder(burgerRecord(QStringLiteral("r-1")));
    syncNow(receiver);
    ASSERT_EQ(s.alerts->announced.size(), 1);
    EXPECT_EQ(s.alerts->announced.front().customer, QStringLiteral("Ana Souza"));
    EXPECT_EQ(s.alerts->announced.front().cents, 3500);

    waitOrThrow(receiver.changeStatus(*receiver.findOrder(QStringLiteral("r-1")), QStringLiteral("confirmed")));
    settle(receiver);
    const GenericOrderPtr local = localOrderOf(s, QStringLiteral("r-1"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->label, QStringLiteral("Online — Ana Souza"));
    EXPECT_EQ(printers->sent().size(), 1);
    EXPECT_EQ(test::OnlineOrdersFixture::readFile(receiver.printMarkerPath(QStringLiteral("r-1"))), "printed");
    // Only "confirmed" was asked for; the receiver itself moved the order on to "preparing" once
    // it was imported and printed.
    EXPECT_EQ(server.onlineOrder(QStringLiteral("r-1"))->value("status", ""), "preparing");
    EXPECT_TRUE(s.alerts->ended.contains(QStringLiteral("r-1")));

    // A local change syncs at once; closing the order completes it online once.
    PaymentsStateFacade::AddPaymentArgs payment;
    payment.orderId = local->id;
    payment.method = QStringLiteral("Pix");
    // The payment covers the full amount still due, computed on the order as the state holds it
    // now rather than on the pointer read earlier.
    payment.amount = s.state->evaluateGenericOrderFinancial(*s.state->findGenericOrder(local->id)).receivableTotal;
    waitOrThrow(s.state->addGenericOrderPayment(payment));
    settle(receiver);
    waitOrThrow(s.state->closeGenericOrder(local->id));
    // No sync is called between the close and this wait, so the completion has to come from the
    // local change alone.
    ASSERT_TRUE(waitForOnline([&] { return server.onlineOrder(QStringLiteral("r-1"))->value("status", "") == "completed"; }));
    settle(receiver);
    // One more sync after completion must neither print nor import the order again.
    syncNow(receiver);
    EXPECT_EQ(printers->sent().size(), 1);
    // Counts over the whole list, since localOrderOf stops at its first match and would hide a
    // second copy.
    int localCopies = 0;
    for (const GenericOrderPtr& order : s.state->genericOrders())
        localCopies += order->sourceReference == QStringLiteral("online:r-1") ? 1 : 0;
    EXPECT_EQ(localCopies, 1);
}

// The marker file remembers across restarts how far printing got. These tests see "attempted" for
// a job whose outcome is unknown, "printed" after success and "retry-manually" after a refusal.
// With "attempted" the order is still imported, but the job is not sent and a warning is left
// instead.
TEST_F(OnlineOrdersRuntimeTest, AMarkerLeftAsAttemptedMeansNoSecondPrintAndAWarning)
{
    Store& s = store();
    OnlineOrdersService& receiver = started(s);
    waitOrThrow(receiver.configure(true, std::nullopt, false));
    server.addOrder(burgerRecord(QStringLiteral("r-2")));
    // The program stopped during the print job of an accepted order.
    test::OnlineOrdersFixture::writeFile(receiver.printMarkerPath(QStringLiteral("r-2")), "attempted");
    syncNow(receiver);
    waitOrThrow(receiver.changeStatus(*receiver.findOrder(QStringLiteral("r-2")), QStringLiteral("confirmed")));
    settle(receiver);
    ASSERT_NE(localOrderOf(s, QStringLiteral("r-2")), nullptr);
    EXPECT_TRUE(printers->sent().isEmpty());
    EXPECT_EQ(receiver.printWarnings().value(QStringLiteral("r-2")), QStringLiteral("Confira a impressora. Use Imprimir no menu do pedido para tentar novamente."));
}

TEST_F(OnlineOrdersRuntimeTest, AFailedPrintAsksForAManualPrintAndIsNotRetried)
{
    Store& s = store();
    printers->refuse(QStringLiteral("front"));
    OnlineOrdersService& receiver = started(s);
    // Automatic acceptance is on, so the next sync alone accepts, imports and tries to print.
    waitOrThrow(receiver.configure(true, std::nullopt, true));
    server.addOrder(burgerRecord(QStringLiteral("r-3")));
    syncNow(receiver);
    ASSERT_NE(localOrderOf(s, QStringLiteral("r-3")), nullptr);
    EXPECT_EQ(test::OnlineOrdersFixture::readFile(receiver.printMarkerPath(QStringLiteral("r-3"))), "retry-manually");
    EXPECT_EQ(receiver.printWarnings().value(QStringLiteral("r-3")), QStringLiteral("Falha na impressão. Use Imprimir no menu do pedido."));
    syncNow(receiver);
    // The fake counts the refused job too, so 1 means a single attempt across both syncs.
    EXPECT_EQ(printers->sent().size(), 1);
}

TEST_F(OnlineOrdersRuntimeTest, WithoutAnOpenCashNothingIsAcceptedAndTheLanStatusReactivates)
{
    Store& s = store();
    // The cash is closed before the receiver starts. With automatic acceptance on, the missing
    // cash session is then what keeps the order at awaiting_confirmation.
    ASSERT_TRUE(waitOrThrow(s.state->closeCashSession(s.state->currentCashSession()->id, std::nullopt, 0)));
    OnlineOrdersService& receiver = started(s);
    waitOrThrow(receiver.configure(true, std::nullopt, true));
    server.addOrder(burgerRecord(QStringLiteral("r-4")));
    syncNow(receiver);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("r-4"))->value("status", ""), "awaiting_confirmation");
    // Taken before the signal, so only a heartbeat sent afterwards can end the wait.
    const int beats = server.countRequests(QStringLiteral("orders/heartbeat"));
    // Single shot makes the signal fire once; with a delay of 0 it fires when the wait below runs
    // the event loop.
    lanStatus.setSingleShot(true);
    lanStatus.start(0); // the LAN host's status changed
    ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("orders/heartbeat")) > beats; }));
    settle(receiver);
}

TEST_F(OnlineOrdersRuntimeTest, ARestoreHoldKeepsNewOrdersOutUntilTheRelease)
{
    Store& s = store();
    OnlineOrdersService& receiver = started(s);
    waitOrThrow(receiver.configure(true, std::nullopt, true));
    OnlineRestoreQuiesce quiesce;
    quiesce.setRuntime([&s] { return onlineRuntimeOf(*s.state); });
    // The hold is complete before the order reaches the server, so the order cannot be imported
    // ahead of it.
    waitOrThrow(quiesce.hold());
    server.addOrder(burgerRecord(QStringLiteral("r-5")));
    syncNow(receiver);
    // The hold stops the import, not the sync: the receiver lists the order while the state has no
    // local copy.
    EXPECT_EQ(receiver.orders().size(), 1);
    EXPECT_EQ(localOrderOf(s, QStringLiteral("r-5")), nullptr);
    quiesce.release();
    // No sync is called after the release; the held order must be picked up without one.
    ASSERT_TRUE(waitForOnline([&] { return localOrderOf(s, QStringLiteral("r-5")) != nullptr; }));
    settle(receiver);
}

TEST_F(OnlineOrdersRuntimeTest, UnlinkingDropsTheReceiver)
{
    Store& s = store();
    started(s);
    ASSERT_NE(s.runtime->receiver(), nullptr);
    account.signOut();
    // The receiver goes some time after the sign-out, not within the call, hence the wait.
    ASSERT_TRUE(waitForOnline([&] { return s.runtime->receiver() == nullptr; }));
    s.state->dispose();
    EXPECT_TRUE(s.runtime->disposed());
}

// Prints through a real CUPS queue instead of the fake platform and reads the captured PDF back.
class OnlineOrdersPrintedTest : public OnlineOrdersRuntimeTest {
protected:
    void SetUp() override
    {
        OnlineOrdersRuntimeTest::SetUp();
        test::requireCupsQueues({test::kCaptureQueue});
        // A skip or a fatal failure inside the helper returns only from the helper, so SetUp has
        // to check for it and stop by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        // CUPS takes the user's default destination from PRINTER. It is set before a store is made
        // and only once the queue is known to exist.
        printerEnv.emplace("PRINTER", test::kCaptureQueue);
    }
    std::optional<test::ScopedEnv> printerEnv;
    std::shared_ptr<test::RecordingCups> cups = std::make_shared<test::RecordingCups>();
    DatabaseService log{data.filePath(QStringLiteral("capture-log.sqlite"))};
};

TEST_F(OnlineOrdersPrintedTest, TwoDevicesTheReceiverAcceptsFromAPreviewAndPrintsOnceIntoTheQueue)
{
    // Only this store prints to CUPS; the other keeps the fake platform, so the queue shows the
    // jobs of the receiving device alone.
    Store& receiving = store(QStringLiteral("one"), [this] {
        return PrintDependencies{preferences.get(), &log, cups, nullptr, false, nullptr};
    });
    Store& other = store(QStringLiteral("two"));
    OnlineOrdersService& first = started(receiving);
    OnlineOrdersService& second = started(other);
    // Only the first device is configured to receive. The second still lists the order after its
    // sync, but neither announces nor imports it.
    waitOrThrow(first.configure(true, std::nullopt, false));
    server.addOrder(burgerRecord(QStringLiteral("e2e-1")));
    syncNow(first);
    syncNow(second);
    EXPECT_EQ(receiving.alerts->announced.size(), 1);
    EXPECT_TRUE(other.alerts->announced.isEmpty());
    EXPECT_EQ(second.orders().size(), 1);

    waitOrThrow(first.changeStatus(*first.findOrder(QStringLiteral("e2e-1")), QStringLiteral("confirmed")));
    settle(first);
    EXPECT_EQ(server.onlineOrder(QStringLiteral("e2e-1"))->value("status", ""), "preparing");
    const QList<int> jobs = cups->jobsOn(test::kCaptureQueue);
    // Exactly one job must be on the queue before its capture is read, so a double print fails
    // here.
    ASSERT_EQ(jobs.size(), 1);
    const QString captured = test::waitForCapture(jobs.front());
    ASSERT_FALSE(captured.isEmpty());
    const QString text = test::readPdfFile(captured, 6).text;
    EXPECT_TRUE(text.contains(QStringLiteral("X-Burger"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ana Souza"))) << text.toStdString();
    EXPECT_EQ(localOrderOf(other, QStringLiteral("e2e-1")), nullptr);
}

} // namespace
} // namespace mesavo::online

namespace mesavo::online {
namespace {


// With an onlineId the order gets the source reference the index looks for; without one it is a
// plain local order. A closed order also gets a closing time, equal to its creation time.
GenericOrderPtr localOrdersFixtureOrder(const QString& id, GenericOrderStatus status, const QString& onlineId = {})
{
    auto order = std::make_shared<GenericOrder>(id, QStringLiteral("Pedido ") + id, GenericOrderType::delivery, status,
                                                std::nullopt, LocalDateTime::fromParts(2026, 3, 7, 12, 0));
    if (!onlineId.isEmpty()) {
        order->sourceReference = QStringLiteral("online:") + onlineId;
        order->onlineStatus = QStringLiteral("preparing");
    }
    if (status == GenericOrderStatus::closed)
        order->closedAt = order->createdAt;
    return order;
}

// The number in each id is also its position: a, b and c are at 1, 3 and 4, and only o2 and b's o3
// are closed. The cases below address orders by these positions.
QList<GenericOrderPtr> localOrdersFixtureList()
{
    using S = GenericOrderStatus;
    return {localOrdersFixtureOrder(QStringLiteral("o0"), S::open),
            localOrdersFixtureOrder(QStringLiteral("o1"), S::open, QStringLiteral("a")),
            localOrdersFixtureOrder(QStringLiteral("o2"), S::closed),
            localOrdersFixtureOrder(QStringLiteral("o3"), S::closed, QStringLiteral("b")),
            localOrdersFixtureOrder(QStringLiteral("o4"), S::open, QStringLiteral("c")),
            localOrdersFixtureOrder(QStringLiteral("o5"), S::open)};
}

void removeLocalOrder(QList<GenericOrderPtr>& orders, const QString& id)
{
    orders.removeIf([&](const GenericOrderPtr& o) { return o->id == id; });
}

// One change to the order list and what the index must answer after following it.
struct LocalOrdersCase {
    const char* name;
    // Changes the list the index followed; the store holds the list as it was.
    std::function<void(QList<GenericOrderPtr>&, PreferenceStore&)> change;
    // Written in sorted order, because the test sorts the ids it gets from the index.
    QStringList closed;
    QStringList present; // found, and found as the list's own object
    QStringList absent;
    // Appending an order or changing a status in place costs none; a removal or a reload costs
    // one.
    int rebuilds; // besides the first
};

TEST(OnlineLocalOrdersTest, TheIndexFollowsTheOrderListAndCatchesAStaleOne)
{
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d"),
                  e = QStringLiteral("e");
    // Closing an order in place leaves the list's objects the same, so that row passes only if the
    // closed ids reflect the current status without a rebuild.
    const LocalOrdersCase cases[] = {
        {"nothing changed", [](auto&, auto&) {}, {b}, {a, b, c}, {d}, 0},
        {"a local order added", [](auto& orders, auto&) { orders.append(localOrdersFixtureOrder("o6", GenericOrderStatus::open)); },
         {b}, {a, b, c}, {d}, 0},
        {"an online order added",
         [&](auto& orders, auto&) { orders.append(localOrdersFixtureOrder("o6", GenericOrderStatus::open, d)); },
         {b}, {a, b, c, d}, {}, 0},
        {"an online order closed", [](auto& orders, auto&) { orders[1]->status = GenericOrderStatus::closed; }, {a, b},
         {a, b, c}, {}, 0},
        {"an online order removed", [](auto& orders, auto&) { removeLocalOrder(orders, "o4"); }, {b}, {a, b}, {c}, 1},
        {"a local order removed before the online ones", [](auto& orders, auto&) { removeLocalOrder(orders, "o0"); }, {b},
         {a, b, c}, {}, 1},
        {"the last order removed and an online one added in its place",
         [&](auto& orders, auto&) {
             // Six orders become five and then six again, so the count alone cannot show that the
             // list changed.
             removeLocalOrder(orders, "o5");
             orders.append(localOrdersFixtureOrder("o6", GenericOrderStatus::open, d));
         },
         {b}, {a, b, c, d}, {}, 1},
        {"reloaded from the store, where one was closed and a local one became online",
         [&](auto& orders, PreferenceStore& store) {
             // A second, separate fixture list is changed and saved: o4 (c) becomes closed and o0
             // gets the reference e. Loading makes new order objects, so the expected ids are a,
             // b, c and e, with b and c closed.
             QList<GenericOrderPtr> stored = localOrdersFixtureList();
             stored[4]->status = GenericOrderStatus::closed;
             stored[4]->closedAt = stored[4]->createdAt;
             stored[0]->sourceReference = QStringLiteral("online:") + e;
             OrdersRepository(store).saveNow(stored, {});
             orders = test::waitOrThrow(OrdersRepository(store).load()).orders;
             EXPECT_EQ(orders.size(), stored.size()); // the same count: only the objects tell it is another list
         },
         {b, c}, {a, b, c, e}, {}, 1},
    };
    for (const LocalOrdersCase& example : cases) {
        SCOPED_TRACE(example.name);
        test::TempDataDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
        QList<GenericOrderPtr> orders = localOrdersFixtureList();
        OnlineLocalOrders index;
        // The first call builds the index, which is the 1 in the rebuild count checked at the end.
        index.follow(orders);
        example.change(orders, store);
        index.follow(orders);

        QStringList closed = index.closedIds().values();
        closed.sort();
        EXPECT_EQ(closed, example.closed);
        for (const QString& id : example.present) {
            const GenericOrderPtr found = index.find(id);
            ASSERT_NE(found, nullptr) << id.toStdString();
            // Shared pointers compare by address, so an object left over from the earlier list
            // fails even when its fields are equal.
            EXPECT_TRUE(orders.contains(found)) << id.toStdString();
            EXPECT_EQ(found->sourceReference, QStringLiteral("online:") + id);
        }
        for (const QString& id : example.absent)
            EXPECT_EQ(index.find(id), nullptr) << id.toStdString();
        // This holds only because present names every online order of the changed list; local
        // orders are not counted.
        EXPECT_EQ(index.size(), example.present.size());
        EXPECT_EQ(index.rebuilds(), 1 + example.rebuilds);
    }
}

TEST(OnlineLocalOrdersTest, OfTwoOrdersWithOneReferenceTheFirstIsFound)
{
    QList<GenericOrderPtr> orders = localOrdersFixtureList();
    // Now o1 (open) and o6 (closed) both carry "online:a"; the one earlier in the list must win.
    orders.append(localOrdersFixtureOrder(QStringLiteral("o6"), GenericOrderStatus::closed, QStringLiteral("a")));
    OnlineLocalOrders index;
    index.follow(orders);
    EXPECT_EQ(index.find(QStringLiteral("a")), orders[1]);
}

// An online order whose local order memory let go of is still found, through the store, with its status
// there; memory's own is found without asking, and an id never imported is not found.
TEST(OnlineLocalOrdersTest, AnOrderMemoryLetGoOfIsFoundInTheStore)
{
    test::TempDataDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    OrdersRepository repository(store);
    const QList<GenericOrderPtr> stored = localOrdersFixtureList();
    repository.saveNow(stored, {});
    OrdersStateStore memory;
    // Memory keeps only o4 (online c) and o5.
    memory.orders = stored.mid(4); // o1 (online "a", open) and o3 (online "b", closed) let go of
    // This saves a shorter list over the first one. The rows for a and b below pass only if the
    // orders missing from it stay in the store.
    repository.saveNow(memory.orders, {});
    // Made over both sides, so a lookup can go on from memory to the store.
    const OrderHistory history(memory, repository);
    OnlineLocalOrders index;
    index.follow(memory.orders);

    EXPECT_EQ(index.find(QStringLiteral("b")), nullptr) << "memory alone does not hold it";
    // The rows for b and a must come from the store, c is in memory, and zz is in neither. A
    // status is read only when orderId is set.
    const struct {
        const char* onlineId;
        const char* orderId; // none: not found
        std::optional<GenericOrderStatus> status;
    } cases[] = {
        {"b", "o3", GenericOrderStatus::closed},
        {"a", "o1", GenericOrderStatus::open},
        {"c", "o4", GenericOrderStatus::open},
        {"zz", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onlineId);
        const GenericOrderPtr found = index.find(QString::fromUtf8(c.onlineId), history);
        if (!c.orderId) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, QString::fromUtf8(c.orderId));
        EXPECT_EQ(found->status, *c.status);
    }
    // The same address as memory's entry shows that the lookup did not return a copy loaded from
    // the store.
    EXPECT_EQ(index.find(QStringLiteral("c"), history), memory.orders[0]) << "memory's own record";
}

} // namespace
} // namespace mesavo::online

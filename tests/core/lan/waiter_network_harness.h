/*
 * Runs a LocalNetService on loopback, joins it to an AppState through a LocalNetHostBinding, and
 * lets tests talk to it through WebSocket terminals. SetUp builds the service, the binding and the
 * state in that order and starts listening last; TearDown closes the terminals before it takes the
 * rest apart. A terminal goes through hello and approval in connect(), after which ask() sends a
 * frame and looks for the answer among the frames that terminal has recorded. Positions in that
 * record, taken with mark(), keep older frames from passing as answers.
 */
#pragma once

// One host on 127.0.0.1 bound to a real application state, with real WebSocket terminals that speak the
// waiters' protocol.

#include "core/printing/fake_printing.h"
#include "core/state/orders/order_engine_fixture.h"
#include "lan/local_net_host_binding.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_service.h"
#include "lan_test_doubles.h"
#include "support/test_timing.h"

#include <QTest>

namespace mesavo::lan::test {

using namespace std::chrono_literals;

// A frame that does not decode becomes an empty object, so a scan by type can run over whatever
// was recorded without a check of its own.
inline Json decoded(const QString& frame) { return LocalNetProtocol::tryDecode(frame).value_or(Json::object()); }
inline QString frameType(const QString& frame) { return json::textFormOr(decoded(frame), "type"); }

class RecordingCommands : public WaiterCommandRecorder {
public:
    QStringList types;
    void logWaiterCommand(const QString& type) override { types.append(type); }
};

// A terminal that has been approved and has read its initial payload.
struct Waiter {
    std::unique_ptr<Terminal> terminal;
    QString clientId;
    QString deviceId;

    // The first frame of the type from position `from` on, waited for; null when none came.
    Json next(const QString& type, int& from, int ms = mesavo::test::scaled(3000))
    {
        Json found;
        (void)QTest::qWaitFor(
            [&] {
                // The position belongs to the caller and moves past every frame looked at, so
                // skipped frames are not seen by a later call. With ack, error, ack and `from` at
                // 0, asking for "ack" returns the first and leaves 1; asking again skips the
                // error, returns the third and leaves 3.
                for (; from < terminal->frames.size(); ++from) {
                    if (frameType(terminal->frames[from]) == type) {
                        found = decoded(terminal->frames[from++]);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    // Does not wait: it lists what has arrived by now, so wait for a known frame before relying on
    // it.
    QStringList typesSince(int from) const
    {
        QStringList out;
        for (int i = from; i < terminal->frames.size(); ++i)
            out.append(frameType(terminal->frames[i]));
        return out;
    }
    // Take this before sending; taken afterwards, it could already lie past the answer.
    int mark() const { return int(terminal->frames.size()); }
    void send(const QString& frame) { terminal->send(frame); }
};

class WaiterNetworkFixture : public mesavo::test::OrderEngineFixture {
public:
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakePinStore> pins = std::make_shared<FakePinStore>();
    std::shared_ptr<RecordingCommands> commands = std::make_shared<RecordingCommands>();
    DatabaseService printLog{dir.filePath(QStringLiteral("print.db"))};
    std::shared_ptr<mesavo::test::FakePrinterPlatform> printers = std::make_shared<mesavo::test::FakePrinterPlatform>();
    std::unique_ptr<LocalNetService> service;
    std::unique_ptr<LocalNetHostBinding> binding;

    void SetUp() override
    {
        seedStore();

        LocalNetServiceDeps deps;
        deps.preferences = &store;
        deps.pinStore = pins;
        deps.keepAwake = keepAwake;
        deps.notifier = notifier;
        LocalNetServiceConfig config;
        config.listenAddress = QHostAddress::LocalHost;
        config.restartPort = 0;
        config.announcement.address = QHostAddress::LocalHost;
        config.announcement.port = 9; // discard; the announcer is off with platform services skipped
        config.refusalCloseDelay = 50ms;
        // Hellos waiting for the operator are slowed per address, and every terminal here is on loopback.
        config.wrongPinDelay = 20ms;
        config.wrongPinMaxDelay = 80ms;
        service = std::make_unique<LocalNetService>(deps, config);
        LocalNetHostBindingOptions options;
        options.commandRecorder = commands;
        options.retryPause = 1ms;
        options.printDependencies = [this] { return PrintDependencies{&store, &printLog, printers, nullptr, false}; };
        // Runs after the defaults are filled in and before the binding is built, so an override
        // can replace any of them.
        configureBinding(options);
        binding = std::make_unique<LocalNetHostBinding>(*service, store, options);

        AppStatePorts ports;
        ports.telemetry = telemetry;
        // Looked up at each call, so it yields null once TearDown has reset the binding. The empty
        // deleter leaves ownership with the unique_ptr: a pointer obtained here does not keep the
        // binding alive.
        ports.lanHost = [this]() -> std::shared_ptr<LanHostPort> {
            return binding ? std::shared_ptr<LanHostPort>(binding.get(), [](LanHostPort*) {}) : nullptr;
        };
        state = std::make_unique<AppState>(store, ports);
        QCoro::waitFor(state->initialize());
        drain();
        state->setEnableStockControl(true);
        // The binding gets the state once it is initialized and before the service starts, so no
        // terminal can connect while the binding has no state.
        binding->setAppState(state.get());
        // Port 0 lets the system choose a free port, which is why terminals dial service->port().
        QCoro::waitFor(service->start(0, true));
        drain();
    }

    void TearDown() override
    {
        waiters.clear();
        if (service)
            QCoro::waitFor(service->stop());
        drain();
        // The binding was built on a reference to the service and holds a raw pointer to the
        // state, so it goes before both.
        binding.reset();
        service.reset();
        state.reset();
    }

    virtual void configureBinding(LocalNetHostBindingOptions&) {}

    // Connects, says hello and, unless told otherwise, is approved by the operator.
    Waiter& connect(const QString& deviceId, const QString& name, bool approve = true)
    {
        Waiter w;
        w.deviceId = deviceId;
        w.terminal = std::make_unique<Terminal>(service->port());
        EXPECT_TRUE(w.terminal->waitConnected());
        EXPECT_TRUE(w.terminal->waitFrames(1));
        const int before = int(service->getClients().size());
        w.terminal->send(LocalNetProtocol::encodeHelloClient(std::nullopt, name, deviceId));
        EXPECT_TRUE(w.terminal->waitFrames(2));
        EXPECT_GT(service->getClients().size(), before - 1);
        // Counts on the new client being the last in the list, so connect terminals one after
        // another.
        w.clientId = service->getClients().last().id;
        if (approve) {
            QCoro::waitFor(service->approveClient(w.clientId));
            // Starts from the first frame because the payload may have arrived while approveClient
            // was still being waited for.
            int from = 0;
            EXPECT_FALSE(w.next(QStringLiteral("delivery_couriers_list"), from).is_null());
        }
        waiters.push_back(std::move(w));
        return waiters.back();
    }

    // Sends and waits for the first answer frame of the type.
    Json ask(Waiter& w, const QString& frame, const QString& answerType)
    {
        // Marked before sending, so an earlier frame of the same type is not taken for this
        // answer.
        int from = w.mark();
        w.send(frame);
        return w.next(answerType, from);
    }

    GenericOrderPtr order(const QString& id) const
    {
        for (const auto& o : state->genericOrders())
            if (o->id == id)
                return o;
        return nullptr;
    }

    // A deque keeps references to its elements valid across push_back, so a test can hold the
    // Waiter& of one terminal while it connects another.
    std::deque<Waiter> waiters;
};

} // namespace mesavo::lan::test

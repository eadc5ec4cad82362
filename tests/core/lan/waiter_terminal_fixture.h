#pragma once

// Real terminals against the real host of the waiters' network harness: each LocalNetClient on its own
// scratch preference store (with its own "device_id_v1"), an in-memory secret store for its PIN and an
// interface list of the test's own, all on 127.0.0.1.

#include "cloud/secret_store.h"
#include "support/test_timing.h"
#include "lan/client/local_net_client.h"
#include "lan/client/waiter_pin_store.h"
#include "lan/local_net_interfaces.h"
#include "waiter_network_harness.h"

#include <QTcpServer>
#include <QWebSocketServer>

namespace mesavo::lan::test {

// Short limits, so time-outs take milliseconds.
inline LocalNetClientConfig shortTerminalConfig()
{
    LocalNetClientConfig c;
    c.pingInterval = std::chrono::milliseconds(15000);
    c.connectTimeout = mesavo::test::scaled(std::chrono::milliseconds(1500));
    c.closeWait = std::chrono::milliseconds(500);
    c.autoConnectSettle = std::chrono::milliseconds(100);
    c.commandAnswer = std::chrono::milliseconds(3000);
    c.requests.menu = std::chrono::milliseconds(2000);
    c.requests.lists = std::chrono::milliseconds(2000);
    c.requests.creationLists = std::chrono::milliseconds(2000);
    c.requests.creationPause = std::chrono::milliseconds(20);
    c.requests.print = std::chrono::milliseconds(3000);
    c.requests.close = std::chrono::milliseconds(3000);
    c.discovery.listenAddress = QHostAddress(QHostAddress::LocalHost);
    c.discovery.announcementPort = 0; // each test picks a free one
    c.discovery.listenTime = std::chrono::milliseconds(300);
    c.discovery.priorityProbeLimit = std::chrono::milliseconds(200);
    c.discovery.batchProbeLimit = std::chrono::milliseconds(300);
    return c;
}

// The terminal's interfaces in tests: one at 127.0.0.100, so every probe dials 127.0.0.x on loopback.
inline std::shared_ptr<FixedNetInterfaceSource> loopbackTerminalInterfaces()
{
    return std::make_shared<FixedNetInterfaceSource>(
        QList<LocalNetInterface>{{QStringLiteral("lo-test"), {QHostAddress(QStringLiteral("127.0.0.100"))}}});
}

// One terminal: its own store, secrets and client.
struct TerminalDevice {
    std::unique_ptr<PreferenceStore> preferences;
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    std::shared_ptr<WaiterPinStore> pins;
    std::unique_ptr<LocalNetClient> client;
};

inline bool waitClientStatus(LocalNetClient& client, GarcomClientStatus status, int ms = 3000)
{
    return QTest::qWaitFor([&] { return client.status() == status; }, ms);
}

class WaiterTerminalFixture : public WaiterNetworkFixture {
public:
    void TearDown() override
    {
        for (auto& d : devices)
            if (d->client)
                QCoro::waitFor(d->client->disconnectFromHost());
        drain();
        devices.clear();
        WaiterNetworkFixture::TearDown();
    }

    TerminalDevice& makeDevice(const QString& deviceId, LocalNetClientConfig config = shortTerminalConfig(),
                               std::shared_ptr<const LocalNetInterfaceSource> interfaces = loopbackTerminalInterfaces())
    {
        auto d = std::make_unique<TerminalDevice>();
        d->preferences = std::make_unique<PreferenceStore>(
            dir.filePath(QStringLiteral("terminal_%1.sqlite").arg(devices.size())));
        if (!deviceId.isEmpty())
            d->preferences->setString(QString::fromLatin1(kDeviceIdKey), deviceId);
        d->pins = std::make_shared<WaiterPinStore>(*d->secrets);
        d->client = std::make_unique<LocalNetClient>(*d->preferences, d->pins, std::move(interfaces), config);
        devices.push_back(std::move(d));
        return *devices.back();
    }

    LocalNetClient& makeClient(const QString& deviceId) { return *makeDevice(deviceId).client; }

    // Connects, is approved by the operator when asked, and waits for the initial payload.
    bool connectApproved(LocalNetClient& client, const QString& name, const QString& pin = {})
    {
        QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), name, pin, service->port()));
        if (!QTest::qWaitFor([&] {
                return client.status() == GarcomClientStatus::pendingApproval
                    || client.status() == GarcomClientStatus::connected;
            }, 3000))
            return false;
        if (client.status() == GarcomClientStatus::pendingApproval)
            QCoro::waitFor(service->approveClient(service->getClients().last().id));
        return waitClientStatus(client, GarcomClientStatus::connected)
            && QTest::qWaitFor([&] { return client.cachedMenu().has_value() && !client.cachedPaymentMethods().isEmpty(); }, 3000);
    }

    std::deque<std::unique_ptr<TerminalDevice>> devices;
};

// A scripted WebSocket peer on 127.0.0.1: answers the hello with "conectado" and then only what a test
// tells it to.
class ScriptedHost : public QObject {
public:
    QWebSocketServer server{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket*> peers;
    QStringList received;
    bool answerHello = true;

    ScriptedHost()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* peer = server.nextPendingConnection()) {
                peer->setParent(this); // the server hands them over unowned
                peers.append(peer);
                QObject::connect(peer, &QWebSocket::textMessageReceived, this, [this, peer](const QString& text) {
                    received.append(text);
                    if (answerHello && frameType(text) == QLatin1String("hello"))
                        peer->sendTextMessage(LocalNetProtocol::encodeAck(QStringLiteral("conectado")));
                });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    void sendAll(const QString& frame)
    {
        for (auto* p : peers)
            p->sendTextMessage(frame);
    }
    int receivedOfType(const QString& type) const
    {
        int n = 0;
        for (const auto& r : received)
            n += frameType(r) == type ? 1 : 0;
        return n;
    }
};

} // namespace mesavo::lan::test

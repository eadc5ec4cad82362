// The terminal's link against the real host on 127.0.0.1: the status walk, the failure texts, the
// time-outs and the mends around an attempt that is still opening.

#include "core/lan/waiter_terminal_fixture.h"
#include "lan/client/local_net_connection_error.h"
#include "lan/local_net_localizations.h"

#include <QAbstractEventDispatcher>

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

namespace mesavo::lan::test {
namespace {

using S = GarcomClientStatus;

// The suite adds nothing to its base, which supplies the host (service), the device list and the
// helpers for making a terminal and waiting for its status.
class LocalNetClientConnectionTest : public WaiterTerminalFixture {};

// Reads the first argument of each recorded emission, oldest first. The spied signal must carry
// the status there, because QVariant::value gives a default-constructed status when the type does
// not fit.
QList<S> statusesOf(const QSignalSpy& spy)
{
    QList<S> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<S>());
    return out;
}

TEST_F(LocalNetClientConnectionTest, ApprovalWalksConnectingPendingConnectedAndTheInitialPayloadFillsTheCaches)
{
    LocalNetClient& client = makeClient(QStringLiteral("device-approval-1"));
    // The spy is attached before connectTo because the walk checked below begins with the
    // disconnected that comes before connecting.
    QSignalSpy statuses(&client, &LocalNetClient::statusChanged);
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Ana"), QString(), service->port()));
    // Approval has to wait for this status: until the host has registered the terminal,
    // getClients().last() might have no entry to return.
    ASSERT_TRUE(waitClientStatus(client, S::pendingApproval));
    QCoro::waitFor(service->approveClient(service->getClients().last().id));
    ASSERT_TRUE(waitClientStatus(client, S::connected));
    // Reaching connected does not yet mean the caches are filled, so the menu gets its own wait of
    // up to three seconds before the caches and the status list are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.cachedMenu().has_value(); }, 3000));
    drain();
    // The whole list is compared, so a repeated, missing or swapped status fails the test as
    // surely as a wrong one.
    EXPECT_EQ(statusesOf(statuses), (QList<S>{S::disconnected, S::connecting, S::pendingApproval, S::connected}));
    EXPECT_FALSE(client.cachedPaymentMethods().isEmpty());
    EXPECT_EQ(client.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(service->getClients().last().name, QStringLiteral("Ana"));
    // The endpoint and the name are remembered, the PIN never in the preference store.
    auto& prefs = *devices.back()->preferences;
    EXPECT_EQ(prefs.getString(QString::fromLatin1(kLastHostKey)), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(prefs.getString(QString::fromLatin1(kWaiterNameKey)), QStringLiteral("Ana"));
}

TEST_F(LocalNetClientConnectionTest, PinCasesEndAsTheHostDecides)
{
    // The PIN is set on the host before the first attempt and stays the same for the three cases,
    // so the outcome depends on what each terminal sends.
    service->configurePin(QStringLiteral("4321"));
    struct Case {
        const char* pin;
        bool admitted;
    };
    // The empty PIN is a case of its own: once the host has a PIN, sending none ends like sending
    // the wrong one.
    const Case cases[] = {{"4321", true}, {"1111", false}, {"", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        // Each case gets its own device id, device-pin-0 to device-pin-2. The first device is
        // approved, and an approved device is later admitted without the operator, so a shared id
        // would let that approval touch the refused cases.
        LocalNetClient& client = makeClient(QStringLiteral("device-pin-%1").arg(n++));
        QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Bia"), QString::fromLatin1(c.pin),
                                        service->port()));
        if (c.admitted) {
            // A correct PIN does not replace the operator: the terminal still stops at
            // pendingApproval until the host approves it.
            ASSERT_TRUE(waitClientStatus(client, S::pendingApproval));
            QCoro::waitFor(service->approveClient(service->getClients().last().id));
            EXPECT_TRUE(waitClientStatus(client, S::connected));
        } else {
            // The host's error frame stays readable after it closes the socket.
            ASSERT_TRUE(waitClientStatus(client, S::disconnected, 5000));
            // The presence of the text is asserted first because the next check dereferences the
            // optional. The wording is left open here; the rejection test below compares an exact
            // text.
            ASSERT_TRUE(client.lastError().has_value());
            EXPECT_FALSE(client.lastError()->isEmpty());
        }
    }
}

TEST_F(LocalNetClientConnectionTest, RejectionLeavesTheHostsTextAndDisconnected)
{
    LocalNetClient& client = makeClient(QStringLiteral("device-reject"));
    QSignalSpy errors(&client, &LocalNetClient::errorReceived);
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Caio"), QString(), service->port()));
    // The host can reject only a client it has registered, so the test waits for the pending state
    // before it looks up the id.
    ASSERT_TRUE(waitClientStatus(client, S::pendingApproval));
    service->rejectClient(service->getClients().last().id);
    ASSERT_TRUE(waitClientStatus(client, S::disconnected, 5000));
    // An unset lastError compares unequal to the text, so this one check covers both that the
    // error survived the disconnect and what it says.
    EXPECT_EQ(client.lastError(), QStringLiteral("Conexão rejeitada pelo Host"));
    // One rejection gives one errorReceived; the loss of the link that follows must not report a
    // second error.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(LocalNetClientConnectionTest, ATrustedDeviceIsAdmittedWithoutTheOperatorAndTheHostStoppingDisconnects)
{
    LocalNetClient& client = makeClient(QStringLiteral("device-trusted"));
    // The first connection goes through the operator's approval, and that is what makes this
    // device id known to the host for the second attempt.
    ASSERT_TRUE(connectApproved(client, QStringLiteral("Duda")));
    QCoro::waitFor(client.disconnectFromHost());
    EXPECT_EQ(client.status(), S::disconnected);
    // Leaving on purpose clears the host as well as the status, so a terminal without a link names
    // no endpoint.
    EXPECT_FALSE(client.host().has_value());

    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Duda"), QString(), service->port()));
    // Nobody calls approveClient this time. If the host had not remembered the device, the
    // terminal would stay pending and this wait would run out.
    ASSERT_TRUE(waitClientStatus(client, S::connected));

    QCoro::waitFor(service->stop());
    // The terminal does nothing itself here; it has to notice that the host has gone, and gets up
    // to five seconds for that.
    EXPECT_TRUE(waitClientStatus(client, S::disconnected, 5000));
}

TEST_F(LocalNetClientConnectionTest, AMissingDeviceIdIsSentAsUnknown)
{
    ScriptedHost host;
    // The null id stands for a device that has none, and it must still produce a usable hello.
    LocalNetClient& client = makeClient(QString());
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("Eva"), QStringLiteral("1"), host.port()));
    // The scripted host keeps the frames it receives, so the hello can be read as it was sent
    // instead of judged by a real host's reaction.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.receivedOfType(QStringLiteral("hello")) == 1; }, 3000));
    // Taking the first frame also checks the order: the hello must come before anything else the
    // terminal sends.
    const Json hello = decoded(host.received.first());
    EXPECT_EQ(json::textFormOr(hello, "deviceId"), QStringLiteral("unknown"));
    EXPECT_EQ(json::textFormOr(hello, "pin"), QStringLiteral("1"));
    // The log shows the same substitute id as the frame. The three dots are part of the logged
    // text, even though the id is short.
    EXPECT_TRUE(client.logs().join('\n').contains(QStringLiteral("[Device: unknown...]")));
}

// No socket is opened: the mapping takes the error code, Qt's text, the host and the port, so each
// pairing can be given directly.
TEST_F(LocalNetClientConnectionTest, FailureTextsFollowQtsErrors)
{
    const QString h = QStringLiteral("10.0.0.9");
    const auto l10n = localNetAppLocalizations();
    struct Case {
        QAbstractSocket::SocketError error;
        const char* text;
        QString expected;
    };
    // Neither the code nor the text decides alone. NetworkError becomes no route or time-out
    // depending on its text, while ConnectionRefusedError is a refusal even with the text
    // "something else". "Network unreachable" and "Network is unreachable" lead to different
    // messages here, and an error without a row of its own, such as HostNotFoundError, keeps Qt's
    // text.
    const Case cases[] = {
        {QAbstractSocket::NetworkError, "No route to host", l10n->uiLocalNetSemRotaHost(h, 43210)},
        {QAbstractSocket::NetworkError, "Host unreachable", l10n->uiLocalNetSemRotaHost(h, 43210)},
        {QAbstractSocket::NetworkError, "Network unreachable", l10n->uiLocalNetSemRotaHost(h, 43210)},
        {QAbstractSocket::ConnectionRefusedError, "Connection refused", l10n->uiLocalNetServidorRecusouConexao(h, 43210)},
        {QAbstractSocket::ConnectionRefusedError, "something else", l10n->uiLocalNetServidorRecusouConexao(h, 43210)},
        {QAbstractSocket::NetworkError, "Connection timed out", l10n->uiLocalNetTempoEsgotadoConectar(h, 43210)},
        {QAbstractSocket::SocketTimeoutError, "Socket operation timed out", l10n->uiLocalNetTempoEsgotadoConectar(h, 43210)},
        {QAbstractSocket::UnknownSocketError, "Network is unreachable", l10n->uiLocalNetRedeIndisponivelAcessar(h, 43210)},
        {QAbstractSocket::HostNotFoundError, "Host not found", QStringLiteral("Host not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatLocalNetConnectionError(c.error, QString::fromLatin1(c.text), h, 43210), c.expected);
    }
}

TEST_F(LocalNetClientConnectionTest, AClosedPortIsARefusal)
{
    quint16 closedPort = 0;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block, so
        // the number must be copied out first; afterwards nothing listens there and a dial is
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    LocalNetClient& client = makeClient(QStringLiteral("device-refused"));
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("F"), QString(), closedPort));
    // No extra wait is needed, because the connectTo task finishes only once the attempt has
    // failed. A failed attempt ends in error, not in disconnected.
    EXPECT_EQ(client.status(), S::error);
    EXPECT_EQ(client.lastError(),
              localNetAppLocalizations()->uiLocalNetServidorRecusouConexao(QStringLiteral("127.0.0.1"), closedPort));
}

TEST_F(LocalNetClientConnectionTest, InvalidEndpointsFailAtOnce)
{
    LocalNetClient& client = makeClient(QStringLiteral("device-invalid"));
    // One pair has an empty host with a good port, the other a good host with port 0. Both use the
    // same client, so the second call starts from the error status left by the first.
    for (const auto& [host, port] : {std::pair{QString(), 43210}, std::pair{QStringLiteral("127.0.0.1"), 0}}) {
        QCoro::waitFor(client.connectTo(host, QStringLiteral("G"), QString(), port));
        EXPECT_EQ(client.status(), S::error);
        EXPECT_EQ(client.lastError(), QStringLiteral("Dados inválidos: verifique IP e porta"));
    }
}

TEST_F(LocalNetClientConnectionTest, AListenerThatNeverAnswersTheUpgradeTimesOut)
{
    QTcpServer silent; // accepts, never answers the upgrade
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    LocalNetClientConfig config = shortTerminalConfig();
    // The system completes the TCP handshake for a listening socket by itself, so the attempt gets
    // past any refusal and waits for the upgrade. The limit of 300 ms keeps that wait short.
    config.connectTimeout = std::chrono::milliseconds(300);
    LocalNetClient& client = *makeDevice(QStringLiteral("device-timeout"), config).client;
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("H"), QString(), silent.serverPort()));
    EXPECT_EQ(client.status(), S::error);
    // The expected text is the one used for a socket time-out in the table above, so the user sees
    // one message for both kinds of waiting in vain.
    EXPECT_EQ(client.lastError(),
              localNetAppLocalizations()->uiLocalNetTempoEsgotadoConectar(QStringLiteral("127.0.0.1"), silent.serverPort()));
}

TEST_F(LocalNetClientConnectionTest, DisconnectWhileTheUpgradeIsHeldAbortsTheAttempt)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> accepted;
    // The accepted sockets are kept so that the test can later look at the connection from the
    // server's side.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting sockets, so the loop takes them
        // until none is left.
        while (QTcpSocket* s = silent.nextPendingConnection())
            accepted.append(s);
    });
    LocalNetClientConfig config = shortTerminalConfig();
    // The limit is set far above the time an abort should need, so that the disconnect, not the
    // time-out, ends the attempt.
    config.connectTimeout = std::chrono::milliseconds(5000);
    LocalNetClient& client = *makeDevice(QStringLiteral("device-abort"), config).client;
    // The task is kept instead of awaited: connectTo runs up to its first suspension and then
    // stays open while the test goes on.
    auto attempt = client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("I"), QString(), silent.serverPort());
    // An accepted socket proves that the attempt has passed the TCP stage and is waiting for the
    // upgrade, which is the moment the disconnect must hit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !accepted.isEmpty(); }, 3000));
    QCoro::waitFor(client.disconnectFromHost());
    // The interrupted attempt must still finish; a coroutine left suspended would hang the test
    // here. The task can only be moved, not copied.
    QCoro::waitFor(std::move(attempt));
    // An attempt ended on purpose leaves disconnected, not error.
    EXPECT_EQ(client.status(), S::disconnected);
    // The server's end must see the connection close too; a changed status on the terminal alone
    // would not show that the socket was given up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return accepted.first()->state() == QAbstractSocket::UnconnectedState; }, 2000));
    // Nothing of the older attempt reaches the status later.
    QTest::qWait(100);
    EXPECT_EQ(client.status(), S::disconnected);
}

TEST_F(LocalNetClientConnectionTest, ConnectingElsewhereWhileAnAttemptOpensKeepsOnlyTheNewLink)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ScriptedHost host;
    LocalNetClientConfig config = shortTerminalConfig();
    config.connectTimeout = std::chrono::milliseconds(5000);
    LocalNetClient& client = *makeDevice(QStringLiteral("device-elsewhere"), config).client;
    auto first = client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("J"), QString(), silent.serverPort());
    // The short pause runs the event loop so that the first attempt is under way when the second
    // call arrives.
    QTest::qWait(50);
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("J"), QString(), host.port()));
    // The replaced attempt has to run to its end as well, and before the checks, so that anything
    // it still does would show in them.
    QCoro::waitFor(std::move(first));
    ASSERT_TRUE(waitClientStatus(client, S::connected));
    EXPECT_EQ(client.port(), int(host.port()));
}

// A WebSocket peer on its own thread, so the test can stop it from answering pings.
class PingPeer : public QThread {
public:
    // Released once the port has been stored; the test acquires it before reading the port, so it
    // cannot dial port 0.
    QSemaphore ready;
    // While the test holds this back, the peer's thread sits in acquire() and its event loop
    // handles nothing, pings included.
    QSemaphore release;
    // Written on the peer's thread and read on the test's, hence atomic.
    std::atomic<quint16> port{0};
    // The server and its sockets are created inside run() so that they belong to this thread and
    // are served by the event loop that exec() starts. Blocking this thread therefore silences
    // them without closing the connection.
    void run() override
    {
        QWebSocketServer server(QStringLiteral("ping"), QWebSocketServer::NonSecureMode);
        server.listen(QHostAddress::LocalHost, 0);
        QList<QWebSocket*> peers;
        QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
            while (QWebSocket* p = server.nextPendingConnection()) {
                peers.append(p);
                QObject::connect(p, &QWebSocket::textMessageReceived, [p](const QString&) {
                    // Any text message is answered with the "conectado" acknowledgement, which is
                    // what moves the terminal to connected without an approval step.
                    p->sendTextMessage(LocalNetProtocol::encodeAck(QStringLiteral("conectado")));
                });
            }
        });
        // The port must be stored before the semaphore is released, since the test reads it as
        // soon as it gets through.
        port = server.serverPort();
        ready.release();
        exec();
        // Runs after quit() has ended the loop, so the sockets are deleted on the thread that owns
        // them and while the server still exists.
        qDeleteAll(peers);
    }
    void block()
    {
        // The call is queued on the event dispatcher because that object lives in the peer's
        // thread. The QThread object itself belongs to the thread that created it, so queuing on
        // this would block the test instead. The call returns at once; the peer stops when its
        // loop reaches it.
        QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(this), [this] { release.acquire(); }, Qt::QueuedConnection);
    }
};

TEST_F(LocalNetClientConnectionTest, APingLeftWithoutPongEndsTheLink)
{
    PingPeer peer;
    peer.start();
    peer.ready.acquire();
    LocalNetClientConfig config = shortTerminalConfig();
    config.pingInterval = std::chrono::milliseconds(150);
    LocalNetClient& client = *makeDevice(QStringLiteral("device-ping"), config).client;
    QCoro::waitFor(client.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("K"), QString(), peer.port));
    ASSERT_TRUE(waitClientStatus(client, S::connected));
    // With a ping every 150 ms, 400 ms leaves room for two, so the link is shown to survive
    // answered pings before the silence begins.
    QTest::qWait(400); // pongs come back while the peer runs
    EXPECT_EQ(client.status(), S::connected);
    peer.block();
    // The socket is still open, so only the absent pong can reveal the loss. This is an EXPECT so
    // that the clean-up below runs even when it fails.
    EXPECT_TRUE(waitClientStatus(client, S::disconnected, 2000));
    // The thread must be freed before quit() and wait(): while it is blocked it cannot leave its
    // event loop, and wait() would not return.
    peer.release.release();
    peer.quit();
    peer.wait();
}

TEST_F(LocalNetClientConnectionTest, DisconnectWithoutALinkStillLogsAndEmits)
{
    LocalNetClient& client = makeClient(QStringLiteral("device-idle"));
    QSignalSpy statuses(&client, &LocalNetClient::statusChanged);
    QCoro::waitFor(client.disconnectFromHost());
    drain();
    // The status was disconnected already, and the signal still comes, exactly once: the call
    // reports its result even when nothing changes.
    EXPECT_EQ(statusesOf(statuses), QList<S>{S::disconnected});
    // Log lines begin with a time stamp, so only the end of the line is compared.
    EXPECT_TRUE(client.logs().last().endsWith(QStringLiteral("Desconectando...")));
}

} // namespace
} // namespace mesavo::lan::test

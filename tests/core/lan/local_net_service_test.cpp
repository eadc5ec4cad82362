/*
 * Runs a real LAN host on the loopback address and drives it with test terminals over WebSocket,
 * checking the frames they receive, the close codes, the log and the saved state. A test builds
 * the host through the fixture, starts it on a port picked by the system, connects terminals and
 * sends hello frames that the host refuses, holds for approval or admits. The platform pieces are
 * fakes shared between the fixture and the host, so a test can make them fail or read what they
 * recorded. Wall-clock time comes from a manual clock that tests advance by hours, while socket
 * delays run in real time and are shortened by the fixture's configuration. Frame counts matter
 * throughout: the host's own hello is frame 0, so the first answer to a terminal is frame 1.
 */
#include "lan/local_net_service.h"
#include "support/test_timing.h"

#include "l10n/app_localizations_lookup.h"
#include "lan/local_net_localizations.h"
#include "lan/local_net_protocol.h"
#include "lan_test_doubles.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <QCoroTask>
#include <algorithm>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace mesavo::lan {
namespace {

using test::FakeKeepAwake;
using test::FakeNotifier;
using test::FakePinStore;
using test::FakeRecorder;
using test::Terminal;
using namespace std::chrono_literals;

// Text that does not decode becomes an empty object, so the two helpers below return an empty text
// for it and the assertion fails with a readable mismatch instead of touching a missing value.
Json frameObject(const QString& text) { return LocalNetProtocol::tryDecode(text).value_or(Json::object()); }
QString typeOf(const QString& text) { return json::textFormOr(frameObject(text), "type"); }
// Frames without a code, such as pending_approval, give an empty text here; the parameterised
// hello tests rely on that when they expect "".
QString codeOf(const QString& text) { return json::textFormOr(frameObject(text), "code"); }

// Whether the task failed; awaited inside a coroutine of our own so the failure is caught here.
bool failsWith(QCoro::Task<void> task, const char* message)
{
    // The lambda captures nothing and takes the task as a parameter, so the task lives in the
    // coroutine's own frame for as long as it is awaited.
    auto outcome = [](QCoro::Task<void> t) -> QCoro::Task<QString> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
        // Success is reported as an empty text, which can't equal the non-empty messages the tests
        // pass in.
        co_return QString();
    };
    // The whole message has to match, so a task that fails for another reason counts as a mismatch
    // too.
    return QCoro::waitFor(outcome(std::move(task))) == QString::fromUtf8(message);
}

// Passing {} as the PIN means no PIN at all, which differs from an empty one. The default device
// id is the same on each call, so a test with several terminals has to give different ids unless
// it wants them to be one device.
QString hello(const std::optional<QString>& pin, const QString& deviceId = QStringLiteral("dev-1"),
              const std::optional<QString>& name = QStringLiteral("Ana"))
{
    return LocalNetProtocol::encodeHelloClient(pin, name, deviceId);
}

// Holds what one test needs and builds the host late, in make() or on the first startHost(), so a
// test can change the fakes, the preferences or the configuration beforehand.
class LocalNetServiceTest : public ::testing::Test {
protected:
    LocalNetServiceTest()
    {
        // Port 0 lets the system choose a free port. The bind has to come before config(), which
        // reads the chosen number as the target of the announcements.
        sink.bind(QHostAddress::LocalHost, 0);
        deps.preferences = &prefs;
        // The fixture keeps its own shared pointer to the same fake, so settings such as failRead
        // or failAcquire made later in a test still reach the host.
        deps.pinStore = pins;
        deps.keepAwake = keepAwake;
        deps.notifier = notifier;
        deps.connectionRecorder = recorder;
    }

    // The real-time delays are short enough to wait for, yet far enough apart to tell from one
    // another: a refused socket closes after 50 ms, a silent one after 500 ms, and wrong PINs are
    // spaced by 150 ms doubling up to 600 ms.
    LocalNetServiceConfig config()
    {
        LocalNetServiceConfig c;
        c.listenAddress = QHostAddress::LocalHost;
        // A restored host also takes a free port from the system, so tests don't collide on a
        // fixed number.
        c.restartPort = 0;
        c.announcement.address = QHostAddress::LocalHost;
        c.announcement.port = sink.localPort();
        c.announcement.interval = 60ms;
        c.refusalCloseDelay = 50ms;
        c.helloTimeout = 500ms;
        c.wrongPinDelay = 150ms;
        c.wrongPinMaxDelay = 600ms;
        c.maxIncomingMessageBytes = 64 * 1024;
        return c;
    }

    // Replaces the current host, if there is one, so a reference returned by an earlier call is
    // dead afterwards. Without an argument the fixture's short delays apply.
    LocalNetService& make(std::optional<LocalNetServiceConfig> c = std::nullopt)
    {
        host = std::make_unique<LocalNetService>(deps, c.value_or(config()));
        // Stands in for sending the first data to a newly admitted terminal and records the client
        // id, so a test can check who was served.
        host->setInitialPayloadSender([this](QString id) -> QCoro::Task<void> {
            payloadsSent.append(id);
            co_return;
        });
        return *host;
    }

    // Reuses a host the test has already made, which keeps its message handler and special delays.
    // The defaults give a host without a PIN and without platform services.
    quint16 startHost(const QString& pin = {}, bool skipPlatform = true)
    {
        if (!host)
            make();
        host->configurePin(pin);
        // Port 0 asks the system for a free one, so the real number is known only after the start
        // and is returned from the host.
        QCoro::waitFor(host->start(0, skipPlatform));
        return host->port();
    }

    // A connected terminal that has received the host's hello.
    std::unique_ptr<Terminal> terminal()
    {
        auto t = std::make_unique<Terminal>(host->port());
        EXPECT_TRUE(t->waitConnected());
        // Waiting for the greeting here fixes the numbering: whatever the host sends next to this
        // terminal is frames[1].
        EXPECT_TRUE(t->waitFrames(1));
        return t;
    }

    // Clients are listed in connection order once their hello passed, so the last one is the
    // newest listed terminal. It is a null text when nobody is listed, and a test has to wait for
    // the answer to the hello before calling it.
    QString lastClientId() const { return host->getClients().isEmpty() ? QString() : host->getClients().last().id; }

    // A terminal the operator approved: frames are the host's hello, pending_approval and the ack.
    std::unique_ptr<Terminal> approvedTerminal(const QString& deviceId)
    {
        // The hello carries no PIN, so this works only with a host started without one. On return
        // the terminal has three frames and the next one is frames[3].
        auto t = terminal();
        t->send(hello({}, deviceId));
        EXPECT_TRUE(t->waitFrames(2));
        QCoro::waitFor(host->approveClient(lastClientId()));
        EXPECT_TRUE(t->waitFrames(3));
        return t;
    }
    // Matches a part of the line because log lines start with a time. The host keeps just the
    // newest fifty lines, so this suits events that happened recently.
    bool logged(const QString& text) const
    {
        for (const QString& line : host->logs())
            if (line.contains(text))
                return true;
        return false;
    }

    // Comes before prefs because the preference database is created inside this directory, and
    // members are built in declaration order.
    mesavo::test::TempDataDir dir;
    // Pins the interface language, so that looked-up texts do not depend on the machine running
    // the tests.
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR")};
    // Time stands still at 09:05:07 until a test advances it. Log times and the age of an approval
    // follow it, whereas waits for frames and closes take real time.
    ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 2, 9, 5, 7)};
    PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
    QUdpSocket sink;
    std::shared_ptr<FakePinStore> pins = std::make_shared<FakePinStore>();
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    LocalNetServiceDeps deps;
    // Declared after the preferences and the dependencies, so it is destroyed before them and the
    // plain pointer to prefs stays valid for the host's whole life.
    std::unique_ptr<LocalNetService> host;
    QStringList payloadsSent;
};

// ---------------------------------------------------------------- lifecycle

TEST_F(LocalNetServiceTest, StartsStopsAndStartsAgain)
{
    // The blanks around the PIN are there to be trimmed, and false turns the platform services on
    // so that keep-awake can be checked.
    startHost(QStringLiteral(" 4321 "), false);
    ASSERT_EQ(host->status(), GarcomHostStatus::running);
    EXPECT_TRUE(host->isListening());
    EXPECT_NE(host->port(), 0);
    EXPECT_TRUE(keepAwake->held());
    EXPECT_TRUE(host->announcerRunning());
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), true);
    EXPECT_EQ(pins->stored, QStringLiteral("4321")); // trimmed, and in the protected store only
    // Looks through the key names, so a PIN saved under some other name containing "pin" would be
    // found as well.
    for (const QString& key : prefs.keys())
        EXPECT_FALSE(key.contains(QStringLiteral("pin"))) << key.toStdString();
    EXPECT_TRUE(logged(QStringLiteral("=== SERVIDOR RODANDO ===")));

    QCoro::waitFor(host->stop());
    EXPECT_EQ(host->status(), GarcomHostStatus::stopped);
    EXPECT_FALSE(host->isListening());
    EXPECT_FALSE(keepAwake->held());
    EXPECT_FALSE(host->announcerRunning());
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), false);
    EXPECT_EQ(pins->stored, QStringLiteral("4321")); // a stop leaves the saved PIN

    // Starting the same object again shows that a stop releases what a new start needs, and the
    // terminal proves that the second run really serves sockets.
    QCoro::waitFor(host->start(0, true));
    EXPECT_EQ(host->status(), GarcomHostStatus::running);
    auto t = terminal();
    // Compares the raw text, so a change in the order of the fields also fails the test.
    EXPECT_EQ(t->frames.first().toStdString(), R"({"type":"hello","role":"host","version":1})");
}

// The second start asks for port 0, which would give a new number if the host bound again, so an
// unchanged port shows that the running server was kept.
TEST_F(LocalNetServiceTest, SecondStartOnlyLogs)
{
    const quint16 port = startHost();
    QCoro::waitFor(host->start(0, true));
    EXPECT_EQ(host->port(), port);
    EXPECT_TRUE(logged(QStringLiteral("Servidor local ja esta ativo na porta %1.").arg(port)));
}

// The stop has to remember that the start skipped the platform: it must not log a release of
// something that was not taken. Compare the stop without any start further down, which does log
// the release.
TEST_F(LocalNetServiceTest, SkippedPlatformServicesAreNeitherTakenNorReleased)
{
    startHost({}, true);
    EXPECT_EQ(keepAwake->acquires, 0);
    EXPECT_TRUE(notifier->shown.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Passo 1: Foreground service ignorado para ambiente controlado")));
    EXPECT_TRUE(logged(QStringLiteral("Passo 4: WakeLock ignorado para ambiente controlado")));
    QCoro::waitFor(host->stop());
    EXPECT_FALSE(logged(QStringLiteral("WakeLock desativado")));
}

// A start that fails half-way leaves nothing behind and saves nothing.
struct FailedStartCase {
    const char* name;
    // Makes the listen step fail because another server holds the port.
    bool portTaken;
    // Makes the keep-awake step fail instead, with a port that is free.
    bool keepAwakeFails;
};

// Adds a parameter to the common fixture, so each case runs as a separate test with its own host,
// fakes and data directory.
class FailedStartTest : public LocalNetServiceTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, ReleasesWhatItTook)
{
    // Written in advance so that the check for false below holds when the failed start leaves the
    // key untouched; only a start that wrongly saved true would change it.
    prefs.setBool(QString::fromLatin1(kServerRunningKey), false);
    // Keeps its port bound until the end of the test, in both cases, though only the port_taken
    // case tries to use it.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    keepAwake->failAcquire = GetParam().keepAwakeFails;
    make();
    host->configurePin(QStringLiteral("1111"));
    // Finds a port number that is free by binding to one and letting it go. Port 0 would not do
    // here, because the test needs to know the number to check afterwards that it was released.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 free = probe.serverPort();
    probe.close();
    const quint16 port = GetParam().portTaken ? blocker.serverPort() : free;

    QCoro::waitFor(host->start(port, false));

    EXPECT_EQ(host->status(), GarcomHostStatus::error);
    ASSERT_TRUE(host->lastError());
    EXPECT_TRUE(logged(QStringLiteral("ERRO ao iniciar: ")));
    EXPECT_FALSE(host->isListening());
    EXPECT_FALSE(host->announcerRunning());
    EXPECT_FALSE(keepAwake->held());
    EXPECT_FALSE(host->hostForegroundClaimed());
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), false);
    // The PIN had been configured, yet nothing was written: saving it belongs to a start that
    // succeeded.
    EXPECT_EQ(pins->writes, 0);
    // Binding the port again proves the host let it go. In the port_taken case this can't be
    // tried, because the blocker still holds that port.
    if (!GetParam().portTaken) {
        QTcpServer again;
        EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "port still bound";
    }
    // The attempt does not poison the next one.
    keepAwake->failAcquire = false;
    QCoro::waitFor(host->start(0, false));
    EXPECT_EQ(host->status(), GarcomHostStatus::running);
    // A successful start also clears the error text left by the failed one.
    EXPECT_FALSE(host->lastError());
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedStartTest,
                         ::testing::Values(FailedStartCase{"port_taken", true, false},
                                           FailedStartCase{"keep_awake_refused", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop runs its full course even with nothing started: it logs the release of the platform
// services and saves that the host is not running.
TEST_F(LocalNetServiceTest, StopWithoutStartReleasesPlatformServices)
{
    make();
    QCoro::waitFor(host->stop());
    EXPECT_EQ(host->status(), GarcomHostStatus::stopped);
    EXPECT_TRUE(logged(QStringLiteral("Servidor parado")));
    EXPECT_TRUE(logged(QStringLiteral("WakeLock desativado")));
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), false);
}

TEST_F(LocalNetServiceTest, RestoreWithoutRestartOnlyLoadsTrustedDevices)
{
    prefs.setBool(QString::fromLatin1(kServerRunningKey), true);
    pins->stored = QStringLiteral("9999");
    // Approved at the manual clock's current time, so the record is still within its period when
    // it is loaded.
    TrustedDevice d{"dev-9", "Bia", Clock::now(), "10.0.0.9", "garcom"};
    prefs.setString(QString::fromLatin1(kTrustedDevicesKey), QString::fromStdString(Json::array({d.toJson()}).dump()));
    make();
    QCoro::waitFor(host->restoreState(false));
    EXPECT_EQ(host->status(), GarcomHostStatus::stopped);
    // The saved flag still says running although this host is stopped, so a later restore could
    // restart it.
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), true);
    ASSERT_EQ(host->trustedDevices().size(), 1);
    EXPECT_EQ(host->trustedDevices().first().deviceId, QStringLiteral("dev-9"));
    // The PIN was not read into memory: any PIN passes.
    startHost();
    auto t = terminal();
    t->send(hello(QStringLiteral("0000"), QStringLiteral("new")));
    ASSERT_TRUE(t->waitFrames(2));
    EXPECT_EQ(typeOf(t->last()), QStringLiteral("pending_approval"));
}

// With no argument the restore also restarts the host, and the refusal of a different PIN at the
// end shows that the stored one is in force.
TEST_F(LocalNetServiceTest, RestoreRestartsASavedHostWithItsPin)
{
    prefs.setBool(QString::fromLatin1(kServerRunningKey), true);
    pins->stored = QStringLiteral("2468");
    make();
    QCoro::waitFor(host->restoreState());
    ASSERT_EQ(host->status(), GarcomHostStatus::running);
    // The log mentions that there is a PIN but masks it, and the port is the fixture's restartPort
    // of 0.
    EXPECT_TRUE(logged(QStringLiteral("RestoreState: port=0, pin=***")));
    auto t = terminal();
    t->send(hello(QStringLiteral("1357")));
    ASSERT_TRUE(t->waitFrames(2));
    EXPECT_EQ(codeOf(t->last()), QStringLiteral("invalid_pin"));
}

// ---------------------------------------------------------------- transport

TEST_F(LocalNetServiceTest, PlainHttpGets400)
{
    startHost();
    QTcpSocket http;
    http.connectToHost(QHostAddress::LocalHost, host->port());
    ASSERT_TRUE(http.waitForConnected(3000));
    http.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // The answer may arrive in pieces, so they are collected until the last word of the body is
    // there or the host has closed the connection.
    QTest::qWaitFor([&] {
        answer += http.readAll();
        return http.state() == QAbstractSocket::UnconnectedState || answer.endsWith("connection");
    }, 3000);
    // Bytes that came together with the close may still be unread when the wait ends.
    answer += http.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("\r\n\r\nExpected WebSocket connection")) << answer.toStdString();
    EXPECT_TRUE(host->getClients().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("✗ Não é requisição WebSocket")));
}

TEST_F(LocalNetServiceTest, ClientIdsComeFromACounter)
{
    startHost();
    auto a = terminal();
    auto b = terminal();
    // The second terminal says hello first on purpose. The ids and the order of the list still
    // follow the connections, so terminal a is "1" and comes first.
    b->send(hello({}, QStringLiteral("dev-b")));
    ASSERT_TRUE(b->waitFrames(2));
    a->send(hello({}, QStringLiteral("dev-a")));
    ASSERT_TRUE(a->waitFrames(2)); // listed once its hello passed, in connection order
    const auto clients = host->getClients();
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0].id, QStringLiteral("1"));
    EXPECT_EQ(clients[1].id, QStringLiteral("2"));
    EXPECT_EQ(clients[0].state, GarcomConnectionState::pending);
    EXPECT_EQ(clients[0].address, QStringLiteral("127.0.0.1"));
}

struct BadFrameCase {
    const char* name;
    QString frame;
    // Sends the frame as a binary message instead of text.
    bool binary;
    // A part of the line expected in the host's log, which is the sole trace such a frame leaves.
    const char* logLine;
};

class BadFrameTest : public LocalNetServiceTest, public ::testing::WithParamInterface<BadFrameCase> {};

// The ping sent afterwards proves two things at once: the socket still works, and the bad frame
// got no reply, since a reply would have taken the place of the UNAUTHORIZED answer in frames[1].
TEST_P(BadFrameTest, IsLoggedAndNotAnswered)
{
    startHost();
    auto t = terminal();
    if (GetParam().binary)
        t->socket.sendBinaryMessage(GetParam().frame.toUtf8());
    else
        t->send(GetParam().frame);
    // No answer is coming to wait for, so the log line tells when the host has dealt with the
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(QString::fromUtf8(GetParam().logLine)); }, 3000));
    // Still open and still answering.
    t->send(QStringLiteral(R"({"type":"ping"})"));
    ASSERT_TRUE(t->waitFrames(2));
    EXPECT_EQ(codeOf(t->frames[1]), QStringLiteral("UNAUTHORIZED"));
    EXPECT_FALSE(t->closed);
}

// The binary case carries a ping that would be valid as text, so it is refused for its kind and
// not its content. A frame without a type is treated as an unknown type and logged as "null".
INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrameTest,
    ::testing::Values(BadFrameCase{"array", "[1,2]", false, "✗ JSON inválido"},
                      BadFrameCase{"bare_string", R"("hello")", false, "✗ JSON inválido"},
                      BadFrameCase{"broken_json", R"({"type":)", false, "✗ JSON inválido"},
                      BadFrameCase{"binary", R"({"type":"ping"})", true, "✗ JSON inválido"},
                      BadFrameCase{"unknown_type", R"({"type":"dance"})", false, "? Tipo: dance"},
                      BadFrameCase{"missing_type", R"({"orderId":"o1"})", false, "? Tipo: null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetServiceTest, OversizedFrameClosesTheConnection)
{
    startHost();
    auto t = terminal();
    // 100 * 1024 is 102400 bytes, above the fixture's limit of 64 * 1024, which is 65536.
    t->send(QString(100 * 1024, u'x'));
    ASSERT_TRUE(t->waitClosed());
    EXPECT_EQ(t->closeCode, int(QWebSocketProtocol::CloseCodeTooMuchData));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->getClients().isEmpty(); }, 3000));
}

// The silent terminal connects first and is client 1, the waiting one is client 2. After the
// timeout only "2" is left, which shows that a passed hello ends the time limit even though the
// operator has not decided yet.
TEST_F(LocalNetServiceTest, SilentSocketIsTimedOutButOneAwaitingApprovalIsNot)
{
    startHost();
    auto silent = terminal();
    auto waiting = terminal();
    waiting->send(hello({}));
    ASSERT_TRUE(waiting->waitFrames(2));
    ASSERT_TRUE(silent->waitClosed(3000));
    QTest::qWait(300); // well past the hello timeout counted from the connection
    EXPECT_FALSE(waiting->closed);
    ASSERT_EQ(host->getClients().size(), 1);
    EXPECT_EQ(host->getClients().first().id, QStringLiteral("2"));
}

TEST_F(LocalNetServiceTest, AnnouncesItsPortOnTheConfiguredTarget)
{
    // Started before the host, so the time measured can only be longer than the true interval. A
    // lower bound of 50 for an interval of 60 ms leaves room for timer inaccuracy but still
    // catches an announcement sent at once.
    QElapsedTimer since;
    since.start();
    const quint16 port = startHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.hasPendingDatagrams(); }, 3000));
    EXPECT_GE(since.elapsed(), 50); // the first one an interval after the start
    QByteArray datagram(int(sink.pendingDatagramSize()), '\0');
    sink.readDatagram(datagram.data(), datagram.size());
    EXPECT_EQ(datagram, QByteArray("MESAVO_HOST:") + QByteArray::number(port));

    // Announcements already queued in the socket are thrown away first. The 200 ms that follow
    // would fit three more intervals of 60 ms, so an empty socket means the announcer has stopped.
    QCoro::waitFor(host->stop());
    while (sink.hasPendingDatagrams())
        sink.readDatagram(nullptr, 0);
    QTest::qWait(200);
    EXPECT_FALSE(sink.hasPendingDatagrams());
}

// ---------------------------------------------------------------- handshake

struct HelloCase {
    const char* name;
    // An empty text starts a host that asks for no PIN.
    QString hostPin;
    QString frame;
    const char* expectedType;
    const char* expectedCode; // error frames only
    // Whether the host closes the socket after its answer, which it does for refusals but not for
    // a terminal that waits for approval.
    bool closes;
};

class HelloTest : public LocalNetServiceTest, public ::testing::WithParamInterface<HelloCase> {};

TEST_P(HelloTest, DecidesAndAnswers)
{
    startHost(GetParam().hostPin);
    auto t = terminal();
    t->send(GetParam().frame);
    ASSERT_TRUE(t->waitFrames(2));
    EXPECT_EQ(typeOf(t->frames[1]), QString::fromLatin1(GetParam().expectedType));
    EXPECT_EQ(codeOf(t->frames[1]), QString::fromLatin1(GetParam().expectedCode));
    if (GetParam().closes) {
        ASSERT_TRUE(t->waitClosed());
        EXPECT_EQ(host->getClients().size(), 0);
    } else {
        // More than twice the 50 ms refusal delay, so a socket that was going to be closed would
        // be gone by now.
        QTest::qWait(120);
        EXPECT_FALSE(t->closed);
        EXPECT_EQ(host->getClients().first().state, GarcomConnectionState::pending);
    }
}

// The host trims its own PIN but not the one sent, so "1234 " is refused, while a JSON number 1234
// matches by its text. Without a host PIN any value passes. In role_before_pin both the role and
// the PIN are wrong, and the code UNSUPPORTED_ROLE shows that the role is checked first.
INSTANTIATE_TEST_SUITE_P(
    Hellos, HelloTest,
    ::testing::Values(
        HelloCase{"right_pin", "1234", hello(QStringLiteral("1234")), "pending_approval", "", false},
        HelloCase{"wrong_pin", "1234", hello(QStringLiteral("4321")), "error", "invalid_pin", true},
        HelloCase{"missing_pin", "1234", hello(std::nullopt), "error", "invalid_pin", true},
        HelloCase{"pin_with_blank", "1234", hello(QStringLiteral("1234 ")), "error", "invalid_pin", true},
        HelloCase{"longer_pin", "1234", hello(QStringLiteral("12345")), "error", "invalid_pin", true},
        HelloCase{"no_host_pin", "", hello(QStringLiteral("whatever")), "pending_approval", "", false},
        HelloCase{"no_host_pin_empty", "", hello(QStringLiteral("")), "pending_approval", "", false},
        HelloCase{"role_padded", "1", R"({"type":"hello","role":" garcom ","pin":"1"})", "pending_approval", "", false},
        HelloCase{"role_absent", "1", R"({"type":"hello","pin":"1"})", "pending_approval", "", false},
        HelloCase{"role_before_pin", "1", R"({"type":"hello","role":"kds","pin":"2"})", "error", "UNSUPPORTED_ROLE", true},
        HelloCase{"pin_as_number", "1234", R"({"type":"hello","pin":1234})", "pending_approval", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three messages go out back to back. After the first is refused, neither the ping nor the hello
// with the right PIN gets an answer, so the terminal ends with two frames: the greeting and
// invalid_pin.
TEST_F(LocalNetServiceTest, RefusedSocketIsIgnoredUntilItCloses)
{
    startHost(QStringLiteral("1234"));
    auto t = terminal();
    t->send(hello(QStringLiteral("0000")));
    t->send(QStringLiteral(R"({"type":"ping"})"));
    t->send(hello(QStringLiteral("1234")));
    ASSERT_TRUE(t->waitClosed());
    ASSERT_EQ(t->frames.size(), 2);
    EXPECT_EQ(codeOf(t->frames[1]), QStringLiteral("invalid_pin"));
}

// An UNAUTHORIZED answer does not end the connection here, since the second command is still
// answered after the first. A terminal that has not said hello can therefore still do so.
TEST_F(LocalNetServiceTest, PingBeforeApprovalIsUnauthorized)
{
    startHost();
    auto t = terminal();
    t->send(QStringLiteral(R"({"type":"ping"})"));
    t->send(QStringLiteral(R"({"type":"get_menu"})"));
    ASSERT_TRUE(t->waitFrames(3));
    EXPECT_EQ(t->frames[1].toStdString(), R"({"type":"error","code":"UNAUTHORIZED","message":"Cliente não autorizado"})");
    EXPECT_EQ(codeOf(t->frames[2]), QStringLiteral("UNAUTHORIZED"));
}

TEST_F(LocalNetServiceTest, ApprovalAdmitsTrustsAndHandsOverMessages)
{
    QList<QString> handled;
    // The handler is installed before the start, and startHost() then reuses this host instead of
    // making a new one. Recording id and type together shows who sent what.
    make().setMessageHandler([&](QString id, Json message) -> QCoro::Task<void> {
        handled.append(id + u':' + json::textFormOr(message, "type"));
        co_return;
    });
    startHost(QStringLiteral("1234"));
    auto t = terminal();
    t->send(hello(QStringLiteral("1234"), QStringLiteral("dev-7"), QStringLiteral("Caio")));
    ASSERT_TRUE(t->waitFrames(2));
    const QString id = lastClientId();
    QCoro::waitFor(host->approveClient(id));
    ASSERT_TRUE(t->waitFrames(3));
    EXPECT_EQ(t->frames[2].toStdString(), R"({"type":"ack","message":"conectado"})");
    EXPECT_EQ(payloadsSent, QStringList{id});
    // The recorder receives the device id from the hello, not the client id of the socket.
    EXPECT_EQ(recorder->recorded, (QList<std::optional<QString>>{QStringLiteral("dev-7")}));
    ASSERT_EQ(host->trustedDevices().size(), 1);
    EXPECT_EQ(host->trustedDevices().first().name, QStringLiteral("Caio"));
    EXPECT_EQ(host->trustedDevices().first().ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(host->getClientNameByDeviceId(QStringLiteral("dev-7")), QStringLiteral("Caio"));

    t->send(QStringLiteral(R"({"type":"ping"})"));
    t->send(QStringLiteral(R"({"type":"get_menu"})"));
    ASSERT_TRUE(t->waitFrames(4));
    EXPECT_EQ(t->frames[3].toStdString(), R"({"type":"pong"})");
    // The handler may run after the pong has arrived, so the test waits for it separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handled.isEmpty(); }, 3000));
    // The list holds get_menu alone: the ping was answered by the host itself and did not reach
    // the handler.
    EXPECT_EQ(handled, QStringList{id + QStringLiteral(":get_menu")});
}

TEST_F(LocalNetServiceTest, ApprovalWithoutDeviceIdAddsNoTrustedDevice)
{
    startHost();
    auto t = terminal();
    // An empty device id counts as none. The terminal can be approved for this connection, but
    // there is nothing to recognise it by next time, and the recorder gets an empty optional.
    t->send(QStringLiteral(R"({"type":"hello","role":"garcom","pin":null,"name":null,"deviceId":""})"));
    ASSERT_TRUE(t->waitFrames(2));
    QCoro::waitFor(host->approveClient(lastClientId()));
    ASSERT_TRUE(t->waitFrames(3));
    EXPECT_TRUE(host->trustedDevices().isEmpty());
    EXPECT_EQ(recorder->recorded, (QList<std::optional<QString>>{std::nullopt}));
}

TEST_F(LocalNetServiceTest, UnknownClientCannotBeApprovedOrRejected)
{
    startHost();
    // Approval is a coroutine, so its failure appears when it is awaited; rejection is a plain
    // call and throws straight away.
    EXPECT_TRUE(failsWith(host->approveClient(QStringLiteral("77")), "Cliente não encontrado"));
    EXPECT_THROW(host->rejectClient(QStringLiteral("77")), std::runtime_error);
}

TEST_F(LocalNetServiceTest, RejectionSendsErrorThenClosesWith1000)
{
    startHost();
    auto t = terminal();
    t->send(hello({}));
    ASSERT_TRUE(t->waitFrames(2));
    const QString id = lastClientId();
    host->rejectClient(id);
    host->rejectClient(id); // twice within the delay: two errors, one close
    ASSERT_TRUE(t->waitClosed());
    // The greeting, pending_approval and one rejection error for each of the two calls.
    ASSERT_EQ(t->frames.size(), 4);
    EXPECT_EQ(t->frames[2].toStdString(), R"({"type":"error","code":"rejected","message":"Conexão rejeitada pelo Host"})");
    EXPECT_EQ(t->closeCode, 1000);
    EXPECT_EQ(t->closeReason, QStringLiteral("Rejected by host"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->getClients().isEmpty(); }, 3000));
    // Rejecting a waiting terminal adds no trust, so its next connection would have to be decided
    // again.
    EXPECT_TRUE(host->trustedDevices().isEmpty());
}

TEST_F(LocalNetServiceTest, TrustedDeviceIsAdmittedUntilItsApprovalAges)
{
    startHost();
    {
        // The inner block destroys the first terminal before the clock moves, so the second
        // connection comes from a device known only through the trust list.
        auto first = terminal();
        first->send(hello({}, QStringLiteral("dev-3")));
        ASSERT_TRUE(first->waitFrames(2));
        QCoro::waitFor(host->approveClient(lastClientId()));
    }
    clock.clock().advance(11h); // 12-hour period by default
    auto second = terminal();
    second->send(hello({}, QStringLiteral("dev-3")));
    ASSERT_TRUE(second->waitFrames(2));
    EXPECT_EQ(second->frames[1].toStdString(), R"({"type":"ack","message":"conectado"})");
    EXPECT_TRUE(logged(QStringLiteral("✅ Dispositivo confiável reconhecido - aprovando automaticamente")));

    // Automatic admissions do not renew the approval: an hour later the operator is asked again.
    clock.clock().advance(1h);
    // 11 h and 1 h make exactly 12 h since the operator's approval, so the limit itself already
    // counts as expired. Had the automatic admission renewed it, the age would be 1 h and the
    // answer an ack.
    auto third = terminal();
    third->send(hello({}, QStringLiteral("dev-3")));
    ASSERT_TRUE(third->waitFrames(2));
    EXPECT_EQ(typeOf(third->frames[1]), QStringLiteral("pending_approval"));
    EXPECT_TRUE(logged(QStringLiteral("⚠️ Dispositivo conhecido mas período expirado")));
}

TEST_F(LocalNetServiceTest, ExpiredSessionIsRefusedAndClosedWith4003)
{
    startHost();
    auto t = terminal();
    t->send(hello({}));
    ASSERT_TRUE(t->waitFrames(2));
    QCoro::waitFor(host->approveClient(lastClientId()));
    ASSERT_TRUE(t->waitFrames(3));
    // The socket stays open while the clock moves; it is the next frame that makes the host look
    // at the age of the approval, so even a ping is enough to end the session.
    clock.clock().advance(12h);
    t->send(QStringLiteral(R"({"type":"ping"})"));
    ASSERT_TRUE(t->waitClosed());
    EXPECT_EQ(codeOf(t->frames.last()), QStringLiteral("AUTHORIZATION_EXPIRED"));
    // Codes from 4000 to 4999 are reserved for applications in WebSocket, so a terminal can tell
    // an expired session from the normal close 1000 of a rejection.
    EXPECT_EQ(t->closeCode, 4003);
    EXPECT_EQ(t->closeReason, QStringLiteral("Session authorization expired"));
}

TEST_F(LocalNetServiceTest, BurstOfWrongPinsIsSlowedButARightPinStillGetsIn)
{
    startHost(QStringLiteral("1234"));
    // The sockets are opened before the timer starts, so the time spent connecting is not counted
    // as delay.
    std::vector<std::unique_ptr<Terminal>> guessers;
    for (int i = 0; i < 4; ++i)
        guessers.push_back(terminal());
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 4; ++i)
        guessers[i]->send(hello(QStringLiteral("000%1").arg(i)));
    for (auto& g : guessers)
        ASSERT_TRUE(g->waitFrames(2, mesavo::test::scaled(5000)));
    // Answered one after another: at once, then spaced by 150, 300 and 600 ms.
    EXPECT_GE(elapsed.elapsed(), 150 + 300 + 600 - 50);
    for (auto& g : guessers)
        EXPECT_EQ(codeOf(g->frames[1]), QStringLiteral("invalid_pin"));

    // Comes from the same address as the wrong guesses, so it may be held back too. The wait of 5
    // s is far above the 600 ms ceiling on the spacing; what matters is that it is admitted to the
    // approval step in the end.
    auto rightful = terminal();
    rightful->send(hello(QStringLiteral("1234")));
    ASSERT_TRUE(rightful->waitFrames(2, 5000));
    EXPECT_EQ(typeOf(rightful->frames[1]), QStringLiteral("pending_approval"));
}

// Revoking trust, clearing it and disconnecting all cut the phone off through the same rejection.
struct CutOffCase {
    const char* name;
    // A plain function pointer, which the lambdas in the cases can convert to because they capture
    // nothing. The client id is there for the disconnect case; the other two act on the device or
    // on the whole list.
    void (*cut)(LocalNetService& host, const QString& clientId);
    // Revoking and clearing remove the device from the trust list, disconnecting leaves it there.
    // The last part of the test depends on this.
    bool trustKept;
};

class CutOffTest : public LocalNetServiceTest, public ::testing::WithParamInterface<CutOffCase> {};

TEST_P(CutOffTest, RejectsAtOnceRefusesWhatFollowsAndClosesAfterTheDelay)
{
    LocalNetServiceConfig c = config();
    // The fixture's 50 ms would close the socket before the test could send anything more, so this
    // case needs the longer gap between the error and the close.
    c.refusalCloseDelay = 1000ms; // the product's delay
    QStringList handled;
    make(c).setMessageHandler([&](QString, Json message) -> QCoro::Task<void> {
        handled.append(json::textFormOr(message, "type"));
        co_return;
    });
    startHost();
    auto t = approvedTerminal(QStringLiteral("dev-7"));
    const QString id = lastClientId();
    QElapsedTimer elapsed;
    elapsed.start();
    GetParam().cut(*host, id);
    // The limit of 800 ms is below the delay of 1000 ms, so the error must arrive ahead of the
    // close and not together with it.
    ASSERT_TRUE(t->waitFrames(4, 800));
    EXPECT_EQ(t->frames[3].toStdString(), R"({"type":"error","code":"rejected","message":"Conexão rejeitada pelo Host"})");
    EXPECT_FALSE(t->closed);
    // The device is no longer reachable through its id from the moment of the cut, although the
    // socket is still open.
    EXPECT_EQ(host->clientIdForDevice(QStringLiteral("dev-7")), std::nullopt);

    // Before the close: a command is refused, and a hello cannot bring the socket back in.
    t->send(QStringLiteral(R"({"type":"get_menu"})"));
    // With trust kept, as in the disconnect case, this hello would be admitted on a new socket.
    // Here it must fail, because the rejection holds for the rest of this socket's life.
    t->send(hello({}, QStringLiteral("dev-7")));
    ASSERT_TRUE(t->waitFrames(6));
    EXPECT_EQ(t->frames[4].toStdString(), R"({"type":"error","code":"UNAUTHORIZED","message":"Cliente não autorizado"})");
    EXPECT_EQ(codeOf(t->frames[5]), QStringLiteral("UNAUTHORIZED"));
    ASSERT_TRUE(t->waitClosed());
    EXPECT_GE(elapsed.elapsed(), 950);
    EXPECT_EQ(t->closeCode, 1000);
    EXPECT_EQ(t->closeReason, QStringLiteral("Rejected by host"));
    // Covers the get_menu sent after the cut: being refused also means that the message is not
    // passed on.
    EXPECT_TRUE(handled.isEmpty()) << handled.join(u',').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->getClients().isEmpty(); }, 3000));

    // Disconnecting leaves the trust list: the phone's next connection is admitted at once.
    EXPECT_EQ(host->trustedDevices().size(), GetParam().trustKept ? 1 : 0);
    auto again = terminal();
    again->send(hello({}, QStringLiteral("dev-7")));
    ASSERT_TRUE(again->waitFrames(2));
    EXPECT_EQ(typeOf(again->frames[1]), GetParam().trustKept ? QStringLiteral("ack") : QStringLiteral("pending_approval"));
}

// The first two ways name no client and reach the socket through the device that the terminal was
// approved for.
INSTANTIATE_TEST_SUITE_P(
    Ways, CutOffTest,
    ::testing::Values(
        CutOffCase{"revoke", [](LocalNetService& h, const QString&) { h.removeTrustedDevice(QStringLiteral("dev-7")); }, false},
        CutOffCase{"clear_all", [](LocalNetService& h, const QString&) { h.clearAllTrustedDevices(); }, false},
        CutOffCase{"disconnect", [](LocalNetService& h, const QString& id) { h.rejectClient(id); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetServiceTest, RevokingOneDeviceLeavesTheOthersConnected)
{
    startHost();
    auto ana = approvedTerminal(QStringLiteral("dev-ana"));
    auto bia = approvedTerminal(QStringLiteral("dev-bia"));
    host->removeTrustedDevice(QStringLiteral("dev-ana"));
    ASSERT_TRUE(ana->waitClosed());
    // Twice the refusal delay, enough for a wrongly rejected second terminal to be closed as well.
    QTest::qWait(100);
    EXPECT_FALSE(bia->closed);
    // The greeting, pending_approval and the ack, so the other terminal did not even get an error
    // frame.
    EXPECT_EQ(bia->frames.size(), 3);
    EXPECT_TRUE(host->clientIdForDevice(QStringLiteral("dev-bia")).has_value());
}

// Ids are handed out when a socket connects, even if its hello never passes. That is why the
// terminal with the right PIN is client 3, although it is the only one listed.
TEST_F(LocalNetServiceTest, SocketWithoutAPassedHelloIsNeitherListedNorApproved)
{
    startHost(QStringLiteral("1234"));
    auto silent = terminal(); // client 1: never says hello
    auto wrong = terminal();  // client 2: a wrong PIN, still open for the refusal delay
    wrong->send(hello(QStringLiteral("0000")));
    ASSERT_TRUE(wrong->waitFrames(2));
    EXPECT_TRUE(host->getClients().isEmpty());
    for (const char* id : {"1", "2"})
        EXPECT_TRUE(failsWith(host->approveClient(QString::fromLatin1(id)), "Cliente não encontrado")) << id;
    // Time for an approval that slipped through to send its ack; the unchanged frame counts show
    // that none was sent.
    QTest::qWait(100);
    EXPECT_EQ(silent->frames.size(), 1);
    EXPECT_EQ(wrong->frames.size(), 2);
    EXPECT_TRUE(host->approvedClientIds().isEmpty());

    auto right = terminal();
    right->send(hello(QStringLiteral("1234")));
    ASSERT_TRUE(right->waitFrames(2, 5000));
    ASSERT_EQ(host->getClients().size(), 1);
    EXPECT_EQ(host->getClients().first().id, QStringLiteral("3"));
    QCoro::waitFor(host->approveClient(QStringLiteral("3")));
    EXPECT_EQ(host->approvedClientIds(), QStringList{QStringLiteral("3")});
}

// Fifty hellos from one address that are not admitted, whether for a wrong PIN or because the device waits
// for the operator, take as long as fifty wrong PINs.
struct GuessCase {
    const char* name;
    QString hostPin;
    QString pin;
    // Both kinds of answer must be slowed equally, so the same time limit applies whichever type
    // is expected.
    const char* expectedType;
};

class GuessTest : public LocalNetServiceTest, public ::testing::WithParamInterface<GuessCase> {};

TEST_P(GuessTest, FiftyHellosFromOneAddressAreSlowed)
{
    LocalNetServiceConfig c = config();
    c.wrongPinDelay = 10ms;
    // The steps are 10, 20 and then 40 ms, small enough to let fifty answers come out in about two
    // seconds.
    c.wrongPinMaxDelay = 40ms;
    c.helloTimeout = 60s; // opening fifty sockets takes longer than the fixture's short one
    make(c);
    startHost(GetParam().hostPin);
    std::vector<std::unique_ptr<Terminal>> guessers;
    for (int i = 0; i < 50; ++i)
        guessers.push_back(terminal());
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 50; ++i)
        guessers[i]->send(hello(GetParam().pin, QStringLiteral("guess-%1").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(guessers.begin(), guessers.end(), [](const auto& g) { return g->frames.size() >= 2; });
    }, 15000));
    // At once, then 10 and 20 ms apart, then 40 ms apart for the other 47.
    EXPECT_GE(elapsed.elapsed(), 10 + 20 + 40 * 47 - 100);
    for (const auto& g : guessers)
        EXPECT_EQ(typeOf(g->frames[1]), QString::fromLatin1(GetParam().expectedType));
}

INSTANTIATE_TEST_SUITE_P(Hellos, GuessTest,
                         ::testing::Values(GuessCase{"wrong_pin", QStringLiteral("1234"), QStringLiteral("0000"), "error"},
                                           GuessCase{"unapproved_device", QString(), QString(), "pending_approval"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetServiceTest, ApprovalClearsTheAddressRecord)
{
    LocalNetServiceConfig slow = config();
    // Steps this large make the difference plain: the third hello is answered either at once or
    // after two seconds. The hello timeout stays at 500 ms, so the second terminal also shows that
    // a hello being held back is not cut off as silence.
    slow.wrongPinDelay = 1000ms;
    slow.wrongPinMaxDelay = 4000ms;
    make(slow);
    startHost();
    auto a = terminal();
    a->send(hello({}, QStringLiteral("dev-a")));
    ASSERT_TRUE(a->waitFrames(2));
    auto b = terminal();
    b->send(hello({}, QStringLiteral("dev-b")));
    ASSERT_TRUE(b->waitFrames(2)); // a second behind the first
    // Approves the second terminal, the newest in the list. The third has a device id of its own,
    // so its quick answer shows that the record is cleared for the whole address.
    QCoro::waitFor(host->approveClient(lastClientId()));
    // Without the approval the next hello would wait two seconds.
    auto c = terminal();
    QElapsedTimer elapsed;
    elapsed.start();
    c->send(hello({}, QStringLiteral("dev-c")));
    ASSERT_TRUE(c->waitFrames(2));
    // Below the first step of 1000 ms, so not even the smallest delay was applied.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

// One socket, one device: the id of its first hello is its own for its life.
struct SecondHelloCase {
    const char* name;
    bool approvedFirst;
    // A null text stands for a hello that gives no device id.
    QString secondDeviceId;
    const char* expectedType;
    const char* expectedCode;
    // Whether the second hello costs the terminal its socket, including an approval it already
    // had.
    bool refused;
};

class SecondHelloTest : public LocalNetServiceTest, public ::testing::WithParamInterface<SecondHelloCase> {};

TEST_P(SecondHelloTest, OnTheSameSocket)
{
    QStringList handled;
    make().setMessageHandler([&](QString, Json message) -> QCoro::Task<void> {
        handled.append(json::textFormOr(message, "type"));
        co_return;
    });
    startHost();
    std::unique_ptr<Terminal> t;
    if (GetParam().approvedFirst) {
        t = approvedTerminal(QStringLiteral("dev-1"));
    } else {
        t = terminal();
        t->send(hello({}, QStringLiteral("dev-1")));
        ASSERT_TRUE(t->waitFrames(2));
    }
    const QString id = lastClientId();
    // The count is 3 after an approval and 2 while waiting, so frames[before] is the answer to the
    // second hello in both situations.
    const qsizetype before = t->frames.size();
    t->send(hello({}, GetParam().secondDeviceId));
    ASSERT_TRUE(t->waitFrames(int(before) + 1, 5000));
    EXPECT_EQ(typeOf(t->frames[before]), QString::fromLatin1(GetParam().expectedType));
    EXPECT_EQ(codeOf(t->frames[before]), QString::fromLatin1(GetParam().expectedCode));
    if (GetParam().refused) {
        EXPECT_EQ(t->frames[before].toStdString(), R"({"type":"error","code":"UNAUTHORIZED","message":"Cliente não autorizado"})");
        // Sent before the socket closes, to show that a terminal approved earlier loses its rights
        // with the refused hello and not just at the close.
        t->send(QStringLiteral(R"({"type":"get_menu"})"));
        ASSERT_TRUE(t->waitClosed());
        EXPECT_TRUE(handled.isEmpty());
        EXPECT_TRUE(host->approvedClientIds().isEmpty());
        EXPECT_EQ(host->clientIdForDevice(GetParam().secondDeviceId), std::nullopt);
    } else {
        // Longer than the 50 ms refusal delay, so an open socket at this point was not refused.
        QTest::qWait(120);
        EXPECT_FALSE(t->closed);
        EXPECT_EQ(host->deviceIdOfClient(id), QStringLiteral("dev-1"));
    }
}

// A different id or a missing one is refused whether the terminal was approved or still waiting.
// Repeating the same id is harmless and gets the answer for the current state again: ack when
// approved, pending_approval when waiting.
INSTANTIATE_TEST_SUITE_P(
    Hellos, SecondHelloTest,
    ::testing::Values(SecondHelloCase{"other_id_when_approved", true, QStringLiteral("dev-2"), "error", "UNAUTHORIZED", true},
                      SecondHelloCase{"no_id_when_approved", true, QString(), "error", "UNAUTHORIZED", true},
                      SecondHelloCase{"other_id_while_waiting", false, QStringLiteral("dev-2"), "error", "UNAUTHORIZED", true},
                      SecondHelloCase{"same_id_when_approved", true, QStringLiteral("dev-1"), "ack", "", false},
                      SecondHelloCase{"same_id_while_waiting", false, QStringLiteral("dev-1"), "pending_approval", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetServiceTest, AdmittingADeviceClosesItsOlderSockets)
{
    startHost();
    // The same phone twice (its link dropped and it came back before the host saw the old socket go).
    auto x = terminal();
    x->send(hello({}, QStringLiteral("dev-5")));
    ASSERT_TRUE(x->waitFrames(2));
    auto y = terminal();
    y->send(hello({}, QStringLiteral("dev-5")));
    ASSERT_TRUE(y->waitFrames(2));
    EXPECT_EQ(host->clientIdForDevice(QStringLiteral("dev-5")), std::nullopt); // waiting sockets are nobody's
    // Both sockets are listed at this point, and the newest is the last, so this is the id of y.
    const QString yId = lastClientId();
    QCoro::waitFor(host->approveClient(yId));
    // Approving y closes x, which had the same device id but was still waiting, so one device does
    // not keep two sockets.
    ASSERT_TRUE(x->waitClosed());
    EXPECT_FALSE(y->closed);
    EXPECT_EQ(host->clientIdForDevice(QStringLiteral("dev-5")), yId);

    // Never refused for the id another socket holds: a trusted phone is admitted at once, and the live
    // socket gets the device's acknowledgements.
    auto z = terminal();
    z->send(hello({}, QStringLiteral("dev-5")));
    ASSERT_TRUE(z->waitFrames(2));
    EXPECT_EQ(typeOf(z->frames[1]), QStringLiteral("ack"));
    ASSERT_TRUE(y->waitClosed());
    const QString zId = lastClientId();
    EXPECT_EQ(host->clientIdForDevice(QStringLiteral("dev-5")), zId);
    // The old socket leaves the list when its close is complete, which can be later than the
    // moment the terminal notices it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->getClients().size() == 1; }, 3000));
    EXPECT_EQ(host->getClients().first().id, zId);
}

// Every start reads the PIN from the protected store; one that cannot be read starts nothing and writes nothing.
TEST_F(LocalNetServiceTest, StartReadsTheStoredPinAndAnUnreadableStoreStartsNothing)
{
    make();
    host->configurePin(QStringLiteral("1111")); // a copy some screen took earlier
    // The blanks must be removed when the PIN is read, since the terminal below is accepted with
    // "2468". The start also saves the trimmed form, which the check near the end of the test
    // finds in the store.
    pins->stored = QStringLiteral(" 2468 ");
    QCoro::waitFor(host->startWithStoredPin(0, true));
    ASSERT_EQ(host->status(), GarcomHostStatus::running);
    auto stale = terminal();
    stale->send(hello(QStringLiteral("1111")));
    ASSERT_TRUE(stale->waitFrames(2));
    EXPECT_EQ(codeOf(stale->frames[1]), QStringLiteral("invalid_pin"));
    auto fresh = terminal();
    fresh->send(hello(QStringLiteral("2468")));
    ASSERT_TRUE(fresh->waitFrames(2, 5000));
    EXPECT_EQ(typeOf(fresh->frames[1]), QStringLiteral("pending_approval"));
    QCoro::waitFor(host->stop());

    pins->failRead = true;
    // The first start wrote to the store, so the count is taken here and compared afterwards,
    // instead of expecting zero.
    const int writes = pins->writes;
    QCoro::waitFor(host->startWithStoredPin(0, true));
    EXPECT_EQ(host->status(), GarcomHostStatus::error);
    EXPECT_EQ(host->lastError(), lookupInterfaceAppLocalizations()->lanHostPinUnreadable());
    EXPECT_FALSE(host->isListening());
    EXPECT_EQ(pins->writes, writes);
    EXPECT_EQ(pins->stored, QStringLiteral("2468"));
    // The value comes from the stop above; the failed start must not turn it into true.
    EXPECT_EQ(prefs.getBool(QString::fromLatin1(kServerRunningKey)), false);
}

TEST_F(LocalNetServiceTest, RestoreWithAnUnreadableStoreLeavesARunningHostAsItIs)
{
    pins->stored = QStringLiteral("1234");
    make();
    QCoro::waitFor(host->startWithStoredPin(0, true));
    const quint16 port = host->port();
    // As the start has already saved the PIN, the count must stay as it is now for the restore to
    // have written nothing.
    const int writes = pins->writes;
    pins->failRead = true;
    QCoro::waitFor(host->restoreState());
    EXPECT_EQ(host->status(), GarcomHostStatus::running);
    EXPECT_EQ(host->port(), port);
    EXPECT_EQ(pins->writes, writes);
    // A wrong PIN is still refused, so the failed read did not replace the PIN in memory with an
    // empty one, which would have let anybody reach the approval step.
    auto t = terminal();
    t->send(hello(QStringLiteral("0000")));
    ASSERT_TRUE(t->waitFrames(2));
    EXPECT_EQ(codeOf(t->frames[1]), QStringLiteral("invalid_pin"));
}

TEST_F(LocalNetServiceTest, HostLogNeverHoldsThePin)
{
    startHost(QStringLiteral("86420"));
    auto t = terminal();
    t->send(hello(QStringLiteral("86420")));
    auto u = terminal();
    u->send(QStringLiteral(R"({"type":"hello","pin":"864207","role":"garcom"})"));
    auto v = terminal();
    v->send(QStringLiteral(R"({"type":"hello","\u0070in":"86420x"})"));
    auto w = terminal();
    // The object is not finished, so it can't be decoded and its PIN can't be found by key. What
    // is logged about such a frame must not include its text.
    w->send(QStringLiteral(R"({"type":"hello","pin":"86420)"));
    ASSERT_TRUE(t->waitFrames(2));
    ASSERT_TRUE(u->waitFrames(2));
    ASSERT_TRUE(v->waitFrames(2));
    // The broken frame gets no answer, so the log line shows that it was handled. Scanning the log
    // before this point could miss what it left there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(QStringLiteral("✗ JSON inválido")); }, 3000));
    EXPECT_TRUE(logged(QStringLiteral("(PIN: ***)")));
    // The four digits are the common beginning of the values sent, so this also finds a PIN that
    // was cut short in the log.
    for (const QString& line : host->logs())
        EXPECT_FALSE(line.contains(QStringLiteral("8642"))) << line.toStdString();
}

// ---------------------------------------------------------------- runtime state and notifications

TEST_F(LocalNetServiceTest, LogKeepsFiftyTimedLines)
{
    make();
    // One line more than the log holds, so "linha 1" is pushed out and the log runs from 2 to 51.
    for (int i = 1; i <= 51; ++i)
        host->addLog(QStringLiteral("linha %1").arg(i));
    const QStringList lines = host->logs();
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.first(), QStringLiteral("[09:05:07] linha 2"));
    EXPECT_EQ(lines.last(), QStringLiteral("[09:05:07] linha 51"));
}

TEST_F(LocalNetServiceTest, StreamsDeliverAfterTheChange)
{
    make();
    QList<GarcomHostStatus> statuses;
    // Connected before the start, otherwise the change to starting could be missed.
    QObject::connect(host.get(), &LocalNetService::statusChanged, [&](GarcomHostStatus s) { statuses.append(s); });
    startHost();
    // The signals may arrive after the start has returned, so the test waits for both before it
    // compares their order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= 2; }, 2000));
    EXPECT_EQ(statuses, (QList<GarcomHostStatus>{GarcomHostStatus::starting, GarcomHostStatus::running}));
}

TEST_F(LocalNetServiceTest, HostNotificationFollowsWaitingClientsAndNamesThem)
{
    startHost({}, false);
    // The start with platform services shows a notification of its own; clearing the list makes
    // sure that the one found next was caused by the waiting terminal.
    notifier->shown.clear();
    auto t = terminal();
    t->send(hello({}, QStringLiteral("dev-5"), QStringLiteral("Duda")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->shown.isEmpty(); }, 3000));
    const auto& shown = notifier->shown.last();
    EXPECT_EQ(shown.title, QStringLiteral("Gestão de Pedidos"));
    EXPECT_TRUE(shown.text.contains(QStringLiteral("Duda (127.0.0.1)")));
    const QString id = lastClientId();
    ASSERT_EQ(shown.buttons.size(), 3);
    // The client id is part of the button id, which is how a press later reaches the right client.
    // Changing the prefix here and not in the button handling would break the link.
    EXPECT_EQ(shown.buttons[0].id, QStringLiteral("approve_") + id);
    EXPECT_EQ(shown.buttons[1].id, QStringLiteral("reject_") + id);
    EXPECT_EQ(shown.buttons[2].id, QStringLiteral("stop_server"));

    // Passing the id back as the platform would shows that approving from the notification ends in
    // the same ack as a direct approval.
    QCoro::waitFor(host->handleNotificationButton(shown.buttons[0].id));
    ASSERT_TRUE(t->waitFrames(3));
    EXPECT_EQ(t->frames[2].toStdString(), R"({"type":"ack","message":"conectado"})");

    // Stopping the host also closes the sockets of approved terminals.
    QCoro::waitFor(host->handleNotificationButton(QStringLiteral("stop_server")));
    EXPECT_EQ(host->status(), GarcomHostStatus::stopped);
    EXPECT_TRUE(t->waitClosed());
}

} // namespace
} // namespace mesavo::lan

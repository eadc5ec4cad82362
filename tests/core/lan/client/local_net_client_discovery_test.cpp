// Finding the host on loopback only: the terminal's interface list puts it at 127.0.0.100, so every probe
// dials 127.0.0.x, and announcements come from the host's announcer aimed at 127.0.0.1.

#include "core/lan/waiter_terminal_fixture.h"
#include "lan/local_net_udp_broadcast_service.h"

#include <QTcpSocket>
#include <QUdpSocket>

namespace mesavo::lan::test {
namespace {

using Discovery = LocalNetClientDiscoveryService;

// Port 0 makes the system pick a free number. The probe is gone when the function returns, so the
// code under test can bind the port itself.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The port is free on the given address only. Since nothing listens on it afterwards, the tests
// also use it as an endpoint that refuses connections.
quint16 freeTcpPort(const QHostAddress& address)
{
    QTcpServer probe;
    probe.listen(address, 0);
    return probe.serverPort();
}

// Starts from the short test timings and changes just the two ports, so that each test has its own
// and does not hear or dial those of another.
LocalNetDiscoveryConfig loopbackDiscovery(quint16 udpPort, quint16 probePort)
{
    LocalNetDiscoveryConfig c = shortTerminalConfig().discovery;
    c.announcementPort = udpPort;
    c.probePort = probePort;
    return c;
}

TEST(LocalNetDiscoveryRules, SubnetsPrioritiesAndAnnouncedPorts)
{
    EXPECT_EQ(Discovery::extractSubnet(QStringLiteral("192.168.0.23")), QStringLiteral("192.168.0"));
    // Anything but four dotted parts gives no subnet: three parts are refused, and so is an IPv6
    // address.
    EXPECT_FALSE(Discovery::extractSubnet(QStringLiteral("192.168.0")).has_value());
    EXPECT_FALSE(Discovery::extractSubnet(QStringLiteral("fe80::1")).has_value());
    // The second address is the terminal's own. It ends in .100, which would be a priority, and is
    // left out so that the terminal does not dial itself.
    const QStringList hosts = Discovery::buildPriorityHosts(QStringLiteral("192.168.1.100"), QStringLiteral("192.168.1"));
    EXPECT_EQ(hosts.size(), 11);
    EXPECT_EQ(hosts.first(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(hosts[1], QStringLiteral("192.168.1.10"));
    EXPECT_FALSE(hosts.contains(QStringLiteral("192.168.1.100")));
    struct Case {
        const char* text;
        int port;
    };
    // Text after the colon that is no number, 0 and 70000 all fall back to 43210, while 65535, the
    // highest valid port, is accepted as it stands.
    for (const Case& c : {Case{"MESAVO_HOST:5000", 5000}, Case{"MESAVO_HOST:abc", 43210}, Case{"MESAVO_HOST:0", 43210},
                          Case{"MESAVO_HOST:70000", 43210}, Case{"MESAVO_HOST:65535", 65535}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Discovery::announcedPort(QString::fromLatin1(c.text)), c.port);
    }
}

// The discovery service is tested without a terminal client or host. The fixture owns the
// interface list, and the trace callback appends to its own list, so both outlive the services
// made inside a test.
class LocalNetDiscoveryTest : public ::testing::Test {
public:
    std::shared_ptr<FixedNetInterfaceSource> interfaces = loopbackTerminalInterfaces();
    QStringList traces;
    Discovery::Trace trace = [this](const QString& t) { traces.append(t); };
};

TEST_F(LocalNetDiscoveryTest, TheHostsAnnouncerIsHeardAndOtherDatagramsAreIgnored)
{
    const quint16 udp = freeUdpPort();
    Discovery discovery(*interfaces, loopbackDiscovery(udp, freeTcpPort(QHostAddress::LocalHost)), trace);

    QUdpSocket stray;
    QTimer strayTimer;
    // Each tick sends one short datagram with the wrong prefix and one of 300 bytes, so the
    // listener meets both before and between real announcements.
    QObject::connect(&strayTimer, &QTimer::timeout, [&] {
        stray.writeDatagram(QByteArray("HELLO:1234"), QHostAddress::LocalHost, udp);
        stray.writeDatagram(QByteArray(300, 'x'), QHostAddress::LocalHost, udp);
    });
    strayTimer.start(20);
    LocalNetUdpBroadcastService announcer;
    announcer.setTarget({QHostAddress(QHostAddress::LocalHost), udp, std::chrono::milliseconds(60)});
    // Port 5000 is only announced; the test opens no server on it, so the result must come from
    // the datagram itself.
    announcer.start([](const QString&) {}, true, 5000);

    // Waiting runs the event loop, which is also what lets the stray timer and the announcer send
    // in the meantime.
    const auto found = QCoro::waitFor(discovery.listenForBroadcast());
    announcer.stop();
    ASSERT_TRUE(found.has_value());
    // An announcement such as MESAVO_HOST:5000 names a port but no address, so the host has to be
    // the address the datagram came from.
    EXPECT_EQ(found->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found->port, 5000);
    // A logged datagram may add at most 100 characters to the fixed words of the line, so the one
    // of 300 bytes cannot appear in full.
    for (const QString& t : traces)
        if (t.contains(QStringLiteral("Broadcast recebido")))
            EXPECT_LE(t.size(), QStringLiteral("[LocalNetClient] Broadcast recebido: \"\" de 127.0.0.1").size() + 100);
}

TEST_F(LocalNetDiscoveryTest, OnlyOtherDatagramsMeanNothingFoundAfterTheListeningTime)
{
    const quint16 udp = freeUdpPort();
    Discovery discovery(*interfaces, loopbackDiscovery(udp, freeTcpPort(QHostAddress::LocalHost)), trace);
    QUdpSocket stray;
    QTimer strayTimer;
    // OTHER_HOST:1 has the shape of an announcement but another prefix, and it arrives about every
    // 20 ms for the whole listening time.
    QObject::connect(&strayTimer, &QTimer::timeout,
                     [&] { stray.writeDatagram(QByteArray("OTHER_HOST:1"), QHostAddress::LocalHost, udp); });
    strayTimer.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(QCoro::waitFor(discovery.listenForBroadcast()).has_value());
    // The lower bound shows that a foreign datagram does not end the listening early: the service
    // keeps waiting until its time is up.
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_TRUE(traces.contains(QStringLiteral("[LocalNetClient] Nenhum broadcast recebido")));
}

// Listens on `address` at a port that no server on 127.0.0.1 holds, and keeps that port there bound but not
// listening while the test runs: the scan dials 127.0.0.1 too, and another test's server on the same port
// number must not answer it.
bool listenApartFromLoopback(QTcpServer& host, QTcpSocket& guard, const QString& address)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!host.listen(QHostAddress(address), 0))
            return false;
        if (guard.bind(QHostAddress::LocalHost, host.serverPort(), QAbstractSocket::DontShareAddress))
            return true;
        // Closing gives the port back so that the next round can listen again on the same server
        // object.
        host.close();
    }
    return false;
}

TEST_F(LocalNetDiscoveryTest, ShortScanFindsTheSecondProbeAndNeverDialsItself)
{
    QTcpServer host;
    QTcpSocket guard;
    ASSERT_TRUE(listenApartFromLoopback(host, guard, QStringLiteral("127.0.0.10")));
    Discovery discovery(*interfaces, loopbackDiscovery(freeUdpPort(), host.serverPort()), trace);
    // The false asks for the short scan, which covers the priority addresses only.
    const auto found = QCoro::waitFor(discovery.scanNetwork(false));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->host, QStringLiteral("127.0.0.10"));
    EXPECT_EQ(found->port, int(host.serverPort()));
    // The exact list shows the order and the stop: .1 is refused, .10 answers, and the other nine
    // priorities are not dialled.
    EXPECT_EQ(discovery.probed(), (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.10")}));
}

TEST_F(LocalNetDiscoveryTest, AHostOutsideThePrioritiesNeedsTheLongScan)
{
    QTcpServer host;
    QTcpSocket guard;
    ASSERT_TRUE(listenApartFromLoopback(host, guard, QStringLiteral("127.0.0.37")));
    Discovery discovery(*interfaces, loopbackDiscovery(freeUdpPort(), host.serverPort()), trace);
    // The server does listen on .37, but that is not a priority, so the short scan has to come
    // back empty.
    EXPECT_FALSE(QCoro::waitFor(discovery.scanNetwork(false)).has_value());
    EXPECT_FALSE(discovery.probed().contains(QStringLiteral("127.0.0.100")));
    // A new service is used because the counters checked below must cover the long scan alone.
    Discovery longer(*interfaces, loopbackDiscovery(freeUdpPort(), host.serverPort()), trace);
    const auto found = QCoro::waitFor(longer.scanNetwork(true));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->host, QStringLiteral("127.0.0.37"));
    EXPECT_LE(longer.mostProbesOpen(), 20);
    // The priorities without itself, the first batch without the six priorities in it, the whole second.
    EXPECT_EQ(longer.probesStarted(), 11 + 14 + 20);
}

TEST_F(LocalNetDiscoveryTest, NoIpv4AddressMeansNoScan)
{
    // The interface exists but has no address, so there is no subnet to derive and the scan must
    // end before its first dial, even in its long form.
    FixedNetInterfaceSource none({{QStringLiteral("lo"), {}}});
    Discovery discovery(none, loopbackDiscovery(freeUdpPort(), freeTcpPort(QHostAddress::LocalHost)), trace);
    EXPECT_FALSE(QCoro::waitFor(discovery.scanNetwork(true)).has_value());
    EXPECT_EQ(discovery.probesStarted(), 0);
}

// Auto-connect needs a real host to end at, so these tests use the terminal fixture instead of the
// bare discovery one.
class LocalNetAutoConnectTest : public WaiterTerminalFixture {};

TEST_F(LocalNetAutoConnectTest, AFailedSavedEndpointIsRecoveredThroughAnAnnouncement)
{
    const quint16 udp = freeUdpPort();
    LocalNetClientConfig config = shortTerminalConfig();
    // Nothing listens on the probe port, so a scan could not find the host; the announcement is
    // the one way left to recover.
    config.discovery = loopbackDiscovery(udp, freeTcpPort(QHostAddress::LocalHost));
    // The announcer sends every 100 ms, so 1500 ms of listening leaves room for many
    // announcements.
    config.discovery.listenTime = std::chrono::milliseconds(1500);
    TerminalDevice& device = makeDevice(QStringLiteral("device-auto"), config);
    LocalNetClient& client = *device.client;
    // The device must be approved beforehand, because no operator answers during tryAutoConnect
    // and an unknown device would stay pending.
    ASSERT_TRUE(connectApproved(client, QStringLiteral("Lu"))); // trusted from now on
    QCoro::waitFor(client.disconnectFromHost());
    // The saved endpoint now points at a closed port.
    QCoro::waitFor(client.saveAutoConnect(true, QStringLiteral("127.0.0.1"), freeTcpPort(QHostAddress::LocalHost), QString()));

    LocalNetUdpBroadcastService announcer;
    announcer.setTarget({QHostAddress(QHostAddress::LocalHost), udp, std::chrono::milliseconds(100)});
    // The announcer gives the port the host really uses, unlike the endpoint saved just before.
    announcer.start([](const QString&) {}, true, service->port());
    const bool connected = QCoro::waitFor(client.tryAutoConnect());
    announcer.stop();
    // The terminal's log is printed on failure, since it shows which step of the saved endpoint,
    // discovery and second attempt went wrong.
    EXPECT_TRUE(connected) << client.logs().join('\n').toStdString();
    EXPECT_EQ(client.status(), GarcomClientStatus::connected);
    // The saved port was the closed one, so finding the host's port here proves that the endpoint
    // which worked has replaced it.
    EXPECT_EQ(device.preferences->getInt(QString::fromLatin1(kLastPortKey)), service->port());
}

TEST_F(LocalNetAutoConnectTest, DiscoveryFindingTheSameFailedEndpointIsNotTriedTwice)
{
    const quint16 udp = freeUdpPort();
    // The same closed port is saved, probed and announced, so whatever discovery returns is the
    // endpoint that has just failed.
    const quint16 closed = freeTcpPort(QHostAddress::LocalHost);
    LocalNetClientConfig config = shortTerminalConfig();
    config.discovery = loopbackDiscovery(udp, closed);
    config.discovery.listenTime = std::chrono::milliseconds(1000);
    LocalNetClient& client = *makeDevice(QStringLiteral("device-same"), config).client;
    QCoro::waitFor(client.saveAutoConnect(true, QStringLiteral("127.0.0.1"), closed, QString()));
    LocalNetUdpBroadcastService announcer;
    announcer.setTarget({QHostAddress(QHostAddress::LocalHost), udp, std::chrono::milliseconds(100)});
    announcer.start([](const QString&) {}, true, closed);
    EXPECT_FALSE(QCoro::waitFor(client.tryAutoConnect()));
    announcer.stop();
    // Attempts are counted by their log lines. The saved endpoint accounts for the one expected; a
    // second would mean that the announced copy was dialled again.
    int attempts = 0;
    for (const auto& line : client.logs())
        attempts += line.contains(QStringLiteral("Conectando a ")) ? 1 : 0;
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(client.logs().last().endsWith(QStringLiteral("✗ Auto-connect falhou")));
}

} // namespace
} // namespace mesavo::lan::test

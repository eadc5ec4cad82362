/*
 * Tests the HTTP layer under the cloud clients: what goes on the wire, which answers are refused,
 * how time limits and a vanishing client end a request, TLS checks and what reaches the log.
 * Ordinary cases go through the functions client to the fake server. The timing and lifetime cases
 * use bare TCP servers instead, since they need a peer that answers too slowly or not at all. Each
 * kind of failure has its own exception type, and the tests tell them apart by it.
 */
#include "core/cloud/cloud_test_fixture.h"

#include "cloud/analytics_sink.h"
#include "cloud/cloud_http.h"
#include "cloud/firestore_document_store.h"
#include "cloud/functions_client.h"
#include "state/signal_wait.h"
#include "support/throwaway_ca.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace mesavo::cloud {
namespace {

using test::waitOrThrow;
using namespace std::chrono_literals;

class CloudHttpTest : public test::CloudFixture {};

TEST_F(CloudHttpTest, FunctionsPostCarriesJsonAndTheBearerToken)
{
    test::FakeCloudRequest seen;
    // Captures by reference and copies the request out, so that it can be checked after the
    // handler has returned.
    server.setFunction(QStringLiteral("api/create-support-ticket"), [&](const test::FakeCloudRequest& r) {
        seen = r;
        return test::FakeFunctionAnswer{201, R"({"ticketId":"t1"})"};
    });
    // The keys are given as b, then a. ordered_json keeps that order where the default json type
    // would sort them, so the body check below shows that the text is sent as built.
    const auto answer = waitOrThrow(app->functions().post(QStringLiteral("/api/create-support-ticket"),
                                                          nlohmann::ordered_json{{"b", 1}, {"a", 2}}, QStringLiteral("tok")));
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, QByteArray(R"({"ticketId":"t1"})"));
    EXPECT_EQ(seen.authorization, QByteArray("Bearer tok"));
    EXPECT_EQ(seen.body, QByteArray(R"({"b":1,"a":2})")) << "key order kept";
}

TEST_F(CloudHttpTest, RedirectsAreErrorsAndAreNotFollowed)
{
    // A 302 is neither followed nor handed back as a status; post() throws.
    server.setFunction(QStringLiteral("moved"), [](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{302, "{}"}; });
    EXPECT_THROW(waitOrThrow(app->functions().post(QStringLiteral("moved"), {}, {})), CloudProtocolError);
}

TEST_F(CloudHttpTest, AddressesOffLoopbackMustBeHttps)
{
    CloudHttp http;
    CloudHttpRequest request;
    // The error is the configuration one and not a network one, so the address is judged by its
    // scheme and host. Plain http stays allowed on loopback, which the fake server relies on.
    request.url = QUrl(QStringLiteral("http://192.0.2.1/x"));
    EXPECT_THROW(waitOrThrow(http.send(request)), CloudNotConfiguredError);
    auto config = server.cloudConfig();
    // An empty base URL is reported in the same way as a forbidden one.
    config.functionsBaseUrl.clear();
    FunctionsClient functions(config, http);
    EXPECT_THROW(waitOrThrow(functions.post(QStringLiteral("api/x"), {}, {})), CloudNotConfiguredError);
}

TEST_F(CloudHttpTest, AnswersOverTheCapAreRefused)
{
    server.setFunction(QStringLiteral("big"), [](const test::FakeCloudRequest&) {
        // 2^20 + 10 = 1,048,586 bytes, ten more than one MiB.
        return test::FakeFunctionAnswer{200, QByteArray((1 << 20) + 10, 'x')};
    });
    EXPECT_THROW(waitOrThrow(app->functions().post(QStringLiteral("big"), {}, {})), CloudProtocolError);
}

TEST_F(CloudHttpTest, TheLimitCoversTheWholeExchangeNotSilence)
{
    // A server that never goes silent for long: one byte of body every 100 ms.
    QTcpServer dribbler;
    ASSERT_TRUE(dribbler.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&dribbler, &QTcpServer::newConnection, &dribbler, [&dribbler] {
        QTcpSocket* socket = dribbler.nextPendingConnection();
        // Owned by the socket, so the dribbling stops when the connection goes.
        auto* timer = new QTimer(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, timer] {
            socket->readAll();
            // A request may arrive in several pieces. The running timer marks that the headers
            // have been sent, so they aren't written into the body a second time.
            if (timer->isActive())
                return;
            // At one byte per 100 ms the promised 1000 bytes would take 100 seconds. No gap comes
            // near the 700 ms limit, so a timeout that restarts with each byte would never fire.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(100);
        });
    });
    auto config = server.cloudConfig();
    config.functionsBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(dribbler.serverPort());
    FunctionsClient functions(config, app->http());
    functions.setTimeout(700ms);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(waitOrThrow(functions.post(QStringLiteral("slow"), {}, {})), CloudTimeoutError);
    EXPECT_LT(elapsed.elapsed(), 3000);
    // The lower bound shows that the limit itself ended the request and not some earlier failure;
    // 50 ms are left for timer inaccuracy.
    EXPECT_GE(elapsed.elapsed(), 650);
}

// The reply goes with the client's network manager: the request ends, on a later turn, without touching the
// client (it used to wait for ever, holding its frame).
TEST_F(CloudHttpTest, AClientThatGoesWhileARequestWaitsEndsTheRequest)
{
    QTcpServer silent; // takes the request and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto http = std::make_unique<CloudHttp>();
    CloudHttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()));
    enum class End { waiting, abandoned, otherwise } end = End::waiting;
    // The client, request and result come in as parameters, not captures. Parameters are kept in
    // the coroutine frame, while the lambda is a temporary that is gone after this statement, with
    // the coroutine still waiting.
    auto task = [](CloudHttp& client, CloudHttpRequest sent, End& seen) -> QCoro::Task<> {
        try {
            co_await client.send(std::move(sent));
            seen = End::otherwise;
        } catch (const WaitAbandoned&) {
            seen = End::abandoned;
        } catch (...) {
            seen = End::otherwise;
        }
    }(*http, request, end);
    // Waits until the connection has reached the server, so that the client is destroyed with a
    // request really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 3000));
    ASSERT_EQ(http->inFlight(), 1);
    http.reset();
    EXPECT_EQ(end, End::waiting) << "went on inside the client's destructor";
    // Runs the event loop, which the waiting coroutine needs in order to resume and record how it
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return end != End::waiting; }, 3000));
    EXPECT_EQ(end, End::abandoned);
}

TEST_F(CloudHttpTest, TlsIsVerifiedAgainstTheGivenAuthorityOnly)
{
    // Declared outside the try block because the certificates are needed for the rest of the test.
    // FAIL() returns at once, so ca is not null below.
    std::unique_ptr<test::ThrowawayCa> ca;
    try {
        ca = std::make_unique<test::ThrowawayCa>();
    } catch (const std::exception& e) {
        FAIL() << "the test authority could not be made: " << e.what();
    }
    test::FakeCloudServer tlsServer;
    tlsServer.sslSetup(ca->serverCertificate(), ca->serverKey());
    tlsServer.start();
    tlsServer.setFunction(QStringLiteral("ping"), [](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{200, "{}"}; });
    auto config = tlsServer.cloudConfig();
    config.functionsBaseUrl = QStringLiteral("https://127.0.0.1:%1/functions").arg(tlsServer.port());

    CloudHttp trusting;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities and doesn't add to it, so this client accepts only
    // certificates that lead to the throwaway one.
    ssl.setCaCertificates({ca->caCertificate()});
    trusting.setSslConfiguration(ssl);
    EXPECT_EQ(waitOrThrow(FunctionsClient(config, trusting).post(QStringLiteral("ping"), {}, {})).status, 200);

    CloudHttp stranger; // the system's authorities know nothing of this one
    EXPECT_THROW(waitOrThrow(FunctionsClient(config, stranger).post(QStringLiteral("ping"), {}, {})), CloudNetworkError);
}

TEST_F(CloudHttpTest, LogsCarryNoSecrets)
{
    // The message handler is a plain function pointer, so its lambda can't capture and needs a
    // static to write to. A static outlives the test, hence the clear() for repeated runs.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { lines << line; });
    signInAlice();
    const QString token = waitOrThrow(app->auth().idToken(true));
    waitOrThrow(app->documents().get(QStringLiteral("support_settings/app_usage_tracking")));
    // Put back before the first ASSERT, which may leave the test early.
    qInstallMessageHandler(previous);
    // With no lines at all, the searches for secrets below would pass without proving anything.
    ASSERT_FALSE(lines.isEmpty());
    const QString all = lines.join(QLatin1Char('\n'));
    for (const QString& secret : {QStringLiteral("s3cret!"), QStringLiteral("alice@example.com"), server.cloudConfig().apiKey,
                                  token, QStringLiteral("refresh-")})
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("accounts:signInWithPassword 200")));
}

TEST_F(CloudHttpTest, AnalyticsEventsCarryTheInstallationId)
{
    ASSERT_TRUE(app->analytics().available());
    waitOrThrow(app->analytics().logEvent(QStringLiteral("desktop_abc"), QStringLiteral("waiter_connected"),
                                          nlohmann::ordered_json{{"n", 1}}));
    ASSERT_EQ(server.analyticsEvents().size(), 1u);
    EXPECT_EQ(server.analyticsEvents()[0]["name"], "waiter_connected");
    EXPECT_EQ(server.analyticsEvents()[0]["client_id"], "desktop_abc");
    auto config = server.cloudConfig();
    // Changes a copy of the config. Without the API secret the sink reports itself as unavailable.
    config.analyticsApiSecret.clear();
    EXPECT_FALSE(MeasurementAnalyticsSink(config, app->http()).available());
}

} // namespace
} // namespace mesavo::cloud

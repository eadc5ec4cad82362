/*
 * Gives tests of the online menu service a complete surrounding: a local fake server, a fake
 * account, stores in memory and in a temporary folder, and short timeouts. SetUp starts the server
 * first and then points the functions client at it; a test next calls linkedService() for a
 * service that is ready, or makeService() for one it starts itself. TearDown destroys the services
 * and then searches the captured log lines for the account's token, the device tokens collected on
 * the way and the word Bearer.
 */
#pragma once

// One fake online ordering service (https and wss on 127.0.0.1 under a throwaway authority), the cloud
// layer's functions client trusting it, a company account that tests sign in and out, a protected store and
// a preference store in a temporary data folder. Every log line of the test is kept, so none may carry a
// secret.

#include "cloud/cloud_http.h"
#include "support/test_timing.h"
#include "cloud/functions_client.h"
#include "cloud/secret_store.h"
#include "online/company_account_port.h"
#include "online/online_menu_service.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"
#include "support/online/delayed_secret_store.h"
#include "support/online/fake_online_server.h"
#include "support/task_wait.h"
#include "support/test_environment.h"
#include "support/throwaway_ca.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

namespace mesavo::test {

// An account without any network: currentUser() and idToken() return what the two public fields
// hold, so a test can also set them directly when it wants no change signal.
class FakeCompanyAccount : public online::CompanyAccountPort {
public:
    std::optional<online::CompanyAccountUser> user;
    // A distinctive text, so that TearDown can find it in a log line without false matches.
    QString token = QStringLiteral("id-token-SECRET-7f3a");
    std::optional<online::CompanyAccountUser> currentUser() const override { return user; }
    QCoro::Task<QString> idToken(bool) override
    {
        QString copy = token; // a co_return of the member would move from it
        co_return copy;
    }
    void signIn(const QString& uid)
    {
        // The user is set before the signal, because a receiver may call currentUser() at once.
        user = online::CompanyAccountUser{uid};
        Q_EMIT changed();
    }
    void signOut()
    {
        user.reset();
        Q_EMIT changed();
    }
};

// The budget is a plain build's; the build's time factor scales it.
inline bool waitForOnline(const std::function<bool()>& done, int ms = 8000)
{
    // Runs the calling thread's events until the condition holds or the time is up. The condition
    // is called many times, and once more at the end so that a success in the last round counts;
    // it should therefore have no side effects.
    QElapsedTimer clock;
    clock.start();
    const int budget = mesavo::test::scaled(ms);
    while (!done() && clock.elapsed() < budget) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Lives outside the fixture because Qt's message handler is a plain function pointer, and a lambda
// used as one can't capture a member.
inline QStringList& onlineTestLogLines()
{
    static QStringList lines;
    return lines;
}

class OnlineServiceFixture : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    // The authority is made by the first suite that needs it and then shared by all later tests of
    // the process.
    static void SetUpTestSuite()
    {
        if (!authority())
            authority() = std::make_unique<ThrowawayCa>();
    }

    void SetUp() override
    {
        // Empties the lines of the previous test, as the list outlives each fixture.
        onlineTestLogLines().clear();
        m_previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            onlineTestLogLines() << line;
        });
        setApplicationDocumentsFolder(data.path());
        // The server starts before its addresses are read for the clients below.
        server.start(*authority());
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The throwaway authority is added to the usual ones in this client's settings alone; the
        // process default stays as it was.
        ssl.addCaCertificate(authority()->caCertificate());
        http.setSslConfiguration(ssl);
        config::CloudServicesConfig cloud;
        cloud.functionsBaseUrl = server.functionsBaseUrl();
        functions = std::make_unique<cloud::FunctionsClient>(cloud, http);
        functions->setTimeout(mesavo::test::scaled(std::chrono::milliseconds(3000)));
        preferences = std::make_unique<PreferenceStore>(data.filePath(QStringLiteral("prefs.sqlite")));
    }

    void TearDown() override
    {
        // The services go first, while the handler is still installed and the folder still set, so
        // that whatever they log on their way out is searched too.
        services.clear();
        qInstallMessageHandler(m_previousHandler);
        setApplicationDocumentsFolder(QString());
        // No secret reaches a log: the device token, the ID token, nor the record.
        for (const QString& line : onlineTestLogLines()) {
            EXPECT_FALSE(line.contains(account.token)) << line.toStdString();
            // Covers just the tokens that rememberTokens() has seen. linkedService() calls it; a
            // test that uses makeService() or receives a new token must call it itself.
            for (const QString& token : seenTokens)
                EXPECT_FALSE(line.contains(token)) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("Bearer"))) << line.toStdString();
        }
    }

    online::OnlineServiceConfig onlineConfig() const
    {
        online::OnlineServiceConfig c;
        c.deviceApiBaseUrl = server.deviceApiBaseUrl();
        c.publicMenuBaseUrl = FakeOnlineServer::publicMenuBaseUrl();
        c.dataFolder = data.path();
        c.requestTimeout = mesavo::test::scaled(std::chrono::milliseconds(1500));
        c.uploadTimeout = mesavo::test::scaled(std::chrono::milliseconds(1500));
        c.socketTimeout = mesavo::test::scaled(std::chrono::milliseconds(1500));
        // Retries wait in steps of two milliseconds, so a test that goes through several of them
        // stays fast.
        c.retryUnit = std::chrono::milliseconds(2);
        // The service gets the authority through its configuration, apart from the one given to
        // the functions client.
        c.extraCaCertificates = {authority()->caCertificate()};
        return c;
    }

    online::OnlineMenuService& makeService(cloud::SecretStore* store = nullptr,
                                           std::optional<online::OnlineServiceConfig> configuration = std::nullopt)
    {
        // Held by pointer, so a reference returned earlier stays valid when a second service makes
        // the vector grow. It ends when TearDown clears the list.
        services.push_back(std::make_unique<online::OnlineMenuService>(configuration ? *configuration : onlineConfig(), account,
                                                                       store ? *store : secrets, *preferences, *functions));
        return *services.back();
    }

    // A started service linked to the signed-in account "owner-1".
    online::OnlineMenuService& linkedService(cloud::SecretStore* store = nullptr)
    {
        // A user the test has signed in beforehand is kept.
        if (!account.user)
            account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        online::OnlineMenuService& service = makeService(store);
        // Start-up must finish before the next line, which reads the device record from the store.
        waitOrThrow(service.initialize());
        rememberTokens(store ? *store : secrets);
        return service;
    }

    void rememberTokens(cloud::SecretStore& store)
    {
        const auto text = waitOrThrow(store.read(online::OnlineDeviceRecordStore::key()));
        // No record yet means there is no token to look for.
        if (!text)
            return;
        const Json record = Json::parse(text->toStdString());
        if (record.contains("token"))
            seenTokens << QString::fromStdString(record["token"].get<std::string>());
    }

    // Returns JSON null when nothing is stored, so a test can tell that from an empty record.
    Json storedRecord(cloud::SecretStore* store = nullptr)
    {
        const auto text = waitOrThrow((store ? *store : secrets).read(online::OnlineDeviceRecordStore::key()));
        return text ? Json::parse(text->toStdString()) : Json(nullptr);
    }

    // Returns a reference to the pointer itself, so that SetUpTestSuite() can fill it.
    static std::unique_ptr<ThrowawayCa>& authority()
    {
        static std::unique_ptr<ThrowawayCa> ca;
        return ca;
    }

    // Members are destroyed in reverse order: the folder is declared first so that it outlasts the
    // preference database in it, and the services last so that they go before the account and the
    // stores they were given.
    TempDataDir data;
    FakeOnlineServer server;
    cloud::CloudHttp http;
    std::unique_ptr<cloud::FunctionsClient> functions;
    std::unique_ptr<PreferenceStore> preferences;
    // What the services show, in Brazilian Portuguese, the store's default; the machine's locale stays pinned.
    ScopedLocale brazilianTexts{QStringLiteral("en_US"), QStringLiteral("pt_BR")};
    cloud::MemorySecretStore secrets;
    FakeCompanyAccount account;
    std::vector<std::unique_ptr<online::OnlineMenuService>> services;
    QStringList seenTokens;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace mesavo::test

// The store data page as the program builds it (companyStoreProfilePushes): a save reaches the online store.
// The company account signs in on the cloud backend's fake; the link function and the device API are the
// online ordering service's fake.

#include "../shell/shell_fixture.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/cloud_http.h"
#include "cloud/secret_store.h"
#include "kit/animations.h"
#include "kit/detached_task.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "online/online_device_record_store.h"
#include "settings/sections/store_settings_screen.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/company/company_account_session_service.h"
#include "support/company/company_profile_screen.h"
#include "support/online/fake_online_server.h"
#include "support/task_wait.h"
#include "support/throwaway_ca.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSslConfiguration>

namespace mesavo::ui::test {
namespace {

// Wires the real CloudApp and push target to two local fakes, then leaves a signed-in, marked
// company account and an empty window for the test body. Members are destroyed in reverse order,
// so the window goes first and the secret stores, servers and certificate authority outlive what
// uses them.
class StoreDataOnlinePushTest : public ShellFixture {
protected:
    StoreDataOnlinePushTest()
    {
        // The animation switch lies outside the fixture object, so the destructor has to turn it
        // back on for later tests.
        animations::setEnabled(false);
        cloudServer.start();
        onlineServer.start(ca);
        config::CloudServicesConfig config = cloudServer.cloudConfig();
        // Sign-in goes to the cloud fake while function calls are redirected to the online store's
        // fake, so both servers must be started before their addresses are read.
        config.functionsBaseUrl = onlineServer.functionsBaseUrl();
        auto http = std::make_shared<cloud::CloudHttp>();
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The throwaway authority is added to a copy of the default TLS setup. Without it the
        // client would reject the certificates that authority issues.
        ssl.addCaCertificate(ca.caCertificate());
        http->setSslConfiguration(ssl);
        cloud = std::make_unique<cloud::CloudApp>(config, secrets, http);
        // Waiting here turns each task into a plain step. A failure throws out of the constructor,
        // so the test body does not run on a half-built session.
        mesavo::test::waitOrThrow(cloud->ensureInitialized());
        cloudServer.addUser(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), QStringLiteral("Dona"));
        mesavo::test::waitOrThrow(cloud->auth().signIn(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1")));
        // Marking needs the current user, so it has to follow the sign-in. It writes to the same
        // store that is later handed to companyStoreProfilePushes.
        support::CompanyAccountSessionService(cloud->auth(), store).mark(cloud->auth().currentUser());

        target.config.deviceApiBaseUrl = onlineServer.deviceApiBaseUrl();
        target.config.publicMenuBaseUrl = mesavo::test::FakeOnlineServer::publicMenuBaseUrl();
        target.config.dataFolder = dataDir.path();
        target.config.requestTimeout = std::chrono::milliseconds(3000);
        // The device API takes its own list of extra authorities, separate from the TLS setup
        // given to CloudHttp above.
        target.config.extraCaCertificates = {ca.caCertificate()};
        // A borrowed pointer to a second secret store. Keeping it apart from the account's secrets
        // lets the test see that the device record was written there.
        target.secrets = &deviceSecrets;

        root.resize(900, 700);
        PageNavigator::markWorkArea(&root);
        SnackbarHost::install(&root);
        root.show();
    }
    ~StoreDataOnlinePushTest() override
    {
        // Pages still open after a failed test are popped while the cloud app and the target they
        // use are alive. The lookup may give null, and then there is nothing to pop.
        if (PageNavigator* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        settle();
        animations::setEnabled(true);
    }
    // Polls while running the event loop, so network replies and tasks can advance. It gives false
    // after 10 seconds.
    static bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    mesavo::test::ThrowawayCa ca;
    mesavo::test::FakeCloudServer cloudServer;
    mesavo::test::FakeOnlineServer onlineServer;
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    cloud::MemorySecretStore deviceSecrets;
    std::unique_ptr<cloud::CloudApp> cloud;
    OnlineProfilePushTarget target;
    QWidget root;
};

// The push the program gave every store data page did nothing: the online store caught up only at the next
// start or account change.
TEST_F(StoreDataOnlinePushTest, ASaveSendsTheProfileToTheOnlineStoreOverTheSignedInAccount)
{
    auto* page = new StoreSettingsScreen(scope, nullptr, companyStoreProfilePushes(*cloud, store, target));
    // Becomes null when the page is destroyed, which makes the closing at the end observable
    // without touching a dangling pointer.
    QPointer<StoreSettingsScreen> guard(page);
    startDetached(pushPage(&root, QStringLiteral("Dados da loja"), page), "store data page");
    settle();
    page->findChild<QLineEdit*>(QStringLiteral("store-name"))->setText(QStringLiteral("Cantina Nova"));
    page->findChild<QLineEdit*>(QStringLiteral("store-phone"))->setText(QStringLiteral("11 3333-4444"));
    page->findChild<QLineEdit*>(QStringLiteral("store-address"))->setText(QStringLiteral("Rua das Flores, 10"));
    page->findChild<QPushButton*>(QStringLiteral("store-save"))->click();
    // The save is asynchronous, so the test waits for the fake to hold a profile. The checks run
    // from the outside in because indexing relies on the key being present.
    ASSERT_TRUE(waitUntil([&] {
        const auto& held = onlineServer.store();
        return held.is_object() && held.contains("profile") && held["profile"].is_object();
    }));
    EXPECT_EQ(onlineServer.store()["profile"]["name"], "Cantina Nova");
    EXPECT_EQ(onlineServer.store()["profile"]["address"], "Rua das Flores, 10");
    // Over the marked company account's own token; the device record is the push client's own.
    const auto links = onlineServer.requestsTo(QStringLiteral("open-cardapio-account"));
    // Stops the test on an empty list, since back() below needs at least one request.
    ASSERT_FALSE(links.empty());
    EXPECT_TRUE(links.back().header("authorization").value_or(QByteArray()).startsWith("Bearer "));
    EXPECT_TRUE(mesavo::test::waitOrThrow(deviceSecrets.read(online::OnlineDeviceRecordStore::key())).has_value());
    // The page closes after the save.
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

} // namespace
} // namespace mesavo::ui::test

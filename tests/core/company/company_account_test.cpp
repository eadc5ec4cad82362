/*
 * Runs the company account services against a fake cloud server and a real preference database.
 * Signing in is not enough to be the company account: the user's uid must also be marked in the
 * preferences, and profile calls and the online port both depend on that match. A test therefore
 * signs in, marks the user, sets the server's answer and then loads or syncs, checking the logged
 * requests and the stored store id. Change signals arrive through the event loop, so tests must
 * let it run before counting them.
 */
#include "core/cloud/cloud_test_fixture.h"

#include "cloud/cloud_errors.h"
#include "cloud/functions_client.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_port_binding.h"
#include "support/company/company_account_session_service.h"
#include "support/company/company_profile_service.h"
#include "support/identity/store_identity_service.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

using Json = nlohmann::ordered_json;
using test::waitOrThrow;

class CompanyAccountTest : public test::CloudFixture {
protected:
    // A new service is built for each call. What must last between calls lives in the app's auth
    // and in the preferences, and change signals come from one object reached through the static
    // changes().
    CompanyAccountSessionService session() { return CompanyAccountSessionService(app->auth(), store); }
    CompanyProfileService profiles() { return CompanyProfileService(*app, store); }
    // Gives the state that profile calls require: a signed-in user whose uid is also the marked
    // one. Tests that need an unmarked user call signInAlice alone.
    cloud::CloudUser signInMarked()
    {
        const auto user = signInAlice();
        session().mark(user);
        return user;
    }
    // Sets the answer for later profile requests and replaces the one before. The lambda captures
    // by value because it runs after this method has returned.
    void answerProfile(int status, QByteArray body)
    {
        server.setFunction(QStringLiteral("api/get-company-profile"),
                           [=](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{status, body}; });
    }
    // Turns the outcome of a call into text that can be compared. Other exception types pass
    // through and fail the test, and a call that does not throw gives "(none)", so a missing
    // exception shows up as a mismatch.
    QString statusOf(std::function<void()> run)
    {
        try {
            run();
        } catch (const CompanyProfileException& e) {
            return e.status();
        }
        return QStringLiteral("(none)");
    }

    // The base class is built first, so dataDir already exists here. The store does not belong to
    // the app and therefore survives when a test replaces the app.
    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(CompanyAccountTest, MarkerAcceptsOnlyTheMarkedUser)
{
    QSignalSpy events(&CompanyAccountSessionService::changes(), &CompanyAccountChanges::changed);
    EXPECT_FALSE(session().currentUser()) << "nobody signed in";
    const auto alice = signInAlice();
    EXPECT_FALSE(session().currentUser()) << "nothing stored";
    EXPECT_FALSE(session().matches(alice));

    session().mark(std::nullopt);
    // The uid alone is enough for a mark. The e-mail is optional, and a blank one is not stored.
    session().mark(cloud::CloudUser{alice.uid, QStringLiteral("   "), {}});
    EXPECT_EQ(events.count(), 0) << "delivered after the current task";
    // Runs the event loop once so that the queued signal reaches the spy.
    QTest::qWait(1);
    EXPECT_EQ(events.count(), 1) << "none for a mark without user, one for the mark";
    EXPECT_EQ(store.getString(QString::fromLatin1(kCompanyAccountUidKey)), alice.uid);
    EXPECT_FALSE(store.contains(QString::fromLatin1(kCompanyAccountEmailKey))) << "a blank e-mail removes the key";
    EXPECT_EQ(session().currentUser(), alice);

    session().mark(cloud::CloudUser{alice.uid, QStringLiteral(" alice@example.com "), {}});
    EXPECT_EQ(store.getString(QString::fromLatin1(kCompanyAccountEmailKey)), QStringLiteral("alice@example.com"));
    // A direct write to the preference replaces the marked uid without sending a signal. Alice is
    // still signed in, but the uids no longer match.
    store.setString(QString::fromLatin1(kCompanyAccountUidKey), QStringLiteral("someone-else"));
    EXPECT_FALSE(session().currentUser()) << "another feature's user is not the company account";

    session().clear();
    session().clear();
    QTest::qWait(1);
    // One signal from the first mark, one from the second and one from each of the two clears make
    // 4.
    EXPECT_EQ(events.count(), 4) << "a clear tells even when nothing was stored";
    EXPECT_FALSE(store.contains(QString::fromLatin1(kCompanyAccountUidKey)));
}

TEST_F(CompanyAccountTest, ProfileLoadSendsTheStoreIdAndAdoptsTheAccountsOne)
{
    signInMarked();
    // The local id differs from the one in the answer, so the test can tell which id was sent and
    // which one was kept afterwards.
    store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("store_local"));
    answerProfile(200, R"({"profile":{"account":{"email":"dona@pizza.com"},"store":{"id":"store_remote","name":"Pizzaria Bella"}}})");
    server.clearLog();
    const CompanyProfile profile = waitOrThrow(profiles().load());
    EXPECT_EQ(profile.email, QStringLiteral("dona@pizza.com"));
    EXPECT_EQ(profile.storeName, QStringLiteral("Pizzaria Bella"));
    // The id from the account replaces the local one, and later requests carry it.
    EXPECT_EQ(StoreIdentityService(store).readStoreId(), QStringLiteral("store_remote"));
    const auto calls = server.requests();
    ASSERT_EQ(calls.back().path, QStringLiteral("/functions/api/get-company-profile"));
    EXPECT_EQ(calls.back().body.toStdString(), R"({"storeId":"store_local"})");
    EXPECT_TRUE(calls.back().authorization.startsWith("Bearer "));
    // The log was cleared after sign-in, so this refresh belongs to the load itself.
    EXPECT_EQ(server.countRequests(QStringLiteral("/token/v1/token")), 1) << "the envelope forces a refresh";

    server.clearLog();
    // A sync needs no readable body: status 200 is enough, whereas a load with such an answer
    // fails with invalid_profile.
    server.setFunction(QStringLiteral("api/sync-company-business-name"),
                       [](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{200, "not json"}; });
    waitOrThrow(profiles().syncBusinessName(QStringLiteral("  Nova Pizzaria ")));
    // The name is trimmed before it is sent, and the store id is the one the load above adopted.
    EXPECT_EQ(server.requests().back().body.toStdString(), R"({"name":"Nova Pizzaria","storeId":"store_remote"})");
}

TEST_F(CompanyAccountTest, ProfileAnswersMapToTheirStatuses)
{
    signInMarked();
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString outcome; // a status, or "ok:<store name>|<store id>"
    };
    // For an HTTP error the status in the body wins, even when it is a number (7 becomes "7"); a
    // body that is not JSON gives server_error. A 2xx answer without a usable profile object gives
    // invalid_profile, while a profile without a store loads with the default name and an empty
    // id.
    const std::vector<Case> cases = {
        {"not linked", 409, R"({"status":"store_account_not_linked"})", QStringLiteral("store_account_not_linked")},
        {"html", 502, "<html>bad gateway</html>", QStringLiteral("server_error")},
        {"numeric status", 400, R"({"status":7})", QStringLiteral("7")},
        {"2xx not json", 200, "plain", QStringLiteral("invalid_profile")},
        {"profile not an object", 200, R"({"profile":"x"})", QStringLiteral("invalid_profile")},
        {"no store", 200, R"({"profile":{"account":{}}})", QStringLiteral("ok:Loja Mesavo|")},
        {"numbers as text", 200, R"({"profile":{"store":{"id":123456,"name":7}}})", QStringLiteral("ok:7|123456")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back before each case, because a successful load may replace it: the last case
        // stores 123456.
        store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("store_kept"));
        answerProfile(c.status, c.body);
        QString outcome;
        try {
            const auto p = waitOrThrow(profiles().load());
            outcome = QStringLiteral("ok:%1|%2").arg(p.storeName, p.storeId);
        } catch (const CompanyProfileException& e) {
            outcome = e.status();
        }
        EXPECT_EQ(outcome, c.outcome);
        if (c.outcome == QLatin1String("ok:Loja Mesavo|"))
            EXPECT_EQ(StoreIdentityService(store).readStoreId(), QStringLiteral("store_kept")) << "an empty id changes nothing";
    }
    // A store that is a list is an error, unlike a missing store, which falls back to defaults.
    answerProfile(200, R"({"profile":{"store":[1]}})");
    EXPECT_THROW(waitOrThrow(profiles().load()), std::runtime_error);
    server.setFunction(QStringLiteral("api/sync-company-business-name"),
                       [](const test::FakeCloudRequest&) { return test::FakeFunctionAnswer{503, R"({"status":"busy"})"}; });
    // A failed sync takes its status from the body in the same way as a failed load.
    EXPECT_EQ(statusOf([&] { waitOrThrow(profiles().syncBusinessName(QStringLiteral("X"))); }), QStringLiteral("busy"));
}

TEST_F(CompanyAccountTest, OnlyTheMarkedAccountIsEverSent)
{
    // Signed in by another feature: no token, no store id and no name go to that account.
    signInAlice();
    store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("store_local"));
    // Were the request sent, this answer would change the stored id to "foreign", which the check
    // on the store id would reveal.
    answerProfile(200, R"({"profile":{"store":{"id":"foreign","name":"Outra"}}})");
    server.clearLog();
    EXPECT_EQ(statusOf([&] { waitOrThrow(profiles().load()); }), QStringLiteral("auth_required"));
    EXPECT_EQ(statusOf([&] { waitOrThrow(profiles().syncBusinessName(QStringLiteral("Minha"))); }), QStringLiteral("auth_required"));
    // The refusal comes before any function is called, so it is not the server's answer.
    EXPECT_EQ(server.countRequests(QStringLiteral("/functions/")), 0);
    EXPECT_EQ(StoreIdentityService(store).readStoreId(), QStringLiteral("store_local"));
    EXPECT_FALSE(profiles().currentUser());
    waitOrThrow(app->auth().signOut());
    EXPECT_EQ(statusOf([&] { waitOrThrow(profiles().load()); }), QStringLiteral("auth_required"));
}

TEST_F(CompanyAccountTest, ANewDesktopMakesItsStoreIdForTheEnvelope)
{
    signInMarked();
    // The answer names no store, so an id found afterwards can only have been made on this side.
    answerProfile(200, R"({"profile":{}})");
    waitOrThrow(profiles().load());
    const auto made = StoreIdentityService(store).readStoreId();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->startsWith(QLatin1String("store_")));
    // The id sent must be the one that was saved, not a second one made for the request.
    EXPECT_TRUE(server.requests().back().body.contains(made->toUtf8()));
}

TEST_F(CompanyAccountTest, OnlinePortSeesTheMarkedAccountAndFollowsItsChanges)
{
    CompanyAccountPortBinding port(*app, store);
    QSignalSpy changed(&port, &online::CompanyAccountPort::changed);
    const auto alice = signInAlice();
    EXPECT_GE(changed.count(), 1) << "the sign-in";
    EXPECT_FALSE(port.currentUser()) << "signed in, not marked";
    // The sign-in may signal more than once, so later counts are taken relative to this one.
    const int before = changed.count();
    session().mark(alice);
    // The mark's signal is queued; qWaitFor runs the event loop until it arrives, for at most 2
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == before + 1; }, 2000));
    EXPECT_EQ(port.currentUser(), online::CompanyAccountUser{alice.uid});
    EXPECT_TRUE(waitOrThrow(port.idToken(false)).startsWith(QLatin1String("id-")));
    waitOrThrow(app->auth().signOut());
    // The marker is still stored at this point; without a signed-in user it counts for nothing.
    EXPECT_FALSE(port.currentUser());
    EXPECT_THROW(waitOrThrow(port.idToken(false)), cloud::CloudAuthError);
    // Taken after the sign-out, so that the one further signal can be put down to the clear.
    const int signedOut = changed.count();
    session().clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == signedOut + 1; }, 2000));
}

// Quit and start again: a new app over the same protected store and preferences is still the marked
// account and reloads its profile; signing out then leaves neither marker nor session behind.
TEST_F(CompanyAccountTest, AfterARestartTheAccountIsStillSignedInUntilItSignsOut)
{
    const auto alice = signInMarked();
    store.setString(QString::fromLatin1(kStoreIdKey), QStringLiteral("store_local"));
    answerProfile(200, R"({"profile":{"account":{"email":"alice@example.com"},"store":{"id":"store_remote","name":"Pizzaria Bella"}}})");
    waitOrThrow(profiles().load());
    ASSERT_FALSE(secrets->entries().isEmpty());

    // The old app is destroyed before the new one opens the same secrets, as in a real restart.
    app.reset();
    app = makeApp();
    ASSERT_TRUE(app->auth().currentUser());
    EXPECT_EQ(app->auth().currentUser()->uid, alice.uid);
    EXPECT_EQ(session().currentUser(), alice);
    CompanyAccountPortBinding port(*app, store);
    EXPECT_EQ(port.currentUser(), online::CompanyAccountUser{alice.uid});
    server.clearLog();
    const CompanyProfile profile = waitOrThrow(profiles().load());
    EXPECT_EQ(profile.storeName, QStringLiteral("Pizzaria Bella"));
    // The id adopted before the restart is sent, which shows that it was kept in the preferences
    // and not in the app.
    EXPECT_EQ(server.requests().back().body.toStdString(), R"({"storeId":"store_remote"})");

    session().clear();
    waitOrThrow(app->auth().signOut());
    EXPECT_FALSE(store.contains(QString::fromLatin1(kCompanyAccountUidKey)));
    EXPECT_TRUE(secrets->entries().isEmpty());
    app.reset();
    // A third app over the same storage must find neither a session to restore nor a marked uid.
    app = makeApp();
    EXPECT_FALSE(app->auth().currentUser());
    EXPECT_FALSE(session().currentUser());
}

TEST(CompanyStoreName, DefaultNameIsRecognised)
{
    // The comparison ignores case and outer spaces, and a blank name counts as the default. It
    // covers the whole name, so the default followed by another word is a name of its own.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("  LOJA MESAVO "), true}, {QStringLiteral("   "), true}, {QString(), true},
        {QStringLiteral("Loja Mesavo Centro"), false}, {QStringLiteral("Pizzaria"), false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(isDefaultCompanyStoreName(name), expected) << name.toStdString();
}

} // namespace
} // namespace mesavo::support

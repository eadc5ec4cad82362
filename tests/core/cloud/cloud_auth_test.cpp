/*
 * Exercises sign-in, session storage, token refresh and error mapping of the auth client against
 * the fake server. Most tests start from the fixture's initialized app, and those about lost
 * connections build a second app over the same secret store with one base URL pointing at a dead
 * port. Signal spies are attached after sign-in, so that they count only the changes caused by the
 * step under test. Failures are compared by their client code, not by message text.
 */
#include "core/cloud/cloud_test_fixture.h"

#include "models/clock.h"

#include <QSignalSpy>

namespace mesavo::cloud {
namespace {

using test::waitOrThrow;
using namespace std::chrono_literals;

class CloudAuthTest : public test::CloudFixture {};

TEST_F(CloudAuthTest, SessionSurvivesRebuildingTheAppOnTheSameSecretStore)
{
    const CloudUser user = signInAlice();
    EXPECT_EQ(user.email, QStringLiteral("alice@example.com"));
    EXPECT_EQ(user.displayName, QStringLiteral("Alice"));
    const QString stored = secrets->entries().value(CloudAuth::sessionKey().name);
    EXPECT_FALSE(stored.contains(QLatin1String("s3cret!"))) << "passwords are never kept";
    EXPECT_FALSE(stored.contains(QLatin1String("id-"))) << "the ID token lives in memory only";

    // The first app is gone before the second is made, and both are given the same secret store,
    // so the session has to pass through what was stored there.
    app.reset();
    app = makeApp();
    ASSERT_TRUE(app->auth().currentUser());
    EXPECT_EQ(*app->auth().currentUser(), user);
    // Drops the sign-in traffic from the count. The rebuilt app has a session but no ID token in
    // memory, so its first idToken() costs exactly one refresh.
    server.clearLog();
    const QString token = waitOrThrow(app->auth().idToken());
    EXPECT_TRUE(token.startsWith(QLatin1String("id-")));
    EXPECT_EQ(server.countRequests(QStringLiteral("/token/v1/token")), 1);
}

TEST_F(CloudAuthTest, AnExpiringTokenIsRefreshedOnceForConcurrentCallers)
{
    // Set before signing in, so that the token's lifetime is measured on this clock. The same
    // token must come back after 54 minutes and a new one after 54 + 2 = 56, which puts the switch
    // between the two, as for a one-hour token renewed five minutes early.
    ScopedManualClock clock(LocalDateTime::fromParts(2025, 5, 1, 10, 0));
    signInAlice();
    const QString first = waitOrThrow(app->auth().idToken());
    clock.clock().advance(54min);
    EXPECT_EQ(waitOrThrow(app->auth().idToken()), first) << "cached until five minutes before expiry";
    EXPECT_EQ(server.countRequests(QStringLiteral("/token/")), 0);

    QSignalSpy userChanged(&app->auth(), &CloudAuth::userChanged);
    clock.clock().advance(2min);
    // All three calls are made before any is awaited, so they overlap. Equal tokens and a single
    // request show that the later callers join the refresh already under way.
    auto a = app->auth().idToken();
    auto b = app->auth().idToken();
    auto c = app->auth().idToken();
    const QString ta = waitOrThrow(std::move(a)), tb = waitOrThrow(std::move(b)), tc = waitOrThrow(std::move(c));
    EXPECT_NE(ta, first);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(tb, tc);
    EXPECT_EQ(server.countRequests(QStringLiteral("/token/v1/token")), 1);
    EXPECT_EQ(userChanged.count(), 0) << "a token refresh is no change of user";
}

TEST_F(CloudAuthTest, ARefusedRefreshSignsOutWithOneChange)
{
    const struct {
        const char* name;
        std::function<void(test::FakeCloudServer&, const QString&)> refuse;
        const char* code;
    } cases[] = {
        {"revoked", [](test::FakeCloudServer& s, const QString& uid) { s.revokeRefreshTokens(uid); }, "user-token-expired"},
        {"disabled", [](test::FakeCloudServer& s, const QString& uid) { s.disableUser(uid); }, "user-disabled"},
    };
    for (const auto& c : cases) {
        // Each row gets its own server, store and app, so a refused account in one row can't
        // affect the next.
        test::FakeCloudServer fake;
        fake.start();
        auto store = std::make_shared<MemorySecretStore>();
        CloudApp cloud(fake.cloudConfig(), store);
        waitOrThrow(cloud.ensureInitialized());
        fake.addUser(QStringLiteral("carol@example.com"), QStringLiteral("pa55word"));
        const CloudUser user = waitOrThrow(cloud.auth().signIn(QStringLiteral("carol@example.com"), QStringLiteral("pa55word")));
        QSignalSpy userChanged(&cloud.auth(), &CloudAuth::userChanged);
        c.refuse(fake, user.uid);
        try {
            // The refusal happened on the server alone and the client still holds a fresh token,
            // so a plain idToken() could answer from memory. Passing true forces the refresh that
            // brings the refusal to light.
            waitOrThrow(cloud.auth().idToken(true));
            ADD_FAILURE() << c.name << ": refresh should fail";
        } catch (const CloudAuthError& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.name;
        }
        EXPECT_EQ(userChanged.count(), 1) << c.name;
        EXPECT_FALSE(cloud.auth().currentUser()) << c.name;
        EXPECT_TRUE(store->entries().isEmpty()) << c.name;
    }
}

TEST_F(CloudAuthTest, ANetworkFailureKeepsTheUser)
{
    signInAlice();
    auto config = server.cloudConfig();
    config.tokenBaseUrl = QStringLiteral("http://127.0.0.1:1/token"); // nothing listens there
    // Shares the secret store with the signed-in app, so it restores Alice from there. Only the
    // token address is dead, and restoring the user must not depend on it.
    CloudApp offline(config, secrets);
    waitOrThrow(offline.ensureInitialized());
    ASSERT_TRUE(offline.auth().currentUser());
    QSignalSpy userChanged(&offline.auth(), &CloudAuth::userChanged);
    try {
        // No forcing is needed here: this app has just been built and holds no ID token yet, so it
        // has to ask the token address.
        waitOrThrow(offline.auth().idToken());
        ADD_FAILURE() << "refresh should fail";
    } catch (const CloudAuthError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("network-request-failed"));
    }
    EXPECT_TRUE(offline.auth().currentUser());
    EXPECT_EQ(userChanged.count(), 0);
    // The stored session must outlive the failure too, or the next start would find the user
    // signed out.
    EXPECT_TRUE(secrets->entries().contains(CloudAuth::sessionKey().name));
}

TEST_F(CloudAuthTest, ServerErrorsBecomeTheClientCodes)
{
    server.addUser(QStringLiteral("bob@example.com"), QStringLiteral("right-one"));
    const QString disabled = server.addUser(QStringLiteral("off@example.com"), QStringLiteral("right-one"));
    server.disableUser(disabled);
    // The rows run one after another on the same app. Each is refused, so none may leave a user
    // behind, which the check after the loop confirms.
    const struct {
        bool signUp;
        const char* email;
        const char* password;
        const char* code;
    } cases[] = {
        {false, "bob@example.com", "wrong", "wrong-password"},
        {false, "nobody@example.com", "whatever", "user-not-found"},
        {false, "off@example.com", "right-one", "user-disabled"},
        {false, "not-an-email", "whatever", "invalid-email"},
        {true, "bob@example.com", "another-one", "email-already-in-use"},
        {true, "new@example.com", "123", "weak-password"},
    };
    for (const auto& c : cases) {
        try {
            auto task = c.signUp ? app->auth().signUp(QString::fromLatin1(c.email), QString::fromLatin1(c.password))
                                 : app->auth().signIn(QString::fromLatin1(c.email), QString::fromLatin1(c.password));
            waitOrThrow(std::move(task));
            ADD_FAILURE() << c.email << " should be refused";
        } catch (const CloudAuthError& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.email;
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("Password should"))) << "server texts stay out";
        }
    }
    EXPECT_FALSE(app->auth().currentUser());

    // Only the code in front of " : " decides, so "WEAK_PASSWORD : Password should be..." becomes
    // weak-password. A code the client doesn't know turns into internal-error and is not passed
    // on.
    const struct {
        const char* server;
        const char* client;
    } codes[] = {
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled", "too-many-requests"},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "weak-password"},
        {"SOMETHING_NEW", "internal-error"},
    };
    for (const auto& c : codes)
        EXPECT_EQ(cloudAuthClientCode(QString::fromLatin1(c.server)), QString::fromLatin1(c.client)) << c.server;
}

TEST_F(CloudAuthTest, NoConnectionIsANetworkRequestFailure)
{
    auto config = server.cloudConfig();
    config.authBaseUrl = QStringLiteral("http://127.0.0.1:1/auth"); // nothing listens there
    // Not initialized by the test: signIn() is called straight away and must still report the dead
    // address under its own code.
    CloudApp offline(config, secrets);
    try {
        waitOrThrow(offline.auth().signIn(QStringLiteral("a@example.com"), QStringLiteral("x")));
        ADD_FAILURE() << "sign-in should fail";
    } catch (const CloudAuthError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("network-request-failed"));
    }
}

TEST_F(CloudAuthTest, SignOutForgetsTheSessionAndChangesOnce)
{
    signInAlice();
    QSignalSpy userChanged(&app->auth(), &CloudAuth::userChanged);
    waitOrThrow(app->auth().signOut());
    // The second call finds no user. It must finish without an error and without another signal.
    waitOrThrow(app->auth().signOut());
    EXPECT_EQ(userChanged.count(), 1);
    EXPECT_TRUE(secrets->entries().isEmpty());
    // With nobody signed in, asking for a token throws; callers don't get an empty string to send.
    EXPECT_THROW(waitOrThrow(app->auth().idToken()), CloudAuthError);
}

TEST(CloudAppTest, UnconfiguredAppFailsClearlyAndSendsNothing)
{
    CloudApp app(config::CloudServicesConfig{}, std::make_shared<MemorySecretStore>());
    // A default-made config counts as not configured: initializing throws, and initialized() stays
    // false afterwards.
    EXPECT_THROW(waitOrThrow(app.ensureInitialized()), CloudNotConfiguredError);
    EXPECT_FALSE(app.initialized());
}

} // namespace
} // namespace mesavo::cloud

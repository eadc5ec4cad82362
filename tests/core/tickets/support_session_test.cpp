/*
 * Tests the support sign-in and the watch for new support replies against a local fake of the
 * cloud backend. A session needs a signed-in user marked as the company account; activation then
 * stores the consent in the preference store. The reply controller needs both before it polls the
 * tickets of that user, and it retries on a timer while either is missing or a poll fails. Tests
 * write tickets straight to the server and wait for the controller's list to follow, so they
 * depend on short poll and retry intervals.
 */
#include "core/cloud/cloud_test_fixture.h"

#include "cloud/cloud_errors.h"
#include "cloud/firestore_document_store.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"
#include "support/tickets/support_reply_attention.h"
#include "support/tickets/support_session.h"
#include "support/tickets/support_ticket_repository.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace mesavo::support {
namespace {

using Json = nlohmann::ordered_json;
using test::waitOrThrow;
using namespace std::chrono_literals;

class SupportSessionTest : public test::CloudFixture {
protected:
    // Builds a new service on each call, so whatever one call leaves for the next has to pass
    // through the app or the store. The temporary lives until the end of the full expression,
    // which is why the calls are wrapped in waitOrThrow on the spot.
    SupportAuthService auth() { return SupportAuthService(*app, store); }
    // Signing in alone is not enough for support: the user must also be marked as the company
    // account. Tests that want the unmarked state call signInAlice() directly.
    cloud::CloudUser signInMarked()
    {
        const auto user = signInAlice();
        CompanyAccountSessionService(app->auth(), store).mark(user);
        return user;
    }
    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
};

// Loading the state reports a missing account quietly, while asking for a session throws. Consent
// is set beforehand, so the account is the one thing lacking.
TEST_F(SupportSessionTest, WithoutCompanyAccountStateLoadsAndSessionFails)
{
    store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    signInAlice(); // signed in, but never marked
    const SupportAuthState state = waitOrThrow(auth().loadState());
    EXPECT_TRUE(state.consentAccepted);
    EXPECT_FALSE(state.companyEmail);
    EXPECT_FALSE(state.hasActiveSession());
    // A try block instead of EXPECT_THROW, because the message is checked too: message() and
    // what() must carry the same text.
    try {
        waitOrThrow(auth().ensureSupportSession());
        ADD_FAILURE() << "no company account";
    } catch (const SupportAuthException& e) {
        EXPECT_EQ(e.message(), SupportAuthService::missingAccountMessage());
        EXPECT_STREQ(e.what(), SupportAuthService::missingAccountMessage().toStdString().c_str());
    }
    EXPECT_THROW(waitOrThrow(auth().activateSupport()), SupportAuthException);
    // activateSupport() has to obtain the session before it writes. The email key is the one to
    // look at, since the test itself has set the consent flag.
    EXPECT_FALSE(store.contains(QString::fromLatin1(kSupportConsentEmailKey))) << "nothing stored before the session";
}

TEST_F(SupportSessionTest, ActivationStoresTheConsentForTheIdentity)
{
    const auto user = signInMarked();
    // Lower bound for the stored acceptance time, taken before the activation starts.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const SupportIdentity identity = waitOrThrow(auth().activateSupport());
    EXPECT_EQ(identity.uid, user.uid);
    EXPECT_EQ(identity.email, QStringLiteral("alice@example.com"));
    EXPECT_EQ(identity.displayName, QStringLiteral("Alice"));
    const SupportConsentState consent = SupportConsentService(store).load();
    EXPECT_TRUE(consent.accepted);
    EXPECT_EQ(consent.email, QStringLiteral("alice@example.com"));
    ASSERT_TRUE(consent.acceptedAt);
    EXPECT_GE(consent.acceptedAt->toEpochMilliseconds(), before);
    // Read through a new service, so the session state must come from what activation left in the
    // app and the store.
    const SupportAuthState state = waitOrThrow(auth().loadState());
    EXPECT_TRUE(state.hasActiveSession());
    EXPECT_EQ(state.companyEmail, state.supportEmail);

    // A stored zero must be told apart from a missing key, so a check for "not zero" would not do
    // when loading.
    store.setInt(QString::fromLatin1(kSupportConsentAtKey), 0);
    EXPECT_EQ(SupportConsentService(store).load().acceptedAt, LocalDateTime::fromEpochMilliseconds(0)) << "0 is the epoch, not none";
}

// Adds a controller and a ticket writer to the session fixture. Tests set uid themselves after
// signing in.
class ReplyAttentionTest : public SupportSessionTest {
protected:
    // Replaces the base set-up instead of extending it, because the poll interval must be in the
    // configuration before the app is created. At 20 ms the fixed waits in the tests span several
    // polls.
    void SetUp() override
    {
        server.start();
        auto config = server.cloudConfig();
        config.backgroundPoll = 20ms;
        app = std::make_unique<cloud::CloudApp>(config, secrets);
        waitOrThrow(app->ensureInitialized());
        controller = std::make_unique<SupportReplyAttentionController>(*app, store);
    }
    // Writes in the typed value form of Firestore's REST interface, where an integer travels as a
    // string. A time that is not given leaves the field out altogether, which matters to a query
    // ordered by it. uid goes into the path, so it must be set first.
    void putTicket(const QString& id, bool unread, const char* sender, std::optional<qint64> updatedMs, std::optional<qint64> createdMs = {})
    {
        Json fields{{"unreadByOwner", {{"booleanValue", unread}}}, {"lastMessageSenderType", {{"stringValue", sender}}}};
        if (updatedMs)
            fields["updatedAt"] = Json{{"integerValue", std::to_string(*updatedMs)}};
        if (createdMs)
            fields["createdAt"] = Json{{"integerValue", std::to_string(*createdMs)}};
        server.putDocument(QStringLiteral("support_users/%1/tickets/%2").arg(uid, id), fields);
    }
    // Keeps the controller's order, so comparing the result checks the sorting as well as the
    // content.
    QStringList pendingIds() const
    {
        QStringList ids;
        for (const auto& t : controller->pendingReplies())
            ids << t.id;
        return ids;
    }
    QString uid;
    // Declared in the most derived fixture, so it is destroyed before the store and the app it was
    // given.
    std::unique_ptr<SupportReplyAttentionController> controller;
};

// Takes away one condition at a time: first consent is missing, then the account, then neither. A
// start that cannot watch returns without throwing, and it must not block a later one.
TEST_F(ReplyAttentionTest, WithoutConsentOrAccountNothingIsWatched)
{
    uid = signInMarked().uid;
    waitOrThrow(controller->startSilently());
    EXPECT_FALSE(controller->watching()) << "no consent";
    store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    CompanyAccountSessionService(app->auth(), store).clear();
    waitOrThrow(controller->startSilently());
    EXPECT_FALSE(controller->watching()) << "no company account: silent";
    CompanyAccountSessionService(app->auth(), store).mark(app->auth().currentUser());
    waitOrThrow(controller->startSilently());
    EXPECT_TRUE(controller->watching()) << "a later call tries again";
    // The push service is one instance for the whole process, and starting the watch passes it the
    // user to work for.
    EXPECT_EQ(SupportPushNotificationService::instance().uid(), uid);
}

// Starting offline used to end the watch for the whole run: the failed first poll left a dead subscription that
// every later start took for a live one, and a later sign-in never started it.
TEST_F(ReplyAttentionTest, AFailedFirstPollIsTriedAgainAndALaterSignInStartsTheWatch)
{
    // First pause and ceiling of the retry timer, short enough for the retries to happen within
    // the test.
    controller->setRetryDelays(40ms, 160ms);
    store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    waitOrThrow(controller->startSilently());
    EXPECT_FALSE(controller->watching()) << "no company account yet";
    EXPECT_TRUE(controller->retryArmed());

    // The account signs in while the network is still down for the first polls.
    server.failNext(QStringLiteral(":runQuery"), 503, {}, 2);
    // From here on startSilently() is not called again: the armed retry has to find the account by
    // itself and outlast the two failed polls.
    uid = signInMarked().uid;
    putTicket(QStringLiteral("a"), true, "support", 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds() == QStringList{QStringLiteral("a")}; }, 5000));
    EXPECT_TRUE(controller->watching());
    EXPECT_FALSE(controller->retryArmed());
    EXPECT_EQ(controller->nextRetryDelay(), 40ms) << "a watch that answers starts the pauses over";
    EXPECT_GE(server.countRequests(QStringLiteral(":runQuery")), 3) << "two failed polls, then one that answered";
}

TEST_F(ReplyAttentionTest, SupportActivatedLaterStartsTheWatchWithoutAnotherCall)
{
    controller->setRetryDelays(40ms, 80ms);
    uid = signInMarked().uid;
    putTicket(QStringLiteral("b"), true, "support", 2000);
    waitOrThrow(controller->startSilently());
    EXPECT_FALSE(controller->watching()) << "no consent yet";
    // The pauses grow up to their ceiling while nothing changes.
    QTest::qWait(200);
    // Pauses of 40 and then 80 ms add up to 120, so the 200 ms wait leaves room to reach the
    // ceiling. Without consent the retries go on, but no watch starts.
    EXPECT_EQ(controller->nextRetryDelay(), 80ms);
    EXPECT_FALSE(controller->watching());
    // Activation runs on a separate service object. The controller learns of it from the store at
    // its next retry.
    waitOrThrow(SupportAuthService(*app, store).activateSupport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds() == QStringList{QStringLiteral("b")}; }, 5000));
    // Disposing must leave no timer that could start the watch again.
    controller->dispose();
    EXPECT_FALSE(controller->retryArmed());
}

TEST_F(ReplyAttentionTest, PendingRepliesFollowTheSnapshotsAndNotifyOnlyOnChange)
{
    uid = signInMarked().uid;
    store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    putTicket(QStringLiteral("a"), true, "support", 1000);
    // Unread and newer than "a", so only the sender type can keep it off the list.
    putTicket(QStringLiteral("mine"), true, "user", 5000);
    // Attached before the start, so that the very first notification is counted.
    QSignalSpy changes(controller.get(), &SupportReplyAttentionController::changed);
    // Both starts are launched before either is awaited, so the second may meet the first half
    // done. They must still end up with a single poller.
    auto first = controller->startSilently();
    auto second = controller->startSilently();
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() == 1; }, 5000));
    EXPECT_EQ(pendingIds(), QStringList{QStringLiteral("a")}) << "the store's own last message is never listed";
    EXPECT_EQ(app->firestore().pollerCount(), 1) << "two overlapping starts share one";

    putTicket(QStringLiteral("a"), true, "support", 1000); // same ticket again, other fields may differ
    // About six polls at 20 ms, enough for a needless notification to show.
    QTest::qWait(120);
    EXPECT_EQ(changes.count(), 1) << "same ids in the same order notify nobody";

    // No update time: ordered by its creation time.
    putTicket(QStringLiteral("b"), true, "support", std::nullopt, 3000);
    putTicket(QStringLiteral("b2"), true, "support", 2000);
    // Waits for at least two and then a little longer, so that a surplus notification is caught by
    // the exact count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(changes.count(), 2) << "one notification for the arrival";
    // "b" has no updatedAt, so the ordered query leaves it out: only the dated tickets are listed.
    EXPECT_EQ(pendingIds(), (QStringList{QStringLiteral("b2"), QStringLiteral("a")}));

    // Clearing the unread flag is enough to drop the ticket; its sender is still "support".
    putTicket(QStringLiteral("a"), false, "support", 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds() == QStringList{QStringLiteral("b2")}; }, 5000));
}

TEST_F(ReplyAttentionTest, ASupportReplyIsListedOnceAndDroppedWhenTheOwnerHasSeenIt)
{
    uid = signInMarked().uid;
    store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    putTicket(QStringLiteral("t1"), false, "user", 1000);
    QSignalSpy changes(controller.get(), &SupportReplyAttentionController::changed);
    waitOrThrow(controller->startSilently());
    QTest::qWait(100);
    EXPECT_TRUE(pendingIds().isEmpty()) << "the store's own message waits for nobody";
    // Baseline for the counts below. Whether the first, empty result notifies is left open here.
    const int quiet = int(changes.count());

    // The support team answers: the backend marks the ticket unread by its owner.
    putTicket(QStringLiteral("t1"), true, "support", 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds() == QStringList{QStringLiteral("t1")}; }, 5000));
    QTest::qWait(150);
    EXPECT_EQ(changes.count(), quiet + 1) << "one notification while the reply stays unread";

    // Goes through the repository to the server, so the list empties only when a later poll brings
    // the change back.
    waitOrThrow(SupportTicketRepository(*app, store).markTicketSeenByOwner(QStringLiteral("t1"), uid));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds().isEmpty(); }, 5000));
    QTest::qWait(100);
    // One notification for the reply's arrival and one for its removal.
    EXPECT_EQ(changes.count(), quiet + 2);
}

TEST_F(ReplyAttentionTest, OrderingUsesUpdateThenCreationTime)
{
    const auto ticket = [](const char* id, std::optional<qint64> updated, std::optional<qint64> created) {
        SupportTicket t;
        t.id = QString::fromLatin1(id);
        t.unreadByOwner = true;
        t.lastMessageSenderType = QStringLiteral("support");
        if (updated)
            t.updatedAt = LocalDateTime::fromEpochMilliseconds(*updated);
        if (created)
            t.createdAt = LocalDateTime::fromEpochMilliseconds(*created);
        return t;
    };
    // Calls the filter directly, with no polling. "new" ranks by its update time of 9000, not its
    // creation time of 1; "created" falls back to 5000 and so passes "old" with 1000; a ticket
    // without either time comes last.
    const auto kept = SupportReplyAttentionController::ticketsWithNewReplies(
        {ticket("old", 1000, std::nullopt), ticket("created", std::nullopt, 5000), ticket("undated", std::nullopt, std::nullopt),
         ticket("new", 9000, 1)});
    QStringList ids;
    for (const auto& t : kept)
        ids << t.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("new"), QStringLiteral("created"), QStringLiteral("old"), QStringLiteral("undated")}));
}

TEST_F(ReplyAttentionTest, ActivateTwiceKeepsOneSubscriptionAndAnErrorEmptiesTheList)
{
    uid = signInMarked().uid;
    putTicket(QStringLiteral("a"), true, "support", 1000);
    const SupportIdentity identity{uid, QStringLiteral("alice@example.com"), std::nullopt};
    // activate() takes the identity as given, so no consent is stored in this test. Repeating it
    // for the same user must keep the running subscription.
    waitOrThrow(controller->activate(identity));
    waitOrThrow(controller->activate(identity));
    EXPECT_EQ(app->firestore().pollerCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingIds().size() == 1; }, 5000));
    // Another uid: the client asks, the backend refuses, the list empties.
    QSignalSpy changes(controller.get(), &SupportReplyAttentionController::changed);
    waitOrThrow(controller->activate(SupportIdentity{QStringLiteral("someone"), QStringLiteral("x@y"), std::nullopt}));
    // The single change is the step from one ticket to none; the error is not reported as a
    // further notification.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() == 1; }, 5000));
    EXPECT_TRUE(controller->pendingReplies().isEmpty());
}

TEST_F(ReplyAttentionTest, BackgroundPushRaisesOnlyOnlineOrderAlerts)
{
    struct Case {
        const char* name;
        QVariantMap data;
        QStringList alerts;
    };
    // The order id is trimmed, and a number is accepted and turned into text. An id of spaces only
    // is empty after trimming and raises nothing, nor does a push of another type, even with an
    // id.
    const std::vector<Case> cases = {
        {"online order", {{QStringLiteral("type"), QStringLiteral("online_order")}, {QStringLiteral("orderId"), QStringLiteral(" o-1 ")}},
         {QStringLiteral("o-1")}},
        {"numeric id", {{QStringLiteral("type"), QStringLiteral("online_order")}, {QStringLiteral("orderId"), 42}}, {QStringLiteral("42")}},
        {"blank id", {{QStringLiteral("type"), QStringLiteral("online_order")}, {QStringLiteral("orderId"), QStringLiteral("  ")}}, {}},
        {"other type", {{QStringLiteral("type"), QStringLiteral("support_reply")}, {QStringLiteral("orderId"), QStringLiteral("o")}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList alerts;
        // Records the ids instead of showing anything. It refers to the local list, so the task
        // must be finished within the same round of the loop.
        std::function<QCoro::Task<>(QString)> show = [&alerts](QString id) -> QCoro::Task<> {
            alerts << id;
            co_return;
        };
        waitOrThrow(handleSupportBackgroundPush(*app, c.data, show));
        EXPECT_EQ(alerts, c.alerts);
    }
}

} // namespace
} // namespace mesavo::support

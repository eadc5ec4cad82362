/*
 * Drives the support controller through reload, accept, start and dispose, mostly with fake
 * services that answer from the fixture's fields. A reload asks for the session, the consent and
 * the profile, and subscribes to tickets only if the consent fits the account. Gates hold chosen
 * session or profile answers, so a test can overlap two reloads and decide which ends first. The
 * fake subscription hands its callbacks to the test, which then plays the server. The last test
 * runs the controller's own services against the fake cloud server.
 */
#include "../cloud/cloud_test_fixture.h"

#include "cloud/firestore_document_store.h"
#include "state/store/preference_store.h"
#include "support/cloud/fake_company_functions.h"
#include "support/company/company_account_session_service.h"
#include "support/desktop/desktop_support_controller.h"

#include <QTest>
#include <qcoro/qcorotimer.h>

namespace mesavo::support {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// An answer the test releases when it wants; until then the caller waits.
struct ControllerHeldAnswer {
    bool released = false;
    bool fail = false;
    // Counts the callers now held, which tells a test that a reload has really reached this gate.
    int waiting = 0;
    // Polls every millisecond, so the event loop must keep running for a release to be noticed.
    // The failure is checked only after the release; an answer built with both flags true
    // therefore throws without waiting.
    QCoro::Task<void> wait()
    {
        ++waiting;
        while (!released)
            co_await QCoro::sleepFor(1ms);
        --waiting;
        if (fail)
            throw std::runtime_error("held answer failed");
    }
};

// A subscription that only counts its end.
struct ControllerFakeHandle : cloud::ListenerHandle {
    // The counter belongs to the fixture, so it can still be read after the controller has
    // destroyed the handle.
    explicit ControllerFakeHandle(int* ended) : ended(ended) {}
    ~ControllerFakeHandle() override { ++*ended; }
    int* ended;
};

class DesktopSupportControllerTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // A short base delay keeps Firestore retries well inside the five seconds that waitUntil
        // allows.
        app->firestore().setRetryBaseDelay(2ms);
    }

    // Parts answering from the fields below, the sessions and profiles held by the gates given.
    DesktopSupportController::Services heldServices()
    {
        // The lambdas read the fixture's fields when they are called, not when they are built, so
        // a test may change the fields after creating the controller.
        DesktopSupportController::Services services;
        services.cloud = app.get();
        services.store = &store;
        services.ensureSession = [this]() -> QCoro::Task<SupportIdentity> {
            // The call number is taken before waiting, so overlapping calls keep their own gate
            // and identity: call 0 still answers with the first identity if it is released after
            // call 1. Calls beyond the last gate do not wait.
            const int call = sessionCalls++;
            if (call < int(sessionGates.size())) {
                auto wait = sessionGates[call]->wait();
                co_await std::move(wait);
            }
            if (signedOut)
                throw SupportAuthException(QStringLiteral("sem conta"));
            // Calls past the end of the list repeat the last identity, so one entry is enough for
            // a test that reloads several times.
            co_return identities.value(call, identities.isEmpty() ? SupportIdentity{} : identities.last());
        };
        services.loadConsent = [this] { return consent; };
        // Changing the consent field as well makes the next loadConsent return what was just
        // accepted.
        services.acceptConsent = [this](const QString& email) {
            consent.accepted = true;
            consent.email = email;
            accepted.append(email);
        };
        services.loadProfile = [this]() -> QCoro::Task<CompanyProfile> {
            const int call = profileCalls++;
            if (call < int(profileGates.size())) {
                auto wait = profileGates[call]->wait();
                co_await std::move(wait);
            }
            CompanyProfile profile;
            // The call number in the name shows which reload a profile came from: "Loja 1" belongs
            // to the second call.
            profile.storeName = QStringLiteral("Loja %1").arg(call);
            co_return profile;
        };
        services.watchTickets = [this](const QString& uid, DesktopSupportController::TicketsListener onChange,
                                       cloud::ListenerErrorHandler onError) -> std::unique_ptr<cloud::ListenerHandle> {
            watchedUids.append(uid);
            // Only the newest subscription's callbacks are kept here; a test that wants to call an
            // older one must copy it before the next reload.
            deliver = std::move(onChange);
            fail = std::move(onError);
            return std::make_unique<ControllerFakeHandle>(&subscriptionsEnded);
        };
        return services;
    }

    static SupportTicket controllerTicket(const QString& id, bool unreadSupport)
    {
        SupportTicket ticket;
        ticket.id = id;
        ticket.unreadByOwner = unreadSupport;
        // The sender matters as much as the flag, since an unread ticket counts only if support
        // wrote last.
        ticket.lastMessageSenderType = QStringLiteral("support");
        return ticket;
    }

    // Runs the event loop while it waits, which the suspended coroutines need to go on. It returns
    // false after five seconds instead of hanging.
    static bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    // The default account and the default consent share one email, so consent matches unless a
    // test changes either of them.
    QList<SupportIdentity> identities{{QStringLiteral("u1"), QStringLiteral("dona@pizza.com"), std::nullopt}};
    SupportConsentState consent{true, QStringLiteral("dona@pizza.com"), std::nullopt};
    std::vector<std::shared_ptr<ControllerHeldAnswer>> sessionGates;
    std::vector<std::shared_ptr<ControllerHeldAnswer>> profileGates;
    QStringList accepted;
    QStringList watchedUids;
    DesktopSupportController::TicketsListener deliver;
    cloud::ListenerErrorHandler fail;
    int sessionCalls = 0;
    int profileCalls = 0;
    int subscriptionsEnded = 0;
    bool signedOut = false;
};

TEST_F(DesktopSupportControllerTest, ReloadBringsTheLiveStateAndCountsUnreadReplies)
{
    DesktopSupportController controller(heldServices());
    int notified = 0;
    QObject::connect(&controller, &DesktopSupportController::changed, [&] { ++notified; });
    test::waitOrThrow(controller.reload());
    EXPECT_FALSE(controller.loading());
    ASSERT_TRUE(controller.identity());
    EXPECT_EQ(controller.profile()->storeName, QStringLiteral("Loja 0"));
    EXPECT_TRUE(controller.consentMatches());
    EXPECT_EQ(watchedUids, QStringList{QStringLiteral("u1")});
    // The whole reload sends two signals, and the ticket list below adds the third.
    EXPECT_EQ(notified, 2);

    // Of the three tickets only a counts as unread: b is not flagged, and c is flagged but its
    // last message came from the user.
    SupportTicket ownReply = controllerTicket(QStringLiteral("c"), true);
    ownReply.lastMessageSenderType = QStringLiteral("user");
    deliver({controllerTicket(QStringLiteral("a"), true), controllerTicket(QStringLiteral("b"), false), ownReply});
    EXPECT_EQ(controller.tickets().size(), 3);
    EXPECT_EQ(controller.unread(), 1);
    EXPECT_EQ(notified, 3);
}

TEST_F(DesktopSupportControllerTest, FailuresGiveTheirBannerTexts)
{
    {
        signedOut = true;
        DesktopSupportController controller(heldServices());
        test::waitOrThrow(controller.reload());
        EXPECT_EQ(controller.error(), DesktopSupportController::Error::signedOut);
        EXPECT_FALSE(controller.identity());
        EXPECT_FALSE(controller.loading());
    }
    {
        signedOut = false;
        // This gate is already released and set to fail, so the first profile load throws at once.
        // The call counter goes back to 0 so that this controller's first load meets it.
        profileGates = {std::make_shared<ControllerHeldAnswer>(ControllerHeldAnswer{true, true})};
        profileCalls = 0;
        DesktopSupportController controller(heldServices());
        test::waitOrThrow(controller.reload());
        EXPECT_EQ(controller.error(), DesktopSupportController::Error::load);
        // A failed profile leaves the identity unset although an account is signed in.
        EXPECT_FALSE(controller.identity());
        EXPECT_FALSE(controller.consentMatches());
    }
}

TEST_F(DesktopSupportControllerTest, WithNoCloudConfiguredOnlyTheSignInPromptIsLeft)
{
    // The program's own parts over a cloud app that has no project: no banner, a retry could never help.
    cloud::CloudApp unconfigured(config::CloudServicesConfig{}, secrets);
    DesktopSupportController::Services services;
    services.cloud = &unconfigured;
    services.store = &store;
    DesktopSupportController controller(std::move(services));
    test::waitOrThrow(controller.reload());
    EXPECT_FALSE(controller.loading());
    EXPECT_FALSE(controller.identity());
    // Having no identity is not reported as an error here, unlike the signed-out case, where the
    // session service throws.
    EXPECT_FALSE(controller.error());
    EXPECT_FALSE(controller.consentMatches());
}

TEST_F(DesktopSupportControllerTest, ConsentMustNameTheSignedInEmailExactly)
{
    // The email is compared with upper and lower case kept apart, and a matching email is not
    // enough if the accepted flag is false. An accepted consent without an email matches nothing.
    const struct {
        SupportConsentState consent;
        bool matches;
    } cases[] = {
        {{true, QStringLiteral("dona@pizza.com"), std::nullopt}, true},
        {{true, QStringLiteral("outra@pizza.com"), std::nullopt}, false},
        {{true, QStringLiteral("Dona@Pizza.com"), std::nullopt}, false},
        {{false, QStringLiteral("dona@pizza.com"), std::nullopt}, false},
        {{true, std::nullopt, std::nullopt}, false},
    };
    for (const auto& c : cases) {
        consent = c.consent;
        // The list belongs to the fixture and would otherwise carry over subscriptions from the
        // case before.
        watchedUids.clear();
        DesktopSupportController controller(heldServices());
        test::waitOrThrow(controller.reload());
        EXPECT_EQ(controller.consentMatches(), c.matches) << c.consent.email.value_or("-").toStdString();
        // Without a match no subscription is opened, although the identity is still set, so the
        // account is known while consent is pending.
        EXPECT_EQ(watchedUids.size(), c.matches ? 1 : 0);
        EXPECT_TRUE(controller.identity());
    }
}

TEST_F(DesktopSupportControllerTest, AnAuthEventDuringTheFirstReloadWins)
{
    // Both session answers are held. The first reload would bring "old" and the second "new", so
    // the uid shows whose result was kept.
    sessionGates = {std::make_shared<ControllerHeldAnswer>(), std::make_shared<ControllerHeldAnswer>()};
    identities = {{QStringLiteral("old"), QStringLiteral("dona@pizza.com"), std::nullopt},
                  {QStringLiteral("new"), QStringLiteral("dona@pizza.com"), std::nullopt}};
    DesktopSupportController controller(heldServices());
    // Listening has to begin before the sign-in below, or its user change would not start the
    // second reload.
    controller.start();
    bool firstDone = false;
    // Starts the reload without waiting for it, so the test can go on while it is held. The
    // controller and the flag are passed as parameters because captures would die with this
    // temporary lambda, while the coroutine is still suspended.
    [](DesktopSupportController& c, bool& done) -> QCoro::Task<> {
        auto first = c.reload();
        co_await std::move(first);
        done = true;
    }(controller, firstDone);
    ASSERT_TRUE(waitUntil([&] { return sessionGates[0]->waiting == 1; }));
    // The sign-in's user change starts a second reload.
    signInAlice();
    ASSERT_TRUE(waitUntil([&] { return sessionGates[1]->waiting == 1; }));
    // The outdated reload ends first. It must not clear the loading state, set its identity or
    // subscribe, because the newer one is still running.
    sessionGates[0]->released = true;
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_TRUE(controller.loading());
    EXPECT_FALSE(controller.identity());
    EXPECT_TRUE(watchedUids.isEmpty());
    sessionGates[1]->released = true;
    ASSERT_TRUE(waitUntil([&] { return !controller.loading(); }));
    EXPECT_EQ(controller.identity()->uid, QStringLiteral("new"));
    EXPECT_EQ(watchedUids, QStringList{QStringLiteral("new")});
}

TEST_F(DesktopSupportControllerTest, AReloadDuringTheProfileWaitDropsTheOlderResults)
{
    // Only the first profile load is held; the second reload finds no gate and runs straight
    // through.
    profileGates = {std::make_shared<ControllerHeldAnswer>()};
    identities = {{QStringLiteral("old"), QStringLiteral("dona@pizza.com"), std::nullopt},
                  {QStringLiteral("new"), QStringLiteral("dona@pizza.com"), std::nullopt}};
    DesktopSupportController controller(heldServices());
    QList<bool> loadingSeen;
    QList<QString> uidsSeen;
    // Recording the uid at each signal also catches an old identity that shows up briefly and is
    // then replaced, which a check at the end would miss.
    QObject::connect(&controller, &DesktopSupportController::changed, [&] {
        loadingSeen.append(controller.loading());
        uidsSeen.append(controller.identity() ? controller.identity()->uid : QString());
    });
    bool firstDone = false;
    [](DesktopSupportController& c, bool& done) -> QCoro::Task<> {
        auto first = c.reload();
        co_await std::move(first);
        done = true;
    }(controller, firstDone);
    ASSERT_TRUE(waitUntil([&] { return profileGates[0]->waiting == 1; }));
    // The newer reload finishes completely while the older one still waits for its profile, so the
    // older answer arrives last and must be dropped.
    test::waitOrThrow(controller.reload());
    EXPECT_EQ(controller.identity()->uid, QStringLiteral("new"));
    profileGates[0]->released = true;
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(controller.identity()->uid, QStringLiteral("new"));
    EXPECT_EQ(controller.profile()->storeName, QStringLiteral("Loja 1"));
    EXPECT_FALSE(uidsSeen.contains(QStringLiteral("old")));
    EXPECT_EQ(watchedUids, QStringList{QStringLiteral("new")});
}

TEST_F(DesktopSupportControllerTest, StreamErrorAfterAGoodListKeepsTheList)
{
    DesktopSupportController controller(heldServices());
    test::waitOrThrow(controller.reload());
    deliver({controllerTicket(QStringLiteral("a"), false)});
    // An error on the stream sets the banner but leaves the last good list in place; the next list
    // that arrives clears the error.
    fail(cloud::CloudError(QStringLiteral("offline")));
    EXPECT_EQ(controller.error(), DesktopSupportController::Error::stream);
    EXPECT_EQ(controller.tickets().size(), 1);
    deliver({controllerTicket(QStringLiteral("a"), false), controllerTicket(QStringLiteral("b"), false)});
    EXPECT_FALSE(controller.error());
    EXPECT_EQ(controller.tickets().size(), 2);
    // A reload ends the former subscription and ignores what it still sends.
    auto former = deliver;
    // This reload replaces the callback in deliver, so the copy taken just before is what still
    // reaches the ended subscription.
    test::waitOrThrow(controller.reload());
    EXPECT_EQ(subscriptionsEnded, 1);
    former({});
    EXPECT_EQ(controller.tickets().size(), 0);
    deliver({controllerTicket(QStringLiteral("z"), false)});
    EXPECT_EQ(controller.tickets().size(), 1);
}

TEST_F(DesktopSupportControllerTest, AcceptStoresConsentOnlyWithAnIdentity)
{
    consent = {};
    DesktopSupportController controller(heldServices());
    // Before the first reload there is no identity and so no email to store: accept does nothing
    // and does not even ask for a session.
    test::waitOrThrow(controller.accept());
    EXPECT_TRUE(accepted.isEmpty());
    EXPECT_EQ(sessionCalls, 0);
    test::waitOrThrow(controller.reload());
    EXPECT_FALSE(controller.consentMatches());
    test::waitOrThrow(controller.accept());
    EXPECT_EQ(accepted, QStringList{QStringLiteral("dona@pizza.com")});
    EXPECT_TRUE(controller.consentMatches());
    // One session call comes from the reload and one from the second accept, which reloads after
    // storing the consent.
    EXPECT_EQ(sessionCalls, 2);
}

TEST_F(DesktopSupportControllerTest, NothingChangesAfterDispose)
{
    profileGates = {std::make_shared<ControllerHeldAnswer>()};
    DesktopSupportController controller(heldServices());
    int notified = 0;
    bool done = false;
    [](DesktopSupportController& c, bool& finished) -> QCoro::Task<> {
        auto first = c.reload();
        co_await std::move(first);
        finished = true;
    }(controller, done);
    ASSERT_TRUE(waitUntil([&] { return profileGates[0]->waiting == 1; }));
    // Connected only after the reload has begun, so the signal sent at its start is not counted
    // and the expected total is 0.
    QObject::connect(&controller, &DesktopSupportController::changed, [&] { ++notified; });
    controller.dispose();
    // The held reload still runs to its end after dispose, which firstly lets its caller finish;
    // its result is dropped.
    profileGates[0]->released = true;
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(controller.identity());
    test::waitOrThrow(controller.reload());
    EXPECT_EQ(notified, 0);
    // The one call is from the first reload; a reload after dispose returns without asking for a
    // session.
    EXPECT_EQ(sessionCalls, 1);
}

TEST_F(DesktopSupportControllerTest, LiveTicketsFromTheCloud)
{
    test::FakeCompanyFunctions functions{server};
    functions.install();
    const auto user = signInAlice();
    // The session mark and the consent are stored before the reload, because the controller's own
    // services read them from this same store. The consent uses the account's own email, as it has
    // to match exactly.
    CompanyAccountSessionService(app->auth(), store).mark(app->auth().currentUser());
    SupportConsentService(store).accept(user.email);
    // Fields use Firestore's typed value form, in which an integer is sent as a string.
    server.putDocument(QStringLiteral("support_users/%1/tickets/t1").arg(user.uid),
                       Json{{"subject", {{"stringValue", "Impressora"}}},
                            {"status", {{"stringValue", "respondido"}}},
                            {"unreadByOwner", {{"booleanValue", true}}},
                            {"lastMessageSenderType", {{"stringValue", "support"}}},
                            {"updatedAt", {{"integerValue", "1000"}}}});
    DesktopSupportController::Services services;
    services.cloud = app.get();
    services.store = &store;
    DesktopSupportController controller(std::move(services));
    test::waitOrThrow(controller.reload());
    // On failure this prints the controller's error as a number, or -1 if it reported none.
    ASSERT_TRUE(controller.identity()) << (controller.error() ? int(*controller.error()) : -1);
    EXPECT_EQ(controller.identity()->email, user.email);
    EXPECT_TRUE(controller.consentMatches());
    // The list comes through the live subscription and may arrive after reload has returned, so it
    // is waited for.
    ASSERT_TRUE(waitUntil([&] { return controller.tickets().size() == 1; }));
    EXPECT_EQ(controller.unread(), 1);
    // Signing out reloads to the signed-out state.
    controller.start();
    test::waitOrThrow(app->auth().signOut());
    // Loading is also false before the sign-out's reload begins, so the wait needs the error as
    // well to know that the reload has ended.
    ASSERT_TRUE(waitUntil([&] { return !controller.loading() && controller.error(); }));
    EXPECT_EQ(controller.error(), DesktopSupportController::Error::signedOut);
    EXPECT_TRUE(controller.tickets().isEmpty());
}

} // namespace
} // namespace mesavo::support

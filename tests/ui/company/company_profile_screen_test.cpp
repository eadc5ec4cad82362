/*
 * Exercises the company account screen, its desktop view and its sign-in dialog against a fake
 * cloud server. The fixture starts the server, initialises a CloudApp on it and adds one user with
 * a known store; a test then adjusts server answers or stored keys, builds a screen and waits for
 * it to finish loading. On opening, the screen accepts a cloud user as its own if the settings
 * store also marks that account, which is why most setups go through signInMarked(). Results are
 * read back from the widgets, the settings store and the cloud session.
 */
#include "../shell/shell_fixture.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/secret_store.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/snackbar.h"
#include "settings/store_profile.h"
#include "shell/desktop_shell.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/cloud/fake_company_functions.h"
#include "support/company/company_account_session_service.h"
#include "support/company/company_profile_auth_dialog.h"
#include "support/company/company_profile_screen.h"
#include "support/company/desktop_company_account_view.h"
#include "support/identity/store_identity_service.h"
#include "support/task_wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using Json = nlohmann::ordered_json;

class CompanyProfileScreenTest : public ShellFixture {
protected:
    CompanyProfileScreenTest()
    {
        // The server starts first because the cloud app is built from its configuration and
        // initialised against it straight away.
        server.start();
        cloud = std::make_unique<cloud::CloudApp>(server.cloudConfig(), secrets);
        mesavo::test::waitOrThrow(cloud->ensureInitialized());
        functions.install();
        // Keeps each reported request in arrival order; syncCalls() later filters this list by
        // path.
        functions.onBody = [this](const QString& path, const QByteArray& body) { bodies.append({path, body}); };
        aliceUid = server.addUser(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), QStringLiteral("Dona"));
        // A fixed id makes the shortened forms on screen predictable, such as "company_st…0001".
        functions.storeOf(aliceUid).id = QStringLiteral("company_store_abcdefghij_0001");
    }

    // The snackbar host is installed on the root before a screen exists, so that
    // SnackbarHost::find() called with a descendant can reach it. The caller owns the root, and
    // destroying it also destroys the screen made inside it.
    std::unique_ptr<QWidget> host(int width = 1000, int height = 900)
    {
        auto root = std::make_unique<QWidget>();
        root->resize(width, height);
        SnackbarHost::install(root.get());
        root->show();
        return root;
    }

    // Builds the screen with its two dialogs replaced by callbacks that the test controls. The
    // returned pointer belongs to the parent widget, so it must not be deleted by the test nor
    // used after the root is gone.
    CompanyProfileScreen* makeScreen(QWidget* parent, bool desktop, std::function<QCoro::Task<>()> onExit = {})
    {
        CompanyProfileScreen::Options options;
        options.desktopLayout = desktop;
        options.cloud = cloud.get();
        options.onExitSession = std::move(onExit);
        // Answers at once with nextCredentials, where an empty optional plays the part of a
        // dismissed dialog. The counter lets a test prove that the question was asked even when
        // nothing came back.
        options.askCredentials = [this](QWidget*) -> QCoro::Task<std::optional<CompanyProfileCredentials>> {
            ++asks;
            co_return nextCredentials;
        };
        // The hook runs before the coroutine completes, so whatever it changes on the server is in
        // place when the screen continues.
        options.openStoreData = [this](QWidget*) -> QCoro::Task<> {
            if (onStoreData)
                onStoreData();
            co_return;
        };
        auto* screen = new CompanyProfileScreen(scope, std::move(options), parent);
        screen->resize(parent->size());
        screen->show();
        return screen;
    }

    // Both steps are needed: signing in creates the cloud session, and mark() records that user in
    // the settings store. With the first step alone, the screen treats the user as belonging to
    // another feature and stays signed out.
    void signInMarked()
    {
        mesavo::test::waitOrThrow(cloud->auth().signIn(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1")));
        support::CompanyAccountSessionService(cloud->auth(), store).mark(cloud->auth().currentUser());
    }

    // Keeps the event loop running while it polls, which the screen's coroutines and the server
    // need to make progress. It returns false after 5 seconds, so callers wrap it in ASSERT_TRUE
    // to stop at a time-out.
    static bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
    // A missing button fails the test but returns from this helper alone. Clicking a disabled
    // button does nothing in Qt, so that mistake shows up later as a time-out in the caller's
    // wait.
    static void press(QWidget* root, const QString& name)
    {
        auto* widget = root->findChild<QAbstractButton*>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        widget->click();
    }
    // Matches on part of the path, so it counts both the real function path and the bare "sync"
    // entry that one test appends by hand.
    int syncCalls() const
    {
        return int(std::count_if(bodies.begin(), bodies.end(), [](const auto& b) { return b.first.contains(QLatin1String("sync")); }));
    }

    // The declaration order matters: functions takes a reference to the server and the cloud app
    // is configured from it, so the server is constructed before them and destroyed after them.
    mesavo::test::FakeCloudServer server;
    mesavo::test::FakeCompanyFunctions functions{server};
    // Shared with the cloud app so that a test can look into the secret store and check that
    // sign-out removed the session.
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    std::unique_ptr<cloud::CloudApp> cloud;
    QString aliceUid;
    std::optional<CompanyProfileCredentials> nextCredentials;
    std::function<void()> onStoreData;
    QList<QPair<QString, QByteArray>> bodies;
    int asks = 0;
};

TEST_F(CompanyProfileScreenTest, SignInMarksTheAccountAndShowsItsStore)
{
    auto root = host();
    auto* screen = makeScreen(root.get(), true);
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    ASSERT_NE(root->findChild<QWidget*>(QStringLiteral("company-signed-out")), nullptr);
    nextCredentials = CompanyProfileCredentials{QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), false};
    press(root.get(), QStringLiteral("company-sign-in"));
    // The account view appears at the end of the whole chain of sign-in, marking and profile
    // loading, so waiting for it covers each of those steps.
    ASSERT_TRUE(waitUntil([&] { return root->findChild<DesktopCompanyAccountView*>() != nullptr; }));
    EXPECT_EQ(store.getString(QString::fromLatin1(support::kCompanyAccountUidKey)), aliceUid);
    EXPECT_EQ(support::StoreIdentityService(store).readStoreId(), QStringLiteral("company_store_abcdefghij_0001"));
    auto* name = root->findChild<QLabel*>(QStringLiteral("desktop-company-store-name"));
    ASSERT_NE(name, nullptr);
    // With plain text, a store name containing markup is shown literally; a QLabel left on
    // automatic detection could render it as rich text.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    // The desktop form keeps the first 10 and the last 4 characters of this 29-character id.
    EXPECT_EQ(root->findChild<QLabel*>(QStringLiteral("desktop-company-store-id"))->text(), QStringLiteral("Loja company_st…0001"));
    EXPECT_EQ(root->findChild<ElidedLabel*>(QStringLiteral("desktop-company-email"))->fullText(), QStringLiteral("dona@pizza.com"));
}

TEST_F(CompanyProfileScreenTest, CreateAccountMakesANewUserAndShowsTheCompactCard)
{
    auto root = host(420, 700);
    auto* screen = makeScreen(root.get(), false);
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    // The last member asks for a new account instead of a sign-in, so this address must not exist
    // on the server beforehand.
    nextCredentials = CompanyProfileCredentials{QStringLiteral("nova@loja.com"), QStringLiteral("abcdef"), true};
    press(root.get(), QStringLiteral("company-sign-in"));
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("company-compact-card")) != nullptr; }));
    EXPECT_EQ(cloud->auth().currentUser()->email, QStringLiteral("nova@loja.com"));
    EXPECT_EQ(root->findChild<ElidedLabel*>(QStringLiteral("company-compact-name"))->fullText(), QStringLiteral("Loja Mesavo"));
    // The compact form keeps 6 leading characters where the desktop form keeps 10.
    EXPECT_EQ(root->findChild<ElidedLabel*>(QStringLiteral("company-compact-store-id"))->fullText(), QStringLiteral("Loja compan…0001"));
}

TEST_F(CompanyProfileScreenTest, AuthenticationErrorsShowTheirTextAndStaySignedOut)
{
    struct Case {
        const char* name;
        CompanyProfileCredentials credentials;
        QString message;
    };
    // The first two failures have a text of their own, while the unknown user falls back to the
    // general loading message. None of them signs anyone in, so each row starts from the same
    // signed-out state.
    const std::vector<Case> cases = {
        {"wrong password", {QStringLiteral("dona@pizza.com"), QStringLiteral("errada1"), false}, QStringLiteral("E-mail ou senha inválidos.")},
        {"taken e-mail", {QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), true}, QStringLiteral("Já existe uma conta com este e-mail.")},
        {"unknown user", {QStringLiteral("quem@x.com"), QStringLiteral("segredo1"), false},
         QStringLiteral("Não foi possível carregar os dados. Tente novamente.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each row brings a new snackbar host, so a message left from the row
        // before cannot satisfy the wait below.
        auto root = host();
        auto* screen = makeScreen(root.get(), true);
        ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
        nextCredentials = c.credentials;
        press(root.get(), QStringLiteral("company-sign-in"));
        ASSERT_TRUE(waitUntil([&] { return SnackbarHost::find(screen)->isShowing(); }));
        EXPECT_EQ(SnackbarHost::find(screen)->message(), c.message);
        EXPECT_FALSE(screen->signedIn());
        EXPECT_FALSE(store.contains(QString::fromLatin1(support::kCompanyAccountUidKey)));
    }
}

TEST_F(CompanyProfileScreenTest, ProfileErrorsShowTheirPanel)
{
    // The mapping from error code to text is static and can be checked without a screen or a
    // server.
    EXPECT_EQ(CompanyProfileScreen::errorText(*l10n, QStringLiteral("invalid-credential")), QStringLiteral("E-mail ou senha inválidos."));
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString text;
        bool retry;
    };
    // Two rows answer 200 with an unusable body, which shows that the profile's shape is checked
    // and not just the HTTP status. The account without a linked store is the one row that offers
    // no retry.
    const std::vector<Case> cases = {
        {"not linked", 409, R"({"status":"store_account_not_linked"})", QStringLiteral("Esta conta ainda não possui uma loja vinculada."), false},
        {"auth required", 401, R"({"status":"auth_required"})", QStringLiteral("Entre com a conta da empresa para continuar."), true},
        {"invalid profile", 200, R"({"ok":true})", QStringLiteral("Não foi possível carregar os dados. Tente novamente."), true},
        {"html", 500, "<html/>", QStringLiteral("Não foi possível carregar os dados. Tente novamente."), true},
        {"store not an object", 200, R"({"profile":{"store":"x"}})", QStringLiteral("Não foi possível carregar os dados. Tente novamente."), true},
    };
    signInMarked();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must be in place before the screen is made, because the screen loads its
        // profile on opening. Each pass replaces the handler of the previous one.
        server.setFunction(QStringLiteral("api/get-company-profile"),
                           [&](const mesavo::test::FakeCloudRequest&) { return mesavo::test::FakeFunctionAnswer{c.status, c.body}; });
        auto root = host();
        auto* screen = makeScreen(root.get(), true);
        ASSERT_TRUE(waitUntil([&] { return screen->signedIn() && !screen->loading(); }));
        auto* text = root->findChild<QLabel*>(QStringLiteral("company-error-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.text);
        EXPECT_EQ(root->findChild<QPushButton*>(QStringLiteral("company-retry")) != nullptr, c.retry);
        EXPECT_EQ(root->findChild<QPushButton*>(QStringLiteral("company-compact-sign-out")), nullptr);
        // Whatever the failure, the panel lets the user leave the account.
        EXPECT_NE(root->findChild<QPushButton*>(QStringLiteral("company-error-sign-out")), nullptr);
    }
}

// A profile that cannot load used to hold the user in the account: the error panel had no way out.
TEST_F(CompanyProfileScreenTest, TheErrorPanelSignsOut)
{
    signInMarked();
    server.setFunction(QStringLiteral("api/get-company-profile"),
                       [](const mesavo::test::FakeCloudRequest&) { return mesavo::test::FakeFunctionAnswer{500, "<html/>"}; });
    auto root = host();
    int exits = 0;
    auto* screen = makeScreen(root.get(), true, [&exits]() -> QCoro::Task<> {
        ++exits;
        co_return;
    });
    // Waiting for the error status first makes sure the panel, and not the normal profile view, is
    // what gets pressed.
    ASSERT_TRUE(waitUntil([&] { return screen->errorStatus().has_value() && !screen->loading(); }));
    press(root.get(), QStringLiteral("company-error-sign-out"));
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("company-signed-out")) != nullptr; }));
    EXPECT_FALSE(screen->signedIn());
    EXPECT_FALSE(cloud->auth().currentUser());
    EXPECT_FALSE(store.contains(QString::fromLatin1(support::kCompanyAccountUidKey)));
    EXPECT_EQ(exits, 1) << "the session's exit runs as from the profile";
}

TEST_F(CompanyProfileScreenTest, ALostUserShowsAuthRequiredUntilTheScreenIsMadeAgain)
{
    signInMarked();
    auto root = host();
    auto* screen = makeScreen(root.get(), true);
    ASSERT_TRUE(waitUntil([&] { return screen->profile().has_value() && !screen->loading(); }));
    // The session ends without the screen being told. The refresh then finds no user and reports
    // auth_required, yet signedIn() stays true because a refresh does not undo the screen's own
    // sign-in state.
    mesavo::test::waitOrThrow(cloud->auth().signOut());
    press(root.get(), QStringLiteral("desktop-company-refresh"));
    ASSERT_TRUE(waitUntil([&] { return screen->errorStatus().has_value() && !screen->loading(); }));
    EXPECT_EQ(*screen->errorStatus(), QStringLiteral("auth_required"));
    EXPECT_NE(root->findChild<QPushButton*>(QStringLiteral("company-retry")), nullptr);
    EXPECT_TRUE(screen->signedIn());
}

TEST_F(CompanyProfileScreenTest, AnotherFeaturesUserIsSignedOutWhenSignInIsPressed)
{
    // Signed in but deliberately not marked, as if some other part of the program had opened this
    // session.
    mesavo::test::waitOrThrow(cloud->auth().signIn(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1")));
    auto root = host();
    auto* screen = makeScreen(root.get(), true);
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_FALSE(screen->signedIn()) << "not the marked account";
    nextCredentials.reset(); // the dialog is dismissed
    press(root.get(), QStringLiteral("company-sign-in"));
    // The dismissed dialog changes nothing itself, so a missing user after this point is the
    // result of pressing the button.
    ASSERT_TRUE(waitUntil([&] { return asks == 1; }));
    EXPECT_FALSE(cloud->auth().currentUser());
}

// One row of the name synchronisation table. The names and the pending flag describe the situation
// before loading, the two failure switches choose which request breaks, and the last three members
// are the expected number of sync requests, the flag afterwards and the name on screen.
struct SyncCase {
    const char* name;
    QString localName;
    QString accountName;
    bool pending;
    bool syncFails;
    bool reloadFails;
    int syncs;
    bool pendingAfter;
    QString shown;
};

TEST_F(CompanyProfileScreenTest, LoadSynchronisesTheBusinessNameByItsRules)
{
    // The local name is sent when the account still has the default name or when the pending flag
    // is set. It is not sent when it has one character or differs from the account's name just in
    // case and outer blanks, and the flag then stays as it was. For example, "Pizzaria Bella"
    // against "Cantina" is sent with the flag set, which clears the flag and shows "Pizzaria
    // Bella"; without the flag, "Cantina" stays.
    const std::vector<SyncCase> cases = {
        {"one character", QStringLiteral("P"), QStringLiteral("Loja Mesavo"), true, false, false, 0, true, QStringLiteral("Loja Mesavo")},
        {"default account name", QStringLiteral("Pizzaria Bella"), QStringLiteral("Loja Mesavo"), false, false, false, 1, false, QStringLiteral("Pizzaria Bella")},
        {"other name without flag", QStringLiteral("Pizzaria Bella"), QStringLiteral("Cantina"), false, false, false, 0, false, QStringLiteral("Cantina")},
        {"other name with flag", QStringLiteral("Pizzaria Bella"), QStringLiteral("Cantina"), true, false, false, 1, false, QStringLiteral("Pizzaria Bella")},
        {"case and blanks", QStringLiteral("  pizzaria bella "), QStringLiteral("Pizzaria Bella"), true, false, false, 0, true, QStringLiteral("Pizzaria Bella")},
        {"failing sync sets the flag", QStringLiteral("Pizzaria Bella"), QStringLiteral("Loja Mesavo"), false, true, false, 1, true, QStringLiteral("Loja Mesavo")},
        {"failing reload", QStringLiteral("Pizzaria Bella"), QStringLiteral("Cantina"), true, false, true, 1, true, QStringLiteral("Cantina")},
    };
    signInMarked();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one user, one store and one request list, so each row resets whatever it
        // is going to measure.
        bodies.clear();
        functions.storeOf(aliceUid).name = c.accountName;
        store.setString(QString::fromLatin1(settings::kStoreNameKey), c.localName);
        if (c.pending)
            store.setBool(QString::fromLatin1(settings::kBusinessNameSyncPendingKey), true);
        else
            store.remove(QString::fromLatin1(settings::kBusinessNameSyncPendingKey));
        if (c.syncFails)
            server.failNext(QStringLiteral("sync-company-business-name"), 503, R"({"status":"unavailable"})");
        // The first profile load has to succeed and the one after the sync has to fail, so the
        // failure is armed from inside the sync handler. This handler replaces the usual one and
        // therefore records its request itself. It leaves the account's name alone, so "Cantina"
        // from the first load stays on screen and the flag stays set.
        if (c.reloadFails)
            server.setFunction(QStringLiteral("api/sync-company-business-name"), [&](const mesavo::test::FakeCloudRequest& request) {
                bodies.append({QStringLiteral("sync"), request.body});
                server.failNext(QStringLiteral("get-company-profile"), 500, "{}");
                return mesavo::test::FakeFunctionAnswer{200, "{}"};
            });
        auto root = host();
        auto* screen = makeScreen(root.get(), false);
        ASSERT_TRUE(waitUntil([&] { return screen->signedIn() && !screen->loading(); }));
        // The forced failure is not expected among the recorded requests, so its row adds it by
        // hand: 0 recorded plus 1 gives the expected 1.
        EXPECT_EQ(syncCalls() + (c.syncFails ? 1 : 0), c.syncs);
        // A removed key counts as not pending, so the check does not care whether a false was
        // written or the key is absent.
        EXPECT_EQ(store.getBool(QString::fromLatin1(settings::kBusinessNameSyncPendingKey)).value_or(false), c.pendingAfter);
        ASSERT_TRUE(screen->profile());
        EXPECT_EQ(screen->profile()->storeName, c.shown);
        EXPECT_FALSE(screen->errorStatus()) << "a failed synchronisation shows nothing";
        // Puts the normal sync handler back, because the replacement would otherwise outlast this
        // row.
        if (c.reloadFails)
            functions.install();
    }
}

TEST_F(CompanyProfileScreenTest, RenameOpensTheStoreDataAndReloads)
{
    signInMarked();
    auto root = host();
    auto* screen = makeScreen(root.get(), true);
    ASSERT_TRUE(waitUntil([&] { return screen->profile().has_value() && !screen->loading(); }));
    int opened = 0;
    // The new name is set on the server alone, so it can reach the screen only through a reload
    // after the store data closes.
    onStoreData = [&] {
        ++opened;
        functions.storeOf(aliceUid).name = QStringLiteral("Nome Novo");
    };
    press(root.get(), QStringLiteral("desktop-company-edit-business"));
    ASSERT_TRUE(waitUntil([&] { return screen->profile() && screen->profile()->storeName == QStringLiteral("Nome Novo"); }));
    EXPECT_EQ(opened, 1);
}

TEST_F(CompanyProfileScreenTest, SignOutInTheHubStaysAndInTheShellRunsItsExit)
{
    signInMarked();
    {
        auto root = host();
        // No exit callback is passed here, so signing out has to end on the signed-out page of the
        // same screen.
        auto* screen = makeScreen(root.get(), false);
        ASSERT_TRUE(waitUntil([&] { return screen->profile().has_value(); }));
        press(root.get(), QStringLiteral("company-compact-sign-out"));
        ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("company-signed-out")) != nullptr; }));
        EXPECT_FALSE(store.contains(QString::fromLatin1(support::kCompanyAccountUidKey)));
        EXPECT_FALSE(cloud->auth().currentUser());
        EXPECT_FALSE(mesavo::test::waitOrThrow(secrets->read(cloud::CloudAuth::sessionKey()))) << "the session leaves the protected store";
    }
    signInMarked();
    // The LAN host must count as running before the exit, or there would be nothing for the shell
    // to stop.
    fakes.lan->serverStatus = LanServerStatus::running;
    // Declared before the root so that it outlives the screen, whose exit callback refers to it.
    DesktopShell shell(scope, []() -> QCoro::Task<> { co_return; });
    // -1 means the exit action has not run yet. The action copies the number of stops at that
    // moment, so a 1 proves that the host was stopped earlier and not afterwards.
    int stopsAtExit = -1;
    shell.setExitSessionAction([&]() -> QCoro::Task<> {
        stopsAtExit = fakes.lan->stops;
        co_return;
    });
    auto root = host();
    auto* screen = makeScreen(root.get(), true, [&shell] { return shell.exitSession(); });
    ASSERT_TRUE(waitUntil([&] { return screen->profile().has_value(); }));
    press(root.get(), QStringLiteral("desktop-company-sign-out"));
    ASSERT_TRUE(waitUntil([&] { return stopsAtExit >= 0; }));
    EXPECT_EQ(stopsAtExit, 1) << "the LAN host stopped before the exit";
    EXPECT_FALSE(screen->signedIn());
}

TEST_F(CompanyProfileScreenTest, StoreIdsAreShortenedForEachLayout)
{
    // Each row holds the id, its compact form and its desktop form. Compact ids stay whole up to
    // 12 characters and then become 6 + 4; desktop ids stay whole up to 18 and then become 10 + 4.
    // The 13-character id is therefore shortened in one layout and whole in the other, and an
    // empty id stays empty.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghijkl"), QStringLiteral("abcdefghijkl")},
        {QStringLiteral("abcdefghijklm"), QStringLiteral("abcdef…jklm"), QStringLiteral("abcdefghijklm")},
        {QStringLiteral("abcdefghijklmnopqr"), QStringLiteral("abcdef…opqr"), QStringLiteral("abcdefghijklmnopqr")},
        {QStringLiteral("abcdefghijklmnopqrs"), QStringLiteral("abcdef…pqrs"), QStringLiteral("abcdefghij…pqrs")},
        {QString(), QString(), QString()},
    };
    for (const auto& [id, compact, desktop] : cases) {
        EXPECT_EQ(CompanyProfileScreen::compactStoreId(id), compact) << id.toStdString();
        EXPECT_EQ(DesktopCompanyAccountView::shortStoreId(id), desktop) << id.toStdString();
    }
}

TEST_F(CompanyProfileScreenTest, CopyPutsTheWholeIdOnTheClipboard)
{
    auto root = host();
    // The view is built directly from its inputs, without a screen or a session. Only the store id
    // is filled in, so the e-mail label has to show its placeholder.
    DesktopCompanyAccountView::Inputs inputs;
    inputs.profile.storeId = QStringLiteral("company_store_abcdefghij_0001");
    auto* view = new DesktopCompanyAccountView(*l10n, inputs, root.get());
    view->resize(root->size());
    view->show();
    // Cleared first so that text left by an earlier copy cannot make the check pass.
    QApplication::clipboard()->clear();
    press(view, QStringLiteral("desktop-company-copy-id"));
    EXPECT_EQ(QApplication::clipboard()->text(), inputs.profile.storeId);
    EXPECT_EQ(SnackbarHost::find(view)->message(), QStringLiteral("Copiado para a área de transferência."));
    EXPECT_EQ(SnackbarHost::find(view)->durationMs(), 4000);
    EXPECT_EQ(view->findChild<ElidedLabel*>(QStringLiteral("desktop-company-email"))->fullText(), QStringLiteral("Conta sem e-mail"));
}

TEST_F(CompanyProfileScreenTest, ViewFollowsItsBreakpoints)
{
    struct Case {
        int inner; // the store panel's width inside its margin; -1: only the window width matters
        int window;
        int margin;
        int tile;
        bool editBeside;
        bool infoBeside;
    };
    // Window 700 and up: 30 of margin each side (16 below), the panels 2 x 24 inside.
    const auto windowFor = [](int inner) { return inner + 48 + 60 >= 700 ? inner + 48 + 60 : inner + 48 + 32; };
    // The rows sit on either side of each breakpoint: 550 for the larger tile, 780 for the edit
    // button and 800 for the info block, measured inside the store panel. For an inner width of
    // 550, 550 + 48 + 60 = 658 is below 700, so the window is 550 + 48 + 32 = 630 with a margin of
    // 16. For 780 the window is 888 with a margin of 30.
    const std::vector<Case> cases = {
        {-1, 699, 16, 64, false, false},
        {-1, 700, 30, 64, false, false},
        {549, windowFor(549), 16, 64, false, false},
        {550, windowFor(550), 16, 92, false, false},
        {779, windowFor(779), 30, 92, false, false},
        {780, windowFor(780), 30, 92, true, false},
        {799, windowFor(799), 30, 92, true, false},
        {800, windowFor(800), 30, 92, true, true},
    };
    DesktopCompanyAccountView::Inputs inputs;
    // The loading state lets the same views also show that refresh is blocked while sign-out stays
    // available.
    inputs.loading = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        DesktopCompanyAccountView view(*l10n, inputs);
        view.resize(c.window, 1400);
        view.show();
        // The resize must have gone through the layout before any width is measured.
        QCoreApplication::processEvents();
        QTest::qWait(1);
        EXPECT_EQ(view.pageMargin(), c.margin);
        if (c.inner >= 0) {
            // The panel's own width includes 24 of padding on each side, which is taken off to get
            // back to the inner width.
            EXPECT_EQ(view.findChild<QFrame*>(QStringLiteral("desktop-company-store-panel"))->width() - 48, c.inner);
            EXPECT_EQ(view.storeTileSide(), c.tile);
            EXPECT_EQ(view.editButtonBeside(), c.editBeside);
            EXPECT_EQ(view.infoBeside(), c.infoBeside);
        }
        EXPECT_FALSE(view.findChild<QToolButton*>(QStringLiteral("desktop-company-refresh"))->isEnabled()) << "disabled while loading";
        EXPECT_NE(view.findChild<QProgressBar*>(QStringLiteral("desktop-company-progress")), nullptr);
        EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("desktop-company-sign-out"))->isEnabled());
    }
}

TEST_F(CompanyProfileScreenTest, DialogChecksOnSubmitOnly)
{
    struct Case {
        const char* name;
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    // The last row separates the two fields: blanks around the e-mail are trimmed, while six
    // blanks are accepted as a password because it is neither trimmed nor checked for content.
    const std::vector<Case> cases = {
        {"no at sign", QStringLiteral("dona.pizza.com"), QStringLiteral("segredo"), QStringLiteral("Informe um e-mail válido."), {}},
        {"five characters", QStringLiteral("a@b"), QStringLiteral("12345"), {}, QStringLiteral("A senha precisa ter ao menos 6 caracteres.")},
        {"six blanks pass", QStringLiteral("  a@b  "), QStringLiteral("      "), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompanyProfileAuthDialog dialog(*l10n);
        // A child widget reports isVisible() only while its window is shown, so the error checks
        // below depend on this call.
        dialog.show();
        auto* email = dialog.findChild<QLineEdit*>(QStringLiteral("company-auth-email"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("company-auth-password"));
        QTest::keyClicks(email, c.email);
        EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("company-auth-email-error"))->isVisible()) << "no checking while typing";
        QTest::keyClick(email, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), password) << "enter in the e-mail moves on";
        QTest::keyClicks(password, c.password);
        QTest::keyClick(password, Qt::Key_Return);
        const auto* emailError = dialog.findChild<QLabel*>(QStringLiteral("company-auth-email-error"));
        const auto* passwordError = dialog.findChild<QLabel*>(QStringLiteral("company-auth-password-error"));
        // An error label that is hidden counts as empty text, so rows without an error need no
        // separate check.
        EXPECT_EQ(emailError->isVisible() ? emailError->text() : QString(), c.emailError);
        EXPECT_EQ(passwordError->isVisible() ? passwordError->text() : QString(), c.passwordError);
        const bool passes = c.emailError.isEmpty() && c.passwordError.isEmpty();
        EXPECT_EQ(dialog.result().has_value(), passes);
        if (passes) {
            EXPECT_EQ(dialog.result()->email, c.email.trimmed());
            EXPECT_EQ(dialog.result()->password, c.password) << "the password as typed";
            EXPECT_FALSE(dialog.result()->createAccount);
        }
    }
}

TEST_F(CompanyProfileScreenTest, DialogModesAndPasswordVisibility)
{
    CompanyProfileAuthDialog dialog(*l10n);
    dialog.show();
    EXPECT_LE(dialog.maximumWidth(), 430);
    auto* title = dialog.findChild<QLabel*>(QStringLiteral("company-auth-title"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("company-auth-password"));
    auto* toggle = dialog.findChild<QToolButton*>(QStringLiteral("company-auth-visibility"));
    auto* submit = dialog.findChild<QPushButton*>(QStringLiteral("company-auth-submit"));
    EXPECT_EQ(title->text(), QStringLiteral("Entre na sua conta"));
    EXPECT_EQ(submit->text(), QStringLiteral("Entrar e vincular"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Mostrar senha"));
    // The tooltip names what the next click will do, so it changes together with the echo mode.
    toggle->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Ocultar senha"));
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("company-auth-email")), QStringLiteral("a@b.c"));
    dialog.findChild<QPushButton*>(QStringLiteral("company-auth-mode-create"))->click();
    EXPECT_EQ(title->text(), QStringLiteral("Crie sua conta"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("company-auth-password-label"))->text(), QStringLiteral("Crie uma senha"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("company-auth-password-help"))->isVisible());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("company-auth-email"))->text(), QStringLiteral("a@b.c")) << "fields keep their text";
    // This pointer and the submit button were looked up before the mode changed, so the dialog has
    // to adapt its existing widgets; building new ones would leave both pointers stale.
    QTest::keyClicks(password, QStringLiteral("abcdef"));
    submit->click();
    ASSERT_TRUE(dialog.result());
    EXPECT_TRUE(dialog.result()->createAccount);
}

// Shows one scene for a look (MESAVO_COMPANY_LOOK: signed-out, dialog, dialog-create, error, view; the PNG goes
// to MESAVO_COMPANY_LOOK_OUT, MESAVO_COMPANY_LOOK_WIDTH sizes it). Skipped otherwise.
TEST_F(CompanyProfileScreenTest, LOOK)
{
    const QString scene = qEnvironmentVariable("MESAVO_COMPANY_LOOK");
    if (scene.isEmpty())
        GTEST_SKIP() << "set MESAVO_COMPANY_LOOK to look at a scene";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    // An unset or non-numeric width reads as 0 and falls back to 1000.
    const int width = qEnvironmentVariableIntValue("MESAVO_COMPANY_LOOK_WIDTH") > 0 ? qEnvironmentVariableIntValue("MESAVO_COMPANY_LOOK_WIDTH") : 1000;
    auto root = host(width, 760);
    QWidget* shot = root.get();
    // Declared after the root that is its parent, so it is destroyed first and removes itself from
    // the parent's children, which avoids a second deletion.
    std::unique_ptr<CompanyProfileAuthDialog> dialog;
    if (scene.startsWith(QLatin1String("dialog"))) {
        dialog = std::make_unique<CompanyProfileAuthDialog>(*l10n, root.get());
        dialog->setCreateMode(scene == QLatin1String("dialog-create"));
        dialog->show();
        shot = dialog.get();
    } else {
        // Set before the screen is made, because the screen asks for the profile as it opens.
        if (scene == QLatin1String("error"))
            server.setFunction(QStringLiteral("api/get-company-profile"),
                               [](const mesavo::test::FakeCloudRequest&) { return mesavo::test::FakeFunctionAnswer{500, "{}"}; });
        // Any other scene name gets a signed-in account, including "compact", which selects the
        // small layout below.
        if (scene != QLatin1String("signed-out"))
            signInMarked();
        auto* screen = makeScreen(root.get(), scene != QLatin1String("compact"));
        // The result is ignored, so a load that never ends still produces a picture of what is
        // there.
        waitUntil([&] { return !screen->loading(); });
    }
    QTest::qWait(300);
    shot->grab().save(qEnvironmentVariable("MESAVO_COMPANY_LOOK_OUT", QStringLiteral("company-look.png")));
}

} // namespace
} // namespace mesavo::ui::test

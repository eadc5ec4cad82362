/*
 * Drives the online menu page, its setup wizard and the order settings page as real widgets
 * against a scripted fake service, and checks the texts shown, the enabled controls and the
 * requests sent. A test prepares the fake's store and answers, opens a page over a real AppState,
 * finds widgets by object name, clicks or types, and then spins the event loop until the service
 * is idle. The base fixture owns the account, the fake server and the functions client, while the
 * fixtures here add the state, the host window and the current page. Order matters throughout:
 * store, draft and scripted answers go in before the page or press that uses them, and pages are
 * destroyed before the state they refer to. The final group saves pictures of the pages instead of
 * checking behaviour, and runs on request.
 */
#include "core/online/online_orders_fixture.h"

#include "cloud/url_launcher.h"
#include "kit/animations.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "online/online_menu_screen.h"
#include "online/online_menu_setup_wizard.h"
#include "online/online_orders_runtime.h"
#include "online/online_orders_screen.h"
#include "state/app_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {
namespace {

using Json = nlohmann::ordered_json;
using mesavo::test::waitForOnline;
using mesavo::test::waitOrThrow;

// Stands in for the system's link opener: it notes the address and reports success, so a test can
// read what would have been opened without a browser starting.
class OnlineScreensRecordingLauncher : public cloud::UrlLauncher {
public:
    QStringList opened;
    QCoro::Task<bool> launch(QString url) override
    {
        opened << url;
        co_return true;
    }
};

// Base for the page tests. The host window lives for the whole test, while the state is built on
// demand by makeState() or by the first openMenu(), which leaves a test room to seed preferences,
// products or server answers beforehand.
class OnlineScreensTest : public mesavo::test::OnlineOrdersFixture {
protected:
    // The base fixture comes up first because the members used later (data folder, server,
    // account, functions) belong to it.
    void SetUp() override
    {
        OnlineOrdersFixture::SetUp();
        animations::setEnabled(false);
        // The launcher is one instance for the whole process, so the earlier one is kept here and
        // put back in TearDown; otherwise later tests would go on writing into this test's
        // recorder.
        m_previousLauncher = cloud::UrlLauncher::instance();
        cloud::UrlLauncher::setInstance(launcher);
        host.resize(1024, 720);
        SnackbarHost::install(&host);
        // The host has to be on screen because a child widget counts as visible only when its
        // ancestors are shown, and named() skips whatever is not visible.
        host.show();
    }
    // Takes things down in the order of their dependencies: dialogs, then the page, then the
    // widgets waiting for deletion, then the state the page was built on, and last the base
    // fixture with the server.
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave its dialog open. Dialogs are windows
        // of their own, so they are found among the top-level widgets rather than through the
        // page.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w))
                d->close();
        // The pointer is cleared by Qt when the page dies, so this is a plain delete of null when
        // the test has already destroyed its page or has not opened one.
        delete screen.data();
        settleUi();
        // A test that fails before makeState() has no state to dispose of.
        if (state)
            state->dispose();
        state.reset();
        cloud::UrlLauncher::setInstance(m_previousLauncher);
        OnlineOrdersFixture::TearDown();
    }
    // Lets the event loop run for the given time by waiting on a condition that stays false, then
    // carries out pending deleteLater() calls. Without the second step a replaced widget could
    // still exist and be found by the next lookup.
    static void settleUi(int ms = 30)
    {
        waitForOnline([] { return false; }, ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A state whose runtime talks to the fake, with a folder of its own.
    AppState& makeState()
    {
        folder = data.filePath(QStringLiteral("device"));
        QDir().mkpath(folder);
        // The store must exist before the state starts, because the runtime factory below reads
        // its pointer when it is run.
        statePrefs = std::make_unique<PreferenceStore>(QDir(folder).filePath(QStringLiteral("prefs.sqlite")));
        AppStatePorts ports;
        // The factory keeps a pointer to the fixture and builds the dependencies when the state
        // asks for its runtime. The objects handed over as raw pointers stay owned by the fixture,
        // which must therefore outlive the state.
        ports.onlineOrders = online::onlineOrdersRuntimeFactory([this](AppState&) {
            online::OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(folder);
            deps.config.retryUnit = std::chrono::milliseconds(1000); // a pending copy waits 5 s
            deps.account = &account;
            deps.secrets = &deviceSecrets;
            deps.preferences = statePrefs.get();
            deps.functions = functions.get();
            return deps;
        });
        state = std::make_unique<AppState>(*statePrefs, ports);
        // Initialisation is awaited before the locale is set and before the caller gets the state,
        // so runtime() can be used straight after this method.
        waitOrThrow(state->initialize());
        waitOrThrow(state->setAppLocaleCode(QStringLiteral("pt_BR"))); // a Brazilian store
        return *state;
    }
    // Needs a state: makeState() or openMenu() must have run, as the pointer is dereferenced
    // unchecked.
    online::OnlineOrdersRuntime& runtime() { return *online::onlineRuntimeOf(*state); }
    online::OnlineMenuService& menu() { return runtime().menuService(); }

    // Opens the menu page inside the host window, building the state first if the test has not.
    // The navigation callbacks are replaced by recorders, so a test sees which way out the page
    // took without other parts of the program being opened. It returns before linking has settled;
    // settleMenu() does that wait.
    OnlineMenuScreen* openMenu()
    {
        if (!state)
            makeState();
        OnlinePageHost pageHost;
        // Keeps the title and the widget and hands the widget to the host, but does not show it. A
        // test that lets a page be pushed has to delete it itself before the state goes away.
        pageHost.pushPage = [this](QWidget*, QString title, QWidget* content) -> QCoro::Task<> {
            pushedTitles << title;
            pushed = content;
            content->setParent(&host);
            co_return;
        };
        // Only counts the call. A test that wants the user signed in sets account.user before
        // pressing the button, so that the account is there when this callback returns.
        pageHost.openCompanyAccount = [this](QWidget*) -> QCoro::Task<> {
            ++accountOpened;
            co_return;
        };
        pageHost.openBusiness = [this](QWidget*) -> QCoro::Task<> {
            ++businessOpened;
            co_return;
        };
        auto* page = new OnlineMenuScreen(*state, *statePrefs, pageHost, &host);
        page->resize(host.size());
        page->show();
        // Recorded so that TearDown, sized() and tests holding only the wizard can reach the page.
        screen = page;
        return page;
    }
    // Waits until the runtime's start and the page's link have run.
    void settleMenu()
    {
        // Waiting for the start is not enough, since the page links again by itself afterwards.
        // The pause lets that second link begin, the busy check waits for its end, and the last
        // settle lets the page redraw from the result.
        waitOrThrow(runtime().initialize());
        settleUi(100); // the page links again once the start has ended
        // A fatal assertion leaves just this helper, not the calling test, which carries on with
        // its next line. That is why tests check shownView() with an assertion of their own after
        // this call.
        ASSERT_TRUE(waitForOnline([&] { return !menu().busy(); }));
        settleUi();
    }

    // Finds the first visible widget with this name and type in any open window. Hidden widgets do
    // not count, so null means "not on screen", and the tests use it to prove that a button is
    // absent as well as present.
    template <typename T = QWidget>
    static T* named(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            // findChildren() leaves out the object it is called on, so a window that bears the
            // name itself, as the dialogs do, needs its own check.
            if (top->objectName() == name)
                if (auto* hit = qobject_cast<T*>(top))
                    return hit;
            for (T* hit : top->findChildren<T*>(name))
                if (hit->isVisible())
                    return hit;
        }
        return nullptr;
    }
    // A missing label gives an empty text, so a comparison with an expected text fails with a
    // readable message instead of crashing.
    static QString textOf(const QString& name)
    {
        auto* label = named<QLabel>(name);
        return label ? label->text() : QString();
    }
    // Waits up to two seconds because a dialog opens some time after the press that asked for it.
    // Null is returned when none appears.
    static QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitForOnline([&] {
            found = named<QDialog>(name);
            return found != nullptr;
        }, 2000);
        return found;
    }
    // Clicks a button as a user could: it must be visible and enabled. Qt ignores click() on a
    // disabled button, so without the second assertion the test would fail much later, at a wait
    // for a request that was not sent.
    static void press(const QString& name)
    {
        // Clears out widgets already marked for deletion, so the lookup finds the button of the
        // current build and not the one it replaced.
        settleUi(1);
        auto* button = named<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString() << " not shown";
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    // Gives the message only while the bar is showing; a message that has gone away again reads as
    // empty.
    static QString snackbar(QWidget* from)
    {
        SnackbarHost* bar = SnackbarHost::find(from);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    // Signs the owner in and gives the fake its store. Call it before the state is built, so the
    // runtime's own start already finds both.
    void linkStore(Json store)
    {
        account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        server.setStore(std::move(store));
    }
    // A store as the service describes it. With setupVersion present the page opens on its main
    // panel; tests erase that key to get the setup wizard. catalogVersion starts at 0, so a first
    // publication sends expectedVersion 0 and is reported as version 1.
    static Json publishedStore(bool published = true)
    {
        return Json{{"id", "store-1"}, {"name", "Cantina Nova"}, {"slug", "cantina-nova"}, {"published", published},
                    {"catalogVersion", 0}, {"setupVersion", 1}, {"profile", {{"name", "Cantina Nova"}, {"phone", "11 3333-4444"}, {"address", "Rua A, 10"}}}};
    }

    std::shared_ptr<OnlineScreensRecordingLauncher> launcher = std::make_shared<OnlineScreensRecordingLauncher>();
    // This and the preferences are lent to the state as raw pointers or references. They are
    // declared before it, so C++ destroys them after it.
    cloud::MemorySecretStore deviceSecrets;
    std::unique_ptr<PreferenceStore> statePrefs;
    std::unique_ptr<AppState> state;
    QString folder;
    // Parent of the pages under test. Being declared after the state, it is destroyed first,
    // together with whatever pages it still holds.
    QWidget host;
    // Guarded pointers, since several tests delete these widgets by hand while the fixture still
    // refers to them.
    QPointer<QWidget> screen;
    QPointer<QWidget> pushed;
    QStringList pushedTitles;
    int accountOpened = 0;
    int businessOpened = 0;

private:
    std::shared_ptr<cloud::UrlLauncher> m_previousLauncher;
};

// --- the menu page ---

TEST_F(OnlineScreensTest, TheSignInPromptComesFirstThenTheProfilePrompt)
{
    Json store = publishedStore();
    store.erase("setupVersion"); // setup is required too
    // The store is set directly instead of through linkStore(), which would sign the owner in and
    // skip the first prompt.
    server.setStore(store);
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    EXPECT_EQ(page->shownView(), QStringLiteral("sign-in"));
    EXPECT_EQ(textOf(QStringLiteral("online-menu-prompt-title")), QStringLiteral("Entre com a conta da empresa"));

    // Signing in through the host links again; a profile the service wants completed shows its prompt.
    account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
    // The answer has to be in place before the press, because the sign-in button leads straight to
    // a new link request.
    server.script(QStringLiteral("open-cardapio-account"),
                  mesavo::test::FakeOnlineScript{403, QString(), QByteArray(R"({"status":"BUSINESS_PROFILE_REQUIRED"})")});
    press(QStringLiteral("online-menu-sign-in"));
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("profile"); }));
    EXPECT_EQ(accountOpened, 1);
    EXPECT_EQ(textOf(QStringLiteral("online-menu-prompt-title")), QStringLiteral("Complete os dados da empresa"));
    press(QStringLiteral("online-menu-open-business"));
    // Opening the business page makes the page link once more, so the test also waits for the
    // service to come to rest.
    ASSERT_TRUE(waitForOnline([&] { return businessOpened == 1 && !menu().busy(); }));
}

TEST_F(OnlineScreensTest, TheMainPanelCopiesOpensAndKeepsBothWhileBusy)
{
    Json store = publishedStore();
    // Without a name from the service the header has to fall back to its general text, checked
    // below.
    store.erase("name");
    linkStore(store);
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    EXPECT_EQ(textOf(QStringLiteral("online-menu-header-name")), QStringLiteral("Loja vinculada"));
    EXPECT_EQ(textOf(QStringLiteral("online-menu-status-title")), QStringLiteral("Publicado"));
    EXPECT_NE(named(QStringLiteral("online-menu-unpublish")), nullptr);
    const QString url = mesavo::test::FakeOnlineServer::publicMenuBaseUrl() + QStringLiteral("cantina-nova");

    // A publication that hangs keeps the service busy.
    mesavo::test::FakeOnlineScript slow;
    // The request gets no answer and ends when the client gives up, which leaves plenty of time to
    // look at the page in its busy state.
    slow.hang = true;
    server.script(QStringLiteral("sync/catalog"), slow);
    press(QStringLiteral("online-menu-publish"));
    QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    // Both conditions are needed: the service turns busy first, and the page shows its progress
    // bar on a later pass of the event loop.
    ASSERT_TRUE(waitForOnline([&] { return menu().busy() && named(QStringLiteral("online-menu-progress")); }));
    for (const char* name : {"online-menu-change-link", "online-menu-orders-settings", "online-menu-publish", "online-menu-unpublish"})
        EXPECT_FALSE(named<QAbstractButton>(QString::fromLatin1(name))->isEnabled()) << name;
    // press() insists on an enabled button, so this line and the one for opening also prove that
    // copy and open stay usable during the hanging publication.
    press(QStringLiteral("online-menu-copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    EXPECT_EQ(snackbar(page), QStringLiteral("Link copiado."));
    press(QStringLiteral("online-menu-open"));
    ASSERT_TRUE(waitForOnline([&] { return launcher->opened.size() == 1; }));
    EXPECT_EQ(launcher->opened.first(), url);
    // The usual wait could be shorter than the client's own time limit, so this one allows six
    // seconds.
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy(); }, 6000));
}

TEST_F(OnlineScreensTest, PublishUnpublishAndDiscardAskFirst)
{
    linkStore(publishedStore());
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    struct Case {
        const char* button;
        const char* path;
    };
    // The order counts: publishing leaves the menu published, so the unpublish button is there for
    // the second case, and the checks after the loop rely on the menu having ended unpublished.
    const Case cases[] = {{"online-menu-publish", "sync/catalog"}, {"online-menu-unpublish", "unpublish"}};
    for (const Case& c : cases) {
        // Starts the count afresh, so the 0 after a refusal and the 1 after a confirmation belong
        // to this case alone.
        server.clearLog();
        press(QString::fromLatin1(c.button));
        QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
        ASSERT_NE(ask, nullptr) << c.button;
        ask->reject(); // closing it any other way is a no
        // Proving that nothing is sent needs some time in which it could have been; checking right
        // after the rejection would pass whatever the page did.
        settleUi(100);
        EXPECT_EQ(server.countRequests(QString::fromLatin1(c.path)), 0) << c.button;
        press(QString::fromLatin1(c.button));
        ask = dialog(QStringLiteral("confirm-dialog"));
        ASSERT_NE(ask, nullptr);
        ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
        // One request and an idle service together show that the confirmed action went out once
        // and has finished, so the next press finds its button enabled.
        ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QString::fromLatin1(c.path)) == 1 && !menu().busy(); })) << c.button;
        settleUi();
    }
    EXPECT_EQ(textOf(QStringLiteral("online-menu-status-title")), QStringLiteral("Ainda não publicado"));
    EXPECT_EQ(named(QStringLiteral("online-menu-unpublish")), nullptr);

    // A publication that fails for now leaves a pending copy: both buttons, published or not.
    server.script(QStringLiteral("sync/catalog"), mesavo::test::FakeOnlineScript{503, QStringLiteral("UNAVAILABLE")});
    press(QStringLiteral("online-menu-publish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    // The 503 counts as a passing failure: the service keeps the copy for a later attempt instead
    // of dropping it, and that copy is what brings up the retry and discard buttons.
    ASSERT_TRUE(waitForOnline([&] { return menu().pending() && !menu().busy(); }));
    settleUi();
    EXPECT_NE(named(QStringLiteral("online-menu-retry")), nullptr);
    press(QStringLiteral("online-menu-discard"));
    QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("confirm-dialog-title"))->text(), QStringLiteral("Descartar envio pendente?"));
    ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    // Discarding also asks first, and the copy is gone only after the confirmation.
    ASSERT_TRUE(waitForOnline([&] { return !menu().pending() && !menu().busy(); }));
}

// A copy waiting to be sent shows both buttons on a published menu too, and both wait while the service runs.
TEST_F(OnlineScreensTest, ThePendingButtonsShowOnAPublishedMenuAndWaitWhileBusy)
{
    linkStore(publishedStore());
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    // Here the menu was published before the failure, which is the difference from the test above:
    // the failed attempt must not change the published status.
    server.script(QStringLiteral("sync/catalog"), mesavo::test::FakeOnlineScript{503, QStringLiteral("UNAVAILABLE")});
    press(QStringLiteral("online-menu-publish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitForOnline([&] { return menu().pending() && !menu().busy(); }));
    settleUi();
    EXPECT_EQ(textOf(QStringLiteral("online-menu-status-title")), QStringLiteral("Publicado"));
    EXPECT_NE(named(QStringLiteral("online-menu-unpublish")), nullptr);
    for (const char* name : {"online-menu-retry", "online-menu-discard"}) {
        auto* button = named<QAbstractButton>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
    // Clears the failing answer first, so the retry meets the slow but successful one set below.
    server.clearScripts();
    mesavo::test::FakeOnlineScript slow;
    // Long enough to inspect the disabled buttons while the retry runs, and short enough for it to
    // succeed, which clears the pending copy.
    slow.delayMs = 800;
    server.script(QStringLiteral("sync/catalog"), slow);
    press(QStringLiteral("online-menu-retry"));
    ASSERT_TRUE(waitForOnline([&] { return menu().busy() && named(QStringLiteral("online-menu-progress")); }));
    for (const char* name : {"online-menu-retry", "online-menu-discard", "online-menu-unpublish"})
        EXPECT_FALSE(named<QAbstractButton>(QString::fromLatin1(name))->isEnabled()) << name;
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy(); }, 6000));
    settleUi();
    EXPECT_FALSE(menu().pending());
    EXPECT_EQ(named(QStringLiteral("online-menu-retry")), nullptr);
}

TEST_F(OnlineScreensTest, TheLinkDialogNormalisesRefusesAndConfirms)
{
    linkStore(publishedStore());
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    // Marks the address as taken at the fake before the dialog asks about it.
    server.takeSlug(QStringLiteral("minha-loja"));
    press(QStringLiteral("online-menu-change-link"));
    QDialog* link = dialog(QStringLiteral("online-link-dialog"));
    ASSERT_NE(link, nullptr);
    auto* field = link->findChild<QLineEdit*>(QStringLiteral("online-link-field"));
    auto* error = link->findChild<QLabel*>(QStringLiteral("online-link-error"));
    auto* go = link->findChild<QPushButton*>(QStringLiteral("online-link-continue"));
    EXPECT_EQ(field->text(), QStringLiteral("cantina-nova"));
    EXPECT_EQ(link->findChild<QLabel*>(QStringLiteral("online-link-prefix"))->text(), QStringLiteral("menu.invalid/"));
    server.clearLog();
    // The length is judged on what is left after normalising. "!a!" has three characters but
    // leaves just "a", "ab" is one short of the minimum of 3, and 81 letters are one over the
    // maximum of 80.
    for (const QString& refused : {QStringLiteral("ab"), QStringLiteral("!a!"), QString(81, QChar(u'a'))}) {
        field->setText(refused);
        go->click();
        EXPECT_EQ(error->text(), QStringLiteral("Use entre 3 e 80 letras, números ou hífens.")) << refused.toStdString();
    }
    // These three were turned down in the dialog itself, without asking the service.
    EXPECT_EQ(server.countRequests(QStringLiteral("slug-availability")), 0);
    field->setText(QStringLiteral("Minha Loja!"));
    // Editing the field takes the old error away at once, before the next check.
    EXPECT_TRUE(error->isHidden());
    go->click();
    ASSERT_TRUE(waitForOnline([&] { return error->text() == QStringLiteral("Este endereço já está em uso."); }));
    // "Minha Loja!" was lowercased, its space became a hyphen and the mark was dropped. The query
    // proves that the normalised form is what the service is asked about.
    EXPECT_EQ(server.requestsTo(QStringLiteral("slug-availability")).back().query, QStringLiteral("slug=minha-loja"));
    // This answer is used up by the next check. The click after it repeats the same address and
    // gets the fake's normal reply, so a failed check can be tried again without retyping.
    server.script(QStringLiteral("slug-availability"), mesavo::test::FakeOnlineScript{500, QStringLiteral("BROKEN")});
    field->setText(QStringLiteral("outra loja"));
    go->click();
    ASSERT_TRUE(waitForOnline([&] { return error->text() == QStringLiteral("Não foi possível verificar este endereço agora."); }));
    go->click();
    QDialog* confirm = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("confirm-dialog-body"))->text(),
              QStringLiteral("O novo endereço será https://menu.invalid/outra-loja. O endereço anterior continuará encaminhando "
                             "clientes para este cardápio."));
    confirm->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitForOnline([&] { return snackbar(page) == QStringLiteral("Link atualizado. O endereço anterior continua funcionando."); }));
    // Read from the fake's own store, so the new address has really been saved there and not
    // merely shown.
    EXPECT_EQ(server.store()["slug"], "outra-loja");
}

TEST_F(OnlineScreensTest, OrdersSettingsTileIsPushedThroughTheHost)
{
    linkStore(publishedStore());
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    press(QStringLiteral("online-menu-orders-settings"));
    ASSERT_TRUE(waitForOnline([&] { return pushed != nullptr; }));
    EXPECT_EQ(pushedTitles, QStringList{QStringLiteral("Recebimento e horários")});
    EXPECT_NE(qobject_cast<OnlineOrdersScreen*>(pushed.data()), nullptr);
    // The pushed page is a child of the host and was built on the state, so it must go now;
    // TearDown deletes the menu page but knows nothing of this one.
    delete pushed.data();
}

// A link without an answer used to leave the page on "Não foi possível preparar o envio…" with nothing to do.
TEST_F(OnlineScreensTest, AnUnansweredLinkOffersItsOwnRetry)
{
    linkStore(publishedStore());
    // Shortens the client's patience before the state exists, so both unanswered link requests end
    // quickly.
    functions->setTimeout(std::chrono::milliseconds(300));
    mesavo::test::FakeOnlineScript hang;
    hang.hang = true;
    hang.count = 2; // the runtime's start and the page's own link
    server.script(QStringLiteral("open-cardapio-account"), hang);
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    // Waiting for idle as well as for the view matters, because the retry button is pressed next
    // and press() demands that it be enabled.
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("link-retry") && !menu().busy(); }));
    EXPECT_EQ(textOf(QStringLiteral("online-menu-prompt-text")),
              QStringLiteral("A conta da empresa demorou a responder. Verifique a conexão e tente conectar novamente."));
    // From here on the fake answers normally, so the retry alone has to carry the page to its main
    // panel.
    server.clearScripts();
    press(QStringLiteral("online-menu-link-retry"));
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("main") && !menu().busy(); }));
    EXPECT_EQ(named(QStringLiteral("online-menu-link-retry")), nullptr) << "linked: no retry offered";
}

// A product whose photo lies outside the program's folders goes out without it; the page says which.
TEST_F(OnlineScreensTest, APublicationNamesTheProductsThatWentWithoutAPhoto)
{
    linkStore(publishedStore());
    // Built ahead of openMenu() because the products must be in the catalogue before anything is
    // published.
    makeState();
    const QString outside = data.filePath(QStringLiteral("elsewhere/calabresa.jpg"));
    QDir().mkpath(QFileInfo(outside).absolutePath());
    const QString inside = data.filePath(QStringLiteral("produto_cardapio_margherita.jpg"));
    for (const QString& path : {outside, inside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The path is written into the contents so that the two files differ. With equal contents
        // they would share one hash, and the count of uploads at the end could not tell one photo
        // from two.
        file.write(QByteArray("\xFF\xD8\xFF") + path.toUtf8());
    }
    const auto product = [](const char* name, const QString& photo) {
        CatalogStateFacade::AddProductArgs p;
        p.name = QString::fromUtf8(name);
        p.price = 30;
        p.menuImagePath = photo;
        return p;
    };
    waitOrThrow(state->catalog().addProduct(product("Pizza Calabresa", outside)));
    waitOrThrow(state->catalog().addProduct(product("Pizza Margherita", inside)));
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    press(QStringLiteral("online-menu-publish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    // The publication still goes through as a single request although one photo is left out.
    ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("sync/catalog")) == 1 && !menu().busy(); }));
    settleUi();
    EXPECT_EQ(textOf(QStringLiteral("online-menu-status-text")),
              QStringLiteral("Catálogo publicado. Versão 1. Publicado sem foto, pois a foto está fora das pastas do programa: "
                             "Pizza Calabresa. Escolha a foto novamente no produto e publique outra vez."));
    // Two products have a photo and one hash arrives, so the photo named in the status text was
    // not uploaded.
    EXPECT_EQ(server.uploadedHashes().size(), 1u) << "the program's own photo went up";
}

// --- the orders settings page ---

class OnlineOrdersScreenTest : public OnlineScreensTest {
protected:
    // The counterpart of openMenu() for the settings page: it builds the state if needed and
    // returns once the page has stopped loading. A failed wait is reported with EXPECT, since a
    // fatal assertion cannot be used in a function that returns a value.
    OnlineOrdersScreen* openOrders()
    {
        if (!state)
            makeState();
        auto* page = new OnlineOrdersScreen(*state, *statePrefs, &host);
        page->resize(host.size());
        page->show();
        screen = page;
        EXPECT_TRUE(waitForOnline([&] { return !page->loading(); }));
        return page;
    }
    // Gives the service that receives orders, after waiting until the runtime has created it and
    // it is idle. It is meant for a linked store; the result is dereferenced even if the wait has
    // failed.
    online::OnlineOrdersService& receiver()
    {
        EXPECT_TRUE(waitForOnline([&] { return runtime().receiver() && !runtime().receiver()->busy(); }));
        return *runtime().receiver();
    }
    // Empty means that nothing has been sent to this path since the log was last cleared. The
    // tests use that as their signal that a save has left.
    QByteArray lastBody(const QString& path) const
    {
        const auto list = server.requestsTo(path);
        return list.empty() ? QByteArray() : list.back().body;
    }
};

TEST_F(OnlineOrdersScreenTest, AnUnlinkedDeviceShowsTheLinkHint)
{
    // No owner is signed in and no store is set, which is what makes the page show the hint in
    // place of the form.
    openOrders();
    EXPECT_EQ(textOf(QStringLiteral("online-orders-link-hint")), QStringLiteral("Vincule o dispositivo ao Duvozeda Roravov."));
}

TEST_F(OnlineOrdersScreenTest, TheFormFillsOnceAndSavesSendTheirBodies)
{
    linkStore(publishedStore());
    // Set before the page opens, because the form takes its values from the service once. The
    // amounts are in cents: 750 becomes "7,50" and 2000 becomes "20,00".
    server.setOrderSetting("deliveryFeeCents", 750);
    server.setOrderSetting("minimumOrderCents", 2000);
    OnlineOrdersScreen* page = openOrders();
    online::OnlineOrdersService& r = receiver();
    ASSERT_TRUE(waitForOnline([&] { return page->form().filled; }));
    settleUi();
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-orders-fee"))->text(), QStringLiteral("7,50"));
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-orders-minimum"))->text(), QStringLiteral("20,00"));

    // A change on the server before any save leaves the fields alone.
    server.setOrderSetting("deliveryFeeCents", 100);
    // Brings the new fee of 100 cents to the receiver. A refill would show "1,00"; the field must
    // keep "7,50" so that a background sync cannot wipe out what the user is typing.
    waitOrThrow(r.sync());
    settleUi();
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-orders-fee"))->text(), QStringLiteral("7,50"));

    struct Case {
        const char* button;
        const char* path;
        const char* body;
        const char* status;
    };
    // Not saved yet: the box only changes the form, and its value travels with the enable request
    // of the first case.
    named<QCheckBox>(QStringLiteral("online-orders-auto-accept"))->setChecked(true);
    // Bodies are compared as text, so the order of the keys counts too. Both carry the fee of 750
    // from the form although the server holds 100 by now, which shows that saves are built from
    // the fields and not from the last sync.
    const Case cases[] = {
        {"online-orders-enable", "orders/settings", R"({"enabled":true,"autoAccept":true,"deliveryFeeCents":750})",
         "Recebimento ativado neste dispositivo."},
        {"online-orders-save-delivery", "delivery-pricing-settings",
         R"({"mode":"fixed","distanceMethod":"straight_line","deliveryFeeCents":750,"minimumOrderCents":2000,)"
         R"("deliveryEstimateMinutes":null,"originAddress":"Rua A, 10","bands":[]})", // the store's own address
         "Taxa fixa de entrega salva."},
    };
    for (const Case& c : cases) {
        press(QString::fromLatin1(c.button));
        ASSERT_TRUE(waitForOnline([&] { return !lastBody(QString::fromLatin1(c.path)).isEmpty() && !r.busy(); })) << c.button;
        settleUi();
        EXPECT_EQ(lastBody(QString::fromLatin1(c.path)).toStdString(), std::string(c.body)) << c.button;
        EXPECT_EQ(textOf(QStringLiteral("online-orders-status")), QString::fromUtf8(c.status)) << c.button;
        // Empties the log so the next case waits for a request of its own instead of matching an
        // old one.
        server.clearLog();
    }

    // The schedule: Monday opened, a period added, saved.
    press(QStringLiteral("online-orders-weekday-toggle-1"));
    settleUi();
    // Opening the day adds no period by itself; this press adds the one counted below, and the
    // saved body shows that it starts out as 11:00 to 23:00.
    press(QStringLiteral("online-orders-period-add-1"));
    settleUi();
    EXPECT_EQ(textOf(QStringLiteral("online-orders-weekday-count-1")), QStringLiteral("1 período"));
    press(QStringLiteral("online-orders-save-schedule"));
    ASSERT_TRUE(waitForOnline([&] { return !lastBody(QStringLiteral("orders/schedule")).isEmpty() && !r.busy(); }));
    settleUi();
    EXPECT_EQ(QString::fromUtf8(lastBody(QStringLiteral("orders/schedule"))),
              QStringLiteral(R"({"timeZone":"America/Sao_Paulo","weeklyHours":[{"weekday":1,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]}],"exceptions":[]})"));
    EXPECT_EQ(textOf(QStringLiteral("online-orders-status")), QStringLiteral("Horários de recebimento salvos."));
}

TEST_F(OnlineOrdersScreenTest, TheClosureDialogKeepsItsLimitsAndTheBannerFollowsTheTime)
{
    linkStore(publishedStore());
    OnlineOrdersScreen* page = openOrders();
    online::OnlineOrdersService& r = receiver();
    settleUi();
    struct Case {
        const char* reason;
        int minutes;
        bool sent;
    };
    // Both sides of the limits: a reason of two letters is too short, 4 minutes is under the
    // minimum and 5 is just enough, and 1440 minutes are exactly the 24 hours allowed.
    const Case cases[] = {{"ab", 30, false}, {"Chuva forte", 4, false}, {"Chuva forte", 5, true}, {"Falta de gás", 1440, true}};
    for (const Case& c : cases) {
        server.clearLog();
        // After a case that was sent the menu is closed and offers "resume" instead. The fourth
        // case therefore first ends the closure made by the third, and clears the log so that
        // request is not counted.
        if (!named(QStringLiteral("online-orders-close-now"))) {
            press(QStringLiteral("online-orders-resume"));
            ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("temporary-closure")) == 1 && !r.busy(); }));
            settleUi();
            server.clearLog();
        }
        press(QStringLiteral("online-orders-close-now"));
        QDialog* ask = dialog(QStringLiteral("online-closure-dialog"));
        ASSERT_NE(ask, nullptr);
        ask->findChild<QLineEdit*>(QStringLiteral("online-closure-reason"))->setText(QString::fromUtf8(c.reason));
        auto* duration = ask->findChild<QComboBox*>(QStringLiteral("online-closure-duration"));
        // The entry with the data value -1 is the one that takes the minutes from the custom
        // field; the text entered below would not count with another entry chosen.
        duration->setCurrentIndex(duration->findData(-1));
        ask->findChild<QLineEdit*>(QStringLiteral("online-closure-custom"))->setText(QString::number(c.minutes));
        ask->findChild<QPushButton*>(QStringLiteral("online-closure-confirm"))->click();
        if (!c.sent) {
            // Time for a request to leave if the refusal had not held, so that the count of 0
            // means something.
            settleUi(100);
            EXPECT_EQ(snackbar(page), QStringLiteral("Informe motivo e duração entre 5 minutos e 24 horas.")) << c.reason;
            EXPECT_EQ(server.countRequests(QStringLiteral("temporary-closure")), 0);
            continue;
        }
        ASSERT_TRUE(waitForOnline([&] { return named(QStringLiteral("online-orders-closed-banner")) != nullptr && !r.busy(); })) << c.reason;
        EXPECT_EQ(QString::fromUtf8(lastBody(QStringLiteral("temporary-closure"))),
                  QStringLiteral(R"({"reason":"%1","durationMinutes":%2})").arg(QString::fromUtf8(c.reason)).arg(c.minutes));
        EXPECT_EQ(textOf(QStringLiteral("online-orders-closed-reason")), QString::fromUtf8(c.reason));
        // Just the beginning is compared, since the time that follows depends on the clock.
        EXPECT_TRUE(textOf(QStringLiteral("online-orders-closed-until")).startsWith(QStringLiteral("Retorno previsto: ")));
        EXPECT_EQ(textOf(QStringLiteral("online-orders-status")), QStringLiteral("Cardápio fechado temporariamente."));
    }
    press(QStringLiteral("online-orders-resume"));
    ASSERT_TRUE(waitForOnline([&] { return named(QStringLiteral("online-orders-pause-card")) != nullptr && !r.busy(); }));
    EXPECT_EQ(textOf(QStringLiteral("online-orders-status")), QStringLiteral("Fechamento temporário encerrado. A agenda voltou a valer."));
}

TEST_F(OnlineOrdersScreenTest, BusyDisablesExactlyTheListedControls)
{
    linkStore(publishedStore());
    OnlineOrdersScreen* page = openOrders();
    online::OnlineOrdersService& r = receiver();
    ASSERT_TRUE(waitForOnline([&] { return page->form().filled; }));
    settleUi();
    // These presses bring the controls to be checked onto the page: distance mode for the bands, a
    // band for its remove button and distance field, and an opened day for its period button. The
    // lookups below fail on a control that is not visible.
    press(QStringLiteral("online-orders-mode-distance"));
    settleUi();
    press(QStringLiteral("online-orders-band-add"));
    settleUi();
    press(QStringLiteral("online-orders-weekday-toggle-0"));
    settleUi();
    mesavo::test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QStringLiteral("orders/schedule"), slow);
    press(QStringLiteral("online-orders-save-schedule"));
    ASSERT_TRUE(waitForOnline([&] { return r.busy(); }));
    // The page takes up the busy state on a later pass of the event loop, so the controls are read
    // after it has redrawn.
    settleUi();
    // What starts a request or changes a choice is locked while one runs. The second list holds
    // what the user may go on editing meanwhile: texts, opened days and new periods or exceptions.
    const char* off[] = {"online-orders-save-schedule", "online-orders-save-delivery", "online-orders-enable", "online-orders-pause",
                         "online-orders-close-now", "online-orders-auto-accept", "online-orders-route", "online-orders-mode-fixed",
                         "online-orders-mode-distance", "online-orders-band-add", "online-orders-band-remove-0", "online-orders-time-zone"};
    for (const char* name : off) {
        QWidget* w = named(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isEnabled()) << name;
    }
    const char* on[] = {"online-orders-weekday-toggle-1", "online-orders-period-add-0", "online-orders-exception-add",
                        "online-orders-origin", "online-orders-minimum", "online-orders-band-km-0"};
    for (const char* name : on) {
        QWidget* w = named(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isEnabled()) << name;
    }
    EXPECT_TRUE(named<QProgressBar>(QStringLiteral("online-orders-progress"))->isVisible());
    ASSERT_TRUE(waitForOnline([&] { return !r.busy(); }, 6000));
}

// "até" between the two times sits level with the fields, not at their foot.
TEST_F(OnlineOrdersScreenTest, ThePeriodsUntilSitsLevelWithItsFields)
{
    linkStore(publishedStore());
    OnlineOrdersScreen* page = openOrders();
    ASSERT_TRUE(waitForOnline([&] { return page->form().filled; }));
    settleUi();
    press(QStringLiteral("online-orders-weekday-toggle-1"));
    settleUi();
    press(QStringLiteral("online-orders-period-add-1"));
    settleUi(100);
    auto* until = named<QLabel>(QStringLiteral("online-orders-period-until"));
    auto* opens = named<QLineEdit>(QStringLiteral("online-orders-period-opensAt"));
    ASSERT_NE(until, nullptr);
    ASSERT_NE(opens, nullptr);
    // Both centres are brought into the page's coordinates because the widgets may have different
    // parents. Centres are compared because label and field differ in height; 3 pixels are allowed
    // for rounding.
    const int untilMiddle = until->mapTo(page, until->rect().center()).y();
    const int fieldMiddle = opens->mapTo(page, opens->rect().center()).y();
    EXPECT_LE(std::abs(untilMiddle - fieldMiddle), 3) << untilMiddle << " against " << fieldMiddle;
}

// --- the wizard ---

class OnlineWizardTest : public OnlineScreensTest {
protected:
    // Brings up the wizard for a signed-in owner whose store is unpublished and has no finished
    // setup, optionally with a saved draft. The result can be null if the page shows another view,
    // so callers assert on it before going on.
    OnlineMenuSetupWizard* openWizard(const std::optional<QString>& draft = std::nullopt)
    {
        Json store = publishedStore(false);
        store.erase("setupVersion");
        store["profile"] = Json{{"name", "Pizzaria São João"}, {"phone", "11 3333-4444"}, {"address", "Rua A, 10"}};
        linkStore(store);
        makeState();
        // The wizard restores its draft when it is created, so the draft is written before the
        // page opens. The key ends in the id of the store from publishedStore().
        if (draft)
            statePrefs->setString(QStringLiteral("online_setup_draft_store-1"), *draft);
        OnlineMenuScreen* page = openMenu();
        settleMenu();
        EXPECT_EQ(page->shownView(), QStringLiteral("setup"));
        return page->findChild<OnlineMenuSetupWizard*>();
    }
    // Replaces the text the way a user does. Inserting over the selection emits textEdited, which
    // setText() does not, so handlers that react to typing run as well.
    static void type(const QString& name, const QString& text)
    {
        auto* field = named<QLineEdit>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        field->selectAll();
        field->insert(text); // an edit by the user
    }
};

TEST_F(OnlineWizardTest, TheSlugIsAskedOnceAfterTypingAndAStaleAnswerIsDropped)
{
    OnlineMenuSetupWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    EXPECT_TRUE(wizard->form().slugAvailable); // the profile's name, checked at once
    server.clearLog();
    type(QStringLiteral("online-wizard-slug"), QStringLiteral("ab"));
    // The wait gives a delayed check time to go out, so the 0 below shows that a two-letter
    // address is not asked about at all.
    settleUi(600);
    EXPECT_EQ(server.countRequests(QStringLiteral("slug-availability")), 0);
    EXPECT_FALSE(wizard->findChild<QLabel*>(QStringLiteral("online-wizard-slug-state"))->isVisible());
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-message")), QStringLiteral("Revise os campos obrigatórios para continuar."));

    // Four edits follow each other without the event loop running in between. One request for the
    // last text shows that typing restarts the wait instead of queueing a check for each step.
    for (const char* text : {"loj", "loja", "loja-n", "loja-nova"})
        type(QStringLiteral("online-wizard-slug"), QString::fromLatin1(text));
    // The mark already says "checking" while the request is still held back, so the user does not
    // see an old result beside new text.
    EXPECT_EQ(named<QLabel>(QStringLiteral("online-wizard-slug-state"))->property("state"), QStringLiteral("checking"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    EXPECT_EQ(server.countRequests(QStringLiteral("slug-availability")), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("slug-availability")).back().query, QStringLiteral("slug=loja-nova"));
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-slug-line")), QStringLiteral("Endereço disponível: https://menu.invalid/loja-nova"));

    // An answer that comes after the text changed is not about the text.
    server.takeSlug(QStringLiteral("tomada"));
    mesavo::test::FakeOnlineScript late;
    // The answer about "tomada" is held for 600 ms while the text moves on to "tomada2". The pause
    // of 800 ms further down outlasts it, so the late answer has arrived before the final checks.
    late.delayMs = 600;
    server.script(QStringLiteral("slug-availability"), late);
    server.clearLog();
    type(QStringLiteral("online-wizard-slug"), QStringLiteral("tomada"));
    // The text may change only once the first request is really on its way; changed earlier, the
    // first check would be dropped before it was sent and nothing stale could arrive.
    ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("slug-availability")) == 1; }));
    type(QStringLiteral("online-wizard-slug"), QStringLiteral("tomada2"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    EXPECT_TRUE(wizard->form().slugAvailable);
    settleUi(800); // the late "in use" for the old text arrives and is dropped
    EXPECT_TRUE(wizard->form().slugAvailable);
    EXPECT_EQ(online::onlinePublicSlug(wizard->form().slug), QStringLiteral("tomada2"));
}

TEST_F(OnlineWizardTest, ARestoredDraftChecksAtOnceAndThePublicationSendsTheSetup)
{
    OnlineMenuSetupWizard* wizard = openWizard(QStringLiteral(R"({"slug":"cantina","delivery":false,"payments":["pix"]})"));
    ASSERT_NE(wizard, nullptr);
    // The draft's address wins over the one made from the profile's name.
    EXPECT_EQ(wizard->form().slug, QStringLiteral("cantina"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    press(QStringLiteral("online-wizard-next")); // 1 → 2
    settleUi();
    EXPECT_EQ(named(QStringLiteral("online-wizard-address")), nullptr); // delivery off: no address step
    press(QStringLiteral("online-wizard-next")); // 2 → 3
    settleUi();
    press(QStringLiteral("online-wizard-next")); // 3 → 4
    settleUi();
    press(QStringLiteral("online-wizard-next")); // 4 → 5
    settleUi();
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-review-modes")), QStringLiteral("Retirada"));
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-review-payments")), QStringLiteral("PIX"));

    // The slug was taken meanwhile: the message and the draft stay.
    server.takeSlug(QStringLiteral("cantina"));
    // The address was free when the wizard checked it and is taken by now, so the refusal comes
    // from the publication itself.
    press(QStringLiteral("online-wizard-publish"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->publishing() && wizard->message(); }));
    EXPECT_EQ(*wizard->message(), QStringLiteral("Esse endereço acabou de ser escolhido por outra loja. Volte e escolha outro."));
    // The draft stays so the owner can go back and change the address without filling in the rest
    // again.
    EXPECT_TRUE(statePrefs->getString(QStringLiteral("online_setup_draft_store-1")).has_value());
}

TEST_F(OnlineWizardTest, EveryContinueOnTheAddressStepChecksAgain)
{
    OnlineMenuSetupWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-wizard-address"))->text(), QStringLiteral("Rua A, 10"));
    // The service returns a fuller form of the address than was sent. Coming back to the step has
    // to show that form, which proves that the answer replaced the field's text.
    server.script(QStringLiteral("validate-address"),
                  mesavo::test::FakeOnlineScript{200, QString(), QByteArray(R"({"valid":true,"address":"Rua A, 10 - Centro, São Paulo - SP"})")});
    press(QStringLiteral("online-wizard-next"));
    ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == 2; }));
    press(QStringLiteral("online-wizard-back"));
    settleUi();
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-wizard-address"))->text(), QStringLiteral("Rua A, 10 - Centro, São Paulo - SP"));
    server.clearLog();
    // The address has just been validated and is unchanged, yet the next press must ask again. The
    // failing answer makes this visible: had the earlier result been reused, the wizard would have
    // moved on.
    server.script(QStringLiteral("validate-address"), mesavo::test::FakeOnlineScript{409, QStringLiteral("DELIVERY_MAP_UNAVAILABLE")});
    press(QStringLiteral("online-wizard-next"));
    ASSERT_TRUE(waitForOnline([&] { return server.countRequests(QStringLiteral("validate-address")) == 1; }));
    settleUi(100);
    // Steps count from 0, so this is the second one, the address step.
    EXPECT_EQ(wizard->form().step, 1);
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-address-error")), QStringLiteral("Não foi possível validar o endereço agora. Tente novamente."));
}

TEST_F(OnlineWizardTest, TheFinalPublicationCarriesTheSetupAndShowsTheMainPanel)
{
    OnlineMenuSetupWizard* wizard = openWizard(QStringLiteral(R"({"slug":"pizzaria-sao-joao","delivery":false})"));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    // Four presses lead from step 0 to step 4. With delivery off the address needs no validation,
    // so a short settle between them is enough.
    for (int i = 0; i < 4; ++i) {
        press(QStringLiteral("online-wizard-next"));
        settleUi();
    }
    press(QStringLiteral("online-wizard-publish"));
    auto* page = qobject_cast<OnlineMenuScreen*>(screen.data());
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("main"); }));
    const Json sent = server.lastCatalogSync();
    ASSERT_TRUE(sent.contains("initialSetup"));
    EXPECT_EQ(sent["initialSetup"]["slug"], "pizzaria-sao-joao");
    EXPECT_EQ(sent["initialSetup"]["deliveryEnabled"], false);
    // The draft names no payment methods, so this is the wizard's own default set in its own
    // order.
    EXPECT_EQ(sent["initialSetup"]["paymentMethods"].dump(), R"(["pix","cash","card"])");
    // A successful publication removes the draft; the next test covers the failures, which keep
    // it.
    EXPECT_FALSE(statePrefs->getString(QStringLiteral("online_setup_draft_store-1")).has_value());
}

// A publication that fails keeps the draft and says why in red; one the service refuses because it is running another
// request shows no success, and "Confirmar e publicar" waits meanwhile.
TEST_F(OnlineWizardTest, AFailedOrRefusedPublicationKeepsTheDraft)
{
    OnlineMenuSetupWizard* wizard = openWizard(QStringLiteral(R"({"slug":"pizzaria-sao-joao","delivery":false})"));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    for (int step = 1; step < 5; ++step) {
        press(QStringLiteral("online-wizard-next"));
        ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == step; }));
        settleUi();
    }
    const QString draftKey = QStringLiteral("online_setup_draft_store-1");
    // Gives the message only when it is drawn in the theme's error colour. A text in another
    // colour reads as empty and fails the comparison with the status.
    const auto redMessage = [] {
        auto* label = named<QLabel>(QStringLiteral("online-wizard-message"));
        return label && label->styleSheet().contains(theme::error.name()) ? label->text() : QString();
    };
    struct Case {
        const char* what;
        mesavo::test::FakeOnlineScript answer;
        const char* message; // none: the service's own status text
    };
    const Case cases[] = {
        {"a service error", mesavo::test::FakeOnlineScript{400, QStringLiteral("CATALOG_INVALID")}, nullptr},
        {"a failure for now", mesavo::test::FakeOnlineScript{503, QStringLiteral("UNAVAILABLE")}, nullptr},
    };
    for (const Case& c : cases) {
        server.clearLog();
        server.script(QStringLiteral("sync/catalog"), c.answer);
        press(QStringLiteral("online-wizard-publish"));
        ASSERT_TRUE(waitForOnline([&] { return !wizard->publishing() && !menu().busy(); })) << c.what;
        settleUi();
        EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 1) << c.what;
        EXPECT_FALSE(menu().status().isEmpty()) << c.what;
        EXPECT_EQ(redMessage(), c.message ? QString::fromUtf8(c.message) : menu().status()) << c.what;
        EXPECT_TRUE(statePrefs->getString(draftKey).has_value()) << c.what;
        // Still on the last step, so the owner can press publish again from there.
        EXPECT_EQ(wizard->form().step, 4) << c.what;
        // Each case must start clean: no leftover scripted answer, and no pending copy from a
        // failure that may be tried again.
        server.clearScripts();
        waitOrThrow(menu().discardPending());
    }

    // Another request of the service is running: the button waits, and a press that gets through all the same is
    // refused by the service with no word of success.
    mesavo::test::FakeOnlineScript slow;
    slow.delayMs = 800;
    server.script(QStringLiteral("open-cardapio-account"), slow);
    // The service is passed as a parameter and not captured. A coroutine keeps copies of its
    // parameters, whereas the captures belong to the lambda object, which is gone at the end of
    // this statement while the coroutine is still running.
    startDetached([](online::OnlineMenuService* s) -> QCoro::Task<> {
        auto opening = s->openAccount();
        co_await std::move(opening);
    }(&menu()), "test open");
    ASSERT_TRUE(waitForOnline([&] { return menu().busy(); }));
    auto* publish = named<QPushButton>(QStringLiteral("online-wizard-publish"));
    ASSERT_NE(publish, nullptr);
    EXPECT_FALSE(publish->isEnabled());
    server.clearLog();
    // click() does nothing on a disabled button, so the signal is sent directly to reach the
    // handler behind it.
    Q_EMIT publish->clicked();
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy(); }));
    settleUi();
    // Nothing was published, and the missing message below shows that the refusal was not
    // presented as a success or as an error.
    EXPECT_EQ(server.countRequests(QStringLiteral("sync/catalog")), 0);
    EXPECT_EQ(named(QStringLiteral("online-wizard-message")), nullptr);
    EXPECT_TRUE(statePrefs->getString(draftKey).has_value());
    EXPECT_TRUE(named<QPushButton>(QStringLiteral("online-wizard-publish"))->isEnabled());
}

// One action of a wizard case: a text typed into a field, or a press when there is no text.
struct OnlineWizardAction {
    const char* name;
    // Null turns the action into a press, so a case can mix typing and clicking in one list.
    const char* text = nullptr;
};

TEST_F(OnlineWizardTest, TheRedMessageShowsOnEachIncompleteStep)
{
    OnlineMenuSetupWizard* wizard = openWizard(QStringLiteral(R"({"slug":"pizzaria-sao-joao"})"));
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    const auto run = [this](const std::vector<OnlineWizardAction>& actions) {
        for (const OnlineWizardAction& a : actions) {
            if (a.text)
                type(QString::fromLatin1(a.name), QString::fromUtf8(a.text));
            else
                press(QString::fromLatin1(a.name));
            // An action may rebuild the step, so the next lookup waits for the new widgets.
            settleUi();
        }
    };
    const auto redMessage = [] {
        auto* label = named<QLabel>(QStringLiteral("online-wizard-message"));
        return label && label->text() == QStringLiteral("Revise os campos obrigatórios para continuar.")
               && label->styleSheet().contains(theme::error.name());
    };
    // Each case spoils one step, expects "next" to be refused, then mends it and expects "next" to
    // pass.
    struct Case {
        int step;
        const char* what;
        std::vector<OnlineWizardAction> spoil;
        std::vector<OnlineWizardAction> mend;
    };
    // Sorted by step, since the loop can only move forward to reach a case. Pressing a toggle
    // twice restores it, which is how pickup and delivery are mended. "0,09" km is 90 m, below the
    // 100 m limit. In the last case "9:00" lacks the leading zero and "24:00" is past the end of
    // the day; mending a single day is enough to pass, although the other six keep their text.
    const Case cases[] = {
        {0, "a 2-letter slug", {{"online-wizard-slug", "ab"}}, {{"online-wizard-slug", "pizzaria-sao-joao"}}},
        {2, "neither pickup nor delivery", {{"online-wizard-pickup"}, {"online-wizard-delivery"}},
         {{"online-wizard-pickup"}, {"online-wizard-delivery"}}},
        {2, "a minimum in letters", {{"online-wizard-minimum", "abc"}}, {{"online-wizard-minimum", "0"}}},
        {2, "minutes that are not whole", {{"online-wizard-minutes", "4,5"}}, {{"online-wizard-minutes", "45"}}},
        {2, "a negative fee", {{"online-wizard-fee", "-1"}}, {{"online-wizard-fee", "0"}}},
        {2, "a band under 100 m", {{"online-wizard-route"}, {"online-wizard-band-km-0", "0,09"}}, {{"online-wizard-band-km-0", "5"}}},
        {3, "no payment method", {{"online-wizard-payment-pix"}, {"online-wizard-payment-cash"}, {"online-wizard-payment-card"}},
         {{"online-wizard-payment-cash"}}},
        {3, "no valid period",
         {{"online-wizard-opens-0-0", "9:00"}, {"online-wizard-opens-1-0", "9:00"}, {"online-wizard-opens-2-0", "9:00"},
          {"online-wizard-opens-3-0", "9:00"}, {"online-wizard-opens-4-0", "9:00"}, {"online-wizard-opens-5-0", "9:00"},
          {"online-wizard-opens-6-0", "24:00"}},
         {{"online-wizard-opens-6-0", "23:00"}}},
    };
    for (const Case& c : cases) {
        // The address step checks on its way forward; the fake accepts the profile's address.
        while (wizard->form().step < c.step) {
            // Kept apart because the form's step changes while the wait runs.
            const int from = wizard->form().step;
            press(QStringLiteral("online-wizard-next"));
            ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == from + 1; })) << c.what;
            settleUi();
        }
        run(c.spoil);
        press(QStringLiteral("online-wizard-next"));
        settleUi(100);
        EXPECT_EQ(wizard->form().step, c.step) << c.what;
        EXPECT_TRUE(redMessage()) << c.what;
        run(c.mend);
        // The address was typed anew, and this step lets the user on only after the service has
        // confirmed that it is free.
        if (c.step == 0)
            ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking() && wizard->form().slugAvailable; }));
        press(QStringLiteral("online-wizard-next"));
        ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == c.step + 1; })) << c.what;
        settleUi();
        EXPECT_EQ(named(QStringLiteral("online-wizard-message")), nullptr) << c.what; // an accepted step clears it
        // Back to the step under test, since several cases share one. The next case then begins
        // where its spoiling actions expect to be.
        press(QStringLiteral("online-wizard-back"));
        settleUi();
    }
}

TEST_F(OnlineWizardTest, ARestoredDraftShowsTheSpinnerAtOnce)
{
    Json store = publishedStore(false);
    store.erase("setupVersion");
    linkStore(store);
    // openWizard() is not used here: it waits until the page has settled, and by then the first
    // state this test wants to see would be over.
    makeState();
    statePrefs->setString(QStringLiteral("online_setup_draft_store-1"), QStringLiteral(R"({"slug":"cantina"})"));
    mesavo::test::FakeOnlineScript slow;
    slow.delayMs = 700; // within the client's limit
    server.script(QStringLiteral("slug-availability"), slow);
    OnlineMenuScreen* page = openMenu();
    OnlineMenuSetupWizard* wizard = nullptr;
    // The lookup is part of the condition, so the wizard is caught soon after it is created and
    // before the slow answer arrives.
    ASSERT_TRUE(waitForOnline([&] { return (wizard = page->findChild<OnlineMenuSetupWizard*>()) != nullptr; }));
    // Its first frame already checks: no wait for the typing timer, no "in use" icon first.
    auto* icon = wizard->findChild<QLabel*>(QStringLiteral("online-wizard-slug-state"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(wizard->slugChecking());
    EXPECT_EQ(icon->property("state").toString(), QStringLiteral("checking"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    EXPECT_EQ(icon->property("state").toString(), QStringLiteral("available"));
    // The check at the start is the only one; restoring the text must not set off a second through
    // the typing timer.
    EXPECT_EQ(server.countRequests(QStringLiteral("slug-availability")), 1);
}

TEST_F(OnlineWizardTest, ThePublicationSendsTheCatalogWithTheWholeSetup)
{
    OnlineMenuSetupWizard* wizard =
        openWizard(QStringLiteral(R"({"slug":"pizzaria-sao-joao","distance":true,"minutes":"40","payments":["card","pix"]})"));
    ASSERT_NE(wizard, nullptr);
    Category pizzas;
    pizzas.id = QStringLiteral("c1");
    pizzas.name = QStringLiteral("Pizzas");
    Product calabresa;
    calabresa.id = QStringLiteral("p1");
    calabresa.name = QStringLiteral("Calabresa");
    calabresa.price = 39.9;
    calabresa.categoryId = QStringLiteral("c1");
    // Replaced while the wizard is already open. The products appear in the request below, so the
    // catalogue is read when publishing and not when the wizard starts.
    state->replaceBackupCatalogData({pizzas}, {calabresa}, {});
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    for (int step = 1; step < 5; ++step) {
        press(QStringLiteral("online-wizard-next"));
        ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == step; }));
        settleUi();
    }
    // The draft asks for distance pricing but lists no bands, so the wizard supplies one: 5000 m
    // at no charge, as the request shows.
    EXPECT_EQ(textOf(QStringLiteral("online-wizard-review-delivery")), QStringLiteral("1 faixa por rota de carro"));
    press(QStringLiteral("online-wizard-publish"));
    auto* page = qobject_cast<OnlineMenuScreen*>(screen.data());
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("main"); }));
    Json sent = server.lastCatalogSync();
    ASSERT_TRUE(sent.contains("requestId") && sent["requestId"].is_string());
    // The id differs from run to run, so it is checked for being a text and then replaced, which
    // lets the whole body be compared at once.
    sent["requestId"] = "<request>";
    // The wizard's untouched schedule: seven days, 0 to 6, with one period each.
    const QString week = [] {
        QStringList days;
        for (int day = 0; day < 7; ++day)
            days << QStringLiteral(R"({"weekday":%1,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]})").arg(day);
        return days.join(QLatin1Char(','));
    }();
    // Compares the whole body, so a missing, added or reordered key fails. Conversions to note:
    // the price 39.9 becomes 3990 cents, the draft's minutes "40" become the number 40, the flat
    // fee is null under distance pricing, and the payment methods keep the draft's order.
    EXPECT_EQ(sent.dump(),
              QStringLiteral(R"({"requestId":"<request>","expectedVersion":0,"catalog":)"
                             R"({"categories":[{"id":"c1","name":"Pizzas","kind":"principal"}],"products":[{"id":"p1","name":"Calabresa",)"
                             R"("description":null,"categoryId":"c1","priceCents":3990,"saleMode":"unit","available":true,"menuBadges":[],)"
                             R"("highlightInMenu":false,"kind":"standard","additionalCategoryIds":[],"variations":[]}]})"
                             R"(,"initialSetup":{"slug":"pizzaria-sao-joao","pickupEnabled":true,"deliveryEnabled":true,)"
                             R"("deliveryPricingMode":"distance","deliveryFeeCents":null,"minimumOrderCents":0,"deliveryEstimateMinutes":40,)"
                             R"("originAddress":"Rua A, 10","deliveryBands":[{"maxDistanceMeters":5000,"feeCents":0}],)"
                             R"("paymentMethods":["card","pix"],"schedule":{"timeZone":"America/Sao_Paulo","weeklyHours":[%1],"exceptions":[]}}})")
                  .arg(week).toStdString());
    EXPECT_FALSE(statePrefs->getString(QStringLiteral("online_setup_draft_store-1")).has_value());
    EXPECT_EQ(textOf(QStringLiteral("online-menu-status-title")), QStringLiteral("Publicado"));
}

TEST_F(OnlineWizardTest, AnAddressAnswerWithoutItsTextKeepsTheTypedOne)
{
    OnlineMenuSetupWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    press(QStringLiteral("online-wizard-next"));
    ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == 1; }));
    settleUi();
    // Two ways of leaving out the text: the key missing and the key null. Both must count as
    // validated and keep what was typed.
    for (const char* answer : {R"({"valid":true})", R"({"valid":true,"address":null})"}) {
        type(QStringLiteral("online-wizard-address"), QStringLiteral("Rua B, 20"));
        server.script(QStringLiteral("validate-address"), mesavo::test::FakeOnlineScript{200, QString(), QByteArray(answer)});
        press(QStringLiteral("online-wizard-next"));
        ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == 2; })) << answer; // validated all the same
        EXPECT_EQ(wizard->form().address, QStringLiteral("Rua B, 20")) << answer;
        EXPECT_TRUE(wizard->form().validatedAddress.has_value()) << answer;
        // Returns to the address step, where the second round types and validates again.
        press(QStringLiteral("online-wizard-back"));
        settleUi();
        EXPECT_EQ(named<QLineEdit>(QStringLiteral("online-wizard-address"))->text(), QStringLiteral("Rua B, 20")) << answer;
        EXPECT_EQ(textOf(QStringLiteral("online-wizard-address-line")), QStringLiteral("Endereço validado para a rota.")) << answer;
    }
}

// --- failures the receiver passes on ---

struct OnlinePassOnCase {
    // The action picks what the test presses, the path is the request that is left hanging, and
    // the last field is the text expected in the log when it breaks off.
    const char* action;
    const char* path;
    const char* logged;
};

// Adds the case parameter to the settings page fixture, so TEST_P can use openOrders() and
// receiver() as they are.
class OnlineOrdersPassOnTest : public OnlineOrdersScreenTest, public ::testing::WithParamInterface<OnlinePassOnCase> {};

// The receiver lets through an error that is not the service's own, here the client going away while the request
// runs: the page logs it and leaves the form as it was, with no refill and no rebuild.
TEST_P(OnlineOrdersPassOnTest, IsLoggedAndLeavesTheFormAlone)
{
    const OnlinePassOnCase& c = GetParam();
    const QString action = QString::fromLatin1(c.action);
    linkStore(publishedStore());
    // The resume button exists only during a closure, so the server gets one before the page
    // opens, ending an hour from now so that it is still running.
    if (action == QLatin1String("resume")) {
        server.setOrderSetting("temporaryClosureUntil", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString());
        server.setOrderSetting("temporaryClosureReason", "Chuva forte");
    }
    OnlineOrdersScreen* page = openOrders();
    online::OnlineOrdersService& r = receiver();
    ASSERT_TRUE(waitForOnline([&] { return page->form().filled; }));
    settleUi();
    mesavo::test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QString::fromLatin1(c.path), slow);
    if (action == QLatin1String("schedule")) {
        press(QStringLiteral("online-orders-weekday-toggle-1"));
        settleUi();
        press(QStringLiteral("online-orders-period-add-1"));
        settleUi();
        press(QStringLiteral("online-orders-save-schedule"));
    } else if (action == QLatin1String("closure")) {
        press(QStringLiteral("online-orders-close-now"));
        QDialog* ask = dialog(QStringLiteral("online-closure-dialog"));
        ASSERT_NE(ask, nullptr);
        ask->findChild<QLineEdit*>(QStringLiteral("online-closure-reason"))->setText(QStringLiteral("Chuva forte"));
        auto* duration = ask->findChild<QComboBox*>(QStringLiteral("online-closure-duration"));
        duration->setCurrentIndex(duration->findData(-1));
        ask->findChild<QLineEdit*>(QStringLiteral("online-closure-custom"))->setText(QStringLiteral("30"));
        ask->findChild<QPushButton*>(QStringLiteral("online-closure-confirm"))->click();
    } else {
        press(QStringLiteral("online-orders-resume"));
    }
    ASSERT_TRUE(waitForOnline([&] { return r.busy(); }));
    settleUi();
    // Taken while the request is running and the page has already redrawn for it. What is compared
    // later is therefore just the effect of the failure, not of becoming busy.
    const int builds = page->buildCount();
    const QString status = r.status();
    // Earlier steps may have logged something; the check below wants exactly one matching line
    // from here on.
    mesavo::test::onlineTestLogLines().clear();
    // Disposing of the menu service takes the client away under the hanging request, which ends it
    // with an error that no service answer caused.
    menu().dispose();
    ASSERT_TRUE(waitForOnline([&] { return !r.busy(); }));
    settleUi(100);
    EXPECT_TRUE(page->form().filled);
    EXPECT_EQ(page->buildCount(), builds);
    EXPECT_EQ(textOf(QStringLiteral("online-orders-status")), status);
    // The period was added but not saved. A refill from the server would have removed it.
    if (action == QLatin1String("schedule"))
        EXPECT_EQ(textOf(QStringLiteral("online-orders-weekday-count-1")), QStringLiteral("1 período"));
    EXPECT_TRUE(mesavo::test::onlineTestLogLines().filter(QString::fromLatin1(c.logged)).size() == 1) << mesavo::test::onlineTestLogLines().join(u'\n').toStdString();
}

// Closure and resume share one path, so their log texts are what tells the two failures apart.
INSTANTIATE_TEST_SUITE_P(Actions, OnlineOrdersPassOnTest,
                         ::testing::Values(OnlinePassOnCase{"schedule", "orders/schedule", "[OnlineOrders] schedule save failed:"},
                                           OnlinePassOnCase{"closure", "temporary-closure", "[OnlineOrders] closure failed:"},
                                           OnlinePassOnCase{"resume", "temporary-closure", "[OnlineOrders] resume failed:"}));


// --- looks ---

// Grabs every state of the pages at two sizes into the folder MESAVO_ONLINE_LOOK names. Skipped otherwise.
class OnlineScreensLook : public OnlineWizardTest {
protected:
    // Lets layout and pending deletions finish before the picture is taken, then saves it under
    // the given name in the chosen folder.
    void shoot(QWidget* widget, const QString& name)
    {
        settleUi(120);
        widget->grab().save(QDir(lookFolder).filePath(name + QStringLiteral(".png")));
    }
    // Resizes the page along with the host, because no layout ties the two together. The width is
    // added to the file name, so one name can be used for both sizes.
    void sized(const QSize& size, const QString& name)
    {
        host.resize(size);
        // The page may have been deleted between two scenes.
        if (screen)
            screen->resize(size);
        shoot(&host, name + QStringLiteral("-") + QString::number(size.width()));
    }
    QString lookFolder = qEnvironmentVariable("MESAVO_ONLINE_LOOK");
    const QList<QSize> sizes{QSize(1024, 720), QSize(1600, 1000)};
};

TEST_F(OnlineScreensLook, Prompts)
{
    // Comes before any work, so an ordinary run neither creates a folder nor applies the theme.
    if (lookFolder.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QDir().mkpath(lookFolder);
    // As in the prompt test, the owner is left signed out at first, so the sign-in prompt is what
    // gets drawn.
    server.setStore(publishedStore());
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("sign-in"));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("prompt-sign-in"));
    account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
    server.script(QStringLiteral("open-cardapio-account"),
                  mesavo::test::FakeOnlineScript{403, QString(), QByteArray(R"({"status":"BUSINESS_PROFILE_REQUIRED"})")});
    press(QStringLiteral("online-menu-sign-in"));
    ASSERT_TRUE(waitForOnline([&] { return page->shownView() == QLatin1String("profile"); }));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("prompt-profile"));
}

TEST_F(OnlineScreensLook, Screens)
{
    if (lookFolder.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QDir().mkpath(lookFolder);
    OnlineMenuSetupWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("wizard-1"));
    type(QStringLiteral("online-wizard-slug"), QStringLiteral("ab"));
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    sized(sizes[0], QStringLiteral("wizard-1-message"));
    type(QStringLiteral("online-wizard-slug"), QStringLiteral("pizzaria-sao-joao"));
    // Besides the end of the check it needs a free address, or the next press would be refused and
    // the following picture would show the wrong step.
    ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking() && wizard->form().slugAvailable; }));
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("wizard-2"));
    // Used up by the first press, which gives the picture of the error. The second press gets the
    // fake's normal answer and moves on.
    server.script(QStringLiteral("validate-address"), mesavo::test::FakeOnlineScript{422, QStringLiteral("DELIVERY_LOCATION_INVALID")});
    press(QStringLiteral("online-wizard-next"));
    ASSERT_TRUE(waitForOnline([&] { return named(QStringLiteral("online-wizard-address-error")) != nullptr; }));
    sized(sizes[0], QStringLiteral("wizard-2-error"));
    press(QStringLiteral("online-wizard-next"));
    ASSERT_TRUE(waitForOnline([&] { return wizard->form().step == 2; }));
    press(QStringLiteral("online-wizard-route"));
    settleUi();
    // A second band beside the one that route pricing starts with, so the picture shows a list.
    press(QStringLiteral("online-wizard-band-add"));
    settleUi();
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("wizard-3"));
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("wizard-4"));
    press(QStringLiteral("online-wizard-next"));
    settleUi();
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("wizard-5"));
    server.takeSlug(QStringLiteral("pizzaria-sao-joao"));
    press(QStringLiteral("online-wizard-publish"));
    ASSERT_TRUE(waitForOnline([&] { return !wizard->publishing() && wizard->message(); }));
    sized(sizes[0], QStringLiteral("wizard-5-taken"));
    // The wizard's page goes before the store is changed, so the main panel is drawn by a fresh
    // page on the same state.
    delete screen.data();
    settleUi();
    waitOrThrow(menu().discardPending()); // the refused publication's copy

    // The main panel: published, busy, then pending and unpublished; the link dialog.
    Json store = server.store();
    // A finished setup is what takes the page to its main panel instead of back to the wizard.
    store["setupVersion"] = 1;
    store["published"] = true;
    store["name"] = "Pizzaria São João";
    server.setStore(store);
    OnlineMenuScreen* page = openMenu();
    settleMenu();
    ASSERT_EQ(page->shownView(), QStringLiteral("main"));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("main-published"));
    mesavo::test::FakeOnlineScript slow;
    slow.hang = true;
    server.script(QStringLiteral("unpublish"), slow);
    press(QStringLiteral("online-menu-unpublish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitForOnline([&] { return menu().busy(); }));
    sized(sizes[0], QStringLiteral("main-busy"));
    // The hanging request has to run out before the unpublishing can be repeated and succeed.
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy(); }, 6000));
    server.clearScripts();
    press(QStringLiteral("online-menu-unpublish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitForOnline([&] { return !menu().busy() && !named(QStringLiteral("online-menu-unpublish")); }));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("main-unpublished"));
    server.script(QStringLiteral("sync/catalog"), mesavo::test::FakeOnlineScript{503, QStringLiteral("UNAVAILABLE")});
    press(QStringLiteral("online-menu-publish"));
    dialog(QStringLiteral("confirm-dialog"))->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitForOnline([&] { return menu().pending() && !menu().busy(); }));
    for (const QSize& size : sizes)
        sized(size, QStringLiteral("main-pending"));
    press(QStringLiteral("online-menu-change-link"));
    QDialog* link = dialog(QStringLiteral("online-link-dialog"));
    ASSERT_NE(link, nullptr);
    link->findChild<QLineEdit*>(QStringLiteral("online-link-field"))->setText(QStringLiteral("ab"));
    link->findChild<QPushButton*>(QStringLiteral("online-link-continue"))->click();
    // The dialog is a window of its own and would not appear in a picture of the host.
    shoot(link, QStringLiteral("link-dialog"));
    link->reject();

    // The settings page with the banner, bands and exceptions.
    server.setOrderSetting("deliveryPricingMode", "distance");
    server.setOrderSetting("deliveryOriginAddress", "Rua A, 10 - Centro");
    server.setOrderSetting("deliveryDistanceBands", Json::array({Json{{"id", "b1"}, {"maxDistanceMeters", 3000}, {"feeCents", 500}},
                                                                 Json{{"id", "b2"}, {"maxDistanceMeters", 8000}, {"feeCents", 1200}}}));
    // Monday has two periods with a break between them, and the exceptions show both kinds: a
    // closed day without periods and a day with its own hours.
    server.setOrderSetting("schedule", Json{{"timeZone", "America/Recife"},
                                            {"weeklyHours", Json::array({Json{{"weekday", 1}, {"periods", Json::array({Json{{"opensAt", "11:00"}, {"closesAt", "15:00"}}, Json{{"opensAt", "18:00"}, {"closesAt", "23:00"}}})}}})},
                                            {"exceptions", Json::array({Json{{"date", "2026-12-25"}, {"mode", "closed"}, {"periods", Json::array()}},
                                                                        Json{{"date", "2026-12-31"}, {"mode", "custom"}, {"periods", Json::array({Json{{"opensAt", "10:00"}, {"closesAt", "16:00"}}})}}})}});
    server.setOrderSetting("temporaryClosureUntil", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString());
    server.setOrderSetting("temporaryClosureReason", "Falta de gás");
    // The old page is removed first; the settings are then fetched by the sync below, ahead of the
    // new page, whose form is filled only once.
    delete screen.data();
    settleUi();
    ASSERT_TRUE(waitForOnline([&] { return runtime().receiver() && !runtime().receiver()->busy(); }));
    waitOrThrow(runtime().receiver()->sync()); // the receiver takes the settings above
    // Built by hand, because this fixture descends from the wizard's and so has no openOrders().
    auto* orders = new OnlineOrdersScreen(*state, *statePrefs, &host);
    screen = orders;
    orders->resize(host.size());
    orders->show();
    ASSERT_TRUE(waitForOnline([&] { return orders->form().filled; }));
    press(QStringLiteral("online-orders-weekday-toggle-1"));
    settleUi();
    // sized() is not used here since it takes the host window. The picture is of the widget inside
    // the scroll area, so it shows the page at full height, including what would need scrolling.
    for (const QSize& size : sizes) {
        host.resize(size);
        orders->resize(size);
        settleUi(100);
        auto* scroll = orders->findChild<QScrollArea*>(QStringLiteral("online-orders-scroll"));
        ASSERT_NE(scroll, nullptr);
        shoot(scroll->widget(), QStringLiteral("orders-") + QString::number(size.width()));
    }
}

} // namespace
} // namespace mesavo::ui

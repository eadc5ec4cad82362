/*
 * Tests the desktop program from its loading screen to the ready or failed phase, and what
 * follows: closing and resuming the window, language switches and the change of mode. Start-up
 * runs from the event loop after the constructor, so a test creates the app, waits for it to leave
 * the loading phase and only then looks at the phase. Fakes for telemetry and the local network
 * record what was started, which shows that a failed start launches nothing else. The tests that
 * need real window events put the app into a frame under the program's own window control.
 */
#include "shell/desktop_app.h"

#include "core/lan/lan_test_doubles.h"
#include "lan/client/local_net_client.h"
#include "lan/local_net_interfaces.h"
#include "shell/desktop_first_run_gate.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_quick_search_dialog.h"
#include "shell/desktop_runtime_gate.h"
#include "shell/desktop_shell.h"
#include "shell/desktop_window_control.h"
#include "shell/mode_transition_screen.h"
#include "shell/qt_translations.h"
#include "shell_fixture.h"
#include "waiter/desktop_waiter_shell.h"

#include "core/state/store/store_dump.h"
#include "l10n/app_localizations.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace mesavo::ui::test {
namespace {

class DesktopAppTest : public ShellFixture {
protected:
    // Creates and shows the app but does not wait, so that a test can still look at the loading
    // screen or remove the app early. The state factory can be replaced by one that throws, to
    // make the start fail.
    std::unique_ptr<DesktopApp> start(std::function<std::unique_ptr<AppState>(PreferenceStore&)> makeState = {})
    {
        if (!makeState)
            makeState = [](PreferenceStore& s) { return std::make_unique<AppState>(s); };
        auto app = std::make_unique<DesktopApp>(store, fakes.services(), window, std::move(makeState));
        app->resize(1440, 900);
        app->show();
        return app;
    }

    // True as soon as loading is over, whether the start succeeded or failed. The caller has to
    // check the phase itself.
    static bool waitForStart(DesktopApp& app)
    {
        return QTest::qWaitFor([&] { return app.phase() != DesktopApp::Phase::loading; }, 5000);
    }
};

TEST_F(DesktopAppTest, OptionalServicesThatFailNeverStopTheStart)
{
    struct Case {
        bool cloudFails;
        bool telemetryFails;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        fakes.telemetry->cloudFails = c.cloudFails;
        fakes.telemetry->telemetryFails = c.telemetryFails;
        // The fakes are shared by all rows, so their records are emptied before each start.
        fakes.telemetry->heartbeats.clear();
        fakes.lan->restores.clear();
        auto app = start();
        // Present right after construction, because the start has not had a turn of the event loop
        // yet.
        EXPECT_NE(app->findChild<QWidget*>(QStringLiteral("desktop-loading")), nullptr);
        ASSERT_TRUE(waitForStart(*app));
        EXPECT_EQ(app->phase(), DesktopApp::Phase::ready);
        EXPECT_NE(app->gate(), nullptr);
        // Exactly one heartbeat is expected, even in the rows where the cloud or the telemetry
        // fails.
        EXPECT_EQ(fakes.telemetry->heartbeats, QStringList{"desktop_startup"});
        EXPECT_TRUE(app->heartbeatRunning());
        EXPECT_EQ(fakes.lan->restores, QList<bool>{false}); // trusted devices only, no server restart
    }
}

TEST_F(DesktopAppTest, StartFailuresShowTheirTextAndStartNothingElse)
{
    struct Case {
        const char* name;
        bool stateThrows;
        bool attachThrows;
        QString text;
    } cases[] = {
        {"state", true, false, QStringLiteral("Não foi possível iniciar o Mesavo Desktop: banco bloqueado")},
        {"lan host", false, true, QStringLiteral("Não foi possível iniciar o Mesavo Desktop: porta em uso")},
    };
    for (const auto& c : cases) {
        fakes.lan->attachError = c.attachThrows;
        fakes.telemetry->heartbeats.clear();
        auto app = start([&](PreferenceStore& s) -> std::unique_ptr<AppState> {
            if (c.stateThrows)
                throw std::runtime_error("banco bloqueado");
            return std::make_unique<AppState>(s);
        });
        ASSERT_TRUE(waitForStart(*app)) << c.name;
        EXPECT_EQ(app->phase(), DesktopApp::Phase::failed) << c.name;
        auto* text = app->findChild<QLabel*>(QStringLiteral("desktop-start-error-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.text);
        // A failed start must stay without side effects: no heartbeat, no running heartbeat timer
        // and no restored devices.
        EXPECT_TRUE(fakes.telemetry->heartbeats.isEmpty()) << c.name;
        EXPECT_FALSE(app->heartbeatRunning()) << c.name;
        EXPECT_TRUE(fakes.lan->restores.isEmpty()) << c.name;
    }
}

// Stored data that cannot be read would leave the state on empty defaults: the program stops at the error
// screen with the catalogue's text, starts nothing else and writes nothing.
TEST_F(DesktopAppTest, StoredDataThatCannotBeReadShowsTheStartErrorAndWritesNothing)
{
    // A real order is stored, so that a save from empty defaults would visibly remove it from the
    // dump compared at the end.
    auto order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa);
    OrdersRepository(store).saveNow({order}, {});
    store.setString(prefkeys::allowNegativeStock, QStringLiteral("yes")); // another type than the one read
    store.setString(prefkeys::deviceId, QStringLiteral("desktop-1"));       // a machine that ran before
    // A dump of the whole store. Comparing it afterwards also finds writes to keys that this test
    // does not name.
    const QString before = mesavo::test::storeText(store);

    auto app = start();
    ASSERT_TRUE(waitForStart(*app));
    settle();
    EXPECT_EQ(app->phase(), DesktopApp::Phase::failed);
    auto* text = app->findChild<QLabel*>(QStringLiteral("desktop-start-error-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), l10n->startupDataUnreadable());
    EXPECT_EQ(app->gate(), nullptr);
    EXPECT_TRUE(fakes.telemetry->heartbeats.isEmpty());
    EXPECT_TRUE(fakes.lan->restores.isEmpty());
    EXPECT_EQ(mesavo::test::storeText(store), before);
}

// The program's own start-up opens the store in the user's data folder; when that folder cannot be used,
// the error screen says why instead of the program ending before any window.
TEST_F(DesktopAppTest, AnUnusableDataFolderShowsTheStartError)
{
    const QFileInfo storeFile(PreferenceStore::defaultFilePath());
    // The test is about to put a file in the place of the data folder, so it first makes sure that
    // this place is in the scratch folder and not in the user's own data.
    ASSERT_TRUE(storeFile.absoluteFilePath().startsWith(dataDir.path())) << "the store must be in the scratch folder";
    const QString folder = storeFile.absolutePath();
    // Creates only the parent of the data folder, since the folder's own name has to stay free for
    // the blocking file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder); // a file where the data folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    std::unique_ptr<DesktopApp> app;
    // Opening the store fails during the start and not in the constructor, so there is already a
    // window in which to show the error.
    ASSERT_NO_THROW(app = std::make_unique<DesktopApp>(openProgramStartup, window));
    ASSERT_TRUE(waitForStart(*app));
    EXPECT_EQ(app->phase(), DesktopApp::Phase::failed);
    auto* text = app->findChild<QLabel*>(QStringLiteral("desktop-start-error-text"));
    ASSERT_NE(text, nullptr);
    // Only the beginning is compared, because the reason that follows comes from the failed
    // opening.
    const QString expected = QStringLiteral("Não foi possível iniciar o Mesavo Desktop: preference store: cannot open");
    EXPECT_TRUE(text->text().startsWith(expected)) << text->text().toStdString();
    EXPECT_FALSE(app->heartbeatRunning());
}

// The close button and Alt+F4 close the window on every screen; only the server shell rules on its closes
// (it may keep the program serving in the background). A real window under the program's window control.
TEST_F(DesktopAppTest, EveryScreenClosesTheWindowButTheServerShellKeepsItsRule)
{
    enum class Screen { loading, startError, firstRun, waiter, serverShell };
    struct Case {
        const char* name;
        Screen screen;
        bool closes;
    } cases[] = {
        {"loading", Screen::loading, true},
        {"start-up error", Screen::startError, true},
        {"first-run setup", Screen::firstRun, true},
        {"waiter mode", Screen::waiter, true},
        {"server shell", Screen::serverShell, false},
    };
    for (const auto& c : cases) {
        // The store is shared by the rows, so the mode chosen by an earlier one is removed first.
        // With no mode and no completed setup, the app arrives at the first-run screen.
        store.remove(QStringLiteral("desktop_runtime_mode_v1"));
        if (c.screen == Screen::waiter)
            store.setString(QStringLiteral("desktop_runtime_mode_v1"), QStringLiteral("waiter"));
        if (c.screen == Screen::serverShell)
            completeSetup();
        // Serving: the shell's rule keeps the window (minimised here, without a tray) rather than ending.
        fakes.lan->serverStatus = LanServerStatus::running;
        // The waiter client gets its own store file for each row, named after the number of the
        // screen: waiter is the fourth value and uses terminal_3.sqlite.
        PreferenceStore terminalStore(dataDir.filePath(QStringLiteral("terminal_%1.sqlite").arg(int(c.screen))));
        DesktopServices services = fakes.services();
        services.waiterClient = std::make_shared<lan::LocalNetClient>(
            terminalStore, std::make_shared<lan::test::FakePinStore>(),
            std::make_shared<lan::FixedNetInterfaceSource>(QList<lan::LocalNetInterface>{}));
        QWidget frame;
        DesktopWindowControl control(&frame);
        // Set when the window control passes a close request on instead of letting the window
        // close.
        bool held = false;
        QObject::connect(&control, &DesktopWindowControl::closeRequested, &frame, [&] { held = true; });
        auto* app = new DesktopApp(store, services, control, [&](PreferenceStore& s) -> std::unique_ptr<AppState> {
            if (c.screen == Screen::startError)
                throw std::runtime_error("banco bloqueado");
            return std::make_unique<AppState>(s);
        }, &frame);
        frame.resize(1280, 800);
        app->resize(1280, 800);
        frame.show();
        // The loading row does not turn the event loop here, so the start cannot proceed and the
        // loading screen is still there when the window is closed.
        if (c.screen != Screen::loading) {
            ASSERT_TRUE(QTest::qWaitFor([&] {
                switch (c.screen) {
                case Screen::startError:
                    return app->phase() == DesktopApp::Phase::failed;
                case Screen::firstRun:
                    return app->findChild<QWidget*>(QStringLiteral("first-run-screen")) != nullptr;
                case Screen::waiter:
                    return app->findChild<DesktopWaiterShell*>() != nullptr;
                case Screen::serverShell:
                    return app->findChild<DesktopShell*>() != nullptr;
                case Screen::loading:
                    break;
                }
                return false;
            }, 5000)) << c.name;
            settle();
        } else {
            EXPECT_EQ(app->phase(), DesktopApp::Phase::loading);
        }
        // close() returns false when the close event was refused. A minimised window still counts
        // as visible in Qt, so the serving shell's frame stays visible.
        EXPECT_EQ(frame.close(), c.closes) << c.name;
        EXPECT_EQ(frame.isVisible(), !c.closes) << c.name;
        EXPECT_EQ(held, !c.closes) << c.name;
        // The app is a child of the frame, but the control is declared after the frame and
        // destroyed before it. Without this delete the app would outlive the control it refers to.
        delete app;
        settle();
    }
}

// The main window going to the tray or being minimised, then coming back, is a resume; the heartbeat says so.
TEST_F(DesktopAppTest, AWindowBroughtBackRecordsTheResume)
{
    completeSetup();
    QWidget frame;
    DesktopWindowControl control(&frame);
    auto* app = new DesktopApp(store, fakes.services(), control, [](PreferenceStore& s) { return std::make_unique<AppState>(s); },
                               &frame);
    // Runs before the control and the frame are destroyed, also when an ASSERT leaves the test
    // early, so the app never outlives its window control.
    const auto cleanup = qScopeGuard([&] {
        delete app;
        settle();
    });
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(waitForStart(*app));
    settle();
    // The first showing of the window belongs to the start and must not count as a resume.
    EXPECT_EQ(fakes.telemetry->heartbeats, QStringList{"desktop_startup"});
    // Each change is settled before the next one. Hiding and showing gives one resume, minimising
    // and restoring gives the second; going away alone records nothing.
    frame.hide();
    settle();
    frame.show();
    settle();
    frame.showMinimized();
    settle();
    frame.showNormal();
    settle();
    EXPECT_EQ(fakes.telemetry->heartbeats, (QStringList{"desktop_startup", "desktop_resumed", "desktop_resumed"}));
}

// Qt's own dialogs follow the interface language from the start and after a switch.
TEST_F(DesktopAppTest, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // The translations belong to a shared instance that outlives the test, so they are removed
    // again even if an assertion fails.
    const auto cleanup = qScopeGuard([] { QtTranslations::instance().clear(); });
    completeSetup();
    auto app = start();
    ASSERT_TRUE(waitForStart(*app));
    EXPECT_EQ(app->interfaceLocaleName(), QStringLiteral("pt_BR"));
    EXPECT_TRUE(QtTranslations::instance().loadedFile().endsWith(QStringLiteral("qtbase_pt_BR.qm")))
        << QtTranslations::instance().loadedFile().toStdString();
    QCoro::waitFor(app->scope()->state.setAppLocaleCode(QStringLiteral("fr")));
    // The setting is stored first and the interface follows it afterwards, so the test waits for
    // the name reported by the app.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->interfaceLocaleName() == QLatin1String("fr"); }, 5000));
    EXPECT_TRUE(QtTranslations::instance().loadedFile().endsWith(QStringLiteral("qtbase_fr.qm")));
    settle();
}

// The server shell's own texts (sidebar, tray menu, quick search) are the chosen language's from the start and
// after every switch, without a restart.
TEST_F(DesktopAppTest, TheShellTheTrayAndQuickSearchFollowTheLanguage)
{
    const auto cleanup = qScopeGuard([] { QtTranslations::instance().clear(); });
    completeSetup();
    auto app = start();
    ASSERT_TRUE(waitForStart(*app));
    // One app goes through the rows in order: the first checks the language it started in, and the
    // others switch the running program.
    const struct {
        const char* locale; // empty: the start, in the fixture's pt_BR
        QStringList sidebar; // the eight destinations
        QStringList sections;
        QString switchMode;
        QStringList tray; // show, stop, exit
        QString searchHint;
        QStringList searchActions; // new order, cash, catalog, server, settings
    } cases[] = {
        {"",
         {"Pedidos", "Caixa", "Cardápio", "Relatórios", "Servidor local", "Conta da empresa", "Configurações", "Suporte"},
         {"OPERAÇÃO", "CONECTIVIDADE", "ADMINISTRAÇÃO"},
         "Trocar modo",
         {"Abrir Mesavo Desktop", "Parar servidor local", "Sair"},
         "Buscar pedido, mesa, cliente ou produto",
         {"Novo pedido", "Caixa", "Cardápio", "Servidor local", "Configurações"}},
        {"en",
         {"Orders", "Cash Register", "Menu", "Reports", "Local Server", "Company Account", "Settings", "Support"},
         {"OPERATION", "CONNECTIVITY", "ADMINISTRATION"},
         "Switch mode",
         {"Open Mesavo Desktop", "Stop local server", "Quit"},
         "Search order, table, customer or product",
         {"New order", "Cash Register", "Menu", "Local Server", "Settings"}},
        {"fr",
         {"Commandes", "Caisse", "Menu", "Rapports", "Serveur local", "Compte de l'entreprise", "Paramètres", "Assistance"},
         {"EXPLOITATION", "CONNECTIVITÉ", "GESTION"},
         "Changer de mode",
         {"Ouvrir Mesavo Desktop", "Arrêter le serveur local", "Quitter"},
         "Rechercher une commande, une table, un client ou un produit",
         {"Nouvelle commande", "Caisse", "Menu", "Serveur local", "Paramètres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        if (*c.locale) {
            QCoro::waitFor(app->scope()->state.setAppLocaleCode(QString::fromLatin1(c.locale)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->interfaceLocaleName() == QLatin1String(c.locale); }, 5000));
        }
        DesktopShell* shell = nullptr;
        // The gate may not be there yet and the shell is looked up anew in each row, so no pointer
        // from before a language switch is used.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shell = app->gate() ? app->gate()->findChild<DesktopShell*>() : nullptr); }, 5000));
        auto* sidebar = shell->findChild<QWidget*>(QStringLiteral("desktop-sidebar"));
        QStringList labels;
        // The buttons are named by their position, so the comparison also fixes the order of the
        // destinations.
        for (int i = 0; i < kDestinationCount; ++i)
            labels << sidebar->findChild<QAbstractButton*>(QStringLiteral("desktop-nav-%1").arg(i))->text();
        EXPECT_EQ(labels, c.sidebar);
        QStringList sections;
        for (const char* key : {"operation", "connectivity", "administration"})
            sections << sidebar->findChild<QLabel*>(QStringLiteral("desktop-nav-section-") + QLatin1String(key))->text();
        EXPECT_EQ(sections, c.sections);
        EXPECT_EQ(sidebar->findChild<QAbstractButton*>(QStringLiteral("desktop-switch-mode"))->text(), c.switchMode);
        QStringList tray;
        for (const char* action : {"show", "stop", "exit"})
            tray << shell->tray().action(QString::fromLatin1(action))->text();
        EXPECT_EQ(tray, c.tray);

        // The dialog is opened again for each language, since its texts are checked as they stand
        // when it is shown.
        shell->showQuickSearch();
        auto* search = shell->findChild<DesktopQuickSearchDialog*>();
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->findChild<QLineEdit*>(QStringLiteral("quick-search-field"))->placeholderText(), c.searchHint);
        QStringList actions;
        for (const char* key : {"new-order", "cash", "catalog", "server", "settings"})
            actions << search->findChild<QAbstractButton*>(QStringLiteral("quick-search-action-") + QLatin1String(key))->text();
        EXPECT_EQ(actions, c.searchActions);
        // Closed and settled before the next row, so that findChild does not return the dialog in
        // the previous language.
        search->reject();
        settle();
    }
}

// The start is queued in the event loop when the app is destroyed. Turning the loop afterwards
// must not let it run on for an app that is gone.
TEST_F(DesktopAppTest, RemovedBeforeTheStartFinishesRecordsNoHeartbeat)
{
    auto app = start();
    app.reset(); // before the first turn of the loop
    settle();
    EXPECT_TRUE(fakes.telemetry->heartbeats.isEmpty());
}

TEST_F(DesktopAppTest, ModeTransitionShowsTheTargetModeAndHandsOverToTheGate)
{
    auto app = start();
    ASSERT_TRUE(waitForStart(*app));
    // Spanish is loaded on its own while the app keeps its language. The waiter icon must be
    // recognised from the mode's name in the language given to the screen.
    auto es = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("es")));
    ModeTransitionScreen spanish(*es, es->uiGarcom());
    EXPECT_TRUE(spanish.showsWaiterIcon());
    EXPECT_EQ(spanish.findChild<QLabel*>(QStringLiteral("mode-transition-mode"))->text(), es->uiModo(es->uiGarcom()));

    // The server mode is the opposite case: the same screen must appear inside the app without the
    // waiter icon.
    app->showModeTransition(l10n->server());
    auto* screen = app->findChild<ModeTransitionScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->showsWaiterIcon());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->dotCount() == 1; }, 1000));
    // The limit is the screen's own hand-over time plus one second for slow machines, after which
    // the gate has to be there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->gate() != nullptr; }, ModeTransitionScreen::kHandOverMs + 1000));
}

} // namespace
} // namespace mesavo::ui::test

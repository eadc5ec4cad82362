/*
 * Checks the settings hub in its two forms, the desktop dashboard with an embedded frame and the
 * list that opens pages on a navigator. The tests place a hub in the fixture's host window, press
 * widgets by object name and read back what is shown. The hub follows the shared state and the
 * waiters' host through their signals, so several tests fire one and check what is rebuilt and
 * what is kept. One test runs the whole desktop program, and the last class grabs pictures on
 * request.
 */
#include "settings_ui_fixture.h"

#include "settings/config_screen.h"
#include "settings/desktop_config_dashboard.h"
#include "kit/desktop_theme.h"
#include "models/clock.h"
#include "settings/sections/admin_section.h"
#include "settings/sections/company_section.h"
#include "settings/sections/courier_screens.h"
#include "settings/sections/service_fee_config_screen.h"
#include "settings/sections/system_config_section.h"
#include "settings/settings_grid.h"
#include "settings/version_notes/version_notes_screen.h"
#include "state/store/record_repositories.h"
#include "shell/desktop_app.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_shell.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsEffect>
#include <QLayout>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// A host that runs with its clients in a given order.
class ConfigHubLanHost : public FakeLanHost {
public:
    // Hands out the list exactly as the test filled it, approved and pending clients alike.
    QList<GarcomClientInfo> clients() const override { return known; }
    QList<GarcomClientInfo> known;
};

class ConfigScreenTest : public SettingsUiFixture {
protected:
    // Forces desktop mode whatever the options say, and wires the backup time to the fixture's own
    // field.
    ConfigScreen* desktopHub(ConfigScreenOptions options = {}, int width = 1280)
    {
        options.desktopMode = true;
        ConfigScreenDeps deps;
        // Read through the fixture each time it is asked for, so a test sets lastBackup before it
        // builds the hub.
        deps.lastBackupTime = [this] { return lastBackup; };
        return place(new ConfigScreen(scope, std::move(options), nullptr, deps), width);
    }
    DesktopConfigDashboard* dashboard() const { return host.findChild<DesktopConfigDashboard*>(); }
    // Empty when there is no frame or it is hidden, so a frame left behind the dashboard does not
    // count as open.
    QString embeddedId() const
    {
        auto* frame = host.findChild<QWidget*>(QStringLiteral("settings-embedded"));
        return frame && frame->isVisible() ? frame->property("destinationId").toString() : QString();
    }
    // A missing label reads as empty text, so a check for some wording fails cleanly instead of
    // following a null pointer.
    QString text(const QString& name) const
    {
        auto* label = host.findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }

    // Empty stands for a store without any backup.
    std::optional<LocalDateTime> lastBackup;
};

// Walks from the dashboard into a group, on to one of its rows and back, checking that only one
// level is kept.
TEST_F(ConfigScreenTest, DesktopGroupsOpenInTheEmbeddedFrameAndBackReturnsToTheDashboard)
{
    auto* hub = desktopHub();
    ASSERT_TRUE(dashboard());
    for (const char* id : {"local_network", "business", "operations", "system", "backup_support"})
        EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("settings-") + QString::fromLatin1(id))) << id;

    ASSERT_TRUE(press(QStringLiteral("settings-operations")));
    EXPECT_EQ(embeddedId(), QStringLiteral("operations"));
    // The dashboard is gone from the tree, not just covered, so a pointer to it must not be kept
    // across a press.
    EXPECT_FALSE(dashboard());
    // A row of the group menu replaces the menu; back goes to the dashboard, not to the menu.
    ASSERT_TRUE(press(QStringLiteral("settings-printer")));
    EXPECT_EQ(embeddedId(), QStringLiteral("printer"));
    EXPECT_EQ(hub->selectedDestinationId(), QStringLiteral("printer"));
    ASSERT_TRUE(press(QStringLiteral("settings-back")));
    EXPECT_TRUE(dashboard());
    // An empty id means that the dashboard is shown.
    EXPECT_TRUE(hub->selectedDestinationId().isEmpty());

    ASSERT_TRUE(press(QStringLiteral("settings-backup_support")));
    ASSERT_TRUE(press(QStringLiteral("settings-backup")));
    EXPECT_EQ(embeddedId(), QStringLiteral("backup"));
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("settings-embedded"))->findChild<QWidget*>(QStringLiteral("settings-embedded-scroll")));
}

// Guards against a destination that is known by id but opens an empty frame. Groups and single
// screens go through the same path.
TEST_F(ConfigScreenTest, EveryDestinationOpensWithItsContent)
{
    auto* hub = desktopHub();
    for (const char* id : {"local_network", "business", "system", "online_menu", "stock", "garcom_mode", "admin", "printer",
                           "production_sectors", "backup", "support", "company_profile", "service_fee", "delivery_couriers"}) {
        const auto destination = hub->destinationById(QString::fromLatin1(id));
        EXPECT_EQ(destination.id, QString::fromLatin1(id));
        EXPECT_FALSE(destination.title.isEmpty()) << id;
        hub->openDestination(destination);
        settle();
        EXPECT_EQ(embeddedId(), QString::fromLatin1(id));
        auto* frame = host.findChild<QWidget*>(QStringLiteral("settings-embedded"));
        bool hasContent = false;
        // Content is recognised by a dynamic property. A widget without it gives an invalid
        // variant, which reads as false.
        for (auto* child : frame->findChildren<QWidget*>())
            hasContent = hasContent || child->property("settingsContent").toBool();
        EXPECT_TRUE(hasContent) << id;
        // Back to the dashboard, so each destination opens from the same starting point.
        hub->showDashboard();
        settle();
    }
}

// A shell with its own support page passes a callback, which takes the place of the embedded
// screen. Without one the hub opens support itself.
TEST_F(ConfigScreenTest, SupportGoesToTheShellsPageWhenItHasOne)
{
    int opened = 0;
    ConfigScreenOptions options;
    options.onOpenSupport = [&opened] { ++opened; };
    auto* hub = desktopHub(std::move(options));
    hub->openSection(QStringLiteral("backup_support"), QStringLiteral("support"));
    settle();
    EXPECT_EQ(opened, 1);
    // The callback was the whole effect: the hub has not moved off its dashboard.
    EXPECT_TRUE(dashboard());

    auto* plain = desktopHub();
    plain->openSection(QStringLiteral("backup_support"), QStringLiteral("support"));
    settle();
    EXPECT_EQ(plain->selectedDestinationId(), QStringLiteral("support"));
}

// The start target is opened later, from the event loop. That leaves three things to hold: not
// during construction, not again on a rebuild, and not after the hub is gone.
TEST_F(ConfigScreenTest, TheInitialTargetOpensOnceAfterTheFirstFrame)
{
    ConfigScreenOptions options;
    options.initialSectionId = QStringLiteral("operations");
    options.initialTargetId = QStringLiteral("backup");
    // Built without place, which would let the event loop run and hide the moment before the first
    // frame.
    auto* hub = new ConfigScreen(scope, options, &host);
    // Nothing before the event loop turns.
    EXPECT_FALSE(PageNavigator::find(hub) && PageNavigator::find(hub)->depth() > 0);
    place(hub);
    auto* navigator = PageNavigator::find(hub);
    ASSERT_TRUE(navigator);
    ASSERT_EQ(navigator->depth(), 1);
    // The name may sit on the page itself or on a widget inside it, and findChild does not look at
    // the object it is called on.
    EXPECT_EQ(navigator->topPage()->findChild<QWidget*>(QStringLiteral("settings-page-backup")) != nullptr
                  || navigator->topPage()->objectName() == QStringLiteral("settings-page-backup"),
              true);
    // The page has to go first, or a second opening could not be told from the one still there.
    navigator->pop();
    settle();
    // A state notification rebuilds the hub; the target is not opened again.
    state.setHideCashScreen(true);
    settle();
    EXPECT_EQ(navigator->depth(), 0);

    // A hub removed before its first frame opens nothing.
    auto* gone = new ConfigScreen(scope, options, &host);
    // Deleted before any event is handled, so the opening still queued must not reach the dead
    // hub.
    delete gone;
    settle();
    EXPECT_EQ(navigator->depth(), 0);
}

// The rows sit in wrappers that carry their entrance. Once settled, no effect and no top offset
// may be left on them.
TEST_F(ConfigScreenTest, TheListLayoutShowsTheCompanyCardAndTheGroupsAtTheirFinalState)
{
    auto* hub = place(new ConfigScreen(scope, ConfigScreenOptions{}));
    for (const char* id : {"company_profile", "local_network", "business", "operations", "system", "backup_support"}) {
        auto* row = host.findChild<QWidget*>(QStringLiteral("settings-") + QString::fromLatin1(id));
        ASSERT_TRUE(row) << id;
        auto* wrapper = row->parentWidget();
        EXPECT_EQ(wrapper->graphicsEffect(), nullptr) << id;
        EXPECT_EQ(wrapper->layout()->contentsMargins().top(), 0) << id;
    }
    // In this form a group opens as a page over the hub, so the depth rises to 1 and there is no
    // embedded frame to look into.
    ASSERT_TRUE(press(QStringLiteral("settings-system")));
    auto* navigator = PageNavigator::find(hub);
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(navigator->topPage()->findChild<QWidget*>(QStringLiteral("system-section")));
}

TEST_F(ConfigScreenTest, AWaiterTerminalListsOnlyTheNetworkAndTheSystem)
{
    // Set before the hub is built, so its first layout is already the waiter's.
    state.modeManager().setMode(AppMode::garcom);
    place(new ConfigScreen(scope, ConfigScreenOptions{}));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("settings-company_profile")));
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("settings-local_network")));
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("settings-system")));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("settings-business")));
    // With the company card left out, the network takes the first place in the entrance order,
    // with no gap at the start.
    EXPECT_EQ(host.findChild<QWidget*>(QStringLiteral("settings-local_network"))->parentWidget()->property("staggerIndex").toInt(), 0);
}

// Checks each limit from both sides, first through the plain functions and then on a dashboard
// really laid out at that width.
TEST_F(ConfigScreenTest, DashboardColumnsAndMarginsFollowItsWidth)
{
    // At 859 there is one column with margins of 16. One pixel more gives two columns and margins
    // of 28, and from 1180 there are three columns with the same margins.
    const struct {
        int width;
        int columns;
        int margin;
    } cases[] = {{859, 1, 16}, {860, 2, 28}, {1179, 2, 28}, {1180, 3, 28}};
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopConfigDashboard::gridColumnsFor(c.width), c.columns);
        EXPECT_EQ(DesktopConfigDashboard::sideMarginFor(c.width), c.margin);
    }
    // The health cards have limits of their own, at 600 and 940, measured on the inner width and
    // not on the dashboard's.
    const struct {
        int inner;
        int columns;
    } health[] = {{599, 1}, {600, 2}, {939, 2}, {940, 3}};
    for (const auto& c : health)
        EXPECT_EQ(DesktopConfigDashboard::healthColumnsFor(c.inner), c.columns) << c.inner;

    for (const auto& c : cases) {
        auto* hub = desktopHub({}, c.width);
        EXPECT_EQ(dashboard()->width(), c.width);
        EXPECT_EQ(dashboard()->sideMargin(), c.margin) << c.width;
        EXPECT_EQ(dashboard()->gridColumns(), c.columns) << c.width;
        // Removed each round, because dashboard() takes the first one it finds and would otherwise
        // measure the old width.
        delete hub;
        settle();
    }
}

// Feeds in values with blanks around them and checks the wording, the shortening and what is left
// out.
TEST_F(ConfigScreenTest, HeaderStatusAndTechnicalValues)
{
    // 72 hours make the 3 days expected below.
    lastBackup = Clock::now() - std::chrono::hours(72);
    auto lan = std::make_shared<ConfigHubLanHost>();
    lan->serverStatus = LanServerStatus::running;
    // Only the approved client counts as connected: two are known, and the header says one.
    lan->known = {{GarcomConnectionState::approved, QStringLiteral("Ana"), QStringLiteral("10.0.0.2")},
                  {GarcomConnectionState::pending, QStringLiteral("Bia"), QStringLiteral("10.0.0.3")}};
    scope.services.lanHost = lan;
    ConfigScreenOptions options;
    options.storeName = [] { return QStringLiteral("  Cantina  "); };
    // The blanks go first. The header then keeps the first 9 characters and the last 6, store_012
    // and abcdef, with dots between.
    options.storeId = QStringLiteral(" store_0123456789abcdef0123456789abcdef ");
    // Nothing but blanks counts as no id, so its line is left out.
    options.installationId = QStringLiteral("   ");
    desktopHub(std::move(options));
    EXPECT_EQ(text(QStringLiteral("settings-dashboard-store")), QStringLiteral("Conectado à loja Cantina"));
    EXPECT_EQ(text(QStringLiteral("settings-dashboard-store-ref")), QStringLiteral("Referência da loja: store_012...abcdef"));
    EXPECT_EQ(text(QStringLiteral("settings-status-backup-value")), QStringLiteral("Há 3 dias"));
    EXPECT_EQ(text(QStringLiteral("settings-status-server-value")), QStringLiteral("1 celular conectado"));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("settings-tech-install-id")));

    // The item follows the host's announcements.
    lan->serverStatus = LanServerStatus::stopped;
    Q_EMIT lan->events().statusChanged();
    // Checked without turning the event loop, so the text has to change while the signal is being
    // delivered.
    EXPECT_EQ(text(QStringLiteral("settings-status-server-value")), QStringLiteral("Desligado"));

    ASSERT_TRUE(press(QStringLiteral("settings-tech-store-id-copy")));
    // The copy is the full id without its blanks, not the shortened form in the header.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("store_0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(snackText(), QStringLiteral("Identificador copiado."));

    ASSERT_TRUE(press(QStringLiteral("settings-status-backup")));
    EXPECT_EQ(embeddedId(), QStringLiteral("backup"));
}

// A name of blanks falls back to the local store's wording. Without a store id neither the
// reference nor the technical line is there.
TEST_F(ConfigScreenTest, ABlankStoreShowsTheLocalStoreAndNoBackupInRed)
{
    ConfigScreenOptions options;
    options.storeName = [] { return QStringLiteral("   "); };
    desktopHub(std::move(options));
    EXPECT_EQ(text(QStringLiteral("settings-dashboard-store")), QStringLiteral("Conectado à loja Loja local"));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("settings-dashboard-store-ref")));
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("settings-tech-store-id")));
    EXPECT_EQ(text(QStringLiteral("settings-status-backup-value")), QStringLiteral("Nenhuma cópia registrada"));
    EXPECT_EQ(text(QStringLiteral("settings-status-server-value")), QStringLiteral("Desligado"));
}

// A run belongs to the hub and not to the widgets it rebuilds. Only a refresh or a change of the
// waiters' host starts another, and the counter makes a superfluous run visible.
TEST_F(ConfigScreenTest, TheHubKeepsOneDiagnosticsRunUntilRefreshed)
{
    ConfigScreenOptions options;
    options.showDiagnostics = true;
    auto* hub = desktopHub(std::move(options));
    EXPECT_EQ(hub->diagnosticsRuns(), 1);
    // Polls in steps of 20 ms for about a second at most, and stops early when the run is done.
    for (int i = 0; i < 50 && hub->diagnostics().phase == SettingsDiagnosticsRun::Phase::pending; ++i)
        QTest::qWait(20);
    EXPECT_EQ(hub->diagnostics().phase, SettingsDiagnosticsRun::Phase::finished);
    // Rebuilds for other reasons keep the run.
    state.setHideCashScreen(true);
    settle();
    EXPECT_EQ(hub->diagnosticsRuns(), 1);
    ASSERT_TRUE(press(QStringLiteral("settings-health-refresh")));
    EXPECT_EQ(hub->diagnosticsRuns(), 2);
    for (int i = 0; i < 50 && hub->diagnostics().phase == SettingsDiagnosticsRun::Phase::pending; ++i)
        QTest::qWait(20);
    // Counted from the results, since what needs attention depends on the machine that runs the
    // test.
    int pending = 0;
    for (const auto& result : hub->diagnostics().results)
        pending += result.needsAttention() ? 1 : 0;
    auto* actions = host.findChild<SettingsGrid*>(QStringLiteral("settings-health-actions"));
    // At most three actions are shown: five open points give 3. With none the grid may be missing,
    // which counts as 0.
    EXPECT_EQ(actions ? actions->count() : 0, std::min(pending, 3));
    // The waiters' host started or stopped elsewhere: a new run, so the list never contradicts the server.
    Q_EMIT fakes.lan->events().statusChanged();
    settle();
    EXPECT_EQ(hub->diagnosticsRuns(), 3);
}

// Runs the whole program, because a change of language replaces the shell and the hub with it. The
// user must land on the system settings again, now in English.
TEST_F(ConfigScreenTest, SwitchingToEnglishRebuildsTheInterfaceWithTheSystemSettingsShown)
{
    // Done before the program starts, so it can reach the ready phase without stopping at the
    // first setup.
    completeSetup();
    auto app = std::make_unique<DesktopApp>(store, fakes.services(), window,
                                            [](PreferenceStore& s) { return std::make_unique<AppState>(s); });
    app->resize(1440, 900);
    app->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->phase() == DesktopApp::Phase::ready; }, 5000));
    ASSERT_EQ(app->interfaceLocaleName(), QStringLiteral("pt_BR"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->findChild<DesktopShell*>() != nullptr; }, 3000));

    QCoro::waitFor(app->state()->setAppLocaleCode(QStringLiteral("en")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->interfaceLocaleName() == QStringLiteral("en"); }, 3000));
    const auto english = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    ConfigScreen* hub = nullptr;
    // Looks for a hub that is visible and on the system page, since other hubs may be in the tree
    // during the change. A pointer from before the change would be no good here.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* candidate : app->findChildren<ConfigScreen*>())
                if (candidate->isVisible() && candidate->selectedDestinationId() == QStringLiteral("system"))
                    hub = candidate;
            return hub != nullptr;
        },
        5000));
    EXPECT_EQ(hub->findChild<QLabel*>(QStringLiteral("settings-embedded-title"))->text(), english->uiSistema());
    // The confirmation must show in the new interface and in the new language.
    auto* snack = SnackbarHost::find(hub);
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->message(), english->languageUpdated());
    // The new hub runs its checks once.
    EXPECT_EQ(hub->diagnosticsRuns(), 1);
    // The program goes while the store and the services it was given are still alive.
    app.reset();
    settle();
}

// Grabs the settings screens at their breakpoints into PNGs in the folder MESAVO_SETTINGS_LOOK names, under
// the program's style. Skipped otherwise.
class SettingsLookTest : public ConfigScreenTest {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("MESAVO_SETTINGS_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "set MESAVO_SETTINGS_LOOK to a folder to grab the settings screens";
        QDir().mkpath(folder);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Kept before the theme is applied, as the style belongs to the whole program and
            // would leak into later tests.
            savedFont = QApplication::font();
            savedPalette = QApplication::palette();
            applyDesktopTheme(*app);
        }
    }
    void TearDown() override
    {
        // A skipped test comes through here too. It saved no font, so the style is left as it is.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && savedFont) {
            app->setStyleSheet(QString());
            QApplication::setFont(*savedFont);
            QApplication::setPalette(*savedPalette);
        }
    }
    // Sets the size, lets the layout come to rest, then grows the widget if its content needs more
    // height before taking the picture.
    void grab(QWidget* widget, const QString& name, QSize size)
    {
        host.resize(size);
        widget->setGeometry(0, 0, size.width(), size.height());
        widget->show();
        for (int i = 0; i < 4; ++i) {
            settle();
            QTest::qWait(20);
        }
        // As tall as the content wants at that width, as the program's scroll areas give it.
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(size.width()) : widget->minimumSizeHint().height();
        if (wanted > size.height()) {
            widget->resize(size.width(), wanted);
            settle();
        }
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    QString folder;
    std::optional<QFont> savedFont;
    std::optional<QPalette> savedPalette;
};

// Takes each screen at the widths on both sides of its layout limits, so the two forms can be
// compared. Widgets are deleted after use, so that none lies over the next one in the shared host
// window.
TEST_F(SettingsLookTest, Screens)
{
    lastBackup = Clock::now() - std::chrono::hours(50);
    DeliveryCourier ana;
    ana.id = QStringLiteral("c1");
    ana.name = QStringLiteral("Ana Souza");
    ana.phone = QStringLiteral("(11) 99999-9999");
    ana.defaultDeliveryCost = 7.5;
    // A copy, so Bia keeps the delivery cost of 7.5 but has no phone and is inactive, which shows
    // the other look of a row.
    DeliveryCourier bia = ana;
    bia.id = QStringLiteral("c2");
    bia.name = QStringLiteral("Bia");
    bia.phone.clear();
    bia.active = false;
    // Saved before any screen is built, so the couriers are there when the screens load them.
    DeliveryCourierPersistence(store).save({ana, bia});
    ConfigScreenOptions options;
    options.showDiagnostics = true;
    options.storeName = [] { return QStringLiteral("Cantina da Praça"); };
    options.storeId = QStringLiteral("store_0123456789abcdef0123456789abcdef");
    options.installationId = QStringLiteral("desktop_fedcba9876543210fedcba9876543210");
    auto* hub = desktopHub(options);
    QTest::qWait(300);
    for (int w : {859, 860, 1179, 1180})
        grab(hub, QStringLiteral("dashboard-%1").arg(w), QSize(w, 1100));
    for (const char* id : {"system", "admin", "service_fee", "business", "delivery_couriers", "operations", "backup"}) {
        hub->openDestination(hub->destinationById(QString::fromLatin1(id)));
        for (int w : {899, 900, 1180})
            grab(hub, QStringLiteral("embedded-%1-%2").arg(QString::fromLatin1(id)).arg(w), QSize(w, 1300));
        hub->showDashboard();
    }
    delete hub;
    // The false selects the list form; the sections built further down with true take the desktop
    // form.
    SettingsSectionContext listContext{scope, false, {}};
    for (int w : {299, 300, 379, 380}) {
        auto* system = new SystemConfigSection(listContext, &host);
        grab(system, QStringLiteral("system-list-%1").arg(w), QSize(w, 1900));
        delete system;
    }
    for (int w : {759, 760}) {
        auto* admin = new AdminSection(SettingsSectionContext{scope, true, {}}, {}, &host);
        grab(admin, QStringLiteral("admin-%1").arg(w), QSize(w, 700));
        delete admin;
        auto* fee = new ServiceFeeConfigScreen(scope, true, &host);
        // Chosen before the picture, so it shows the form that belongs to this mode.
        fee->chooseMode(ServiceFeeMode::porTipo);
        grab(fee, QStringLiteral("fee-%1").arg(w), QSize(w, 900));
        delete fee;
        auto* company = new CompanySection(scope, true, &host);
        grab(company, QStringLiteral("company-%1").arg(w), QSize(w, 700));
        delete company;
    }
    for (int w : {649, 650}) {
        auto* couriers = new DeliveryCouriersScreen(scope, true, &host);
        grab(couriers, QStringLiteral("couriers-%1").arg(w), QSize(w, 500));
        delete couriers;
    }
    auto* listHub = new ConfigScreen(scope, ConfigScreenOptions{}, &host);
    grab(listHub, QStringLiteral("hub-list"), QSize(420, 900));
    delete listHub;
    for (int w : {699, 700}) {
        // The version comes from a fixed coroutine, so the picture does not change with the build.
        // It captures nothing, so nothing can dangle when it resumes.
        auto* notes = new VersionNotesScreen(*l10n, []() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            co_return settings::AppVersionInfo{QStringLiteral("1.6.8"), QStringLiteral("42")};
        }, &host);
        grab(notes, QStringLiteral("notes-%1").arg(w), QSize(w, 1400));
        delete notes;
    }
    // Held and not awaited, as the test has to go on and take the picture while the dialog is
    // open.
    auto dialogTask = showDeliveryCourierFormDialog(&host, scope, ana);
    // The host still has the size of the last grab, 700 by 1400, so it gets a desktop size for the
    // dialog to lie over.
    host.resize(1280, 800);
    for (int i = 0; i < 4; ++i) {
        settle();
        QTest::qWait(20);
    }
    if (auto* d = dialog(QStringLiteral("desktop-courier-form")))
        d->grab().save(QDir(folder).filePath(QStringLiteral("courier-dialog.png")));
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Drives the desktop shell with clicks, keys and resizes against fake services, and checks
 * navigation, layout, closing and leaving, the tray, the switch to waiter mode and the store's
 * name. Results are read from the shell's accessors, from child widgets found by object name, from
 * the workspace commands the fixture records and from counters on the fakes and the fake window.
 * Those fakes live as long as the test, so a table test that builds a shell for each case first
 * resets the values it is going to compare. The last tests need no shell: they check counted texts
 * in several languages and the quick search dialog on a plain window.
 */
#include "shell/desktop_shell.h"

#include "kit/detached_task.h"
#include "kit/page_navigator.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations.h"
#include "kit/snackbar.h"
#include "settings/config_screen.h"
#include "state/store/record_repositories.h"
#include "models/customer.h"
#include "shell/desktop_quick_search_dialog.h"
#include "shell/desktop_sidebar.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using Type = DesktopWorkspaceCommandType;

class DesktopShellTest : public ShellFixture {
protected:
    std::unique_ptr<DesktopShell> makeShell(int width = 1440)
    {
        // Called when the shell hands over to waiter mode. The number of server stops is copied at
        // that moment, so a test can tell whether the server stopped before the switch or after
        // it.
        auto shell = std::make_unique<DesktopShell>(scope, [this]() -> QCoro::Task<> {
            ++waiterSwitches;
            lanStopsAtSwitch = fakes.lan->stops;
            co_return;
        });
        shell->resize(width, 900);
        shell->show();
        // Connected after the shell is built and shown, so commands sent during construction are
        // not recorded.
        QObject::connect(&shell->workspace(), &DesktopWorkspaceController::commandReceived,
                         [this](const DesktopWorkspaceCommand& c) { commands.append(c); });
        settle();
        return shell;
    }

    // Clicks a widget by its object name and lets the outcome settle. A missing widget ends this
    // helper but not the test, so the checks after it still run.
    void press(QWidget* shell, const QString& name)
    {
        auto* widget = find<QWidget>(shell, name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }

    // With several matches Qt returns the one nearest in the object tree, so the page stack has to
    // stay closer to the shell than any stack inside a page.
    static QWidget* shownPage(DesktopShell& shell)
    {
        return shell.findChild<QStackedWidget*>()->currentWidget();
    }

    int waiterSwitches = 0;
    // Stays -1 until a switch has happened, which keeps "no switch" apart from "switched with the
    // server still running" (0).
    int lanStopsAtSwitch = -1;
    QList<DesktopWorkspaceCommand> commands;
};

TEST_F(DesktopShellTest, EverySidebarDestinationShowsItsOwnWorkArea)
{
    auto shell = makeShell();
    // A title's place in this list is its destination's index, the number used in the
    // "desktop-nav-" and "desktop-page-" names.
    const QStringList titles = {"Pedidos", "Caixa", "Cardápio", "Relatórios", "Servidor local", "Conta da empresa",
                                "Configurações da loja", "Suporte"};
    // Orders comes last so that support (7) has been opened and left again by the time the checks
    // after the loop ask whether its page is gone.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 0}) {
        press(shell.get(), QStringLiteral("desktop-nav-%1").arg(i));
        EXPECT_EQ(shell->selectedIndex(), i);
        QWidget* page = shownPage(*shell);
        EXPECT_EQ(page->objectName(), QStringLiteral("desktop-page-%1").arg(i));
        if (i == kCompanyDestination) {
            // The company account screen in its desktop layout, signed out here.
            EXPECT_TRUE(page->inherits("mesavo::ui::CompanyProfileScreen"));
        } else {
            auto* title = find<QLabel>(page, QStringLiteral("desktop-page-title"));
            ASSERT_NE(title, nullptr) << i;
            EXPECT_EQ(title->text(), titles[i]);
        }
        EXPECT_TRUE(find<DesktopNavigationTile>(shell.get(), QStringLiteral("desktop-nav-%1").arg(i))->isSelected());
    }
    // The support page exists only while it is shown; the others stay built.
    EXPECT_EQ(find<QLabel>(shell->page(kSupportDestination), QStringLiteral("desktop-page-title")), nullptr);
    EXPECT_NE(find<QLabel>(shell->page(kReportsDestination), QStringLiteral("desktop-page-title")), nullptr);
}

TEST_F(DesktopShellTest, APagePushedFromADestinationStaysWithIt)
{
    auto shell = makeShell();
    press(shell.get(), QStringLiteral("desktop-nav-%1").arg(kSettingsDestination));
    QWidget* settings = shownPage(*shell);
    auto* content = new QLabel(QStringLiteral("pushed"));
    // Detached because the pushed page stays up while the test moves between destinations; waiting
    // for the push here could hold the test until the page is popped.
    startDetached(pushPage(settings, QStringLiteral("Pushed"), content), "test push");
    settle();
    ASSERT_TRUE(content->isVisible());

    // Another destination neither shows it nor has it painted beneath.
    press(shell.get(), QStringLiteral("desktop-nav-%1").arg(kOrdersDestination));
    EXPECT_FALSE(content->isVisible());

    press(shell.get(), QStringLiteral("desktop-nav-%1").arg(kSettingsDestination));
    EXPECT_TRUE(content->isVisible());
    // Takes the page down again so that the push is not left open when the shell is destroyed.
    PageNavigator::find(settings)->pop();
    settle();
}

TEST_F(DesktopShellTest, LayoutFollowsTheShellsWidth)
{
    // The widths sit on both sides of the two limits: 899 is narrow and 900 compact, 1179 is still
    // compact and 1180 full. The menu button shows only where there is no sidebar, since it is
    // then the way to the destinations.
    struct Case {
        int width;
        DesktopShell::Layout layout;
        bool menuButton;
        int sidebarWidth; // 0: no sidebar
    } cases[] = {
        {899, DesktopShell::Layout::narrow, true, 0},
        {900, DesktopShell::Layout::compact, false, DesktopSidebar::kCompactWidth},
        {1179, DesktopShell::Layout::compact, false, DesktopSidebar::kCompactWidth},
        {1180, DesktopShell::Layout::full, false, DesktopSidebar::kFullWidth},
    };
    // One shell is resized through all the cases, so the layout has to change while running and
    // not just when it is built.
    auto shell = makeShell();
    auto* sidebar = find<DesktopSidebar>(shell.get(), QStringLiteral("desktop-sidebar"));
    for (const auto& c : cases) {
        shell->resize(c.width, 800);
        settle();
        EXPECT_EQ(shell->currentLayout(), c.layout) << c.width;
        EXPECT_EQ(find<QToolButton>(shell.get(), QStringLiteral("desktop-menu-button"))->isVisible(), c.menuButton) << c.width;
        // A hidden widget keeps its last width, so visibility is asked first and a hidden sidebar
        // counts as 0.
        EXPECT_EQ(sidebar->isVisible() ? sidebar->width() : 0, c.sidebarWidth) << c.width;
    }
}

TEST_F(DesktopShellTest, NarrowLayoutOpensTheSidebarOverTheContentAndClosesItOnChoice)
{
    // 800 is below the 900 limit, so the shell starts narrow and the sidebar is reached through
    // the menu button.
    auto shell = makeShell(800);
    auto* overlay = find<DesktopSidebar>(shell.get(), QStringLiteral("desktop-sidebar-overlay"));
    auto* scrim = find<QWidget>(shell.get(), QStringLiteral("desktop-sidebar-scrim"));
    EXPECT_FALSE(overlay->isVisible());
    press(shell.get(), QStringLiteral("desktop-menu-button"));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(scrim->isVisible());
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(600, 300));
    EXPECT_FALSE(overlay->isVisible());

    press(shell.get(), QStringLiteral("desktop-menu-button"));
    // Looked up inside the overlay, so the click cannot land on a tile of the same name in the
    // fixed sidebar.
    QTest::mouseClick(overlay->findChild<QWidget*>(QStringLiteral("desktop-nav-2")), Qt::LeftButton);
    settle();
    EXPECT_EQ(shell->selectedIndex(), 2);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(DesktopShellTest, ShortcutsSwitchWhereTheCommandNeedsItAndSendIt)
{
    // Each case starts from the reports, so the expected index shows whether the shortcut changed
    // the destination: creating and printing an order move to the orders, while Escape and F5 are
    // sent to whatever is open. Ctrl+K sends no command and stands last because it leaves a dialog
    // open over the shell.
    struct Case {
        QKeySequence keys;
        int expectedIndex; // from "Relatórios"
        std::optional<Type> sent;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), kOrdersDestination, Type::createOrder},
        {QKeySequence(Qt::CTRL | Qt::Key_P), kOrdersDestination, Type::printSelectedOrder},
        {QKeySequence(Qt::Key_Escape), kReportsDestination, Type::closeDetail},
        {QKeySequence(Qt::Key_F5), kReportsDestination, Type::refresh},
        {QKeySequence(Qt::CTRL | Qt::Key_K), kReportsDestination, std::nullopt},
    };
    auto shell = makeShell();
    for (const auto& c : cases) {
        press(shell.get(), QStringLiteral("desktop-nav-%1").arg(kReportsDestination));
        // Cleared after the click on the sidebar, so that only what the shortcut sends is counted.
        commands.clear();
        // Qt fires a window's shortcuts only while that window is active.
        shell->activateWindow();
        shell->setFocus();
        QTest::keySequence(shell.get(), c.keys);
        settle();
        EXPECT_EQ(shell->selectedIndex(), c.expectedIndex) << c.keys.toString().toStdString();
        ASSERT_EQ(commands.size(), c.sent ? 1 : 0) << c.keys.toString().toStdString();
        if (c.sent) {
            EXPECT_EQ(commands.first().type, *c.sent);
        }
    }
    auto* search = shell->findChild<DesktopQuickSearchDialog*>();
    ASSERT_NE(search, nullptr); // Ctrl+K opened the quick search
    search->reject();
}

TEST_F(DesktopShellTest, ClosingTheWindowHidesWhileServingElseEndsTheProgram)
{
    // Closing keeps the program alive if the server is running or this computer receives the
    // online orders. It then hides to the tray or, without one, is minimised with a notice saying
    // why. A server that is still starting does not count as serving, so that close ends the
    // program. The close itself stops the server in none of the cases.
    struct Case {
        const char* name;
        LanServerStatus status;
        bool receiver;
        bool tray;
        QStringList calls;
        int stops;
        QString notice; // what the window says once it is brought back; empty: nothing
    } cases[] = {
        {"server running", LanServerStatus::running, false, true, {"hide"}, 0, {}},
        {"online receiver", LanServerStatus::stopped, true, true, {"hide"}, 0, {}},
        {"no tray: minimised, never lost", LanServerStatus::running, false, false, {"minimize"}, 0,
         l10n->desktopMinimizedServerRunning()},
        {"no tray, online receiver", LanServerStatus::stopped, true, false, {"minimize"}, 0,
         l10n->desktopMinimizedReceivingOnline()},
        {"server starting", LanServerStatus::starting, false, true, {"destroy"}, 0, {}},
        {"nothing serving", LanServerStatus::stopped, false, true, {"destroy"}, 0, {}},
    };
    for (const auto& c : cases) {
        // Set before the shell is built, so that it starts out in the case's state. The window's
        // calls are cleared before that too, which means a call made during start-up would also
        // fail the comparison.
        fakes.lan->serverStatus = c.status;
        fakes.lan->stops = 0;
        fakes.receiver->responsible = c.receiver;
        window.tray = c.tray;
        window.calls.clear();
        auto shell = makeShell();
        window.requestClose();
        settle();
        EXPECT_EQ(window.calls, c.calls) << c.name;
        EXPECT_EQ(fakes.lan->stops, c.stops) << c.name;
        auto* snack = SnackbarHost::find(shell.get());
        // Compares with an empty text when no snackbar is up, so a notice where none belongs fails
        // as well as a missing one.
        EXPECT_EQ(snack->isShowing() ? snack->message() : QString(), c.notice) << c.name;
        EXPECT_EQ(shell->tray().isAvailable(), c.tray) << c.name;
    }
}

// The panel's tray may come after the program, or go: the close asks then, and hides only to an icon that is
// in a tray at that moment.
TEST_F(DesktopShellTest, ClosingHidesOnlyToATrayThatIsThereNow)
{
    // A running server is what makes the close keep the program alive; only the tray changes
    // between the two closes.
    fakes.lan->serverStatus = LanServerStatus::running;
    window.tray = false;
    auto shell = makeShell();
    EXPECT_FALSE(shell->tray().isAvailable());
    window.tray = true; // the panel starts
    window.requestClose();
    settle();
    EXPECT_EQ(window.calls, QStringList{"hide"});
    EXPECT_TRUE(shell->tray().isAvailable());

    window.showAndFocus();
    // Cleared after the window is brought back, so the comparison below sees the second close
    // alone.
    window.calls.clear();
    window.tray = false; // the panel goes; the icon made earlier is in no tray now
    window.requestClose();
    settle();
    EXPECT_EQ(window.calls, QStringList{"minimize"});
    EXPECT_EQ(SnackbarHost::find(shell.get())->message(), l10n->desktopMinimizedServerRunning());
}

TEST_F(DesktopShellTest, TrayActionsShowStopAndLeave)
{
    fakes.lan->serverStatus = LanServerStatus::running;
    auto shell = makeShell();
    window.visible = false;
    shell->tray().action(QStringLiteral("show"))->trigger();
    EXPECT_EQ(window.calls, QStringList{"show"});

    // Stops the server without closing the window. The next close then takes the other branch from
    // the one a running server would give.
    shell->tray().action(QStringLiteral("stop"))->trigger();
    settle();
    EXPECT_EQ(fakes.lan->stops, 1);
    window.requestClose(); // now nothing is served: the close ends the program
    settle();
    // The "show" from the first action is still in the list, so only the last call is compared.
    EXPECT_EQ(window.calls.last(), QStringLiteral("destroy"));
}

TEST_F(DesktopShellTest, LeavingStopsARunningServerFirstAndWaitsForOpenDialogs)
{
    fakes.lan->serverStatus = LanServerStatus::running;
    auto shell = makeShell();
    // Declared after the shell and so destroyed before it, which keeps the shell from deleting a
    // child that lives on the stack.
    QDialog open(shell.get());
    open.open();
    shell->tray().action(QStringLiteral("exit"))->trigger();
    settle();
    EXPECT_TRUE(window.calls.isEmpty()); // a dialog is open: nothing happens
    open.close();

    // The refused exit is not kept for later and has to be asked for again. One stop and one
    // "destroy" show that nothing of the first attempt was left waiting.
    shell->tray().action(QStringLiteral("exit"))->trigger();
    settle();
    EXPECT_EQ(fakes.lan->stops, 1);
    EXPECT_EQ(fakes.lan->serverStatus, LanServerStatus::stopped);
    EXPECT_EQ(window.calls, QStringList{"destroy"});
}

TEST_F(DesktopShellTest, OnlineOrderBannerBringsTheWindowBackAndLeadsToTheOrders)
{
    auto shell = makeShell();
    // Leaves the orders first, otherwise the jump at the end would prove nothing.
    press(shell.get(), QStringLiteral("desktop-nav-3"));
    window.visible = false;
    // The total is in cents: 4590 reads as 45,90 in the banner, with a no-break space after the
    // currency sign.
    Q_EMIT fakes.alerts->alert({QStringLiteral("o1"), QStringLiteral("Ana"), 4590});
    auto* snackbar = SnackbarHost::find(shell.get());
    EXPECT_EQ(snackbar->message(), QStringLiteral(u"Novo pedido online de Ana — R$\u00a045,90"));
    EXPECT_EQ(snackbar->durationMs(), 12000);
    // The alert alone brings the hidden window back; the banner's button has not been pressed yet.
    EXPECT_TRUE(window.visible);
    press(snackbar, QStringLiteral("snackbar-action"));
    EXPECT_EQ(shell->selectedIndex(), kOrdersDestination);
}

TEST_F(DesktopShellTest, SwitchingToWaiterAsksOnlyWhenPhonesAreConnected)
{
    // With no phones connected there is no question, so the switch happens although confirm is
    // false. With two phones the answer decides: cancelling gives 0 switches and confirming gives
    // 1.
    struct Case {
        int clients;
        bool confirm;
        int switches;
    } cases[] = {{0, false, 1}, {2, false, 0}, {2, true, 1}};
    for (const auto& c : cases) {
        fakes.lan->clients = c.clients;
        fakes.lan->serverStatus = LanServerStatus::running;
        fakes.lan->stops = 0;
        waiterSwitches = 0;
        auto shell = makeShell();
        press(shell.get(), QStringLiteral("desktop-switch-mode"));
        if (c.clients > 0) {
            auto* body = find<QLabel>(shell.get(), QStringLiteral("confirm-dialog-body"));
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->text().startsWith(QStringLiteral("2 celulares estão conectados")));
            press(shell.get(), c.confirm ? QStringLiteral("confirm-dialog-confirm") : QStringLiteral("confirm-dialog-cancel"));
        }
        EXPECT_EQ(waiterSwitches, c.switches) << c.clients << c.confirm;
        // Looked at only when a switch took place: the callback alone writes this value, so after
        // a cancelled switch it still holds what an earlier case left.
        if (c.switches) {
            EXPECT_EQ(lanStopsAtSwitch, 1); // the server stopped before the switch
        }
    }
}

TEST_F(DesktopShellTest, SupportLabelCountsNewRepliesAndTheSupportPageMayRefuseToBeLeft)
{
    auto shell = makeShell();
    fakes.support->setUnread(2);
    // The count is part of the label and goes away entirely at zero, instead of reading "(0)".
    EXPECT_EQ(find<QAbstractButton>(shell.get(), QStringLiteral("desktop-nav-7"))->text(), QStringLiteral("Suporte (2)"));
    fakes.support->setUnread(0);
    EXPECT_EQ(find<QAbstractButton>(shell.get(), QStringLiteral("desktop-nav-7"))->text(), QStringLiteral("Suporte"));

    // Compared with the count before the click, since building the shell may already have loaded
    // the conversations.
    const int reloads = fakes.support->reloads;
    press(shell.get(), QStringLiteral("desktop-nav-7"));
    EXPECT_EQ(fakes.support->reloads, reloads + 1);
    // The support page can veto being left, so the click on another destination must leave the
    // selection where it is.
    fakes.support->mayLeave = false;
    press(shell.get(), QStringLiteral("desktop-nav-1"));
    EXPECT_EQ(shell->selectedIndex(), kSupportDestination);
}

TEST_F(DesktopShellTest, UpdateNoticeRefusesWhileAFieldHoldsText)
{
    // Set before the shell is built, so the notice is there from the start.
    fakes.updates->notice = {true, QStringLiteral("1.4.0")};
    auto shell = makeShell();
    auto* notice = find<QPushButton>(shell.get(), QStringLiteral("desktop-update-notice"));
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Atualização 1.4.0"));

    // The field sits on the catalog page, which the test never opens: text waiting on any page
    // must hold the update back, not just text on the page in front. The page owns the field.
    auto* field = new QLineEdit(QStringLiteral("pizza"), shell->page(kCatalogDestination)); // a search left typed
    press(shell.get(), QStringLiteral("desktop-update-notice"));
    EXPECT_EQ(fakes.updates->dialogs, 0);
    EXPECT_EQ(SnackbarHost::find(shell.get())->message(),
              QStringLiteral("Salve ou cancele as edições abertas e limpe os campos de busca antes de atualizar."));
    // Emptying the field is enough, and the same button then opens the update dialog.
    field->clear();
    press(shell.get(), QStringLiteral("desktop-update-notice"));
    EXPECT_EQ(fakes.updates->dialogs, 1);
}

TEST_F(DesktopShellTest, StoreNameComesFromTheStoreAndIsCutToOneLine)
{
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("  Pizzaria do Bairro com um nome muito comprido demais  "));
    auto shell = makeShell();
    auto* name = find<QLabel>(shell.get(), QStringLiteral("desktop-store-name"));
    // The shell keeps the whole name without its outer spaces; only the label is shortened, which
    // is why it has to end in an ellipsis.
    EXPECT_EQ(shell->storeName(), QStringLiteral("Pizzaria do Bairro com um nome muito comprido demais"));
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));

    // A name made only of spaces counts as none and gives way to the default. A new shell is built
    // to read it.
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("   "));
    EXPECT_EQ(makeShell()->storeName(), QStringLiteral("Loja Mesavo"));
}

// The business form opens on the name the sidebar shows, and a name saved there reaches the sidebar, the
// top bar and the settings' "connected to" line at once.
TEST_F(DesktopShellTest, AStoreRenamedInTheBusinessFormShowsEverywhereAtOnce)
{
    auto shell = makeShell();
    press(shell.get(), QStringLiteral("desktop-nav-%1").arg(kSettingsDestination));
    // The page is cast to its own class because the test opens its sections directly.
    auto* settings = qobject_cast<ConfigScreen*>(shell->page(kSettingsDestination));
    ASSERT_NE(settings, nullptr);
    auto* connected = find<QLabel>(settings, QStringLiteral("settings-dashboard-store"));
    ASSERT_NE(connected, nullptr);
    // Nothing has been stored as a name yet, so the line shows the default one.
    EXPECT_EQ(connected->text(), QStringLiteral("Conectado à loja Loja Mesavo"));

    settings->openSection(QStringLiteral("business"), std::nullopt);
    settle();
    auto* name = find<QLineEdit>(settings, QStringLiteral("company-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Loja Mesavo")); // the store's name, not another default
    name->setText(QStringLiteral("Cantina da Praça"));
    press(settings, QStringLiteral("company-save"));
    settle();

    EXPECT_EQ(shell->storeName(), QStringLiteral("Cantina da Praça"));
    // The full text is compared because what these labels display may be cut to fit their width.
    EXPECT_EQ(find<ElidedLabel>(shell.get(), QStringLiteral("desktop-store-name"))->fullText(), QStringLiteral("Cantina da Praça"));
    EXPECT_EQ(find<ElidedLabel>(shell.get(), QStringLiteral("desktop-top-bar-store"))->fullText(), QStringLiteral("Cantina da Praça"));
    // Saving leaves the business section open, so the dashboard is brought back before its line is
    // read.
    settings->showDashboard();
    settle();
    // Looked up again instead of using the earlier pointer, so the check also holds if the
    // dashboard was built anew.
    EXPECT_EQ(find<QLabel>(settings, QStringLiteral("settings-dashboard-store"))->text(),
              QStringLiteral("Conectado à loja Cantina da Praça"));
}

} // namespace
} // namespace mesavo::ui::test

namespace mesavo::ui::test {
namespace {

// The shell's counted texts say one thing in the singular, in every language.
TEST(DesktopShellCounts, OneIsSingularInEveryLanguage)
{
    using Text = QString (AppLocalizations::*)(qint64) const;
    // Each row calls one counted text through a pointer to member and compares the whole sentence,
    // since noun, verb and participle may all change with the number. Zero is covered too: English
    // takes the plural there, "0 categories".
    const struct {
        const char* locale;
        Text text;
        qint64 count;
        const char* expected;
    } cases[] = {
        {"pt_BR", &AppLocalizations::desktopSwitchToWaiterConnected, 1,
         "1 celular está conectado a este servidor. A conexão será encerrada antes da troca de modo."},
        {"pt_BR", &AppLocalizations::desktopSwitchToWaiterConnected, 2,
         "2 celulares estão conectados a este servidor. A conexão será encerrada antes da troca de modo."},
        {"en", &AppLocalizations::desktopSwitchToWaiterConnected, 1,
         "1 phone is connected to this server. The connection will be closed before the mode switch."},
        {"fr", &AppLocalizations::desktopSwitchToWaiterConnected, 3,
         "3 téléphones sont connectés à ce serveur. La connexion sera fermée avant le changement de mode."},
        {"pt", &AppLocalizations::printFailuresSummary, 1, "1 impressão não saiu:"},
        {"es", &AppLocalizations::printFailuresSummary, 4, "4 impresiones no salieron:"},
        {"pt_BR", &AppLocalizations::firstRunRestoreProducts, 1, "1 produto"},
        {"pt_BR", &AppLocalizations::firstRunRestoreOrders, 1, "1 pedido"},
        {"pt_BR", &AppLocalizations::firstRunRestoreCategories, 1, "1 categoria"},
        {"en", &AppLocalizations::firstRunRestoreCategories, 1, "1 category"},
        {"en", &AppLocalizations::firstRunRestoreCategories, 0, "0 categories"},
        {"fr", &AppLocalizations::firstRunRestoreOrders, 1, "1 commande"},
        {"es", &AppLocalizations::firstRunRestoreProducts, 2, "2 productos"},
    };
    for (const auto& c : cases) {
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        // The inner parentheses are needed because a call binds tighter than the pointer-to-member
        // operator.
        EXPECT_EQ(((*l10n).*c.text)(c.count), QString::fromUtf8(c.expected)) << c.locale << " " << c.count;
    }
}

// Opens the dialog on a plain window, so its signals are checked by themselves with no shell
// acting on them.
class DesktopQuickSearchDialogTest : public ShellFixture {};

TEST_F(DesktopQuickSearchDialogTest, QuickActionsCloseTheDialogAndReportTheChoice)
{
    // Every chip must give exactly one of the two signals: "new-order" sets created and leaves
    // selected empty, while "cash" selects its destination and creates nothing.
    struct Case {
        const char* chip;
        int destination; // -1: a new order
    } cases[] = {{"new-order", -1}, {"cash", kCashDestination}, {"catalog", kCatalogDestination},
                 {"server", kServerDestination}, {"settings", kSettingsDestination}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* dialog = new DesktopQuickSearchDialog(scope, &window);
        // Closing deletes the dialog, but Qt puts that off until the event loop runs. The pointer
        // therefore stays usable after the click, up to settle().
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        std::optional<int> selected;
        bool created = false;
        QObject::connect(dialog, &DesktopQuickSearchDialog::selectDestination, [&](int index) { selected = index; });
        QObject::connect(dialog, &DesktopQuickSearchDialog::createOrder, [&] { created = true; });
        dialog->open();
        EXPECT_EQ(dialog->size(), QSize(680, 640));
        QTest::mouseClick(find<QWidget>(dialog, QStringLiteral("quick-search-action-") + QLatin1String(c.chip)), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(created, c.destination < 0) << c.chip;
        EXPECT_EQ(selected, c.destination < 0 ? std::nullopt : std::optional(c.destination)) << c.chip;
        settle();
    }
}

// Enter opens the highlighted result: the first one, or the one Down and Up moved to; never a quick action.
TEST_F(DesktopQuickSearchDialogTest, EnterOpensTheHighlightedResult)
{
    Customer ana;
    ana.id = QStringLiteral("c-ana");
    ana.name = QStringLiteral("Ana Lima");
    ana.phone = QStringLiteral("(11) 91234-5678");
    // Saved before any search, because the phone number leads to an order only through this
    // customer.
    CustomerPersistence(store).save({ana});
    QCoro::waitFor(state.openCashSession(QStringLiteral("Caixa"), 0)); // orders need an open register
    OrdersStateFacade::CreateOrderArgs first;
    first.type = GenericOrderType::delivery;
    first.label = ana.name;
    // This link is what "91234" finds: the digits match the customer's phone, and the customer's
    // id matches the order. The second order has no customer and can be found only by its label.
    first.customerId = ana.id;
    const QString lima = state.createGenericOrderFromGarcom(first)->id;
    OrdersStateFacade::CreateOrderArgs second;
    second.type = GenericOrderType::balcao;
    second.label = QStringLiteral("Ana Souza");
    const QString souza = state.createGenericOrderFromGarcom(second)->id;
    settle();
    // "ana" gives two results, Lima before Souza, with the first highlighted. The highlight stops
    // at the ends: two Downs and an Up go 0, 1, 1, 0 and open Lima, whereas wrapping round would
    // give 0, 1, 0, 1 and open Souza.
    const struct {
        const char* name;
        QString typed;
        QList<int> keys; // pressed in the field before Enter
        QString opened;   // the order's id; empty: nothing opens
    } cases[] = {
        {"the only result", QStringLiteral("91234"), {}, lima},
        {"down to the only result", QStringLiteral("91234"), {Qt::Key_Down}, lima},
        {"the first of two", QStringLiteral("ana"), {}, lima},
        {"down to the second", QStringLiteral("ana"), {Qt::Key_Down}, souza},
        {"down past the last and back up", QStringLiteral("ana"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, lima},
        {"no result", QStringLiteral("zzz"), {}, QString()},
        {"nothing typed", QString(), {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* dialog = new DesktopQuickSearchDialog(scope, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QString opened;
        bool created = false;
        QObject::connect(dialog, &DesktopQuickSearchDialog::openOrder, [&](const GenericOrderPtr& o) { opened = o->id; });
        QObject::connect(dialog, &DesktopQuickSearchDialog::createOrder, [&] { created = true; });
        dialog->open();
        settle();
        auto* field = find<QLineEdit>(dialog, QStringLiteral("quick-search-field"));
        QTest::keyClicks(field, c.typed);
        for (int key : c.keys)
            QTest::keyClick(field, Qt::Key(key));
        // Sent to the field, which keeps the focus while Down and Up move the highlight.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(opened, c.opened);
        // Enter must not press one of the quick actions, even when there is no result to open.
        EXPECT_FALSE(created);
        // The dialog closes only if it opened an order; with no result or no text it stays for
        // further typing.
        EXPECT_EQ(dialog->isVisible(), c.opened.isEmpty());
        // Rejecting closes it, so settle() can delete it before the window of this case goes.
        if (dialog->isVisible())
            dialog->reject();
        settle();
    }
}

TEST_F(DesktopQuickSearchDialogTest, OnlySpacesShowTheClearButtonButTheEmptyQueryMessage)
{
    QWidget window;
    window.resize(1440, 900);
    window.show();
    // On the stack and without delete-on-close, it is destroyed before the window declared above
    // it.
    DesktopQuickSearchDialog dialog(scope, &window);
    dialog.show();
    auto* field = find<QLineEdit>(&dialog, QStringLiteral("quick-search-field"));
    auto* clear = find<QWidget>(&dialog, QStringLiteral("quick-search-clear"));
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(field, QStringLiteral("   "));
    // The button goes by the text as typed, while the message goes by the query, which is empty
    // once the spaces are trimmed.
    EXPECT_TRUE(clear->isVisible());
    EXPECT_NE(find(&dialog, QStringLiteral("quick-search-empty")), nullptr);
    // Added to the spaces already there, so the field holds "   zzz" and the query becomes "zzz",
    // which matches nothing.
    QTest::keyClicks(field, QStringLiteral("zzz"));
    EXPECT_NE(find(&dialog, QStringLiteral("quick-search-none")), nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Drives the waiters' network screens through a real start, approval and stop of the host and
 * stores a picture of each state. One long test shares a host, a list of terminals and one folder,
 * so each stage starts from what the one before left behind. The page comes first at two widths,
 * then a start that fails, the settings section, the team sheet, the status card and the payments
 * section. The stages build on each other: the card's pending picture needs the request left open
 * while the settings section was grabbed.
 */
#include "server/desktop_server_page.h"
#include "server/garcom_mode_section.h"
#include "server/local_network_section.h"
#include "server/waiter_team_setup_sheet.h"
#include "server/waiter_team_status_card.h"

#include "kit/animations.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "ui/server/lan_admin_fixture.h"

#include <QDir>
#include <QTcpServer>
#include <QPushButton>

namespace mesavo::test {
namespace {

// Grabs the waiters' network screens into PNG files in the folder MESAVO_SERVER_LOOK names, to be looked at.
// Skipped otherwise.
class ServerScreensLook : public LanAdminFixture {
protected:
    // GoogleTest still calls TearDown after a skip here, but not the test body.
    void SetUp() override
    {
        folder = qEnvironmentVariable("MESAVO_SERVER_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "only on request";
        QDir().mkpath(folder);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            ui::applyDesktopTheme(*app);
        // Switched off for the whole program, so TearDown has to switch it on again for the tests
        // that follow.
        ui::animations::setEnabled(false);
    }
    void TearDown() override { ui::animations::setEnabled(true); }
    void save(QWidget* w, const QString& name)
    {
        settle();
        QTest::qWait(50);
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // A dialog that does not come up within the wait leaves no picture, and the run goes on.
    void saveDialog(QWidget* parent, const QString& dialogName, const QString& name)
    {
        if (QDialog* d = waitDialog(parent, dialogName, 2000))
            save(d, name);
    }
    void closeDialogs(QWidget* parent)
    {
        for (auto* d : parent->findChildren<QDialog*>())
            if (d->isVisible())
                d->reject();
        settle();
    }
    QString folder;
};

TEST_F(ServerScreensLook, Screens)
{
    // The ports are false in the first answer and true in the second, and the wide pass below goes
    // through the firewall dialog.
    firewallHost.answer(ScriptedFirewallHost::ports(false, false), ScriptedFirewallHost::ports(true, true, "configured"));
    for (int width : {720, 1100}) {
        const QString tag = width < 760 ? QStringLiteral("compact") : QStringLiteral("wide");
        auto* page = new ui::DesktopServerPage(*scope, context, &root);
        root.resize(width, 900);
        page->resize(width, 900);
        root.show();
        page->show();
        QTest::qWaitFor([&] { return page->initialized(); }, 2000);
        save(page, QStringLiteral("page-stopped-") + tag);
        // Only the wide pass takes the dialogs and starts the host by its button; the compact one
        // starts the service directly.
        if (width > 760) {
            find<QPushButton>(page, QStringLiteral("desktop-server-help"))->click();
            saveDialog(page, QStringLiteral("desktop-server-assistant"), QStringLiteral("dialog-help"));
            closeDialogs(page);
            find<QPushButton>(page, QStringLiteral("desktop-server-summary-access"))->click();
            saveDialog(page, QStringLiteral("server-pin-dialog"), QStringLiteral("dialog-pin"));
            closeDialogs(page);
            find<QPushButton>(page, QStringLiteral("desktop-server-toggle"))->click();
            saveDialog(page, QStringLiteral("desktop-server-firewall-dialog"), QStringLiteral("dialog-firewall"));
            if (QDialog* d = waitDialog(page, QStringLiteral("desktop-server-firewall-dialog")))
                find<QPushButton>(d, QStringLiteral("desktop-server-firewall-allow"))->click();
        } else {
            QCoro::waitFor(service().start(0, true));
        }
        QTest::qWaitFor([&] { return service().status() == lan::GarcomHostStatus::running; }, 3000);
        // The tag keeps the device ids of the two passes apart, so the wide pass does not meet a
        // device approved in the compact one.
        auto& ana = makeTerminal(QStringLiteral("dev-ana-") + tag);
        connectTerminal(ana, QStringLiteral("Ana da varanda"));
        // Approved before Bia connects, so the first client is Ana and the picture holds one
        // approved and one waiting.
        mesavo::test::waitOrThrow(service().approveClient(service().getClients().first().id));
        auto& bia = makeTerminal(QStringLiteral("dev-bia-") + tag);
        connectTerminal(bia, QStringLiteral("Bia"));
        save(page, QStringLiteral("page-running-") + tag);
        delete page;
        for (auto& t : terminals)
            QCoro::waitFor(t->client->disconnectFromHost());
        terminals.clear();
        QCoro::waitFor(service().stop());
        settle();
    }

    // Port 0 lets the system pick a free port. The holder keeps listening on it, so the host's own
    // start on that port fails.
    QTcpServer holder;
    holder.listen(QHostAddress::LocalHost, 0);
    context.port = holder.serverPort();
    // Both answers are now configured, so the start gets as far as the taken port.
    firewallHost.answer(ScriptedFirewallHost::ports(true, true, "configured"), ScriptedFirewallHost::ports(true, true, "configured"));
    auto* page = new ui::DesktopServerPage(*scope, context, &root);
    page->resize(1100, 900);
    page->show();
    QTest::qWaitFor([&] { return page->initialized(); }, 2000);
    find<QPushButton>(page, QStringLiteral("desktop-server-toggle"))->click();
    saveDialog(page, QStringLiteral("desktop-server-failure-dialog"), QStringLiteral("dialog-start-failure"));
    closeDialogs(page);
    delete page;
    // Put back, because the sheet and the card below share this context.
    context.port = 0;

    for (bool desktop : {true, false}) {
        QCoro::waitFor(service().start(0, true));
        if (terminals.size() < 3) {
            // Left unapproved, so the status card further down has a request to show as pending.
            auto& caio = makeTerminal(QStringLiteral("dev-caio"));
            connectTerminal(caio, QStringLiteral("Caio"));
        }
        auto* section = new ui::LocalNetworkSection(*scope, context, desktop, &root);
        root.resize(900, 1800);
        section->resize(860, 1800);
        section->show();
        settle();
        if (!desktop)
            find<QPushButton>(section, QStringLiteral("local-network-diagnostics-toggle"))->click();
        settle();
        // Measured after the diagnostics are unfolded, or the picture would be cut to the folded
        // height.
        section->resize(860, section->sizeHint().height());
        save(section, desktop ? QStringLiteral("settings-desktop") : QStringLiteral("settings-standard"));
        delete section;
    }

    root.resize(1100, 800);
    for (int body : {759, 760}) {
        auto* sheet = new ui::WaiterTeamSetupSheet(*scope, context, &root);
        sheet->open();
        settle();
        // Adds what the sheet takes beyond its body: with 48 of margins, a body of 760 needs a
        // sheet of 808.
        sheet->resize(body + (sheet->width() - sheet->bodyWidth()), 700);
        settle();
        save(sheet, QStringLiteral("team-sheet-%1").arg(body));
        sheet->reject();
        settle();
    }

    auto* card = new ui::WaiterTeamStatusCard(*scope, context, {}, &root);
    card->resize(520, 64);
    card->show();
    save(card, QStringLiteral("card-pending"));
    // The same card stays up while its requests are approved, so the next picture shows it
    // following the host.
    for (const auto& c : service().getClients())
        if (c.state == GarcomConnectionState::pending)
            mesavo::test::waitOrThrow(service().approveClient(c.id));
    settle();
    save(card, QStringLiteral("card-online"));
    find<QPushButton>(card, QStringLiteral("waiter-team-card-collapse"))->click();
    card->adjustSize();
    save(card, QStringLiteral("card-online-folded"));
    // Stopped with the card still folded, which gives the folded look of a host that is off.
    QCoro::waitFor(service().stop());
    settle();
    save(card, QStringLiteral("card-off-folded"));
    delete card;

    auto* mode = new ui::GarcomModeSection(*scope, &root);
    mode->resize(720, 200);
    mode->show();
    mode->resize(720, mode->sizeHint().height());
    save(mode, QStringLiteral("payments-switch"));
}

} // namespace
} // namespace mesavo::test

#include "server/desktop_server_page.h"
#include "server/local_network_section.h"

#include "lan/garcom_host_bridge.h"
#include "ui/server/lan_admin_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTcpServer>

namespace mesavo::test {
namespace {

// The page is a child of root and is tracked by a QPointer, which turns null when a test deletes
// the page early. Context, PIN store and firewall replies have to be set before openPage() if the
// page is to start with them.
class DesktopServerPageTest : public LanAdminFixture {
protected:
    ui::DesktopServerPage* openPage(int width = 1000)
    {
        page = new ui::DesktopServerPage(*scope, context, &root);
        page->resize(width, 760);
        root.show();
        page->show();
        // The page loads its data after construction, so clicks and label checks have to wait for
        // initialized(). It is an EXPECT because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->initialized(); }, 3000));
        return page;
    }
    QPushButton* button(const QString& name) { return waitFind<QPushButton>(page, name); }
    // The item is the middle part of the label's object name, for example firewall or address. A
    // missing label gives an empty string, so a comparison fails with a message instead of
    // crashing on null.
    QString value(const QString& item)
    {
        auto* label = find<QLabel>(page, QStringLiteral("desktop-server-summary-%1-value").arg(item));
        return label ? label->text() : QString();
    }
    // A failed ASSERT leaves only this helper, so the test goes on to its next line.
    void click(const QString& name)
    {
        auto* b = button(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    void clickInDialog(const QString& dialog, const QString& name)
    {
        // Waits for the dialog, since it may open some time after the click that asks for it.
        QDialog* d = waitDialog(page, dialog);
        ASSERT_NE(d, nullptr) << dialog.toStdString();
        auto* b = find<QPushButton>(d, name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    bool waitStatus(lan::GarcomHostStatus s) { return QTest::qWaitFor([&] { return service().status() == s; }, 3000); }
    // Real terminals: the old PIN is refused, the other one reaches the approval list.
    void expectOnlyPinGetsIn(const QString& refused, const QString& admitted)
    {
        // connectTerminal() returns true for the refused PIN as well, so it proves only that the
        // host answered. The status and the error text tell whether the terminal got in. Each
        // attempt uses its own device id, so the second can't profit from what the host knows of
        // the first.
        auto& old = makeTerminal(QStringLiteral("dev-old"));
        ASSERT_TRUE(connectTerminal(old, QStringLiteral("Ana"), refused));
        EXPECT_NE(old.client->status(), lan::GarcomClientStatus::pendingApproval);
        EXPECT_EQ(old.client->lastError(), QStringLiteral("PIN incorreto"));
        auto& fresh = makeTerminal(QStringLiteral("dev-new"));
        ASSERT_TRUE(connectTerminal(fresh, QStringLiteral("Bia"), admitted));
        EXPECT_EQ(fresh.client->status(), lan::GarcomClientStatus::pendingApproval);
    }

    QPointer<ui::DesktopServerPage> page;
};

TEST_F(DesktopServerPageTest, FirewallOutcomesStartOrRefuse)
{
    using FW = ScriptedFirewallHost;
    // One start attempt: what the firewall replies, which dialog button is pressed, and what must
    // follow.
    struct Case {
        const char* what;
        // Reply to the question of which ports are open now; allow, below, is the reply to the
        // request to open them.
        engine::MethodReply status;
        engine::MethodReply allow;
        // False takes the firewall host away altogether, and then status and allow go unused.
        bool registered;
        const char* choice; // none: no dialog expected
        bool starts;
        // Text of the page's firewall summary after the attempt. It can still ask for permission
        // while the server runs, when the user chose to start anyway.
        const char* firewallValue;
        // Snackbar text expected when the start is refused; null skips that check, as for a plain
        // cancel.
        const char* message;
    };
    // Allowing is not enough by itself: with ports(true, false) in the reply one rule is still
    // absent and the server must stay stopped. For a denial the page shows its own text, with the
    // ports to open by hand, and not the message carried by the error reply.
    const Case cases[] = {
        {"configured", FW::ports(true, true, "configured"), FW::ports(true, true, "configured"), true, nullptr, true,
         "Permitido", nullptr},
        {"missing, cancelled", FW::ports(true, false), FW::ports(true, true, "configured"), true,
         "desktop-server-firewall-cancel", false, "Precisa de permissão", nullptr},
        {"missing, started anyway", FW::ports(false, false), FW::ports(true, true, "configured"), true,
         "desktop-server-firewall-continue", true, "Precisa de permissão", nullptr},
        {"missing, allowed", FW::ports(false, false), FW::ports(true, true, "configured"), true,
         "desktop-server-firewall-allow", true, "Permitido", nullptr},
        {"allowed but a rule still absent", FW::ports(false, false), FW::ports(true, false, "configured"), true,
         "desktop-server-firewall-allow", false, "Precisa de permissão",
         "Não foi possível configurar o firewall do Linux. Você pode tentar novamente ou liberar as portas manualmente."},
        {"denied", FW::ports(false, false),
         engine::MethodReply::error(QStringLiteral("permission_denied"), QStringLiteral("A autorizacao de administrador foi cancelada.")),
         true, "desktop-server-firewall-allow", false, "Precisa de permissão",
         "A autorização de administrador foi cancelada. Libere as portas 43210 e 43211 em rede privada manualmente."},
        {"failed", FW::ports(false, false), engine::MethodReply::error(QStringLiteral("firewall_failed"), QStringLiteral("x")),
         true, "desktop-server-firewall-allow", false, "Precisa de permissão",
         "Não foi possível configurar o firewall do Linux. Você pode tentar novamente ou liberar as portas manualmente."},
        {"unsupported, allowed", {}, {}, false, "desktop-server-firewall-allow", false, "Precisa de permissão",
         "Não foi possível configurar o firewall do Linux. Você pode tentar novamente ou liberar as portas manualmente."},
        {"unsupported, started anyway", {}, {}, false, "desktop-server-firewall-continue", true, "Precisa de permissão", nullptr},
    };
    for (const auto& c : cases) {
        // Names the case in each failure message, since all cases run through the same lines.
        SCOPED_TRACE(c.what);
        if (c.registered)
            firewallHost.answer(c.status, c.allow);
        else
            firewallHost.unregister();
        // Each case gets a new page, so its firewall summary can't be left over from the case
        // before.
        openPage();
        click(QStringLiteral("desktop-server-toggle"));
        if (c.choice)
            clickInDialog(QStringLiteral("desktop-server-firewall-dialog"), QString::fromLatin1(c.choice));
        if (c.starts) {
            EXPECT_TRUE(waitStatus(lan::GarcomHostStatus::running));
            EXPECT_TRUE(QTest::qWaitFor([&] { return page->hasHostBridge(); }, 2000));
        } else {
            if (c.message) {
                EXPECT_TRUE(waitSnackbar(QString::fromUtf8(c.message))) << snackbarText().toStdString();
            }
            // A server that started by mistake would need a moment to show it; without the wait,
            // stopped would pass too early.
            QTest::qWait(50);
            EXPECT_EQ(service().status(), lan::GarcomHostStatus::stopped);
        }
        // Polled, because the summary is refreshed some time after the service has changed status.
        EXPECT_TRUE(QTest::qWaitFor([&] { return value(QStringLiteral("firewall")) == QString::fromUtf8(c.firewallValue); }, 2000))
            << value(QStringLiteral("firewall")).toStdString();
        if (!c.choice) {
            EXPECT_EQ(waitDialog(page, QStringLiteral("desktop-server-firewall-dialog"), 50), nullptr);
        }
        // Cleans up in order: the page goes first, then the host stops, then the snackbar is
        // hidden. Neighbouring cases expect the same message, so a bar left standing would satisfy
        // the next case without the page having said anything.
        delete page;
        QCoro::waitFor(service().stop());
        settle();
        if (auto* bar = ui::SnackbarHost::find(&root))
            bar->hideCurrent();
    }
}

TEST_F(DesktopServerPageTest, PortConflictDialogAndItsDiagnosisLines)
{
    // Port 0 lets the system pick a free port, so the test doesn't depend on which ports the
    // machine has in use. The holder listens until the test ends, which keeps the conflict in
    // place.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // Must come before openPage(), so that the page's start runs into the occupied port.
    context.port = holder.serverPort();
    openPage();
    click(QStringLiteral("desktop-server-toggle"));
    QDialog* dialog = waitDialog(page, QStringLiteral("desktop-server-failure-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::error);
    // The dialog's texts name port 43210, although the server here tried the holder's port.
    EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("desktop-server-failure-title"))->text(),
              QStringLiteral("A porta 43210 já está em uso"));
    EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("desktop-server-failure-body"))->text(),
              QStringLiteral("Outra instância do Mesavo Desktop ou outro programa já está usando a porta 43210. Feche a outra "
                             "instância, abra o Mesavo novamente e tente iniciar o servidor."));
    const QString error = service().lastError().value_or(QString());
    EXPECT_TRUE(error.contains(QLatin1String("address is already in use"))) << error.toStdString();
    // The copied diagnosis ends with the service's own error, so the expected text is built from
    // lastError() and not from a fixed string that could differ by system.
    find<QPushButton>(dialog, QStringLiteral("desktop-server-failure-copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Mesavo Desktop\nPorta: 43210\nStatus: error\nErro: ") + error);
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Diagnóstico copiado.")));
    EXPECT_FALSE(page->hasHostBridge());
    EXPECT_EQ(value(QStringLiteral("status")), QStringLiteral("Falha no servidor"));
}

TEST_F(DesktopServerPageTest, PinSavedWithBlanksIsStoredAndAppliedTrimmed)
{
    // Stored before the page opens, so the page finds a PIN and the summary shows the server as
    // protected.
    pins->stored = QStringLiteral("1111");
    openPage();
    EXPECT_EQ(value(QStringLiteral("access")), QStringLiteral("Protegido por PIN"));
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));

    // "Cancelar" puts back what the field had and stores nothing.
    const int writes = pins->writes; // the host's start keeps its PIN too
    click(QStringLiteral("desktop-server-summary-access"));
    QDialog* dialog = waitDialog(page, QStringLiteral("server-pin-dialog"));
    ASSERT_NE(dialog, nullptr);
    // Blanks would count as no PIN if they were saved, so cancelling is tested with a value that
    // would do harm.
    find<QLineEdit>(dialog, QStringLiteral("server-pin-field"))->setText(QStringLiteral("   "));
    find<QPushButton>(dialog, QStringLiteral("server-pin-cancel"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->pinFieldText() == QLatin1String("1111"); }, 2000));
    EXPECT_EQ(pins->writes, writes);

    click(QStringLiteral("desktop-server-summary-access"));
    dialog = waitDialog(page, QStringLiteral("server-pin-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* field = find<QLineEdit>(dialog, QStringLiteral("server-pin-field"));
    EXPECT_EQ(field->maxLength(), 6);
    // Exactly six characters, the field's limit: four digits and a blank on each side. Longer text
    // would be cut by the field before saving had a chance to trim it.
    field->setText(QStringLiteral(" 2468 "));
    find<QPushButton>(dialog, QStringLiteral("server-pin-save"))->click();
    // One save makes exactly one write; a second write would let the count pass the expected
    // value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pins->writes == writes + 1; }, 2000));
    EXPECT_EQ(pins->stored, QStringLiteral("2468"));

    // The host has been running since before the change, so this shows that the new PIN reaches it
    // without a restart.
    expectOnlyPinGetsIn(QStringLiteral("1111"), QStringLiteral("2468"));
}

TEST_F(DesktopServerPageTest, PinSetInTheSettingsSurvivesAStartFromThisPage)
{
    // The order matters: the page opens while 1111 is stored, and only then does the settings
    // section save 2468. A start that used the PIN the page had loaded would bring the old one
    // back.
    pins->stored = QStringLiteral("1111");
    openPage();
    // The settings section, opened after the page, sets another PIN.
    auto* settings = new ui::LocalNetworkSection(*scope, context, false, &root);
    settings->show();
    settle();
    auto* gear = waitFind<QPushButton>(settings, QStringLiteral("local-network-server-settings"));
    ASSERT_NE(gear, nullptr);
    gear->click();
    QDialog* dialog = waitDialog(settings, QStringLiteral("server-pin-dialog"));
    ASSERT_NE(dialog, nullptr);
    find<QLineEdit>(dialog, QStringLiteral("server-pin-field"))->setText(QStringLiteral("2468"));
    find<QPushButton>(dialog, QStringLiteral("server-pin-save"))->click();
    // Waits for the store before starting, so the start can't overtake the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pins->stored == QLatin1String("2468"); }, 2000));

    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    // The store is checked after the start because starting the host writes its PIN too.
    EXPECT_EQ(pins->stored, QStringLiteral("2468"));
    expectOnlyPinGetsIn(QStringLiteral("1111"), QStringLiteral("2468"));
}

TEST_F(DesktopServerPageTest, UnreadablePinStoreStartsNothingAndWritesNothing)
{
    pins->stored = QStringLiteral("1111");
    openPage();
    // Set after the page has opened, so the page loaded its PIN normally and only the read made
    // for the start fails.
    pins->failRead = true; // the keyring got locked, or its prompt was cancelled
    const int writes = pins->writes;
    click(QStringLiteral("desktop-server-toggle"));
    QDialog* failure = waitDialog(page, QStringLiteral("desktop-server-failure-dialog"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(find<QLabel>(failure, QStringLiteral("desktop-server-failure-body"))->text(), l10n->lanHostPinUnreadable());
    find<QPushButton>(failure, QStringLiteral("desktop-server-failure-close"))->click();
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::error);
    EXPECT_FALSE(service().isListening());
    // A start that took the failed read for an empty PIN could open the server to everyone or
    // overwrite the stored 1111; the listening, write count and stored value checks rule out both.
    EXPECT_EQ(pins->writes, writes);
    EXPECT_EQ(pins->stored, QStringLiteral("1111"));
}

TEST_F(DesktopServerPageTest, ConnectedRowDisconnectsThePhoneAndKeepsItsTrust)
{
    openPage();
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    // The row's buttons carry the client id the service gave, so the id is read from the service
    // and joined to the object name.
    const QString id = service().getClients().first().id;
    click(QStringLiteral("desktop-server-approve-") + id);
    ASSERT_TRUE(waitClientStatusConnected(*ana.client));
    auto* off = button(QStringLiteral("desktop-server-disconnect-") + id);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->toolTip(), QStringLiteral("Desconectar"));
    off->click();
    // First the phone's side sees the disconnect, then the page's count falls to 0.
    EXPECT_TRUE(waitRejected(ana));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto* c = find<QLabel>(page, QStringLiteral("desktop-server-approved-count"));
        return c && c->text() == QLatin1String("0");
    }, 3000));
    // Disconnecting ends the session only; the device approved above is still listed as trusted.
    EXPECT_EQ(service().trustedDevices().size(), 1);
}

TEST_F(DesktopServerPageTest, SpacesOnlyPinIsNoPin)
{
    // Three blanks are stored as they are, so the trimming has to happen when the PIN is read.
    pins->stored = QStringLiteral("   ");
    openPage();
    EXPECT_EQ(value(QStringLiteral("access")), QStringLiteral("Sem PIN"));
}

TEST_F(DesktopServerPageTest, RowsApproveAndRefuseRealTerminalsAndTheStopQuestionCountsApproved)
{
    openPage();
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    auto& bia = makeTerminal(QStringLiteral("dev-bia"));
    auto& caio = makeTerminal(QStringLiteral("dev-caio"));
    // A QLabel left on automatic format would take this name for rich text and show a bold x.
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana <b>x</b>")));
    ASSERT_TRUE(connectTerminal(bia, QStringLiteral("Bia")));
    ASSERT_TRUE(connectTerminal(caio, QStringLiteral("Caio")));
    // The terminals connected one after another. The lines below rely on the list having that
    // order: index 0 is Ana, 1 is Bia and 2 is Caio.
    const auto clients = service().getClients();
    ASSERT_EQ(clients.size(), 3);

    // Only pending: stopping would ask nothing; the rows show names as typed, never as markup.
    auto* pendingCount = waitFind<QLabel>(page, QStringLiteral("desktop-server-pending-count"));
    // The host knows the clients before the page has drawn their rows, so the count is polled
    // until it reads 3.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* c = find<QLabel>(page, QStringLiteral("desktop-server-pending-count"));
        return c && c->text() == QLatin1String("3");
    }, 3000));
    Q_UNUSED(pendingCount);
    auto* nameLabel = find<QWidget>(page, QStringLiteral("desktop-server-client-") + clients[0].id)
                          ->findChild<QLabel*>(QStringLiteral("desktop-server-client-name"));
    EXPECT_EQ(nameLabel->textFormat(), Qt::PlainText);

    click(QStringLiteral("desktop-server-approve-") + clients[0].id);
    EXPECT_TRUE(waitClientStatusConnected(*ana.client));
    click(QStringLiteral("desktop-server-approve-") + clients[1].id);
    EXPECT_TRUE(waitClientStatusConnected(*bia.client));
    click(QStringLiteral("desktop-server-reject-") + clients[2].id);
    // Which of the two states the phone ends in depends on whether it sees the refusal or the
    // closed connection last, so both are accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return caio.client->status() == lan::GarcomClientStatus::error
                                          || caio.client->status() == lan::GarcomClientStatus::disconnected; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto* c = find<QLabel>(page, QStringLiteral("desktop-server-approved-count"));
        return c && c->text() == QLatin1String("2");
    }, 3000));

    click(QStringLiteral("desktop-server-toggle"));
    QDialog* question = waitDialog(page, QStringLiteral("confirm-dialog"));
    ASSERT_NE(question, nullptr);
    // Two were approved and one refused, so the question must say 2 and not 3.
    EXPECT_EQ(find<QLabel>(question, QStringLiteral("confirm-dialog-body"))->text(),
              QStringLiteral("2 celulares conectados perderão acesso aos pedidos."));
    find<QPushButton>(question, QStringLiteral("confirm-dialog-cancel"))->click();
    // After cancelling, a stop that went ahead anyway gets 50 ms to show itself.
    QTest::qWait(50);
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::running);
    click(QStringLiteral("desktop-server-toggle"));
    clickInDialog(QStringLiteral("confirm-dialog"), QStringLiteral("confirm-dialog-confirm"));
    EXPECT_TRUE(waitStatus(lan::GarcomHostStatus::stopped));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->hasHostBridge(); }, 2000));
}

TEST_F(DesktopServerPageTest, ApprovingAVanishedClientSaysSoInRed)
{
    openPage();
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    ASSERT_FALSE(service().getClients().isEmpty());
    const QString id = service().getClients().first().id;
    // A QPointer, so the test notices if the page drops the row and its button before the click.
    QPointer<QPushButton> approve = button(QStringLiteral("desktop-server-approve-") + id);
    ASSERT_TRUE(approve);
    {
        // The page keeps the row it shows while the terminal goes.
        QSignalBlocker quiet(&service());
        QCoro::waitFor(ana.client->disconnectFromHost());
        // Waits until the service itself has dropped the client; an earlier click would still
        // approve it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service().getClients().isEmpty(); }, 3000));
        ASSERT_TRUE(approve);
        approve->click();
        EXPECT_TRUE(waitSnackbar(QStringLiteral("Cliente não encontrado")));
    }
    EXPECT_EQ(ui::SnackbarHost::find(&root)->tone(), ui::SnackbarTone::red);
}

TEST_F(DesktopServerPageTest, BridgeSendsTheSnapshotWhileTheHostRunsAndNotAfterThePageIsGone)
{
    openPage();
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasHostBridge(); }, 2000));

    // A bare terminal that keeps each frame it receives, so snapshots can be counted on the wire.
    lan::test::Terminal waiter(service().port());
    ASSERT_TRUE(waiter.waitConnected());
    waiter.send(lan::LocalNetProtocol::encodeHelloClient(std::nullopt, QStringLiteral("Ana"), QStringLiteral("dev-ana")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().getClients().isEmpty(); }, 3000));
    // Counts the order snapshots received so far. A frame that can't be decoded becomes an empty
    // object, which has no matching type and adds nothing.
    auto snapshots = [&] {
        int n = 0;
        for (const auto& f : waiter.frames)
            n += json::textFormOr(lan::LocalNetProtocol::tryDecode(f).value_or(Json::object()), "type") == QLatin1String("orders_snapshot");
        return n;
    };
    mesavo::test::waitOrThrow(service().approveClient(service().getClients().first().id));
    // The approval sends its own snapshot first; count from there, however long a busy machine takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots() >= 1; }, mesavo::test::scaled(3000)));
    // Leaves time for another snapshot of the approval to arrive, so that it isn't counted as an
    // answer to the change below.
    QTest::qWait(50);
    int before = snapshots();
    QElapsedTimer clock;
    clock.start();
    state->notifyListeners();
    // 120 ms is well inside the bridge's 200 ms, so a snapshot here would mean it was sent without
    // waiting.
    QTest::qWait(120);
    EXPECT_EQ(snapshots(), before); // not yet: the bridge waits 200 ms
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots() == before + 1; }, 2000));
    // 190 and not 200 leaves room for a timer that fires slightly early; Qt's coarse timers may be
    // off by 5%, which is 10 ms here.
    EXPECT_GE(clock.elapsed(), 190);

    // The host keeps running, so silence after this point comes from the page's bridge being gone
    // and not from a stopped server.
    delete page;
    settle();
    before = snapshots();
    state->notifyListeners();
    // Twice the bridge's wait, long enough for a snapshot still on its way to arrive.
    QTest::qWait(400);
    EXPECT_EQ(snapshots(), before);
}

TEST_F(DesktopServerPageTest, BridgeFollowsAStartMadeElsewhere)
{
    openPage();
    EXPECT_FALSE(page->hasHostBridge());
    // Started on the service directly and not with the page's button, so the page can learn of it
    // only from the service.
    QCoro::waitFor(service().start(0, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->hasHostBridge(); }, 2000));
    EXPECT_EQ(value(QStringLiteral("availability")), QStringLiteral("Testar porta"));
    click(QStringLiteral("desktop-server-summary-availability"));
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Servidor acessível neste computador.")));
    click(QStringLiteral("desktop-server-summary-address"));
    // The clipboard holds the full address with scheme and port, ready to be typed into a phone.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ws://192.168.0.10:43210"));
    QCoro::waitFor(service().stop());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->hasHostBridge(); }, 2000));
    // The port test is offered only while the server runs; after the stop its button is gone, not
    // just disabled.
    EXPECT_EQ(find<QWidget>(page, QStringLiteral("desktop-server-summary-availability")), nullptr);
}

// The shell keeps the page and the settings' team monitor side by side: only the page's bridge sends, so one
// change reaches a waiter as one snapshot, also after the monitor's start-up and rebuilds.
TEST_F(DesktopServerPageTest, OneChangeIsOneSnapshotWithTheSettingsMonitorOpenToo)
{
    openPage();
    // The third argument is true here and false in the settings PIN test above; with it the
    // section is the team monitor.
    auto* monitor = new ui::LocalNetworkSection(*scope, context, true, &root);
    monitor->resize(900, 1000);
    monitor->show();
    click(QStringLiteral("desktop-server-toggle"));
    ASSERT_TRUE(waitStatus(lan::GarcomHostStatus::running));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasHostBridge(); }, 2000));
    // Checked only once the page has its bridge, so the monitor has had the same running host to
    // react to.
    EXPECT_FALSE(monitor->hasHostBridge());

    lan::test::Terminal waiter(service().port());
    ASSERT_TRUE(waiter.waitConnected());
    waiter.send(lan::LocalNetProtocol::encodeHelloClient(std::nullopt, QStringLiteral("Ana"), QStringLiteral("dev-ana")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().getClients().isEmpty(); }, 3000));
    auto snapshots = [&] {
        int n = 0;
        for (const auto& f : waiter.frames)
            n += json::textFormOr(lan::LocalNetProtocol::tryDecode(f).value_or(Json::object()), "type") == QLatin1String("orders_snapshot");
        return n;
    };
    mesavo::test::waitOrThrow(service().approveClient(service().getClients().first().id));
    // The approval sends its own snapshot first; count from there, however long a busy machine takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots() >= 1; }, mesavo::test::scaled(3000)));
    QTest::qWait(50);
    const int before = snapshots();
    state->notifyListeners();
    // Waits for the first new snapshot, then 400 ms more. A second bridge with the same 200 ms
    // wait would have sent its copy by then, making the count before + 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snapshots() > before; }, 2000));
    QTest::qWait(400);
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_FALSE(monitor->hasHostBridge());
}

TEST_F(DesktopServerPageTest, LayoutTurnsWideAt760AndEventsShowTheEightNewest)
{
    openPage(759);
    // 759 is the last compact width and 760 the first wide one; the layout flips as part of the
    // resize, with no wait in between.
    EXPECT_TRUE(page->isCompactLayout());
    page->resize(760, 700);
    EXPECT_FALSE(page->isCompactLayout());
    auto* pending = waitFind<QWidget>(page, QStringLiteral("desktop-server-pending"));
    auto* approved = waitFind<QWidget>(page, QStringLiteral("desktop-server-approved"));
    settle();
    // The same y means the two panels stand side by side; in the compact layout the pending one is
    // above the approved one.
    EXPECT_EQ(pending->y(), approved->y());
    page->resize(759, 700);
    settle();
    // Found again after the resize, because a change of layout may replace the panels and leave
    // the old pointers invalid.
    pending = find<QWidget>(page, QStringLiteral("desktop-server-pending"));
    approved = find<QWidget>(page, QStringLiteral("desktop-server-approved"));
    EXPECT_LT(pending->y(), approved->y());

    // Events for people among the frames and steps the log also keeps: only they are listed.
    for (int i = 1; i <= 11; ++i) {
        service().addLog(QStringLiteral("✓ Garcom Rita %1 aprovado").arg(i));
        service().addLog(QStringLiteral(R"(← Recebido: {"type":"hello","name":"Rita"}...)"));
        service().addLog(QStringLiteral("Passo 4: WakeLock ignorado para ambiente controlado"));
    }
    // The list is newest first and stops at eight: Rita 11 leads and 11 - 8 + 1 = 4 closes it,
    // while 1 to 3 have dropped out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->events().size() == 8; }, 2000));
    EXPECT_TRUE(page->events().first().message.endsWith(QLatin1String("Rita 11 aprovado")));
    EXPECT_TRUE(page->events().last().message.endsWith(QLatin1String("Rita 4 aprovado")));
    for (const auto& event : page->events())
        EXPECT_TRUE(event.message.startsWith(QStringLiteral("✓ Garcom"))) << event.message.toStdString();
}

TEST_F(DesktopServerPageTest, NoPrivateAddressMeansConnectToWifi)
{
    context.interfaces = std::make_shared<lan::FixedNetInterfaceSource>(
        QList<lan::LocalNetInterface>{{QStringLiteral("wlan0"), {QHostAddress(QStringLiteral("100.64.0.5"))}}});
    openPage();
    EXPECT_EQ(value(QStringLiteral("address")), QStringLiteral("Conecte-se ao Wi-Fi"));
    click(QStringLiteral("desktop-server-help"));
    QDialog* help = waitDialog(page, QStringLiteral("desktop-server-assistant"));
    ASSERT_NE(help, nullptr);
    // The assistant's first step must agree with the summary: with no usable address it stays
    // undone.
    EXPECT_FALSE(find<QLabel>(help, QStringLiteral("desktop-server-assistant-step-1"))->property("done").toBool());
}

} // namespace
} // namespace mesavo::test

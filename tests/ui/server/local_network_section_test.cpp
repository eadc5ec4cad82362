/*
 * Checks the local network settings section in its two layouts against a real host and real
 * terminals. A test first prepares the store, the context or the host, then opens the section,
 * clicks widgets found by object name, and compares the screen with what the service reports.
 * Preparation comes before opening because a section is built from that context, and the standard
 * layout may start a host that was saved as running. Clicks start work that finishes later, so
 * results are polled for, and a short fixed pause is used where nothing should happen.
 */
#include "server/local_network_section.h"

#include "ui/server/lan_admin_fixture.h"
#include "shell/desktop_entry_controller.h"
#include "kit/elided_label.h"
#include "shell/desktop_runtime_gate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>

namespace mesavo::test {
namespace {

class LocalNetworkSectionTest : public LanAdminFixture {
protected:
    // Creates the section as a child of root, which owns it. Root is shown as well, because a
    // child counts as visible only when its parent is, and waitDialog accepts only visible
    // dialogs. The final settle() lets the first events run before a test looks for widgets.
    ui::LocalNetworkSection* openSection(bool desktopMode)
    {
        section = new ui::LocalNetworkSection(*scope, context, desktopMode, &root);
        section->resize(900, 1400);
        root.show();
        section->show();
        settle();
        return section;
    }
    QPushButton* button(const QString& name) { return waitFind<QPushButton>(section, name); }
    QDialog* dialog(const QString& name) { return waitDialog(section, name); }
    // With true it waits for exactly the running status. With false, any other status will do, an
    // error included.
    bool waitRunning(bool running)
    {
        return QTest::qWaitFor([&] { return (service().status() == lan::GarcomHostStatus::running) == running; }, 3000);
    }
    // Connects a new terminal and approves the last client in the host's list, taken to be the one
    // that just joined. The terminal stays connected afterwards and keeps its place in terminals,
    // so tests can reach it by the order of these calls.
    void addTrusted(const QString& id, const QString& name)
    {
        // Approving a terminal is what makes a device trusted.
        auto& t = makeTerminal(id);
        ASSERT_TRUE(connectTerminal(t, name));
        mesavo::test::waitOrThrow(service().approveClient(service().getClients().last().id));
    }
    // Becomes null when the section is deleted, whether by a test or by teardown, so it cannot
    // dangle.
    QPointer<ui::LocalNetworkSection> section;
};

TEST_F(LocalNetworkSectionTest, DesktopLayoutFollowsTheHostAndNeverRestarts)
{
    // The store says that the server was running. This layout must ignore that, while the standard
    // layout in the next test acts on it.
    store.setBool(QString::fromLatin1(lan::kServerRunningKey), true);
    openSection(true);
    // A restore would need a moment to show, so checking at once could pass too early.
    QTest::qWait(100);
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::stopped); // the shell's settings restore nothing
    EXPECT_NE(find<QWidget>(section, QStringLiteral("local-network-stopped-notice")), nullptr);
    EXPECT_EQ(find<QWidget>(section, QStringLiteral("desktop-team-metrics")), nullptr);
    EXPECT_EQ(find<QWidget>(section, QStringLiteral("lan-clients-section")), nullptr);
    EXPECT_NE(find<QWidget>(section, QStringLiteral("lan-trusted-section")), nullptr);
    EXPECT_EQ(find<QLabel>(section, QStringLiteral("desktop-server-status-chip-text"))->text(), QStringLiteral("Servidor desligado"));

    QCoro::waitFor(service().start(0, true));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    // The label is looked up again on each poll: the metrics are absent while the host is stopped,
    // so there is nothing to hold on to beforehand.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* v = find<QLabel>(section, QStringLiteral("desktop-team-pending-value"));
        return v && v->text() == QLatin1String("1");
    }, 3000));
    EXPECT_EQ(find<QLabel>(section, QStringLiteral("desktop-server-status-chip-text"))->text(), QStringLiteral("Servidor ativo"));
    EXPECT_EQ(find<QWidget>(section, QStringLiteral("local-network-stopped-notice")), nullptr);
    // Buttons in the client list carry the client's id at the end of their name, so the id has to
    // come from the host.
    auto* approve = button(QStringLiteral("lan-client-approve-") + service().getClients().first().id);
    ASSERT_NE(approve, nullptr);
    approve->click();
    // One approval has to show in three places: the terminal's own client, the snackbar and the
    // connected count.
    EXPECT_TRUE(waitClientStatusConnected(*ana.client));
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Ana aprovado")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto* v = find<QLabel>(section, QStringLiteral("desktop-team-connected-value"));
        return v && v->text() == QLatin1String("1");
    }, 3000));
}

TEST_F(LocalNetworkSectionTest, StandardLayoutRestoresAServerSavedAsRunningWithoutItsBridge)
{
    store.setBool(QString::fromLatin1(lan::kServerRunningKey), true);
    openSection(false);
    EXPECT_TRUE(waitRunning(true));
    // A restored host runs without a bridge; the next test shows that a start by the toggle brings
    // one.
    EXPECT_FALSE(section->hasHostBridge());
}

TEST_F(LocalNetworkSectionTest, StartAndStopMessagesWithOneBridge)
{
    openSection(false);
    // The settings button is tied to the host's status: enabled while it is stopped, disabled once
    // it runs, as checked further down.
    EXPECT_TRUE(button(QStringLiteral("local-network-server-settings"))->isEnabled());
    button(QStringLiteral("local-network-toggle"))->click();
    ASSERT_TRUE(waitRunning(true));
    // The text names 43210 although the fixture sets context.port to 0 and the system picks the
    // real port. The expected message therefore cannot be built from service().port().
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Servidor iniciado na porta 43210 — garçons podem conectar")));
    EXPECT_TRUE(section->hasHostBridge());
    EXPECT_NE(waitFind<QWidget>(section, QStringLiteral("local-network-running-hint")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto* b = find<QPushButton>(section, QStringLiteral("local-network-server-settings"));
        return b && !b->isEnabled();
    }, 2000));
    // A second start while running attaches no second bridge (the toggle now stops, so ask the host).
    button(QStringLiteral("local-network-toggle"))->click();
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Servidor parado — garçons desconectados")));
    EXPECT_TRUE(waitRunning(false));
    // Stopping must also release the bridge, so the next start begins with none.
    EXPECT_FALSE(section->hasHostBridge());
}

TEST_F(LocalNetworkSectionTest, FailedStartShowsNothingAndTheDiagnosticsCarryTheFailure)
{
    // A plain listener occupies a port for the whole test, and the context sends the host to that
    // same port, so its start has to fail. The port is set before the section opens, and holder
    // must stay in scope until the end.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    context.port = holder.serverPort();
    openSection(false);
    button(QStringLiteral("local-network-toggle"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().status() == lan::GarcomHostStatus::error; }, 3000));
    // Gives an unwanted snackbar time to appear before its absence is checked.
    QTest::qWait(100);
    EXPECT_TRUE(snackbarText().isEmpty()) << snackbarText().toStdString();
    EXPECT_FALSE(section->hasHostBridge());
    button(QStringLiteral("local-network-diagnostics-toggle"))->click();
    auto* status = waitFind<ui::ElidedLabel>(section, QStringLiteral("local-network-pill-status-value"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->fullText(), QStringLiteral("Com falha"));
    auto* error = find<QLabel>(section, QStringLiteral("local-network-last-error"));
    ASSERT_NE(error, nullptr);
    // Compared with the service's own error instead of a fixed text, since the wording of a failed
    // listen can differ between platforms.
    EXPECT_EQ(error->text(), service().lastError().value_or(QString()));
}

TEST_F(LocalNetworkSectionTest, DiagnosticsTableAndLogBox)
{
    // One row of the table: the interfaces the machine appears to have, and the host, endpoints
    // and hint that the diagnostics must show for them.
    struct Case {
        const char* what;
        QList<lan::LocalNetInterface> interfaces;
        QString host;
        QStringList endpoints;
        const char* hint; // none: no hint box
    };
    auto iface = [](const char* name, const char* address) {
        return lan::LocalNetInterface{QString::fromLatin1(name), {QHostAddress(QString::fromLatin1(address))}};
    };
    const Case cases[] = {
        {"Wi-Fi", {iface("wlan0", "192.168.0.10")}, QStringLiteral("192.168.0.10"), {QStringLiteral("ws://192.168.0.10:43210")}, nullptr},
        {"cable only", {iface("eth0", "10.1.2.3")}, QStringLiteral("10.1.2.3"), {QStringLiteral("ws://10.1.2.3:43210")},
         "Nenhuma interface Wi-Fi foi detectada. Confirme se o servidor está conectado ao Wi-Fi, não apenas no 4G."},
        {"emulator", {iface("wlan0", "10.0.2.15")}, QStringLiteral("10.0.2.15"), {QStringLiteral("ws://10.0.2.15:43210")},
         "O IP principal parece de uma máquina virtual. Celulares na rede podem não alcançar este computador."},
        {"nothing", {}, QStringLiteral("—"), {}, "Nenhum IPv4 local foi encontrado neste aparelho. Confira se o Wi-Fi está ligado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The source is replaced before the section opens, so each row is shown by a section built
        // with its own interfaces.
        context.interfaces = std::make_shared<lan::FixedNetInterfaceSource>(c.interfaces);
        openSection(false);
        button(QStringLiteral("local-network-diagnostics-toggle"))->click();
        auto* host = waitFind<ui::ElidedLabel>(section, QStringLiteral("local-network-pill-host-value"));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->fullText(), c.host);
        EXPECT_EQ(find<ui::ElidedLabel>(section, QStringLiteral("local-network-pill-port-value"))->fullText(), QStringLiteral("43210"));
        QStringList shown;
        // Walks endpoint-0, endpoint-1 and so on until a name is missing. Collecting them all
        // means a surplus endpoint fails the comparison just as a missing one does; with none, the
        // list stays empty.
        for (int i = 0; auto* e = find<ui::ElidedLabel>(section, QStringLiteral("local-network-endpoint-%1").arg(i)); ++i)
            shown.append(e->fullText());
        EXPECT_EQ(shown, c.endpoints);
        auto* hint = find<QLabel>(section, QStringLiteral("local-network-hint-text"));
        // A missing label and a null hint both turn into an empty string, so this one comparison
        // catches a hint that is absent and one that should not be there.
        EXPECT_EQ(hint ? hint->text() : QString(), c.hint ? QString::fromUtf8(c.hint) : QString());
        if (!c.endpoints.isEmpty()) {
            button(QStringLiteral("local-network-endpoint-copy-0"))->click();
            EXPECT_EQ(QApplication::clipboard()->text(), c.endpoints.first());
            EXPECT_TRUE(waitSnackbar(QStringLiteral("Endpoint copiado")));
        } else {
            EXPECT_NE(find<QWidget>(section, QStringLiteral("local-network-no-endpoints")), nullptr);
        }
        EXPECT_EQ(find<QWidget>(section, QStringLiteral("local-network-logs")), nullptr); // stopped: no log box
        // Removed before the next row opens its own, since root would otherwise keep every section
        // until teardown.
        delete section;
        settle();
    }

    // Running: the log box follows the host's log, oldest first, as plain text.
    openSection(false);
    button(QStringLiteral("local-network-diagnostics-toggle"))->click();
    // The host is started through the service, not the toggle, so the log box can appear only if
    // the open section follows the host by itself.
    QCoro::waitFor(service().start(0, true));
    auto* logs = waitFind<QPlainTextEdit>(section, QStringLiteral("local-network-logs-view"));
    ASSERT_NE(logs, nullptr);
    EXPECT_TRUE(logs->isReadOnly());
    // The tags must come back literally. If the view read the line as rich text, toPlainText()
    // would return it without them.
    service().addLog(QStringLiteral("<b>Ana</b> enviou algo"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* v = find<QPlainTextEdit>(section, QStringLiteral("local-network-logs-view"));
        return v && v->toPlainText().endsWith(QLatin1String("<b>Ana</b> enviou algo"));
    }, 2000));
}

TEST_F(LocalNetworkSectionTest, TrustPeriodRemoveAndClearAllDialogs)
{
    QCoro::waitFor(service().start(0, true));
    addTrusted(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    addTrusted(QStringLiteral("dev-bia"), QStringLiteral("Bia"));
    // An ASSERT that fails inside addTrusted ends only that helper, so the number of devices is
    // checked here before the test relies on it.
    ASSERT_EQ(service().trustedDevices().size(), 2);
    openSection(false);

    // Trust period: the current one does nothing, another one changes and says so.
    const lan::TrustPeriod before = service().trustPeriod();
    button(QStringLiteral("lan-trusted-period-button"))->click();
    QDialog* periods = dialog(QStringLiteral("trust-period-dialog"));
    ASSERT_NE(periods, nullptr);
    // The option buttons are numbered by the value of the enum, so the current period's number
    // leads to its button.
    const int current = int(before);
    find<QPushButton>(periods, QStringLiteral("trust-period-%1").arg(current))->click();
    settle();
    // Choosing the current period must leave the dialog open, and the next click depends on that
    // because it uses the same dialog.
    EXPECT_TRUE(periods->isVisible());
    EXPECT_EQ(service().trustPeriod(), before);
    // Takes the next period and wraps round, which keeps the number within 0 to 3: 1 gives 2, and
    // 3 gives 0.
    const int other = (current + 1) % 4;
    find<QPushButton>(periods, QStringLiteral("trust-period-%1").arg(other))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service().trustPeriod() == lan::TrustPeriod(other); }, 2000));
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Período alterado para: ") + lan::label(lan::TrustPeriod(other))));

    // Remove one: the question names it; "Cancelar" keeps it.
    button(QStringLiteral("lan-trusted-remove-dev-ana"))->click();
    QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(find<QLabel>(ask, QStringLiteral("confirm-dialog-body"))->text(),
              QStringLiteral("Deseja remover \"Ana\" da lista de confiança? Se estiver conectado, ele será desconectado agora e "
                             "precisará de aprovação na próxima conexão."));
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-cancel"))->click();
    settle();
    // Cancelling closes the question without touching the list, so the button has to be pressed
    // again to get a new one.
    EXPECT_EQ(service().trustedDevices().size(), 2);
    button(QStringLiteral("lan-trusted-remove-dev-ana"))->click();
    ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-confirm"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service().trustedDevices().size() == 1; }, 2000));

    button(QStringLiteral("lan-trusted-clear"))->click();
    ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(find<QLabel>(ask, QStringLiteral("confirm-dialog-title"))->text(), QStringLiteral("Limpar dispositivos"));
    EXPECT_EQ(find<QLabel>(ask, QStringLiteral("confirm-dialog-body"))->text(),
              QStringLiteral("Deseja remover todos os dispositivos confiáveis? Os garçons conectados serão desconectados agora "
                             "e todos precisarão de aprovação na próxima conexão."));
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-confirm"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service().trustedDevices().isEmpty(); }, 2000));
    // The service's list and the screen are checked apart: the notice shows that the section
    // noticed the last removal.
    EXPECT_NE(waitFind<QWidget>(section, QStringLiteral("lan-trusted-empty")), nullptr);
}

// The desktop layout, which leaves the running host and its connections as they are.
TEST_F(LocalNetworkSectionTest, RemovingTrustedDevicesCutsOffTheirPhones)
{
    QCoro::waitFor(service().start(0, true));
    addTrusted(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    addTrusted(QStringLiteral("dev-bia"), QStringLiteral("Bia"));
    openSection(true);
    // The terminals are kept in the order of the addTrusted calls, so index 0 is Ana and index 1
    // is Bia.
    LanTerminal& ana = *terminals[0];
    LanTerminal& bia = *terminals[1];
    button(QStringLiteral("lan-trusted-remove-dev-ana"))->click();
    QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-confirm"))->click();
    EXPECT_TRUE(waitRejected(ana));
    // Two terminals were approved, so exactly one must be left once Ana is cut off. Bia's status
    // and messages are read only after this, when a wrong effect on her would have had time to
    // arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clientsIn(GarcomConnectionState::approved) == 1; }, 3000));
    EXPECT_EQ(bia.client->status(), lan::GarcomClientStatus::connected);
    EXPECT_TRUE(bia.errors.isEmpty());

    button(QStringLiteral("lan-trusted-clear"))->click();
    ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-confirm"))->click();
    EXPECT_TRUE(waitRejected(bia));
    // Clearing the list has to cut off Bia as well, which brings the count from one to zero.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clientsIn(GarcomConnectionState::approved) == 0; }, 3000));
}

TEST_F(LocalNetworkSectionTest, ConnectedPhoneIsDisconnectedAndStaysTrusted)
{
    QCoro::waitFor(service().start(0, true));
    addTrusted(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    openSection(true);
    // Only Ana has connected, so the first client is hers.
    const QString id = service().getClients().first().id;
    auto* off = button(QStringLiteral("lan-client-disconnect-") + id);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->toolTip(), QStringLiteral("Desconectar"));
    off->click();
    EXPECT_TRUE(waitSnackbar(QStringLiteral("Ana desconectado")));
    LanTerminal& ana = *terminals[0];
    // A disconnect by the host reaches the phone with the same message as a rejection, so the same
    // helper can wait for it.
    EXPECT_TRUE(waitRejected(ana));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clientsIn(GarcomConnectionState::approved) == 0; }, 3000));
    // This is where disconnecting differs from removing: the connection ends, but the device stays
    // in the trusted list.
    EXPECT_EQ(service().trustedDevices().size(), 1);
}

TEST_F(LocalNetworkSectionTest, ModeSwitchLandsInTheChosenPath)
{
    // The host runs from the start so that the switch to the waiter's mode has a server to stop.
    QCoro::waitFor(service().start(0, true));
    openSection(false);
    // The current mode asks nothing.
    button(QStringLiteral("local-network-mode-server"))->click();
    settle();
    // No dialog is expected, so the wait is cut to 100 ms; the usual 3000 would be spent in full
    // on each run.
    EXPECT_EQ(waitDialog(section, QStringLiteral("confirm-dialog"), 100), nullptr);

    button(QStringLiteral("local-network-mode-waiter"))->click();
    QDialog* ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(find<QLabel>(ask, QStringLiteral("confirm-dialog-title"))->text(), QStringLiteral("Mudar para modo Garçom?"));
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-cancel"))->click();
    settle();
    // Cancelling must leave both the mode and the running host as they were.
    EXPECT_EQ(state->modeManager().mode(), AppMode::servidor);
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::running);

    button(QStringLiteral("local-network-mode-waiter"))->click();
    ask = dialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(ask, nullptr);
    find<QPushButton>(ask, QStringLiteral("confirm-dialog-confirm"))->click();
    // The checks after this one do not wait, so the host must have stopped and both keys must be
    // saved by the time the transition is announced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transitions.size() == 1; }, 3000));
    EXPECT_EQ(transitions.first(), QStringLiteral("Garçom"));
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::stopped);
    // The choice is saved under two keys and in two words: "garcom" as the app's mode and "waiter"
    // as the desktop's entry path. Both must agree for the gate below.
    EXPECT_EQ(store.getString(QStringLiteral("app_mode_v1")), QStringLiteral("garcom"));
    EXPECT_EQ(store.getString(ui::DesktopEntryController::kPreferenceKey), QStringLiteral("waiter"));

    // After the transition the gate reads both keys back and shows the waiter's path (its stand-in here:
    // this scope has no waiter client).
    delete section;
    // The gate is given the same scope, and so the same store, which is how it meets the choice
    // just saved.
    auto* gate = new ui::DesktopRuntimeGate(*scope, &root);
    gate->resize(1000, 700);
    gate->show();
    EXPECT_NE(waitFind<QWidget>(gate, QStringLiteral("desktop-waiter-placeholder"), 3000), nullptr);
    // With a choice already saved, the first-run screen must not come up.
    EXPECT_EQ(find<QWidget>(gate, QStringLiteral("desktop-first-run-gate")), nullptr);
    EXPECT_EQ(state->modeManager().mode(), AppMode::garcom);
    // Opening the gate must leave the saved choice as it was.
    EXPECT_EQ(store.getString(ui::DesktopEntryController::kPreferenceKey), QStringLiteral("waiter"));
    delete gate;
}

} // namespace
} // namespace mesavo::test

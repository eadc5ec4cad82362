// The waiter desktop's shell against the real host: the connection form, the reconnects, the grid and
// where the ticket goes.

#include "waiter_terminal_ui_fixture.h"

#include "waiter/garcom_create_order_sheet.h"

#include <QGridLayout>
#include <cstring>

namespace mesavo::ui::test {
namespace {

// Builds the shell over the fixture's client and finds its widgets by object name. The shell is a
// child of host, which deletes it at the end; a test that needs several shells deletes each one
// itself before making the next.
class DesktopWaiterShellTest : public WaiterTerminalUiFixture {
protected:
    DesktopWaiterShell* shell = nullptr;
    // Counts runs of the mode-switch callback that makeShell hands to the shell.
    int switches = 0;

    // Returns only once the saved settings are loaded, so that a late load cannot overwrite what a
    // test types into the form.
    DesktopWaiterShell* makeShell(int width = 1280, int height = 800)
    {
        host.resize(width, height);
        shell = new DesktopWaiterShell(scope, *client, [this]() -> QCoro::Task<> {
            ++switches;
            co_return;
        }, shortConfig(), &host);
        shell->setGeometry(0, 0, width, height);
        shell->show();
        // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(waitFor([&] { return !shell->isLoadingSettings(); }));
        settle();
        return shell;
    }
    QLineEdit* field(const char* name) { return shell->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // The field is used without a null check, so the name must be that of a QLineEdit in the
    // current shell.
    void setField(const char* name, const QString& text) { field(name)->setText(text); }
    void typeEndpoint(const QString& hostText, const QString& port)
    {
        setField("waiter-host", hostText);
        setField("waiter-port", port);
    }
    // Triggers a menu entry by object name without opening the menu. An ASSERT or FAIL in here
    // leaves this helper only; the calling test runs on, already marked as failed.
    void pressMenu(const char* action)
    {
        auto* button = shell->findChild<QToolButton*>(QStringLiteral("waiter-menu"));
        ASSERT_TRUE(button && button->menu());
        // The menu is never popped up, so the signal is sent by hand: whatever the shell refreshes
        // on opening has then run before the entry's visibility is checked.
        Q_EMIT button->menu()->aboutToShow();
        for (auto* a : button->menu()->actions())
            if (a->objectName() == QLatin1String(action)) {
                // trigger would also fire a hidden entry, which a user could not reach.
                ASSERT_TRUE(a->isVisible());
                a->trigger();
                settle();
                return;
            }
        // Reached only when no entry has the name, since a match returns above.
        FAIL() << action;
    }
    // The port the host really listens on, as the form wants it; the form's own default is 43210.
    QString port() const { return QString::number(hostSide->service->port()); }
};

TEST_F(DesktopWaiterShellTest, ConnectionFormRefusesWhatCannotConnect)
{
    makeShell();
    // error is null where the name is at fault; the general error label is then not compared.
    // nameError says whether the hint at the name field must show.
    struct Case {
        const char* name;
        int startPage;
        const char* waiter;
        const char* hostText;
        const char* portText;
        const char* button;
        bool nameError;
        const char* error;
    };
    // The name is judged after trimming: "  b " leaves one letter and is refused, "Rita" passes.
    // An address of spaces counts as none, "12a" is no number, and 70000 lies above 65535, the
    // highest port.
    const std::vector<Case> cases = {
        {"search with a one-letter name never scans", 0, "A", "", "43210", "waiter-search", true, nullptr},
        {"connect with a blank name", 1, "  b ", "127.0.0.1", "43210", "waiter-connect", true, nullptr},
        {"no address", 1, "Rita", "  ", "43210", "waiter-connect", false, "Informe um endereço e uma porta válidos."},
        {"a port that is not a number", 1, "Rita", "127.0.0.1", "12a", "waiter-connect", false,
         "Informe um endereço e uma porta válidos."},
        {"a port out of range", 1, "Rita", "127.0.0.1", "70000", "waiter-connect", false,
         "Informe um endereço e uma porta válidos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell->showPage(c.startPage);
        setField("waiter-name", QString::fromUtf8(c.waiter));
        typeEndpoint(QString::fromUtf8(c.hostText), QString::fromUtf8(c.portText));
        shell->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        settle();
        // Also holds for the search that began on page 0: a refused name takes the user to the
        // form, where it can be corrected.
        EXPECT_EQ(shell->pageIndex(), 1);
        // isVisibleTo asks about the label and its parents up to the shell, so the answer does not
        // depend on host being on screen.
        EXPECT_EQ(shell->findChild<QLabel*>(QStringLiteral("waiter-name-error"))->isVisibleTo(shell), c.nameError);
        if (c.error) {
            EXPECT_EQ(labelText(shell, QStringLiteral("waiter-error")), QString::fromUtf8(c.error));
        }
        EXPECT_FALSE(shell->isSearching());
        // settle has run the event loop, so a connect begun in spite of the bad input would have
        // moved the status on.
        EXPECT_EQ(client->status(), lan::GarcomClientStatus::disconnected);
    }
    // Nothing was saved.
    EXPECT_FALSE(QCoro::waitFor(client->loadAutoConnectConfig()).enabled);
}

TEST_F(DesktopWaiterShellTest, ManualConnectShowsThePendingPageThenTheOrders)
{
    // Made before the terminal links, so that the first list after the approval has something to
    // show.
    hostSide->create(GenericOrderType::mesa, QStringLiteral("7"));
    makeShell();
    press(shell, QStringLiteral("waiter-nav-connection"));
    setField("waiter-name", QStringLiteral("  Rita "));
    setField("waiter-pin", QString());
    typeEndpoint(QStringLiteral("127.0.0.1"), port());
    press(shell, QStringLiteral("waiter-connect"));
    // Waits for both: the status changes and the shell leaves the form for the orders page by
    // itself, with no navigation by the test.
    ASSERT_TRUE(waitFor([&] { return shell->status() == lan::GarcomClientStatus::pendingApproval && shell->pageIndex() == 0; }));
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-orders-empty-title")), QStringLiteral("Aguardando aprovação"));
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-status-chip")), QStringLiteral("Aguardando aprovação"));
    // Saved before the approval, the name trimmed.
    const auto saved = QCoro::waitFor(client->loadAutoConnectConfig());
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->loadGarcomName(), QStringLiteral("Rita"));

    // Takes the last client on the host's list to be this terminal. QCoro::waitFor runs a nested
    // event loop until the approval is finished.
    QCoro::waitFor(hostSide->service->approveClient(hostSide->service->getClients().last().id));
    // The link and the order list are waited for together, because being connected does not by
    // itself mean that the list has come.
    ASSERT_TRUE(waitFor([&] { return shell->status() == lan::GarcomClientStatus::connected && !shell->orders().isEmpty(); }));
    settle();
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-status-chip")), QStringLiteral("Online"));
    // Only the prefix is compared, as the port belongs to the running host.
    EXPECT_TRUE(labelText(shell, QStringLiteral("waiter-header-endpoint")).startsWith(QStringLiteral("127.0.0.1:")));
    ASSERT_NE(shell->card(shell->orders().first().id), nullptr);
    look(shell, QStringLiteral("shell-orders"));
}

TEST_F(DesktopWaiterShellTest, AWrongPinShowsTheHostsMessage)
{
    hostSide->service->configurePin(QStringLiteral("4321"));
    makeShell();
    // The fields are filled before the connection page is opened; setText works on a hidden field
    // too, so opening the page must not reset them.
    setField("waiter-name", QStringLiteral("Rita"));
    setField("waiter-pin", QStringLiteral("1111"));
    typeEndpoint(QStringLiteral("127.0.0.1"), port());
    press(shell, QStringLiteral("waiter-nav-connection"));
    press(shell, QStringLiteral("waiter-connect"));
    // Must stop the test on failure: the lines below dereference the optional.
    ASSERT_TRUE(waitFor([&] { return shell->errorText().has_value(); }));
    EXPECT_FALSE(shell->errorText()->isEmpty());
    // The form's label and the passing message must carry the same text, taken from errorText
    // rather than from a wording fixed here.
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-error")), *shell->errorText());
    EXPECT_EQ(snackbarOf(&host), *shell->errorText());
    // The refused link closes without ever being connected: no reconnect follows.
    ASSERT_TRUE(waitFor([&] { return client->status() == lan::GarcomClientStatus::disconnected; }));
    settle();
    EXPECT_EQ(shell->reconnectAttempts(), 0);
}

TEST_F(DesktopWaiterShellTest, ForgetServerClearsTheEndpointAndKeepsTheName)
{
    ASSERT_TRUE(connectApproved());
    // Gives the forget button a host, a port and a PIN to clear. Saved before makeShell, since the
    // shell reads its settings as it starts.
    QCoro::waitFor(client->saveAutoConnect(true, QStringLiteral("127.0.0.1"), hostSide->service->port(), QStringLiteral("9")));
    client->saveGarcomName(QStringLiteral("Rita"));
    makeShell();
    press(shell, QStringLiteral("waiter-nav-connection"));
    press(shell, QStringLiteral("waiter-forget"));
    // The disconnect and the clearing run asynchronously, so the test waits until both have
    // happened.
    ASSERT_TRUE(waitFor([&] { return client->status() == lan::GarcomClientStatus::disconnected && field("waiter-host")->text().isEmpty(); }));
    // The port goes back to its default instead of being emptied, so a new address alone completes
    // the form.
    EXPECT_EQ(field("waiter-port")->text(), QStringLiteral("43210"));
    EXPECT_TRUE(field("waiter-pin")->text().isEmpty());
    EXPECT_EQ(field("waiter-name")->text(), QStringLiteral("Rita"));
    const auto saved = QCoro::waitFor(client->loadAutoConnectConfig());
    EXPECT_FALSE(saved.enabled);
    EXPECT_FALSE(saved.host.has_value());
    EXPECT_TRUE(saved.pin.isEmpty());
    // The terminal had been connected, so its closing could pass for a lost link. The pause gives
    // a wrongly started reconnect time to be counted.
    QTest::qWait(150);
    EXPECT_EQ(shell->reconnectAttempts(), 0);
}

// The program's back-off at a twentieth of its time: 4 s growing to 15 s becomes 200 ms growing to 750 ms, so
// three seconds here are the program's minute.
constexpr int kTimeScale = 20;

// Runs the reconnect on a short clock. The shell's delays and the client's search times are both
// cut: with short delays alone, a slow search would decide how many tries fit into the measured
// time.
class DesktopWaiterReconnectTest : public DesktopWaiterShellTest {
protected:
    void SetUp() override
    {
        // Runs first, because the device below is made by the hostSide that the base sets up.
        DesktopWaiterShellTest::SetUp();
        // Each attempt ends well before the next timer: a quick search after the saved endpoint fails.
        auto quick = lan::test::shortTerminalConfig();
        quick.autoConnectSettle = std::chrono::milliseconds(20);
        quick.discovery.listenTime = std::chrono::milliseconds(20);
        quick.discovery.priorityProbeLimit = std::chrono::milliseconds(20);
        quick.discovery.batchProbeLimit = std::chrono::milliseconds(20);
        // Replaces the fixture's client and must happen before the shell is built, which is given
        // *client once, in its constructor. get() leaves the ownership where it was.
        client = hostSide->makeDevice(QStringLiteral("waiter-desk-quick"), quick).client.get();
    }
    // Like makeShell, but with the program's own first and longest delay divided by kTimeScale.
    // Taking them from the default config keeps the test in step when those defaults change. The
    // switch callback does nothing and is not counted.
    DesktopWaiterShell* makeScaledShell()
    {
        host.resize(1280, 800);
        auto config = shortConfig();
        config.reconnectFirstMs = DesktopWaiterShellConfig{}.reconnectFirstMs / kTimeScale;
        config.reconnectMaxMs = DesktopWaiterShellConfig{}.reconnectMaxMs / kTimeScale;
        shell = new DesktopWaiterShell(scope, *client, []() -> QCoro::Task<> { co_return; },
                                       config, &host);
        shell->setGeometry(0, 0, 1280, 800);
        shell->show();
        EXPECT_TRUE(waitFor([&] { return !shell->isLoadingSettings(); }));
        settle();
        return shell;
    }
    // Linked and approved, the endpoint saved as a manual connect saves it.
    void link()
    {
        // Needs makeScaledShell first, since the last wait reads the shell's status and not just
        // the client's.
        ASSERT_TRUE(connectApproved());
        QCoro::waitFor(client->saveAutoConnect(true, QStringLiteral("127.0.0.1"), hostSide->service->port(), QString()));
        ASSERT_TRUE(waitFor([&] { return shell->status() == lan::GarcomClientStatus::connected; }));
    }
    // Gives an empty string while the label is hidden, so comparing with QString() means that no
    // notice is on show.
    QString notice() { return shell->findChild<QLabel*>(QStringLiteral("waiter-link-notice"))->isVisible()
                                  ? labelText(shell, QStringLiteral("waiter-link-notice"))
                                  : QString(); }
};

TEST_F(DesktopWaiterReconnectTest, AWaiterRidesOutAMinuteWithoutTheHostAndComesBackToTheOpenOrder)
{
    makeScaledShell();
    link();
    const auto order = hostOrder(QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return shell->card(order.id) != nullptr; }));
    shell->selectOrder(order.id);
    ASSERT_NE(shell->ticket(), nullptr);
    // Read while the host still runs: the restart below has to use the same port, or the endpoint
    // saved by link would no longer lead to it.
    const quint16 hostPort = hostSide->service->port();

    // The host stops: every page says so and that it is reconnecting; the order stays in view.
    QCoro::waitFor(hostSide->service->stop());
    ASSERT_TRUE(waitFor([&] { return shell->isReconnecting(); }));
    EXPECT_EQ(notice(), l10n->waiterHostStoppedReconnecting());
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-status-chip")), l10n->waiterReconnecting());
    // The notice has to show on the form page as well, and leaving the orders page and coming back
    // must not close the ticket.
    shell->showPage(1);
    EXPECT_EQ(notice(), l10n->waiterHostStoppedReconnecting());
    shell->showPage(0);
    ASSERT_NE(shell->ticket(), nullptr);
    EXPECT_TRUE(shell->ticket()->isVisible());
    look(shell, QStringLiteral("shell-reconnecting"));

    // A minute of the program's time: it never gives up, and its tries are spaced by the cap.
    QTest::qWait(60 * 1000 / kTimeScale);
    EXPECT_TRUE(shell->isReconnecting());
    EXPECT_TRUE(shell->reconnectPending());
    // Spaced out by the back-off: fewer tries than the first delay would make back to back.
    const int attempts = shell->reconnectAttempts();
    // Even at the 750 ms cap three seconds hold four delays, so three tries leave room for the
    // time each one takes. The upper bound is 60000 / 4000 = 15, the count if the delay stayed at
    // its first value.
    EXPECT_GE(attempts, 3);
    EXPECT_LT(attempts, 60 * 1000 / DesktopWaiterShellConfig{}.reconnectFirstMs);

    // Back on its port: linked by itself (a trusted device needs no approval), on the same order.
    QCoro::waitFor(hostSide->service->start(hostPort, true));
    // A try may just have been put off by the full cap, so the limit is 750 ms plus three seconds
    // for the link itself.
    ASSERT_TRUE(waitFor([&] { return shell->status() == lan::GarcomClientStatus::connected; },
                        DesktopWaiterShellConfig{}.reconnectMaxMs / kTimeScale + 3000));
    EXPECT_FALSE(shell->isReconnecting());
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-status-chip")), QStringLiteral("Online"));
    // A link that succeeds resets the count, so the next loss starts again from the shortest
    // delay.
    EXPECT_EQ(shell->reconnectAttempts(), 0);
    ASSERT_NE(shell->ticket(), nullptr);
    EXPECT_EQ(shell->ticket()->orderId(), order.id);
    // The ticket stayed open through the outage, but its order may arrive after the link does,
    // hence a wait of its own.
    ASSERT_TRUE(waitFor([&] { return shell->ticket()->isVisible() && shell->ticket()->order() != nullptr; }));

    // "Desconectar" ends it: no attempt follows.
    pressMenu("waiter-menu-disconnect");
    ASSERT_TRUE(waitFor([&] { return client->status() == lan::GarcomClientStatus::disconnected; }));
    // 3 * 4000 / 20 = 600 ms, three times the first delay: a reconnect still armed would have
    // shown itself.
    QTest::qWait(3 * DesktopWaiterShellConfig{}.reconnectFirstMs / kTimeScale);
    EXPECT_FALSE(shell->reconnectPending());
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(client->status(), lan::GarcomClientStatus::disconnected);
}

// A terminal the owner cut off is told so where it is, and does not knock again.
TEST_F(DesktopWaiterReconnectTest, ARejectedTerminalSaysWhyAndWaitsForTheUser)
{
    makeScaledShell();
    link();
    hostSide->service->rejectClient(hostSide->service->getClients().last().id);
    // The expected text wraps the host's own reason in the terminal's localized sentence, so the
    // reason must survive the trip.
    const QString said = l10n->waiterRefusedByHost(QStringLiteral("Conexão rejeitada pelo Host"));
    ASSERT_TRUE(waitFor([&] { return notice() == said; })) << notice().toStdString();
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-orders-empty-title")), said);
    shell->showPage(1);
    EXPECT_EQ(notice(), said);
    EXPECT_EQ(labelText(shell, QStringLiteral("waiter-error")), said);
    // 4 * 4000 / 20 = 800 ms, longer than even the 750 ms cap, so no regular delay could still be
    // hiding a try.
    QTest::qWait(4 * DesktopWaiterShellConfig{}.reconnectFirstMs / kTimeScale);
    EXPECT_FALSE(shell->reconnectPending());
    EXPECT_EQ(shell->reconnectAttempts(), 0);
    EXPECT_EQ(client->status(), lan::GarcomClientStatus::disconnected);
}

TEST_F(DesktopWaiterShellTest, NewOrderNeedsALinkAndAnOpenCash)
{
    makeShell();
    press(shell, QStringLiteral("waiter-new-order"));
    // Without a link the button leads to the connection form instead of opening a dialog.
    EXPECT_EQ(shell->pageIndex(), 1);

    ASSERT_TRUE(connectApproved());
    settle();
    // The host's cash closes: the next orders snapshot says so.
    ASSERT_TRUE(client->cashSessionOpen());
    QCoro::waitFor(hostState().closeCashSession(QStringLiteral("cash_1"), std::nullopt, 0));
    ASSERT_TRUE(waitFor([&] { return !client->cashSessionOpen(); }));
    // The first press left the shell on the form, so the orders page is opened again.
    shell->showPage(0);
    press(shell, QStringLiteral("waiter-new-order"));
    EXPECT_EQ(snackbarOf(&host), QStringLiteral("O caixa está fechado no servidor. Abra o caixa antes de criar pedidos."));
    // The refusal comes before the dialog is built, not after the user has filled it in.
    EXPECT_EQ(host.findChild<QDialog*>(QStringLiteral("garcom-create-order-dialog")), nullptr);
}

TEST_F(DesktopWaiterShellTest, GridColumnsAndTicketPlacementFollowTheWidth)
{
    ASSERT_TRUE(connectApproved());
    for (int i = 0; i < 5; ++i)
        hostOrder(QStringLiteral("%1").arg(i + 1));
    struct Case {
        int width;
        bool floating;
        int ticketWidth;
    };
    // At 1000 the ticket takes the whole orders area; at 1200 and 1500 it floats over the grid,
    // 460 and 520 wide.
    for (const Case& c : {Case{1000, false, 0}, Case{1200, true, 460}, Case{1500, true, 520}}) {
        SCOPED_TRACE(c.width);
        makeShell(c.width, 820);
        ASSERT_TRUE(waitFor([&] { return shell->card(client->orders().first().id) != nullptr; }));
        settle();
        EXPECT_EQ(shell->isCompact(), c.width < DesktopWaiterShell::kCompactBelow);
        // Columns depend on the orders area, not on the window, which also has to hold the rest of
        // the shell.
        const int grid = shell->findChild<QWidget*>(QStringLiteral("waiter-orders-area"))->width();
        EXPECT_EQ(shell->gridColumns(), waiterGridColumns(grid));
        look(shell, QStringLiteral("grid-%1").arg(c.width));
        shell->selectOrder(client->orders().first().id);
        settle();
        ASSERT_NE(shell->ticket(), nullptr);
        auto* veil = shell->findChild<QWidget*>(QStringLiteral("waiter-ticket-veil"));
        auto* gridScroll = shell->findChild<QWidget*>(QStringLiteral("desktop-waiter-orders-grid"));
        // Veil and grid go together: a floating ticket dims the grid but leaves it in place, while
        // the narrow layout hides the grid and needs no veil.
        EXPECT_EQ(veil->isVisible(), c.floating);
        EXPECT_EQ(gridScroll->isVisible(), c.floating);
        if (c.floating) {
            EXPECT_EQ(shell->ticket()->width(), c.ticketWidth);
            EXPECT_EQ(shell->ticket()->geometry().top(), 16);
        } else {
            EXPECT_EQ(shell->ticket()->width(), grid);
        }
        look(shell, QStringLiteral("ticket-%1").arg(c.width));
        // Removed before the next width, or two shells would share host and react to the same
        // client.
        delete shell;
        shell = nullptr;
        settle();
    }
}

TEST_F(DesktopWaiterShellTest, OrdersEventsKeepCardsByIdAndFollowTheListsOrder)
{
    ASSERT_TRUE(connectApproved());
    for (int i = 0; i < 3; ++i)
        hostOrder(QStringLiteral("%1").arg(i + 1));
    makeShell(1280, 800);
    ASSERT_TRUE(waitFor([&] { return shell->orders().size() == 3 && shell->card(shell->orders().last().id); }));
    // Position of a card in reading order, or -1 when it is in no grid layout. With three columns,
    // row 1 and column 0 give slot 3. getItemPosition also demands the spans, which are not used.
    const auto slotOf = [&](const QString& id) {
        WaiterOrderCard* c = shell->card(id);
        for (auto* grid : shell->findChildren<QGridLayout*>())
            if (c && grid->indexOf(c) >= 0) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(grid->indexOf(c), &row, &column, &rows, &columns);
                return row * shell->gridColumns() + column;
            }
        return -1;
    };
    QList<GarcomOrderSummary> list = shell->orders();
    // The card pointers from before the first event, to tell a kept card from a new one with the
    // same id.
    QHash<QString, WaiterOrderCard*> before;
    for (const auto& s : list)
        before.insert(s.id, shell->card(s.id));

    GarcomOrderSummary extra = list[0];
    extra.id = QStringLiteral("order_extra");
    extra.label = QStringLiteral("77");
    QList<GarcomOrderSummary> reversed(list.rbegin(), list.rend());
    // From orders 0, 1, 2 the reversed list is 2, 1, 0, and this one becomes 2, extra, 0.
    QList<GarcomOrderSummary> swapped = reversed;
    swapped[1] = extra; // the middle order gone, another in its place
    QList<GarcomOrderSummary> changed = list;
    changed[1].total += 5;
    changed[1].readyItems = 2;
    struct Case {
        const char* name;
        QList<GarcomOrderSummary> orders;
    };
    // The sequence matters, as each list is applied on top of the one before. The last case brings
    // back the middle order after its card was removed.
    for (const Case& c : {Case{"one changed", changed}, Case{"reversed", reversed}, Case{"one replaced", swapped},
                          Case{"back to the first", list}}) {
        SCOPED_TRACE(c.name);
        // Sent straight from the client object, so the lists need not match anything the host
        // holds.
        Q_EMIT client->ordersChanged(c.orders);
        settle();
        for (int i = 0; i < c.orders.size(); ++i) {
            const auto& s = c.orders[i];
            ASSERT_NE(shell->card(s.id), nullptr) << i;
            EXPECT_EQ(shell->card(s.id)->summary(), s) << i;
            EXPECT_EQ(slotOf(s.id), i);
            // The middle order is left out because "one replaced" destroys its card and a new one
            // is made later. Its old pointer is then stale; the map's pointers are compared but
            // never dereferenced.
            if (before.contains(s.id) && s.id != list[1].id) {
                EXPECT_EQ(shell->card(s.id), before.value(s.id)) << i; // kept, never rebuilt
            }
        }
        int shown = 0;
        // Searches the widgets themselves: a card dropped from the shell's lookup but still on
        // screen would escape card(id).
        for (auto* card : shell->findChildren<WaiterOrderCard*>())
            shown += card->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.orders.size()) << "a card left behind";
        // Compares the characters, since == on two char pointers would compare addresses.
        if (std::strcmp(c.name, "one replaced") == 0) {
            EXPECT_EQ(shell->card(list[1].id), nullptr);
        }
    }
}

TEST_F(DesktopWaiterShellTest, CardsReadTheSummary)
{
    const CurrencyFormat money = AppCurrency::formatOf(state);
    struct Case {
        const char* type;
        const char* label;
        std::optional<int> number;
        const char* status;
        int items;
        int ready;
        const char* title;
        const char* numberText;
        const char* statusText;
        const char* itemsText;
        const char* readyText;
    };
    // A blank label leaves the type's name, a trimmed number is joined to it as "Mesa 7", and a
    // word such as "Varanda" stands alone. The type is matched in any case. Numbers are padded to
    // three digits but not cut, so 7 is "#007" and 1234 is "#1234"; with none the card says
    // "Pedido". An unknown status is shown as it came.
    for (const Case& c : {
             Case{"mesa", " ", 7, "open", 5, 2, "Mesa", "#007", "Aberto", "5 itens", "2 prontos"},
             Case{"mesa", " 7 ", 1, "open", 1, 1, "Mesa 7", "#001", "Aberto", "1 item", "1 pronto"},
             Case{"mesa", "Varanda", 2, "open", 0, 0, "Varanda", "#002", "Aberto", "0 itens", "0 prontos"},
             Case{"DELIVERY", "", 1234, "outForDelivery", 3, 0, "Delivery", "#1234", "Saiu para entrega", "3 itens", ""},
             Case{"balcao", "", std::nullopt, "closed", 2, 0, "Balcão", "Pedido", "Fechado", "2 itens", ""},
             Case{"balcao", "", std::nullopt, "someday", 2, 0, "Balcão", "Pedido", "someday", "2 itens", ""},
         }) {
        GarcomOrderSummary s;
        s.id = QStringLiteral("o");
        s.type = QString::fromLatin1(c.type);
        s.label = QString::fromUtf8(c.label);
        s.orderNumber = c.number;
        s.status = QString::fromLatin1(c.status);
        s.readyItems = c.ready;
        s.totalItems = c.items;
        // The card stands alone, without shell or client: what it shows comes from the summary,
        // the catalogue and the currency format.
        WaiterOrderCard card(*l10n, money, s);
        // fullText, because the text on show may be shortened to fit the width.
        EXPECT_EQ(card.findChild<ElidedLabel*>(QStringLiteral("waiter-card-title"))->fullText(), QString::fromUtf8(c.title));
        EXPECT_EQ(labelText(&card, QStringLiteral("waiter-card-number")), QString::fromUtf8(c.numberText));
        EXPECT_EQ(labelText(&card, QStringLiteral("waiter-card-status")), QString::fromUtf8(c.statusText)) << c.status;
        EXPECT_EQ(labelText(&card, QStringLiteral("waiter-card-items")), QString::fromUtf8(c.itemsText));
        if (c.ready > 0)
            EXPECT_EQ(labelText(&card, QStringLiteral("waiter-card-ready")), QString::fromUtf8(c.readyText));
    }
}

TEST_F(DesktopWaiterShellTest, SwitchingModeAsksOnlyWhileLinked)
{
    makeShell();
    press(shell, QStringLiteral("waiter-switch-mode"));
    // Without a link nothing can be lost, so the switch runs with no question.
    ASSERT_TRUE(waitFor([&] { return switches == 1; }));

    ASSERT_TRUE(connectApproved());
    settle();
    press(shell, QStringLiteral("waiter-switch-mode"));
    // press returns while the question is open, which is why the dialog can be found and answered
    // here.
    auto* question = host.findChild<ConfirmDialog*>();
    ASSERT_NE(question, nullptr);
    question->reject();
    settle();
    // Still the one switch from the unlinked press: declining neither switches nor drops the link.
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(client->status(), lan::GarcomClientStatus::connected);
}

// Grabs of the shell for a look, only when MESAVO_WAITER_LOOK names a folder.
TEST_F(DesktopWaiterShellTest, Looks)
{
    if (qEnvironmentVariable("MESAVO_WAITER_LOOK").isEmpty())
        GTEST_SKIP();
    for (int width : {850, 1300}) {
        makeShell(width, 800);
        look(shell, QStringLiteral("shell-empty-%1").arg(width));
        press(shell, QStringLiteral("waiter-nav-connection"));
        // One letter is too short a name, so the search is refused and the picture shows the form
        // with its hint instead of a scan.
        setField("waiter-name", QStringLiteral("R"));
        press(shell, QStringLiteral("waiter-search"));
        look(shell, QStringLiteral("connection-%1").arg(width));
        delete shell;
        settle();
    }
    ASSERT_TRUE(connectApproved());
    // Every third order is a delivery, here those labelled 1 and 4, so the pictures show both
    // kinds of card.
    for (int i = 0; i < 6; ++i)
        hostOrder(QStringLiteral("%1").arg(i + 1), i % 3 == 0 ? GenericOrderType::delivery : GenericOrderType::mesa);
    hostSide->add(client->orders().first().id, QStringLiteral("burger"));
    for (int width : {1100, 1400, 1840}) {
        makeShell(width, 860);
        ASSERT_TRUE(waitFor([&] { return shell->card(client->orders().first().id) != nullptr; }));
        settle();
        look(shell, QStringLiteral("grid-cols-%1").arg(shell->gridColumns()));
        delete shell;
        settle();
    }
}

} // namespace
} // namespace mesavo::ui::test

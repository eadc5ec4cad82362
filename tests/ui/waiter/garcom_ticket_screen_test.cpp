// The waiter ticket against the real host: its detail replacing the local copy, the line edits and the
// index each one names, add item, delivery data, payments, printing and sharing.

#include "waiter_terminal_ui_fixture.h"

#include "items/add_item_flow.h"
#include "share/desktop_share_hand_off.h"
#include "support/test_timing.h"
#include "ticket/delivery_sheet.h"

#include <QDesktopServices>
#include <algorithm>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QUrlQuery>

namespace mesavo::ui::test {
namespace {

// Runs the waiter's ticket screen against a host in the same process and checks edits on both
// sides. openTicket creates an order on the host, and showTicket builds the screen once the
// terminal has cached that order's detail. From there an edit such as quantity or served changes
// the screen's list at once, a command goes to the host, and the host's next detail replaces the
// list. `summary` names the order for the helpers, so it must be set before they are used. A line
// is addressed by index and list generation, so tests wait for ticketShowsHost where the next step
// needs the host's current list. A second fixture uses a peer that never answers, to reach the
// print time-out.
class GarcomTicketScreenTest : public WaiterTerminalUiFixture {
protected:
    GarcomTicketScreen* ticket = nullptr;
    int closes = 0;
    GarcomOrderSummary summary;

    void SetUp() override
    {
        WaiterTerminalUiFixture::SetUp();
        ASSERT_TRUE(connectApproved());
    }
    // A host order with the given products, and its ticket on the terminal with the detail shown.
    GarcomTicketScreen* openTicket(const QStringList& products, GenericOrderType type = GenericOrderType::mesa,
                                   GarcomTicketConfig config = shortConfig().ticket)
    {
        summary = hostOrder(QStringLiteral("9"), type);
        for (const auto& p : products)
            hostSide->add(summary.id, p);
        // Each entry becomes a line of its own, so the number of products is the number of lines
        // to wait for.
        return showTicket(int(products.size()), config);
    }
    // The ticket of `summary` once the host's detail has `lines` lines.
    GarcomTicketScreen* showTicket(int lines, GarcomTicketConfig config = shortConfig().ticket)
    {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function returning
        // void and this one returns the ticket.
        EXPECT_TRUE(waitFor([&] {
            const auto d = client->cachedOrderDetail(summary.id);
            return d && d->items.size() == lines;
        }));
        // `host` is the Qt parent and owns the screen; the member is only a borrowed pointer. The
        // callback counts how often the ticket asks to be closed.
        ticket = new GarcomTicketScreen(scope, *client, summary, [this] { ++closes; }, config, &host);
        ticket->setGeometry(0, 0, 520, 780);
        ticket->show();
        // order() is null until the screen has taken in a detail, so it is tested before the line
        // count.
        EXPECT_TRUE(waitFor([&] { return ticket->order() && ticket->items().size() == lines; }));
        settle();
        return ticket;
    }
    // A visible button of that name in the ticket's host or any window it opened.
    QAbstractButton* visibleButton(const QString& name) const
    {
        // Sheets and dialogs may be children of `host` or windows of their own, so both are
        // searched. Hidden buttons of the same name are passed over. The cast is needed because
        // `host` is const in this method.
        QList<QWidget*> roots{const_cast<QWidget*>(static_cast<const QWidget*>(&host))};
        roots.append(QApplication::topLevelWidgets());
        for (auto* root : roots)
            for (auto* b : root->findChildren<QAbstractButton*>(name))
                if (b->isVisible())
                    return b;
        return nullptr;
    }
    void pressVisible(const QString& name)
    {
        // A fatal assertion here leaves only this helper, not the calling test. The test is marked
        // as failed but goes on with its next step.
        ASSERT_TRUE(waitFor([&] { return visibleButton(name) != nullptr; }, 2000)) << name.toStdString();
        auto* button = visibleButton(name);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settle();
    }
    // `index` is the line's place in the whole list, not its position among the rows a filter
    // leaves visible.
    TicketItemTile* row(int index) { return ticket->content()->row(index); }
    void expand(int index)
    {
        // toggle() would collapse a row that is already open, so it is called only on a closed
        // one.
        if (!row(index)->isExpanded())
            row(index)->toggle();
        settle();
    }
    bool hostSays(const std::function<bool(const QList<GenericOrderItem>&)>& test)
    {
        // The host's lines are read again on each poll. Predicates index into the list directly,
        // so the lines they name must exist while the wait runs.
        return waitFor([&] { return test(hostLines(summary.id)); });
    }
    bool ticketShowsHost()
    {
        // Compares the whole lists, so it holds only when the host's latest version has replaced
        // the local copy in full.
        return waitFor([&] { return ticket->items() == hostLines(summary.id); });
    }
};

TEST_F(GarcomTicketScreenTest, QuantityAndServedShowAtOnceAndTheHostsDetailFollows)
{
    openTicket({QStringLiteral("burger"), QStringLiteral("cheese")});
    expand(0);
    // The local copy before the host answers (and before a detail already on its way replaces it).
    row(0)->findChild<QAbstractButton*>(QStringLiteral("ticket-item-plus"))->click();
    // From 1 to 2 locally, before the host has had a chance to answer.
    EXPECT_EQ(ticket->items()[0].quantity, 2);
    EXPECT_TRUE(hostSays([](const auto& l) { return l.size() == 2 && l[0].quantity == 2; }));
    EXPECT_TRUE(ticketShowsHost());

    expand(1);
    row(1)->findChild<QAbstractButton*>(QStringLiteral("ticket-item-served"))->click();
    EXPECT_TRUE(ticket->items()[1].served);
    // Checks the other line as well, so marking the wrong one as served would fail.
    EXPECT_TRUE(hostSays([](const auto& l) { return l[1].served && !l[0].served; }));
    EXPECT_TRUE(ticketShowsHost());
    look(ticket, QStringLiteral("ticket-520"));
}

TEST_F(GarcomTicketScreenTest, TheServedFilterNamesTheRealIndex)
{
    openTicket({QStringLiteral("burger"), QStringLiteral("cheese"), QStringLiteral("bacon")});
    // Marks burger and bacon as served and leaves cheese alone. The generation is read again on
    // each turn, so each reference matches the list as it stands then.
    for (int i : {0, 2}) {
        ticket->changeServed(ticket->items()[i], true, lan::GarcomLineRef{i, ticket->generation()});
        settle();
    }
    ASSERT_TRUE(hostSays([](const auto& l) { return l[0].served && !l[1].served && l[2].served; }));
    ASSERT_TRUE(ticketShowsHost());
    ticket->setFilter(TicketFilter::served);
    settle();
    // The filter hides cheese, yet bacon, now the second visible row, keeps index 2. Had the row
    // sent its visible position, 1, the edit would have gone to cheese.
    EXPECT_EQ(ticket->content()->rowIndexes(), (QList<int>{0, 2}));
    expand(2);
    press(row(2), QStringLiteral("ticket-item-served"));
    EXPECT_TRUE(hostSays([](const auto& l) { return l[0].served && !l[1].served && !l[2].served; }));
}

TEST_F(GarcomTicketScreenTest, AStaleRowNeverChangesAnotherLine)
{
    openTicket({QStringLiteral("burger"), QStringLiteral("cheese"), QStringLiteral("bacon")});
    // Line and reference are copied while the list still has three lines; both go stale when the
    // host removes the burger.
    const GenericOrderItem bacon = ticket->items()[2];
    const lan::GarcomLineRef staleRef{2, ticket->generation()};
    // The host drops the first line: its detail replaces the list under the open row.
    QCoro::waitFor(hostState().removeItemFromGenericOrder(summary.id, hostLines(summary.id)[0]));
    ASSERT_TRUE(waitFor([&] { return ticket->items().size() == 2; }));
    // Index 2 no longer exists: bacon has moved to 1 and cheese to 0. The ticket has to find the
    // line again from the item passed in, so the quantity of 3 lands on index 1.
    auto task = ticket->changeQuantity(bacon, 3, staleRef);
    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
    EXPECT_EQ(ticket->items()[0].quantity, 1); // the cheese row is untouched locally
    EXPECT_EQ(ticket->items()[1].quantity, 3);
    EXPECT_TRUE(hostSays([](const auto& l) { return l.size() == 2 && l[0].quantity == 1 && l[1].quantity == 3; }));
}

TEST_F(GarcomTicketScreenTest, NoteAndRemoveReachTheHost)
{
    openTicket({QStringLiteral("burger"), QStringLiteral("cheese")});
    expand(0);
    press(row(0), QStringLiteral("ticket-item-note-button"));
    auto* field = host.window()->findChild<QPlainTextEdit*>(QStringLiteral("note-editor-field"));
    // The note editor may open outside the host's window, so the other top-level windows are
    // searched when the first lookup finds nothing.
    if (!field)
        for (auto* w : QApplication::topLevelWidgets())
            if ((field = w->findChild<QPlainTextEdit*>(QStringLiteral("note-editor-field"))))
                break;
    ASSERT_NE(field, nullptr);
    field->setPlainText(QStringLiteral("sem cebola"));
    press(field->window(), QStringLiteral("note-editor-save"));
    EXPECT_TRUE(waitFor([&] { return ticket->items()[0].note == QStringLiteral("sem cebola"); }));
    EXPECT_TRUE(hostSays([](const auto& l) { return l[0].note == QStringLiteral("sem cebola"); }));

    expand(1);
    press(row(1), QStringLiteral("ticket-item-remove"));
    // Pressing remove opens a question first; accepting it is what lets the removal go on.
    auto* question = host.findChild<ConfirmDialog*>();
    ASSERT_NE(question, nullptr);
    question->accept();
    settle();
    EXPECT_TRUE(hostSays([](const auto& l) { return l.size() == 1; }));
    EXPECT_TRUE(ticketShowsHost());
    EXPECT_TRUE(waitFor([&] { return snackbarOf(&host) == l10n->historyItemRemoved(); }));
}

TEST_F(GarcomTicketScreenTest, AWeighedLinesNewWeightReachesTheHost)
{
    summary = hostOrder(QStringLiteral("9"));
    hostSide->add(summary.id, QStringLiteral("burger"));
    // 0.25 is the weight in kilograms. The line is added by hand because openTicket passes product
    // ids only.
    hostSide->add(summary.id, QStringLiteral("queijo"), 1, {}, {}, 0.25);
    showTicket(2);
    expand(1);
    press(row(1), QStringLiteral("ticket-item-weight"));
    // The chip's name uses a decimal comma: "0,500" is half a kilogram, which the host must then
    // store as 0.5.
    pressVisible(QStringLiteral("weight-editor-chip-0,500"));
    pressVisible(QStringLiteral("weight-editor-save"));
    EXPECT_TRUE(hostSays([](const auto& l) {
        // Weights are doubles, so they are compared with a tolerance. The burger must still have
        // no weight at all.
        return l.size() == 2 && l[1].weightKg && qFuzzyCompare(*l[1].weightKg, 0.5) && !l[0].weightKg;
    }));
    EXPECT_TRUE(ticketShowsHost());
}

TEST_F(GarcomTicketScreenTest, AnAdditionsEditReachesTheHost)
{
    // The host offers its food category as the burger's additions; the terminal gets it with the menu.
    Product burger;
    for (const auto& p : hostState().products())
        if (p.id == QStringLiteral("burger"))
            burger = p;
    CatalogStateFacade::UpdateProductArgs change;
    change.additionalCategoryIds = QStringList{QStringLiteral("cat_food")};
    QCoro::waitFor(hostState().catalog().updateProduct(burger, change));
    QCoro::waitFor(hostSide->binding->broadcastMenu());
    summary = hostOrder(QStringLiteral("9"));
    // The line starts with one cheese. One press on each plus below makes cheese 2 and bacon 1,
    // which covers both raising an addition and adding a new one.
    hostSide->add(summary.id, QStringLiteral("burger"), 1, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    showTicket(1);
    // The broadcast reaches the terminal some time later. Opening the editor before the burger has
    // its addition category here would leave nothing to pick from.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& p : state.products())
            if (p.id == QStringLiteral("burger"))
                return !p.additionalCategoryIds.isEmpty();
        return false;
    }));
    expand(0);
    press(row(0), QStringLiteral("ticket-item-additions"));
    pressVisible(QStringLiteral("waiter-additions-plus-cheese"));
    pressVisible(QStringLiteral("waiter-additions-plus-bacon"));
    pressVisible(QStringLiteral("waiter-additions-save"));
    EXPECT_TRUE(hostSays([](const auto& l) {
        return l.size() == 1 && l[0].additions.value(QStringLiteral("cheese")) == 2
               && l[0].additions.value(QStringLiteral("bacon")) == 1;
    }));
    EXPECT_TRUE(ticketShowsHost());
}

TEST_F(GarcomTicketScreenTest, ARefusedCommandLeavesTheHostsVersion)
{
    openTicket({QStringLiteral("burger")});
    // Ten more burgers than the host has in stock.
    auto task = ticket->changeQuantity(ticket->items()[0], 50, lan::GarcomLineRef{0, ticket->generation()});
    // The task yields true although the host turns the change down, so its value is no sign of
    // acceptance. The local copy keeps showing 50 until a fresh detail arrives.
    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
    EXPECT_EQ(ticket->items()[0].quantity, 50);
    // Asks for the detail explicitly; the host's quantity of 1 then replaces the refused 50.
    ticket->loadOrderDetail();
    EXPECT_TRUE(waitFor([&] { return ticket->items()[0].quantity == 1; }));
    EXPECT_EQ(hostLines(summary.id)[0].quantity, 1);
}

// "Added" is said on the host's ack, never on the send; a refusal shows the host's text without the
// exception's kind it carries on the wire.
TEST_F(GarcomTicketScreenTest, AddItemSaysAddedOnlyOnTheHostsAnswer)
{
    openTicket({QStringLiteral("burger")});
    const Product* burger = nullptr;
    for (const auto& p : hostState().products())
        if (p.id == QStringLiteral("burger"))
            burger = &p;
    ASSERT_NE(burger, nullptr);
    // The expected text is built from the burger's name. The refused case keeps that name and
    // changes only the id, so the two cases differ in what the host can find.
    const QString added = l10n->uiAdicionado(burger->name);
    struct Case {
        const char* name;
        QString productId;
        int quantity;
        bool accepted;
    } cases[] = {
        {"accepted", QStringLiteral("burger"), 1, true},
        {"unknown product", QStringLiteral("no-such-product"), 1, false},
    };
    for (const auto& c : cases) {
        // A neutral message is put up first, so a text left from the previous case cannot be taken
        // for this one's.
        showSnackbar(ticket, SnackbarRequest(QStringLiteral("-")));
        ItemEntryLine line;
        line.product = *burger;
        line.product.id = c.productId;
        line.quantity = c.quantity;
        // The task is kept and not awaited yet. No event loop runs between this call and the next
        // check, so the host's answer cannot have been handled.
        auto adding = ticket->addLine(line);
        // Sent, not yet answered: nothing said.
        EXPECT_EQ(snackbarOf(&host), QStringLiteral("-")) << c.name;
        // Here the value is the host's verdict: true for the known product, false for the unknown
        // one.
        const bool ok = QCoro::waitFor(std::move(adding));
        EXPECT_EQ(ok, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(snackbarOf(&host), added) << c.name;
            ASSERT_TRUE(ticketShowsHost()); // the next command names the host's new version
        } else {
            const QString shown = snackbarOf(&host);
            EXPECT_EQ(shown, l10n->uiErro2(QStringLiteral("Produto não encontrado"))) << shown.toStdString();
        }
    }
    // One line at the start plus the accepted one makes 2; the refused case added nothing.
    EXPECT_TRUE(hostSays([](const auto& l) { return l.size() == 2; }));
}

TEST_F(GarcomTicketScreenTest, ABurstOfOrderListsAsksForOneDetail)
{
    // Takes the default configuration, not the shortened one the other tickets use, so there is a
    // debounce long enough for ten signals to fall inside it.
    GarcomTicketConfig config;
    config.reloadDebounceMs = mesavo::test::scaled(config.reloadDebounceMs);
    openTicket({QStringLiteral("burger")}, GenericOrderType::mesa, config);
    ASSERT_TRUE(waitFor([&] { return client->orders().size() == 1; }));
    // Waits a third longer than the debounce, so a reload still pending from the opening runs
    // before the count is taken and is not charged to the burst.
    QTest::qWait(config.reloadDebounceMs * 4 / 3);
    const int before = ticket->detailRequests();
    // Each list comes within the debounce of the one before, however long the whole burst takes.
    qint64 longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    for (int i = 0; i < 10; ++i) {
        Q_EMIT client->ordersChanged(client->orders());
        QTest::qWait(15);
        // restart() returns the time since the last turn and starts again. The real gap is
        // measured because a loaded machine can stretch the 15 ms wait.
        longestGap = std::max(longestGap, gap.restart());
    }
    // A precondition of the test: if one gap outlasted the debounce, a second request would be
    // correct and the count below would prove nothing.
    ASSERT_LT(longestGap, config.reloadDebounceMs);
    // Long enough for the reload after the last signal to run, and for an extra one to show up if
    // there were any.
    QTest::qWait(config.reloadDebounceMs * 2);
    EXPECT_EQ(ticket->detailRequests(), before + 1);
}

TEST_F(GarcomTicketScreenTest, AddItemThenPrintPlansWithTheHostsSectors)
{
    // The host prints burgers at its grill, a sector this desktop does not have.
    QCoro::waitFor(hostState().addProductionSector(QStringLiteral("Grelha")));
    // The host chooses the new sector's id, so it is looked up by name. The category, the
    // terminal's menu and the print button are all matched by that id.
    QString grill;
    for (const auto& s : hostState().productionSectors())
        if (s.name == QStringLiteral("Grelha"))
            grill = s.id;
    QCoro::waitFor(hostState().catalog().updateCategory(QStringLiteral("cat_food"), QStringLiteral("Lanches"),
                                                        ProductionPrintDestination::kitchen, grill,
                                                        CategoryType::principal));
    QCoro::waitFor(hostSide->binding->broadcastMenu());
    openTicket({QStringLiteral("bacon")});
    // The print menu needs the terminal's copy of the sectors, so the test goes on only once the
    // broadcast has brought the grill here.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& s : state.productionSectors())
            if (s.id == grill)
                return true;
        return false;
    }));

    // A menu request still on its way answers the press with none; the waiter presses again.
    for (int tries = 0; tries < 5 && !host.findChild<BottomSheet*>(QStringLiteral("garcom-add-item-sheet")); ++tries) {
        press(ticket, QStringLiteral("ticket-totals-add"));
        waitFor([&] { return host.findChild<BottomSheet*>(QStringLiteral("garcom-add-item-sheet")) != nullptr; }, 1000);
    }
    ASSERT_NE(host.findChild<BottomSheet*>(QStringLiteral("garcom-add-item-sheet")), nullptr);
    // A QPointer turns null if the sheet is deleted when it closes, which lets the later check
    // accept either a deleted or a hidden sheet.
    QPointer<BottomSheet> sheet = host.findChild<BottomSheet*>(QStringLiteral("garcom-add-item-sheet"));
    ASSERT_TRUE(sheet->extent().has_value());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.85);
    // Through the picker, as the waiter does: the burger's row, then its confirm.
    pressVisible(QStringLiteral("add-item-row-burger"));
    // Confirmed, not yet answered by the host: the sheet shows no success of its own meanwhile.
    ASSERT_TRUE(waitFor([&] { return visibleButton(QStringLiteral("add-item-confirm")) != nullptr; }, 2000));
    auto* flow = sheet->findChild<AddItemFlow*>();
    ASSERT_NE(flow, nullptr);
    visibleButton(QStringLiteral("add-item-confirm"))->click();
    // Read right after the click with no event loop turn between, so the flow must still be at its
    // configuring step and not at a success of its own.
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::configuring);
    settle();
    EXPECT_TRUE(hostSays([](const auto& l) { return l.size() == 2; }));
    ASSERT_TRUE(ticketShowsHost());
    EXPECT_FALSE(sheet && sheet->isVisible());

    // The sheet's close left the host's menu in place: the print menu names the grill.
    press(ticket, QStringLiteral("garcom-ticket-print"));
    auto* menu = host.findChild<BottomSheet*>(QStringLiteral("garcom-print-menu"));
    ASSERT_NE(menu, nullptr);
    look(menu, QStringLiteral("print-sheet"));
    EXPECT_NE(menu->findChild<QPushButton*>(QStringLiteral("garcom-print-sector-") + grill), nullptr);
    // Counted before the press, so that only a job sent by this print can satisfy the wait.
    const int jobs = hostSide->printers->sent().size();
    press(menu, QStringLiteral("garcom-print-sector-") + grill);
    // Both ends have to finish: the ticket stops waiting for its answer, and the host's printers
    // have received a new job.
    ASSERT_TRUE(waitFor([&] { return !ticket->isPrinting() && int(hostSide->printers->sent().size()) > jobs; }, 5000));
    EXPECT_EQ(snackbarOf(&host), QStringLiteral("✓ Pedido impresso no servidor."));
}

TEST_F(GarcomTicketScreenTest, TheDeliverySheetIsOnlyLookedAt)
{
    openTicket({QStringLiteral("burger")}, GenericOrderType::delivery);
    // Snapshots of the order's full JSON and of the number of keys in the terminal's store. Both
    // are compared again after the sheet is closed.
    const QString hostBefore = QString::fromStdString(hostSide->order(summary.id)->toJson().dump());
    const QString storeBefore = QString::number(store.keys().size());
    // Started detached because the test must go on while the sheet is open, to inspect it and then
    // close it.
    startDetached(ticket->openDelivery(), "test delivery");
    settle();
    auto* sheet = host.findChild<DeliverySheet*>();
    ASSERT_NE(sheet, nullptr);
    look(sheet->window(), QStringLiteral("delivery-sheet"));
    for (auto* b : sheet->findChildren<QPushButton*>())
        EXPECT_NE(b->text(), QStringLiteral("Aplicar"));
    EXPECT_EQ(sheet->findChild<QToolButton*>(QStringLiteral("delivery-courier-quick-add")), nullptr);
    sheet->window()->close();
    settle();
    // Leaves time for a late write to arrive before the snapshots are compared.
    QTest::qWait(100);
    EXPECT_EQ(QString::fromStdString(hostSide->order(summary.id)->toJson().dump()), hostBefore);
    EXPECT_EQ(QString::number(store.keys().size()), storeBefore);
    EXPECT_TRUE(state.deliveryCouriers().isEmpty());
}

TEST_F(GarcomTicketScreenTest, PayingInFullAndClosingClosesTheHostsOrder)
{
    openTicket({QStringLiteral("burger"), QStringLiteral("bacon")}); // 25 + 4
    press(ticket, QStringLiteral("ticket-totals-payments"));
    ASSERT_TRUE(waitFor([&] { return visibleButton(QStringLiteral("desktop-payments-add")) != nullptr; }));
    pressVisible(QStringLiteral("desktop-payments-method-pix"));
    auto* amount = host.findChild<QLineEdit*>(QStringLiteral("desktop-payments-amount"));
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    amount->selectAll();
    // The table's service fee, if the host has one, on top of the lines.
    const double due = 29 * (1 + hostSide->order(summary.id)->serviceFeePercent / 100);
    // The amount field takes digits as cents. With no service fee the lines' 29 is typed as 2900;
    // with 10 percent, 29 * 1.1 = 31.9 is typed as 3190.
    QTest::keyClicks(amount, QString::number(qRound(due * 100)));
    settle();
    pressVisible(QStringLiteral("desktop-payments-add"));
    EXPECT_TRUE(waitFor([&] {
        const auto order = hostSide->order(summary.id);
        // The total is a sum of doubles, so it is accepted within half a cent of the amount due.
        return order && order->payments.size() == 1 && std::abs(order->paymentsTotal() - due) < 0.005;
    }));
    // The sheet lists the payment once the host's detail carries it, which is when the waiter sees it paid.
    ASSERT_TRUE(waitFor([&] { return host.findChild<QWidget*>(QStringLiteral("desktop-payments-row-0")) != nullptr; }));
    pressVisible(QStringLiteral("desktop-payments-finish"));
    QAbstractButton* close = nullptr;
    // The confirm button may belong to any top-level window. One that exists but is still hidden
    // yields false, so the wait goes on until it can be clicked.
    ASSERT_TRUE(waitFor([&] {
        for (auto* root : QApplication::topLevelWidgets())
            if ((close = root->findChild<QAbstractButton*>(QStringLiteral("desktop-payments-confirm-close"))))
                return close->isVisible();
        return false;
    }));
    close->click();
    settle();
    EXPECT_TRUE(waitFor([&] {
        const auto order = hostSide->order(summary.id);
        return order && order->status == GenericOrderStatus::closed;
    }));
    // The ticket calls its close callback after the payment flow has closed the order; this waits
    // for that single call.
    EXPECT_TRUE(waitFor([&] { return closes == 1; }));
}

TEST_F(GarcomTicketScreenTest, ShareHandsTheEncodedTextToTheLink)
{
    GarcomLinkCatcher catcher;
    // Sends https links opened through QDesktopServices to the catcher's "open" slot, so no
    // browser starts and the link can be read.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Set before the ticket is built, because the screen receives `scope` at construction.
    scope.services.share = std::make_shared<DesktopShareHandOff>();
    openTicket({QStringLiteral("burger")});
    press(ticket, QStringLiteral("garcom-ticket-share"));
    ASSERT_TRUE(waitFor([&] { return host.findChild<BottomSheet*>() != nullptr; }));
    BottomSheet* sheet = nullptr;
    // More than one sheet can exist under the host, so the visible one is taken.
    for (auto* s : host.findChildren<BottomSheet*>())
        if (s->isVisible())
            sheet = s;
    ASSERT_NE(sheet, nullptr);
    look(sheet, QStringLiteral("share-sheet"));
    QPushButton* full = nullptr;
    for (auto* b : sheet->findChildren<QPushButton*>())
        if (b->objectName().contains(QStringLiteral("full")))
            full = b;
    ASSERT_NE(full, nullptr);
    full->click();
    settle();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.first();
    // Decodes the text from the link, builds the link again from it and compares the two. A
    // character lost or encoded wrongly, such as a line break or an ampersand inside the text,
    // would make them differ.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), chatLinkFor(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)));
    EXPECT_TRUE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).contains(QStringLiteral("X-Burger")));
}

// A peer that approves the terminal and then never answers.
class GarcomTicketSilentHostTest : public OrdersUiFixture {
protected:
    // Counts the messages it receives by type, which lets the test prove how many print requests
    // were sent.
    lan::test::ScriptedHost scripted;
    PreferenceStore prefs{dataDir.filePath(QStringLiteral("t2.sqlite"))};
    // Declared before `client`, whose PIN store refers to it. Members are destroyed in reverse
    // order, so the client goes first.
    cloud::MemorySecretStore secrets;
    std::unique_ptr<lan::LocalNetClient> client;

    void SetUp() override
    {
        auto config = lan::test::shortTerminalConfig();
        // Short limits, so the time-out is reached within the test: a print request is given up
        // after 300 ms.
        config.requests.print = std::chrono::milliseconds(300);
        config.requests.lists = std::chrono::milliseconds(200);
        client = std::make_unique<lan::LocalNetClient>(prefs, std::make_shared<lan::WaiterPinStore>(secrets),
                                                       lan::test::loopbackTerminalInterfaces(), config);
        QCoro::waitFor(client->connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("W"), QString(), scripted.port()));
        // Waits for the connected status, because a test that prints needs a terminal the peer has
        // already let in.
        ASSERT_TRUE(lan::test::waitClientStatus(*client, lan::GarcomClientStatus::connected));
    }
    void TearDown() override
    {
        // Tickets hold a reference to `client`, but `host` belongs to the base class and would
        // outlive it, so they are deleted first. Only direct children are listed: deleting one
        // also deletes its descendants, which a recursive list would still point to.
        for (auto* w : host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete w;
        QCoro::waitFor(client->disconnectFromHost());
        settle();
    }
};

TEST_F(GarcomTicketSilentHostTest, AnUnansweredPrintEndsWithTheTimeOutText)
{
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("4"), GenericOrderType::mesa);
    GenericOrderItem line;
    line.productId = QStringLiteral("p");
    Json detail = Json::object();
    detail["type"] = "order_detail";
    detail["order"] = order.toJson();
    detail["items"] = Json::array({line.toJson()});
    // The peer never sends a detail, so one is fed to the client as if it had come over the wire.
    client->handleFrameForTest(QString::fromStdString(detail.dump()));
    settle();
    GarcomOrderSummary s;
    // Must equal the id in the frame above; the ticket finds the cached detail by it.
    s.id = QStringLiteral("o1");
    auto* ticket = new GarcomTicketScreen(scope, *client, s, [] {}, {}, &host);
    ticket->resize(460, 700);
    ticket->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticket->order() != nullptr; }, 2000));
    press(ticket, QStringLiteral("garcom-ticket-print"));
    auto* menu = host.findChild<BottomSheet*>(QStringLiteral("garcom-print-menu"));
    ASSERT_NE(menu, nullptr);
    press(menu, QStringLiteral("garcom-print-detailed"));
    EXPECT_TRUE(ticket->isPrinting());
    // A second press while waiting sends nothing.
    ticket->printOrder();
    // The first menu is gone after its choice, and calling printOrder() while a print is pending
    // opens no new one.
    EXPECT_EQ(host.findChildren<BottomSheet*>(QStringLiteral("garcom-print-menu")).size(), 0);
    // The request gives up after 300 ms; the 3000 ms here is only slack for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticket->isPrinting(); }, 3000));
    EXPECT_EQ(snackbarOf(&host), l10n->uiServidorNaoRespondeuImpressao());
    // Exactly one request reached the peer, so the second call sent nothing.
    EXPECT_EQ(scripted.receivedOfType(QStringLiteral("print_order")), 1);
}

} // namespace
} // namespace mesavo::ui::test


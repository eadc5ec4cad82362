/*
 * Drives the orders page from outside, by buttons, cards, dialogs and workspace commands, and
 * checks what it shows against what the state holds. Many tests make orders first and build the
 * page after, then change the state behind the page's back to see how it follows. Refusals are
 * checked by comparing a snapshot taken just before the action with one taken after it. Time comes
 * from the fixture's manual clock, so ages and retention are set by hand, while waits for events
 * run in real time. Further tests size the widgets to either side of each layout limit.
 */
#include "orders_page_fixture.h"

#include "orders/order_financial_status_pill.h"
#include "orders/order_list_item_card.h"
#include "cash/cash_session_detail_screen.h"
#include "kit/app_currency.h"
#include "l10n/app_localizations_lookup.h"
#include "kit/elided_label.h"
#include "kit/page_navigator.h"
#include "state/store/collection_write_guard.h"
#include "state/ports/usage_telemetry_port.h"
#include "ticket/update_badge.h"

#include <QScopeGuard>

#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

namespace mesavo::ui::test {
namespace {

using namespace std::chrono_literals;

class OrdersPageTest : public OrdersPageFixture {
protected:
    // Gives no ids when the column is not on the page. Only direct children count, so an imported
    // online order, whose card sits inside a holder with its strip, would not be listed.
    QStringList columnIds(const QString& type) const
    {
        QStringList ids;
        auto* column = page->findChild<QScrollArea*>(QStringLiteral("desktop-orders-column-") + type);
        if (!column)
            return ids;
        for (auto* c : column->widget()->findChildren<DesktopOrderCard*>(QString(), Qt::FindDirectChildrenOnly))
            ids << c->data().orderId;
        return ids;
    }
    // Reads the cards through the layout, because the order on screen is what the tests compare
    // and the order of child widgets need not be the same. Gives no ids when the list is not
    // shown.
    QStringList listIds() const
    {
        QStringList ids;
        auto* list = page->findChild<QScrollArea*>(QStringLiteral("desktop-orders-closed-list"));
        if (!list)
            return ids;
        auto* layout = list->widget()->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (auto* c = qobject_cast<DesktopOrderCard*>(layout->itemAt(i)->widget()))
                ids << c->data().orderId;
        return ids;
    }
    QString columnText(const QString& name) const { return labelText(page, name); }
    // What an eliding label holds, whatever its width shows.
    static QString fullText(QWidget* root, const QString& name)
    {
        auto* label = root ? root->findChild<ElidedLabel*>(name) : nullptr;
        return label ? label->fullText() : QStringLiteral("<none>");
    }
};

TEST_F(OrdersPageTest, OrdersCreatedThroughTheNewButtonLandInTheirColumns)
{
    // The 5 given here is the customer's delivery fee: it comes back below as the delivery
    // column's total of 5,00, though that order has no items.
    mesavo::test::waitOrThrow(state.addCustomer(QStringLiteral("Rua A"), QStringLiteral("Ana"), QStringLiteral("12"),
                                                QString(), 5));
    buildPage();
    // The customers are loaded before the dialog opens, so that its picker has a row to click.
    page->loadCustomers();
    struct Step {
        const char* type;
        bool pickCustomer;
    };
    // Only the delivery step picks a customer; the other two are submitted with just their type.
    const Step steps[] = {{"mesa", false}, {"balcao", false}, {"delivery", true}};
    for (const auto& step : steps) {
        press(page, QStringLiteral("desktop-orders-new"));
        auto* d = dialog(QStringLiteral("desktop-new-order-dialog"));
        ASSERT_NE(d, nullptr);
        press(d, QStringLiteral("desktop-new-order-type-") + QLatin1String(step.type));
        if (step.pickCustomer) {
            press(d, QStringLiteral("desktop-new-order-customer"));
            auto* picker = dialog(QStringLiteral("desktop-customer-picker"));
            ASSERT_NE(picker, nullptr);
            auto* list = picker->findChild<QListView*>(QStringLiteral("desktop-customer-picker-list"));
            // An item view takes its mouse events on the viewport, and visualRect() is in the
            // viewport's coordinates, so the click has to go there.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            settle();
        }
        press(d, QStringLiteral("desktop-new-order-submit"));
        settle();
    }
    ASSERT_EQ(state.genericOrders().size(), 3);
    for (const auto& order : state.genericOrders()) {
        EXPECT_EQ(order->createdBy, QStringLiteral("Servidor"));
        // The column's name is built from the type's stored text, and the column must hold this
        // one order and no other.
        EXPECT_EQ(columnIds(toStorage(order->type)), QStringList{order->id});
    }
    EXPECT_EQ(columnText(QStringLiteral("desktop-orders-column-count-mesa")), QStringLiteral("1"));
    EXPECT_EQ(columnText(QStringLiteral("desktop-orders-column-total-delivery")), prefix() + QStringLiteral("5,00"));
    EXPECT_EQ(page->boardInputs().openCount, 3);
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-open-filter-count")), QStringLiteral("3"));

    // Items change the column totals in place: the same card is kept and refreshed.
    const auto table = state.genericOrders().first();
    // The pointer is kept to show that the page updates the card it has: a rebuilt card would lose
    // hover, focus or an open menu.
    auto* before = card(table);
    OrdersStateFacade::AddItemArgs item;
    item.orderId = table->id;
    item.productId = QStringLiteral("burger");
    mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
    settle();
    EXPECT_EQ(card(table), before);
    EXPECT_EQ(columnText(QStringLiteral("desktop-orders-column-total-mesa")), prefix() + QStringLiteral("25,00"));
    EXPECT_EQ(labelText(card(table), QStringLiteral("desktop-order-items")), QStringLiteral("1 item"));
}

TEST_F(OrdersPageTest, WithoutACashSessionNothingIsListedAndNewOrderIsRefused)
{
    // Closes the session the fixture opened, with the same 100 it started with, as nothing was
    // sold.
    mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 100));
    buildPage();
    EXPECT_FALSE(page->boardInputs().hasAnyOrders);
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-title")), QStringLiteral("Nenhum pedido ainda"));
    // Taken once the page is up, so that whatever building it may write is not counted against the
    // refusal.
    const auto before = refusalSnapshot();
    press(page, QStringLiteral("desktop-orders-new"));
    EXPECT_EQ(dialog(QStringLiteral("desktop-new-order-dialog")), nullptr);
    EXPECT_EQ(snackbar(), QStringLiteral("Abra um caixa antes de criar um pedido."));
    EXPECT_EQ(refusalSnapshot(), before);
}

TEST_F(OrdersPageTest, RetentionWindowOnTheManualClock)
{
    // Three hours, so that the two closing times below fall one minute to either side of the
    // limit.
    state.setClosedOrdersRetentionHoursValue(3);
    auto recent = makeOrder(QStringLiteral("1"));
    pay(recent, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(recent->id));
    auto old = makeOrder(QStringLiteral("2"));
    pay(old, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(old->id));
    // The times are set on the orders before the page is built, which then reads them as it loads:
    // 2 h 59 min is still listed, 3 h 01 min is not.
    recent->closedAt = Clock::now() - (2h + 59min);
    old->closedAt = Clock::now() - (3h + 1min);
    buildPage();
    press(page, QStringLiteral("desktop-orders-closed-filter"));
    EXPECT_EQ(listIds(), QStringList{recent->id});
    // The count includes the order the window hides, two against one in the list; the notice
    // accounts for the difference.
    EXPECT_EQ(page->boardInputs().closedCount, 2);
    auto* notice = page->findChild<QWidget*>(QStringLiteral("desktop-orders-retention-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());

    // Two minutes later the recent one ages out too.
    clock.clock().advance(2min);
    // The clock alone changes nothing on screen: the load applies the window again, and 2 h 59 min
    // has become 3 h 01 min.
    page->load();
    EXPECT_TRUE(listIds().isEmpty());
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-title")), QStringLiteral("Sem resultados no filtro"));
}

TEST_F(OrdersPageTest, ClosedListNewestFirstWithTheToggleInert)
{
    QList<GenericOrderPtr> closed;
    for (int i = 0; i < 3; ++i) {
        auto order = makeOrder(QString::number(i + 1));
        pay(order, 25);
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
        // Closed 30, 20 and 10 minutes ago, so the last one made is the newest and the expected
        // list runs backwards.
        order->closedAt = Clock::now() - std::chrono::minutes(30 - i * 10);
        closed << order;
    }
    // Left open, so it must stay out of the closed list.
    makeOrder(QStringLiteral("9"));
    buildPage();
    // The list is chosen while the open filter is on, which gives the page a choice to come back
    // to later.
    press(page, QStringLiteral("desktop-orders-view-list"));
    press(page, QStringLiteral("desktop-orders-closed-filter"));
    EXPECT_EQ(listIds(), (QStringList{closed[2]->id, closed[1]->id, closed[0]->id}));
    auto* listOption = page->findChild<QPushButton*>(QStringLiteral("desktop-orders-view-list"));
    auto* boardOption = page->findChild<QPushButton*>(QStringLiteral("desktop-orders-view-board"));
    EXPECT_FALSE(boardOption->isEnabled());
    EXPECT_TRUE(listOption->isChecked());
    // The view is refused in code as well, not just by the disabled button: under the closed
    // filter it stays a list.
    page->board()->setView(OrdersBoardView::board);
    EXPECT_EQ(page->board()->view(), OrdersBoardView::list);
    // Back on the open filter the view last chosen comes back.
    press(page, QStringLiteral("desktop-orders-open-filter"));
    // The open orders in list view use a scroll area of the same name, so finding it shows that
    // the list view is back.
    EXPECT_NE(page->findChild<QScrollArea*>(QStringLiteral("desktop-orders-closed-list")), nullptr);
    press(page, QStringLiteral("desktop-orders-view-board"));
    EXPECT_NE(page->findChild<QScrollArea*>(QStringLiteral("desktop-orders-kanban-scroll")), nullptr);
}

TEST_F(OrdersPageTest, SettledOrderClosesAndAnUnsettledOneShowsWhatIsMissing)
{
    auto settled = makeOrder(QStringLiteral("1"));
    pay(settled, 25);
    auto owing = makeOrder(QStringLiteral("2"));
    pay(owing, 5);
    buildPage();
    // The second menu entry is the one that closes an open order and reopens a closed one.
    card(settled)->choose(card(settled)->menuEntries().at(1));
    settle();
    EXPECT_EQ(state.findGenericOrder(settled->id)->status, GenericOrderStatus::closed);
    // A close that succeeds opens no detail; the one refused below does.
    EXPECT_EQ(page->selectedOrderId(), std::nullopt);

    // 5 of 25 is paid, so 20 is missing. The snapshot shows that the attempt to close changes
    // neither memory nor store, even though it opens the ticket.
    const auto before = refusalSnapshot();
    card(owing)->choose(card(owing)->menuEntries().at(1));
    settle();
    EXPECT_EQ(owing->status, GenericOrderStatus::open);
    // Just the start is compared, since the amount follows it.
    EXPECT_TRUE(snackbar().startsWith(QStringLiteral("Ainda faltam "))) << snackbar().toStdString();
    EXPECT_EQ(page->selectedOrderId(), owing->id);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("desktop-order-ticket-") + owing->id), nullptr);
    EXPECT_EQ(refusalSnapshot(), before);
}

TEST_F(OrdersPageTest, AfterTheRegisterClosesTheBoardPointsToTheClosedSession)
{
    for (const auto* label : {"1", "2"}) {
        auto order = makeOrder(QString::fromLatin1(label));
        pay(order, 25);
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }
    buildPage();
    // 150 is the opening 100 plus the two payments of 25.
    mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 150));
    settle();
    // Not "no orders yet": the two closed orders are in the session just closed, and the board says so.
    EXPECT_EQ(page->boardInputs().closedInLastSession, 2);
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-title")), QStringLiteral("O caixa está fechado"));
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-message")),
              QStringLiteral("Os 2 pedidos fechados estão na sessão de caixa encerrada."));
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-closed-filter-count")), QStringLiteral("2"));
    // The closed filter must give the same explanation, and not say that the filter found nothing.
    press(page, QStringLiteral("desktop-orders-closed-filter"));
    settle();
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-title")), QStringLiteral("O caixa está fechado"));

    // The way there: the closed session's own detail.
    press(page, QStringLiteral("desktop-orders-open-closed-session"));
    // The detail is not taken to be open right after the click, so the test waits for it.
    ASSERT_TRUE(waitUntil([this] { return dialog(QStringLiteral("cash-detail-dialog")) != nullptr; }));
    auto* detail = dialog(QStringLiteral("cash-detail-dialog"));
    EXPECT_NE(detail->findChild<CashSessionDetailScreen*>(), nullptr);
    // Closed here so that no dialog is left open over the page when the fixture takes it down.
    detail->reject();
    settle();
}

TEST_F(OrdersPageTest, AnOrderOfNothingShowsNoPaidPill)
{
    // Without a product the total is zero, so nothing is missing, yet calling the order paid would
    // mislead.
    auto empty = makeOrder(QStringLiteral("1"), GenericOrderType::mesa, QString());
    auto paid = makeOrder(QStringLiteral("2"));
    pay(paid, 25);
    buildPage();
    // Looks the pill up through the card each time, so it still holds after the page has
    // refreshed.
    const auto pillOf = [this](const GenericOrderPtr& order) {
        return card(order)->findChild<OrderFinancialStatusPill*>(QStringLiteral("order-financial-pill"));
    };
    EXPECT_FALSE(pillOf(empty)->isVisible());
    EXPECT_TRUE(pillOf(paid)->isVisible());
    EXPECT_EQ(pillOf(paid)->text(), QStringLiteral("Quitado"));
    // An item makes it owe: the pill comes back, red.
    OrdersStateFacade::AddItemArgs item;
    item.orderId = empty->id;
    item.productId = QStringLiteral("soda");
    mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
    settle();
    EXPECT_TRUE(pillOf(empty)->isVisible());
    EXPECT_FALSE(pillOf(empty)->isSettledLook());
}

TEST_F(OrdersPageTest, TheCatalogOfAnOrderClosedMeanwhileGoesAtOnce)
{
    auto order = makeOrder(QStringLiteral("1"));
    // Paid in full beforehand, so that the close further down goes through.
    pay(order, 25);
    buildPage();
    page->openOrderTicket(order);
    settle();
    press(page, QStringLiteral("desktop-ticket-add-item"));
    settle();
    ASSERT_TRUE(page->isCatalogOpen());
    // Closed elsewhere (a waiter's phone): the catalog does not wait for the last step to refuse.
    mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    // The close went through the state and not through the page, so the page has to learn of it by
    // the state's change notice.
    settle();
    EXPECT_FALSE(page->isCatalogOpen());
    EXPECT_EQ(snackbar(), QStringLiteral("O pedido foi fechado; não é possível adicionar itens."));
}

TEST_F(OrdersPageTest, ReopenAfterTheSessionClosedIsRefused)
{
    auto order = makeOrder(QStringLiteral("1"));
    pay(order, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    buildPage();
    // 125 is the opening 100 plus the one payment of 25.
    mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 125));
    settle();
    const auto before = refusalSnapshot();
    // Kept apart from the snapshot to say plainly that a refused reopening leaves no entry in the
    // order's history.
    const auto history = order->history.size();
    // The order is closed, so toggling it means reopening it. Called directly and awaited, so the
    // message is up on return.
    mesavo::test::waitOrThrow(page->toggle(order->id));
    settle();
    EXPECT_EQ(snackbar(), QStringLiteral("Não é possível reabrir um pedido após o caixa associado ter sido fechado."));
    EXPECT_EQ(order->status, GenericOrderStatus::closed);
    EXPECT_EQ(order->history.size(), history);
    EXPECT_EQ(refusalSnapshot(), before);
}

TEST_F(OrdersPageTest, DeletePermissionsAndTheRecheckWhenAnswered)
{
    struct Case {
        bool allowOpen;
        bool allowClosed;
        bool openOffers;
        bool outOffers;
    };
    // An order out for delivery follows the rule for closed orders, although it was never closed:
    // with only closed ones deletable, the open order offers nothing and the one on its way does,
    // and the other way round.
    const Case cases[] = {{false, true, false, true}, {true, false, true, false}};
    auto open = makeOrder(QStringLiteral("1"));
    auto out = makeOrder(QStringLiteral("Ana"), GenericOrderType::delivery);
    out->markOutForDelivery();
    buildPage();
    // Looks for the entry by kind, since the menu's length depends on the order and on the
    // permissions.
    auto hasDelete = [](DesktopOrderCard* c) {
        for (const auto& e : c->menuEntries())
            if (e.kind == OrderMenuEntry::Kind::remove)
                return true;
        return false;
    };
    for (const auto& c : cases) {
        state.setAllowDeleteOpenOrders(c.allowOpen);
        state.setAllowDeleteClosedOrders(c.allowClosed);
        // The permissions are read when the cards are built, so the page is rebuilt before the
        // menus are asked.
        page->rebuild();
        EXPECT_EQ(hasDelete(card(open)), c.openOffers);
        EXPECT_EQ(hasDelete(card(out)), c.outOffers);
    }

    // Offered while open; the order is closed before the answer: nothing is deleted.
    state.setAllowDeleteOpenOrders(true);
    state.setAllowDeleteClosedOrders(false);
    page->rebuild();
    // When deletion is offered it is the last entry; choosing it opens the confirmation and
    // deletes nothing yet.
    card(open)->choose(card(open)->menuEntries().last());
    settle();
    // Done while the confirmation is still open: the order is settled and closed, and closed
    // orders may not be deleted now.
    pay(open, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(open->id));
    settle();
    // Taken after the close, so that any difference could come from the answer alone.
    const auto before = refusalSnapshot();
    // The answer is yes, but the permission is checked again at this moment, and the order stays.
    answerConfirm(true);
    EXPECT_NE(state.findGenericOrder(open->id), nullptr);
    EXPECT_EQ(refusalSnapshot(), before);

    // Cancelled: nothing; confirmed while still allowed: deleted.
    state.setAllowDeleteClosedOrders(true);
    page->rebuild();
    card(out)->choose(card(out)->menuEntries().last());
    settle();
    answerConfirm(false);
    EXPECT_NE(state.findGenericOrder(out->id), nullptr);
    card(out)->choose(card(out)->menuEntries().last());
    settle();
    answerConfirm(true);
    EXPECT_EQ(state.findGenericOrder(out->id), nullptr);
    EXPECT_EQ(snackbar(), QStringLiteral("Pedido excluido."));
}

TEST_F(OrdersPageTest, TypeAndTableChangesSnackbarAndOneTrailingSync)
{
    auto order = makeOrder(QStringLiteral("4"));
    buildPage();
    int heard = 0;
    // Counts the events of the change stream, which shows what other listeners hear, beside the
    // page's own count of forced syncs.
    const auto listener = state.orderChangesStream().listen([&heard] { ++heard; });
    // Kept to check at the end that changing type and table neither raises the version nor adds
    // history.
    const int version = order->syncVersion;
    const auto history = order->history.size();

    // Counter first: the first sync of the page goes at once.
    [](OrdersPage* p, GenericOrderPtr o) -> QCoro::Task<> {
        // The coroutine starts at once and stops at the picker, so the test can go on and press
        // its buttons. The order is passed by value and stays alive in the frame while the dialog
        // is open.
        auto change = p->changeOrderType(std::move(o));
        co_await std::move(change);
    }(page, order);
    settle();
    auto* picker = dialog(QStringLiteral("order-type-picker"));
    ASSERT_NE(picker, nullptr);
    press(picker, QStringLiteral("order-type-option-balcao"));
    settle();
    EXPECT_EQ(order->type, GenericOrderType::balcao);
    // A counter order has no table, so the change clears the label "4".
    EXPECT_EQ(order->label, QString());
    EXPECT_EQ(snackbar(), QStringLiteral("Alterado para Balcão"));
    // No sync came before this one, so nothing holds it back.
    EXPECT_EQ(page->forcedSyncCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return heard == 1; }));

    // Back to a table within 0.4 s: no sync now, one at the window's end, heard by the listener.
    clock.clock().advance(100ms);
    [](OrdersPage* p, GenericOrderPtr o) -> QCoro::Task<> {
        auto change = p->changeOrderType(std::move(o));
        co_await std::move(change);
    }(page, order);
    settle();
    press(dialog(QStringLiteral("order-type-picker")), QStringLiteral("order-type-option-mesa"));
    // A table order needs a label, so choosing this type leads on to a second sheet.
    auto* sheet = dialog(QStringLiteral("table-label-sheet"));
    ASSERT_NE(sheet, nullptr);
    type(sheet, QStringLiteral("table-label-field"), QStringLiteral("7A"));
    press(sheet, QStringLiteral("table-label-ok"));
    EXPECT_EQ(order->type, GenericOrderType::mesa);
    EXPECT_EQ(order->label, QStringLiteral("7A"));
    EXPECT_EQ(snackbar(), QStringLiteral("Alterado para Mesa 7A"));
    // The second change came 100 ms after the first, inside the window, so it is kept pending and
    // not sent.
    EXPECT_EQ(page->forcedSyncCount(), 1);
    EXPECT_TRUE(page->hasPendingSync());
    EXPECT_TRUE(waitUntil([&] { return heard == 2; }));
    // Waits in real time beyond the 0.4 s window: the held sync goes out once, and a third event
    // would show up here.
    QTest::qWait(500);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(page->forcedSyncCount(), 2);
    EXPECT_EQ(order->syncVersion, version);
    EXPECT_EQ(order->history.size(), history);

    // A closed order is refused without a sheet.
    pay(order, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    settle();
    const auto before = refusalSnapshot();
    // The refusal comes before any sheet opens, so the call ends without an answer from the user
    // and can simply be awaited.
    mesavo::test::waitOrThrow(page->changeTable(order));
    EXPECT_EQ(snackbar(), QStringLiteral("Não é possível trocar a mesa de um pedido fechado."));
    EXPECT_EQ(dialog(QStringLiteral("table-label-sheet")), nullptr);
    EXPECT_EQ(refusalSnapshot(), before);
    // The listener holds a reference to a local counter, so it is taken off before that counter
    // goes away.
    state.orderChangesStream().cancel(listener);
}

TEST_F(OrdersPageTest, TypeAndTableChangesOfOrdersNotOpenAreRefusedUntouched)
{
    auto closed = makeOrder(QStringLiteral("1"));
    pay(closed, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(closed->id));
    auto out = makeOrder(QStringLiteral("Ana"), GenericOrderType::delivery);
    // Not closed, but no longer open either: it must get the same refusals as the closed order.
    out->markOutForDelivery();
    buildPage();
    const QString typeRefusal = QStringLiteral("Não é possível alterar o tipo de um pedido fechado.");
    const QString tableRefusal = QStringLiteral("Não é possível trocar a mesa de um pedido fechado.");
    struct Case {
        GenericOrderPtr order;
        OrderListItemMenuAction action;
        QString message;
    };
    const Case cases[] = {
        {closed, OrderListItemMenuAction::changeType, typeRefusal},
        {closed, OrderListItemMenuAction::changeTable, tableRefusal},
        {out, OrderListItemMenuAction::changeType, typeRefusal},
        {out, OrderListItemMenuAction::changeTable, tableRefusal},
    };
    for (const auto& c : cases) {
        const auto before = refusalSnapshot();
        // A neutral message first, so that one left over from an earlier case cannot pass for this
        // one's.
        showSnackbar(&host, SnackbarRequest(QStringLiteral("-")));
        mesavo::test::waitOrThrow(page->handleOrderMenuAction(c.order, c.action));
        settle();
        EXPECT_EQ(snackbar(), c.message) << c.order->label.toStdString();
        EXPECT_EQ(dialog(QStringLiteral("order-type-picker")), nullptr);
        EXPECT_EQ(dialog(QStringLiteral("table-label-sheet")), nullptr);
        EXPECT_EQ(refusalSnapshot(), before) << c.order->label.toStdString();
        // A refusal must not ask for a sync, neither at once nor for any case before it.
        EXPECT_EQ(page->forcedSyncCount(), 0);
    }
}

TEST_F(OrdersPageTest, RefreshAfterADeletionClosesTheDetail)
{
    auto order = makeOrder(QStringLiteral("3"));
    buildPage();
    // Raises the card's own signal, as a click on it would, and so opens the detail.
    card(order)->tapped();
    settle();
    EXPECT_EQ(page->selectedOrderId(), order->id);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("desktop-orders-detail-panel")), nullptr);
    // Deleted elsewhere (a waiter); F5 reloads.
    state.deleteGenericOrder(order->id);
    // The refresh command makes the page load again; it then finds that the selected order is gone
    // and drops the selection with its panel.
    workspace.dispatch(DesktopWorkspaceCommand(DesktopWorkspaceCommandType::refresh));
    settle();
    EXPECT_EQ(page->selectedOrderId(), std::nullopt);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("desktop-orders-detail-panel")), nullptr);
}

TEST_F(OrdersPageTest, QuickSearchPicksTheFilterAndEscClosesTheDetail)
{
    auto out = makeOrder(QStringLiteral("Ana"), GenericOrderType::delivery);
    out->markOutForDelivery();
    buildPage();
    // The command carries the order's id. This order is not under the open filter, so the page has
    // to change the filter before it can show it.
    workspace.dispatch(DesktopWorkspaceCommand(DesktopWorkspaceCommandType::searchOrders, std::nullopt, out->id));
    settle();
    EXPECT_EQ(page->filter(), OrdersStatusFilter::closed);
    EXPECT_EQ(page->selectedOrderId(), out->id);
    // Closing the detail clears the selection.
    workspace.dispatch(DesktopWorkspaceCommand(DesktopWorkspaceCommandType::closeDetail));
    settle();
    EXPECT_EQ(page->selectedOrderId(), std::nullopt);
}

TEST_F(OrdersPageTest, PrintWithoutItemsIsRefused)
{
    // The empty product id leaves the order without lines, which is the case under test.
    auto empty = makeOrder(QStringLiteral("2"), GenericOrderType::mesa, QString());
    buildPage();
    page->openOrderTicket(empty);
    workspace.dispatch(DesktopWorkspaceCommand(DesktopWorkspaceCommandType::printSelectedOrder));
    settle();
    EXPECT_EQ(snackbar(), QStringLiteral("Não há itens para imprimir."));
    // The check for items comes before the print starts, so no progress dialog appears.
    EXPECT_EQ(dialog(QStringLiteral("desktop-orders-print-progress")), nullptr);
}

TEST_F(OrdersPageTest, EqualDensityWritesNothing)
{
    buildPage();
    EXPECT_EQ(page->catalogDensity(), DesktopCatalogDensity::large);
    page->setDesktopCatalogDensity(DesktopCatalogDensity::large);
    // Large is the value used when nothing is stored, and choosing it again must not create the
    // key.
    EXPECT_FALSE(store.contains(OrdersPage::kDensityKey));
    page->setDesktopCatalogDensity(DesktopCatalogDensity::compact);
    EXPECT_EQ(store.getString(OrdersPage::kDensityKey), QStringLiteral("compact"));
}

TEST_F(OrdersPageTest, TickRunsOnlyWhileAnOrderIsOpen)
{
    buildPage();
    // With no open order there is no elapsed time to keep up to date, so the timer rests.
    EXPECT_FALSE(page->isTicking());
    makeOrder(QStringLiteral("1"));
    // The page is not told to rebuild: the new order alone must start the timer.
    settle();
    EXPECT_TRUE(page->isTicking());
}

// A usage counter that, once armed, breaks its promise to keep its failures inside.
class OrdersPageThrowingTelemetry : public mesavo::UsageTelemetryPort {
public:
    // Throws only once armed, so that the state can be initialized and the session opened without
    // trouble.
    void logAppUsageOperationalMetric(const QString&) override
    {
        if (armed)
            throw std::runtime_error("disco cheio");
    }
    QCoro::Task<> recordClosedOrder() override { co_return; }
    bool armed = false;
};

TEST_F(OrdersPageTest, FailureOfCreationOutsideTheStateIsShown)
{
    // A refused save of the orders is logged and kept inside by the state; the order still stands.
    collectionWriteGuard(store).refuse(QStringLiteral("disco cheio"));
    state.createGenericOrderFromGarcom({});
    // Lifted again at once, so that the rest of the test can write to this store.
    collectionWriteGuard(store).lift();
    EXPECT_EQ(state.genericOrders().size(), 1);

    // What the state does not handle reaches the page's slot: a state on a usage counter that throws.
    PreferenceStore otherStore(dataDir.filePath(QStringLiteral("other.sqlite")));
    auto telemetry = std::make_shared<OrdersPageThrowingTelemetry>();
    ::mesavo::AppStatePorts ports;
    // The test keeps its own pointer to the counter, to arm it after the state has taken it.
    ports.telemetry = telemetry;
    AppState other(otherStore, ports);
    QCoro::waitFor(other.initialize());
    mesavo::test::waitOrThrow(other.openCashSession(QStringLiteral("Ana"), 100));
    // As in the fixture, the order must come later than the opening of its session.
    clock.clock().advance(std::chrono::seconds(1));
    DesktopScope otherScope{other, otherStore, *l10n, fakes.services(), window, [](const QString&) {}};
    DesktopPageContext context{otherScope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
    // This page refers to the local state and scope, so it has to go before them. The guard is
    // declared after them and therefore runs first, also when an assertion leaves the test early;
    // the fixture then finds a null page.
    const auto cleanup = qScopeGuard([this] {
        delete page;
        settle();
    });
    page = new OrdersPage(otherScope, workspace, ordersPageNeighbours(context), &host);
    page->resize(host.size());
    page->show();
    settle();
    // Armed once the page stands, so the first call to throw comes from creating the order.
    telemetry->armed = true;
    // The real button and dialog are used, because the failure has to come up through the page's
    // own slot to be shown.
    press(page, QStringLiteral("desktop-orders-new"));
    auto* d = dialog(QStringLiteral("desktop-new-order-dialog"));
    ASSERT_NE(d, nullptr);
    press(d, QStringLiteral("desktop-new-order-type-balcao"));
    press(d, QStringLiteral("desktop-new-order-submit"));
    settle();
    EXPECT_EQ(snackbar(), QStringLiteral("disco cheio"));
    // The state had appended the order before its counter failed.
    EXPECT_EQ(other.genericOrders().size(), 1);
}

// Breakpoints, by sizing the widgets.
TEST_F(OrdersPageTest, BreakpointsOfHeaderToolbarPanelsAndKanban)
{
    auto order = makeOrder(QStringLiteral("1"));
    buildPage();
    struct Width {
        int width;
        bool compact;
        bool wideToolbar;
    };
    // The toolbar loses the side margins (20 px each from 760, 28 from 1180).
    const Width widths[] = {{759, true, false}, {760, false, false}, {1139, false, false}, {1156, false, true}};
    // 1139 leaves the toolbar 1099 px and 1156 leaves it 1116; of the two only the second is wide.
    // The header turns compact below 760, where the server chip goes and the new button loses its
    // text.
    for (const auto& w : widths) {
        page->resize(w.width, 800);
        settle();
        EXPECT_EQ(page->board()->isHeaderCompact(), w.compact) << w.width;
        EXPECT_EQ(page->board()->isToolbarWide(), w.wideToolbar) << w.width;
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("desktop-orders-server-chip"))->isVisible(), !w.compact) << w.width;
        EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("desktop-orders-new"))->text().isEmpty(), w.compact) << w.width;
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("desktop-orders-shown-count"))->isVisible(), !w.wideToolbar) << w.width;
    }
    page->resize(1600, 800);
    settle();
    // With room to spare at 1600 px, the summary is 420 px wide.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("desktop-orders-summary"))->width(), 420);

    EXPECT_EQ(DesktopOrdersWorkArea::detailPanelWidth(1050), 440);
    EXPECT_EQ(DesktopOrdersWorkArea::detailPanelWidth(2000), 680);
    // Below 900 px the board stays at 882 px; from 900 on it takes the whole width.
    EXPECT_EQ(DesktopOrdersWorkArea::kanbanBoardWidth(899), 882);
    EXPECT_EQ(DesktopOrdersWorkArea::kanbanBoardWidth(900), 900);

    auto* area = page->board()->workArea();
    card(order)->tapped();
    settle();
    struct Area {
        int width;
        const char* present;
        const char* absent;
    };
    // One pixel apart: at 1049 the detail replaces the board as a page, at 1050 it is a panel with
    // a scrim behind it.
    const Area areas[] = {{1049, "desktop-orders-detail-page", "desktop-orders-detail-scrim"},
                          {1050, "desktop-orders-detail-scrim", "desktop-orders-detail-page"}};
    // The area is the page less its side margins (20 px each between 760 and 1180).
    auto sizeArea = [&](int width) {
        // Holds for areas from 720 to 1139 px, where the page's margins are 20 px a side; 1050
        // needs a page of 1090.
        page->resize(width + 40, 800);
        settle();
        // A failed assertion leaves just this lambda, so the checks after the call still run.
        ASSERT_EQ(area->width(), width);
    };
    for (const auto& a : areas) {
        sizeArea(a.width);
        EXPECT_NE(area->findChild<QWidget*>(QLatin1String(a.present)), nullptr) << a.width;
        EXPECT_EQ(area->findChild<QWidget*>(QLatin1String(a.absent)), nullptr) << a.width;
    }
    // The area is still 1050 px here, so the panel has the width computed for it above.
    EXPECT_EQ(area->findChild<QWidget*>(QStringLiteral("desktop-orders-detail-panel"))->width(), 440);
    // A tap on the scrim closes the detail.
    QTest::mouseClick(area->findChild<QWidget*>(QStringLiteral("desktop-orders-detail-scrim")), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(page->selectedOrderId(), std::nullopt);

    sizeArea(899);
    // Kept and read again after the next resize, so the page must lay out this same widget anew
    // and not replace it.
    auto* board = area->findChild<QWidget*>(QStringLiteral("desktop-orders-kanban"));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->width(), 882);
    // Three columns of 286 are 858, which leaves 24 of the 882 px for the space between them; at
    // 900 px the columns grow to 292 and the same 24 are left.
    EXPECT_EQ(area->findChild<QWidget*>(QStringLiteral("desktop-orders-kanban-column-mesa"))->width(), 286);
    sizeArea(900);
    EXPECT_EQ(board->width(), 900);
    EXPECT_EQ(area->findChild<QWidget*>(QStringLiteral("desktop-orders-kanban-column-mesa"))->width(), 292);
}

TEST_F(OrdersPageTest, DesktopCardLooksByWidthAndStatus)
{
    // A delivery order, the only kind that goes out for delivery.
    auto order = makeOrder(QStringLiteral("Ana"), GenericOrderType::delivery);
    buildPage();
    // The same pointer is used after the rebuild below, which relies on the page keeping the card
    // of an order it still shows.
    auto* c = card(order);
    ASSERT_NE(c, nullptr);
    struct Case {
        int width;
        bool dense;
        bool oneRow;
    };
    // Each limit is tried from both sides: dense from 720 up, the figures in one row from 310 up.
    // The card is resized by itself, without its column.
    for (const auto& w : {Case{720, true, true}, Case{719, false, true}, Case{310, false, true}, Case{309, false, false}}) {
        c->resize(w.width, c->height());
        EXPECT_EQ(c->isDense(), w.dense) << w.width;
        EXPECT_EQ(c->figuresInOneRow(), w.oneRow) << w.width;
    }
    EXPECT_EQ(c->statusWord(), QStringLiteral("Em atendimento"));
    EXPECT_EQ(c->accent(), DesktopOrderCard::kOpenAccent);
    order->markOutForDelivery();
    // The order was changed directly, so the card shows it only after a rebuild.
    page->rebuild();
    EXPECT_EQ(c->statusWord(), QStringLiteral("Encerrado"));
    EXPECT_EQ(c->accent(), QColor(0x81, 0x79, 0x74));
    EXPECT_EQ(c->menuEntries().at(1).label, QStringLiteral("Reabrir pedido"));
    EXPECT_EQ(c->data().elapsedText, QStringLiteral("Fechado"));
    // The order has left the open board, yet its pill still says open: the status word and the
    // pill answer two different questions.
    EXPECT_TRUE(labelText(c, QStringLiteral("desktop-order-status-pill")).endsWith(QStringLiteral("Aberto")));

    // A closed order, under the closed filter, reads the same way with the red pill.
    auto closed = makeOrder(QStringLiteral("2"));
    pay(closed, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(closed->id));
    press(page, QStringLiteral("desktop-orders-closed-filter"));
    // Asked for after the filter is pressed, since the page places cards for the orders its filter
    // shows.
    auto* cc = card(closed);
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->statusWord(), QStringLiteral("Encerrado"));
    EXPECT_EQ(cc->accent(), DesktopOrderCard::kOtherAccent);
    EXPECT_EQ(cc->menuEntries().at(1).label, QStringLiteral("Reabrir pedido"));
    EXPECT_TRUE(labelText(cc, QStringLiteral("desktop-order-status-pill")).endsWith(QStringLiteral("Fechado")));
}

TEST_F(OrdersPageTest, ListCardCarriesTheWaitersBadgeTheCourierAndTheOnlineStrip)
{
    auto table = makeOrder(QStringLiteral("3"));
    auto delivery = makeOrder(QStringLiteral("Ana"), GenericOrderType::delivery);
    delivery->courierNameSnapshot = QStringLiteral("Caio");
    auto online = makeOrder(QStringLiteral("Bia"), GenericOrderType::balcao);
    online->sourceReference = QStringLiteral("online:77");
    online->onlineStatus = QStringLiteral("preparing");
    auto unknown = makeOrder(QStringLiteral("Caco"), GenericOrderType::balcao);
    unknown->sourceReference = QStringLiteral("online:78");
    // A status the texts do not know, which the strip must show as it came and not drop.
    unknown->onlineStatus = QStringLiteral("lost_in_transit");
    // Done before the page is built, so that the mark is there when the cards are made.
    state.markOrderAsUpdatedByGarcom(table->id, GarcomUpdateType::itemAdded);
    buildPage();
    struct Case {
        GenericOrderPtr order;
        bool badge;
        const char* supporting;
        const char* progress;
    };
    const Case cases[] = {
        {table, true, "<none>", "<none>"},
        {delivery, false, "Motoboy: Caio", "<none>"},
        {online, false, "<none>", "Online · Em preparo"},
        {unknown, false, "<none>", "Online · lost_in_transit"},
    };
    for (const auto& c : cases) {
        // The card comes back without a parent and belongs to the caller, so the pointer deletes
        // it at the end of each round.
        std::unique_ptr<QWidget> listCard(page->orderCard(c.order));
        auto* badge = listCard->findChild<UpdateBadge*>();
        EXPECT_EQ(badge != nullptr, c.badge) << c.order->label.toStdString();
        if (badge)
            EXPECT_EQ(badge->orderId(), c.order->id);
        EXPECT_EQ(fullText(listCard.get(), QStringLiteral("order-list-card-supporting")), QString::fromUtf8(c.supporting));
        EXPECT_EQ(fullText(listCard.get(), QStringLiteral("desktop-order-online-progress-text")), QString::fromUtf8(c.progress));
        EXPECT_EQ(labelText(listCard.get(), QStringLiteral("order-list-card-total")), prefix() + QStringLiteral("25,00"));
    }

    // On the board an imported online order's card stands over its strip; the others stand alone.
    auto* placed = page->placedCardOf(online->id);
    ASSERT_NE(placed, nullptr);
    // The placed widget is a holder for card and strip where there is a strip, and the card itself
    // where there is none.
    EXPECT_EQ(card(online)->parentWidget(), placed);
    EXPECT_EQ(fullText(placed, QStringLiteral("desktop-order-online-progress-text")), QStringLiteral("Online · Em preparo"));
    EXPECT_EQ(page->placedCardOf(table->id), card(table));
    // The strip follows the order, the card is kept.
    auto* before = card(online);
    online->onlineStatus = QStringLiteral("ready");
    // The status was set on the order directly, so the page is asked to rebuild; the holder found
    // above is still the one in use afterwards.
    page->rebuild();
    settle();
    EXPECT_EQ(card(online), before);
    EXPECT_EQ(fullText(placed, QStringLiteral("desktop-order-online-progress-text")), QStringLiteral("Online · Pronto"));
}

TEST_F(OrdersPageTest, LabelsOfWaitersStayPlainText)
{
    // Left to guess the format, a QLabel would render this as rich text and hide the tags.
    const QString hostile = QStringLiteral("<b>Ana</b><img src=x>");
    auto order = makeOrder(hostile, GenericOrderType::balcao);
    order->sourceReference = QStringLiteral("online:1");
    // No known status, so the text itself reaches the strip and the strip needs the same check.
    order->onlineStatus = QStringLiteral("<i>x</i>");
    buildPage();
    auto* title = card(order)->findChild<QLabel*>(QStringLiteral("desktop-order-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    std::unique_ptr<QWidget> listCard(page->orderCard(order));
    // The first root is the card's parent, which takes in the strip beneath it; the second is the
    // card used in lists.
    for (auto* root : {static_cast<QWidget*>(card(order)->parentWidget()), listCard.get()}) {
        for (const char* name : {"order-list-card-title", "desktop-order-online-progress-text"}) {
            // Not every root has both labels, so a missing one is passed over here; the list
            // card's title is then checked without condition after the loop.
            if (auto* label = root->findChild<QLabel*>(QLatin1String(name)))
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        }
    }
    EXPECT_EQ(listCard->findChild<QLabel*>(QStringLiteral("order-list-card-title"))->textFormat(), Qt::PlainText);
}

TEST_F(OrdersPageTest, FinancialPillAtTheCent)
{
    OrderFinancialStatusPill pill(*l10n);
    const auto money = AppCurrency::formatOf(state);
    OrderFinancialCheck check;
    // The pill goes by the flag and not by the amount: one cent marked as settled reads as paid,
    // two cents not settled show 0,02.
    for (const auto& [remaining, settled] : {std::pair{0.01, true}, std::pair{0.02, false}}) {
        check.receivableTotal = remaining;
        check.isSettled = settled;
        pill.setCheck(check, money);
        EXPECT_EQ(pill.text(), settled ? QStringLiteral("Quitado") : QStringLiteral("Pendente ") + prefix() + QStringLiteral("0,02"));
    }
}

TEST_F(OrdersPageTest, ListCardMenuButtonsAndAccent)
{
    // The card is built from its fields alone, without a page or a stored order.
    GenericOrder order(QStringLiteral("o1"), QString(), GenericOrderType::balcao);
    order.orderNumber = 7;
    int actions = 0;
    int deletes = 0;
    OrderListItemCard::Fields fields;
    fields.orderId = order.id;
    fields.type = order.type;
    fields.orderNumber = 7;
    fields.authorLabel = QStringLiteral("Servidor");
    fields.canDelete = true;
    fields.isOpen = false;
    fields.onMenuAction = [&actions](OrderListItemMenuAction) { ++actions; };
    fields.onDelete = [&deletes] { ++deletes; };
    OrderListItemCard listCard(*l10n, fields);
    // The number is padded to three digits, 7 becoming #007.
    EXPECT_EQ(listCard.authorText(), QStringLiteral("Servidor · #007"));
    EXPECT_EQ(listCard.accent(), OrderListItemCard::kOtherAccent);
    EXPECT_NE(listCard.findChild<QToolButton*>(QStringLiteral("order-list-card-toggle")), nullptr);
    const auto entries = listCard.menuEntries();
    EXPECT_EQ(entries.size(), 5); // no table entry for a counter order
    // Deletion has its own callback, so the one for the other menu actions must stay silent.
    listCard.choose(entries.last());
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(actions, 0);
    // The same fields with other texts: the labels must come from the localizations passed in and
    // not from the application's language.
    const auto en = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    OrderListItemCard englishCard(*en, fields);
    QStringList englishTexts;
    for (auto* label : englishCard.findChildren<QLabel*>())
        englishTexts << label->text();
    EXPECT_TRUE(englishTexts.contains(QStringLiteral("Service time"))) << englishTexts.join(u'|').toStdString();
    EXPECT_FALSE(englishTexts.contains(QStringLiteral("Tempo de atendimento")));

    auto* trailing = new QWidget();
    fields.trailingAction = trailing;
    // Without the menu the card loses the quick toggle too, so the trailing action takes over.
    fields.showMenu = false;
    fields.highlight = true;
    fields.isSettled = true;
    OrderListItemCard pending(*l10n, fields);
    EXPECT_EQ(pending.findChild<QToolButton*>(QStringLiteral("order-list-card-toggle")), nullptr);
    EXPECT_EQ(pending.findChild<QToolButton*>(QStringLiteral("order-list-card-menu")), nullptr);
    // Settled decides the colour here; the same order without it had the other accent above.
    EXPECT_EQ(pending.accent(), OrderListItemCard::kSettledAccent);
    // Taking the highlight away must stop the pulse at once.
    pending.setHighlight(false);
    EXPECT_FALSE(pending.isPulsing());
}

namespace alertsboard {
// Answers with one fixed ticket and a signed-in identity, so that the alerts have a support reply
// to show without any network.
class PendingReplies : public OrdersSupportRepliesPort {
public:
    QList<SupportTicket> pendingReplies() const override { return {ticket}; }
    std::optional<SupportReplyIdentity> identity() const override
    {
        return SupportReplyIdentity{QStringLiteral("uid-1"), QStringLiteral("ana@example.com")};
    }
    SupportTicket ticket;
};
} // namespace alertsboard

TEST_F(OrdersPageTest, TheAlertsActionOpensTheSheetWhoseRowsRunTheBoardsActions)
{
    // Stock is counted only with this on; the small catalog's soda is then the one product
    // reported as out of stock.
    state.setEnableStockControl(true);
    DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
    // Starts from the usual neighbours and replaces just those the test wants to watch.
    auto neighbours = ordersPageNeighbours(context);
    auto replies = std::make_shared<alertsboard::PendingReplies>();
    replies->ticket.id = QStringLiteral("t-1");
    replies->ticket.subject = QStringLiteral("Impressora");
    neighbours.supportReplies = replies;
    // Empty until the page opens the alerts, so the test can tell that the button reached the
    // callback.
    std::optional<OperationalAlertsSummary> shown;
    OperationalAlertActions actions;
    // Keeps the summary and the actions in place of showing a sheet; the test then calls the
    // actions as the sheet's rows would.
    neighbours.openOperationalAlerts = [&](QWidget*, OperationalAlertsSummary summary, OperationalAlertActions given) {
        shown = std::move(summary);
        actions = std::move(given);
    };
    QStringList pushed;
    // Notes which ticket and which user were asked for, and returns a plain label as the page to
    // push.
    neighbours.supportConversation = [&](const SupportTicket& ticket, const SupportReplyIdentity& who, QWidget*) -> QWidget* {
        pushed.append(ticket.id + QLatin1Char('/') + who.userId);
        return new QLabel(QStringLiteral("conversa"));
    };
    // Records only the network settings, so another page pushed by mistake would leave the list as
    // it was.
    neighbours.pushedPage = [&](OrdersPushedPage which, QWidget*) -> QWidget* {
        if (which == OrdersPushedPage::settingsLocalNetwork)
            pushed.append(QStringLiteral("local_network"));
        return new QLabel(QStringLiteral("página"));
    };
    buildPage(std::move(neighbours));

    press(page, QStringLiteral("desktop-orders-alerts"));
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->stockAlerts.size(), 1);
    EXPECT_EQ(shown->stockAlerts[0].id, QStringLiteral("soda"));
    ASSERT_EQ(shown->supportTickets.size(), 1);
    EXPECT_EQ(shown->supportTickets[0].id, QStringLiteral("t-1"));

    // "+1" on the out-of-stock soda: one unit more, and the board counts it no more.
    actions.onLowStockProduct(shown->stockAlerts[0]);
    // The change is awaited through the state, where the stock of the soda goes from none to one.
    ASSERT_TRUE(waitUntil([&] {
        for (const Product& p : state.products())
            if (p.id == QStringLiteral("soda"))
                return p.stock == 1;
        return false;
    }));
    // One alert is left, the support ticket.
    ASSERT_TRUE(waitUntil([&] { return page->alertCount() == 1; }));

    actions.onSupportReply(shown->supportTickets[0]);
    settle();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("t-1/uid-1")});
    // Takes the pushed page off again, so that the next action starts from the board.
    PageNavigator::find(page)->pop();
    settle();

    actions.onWaitersAwaitingApproval();
    settle();
    // The list still holds the support entry, so the newest one is compared.
    EXPECT_EQ(pushed.last(), QStringLiteral("local_network"));
    PageNavigator::find(page)->pop();
    settle();
}

TEST_F(OrdersPageTest, HeaderBadgeAndServerChip)
{
    // The badge has room for one digit: 9 is written out, and 10 becomes 9+.
    EXPECT_EQ(DesktopOrdersLayout::badgeText(9), QStringLiteral("9"));
    EXPECT_EQ(DesktopOrdersLayout::badgeText(10), QStringLiteral("9+"));
    buildPage();
    state.setEnableStockControl(false);
    // The setting was changed after the page was built, so the count is taken again.
    page->rebuild();
    EXPECT_EQ(page->alertCount(), 0);
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("desktop-orders-alerts-badge"))->isVisible());
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-server-text")), QStringLiteral("Servidor parado"));
    press(page, QStringLiteral("desktop-orders-online-filter"));
    // Online orders are not made by hand, so the button to create one is hidden under this filter.
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("desktop-orders-new"))->isVisible());
    EXPECT_EQ(labelText(page, QStringLiteral("desktop-orders-empty-title")), QStringLiteral("Sem resultados no filtro"));
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Checks how the orders board turns stored orders, their items and the cash session into lists,
 * counts, card texts and menus, and how forced syncs are spaced out. Most board tests fill an
 * OrdersBoardSource, call build with a filter and a fixed time, and compare ids and counters. The
 * orders are shared pointers, so a test can change a record after putting it in the source and
 * build again. The static helpers for labels, durations, permissions, cards and sorting are called
 * directly. The throttle test at the end runs on a manual clock plus the real event loop.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "orders/board/forced_sync_throttle.h"
#include "orders/board/orders_board_model.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace mesavo::test {
namespace {

using namespace std::chrono_literals;

// Every age in the board tests is taken back from this moment, which keeps results independent of
// the real time.
const LocalDateTime kBoardNow = LocalDateTime::fromParts(2026, 3, 10, 20, 0);

// The order is created 30 minutes before kBoardNow, has no label and sits in session "s1". Tests
// that rely on age or session override just those fields. A closed order made here has no closedAt
// until the test sets one.
GenericOrderPtr boardOrder(const QString& id, GenericOrderType type = GenericOrderType::mesa,
                           GenericOrderStatus status = GenericOrderStatus::open, const QString& session = QStringLiteral("s1"))
{
    auto order = std::make_shared<GenericOrder>(id, QString(), type, status, std::nullopt, kBoardNow - 30min);
    order->cashSessionId = session;
    return order;
}

// Quantity is 1, so the price is also the item's total. One such item is enough to make a closed
// order count as having content.
GenericOrderItem boardItem(double price)
{
    GenericOrderItem item;
    item.productId = QStringLiteral("p1");
    item.unitPrice = price;
    item.quantity = 1;
    return item;
}

// The locale is fixed because the expected labels and menu entries are the Portuguese texts.
std::unique_ptr<AppLocalizations> boardL10n() { return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR"))); }

QStringList boardIds(const QList<GenericOrderPtr>& orders)
{
    QStringList ids;
    for (const auto& o : orders)
        ids << o->id;
    return ids;
}

TEST(OrdersBoardModelTest, DisplayLabelByTypeAndLabel)
{
    const auto l10n = boardL10n();
    struct Case {
        GenericOrderType type;
        const char* label;
        const char* expected;
    };
    // A leading "mesa" or "table", in either case, is replaced by the type's own word, and a
    // number loses its leading zeros: "07" gives "Mesa 7". The word must be followed by something
    // to be removed, so "Mesa" alone becomes "Mesa Mesa". A blank label leaves the type name by
    // itself.
    const Case cases[] = {
        {GenericOrderType::mesa, "Mesa 12", "Mesa 12"},
        {GenericOrderType::mesa, "mesa  a2", "Mesa a2"},
        {GenericOrderType::mesa, "12", "Mesa 12"},
        {GenericOrderType::mesa, "07", "Mesa 7"},
        {GenericOrderType::mesa, "", "Mesa"},
        {GenericOrderType::mesa, "Mesa", "Mesa Mesa"},
        {GenericOrderType::mesa, "TABLE 3", "Mesa 3"},
        {GenericOrderType::mesa, "Varanda", "Mesa Varanda"},
        {GenericOrderType::balcao, "João", "Balcão João"},
        {GenericOrderType::balcao, "  ", "Balcão"},
        {GenericOrderType::delivery, "Maria", "Delivery Maria"},
        {GenericOrderType::delivery, "", "Delivery"},
    };
    for (const auto& c : cases) {
        GenericOrder order(QStringLiteral("o"), QString::fromUtf8(c.label), c.type);
        EXPECT_EQ(OrdersBoardModel::display(*l10n, order), QString::fromUtf8(c.expected)) << c.label;
    }
}

TEST(OrdersBoardModelTest, WithNoSessionOpenTheClosedOrdersOfTheLastSessionAreCounted)
{
    // s1 was closed last; s0 before it. Only s1's closed orders with content count.
    auto paid = boardOrder(QStringLiteral("paid"), GenericOrderType::mesa, GenericOrderStatus::closed);
    auto other = boardOrder(QStringLiteral("other"), GenericOrderType::balcao, GenericOrderStatus::closed);
    auto emptyClosed = boardOrder(QStringLiteral("empty"), GenericOrderType::mesa, GenericOrderStatus::closed);
    auto older = boardOrder(QStringLiteral("older"), GenericOrderType::mesa, GenericOrderStatus::closed, QStringLiteral("s0"));
    OrdersBoardSource source;
    source.orders = {paid, other, emptyClosed, older};
    source.items.insert(QStringLiteral("paid"), {boardItem(20)});
    source.items.insert(QStringLiteral("other"), {boardItem(5)});
    source.items.insert(QStringLiteral("older"), {boardItem(5)});
    // The count needs two things: no open session and a known last closed one. For s1 it is 2,
    // from "paid" and "other"; "empty" has neither items nor payments and "older" belongs to s0.
    const struct {
        const char* name;
        std::optional<QString> open;
        std::optional<QString> lastClosed;
        int counted;
    } cases[] = {
        {"no session open, s1 closed last", std::nullopt, QStringLiteral("s1"), 2},
        {"no session ever closed", std::nullopt, std::nullopt, 0},
        {"a session open: the board lists its own", QStringLiteral("s2"), QStringLiteral("s1"), 0},
        {"the last session had no orders", std::nullopt, QStringLiteral("s9"), 0},
    };
    for (const auto& c : cases) {
        OrdersBoardModel model;
        source.cashSessionId = c.open;
        source.lastClosedSessionId = c.lastClosed;
        // Both filters must give the same figure, since the count describes the finished session
        // and not the list on screen.
        for (const auto filter : {OrdersStatusFilter::open, OrdersStatusFilter::closed}) {
            const auto in = model.build(source, filter, kBoardNow);
            EXPECT_EQ(in.closedInLastSession, c.counted) << c.name;
            // The session id is passed on just when there is something to count, so "s9", which
            // has no orders, comes back as no id.
            EXPECT_EQ(in.lastClosedSessionId.has_value(), c.counted > 0) << c.name;
            EXPECT_EQ(in.closedCount, 0) << c.name;
            EXPECT_TRUE(in.orders.isEmpty()) << c.name;
        }
    }
}

TEST(OrdersBoardModelTest, ElapsedTextsOfBothCards)
{
    struct Case {
        std::chrono::microseconds elapsed;
        const char* desktop;
        const char* list;
    };
    // The desktop text drops its smaller unit as time grows: 26h 40min shows as "1d 2h", without
    // the minutes. The list text keeps seconds and lets hours run past 24. A negative duration, as
    // when an order's time is ahead of the clock, shows as zero.
    const Case cases[] = {
        {59min + 59s, "59min", "59:59"},
        {1h + 5s, "1h 0min", "01:00:05"},
        {1h + 5min, "1h 5min", "01:05:00"},
        {26h + 40min, "1d 2h", "26:40:00"},
        {-5min, "0min", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrdersBoardModel::formatDesktopDuration(c.elapsed), QString::fromLatin1(c.desktop));
        EXPECT_EQ(OrdersBoardModel::formatListDuration(c.elapsed), QString::fromLatin1(c.list));
    }
}

TEST(OrdersBoardModelTest, RetentionWindowListsCountsAndNotice)
{
    auto recent = boardOrder(QStringLiteral("recent"), GenericOrderType::mesa, GenericOrderStatus::closed);
    // One minute inside the three-hour window set below; the next order is two minutes older and
    // falls outside. That second order was created just 30 minutes ago, so its being hidden shows
    // that closedAt goes before createdAt.
    recent->closedAt = kBoardNow - (2h + 59min);
    auto old = boardOrder(QStringLiteral("old"), GenericOrderType::mesa, GenericOrderStatus::closed);
    old->closedAt = kBoardNow - (3h + 1min);
    auto byCreation = boardOrder(QStringLiteral("no-closed-at"), GenericOrderType::mesa, GenericOrderStatus::closed);
    byCreation->createdAt = kBoardNow - 1h;
    auto empty = boardOrder(QStringLiteral("empty"), GenericOrderType::mesa, GenericOrderStatus::closed);
    empty->closedAt = kBoardNow - 1h;
    auto paid = boardOrder(QStringLiteral("paid"), GenericOrderType::mesa, GenericOrderStatus::closed);
    paid->closedAt = kBoardNow - 1h;
    // No items are stored for this order. The payment, however small, gives it content, which is
    // what sets it apart from "empty".
    paid->payments.append(OrderPayment(QStringLiteral("Pix"), 0.02));
    auto out = boardOrder(QStringLiteral("out"), GenericOrderType::delivery, GenericOrderStatus::outForDelivery);
    auto other = boardOrder(QStringLiteral("other-session"), GenericOrderType::mesa, GenericOrderStatus::open, QStringLiteral("s0"));

    OrdersBoardSource source;
    source.orders = {recent, old, byCreation, empty, paid, out, other};
    for (const auto& id : {"recent", "old", "no-closed-at"})
        source.items.insert(QString::fromLatin1(id), {boardItem(10)});
    source.cashSessionId = QStringLiteral("s1");
    source.retentionHours = 3;

    OrdersBoardModel model;
    const auto closed = model.build(source, OrdersStatusFilter::closed, kBoardNow);
    EXPECT_EQ(boardIds(closed.orders), (QStringList{"recent", "no-closed-at", "paid"}));
    EXPECT_EQ(closed.closedCount, 4); // the old one too; the empty one is no order at all
    EXPECT_TRUE(closed.showRetentionNotice);
    // Out for delivery counts as open on the board. The order of session s0 is open too but
    // belongs to another session, so it is left out.
    EXPECT_EQ(closed.openCount, 1);

    const auto open = model.build(source, OrdersStatusFilter::open, kBoardNow);
    EXPECT_EQ(boardIds(open.orders), (QStringList{"out"}));
    EXPECT_FALSE(open.showRetentionNotice);

    // The source holds the same record, so this edit reaches the next build. With no closed order
    // outside the window any more, nothing is hidden and the notice goes away.
    old->closedAt = kBoardNow - (2h);
    EXPECT_FALSE(model.build(source, OrdersStatusFilter::closed, kBoardNow).showRetentionNotice);

    // Without an open session the board is empty even though the source still has seven orders,
    // some of them with items.
    source.cashSessionId.reset();
    const auto none = model.build(source, OrdersStatusFilter::open, kBoardNow);
    EXPECT_TRUE(none.orders.isEmpty());
    EXPECT_FALSE(none.hasAnyOrders);
}

TEST(OrdersBoardModelTest, PendingOnlineOrdersFirstExceptUnderClosedAndAlwaysCounted)
{
    auto local = boardOrder(QStringLiteral("local"));
    auto imported = boardOrder(QStringLiteral("imported"), GenericOrderType::delivery);
    // The source reference is what makes an ordinary order count as online; its type does not,
    // being plain delivery.
    imported->sourceReference = QStringLiteral("online:77");
    auto closedOnline = boardOrder(QStringLiteral("closed-online"), GenericOrderType::delivery, GenericOrderStatus::closed);
    closedOnline->sourceReference = QStringLiteral("online:78");
    closedOnline->closedAt = kBoardNow - 10min;
    auto pending = std::make_shared<GenericOrder>(QStringLiteral("pending-online:99"), QStringLiteral("Ana"),
                                                  GenericOrderType::delivery);

    OrdersBoardSource source;
    source.orders = {local, imported, closedOnline};
    source.items.insert(QStringLiteral("closed-online"), {boardItem(5)});
    source.cashSessionId = QStringLiteral("s1");
    // Pending orders come in beside the stored ones, as pairs of JSON and a display order, and are
    // not part of source.orders.
    source.pending = {{Json::object(), pending}};

    OrdersBoardModel model;
    const auto open = model.build(source, OrdersStatusFilter::open, kBoardNow);
    EXPECT_EQ(boardIds(open.orders), (QStringList{"pending-online:99", "local", "imported"}));
    // Three are the pending one, "local" and "imported". Online counts two of those;
    // "closed-online" has an online reference but is closed, so it is in neither figure.
    EXPECT_EQ(open.openCount, 3);
    EXPECT_EQ(open.onlineCount, 2);
    EXPECT_TRUE(open.pendingIds.contains(QStringLiteral("pending-online:99")));

    const auto online = model.build(source, OrdersStatusFilter::online, kBoardNow);
    EXPECT_EQ(boardIds(online.orders), (QStringList{"pending-online:99", "imported"}));

    const auto closed = model.build(source, OrdersStatusFilter::closed, kBoardNow);
    EXPECT_EQ(boardIds(closed.orders), (QStringList{"closed-online"}));
    // The counters do not change with the filter: the pending order is absent from the closed list
    // yet still counted as open and online. shownCount is the one that follows the list.
    EXPECT_EQ(closed.openCount, 3);
    EXPECT_EQ(closed.onlineCount, 2);
    EXPECT_EQ(closed.shownCount, 1);
}

TEST(OrdersBoardModelTest, SessionCacheFollowsTheStateListAndTheRecordsInIt)
{
    auto a = boardOrder(QStringLiteral("a"));
    OrdersBoardSource source;
    source.orders = {a};
    source.cashSessionId = QStringLiteral("s1");
    OrdersBoardModel model;
    EXPECT_EQ(model.build(source, OrdersStatusFilter::open, kBoardNow).openCount, 1);

    // The same list, a record changed in place: its new status counts.
    a->status = GenericOrderStatus::closed;
    a->closedAt = kBoardNow;
    // The item is needed for the closed count: a closed order with no content would be ignored,
    // and closedCount would stay at 0.
    source.items.insert(QStringLiteral("a"), {boardItem(3)});
    auto in = model.build(source, OrdersStatusFilter::open, kBoardNow);
    EXPECT_EQ(in.openCount, 0);
    EXPECT_EQ(in.closedCount, 1);

    // A new list (the state appended) is walked again.
    source.orders.append(boardOrder(QStringLiteral("b")));
    // The one open order is now "b", as "a" was closed above. A stale cache would still report 0
    // here.
    EXPECT_EQ(model.build(source, OrdersStatusFilter::open, kBoardNow).openCount, 1);
}

TEST(OrdersBoardModelTest, DeletePermissionsAndReopenGuard)
{
    struct Case {
        GenericOrderStatus status;
        bool allowOpen;
        bool allowClosed;
        bool expected;
    };
    // Out for delivery follows the permission for closed orders, although the board counts it as
    // open. Each permission covers its own group, so holding one gives nothing for the other.
    const Case cases[] = {
        {GenericOrderStatus::open, false, true, false},
        {GenericOrderStatus::outForDelivery, false, true, true},
        {GenericOrderStatus::closed, false, true, true},
        {GenericOrderStatus::open, true, false, true},
        {GenericOrderStatus::closed, true, false, false},
    };
    for (const auto& c : cases) {
        GenericOrder order(QStringLiteral("o"), QString(), GenericOrderType::mesa, c.status);
        EXPECT_EQ(OrdersBoardModel::canDeleteOrder(order, c.allowOpen, c.allowClosed), c.expected);
    }

    auto closedSession = std::make_shared<CashSession>();
    closedSession->id = QStringLiteral("s-closed");
    closedSession->closedAt = kBoardNow;
    auto openSession = std::make_shared<CashSession>();
    openSession->id = QStringLiteral("s-open");
    const QList<CashSessionPtr> sessions{closedSession, openSession};
    auto order = boardOrder(QStringLiteral("o"), GenericOrderType::mesa, GenericOrderStatus::closed, QStringLiteral("s-closed"));
    // Refusal needs all of these at once: a closed order, a session id, a session found in the
    // list, and a closing time on it. The checks below take away one condition at a time, and an
    // unknown session is not a reason to refuse.
    EXPECT_TRUE(OrdersBoardModel::reopenRefused(*order, sessions));
    order->cashSessionId = QStringLiteral("s-open");
    EXPECT_FALSE(OrdersBoardModel::reopenRefused(*order, sessions));
    order->cashSessionId = QStringLiteral("missing");
    EXPECT_FALSE(OrdersBoardModel::reopenRefused(*order, sessions));
    order->cashSessionId.reset();
    EXPECT_FALSE(OrdersBoardModel::reopenRefused(*order, sessions));
    order->status = GenericOrderStatus::open;
    order->cashSessionId = QStringLiteral("s-closed");
    EXPECT_FALSE(OrdersBoardModel::reopenRefused(*order, sessions));
}

TEST(OrdersBoardModelTest, MenusOfBothCards)
{
    const auto l10n = boardL10n();
    // Menus are compared by label in full, so a changed order of entries fails as well as a
    // missing one.
    auto labels = [](const QList<OrderMenuEntry>& entries) {
        QStringList out;
        for (const auto& e : entries)
            out << e.label;
        return out;
    };
    // The first flag chooses between closing and reopening the order, and the second adds the
    // delete entry at the end.
    EXPECT_EQ(labels(OrdersBoardModel::desktopCardMenu(*l10n, GenericOrderType::mesa, true, true)),
              (QStringList{"Ver detalhes", "Fechar pedido", "Histórico do Pedido", "Alterar tipo", "Trocar mesa",
                           "Imprimir", "Excluir pedido"}));
    EXPECT_EQ(labels(OrdersBoardModel::desktopCardMenu(*l10n, GenericOrderType::balcao, false, false)),
              (QStringList{"Ver detalhes", "Reabrir pedido", "Histórico do Pedido", "Alterar tipo", "Imprimir"}));
    // The list card's menu has no entry to close or reopen, so its single flag is the one for
    // deleting.
    EXPECT_EQ(labels(OrdersBoardModel::listCardMenu(*l10n, GenericOrderType::delivery, true)),
              (QStringList{"Ver detalhes", "Histórico do Pedido", "Alterar tipo", "Imprimir", "Excluir pedido"}));
    // The exact comparison above already proves that the delete entry is there, so this loop
    // cannot pass by finding nothing. It checks the kind, which the labels do not show.
    for (const auto& entry : OrdersBoardModel::desktopCardMenu(*l10n, GenericOrderType::mesa, true, true)) {
        if (entry.label == QStringLiteral("Excluir pedido"))
            EXPECT_EQ(entry.kind, OrderMenuEntry::Kind::remove);
    }
    // Zero takes the plural form here; just one item uses the singular.
    EXPECT_EQ(l10n->orderItemsCount(0), QStringLiteral("0 itens"));
    EXPECT_EQ(l10n->orderItemsCount(1), QStringLiteral("1 item"));
    EXPECT_EQ(l10n->orderItemsCount(12), QStringLiteral("12 itens"));
}

TEST(OrdersBoardModelTest, CardInputs)
{
    const auto l10n = boardL10n();
    auto out = boardOrder(QStringLiteral("o"), GenericOrderType::delivery, GenericOrderStatus::outForDelivery);
    out->courierName = QStringLiteral("Caio");
    out->deliveryFee = 5;
    out->serviceFeePercent = 10;
    // The discount is far above the order's value on purpose. The service fee is 10 percent of 20,
    // so the sum would be 2 + 20 + 5 - 100 = -73, and the card must not show a negative total.
    out->discountValue = 100;
    out->createdBy = QStringLiteral("Ana");
    const auto desktop = OrdersBoardModel::desktopCard(*l10n, *out, {boardItem(20)}, kBoardNow, true, false);
    // On the card an order out for delivery reads as closed, in contrast to the board's open
    // count.
    EXPECT_EQ(desktop.elapsedText, QStringLiteral("Fechado"));
    EXPECT_FALSE(desktop.isOpen);
    EXPECT_EQ(desktop.itemCount, 1);

    const auto list = OrdersBoardModel::listCard(*l10n, *out, {boardItem(20)}, kBoardNow, false, true);
    EXPECT_EQ(list.itemsTotal, 0.0); // 20 + 2 + 5 - 100 shows as 0
    EXPECT_EQ(list.authorLabel, QStringLiteral("Ana"));
    EXPECT_FALSE(list.createdByServer);
    EXPECT_EQ(list.supportingText, QStringLiteral("Motoboy: Caio"));
    // courierName still holds "Caio", so a blank snapshot is not filled in from it, and no line
    // with an empty name is shown.
    out->courierNameSnapshot = QStringLiteral(" ");
    EXPECT_FALSE(OrdersBoardModel::listCard(*l10n, *out, {}, kBoardNow, false, false).supportingText);

    auto open = boardOrder(QStringLiteral("p"));
    const auto openCard = OrdersBoardModel::listCard(*l10n, *open, {boardItem(4)}, kBoardNow, false, false);
    EXPECT_EQ(openCard.elapsedText, QStringLiteral("30:00"));
    // With no createdBy the author falls back to the server's label.
    EXPECT_EQ(openCard.authorLabel, QStringLiteral("Servidor"));
    EXPECT_EQ(openCard.itemsTotal, 4.0);
}

TEST(OrdersBoardModelTest, KanbanGroupingTotalsAndListSorts)
{
    auto t1 = boardOrder(QStringLiteral("t1"));
    t1->createdAt = kBoardNow - 10min;
    auto t2 = boardOrder(QStringLiteral("t2"));
    t2->createdAt = kBoardNow - 40min;
    auto c1 = boardOrder(QStringLiteral("c1"), GenericOrderType::balcao);
    // The total comes from the callback, not from stored items: two orders at 2.0 give 4.0 for the
    // first column. The values are exact in binary, so comparing doubles with EXPECT_EQ works.
    const auto columns = OrdersBoardModel::kanban({t1, c1, t2}, [](const GenericOrder& o) { return o.id == "c1" ? 7.5 : 2.0; });
    // ASSERT stops the test here, because the lines below index the columns. All three types get a
    // column even when one has no orders.
    ASSERT_EQ(columns.size(), 3);
    // Oldest first inside a column: t2 is 40 minutes old and t1 is 10, although t1 was passed
    // first.
    EXPECT_EQ(boardIds(columns[0].orders), (QStringList{"t2", "t1"}));
    EXPECT_EQ(columns[0].total, 4.0);
    EXPECT_EQ(columns[1].total, 7.5);
    EXPECT_EQ(columns[2].type, GenericOrderType::delivery);
    EXPECT_TRUE(columns[2].orders.isEmpty());
    EXPECT_EQ(columns[2].total, 0.0);

    auto a = boardOrder(QStringLiteral("a"), GenericOrderType::mesa, GenericOrderStatus::closed);
    a->closedAt = kBoardNow - 2h;
    auto b = boardOrder(QStringLiteral("b"), GenericOrderType::mesa, GenericOrderStatus::closed);
    b->createdAt = kBoardNow - 1h; // no closedAt: judged by creation
    auto c = boardOrder(QStringLiteral("c"), GenericOrderType::mesa, GenericOrderStatus::closed);
    c->closedAt = kBoardNow - 5min;
    // Newest first, the reverse of the columns: c closed 5 minutes ago, b was created an hour ago,
    // a closed two hours ago. Sorting by creation alone would put b last.
    EXPECT_EQ(boardIds(OrdersBoardModel::closedListOrder({a, b, c})), (QStringList{"c", "b", "a"}));
    // c1 keeps the helper's age of 30 minutes, which places it between t2 at 40 and t1 at 10.
    EXPECT_EQ(boardIds(OrdersBoardModel::creationOrder({t1, c1, t2})), (QStringList{"t2", "c1", "t1"}));
}

TEST(ForcedSyncThrottleTest, OneSyncPerWindowAndATrailingOneForCallsInside)
{
    // The throttle reads time from this clock, so the window moves just when the test advances it.
    ScopedManualClock clock(kBoardNow);
    int syncs = 0;
    ForcedSyncThrottle throttle([&] { ++syncs; });
    throttle.request();
    EXPECT_EQ(syncs, 1);
    clock.clock().advance(100ms);
    // Two calls inside the window must merge into one trailing sync; if each were queued, the
    // final count would be 4 and not 3.
    throttle.request();
    throttle.request();
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(throttle.hasPendingSync());
    QElapsedTimer waited;
    waited.start();
    // The trailing sync needs the event loop to run, since advancing the manual clock does not
    // deliver it. The two-second limit makes a sync that does not come a failed check instead of a
    // hang.
    while (syncs < 2 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(syncs, 2);
    EXPECT_FALSE(throttle.hasPendingSync());
    // After this step the window is over again, so the next request runs at once, inside the call
    // itself, without waiting for events.
    clock.clock().advance(400ms);
    throttle.request();
    EXPECT_EQ(syncs, 3);
}

} // namespace
} // namespace mesavo::test

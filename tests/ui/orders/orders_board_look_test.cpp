/*
 * Two tests that run only on request, each switched on by an environment variable that names a
 * folder. The first uses the page fixture and its manual clock: it builds one page, then changes
 * orders, filter and view step by step, so each scene starts from what the one before it left. The
 * second does without the fixture: it opens its own AppState on a preferences file in the folder,
 * on the real clock, drives orders through the same state calls as a client would, and ends with a
 * forced sync.
 */
#include "orders_page_fixture.h"

#include "kit/desktop_theme.h"

#include <QApplication>
#include <QDir>
#include <QThread>

namespace mesavo::ui::test {
namespace {

using namespace std::chrono_literals;

// Saves the orders board's scenes as PNG files into the folder MESAVO_BOARD_LOOK names (empty, board, list,
// closed with its notice, the side panel, the full-page detail), at 1024 and 1600 px. Skipped otherwise.
class OrdersBoardLook : public OrdersPageFixture {
protected:
    // The resize has to settle before the grab, or the picture could still show the layout of the
    // previous width. The file name joins scene and width, as in board-1024.png, and the folder
    // must exist already because saving a pixmap does not create it.
    void shoot(const QString& dir, const QString& name, int width)
    {
        page->resize(width, 820);
        settle();
        page->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(name).arg(width)));
    }
};

// The scenes share one page, so their order counts: a step moved elsewhere changes what the later
// pictures show.
TEST_F(OrdersBoardLook, Scenes)
{
    const QString dir = qEnvironmentVariable("MESAVO_BOARD_LOOK");
    if (dir.isEmpty())
        GTEST_SKIP() << "only on request";
    // The cast gives null when the running instance is a plain QCoreApplication, which has no look
    // to set.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    QDir().mkpath(dir);
    buildPage();
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("empty"), width);
    auto t1 = makeOrder(QStringLiteral("12"));
    // 25 is the whole price of the burger makeOrder adds by default, so this card shows a settled
    // order among owing ones.
    pay(t1, 25);
    makeOrder(QStringLiteral("Varanda comprida com nome muito longo para caber"), GenericOrderType::mesa, QStringLiteral("soda"));
    makeOrder(QStringLiteral("João"), GenericOrderType::balcao);
    auto d = makeOrder(QStringLiteral("Maria"), GenericOrderType::delivery);
    d->deliveryFee = 5;
    auto online = makeOrder(QStringLiteral("Bia"), GenericOrderType::balcao);
    // The online reference and status make this card stand over its progress strip on the board.
    online->sourceReference = QStringLiteral("online:9");
    online->onlineStatus = QStringLiteral("preparing");
    auto c1 = makeOrder(QStringLiteral("3"));
    pay(c1, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(c1->id));
    auto c2 = makeOrder(QStringLiteral("4"));
    pay(c2, 25);
    mesavo::test::waitOrThrow(state.closeGenericOrder(c2->id));
    // Set before the clock moves on: after the 75 minutes below this order was closed 6 h 15 min
    // ago and the other one 1 h 15 min ago.
    c2->closedAt = Clock::now() - 5h;
    // On a manual clock the orders would otherwise all be about as old as the moment they were
    // made. The load after it makes the page read the new time.
    clock.clock().advance(75min);
    page->load();
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("board"), width);
    page->board()->setView(OrdersBoardView::list);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("list"), width);
    page->setFilter(OrdersStatusFilter::closed);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("closed"), width);
    // The filter goes back to open before the view is set, because under the closed filter a
    // change to the board view is ignored.
    page->setFilter(OrdersStatusFilter::open);
    page->board()->setView(OrdersBoardView::board);
    // One scene gives two layouts: at 1024 px the work area is 984 px wide, below the 1050 px the
    // side panel needs, so the detail fills the page; at 1600 px the panel appears.
    page->openOrderTicket(t1);
    for (int width : {1024, 1600})
        shoot(dir, QStringLiteral("detail"), width);
}


// Fills the data folder MESAVO_ORDERS_SEED names with what the program opens on to try the orders board: the
// setup done, the small catalog, an open cash session, open orders of each kind (one imported from the online
// menu) and closed ones, one closed long ago. On the real clock. Skipped otherwise.
TEST(OrdersBoardSeed, DataFolder)
{
    const QString dir = qEnvironmentVariable("MESAVO_ORDERS_SEED");
    if (dir.isEmpty())
        GTEST_SKIP() << "only on request";
    QDir().mkpath(dir);
    PreferenceStore store(QDir(dir).filePath(QStringLiteral("preferences.sqlite")));
    // The catalog goes into the store before the state is initialized, so that the state finds the
    // products when it reads the store.
    mesavo::test::seedEngineCatalog(store);
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina da Rosa"));
    AppState state(store);
    QCoro::waitFor(state.initialize());
    QCoro::waitFor(state.markSetupWizardCompleted());
    if (!state.currentCashSession())
        mesavo::test::waitOrThrow(state.openCashSession(QStringLiteral("Ana"), 100));
    // Orders join a session opened before them.
    QThread::msleep(20);
    // Makes an order, adds the products one after the other, each add awaited, and hands back the
    // state's order so that the caller can pay, mark or close it.
    const auto order = [&state](const QString& label, GenericOrderType type, const QStringList& products) {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = type;
        args.label = label;
        args.createdBy = QStringLiteral("Servidor");
        if (type == GenericOrderType::delivery)
            args.deliveryFee = 5;
        auto created = state.createGenericOrderFromGarcom(args);
        for (const auto& product : products) {
            OrdersStateFacade::AddItemArgs item;
            item.orderId = created->id;
            item.productId = product;
            mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        }
        // On the real clock this keeps two orders from being created within the same millisecond.
        QThread::msleep(2);
        return created;
    };
    const auto pay = [&state](const GenericOrderPtr& o, double amount) {
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = o->id;
        payment.method = QStringLiteral("Dinheiro");
        payment.amount = amount;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
    };
    pay(order(QStringLiteral("12"), GenericOrderType::mesa, {QStringLiteral("burger")}), 25);
    order(QStringLiteral("Varanda"), GenericOrderType::mesa, {QStringLiteral("burger"), QStringLiteral("bacon")});
    order(QStringLiteral("João"), GenericOrderType::balcao, {QStringLiteral("bacon")});
    order(QStringLiteral("Maria"), GenericOrderType::delivery, {QStringLiteral("burger")});
    auto online = order(QStringLiteral("Bia"), GenericOrderType::balcao, {QStringLiteral("burger")});
    // Written straight onto the order the state returned, which turns a counter order into one
    // that reads as imported.
    online->sourceReference = QStringLiteral("online:seed-1");
    online->onlineStatus = QStringLiteral("preparing");
    // Both are paid in full before closing; the second alone is then moved back five hours, past a
    // short retention window.
    for (const auto& label : {QStringLiteral("3"), QStringLiteral("4")}) {
        auto closed = order(label, GenericOrderType::mesa, {QStringLiteral("burger")});
        pay(closed, 25);
        mesavo::test::waitOrThrow(state.closeGenericOrder(closed->id));
        if (label == QStringLiteral("4")) {
            // Closed long ago: marked, so the next save writes it.
            closed->closedAt = Clock::now() - std::chrono::hours(5);
            closed->notifyListeners();
        }
    }
    state.forceOrdersSync();
    // Lets events queued by the sync run before the state and the store are destroyed.
    QCoreApplication::processEvents();
    // Five orders left open plus the two closed ones, which the state still lists.
    EXPECT_EQ(state.genericOrders().size(), 7);
}

} // namespace
} // namespace mesavo::ui::test

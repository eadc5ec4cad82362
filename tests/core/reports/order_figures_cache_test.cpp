/*
 * Compares reports computed with an OrderFiguresCache against the same reports computed without
 * one, digit for digit. The exact... helpers turn a report into a string, and a run with kept
 * figures has to give the same string as a plain run over the same lists. The tests cover a
 * synthetic stretch of days, a small store changed case by case after its cache is filled, orders
 * replaced under one id, and the operations of the app state. The engines built here refer to the
 * caller's lists and cache, so both must outlive them.
 */
#include "../state/app_state_fixture.h"
#include "report_fixture.h"
#include "support/synthetic_year.h"
#include "support/task_wait.h"

#include "cash/cash_session_summaries.h"
#include "cash/cash_workspace_figures.h"
#include "reports/order_figures_cache.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"

#include <functional>

namespace mesavo {
namespace figures_cache_test {

using reports::DateRange;
using reports::OrderFiguresCache;
using reports::ReportsManager;

// Every figure written out exactly, so that two reports compare equal only when each double is the same.
QString exact(double d) { return QString::number(d, 'g', 17); }

// Entries are written in the map's own iteration order, so two maps with the same entries in a
// different order come out as different strings. The cast lets counts and amounts share one path.
template <typename K, typename V>
QString exactMap(const OrderedMap<K, V>& map)
{
    QString out;
    for (const auto& [key, value] : map)
        out += QStringLiteral("%1=%2;").arg(key).arg(exact(double(value)));
    return out;
}

QString exactSales(const reports::DailySalesReport& r)
{
    // The separator keeps neighbouring fields apart: without it, 1 followed by 23 would read the
    // same as 12 followed by 3.
    return QStringList{exact(r.revenue), exact(r.totalReceived), exact(r.totalPending), QString::number(r.pendingOrders),
                       QString::number(r.orders), exact(r.averageTicket), exactMap(r.salesByHour), exactMap(r.receivedByMethod),
                       QString::number(r.deliveryOrders), QString::number(r.tableOrders), QString::number(r.counterOrders)}
        .join(u'|');
}

QString exactProducts(const QList<reports::ProductPerformance>& rows)
{
    QString out;
    // Rows keep their list order, so a changed ranking shows as a difference even when the figures
    // are equal. The four strings fill %1 to %4 in one pass and the count then takes %5.
    for (const auto& p : rows)
        out += QStringLiteral("%1 %2 %3 %4 %5;").arg(p.productId, exact(p.quantity), exact(p.revenue), exact(p.revenueShare))
                   .arg(p.lineCount);
    return out;
}

QString exactOperators(const QList<reports::OperatorPerformance>& rows)
{
    QString out;
    for (const auto& o : rows)
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8;")
                   .arg(o.operatorName)
                   .arg(o.ordersOpened)
                   .arg(o.ordersClosed)
                   .arg(o.itemsServed)
                   .arg(o.itemsReady)
                   .arg(o.dispatches)
                   .arg(exact(o.revenue), exact(o.averageCloseMinutes));
    return out;
}

QString exactSummary(const reports::DailyBusinessSummary& s)
{
    QString out = QStringList{exact(s.totalSold), exact(s.totalReceived), exact(s.totalPending), exact(s.averageTicket),
                              QString::number(s.ordersCreated), QString::number(s.ordersClosed), QString::number(s.openOrders),
                              exactMap(s.receivedByMethod), exact(s.cashInitialTotal), exact(s.cashExpectedTotal),
                              exact(s.cashCountedTotal), exact(s.cashDifferenceTotal), exactProducts(s.topProducts)}
                      .join(u'|');
    // The comparison is optional and adds a part of its own, so a summary that has one cannot
    // equal a summary that lacks it.
    if (s.comparison)
        out += QStringLiteral("|%1 %2 %3").arg(exact(s.comparison->soldChange), exact(s.comparison->ordersChange),
                                               exact(s.comparison->ticketChange));
    return out;
}

QString exactCommission(const reports::WaiterCommissionReport& r)
{
    QString out;
    for (const auto& p : r.performances)
        out += QStringLiteral("%1 %2 %3 %4;").arg(p.name).arg(p.ordersCount).arg(exact(p.revenue), exact(p.commission));
    return out;
}

QString exactCash(const CashWorkspaceFigures& f)
{
    QString out;
    // A metrics record may have no session; it is then written with an empty id instead of being
    // dereferenced.
    const auto add = [&](const CashSessionMetrics& m) {
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7;")
                   .arg(m.session ? m.session->id : QString())
                   .arg(m.orders.size())
                   .arg(exact(m.soldTotal), exact(m.receivedTotal), exact(m.pendingTotal), exact(m.cashReceived))
                   .arg(exactMap(m.totalsByMethod));
    };
    // The open session, when there is one, goes first and the history follows in list order. A
    // session that moved from one to the other therefore changes the string only if its place or
    // its figures change.
    if (f.open)
        add(*f.open);
    for (const auto& m : f.history)
        add(m);
    return out;
}

// The engine over given lists, with or without kept figures.
ReportsManager engineOver(const QList<GenericOrderPtr>& orders, const OrderItemsById& items, const QList<Product>& products,
                          const QList<Category>& categories, const QList<std::shared_ptr<CashSession>>& sessions,
                          OrderFiguresCache* figures)
{
    // The sources capture the caller's lists by reference and hand out references, so nothing is
    // copied here and a later change to a list is visible to an engine already built. The return
    // types are spelled out because a lambda would otherwise return a copy.
    reports::ReportsDataSources s;
    s.orders = [&orders]() -> const QList<GenericOrderPtr>& { return orders; };
    s.orderItems = [&items]() -> const OrderItemsById& { return items; };
    s.products = [&products]() -> const QList<Product>& { return products; };
    s.categories = [&categories]() -> const QList<Category>& { return categories; };
    s.cashSessions = [&sessions]() -> const QList<std::shared_ptr<CashSession>>& { return sessions; };
    // With a null cache the source stays unset, which gives the plain engine that the kept one is
    // measured against.
    if (figures)
        s.figures = [figures] { return figures; };
    return ReportsManager(std::move(s));
}

const test::SyntheticYear& smallYear()
{
    // Built on the first call and shared from then on, since thousands of orders are costly to
    // make. It is handed out as const, so no test can alter it for the next.
    static const test::SyntheticYear y = [] {
        test::SyntheticYear::Sizes sizes;
        sizes.closedOrders = 6000;
        return test::SyntheticYear::make(LocalDateTime::fromParts(2026, 3, 5), sizes);
    }();
    return y;
}

// Reports with kept figures equal those evaluated anew, on the first call (filling) and the next (reading
// what was kept), for every report and period of a synthetic stretch of days.
TEST(OrderFiguresCacheTest, KeptFiguresGiveTheSameReportsAsEvaluatingAnew)
{
    const test::ScopedLocale locale(QStringLiteral("pt_BR"));
    const auto& y = smallYear();
    OrderFiguresCache figures;
    const ReportsManager plain = engineOver(y.orders, y.items, y.products, y.categories, y.sessions, nullptr);
    const ReportsManager kept = engineOver(y.orders, y.items, y.products, y.categories, y.sessions, &figures);
    const LocalDateTime end = test::dayEnd(y.lastDay);
    // The ranges overlap on purpose, so orders kept for one period are read again for another.
    // "nothing" ends 20 days before firstDay, which puts a range lying wholly before the stretch
    // through the same comparison.
    const struct {
        const char* name;
        DateRange range;
    } periods[] = {
        {"today", {y.lastDay, end}},
        {"yesterday", {y.lastDay.addDays(-1), test::dayEnd(y.lastDay.addDays(-1))}},
        {"month", {LocalDateTime::fromParts(y.lastDay.year(), y.lastDay.month(), 1), end}},
        {"whole", {y.firstDay, end}},
        {"nothing", {y.firstDay.addDays(-30), test::dayEnd(y.firstDay.addDays(-20))}},
    };
    // Each entry takes the engine as an argument, so one function serves the plain and the kept
    // run and a difference can only come from the engine's figures.
    const struct {
        const char* name;
        std::function<QString(const ReportsManager&, const DateRange&)> run;
    } reportRuns[] = {
        {"sales", [](const ReportsManager& m, const DateRange& r) { return exactSales(m.getSalesReport(r)); }},
        {"compare", [](const ReportsManager& m, const DateRange& r) {
             const auto c = m.comparePeriods(r);
             return QStringList{exact(c.revenueChange), exact(c.ordersChange), exact(c.ticketChange)}.join(u' ');
         }},
        {"products", [](const ReportsManager& m, const DateRange& r) { return exactProducts(m.getProductPerformance(r)); }},
        {"operators", [](const ReportsManager& m, const DateRange& r) { return exactOperators(m.getOperatorPerformance(r)); }},
        {"commission", [&y](const ReportsManager& m, const DateRange& r) {
             return exactCommission(*m.getWaiterCommissionReport(r, y.members));
         }},
        {"daily summary", [](const ReportsManager& m, const DateRange& r) {
             // This report takes a moment and not a range, so a longer period is represented by
             // its first day: twelve hours after the start.
             return exactSummary(m.getDailyBusinessSummary(r.start + std::chrono::hours(12)));
         }},
        {"cash day", [&y, &figures](const ReportsManager& m, const DateRange& r) {
             // The plain engine has no cache to give, so null is accepted. Any other pointer has
             // to be this test's own cache, because the size check at the end looks at that one.
             auto* keptFigures = m.orderFigures();
             EXPECT_TRUE(!keptFigures || keptFigures == &figures);
             return exactCash(
                 computeCashWorkspaceFigures(y.sessions, y.sessions.last(), y.orders, y.items, r.start, keptFigures));
         }},
    };
    // Five periods by seven reports give 35 pairs of three runs each, all on the same cache.
    // Filling therefore happens only for orders that no earlier pair has touched.
    for (const auto& period : periods) {
        for (const auto& report : reportRuns) {
            SCOPED_TRACE(std::string(report.name) + " / " + period.name);
            const QString expected = report.run(plain, period.range);
            EXPECT_EQ(report.run(kept, period.range), expected); // filling
            EXPECT_EQ(report.run(kept, period.range), expected); // reading
        }
    }
    // An engine that ignored its cache would pass every comparison above. With 6000 closed orders
    // in the stretch, more than 5000 entries show that figures were really kept.
    EXPECT_GT(figures.size(), 5000);
}

// A small store changed the ways the state changes it, after a report has filled the cache: each change
// shows in the next report and cash figures exactly as evaluating anew gives them.
class KeptFiguresFollowChangesTest : public test::ReportFixture {
protected:
    // Hides the base fixture's preference store of the same name. The base's orders and items stay
    // bound to its own memory member, and SetUp copies them over from there.
    OrdersStateStore store;

    void SetUp() override
    {
        // Builds one cash session and four orders closed at 12:00 to 12:03 with totals 20 to 23,
        // each paid in full: Pix for even numbers, Dinheiro for odd. The test calls this again for
        // each change, so it must start from empty lists.
        const LocalDateTime day = test::at(2026, 3, 5, 12);
        auto s = session(QStringLiteral("s1"), test::at(2026, 3, 5, 8), test::at(2026, 3, 5, 23), 100);
        for (int i = 0; i < 4; ++i) {
            auto o = order(QStringLiteral("o%1").arg(i), day + std::chrono::minutes(i), 20 + i);
            o->cashSessionId = s->id;
            o->payments = {OrderPayment(i % 2 ? QStringLiteral("Dinheiro") : QStringLiteral("Pix"), 20 + i)};
            addHistory(*o, OrderHistoryAction::created, day - std::chrono::minutes(30), QStringLiteral("Ana"));
            addHistory(*o, OrderHistoryAction::closed, day + std::chrono::minutes(i), QStringLiteral("Bia"));
        }
        // Closed the day before, its history then too.
        auto old = order(QStringLiteral("old"), test::at(2026, 3, 4, 12), 50);
        addHistory(*old, OrderHistoryAction::closed, test::at(2026, 3, 4, 12), QStringLiteral("Bia"));
        // figuresNow reads the store's lists and not the fixture's, so from here on records have
        // to be added or changed in the store to count.
        store.orders = orders;
        store.items = items;
    }

    QString figuresNow(OrderFiguresCache* kept)
    {
        // A new engine for each call, so nothing but the cache can carry figures from one call to
        // the next. Passing null gives the reference value.
        const ReportsManager m = engineOver(store.orders, store.items, products, categories, sessions, kept);
        const DateRange today(test::at(2026, 3, 5), test::dayEnd(test::at(2026, 3, 5)));
        // Four outputs are joined because the changes show in different places: a payment in sales
        // and cash, a history entry in the operators.
        return exactSales(m.getSalesReport(today)) + u'#' + exactOperators(m.getOperatorPerformance(today)) + u'#'
               + exactSummary(m.getDailyBusinessSummary(test::at(2026, 3, 5, 12))) + u'#'
               + exactCash(computeCashWorkspaceFigures(sessions, nullptr, store.orders, store.items, test::at(2026, 3, 5), kept));
    }
};

TEST_F(KeptFiguresFollowChangesTest, EachChangeShowsInTheNextFigures)
{
    // Stands at 23:30 of the reported day, so anything stamped with the current time while a case
    // runs still falls within today's range.
    const ScopedManualClock clock(test::at(2026, 3, 5, 23, 30));
    // The changes arrive by different routes. Some go through store methods that are given the
    // order's id, others edit an order or its lines directly, so that the cache has to notice by
    // itself, and the last one names the id to the cache by hand. In the first case o1 goes from 1
    // × 21 to 3 × 21 = 63.
    const struct {
        const char* name;
        std::function<void(OrdersStateStore&)> change;
    } changes[] = {
        {"a line's quantity in place", [](OrdersStateStore& s) { (*s.linesToChange(QStringLiteral("o1")))[0].quantity = 3; }},
        {"a line added", [](OrdersStateStore& s) { s.linesToFill(QStringLiteral("o2")).append(line(QStringLiteral("p1"), 2, 7.5)); }},
        {"the lines replaced", [](OrdersStateStore& s) { s.setLines(QStringLiteral("o3"), {line(QStringLiteral("p2"), 1, 99)}); }},
        {"lines given to an order that had none",
         [](OrdersStateStore& s) { s.setLines(QStringLiteral("nolines"), {line(QStringLiteral("p1"), 1, 5)}); }},
        {"a payment", [](OrdersStateStore& s) { s.orderToChange(QStringLiteral("o0"))->addPayment(OrderPayment(QStringLiteral("Dinheiro"), 4)); }},
        {"the discount", [](OrdersStateStore& s) { s.orderToChange(QStringLiteral("o1"))->discountValue = 6; }},
        {"the service fee", [](OrdersStateStore& s) { s.orderToChange(QStringLiteral("o2"))->serviceFeePercent = 10; }},
        {"reopened", [](OrdersStateStore& s) { s.orderToChange(QStringLiteral("o3"))->reopen(); }},
        {"reopened, its line edited in place unnamed, closed again",
         [](OrdersStateStore& s) {
             // The order is found, not asked for as one to change, and its price goes from 20 to
             // 80 directly in the map. Putting closedAt back leaves the same object with the same
             // id, status and closing moment as before.
             const auto o = s.findOrder(QStringLiteral("o0"));
             const auto closedAt = o->closedAt;
             o->reopen();
             s.items[QStringLiteral("o0")][0].unitPrice = 80;
             o->close();
             o->closedAt = closedAt; // closed again at the same moment: only the reopen tells
         }},
        {"set open by assignment, its line edited in place unnamed, closed again",
         [](OrdersStateStore& s) {
             // Here the status is assigned without a call to reopen(), and the closing moment is
             // left as close() leaves it. The line goes from 21 to 70.
             const auto o = s.findOrder(QStringLiteral("o1"));
             o->status = GenericOrderStatus::open;
             s.items[QStringLiteral("o1")][0].unitPrice = 70;
             o->close();
         }},
        {"an old order's history gains an entry of today",
         [](OrdersStateStore& s) {
             // The order was closed on the 4th, so today's sales do not contain it. The difference
             // has to come from the history: Caio, who appears in no other entry, serves an item
             // at 20:00 on the 5th.
             OrderHistoryEntry e;
             e.timestamp = test::at(2026, 3, 5, 20);
             e.action = OrderHistoryAction::itemServed;
             e.user = QStringLiteral("Caio");
             s.orderToChange(QStringLiteral("old"))->history.append(e);
         }},
        {"an old order's history entry made a service of today in place",
         [](OrdersStateStore& s) {
             // The entry is rewritten and not added, so the history keeps its length and a check
             // by number of entries would miss the change.
             OrderHistoryEntry& e = s.findOrder(QStringLiteral("old"))->history[0];
             e.timestamp = test::at(2026, 3, 5, 21);
             e.action = OrderHistoryAction::itemServed;
         }},
        {"an order's lines removed with it", [](OrdersStateStore& s) {
             // The order and its lines are taken out of the containers directly, so the id is
             // reported to the cache in a separate step. The 22 of o2 leaves today's figures.
             s.orders.removeIf([](const GenericOrderPtr& o) { return o->id == u"o2"; });
             s.items.remove(QStringLiteral("o2"));
             s.figures.linesChanged(QStringLiteral("o2"));
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // SetUp appends to these lists, so without clearing them the second case would hold o0 to
        // o3 and the session twice.
        orders.clear();
        items.clear();
        sessions.clear();
        SetUp();
        // Each case starts with an empty cache, so it is filled from the unchanged records and
        // owes nothing to the case before.
        store.figures.clear();
        // With its default total of 0 the order gets no entry in the lines map, which the case
        // that gives it lines needs. It is appended to the store as well, because SetUp has
        // already copied the list.
        auto nolines = order(QStringLiteral("nolines"), test::at(2026, 3, 5, 13));
        nolines->cashSessionId = QStringLiteral("s1");
        store.orders.append(nolines);
        // This call fills the cache before the change is made. Comparing it with a plain run first
        // separates a wrong fill from a change that went unnoticed.
        const QString before = figuresNow(&store.figures);
        EXPECT_EQ(before, figuresNow(nullptr));
        c.change(store);
        const QString after = figuresNow(nullptr);
        // Proves that the change is visible in the figures at all. If it were not, stale kept
        // figures would pass the next check too.
        EXPECT_NE(after, before);
        EXPECT_EQ(figuresNow(&store.figures), after);
    }
}

GenericOrderItem unitLine(double price)
{
    GenericOrderItem item;
    item.productId = QStringLiteral("p");
    item.quantity = 1;
    item.unitPrice = price;
    return item;
}

// An order that went away is not mistaken for another that takes its place, and its kept figures go.
TEST(OrderFiguresCacheTest, AnOrderReplacedUnderTheSameIdIsEvaluatedAnew)
{
    OrderFiguresCache figures;
    OrderItemsById items;
    items.insert(QStringLiteral("a"), {unitLine(10)});
    auto first = std::make_shared<GenericOrder>(QStringLiteral("a"), QString(), GenericOrderType::mesa, GenericOrderStatus::closed);
    EXPECT_EQ(figures.itemsTotal(first, items), 10);
    // The lines are replaced without telling the cache, which at this point holds 10 for the first
    // order.
    items.insert(QStringLiteral("a"), {unitLine(30)});
    // The first order is still held, so the second is surely a different object in memory. Id,
    // type and status are equal, which leaves the object itself to tell them apart; an answer by
    // id alone would give 10.
    auto second = std::make_shared<GenericOrder>(QStringLiteral("a"), QString(), GenericOrderType::mesa, GenericOrderStatus::closed);
    EXPECT_EQ(figures.itemsTotal(second, items), 30);
    first.reset();
    second.reset();
    // Many short-lived orders: those gone are swept, the cache does not grow with them.
    for (int i = 0; i < 20000; ++i) {
        auto o = std::make_shared<GenericOrder>(QStringLiteral("t%1").arg(i), QString(), GenericOrderType::mesa,
                                                GenericOrderStatus::closed);
        figures.itemsTotal(o, items);
    }
    // The bound is loose: of 20000 orders fewer than 3000 entries may remain, so sweeping may run
    // now and then and need not follow the end of each order.
    EXPECT_LT(figures.size(), 3000);
}

// Through the state: its engine keeps figures, and a closed order reopened, edited and closed again, or paid
// after closing, shows in the next report.
class StateKeptFiguresTest : public test::AppStateFixture {};

TEST_F(StateKeptFiguresTest, TheStatesReportsFollowItsOperations)
{
    const ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 5, 12));
    auto o = order(QStringLiteral("o1"), GenericOrderType::balcao, GenericOrderStatus::closed);
    o->closedAt = LocalDateTime::fromParts(2026, 3, 5, 11);
    OrderItemsById lines;
    lines.insert(o->id, {line(QStringLiteral("p1"), 2, 10)});
    // Saved before the state is built, so the order comes in by loading and not by an operation of
    // the state.
    OrdersRepository(store).saveNow({o}, lines);
    buildAndLoad();
    auto& engine = state->reportsManager();
    // Without a cache the rest would still pass but say nothing about kept figures, so the test
    // stops here.
    ASSERT_NE(engine.orderFigures(), nullptr);
    const DateRange today(LocalDateTime::fromParts(2026, 3, 5), test::dayEnd(LocalDateTime::fromParts(2026, 3, 5)));
    // 2 × 10 = 20. This first report also fills the cache with the value that must not survive the
    // edit below.
    EXPECT_EQ(engine.getSalesReport(today).revenue, 20);

    // The steps build on each other: the order has to be open before its line is changed, and
    // closed again before it counts. Each one is waited for before the next starts.
    test::waitOrThrow(state->reopenGenericOrder(QStringLiteral("o1")));
    const GenericOrderItem old = state->genericOrderItems().value(QStringLiteral("o1")).first();
    GenericOrderItem more = old;
    more.quantity = 5;
    test::waitOrThrow(state->updateGenericOrderItemQuantity(QStringLiteral("o1"), old, more, 0));
    EXPECT_EQ(engine.getSalesReport(today).revenue, 0); // open: not counted
    PaymentsStateFacade::AddPaymentArgs pay;
    pay.orderId = QStringLiteral("o1");
    pay.method = QStringLiteral("Pix");
    pay.amount = 50;
    test::waitOrThrow(state->addGenericOrderPayment(pay));
    test::waitOrThrow(state->closeGenericOrder(QStringLiteral("o1")));
    drain();
    // The line is now 5 × 10 = 50 and the payment of 50 covers it, so nothing is pending. A figure
    // left over from the first report would show 20.
    const auto report = engine.getSalesReport(today);
    EXPECT_EQ(report.revenue, 50);
    EXPECT_EQ(report.totalReceived, 50);
    EXPECT_EQ(report.totalPending, 0);
}

} // namespace figures_cache_test
} // namespace mesavo

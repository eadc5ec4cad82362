#include "cash/cash_session_detail_figures.h"
#include "cash/cash_session_summaries.h"
#include "cash/close_cash_figures.h"

#include "cash_history_fixture.h"

#include <QSqlQuery>

namespace mesavo {
namespace {


// Sorted: which orders, not in what order.
QStringList idsOf(const QList<GenericOrderPtr>& orders)
{
    QStringList ids;
    for (const auto& o : orders)
        ids << o->id;
    ids.sort();
    return ids;
}

QList<std::pair<QString, double>> sortedMethods(const OrderedMap<QString, double>& map)
{
    QList<std::pair<QString, double>> entries;
    for (const auto& entry : map)
        entries.append(entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Sessions and orders that tell the sums apart: orders filed by id, a session with only a window (whose
// window also takes an order of another session), an open session (an order after now falls outside), an
// empty one; a discount above the total, one cent left and two cents left, cash written in other cases and
// with spaces, several methods on one order, every type and an open order.
class CashHistoryReadersTest : public test::CashHistoryFixture {
protected:
    ScopedManualClock clock{test::at(2026, 3, 6, 12)};
    std::shared_ptr<CashSession> s1, s2, s3, s4;

    CashHistoryReadersTest()
    {
        s1 = session(QStringLiteral("s1"), test::at(2026, 3, 4, 8), test::at(2026, 3, 4, 18), 100, 150);
        s2 = session(QStringLiteral("s2"), test::at(2026, 3, 5, 8), test::at(2026, 3, 5, 18));
        s3 = session(QStringLiteral("s3"), test::at(2026, 3, 6, 8), std::nullopt);
        s4 = session(QStringLiteral("s4"), test::at(2026, 1, 1, 8), test::at(2026, 1, 1, 9));
        const struct {
            const char* id;
            LocalDateTime created;
            const char* sessionId;
            GenericOrderType type;
            bool open;
            double total;
            double discount;
            QList<std::pair<const char*, double>> payments;
        } rows[] = {
            {"o1", test::at(2026, 3, 4, 9), "s1", GenericOrderType::mesa, false, 50, 0, {{"Dinheiro", 50}}},
            {"o2", test::at(2026, 3, 4, 10), "s1", GenericOrderType::delivery, false, 30, 0, {{" pix ", 10}, {" DINHEIRO ", 5}}},
            {"o3", test::at(2026, 3, 4, 11), "s1", GenericOrderType::balcao, false, 10, 25, {}},
            {"o4", test::at(2026, 3, 5, 9), nullptr, GenericOrderType::mesa, false, 20, 0, {{"Cartão", 19.99}}},
            {"o5", test::at(2026, 3, 5, 10), nullptr, GenericOrderType::balcao, false, 20, 0, {{"Pix", 19.98}}},
            {"o6", test::at(2026, 3, 5, 18), "other", GenericOrderType::delivery, false, 12.5, 0, {{"dinheiro", 12.5}}},
            {"o7", test::at(2026, 3, 6, 9), nullptr, GenericOrderType::mesa, true, 8, 0, {{"Pix", 3}, {"Dinheiro", 2}}},
            {"o8", test::at(2026, 3, 6, 13), nullptr, GenericOrderType::mesa, true, 9, 0, {}},
        };
        for (const auto& r : rows) {
            auto o = order(QString::fromUtf8(r.id), r.open ? std::nullopt : std::optional<LocalDateTime>(r.created),
                           r.total, r.type, r.created);
            if (r.sessionId)
                o->cashSessionId = QString::fromUtf8(r.sessionId);
            o->discountValue = r.discount;
            for (const auto& [method, amount] : r.payments)
                o->payments.append(OrderPayment(QString::fromUtf8(method), amount));
        }
    }

    // Memory holds nothing, the open orders (the newest), or everything.
    struct Memory {
        const char* name;
        std::function<bool(const GenericOrder&)> held;
    };
    static QList<Memory> memories()
    {
        return {{"nothing held", {}},
                {"open orders held", [](const GenericOrder& o) { return o.status == GenericOrderStatus::open; }},
                {"everything held", [](const GenericOrder&) { return true; }}};
    }
};

// The sums of the index rows equal the decoded summaries over every order, whichever orders memory holds.
TEST_F(CashHistoryReadersTest, TotalsFromTheIndexRowsEqualTheSummariesOfTheOrders)
{
    QList<const CashSession*> asked{s1.get(), s2.get(), s3.get(), s4.get(), s1.get(), nullptr};
    const auto expected = evaluateCashSessionSummaries(items, orders, asked);
    for (const auto& m : memories()) {
        const auto totals = cashSessionTotals(history(m.held), asked);
        ASSERT_EQ(totals.size(), asked.size()) << m.name;
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const auto& e = expected[i];
            const auto& got = totals[i];
            int table = 0, counter = 0, delivery = 0, open = 0;
            for (const auto& o : e.orders) {
                table += o->type == GenericOrderType::mesa;
                counter += o->type == GenericOrderType::balcao;
                delivery += o->type == GenericOrderType::delivery;
                open += o->status == GenericOrderStatus::open;
            }
            EXPECT_EQ(got.ordersCount, e.orders.size()) << m.name << " " << i;
            EXPECT_EQ(got.salesTotal, e.salesTotal) << m.name << " " << i;
            EXPECT_EQ(got.receivedTotal, e.receivedTotal) << m.name << " " << i;
            EXPECT_EQ(got.receivableTotal, e.receivableTotal) << m.name << " " << i;
            EXPECT_EQ(got.cashReceivedTotal, e.cashReceivedTotal) << m.name << " " << i;
            EXPECT_EQ(got.unsettledOrdersCount, e.unsettledOrdersCount) << m.name << " " << i;
            EXPECT_EQ(got.averageTicket(), e.averageTicket()) << m.name << " " << i;
            EXPECT_EQ(got.tableOrdersCount, table) << m.name << " " << i;
            EXPECT_EQ(got.counterOrdersCount, counter) << m.name << " " << i;
            EXPECT_EQ(got.deliveryOrdersCount, delivery) << m.name << " " << i;
            EXPECT_EQ(got.openOrdersCount, open) << m.name << " " << i;
        }
    }
    // What the sums are, so that the comparison above is not between two empty results.
    EXPECT_EQ(expected[0].salesTotal, 80);     // the discounted order counts 0, not −15
    EXPECT_EQ(expected[0].receivableTotal, 15);
    EXPECT_EQ(expected[0].cashReceivedTotal, 55);
    EXPECT_EQ(expected[1].orders.size(), 3);   // by window: o4, o5 and the other session's o6
    EXPECT_EQ(expected[1].receivableTotal, 0.02);
    EXPECT_EQ(expected[1].unsettledOrdersCount, 1);
    EXPECT_EQ(expected[2].orders.size(), 1);   // o8 was created after now
    EXPECT_TRUE(expected[3].orders.isEmpty());
}

// A document of a few sessions gets only their orders, and sums them as it would sum every order.
TEST_F(CashHistoryReadersTest, ASessionsDocumentReadsOnlyTheirOrdersAndSumsTheSame)
{
    const struct {
        const char* name;
        QList<const CashSession*> asked;
        QStringList read;
    } cases[] = {
        {"filed by id", {s1.get()}, {"o1", "o2", "o3"}},
        {"by window", {s2.get()}, {"o4", "o5", "o6"}},
        {"open", {s3.get()}, {"o7"}},
        {"empty", {s4.get()}, {}},
        {"several", {s3.get(), s1.get(), s2.get()}, {"o1", "o2", "o3", "o4", "o5", "o6", "o7"}},
        {"none", {}, {}},
    };
    for (const auto& m : memories()) {
        const OrderHistory reader = history(m.held);
        for (const auto& c : cases) {
            const OrdersSnapshot selected = cashSessionsOrders(reader, c.asked);
            EXPECT_EQ(idsOf(selected.orders), c.read) << m.name << " " << c.name;
            const auto got = evaluateCashSessionSummaries(selected.items, selected.orders, c.asked);
            const auto expected = evaluateCashSessionSummaries(items, orders, c.asked);
            for (qsizetype i = 0; i < c.asked.size(); ++i) {
                EXPECT_EQ(idsOf(got[i].orders), idsOf(expected[i].orders)) << m.name << " " << c.name;
                EXPECT_EQ(got[i].salesTotal, expected[i].salesTotal) << m.name << " " << c.name;
                EXPECT_EQ(got[i].receivableTotal, expected[i].receivableTotal) << m.name << " " << c.name;
                EXPECT_EQ(sortedMethods(got[i].totalsByMethod), sortedMethods(expected[i].totalsByMethod))
                    << m.name << " " << c.name;
            }
        }
    }
}

// A session's detail from its orders' index rows and product rows shows what it shows over the orders
// themselves, whichever orders memory holds: every figure, the methods in the order the payments first meet
// them (an order bringing two new methods at once, written out of their alphabetical order), the products in
// the order their first lines come, a weighed product no longer in the catalogue, fees and a discount above
// the total.
TEST_F(CashHistoryReadersTest, ASessionsDetailFromTheStoreEqualsTheOneFromMemory)
{
    product(QStringLiteral("p1"), QStringLiteral("Burger"));
    product(QStringLiteral("p2"), QStringLiteral("Suco"));
    product(QStringLiteral("p3"), QStringLiteral("Queijo"), std::nullopt, ProductSaleMode::weight);
    items[QStringLiteral("o1")].append(weighed(QStringLiteral("batata"), 0.35, 49.9));
    items[QStringLiteral("o1")].append(line(QStringLiteral("p2"), 2, 5));
    items[QStringLiteral("o2")].prepend(line(QStringLiteral("p2"), 1, 10)); // before its order's other lines
    items[QStringLiteral("o2")].append(weighed(QStringLiteral("batata"), 0.2, 49.9));
    items[QStringLiteral("o2")].append(weighed(QStringLiteral("p3"), 0.125, 160));
    items[QStringLiteral("o2")].append(line(QStringLiteral("batata"), 1, 3));
    for (const auto& o : orders) {
        if (o->id == QStringLiteral("o1"))
            o->serviceFeePercent = 10;
        if (o->id == QStringLiteral("o2"))
            o->deliveryFee = 7;
    }
    const auto methods = [](const OrderedMap<QString, double>& map) {
        QList<std::pair<QString, double>> out;
        for (const auto& entry : map)
            out.append(entry);
        return out;
    };
    for (const auto& m : memories()) {
        const OrderHistory reader = history(m.held);
        for (const auto* asked : {s1.get(), s2.get(), s3.get(), s4.get()}) {
            const std::string name = std::string(m.name) + " " + asked->id.toStdString();
            const auto expected = computeCashSessionDetail(items, orders, products, *asked);
            const auto got = computeCashSessionDetail(reader, products, *asked);
            EXPECT_EQ(got.ordersCount, expected.ordersCount) << name;
            EXPECT_EQ(got.tableOrdersCount, expected.tableOrdersCount) << name;
            EXPECT_EQ(got.counterOrdersCount, expected.counterOrdersCount) << name;
            EXPECT_EQ(got.deliveryOrdersCount, expected.deliveryOrdersCount) << name;
            EXPECT_EQ(got.salesTotal, expected.salesTotal) << name;
            EXPECT_EQ(got.receivedTotal, expected.receivedTotal) << name;
            EXPECT_EQ(got.receivableTotal, expected.receivableTotal) << name;
            EXPECT_EQ(got.cashReceivedTotal, expected.cashReceivedTotal) << name;
            EXPECT_EQ(got.unsettledOrdersCount, expected.unsettledOrdersCount) << name;
            EXPECT_EQ(got.averageTicket, expected.averageTicket) << name;
            EXPECT_EQ(methods(got.totalsByMethod), methods(expected.totalsByMethod)) << name;
            ASSERT_EQ(got.topProducts.size(), expected.topProducts.size()) << name;
            for (qsizetype i = 0; i < got.topProducts.size(); ++i) {
                EXPECT_EQ(got.topProducts[i].name, expected.topProducts[i].name) << name << " " << i;
                EXPECT_EQ(got.topProducts[i].quantity, expected.topProducts[i].quantity) << name << " " << i;
                EXPECT_EQ(got.topProducts[i].total, expected.topProducts[i].total) << name << " " << i;
                EXPECT_EQ(got.topProducts[i].saleMode, expected.topProducts[i].saleMode) << name << " " << i;
            }
            ASSERT_EQ(got.soldItems.size(), expected.soldItems.size()) << name;
            for (qsizetype i = 0; i < got.soldItems.size(); ++i) {
                EXPECT_EQ(got.soldItems[i].productId, expected.soldItems[i].productId) << name << " " << i;
                EXPECT_EQ(got.soldItems[i].name, expected.soldItems[i].name) << name << " " << i;
                EXPECT_EQ(got.soldItems[i].quantity, expected.soldItems[i].quantity) << name << " " << i;
                EXPECT_EQ(got.soldItems[i].total, expected.soldItems[i].total) << name << " " << i;
                EXPECT_EQ(got.soldItems[i].saleMode, expected.soldItems[i].saleMode) << name << " " << i;
            }
            EXPECT_EQ(got.deliveryFeesTotal, expected.deliveryFeesTotal) << name;
            EXPECT_EQ(got.serviceFeesTotal, expected.serviceFeesTotal) << name;
            EXPECT_EQ(got.discountsTotal, expected.discountsTotal) << name;
        }
    }
    // What the figures are, so that the comparison above is not between two empty details.
    const auto s1Detail = computeCashSessionDetail(items, orders, products, *s1);
    EXPECT_EQ(methods(s1Detail.totalsByMethod),
              (QList<std::pair<QString, double>>{{"Dinheiro", 50}, {" pix ", 10}, {" DINHEIRO ", 5}}));
    ASSERT_EQ(s1Detail.topProducts.size(), 4);
    EXPECT_EQ(s1Detail.topProducts[0].name, QStringLiteral("Burger"));
    EXPECT_EQ(s1Detail.topProducts[1].name, QStringLiteral("Produto")); // batata, weighed first
    EXPECT_EQ(s1Detail.topProducts[1].quantity, 1.55);
    EXPECT_EQ(s1Detail.topProducts[1].saleMode, ProductSaleMode::weight);
    EXPECT_EQ(s1Detail.topProducts[2].name, QStringLiteral("Suco")); // 20,00 as the cheese, met first
    EXPECT_EQ(s1Detail.topProducts[3].name, QStringLiteral("Queijo"));
    EXPECT_EQ(s1Detail.topProducts[3].total, 20);
    ASSERT_EQ(s1Detail.soldItems.size(), 4);
    EXPECT_EQ(s1Detail.soldItems[0].productId, QStringLiteral("p1")); // its order's lines' order, not the ids'
    EXPECT_EQ(s1Detail.soldItems[1].name, QStringLiteral("batata"));
    EXPECT_EQ(s1Detail.deliveryFeesTotal, 7);
    EXPECT_GT(s1Detail.serviceFeesTotal, 0);
    EXPECT_EQ(s1Detail.discountsTotal, 40); // 25 off a 10 order: the discount and the 15 below zero
}

// The close sheet's orders: the session's through the history; for a session the state no longer knows, those
// filed under its id; what the opener passed only when no order is stored or held at all.
TEST_F(CashHistoryReadersTest, TheCloseSheetWorksFromTheHistoryAndFromWhatItWasGivenOnlyWithoutOrders)
{
    auto passed = std::make_shared<GenericOrder>(QStringLiteral("passed"), QString(), GenericOrderType::mesa);
    OrderItemsById passedItems;
    passedItems.insert(passed->id, {line(QStringLiteral("p1"), 1, 4)});
    const OrderHistory reader = history();
    const struct {
        const char* name;
        const CashSession* session;
        QString id;
        QStringList read;
    } cases[] = {
        {"known session", s1.get(), s1->id, {"o1", "o2", "o3"}},
        {"by its window", s2.get(), s2->id, {"o4", "o5", "o6"}},
        {"unknown session, by id", nullptr, QStringLiteral("other"), {"o6"}},
        {"no orders of its own", s4.get(), s4->id, {}},
    };
    for (const auto& c : cases) {
        const auto source = closeCashSource(reader, c.session, c.id, {passed}, passedItems);
        EXPECT_EQ(idsOf(source.orders), c.read) << c.name;
        for (const auto& o : source.orders)
            EXPECT_EQ(source.items.value(o->id), items.value(o->id)) << c.name;
    }

    orders.clear();
    items.clear();
    repository.removeAll();
    const auto empty = closeCashSource(history(), s1.get(), s1->id, {passed}, passedItems);
    EXPECT_EQ(idsOf(empty.orders), QStringList{QStringLiteral("passed")});
    EXPECT_EQ(empty.items, passedItems);
}

// The cash screens' own selections pick in the index what their record form picks: stored orders outside
// memory are selected by the first, memory's by the second.
TEST_F(CashHistoryReadersTest, TheSelectionsPickTheSameOrdersInTheIndexAndInMemory)
{
    (void)history();
    auto early = std::make_shared<CashSession>(*s3);
    early->openedAt = test::at(2026, 3, 6, 10); // after o7 was created
    const struct {
        const char* name;
        OrderSelection selection;
        QStringList expected;
    } cases[] = {
        {"filed under s1 or other", filedUnderCashSessions({QStringLiteral("s1"), QStringLiteral("other")}), {"o1", "o2", "o3", "o6"}},
        {"filed under none asked", filedUnderCashSessions({}), {}},
        {"the open session's open orders", cashSessionOpenOrders(*s3), {"o7", "o8"}},
        {"opened after an order without a session", cashSessionOpenOrders(*early), {"o8"}},
    };
    for (const auto& c : cases) {
        QStringList inMemory;
        for (const auto& o : orders)
            if (c.selection.matches(*o))
                inMemory << o->id;
        QStringList inIndex;
        store.select(("SELECT id FROM stored_order_index WHERE " + c.selection.where + " ORDER BY seq").toUtf8().constData(),
                     c.selection.binds, [&](const QSqlQuery& q) { inIndex << q.value(0).toString(); });
        EXPECT_EQ(inMemory, c.expected) << c.name;
        EXPECT_EQ(inIndex, c.expected) << c.name;
    }
}

} // namespace
} // namespace mesavo

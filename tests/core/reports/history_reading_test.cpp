#include "reports/delivery_courier_report.h"
#include "reports/delivery_customers_report.h"
#include "reports/report_selections.h"
#include "reports/reports_manager.h"
#include "models/clock.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_index.h"
#include "state/store/preference_store.h"

#include "support/synthetic_year.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include <qcoro/qcorotask.h>

namespace mesavo {
namespace {

using namespace reports;

const LocalDateTime kToday = LocalDateTime::fromParts(2026, 3, 5);

LocalDateTime dayEnd(const LocalDateTime& day) { return day.startOfDay() + std::chrono::hours(23) + std::chrono::minutes(59) + std::chrono::seconds(59); }

// Every figure of every report, for one way of reading the orders.
struct Figures {
    struct OfRange {
        DailySalesReport sales;
        PaymentMethodsSummary payments;
        PeriodComparison comparison;
        QList<ProductPerformance> byRevenue, byQuantity, byName;
        QList<TrendIndicator> trends;
        QList<OperatorPerformance> operators;
        WaiterCommissionReportPtr commission;
        DeliveryCourierReport courier;
        DeliveryCustomersReportPtr customers;
    };
    QList<OfRange> ranges;
    QList<DailyBusinessSummary> days;
};

// A loaded list, handed over as the customer store's load does; the list is the frame's own copy.
QCoro::Task<QList<Customer>> ready(QList<Customer> customers) { co_return customers; }

void expectSameDetail(const WaiterCommissionOrderDetailPtr& a, const WaiterCommissionOrderDetailPtr& b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b) << a->orderId.toStdString();
}

void expectSameCommission(const WaiterCommissionReport& a, const WaiterCommissionReport& b)
{
    EXPECT_EQ(a.range, b.range);
    ASSERT_EQ(a.performances.size(), b.performances.size());
    for (qsizetype i = 0; i < a.performances.size(); ++i) {
        const auto& p = a.performances[i];
        const auto& q = b.performances[i];
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(p.memberId, q.memberId);
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.commissionPercent, q.commissionPercent);
        EXPECT_EQ(p.ordersCount, q.ordersCount);
        EXPECT_EQ(p.revenue, q.revenue);
        EXPECT_EQ(p.commission, q.commission);
        EXPECT_EQ(p.closedByCounts, q.closedByCounts);
        EXPECT_EQ(p.hasEstimatedCommission, q.hasEstimatedCommission);
        EXPECT_EQ(p.orders.count(), p.ordersCount);
        ASSERT_EQ(p.orders.list().size(), q.orders.list().size());
        EXPECT_EQ(p.orders.list().size(), p.ordersCount);
        for (qsizetype k = 0; k < p.orders.list().size(); ++k)
            expectSameDetail(p.orders.list()[k], q.orders.list()[k]);
        ASSERT_EQ(p.dailyTotals.size(), q.dailyTotals.size());
        for (qsizetype d = 0; d < p.dailyTotals.size(); ++d) {
            const auto& [dayA, totalA] = p.dailyTotals[d];
            const auto& [dayB, totalB] = q.dailyTotals[d];
            EXPECT_EQ(dayA, dayB);
            EXPECT_EQ(totalA.ordersCount, totalB.ordersCount);
            EXPECT_EQ(totalA.revenue, totalB.revenue);
            EXPECT_EQ(totalA.commission, totalB.commission);
            EXPECT_EQ(totalA.hasEstimatedCommission, totalB.hasEstimatedCommission);
            ASSERT_EQ(totalA.orders.list().size(), totalB.orders.list().size());
            EXPECT_EQ(totalA.orders.list().size(), totalA.ordersCount);
            for (qsizetype k = 0; k < totalA.orders.list().size(); ++k)
                expectSameDetail(totalA.orders.list()[k], totalB.orders.list()[k]);
        }
    }
}

void expectSameCustomer(const DeliveryCustomerSummary& a, const DeliveryCustomerSummary& b)
{
    SCOPED_TRACE(a.customerId.toStdString());
    EXPECT_EQ(a.customerId, b.customerId);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.phone, b.phone);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.firstOrderAt, b.firstOrderAt);
    EXPECT_EQ(a.lastOrderAt, b.lastOrderAt);
    EXPECT_EQ(a.daysSinceLastOrder, b.daysSinceLastOrder);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.isVip, b.isVip);
    EXPECT_EQ(a.ordersInPeriod, b.ordersInPeriod);
    EXPECT_EQ(a.totalOrders, b.totalOrders);
    EXPECT_EQ(a.grossInPeriod, b.grossInPeriod);
    EXPECT_EQ(a.receivedInPeriod, b.receivedInPeriod);
    EXPECT_EQ(a.pendingInPeriod, b.pendingInPeriod);
    EXPECT_EQ(a.grossTotal, b.grossTotal);
    EXPECT_EQ(a.receivedTotal, b.receivedTotal);
    EXPECT_EQ(a.pendingTotal, b.pendingTotal);
    EXPECT_EQ(a.averageTicketInPeriod, b.averageTicketInPeriod);
    EXPECT_EQ(a.averageTicket, b.averageTicket);
    EXPECT_EQ(a.favoriteProductName, b.favoriteProductName);
    EXPECT_EQ(a.favoriteCategoryName, b.favoriteCategoryName);
    EXPECT_EQ(a.preferredTimeSlot, b.preferredTimeSlot);
    EXPECT_EQ(a.preferredWeekday, b.preferredWeekday);
    EXPECT_EQ(a.recentOrders, b.recentOrders);
}

// The reports computed as they were (the engine over every order in memory) and through the history reader
// over a store where memory holds only a working set: every figure must agree, for today, this month and
// the whole span, with what the generated year lacks added to it.
class ReportsOverHistoryTest : public ::testing::Test {
protected:
    // One now for every reading a test compares: a run across midnight would count a day more since the last
    // order in the later one.
    ScopedManualClock clock{Clock::now()};
    test::ScopedLocale locale{QStringLiteral("pt_BR")};
    test::TempDataDir dir;
    QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    test::SyntheticYear year = test::SyntheticYear::make(kToday, sizes());

    static test::SyntheticYear::Sizes sizes()
    {
        test::SyntheticYear::Sizes s;
        s.closedOrders = 520;
        s.openOrders = 8;
        s.products = 40;
        s.days = 70; // January and February whole, memory holding an order of January
        s.customers = 60;
        s.operators = 6;
        s.members = 4;
        s.couriers = 8;
        return s;
    }

    QString productName(const QString& id) const
    {
        for (const auto& p : year.products)
            if (p.id == id)
                return p.name;
        return {};
    }
    GenericOrderPtr orderWithId(const QString& id)
    {
        for (const auto& o : year.orders)
            if (o->id == id)
                return o;
        return nullptr;
    }
    static OrderHistoryEntry entry(OrderHistoryAction action, const LocalDateTime& when, const QString& who)
    {
        OrderHistoryEntry e;
        e.timestamp = when;
        e.action = action;
        e.user = who;
        e.actorName = who;
        return e;
    }
    GenericOrderPtr addOrder(const QString& id, GenericOrderType type, const LocalDateTime& created,
                             std::optional<LocalDateTime> closed, const QString& creator, const QString& productId)
    {
        auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Pedido ") + id, type,
                                                closed ? GenericOrderStatus::closed : GenericOrderStatus::open,
                                                std::nullopt, created);
        o->closedAt = closed;
        o->createdBy = creator;
        o->history.append(entry(OrderHistoryAction::created, created, creator));
        if (closed) {
            o->history.append(entry(OrderHistoryAction::closed, *closed, QStringLiteral("Operador 1")));
            o->payments = {OrderPayment(QStringLiteral("Pix"), 12.5)};
        }
        GenericOrderItem line;
        line.productId = productId;
        line.quantity = 2;
        line.unitPrice = 6.25;
        year.items.insert(id, {line});
        year.orders.append(o);
        return o;
    }

    void addWhatTheYearLacks()
    {
        // An item served on an order already closed: its entry comes after the closing time, today.
        GenericOrderPtr servedLate;
        for (const auto& o : year.orders)
            if (o->closedAt && o->closedAt->startOfDay() == kToday.addDays(-1)) {
                servedLate = o;
                break;
            }
        ASSERT_TRUE(servedLate);
        servedLate->history.append(entry(OrderHistoryAction::itemServed, kToday + std::chrono::hours(10), QStringLiteral("Tardio")));
        // An order open across the whole span, worked on today.
        auto across = addOrder(QStringLiteral("across"), GenericOrderType::mesa, year.firstDay + std::chrono::hours(12),
                               std::nullopt, QStringLiteral("Operador 2"), QStringLiteral("p3"));
        across->history.append(entry(OrderHistoryAction::itemServed, kToday + std::chrono::hours(11), QStringLiteral("Operador 3")));
        // Orders without a cash session id, in the window of a session none is filed under.
        const LocalDateTime bareDay = kToday.addDays(-2);
        auto bare = std::make_shared<CashSession>();
        bare->id = QStringLiteral("s-bare");
        bare->openedAt = bareDay;
        bare->closedAt = bareDay + std::chrono::hours(8);
        bare->initialAmount = 40;
        bare->closingAmount = 90;
        year.sessions.append(bare);
        for (int i = 0; i < 4; ++i) {
            auto o = addOrder(QStringLiteral("bare%1").arg(i), GenericOrderType::balcao, bareDay + std::chrono::hours(1 + i),
                              bareDay + std::chrono::hours(1 + i) + std::chrono::minutes(20), QStringLiteral("Operador 4"),
                              QStringLiteral("p7"));
            o->payments = {OrderPayment(QStringLiteral("Dinheiro"), 12.5)};
        }
        // Reopened orders: one closed again by someone else, one left open with its last closing time.
        auto again = addOrder(QStringLiteral("again"), GenericOrderType::mesa, kToday + std::chrono::hours(9),
                              kToday + std::chrono::hours(14), QStringLiteral("Operador 0"), QStringLiteral("p2"));
        again->history.insert(1, entry(OrderHistoryAction::closed, kToday + std::chrono::hours(12), QStringLiteral("Operador 5")));
        again->history.insert(2, entry(OrderHistoryAction::reopened, kToday + std::chrono::hours(13), QStringLiteral("Operador 5")));
        auto reopened = addOrder(QStringLiteral("reopened"), GenericOrderType::mesa, kToday.addDays(-3) + std::chrono::hours(19),
                                 kToday.addDays(-3) + std::chrono::hours(20), QStringLiteral("Operador 1"), QStringLiteral("p4"));
        reopened->status = GenericOrderStatus::open;
        reopened->history.append(entry(OrderHistoryAction::reopened, kToday.addDays(-3) + std::chrono::hours(21), QStringLiteral("Operador 2")));
        // Integer table labels.
        for (const QString& id : {QStringLiteral("o10"), QStringLiteral("o510")})
            if (auto o = orderWithId(id))
                o->label = QStringLiteral("12");
        // A former waiter's unrated orders, in the month and long ago.
        addOrder(QStringLiteral("former1"), GenericOrderType::mesa, kToday.addDays(-1) + std::chrono::hours(12),
                 kToday.addDays(-1) + std::chrono::hours(13), QStringLiteral("Garçom Antigo"), QStringLiteral("p5"));
        addOrder(QStringLiteral("former2"), GenericOrderType::mesa, year.firstDay.addDays(4) + std::chrono::hours(12),
                 year.firstDay.addDays(4) + std::chrono::hours(13), QStringLiteral("Garçom Antigo"), QStringLiteral("p5"));
        // A product sold only in old orders.
        Product old;
        old.id = QStringLiteral("p-old");
        old.name = QStringLiteral("Produto antigo");
        old.price = 6.25;
        year.products.append(old);
        addOrder(QStringLiteral("old-sale"), GenericOrderType::balcao, year.firstDay.addDays(1) + std::chrono::hours(11),
                 year.firstDay.addDays(1) + std::chrono::hours(12), QStringLiteral("Operador 3"), old.id);
        // An online order closed long ago, a delivery of a customer.
        auto online = addOrder(QStringLiteral("online-old"), GenericOrderType::delivery, year.firstDay.addDays(2) + std::chrono::hours(19),
                               year.firstDay.addDays(2) + std::chrono::hours(20), QStringLiteral("Servidor"), QStringLiteral("p9"));
        online->sourceReference = QStringLiteral("online:old-1");
        online->customerId = year.customers.first().id;
        online->deliveryFee = 7;
        // Money the year lacks: an order left unsettled (one method paid twice around another, both first met
        // there, listed as paid, not by name), one whose discount takes its total below zero, and closings at
        // both ends of a day's hours.
        auto unsettled = addOrder(QStringLiteral("unsettled"), GenericOrderType::balcao, kToday.addDays(-1) + std::chrono::hours(8),
                                  kToday.addDays(-1) + std::chrono::hours(8) + std::chrono::minutes(30), QStringLiteral("Operador 2"),
                                  QStringLiteral("p6"));
        unsettled->payments = {OrderPayment(QStringLiteral("Voucher"), 5), OrderPayment(QStringLiteral("Boleto"), 3),
                               OrderPayment(QStringLiteral("Voucher"), 2)};
        auto belowZero = addOrder(QStringLiteral("below-zero"), GenericOrderType::mesa, kToday.addDays(-2) + std::chrono::hours(23),
                                  kToday.addDays(-1) - std::chrono::microseconds(1), QStringLiteral("Operador 3"),
                                  QStringLiteral("p6"));
        belowZero->discountValue = 20;
        belowZero->payments.clear();
        addOrder(QStringLiteral("midnight"), GenericOrderType::delivery, kToday.addDays(-3) + std::chrono::minutes(10),
                 kToday.addDays(-3) + std::chrono::minutes(40), QStringLiteral("Operador 4"), QStringLiteral("p8"));
        // An old closed order memory holds again (opened by id), with a method it meets before the stored
        // orders after it, which pay with it second.
        auto held = addOrder(QStringLiteral("held-old"), GenericOrderType::mesa, kToday.addDays(-4) + std::chrono::hours(9),
                             kToday.addDays(-4) + std::chrono::hours(9) + std::chrono::minutes(5), QStringLiteral("Operador 1"),
                             QStringLiteral("p2"));
        held->payments = {OrderPayment(QStringLiteral("Cheque"), 12.5)};
        auto later = addOrder(QStringLiteral("cheque-later"), GenericOrderType::mesa, kToday.addDays(-4) + std::chrono::hours(9) + std::chrono::minutes(1),
                              kToday.addDays(-4) + std::chrono::hours(9) + std::chrono::minutes(30), QStringLiteral("Operador 1"),
                              QStringLiteral("p2"));
        later->payments = {OrderPayment(QStringLiteral("Vale"), 2.5), OrderPayment(QStringLiteral("Cheque"), 10)};
        // Deliveries of a customer no longer on record, the newest one's address standing for theirs, a courier
        // known by name alone; a customer id of blanks, which is no customer.
        const auto delivery = [&](const QString& id, const QString& customer, const LocalDateTime& closed, const QString& productId) {
            auto o = addOrder(id, GenericOrderType::delivery, closed - std::chrono::minutes(40), closed,
                              QStringLiteral("Servidor"), productId);
            o->customerId = customer;
            o->deliveryFee = 4.5;
            o->courierCost = 3.25;
            return o;
        };
        delivery(QStringLiteral("gone-old"), QStringLiteral("c-gone"), year.firstDay.addDays(3) + std::chrono::hours(20),
                 QStringLiteral("p4"))->deliveryAddress = QStringLiteral(" Rua Velha, 1 ");
        auto goneNew = delivery(QStringLiteral("gone-new"), QStringLiteral("c-gone"), kToday.addDays(-4) + std::chrono::hours(21),
                                QStringLiteral("p4"));
        goneNew->deliveryAddress = QStringLiteral(" Rua Nova, 2 ");
        goneNew->courierName = QStringLiteral("  Zeca ");
        delivery(QStringLiteral("blank-customer"), QStringLiteral("  "), kToday.addDays(-2) + std::chrono::hours(20),
                 QStringLiteral("p5"));
        // Two orders of one customer closed at the same instant, each with one product bought alike: the
        // favourite and the address are those of the order stored first.
        const LocalDateTime twins = kToday.addDays(-6) + std::chrono::hours(19);
        delivery(QStringLiteral("twin-a"), QStringLiteral("c-twin"), twins, QStringLiteral("p2"))->deliveryAddress =
            QStringLiteral("Rua A");
        delivery(QStringLiteral("twin-b"), QStringLiteral("c-twin"), twins, QStringLiteral("p1"))->deliveryAddress =
            QStringLiteral("Rua B");
    }

    QList<DateRange> ranges() const
    {
        // Then a whole month, and a range over the ends of two months (the long periods' sums are cut at
        // days and months); and most of the history with orders on both sides (the customers' period figures
        // are then their totals less the rows outside it).
        return {DateRange(kToday, dayEnd(kToday)), DateRange(LocalDateTime::fromParts(2026, 3, 1), dayEnd(kToday)),
                DateRange(year.firstDay, dayEnd(kToday)),
                DateRange(LocalDateTime::fromParts(2026, 2, 1), dayEnd(LocalDateTime::fromParts(2026, 2, 28))),
                DateRange(LocalDateTime::fromParts(2026, 1, 29, 13), dayEnd(LocalDateTime::fromParts(2026, 3, 2))),
                DateRange(year.firstDay.addDays(3) + std::chrono::hours(12), dayEnd(kToday.addDays(-3)))};
    }

    // `deliveries`, when given, is every order the two delivery services walk (as they were read); else they
    // read through the history as the screens do.
    Figures figures(const OrderHistory& history, const std::optional<OrdersSnapshot>& deliveries)
    {
        ReportsDataSources sources;
        sources.history = [&history]() -> const OrderHistory& { return history; };
        sources.products = [this]() -> const QList<Product>& { return year.products; };
        sources.categories = [this]() -> const QList<Category>& { return year.categories; };
        sources.cashSessions = [this]() -> const QList<std::shared_ptr<CashSession>>& { return year.sessions; };
        const ReportsManager manager(std::move(sources));
        Figures f;
        for (const DateRange& range : ranges()) {
            Figures::OfRange r;
            r.sales = manager.getSalesReport(range);
            r.payments = manager.getPaymentMethodsSummary(range);
            r.comparison = manager.comparePeriods(range);
            r.byRevenue = manager.getProductPerformance(range, ProductPerformance::SortBy::revenue);
            r.byQuantity = manager.getProductPerformance(range, ProductPerformance::SortBy::quantity);
            r.byName = manager.getProductPerformance(range, ProductPerformance::SortBy::name);
            for (const QString& id : {QStringLiteral("p1"), QStringLiteral("p7"), QStringLiteral("p-old")})
                r.trends << manager.getProductTrend(id, range);
            r.operators = manager.getOperatorPerformance(range);
            r.commission = manager.getWaiterCommissionReport(range, year.members);
            const DeliveryCustomersReportService service([this] {
                if (duringCustomerLoad)
                    duringCustomerLoad();
                return ready(year.customers);
            });
            if (deliveries) {
                r.courier = DeliveryCourierReportService().buildReport(deliveries->items, deliveries->orders, range);
                auto task = service.buildReport([this] { return year.categories; }, [deliveries] { return deliveries->items; },
                                                deliveries->orders, [this] { return year.products; }, range);
                r.customers = test::waitOrThrow(std::move(task));
            } else {
                r.courier = DeliveryCourierReportService().buildReport(history, range);
                DeliveryCustomersOrders read = DeliveryCustomersOrders::of(history, range, year.products);
                EXPECT_TRUE(read.stored && !read.stored->kept.empty()) << "most customers' figures come from their kept sums";
                // The customers of orders memory answers for come from their orders.
                if (read.stored && !read.stored->walked.orders.empty())
                    ++walkedReadings;
                auto task = service.buildReport([this] { return year.categories; }, [items = read.items] { return items; },
                                                std::move(read), [this] { return year.products; }, range);
                r.customers = test::waitOrThrow(std::move(task));
            }
            f.ranges << r;
        }
        for (const LocalDateTime& day : {kToday, kToday.addDays(-2), LocalDateTime::fromParts(2026, 2, 10), kToday.addDays(-1),
                                         kToday.addDays(-4)})
            f.days << manager.getDailyBusinessSummary(day + std::chrono::hours(15));
        return f;
    }

    static void expectSame(const Figures& before, const Figures& after)
    {
        ASSERT_EQ(before.ranges.size(), after.ranges.size());
        for (qsizetype i = 0; i < before.ranges.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "range " << i);
            const auto& a = before.ranges[i];
            const auto& b = after.ranges[i];
            EXPECT_EQ(a.sales, b.sales);
            EXPECT_EQ(a.payments, b.payments);
            EXPECT_EQ(a.comparison, b.comparison);
            EXPECT_EQ(a.byRevenue, b.byRevenue);
            EXPECT_EQ(a.byQuantity, b.byQuantity);
            EXPECT_EQ(a.byName, b.byName);
            EXPECT_EQ(a.trends, b.trends);
            EXPECT_EQ(a.operators, b.operators);
            expectSameCommission(*a.commission, *b.commission);
            EXPECT_EQ(a.courier, b.courier);
        }
        expectSameCustomers(before, after);
        EXPECT_EQ(before.days, after.days);
    }

    // The figures as they were: every record memory holds answering for its id, the stored orders for the
    // others, the delivery services handed the whole list. Read through a store connection of its own,
    // whose tracking holds none of memory's records (so memory answers for all of them, saved or not) and
    // knows where every id is stored (so each keeps its place), the removals `saves` has pending named to
    // it. Kept: the commission report reads its details when they are first asked for.
    Figures asItWas(const OrdersStateStore& now, const OrdersRepository& saves, qsizetype expectedOrders)
    {
        auto& held = *m_asItWas.emplace_back(std::make_unique<OrdersStateStore>());
        held.orders = now.orders;
        held.items = now.items;
        PreferenceStore& store = *m_stores.emplace_back(std::make_unique<PreferenceStore>(path));
        OrdersRepository& repository = *m_repositories.emplace_back(std::make_unique<OrdersRepository>(store));
        for (const QString& id : saves.removalsPending())
            repository.markRemoved(id);
        EXPECT_TRUE(repository.selectsThroughIndex());
        repository.storedOutsideMemory(); // every id's place learnt
        const QSet<QString> answered = repository.answeredByMemory(held.orders, held.items);
        for (const auto& order : held.orders) {
            EXPECT_TRUE(answered.contains(order->id)) << order->id.toStdString();
            EXPECT_TRUE(repository.placeOf(order.get())) << order->id.toStdString();
        }
        const OrderHistory& history = *m_readers.emplace_back(std::make_unique<OrderHistory>(held, repository));
        const OrdersSnapshot all = history.orders(OrderSelection::all());
        EXPECT_EQ(all.orders.size(), expectedOrders);
        return figures(history, all);
    }
    std::vector<std::unique_ptr<OrdersStateStore>> m_asItWas;
    std::vector<std::unique_ptr<PreferenceStore>> m_stores;
    std::vector<std::unique_ptr<OrdersRepository>> m_repositories;
    std::vector<std::unique_ptr<OrderHistory>> m_readers;

    static void expectSameCustomers(const Figures& before, const Figures& after)
    {
        ASSERT_EQ(before.ranges.size(), after.ranges.size());
        for (qsizetype i = 0; i < before.ranges.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "range " << i);
            const auto& a = *before.ranges[i].customers;
            const auto& b = *after.ranges[i].customers;
            EXPECT_EQ(a.dashboard, b.dashboard);
            EXPECT_EQ(a.reactivationOpportunities, b.reactivationOpportunities);
            ASSERT_EQ(a.customers.size(), b.customers.size());
            for (qsizetype k = 0; k < a.customers.size(); ++k)
                expectSameCustomer(a.customers[k], b.customers[k]);
        }
    }

    // The year with what it lacks stored in creation order, as a restaurant's store fills, and read back as a
    // start does (the index built), memory then holding the open orders and today's, and old closed orders
    // brought into it, one in January (as opening one from a search does): the rest stays stored and is read
    // through the reader.
    void storeTheYear()
    {
        addWhatTheYearLacks();
        std::stable_sort(year.orders.begin(), year.orders.end(),
                         [](const GenericOrderPtr& a, const GenericOrderPtr& b) { return a->createdAt < b->createdAt; });
        OrdersRepository(*std::make_unique<PreferenceStore>(path)).saveNow(year.orders, year.items);
        store = std::make_unique<PreferenceStore>(path);
        repository = std::make_unique<OrdersRepository>(*store);
        loaded = QCoro::waitFor(repository->load());
        for (const auto& o : loaded.orders)
            if (o->status != GenericOrderStatus::closed || (o->closedAt && o->closedAt->startOfDay() == kToday)
                || o->id == u"old-sale" || o->id == u"former2" || o->id == u"held-old" || o->id == u"o208") {
                memory.orders.append(o);
                if (const auto lines = loaded.items.constFind(o->id); lines != loaded.items.cend())
                    memory.items.insert(o->id, *lines);
            }
        repository->saveNow(memory.orders, memory.items);
        ASSERT_EQ(orderWithId(QStringLiteral("o208"))->closedAt->month(), 1);
        ASSERT_NE(repository->storeWithCurrentIndex(), nullptr);
        ASSERT_LT(memory.orders.size(), loaded.orders.size() / 10);
        ASSERT_EQ(repository->storedOutsideMemory().orders.size() + memory.orders.size(), loaded.orders.size());
    }

    // The figures through the reader over the working set, and as they were: every order in memory (in the
    // order the reader gives them), the delivery services handed the whole list. The readers stay for the
    // commission details, read when first asked.
    std::pair<Figures, Figures> beforeAndAfter()
    {
        readers.push_back(std::make_unique<OrderHistory>(memory, *repository));
        Figures after = figures(*readers.back(), std::nullopt);
        const OrdersSnapshot all = readers.back()->orders(OrderSelection::all());
        EXPECT_EQ(all.orders.size(), loaded.orders.size());
        everything.push_back(std::make_unique<OrdersStateStore>());
        everything.back()->orders = all.orders;
        everything.back()->items = all.items;
        readers.push_back(std::make_unique<OrderHistory>(*everything.back(), *repository));
        return {figures(*readers.back(), all), std::move(after)};
    }

    std::function<void()> duringCustomerLoad;
    int walkedReadings = 0;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<OrdersRepository> repository;
    OrdersStateStore memory;
    OrdersSnapshot loaded;
    std::vector<std::unique_ptr<OrdersStateStore>> everything;
    std::vector<std::unique_ptr<OrderHistory>> readers;
};

TEST_F(ReportsOverHistoryTest, EveryReportReadsTheSameFromAStoreWhereMemoryHoldsAWorkingSet)
{
    storeTheYear();
    const OrderHistory history(memory, *repository);
    // Saved and unchanged since, memory's closed orders are read as stored; the open ones memory answers.
    const QSet<QString> answered = repository->answeredByMemory(memory.orders, memory.items);
    for (const auto& o : memory.orders)
        EXPECT_EQ(answered.contains(o->id), o->status != GenericOrderStatus::closed) << o->id.toStdString();
    const Figures after = figures(history, std::nullopt);
    const Figures before = asItWas(memory, *repository, loaded.orders.size());

    {
        SCOPED_TRACE("saved and unchanged");
        expectSame(before, after);
    }
    // The cases added are in the figures compared.
    ASSERT_EQ(before.ranges.size(), 6);
    const auto served = [](const QList<OperatorPerformance>& rows, const QString& name) {
        for (const auto& r : rows)
            if (r.operatorName == name)
                return r.itemsServed;
        return -1;
    };
    EXPECT_EQ(served(after.ranges[0].operators, QStringLiteral("Tardio")), 1);
    EXPECT_EQ(after.ranges[2].trends.size(), 3);
    EXPECT_TRUE(std::any_of(after.ranges[2].byRevenue.cbegin(), after.ranges[2].byRevenue.cend(),
                            [](const ProductPerformance& p) { return p.productId == u"p-old"; }));
    EXPECT_GT(after.days[1].cashCountedTotal, 0);
    const Figures::OfRange& month = after.ranges[1];
    EXPECT_GE(month.sales.pendingOrders, 1);
    EXPECT_GE(month.sales.totalPending, 2.5);
    EXPECT_TRUE(month.sales.salesByHour.contains(0));
    EXPECT_EQ(month.payments.countsByMethod.value(QStringLiteral("Cheque")), 2);
    EXPECT_EQ(month.payments.countsByMethod.value(QStringLiteral("Vale")), 1);
    EXPECT_EQ(month.payments.countsByMethod.value(QStringLiteral("Voucher")), 2);
    EXPECT_GT(after.days[3].totalPending, 0);
    const auto customerOf = [&](const QString& id) -> const DeliveryCustomerSummary* {
        for (const auto& c : after.ranges[2].customers->customers)
            if (c.customerId == id)
                return &c;
        return nullptr;
    };
    const DeliveryCustomerSummary* gone = customerOf(QStringLiteral("c-gone"));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->address, QStringLiteral("Rua Nova, 2"));
    EXPECT_EQ(gone->totalOrders, 2);
    EXPECT_EQ(customerOf(QStringLiteral("  ")), nullptr);
    const DeliveryCustomerSummary* twin = customerOf(QStringLiteral("c-twin"));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->totalOrders, 2);
    EXPECT_EQ(twin->address, QStringLiteral("Rua A"));
    EXPECT_EQ(twin->favoriteProductName, productName(QStringLiteral("p2")));
    EXPECT_TRUE(std::any_of(after.ranges[2].courier.entries.cbegin(), after.ranges[2].courier.entries.cend(),
                            [](const DeliveryCourierReportEntry& e) { return e.courierName == u"Zeca" && !e.courierId; }));

    // Changes not saved yet: memory answers for each changed order at once, the rest still read as stored.
    memory.saves = repository.get();
    QList<GenericOrderPtr> closedToday; // today's first, then the old ones memory holds
    GenericOrderPtr openOne;
    for (const auto& o : memory.orders) {
        if (o->status == GenericOrderStatus::closed && o->closedAt && o->closedAt->startOfDay() == kToday && o->id != u"again")
            closedToday.prepend(o);
        else if (o->status == GenericOrderStatus::closed && o->id != u"again")
            closedToday.append(o);
        else if (o->status != GenericOrderStatus::closed && !openOne)
            openOne = o;
    }
    ASSERT_GE(closedToday.size(), 6);
    ASSERT_EQ(closedToday[0]->closedAt->startOfDay(), kToday);
    ASSERT_TRUE(openOne);
    const qsizetype heldBefore = memory.orders.size();
    // A closed order changed through the state: paid again, discounted.
    const GenericOrderPtr changed = memory.orderToChange(closedToday[0]->id);
    changed->payments.append(OrderPayment(QStringLiteral("Cheque"), 4));
    changed->discountValue = 1.5;
    // An open order edited in place by a screen, named nowhere.
    openOne->discountValue = 2;
    openOne->payments.append(OrderPayment(QStringLiteral("Pix"), 1));
    // A line added to a closed order, its lines named.
    GenericOrderItem extra;
    extra.productId = QStringLiteral("p7");
    extra.quantity = 3;
    extra.unitPrice = 4.5;
    memory.linesToFill(closedToday[1]->id).append(extra);
    // A closed order notified (a history entry written), and one a delete takes out of memory and of the store.
    closedToday[2]->history.append(entry(OrderHistoryAction::itemServed, kToday + std::chrono::hours(22), QStringLiteral("Tardio")));
    closedToday[2]->notifyListeners();
    const QString deleted = closedToday[3]->id;
    memory.removeOrder(deleted);
    // A removal named while memory still holds the order: kept at the next save, memory's record meanwhile.
    repository->markRemoved(closedToday[4]->id);
    const QSet<QString> answeredNow = repository->answeredByMemory(memory.orders, memory.items);
    for (const auto& o : {closedToday[0], closedToday[1], closedToday[2], closedToday[4], openOne})
        EXPECT_TRUE(answeredNow.contains(o->id)) << o->id.toStdString();
    EXPECT_TRUE(answeredNow.contains(deleted));
    EXPECT_FALSE(answeredNow.contains(closedToday[5]->id));
    // A customer's closed delivery notified: memory answers for its customer, whose figures are then walked.
    const auto delivery = std::find_if(memory.orders.cbegin(), memory.orders.cend(), [](const GenericOrderPtr& o) {
        return o->type == GenericOrderType::delivery && o->status == GenericOrderStatus::closed && o->customerId
               && !o->customerId->trimmed().isEmpty();
    });
    ASSERT_NE(delivery, memory.orders.cend());
    (*delivery)->notifyListeners();
    walkedReadings = 0;
    const Figures unsaved = figures(history, std::nullopt);
    EXPECT_GT(walkedReadings, 0) << "a customer memory answers for is read from its orders";
    const Figures unsavedAsItWas = asItWas(memory, *repository, loaded.orders.size() - 1);
    {
        SCOPED_TRACE("changed, not saved");
        expectSame(unsavedAsItWas, unsaved);
    }
    EXPECT_FALSE(unsaved.ranges[0].sales == after.ranges[0].sales) << "the changes are in today's figures";

    // Once saved, the same figures come from the store.
    repository->saveNow(memory.orders, memory.items);
    ASSERT_EQ(memory.orders.size(), heldBefore - 1);
    const QSet<QString> answeredSaved = repository->answeredByMemory(memory.orders, memory.items);
    for (const auto& o : memory.orders)
        EXPECT_EQ(answeredSaved.contains(o->id), o->status != GenericOrderStatus::closed) << o->id.toStdString();
    SCOPED_TRACE("changed and saved");
    expectSame(unsavedAsItWas, figures(history, std::nullopt));
}

// The customers' kept sums follow saves of stored orders memory does not hold (as the commission save
// writes them), and their favourite categories the catalogue: changed between two readings, or while the
// customers load.
TEST_F(ReportsOverHistoryTest, TheCustomersReadTheSameAfterSavesAndCatalogueChanges)
{
    storeTheYear();
    const auto storedDelivery = [&](int skip) -> OrdersRepository::StoredOrder {
        QSet<QString> held;
        for (const auto& o : memory.orders)
            held.insert(o->id);
        for (const auto& o : loaded.orders)
            if (o->type == GenericOrderType::delivery && o->customerId && !held.contains(o->id) && skip-- == 0)
                return *repository->loadStored(o->id);
        return {};
    };
    // A kept customer's old delivery: a line bought again and more, then another closed on a new day; both
    // saved beside memory's list, which does not take them in.
    auto first = storedDelivery(0);
    ASSERT_TRUE(first.order && first.lines && !first.lines->isEmpty());
    first.lines->first().quantity += 40;
    auto second = storedDelivery(5);
    ASSERT_TRUE(second.order);
    second.order->closedAt = kToday.addDays(-20) + std::chrono::hours(12);
    for (const auto& changed : {first, second}) {
        QList<GenericOrderPtr> orders = memory.orders;
        OrderItemsById items = memory.items;
        orders.append(changed.order);
        if (changed.lines)
            items.insert(changed.order->id, *changed.lines);
        repository->markChanged(changed.order);
        repository->saveNow(orders, items);
    }
    {
        const auto [before, after] = beforeAndAfter();
        expectSameCustomers(before, after);
    }

    // A product moved to another category, one left without, one gone from the catalogue.
    ASSERT_GE(year.products.size(), 4);
    ASSERT_GE(year.categories.size(), 2);
    const std::optional<QString> was = year.products[0].categoryId;
    year.products[0].categoryId = was == year.categories[1].id ? year.categories[0].id : year.categories[1].id;
    year.products[1].categoryId.reset();
    year.products.removeAt(2);
    {
        const auto [before, after] = beforeAndAfter();
        expectSameCustomers(before, after);
    }
    // Moved back while the customers load, after the orders were read.
    duringCustomerLoad = [this, was] { year.products[0].categoryId = was; };
    const auto [before, after] = beforeAndAfter();
    expectSameCustomers(before, after);
}

// A run of saves may leave the days it changes dirty (the team sheet's rate saves, summed once after its last
// one): until they are summed every report reads those days from their rows, and shows the same figures as
// once they are.
TEST_F(ReportsOverHistoryTest, EveryReportReadsTheSameWhileASavesDaysAreLeftDirty)
{
    storeTheYear();
    const auto commissionOf = [](const Figures& f, const QString& memberId) {
        for (const auto& p : f.ranges[2].commission->performances)
            if (p.memberId == memberId)
                return p.commission;
        return -1.0;
    };
    const qint64 today = StoredOrderRow::wallClock(Clock::now()) / 86400000000;
    const auto dirtyDays = [&] {
        qint64 n = -1;
        store->select("SELECT COUNT(*) FROM stored_order_dirty_days WHERE day < ?", {today},
                      [&](const QSqlQuery& q) { n = q.value(0).toLongLong(); });
        return n;
    };
    const WaiterCommissionMember& member = year.members.constFirst();
    const double commissionBefore = commissionOf(beforeAndAfter().second, member.id);

    // The member's stored unrated orders stamped as a rate save does (the rate they were sold at, below the
    // member's rate now), handed beside memory's in a save that leaves their days dirty; one of them
    // also closed on another day and one paid again, so that every rollup has stale days.
    QSet<QString> held;
    for (const auto& o : memory.orders)
        held.insert(o->id);
    QList<GenericOrderPtr> orders = memory.orders;
    OrderItemsById items = memory.items;
    int stamped = 0;
    for (const auto& o : loaded.orders) {
        if (held.contains(o->id) || o->waiterCommissionPercent || o->createdBy != member.name || !o->closedAt)
            continue;
        auto stored = repository->loadStored(o->id);
        ASSERT_TRUE(stored);
        stored->order->waiterCommissionMemberId = member.id;
        stored->order->waiterCommissionPercent = member.commissionPercent - 2;
        if (stamped == 0)
            stored->order->closedAt = year.firstDay.addDays(9) + std::chrono::hours(16);
        if (stamped == 1)
            stored->order->payments.append(OrderPayment(QStringLiteral("Cheque"), 3));
        orders.append(stored->order);
        if (stored->lines)
            items.insert(o->id, *stored->lines);
        ++stamped;
    }
    ASSERT_GE(stamped, 20);
    PreferenceBatch batch;
    const auto saved = repository->addToBatch(batch, orders, items, OrdersRepository::DaySums::leftDirty);
    store->commit(batch);
    saved();
    EXPECT_GE(dirtyDays(), 10) << "the stamped orders' days are left to be summed";

    const OrderHistory history(memory, *repository);
    const Figures whileDirty = figures(history, std::nullopt);
    const Figures asWhileDirty = asItWas(memory, *repository, loaded.orders.size());
    {
        SCOPED_TRACE("days left dirty");
        expectSame(asWhileDirty, whileDirty);
    }
    EXPECT_LT(commissionOf(whileDirty, member.id), commissionBefore) << "the stamped rates are in the figures";

    repository->sumDirtyDays();
    EXPECT_EQ(dirtyDays(), 0);
    const Figures summed = figures(history, std::nullopt);
    const Figures asSummed = asItWas(memory, *repository, loaded.orders.size());
    SCOPED_TRACE("summed");
    expectSame(asSummed, summed);
    expectSame(whileDirty, summed);
}

// A customer's delivery of today edited in memory and not saved yet, its older deliveries stored: memory answers
// for that delivery, and the customer's figures are its stored orders (the edited one's stored version left
// out) with memory's record, as if every order were walked. Each edit goes on top of the one before.
TEST_F(ReportsOverHistoryTest, ACustomersEditedDeliveryNotSavedIsReadWithItsStoredOrders)
{
    storeTheYear();
    memory.saves = repository.get();
    QSet<QString> held;
    for (const auto& o : memory.orders)
        held.insert(o->id);
    QHash<QString, int> storedOf; // customer → its closed deliveries memory does not hold
    for (const auto& o : loaded.orders)
        if (o->type == GenericOrderType::delivery && o->status == GenericOrderStatus::closed && o->customerId && !held.contains(o->id))
            ++storedOf[*o->customerId];
    const auto today = std::find_if(memory.orders.cbegin(), memory.orders.cend(), [&](const GenericOrderPtr& o) {
        return o->type == GenericOrderType::delivery && o->status == GenericOrderStatus::closed && o->closedAt
               && o->closedAt->startOfDay() == kToday && o->customerId && storedOf.value(*o->customerId) >= 3;
    });
    ASSERT_NE(today, memory.orders.cend());
    const QString id = (*today)->id;
    const QString customer = *(*today)->customerId;
    const auto rowOf = [&](const Figures& f, qsizetype range) -> std::optional<DeliveryCustomerSummary> {
        for (const auto& c : f.ranges[range].customers->customers)
            if (c.customerId == customer)
                return c;
        return std::nullopt;
    };
    const auto [savedBefore, saved] = beforeAndAfter();
    expectSameCustomers(savedBefore, saved);

    // Each edit, and what it shows in the customer's row over the whole span against the edit before it.
    using Row = DeliveryCustomerSummary;
    const struct {
        const char* name;
        std::function<void()> edit;
        std::function<bool(const Row& now, const Row& before)> shows;
    } edits[] = {
        {"ninety of another product added", [&] {
             GenericOrderItem extra;
             extra.productId = year.products.last().id;
             extra.quantity = 90;
             extra.unitPrice = 0.5;
             memory.linesToFill(id).append(extra);
         },
         [](const Row& now, const Row& before) { return now.favoriteProductName != before.favoriteProductName; }},
        {"paid in part", [&] { memory.orderToChange(id)->payments = {OrderPayment(QStringLiteral("Pix"), 1)}; },
         [](const Row& now, const Row& before) { return now.pendingTotal > before.pendingTotal; }},
        {"discounted to nothing", [&] { memory.orderToChange(id)->discountValue = 100000; },
         [](const Row& now, const Row& before) { return now.grossTotal < before.grossTotal; }},
        {"closed again two days back at night",
         [&] { memory.orderToChange(id)->closedAt = kToday.addDays(-2) + std::chrono::hours(23); },
         [](const Row& now, const Row& before) { return now.recentOrders != before.recentOrders; }},
        {"reopened", [&] { memory.orderToChange(id)->reopen(); },
         [](const Row& now, const Row& before) { return now.totalOrders == before.totalOrders - 1; }},
    };
    std::optional<Row> previous = rowOf(saved, 2);
    ASSERT_TRUE(previous);
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.edit();
        EXPECT_TRUE(repository->answeredByMemory(memory.orders, memory.items).contains(id));
        walkedReadings = 0;
        const auto [before, after] = beforeAndAfter();
        EXPECT_GT(walkedReadings, 0) << "the edited delivery's customer is read with memory's record";
        expectSameCustomers(before, after);
        const std::optional<Row> now = rowOf(after, 2);
        ASSERT_TRUE(now);
        EXPECT_TRUE(e.shows(*now, *previous)) << "the edit is in the figures";
        previous = now;
    }
}

// Memory's records are merged with the stored orders by their places, learnt or not: a connection that has
// read nothing yet, and a record that joins memory after a rate save handed its id beside memory's, read the
// first-seen orders (hours, methods, closers, commission details, products tied) as the saving one does.
TEST_F(ReportsOverHistoryTest, AFreshConnectionReadsAsTheSavingOneAroundARateSave)
{
    storeTheYear();
    // The saving connection, learning the store from its index as it goes, as a start's does.
    store = std::make_unique<PreferenceStore>(path);
    repository = std::make_unique<OrdersRepository>(*store);
    repository->saveNow(memory.orders, memory.items);
    memory.saves = repository.get();
    const OrderHistory history(memory, *repository);
    const auto freshReading = [&] {
        auto& held = *m_asItWas.emplace_back(std::make_unique<OrdersStateStore>());
        held.orders = memory.orders;
        held.items = memory.items;
        PreferenceStore& other = *m_stores.emplace_back(std::make_unique<PreferenceStore>(path));
        const OrdersRepository& fresh = *m_repositories.emplace_back(std::make_unique<OrdersRepository>(other));
        return figures(*m_readers.emplace_back(std::make_unique<OrderHistory>(held, fresh)), std::nullopt);
    };

    // The rate save: the member's unrated orders as the history gives them, memory's stamped in place, the
    // stored ones handed beside memory's list.
    const WaiterCommissionMember& member = year.members.constFirst();
    const OrdersSnapshot unrated = history.orders(OrderSelection::where_(
        QStringLiteral("commission_percent IS NULL AND created_by = ?"), {member.name},
        [&](const GenericOrder& o) { return !o.waiterCommissionPercent && o.createdBy == member.name; }));
    QSet<const GenericOrder*> held;
    for (const auto& o : memory.orders)
        held.insert(o.get());
    QList<GenericOrderPtr> orders = memory.orders;
    OrderItemsById items = memory.items;
    QStringList beside;
    for (const auto& o : unrated.orders) {
        o->waiterCommissionMemberId = member.id;
        o->waiterCommissionPercent = member.commissionPercent - 2;
        o->notifyListeners();
        if (held.contains(o.get()))
            continue;
        beside << o->id;
        orders.append(o);
        if (const auto lines = unrated.items.constFind(o->id); lines != unrated.items.cend())
            items.insert(o->id, *lines);
    }
    ASSERT_GE(beside.size(), 20);
    PreferenceBatch batch;
    const auto saved = repository->addToBatch(batch, orders, items, OrdersRepository::DaySums::leftDirty);
    store->commit(batch);
    saved();

    const struct {
        const char* moment;
        std::function<void()> step;
    } moments[] = {
        {"right after the rate save", [] {}},
        // Opened from a report: a new record of an id the save was handed beside memory's.
        {"a stamped order held again", [&] { ASSERT_TRUE(memory.findOrHold(beside[1])); }},
        {"memory's list saved again", [&] { repository->saveNow(memory.orders, memory.items); }},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.moment);
        m.step();
        const Figures live = figures(history, std::nullopt);
        expectSame(asItWas(memory, *repository, loaded.orders.size()), live);
        expectSame(freshReading(), live);
    }
}

} // namespace
} // namespace mesavo

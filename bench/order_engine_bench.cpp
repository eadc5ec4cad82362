// The order engine with 1,000 and 100,000 stored orders, the closed ones filed over a year of closed cash
// sessions (one a day) and 60 open ones in the open session: one durable add-item (the mutation, the orders
// and products saves, the fan-out with the waiters' snapshot) and its parts; adding an order; closing an
// order; closing the cash session; saving the rates of a team of 20 with nothing left to stamp.
//
// Figures (Release, clang 16, 8 cores shared with other builds at a load of about 10; wall time, CPU time in
// brackets; the saves wait on the disk, so the wall times of the durable ones vary by a few milliseconds from
// run to run):
//
//   benchmark               1,000 orders           100,000 orders          ratio (CPU)
//   BM_AddOrder             2.69 ms (2.27)         68.9 ms (67.7)          30
//   BM_CloseOrder           1.41 ms (1.13)         18.5 ms (17.9)          16
//   BM_DurableAddItem       2.50 ms (1.66)         2.37 ms (1.80)          1.1
//   BM_CloseCashSession     152 ms (94.6)          13,377 ms (9,758)       103
//   BM_SaveTwentyRates      26.0 ms (15.5)         33.2 ms (30.1)          1.9

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/waiter_commission_member.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>

using namespace mesavo;

namespace {

constexpr int kOpenOrders = 60;
constexpr int kLinesPerOrder = 5;
constexpr int kDays = 365;
constexpr int kMembers = 20;
// The open session's day; the closed orders fill the year before it.
const LocalDateTime kToday = LocalDateTime::fromParts(2025, 3, 7);

QString memberName(int m) { return QStringLiteral("Garcom ") + QString::number(m + 1); }

class CountingHost : public LanHostPort {
public:
    qsizetype summaries = 0;
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& list) override { summaries += list.size(); }
    QCoro::Task<> broadcastMenu() override { co_return; }
    GarcomHostStatus status() const override { return GarcomHostStatus::running; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    QStringList logs() const override { return {}; }
};

// Closed order i of `closedCount` is created on day i * kDays / closedCount of the year and filed under that
// day's closed session; an open one is today's, in the open session "cash_1". Each closed order's creator is
// a team member and its rate is stamped already.
GenericOrderPtr sampleOrder(int i, bool open, int closedCount)
{
    const LocalDateTime yearStart = kToday.addDays(-kDays);
    const LocalDateTime created = open ? kToday + std::chrono::hours(12) + std::chrono::seconds(i - closedCount)
                                       : yearStart + std::chrono::seconds(qint64(i) * kDays * 86400 / closedCount);
    auto order = std::make_shared<GenericOrder>(QStringLiteral("order_") + QString::number(1741348800000LL + i),
                                                QStringLiteral("Mesa ") + QString::number(i % 40),
                                                i % 3 == 0 ? GenericOrderType::delivery : GenericOrderType::mesa,
                                                open ? GenericOrderStatus::open : GenericOrderStatus::closed,
                                                std::nullopt, created);
    order->orderNumber = i % 500 + 1;
    order->serviceFeePercent = 10;
    if (open) {
        order->cashSessionId = QStringLiteral("cash_1");
    } else {
        order->closedAt = created + std::chrono::minutes(40);
        order->cashSessionId = QStringLiteral("day_") + QString::number((created.startOfDay() - yearStart.startOfDay()) / std::chrono::days(1));
        order->createdBy = memberName(i % kMembers);
        order->waiterCommissionMemberId = QStringLiteral("m") + QString::number(i % kMembers);
        order->waiterCommissionPercent = 5;
    }
    order->payments.append(OrderPayment(QStringLiteral("Pix"), 82.5));
    OrderHistoryEntry entry;
    entry.timestamp = created;
    entry.description = QStringLiteral("Pedido criado");
    entry.user = QStringLiteral("Servidor");
    order->history.append(entry);
    return order;
}

// The year's closed sessions and today's open one.
QList<CashSession> sampleSessions()
{
    QList<CashSession> sessions;
    const LocalDateTime yearStart = kToday.addDays(-kDays);
    for (int d = 0; d < kDays; ++d) {
        CashSession day;
        day.id = QStringLiteral("day_") + QString::number(d);
        day.openedAt = yearStart.addDays(d);
        day.closedAt = yearStart.addDays(d + 1) - std::chrono::minutes(1);
        day.closingAmount = 100;
        day.closingCounted = true;
        sessions.append(day);
    }
    CashSession session;
    session.id = QStringLiteral("cash_1");
    session.openedAt = kToday + std::chrono::hours(8);
    sessions.append(session);
    return sessions;
}

QList<GenericOrderItem> sampleLines(int i)
{
    QList<GenericOrderItem> lines;
    for (int k = 0; k < kLinesPerOrder; ++k) {
        GenericOrderItem item;
        item.productId = QStringLiteral("p") + QString::number(k + 1);
        item.quantity = 1 + (i + k) % 3;
        item.unitPrice = 12.5 + k;
        item.productionSectorId = QStringLiteral("kitchen");
        item.served = true;
        lines.append(item);
    }
    return lines;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
    std::unique_ptr<AppState> state;
    QStringList openIds;
};

// Emptied before the application object goes: the states hold Qt objects.
std::map<std::pair<int, int>, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> all;
    return all;
}

// `count` stored orders, `open` of them open (the cash close needs a session it may close).
Fixture& fixture(int count, int open = kOpenOrders)
{
    auto& slot = fixtures()[{count, open}];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    auto& f = *slot;
    f.store = std::make_unique<PreferenceStore>(f.dir.filePath(QStringLiteral("prefs.sqlite")));
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    const int closedCount = count - open;
    for (int i = 0; i < count; ++i) {
        const bool isOpen = i >= closedCount;
        orders.append(sampleOrder(i, isOpen, closedCount));
        items.insert(orders.back()->id, sampleLines(i));
        if (isOpen)
            f.openIds.append(orders.back()->id);
    }
    OrdersRepository(*f.store).saveNow(orders, items);
    QList<Product> products;
    for (int k = 1; k <= 40; ++k) {
        Product p;
        p.id = QStringLiteral("p") + QString::number(k);
        p.name = QStringLiteral("Produto ") + QString::number(k);
        p.price = 10 + k;
        p.stockTracking = true;
        p.stock = 900000000;
        products.append(p);
    }
    SharedPrefsCatalogPersistence(*f.store).saveProducts(products);
    CashSessionsRepository(*f.store).save(sampleSessions());
    QList<WaiterCommissionMember> team;
    for (int m = 0; m < kMembers; ++m)
        team.append({QStringLiteral("m") + QString::number(m), memberName(m), {}, 5});
    WaiterCommissionRepository(*f.store).save(team);

    AppStatePorts ports;
    ports.lanHost = [host = f.host] { return std::static_pointer_cast<LanHostPort>(host); };
    f.state = std::make_unique<AppState>(*f.store, ports);
    QCoro::waitFor(f.state->initialize());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(); // the team loads on a later turn
    f.state->setEnableStockControl(true);
    return f;
}

void BM_DurableAddItem(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    int n = 0;
    for (auto _ : st) {
        OrdersStateFacade::AddItemArgs args;
        args.orderId = f.openIds[n % kOpenOrders];
        args.productId = QStringLiteral("p") + QString::number(1 + n % 40);
        args.quantity = 1;
        args.addedByUser = QStringLiteral("Servidor");
        ++n;
        QCoro::waitFor(f.state->addItemToGenericOrderFromGarcom(args));
    }
    // Stream listeners run later; keep their queue short between runs.
    QCoreApplication::processEvents();
    st.counters["summaries_per_add"] = double(f.host->summaries) / double(st.iterations());
    f.host->summaries = 0;
}

// Parts of one add: the waiters' snapshot over every order, and a save with nothing changed.
void BM_Snapshot(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(f.state->buildGarcomSnapshot().size());
}

void BM_UnchangedOrdersSave(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    for (auto _ : st)
        f.state->ordersFacade().persistOrders();
}

// A mutation that changes nothing: finding the lines, the fan-out and a save.
void BM_EmptyProductionMark(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    int n = 0;
    for (auto _ : st)
        QCoro::waitFor(f.state->markProductionItemsSent(f.openIds[n++ % kOpenOrders], {}));
}

// A new table order, as the board's sheet makes it; its save is left to the loop.
void BM_AddOrder(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    int n = 0;
    for (auto _ : st) {
        OrdersStateFacade::CreateOrderArgs args;
        args.label = QStringLiteral("Mesa ") + QString::number(100 + n++ % 50);
        args.createdBy = QStringLiteral("Servidor");
        benchmark::DoNotOptimize(f.state->createGenericOrderFromGarcom(args));
    }
    QCoreApplication::processEvents();
}

// Closing an order with nothing to receive; its making is not timed.
void BM_CloseOrder(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::balcao;
        args.createdBy = QStringLiteral("Servidor");
        const QString id = f.state->createGenericOrderFromGarcom(args)->id;
        QCoreApplication::processEvents();
        st.ResumeTiming();
        QCoro::waitFor(f.state->closeGenericOrder(id));
    }
    QCoreApplication::processEvents();
}

// Closing the open session, one closed order in it; opening the next one is not timed.
void BM_CloseCashSession(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)), 0);
    for (auto _ : st) {
        st.PauseTiming();
        if (!f.state->currentCashSession())
            QCoro::waitFor(f.state->openCashSession(QStringLiteral("Ana"), 100));
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::balcao;
        args.createdBy = QStringLiteral("Servidor");
        const QString id = f.state->createGenericOrderFromGarcom(args)->id;
        QCoro::waitFor(f.state->closeGenericOrder(id));
        const QString session = f.state->currentCashSession()->id;
        QCoreApplication::processEvents();
        st.ResumeTiming();
        if (!QCoro::waitFor(f.state->closeCashSession(session, std::nullopt, 100)))
            st.SkipWithError("the session did not close");
    }
    QCoreApplication::processEvents();
}

// The team sheet's save of 20 members, each waited for, every order already rated: the rates alternate so
// each save changes them.
void BM_SaveTwentyRates(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    double rate = 5;
    for (auto _ : st) {
        rate = rate == 5 ? 6 : 5;
        for (int m = 0; m < kMembers; ++m)
            QCoro::waitFor(f.state->updateWaiterCommissionRate(QStringLiteral("m") + QString::number(m), memberName(m), rate));
    }
    QCoreApplication::processEvents();
}

} // namespace

BENCHMARK(BM_EmptyProductionMark)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedOrdersSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableAddItem)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Fixed counts: each iteration adds an order to the state.
BENCHMARK(BM_AddOrder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CloseOrder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CloseCashSession)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveTwentyRates)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures().clear();
    return 0;
}

// The cash page's figures and the close sheet's load over a written store, 5,000 and 100,000 stored orders,
// memory holding none of them (every session closed): a day with 20 sessions against a day with one, the
// close sheet's load of one session's 200 orders, and the floor: one SQL read of the index rows the busy
// day's figures sum.

#include "cash/cash_session_summaries.h"
#include "cash/cash_workspace_figures.h"
#include "cash/close_cash_figures.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

using namespace mesavo;

namespace {

constexpr int kSessionsOnDay = 20;
constexpr int kOrdersPerSession = 200;

struct CashData {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<OrdersRepository> repository;
    OrdersStateStore memory;
    std::unique_ptr<OrderHistory> history;
    QList<std::shared_ptr<CashSession>> sessions;
    LocalDateTime busyDay = LocalDateTime::fromParts(2026, 3, 7, 12, 0);
    LocalDateTime quietDay = LocalDateTime::fromParts(2026, 3, 8, 12, 0);
};

// 20 sessions on the busy day and one on the quiet day, 200 orders each filed under it; the other stored
// orders under older sessions. Written once per size, then the repository starts over as a new start would
// and memory holds none of them.
CashData& cashData(int orders)
{
    static std::map<int, std::unique_ptr<CashData>> made;
    auto& slot = made[orders];
    if (slot)
        return *slot;
    slot = std::make_unique<CashData>();
    CashData& d = *slot;
    for (int s = 0; s <= kSessionsOnDay; ++s) {
        auto session = std::make_shared<CashSession>();
        session->id = QStringLiteral("s%1").arg(s);
        session->openedAt = s < kSessionsOnDay ? d.busyDay.startOfDay() + std::chrono::minutes(s * 60)
                                               : d.quietDay.startOfDay() + std::chrono::hours(8);
        session->closedAt = session->openedAt + std::chrono::minutes(50);
        session->initialAmount = 100;
        d.sessions.append(session);
    }
    // The day's sessions' orders are the last ones written, older history before them.
    const int older = std::max(0, orders - (kSessionsOnDay + 1) * kOrdersPerSession);
    QList<GenericOrderPtr> list;
    OrderItemsById items;
    for (int i = 0; i < orders; ++i) {
        const bool ofTheDays = i >= older;
        const int s = ofTheDays ? (i - older) / kOrdersPerSession : i / kOrdersPerSession;
        const LocalDateTime created = ofTheDays ? d.sessions[s]->openedAt + std::chrono::seconds((i - older) % kOrdersPerSession)
                                                : LocalDateTime::fromParts(2025, 1, 1, 12, 0) + std::chrono::minutes(i);
        auto order = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(i), QStringLiteral("%1").arg(i % 30),
                                                    GenericOrderType::mesa, GenericOrderStatus::closed, std::nullopt, created);
        order->closedAt = created;
        order->cashSessionId = ofTheDays ? QStringLiteral("s%1").arg(s) : QStringLiteral("old%1").arg(s);
        order->payments.append(OrderPayment(i % 2 ? QStringLiteral("Dinheiro") : QStringLiteral("Pix"), 30));
        GenericOrderItem item;
        item.productId = QStringLiteral("p%1").arg(i % 40);
        item.quantity = 2;
        item.unitPrice = 15;
        items.insert(order->id, {item});
        list.append(order);
    }
    d.store = std::make_unique<PreferenceStore>(d.dir.filePath(QStringLiteral("prefs.sqlite")));
    OrdersRepository(*d.store).saveNow(list, items);
    d.store.reset();
    d.store = std::make_unique<PreferenceStore>(d.dir.filePath(QStringLiteral("prefs.sqlite")));
    d.repository = std::make_unique<OrdersRepository>(*d.store);
    // Loaded as a start loads it, then memory lets go of every order (their sessions are closed).
    (void)QCoro::waitFor(d.repository->load());
    d.repository->saveNow({}, {});
    d.history = std::make_unique<OrderHistory>(d.memory, *d.repository);
    return d;
}

void BM_WorkspaceBusyDay(benchmark::State& st)
{
    auto& d = cashData(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(computeCashWorkspaceFigures(d.sessions, nullptr, *d.history, d.busyDay));
}
BENCHMARK(BM_WorkspaceBusyDay)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WorkspaceQuietDay(benchmark::State& st)
{
    auto& d = cashData(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(computeCashWorkspaceFigures(d.sessions, nullptr, *d.history, d.quietDay));
}
BENCHMARK(BM_WorkspaceQuietDay)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the close sheet's load reads and computes: one session's 200 orders, decoded.
void BM_CloseSheetLoad(benchmark::State& st)
{
    auto& d = cashData(int(st.range(0)));
    const CashSession& session = *d.sessions[3];
    for (auto _ : st) {
        const auto source = closeCashSource(*d.history, &session, session.id, {}, {});
        benchmark::DoNotOptimize(computeCloseCashFigures(source, {}));
    }
}
BENCHMARK(BM_CloseSheetLoad)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor of the busy day: one SELECT of the index rows its figures sum (totals and paid cents of the 20
// sessions' 4,000 orders).
void BM_BareRowsReadBusyDay(benchmark::State& st)
{
    auto& d = cashData(int(st.range(0)));
    QVariantList ids;
    QStringList marks;
    for (int s = 0; s < kSessionsOnDay; ++s) {
        ids << QStringLiteral("s%1").arg(s);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("SELECT cash_session_id, total_cents, paid_cents FROM stored_order_index "
                                          "WHERE cash_session_id IN (%1)")
                               .arg(marks.join(QLatin1Char(',')))
                               .toUtf8();
    for (auto _ : st) {
        qint64 total = 0;
        d.store->select(sql.constData(), ids, [&](const QSqlQuery& q) { total += q.value(1).toLongLong(); });
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BareRowsReadBusyDay)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The cash page's figures and the close sheet's load over 50,000 stored orders: a day with 20 sessions
// against a day with one, and the sheet's load against a bare pass that compares session ids and evaluates
// the session's 200 orders, and the busy day against the same pass with the check of its 4,000 orders.

#include "cash/cash_workspace_figures.h"
#include "cash/close_cash_figures.h"
#include "models/order_financial_check.h"
#include "state/cash/app_state_cash_session_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>

using namespace mesavo;

namespace {

constexpr int kOrders = 50000;
constexpr int kSessionsOnDay = 20;
constexpr int kOrdersPerSession = 200;

struct CashData {
    QList<std::shared_ptr<CashSession>> sessions;
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    LocalDateTime busyDay = LocalDateTime::fromParts(2026, 3, 7, 12, 0);
    LocalDateTime quietDay = LocalDateTime::fromParts(2026, 3, 8, 12, 0);
};

const CashData& cashData()
{
    static const CashData data = [] {
        CashData d;
        // 20 sessions on the busy day, one on the quiet day; each with 200 orders stamped with its id.
        for (int s = 0; s <= kSessionsOnDay; ++s) {
            auto session = std::make_shared<CashSession>();
            session->id = QStringLiteral("s%1").arg(s);
            session->openedAt = s < kSessionsOnDay ? d.busyDay.startOfDay() + std::chrono::minutes(s * 60)
                                                   : d.quietDay.startOfDay() + std::chrono::hours(8);
            session->closedAt = session->openedAt + std::chrono::minutes(50);
            session->initialAmount = 100;
            d.sessions.append(session);
        }
        for (int i = 0; i < kOrders; ++i) {
            auto order = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(i), QStringLiteral("%1").arg(i % 30),
                                                        GenericOrderType::mesa, GenericOrderStatus::closed, std::nullopt,
                                                        LocalDateTime::fromParts(2025, 1, 1, 12, 0) + std::chrono::minutes(i));
            const int s = i / kOrdersPerSession;
            order->cashSessionId = s <= kSessionsOnDay ? QStringLiteral("s%1").arg(s) : QStringLiteral("old%1").arg(s);
            order->payments.append(OrderPayment(i % 2 ? QStringLiteral("Dinheiro") : QStringLiteral("Pix"), 30));
            GenericOrderItem item;
            item.productId = QStringLiteral("p%1").arg(i % 40);
            item.quantity = 2;
            item.unitPrice = 15;
            d.items.insert(order->id, {item});
            d.orders.append(order);
        }
        return d;
    }();
    return data;
}

void BM_WorkspaceBusyDay(benchmark::State& st)
{
    const auto& d = cashData();
    for (auto _ : st)
        benchmark::DoNotOptimize(computeCashWorkspaceFigures(d.sessions, nullptr, d.orders, d.items, d.busyDay));
}
BENCHMARK(BM_WorkspaceBusyDay)->Unit(benchmark::kMillisecond);

void BM_WorkspaceQuietDay(benchmark::State& st)
{
    const auto& d = cashData();
    for (auto _ : st)
        benchmark::DoNotOptimize(computeCashWorkspaceFigures(d.sessions, nullptr, d.orders, d.items, d.quietDay));
}
BENCHMARK(BM_WorkspaceQuietDay)->Unit(benchmark::kMillisecond);

// What the close sheet's load does with the state's lists.
void BM_CloseSheetLoad(benchmark::State& st)
{
    const auto& d = cashData();
    QList<CashSession> values;
    for (const auto& s : d.sessions)
        values.append(*s);
    for (auto _ : st) {
        CloseCashSource source{AppStateCashSessionService::ordersForSessionView(values, d.orders, QStringLiteral("s3"),
                                                                                d.busyDay),
                               d.items};
        benchmark::DoNotOptimize(computeCloseCashFigures(source, {}));
    }
}
BENCHMARK(BM_CloseSheetLoad)->Unit(benchmark::kMillisecond);

// The floor: one pass comparing session ids, and the check of each of the session's orders.
void BM_BarePassAndEvaluation(benchmark::State& st)
{
    const auto& d = cashData();
    const QString id = QStringLiteral("s3");
    for (auto _ : st) {
        double total = 0;
        for (const auto& order : d.orders)
            if (order->cashSessionId == id)
                total += OrderFinancialCheck::evaluate(d.items.value(order->id), *order).grandTotal;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BarePassAndEvaluation)->Unit(benchmark::kMillisecond);

// The busy day's floor: one pass looking each order's session up among the day's 20, and the check of each of
// their 4,000 orders.
void BM_BarePassAndEvaluationBusyDay(benchmark::State& st)
{
    const auto& d = cashData();
    QSet<QString> ids;
    for (int s = 0; s < kSessionsOnDay; ++s)
        ids.insert(QStringLiteral("s%1").arg(s));
    for (auto _ : st) {
        double total = 0;
        for (const auto& order : d.orders)
            if (order->cashSessionId && ids.contains(*order->cashSessionId))
                total += OrderFinancialCheck::evaluate(d.items.value(order->id), *order).grandTotal;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BarePassAndEvaluationBusyDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The orders board: its inputs (the session's orders, the filter, the counts and every shown card's figures)
// after one order of the open session changed in place, with 1,000 and with 100,000 stored orders, 300 of
// them in the open session.

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "orders/board/orders_board_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

using namespace mesavo;

namespace {

constexpr int kSessionOrders = 300;
constexpr int kLinesPerOrder = 4;

struct BoardFixture {
    OrdersBoardSource source;
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    LocalDateTime now = LocalDateTime::fromParts(2025, 3, 7, 20, 0);
    GenericOrderPtr changed;

    explicit BoardFixture(int stored)
    {
        source.cashSessionId = QStringLiteral("session-open");
        for (int i = 0; i < stored; ++i) {
            const bool inSession = i >= stored - kSessionOrders;
            const auto type = GenericOrderType(i % 3);
            auto order = std::make_shared<GenericOrder>(QStringLiteral("order-%1").arg(i), QString::number(i % 40 + 1), type,
                                                        inSession && i % 4 != 0 ? GenericOrderStatus::open : GenericOrderStatus::closed,
                                                        std::nullopt, now - std::chrono::minutes(stored - i));
            order->cashSessionId = inSession ? QStringLiteral("session-open") : QStringLiteral("session-%1").arg(i / 500);
            order->orderNumber = i % 999 + 1;
            if (order->status == GenericOrderStatus::closed)
                order->closedAt = order->createdAt + std::chrono::minutes(30);
            QList<GenericOrderItem> lines;
            for (int l = 0; l < kLinesPerOrder; ++l) {
                GenericOrderItem item;
                item.productId = QStringLiteral("p%1").arg(l);
                item.unitPrice = 5 + l;
                item.quantity = 1 + l % 2;
                lines.append(item);
            }
            source.items.insert(order->id, lines);
            source.orders.append(order);
        }
        changed = source.orders.at(stored - 10);
    }
};

void BM_BoardAfterOneOrderChanged(benchmark::State& st)
{
    BoardFixture f(int(st.range(0)));
    OrdersBoardModel model;
    model.build(f.source, OrdersStatusFilter::open, f.now); // the first build walks every stored order once
    int round = 0;
    for (auto _ : st) {
        // One order of the session changed in place, as the state changes it; the list stays the same.
        f.changed->label = QString::number(++round % 40 + 1);
        auto lines = f.source.items.value(f.changed->id);
        lines.first().quantity = 1 + round % 3;
        f.source.items.insert(f.changed->id, lines);
        const auto inputs = model.build(f.source, OrdersStatusFilter::open, f.now);
        double total = 0;
        for (const auto& order : inputs.orders) {
            const auto card = OrdersBoardModel::desktopCard(*f.l10n, *order, f.source.items.value(order->id), f.now, false, false);
            total += card.check.grandTotal;
        }
        benchmark::DoNotOptimize(total);
    }
    st.counters["shown"] = double(model.build(f.source, OrdersStatusFilter::open, f.now).orders.size());
}
BENCHMARK(BM_BoardAfterOneOrderChanged)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with the state's list replaced (an order added): the one walk over every stored order.
void BM_BoardAfterAnOrderWasAdded(benchmark::State& st)
{
    BoardFixture f(int(st.range(0)));
    OrdersBoardModel model;
    model.build(f.source, OrdersStatusFilter::open, f.now);
    for (auto _ : st) {
        auto copy = f.source.orders;
        copy.detach();
        f.source.orders = copy;
        benchmark::DoNotOptimize(model.build(f.source, OrdersStatusFilter::open, f.now));
    }
}
BENCHMARK(BM_BoardAfterAnOrderWasAdded)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The order engine: one durable add-item (the mutation, the orders and products saves, the fan-out with the
// waiters' snapshot) with 1,000 and 100,000 stored orders, 60 of them open.

#include "models/generic_order.h"
#include "models/generic_order_item.h"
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

// Counts what reaches the waiters, as a running host would receive it.
class CountingHost : public LanHostPort {
public:
    qsizetype summaries = 0;
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& list) override { summaries += list.size(); }
    QCoro::Task<> broadcastMenu() override { co_return; }
    GarcomHostStatus status() const override { return GarcomHostStatus::running; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    QStringList logs() const override { return {}; }
};

GenericOrderPtr sampleOrder(int i, bool open)
{
    const LocalDateTime created = LocalDateTime::fromParts(2025, 3, 7, 12, 0) + std::chrono::seconds(i);
    auto order = std::make_shared<GenericOrder>(QStringLiteral("order_") + QString::number(1741348800000LL + i),
                                                QStringLiteral("Mesa ") + QString::number(i % 40),
                                                i % 3 == 0 ? GenericOrderType::delivery : GenericOrderType::mesa,
                                                open ? GenericOrderStatus::open : GenericOrderStatus::closed,
                                                std::nullopt, created);
    order->orderNumber = i % 500 + 1;
    if (!open)
        order->closedAt = created + std::chrono::minutes(40);
    order->serviceFeePercent = 10;
    order->cashSessionId = QStringLiteral("cash_1");
    order->payments.append(OrderPayment(QStringLiteral("Pix"), 82.5));
    OrderHistoryEntry entry;
    entry.timestamp = created;
    entry.description = QStringLiteral("Pedido criado");
    entry.user = QStringLiteral("Servidor");
    order->history.append(entry);
    return order;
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
std::map<int, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture& fixture(int count)
{
    auto& slot = fixtures()[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    auto& f = *slot;
    f.store = std::make_unique<PreferenceStore>(f.dir.filePath(QStringLiteral("prefs.sqlite")));
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    for (int i = 0; i < count; ++i) {
        const bool open = i >= count - kOpenOrders;
        orders.append(sampleOrder(i, open));
        items.insert(orders.back()->id, sampleLines(i));
        if (open)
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
    CashSession session;
    session.id = QStringLiteral("cash_1");
    session.openedAt = LocalDateTime::fromParts(2025, 3, 7, 8, 0);
    CashSessionsRepository(*f.store).save({session});

    AppStatePorts ports;
    ports.lanHost = [host = f.host] { return std::static_pointer_cast<LanHostPort>(host); };
    f.state = std::make_unique<AppState>(*f.store, ports);
    QCoro::waitFor(f.state->initialize());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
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

} // namespace

BENCHMARK(BM_EmptyProductionMark)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedOrdersSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableAddItem)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures().clear();
    return 0;
}

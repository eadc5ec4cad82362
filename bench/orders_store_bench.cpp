// The orders store: saving one changed order among 1,000 and 100,000 stored ones (30 of them open), against a bare SQLite
// commit of the same bytes; and the start-up decode and build of 100,000 orders against a bare parse of the
// same texts.

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "state/orders/orders_repository.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>

using namespace mesavo;

namespace {

constexpr int kLinesPerOrder = 5;
constexpr int kOpenOrders = 30; // the last ones: tables still being served, watched at every save

GenericOrderPtr sampleOrder(int i, bool open = false)
{
    const LocalDateTime created = LocalDateTime::fromParts(2025, 3, 7, 12, 0, 0, 0, 0) + std::chrono::seconds(i);
    auto order = std::make_shared<GenericOrder>(QStringLiteral("order_") + QString::number(1741348800000LL + i),
                                                QStringLiteral("Mesa ") + QString::number(i % 40),
                                                i % 3 == 0 ? GenericOrderType::delivery : GenericOrderType::mesa,
                                                open ? GenericOrderStatus::open : GenericOrderStatus::closed,
                                                std::nullopt, created);
    order->orderNumber = i % 500 + 1;
    if (!open)
        order->closedAt = created + std::chrono::minutes(40);
    order->serviceFeePercent = 10;
    order->cashSessionId = QStringLiteral("1741338000000");
    order->payments.append(OrderPayment(QStringLiteral("Dinheiro"), 50, Json::parse(R"({"cashReceivedAmount": 60.0})")));
    order->payments.append(OrderPayment(QStringLiteral("Pix"), 32.5));
    OrderHistoryEntry entry;
    entry.timestamp = created;
    entry.action = OrderHistoryAction::created;
    entry.description = QStringLiteral("Pedido criado");
    entry.user = QStringLiteral("Servidor");
    entry.actorType = OrderActorType::server;
    entry.actorName = entry.user;
    entry.actionGroup = QStringLiteral("order_lifecycle");
    order->history.append(entry);
    return order;
}

QList<GenericOrderItem> sampleLines(int i)
{
    QList<GenericOrderItem> lines;
    for (int k = 0; k < kLinesPerOrder; ++k) {
        GenericOrderItem item;
        item.productId = QStringLiteral("p") + QString::number(k + 1) + QStringLiteral("_1741300000000");
        item.quantity = 1 + (i + k) % 3;
        item.unitPrice = 12.5 + k;
        item.productionSectorId = QStringLiteral("kitchen");
        item.productionSectorName = QStringLiteral("Cozinha");
        item.note = k == 0 ? std::optional<QString>(QStringLiteral("sem cebola")) : std::nullopt;
        item.served = true;
        lines.append(item);
    }
    return lines;
}

// One stored data set per size, kept for the whole run.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    OrdersSnapshot state;
};

std::map<int, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture& fixture(int count)
{
    auto& slot = fixtures()[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->store = std::make_unique<PreferenceStore>(slot->dir.filePath(QStringLiteral("prefs.sqlite")));
        QList<GenericOrderPtr> orders;
        OrderItemsById items;
        for (int i = 0; i < count; ++i) {
            orders.append(sampleOrder(i, i >= count - kOpenOrders));
            items.insert(orders.back()->id, sampleLines(i));
        }
        OrdersRepository(*slot->store).saveNow(orders, items);
        // The state as start-up leaves it: loaded back from the store.
        slot->state = QCoro::waitFor(OrdersRepository(*slot->store).load());
    }
    return *slot;
}

// What the state does to one (closed) order: a line corrected in place, the order's version raised, which
// notifies.
void changeOneOrder(OrdersSnapshot& state, int n)
{
    auto& order = state.orders[n % state.orders.size()];
    auto& lines = state.items[order->id];
    lines[n % kLinesPerOrder].served = !lines[n % kLinesPerOrder].served;
    order->incrementVersion();
}

void BM_SaveOneChangedOrder(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    OrdersRepository repository(*f.store);
    int n = 0;
    for (auto _ : st) {
        changeOneOrder(f.state, n += 7919);
        repository.saveNow(f.state.orders, f.state.items);
    }
}

// A new open order saved, then taken out again with its lines: the list grows and shrinks by one.
void BM_AddThenRemoveOneOrder(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    OrdersRepository repository(*f.store);
    std::chrono::nanoseconds adding{}, removing{};
    int n = 0;
    for (auto _ : st) {
        auto order = sampleOrder(1'000'000 + ++n, true);
        f.state.orders.append(order);
        f.state.items.insert(order->id, sampleLines(n));
        const auto t0 = std::chrono::steady_clock::now();
        repository.saveNow(f.state.orders, f.state.items);
        const auto t1 = std::chrono::steady_clock::now();
        f.state.items.remove(order->id);
        f.state.orders.removeLast();
        repository.saveNow(f.state.orders, f.state.items);
        adding += t1 - t0;
        removing += std::chrono::steady_clock::now() - t1;
    }
    st.counters["add_us"] = double(adding.count()) / 1000.0 / double(st.iterations());
    st.counters["remove_us"] = double(removing.count()) / 1000.0 / double(st.iterations());
}

// The floor: one transaction writing that order's two texts, straight through SQL, same file settings.
void BM_BareCommitOfOneOrder(benchmark::State& st)
{
    QTemporaryDir dir;
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(dir.filePath(QStringLiteral("bare.sqlite")));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        q.exec(QStringLiteral("CREATE TABLE t (key TEXT NOT NULL, seq INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key, seq)) WITHOUT ROWID"));
        const auto order = sampleOrder(1);
        const QString orderText = QString::fromStdString(order->toJson().dump());
        Json items = Json::array();
        for (const auto& line : sampleLines(1))
            items.push_back(line.toJson());
        const QString itemsText = QString::fromStdString(Json{{"orderId", order->id.toStdString()}, {"items", items}}.dump());
        QSqlQuery upsert(db);
        upsert.prepare(QStringLiteral("INSERT OR REPLACE INTO t (key, seq, value) VALUES (?, ?, ?)"));
        for (auto _ : st) {
            q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            upsert.bindValue(0, prefkeys::genericOrders);
            upsert.bindValue(1, 1);
            upsert.bindValue(2, orderText);
            upsert.exec();
            upsert.bindValue(0, prefkeys::genericOrderItems);
            upsert.bindValue(1, 1);
            upsert.bindValue(2, itemsText);
            upsert.exec();
            q.exec(QStringLiteral("COMMIT"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

// Start-up: read both lists, decode and build every record, file them (the loop's yields included: at most
// one event-loop turn per 8 ms slice).
void BM_LoadOrders(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    for (auto _ : st) {
        auto snapshot = QCoro::waitFor(OrdersRepository(*f.store).load());
        benchmark::DoNotOptimize(snapshot.orders.size());
    }
    // Loading again replaced the tracking; give the save benchmarks the state that matches it.
    f.state = QCoro::waitFor(OrdersRepository(*f.store).load());
}

// The floor: read the same texts from the store and parse each one, on one thread, building nothing.
void BM_BareParseOfTheStoredTexts(benchmark::State& st)
{
    auto& f = fixture(int(st.range(0)));
    for (auto _ : st) {
        size_t total = 0;
        for (const QString& key : {prefkeys::genericOrders, prefkeys::genericOrderItems}) {
            const QStringList texts = f.store->getStringList(key).value_or(QStringList());
            for (const QString& text : texts)
                total += Json::parse(text.toStdString()).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_BareCommitOfOneOrder)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_SaveOneChangedOrder)->Unit(benchmark::kMicrosecond)->Arg(1'000)->Arg(100'000)->Iterations(200);
BENCHMARK(BM_AddThenRemoveOneOrder)->Unit(benchmark::kMicrosecond)->Arg(100'000)->Iterations(50);
BENCHMARK(BM_BareParseOfTheStoredTexts)->Unit(benchmark::kMillisecond)->Arg(100'000)->Iterations(3);
BENCHMARK(BM_LoadOrders)->Unit(benchmark::kMillisecond)->Arg(100'000)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures().clear(); // the stores close while the application still exists
    return 0;
}

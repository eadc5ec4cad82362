// Encoding and decoding the stored order forms: 100,000 orders with 5 lines each, as JSON text and back.

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <vector>

using namespace mesavo;

namespace {

// Measures how long order records and their lines take to become JSON text and to be read back,
// with the record conversions and the text parsing also timed apart. Sample records derived from
// an index are built and encoded once, then shared read-only by four of the benchmarks; the fifth
// makes its own text. The encoders that prepare the shared text are the ones the encode benchmark
// times, so a change to them also changes what the decoders read.
constexpr int kOrders = 100'000;
constexpr int kLinesPerOrder = 5;

// Every varying field derives from i, so each run gets the same values. For i = 41 the id is
// order_1741348800041, the label is "Mesa 1", the type is mesa (41 % 3 is 2), the number is 42,
// and the order runs from 12:00:41 to 12:40:41.
GenericOrder sampleOrder(int i)
{
    const LocalDateTime created = LocalDateTime::fromParts(2025, 3, 7, 12, 0, 0, 0, 0) + std::chrono::seconds(i);
    GenericOrder order(QStringLiteral("order_") + QString::number(1741348800000LL + i), QStringLiteral("Mesa ") + QString::number(i % 40),
                       i % 3 == 0 ? GenericOrderType::delivery : GenericOrderType::mesa, GenericOrderStatus::closed,
                       std::nullopt, created);
    order.orderNumber = i % 500 + 1;
    order.closedAt = created + std::chrono::minutes(40);
    order.serviceFeePercent = 10;
    order.cashSessionId = QStringLiteral("1741338000000");
    order.payments.append(OrderPayment(QStringLiteral("Dinheiro"), 50, Json::parse(R"({"cashReceivedAmount": 60.0})")));
    order.payments.append(OrderPayment(QStringLiteral("Pix"), 32.5));
    // The trailing underscore keeps this entry apart from the `created` time already declared in
    // the same scope.
    OrderHistoryEntry created_;
    created_.timestamp = created;
    created_.action = OrderHistoryAction::created;
    created_.description = QStringLiteral("Pedido criado");
    created_.user = QStringLiteral("Servidor");
    created_.actorType = OrderActorType::server;
    created_.actorName = created_.user;
    created_.actionGroup = QStringLiteral("order_lifecycle");
    order.history.append(created_);
    // The copy keeps the user, actor and group, so only the time, action and description are set
    // again. The dereference of closedAt below relies on its having been assigned above.
    OrderHistoryEntry closed = created_;
    closed.timestamp = *order.closedAt;
    closed.action = OrderHistoryAction::closed;
    closed.description = QStringLiteral("Pedido fechado");
    order.history.append(closed);
    return order;
}

QList<GenericOrderItem> sampleLines(int i)
{
    QList<GenericOrderItem> lines;
    for (int k = 0; k < kLinesPerOrder; ++k) {
        GenericOrderItem item;
        item.productId = QStringLiteral("p") + QString::number(k + 1) + QStringLiteral("_1741300000000");
        // Quantities cycle through 1 to 3 across lines and orders: i = 4 gives 2, 3, 1, 2, 3.
        item.quantity = 1 + (i + k) % 3;
        item.unitPrice = 12.5 + k;
        item.productionSectorId = QStringLiteral("kitchen");
        item.productionSectorName = QStringLiteral("Cozinha");
        item.note = k == 0 ? std::optional<QString>(QStringLiteral("sem cebola")) : std::nullopt;
        item.served = true;
        item.productionSentQuantity = item.quantity;
        // Only the second line has an addition, so one line in five carries filled addition maps
        // and the others leave them empty.
        if (k == 1) {
            item.additions.insert(QStringLiteral("a1"), 1);
            item.additionPrices.insert(QStringLiteral("a1"), 3);
        }
        lines.append(item);
    }
    return lines;
}

// Records and their encoded texts side by side. A line holds no order id, so lines[i] belongs to
// orders[i] by position alone and the two lists must grow together.
struct Data {
    QList<GenericOrder> orders;
    QList<QList<GenericOrderItem>> lines; // per order, in the orders' order
    std::string ordersText;
    std::string linesText;
};

// Builds the complete JSON array in memory before writing it out, so its time covers both the
// record conversion and the text.
std::string encodeOrders(const QList<GenericOrder>& orders)
{
    Json list = Json::array();
    for (const GenericOrder& o : orders)
        list.push_back(o.toJson());
    return list.dump();
}

std::string encodeLines(const QList<QList<GenericOrderItem>>& perOrder)
{
    Json list = Json::array();
    for (const QList<GenericOrderItem>& lines : perOrder) {
        Json array = Json::array();
        for (const GenericOrderItem& item : lines)
            array.push_back(item.toJson());
        // Moving hands over the finished inner array instead of copying its five objects.
        list.push_back(std::move(array));
    }
    return list.dump();
}

// The static is built on the first call and the same reference is returned afterwards. Callers
// fetch it before their timed loop; inside the loop, the first pass would also pay for building
// and encoding 100,000 orders.
const Data& data()
{
    static const Data d = [] {
        Data out;
        out.orders.reserve(kOrders);
        out.lines.reserve(kOrders);
        for (int i = 0; i < kOrders; ++i) {
            out.orders.append(sampleOrder(i));
            out.lines.append(sampleLines(i));
        }
        out.ordersText = encodeOrders(out.orders);
        out.linesText = encodeLines(out.lines);
        return out;
    }();
    return d;
}

// Records to JSON text: the 100,000 orders, then their 500,000 lines.
void BM_EncodeOrdersAndLines(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        std::string orders = encodeOrders(d.orders);
        std::string lines = encodeLines(d.lines);
        benchmark::DoNotOptimize(orders);
        benchmark::DoNotOptimize(lines);
    }
    // Size of the two prepared texts together, in millions of bytes. It describes one pass and is
    // not multiplied by the iterations.
    state.counters["MB"] = static_cast<double>(d.ordersText.size() + d.linesText.size()) / 1e6;
}

// JSON text back to records.
void BM_DecodeOrdersAndLines(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        QList<GenericOrder> orders;
        orders.reserve(kOrders);
        // The range-for keeps the parsed temporary alive until the loop ends. Before C++23,
        // chaining a call that returns a reference into it would leave the loop reading a
        // destroyed value.
        for (const Json& o : Json::parse(d.ordersText))
            orders.append(GenericOrder::fromJson(o));
        QList<QList<GenericOrderItem>> perOrder;
        perOrder.reserve(kOrders);
        for (const Json& array : Json::parse(d.linesText)) {
            QList<GenericOrderItem> lines;
            for (const Json& line : array)
                lines.append(GenericOrderItem::fromJson(line));
            perOrder.append(std::move(lines));
        }
        benchmark::DoNotOptimize(orders);
        benchmark::DoNotOptimize(perOrder);
    }
}

// The parts on their own: the record conversions without text, and the text without records.
void BM_OrdersToJsonValues(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        // The list is created inside the loop, so freeing the previous pass's values counts
        // towards the time as well.
        Json list = Json::array();
        for (const GenericOrder& o : d.orders)
            list.push_back(o.toJson());
        benchmark::DoNotOptimize(list);
    }
}

void BM_ParseTextOnly(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        Json orders = Json::parse(d.ordersText);
        Json lines = Json::parse(d.linesText);
        benchmark::DoNotOptimize(orders);
        benchmark::DoNotOptimize(lines);
    }
}

// One JSON object keyed by order id, read as an ordered_json: each key is looked up among the keys before it,
// so the cost grows with the square of the number of orders. Shown at small sizes for comparison.
void BM_ParseOrderedObjectByOrderId(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::string text = "{";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += ',';
        text += "\"order_" + std::to_string(1741348800000LL + i) + "\":[]";
    }
    // For n = 2 the text is {"order_1741348800000":[],"order_1741348800001":[]}. It is complete
    // before the timed loop, which then covers parsing alone.
    text += '}';
    for (auto _ : state) {
        Json map = Json::parse(text);
        benchmark::DoNotOptimize(map);
    }
}

BENCHMARK(BM_EncodeOrdersAndLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeOrdersAndLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrdersToJsonValues)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseTextOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
// Scanning all earlier keys takes n(n-1)/2 comparisons: about 12.5 million for 5,000 keys and 200
// million for 20,000, hence the small sizes and the single iteration.
BENCHMARK(BM_ParseOrderedObjectByOrderId)->Unit(benchmark::kMillisecond)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

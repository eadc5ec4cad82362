#include "reports/reports_manager.h"

#include "cash/cash_session_summaries.h"
#include "models/catalogue_access.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "reports/report_selections.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace mesavo::reports {

namespace {

const QList<GenericOrderItem>& itemsOf(const OrderItemsById& items, const QString& orderId)
{
    static const QList<GenericOrderItem> kNoItems;
    const auto found = items.constFind(orderId);
    return found != items.cend() ? *found : kNoItems;
}


// The actor's name, or the user's when no actor is recorded; trimmed.
QString entryName(const OrderHistoryEntry& entry)
{
    return entry.actorName ? entry.actorName->trimmed() : entry.user.trimmed();
}

// Whole minutes from a to b, truncated; a clock set back between them gives 0.
double wholeMinutesBetween(const LocalDateTime& a, const LocalDateTime& b)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(b - a).count();
    return minutes > 0 ? static_cast<double>(minutes) : 0.0;
}

qint64 dayNumber(const LocalDateTime& t)
{
    return std::chrono::floor<std::chrono::days>(t.timePoint()).time_since_epoch().count();
}

// DateRange::contains with its two limits worked out once for a walk.
struct PeriodBounds {
    explicit PeriodBounds(const DateRange& range)
        : after(range.start - std::chrono::seconds(1)), before(range.end + std::chrono::seconds(1))
    {
    }
    bool contains(const LocalDateTime& t) const { return t > after && t < before; }
    LocalDateTime after;
    LocalDateTime before;
};

bool isCounted(const GenericOrder& order, const PeriodBounds& bounds)
{
    return order.status == GenericOrderStatus::closed && order.closedAt && bounds.contains(*order.closedAt);
}

constexpr qsizetype kOrdersAhead = 8;
constexpr qsizetype kHistoriesAhead = 4;

void prefetchReportOrder(const GenericOrder* order)
{
    if (!order)
        return;
    __builtin_prefetch(&order->createdAt);
    __builtin_prefetch(&order->closedAt);
    __builtin_prefetch(&order->history);
}

void prefetchOrderHistory(const GenericOrder* order)
{
    if (!order)
        return;
    const OrderHistoryEntry* entry = order->history.constData();
    for (qsizetype i = 0; i < order->history.size(); ++i)
        __builtin_prefetch(&entry[i].timestamp);
}

const QString kWithoutIdentification = QStringLiteral("Sem identificacao");
const QString kUnknownItem = QStringLiteral("Item não identificado");

// Where a walk over the orders in the store's order first meets a figure: its order's place (memory's orders
// not stored yet last, in memory's order), then where it comes within the order.
struct MetAt {
    qint64 place = 0;
    qsizetype memoryAt = -1;
    int within = 0;
    bool operator<(const MetAt& o) const
    {
        return std::tie(place, memoryAt, within) < std::tie(o.place, o.memoryAt, o.within);
    }
};

// Cents and counts per key, listed as that walk first meets each key (the reports' maps keep that order).
template <typename Key>
class FirstMetTotals {
public:
    void add(const Key& key, const MetAt& at, qint64 cents, int count)
    {
        auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.key == key; });
        if (found == m_slots.end()) {
            m_slots.push_back({key, at, cents, count});
            return;
        }
        found->first = std::min(found->first, at);
        found->cents += cents;
        found->count += count;
    }
    void into(OrderedMap<Key, double>& amounts, OrderedMap<Key, int>* counts = nullptr) const
    {
        std::vector<const Slot*> met;
        for (const Slot& s : m_slots)
            met.push_back(&s);
        std::stable_sort(met.begin(), met.end(), [](const Slot* a, const Slot* b) { return a->first < b->first; });
        for (const Slot* s : met) {
            amounts.insert(s->key, Money::fromCents(s->cents).toReal());
            if (counts)
                counts->insert(s->key, s->count);
        }
    }

private:
    struct Slot {
        Key key;
        MetAt first;
        qint64 cents = 0;
        int count = 0;
    };
    std::vector<Slot> m_slots; // a day's hours, a handful of methods
};

// The money of closed orders as the sales report and the daily summary count it, from the index's sums of
// the stored orders and memory's records: each sum in cents, as adding each order's figures would give.
struct ClosedTotals {
    int orders = 0;
    int unsettled = 0;
    int tableOrders = 0;
    int counterOrders = 0;
    int deliveryOrders = 0;
    Money sold;
    Money received;
    Money receivable;
    FirstMetTotals<int> byHour;
    FirstMetTotals<QString> byMethod;

    void countType(std::optional<GenericOrderType> type, int count)
    {
        if (!type)
            return;
        switch (*type) {
        case GenericOrderType::delivery: deliveryOrders += count; break;
        case GenericOrderType::mesa: tableOrders += count; break;
        case GenericOrderType::balcao: counterOrders += count; break;
        }
    }
    void add(const StoredOrderSums& stored)
    {
        for (const auto& g : stored.groups) {
            orders += g.orders;
            if (!g.settled)
                unsettled += g.orders;
            countType(g.type, g.orders);
            sold += Money::fromCents(g.totalCents);
            received += Money::fromCents(g.paidCents);
            receivable += Money::fromCents(g.receivableCents);
            byHour.add(g.hour, {g.firstSeq, -1, 0}, g.totalCents, g.orders);
        }
        for (const auto& m : stored.methods)
            byMethod.add(m.method, {m.firstSeq, -1, m.firstPlace}, m.cents, m.payments);
    }
    void add(const GenericOrder& order, const QList<GenericOrderItem>& lines, const MetAt& at)
    {
        const auto check = OrderFinancialCheck::evaluate(lines, order);
        const Money total = Money::fromReal(check.grandTotal);
        ++orders;
        if (!check.isSettled)
            ++unsettled;
        countType(order.type, 1);
        sold += total;
        received += Money::fromReal(check.receivedTotal);
        receivable += Money::fromReal(check.receivableTotal);
        byHour.add(order.closedAt ? order.closedAt->hour() : -1, at, total.cents(), 1);
        for (qsizetype k = 0; k < order.payments.size(); ++k) {
            const OrderPayment& p = order.payments[k];
            byMethod.add(p.method, {at.place, at.memoryAt, int(k)}, Money::fromReal(p.amount).cents(), 1);
        }
    }
};

// The closed orders `counted` takes of a selection that picks, among the stored orders, exactly those: the
// stored ones through the index's sums, memory's by the rule; none without a current index.
std::optional<ClosedTotals> closedTotalsOf(const OrderHistory& history, const OrderSelection& selection,
                                           const std::function<bool(const GenericOrder&)>& counted)
{
    const auto sums = history.sums(selection);
    if (!sums)
        return std::nullopt;
    ClosedTotals t;
    t.add(sums->stored);
    const QList<GenericOrderPtr>& held = sums->memory.orders;
    for (qsizetype k = 0; k < held.size(); ++k)
        if (held[k] && counted(*held[k]))
            t.add(*held[k], itemsOf(sums->memory.items, held[k]->id), {sums->memoryPlaces[size_t(k)], k, 0});
    return t;
}

} // namespace

ReportsManager::ReportsManager(ReportsDataSources sources, Trace trace)
    : m_sources(std::move(sources)), m_trace(std::move(trace))
{
}

OrdersSnapshot ReportsManager::select(const OrderSelection& selection) const
{
    return m_sources.history().orders(selection);
}

void ReportsManager::invalidateCache()
{
    if (m_trace)
        m_trace(QStringLiteral("[ReportsManager] Cache invalidado"));
}

PeriodComparison ReportsManager::comparePeriods(const DateRange& range) const
{
    const DailySalesReport current = getSalesReport(range);
    const DailySalesReport previous = getSalesReport(getPreviousPeriod(range));
    PeriodComparison c;
    c.revenueChange = percentChange(previous.revenue, current.revenue);
    c.ordersChange = percentChange(previous.orders, current.orders);
    c.ticketChange = percentChange(previous.averageTicket, current.averageTicket);
    return c;
}

DailySalesReport ReportsManager::getSalesReport(const DateRange& range) const
{
    const OrderSelection selection = ReportSelections::closedIn(range);
    const PeriodBounds bounds(range);
    DailySalesReport r = DailySalesReport::empty(range.start);
    // The stored orders memory let go of through the index's sums, memory's own from their records.
    if (const auto t = closedTotalsOf(m_sources.history(), selection,
                                      [&](const GenericOrder& o) { return isCounted(o, bounds); })) {
        t->byHour.into(r.salesByHour);
        t->byMethod.into(r.receivedByMethod);
        r.deliveryOrders = t->deliveryOrders;
        r.tableOrders = t->tableOrders;
        r.counterOrders = t->counterOrders;
        r.pendingOrders = t->unsettled;
        r.totalPending = t->receivable.toReal();
        r.totalReceived = t->received.toReal();
        r.orders = t->orders;
        r.revenue = t->sold.toReal();
        r.totalSold = r.revenue;
        r.averageTicket = t->sold.dividedBy(r.orders).toReal();
        return r;
    }
    const OrdersSnapshot selected = select(selection);
    const QList<GenericOrderPtr>& orders = selected.orders;
    const OrderItemsById& items = selected.items;
    double revenue = 0;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (!order || !isCounted(*order, bounds))
            continue;
        const auto check = OrderFinancialCheck::evaluate(itemsOf(items, order->id), *order);
        addMoney(r.salesByHour[order->closedAt->hour()], check.grandTotal);
        for (const OrderPayment& p : order->payments)
            addMoney(r.receivedByMethod[p.method], p.amount);
        switch (order->type) {
        case GenericOrderType::delivery: ++r.deliveryOrders; break;
        case GenericOrderType::mesa: ++r.tableOrders; break;
        case GenericOrderType::balcao: ++r.counterOrders; break;
        }
        if (!check.isSettled)
            ++r.pendingOrders;
        addMoney(r.totalPending, check.receivableTotal);
        addMoney(r.totalReceived, check.receivedTotal);
        addMoney(revenue, check.grandTotal);
        ++r.orders;
    }
    r.revenue = revenue;
    r.totalSold = revenue;
    r.averageTicket = Money::fromReal(revenue).dividedBy(r.orders).toReal();
    return r;
}

PaymentMethodsSummary ReportsManager::getPaymentMethodsSummary(const DateRange& range) const
{
    PaymentMethodsSummary s;
    const OrderSelection selection = ReportSelections::closedIn(range);
    const PeriodBounds bounds(range);
    const auto summed = closedTotalsOf(m_sources.history(), selection, [&](const GenericOrder& o) { return isCounted(o, bounds); });
    if (summed) {
        summed->byMethod.into(s.amountsByMethod, &s.countsByMethod);
        Money total;
        for (const auto& [method, amount] : std::as_const(s.amountsByMethod))
            total += Money::fromReal(amount);
        s.total = total.toReal();
    }
    const OrdersSnapshot selected = summed ? OrdersSnapshot() : select(selection);
    const QList<GenericOrderPtr>& orders = selected.orders;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (!order || !isCounted(*order, bounds))
            continue;
        for (const OrderPayment& p : order->payments) {
            addMoney(s.amountsByMethod[p.method], p.amount);
            s.countsByMethod[p.method] += 1;
            addMoney(s.total, p.amount);
        }
    }
    double best = 0;
    for (const auto& [method, amount] : s.amountsByMethod) {
        s.percentagesByMethod.insert(method, s.total > 0 ? amount / s.total * 100.0 : 0.0);
        if (amount > best) {
            best = amount;
            s.mostUsedMethod = method;
        }
    }
    return s;
}

// The product figures of the orders handed to it, in the order they come: the product report's walk, and the
// daily summary's top products gathered in the summary's own walk.
namespace {

class ReportProductTally {
public:
    explicit ReportProductTally(const QList<Product>& products)
    {
        m_productsById.reserve(products.size());
        for (const Product& p : products)
            m_productsById.insert(p.id, &p);
    }

    void add(const QList<GenericOrderItem>& lines)
    {
        for (const GenericOrderItem& item : lines)
            if (Accumulator* acc = accumulatorOf(item.productId))
                acc->add(StoredOrderDetails::quantityMicrosOf(item), StoredOrderDetails::chargedMicrosOf(item),
                         item.total().cents(), 1);
    }
    // The same figures already summed by the store's derived rows, in the order their products were met.
    void add(const std::vector<StoredOrderDetails::ProductTotal>& totals)
    {
        for (const auto& t : totals)
            if (Accumulator* acc = accumulatorOf(t.productId))
                acc->add(t.quantityMicros, t.chargedMicros, t.cents, t.lines);
    }

    QList<ProductPerformance> rows(const QList<Category>& categories, ProductPerformance::SortBy sortBy) const
    {
        Money periodTotal;
        for (const auto& acc : m_accumulators)
            periodTotal += acc.revenue;
        const double periodRevenue = periodTotal.toReal();

        QHash<QString, const Category*> categoriesById;
        for (const Category& c : categories)
            if (!categoriesById.contains(c.id))
                categoriesById.insert(c.id, &c);
        const auto categoryName = [&](const Product& p) {
            if (!p.categoryId || p.categoryId->isEmpty())
                return QStringLiteral("Sem Categoria");
            const auto found = categoriesById.constFind(*p.categoryId);
            if (found == categoriesById.cend() || (*found)->name.isEmpty())
                return QStringLiteral("Categoria Removida");
            return (*found)->name;
        };

        QList<ProductPerformance> rows;
        rows.reserve(m_accumulators.size());
        for (const auto& acc : m_accumulators) {
            ProductPerformance row;
            row.productId = acc.product->id;
            row.productName = acc.product->name;
            row.categoryName = categoryName(*acc.product);
            row.quantity = double(acc.quantityMicros) / 1e6;
            row.saleMode = acc.product->saleMode;
            row.revenue = acc.revenue.toReal();
            row.revenueShare = periodRevenue > 0 ? row.revenue / periodRevenue * 100.0 : 0.0;
            row.averagePrice = acc.averagePrice().toReal();
            row.lineCount = acc.lineCount;
            rows.append(std::move(row));
        }
        ReportsManager::sortProductPerformance(rows, sortBy);
        return rows;
    }

private:
    // Quantities and charges in millionths: exact sums, whatever order the orders and the stored figures come in.
    struct Accumulator {
        const Product* product = nullptr;
        qint64 quantityMicros = 0;
        qint64 chargedMicros = 0; // every line's price × quantity and additions, unrounded
        Money revenue;             // each line's amount, additions included
        int lineCount = 0;

        void add(qint64 quantity, qint64 charged, qint64 cents, int lines)
        {
            quantityMicros += quantity;
            chargedMicros += charged;
            revenue += Money::fromCents(cents);
            lineCount += lines;
        }
        // The prices charged weighed by what was sold, rounded once, halves away from zero: a line's rounding
        // stays out of it.
        Money averagePrice() const
        {
            if (quantityMicros <= 0)
                return Money();
            const __int128 top = static_cast<__int128>(chargedMicros < 0 ? -chargedMicros : chargedMicros) * 100;
            __int128 cents = top / quantityMicros;
            const __int128 rest = top % quantityMicros;
            if (rest >= quantityMicros - rest)
                ++cents;
            return Money::fromCents(static_cast<qint64>(chargedMicros < 0 ? -cents : cents));
        }
    };
    Accumulator* accumulatorOf(const QString& productId)
    {
        const auto product = m_productsById.constFind(productId);
        if (product == m_productsById.cend())
            return nullptr;
        auto slot = m_index.constFind(productId);
        if (slot == m_index.cend()) {
            slot = m_index.insert(productId, m_accumulators.size());
            Accumulator a;
            a.product = *product;
            m_accumulators.append(a);
        }
        return &m_accumulators[*slot];
    }

    QHash<QString, const Product*> m_productsById;
    QList<Accumulator> m_accumulators;
    QHash<QString, qsizetype> m_index;
};

} // namespace

QList<ProductPerformance> ReportsManager::getProductPerformance(const DateRange& range,
                                                                ProductPerformance::SortBy sortBy) const
{
    ReportProductTally accumulator(m_sources.products());
    const OrderSelection selection = ReportSelections::closedIn(range);
    const PeriodBounds bounds(range);
    // The stored orders memory let go of through the store's derived rows, memory's own from their records.
    if (const auto stored = m_sources.history().storedProductTotals(selection)) {
        accumulator.add(*stored);
        const OrdersSnapshot held = m_sources.history().inMemory(selection);
        for (const GenericOrderPtr& order : held.orders)
            if (order && isCounted(*order, bounds))
                accumulator.add(itemsOf(held.items, order->id));
        return accumulator.rows(m_sources.categories(), sortBy);
    }
    const OrdersSnapshot selected = select(selection);
    const OrderItemsById& items = selected.items;
    const QList<GenericOrderPtr>& orders = selected.orders;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (order && isCounted(*order, bounds))
            accumulator.add(itemsOf(items, order->id));
    }
    return accumulator.rows(m_sources.categories(), sortBy);
}

void ReportsManager::sortProductPerformance(QList<ProductPerformance>& rows, ProductPerformance::SortBy sortBy)
{
    switch (sortBy) {
    case ProductPerformance::SortBy::quantity:
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.quantity > b.quantity; });
        break;
    case ProductPerformance::SortBy::revenue:
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.revenue > b.revenue; });
        break;
    case ProductPerformance::SortBy::name:
        // Plain code units: upper case before lower case, accented letters after z.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.productName < b.productName; });
        break;
    }
}

TrendIndicator ReportsManager::getProductTrend(const QString& productId, const DateRange& range) const
{
    const auto find = [&](const QList<ProductPerformance>& rows) -> const ProductPerformance* {
        for (const auto& row : rows)
            if (row.productId == productId)
                return &row;
        return nullptr;
    };
    const QList<ProductPerformance> current = getProductPerformance(range);
    const QList<ProductPerformance> previous = getProductPerformance(getPreviousPeriod(range));
    const ProductPerformance* now = find(current);
    const ProductPerformance* before = find(previous);
    if (!now || !before)
        return TrendIndicator::stable;
    const double change = percentChange(before->revenue, now->revenue);
    if (change > 10)
        return TrendIndicator::up;
    if (change < -10)
        return TrendIndicator::down;
    return TrendIndicator::stable;
}

DailyBusinessSummary ReportsManager::buildDailyBusinessSummary(const LocalDateTime& d) const
{
    // The day runs to the next day's start, exclusive: stored times keep microseconds past 23:59:59.999.
    const LocalDateTime dayStart = d.startOfDay();
    const LocalDateTime nextDay = dayStart.addDays(1);
    const auto onDay = [&](const LocalDateTime& t) { return t >= dayStart && t < nextDay; };

    // Kept as the product report decides membership: up to the last second before the day and 00:00:00.999 after.
    const DateRange productRange(dayStart, LocalDateTime::fromParts(dayStart.year(), dayStart.month(), dayStart.day(),
                                                                    23, 59, 59, 999));
    const PeriodBounds productBounds(productRange);
    ReportProductTally products(m_sources.products());

    DailyBusinessSummary s;
    s.date = dayStart;
    QList<const CashSession*> considered;
    QList<const CashSession*> stillOpen;
    QSet<QString> seen;
    for (const auto& session : m_sources.cashSessions()) {
        if (!session)
            continue;
        if (onDay(session->openedAt))
            ++s.cashSessionsOpened;
        if (session->closedAt && onDay(*session->closedAt)) {
            ++s.cashSessionsClosed;
            if (!seen.contains(session->id)) {
                seen.insert(session->id);
                considered.append(session.get());
            }
        }
        if (!session->closedAt && session->openedAt < nextDay)
            stillOpen.append(session.get());
    }
    for (const CashSession* session : std::as_const(stillOpen)) {
        if (!seen.contains(session->id)) {
            seen.insert(session->id);
            considered.append(session);
        }
    }
    // What the sessions' expected cash counts: the cash received on each one's orders.
    QList<double> cashReceived;
    const OrderHistory& history = m_sources.history();
    const auto closedOnDay = [&](const GenericOrder& o) {
        return o.status == GenericOrderStatus::closed && o.closedAt && onDay(*o.closedAt);
    };
    const OrderSelection productSelection = ReportSelections::closedIn(productRange);
    // The stored orders memory let go of through the index's sums and derived rows, memory's own from their
    // records; each figure over its own selection.
    const auto closed = closedTotalsOf(history, OrderSelection::withStatus(GenericOrderStatus::closed)
                                                    && OrderSelection::closedBetween(dayStart, nextDay), closedOnDay);
    const auto created = history.sums(OrderSelection::createdBetween(dayStart, nextDay));
    const auto storedProducts = history.storedProductTotals(productSelection);
    const auto cashOfSessions = cashReceivedOfSessions(history, considered);
    if (closed && created && storedProducts && cashOfSessions) {
        for (const auto& g : created->stored.groups) {
            s.ordersCreated += g.orders;
            if (!g.closed)
                s.openOrders += g.orders;
        }
        for (const GenericOrderPtr& order : created->memory.orders)
            if (order && onDay(order->createdAt)) {
                ++s.ordersCreated;
                if (order->status != GenericOrderStatus::closed)
                    ++s.openOrders;
            }
        s.ordersClosed = closed->orders;
        s.totalSold = closed->sold.toReal();
        s.totalReceived = closed->received.toReal();
        s.totalPending = closed->receivable.toReal();
        closed->byMethod.into(s.receivedByMethod);
        products.add(*storedProducts);
        const OrdersSnapshot held = history.inMemory(productSelection);
        for (const GenericOrderPtr& order : held.orders)
            if (order && isCounted(*order, productBounds))
                products.add(itemsOf(held.items, order->id));
        cashReceived = *cashOfSessions;
    } else {
        // The day's orders and those of the sessions it considers, in one selection.
        const OrdersSnapshot selected = select(ReportSelections::dailySummaryOf(dayStart, nextDay, considered));
        const QList<GenericOrderPtr>& orders = selected.orders;
        const OrderItemsById& items = selected.items;
        for (qsizetype i = 0; i < orders.size(); ++i) {
            if (i + kOrdersAhead < orders.size())
                prefetchReportOrder(orders[i + kOrdersAhead].get());
            const GenericOrderPtr& order = orders[i];
            if (!order)
                continue;
            if (onDay(order->createdAt)) {
                ++s.ordersCreated;
                if (order->status != GenericOrderStatus::closed)
                    ++s.openOrders;
            }
            // The top products in this same walk, over their own range.
            if (isCounted(*order, productBounds))
                products.add(itemsOf(items, order->id));
            if (closedOnDay(*order)) {
                ++s.ordersClosed;
                const auto check = OrderFinancialCheck::evaluate(itemsOf(items, order->id), *order);
                addMoney(s.totalSold, check.grandTotal);
                addMoney(s.totalReceived, check.receivedTotal);
                addMoney(s.totalPending, check.receivableTotal);
                for (const OrderPayment& p : order->payments)
                    addMoney(s.receivedByMethod[p.method], p.amount);
            }
        }
        for (const CashSessionFinancialSummary& summary : evaluateCashSessionSummaries(items, orders, considered))
            cashReceived << summary.cashReceivedTotal;
    }

    for (qsizetype i = 0; i < considered.size(); ++i) {
        const CashSession& session = *considered[i];
        const double supplies = session.supplyTotal();
        const double withdrawals = session.withdrawalTotal();
        const double expected = cashReceived[i] + session.initialAmount + supplies - withdrawals;
        s.cashInitialTotal += session.initialAmount;
        s.cashSuppliesTotal += supplies;
        s.cashWithdrawalsTotal += withdrawals;
        s.cashExpectedTotal += expected;
        if (session.closingAmount) {
            s.cashCountedTotal += *session.closingAmount;
            s.cashDifferenceTotal += *session.closingAmount - expected;
        }
    }

    s.topProducts = products.rows(m_sources.categories(), ProductPerformance::SortBy::revenue).mid(0, 5);
    s.hasOpenCashSession = !stillOpen.isEmpty();
    s.averageTicket = Money::fromReal(s.totalSold).dividedBy(s.ordersClosed).toReal();
    return s;
}

DailyBusinessSummary ReportsManager::getDailyBusinessSummary(const LocalDateTime& d) const
{
    DailyBusinessSummary current = buildDailyBusinessSummary(d);
    // The calendar day before: a 24-hour step misses it across a clock change.
    const DailyBusinessSummary previous = buildDailyBusinessSummary(d.startOfDay().addDays(-1));
    DailyBusinessComparison c;
    c.soldChange = percentChange(previous.totalSold, current.totalSold);
    c.ordersChange = percentChange(previous.ordersClosed, current.ordersClosed);
    c.ticketChange = percentChange(previous.averageTicket, current.averageTicket);
    current.comparison = c;
    return current;
}

std::optional<QString> ReportsManager::operatorNameForAction(const GenericOrder& order, OrderHistoryAction action)
{
    for (auto it = order.history.crbegin(); it != order.history.crend(); ++it) {
        if (it->action != action)
            continue;
        QString name = entryName(*it);
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

QList<OperatorPerformance> ReportsManager::getOperatorPerformance(const DateRange& range) const
{
    struct Aggregate {
        OperatorPerformance row;
        double totalCloseMinutes = 0;
    };
    QList<Aggregate> aggregates;
    QHash<QString, qsizetype> index;
    const auto aggregateOf = [&](const QString& name) -> Aggregate& {
        auto slot = index.constFind(name);
        if (slot == index.cend()) {
            slot = index.insert(name, aggregates.size());
            Aggregate a;
            a.row.operatorName = name;
            aggregates.append(std::move(a));
        }
        return aggregates[*slot];
    };

    // The stored orders memory let go of through the store's derived rows (in the order their names are first
    // met), memory's own from their records.
    const OrderSelection selection = ReportSelections::operatorsIn(range);
    OrdersSnapshot selected;
    if (const auto stored = m_sources.history().storedOperatorTotals(ReportSelections::firstAdmitted(range),
                                                                     ReportSelections::pastAdmitted(range))) {
        const auto entries = [](const StoredOrderDetails::OperatorTotal& t, OrderHistoryAction action) {
            return t.entriesByAction.value(toStorage(action));
        };
        for (const auto& t : *stored) {
            Aggregate& a = aggregateOf(t.name);
            a.row.ordersOpened += t.opened;
            a.row.ordersClosed += t.closed;
            addMoney(a.row.revenue, Money::fromCents(t.closedCents).toReal());
            a.totalCloseMinutes += double(t.closeMinutes);
            a.row.itemsServed += entries(t, OrderHistoryAction::itemServed);
            a.row.itemsReady += entries(t, OrderHistoryAction::productionReady);
            a.row.dispatches += entries(t, OrderHistoryAction::deliveryDispatched) + entries(t, OrderHistoryAction::outForDelivery);
        }
        selected = m_sources.history().inMemory(selection);
    } else {
        selected = select(selection);
    }
    const OrderItemsById& items = selected.items;
    const QList<GenericOrderPtr>& orders = selected.orders;
    const PeriodBounds bounds(range);
    for (qsizetype i = 0; i < orders.size(); ++i) {
        // Every order's history is read, and each order, its history and its entries sit apart in memory:
        // fetching them a few orders ahead keeps the walk from waiting on each one in turn.
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        if (i + kHistoriesAhead < orders.size())
            prefetchOrderHistory(orders[i + kHistoriesAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (!order)
            continue;
        // The names are looked up only for an order of the period: most orders of a year are not.
        if (bounds.contains(order->createdAt)) {
            const QString creator = operatorNameForAction(*order, OrderHistoryAction::created).value_or(order->createdBy);
            if (!creator.trimmed().isEmpty())
                ++aggregateOf(creator).row.ordersOpened;
        }
        if (order->closedAt && bounds.contains(*order->closedAt)) {
            if (const std::optional<QString> closer = operatorNameForAction(*order, OrderHistoryAction::closed)) {
                Aggregate& a = aggregateOf(*closer);
                ++a.row.ordersClosed;
                addMoney(a.row.revenue, OrderFinancialCheck::evaluate(itemsOf(items, order->id), *order).grandTotal);
                a.totalCloseMinutes += wholeMinutesBetween(order->createdAt, *order->closedAt);
            }
        }
        for (const OrderHistoryEntry& entry : order->history) {
            if (!bounds.contains(entry.timestamp))
                continue;
            const QString name = entryName(entry);
            if (name.isEmpty())
                continue;
            Aggregate& a = aggregateOf(name);
            switch (entry.action) {
            case OrderHistoryAction::itemServed: ++a.row.itemsServed; break;
            case OrderHistoryAction::productionReady: ++a.row.itemsReady; break;
            case OrderHistoryAction::deliveryDispatched:
            case OrderHistoryAction::outForDelivery: ++a.row.dispatches; break;
            default: break;
            }
        }
    }

    QList<OperatorPerformance> rows;
    rows.reserve(aggregates.size());
    for (auto& a : aggregates) {
        a.row.averageCloseMinutes = a.row.ordersClosed > 0 ? a.totalCloseMinutes / a.row.ordersClosed : 0.0;
        rows.append(std::move(a.row));
    }
    // Equal revenues by name: the order operators are first met in depends on where their orders are read.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.revenue != b.revenue ? a.revenue > b.revenue : a.operatorName < b.operatorName;
    });
    return rows;
}

WaiterCommissionReportPtr ReportsManager::getWaiterCommissionReport(const DateRange& range,
                                                                    const QList<WaiterCommissionMember>& members) const
{
    QHash<QString, const WaiterCommissionMember*> byName;
    QHash<QString, const WaiterCommissionMember*> byId;
    for (const WaiterCommissionMember& m : members) {
        byName.insert(WaiterCommissionMember::normalizeName(m.name), &m);
        for (const QString& alias : m.aliases)
            byName.insert(WaiterCommissionMember::normalizeName(alias), &m);
        byId.insert(m.id, &m);
    }
    const QList<Product>& products = m_sources.products();
    QHash<QString, const Product*> productsById;
    productsById.reserve(products.size());
    for (const Product& p : products)
        productsById.insert(p.id, &p);
    const auto productName = [&](const QString& id) {
        const auto found = productsById.constFind(id);
        return found != productsById.cend() ? (*found)->name : kUnknownItem;
    };
    const auto l10n = catalogue::systemLocale();
    // A unit line's label ("2x") depends only on its quantity: formatted once per quantity, not per line.
    QHash<int, QString> unitLabels;
    const auto quantityLabel = [&](const GenericOrderItem& line) -> QString {
        if (line.saleMode == ProductSaleMode::weight)
            return line.displayQuantityLabel(*l10n);
        auto found = unitLabels.constFind(line.quantity);
        if (found == unitLabels.cend())
            found = unitLabels.insert(line.quantity, line.displayQuantityLabel(*l10n));
        return *found;
    };

    struct Aggregate {
        WaiterCommissionPerformance performance;
        QHash<qint64, qsizetype> dayIndex;
    };
    QList<Aggregate> aggregates;
    QHash<QString, qsizetype> groupIndex;
    // The creators are a handful of names over thousands of orders: each normalised once, with its legacy
    // group's id.
    struct CreatorKey {
        QString key;
        QString legacyId;
    };
    QHash<QString, CreatorKey> creatorKeys;
    const auto creatorKeyOf = [&](const QString& name) -> const CreatorKey& {
        auto found = creatorKeys.constFind(name);
        if (found == creatorKeys.cend()) {
            const QString key = WaiterCommissionMember::normalizeName(name);
            found = creatorKeys.insert(name, CreatorKey{key, QStringLiteral("legacy:") + key});
        }
        return *found;
    };
    const QString typeNames[] = {toStorage(GenericOrderType::mesa), toStorage(GenericOrderType::balcao),
                                 toStorage(GenericOrderType::delivery)};
    const auto typeName = [&](GenericOrderType type) -> const QString& {
        switch (type) {
        case GenericOrderType::mesa: return typeNames[0];
        case GenericOrderType::balcao: return typeNames[1];
        case GenericOrderType::delivery: break;
        }
        return typeNames[2];
    };

    // The period's orders first, so that all their details fit in one block: one allocation instead of one
    // per order, each detail handed out as a pointer into the block that keeps it alive.
    const OrdersSnapshot selected = select(ReportSelections::closingIn(range));
    const QList<GenericOrderPtr>& orders = selected.orders;
    std::vector<const GenericOrder*> counted;
    const PeriodBounds bounds(range);
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (order && order->closedAt && bounds.contains(*order->closedAt))
            counted.push_back(order.get());
    }
    const auto block = std::make_shared<std::vector<WaiterCommissionOrderDetail>>(counted.size());

    const OrderItemsById& items = selected.items;
    for (std::size_t n = 0; n < counted.size(); ++n) {
        if (n + kOrdersAhead < counted.size())
            prefetchReportOrder(counted[n + kOrdersAhead]);
        if (n + kHistoriesAhead < counted.size())
            prefetchOrderHistory(counted[n + kHistoriesAhead]);
        const GenericOrder* order = counted[n];
        const QString creator = operatorNameForAction(*order, OrderHistoryAction::created).value_or(order->createdBy);
        const CreatorKey& creatorKey = creatorKeyOf(creator);
        const QString& key = creatorKey.key;
        const WaiterCommissionMember* member = nullptr;
        if (order->waiterCommissionMemberId)
            member = byId.value(*order->waiterCommissionMemberId, nullptr);
        if (!member)
            member = byName.value(key, nullptr);
        const bool server = key == u"servidor";
        const bool legacy = !key.isEmpty() && !server && key != u"garcom";

        QString groupId;
        QString groupName;
        if (member) {
            groupId = member->id;
            groupName = member->name;
        } else if (server) {
            groupId = QStringLiteral("server");
            groupName = QStringLiteral("Pedidos do servidor");
        } else if (legacy) {
            groupId = creatorKey.legacyId;
            groupName = creator.trimmed();
        } else {
            groupId = QStringLiteral("unknown");
            groupName = kWithoutIdentification;
        }
        auto slot = groupIndex.constFind(groupId);
        if (slot == groupIndex.cend()) {
            slot = groupIndex.insert(groupId, aggregates.size());
            Aggregate a;
            if (member)
                a.performance.memberId = member->id;
            a.performance.name = groupName;
            a.performance.commissionPercent = member ? member->commissionPercent : 0.0;
            aggregates.append(std::move(a));
        }
        Aggregate& agg = aggregates[*slot];

        const QList<GenericOrderItem>& lines = itemsOf(items, order->id);
        const double base = OrderFinancialCheck::evaluate(lines, *order).grandTotal;
        const double percent = order->waiterCommissionPercent.value_or(agg.performance.commissionPercent);
        const bool estimated = !order->waiterCommissionPercent.has_value();
        const QString closer = operatorNameForAction(*order, OrderHistoryAction::closed).value_or(kWithoutIdentification);
        const double commission = base * percent / 100.0;

        WaiterCommissionOrderDetail* detail = &(*block)[n];
        detail->orderId = order->id;
        detail->orderNumber = order->orderNumber;
        detail->orderType = typeName(order->type);
        detail->label = order->label;
        detail->createdAt = order->createdAt;
        detail->closedAt = *order->closedAt;
        detail->openedBy = creator.trimmed().isEmpty() ? kWithoutIdentification : creator;
        detail->closedBy = closer;
        detail->orderTotal = base;
        detail->commissionPercent = percent;
        detail->commission = commission;
        detail->isEstimated = estimated;
        detail->items.reserve(lines.size());
        for (const GenericOrderItem& line : lines) {
            WaiterCommissionOrderItem item;
            item.name = productName(line.productId);
            item.quantityLabel = quantityLabel(line);
            item.total = line.total().toReal();
            for (const auto& [additionId, count] : line.additions) {
                if (count <= 0)
                    continue;
                item.additions.append({productName(additionId), count,
                                       Money::product(line.additionPrices.value(additionId, 0.0), double(qint64(count) * line.quantity)).toReal()});
            }
            detail->items.append(std::move(item));
        }
        detail->payments.reserve(order->payments.size());
        for (const OrderPayment& p : order->payments)
            detail->payments.append({p.method, p.amount});
        const WaiterCommissionOrderDetailPtr shared(block, detail);

        WaiterCommissionPerformance& perf = agg.performance;
        ++perf.ordersCount;
        perf.revenue += base;
        perf.commission += commission;
        perf.hasEstimatedCommission = perf.hasEstimatedCommission || estimated;
        perf.orders.append(shared);
        perf.closedByCounts[closer] += 1;
        const LocalDateTime day = order->closedAt->startOfDay();
        auto daySlot = agg.dayIndex.constFind(dayNumber(day));
        if (daySlot == agg.dayIndex.cend()) {
            daySlot = agg.dayIndex.insert(dayNumber(day), perf.dailyTotals.size());
            perf.dailyTotals.append({day, WaiterCommissionDailyTotal{}});
        }
        WaiterCommissionDailyTotal& total = perf.dailyTotals[*daySlot].second;
        ++total.ordersCount;
        total.revenue += base;
        total.commission += commission;
        total.hasEstimatedCommission = total.hasEstimatedCommission || estimated;
        total.orders.append(shared);
    }

    auto report = std::make_shared<WaiterCommissionReport>();
    report->range = range;
    report->performances.reserve(aggregates.size());
    for (auto& a : aggregates)
        report->performances.append(std::move(a.performance));
    std::stable_sort(report->performances.begin(), report->performances.end(),
                     [](const auto& a, const auto& b) { return a.revenue > b.revenue; });
    return report;
}

} // namespace mesavo::reports

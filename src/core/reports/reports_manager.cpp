/*
 * Computes the sales, payment, product, operator, commission and daily figures from the order
 * history. A report first asks the history for sums of the stored orders and adds the records held
 * in memory. When that answer comes back empty, it walks the selected orders themselves and is
 * meant to reach the same figures. Both paths therefore keep the same period rule, work with money
 * in cents and list keys in the order a walk over the orders would first meet them, so a change to
 * one path usually needs its twin in the other. The commission report also hands out readers that
 * fetch order details later.
 */
#include "reports/reports_manager.h"

#include "cash/cash_session_summaries.h"
#include "models/catalogue_access.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "reports/report_selections.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <deque>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace mesavo::reports {

namespace {

// The result is a reference into `items`, so it holds only while the snapshot that owns the map is
// alive and unchanged.
const QList<GenericOrderItem>& itemsOf(const OrderItemsById& items, const QString& orderId)
{
    // Static because the function returns a reference: an order without lines gets this shared
    // empty list, where a local one would be gone by the time the caller read it.
    static const QList<GenericOrderItem> kNoItems;
    const auto found = items.constFind(orderId);
    return found != items.cend() ? *found : kNoItems;
}


// The actor's name, or the user's when no actor is recorded; trimmed.
QString entryName(const OrderHistoryEntry& entry)
{
    // A recorded actor name that is blank still wins over the user and gives an empty string.
    // Callers take an empty name as nobody: `operatorNameForAction` goes on to an older entry and
    // the operator report skips the entry.
    return entry.actorName ? entry.actorName->trimmed() : entry.user.trimmed();
}

// Whole minutes from a to b, truncated; a clock set back between them gives 0.
double wholeMinutesBetween(const LocalDateTime& a, const LocalDateTime& b)
{
    // From 10:00:50 to 10:02:40 there are 110 seconds, which count as 1 minute. The cut is made
    // per order, so a sum of these minutes can fall short of the total time elapsed.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(b - a).count();
    return minutes > 0 ? static_cast<double>(minutes) : 0.0;
}

// Numbers the days from the epoch by the time's own calendar. The floor puts a time before the
// epoch in the day it belongs to, where a plain cast would round it towards zero into the next
// one. The commission report turns the number back into that day's midnight.
qint64 dayNumber(const LocalDateTime& t)
{
    return std::chrono::floor<std::chrono::days>(t.timePoint()).time_since_epoch().count();
}

// DateRange::contains with its two limits worked out once for a walk.
struct PeriodBounds {
    // The second of tolerance on either side is worked out here so that the walk does two
    // comparisons per time. A range from 00:00:00 to 23:59:59.999 admits times after 23:59:59 of
    // the day before and before 00:00:00.999 of the day after.
    explicit PeriodBounds(const DateRange& range)
        : after(range.start - std::chrono::seconds(1)), before(range.end + std::chrono::seconds(1))
    {
    }
    // Both limits are strict. The selections ask instead for times from `firstAdmitted`, which is
    // one microsecond past `after`, up to but not including `pastAdmitted`. At microsecond
    // resolution the two forms admit the same times, and they have to be changed together.
    bool contains(const LocalDateTime& t) const { return t > after && t < before; }
    LocalDateTime after;
    LocalDateTime before;
};

// A closed status without a closing time is not enough. Callers read `*closedAt` once this has
// returned true, so the check on it also guards those reads.
bool isCounted(const GenericOrder& order, const PeriodBounds& bounds)
{
    return order.status == GenericOrderStatus::closed && order.closedAt && bounds.contains(*order.closedAt);
}

// The order is fetched eight places ahead and its history four. Finding the history's entries
// means reading the order itself, which by then has had four steps of the walk to arrive.
constexpr qsizetype kOrdersAhead = 8;
constexpr qsizetype kHistoriesAhead = 4;

// These are hints to the processor and change no result. They take the addresses of the fields
// without reading them, but a null order must still be turned away first, since lists of orders
// may hold null pointers.
void prefetchReportOrder(const GenericOrder* order)
{
    if (!order)
        return;
    __builtin_prefetch(&order->createdAt);
    __builtin_prefetch(&order->closedAt);
    __builtin_prefetch(&order->history);
}

// Unlike the fetch of the order, this one reads the order's history pointer and size, so it
// belongs nearer to the order's turn. `constData` is used because it never detaches the shared
// list.
void prefetchOrderHistory(const GenericOrder* order)
{
    if (!order)
        return;
    const OrderHistoryEntry* entry = order->history.constData();
    for (qsizetype i = 0; i < order->history.size(); ++i)
        __builtin_prefetch(&entry[i].timestamp);
}

// This text is also used as a key: in the commission report, orders with no named closer are
// counted together under it, and the group for unidentified creators carries it as its name.
const QString kWithoutIdentification = QStringLiteral("Sem identificacao");
const QString kUnknownItem = QStringLiteral("Item não identificado");

// Where a walk over the orders in the store's order first meets a figure: its order's place (memory's orders
// not stored yet last, in memory's order), then where it comes within the order.
struct MetAt {
    // Stored figures keep `memoryAt` at -1, which puts them before a memory order of the same
    // place. `within` separates the payments of one order by their position.
    qint64 place = 0;
    qsizetype memoryAt = -1;
    int within = 0;
    bool operator<(const MetAt& o) const
    {
        // Compares place first, then memory position, then position within the order. So {5, -1,
        // 1} comes before {5, 0, 0}, and both come before {6, -1, 0}.
        return std::tie(place, memoryAt, within) < std::tie(o.place, o.memoryAt, o.within);
    }
};

// Cents and counts per key, listed as that walk first meets each key (the reports' maps keep that order).
template <typename Key>
class FirstMetTotals {
public:
    // Figures may arrive in another order than the walk's, as stored sums are added before
    // memory's records. The smallest position seen is kept for that reason: if hour 14 came first
    // from stored place 40 and then from a memory order at place 12, it is listed from place 12.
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
    // Sorts pointers to the slots, so the totals stay as they are and can still be added to
    // afterwards. Cents become a real number here, once per key, after the exact sum is done. When
    // both maps are given they receive their keys in the same order.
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

    // A group without a type adds to no type count, though its orders are already in `orders`. The
    // three type counts can therefore sum to less than the number of orders.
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
    // The groups and the methods are two breakdowns of the same stored orders. Amounts sold,
    // received and receivable come from the groups alone; the methods feed only `byMethod`, and
    // adding them to `received` as well would count the money twice. Several groups may share an
    // hour, for instance one settled and one not, and `byHour` merges them.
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
    // The counterpart of the stored sums for one order in memory. Each real amount is turned into
    // cents before it is added, so the result matches the store's sums in cents and does not
    // gather floating-point error.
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
        // The -1 stands for an order without a closing time. The rules given to `closedTotalsOf`
        // in this code both require one, so those calls do not reach it.
        byHour.add(order.closedAt ? order.closedAt->hour() : -1, at, total.cents(), 1);
        for (qsizetype k = 0; k < order.payments.size(); ++k) {
            const OrderPayment& p = order.payments[k];
            // The payment's index becomes its position within the order. Two payments by one
            // method in an order count as 2 and keep the lower index, so methods are listed in the
            // order the payments were made out.
            byMethod.add(p.method, {at.place, at.memoryAt, int(k)}, Money::fromReal(p.amount).cents(), 1);
        }
    }
};

// The closed orders `counted` takes of a selection that picks, among the stored orders, exactly those: the
// stored ones through the index's sums, memory's by the rule; none without a current index.
std::optional<ClosedTotals> closedTotalsOf(const OrderHistory& history, const OrderSelection& selection,
                                           const std::function<bool(const GenericOrder&)>& counted)
{
    // The sums come back already added up, so nothing can be filtered out of them afterwards: a
    // selection that takes in one stored order too many shows directly in the totals. Memory's
    // records are individual orders and still pass through `counted`.
    const auto sums = history.sums(selection);
    // Empty tells the caller to read the orders themselves. It differs from totals of zero, which
    // are a valid answer for a period without orders.
    if (!sums)
        return std::nullopt;
    ClosedTotals t;
    t.add(sums->stored);
    const QList<GenericOrderPtr>& held = sums->memory.orders;
    // `memoryPlaces` runs parallel to the list of held orders, so the index must count null and
    // rejected orders too. Skipping them before taking `k` would give later orders the wrong
    // place.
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

// No cached figures are dropped here, as the reports are worked out from the history on each call.
// The method just writes a trace line, and without a trace function it does nothing.
void ReportsManager::invalidateCache()
{
    if (m_trace)
        m_trace(QStringLiteral("[ReportsManager] Cache invalidado"));
}

PeriodComparison ReportsManager::comparePeriods(const DateRange& range) const
{
    // Nothing names this object again, but it has to live until the method returns so that both
    // periods are read within the same reading. The other methods that combine several reads hold
    // one in the same way.
    const auto reading = m_sources.history().reading();
    const DailySalesReport current = getSalesReport(range);
    const DailySalesReport previous = getSalesReport(getPreviousPeriod(range));
    PeriodComparison c;
    // The earlier period goes first, as the base of the change. The flags that follow say
    // separately whether that base permits a comparison, so a reader of the result should check
    // them before showing a percentage.
    c.revenueChange = percentChange(previous.revenue, current.revenue);
    c.ordersChange = percentChange(previous.orders, current.orders);
    c.ticketChange = percentChange(previous.averageTicket, current.averageTicket);
    c.revenueComparable = hasComparisonBase(previous.revenue);
    c.ordersComparable = hasComparisonBase(previous.orders);
    c.ticketComparable = hasComparisonBase(previous.averageTicket);
    return c;
}

// Has two ways to one result: totals from `closedTotalsOf`, or a walk over the orders when those
// are not available. A new figure has to be filled in on both, since which one runs depends on the
// state of the index and not on the range.
DailySalesReport ReportsManager::getSalesReport(const DateRange& range) const
{
    const OrderSelection selection = ReportSelections::closedIn(range);
    const PeriodBounds bounds(range);
    DailySalesReport r = DailySalesReport::empty(range.start);
    // The stored orders memory let go of through the index's sums, memory's own from their records.
    if (const auto t = closedTotalsOf(m_sources.history(), selection,
                                      [&](const GenericOrder& o) { return isCounted(o, bounds); })) {
        // The maps are filled in first-met order, as the walk further down produces it by creating
        // each key when an order first needs it.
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
        // The average is taken from the money sum itself and not from `revenue`, which has already
        // become a real number.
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
        // The selection may bring in more orders than the report counts, so the exact rule is
        // applied again to each one. It also guarantees the closing time read a few lines further
        // on.
        if (!order || !isCounted(*order, bounds))
            continue;
        const auto check = OrderFinancialCheck::evaluate(itemsOf(items, order->id), *order);
        // Indexing creates the hour at its first order, which gives the map the order of the walk.
        // The amount is the order's grand total, while the methods below are fed from its
        // payments, so the two maps need not sum to the same value.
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

// Unlike the sales report, this one does not return early after the summed path. The percentages
// and the most used method are worked out at the end for both paths, from the amounts by method.
PaymentMethodsSummary ReportsManager::getPaymentMethodsSummary(const DateRange& range) const
{
    PaymentMethodsSummary s;
    const OrderSelection selection = ReportSelections::closedIn(range);
    const PeriodBounds bounds(range);
    const auto summed = closedTotalsOf(m_sources.history(), selection, [&](const GenericOrder& o) { return isCounted(o, bounds); });
    if (summed) {
        summed->byMethod.into(s.amountsByMethod, &s.countsByMethod);
        Money total;
        // The total is rebuilt from the methods' amounts, not taken from `received`, so the
        // percentages are shares of exactly what is listed.
        for (const auto& [method, amount] : std::as_const(s.amountsByMethod))
            total += Money::fromReal(amount);
        s.total = total.toReal();
    }
    // With the sums at hand the snapshot is left empty, which makes the loop below do nothing.
    // Selecting the orders here regardless would add the same payments a second time.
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
    // "Most used" goes by amount and not by number of payments: three cash payments of 10.00 lose
    // to one card payment of 50.00. The strict comparison leaves a tie with the method listed
    // first, and when no amount is above zero the method stays unset.
    double best = 0;
    for (const auto& [method, amount] : s.amountsByMethod) {
        // With 30.00 of a total of 80.00 a method gets 37.5. A total of zero or less gives 0
        // instead of a division by zero.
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

// Collects figures per product from single lines or from ready sums, both into the same
// accumulators, and turns them into rows at the end. Accumulators are kept in the order their
// products are first met, which decides ties in the sort by quantity, revenue or name.
class ReportProductTally {
public:
    explicit ReportProductTally(const QList<Product>& products)
    {
        m_productsById.reserve(products.size());
        // Keeps pointers into the caller's list and copies no product. If two products share an
        // id, the later one replaces the earlier.
        for (const Product& p : products)
            m_productsById.insert(p.id, &p);
        m_index.reserve(products.size());
    }

    void add(const QList<GenericOrderItem>& lines)
    {
        // A line whose product is not in the list is left out altogether, so it adds neither to a
        // row nor to the total behind the revenue shares.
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

    // Can be called without disturbing the tally. The shares are measured against the revenue of
    // the products tallied, not against the sales of the period: in a tally of a single product
    // with revenue, that product has 100.
    QList<ProductPerformance> rows(const QList<Category>& categories, ProductPerformance::SortBy sortBy) const
    {
        Money periodTotal;
        for (const auto& acc : m_accumulators)
            periodTotal += acc.revenue;
        const double periodRevenue = periodTotal.toReal();

        QHash<QString, const Category*> categoriesById;
        // The first category with a given id wins, unlike the products above, where a repeated id
        // takes the last.
        for (const Category& c : categories)
            if (!categoriesById.contains(c.id))
                categoriesById.insert(c.id, &c);
        const auto categoryName = [&](const Product& p) {
            // Tells apart a product that has no category from one whose category can no longer be
            // found. A category found with an empty name is shown as removed too.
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
            // Back from millionths: 1,500,000 becomes 1.5, so goods sold by fractions keep their
            // quantity.
            row.quantity = double(acc.quantityMicros) / 1e6;
            row.saleMode = acc.product->saleMode;
            row.revenue = acc.revenue.toReal();
            // The check keeps a period of zero revenue from dividing by zero; its rows then show a
            // share of 0.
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
            // Without a positive quantity there is no price to weigh, and the division below needs
            // a divisor above zero, so the price is zero.
            if (quantityMicros <= 0)
                return Money();
            // Both sums are in millionths, so their quotient is a price and the factor 100 makes
            // it cents. For 10.00 charged on 3 units, 1,000,000,000 / 3,000,000 gives 333 cents
            // with a rest of 1,000,000. The 128 bits keep the factor from overflowing on large
            // sums. The sign is taken off here and put back at the end.
            const __int128 top = static_cast<__int128>(chargedMicros < 0 ? -chargedMicros : chargedMicros) * 100;
            __int128 cents = top / quantityMicros;
            const __int128 rest = top % quantityMicros;
            // Asks whether the rest is at least half the divisor, without doubling it. For 0.05
            // over 2 units the quotient is 2 cents and the rest 1,000,000 of 2,000,000, exactly
            // half, so the price becomes 3 cents. In the example of 333 cents the rest is under
            // half and nothing is added.
            if (rest >= quantityMicros - rest)
                ++cents;
            return Money::fromCents(static_cast<qint64>(chargedMicros < 0 ? -cents : cents));
        }
    };
    // Gives null for a product that is not in the list and creates an accumulator at the first
    // sight of one that is. The pointer leads into a growing list, so it must be used before the
    // next call, which may move the elements.
    Accumulator* accumulatorOf(const QString& productId)
    {
        const auto product = m_productsById.constFind(productId);
        if (product == m_productsById.cend())
            return nullptr;
        auto slot = m_index.constFind(productId);
        if (slot == m_index.cend()) {
            // The index stores positions and not pointers because appending to the list can move
            // the accumulators. The position is the list's size before the append, so these steps
            // must keep their order.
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

namespace {

// The product figures of the period's closed orders over `products` added to `tally`: the stored orders
// memory let go of through the store's derived rows (grouped in SQL, for these products alone), memory's own
// from their records. False, with nothing added, without a current index.
bool addStoredAndMemoryProducts(ReportProductTally& tally, const OrderHistory& history, const QList<Product>& products,
                                const DateRange& range)
{
    QStringList ids;
    ids.reserve(products.size());
    for (const Product& p : products)
        ids << p.id;
    // The store is asked before the tally is touched. That keeps the promise that a false result
    // has added nothing, which lets the caller walk the orders into the same tally.
    const auto stored = history.storedProductTotals(ReportSelections::firstAdmitted(range), ReportSelections::pastAdmitted(range), ids);
    if (!stored)
        return false;
    tally.add(*stored);
    const PeriodBounds bounds(range);
    // The same range is used for memory's records as for the stored sums, and each record is
    // tested again, since a selection may be wider than the rule.
    const OrdersSnapshot held = history.inMemory(ReportSelections::closedIn(range));
    for (const GenericOrderPtr& order : held.orders)
        if (order && isCounted(*order, bounds))
            tally.add(itemsOf(held.items, order->id));
    return true;
}

// The same as a tally of its own, reading the closed orders themselves without a current index. `products`
// must outlive the tally.
ReportProductTally closedProductTally(const ReportsDataSources& sources, const QList<Product>& products, const DateRange& range)
{
    // The tally can be returned by value: it points into `products`, which belongs to the caller,
    // and refers to its own accumulators by position, so moving it leaves nothing dangling.
    ReportProductTally tally(products);
    const OrderHistory& history = sources.history();
    if (addStoredAndMemoryProducts(tally, history, products, range))
        return tally;
    const PeriodBounds bounds(range);
    const OrdersSnapshot selected = history.orders(ReportSelections::closedIn(range));
    const OrderItemsById& items = selected.items;
    const QList<GenericOrderPtr>& orders = selected.orders;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kOrdersAhead < orders.size())
            prefetchReportOrder(orders[i + kOrdersAhead].get());
        const GenericOrderPtr& order = orders[i];
        if (order && isCounted(*order, bounds))
            tally.add(itemsOf(items, order->id));
    }
    return tally;
}

} // namespace

// The tally lives only as long as this one expression and the rows are complete copies, so the
// result does not depend on the product list afterwards.
QList<ProductPerformance> ReportsManager::getProductPerformance(const DateRange& range,
                                                                ProductPerformance::SortBy sortBy) const
{
    const auto reading = m_sources.history().reading();
    return closedProductTally(m_sources, m_sources.products(), range).rows(m_sources.categories(), sortBy);
}

// The sorts are stable, so rows that compare equal keep their earlier order, which for rows fresh
// from a tally is the one their products were first met in.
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

// Narrows the tally to the one product, so the store is asked for that product's rows alone and
// not for the whole catalogue in both periods.
TrendIndicator ReportsManager::getProductTrend(const QString& productId, const DateRange& range) const
{
    const auto reading = m_sources.history().reading();
    // The product's own figures alone: its revenue in each period, when it sold in both.
    QList<Product> product;
    for (const Product& p : m_sources.products())
        if (p.id == productId)
            product.append(p);
    // Empty means the product was not met in the period at all, which is not the same as a row
    // with zero revenue. A tally creates a row only when a line or a stored sum arrives for the
    // product.
    const auto revenueIn = [&](const DateRange& r) -> std::optional<double> {
        for (const auto& row : closedProductTally(m_sources, product, r).rows(m_sources.categories(),
                                                                               ProductPerformance::SortBy::revenue))
            if (row.productId == productId)
                return row.revenue;
        return std::nullopt;
    };
    const std::optional<double> now = revenueIn(range);
    const std::optional<double> before = revenueIn(getPreviousPeriod(range));
    // Without sales in both periods there is nothing to compare, so a product sold for the first
    // time is reported as stable and not as rising.
    if (!now || !before)
        return TrendIndicator::stable;
    const double change = percentChange(*before, *now);
    // Both limits are strict: a change of exactly 10 or -10 percent is still stable.
    if (change > 10)
        return TrendIndicator::up;
    if (change < -10)
        return TrendIndicator::down;
    return TrendIndicator::stable;
}

// Builds the figures of one day without the comparison. `getDailyBusinessSummary` calls it for two
// days and adds the comparison itself, which keeps the summary of the earlier day from needing one
// of its own.
DailyBusinessSummary ReportsManager::buildDailyBusinessSummary(const LocalDateTime& d) const
{
    // The day runs to the next day's start, exclusive: stored times keep microseconds past 23:59:59.999.
    const LocalDateTime dayStart = d.startOfDay();
    const LocalDateTime nextDay = dayStart.addDays(1);
    // The day includes its first instant and excludes the next day's, so any time belongs to one
    // day and no order is counted in the totals of two.
    const auto onDay = [&](const LocalDateTime& t) { return t >= dayStart && t < nextDay; };

    // Kept as the product report decides membership: up to the last second before the day and 00:00:00.999 after.
    const DateRange productRange(dayStart, LocalDateTime::fromParts(dayStart.year(), dayStart.month(), dayStart.day(),
                                                                    23, 59, 59, 999));
    // The top products thus follow a slightly wider period than the totals. An order closed at
    // 00:00:00.500 enters the totals of the new day alone, but the top products of both that day
    // and the one before.
    const PeriodBounds productBounds(productRange);
    ReportProductTally products(m_sources.products());

    DailyBusinessSummary s;
    s.date = dayStart;
    // Two lists, because the sessions closed that day are to come first and those still open after
    // them. The order of `considered` matters later: the cash received is matched to the sessions
    // by position.
    QList<const CashSession*> considered;
    QList<const CashSession*> stillOpen;
    QSet<QString> seen;
    for (const auto& session : m_sources.cashSessions()) {
        if (!session)
            continue;
        // Each of the day's sessions counts once, by its state now: one opened and closed that day is closed.
        const bool stillOpenNow = !session->closedAt && session->openedAt < nextDay;
        // A session opened this day and closed on a later one is counted as closed, yet it is not
        // among those considered below, so it adds nothing to the cash totals. A session opened
        // days ago and still open is counted as open.
        if (stillOpenNow || onDay(session->openedAt) || (session->closedAt && onDay(*session->closedAt)))
            ++(session->closedAt ? s.cashSessionsClosed : s.cashSessionsOpened);
        if (session->closedAt && onDay(*session->closedAt)) {
            // A session listed twice with the same id has its cash taken once.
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
    // The same rule as the selection passed to `closedTotalsOf` below. The stored orders are
    // judged by the selection and memory's by this function, so the two must keep the same limits.
    const auto closedOnDay = [&](const GenericOrder& o) {
        return o.status == GenericOrderStatus::closed && o.closedAt && onDay(*o.closedAt);
    };
    // The stored orders memory let go of through the index's sums and derived rows, memory's own from their
    // records; each figure over its own selection.
    const auto closed = closedTotalsOf(history, OrderSelection::withStatus(GenericOrderStatus::closed)
                                                    && OrderSelection::closedBetween(dayStart, nextDay), closedOnDay);
    const auto created = history.sums(OrderSelection::createdBetween(dayStart, nextDay), true); // counted alone
    const auto cashOfSessions = cashReceivedOfSessions(history, considered);
    // The products come last on purpose. That call is the one that changes something, and the `&&`
    // runs it only when the other three answers are there. If it fails it has added nothing, so
    // the walk in the other branch always starts from an empty tally.
    if (closed && created && cashOfSessions && addStoredAndMemoryProducts(products, history, m_sources.products(), productRange)) {
        // Orders created on the day are counted whatever their status, and as open when not closed
        // by now. An order created on the day but closed on a later one is therefore not open in
        // this summary, nor among the day's closed orders.
        for (const auto& g : created->stored.groups) {
            s.ordersCreated += g.orders;
            if (!g.closed)
                s.openOrders += g.orders;
        }
        // Memory's records are tested against the day again, as the selection may be wider.
        // Without the test an order of a neighbouring day could be counted.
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
            // The tests in this walk are independent: one order can count as created, as a source
            // of top products and as closed. Some orders pass none of them and were selected for
            // the cash of their session.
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
        // The loop below reads one entry per considered session by position, so the summaries have
        // to come in the order of `considered`.
        for (const CashSessionFinancialSummary& summary : evaluateCashSessionSummaries(items, orders, considered))
            cashReceived << summary.cashReceivedTotal;
    }

    for (qsizetype i = 0; i < considered.size(); ++i) {
        const CashSession& session = *considered[i];
        const double supplies = session.supplyTotal();
        const double withdrawals = session.withdrawalTotal();
        // With 250.00 of cash received, 100.00 at the start, 50.00 of supplies and 80.00
        // withdrawn, 320.00 is expected. If 315.00 was counted at closing, the difference is
        // -5.00.
        const double expected = cashReceived[i] + session.initialAmount + supplies - withdrawals;
        s.cashInitialTotal += session.initialAmount;
        s.cashSuppliesTotal += supplies;
        s.cashWithdrawalsTotal += withdrawals;
        s.cashExpectedTotal += expected;
        // A session without a counted amount adds to the expected total but to neither the counted
        // total nor the difference. So the difference total need not equal counted minus expected.
        if (session.closingAmount) {
            s.cashCountedTotal += *session.closingAmount;
            s.cashDifferenceTotal += *session.closingAmount - expected;
        }
    }

    // Takes the first five rows by revenue, or fewer when fewer products were sold. The shares in
    // them still relate to all the products tallied, as they are worked out before the cut.
    s.topProducts = products.rows(m_sources.categories(), ProductPerformance::SortBy::revenue).mid(0, 5);
    s.hasOpenCashSession = !stillOpen.isEmpty();
    s.averageTicket = Money::fromReal(s.totalSold).dividedBy(s.ordersClosed).toReal();
    return s;
}

// Both days are built within one reading of the history. The later figures are the result, and the
// earlier day serves only as the base of the three changes.
DailyBusinessSummary ReportsManager::getDailyBusinessSummary(const LocalDateTime& d) const
{
    const auto reading = m_sources.history().reading();
    DailyBusinessSummary current = buildDailyBusinessSummary(d);
    // The calendar day before: a 24-hour step misses it across a clock change.
    const DailyBusinessSummary previous = buildDailyBusinessSummary(d.startOfDay().addDays(-1));
    DailyBusinessComparison c;
    c.soldChange = percentChange(previous.totalSold, current.totalSold);
    c.ordersChange = percentChange(previous.ordersClosed, current.ordersClosed);
    c.ticketChange = percentChange(previous.averageTicket, current.averageTicket);
    c.soldComparable = hasComparisonBase(previous.totalSold);
    c.ordersComparable = hasComparisonBase(previous.ordersClosed);
    c.ticketComparable = hasComparisonBase(previous.averageTicket);
    current.comparison = c;
    return current;
}

std::optional<QString> ReportsManager::operatorNameForAction(const GenericOrder& order, OrderHistoryAction action)
{
    // Walks from the last entry back, so when an action was recorded more than once, the latest
    // one with a name decides. An entry without a name does not end the search: an older one for
    // the same action may still give it. This relies on the history being kept oldest first.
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
    const auto reading = m_sources.history().reading();
    // The minutes are summed apart from the row, since stored figures and memory's records both
    // add to them. The average can be taken only once both are in.
    struct Aggregate {
        OperatorPerformance row;
        double totalCloseMinutes = 0;
    };
    QList<Aggregate> aggregates;
    QHash<QString, qsizetype> index;
    // Finds or creates the figures for a name. The reference points into a growing list, so it
    // must not be used after another call, which may append and move the elements. The name is the
    // key exactly as passed.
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

    // The stored orders memory let go of through the store's derived rows (by name), memory's own from their
    // records.
    const OrderSelection selection = ReportSelections::operatorsIn(range);
    // Filled in one of two ways: with memory's orders alone when the store has given its totals,
    // or with the whole selection when it has not. The walk below is the same for both, and
    // selecting everything after adding the stored totals would count those orders twice.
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
            // Both actions count as a dispatch, here and in the walk below. They are counted per
            // entry, so an order with one entry of each adds 2.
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
            // The name in the history comes first and the order's own `createdBy` stands in when
            // there is none. The closer has no such substitute: a closed order without a named
            // closer credits its revenue to nobody.
            const QString creator = operatorNameForAction(*order, OrderHistoryAction::created).value_or(order->createdBy);
            if (!creator.trimmed().isEmpty())
                ++aggregateOf(creator).row.ordersOpened;
        }
        // Tests the closing time without the status, unlike `isCounted`, so an order that has a
        // closing time counts here even if its status is another.
        if (order->closedAt && bounds.contains(*order->closedAt)) {
            if (const std::optional<QString> closer = operatorNameForAction(*order, OrderHistoryAction::closed)) {
                Aggregate& a = aggregateOf(*closer);
                ++a.row.ordersClosed;
                addMoney(a.row.revenue, OrderFinancialCheck::evaluate(itemsOf(items, order->id), *order).grandTotal);
                a.totalCloseMinutes += wholeMinutesBetween(order->createdAt, *order->closedAt);
            }
        }
        // Entries are judged by their own time and not by the order's. An order created and closed
        // outside the period can still add a served item, and one inside it can hold entries that
        // do not count.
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
        // Orders closed counts just those with a named closer, the same ones whose minutes were
        // summed. Dividing here, after stored and memory figures have met, weighs every order
        // alike, which averaging two averages would not.
        a.row.averageCloseMinutes = a.row.ordersClosed > 0 ? a.totalCloseMinutes / a.row.ordersClosed : 0.0;
        rows.append(std::move(a.row));
    }
    // Equal revenues by name: the order operators are first met in depends on where their orders are read.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // Without the name as tie-breaker, operators of equal revenue could change places
        // depending on whether the index was used.
        return a.revenue != b.revenue ? a.revenue > b.revenue : a.operatorName < b.operatorName;
    });
    return rows;
}

namespace {

// Whom an order is credited to: a member by the order's member id, else by the normalised creator name; the
// server's orders; a former waiter's (legacy) group by that name; or nobody. Each (member id, creator) pair
// is worked out once: a handful of them covers thousands of orders.
class CommissionTeam {
public:
    // The team owns the groups, but the last two members are written by the tally. `slot` is a
    // position in that tally's list, so a team must serve a single tally: a second one would find
    // positions that mean nothing to it.
    struct Group {
        QString id;
        QString name; // a legacy group's is its creator trimmed, as its first order writes it
        const WaiterCommissionMember* member = nullptr;
        double percent() const { return member ? member->commissionPercent : 0.0; }
        // The tally's: where its figures are, and whether the pair was met on a stored order.
        std::optional<size_t> slot;
        bool storedPair = false;
    };

    // The lookups point into the team's own copy of the members, so that list must not change
    // afterwards; `as_const` keeps the loop from detaching it. Names and aliases share one map,
    // where a later entry replaces an earlier one with the same normalised form.
    explicit CommissionTeam(QList<WaiterCommissionMember> members) : m_members(std::move(members))
    {
        for (const WaiterCommissionMember& m : std::as_const(m_members)) {
            m_byName.insert(WaiterCommissionMember::normalizeName(m.name), &m);
            for (const QString& alias : m.aliases)
                m_byName.insert(WaiterCommissionMember::normalizeName(alias), &m);
            m_byId.insert(m.id, &m);
        }
    }
    // A copy's maps would still point into the original's members and groups, so copying is
    // forbidden.
    CommissionTeam(const CommissionTeam&) = delete;
    CommissionTeam& operator=(const CommissionTeam&) = delete;

    // The reference holds as long as the team.
    Group& of(const std::optional<QString>& memberId, const QString& creator)
    {
        // An order without a member id goes to a map of its own and is not mixed with one whose id
        // is an empty text. `groupOf` leaves these maps alone, so the reference is still valid
        // when the new group is entered below.
        QHash<QString, Group*>& byCreator = memberId ? m_groupsByMember[*memberId] : m_groupsWithoutMember;
        if (Group* found = byCreator.value(creator))
            return *found;
        Group& made = m_groups.emplace_back(groupOf(memberId, creator));
        byCreator.insert(creator, &made);
        return made;
    }
    Group& of(const GenericOrder& order) { return of(order.waiterCommissionMemberId, creatorOf(order)); }

    static QString creatorOf(const GenericOrder& order)
    {
        return ReportsManager::operatorNameForAction(order, OrderHistoryAction::created).value_or(order.createdBy);
    }

private:
    // Tries the member id first, then the creator's name, so an id that matches no member still
    // leaves the name a chance. The fixed names are looked at after the members: a member actually
    // called "servidor" gets the orders as a member.
    Group groupOf(const std::optional<QString>& memberId, const QString& creator) const
    {
        const QString key = WaiterCommissionMember::normalizeName(creator);
        const WaiterCommissionMember* member = memberId ? m_byId.value(*memberId, nullptr) : nullptr;
        if (!member)
            member = m_byName.value(key, nullptr);
        if (member)
            return {member->id, member->name, member, {}, false};
        if (key == u"servidor")
            return {QStringLiteral("server"), QStringLiteral("Pedidos do servidor"), nullptr, {}, false};
        // The prefix keeps a group named after a creator apart from member ids and from the two
        // fixed ids. A creator of "garcom" says nothing about which person it was and goes to the
        // unidentified group, as an empty name does.
        if (!key.isEmpty() && key != u"garcom")
            return {QStringLiteral("legacy:") + key, creator.trimmed(), nullptr, {}, false};
        return {QStringLiteral("unknown"), kWithoutIdentification, nullptr, {}, false};
    }

    QList<WaiterCommissionMember> m_members;
    QHash<QString, const WaiterCommissionMember*> m_byName;
    QHash<QString, const WaiterCommissionMember*> m_byId;
    // A deque and not a vector, because appending to it leaves the existing elements where they
    // are. The maps, the tally and the callers of `of` all hold pointers or references to these
    // groups.
    std::deque<Group> m_groups; // per (member id, creator) pair
    QHash<QString, QHash<QString, Group*>> m_groupsByMember;
    QHash<QString, Group*> m_groupsWithoutMember;
};

// An order's or a group's place in the store's order: its seq (orders not stored yet last), then its place in
// memory's list.
using StorePlace = std::pair<qint64, qint64>;

// Commission of the orders of one percent: the rate applied to their sum, the same whichever side of the
// store they are read from.
double commissionOf(const std::map<double, qint64>& centsByPercent)
{
    // With 200.00 at 10 percent and 50.00 at 5 percent the result is 20.00 + 2.50 = 22.50. The map
    // is walked by ascending percent, so the additions run in the same order on either path and
    // give the same floating-point sum.
    double sum = 0;
    for (const auto& [percent, cents] : centsByPercent)
        sum += Money::fromCents(cents).toReal() * percent / 100.0;
    return sum;
}

// What the report shows of a group's or a day's orders, read when the screen or a document first asks: the
// orders of its range and, for the stored ones, of its (member id, creator) pairs, decoded and credited again.
struct CommissionDetails {
    // Shared by the readers inside a report and kept alive by them. It holds its own sources and
    // team, so details can still be read after the call that made the report has returned. Once an
    // order's detail is in `read` it is reused as it was first built.
    ReportsDataSources sources;
    CommissionTeam team;
    QHash<QString, WaiterCommissionOrderDetailPtr> read; // by order id: a group and its day share each detail

    CommissionDetails(ReportsDataSources s, const QList<WaiterCommissionMember>& members)
        : sources(std::move(s)), team(members)
    {
    }

    WaiterCommissionOrders::Details of(const QString& groupId, const std::vector<StoredOrderCommissions::Pair>& pairs,
                                       const LocalDateTime& from, const LocalDateTime& to)
    {
        // `pairsCondition` fills `binds` along with building the text, so it has to run before
        // both are passed to the selection. The pairs narrow the stored orders, while `credited`
        // is the rule for records: it works out the order's group afresh and compares ids.
        QVariantList binds;
        const QString stored = StoredOrderCommissions::pairsCondition(pairs, binds);
        const auto credited = [this, groupId](const GenericOrder& o) { return team.of(o).id == groupId; };
        const OrderSelection selection = OrderSelection::closedBetween(from, to)
                                         && OrderSelection::where_(stored, binds, credited);
        const OrdersSnapshot selected = sources.history().orders(selection);
        const QList<Product>& products = sources.products();
        QHash<QString, const Product*> productsById;
        productsById.reserve(products.size());
        for (const Product& p : products)
            productsById.insert(p.id, &p);
        const auto productName = [&](const QString& id) {
            const auto found = productsById.constFind(id);
            return found != productsById.cend() ? (*found)->name : kUnknownItem;
        };
        const auto l10n = catalogue::systemLocale();
        WaiterCommissionOrders::Details out;
        for (const GenericOrderPtr& order : selected.orders) {
            // Checks the period and the group again, since the selection may return more than was
            // asked. The upper limit is exclusive, so an order closed at midnight appears in the
            // later day's details alone. `detailOf` relies on the closing time being present.
            if (!order || !order->closedAt || *order->closedAt < from || *order->closedAt >= to || !credited(*order))
                continue;
            auto found = read.constFind(order->id);
            // An order shown under its group and then under its day is built once, and both lists
            // hold the same detail object.
            if (found == read.cend())
                found = read.insert(order->id, detailOf(*order, itemsOf(selected.items, order->id), productName, *l10n));
            out.append(*found);
        }
        return out;
    }

    template <typename Name>
    WaiterCommissionOrderDetailPtr detailOf(const GenericOrder& order, const QList<GenericOrderItem>& lines, const Name& productName,
                                            const AppLocalizations& l10n)
    {
        const CommissionTeam::Group& group = team.of(order);
        const QString creator = CommissionTeam::creatorOf(order);
        auto detail = std::make_shared<WaiterCommissionOrderDetail>();
        const double base = OrderFinancialCheck::evaluate(lines, order).grandTotal;
        // A percent recorded on the order takes precedence, even when it is 0. Without one, the
        // group's present rate is used and the detail is marked as estimated. An order of 80.00 at
        // 10 percent earns 8.00.
        const double percent = order.waiterCommissionPercent.value_or(group.percent());
        detail->orderId = order.id;
        detail->orderNumber = order.orderNumber;
        detail->orderType = toStorage(order.type);
        detail->label = order.label;
        detail->createdAt = order.createdAt;
        // Read without a check: the caller must already have made sure that the order has a
        // closing time.
        detail->closedAt = *order.closedAt;
        detail->openedBy = creator.trimmed().isEmpty() ? kWithoutIdentification : creator;
        detail->closedBy = ReportsManager::operatorNameForAction(order, OrderHistoryAction::closed).value_or(kWithoutIdentification);
        detail->orderTotal = base;
        detail->commissionPercent = percent;
        detail->commission = base * percent / 100.0;
        detail->isEstimated = !order.waiterCommissionPercent.has_value();
        detail->items.reserve(lines.size());
        for (const GenericOrderItem& line : lines) {
            WaiterCommissionOrderItem item;
            item.name = productName(line.productId);
            item.quantityLabel = line.displayQuantityLabel(l10n);
            item.total = line.total().toReal();
            for (const auto& [additionId, count] : line.additions) {
                if (count <= 0)
                    continue;
                // The count of an addition is per unit of the line, so 2 additions at 1.50 on a
                // line of 3 units come to 9.00. The count is widened before the multiplication to
                // keep large values from overflowing, and an addition without a recorded price
                // costs 0.
                item.additions.append({productName(additionId), count,
                                       Money::product(line.additionPrices.value(additionId, 0.0), double(qint64(count) * line.quantity)).toReal()});
            }
            detail->items.append(std::move(item));
        }
        detail->payments.reserve(order.payments.size());
        for (const OrderPayment& p : order.payments)
            detail->payments.append({p.method, p.amount});
        return detail;
    }
};

// The report's figures, summed per group, day, closer and percent from grouped stored rows and single orders
// alike; the first place each is met in orders them as a walk over the orders would.
class CommissionTally {
public:
    explicit CommissionTally(CommissionTeam& team) : m_team(team) {}

    // One shape for a grouped stored row and for a single order, so both pass through the same
    // arithmetic. The flags let a row bring the figures without the closer or the reverse; a
    // single order leaves both on.
    struct Orders {
        std::optional<QString> memberId;
        QString creator;
        std::optional<double> percent;
        qint64 day = 0;
        QString closer;
        int count = 0;
        qint64 cents = 0;
        StorePlace place;
        bool stored = false;
        // What it counts: its orders' figures (count, cents, percent, day), their closer, or both.
        bool figures = true;
        bool closers = true;
        // Zero means there is no number, in which case the group is found through the member id
        // and the creator's name.
        qint64 pair = 0; // StoredOrderCommissions::Row::pair
    };

    void add(const Orders& o)
    {
        // A stored pair's number finds its group without hashing its texts.
        CommissionTeam::Group* pair = o.pair ? m_byPair.value(o.pair) : nullptr;
        if (!pair) {
            pair = &m_team.of(o.memberId, o.creator);
            if (o.pair)
                m_byPair.insert(o.pair, pair);
        }
        CommissionTeam::Group& group = *pair;
        // The position is stored on the group, so later orders of the pair skip the lookup. A
        // position is used and not a pointer, because `m_groups` is a vector and moves its
        // elements as it grows.
        if (!group.slot) {
            // Pairs of one group (a name and its alias) share its figures.
            auto slot = m_index.constFind(group.id);
            if (slot == m_index.cend()) {
                slot = m_index.insert(group.id, m_groups.size());
                GroupTally fresh;
                fresh.id = group.id;
                fresh.name = group.name;
                fresh.member = group.member;
                fresh.first = o.place;
                m_groups.push_back(std::move(fresh));
            }
            group.slot = *slot;
        }
        GroupTally& g = m_groups[*group.slot];
        // Memory's orders are added after the stored rows but may stand earlier in the store's
        // order. If a row at place 9 writes "ana" and an order at place 4 writes "Ana", the group
        // moves to place 4 and is shown as "Ana". For a member the name is the same either way.
        if (o.place < g.first) {
            g.first = o.place;
            // A legacy group is named as its first order writes the name.
            g.name = group.name;
        }
        if (o.figures) {
            // Amounts are gathered under the percent that applies to them, so orders with a
            // recorded rate of 5 stay apart from those that take the member's 10. A single
            // estimated order marks the whole group and its day as estimated.
            const double percent = o.percent.value_or(group.percent());
            const bool estimated = !o.percent.has_value();
            g.count += o.count;
            g.cents += o.cents;
            g.centsByPercent[percent] += o.cents;
            g.estimated = g.estimated || estimated;
            DayTally& d = g.days[o.day];
            // A new day starts with the place {0, 0}, which would win nearly every comparison. The
            // count of zero shows that no place has been recorded yet, so the first one is taken
            // as it is. The closers below use the same test.
            d.first = d.count == 0 ? o.place : std::min(d.first, o.place);
            d.count += o.count;
            d.cents += o.cents;
            d.centsByPercent[percent] += o.cents;
            d.estimated = d.estimated || estimated;
        }
        if (o.closers) {
            auto& closer = g.closers[o.closer];
            closer.first = closer.second == 0 ? o.place : std::min(closer.first, o.place);
            closer.second += o.count;
        }
        // Each pair met on a stored order is noted once, for the condition that later fetches the
        // details. Orders in memory need no note, as the selection judges them by their group.
        if (o.stored && !group.storedPair) {
            group.storedPair = true;
            g.pairs.push_back({o.memberId, o.creator});
        }
    }

    // Turns the sums into the finished report without reading any order. Counts and amounts are
    // ready at once, while the order lists receive a reader to be run when they are first asked
    // for.
    WaiterCommissionReportPtr report(const DateRange& range, const std::shared_ptr<CommissionDetails>& details) const
    {
        const LocalDateTime from = ReportSelections::firstAdmitted(range);
        const LocalDateTime to = ReportSelections::pastAdmitted(range);
        // The inner function copies the shared pointer, so the details live as long as any reader
        // does. The limits and pairs are copied too, which leaves the readers independent of the
        // tally.
        const auto reader = [details](QString groupId, std::vector<StoredOrderCommissions::Pair> pairs, LocalDateTime a,
                                      LocalDateTime b) -> WaiterCommissionOrders::Reader {
            return [details, groupId = std::move(groupId), pairs = std::move(pairs), a, b] {
                return details->of(groupId, pairs, a, b);
            };
        };
        std::vector<const GroupTally*> groups;
        for (const GroupTally& g : m_groups)
            groups.push_back(&g);
        std::sort(groups.begin(), groups.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        auto report = std::make_shared<WaiterCommissionReport>();
        report->range = range;
        report->performances.reserve(qsizetype(groups.size()));
        for (const GroupTally* g : groups) {
            WaiterCommissionPerformance perf;
            if (g->member)
                perf.memberId = g->member->id;
            perf.name = g->name;
            // This is the member's present rate, or 0 for a group that is no member. The
            // commission can differ from revenue times this rate, because orders with a recorded
            // percent were counted at their own.
            perf.commissionPercent = g->member ? g->member->commissionPercent : 0.0;
            perf.ordersCount = g->count;
            perf.revenue = Money::fromCents(g->cents).toReal();
            perf.commission = commissionOf(g->centsByPercent);
            perf.hasEstimatedCommission = g->estimated;
            perf.orders = WaiterCommissionOrders(g->count, reader(g->id, g->pairs, from, to));
            std::vector<std::pair<StorePlace, QString>> closers;
            // The hash has no order of its own, so the names are sorted by the place of their
            // first order, and by name where places are equal.
            for (auto it = g->closers.cbegin(); it != g->closers.cend(); ++it)
                closers.push_back({it->first, it.key()});
            std::sort(closers.begin(), closers.end());
            for (const auto& [place, name] : closers)
                perf.closedByCounts[name] = g->closers.value(name).second;
            // Days are listed by the first order met in them, not by the calendar: if an order
            // closed on the 3rd stands before one closed on the 2nd, the 3rd comes first.
            std::vector<std::pair<StorePlace, qint64>> days;
            for (const auto& [number, d] : g->days)
                days.push_back({d.first, number});
            std::sort(days.begin(), days.end());
            for (const auto& [place, number] : days) {
                const DayTally& d = g->days.at(number);
                const LocalDateTime day{LocalDateTime::TimePoint(std::chrono::days(number))};
                WaiterCommissionDailyTotal total;
                total.ordersCount = d.count;
                total.revenue = Money::fromCents(d.cents).toReal();
                total.commission = commissionOf(d.centsByPercent);
                total.hasEstimatedCommission = d.estimated;
                // The day is cut to the limits of the period. For a range starting at 00:00:00, an
                // order closed at 23:59:59.500 the evening before makes a daily total of its own,
                // and its reader covers just that last second. A full day there would list orders
                // the total does not count.
                total.orders = WaiterCommissionOrders(d.count, reader(g->id, g->pairs, std::max(from, day),
                                                                      std::min(to, day.addDays(1))));
                perf.dailyTotals.append({day, std::move(total)});
            }
            report->performances.append(std::move(perf));
        }
        // Equal revenues keep the order their groups are first met in.
        std::stable_sort(report->performances.begin(), report->performances.end(),
                         [](const auto& a, const auto& b) { return a.revenue > b.revenue; });
        return report;
    }

private:
    struct DayTally {
        StorePlace first;
        int count = 0;
        qint64 cents = 0;
        std::map<double, qint64> centsByPercent;
        bool estimated = false;
    };
    struct GroupTally {
        QString id;
        QString name;
        const WaiterCommissionMember* member = nullptr;
        StorePlace first;
        int count = 0;
        qint64 cents = 0;
        std::map<double, qint64> centsByPercent;
        bool estimated = false;
        QHash<QString, std::pair<StorePlace, int>> closers;
        std::map<qint64, DayTally> days;
        std::vector<StoredOrderCommissions::Pair> pairs; // of its stored orders memory does not hold
    };

    CommissionTeam& m_team;
    // Holds pointers to the team's groups, which stay valid because the team never moves them.
    QHash<qint64, CommissionTeam::Group*> m_byPair;
    std::vector<GroupTally> m_groups;
    QHash<QString, size_t> m_index;
};

} // namespace

WaiterCommissionReportPtr ReportsManager::getWaiterCommissionReport(const DateRange& range,
                                                                    const QList<WaiterCommissionMember>& members) const
{
    // The tally works on the team inside the details, so an order opened later is credited by the
    // same members and rules that produced the sums.
    const auto details = std::make_shared<CommissionDetails>(m_sources, members);
    CommissionTally tally(details->team);
    const PeriodBounds bounds(range);
    // Takes one order, from memory or from the fallback walk. The closing time alone decides
    // whether it counts, whatever the status is. The total is turned into cents per order, so the
    // sums agree with those of stored rows.
    const auto addOrder = [&](const GenericOrder& order, const QList<GenericOrderItem>& lines, StorePlace place) {
        if (!order.closedAt || !bounds.contains(*order.closedAt))
            return;
        CommissionTally::Orders o;
        o.memberId = order.waiterCommissionMemberId;
        o.creator = CommissionTeam::creatorOf(order);
        o.percent = order.waiterCommissionPercent;
        o.day = dayNumber(*order.closedAt);
        o.closer = operatorNameForAction(order, OrderHistoryAction::closed).value_or(kWithoutIdentification);
        o.count = 1;
        o.cents = Money::fromReal(OrderFinancialCheck::evaluate(lines, order).grandTotal).cents();
        o.place = place;
        tally.add(o);
    };
    // The stored orders memory let go of from the index's columns and entries, memory's own from their records.
    const auto addStored = [&](const StoredOrderCommissions::Row& r) {
        // A row may stand for several orders that share its values, with their number in `count`
        // and their total in `cents`. It is marked as stored so that its pair is noted for the
        // later reading of details.
        CommissionTally::Orders o;
        o.memberId = r.memberId;
        o.creator = r.creator;
        o.percent = r.percent;
        o.day = r.day;
        o.closer = r.closer.value_or(kWithoutIdentification);
        o.count = r.count;
        o.cents = r.cents;
        // Uses the same scale as memory's orders, whose place comes from the reading, so groups,
        // closers and days from both sides can be put in one order.
        o.place = {r.seq, 0};
        o.stored = true;
        o.figures = r.figures;
        o.closers = r.closers;
        o.pair = r.pair;
        tally.add(o);
    };
    // Rows reach the tally through `addStored` while the reading is made. The fallback below adds
    // to the same tally, so an empty answer has to come without any row having been handed over.
    if (const auto reading = m_sources.history().commissionReading(ReportSelections::firstAdmitted(range),
                                                                   ReportSelections::pastAdmitted(range), addStored)) {
        const QList<GenericOrderPtr>& held = reading->memory.orders;
        // The index serves both the orders and their places, so null orders are skipped without
        // disturbing it. It also becomes the second part of the place, which orders the ones not
        // stored yet among themselves.
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held[i])
                addOrder(*held[i], itemsOf(reading->memory.items, held[i]->id), {reading->memoryPlaces[size_t(i)], i});
        return tally.report(range, details);
    }
    const OrdersSnapshot selected = select(ReportSelections::closingIn(range));
    const QList<GenericOrderPtr>& orders = selected.orders;
    // Here the position in the list stands in for the place in the store. Nothing is marked as
    // stored, so the groups gather no pairs on this path.
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i + kHistoriesAhead < orders.size())
            prefetchOrderHistory(orders[i + kHistoriesAhead].get());
        if (orders[i])
            addOrder(*orders[i], itemsOf(selected.items, orders[i]->id), {i, 0});
    }
    return tally.report(range, details);
}

} // namespace mesavo::reports

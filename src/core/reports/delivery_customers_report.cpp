/*
 * Turns closed deliveries into one row per customer, with totals, habits, favourites and time
 * since the last order, then adds dashboard sums and the customers worth winning back. The orders
 * come either from a history reading, which brings ready sums for some customers, stored rows for
 * others and memory's own orders, or from a plain list of orders walked one by one. The report
 * waits once, for the customer load, and does the rest in one step over the collections as they
 * are then. Stored rows and walked orders are folded into the same per-customer figures, so dates,
 * places and cents must mean the same on both sides. A reading holds sums for one period and has
 * to be used with that same range.
 */
#include "reports/delivery_customers_report.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/money.h"
#include "models/order_financial_check.h"
#include "reports/report_selections.h"
#include "state/orders/stored_order_details.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <stdexcept>
#include <array>
#include <chrono>
#include <limits>
#include <tuple>
#include <vector>

namespace mesavo::reports {

namespace {

// The closing time wins, so an order walked here gets the same date as a stored row, which is
// dated by its closedAt. The later choices serve closed orders that carry no closing time.
LocalDateTime referenceDate(const GenericOrder& o)
{
    if (o.closedAt)
        return *o.closedAt;
    if (o.deliveredAt)
        return *o.deliveredAt;
    if (o.dispatchedAt)
        return *o.dispatchedAt;
    return o.createdAt;
}

// Monday is 1 and Sunday is 7, hence the arrays of eight below, whose index 0 stays unused.
int isoWeekday(const LocalDateTime& t)
{
    return static_cast<int>(std::chrono::weekday(std::chrono::sys_days(t.date())).iso_encoding());
}

// The largest value, so that an order not stored yet sorts after the stored ones.
constexpr qint64 kNotStored = std::numeric_limits<qint64>::max();

// The count is read as microseconds of local wall time, with no time zone applied.
LocalDateTime fromWall(qint64 wall) { return LocalDateTime(LocalDateTime::TimePoint(std::chrono::microseconds(wall))); }
// Sums stay in whole cents until a row or a sort key needs a real, so adding many orders gathers
// no rounding error.
double real(qint64 cents) { return Money::fromCents(cents).toReal(); }

// Where an order comes in the history's order: its place in the store, then (memory's orders not stored yet)
// its place in memory's list.
struct Place {
    qint64 seq = kNotStored;
    // Stays -1 for a stored order, so its place is the same whether it came from a stored row or
    // from memory.
    qsizetype at = -1;
    // Sequence 40 comes before 41, and both before an unstored order at 0, which comes before one
    // at 1.
    bool operator<(const Place& o) const { return std::tie(seq, at) < std::tie(o.seq, o.at); }
};

// Where a line is met walking a customer's orders newest first (equal times in the history's order), lines
// in their order.
struct LineMet {
    LocalDateTime date;
    Place order;
    // The line's position within its order, from 0 for walked orders; for a stored row, the first
    // line it stands for.
    qint64 line = 0;
    bool before(const LineMet& o) const
    {
        if (date != o.date)
            return date > o.date;
        if (order.seq != o.order.seq || order.at != o.order.at)
            return order < o.order;
        return line < o.line;
    }
};

struct RecentOrder {
    QString label;
    LocalDateTime date;
    Place place;
    qint64 gross;
    qint64 received;
    qint64 pending;
    // Kept for each order because the newest one's address stands in when the customer's record
    // gives none.
    std::optional<QString> address;
};

struct ProductFigures {
    // The number given by keyOf, not the product's id; it indexes the report's product tables.
    qsizetype product;
    qint64 quantityMicros = 0;
    qint64 cents = 0;
    LocalDateTime latest;
    LineMet firstMet;
};

// One customer's figures, gathered from the stored sums and from the orders walked.
struct CustomerFigures {
    QString id;
    // The earliest place among the customer's orders, in store order and not by date. It settles
    // the last tie when customers are sorted.
    Place first;
    LocalDateTime firstAt;
    LocalDateTime lastAt;
    int orders = 0;
    qint64 gross = 0, received = 0, pending = 0;
    int ordersInPeriod = 0;
    qint64 grossInPeriod = 0, receivedInPeriod = 0, pendingInPeriod = 0;
    std::array<int, 8> weekdays{};
    // The newest order counted under each weekday. An entry has meaning where its count is above
    // zero, and mostOften compares no others.
    std::array<LocalDateTime, 8> weekdayLatest{};
    // Indexed by the numeric value of the time slot, so the enum's values must stay within 0 to 3.
    std::array<int, 4> slots{};
    std::array<LocalDateTime, 4> slotLatest{};
    std::vector<RecentOrder> recent;
    std::vector<ProductFigures> products;
    // Adds one order, to be called once per order. Sums, minima and maxima do not depend on the
    // sequence of calls, so stored rows and memory's orders may come in any order; recent is
    // sorted later, when the row is made.
    void addOrder(const LocalDateTime& date, const Place& place, bool inPeriod, qint64 orderGross, qint64 orderReceived,
                  qint64 orderPending, const QString& label, const std::optional<QString>& address)
    {
        // The count must be tested too: the default place is {kNotStored, -1}, which sorts before
        // an unstored order's {kNotStored, 0}, so a customer with unstored orders alone would
        // otherwise keep the default as first.
        if (orders == 0 || place < first)
            first = place;
        // The first order replaces the default dates, which would otherwise take part in the
        // minimum and maximum.
        firstAt = orders == 0 ? date : std::min(firstAt, date);
        lastAt = orders == 0 ? date : std::max(lastAt, date);
        ++orders;
        gross += orderGross;
        received += orderReceived;
        pending += orderPending;
        if (inPeriod) {
            ++ordersInPeriod;
            grossInPeriod += orderGross;
            receivedInPeriod += orderReceived;
            pendingInPeriod += orderPending;
        }
        const int wd = isoWeekday(date);
        ++weekdays[wd];
        weekdayLatest[wd] = std::max(weekdayLatest[wd], date);
        const int slot = static_cast<int>(DeliveryCustomersReportService::timeSlotOf(date.hour()));
        ++slots[slot];
        slotLatest[slot] = std::max(slotLatest[slot], date);
        recent.push_back({label, date, place, orderGross, orderReceived, orderPending, address});
    }
    // Merges lines of one product into one entry. The earliest meeting is kept whatever the order
    // of calls, because later calls can bring newer orders, as when memory's follow the stored
    // rows.
    void addLines(qsizetype key, qint64 quantityMicros, qint64 cents, const LineMet& met)
    {
        // A plain scan, so the cost grows with the number of different products this customer
        // bought.
        auto p = std::find_if(products.begin(), products.end(), [key](const ProductFigures& f) { return f.product == key; });
        if (p == products.end()) {
            products.push_back(ProductFigures{key, 0, 0, met.date, met});
            p = products.end() - 1;
        } else if (met.before(p->firstMet)) {
            p->firstMet = met;
        }
        p->quantityMicros += quantityMicros;
        p->cents += cents;
        p->latest = std::max(p->latest, met.date);
    }
};

// The highest count; on equal counts the value met first walking newest first: the one seen latest.
template <std::size_t N>
std::optional<int> mostOften(const std::array<int, N>& counts, const std::array<LocalDateTime, N>& latest)
{
    // Stays empty when every count is zero.
    std::optional<int> best;
    // With three orders on Tuesdays and three on Fridays, the day of the newer latest order wins.
    // Two values cannot tie on that as well, since one moment has one weekday and one slot.
    for (int v = 0; v < int(N); ++v)
        if (counts[v] > 0 && (!best || counts[v] > counts[*best] || (counts[v] == counts[*best] && latest[v] > latest[*best])))
            best = v;
    return best;
}

} // namespace

// From 23:50 on 31 January to 00:10 on 1 February gives 1. The result is negative when b falls on
// an earlier date than a.
int DeliveryCustomersReportService::daysBetween(const LocalDateTime& a, const LocalDateTime& b)
{
    // Calendar dates, not 24-hour steps: a day of 23 or 25 hours is still one day.
    return static_cast<int>((std::chrono::sys_days(b.date()) - std::chrono::sys_days(a.date())).count());
}

// Whole hours decide: 10:59 is still morning and 11:00 is lunch. Night is what remains, 18 to 23
// and 0 to 4.
DeliveryCustomerTimeSlot DeliveryCustomersReportService::timeSlotOf(int hour)
{
    if (hour >= 5 && hour <= 10)
        return DeliveryCustomerTimeSlot::morning;
    if (hour >= 11 && hour <= 14)
        return DeliveryCustomerTimeSlot::lunch;
    if (hour >= 15 && hour <= 17)
        return DeliveryCustomerTimeSlot::afternoon;
    return DeliveryCustomerTimeSlot::night;
}

// Reads the orders for one range, ahead of the report's wait for the customers. The bounds handed
// to the reading must be the ones buildReport checks later.
DeliveryCustomersOrders DeliveryCustomersOrders::of(const OrderHistory& history, const DateRange& range,
                                                    const QList<Product>& products)
{
    const OrderSelection selection = ReportSelections::customerDeliveries();
    DeliveryCustomersOrders out;
    auto reading = history.clienteleReading(selection, ReportSelections::firstAdmitted(range), ReportSelections::pastAdmitted(range),
                                            StoredCustomerSums::catalogueOf(products));
    OrdersSnapshot walked;
    if (reading) {
        out.stored = std::move(reading->stored);
        out.places = std::move(reading->memoryPlaces);
        // Kept so that buildReport can ask again for the favourite categories if the catalogue
        // changes before the report is made.
        out.favouriteCategoriesUnder = history.storedFavouriteCategories();
        // Sharing the list's data lets buildReport recognise the same catalogue without comparing
        // its contents.
        out.stampedFrom = products;
        walked = std::move(reading->memory);
    } else {
        // With no reading there are no kept sums and places stays empty, so each order is placed
        // by its position in this list.
        walked = history.orders(selection);
    }
    out.orders = std::move(walked.orders);
    out.items = std::move(walked.items);
    return out;
}

// Not a coroutine itself: it hands on the other overload's task. With neither stored sums nor
// places, the whole report comes from walking the given orders.
QCoro::Task<DeliveryCustomersReportPtr> DeliveryCustomersReportService::buildReport(CategoriesAccessor categories,
                                                                                    ItemsAccessor items,
                                                                                    QList<GenericOrderPtr> orders,
                                                                                    ProductsAccessor products,
                                                                                    DateRange range) const
{
    DeliveryCustomersOrders walked;
    walked.orders = std::move(orders);
    return buildReport(std::move(categories), std::move(items), std::move(walked), std::move(products), range);
}

// Parameters are taken by value because they must live in the coroutine's frame across the wait.
// The accessors are called after it, so the report sees the catalogue and lines of that moment,
// not of the call.
QCoro::Task<DeliveryCustomersReportPtr> DeliveryCustomersReportService::buildReport(CategoriesAccessor categoriesOf,
                                                                                    ItemsAccessor itemsOf,
                                                                                    DeliveryCustomersOrders source,
                                                                                    ProductsAccessor productsOf,
                                                                                    DateRange range) const
{
    // The frame's own copy: the service may be gone before the load ends.
    const CustomerLoader loader = m_loader;
    const QList<Customer> customers = co_await loader();

    // Everything below runs in one step, over the collections as they are now.
    const OrderItemsById items = itemsOf();
    const QList<Product> products = productsOf();
    const QList<Category> categories = categoriesOf();
    // Taken once, so that every row counts its days against the same moment.
    const LocalDateTime now = Clock::now();
    const auto l10n = catalogue::systemLocale();
    // Shown for an id without a customer record and for a record whose name is blank.
    const QString removedName = l10n->customerRemoved();

    // The customers by id (the last of an id wins): kept for the next report over the very same list, as the
    // customer load mostly hands (a copy is held, so a change to the list makes it another list).
    thread_local struct {
        QList<Customer> list;
        QHash<QString, qsizetype> at;
    } byId;
    // The index holds positions in the list, so it serves another report just while the list is
    // the very same one. Nothing is awaited from here on, so the coroutine stays on this thread
    // and no other report can replace the index while it is in use.
    if (customers.isEmpty() || !customers.isSharedWith(byId.list)) {
        QHash<QString, qsizetype> at;
        at.reserve(customers.size());
        for (qsizetype k = 0; k < customers.size(); ++k)
            at.insert(customers[k].id, k);
        byId = {customers, std::move(at)};
    }
    // A negative position, the lookup's default below, means there is no record.
    const auto customerRecord = [&customers](qsizetype k) { return k < 0 ? nullptr : &customers[k]; };
    // By id, looked up by any text (a line's id, or a kept sum's without a copy of it); the last of an id wins.
    QHash<QStringView, const Product*> productsById;
    // The keys are views into the product list's own strings, so that list must stay alive and
    // unchanged until the report is done. The category index below rests on the same rule.
    productsById.reserve(products.size());
    for (const Product& p : products)
        productsById.insert(QStringView(p.id), &p);
    QHash<QStringView, const QString*> categoryNames;
    categoryNames.reserve(categories.size());
    for (const Category& c : categories)
        categoryNames.insert(QStringView(c.id), &c.name);
    // An id no longer in the catalogue gives no name, and the row then shows no favourite
    // category.
    const auto categoryName = [&categoryNames](QStringView id) -> std::optional<QString> {
        if (const QString* name = categoryNames.value(id, nullptr))
            return *name;
        return std::nullopt;
    };

    // Static, so that linesOf can return a reference for an order without lines.
    static const QList<GenericOrderItem> kNoItems;
    const auto linesOf = [&](const GenericOrder& o) -> const QList<GenericOrderItem>& {
        const auto found = items.constFind(o.id);
        return found != items.cend() ? *found : kNoItems;
    };

    // The lines' products numbered once for the whole report, with their catalogue record and category.
    QHash<QString, qsizetype> productKeys;
    // Null for a product missing from the catalogue. Such a product still gets a key and competes
    // as a favourite.
    std::vector<const Product*> productOfKey;
    std::vector<qsizetype> categoryOfProduct; // -1: none counted
    QHash<QString, qsizetype> categoryKeys;
    QList<QString> categoryOfKey;
    // Numbers products and categories as they are first seen. If A and B share a category and C is
    // not in the catalogue, they get product keys 0, 1 and 2, and categories 0, 0 and -1. Both
    // vectors must grow together, as the key indexes each of them.
    const auto keyOf = [&](const QString& productId) -> qsizetype {
        auto found = productKeys.constFind(productId);
        if (found != productKeys.cend())
            return *found;
        const Product* product = productsById.value(productId, nullptr);
        const qsizetype key = static_cast<qsizetype>(productOfKey.size());
        productOfKey.push_back(product);
        qsizetype category = -1;
        if (product && product->categoryId && !product->categoryId->isEmpty()) {
            auto at = categoryKeys.constFind(*product->categoryId);
            if (at == categoryKeys.cend()) {
                at = categoryKeys.insert(*product->categoryId, categoryOfKey.size());
                categoryOfKey.append(*product->categoryId);
            }
            category = *at;
        }
        categoryOfProduct.push_back(category);
        return *productKeys.insert(productId, key);
    };

    // The customers walked, by id; an id of blanks is no customer.
    std::vector<CustomerFigures> figures;
    QHash<QString, qsizetype> figuresOf;
    {
        // At most one customer per walked order and memory order.
        const size_t most = size_t(source.orders.size()) + (source.stored ? source.stored->walked.orders.size() : 0);
        // Room for the most there can be, so the vector does not move while pointers into it are
        // in use.
        figures.reserve(most);
        figuresOf.reserve(qsizetype(most));
    }
    // Finds or creates the figures of an id. The blank test is needed on a miss alone, since a
    // blank id is not inserted. Ids are compared as they are: one with a leading space is another
    // customer.
    const auto customerOf = [&](const QString& id) -> CustomerFigures* {
        auto found = figuresOf.constFind(id);
        if (found == figuresOf.cend()) {
            if (id.trimmed().isEmpty())
                return nullptr;
            found = figuresOf.insert(id, qsizetype(figures.size()));
            figures.push_back(CustomerFigures{id});
        }
        return &figures[size_t(*found)];
    };

    // The kept customers' favourite categories under the catalogue as it is now, when it changed since the read
    // (the very list the sums were stamped from is that catalogue).
    std::optional<QHash<QString, std::optional<QString>>> restamped;
    // Gives the reference below something to bind to when there are no stored sums.
    std::vector<StoredDeliveryTotals::KeptCustomer> noneKept;
    std::vector<StoredDeliveryTotals::KeptCustomer>& kept = source.stored ? source.stored->kept : noneKept;
    if (source.stored) {
        StoredDeliveryTotals::Clientele& clientele = *source.stored;
        // The kept sums were already split into inside and outside the period, and cannot be split
        // again here. Another range would put wrong amounts in the rows, so it is refused.
        if (clientele.fromWall != StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range))
            || clientele.toWall != StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range)))
            throw std::invalid_argument("delivery customers read for another period");
        // The cheap test comes first: the catalogue is built and compared in full only when there
        // are kept customers and the list is not the one read with them.
        const bool sameList = !products.isEmpty() && products.isSharedWith(source.stampedFrom);
        if (!clientele.kept.empty() && !sameList && StoredCustomerSums::catalogueOf(products) != clientele.catalogue) {
            if (!source.favouriteCategoriesUnder)
                throw std::invalid_argument("delivery customers read without their store");
            // Replaces the kept favourite categories as a whole, since moving a product to another
            // category can change which one leads.
            restamped = source.favouriteCategoriesUnder(StoredCustomerSums::catalogueOf(products));
        }

        // The other customers' stored orders, as the walk below reads each order.
        const StoredDeliveryTotals::Customers& stored = clientele.walked;
        // Stored lines carry their order's sequence but neither customer nor date, so the orders
        // must be gone through first.
        QHash<qint64, qsizetype> customerOfSeq; // seq → its order's customer and date
        customerOfSeq.reserve(qsizetype(stored.orders.size()));
        std::vector<std::pair<qsizetype, LocalDateTime>> orderFacts;
        orderFacts.reserve(stored.orders.size());
        for (const auto& o : stored.orders) {
            const LocalDateTime date = fromWall(o.closedAt);
            CustomerFigures* f = customerOf(o.customerId);
            if (!f)
                continue;
            // Built from the sequence alone, the place keeps -1 as its second part, as for a
            // stored order met in memory.
            f->addOrder(date, Place{o.seq}, range.contains(date), o.grossCents, o.receivedCents, o.pendingCents, o.label,
                        o.deliveryAddress);
            customerOfSeq.insert(o.seq, qsizetype(orderFacts.size()));
            // The customer is held as an index into figures rather than as a pointer.
            orderFacts.emplace_back(qsizetype(f - figures.data()), date);
        }
        for (const auto& l : stored.lines) {
            // A line whose order was left out, as for a blank customer id, is dropped with it.
            const auto at = customerOfSeq.constFind(l.seq);
            if (at == customerOfSeq.cend())
                continue;
            const auto& [customer, date] = orderFacts[size_t(*at)];
            figures[size_t(customer)].addLines(keyOf(l.productId), l.quantityMicros, l.cents,
                                                LineMet{date, Place{l.seq}, l.firstLine});
        }
    }

    // The orders walked: memory's (or, without a current index, every selected one), as the rules read each.
    const QList<GenericOrderPtr>& walked = std::as_const(source.orders); // a non-const walk would detach the copy
    for (qsizetype i = 0; i < walked.size(); ++i) {
        const GenericOrderPtr& o = walked[i];
        // Checked again here because the overload taking a plain list accepts any orders, null
        // ones included.
        if (!o || o->type != GenericOrderType::delivery || o->status != GenericOrderStatus::closed || !o->customerId)
            continue;
        CustomerFigures* f = customerOf(*o->customerId);
        if (!f)
            continue;
        // Places runs parallel to the orders and may be shorter or empty. With places {7, none},
        // the first order gets {7, -1} and the second {kNotStored, 1}.
        const std::optional<qint64> stored = size_t(i) < source.places.size() ? source.places[size_t(i)] : std::nullopt;
        const Place place{stored.value_or(kNotStored), stored ? -1 : i};
        const LocalDateTime date = referenceDate(*o);
        const QList<GenericOrderItem>& lines = linesOf(*o);
        const OrderFinancialCheck check = OrderFinancialCheck::evaluate(lines, *o);
        // Each amount is rounded to cents before it is added, so a walked order adds whole cents
        // just as a stored row does.
        f->addOrder(date, place, range.contains(date), Money::fromReal(check.grandTotal).cents(),
                    Money::fromReal(check.receivedTotal).cents(), Money::fromReal(check.receivableTotal).cents(), o->label,
                    o->deliveryAddress);
        qint64 position = 0;
        for (const GenericOrderItem& line : lines)
            f->addLines(keyOf(line.productId), StoredOrderDetails::quantityMicrosOf(line), line.total().cents(),
                        LineMet{date, place, position++});
    }

    // Every customer with what the report orders them by, walked or kept (the kept ones are none of the walked:
    // their sums are read for the others alone). The rows are then made in the report's order, in place.
    struct Entry {
        Place first;
        double grossInPeriod = 0;
        double grossTotal = 0;
        LocalDateTime lastAt;
        const Customer* record = nullptr;
        QString name; // as shown
        // Exactly one of walked and kept is set, and it decides how the row is filled.
        CustomerFigures* walked = nullptr;
        StoredDeliveryTotals::KeptCustomer* kept = nullptr;
    };
    std::vector<Entry> entries;
    entries.reserve(figures.size() + kept.size());
    const auto enter = [&](const QString& id, Entry e) {
        // The name is settled before the sort because it is one of the sort keys.
        e.record = customerRecord(byId.at.value(id, -1));
        const QString recordName = e.record ? e.record->name.trimmed() : QString();
        e.name = recordName.isEmpty() ? removedName : recordName;
        entries.push_back(std::move(e));
    };
    for (CustomerFigures& f : figures) {
        Entry e{f.first, real(f.grossInPeriod), real(f.gross), f.lastAt};
        // Figures no longer grows from here on, so the pointer holds until the rows are made.
        e.walked = &f;
        enter(f.id, std::move(e));
    }
    for (StoredDeliveryTotals::KeptCustomer& k : kept) {
        // The rule customerOf applies to the walked orders, repeated for the kept sums.
        if (k.customerId.trimmed().isEmpty())
            continue;
        Entry e{Place{k.firstSeq}, real(k.grossInPeriod), real(k.grossCents), fromWall(k.lastAt)};
        e.kept = &k;
        enter(k.customerId, std::move(e));
    }
    // By the period's amount, the total, the latest order and the name; on a tie in the order first met (each
    // customer's first order is its own: no two tie there).
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.grossInPeriod != b.grossInPeriod)
            return a.grossInPeriod > b.grossInPeriod;
        if (a.grossTotal != b.grossTotal)
            return a.grossTotal > b.grossTotal;
        if (a.lastAt != b.lastAt)
            return a.lastAt > b.lastAt;
        // Lower-casing is left to the few pairs that tie on both amounts and the date.
        const QString nameA = a.name.toLower(), nameB = b.name.toLower();
        if (nameA != nameB)
            return nameA < nameB;
        return a.first < b.first;
    });
    // The three who spent the most in the period (then the most in all), on a tie the one first met.
    std::vector<size_t> spenders;
    // Holds positions in the sorted entries, so it must come after the sort. A customer who spent
    // nothing in the period cannot be a VIP; with two spenders there are two VIPs.
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].grossInPeriod > 0)
            spenders.push_back(k);
    const auto vipCount = std::min<size_t>(spenders.size(), 3);
    std::partial_sort(spenders.begin(), spenders.begin() + std::ptrdiff_t(vipCount), spenders.end(), [&entries](size_t a, size_t b) {
        const Entry& x = entries[a];
        const Entry& y = entries[b];
        if (x.grossInPeriod != y.grossInPeriod)
            return x.grossInPeriod > y.grossInPeriod;
        if (x.grossTotal != y.grossTotal)
            return x.grossTotal > y.grossTotal;
        return x.first < y.first;
    });
    spenders.resize(vipCount);

    struct CategoryFigures {
        qint64 quantityMicros = 0;
        qint64 cents = 0;
        LineMet firstMet;
        bool met = false;
    };
    // No product is numbered after this point, so the size is final. One tally serves all walked
    // customers in turn, and categoriesMet remembers which slots the current one used.
    std::vector<CategoryFigures> categoryTally(static_cast<size_t>(categoryOfKey.size()));
    std::vector<qsizetype> categoriesMet;
    auto report = std::make_shared<DeliveryCustomersReport>();
    QList<DeliveryCustomerSummary>& rows = report->customers;
    rows.reserve(qsizetype(entries.size()));
    for (size_t at = 0; at < entries.size(); ++at) {
        Entry& e = entries[at];
        const Customer* record = e.record;
        DeliveryCustomerSummary& row = rows.emplace_back();
        row.customerId = std::move(e.walked ? e.walked->id : e.kept->customerId); // neither read again
        row.id = row.customerId;
        row.name = std::move(e.name);
        row.phone = record ? record->phone.trimmed() : QString();
        row.number = record ? record->number.trimmed() : QString();
        row.address = record ? record->address.trimmed() : QString();
        row.lastOrderAt = e.lastAt;
        row.isVip = std::find(spenders.begin(), spenders.end(), at) != spenders.end();
        if (const StoredDeliveryTotals::KeptCustomer* k = e.kept) {
            // The record's address comes first; the kept one fills in when that is blank or there
            // is no record.
            if (row.address.isEmpty() && k->recentCount > 0)
                row.address = k->address().value_or(QString()).trimmed();
            row.firstOrderAt = fromWall(k->firstAt);
            row.totalOrders = k->orders;
            row.grossTotal = e.grossTotal;
            row.receivedTotal = real(k->receivedCents);
            row.pendingTotal = real(k->pendingCents);
            row.ordersInPeriod = k->ordersInPeriod;
            row.grossInPeriod = e.grossInPeriod;
            row.receivedInPeriod = real(k->receivedInPeriod);
            row.pendingInPeriod = real(k->pendingInPeriod);
            row.averageTicketInPeriod = Money::fromCents(k->grossInPeriod).dividedBy(row.ordersInPeriod).toReal();
            row.averageTicket = Money::fromCents(k->grossCents).dividedBy(row.totalOrders).toReal();
            row.preferredWeekday = k->weekday;
            row.preferredTimeSlot = static_cast<DeliveryCustomerTimeSlot>(k->slot);
            // The sum keeps an id, looked up in the present catalogue, so a renamed product shows
            // its new name and a removed one none.
            if (const Product* product =
                    k->lookUp(k->favouriteProductText, [&](QStringView id) { return productsById.value(id, nullptr); }))
                row.favoriteProductName = product->name;
            // Once asked again, the new answer stands alone: a customer without a category in it
            // gets none, and the kept text is not used as a fallback.
            if (restamped) {
                if (const std::optional<QString> category = restamped->value(row.customerId))
                    row.favoriteCategoryName = categoryName(*category);
            } else {
                row.favoriteCategoryName = k->lookUp(k->favouriteCategoryText, categoryName);
            }
            row.recentOrders.reserve(k->recentCount);
            // Taken in the order in which they are kept, without sorting here.
            for (int r = 0; r < k->recentCount; ++r) {
                const auto& o = k->recent[size_t(r)];
                row.recentOrders.append({k->label(r), fromWall(o.closedAt), real(o.grossCents), real(o.receivedCents),
                                         real(o.pendingCents)});
            }
        } else {
            CustomerFigures& f = *e.walked;
            // Has to come before the address and the recent orders below, which both rely on the
            // newest being at the front.
            std::sort(f.recent.begin(), f.recent.end(), [](const RecentOrder& a, const RecentOrder& b) {
                if (a.date != b.date)
                    return a.date > b.date;
                return a.place < b.place;
            });
            // There is a front, because a customer's figures are created just before its first
            // order is added.
            if (row.address.isEmpty())
                row.address = f.recent.front().address.value_or(QString()).trimmed();
            row.firstOrderAt = f.firstAt;
            row.totalOrders = f.orders;
            row.grossTotal = e.grossTotal;
            row.receivedTotal = real(f.received);
            row.pendingTotal = real(f.pending);
            row.ordersInPeriod = f.ordersInPeriod;
            row.grossInPeriod = e.grossInPeriod;
            row.receivedInPeriod = real(f.receivedInPeriod);
            row.pendingInPeriod = real(f.pendingInPeriod);
            row.averageTicketInPeriod = Money::fromCents(f.grossInPeriod).dividedBy(row.ordersInPeriod).toReal();
            row.averageTicket = Money::fromCents(f.gross).dividedBy(row.totalOrders).toReal();
            row.preferredWeekday = mostOften(f.weekdays, f.weekdayLatest);
            if (const auto slot = mostOften(f.slots, f.slotLatest))
                row.preferredTimeSlot = static_cast<DeliveryCustomerTimeSlot>(*slot);

            // The most bought (quantity, then amount, then the latest bought); on a tie the first met.
            const ProductFigures* best = nullptr;
            for (const ProductFigures& p : f.products) {
                // A product without a known category still competes for favourite product but adds
                // to no category.
                const auto category = categoryOfProduct[size_t(p.product)];
                if (category >= 0) {
                    CategoryFigures& c = categoryTally[size_t(category)];
                    if (!c.met) {
                        c.met = true;
                        c.firstMet = p.firstMet;
                        categoriesMet.push_back(category);
                    } else if (p.firstMet.before(c.firstMet)) {
                        c.firstMet = p.firstMet;
                    }
                    c.quantityMicros += p.quantityMicros;
                    c.cents += p.cents;
                }
                if (!best)
                    best = &p;
                else if (p.quantityMicros != best->quantityMicros ? p.quantityMicros > best->quantityMicros
                         : p.cents != best->cents                 ? p.cents > best->cents
                         : p.latest != best->latest               ? p.latest > best->latest
                                                                  : p.firstMet.before(best->firstMet))
                    best = &p;
            }
            // If the winner is gone from the catalogue the name stays empty; the runner-up does
            // not take its place.
            if (best)
                if (const Product* product = productOfKey[size_t(best->product)])
                    row.favoriteProductName = product->name;
            // Chosen after all products are added, so it need not be the favourite product's
            // category: two products bought 2 times each in one category beat a single product
            // bought 3 times in another. Ties go by amount, then by the first met.
            std::optional<qsizetype> bestCategory;
            for (const qsizetype key : categoriesMet) {
                const CategoryFigures& c = categoryTally[size_t(key)];
                if (!bestCategory) {
                    bestCategory = key;
                    continue;
                }
                const CategoryFigures& b = categoryTally[size_t(*bestCategory)];
                if (c.quantityMicros != b.quantityMicros ? c.quantityMicros > b.quantityMicros
                    : c.cents != b.cents                 ? c.cents > b.cents
                                                         : c.firstMet.before(b.firstMet))
                    bestCategory = key;
            }
            if (bestCategory)
                row.favoriteCategoryName = categoryName(categoryOfKey[*bestCategory]);
            // Clears just the slots this customer used, so the next one starts from zero without a
            // pass over every category.
            for (const qsizetype key : categoriesMet)
                categoryTally[size_t(key)] = CategoryFigures{};
            categoriesMet.clear();

            // Seven orders show the five newest; the totals above still cover all seven.
            const auto shown = std::min<size_t>(f.recent.size(), 5);
            row.recentOrders.reserve(qsizetype(shown));
            for (size_t k = 0; k < shown; ++k) {
                const RecentOrder& o = f.recent[k];
                row.recentOrders.append({o.label, o.date, real(o.gross), real(o.received), real(o.pending)});
            }
        }
        row.daysSinceLastOrder = daysBetween(row.lastOrderAt, now);
        // Day 15 is still active, 16 to 30 are at risk, and 31 is the first to reactivate.
        row.status = row.daysSinceLastOrder <= 15 ? DeliveryCustomerLifecycleStatus::active
            : row.daysSinceLastOrder <= 30        ? DeliveryCustomerLifecycleStatus::atRisk
                                                  : DeliveryCustomerLifecycleStatus::reactivate;
    }

    std::vector<qsizetype> toReactivate;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const DeliveryCustomerSummary& row = rows[k];
        if (row.status == DeliveryCustomerLifecycleStatus::reactivate)
            toReactivate.push_back(k);
        // Active here means having ordered within the period, whatever the status above: for a
        // range that ended two months ago, a customer can count as active and still be one to
        // reactivate.
        if (row.ordersInPeriod > 0)
            ++report->dashboard.activeCustomers;
        report->dashboard.grossInPeriod += row.grossInPeriod;
        report->dashboard.receivedInPeriod += row.receivedInPeriod;
    }
    // Counts all of them, before the cut to three below.
    report->dashboard.customersToReactivate = static_cast<int>(toReactivate.size());
    // The longest gone (then the most spent), on a tie in the report's order.
    const auto opportunities = std::min<size_t>(toReactivate.size(), 3);
    // Positions are sorted rather than rows, so the customers keep their order and the position
    // can settle the last tie.
    std::partial_sort(toReactivate.begin(), toReactivate.begin() + std::ptrdiff_t(opportunities), toReactivate.end(),
                      [&rows](qsizetype a, qsizetype b) {
                          const DeliveryCustomerSummary& x = rows[a];
                          const DeliveryCustomerSummary& y = rows[b];
                          if (x.daysSinceLastOrder != y.daysSinceLastOrder)
                              return x.daysSinceLastOrder > y.daysSinceLastOrder;
                          if (x.grossTotal != y.grossTotal)
                              return x.grossTotal > y.grossTotal;
                          return a < b;
                      });
    // Copies the rows, so these customers also stay in the main list.
    for (size_t i = 0; i < opportunities; ++i)
        report->reactivationOpportunities.append(rows[toReactivate[i]]);
    co_return report;
}

} // namespace mesavo::reports

// The report engine over a synthetic year (100,000 closed orders) written into a store: every report for
// today, this month, the month before it (February) and the whole year, read through the history reader with
// memory holding the working set (the open orders and today's), each against a plain SQL read of the rows
// its design reads (the stored texts of the orders it selects, or the derived rows), the bytes each one
// allocates, the peak memory of the year's commission report, and three PDFs.
//
// reports_bench --write-data=<folder> writes the same year into <folder>/preferences.sqlite, set up as a store
// in use, and exits: the start-up benchmark's data folders. --closed-orders=N gives the year N closed orders
// instead of 100,000 (still over 365 days), for the folder written and for the reports timed.
//
// Figures of the year in memory, before the reports read through the history reader (Release, clang 16, 8
// cores shared with other builds at a load of about 10; milliseconds; "this month" is the year's last five
// days):
//
//   report               today   month  February    year
//   sales                  1.7     5.9      20.0   224.9
//   payment_methods        1.4     2.5       4.8    27.2
//   compare_periods        3.7    11.8      42.5   206.7
//   products               1.6     5.9      19.7   197.6
//   product_trend          3.4    13.2      38.9   199.4
//   operators              9.2    15.1      29.6   235.4
//   commission             3.3    15.4      73.2   955.3   (the year's peak above the heap: 23.6 MB)
//   courier                1.0     3.3       7.0    74.9
//   delivery_customers   112.4   124.2     115.3   111.3
//   daily_summary         14.1

#include "synthetic_year_store.h"

#include "cash/cash_session_summaries.h"
#include "models/clock.h"
#include "models/order_enums.h"
#include "models/order_financial_check.h"
#include "reports/delivery_courier_report.h"
#include "reports/delivery_customers_report.h"
#include "reports/export/export_documents.h"
#include "reports/export/pdf/pdf_layout.h"
#include "reports/report_selections.h"
#include "reports/reports_manager.h"
#include "l10n/app_localizations_lookup.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_customer_sums.h"
#include "state/orders/stored_order_detail_rollups.h"
#include "state/orders/stored_order_rollups.h"
#include "state/store/global_settings.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Allocation accounting for the whole program: bytes asked for, and the live bytes' peak.
namespace {
std::atomic<std::size_t> g_allocated{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_allocated += size;
    const long long live = g_live += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void operator delete(void* p) noexcept
{
    if (p)
        g_live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace mesavo;
using namespace mesavo::reports;

namespace {

test::SyntheticYear::Sizes& yearSizes()
{
    static test::SyntheticYear::Sizes sizes;
    return sizes;
}

test::SyntheticYear& year()
{
    static test::SyntheticYear y = test::SyntheticYear::make(LocalDateTime::fromParts(2026, 3, 5), yearSizes());
    return y;
}

// The year written into a store and read back as a start does, memory then letting go of every closed order
// but today's: the rest is read through the history reader.
struct StoredYear {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<OrdersRepository> repository;
    OrdersStateStore memory;
    std::unique_ptr<OrderHistory> history;
    std::unique_ptr<ReportsManager> manager;
};

StoredYear& stored()
{
    static StoredYear* w = [] {
        auto* s = new StoredYear;
        const QString path = s->dir.filePath(QStringLiteral("preferences.sqlite"));
        OrdersRepository(*std::make_unique<PreferenceStore>(path)).saveNow(year().orders, year().items);
        s->store = std::make_unique<PreferenceStore>(path);
        s->repository = std::make_unique<OrdersRepository>(*s->store);
        const OrdersSnapshot loaded = QCoro::waitFor(s->repository->load());
        for (const auto& o : loaded.orders)
            if (o->status != GenericOrderStatus::closed || (o->closedAt && o->closedAt->startOfDay() == year().lastDay)) {
                s->memory.orders.append(o);
                if (const auto lines = loaded.items.constFind(o->id); lines != loaded.items.cend())
                    s->memory.items.insert(o->id, *lines);
            }
        s->repository->saveNow(s->memory.orders, s->memory.items);
        // The customers' sums stamped with the year's catalogue, as the first delivery customers report of a
        // store in use did long ago; that one-time stamp (every buyer summed again) is timed on its own.
        StoredCustomerSums::stampCatalogue(*s->store, StoredCustomerSums::catalogueOf(year().products));
        s->history = std::make_unique<OrderHistory>(s->memory, *s->repository);
        ReportsDataSources sources;
        sources.history = [s]() -> const OrderHistory& { return *s->history; };
        sources.products = []() -> const QList<Product>& { return year().products; };
        sources.categories = []() -> const QList<Category>& { return year().categories; };
        sources.cashSessions = []() -> const QList<std::shared_ptr<CashSession>>& { return year().sessions; };
        s->manager = std::make_unique<ReportsManager>(std::move(sources));
        return s;
    }();
    return *w;
}

ReportsManager& manager() { return *stored().manager; }

// "This month" of the year is its last five days; the month before it is a whole one.
enum Period { today, month, previousMonth, wholeYear };
DateRange rangeOf(int p)
{
    const LocalDateTime last = year().lastDay;
    const LocalDateTime end = LocalDateTime::fromParts(last.year(), last.month(), last.day(), 23, 59, 59);
    const LocalDateTime monthStart = LocalDateTime::fromParts(last.year(), last.month(), 1);
    switch (p) {
    case today: return {last, end};
    case month: return {monthStart, end};
    case previousMonth: return {LocalDateTime::fromParts(last.year(), last.month() - 1, 1), monthStart - std::chrono::seconds(1)};
    default: return {year().firstDay, end};
    }
}
const char* periodName(int p)
{
    static const char* const names[] = {"today", "month", "previous_month", "year"};
    return names[p];
}

// The plain read of what a report's design reads: the stored texts of the orders its selection names (the
// order and its lines), by one SELECT over the index and the lists, in the same run.
qint64 plainRead(const OrderSelection& selection)
{
    qint64 bytes = 0;
    const QString text = QStringLiteral("SELECT o.value, l.value FROM stored_order_index i JOIN pref_list o ON o.key = ? "
                                        "AND o.seq = i.seq LEFT JOIN pref_list l ON l.key = ? AND l.seq = i.lines_seq WHERE ")
                         + selection.where;
    const std::string sql = text.toStdString();
    QVariantList binds{prefkeys::genericOrders, prefkeys::genericOrderItems};
    binds += selection.binds;
    stored().store->select(sql.c_str(), binds, [&](const QSqlQuery& q) {
        bytes += q.value(0).toString().size() + q.value(1).toString().size();
    });
    return bytes;
}

// The plain reads of the derived rows the product and operator reports read, row by row, along the same
// indexes (the catalogue's products; each name's rows), without grouping them.
qint64 readProductRows(qint64 from, qint64 to)
{
    static const QString products = [] {
        QStringList ids;
        for (const Product& p : year().products)
            ids << QStringLiteral("\"%1\"").arg(p.id);
        return QStringLiteral("[%1]").arg(ids.join(QLatin1Char(',')));
    }();
    qint64 sum = 0;
    stored().store->select("SELECT product_id, quantity_micros, charged_micros, cents, lines, seq, first_line "
                           "FROM stored_order_products WHERE product_id IN (SELECT value FROM json_each(?)) "
                           "AND closed_at >= ? AND closed_at < ?",
                           {products, from, to},
                           [&](const QSqlQuery& q) {
                               sum += q.value(0).toString().size() + q.value(1).toLongLong() + q.value(2).toLongLong()
                                      + q.value(3).toLongLong() + q.value(4).toLongLong() + q.value(5).toLongLong()
                                      + q.value(6).toLongLong();
                           });
    return sum;
}

qint64 readProductRows(const DateRange& r)
{
    return readProductRows(StoredOrderRow::wallClock(ReportSelections::firstAdmitted(r)),
                           StoredOrderRow::wallClock(ReportSelections::pastAdmitted(r)));
}

// Each name's rows along its index: the orders created in [opened.first, opened.second) and closed in
// [closed.first, closed.second) (wall clock), the entries of [fromMs, toMs) of `actions`.
using Span = std::pair<qint64, qint64>;
qint64 readOperatorRows(Span opened, Span closed, qint64 fromMs, qint64 toMs, const char* actions)
{
    const auto names = [](const char* table, const char* column, const char* condition) {
        return QStringLiteral("(WITH RECURSIVE names(name) AS (SELECT MIN(%2) FROM %1 WHERE %3 UNION ALL SELECT (SELECT MIN(%2) "
                              "FROM %1 WHERE %2 > names.name AND %3) FROM names WHERE names.name IS NOT NULL) "
                              "SELECT name FROM names)")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(condition));
    };
    const std::string sql =
        QStringLiteral("SELECT opener, created_at, 0 FROM stored_order_operators WHERE opener IN %1 AND created_at >= ? "
                       "AND created_at < ? UNION ALL SELECT closer, closed_cents, close_minutes FROM stored_order_operators "
                       "WHERE closer IN %2 AND closed_at >= ? AND closed_at < ? UNION ALL SELECT name, action, ms FROM "
                       "stored_order_entries WHERE name IN %3 AND name <> '' AND action IN (%4) AND ms >= ? AND ms < ?")
            .arg(names("stored_order_operators", "opener", "opener IS NOT NULL"),
                 names("stored_order_operators", "closer", "closer IS NOT NULL"),
                 names("stored_order_entries", "name", "name <> ''"), QLatin1String(actions))
            .toStdString();
    qint64 sum = 0;
    stored().store->select(sql.c_str(), {opened.first, opened.second, closed.first, closed.second, fromMs, toMs}, [&](const QSqlQuery& q) {
        sum += q.value(0).toString().size() + q.value(1).toLongLong() + q.value(2).toLongLong();
    });
    return sum;
}

qint64 entryMs(const LocalDateTime& t) { return (t.toEpochMicroseconds() + 999) / 1000; }

qint64 readOperatorRows(const DateRange& r)
{
    const Span wall{StoredOrderRow::wallClock(ReportSelections::firstAdmitted(r)), StoredOrderRow::wallClock(ReportSelections::pastAdmitted(r))};
    return readOperatorRows(wall, wall, entryMs(ReportSelections::firstAdmitted(r)), entryMs(ReportSelections::pastAdmitted(r)),
                            "6, 9, 10, 14");
}

QSet<QString> heldIds();

// The plain read of the commission report's rows: each stored order of the range memory does not answer for
// with the index's columns it is credited and summed by, by one SELECT.
qint64 commissionRowsRead(const DateRange& range)
{
    QJsonArray held;
    for (const QString& id : heldIds())
        held.append(id);
    const QString heldText = QString::fromUtf8(QJsonDocument(held).toJson(QJsonDocument::Compact));
    qint64 sum = 0;
    stored().store->select("SELECT seq, commission_member_id, creator_name, commission_percent, closed_at, closer_name, "
                           "total_cents FROM stored_order_index WHERE closed_at >= ? AND closed_at < ? AND id NOT IN "
                           "(SELECT value FROM json_each(?))",
                           {StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range)),
                            StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range)), heldText},
                           [&](const QSqlQuery& q) {
                               sum += q.value(0).toLongLong() + q.value(1).toString().size() + q.value(2).toString().size()
                                      + qint64(q.value(3).toDouble()) + q.value(4).toLongLong() + q.value(5).toString().size()
                                      + q.value(6).toLongLong();
                           });
    return sum;
}

// The plain read of the sales, payment methods and comparison design: the index columns they sum and the
// payments rows of the orders the selection names, one SELECT each.
qint64 plainSalesRows(const OrderSelection& selection)
{
    qint64 sum = 0;
    const std::string rows = QString(QStringLiteral("SELECT seq, closed_at, type, status, total_cents, paid_cents FROM "
                                                    "stored_order_index WHERE ") + selection.where).toStdString();
    stored().store->select(rows.c_str(), selection.binds, [&](const QSqlQuery& q) {
        sum += q.value(1).toLongLong() + q.value(4).toLongLong() + q.value(5).toLongLong() + q.value(2).toString().size();
    });
    const std::string payments = QString(QStringLiteral("SELECT seq, method, cents, payments, first_place FROM stored_order_payments "
                                                        "WHERE seq IN (SELECT seq FROM stored_order_index WHERE ")
                                         + selection.where + QStringLiteral(")")).toStdString();
    stored().store->select(payments.c_str(), selection.binds, [&](const QSqlQuery& q) {
        sum += q.value(2).toLongLong() + q.value(3).toLongLong() + q.value(1).toString().size();
    });
    return sum;
}

qint64 plainProductRollupRows(const DateRange& range);

// The daily summary's: those of the day's closed and created orders and of its sessions' orders, and the
// product sums of the day's closed orders.
qint64 plainDailyRows(const LocalDateTime& day, const QList<const CashSession*>& sessions)
{
    QStringList ids;
    for (const CashSession* s : sessions)
        ids << s->id;
    const OrderSelection orders = OrderSelection::closedBetween(day, day.addDays(1))
                                  || OrderSelection::createdBetween(day, day.addDays(1)) || filedUnderCashSessions(ids);
    // The top products as the product report reads the day: its product sums and the rows of its edges.
    return plainSalesRows(orders) + plainProductRollupRows(DateRange(day, day.addDays(1) - std::chrono::milliseconds(1)));
}

// The plain read of index columns or derived rows: every value of every row the SELECT gives.
qint64 plainRows(const QString& sql, const QVariantList& binds, int columns)
{
    qint64 values = 0;
    const std::string text = sql.toStdString();
    stored().store->select(text.c_str(), binds, [&](const QSqlQuery& q) {
        for (int c = 0; c < columns; ++c)
            values += q.value(c).isNull() ? 0 : 1;
    });
    return values;
}

// The ids memory answers for (its saved, unchanged orders are read as stored).
QSet<QString> heldIds() { return stored().repository->answeredByMemory(stored().memory.orders, stored().memory.items); }

// The rows of the rest of a split range, range by range.
template <typename Read>
qint64 restRows(const StoredOrderRollups::DaySplit& split, Read read)
{
    qint64 sum = 0;
    for (const auto& [from, to] : split.rest())
        sum += read(from, to);
    return sum;
}

// The plain read of the same designs over the day rollups: the rollup rows of the range's whole days and, for
// the rest of the range (its partial days, the days memory's orders were closed on), the index columns and
// payments (sales) or the index columns (commission), one SELECT each.
qint64 plainSalesRollupRows(const DateRange& range)
{
    const auto split = StoredOrderRollups::DaySplit::of(*stored().store, StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range)),
                                                        StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range)), heldIds());
    const OrderSelection closed = ReportSelections::closedIn(range);
    if (!split.any())
        return plainSalesRows(closed);
    return plainRows(QStringLiteral("SELECT day, k, orders, total_cents, paid_cents, receivable_cents, first_seq FROM "
                                    "stored_order_day_sums WHERE ") + split.rollupCondition(),
                     split.rollupBinds(), 7)
           + plainRows(QStringLiteral("SELECT day, status, method, cents, payments, first_seq, first_place FROM "
                                      "stored_order_day_payments WHERE ") + split.rollupCondition(),
                       split.rollupBinds(), 7)
           + restRows(split, [](qint64 from, qint64 to) {
                 return plainSalesRows(OrderSelection::where_(QStringLiteral("closed_at >= ? AND closed_at < ? AND status = ?"),
                                                              {from, to, toStorage(GenericOrderStatus::closed)}, {}));
             });
}

qint64 plainCommissionRollupRows(const DateRange& range)
{
    const qint64 from = StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range));
    const qint64 to = StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range));
    const auto split = StoredOrderRollups::DaySplit::of(*stored().store, from, to, heldIds());
    if (!split.any())
        return commissionRowsRead(range);
    const auto spans = split.closerSpans();
    return plainRows(QStringLiteral("SELECT id, member_id, creator FROM stored_order_commission_pairs"), {}, 3)
           + plainRows(QStringLiteral("SELECT id, name FROM stored_order_commission_closers"), {}, 2)
           + plainRows(QStringLiteral("SELECT first_seq, pair, percent, day, cents, orders FROM stored_order_day_commissions WHERE ")
                           + split.rollupCondition(),
                       split.rollupBinds(), 6)
           + plainRows(QStringLiteral("SELECT MIN(first_seq), pair, closer, SUM(orders) FROM (SELECT pair, closer, orders, first_seq "
                                      "FROM stored_order_month_closers WHERE month IN (SELECT value FROM json_each(?)) UNION ALL "
                                      "SELECT pair, closer, orders, first_seq FROM stored_order_day_closers WHERE day IN "
                                      "(SELECT value FROM json_each(?))) GROUP BY pair, closer"),
                       {spans.months, spans.days}, 4)
           + restRows(split, [](qint64 a, qint64 b) {
                 return plainRows(QStringLiteral("SELECT seq, commission_member_id, creator_name, commission_percent, closed_at, "
                                                 "closer_name, total_cents FROM stored_order_index WHERE closed_at >= ? AND closed_at < ?"),
                                  {a, b}, 7);
             });
}

// The product and operator designs over their rollups: the month and day rows of the range's whole months and
// days and, for the rest, the rows along their indexes; for the operators also memory's orders' rows, which
// the sums count and the reading takes back out.
qint64 plainProductRollupRows(const DateRange& range)
{
    const qint64 from = StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range));
    const qint64 to = StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range));
    const auto split = StoredOrderRollups::DaySplit::of(*stored().store, from, to, heldIds());
    // The rest as the design reads it: by seq where fewer orders than products were closed in it.
    qint64 sum = restRows(split, [](qint64 a, qint64 b) {
        qint64 orders = 0;
        stored().store->select("SELECT COUNT(*) FROM stored_order_index WHERE closed_at >= ? AND closed_at < ?", {a, b},
                               [&](const QSqlQuery& q) { orders = q.value(0).toLongLong(); });
        if (orders >= year().products.size())
            return readProductRows(a, b);
        return plainRows(QStringLiteral("SELECT product_id, quantity_micros, charged_micros, cents, lines, seq, first_line FROM "
                                        "stored_order_products WHERE seq IN (SELECT seq FROM stored_order_index WHERE closed_at "
                                        ">= ? AND closed_at < ?) AND +closed_at >= ? AND +closed_at < ?"),
                         {a, b, a, b}, 7);
    });
    if (split.any()) {
        const auto spans = split.closerSpans();
        sum += plainRows(QStringLiteral("SELECT product_id, quantity_micros, charged_micros, cents, lines, first_place FROM "
                                        "stored_order_month_products WHERE month IN (SELECT value FROM json_each(?)) UNION ALL "
                                        "SELECT product_id, quantity_micros, charged_micros, cents, lines, first_place FROM "
                                        "stored_order_day_products WHERE day IN (SELECT value FROM json_each(?))"),
                         {spans.months, spans.days}, 6);
    }
    return sum;
}

qint64 plainOperatorRollupRows(const DateRange& range)
{
    using StoredOrderRollups::DaySplit;
    const qint64 from = StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range));
    const qint64 to = StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range));
    const qint64 fromMs = entryMs(ReportSelections::firstAdmitted(range));
    const qint64 toMs = entryMs(ReportSelections::pastAdmitted(range));
    PreferenceStore& store = *stored().store;
    const auto opened = DaySplit::ofDirty(store, from, to, StoredDetailRollups::kDirtyOpenedDays);
    const auto closed = DaySplit::ofDirty(store, from, to, "stored_order_dirty_days");
    const auto entries = DaySplit::ofDirty(store, fromMs * 1000, toMs * 1000, StoredDetailRollups::kDirtyEntryDays);
    qint64 sum = 0;
    if (opened.any())
        sum += plainRows(QStringLiteral("SELECT name, orders FROM stored_order_day_opened WHERE ") + opened.rollupCondition(),
                         opened.rollupBinds(), 2);
    if (closed.any())
        sum += plainRows(QStringLiteral("SELECT name, orders, cents, minutes FROM stored_order_day_closed WHERE ")
                             + closed.rollupCondition(),
                         closed.rollupBinds(), 4);
    if (entries.any()) {
        const auto spans = entries.closerSpans();
        sum += plainRows(QStringLiteral("SELECT name, action, entries FROM stored_order_entry_months WHERE month IN (SELECT value "
                                        "FROM json_each(?)) UNION ALL SELECT name, action, entries FROM stored_order_entry_days "
                                        "WHERE day IN (SELECT value FROM json_each(?))"),
                         {spans.months, spans.days}, 3);
    }
    static const QString everyAction = [] {
        QStringList out;
        for (int a = 0; a < kOrderHistoryActionCount; ++a)
            out << QString::number(a);
        return out.join(QLatin1Char(','));
    }();
    const std::string actions = everyAction.toStdString();
    // The rest of each split; the other two ranges empty.
    sum += restRows(opened, [](qint64 a, qint64 b) { return readOperatorRows({a, b}, {0, 0}, 0, 0, "-1"); });
    sum += restRows(closed, [](qint64 a, qint64 b) { return readOperatorRows({0, 0}, {a, b}, 0, 0, "-1"); });
    sum += restRows(entries, [&](qint64 a, qint64 b) { return readOperatorRows({0, 0}, {0, 0}, a / 1000, b / 1000, actions.c_str()); });
    QJsonArray held;
    for (const QString& id : heldIds())
        held.append(id);
    const QString heldText = QString::fromUtf8(QJsonDocument(held).toJson(QJsonDocument::Compact));
    const QString heldSeqs = QStringLiteral("(SELECT seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)))");
    return sum
           + plainRows(QStringLiteral("SELECT opener, created_at, closer, closed_at, closed_cents, close_minutes FROM "
                                      "stored_order_operators WHERE seq IN ") + heldSeqs,
                       {heldText}, 6)
           + plainRows(QStringLiteral("SELECT name, action FROM stored_order_entries WHERE seq IN %1 AND name <> '' AND ms >= ? "
                                      "AND ms < ?").arg(heldSeqs),
                       {heldText, fromMs, toMs}, 2);
}

// What the courier report reads of the stored orders: its index columns.
qint64 readCourierRows(const OrderSelection& selection)
{
    return plainRows(QStringLiteral("SELECT seq, label, closed_at, courier_id, courier_name, total_cents, delivery_fee_cents, "
                                    "courier_cost_cents FROM stored_order_index WHERE ")
                         + selection.where,
                     selection.binds, 8);
}

// What the delivery customers report reads: the index columns of every customer delivery and their product rows.
qint64 readCustomersRows(const OrderSelection& selection)
{
    return plainRows(QStringLiteral("SELECT seq, customer_id, closed_at, label, total_cents, paid_cents, delivery_address "
                                    "FROM stored_order_index WHERE ")
                         + selection.where,
                     selection.binds, 7)
           + plainRows(QStringLiteral("SELECT seq, product_id, quantity_micros, cents, first_line FROM stored_order_products "
                                      "WHERE seq IN (SELECT seq FROM stored_order_index WHERE %1)")
                           .arg(selection.where),
                       selection.binds, 5);
}

// What the delivery customers report now reads: the kept sums of every customer (one packed text each, its
// newest orders in it), the index rows of the period's customer deliveries (or of those outside it, for a
// period that holds most of their time), and the index and product rows of the customers it walks: those of
// the customer deliveries memory answers for, memory's and stored (none while memory's are saved and
// unchanged). `everyMemoryCustomer`: every customer memory has orders of walked instead, as when memory's
// deliveries of the day are edited and not saved yet (`delivery_customers_edited`). `part` reads one of the
// four alone.
// What memory gives the read (C++ work, not reading): the customers of the orders it walks and the ids it
// answers for, worked out before the timing.
struct MemorySide {
    QSet<QString> customers;
    QString held;
};
MemorySide memorySide(bool everyMemoryCustomer)
{
    MemorySide out;
    for (const auto& o : everyMemoryCustomer ? stored().memory.orders
                                             : stored().history->inMemory(ReportSelections::customerDeliveries()).orders)
        if (o->customerId)
            out.customers.insert(*o->customerId);
    out.held = boundJson(heldIds());
    return out;
}
qint64 readCustomerSumsRows(const DateRange& range, const MemorySide& memory, int part = -1)
{
    const QString kind = StoredCustomerSums::customerDeliveries();
    QSet<QString> walked = memory.customers;
    const std::string answered = QStringLiteral("SELECT customer_id FROM stored_order_index INDEXED BY stored_order_index_id WHERE "
                                                "id IN (SELECT value FROM json_each(?)) AND %1").arg(kind).toStdString();
    stored().store->select(answered.c_str(), {memory.held}, [&](const QSqlQuery& q) { walked.insert(q.value(0).toString()); });
    const QString walkedOrders = QStringLiteral("SELECT seq FROM stored_order_index INDEXED BY stored_order_index_customer WHERE %1 "
                                                "AND customer_id IN (SELECT value FROM "
                                                "json_each(?)) AND id NOT IN (SELECT value FROM json_each(?))").arg(kind);
    const QVariantList walkedBinds{boundJson(walked), memory.held};
    // The walked customers' rows are not read when there are none.
    const auto only = [part, &walked](int k, auto read) -> qint64 {
        return (part < 0 || part == k) && (k < 2 || !walked.isEmpty()) ? read() : 0;
    };
    return only(0, [&] { return plainRows(QStringLiteral("SELECT customer_id, sums FROM stored_customer_sums"), {}, 2); })
           + only(1, [&] {
                 // The period's rows, or those outside it when it holds more of the deliveries' time.
                 const qint64 from = StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range));
                 const qint64 to = StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range));
                 qint64 first = 0, last = 0;
                 const std::string span = QStringLiteral("SELECT (SELECT MIN(closed_at) FROM stored_order_index WHERE %1), "
                                                         "(SELECT MAX(closed_at) FROM stored_order_index WHERE %1)").arg(kind).toStdString();
                 stored().store->select(span.c_str(), {}, [&](const QSqlQuery& q) {
                     first = q.value(0).toLongLong();
                     last = q.value(1).toLongLong();
                 });
                 const qint64 inside = std::max<qint64>(0, std::min(to, last + 1) - std::max(from, first));
                 const bool outside = inside > (last + 1 - first) - inside;
                 return plainRows(QStringLiteral("SELECT customer_id, total_cents, paid_cents FROM stored_order_index WHERE %1 AND %2")
                                      .arg(kind, outside ? QStringLiteral("(closed_at < ? OR closed_at >= ?)")
                                                         : QStringLiteral("closed_at >= ? AND closed_at < ?")),
                                  {from, to}, 3);
             })
           + only(2, [&] { return plainRows(QStringLiteral("SELECT seq, customer_id, closed_at, label, total_cents, paid_cents, delivery_address FROM "
                                      "stored_order_index WHERE seq IN (%1)").arg(walkedOrders),
                       walkedBinds, 7); })
           + only(3, [&] { return plainRows(QStringLiteral("SELECT seq, product_id, quantity_micros, cents, first_line FROM stored_order_products WHERE seq IN (%1)")
                           .arg(walkedOrders),
                       walkedBinds, 5); });
}

// The report as it read before the kept sums: every customer's stored orders and product rows walked.
DeliveryCustomersOrders everyCustomerWalked(const DateRange& range)
{
    const OrderSelection selection = ReportSelections::customerDeliveries();
    DeliveryCustomersOrders out;
    StoredDeliveryTotals::Clientele clientele;
    clientele.fromWall = StoredOrderRow::wallClock(ReportSelections::firstAdmitted(range));
    clientele.toWall = StoredOrderRow::wallClock(ReportSelections::pastAdmitted(range));
    clientele.walked = StoredDeliveryTotals::customers(*stored().store, selection.where, selection.binds, heldIds());
    out.stored = std::move(clientele);
    OrdersSnapshot memory = stored().history->inMemory(selection);
    out.places = stored().history->placesOf(memory.orders);
    out.orders = std::move(memory.orders);
    out.items = std::move(memory.items);
    return out;
}

template <typename F>
void measure(benchmark::State& state, F&& body)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocated.load();
        benchmark::DoNotOptimize(body());
        bytes += g_allocated.load() - before;
    }
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

// The delivery customers report over a range, as its screen builds it.
void measureCustomersReport(benchmark::State& s, const DateRange& r)
{
    DeliveryCustomersReportService service([]() -> QCoro::Task<QList<Customer>> { co_return year().customers; });
    measure(s, [&] {
        DeliveryCustomersOrders selected = DeliveryCustomersOrders::of(*stored().history, r, year().products);
        auto task = service.buildReport([] { return year().categories; }, [items = selected.items] { return items; },
                                        std::move(selected), [] { return year().products; }, r);
        return QCoro::waitFor(std::move(task))->customers.size();
    });
}

// Each report runs once before it is timed: its first call also pays for the heap growing to its size, which
// a single timed iteration of a long report would otherwise report as its cost.
template <typename F>
void timed(const std::string& name, F&& body)
{
    benchmark::RegisterBenchmark(name.c_str(), std::forward<F>(body))->MinWarmUpTime(0.3);
}

void registerReports()
{
    const QList<WaiterCommissionMember> members = year().members;
    for (int p = today; p <= wholeYear; ++p) {
        const DateRange r = rangeOf(p);
        const std::string suffix = std::string("/") + periodName(p);
        const auto plain = [suffix](const char* name, OrderSelection selection) {
            timed((std::string("read_") + name + suffix).c_str(),
                  [selection](benchmark::State& s) { measure(s, [&] { return plainRead(selection); }); });
        };
        plain("closed", ReportSelections::closedIn(r));
        plain("closed_twice", ReportSelections::closedIn(r) || ReportSelections::closedIn(r.previousPeriod()));
        const auto salesRows = [suffix](const char* name, OrderSelection selection) {
            timed((std::string("read_") + name + suffix).c_str(),
                  [selection](benchmark::State& s) { measure(s, [&] { return plainSalesRows(selection); }); });
        };
        salesRows("sales_rows", ReportSelections::closedIn(r));
        timed(("read_sales_rollups" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return plainSalesRollupRows(r); }); });
        timed(("read_sales_rollups_twice" + suffix).c_str(), [r](benchmark::State& s) {
            measure(s, [&] { return plainSalesRollupRows(r) + plainSalesRollupRows(r.previousPeriod()); });
        });
        timed(("read_commission_rollups" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return plainCommissionRollupRows(r); }); });
        salesRows("sales_rows_twice", ReportSelections::closedIn(r) || ReportSelections::closedIn(r.previousPeriod()));
        plain("closing", ReportSelections::closingIn(r));
        plain("operators", ReportSelections::operatorsIn(r));
        plain("deliveries", ReportSelections::closedDeliveriesIn(r));
        plain("customer_deliveries", ReportSelections::customerDeliveries());
        timed(("read_product_rows" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return readProductRows(r); }); });
        timed(("read_operator_rows" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return readOperatorRows(r); }); });
        timed(("read_product_rollups" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return plainProductRollupRows(r); }); });
        timed(("read_operator_rollups" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return plainOperatorRollupRows(r); }); });
        timed(("read_courier_rows" + suffix).c_str(), [r](benchmark::State& s) {
            measure(s, [&] { return readCourierRows(ReportSelections::closedDeliveriesIn(r)); });
        });
        timed(("read_customers_rows" + suffix).c_str(), [](benchmark::State& s) {
            measure(s, [&] { return readCustomersRows(ReportSelections::customerDeliveries()); });
        });
        for (const bool edited : {false, true})
            for (int part = -1; part < 4; ++part) {
                if (edited && (part == 0 || part == 1))
                    continue; // the same as unedited
                const std::string name = std::string("read_customer_sums_rows") + (edited ? "_edited" : "")
                                         + (part < 0 ? std::string() : "_part" + std::to_string(part)) + suffix;
                timed(name, [r, part, edited](benchmark::State& s) {
                    const MemorySide memory = memorySide(edited);
                    measure(s, [&] { return readCustomerSumsRows(r, memory, part); });
                });
            }
        timed(("sales" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return manager().getSalesReport(r).revenue; }); });
        timed(("payment_methods" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return manager().getPaymentMethodsSummary(r).total; }); });
        timed(("compare_periods" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return manager().comparePeriods(r).revenueChange; }); });
        timed(("products" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return manager().getProductPerformance(r).size(); }); });
        timed(("product_trend" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return int(manager().getProductTrend(QStringLiteral("p7"), r)); }); });
        timed(("operators" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return manager().getOperatorPerformance(r).size(); }); });
        timed(("read_commission_rows" + suffix).c_str(), [r](benchmark::State& s) { measure(s, [&] { return commissionRowsRead(r); }); });
        timed(("commission" + suffix).c_str(), [r, members](benchmark::State& s) {
            measure(s, [&] { return manager().getWaiterCommissionReport(r, members)->ordersCount(); });
        });
        timed(("courier" + suffix).c_str(), [r](benchmark::State& s) {
            measure(s, [&] { return DeliveryCourierReportService().buildReport(*stored().history, r).entries.size(); });
        });
        timed(("delivery_customers" + suffix).c_str(), [r](benchmark::State& s) {
            measureCustomersReport(s, r);
        });
        // The same with memory's closed deliveries named changed and not saved yet: memory answers for them, and
        // their customers are walked. Saved again after, as they were.
        timed(("delivery_customers_edited" + suffix).c_str(), [r](benchmark::State& s) {
            for (const auto& o : stored().memory.orders)
                if (o->type == GenericOrderType::delivery && o->status == GenericOrderStatus::closed && o->customerId)
                    stored().repository->markChanged(o);
            measureCustomersReport(s, r);
            stored().repository->saveNow(stored().memory.orders, stored().memory.items);
        });
        // Its reading alone (the stored part and memory's records), before the customer load.
        timed(("delivery_customers_read" + suffix).c_str(), [r](benchmark::State& s) {
            measure(s, [&] { return DeliveryCustomersOrders::of(*stored().history, r, year().products).orders.size(); });
        });
        timed(("delivery_customers_every_row" + suffix).c_str(), [r](benchmark::State& s) {
            DeliveryCustomersReportService service([]() -> QCoro::Task<QList<Customer>> { co_return year().customers; });
            measure(s, [&] {
                DeliveryCustomersOrders selected = everyCustomerWalked(r);
                auto task = service.buildReport([] { return year().categories; }, [items = selected.items] { return items; },
                                                std::move(selected), [] { return year().products; }, r);
                return QCoro::waitFor(std::move(task))->customers.size();
            });
        });
    }
    // What the customers' sums cost where they are summed again: every customer, as a rebuild, a restore or a
    // clear names them; and a catalogue that moves every sold product to another category, which names every
    // buyer (each iteration moves them back and forth; the report stamps the year's own again).
    timed("customer_sums_every_customer", [](benchmark::State& s) {
        measure(s, [] {
            PreferenceBatch batch;
            StoredCustomerSums::addRebuilt(batch);
            StoredCustomerSums::addRefreshed(batch, *stored().store);
            stored().store->commit(batch);
            return 0;
        });
    });
    timed("customer_sums_catalogue_moved", [](benchmark::State& s) {
        const StoredCustomerSums::Catalogue own = StoredCustomerSums::catalogueOf(year().products);
        StoredCustomerSums::Catalogue moved;
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            moved.insert(it.key(), it.value() + QStringLiteral("-moved"));
        bool away = false;
        measure(s, [&] {
            away = !away;
            StoredCustomerSums::stampCatalogue(*stored().store, away ? moved : own);
            return 0;
        });
        StoredCustomerSums::stampCatalogue(*stored().store, own);
    });
    // What every read of the history works out first: the ids memory answers for.
    timed("answered_by_memory", [](benchmark::State& s) { measure(s, [] { return int(heldIds().size()); }); });
    timed("daily_summary/today", [](benchmark::State& s) {
        measure(s, [] { return manager().getDailyBusinessSummary(year().lastDay + std::chrono::hours(12)).totalSold; });
    });
    timed("read_daily_summary/today", [](benchmark::State& s) {
        const LocalDateTime day = year().lastDay;
        QList<const CashSession*> sessions;
        for (const auto& session : year().sessions)
            if (!session->closedAt || session->closedAt->startOfDay() == day)
                sessions.append(session.get());
        const OrderSelection today = ReportSelections::dailySummaryOf(day, day.addDays(1), sessions);
        const OrderSelection yesterday = ReportSelections::dailySummaryOf(day.addDays(-1), day, sessions);
        measure(s, [&] { return plainRead(today) + plainRead(yesterday); });
    });
    timed("read_daily_summary_rows/today", [](benchmark::State& s) {
        const LocalDateTime day = year().lastDay;
        QList<const CashSession*> sessions;
        for (const auto& session : year().sessions)
            if (!session->closedAt || session->closedAt->startOfDay() == day)
                sessions.append(session.get());
        QList<const CashSession*> before;
        for (const auto& session : year().sessions)
            if (session->closedAt && session->closedAt->startOfDay() == day.addDays(-1))
                before.append(session.get());
        measure(s, [&] { return plainDailyRows(day, sessions) + plainDailyRows(day.addDays(-1), before); });
    });
    benchmark::RegisterBenchmark("commission_peak_memory/year", [members](benchmark::State& s) {
        long long peakAbove = 0;
        for (auto _ : s) {
            const long long base = g_live.load();
            g_peak = base;
            auto report = manager().getWaiterCommissionReport(rangeOf(wholeYear), members);
            benchmark::DoNotOptimize(report);
            peakAbove = std::max(peakAbove, g_peak.load() - base);
        }
        s.counters["peak_bytes"] = double(peakAbove);
    });

    // What an older store's first open costs when the rollups' version changed: every rollup summed again
    // from the index's rows (the figures come out the same, so the reports after it read as before).
    benchmark::RegisterBenchmark("rollups_summed_again/year", [](benchmark::State& s) {
        for (auto _ : s)
            stored().store->executeScript(StoredOrderRollups::summedAgain());
    })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("detail_rollups_summed_again/year", [](benchmark::State& s) {
        for (auto _ : s)
            stored().store->executeScript(StoredDetailRollups::summedAgain());
    })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

    // Documents.
    benchmark::RegisterBenchmark("pdf/products_300", [](benchmark::State& s) {
        const auto l10n = lookupSystemAppLocalizations();
        const auto rows = manager().getProductPerformance(rangeOf(wholeYear));
        qsizetype size = 0;
        for (auto _ : s)
            size = pdf::renderPdf(exports::productsDocument(rows, QStringLiteral("Ano"), *l10n, Clock::now())).size();
        s.counters["pdf_bytes"] = double(size);
    });
    benchmark::RegisterBenchmark("pdf/commission_member_month", [members](benchmark::State& s) {
        const auto report = manager().getWaiterCommissionReport(rangeOf(month), members);
        const auto l10n = lookupSystemAppLocalizations();
        qsizetype size = 0;
        for (auto _ : s)
            size = pdf::renderPdf(exports::waiterCommissionMemberDocument(std::nullopt, std::nullopt, report->performances.first(),
                                                                          report->range, Clock::now(), *l10n))
                       .size();
        s.counters["pdf_bytes"] = double(size);
    });
    benchmark::RegisterBenchmark("pdf/cash_sessions_30", [](benchmark::State& s) {
        const auto l10n = lookupSystemAppLocalizations();
        const auto sessions = year().sessions.mid(year().sessions.size() - 31, 30);
        qsizetype size = 0;
        for (auto _ : s) {
            const auto model = exports::cashSessionsModel(sessions, year().orders, year().items);
            size = pdf::renderPdf(exports::cashSessionsDocument(model, *l10n)).size();
        }
        s.counters["pdf_bytes"] = double(size);
    });
}

int writeData(const QString& folder)
{
    QDir().mkpath(folder);
    PreferenceStore store(QDir(folder).filePath(QStringLiteral("preferences.sqlite")));
    const auto& y = year();
    bench::writeYear(store, y);
    CustomerPersistence(store).save(y.customers);
    DeliveryCourierPersistence(store).save(y.couriers);
    WaiterCommissionRepository(store).save(y.members);
    // Set up on the year's first day, so the program opens on its orders board.
    saveOperationalFlags(store, y.firstDay);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString dataFolder;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--write-data=")))
            dataFolder = arg.mid(13);
        else if (arg.startsWith(QStringLiteral("--closed-orders=")))
            yearSizes().closedOrders = std::max(0, arg.mid(16).toInt());
    }
    if (!dataFolder.isEmpty())
        return writeData(dataFolder);
    stored(); // built before any timing
    registerReports();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The year's store is kept for the process's life (never destroyed, so no report outlives it): its folder
    // goes here, or each run would leave a gigabyte behind.
    stored().dir.remove();
    return 0;
}

#include "state/orders/stored_order_detail_rollups.h"

#include "models/order_enums.h"
#include "state/orders/stored_order_rollups.h"

#include <string>
#include <vector>

namespace mesavo::StoredDetailRollups {

namespace {

constexpr qint64 kWallDay = 86400000000; // microseconds

// A day table and the month table summed from it: the keys and each column with how it adds up.
struct Rolled {
    const char* days;
    const char* months;
    QStringList keys;
    QList<std::pair<QString, QString>> columns; // name, aggregate (SUM or MIN)
};

const Rolled& products()
{
    static const Rolled r{"stored_order_day_products",
                          "stored_order_month_products",
                          {QStringLiteral("product_id")},
                          {{QStringLiteral("quantity_micros"), QStringLiteral("SUM")},
                           {QStringLiteral("charged_micros"), QStringLiteral("SUM")},
                           {QStringLiteral("cents"), QStringLiteral("SUM")},
                           {QStringLiteral("lines"), QStringLiteral("SUM")},
                           {QStringLiteral("first_place"), QStringLiteral("MIN")}}};
    return r;
}

const Rolled& entries()
{
    static const Rolled r{"stored_order_entry_days",
                          "stored_order_entry_months",
                          {QStringLiteral("name"), QStringLiteral("action")},
                          {{QStringLiteral("entries"), QStringLiteral("SUM")}}};
    return r;
}

QString prefixed(const QStringList& names, const QString& prefix)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    return out.join(QStringLiteral(", "));
}

// The month rows of the day rows `from` gives (a FROM clause giving `c` and the month `m`), grouped.
QString monthsSummed(const Rolled& r, const QString& from)
{
    QStringList names = r.keys;
    QStringList sums;
    for (const auto& [name, aggregate] : r.columns) {
        names << name;
        sums << QStringLiteral("%1(c.%2)").arg(aggregate, name);
    }
    return QStringLiteral("INSERT INTO %1 (month, %2) SELECT m, %3, %4 FROM %5 GROUP BY m, %3")
        .arg(QLatin1String(r.months), names.join(QStringLiteral(", ")), prefixed(r.keys, QStringLiteral("c.")),
             sums.join(QStringLiteral(", ")), from);
}

QString dirtyBefore(const char* dirty) { return QStringLiteral("(SELECT day FROM %1 WHERE day < ?)").arg(QLatin1String(dirty)); }

// The months of the dirty days before today: their rows dropped and summed again from the day rows, each
// month's found through the days' key.
QStringList monthsAgain(const Rolled& r, const char* dirty)
{
    const QString months = QStringLiteral("(SELECT DISTINCT %1 AS m FROM %2 WHERE day < ?)")
                               .arg(StoredOrderRollups::monthOfSql(QStringLiteral("day")), QLatin1String(dirty));
    return {QStringLiteral("DELETE FROM %1 WHERE month IN (SELECT m FROM %2)").arg(QLatin1String(r.months), months),
            monthsSummed(r, QStringLiteral("%1 mm JOIN %2 c ON c.day >= mm.m AND c.day < CAST(strftime('%s', mm.m * 86400, "
                                           "'unixepoch', '+1 month') AS INTEGER) / 86400")
                                .arg(months, QLatin1String(r.days)))};
}

// The day rows, from a FROM clause giving the rows `p` (products), `o` (operators) or `e` (entries) with
// their `day`.
QString productDays(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_products (day, product_id, quantity_micros, charged_micros, cents, lines, "
                          "first_place) SELECT day, p.product_id, SUM(p.quantity_micros), SUM(p.charged_micros), SUM(p.cents), "
                          "SUM(p.lines), MIN(p.seq * 1048576 + p.first_line) FROM %1 GROUP BY day, p.product_id")
        .arg(from);
}
QString openedDays(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_opened (day, name, orders) SELECT day, o.opener, COUNT(*) FROM %1 "
                          "WHERE o.opener IS NOT NULL GROUP BY day, o.opener")
        .arg(from);
}
QString closedDays(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_closed (day, name, orders, cents, minutes) SELECT day, o.closer, COUNT(*), "
                          "SUM(o.closed_cents), SUM(o.close_minutes) FROM %1 WHERE o.closer IS NOT NULL AND o.closed_at IS NOT NULL "
                          "GROUP BY day, o.closer")
        .arg(from);
}
QString entryDays(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_entry_days (day, name, action, entries) SELECT day, e.name, e.action, COUNT(*) "
                          "FROM %1 GROUP BY day, e.name, e.action")
        .arg(from);
}

// The rows of the dirty days of `dirty` before today, found along the index's time `column`. CROSS JOIN keeps
// the days, then the index, the outer loops: left to itself SQLite walked every product row (along their
// covering index) for each dirty day and looked its index row up: 170 s for the year's days.
QString indexRowsOf(const char* dirty, const char* column, const char* join)
{
    return QStringLiteral("(SELECT d.day AS day, x.* FROM %1 d CROSS JOIN stored_order_index i ON i.%2 >= d.day * %3 AND i.%2 < "
                          "(d.day + 1) * %3 CROSS JOIN %4 x ON x.seq = i.seq)")
        .arg(dirtyBefore(dirty), QLatin1String(column))
        .arg(kWallDay)
        .arg(QLatin1String(join));
}

// Every action's number, for the entries' index (name, action, ms): each name's day is a seek per action.
QString everyAction()
{
    QStringList out;
    for (int action = 0; action < kOrderHistoryActionCount; ++action)
        out << QString::number(action);
    return out.join(QLatin1Char(','));
}

// The entries of the dirty entry days before today, each (day, name, action) a range of the entries' index.
QString dirtyEntries()
{
    // The dirty days first (CROSS JOIN keeps them the outer loop): with none, a save reads no entry.
    return QStringLiteral("(SELECT d.day AS day, x.* FROM %1 d CROSS JOIN (WITH RECURSIVE names(name) AS (SELECT MIN(name) FROM "
                          "stored_order_entries WHERE name <> '' UNION ALL SELECT (SELECT MIN(name) FROM stored_order_entries "
                          "WHERE name > names.name AND name <> '') FROM names WHERE names.name IS NOT NULL) SELECT name FROM names WHERE name "
                          "IS NOT NULL) n JOIN stored_order_entries x ON x.name = n.name AND x.name <> '' AND x.action IN (%2) "
                          "AND x.ms >= d.day * %3 AND x.ms < (d.day + 1) * %3) e")
        .arg(dirtyBefore(kDirtyEntryDays), everyAction())
        .arg(kEntryDay);
}

const QStringList& tables()
{
    static const QStringList t{QStringLiteral("stored_order_day_products"), QStringLiteral("stored_order_month_products"),
                               QStringLiteral("stored_order_day_opened"),   QStringLiteral("stored_order_day_closed"),
                               QStringLiteral("stored_order_entry_days"),   QStringLiteral("stored_order_entry_months"),
                               QLatin1String(kDirtyOpenedDays),             QLatin1String(kDirtyEntryDays)};
    return t;
}

// Statements kept for the batches' literal pointers, with the day each binds (wall-clock or entry day).
struct Statements {
    std::vector<std::string> changing;
    std::vector<std::string> marked;
    std::vector<std::string> wall;
    std::vector<std::string> entry;
};

const Statements& statements()
{
    static const Statements s = [] {
        Statements out;
        const auto add = [](std::vector<std::string>& to, const QStringList& sql) {
            for (const QString& one : sql)
                to.push_back(one.toStdString());
        };
        const QString created = StoredOrderRollups::dayOfSql(QStringLiteral("created_at"));
        const QString entryDay = StoredOrderRollups::dayOfSql(QStringLiteral("ms"), kEntryDay);
        // The days of the seqs' rows as they stand: before the batch writes them, and at its end.
        for (auto* to : {&out.changing, &out.marked}) {
            const QString seqs = to == &out.changing ? QStringLiteral("(SELECT value FROM json_each(?))")
                                                     : QStringLiteral("(SELECT seq FROM stored_order_changes)");
            add(*to, {QStringLiteral("INSERT OR IGNORE INTO %1 (day) SELECT DISTINCT %2 FROM stored_order_index WHERE seq IN %3")
                          .arg(QLatin1String(kDirtyOpenedDays), created, seqs),
                      QStringLiteral("INSERT OR IGNORE INTO %1 (day) SELECT DISTINCT %2 FROM stored_order_entries WHERE seq IN %3")
                          .arg(QLatin1String(kDirtyEntryDays), entryDay, seqs)});
        }
        const auto dropDays = [](const char* table, const char* dirty) {
            return QStringLiteral("DELETE FROM %1 WHERE day IN %2").arg(QLatin1String(table), dirtyBefore(dirty));
        };
        // Products and closers by the closing days (the index rollups' dirty days, emptied after these).
        add(out.wall, {dropDays("stored_order_day_products", "stored_order_dirty_days"),
                       productDays(indexRowsOf("stored_order_dirty_days", "closed_at", "stored_order_products") +
                                   QStringLiteral(" p WHERE p.closed_at IS NOT NULL"))});
        add(out.wall, monthsAgain(products(), "stored_order_dirty_days"));
        add(out.wall, {dropDays("stored_order_day_closed", "stored_order_dirty_days"),
                       closedDays(indexRowsOf("stored_order_dirty_days", "closed_at", "stored_order_operators") + QStringLiteral(" o")),
                       dropDays("stored_order_day_opened", kDirtyOpenedDays),
                       openedDays(indexRowsOf(kDirtyOpenedDays, "created_at", "stored_order_operators") + QStringLiteral(" o")),
                       QStringLiteral("DELETE FROM %1 WHERE day < ?").arg(QLatin1String(kDirtyOpenedDays))});
        add(out.entry, {dropDays("stored_order_entry_days", kDirtyEntryDays), entryDays(dirtyEntries())});
        add(out.entry, monthsAgain(entries(), kDirtyEntryDays));
        add(out.entry, {QStringLiteral("DELETE FROM %1 WHERE day < ?").arg(QLatin1String(kDirtyEntryDays))});
        return out;
    }();
    return s;
}

void run(PreferenceBatch& batch, const std::vector<std::string>& sql, const QVariant& bound)
{
    for (const std::string& one : sql)
        batch.execute(one.c_str(), one.find('?') != std::string::npos ? QVariantList{bound} : QVariantList{});
}

} // namespace

QStringList schema()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (day INTEGER PRIMARY KEY NOT NULL) WITHOUT ROWID").arg(QLatin1String(kDirtyOpenedDays)),
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (day INTEGER PRIMARY KEY NOT NULL) WITHOUT ROWID").arg(QLatin1String(kDirtyEntryDays)),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_products (day INTEGER NOT NULL, product_id TEXT NOT NULL, "
                           "quantity_micros INTEGER NOT NULL, charged_micros INTEGER NOT NULL, cents INTEGER NOT NULL, "
                           "lines INTEGER NOT NULL, first_place INTEGER NOT NULL, PRIMARY KEY (day, product_id)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_month_products (month INTEGER NOT NULL, product_id TEXT NOT NULL, "
                           "quantity_micros INTEGER NOT NULL, charged_micros INTEGER NOT NULL, cents INTEGER NOT NULL, "
                           "lines INTEGER NOT NULL, first_place INTEGER NOT NULL, PRIMARY KEY (month, product_id)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_opened (day INTEGER NOT NULL, name TEXT NOT NULL, "
                           "orders INTEGER NOT NULL, PRIMARY KEY (day, name)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_closed (day INTEGER NOT NULL, name TEXT NOT NULL, "
                           "orders INTEGER NOT NULL, cents INTEGER NOT NULL, minutes INTEGER NOT NULL, PRIMARY KEY (day, name)) "
                           "WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_entry_days (day INTEGER NOT NULL, name TEXT NOT NULL, "
                           "action INTEGER NOT NULL, entries INTEGER NOT NULL, PRIMARY KEY (day, name, action)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_entry_months (month INTEGER NOT NULL, name TEXT NOT NULL, "
                           "action INTEGER NOT NULL, entries INTEGER NOT NULL, PRIMARY KEY (month, name, action)) WITHOUT ROWID")};
}

QStringList dropped()
{
    QStringList out;
    for (const QString& table : tables())
        out << QStringLiteral("DROP TABLE IF EXISTS %1").arg(table);
    return out;
}

QStringList summedAgain()
{
    QStringList out;
    for (const QString& table : tables())
        out << QStringLiteral("DELETE FROM %1").arg(table);
    const auto every = [](const char* table, const QString& day, const char* alias, const char* condition) {
        return QStringLiteral("(SELECT %1 AS day, * FROM %2 WHERE %3) %4").arg(day, QLatin1String(table), QLatin1String(condition),
                                                                              QLatin1String(alias));
    };
    const QString month = QStringLiteral("(SELECT %1 AS m, * FROM %2) c");
    out << productDays(every("stored_order_products", StoredOrderRollups::dayOfSql(QStringLiteral("closed_at")), "p",
                             "closed_at IS NOT NULL"))
        << monthsSummed(products(), month.arg(StoredOrderRollups::monthOfSql(QStringLiteral("day")), QLatin1String(products().days)))
        << openedDays(every("stored_order_operators", StoredOrderRollups::dayOfSql(QStringLiteral("created_at")), "o", "1"))
        << closedDays(every("stored_order_operators", StoredOrderRollups::dayOfSql(QStringLiteral("closed_at")), "o", "1"))
        << entryDays(every("stored_order_entries", StoredOrderRollups::dayOfSql(QStringLiteral("ms"), kEntryDay), "e", "name <> ''"))
        << monthsSummed(entries(), month.arg(StoredOrderRollups::monthOfSql(QStringLiteral("day")), QLatin1String(entries().days)));
    return out;
}

void addChanging(PreferenceBatch& batch, const QString& boundSeqs) { run(batch, statements().changing, boundSeqs); }

void addMarked(PreferenceBatch& batch) { run(batch, statements().marked, {}); }

void addRefreshed(PreferenceBatch& batch, qint64 today, qint64 nowMs)
{
    run(batch, statements().wall, today);
    // Today's entries stay dirty, read from their rows, as the index rollups' today does. A local day spans
    // two epoch days, so the one before stays dirty too: otherwise every save of the evening would sum again
    // the epoch day the day's earlier entries fall on.
    const qint64 entryToday = nowMs >= 0 ? nowMs / kEntryDay : -((-nowMs + kEntryDay - 1) / kEntryDay);
    run(batch, statements().entry, entryToday - 1);
}

} // namespace mesavo::StoredDetailRollups

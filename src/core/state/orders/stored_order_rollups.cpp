#include "state/orders/stored_order_rollups.h"

#include "models/clock.h"
#include "state/orders/stored_order_detail_rollups.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_index.h"
#include "state/orders/stored_order_sums.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <string>

namespace mesavo::StoredOrderRollups {

namespace {

// Raised whenever what a rollup sums changes: they are then summed again from the index.
constexpr qint64 kRollupsVersion = 3;

constexpr qint64 kWallDay = 86400000000; // microseconds

QString dayOf(const QString& column) { return dayOfSql(column); }

// The rollups' rows summed from the index rows `from` names (a FROM clause giving `i` and `day`).
QString daySums(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_sums (day, k, orders, total_cents, paid_cents, receivable_cents, first_seq) "
                          "SELECT day, %1 AS k, COUNT(*), SUM(MAX(i.total_cents, 0)), SUM(i.paid_cents), "
                          "SUM(CASE WHEN MAX(i.total_cents, 0) - i.paid_cents > 1 THEN MAX(i.total_cents, 0) - i.paid_cents ELSE 0 END), "
                          "MIN(i.seq) FROM %2 GROUP BY day, k")
        .arg(StoredOrderSums::groupKey(QStringLiteral("i.")), from);
}
QString dayPayments(const QString& from)
{
    // With MIN() the only min or max, SQLite takes the bare first_place from the row of that minimum.
    return QStringLiteral("INSERT INTO stored_order_day_payments (day, status, method, cents, payments, first_seq, first_place) "
                          "SELECT day, %1 AS st, p.method, SUM(p.cents), SUM(p.payments), MIN(i.seq), p.first_place "
                          "FROM %2 JOIN stored_order_payments p ON p.seq = i.seq GROUP BY day, st, p.method")
        .arg(StoredOrderSums::statusKey(QStringLiteral("i.")), from);
}
QString monthOf(const QString& day) { return monthOfSql(day); }

// The commission rollups name each (member id, creator) pair and each closer by a number of their own: the
// rows then carry no text, and a reading resolves each pair once.
QString pairOf(const QString& prefix)
{
    return QStringLiteral("json_array(%1commission_member_id, %1creator_name)").arg(prefix);
}
QStringList commissionNames(const QString& from)
{
    return {QStringLiteral("INSERT OR IGNORE INTO stored_order_commission_pairs (pair, member_id, creator) "
                           "SELECT DISTINCT %1, i.commission_member_id, i.creator_name FROM %2")
                .arg(pairOf(QStringLiteral("i.")), from),
            QStringLiteral("INSERT OR IGNORE INTO stored_order_commission_closers (name) SELECT DISTINCT i.closer_name FROM %1 "
                           "WHERE i.closer_name IS NOT NULL")
                .arg(from)};
}
// Per day the figures of each pair and percent; the closers apart, per day and pair.
QString dayCommissions(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_commissions (day, pair, percent, orders, cents, first_seq) "
                          "SELECT day, p.id, i.commission_percent, COUNT(*), SUM(MAX(i.total_cents, 0)), MIN(i.seq) FROM %1 "
                          "JOIN stored_order_commission_pairs p ON p.pair = %2 GROUP BY day, p.id, i.commission_percent")
        .arg(from, pairOf(QStringLiteral("i.")));
}
QString dayClosers(const QString& from)
{
    return QStringLiteral("INSERT INTO stored_order_day_closers (day, pair, closer, orders, first_seq) "
                          "SELECT day, p.id, c.id, COUNT(*), MIN(i.seq) FROM %1 "
                          "JOIN stored_order_commission_pairs p ON p.pair = %2 "
                          "LEFT JOIN stored_order_commission_closers c ON c.name = i.closer_name GROUP BY day, p.id, c.id")
        .arg(from, pairOf(QStringLiteral("i.")));
}
// The closers per month, from the day closers of the days `days` names (a FROM clause giving `c`).
QString monthClosers(const QString& days)
{
    return QStringLiteral("INSERT INTO stored_order_month_closers (month, pair, closer, orders, first_seq) "
                          "SELECT %1 AS m, c.pair, c.closer, SUM(c.orders), MIN(c.first_seq) FROM %2 GROUP BY m, c.pair, c.closer")
        .arg(monthOf(QStringLiteral("c.day")), days);
}

const QStringList& rollupTables()
{
    static const QStringList tables{QStringLiteral("stored_order_day_sums"), QStringLiteral("stored_order_day_payments"),
                                    QStringLiteral("stored_order_day_commissions"), QStringLiteral("stored_order_day_closers")};
    return tables;
}

// Every index row with a closing time.
QString everyDay()
{
    return QStringLiteral("(SELECT %1 AS day, * FROM stored_order_index WHERE closed_at IS NOT NULL) i").arg(dayOf(QStringLiteral("closed_at")));
}

// The rows of the dirty days before today, each day found through the closing-time index.
QString dirtyDays()
{
    return QStringLiteral("(SELECT day FROM stored_order_dirty_days WHERE day < ?) d "
                          "JOIN stored_order_index i ON i.closed_at >= d.day * %1 AND i.closed_at < (d.day + 1) * %1")
        .arg(kWallDay);
}

// Statements kept for the batches' literal pointers: every rollup made again (`all`), or a save's changed
// orders' days marked dirty (`marked`) and the dirty days summed again (`summed`, ending with the dirty days
// dropped, which waits for the detail rollups).
struct Statements {
    std::vector<std::string> all;
    std::vector<std::string> marked;
    std::vector<std::string> summed;
};
const Statements& statements()
{
    static const Statements made = [] {
        Statements out;
        for (const QString& table : rollupTables())
            out.all.push_back(QStringLiteral("DELETE FROM %1").arg(table).toStdString());
        for (const char* table : {"stored_order_month_closers", "stored_order_commission_pairs", "stored_order_commission_closers"})
            out.all.push_back(std::string("DELETE FROM ") + table);
        for (const QString& sql : commissionNames(everyDay()) + QStringList{daySums(everyDay()), dayPayments(everyDay()),
                                                                            dayCommissions(everyDay()), dayClosers(everyDay())})
            out.all.push_back(sql.toStdString());
        out.all.push_back(monthClosers(QStringLiteral("stored_order_day_closers c")).toStdString());
        for (const QString& sql : StoredDetailRollups::summedAgain())
            out.all.push_back(sql.toStdString());
        out.all.emplace_back("DELETE FROM stored_order_changes");
        out.all.emplace_back("DELETE FROM stored_order_dirty_days");
        // The days the changed orders are closed on now are dirty too (their former days already are).
        out.marked.push_back(QStringLiteral("INSERT OR IGNORE INTO stored_order_dirty_days (day) SELECT DISTINCT %1 FROM "
                                            "stored_order_index WHERE seq IN (SELECT seq FROM stored_order_changes) "
                                            "AND closed_at IS NOT NULL")
                                 .arg(dayOf(QStringLiteral("closed_at")))
                                 .toStdString());
        out.marked.emplace_back("DELETE FROM stored_order_changes");
        // Summed again: every dirty day before today, then the months of those days (the one value each of
        // these binds).
        for (const QString& table : rollupTables())
            out.summed.push_back(
                QStringLiteral("DELETE FROM %1 WHERE day IN (SELECT day FROM stored_order_dirty_days WHERE day < ?)").arg(table).toStdString());
        for (const QString& sql : commissionNames(dirtyDays()) + QStringList{daySums(dirtyDays()), dayPayments(dirtyDays()),
                                                                             dayCommissions(dirtyDays()), dayClosers(dirtyDays())})
            out.summed.push_back(sql.toStdString());
        const QString dirtyMonths = QStringLiteral("(SELECT DISTINCT %1 AS m FROM stored_order_dirty_days WHERE day < ?)")
                                        .arg(monthOf(QStringLiteral("day")));
        out.summed.push_back(QStringLiteral("DELETE FROM stored_order_month_closers WHERE month IN %1").arg(dirtyMonths).toStdString());
        // Each month's day closers found through their day index.
        out.summed.push_back(monthClosers(QStringLiteral("%1 mm JOIN stored_order_day_closers c ON c.day >= mm.m AND c.day < "
                                                         "CAST(strftime('%s', mm.m * 86400, 'unixepoch', '+1 month') AS INTEGER) / 86400")
                                              .arg(dirtyMonths))
                                 .toStdString());
        out.summed.emplace_back("DELETE FROM stored_order_dirty_days WHERE day < ?");
        return out;
    }();
    return made;
}

} // namespace

QString dayOfSql(const QString& column, qint64 length)
{
    // Floored: an integer division would round days before 1970 up.
    return QStringLiteral("((%1 - ((%1 % %2) + %2) % %2) / %2)").arg(column).arg(length);
}

QString monthOfSql(const QString& day)
{
    // In days since 1970-01-01, the day read as a UTC date.
    return QStringLiteral("(CAST(strftime('%s', (%1) * 86400, 'unixepoch', 'start of month') AS INTEGER) / 86400)").arg(day);
}

QStringList schema()
{
    return QStringList{QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_changes (seq INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_dirty_days (day INTEGER PRIMARY KEY NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_sums (day INTEGER NOT NULL, k INTEGER NOT NULL, "
                           "orders INTEGER NOT NULL, total_cents INTEGER NOT NULL, paid_cents INTEGER NOT NULL, "
                           "receivable_cents INTEGER NOT NULL, first_seq INTEGER NOT NULL, PRIMARY KEY (day, k)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_payments (day INTEGER NOT NULL, status INTEGER NOT NULL, "
                           "method TEXT NOT NULL, cents INTEGER NOT NULL, payments INTEGER NOT NULL, first_seq INTEGER NOT NULL, "
                           "first_place INTEGER NOT NULL, PRIMARY KEY (day, status, method)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_commission_pairs (id INTEGER PRIMARY KEY, pair TEXT NOT NULL UNIQUE, "
                           "member_id TEXT, creator TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_commission_closers (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)"),
            // Percent and closer may be null, so the key is the day's (or month's) first seq of each sum: an
            // order is in one sum only. Stored in that order, a range of days is read without a lookup.
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_commissions (day INTEGER NOT NULL, pair INTEGER NOT NULL, "
                           "percent REAL, orders INTEGER NOT NULL, cents INTEGER NOT NULL, first_seq INTEGER NOT NULL, "
                           "PRIMARY KEY (day, first_seq)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_day_closers (day INTEGER NOT NULL, pair INTEGER NOT NULL, "
                           "closer INTEGER, orders INTEGER NOT NULL, first_seq INTEGER NOT NULL, PRIMARY KEY (day, first_seq)) "
                           "WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_month_closers (month INTEGER NOT NULL, pair INTEGER NOT NULL, "
                           "closer INTEGER, orders INTEGER NOT NULL, first_seq INTEGER NOT NULL, PRIMARY KEY (month, first_seq)) "
                           "WITHOUT ROWID")}
           + StoredDetailRollups::schema();
}

QStringList dropped()
{
    QStringList out{QStringLiteral("DROP TABLE IF EXISTS stored_order_changes"), QStringLiteral("DROP TABLE IF EXISTS stored_order_dirty_days")};
    for (const QString& table : rollupTables() + QStringList{QStringLiteral("stored_order_month_closers"),
                                                             QStringLiteral("stored_order_commission_pairs"),
                                                             QStringLiteral("stored_order_commission_closers")})
        out << QStringLiteral("DROP TABLE IF EXISTS %1").arg(table);
    return out + StoredDetailRollups::dropped();
}

QStringList summedAgain()
{
    QStringList out;
    for (const std::string& sql : statements().all)
        out << QString::fromStdString(sql);
    return out;
}

bool isCurrentVersion(qint64 v) { return v == kRollupsVersion; }
qint64 version() { return kRollupsVersion; }

namespace {

QString boundSeqs(const std::vector<qint64>& seqs)
{
    QJsonArray list;
    for (qint64 seq : seqs)
        list.append(seq);
    return boundJson(list);
}

void addClosingDaysDirty(PreferenceBatch& batch, const QString& bound)
{
    static const std::string formerDays =
        QStringLiteral("INSERT OR IGNORE INTO stored_order_dirty_days (day) SELECT DISTINCT %1 FROM stored_order_index "
                       "WHERE seq IN (SELECT value FROM json_each(?)) AND closed_at IS NOT NULL")
            .arg(dayOf(QStringLiteral("closed_at")))
            .toStdString();
    batch.execute(formerDays.c_str(), {bound});
}

} // namespace

void addChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs)
{
    if (seqs.empty())
        return;
    const QString bound = boundSeqs(seqs);
    addClosingDaysDirty(batch, bound);
    // A seq not in the index yet is named too: its new row's day is read at the end.
    batch.execute("INSERT INTO stored_order_changes (seq) SELECT value FROM json_each(?)", {bound});
    StoredDetailRollups::addChanging(batch, bound);
}

void addClosingDaysChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs)
{
    // The closing time stays, so the days are the same before and after.
    if (!seqs.empty())
        addClosingDaysDirty(batch, boundSeqs(seqs));
}

void addRebuilt(PreferenceBatch& batch)
{
    for (const std::string& sql : statements().all)
        batch.execute(sql.c_str());
}

void addMarked(PreferenceBatch& batch)
{
    StoredDetailRollups::addMarked(batch);
    for (const std::string& sql : statements().marked)
        batch.execute(sql.c_str());
}

void addSummed(PreferenceBatch& batch)
{
    // Today's sums would be summed again at every closing: the day stays dirty, read from its rows, until a
    // save on a later day sums it once.
    const LocalDateTime now = Clock::now();
    const qint64 today = StoredOrderRow::wallClock(now) / kWallDay;
    const auto run = [&](const std::string& sql) {
        batch.execute(sql.c_str(), sql.find('?') != std::string::npos ? QVariantList{today} : QVariantList{});
    };
    // The closing days stay dirty until the detail rollups are summed again from them too.
    const auto& sql = statements().summed;
    std::for_each(sql.begin(), sql.end() - 1, run);
    StoredDetailRollups::addRefreshed(batch, today, now.toEpochMilliseconds());
    run(sql.back());
}

void addRefreshed(PreferenceBatch& batch)
{
    addMarked(batch);
    addSummed(batch);
}

DaySplit DaySplit::cut(qint64 from, qint64 to)
{
    DaySplit s;
    s.m_fromWall = from;
    s.m_toWall = to;
    // Whole days only: the first that starts at or after `from`, up to the one `to` falls in.
    const auto floorDay = [](qint64 wall) { return wall >= 0 ? wall / kWallDay : -((-wall + kWallDay - 1) / kWallDay); };
    s.m_fromDay = floorDay(from) + (from % kWallDay == 0 ? 0 : 1);
    s.m_toDay = floorDay(to);
    return s;
}

DaySplit DaySplit::of(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& heldIds)
{
    DaySplit s = cut(fromWall, toWall);
    QJsonArray held;
    if (s.any()) {
        // The days on which memory's orders were closed, and those whose sums are not summed again yet.
        static const std::string query =
            QStringLiteral("SELECT %1 FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)) "
                           "AND closed_at >= ? AND closed_at < ? "
                           "UNION SELECT day FROM stored_order_dirty_days WHERE day >= ? AND day < ?")
                .arg(dayOf(QStringLiteral("closed_at")))
                .toStdString();
        store.select(query.c_str(), {boundJson(heldIds), s.m_fromDay * kWallDay, s.m_toDay * kWallDay, s.m_fromDay, s.m_toDay},
                     [&](const QSqlQuery& q) {
                         held.append(q.value(0).toLongLong());
                         s.m_held.insert(q.value(0).toLongLong());
                     });
    }
    s.m_heldDays = boundJson(held);
    return s;
}

DaySplit DaySplit::ofDirty(const PreferenceStore& store, qint64 from, qint64 to, const char* dirtyTable)
{
    DaySplit s = cut(from, to);
    QJsonArray held;
    if (s.any()) {
        const std::string query = std::string("SELECT day FROM ") + dirtyTable + " WHERE day >= ? AND day < ?";
        store.select(query.c_str(), {s.m_fromDay, s.m_toDay}, [&](const QSqlQuery& q) {
            held.append(q.value(0).toLongLong());
            s.m_held.insert(q.value(0).toLongLong());
        });
    }
    s.m_heldDays = boundJson(held);
    return s;
}

qint64 DaySplit::monthOf(qint64 day)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day}}};
    return sys_days{date.year() / date.month() / 1}.time_since_epoch().count();
}

qint64 DaySplit::nextMonth(qint64 month)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{days{month}}};
    return sys_days{date.year() / date.month() / 1 + months{1}}.time_since_epoch().count();
}

DaySplit::Spans DaySplit::closerSpans() const
{
    QJsonArray months;
    QJsonArray days;
    for (qint64 day = m_fromDay; day < m_toDay;) {
        const qint64 next = nextMonth(monthOf(day));
        bool whole = day == monthOf(day) && next <= m_toDay;
        for (qint64 d = day; whole && d < next; ++d)
            whole = !m_held.contains(d);
        if (whole) {
            months.append(day);
            day = next;
            continue;
        }
        for (; day < std::min(next, m_toDay); ++day)
            if (!m_held.contains(day))
                days.append(day);
    }
    return {boundJson(months), boundJson(days), months.size() + days.size()};
}

QString DaySplit::rollupCondition() const
{
    return QStringLiteral("(day >= ? AND day < ? AND day NOT IN (SELECT value FROM json_each(?)))");
}

QVariantList DaySplit::rollupBinds() const { return {m_fromDay, m_toDay, m_heldDays}; }

std::vector<std::pair<qint64, qint64>> DaySplit::rest() const
{
    if (!any())
        return {{m_fromWall, m_toWall}};
    // An OR of these ranges in one condition made SQLite test every row of the whole range.
    std::vector<std::pair<qint64, qint64>> out;
    const auto add = [&](qint64 from, qint64 to) {
        if (from >= to)
            return;
        if (!out.empty() && out.back().second == from)
            out.back().second = to;
        else
            out.emplace_back(from, to);
    };
    add(m_fromWall, m_fromDay * kWallDay);
    QList<qint64> held(m_held.cbegin(), m_held.cend());
    std::sort(held.begin(), held.end());
    for (qint64 day : std::as_const(held))
        add(day * kWallDay, (day + 1) * kWallDay);
    add(m_toDay * kWallDay, m_toWall);
    return out;
}

} // namespace mesavo::StoredOrderRollups

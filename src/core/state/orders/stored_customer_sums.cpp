#include "state/orders/stored_customer_sums.h"

#include "models/order_enums.h"
#include "state/orders/stored_order_details.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <string>

namespace mesavo::StoredCustomerSums {

namespace {

// Raised whenever what the sums hold or how they are summed changes: they are then summed again.
constexpr qint64 kSumsVersion = 2;

constexpr qint64 kWallDay = 86400000000;  // microseconds
constexpr qint64 kWallHour = 3600000000;

// The time of day of a wall-clock time (floored, so times before 1970 too), its ISO weekday (1970-01-01 was
// a Thursday) and the report's time slot of its hour.
QString timeOfDay(const QString& at) { return QStringLiteral("(((%1 % %2) + %2) % %2)").arg(at).arg(kWallDay); }
QString weekdayOf(const QString& at)
{
    const QString day = QStringLiteral("((%1 - %2) / %3)").arg(at, timeOfDay(at)).arg(kWallDay);
    return QStringLiteral("((((%1 % 7) + 7 + 3) % 7) + 1)").arg(day);
}
QString slotOf(const QString& at)
{
    const QString hour = QStringLiteral("(%1 / %2)").arg(timeOfDay(at)).arg(kWallHour);
    return QStringLiteral("(CASE WHEN %1 BETWEEN 5 AND 10 THEN 0 WHEN %1 BETWEEN 11 AND 14 THEN 1 "
                          "WHEN %1 BETWEEN 15 AND 17 THEN 2 ELSE 3 END)")
        .arg(hour);
}

// Each customer's figures travel packed into one text (fields split by char(31), its newest orders after
// char(30)): the driver's cost per value read was most of the reading. Texts are escaped so that neither
// character can occur in them (`\\`, `\x`, `\y`); an optional text is empty when null, else "=" and the text.
QString escaped(const QString& text)
{
    return QStringLiteral("replace(replace(replace(%1, char(92), char(92) || char(92)), char(30), char(92) || 'x'), char(31), "
                          "char(92) || 'y')")
        .arg(text);
}
QString optional(const QString& text) { return QStringLiteral("(CASE WHEN %1 IS NULL THEN '' ELSE '=' || %2 END)").arg(text, escaped(text)); }
QString packed(const QStringList& fields) { return fields.join(QStringLiteral(" || char(31) || ")); }

// The customers' orders as the report's check gives their amounts, from the index rows `source` names (a
// FROM clause giving `i`).
QString ordersOf(const QString& source)
{
    return QStringLiteral("o AS (SELECT i.customer_id AS c, i.seq AS seq, i.closed_at AS at, i.label AS label, "
                          "MAX(i.total_cents, 0) AS gross, i.paid_cents AS paid, "
                          "CASE WHEN MAX(i.total_cents, 0) - i.paid_cents > 1 THEN MAX(i.total_cents, 0) - i.paid_cents ELSE 0 END "
                          "AS pending, i.delivery_address AS address FROM %1 WHERE %2)")
        .arg(source, customerDeliveries(QStringLiteral("i.")));
}

// Each customer's row summed from `source`. The favourites rank a product (and a category, over its products
// under the kept catalogue) by quantity, amount, then where it is first met walking the orders newest first
// (equal times by seq, then by line).
QString sumsOf(const QString& source)
{
    const QString sums = packed({QStringLiteral("s.first_seq"), QStringLiteral("s.first_at"), QStringLiteral("s.last_at"),
                                 QStringLiteral("s.n"), QStringLiteral("s.gross"), QStringLiteral("s.paid"), QStringLiteral("s.pending"),
                                 QStringLiteral("w.v"), QStringLiteral("t.v"), optional(QStringLiteral("fp.p")),
                                 optional(QStringLiteral("fc.g")), optional(QStringLiteral("a.address"))});
    const QString recent = packed({QStringLiteral("r"), QStringLiteral("seq"), QStringLiteral("at"), QStringLiteral("gross"),
                                   QStringLiteral("paid"), QStringLiteral("pending"), escaped(QStringLiteral("label"))});
    return QStringLiteral(
               "INSERT INTO stored_customer_sums (customer_id, sums) WITH %1, "
               "s AS (SELECT c, MIN(seq) AS first_seq, MIN(at) AS first_at, MAX(at) AS last_at, COUNT(*) AS n, SUM(gross) AS gross, "
               "SUM(paid) AS paid, SUM(pending) AS pending FROM o GROUP BY c), "
               "w AS (SELECT c, v, ROW_NUMBER() OVER (PARTITION BY c ORDER BY COUNT(*) DESC, MAX(at) DESC) AS r "
               "FROM (SELECT c, at, %2 AS v FROM o) GROUP BY c, v), "
               "t AS (SELECT c, v, ROW_NUMBER() OVER (PARTITION BY c ORDER BY COUNT(*) DESC, MAX(at) DESC) AS r "
               "FROM (SELECT c, at, %3 AS v FROM o) GROUP BY c, v), "
               "a AS (SELECT c, address, ROW_NUMBER() OVER (PARTITION BY c ORDER BY at DESC, seq) AS r FROM o), "
               // The five newest, each with its rank (group_concat keeps no order).
               "rc AS (SELECT c, group_concat(%4, char(30)) AS list FROM "
               "(SELECT *, ROW_NUMBER() OVER (PARTITION BY c ORDER BY at DESC, seq) AS r FROM o) WHERE r <= 5 GROUP BY c), "
               "pr AS (SELECT o.c AS c, l.product_id AS p, o.at AS at, o.seq AS seq, l.first_line AS line, "
               "SUM(l.quantity_micros) OVER (PARTITION BY o.c, l.product_id) AS q, SUM(l.cents) OVER (PARTITION BY o.c, l.product_id) AS m, "
               "ROW_NUMBER() OVER (PARTITION BY o.c, l.product_id ORDER BY o.at DESC, o.seq, l.first_line) AS k "
               "FROM o CROSS JOIN stored_order_products l ON l.seq = o.seq), "
               "pf AS (SELECT c, p, q, m, at, seq, line FROM pr WHERE k = 1), "
               "fp AS (SELECT c, p, ROW_NUMBER() OVER (PARTITION BY c ORDER BY q DESC, m DESC, at DESC, seq, line) AS r FROM pf), "
               "cr AS (SELECT pf.c AS c, g.category_id AS g, pf.at AS at, pf.seq AS seq, pf.line AS line, "
               "SUM(pf.q) OVER (PARTITION BY pf.c, g.category_id) AS q, SUM(pf.m) OVER (PARTITION BY pf.c, g.category_id) AS m, "
               "ROW_NUMBER() OVER (PARTITION BY pf.c, g.category_id ORDER BY pf.at DESC, pf.seq, pf.line) AS k "
               "FROM pf CROSS JOIN stored_customer_catalogue g ON g.product_id = pf.p), "
               "fc AS (SELECT c, g, ROW_NUMBER() OVER (PARTITION BY c ORDER BY q DESC, m DESC, at DESC, seq, line) AS r "
               "FROM cr WHERE k = 1) "
               "SELECT s.c, %5 || COALESCE(char(30) || rc.list, '') "
               "FROM s JOIN w ON w.c = s.c AND w.r = 1 JOIN t ON t.c = s.c AND t.r = 1 JOIN a ON a.c = s.c AND a.r = 1 "
               "LEFT JOIN rc ON rc.c = s.c LEFT JOIN fp ON fp.c = s.c AND fp.r = 1 LEFT JOIN fc ON fc.c = s.c AND fc.r = 1")
        .arg(ordersOf(source), weekdayOf(QStringLiteral("at")), slotOf(QStringLiteral("at")), recent, sums);
}

// The index rows of the customers named dirty, each found through the lookup by customer (left alone, the
// planner walks every closed delivery through the kind index for each of them).
const QString& dirtyCustomers()
{
    static const QString from = QStringLiteral("stored_customer_dirty d CROSS JOIN stored_order_index i INDEXED BY "
                                               "stored_order_index_customer ON i.customer_id = d.customer_id");
    return from;
}

// Statements kept for the batches' literal pointers: every customer summed again, or those named.
const std::vector<std::string>& statements(bool all)
{
    static const auto both = [] {
        std::pair<std::vector<std::string>, std::vector<std::string>> out;
        const QString every = QStringLiteral("stored_order_index i");
        out.first = {"DELETE FROM stored_customer_sums", sumsOf(every).toStdString(), "DELETE FROM stored_customer_dirty"};
        out.second = {"DELETE FROM stored_customer_sums WHERE customer_id IN (SELECT customer_id FROM stored_customer_dirty)",
                      sumsOf(dirtyCustomers()).toStdString(), "DELETE FROM stored_customer_dirty"};
        return out;
    }();
    return all ? both.first : both.second;
}

} // namespace

QString customerDeliveries(const QString& prefix)
{
    return QStringLiteral("%1type = '%2' AND %1status = '%3' AND %1customer_id IS NOT NULL AND %1customer_id <> ''")
        .arg(prefix, toStorage(GenericOrderType::delivery), toStorage(GenericOrderStatus::closed));
}

Catalogue catalogueOf(const QList<Product>& products)
{
    // As the report looks a product up: the last of an id wins, and a blank category is none.
    QHash<QString, const Product*> byId;
    for (const Product& p : products)
        byId.insert(p.id, &p);
    Catalogue out;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        if (it.value()->categoryId && !it.value()->categoryId->isEmpty())
            out.insert(it.key(), *it.value()->categoryId);
    return out;
}

QStringList schema()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS stored_customer_sums (customer_id TEXT PRIMARY KEY NOT NULL, "
                           "sums TEXT NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_customer_catalogue (product_id TEXT PRIMARY KEY NOT NULL, "
                           "category_id TEXT NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_customer_dirty (customer_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID")};
}

QStringList indexes()
{
    // A customer's closed deliveries with what the sums and the report read of them.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_customer ON stored_order_index (customer_id, "
                           "closed_at, id, total_cents, paid_cents, label, delivery_address) WHERE %1")
                .arg(customerDeliveries())};
}

QStringList dropped()
{
    return {QStringLiteral("DROP TABLE IF EXISTS stored_customer_sums"), QStringLiteral("DROP TABLE IF EXISTS stored_customer_recent"),
            QStringLiteral("DROP TABLE IF EXISTS stored_customer_catalogue"), QStringLiteral("DROP TABLE IF EXISTS stored_customer_dirty")};
}

QStringList summedAgain()
{
    QStringList out;
    for (const std::string& sql : statements(true))
        out << QString::fromStdString(sql);
    return out;
}

bool isCurrentVersion(qint64 v) { return v == kSumsVersion; }
qint64 version() { return kSumsVersion; }

void addChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs, const QStringList& written)
{
    if (!seqs.empty()) {
        QJsonArray list;
        for (qint64 seq : seqs)
            list.append(seq);
        static const std::string former = QStringLiteral("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT "
                                                         "customer_id FROM stored_order_index WHERE seq IN (SELECT value FROM "
                                                         "json_each(?)) AND %1")
                                              .arg(customerDeliveries())
                                              .toStdString();
        batch.execute(former.c_str(), {boundJson(list)});
    }
    if (!written.isEmpty())
        batch.execute("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT value FROM json_each(?)", {boundJson(written)});
}

void addRebuilt(PreferenceBatch& batch)
{
    for (const std::string& sql : statements(true))
        batch.execute(sql.c_str());
}

void addRefreshed(PreferenceBatch& batch)
{
    for (const std::string& sql : statements(false))
        batch.execute(sql.c_str());
}

void stampCatalogue(PreferenceStore& store, const Catalogue& catalogue)
{
    Catalogue kept;
    store.select("SELECT product_id, category_id FROM stored_customer_catalogue", {},
                 [&](const QSqlQuery& q) { kept.insert(q.value(0).toString(), q.value(1).toString()); });
    if (kept == catalogue)
        return;
    QJsonArray changed;
    QJsonObject now;
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
        if (kept.value(it.key()) != it.value()) {
            changed.append(it.key());
            now.insert(it.key(), it.value());
        }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (!catalogue.contains(it.key()))
            changed.append(it.key());
    const QString changedIds = boundJson(changed);
    PreferenceBatch batch;
    // The customers who bought a product whose category changed (a product never sold names none).
    static const std::string buyers = QStringLiteral("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT DISTINCT "
                                                     "i.customer_id FROM json_each(?) j CROSS JOIN stored_order_products p ON "
                                                     "p.product_id = j.value CROSS JOIN stored_order_index i ON i.seq = p.seq WHERE %1")
                                          .arg(customerDeliveries(QStringLiteral("i.")))
                                          .toStdString();
    batch.execute(buyers.c_str(), {changedIds});
    batch.execute("DELETE FROM stored_customer_catalogue WHERE product_id IN (SELECT value FROM json_each(?))", {changedIds});
    batch.execute("INSERT INTO stored_customer_catalogue (product_id, category_id) SELECT key, value FROM json_each(?)",
                  {QString::fromUtf8(QJsonDocument(now).toJson(QJsonDocument::Compact))});
    addRefreshed(batch);
    store.commit(batch);
}

} // namespace mesavo::StoredCustomerSums

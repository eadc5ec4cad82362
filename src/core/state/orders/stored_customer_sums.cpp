#include "state/orders/stored_customer_sums.h"

#include "models/order_enums.h"
#include "state/orders/stored_order_details.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace mesavo::StoredCustomerSums {

namespace {

// Raised whenever what the sums hold or how they are summed changes: they are then summed again.
constexpr qint64 kSumsVersion = 2;

constexpr qint64 kWallDay = 86400000000;  // microseconds
constexpr qint64 kWallHour = 3600000000;

// Each customer's figures travel packed into one text (fields split by char(31), its newest orders after
// char(30)): the driver's cost per value read was most of the reading. Texts are escaped so that neither
// character can occur in them (`\\`, `\x`, `\y`); an optional text is empty when null, else "=" and the text.
void appendEscaped(QString& out, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == QChar(30))
            out += QLatin1String("\\x");
        else if (c == QChar(31))
            out += QLatin1String("\\y");
        else
            out += c;
    }
}
void appendOptional(QString& out, const std::optional<QString>& text)
{
    if (!text)
        return;
    out += u'=';
    appendEscaped(out, *text);
}

// One closed delivery of a customer, its amounts as the report's check gives them.
struct Order {
    qint64 seq = 0;
    qint64 at = 0;
    qint64 gross = 0;
    qint64 paid = 0;
    qint64 pending = 0;
    QString label;
    std::optional<QString> address;
};

// Walking a customer's orders newest first, equal times by seq, then lines in their order: whether a comes
// before b.
bool metBefore(qint64 atA, qint64 seqA, qint64 lineA, qint64 atB, qint64 seqB, qint64 lineB)
{
    if (atA != atB)
        return atA > atB;
    if (seqA != seqB)
        return seqA < seqB;
    return lineA < lineB;
}

// A product's (or a category's) figures over a customer's orders, and where it is first met.
struct Bought {
    QString id;
    qint64 quantity = 0;
    qint64 cents = 0;
    qint64 at = 0;
    qint64 seq = 0;
    qint64 line = 0;
    bool met = false;
    void meet(qint64 q, qint64 c, qint64 a, qint64 s, qint64 l)
    {
        if (!met || metBefore(a, s, l, at, seq, line)) {
            at = a, seq = s, line = l;
            met = true;
        }
        quantity += q;
        cents += c;
    }
    // Ranked by quantity, amount, then where first met (the one bought latest).
    bool above(const Bought& o) const
    {
        if (quantity != o.quantity)
            return quantity > o.quantity;
        if (cents != o.cents)
            return cents > o.cents;
        return metBefore(at, seq, line, o.at, o.seq, o.line);
    }
};

const Bought* best(const std::vector<Bought>& list)
{
    const Bought* out = nullptr;
    for (const Bought& b : list)
        if (!out || b.above(*out))
            out = &b;
    return out;
}

Bought& entry(std::vector<Bought>& list, const QString& id)
{
    for (Bought& b : list)
        if (b.id == id)
            return b;
    list.push_back(Bought{id});
    return list.back();
}

// The value met most often; on equal counts the one met latest.
template <std::size_t N>
int mostOften(const std::array<int, N>& counts, const std::array<qint64, N>& latest)
{
    int out = -1;
    for (int v = 0; v < int(N); ++v)
        if (counts[v] > 0 && (out < 0 || counts[v] > counts[out] || (counts[v] == counts[out] && latest[v] > latest[out])))
            out = v;
    return out;
}

// The time of day of a wall-clock time (floored, so times before 1970 too), its ISO weekday (1970-01-01 was
// a Thursday) and the report's time slot of its hour.
int weekdayOf(qint64 at)
{
    const qint64 time = ((at % kWallDay) + kWallDay) % kWallDay;
    const qint64 day = (at - time) / kWallDay;
    return int((((day % 7) + 7 + 3) % 7) + 1);
}
int slotOf(qint64 at)
{
    const qint64 hour = (((at % kWallDay) + kWallDay) % kWallDay) / kWallHour;
    return hour >= 5 && hour <= 10 ? 0 : hour >= 11 && hour <= 14 ? 1 : hour >= 15 && hour <= 17 ? 2 : 3;
}

// One product row of a customer's order.
struct Line {
    qint64 seq = 0;
    QString product;
    qint64 quantity = 0;
    qint64 cents = 0;
    qint64 line = 0;
};

// A customer's packed sums from its orders (in any order) and their product rows, the favourite category
// under `catalogue`.
QString packedSums(std::vector<Order>& orders, const std::vector<Line>& lines, const Catalogue& catalogue)
{
    qint64 firstSeq = orders.front().seq, firstAt = orders.front().at, lastAt = orders.front().at;
    qint64 gross = 0, paid = 0, pending = 0;
    std::array<int, 8> weekdays{};
    std::array<qint64, 8> weekdayLatest{};
    std::array<int, 4> slots{};
    std::array<qint64, 4> slotLatest{};
    for (const Order& o : orders) {
        firstSeq = std::min(firstSeq, o.seq);
        firstAt = std::min(firstAt, o.at);
        lastAt = std::max(lastAt, o.at);
        gross += o.gross;
        paid += o.paid;
        pending += o.pending;
        const int wd = weekdayOf(o.at);
        weekdayLatest[wd] = weekdays[wd]++ == 0 ? o.at : std::max(weekdayLatest[wd], o.at);
        const int slot = slotOf(o.at);
        slotLatest[slot] = slots[slot]++ == 0 ? o.at : std::max(slotLatest[slot], o.at);
    }
    // Newest first, equal times by seq.
    std::sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) { return a.at != b.at ? a.at > b.at : a.seq < b.seq; });

    std::vector<std::pair<qint64, qint64>> atOfSeq; // by seq
    atOfSeq.reserve(orders.size());
    for (const Order& o : orders)
        atOfSeq.emplace_back(o.seq, o.at);
    std::sort(atOfSeq.begin(), atOfSeq.end());
    std::vector<Bought> products;
    for (const Line& l : lines) {
        const auto found = std::lower_bound(atOfSeq.begin(), atOfSeq.end(), std::pair<qint64, qint64>(l.seq, std::numeric_limits<qint64>::min()));
        if (found == atOfSeq.end() || found->first != l.seq)
            continue;
        entry(products, l.product).meet(l.quantity, l.cents, found->second, l.seq, l.line);
    }
    std::vector<Bought> categories;
    for (const Bought& p : products)
        if (const auto category = catalogue.constFind(p.id); category != catalogue.cend()) {
            Bought& c = entry(categories, *category);
            c.meet(p.quantity, p.cents, p.at, p.seq, p.line);
        }
    const Bought* product = best(products);
    const Bought* category = best(categories);

    const QChar field(31);
    QString out;
    out.reserve(160 + 60 * qsizetype(std::min<size_t>(orders.size(), 5)));
    for (const qint64 v : {firstSeq, firstAt, lastAt, qint64(orders.size()), gross, paid, pending,
                           qint64(mostOften(weekdays, weekdayLatest)), qint64(mostOften(slots, slotLatest))})
        out += QString::number(v) + field;
    appendOptional(out, product ? std::optional<QString>(product->id) : std::nullopt);
    out += field;
    appendOptional(out, category ? std::optional<QString>(category->id) : std::nullopt);
    out += field;
    appendOptional(out, orders.front().address);
    for (size_t k = 0; k < orders.size() && k < 5; ++k) {
        const Order& o = orders[k];
        out += QChar(30);
        for (const qint64 v : {qint64(k + 1), o.seq, o.at, o.gross, o.paid, o.pending})
            out += QString::number(v) + field;
        appendEscaped(out, o.label);
    }
    return out;
}

// The index rows of the customers named dirty, each found through the lookup by customer (left alone, the
// planner walks every closed delivery through the kind index for each of them), in the dirty list's order.
const std::string& dirtyOrders()
{
    static const std::string sql =
        QStringLiteral("SELECT d.customer_id, i.seq, i.closed_at, MAX(i.total_cents, 0), i.paid_cents, i.label, i.delivery_address "
                       "FROM stored_customer_dirty d CROSS JOIN stored_order_index i INDEXED BY stored_order_index_customer "
                       "ON i.customer_id = d.customer_id WHERE %1 ORDER BY d.customer_id")
            .arg(customerDeliveries(QStringLiteral("i.")))
            .toStdString();
    return sql;
}
const std::string& dirtyLines()
{
    static const std::string sql =
        QStringLiteral("SELECT d.customer_id, p.seq, p.product_id, p.quantity_micros, p.cents, p.first_line "
                       "FROM stored_customer_dirty d CROSS JOIN stored_order_index i INDEXED BY stored_order_index_customer "
                       "ON i.customer_id = d.customer_id CROSS JOIN stored_order_products p ON p.seq = i.seq WHERE %1 "
                       "ORDER BY d.customer_id")
            .arg(customerDeliveries(QStringLiteral("i.")))
            .toStdString();
    return sql;
}

// Every dirty customer's sums from two reads in customer order (its orders, then their product rows), under
// the kept catalogue: customer id and packed sums.
std::vector<std::pair<QString, QString>> dirtySummed(const PreferenceStore& store)
{
    Catalogue catalogue;
    store.select("SELECT product_id, category_id FROM stored_customer_catalogue", {},
                 [&](const QSqlQuery& q) { catalogue.insert(q.value(0).toString(), q.value(1).toString()); });
    std::vector<std::pair<QString, std::vector<Order>>> customers;
    store.select(dirtyOrders().c_str(), {}, [&](const QSqlQuery& q) {
        const QString id = q.value(0).toString();
        if (customers.empty() || customers.back().first != id)
            customers.emplace_back(id, std::vector<Order>{});
        const qint64 gross = q.value(3).toLongLong();
        const qint64 paid = q.value(4).toLongLong();
        customers.back().second.push_back({q.value(1).toLongLong(), q.value(2).toLongLong(), gross, paid,
                                           gross - paid > 1 ? gross - paid : 0, q.value(5).toString(),
                                           q.value(6).isNull() ? std::nullopt : std::optional<QString>(q.value(6).toString())});
    });
    std::vector<std::pair<QString, QString>> out;
    out.reserve(customers.size());
    size_t at = 0; // the customer whose lines are being read; both reads meet the customers in the same order
    std::vector<Line> lines;
    const auto finishTo = [&](size_t end) {
        for (; at < end; ++at) {
            out.emplace_back(customers[at].first, packedSums(customers[at].second, lines, catalogue));
            lines.clear();
        }
    };
    store.select(dirtyLines().c_str(), {}, [&](const QSqlQuery& q) {
        const QString id = q.value(0).toString();
        size_t k = at;
        while (k < customers.size() && customers[k].first != id)
            ++k;
        if (k == customers.size())
            return;
        finishTo(k);
        lines.push_back({q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toLongLong(), q.value(4).toLongLong(),
                         q.value(5).toLongLong()});
    });
    finishTo(customers.size());
    return out;
}

} // namespace

QString customerDeliveries(const QString& prefix)
{
    return QStringLiteral("%1type = '%2' AND %1status = '%3' AND %1customer_id IS NOT NULL AND %1customer_id <> ''")
        .arg(prefix, toStorage(GenericOrderType::delivery), toStorage(GenericOrderStatus::closed));
}

Catalogue catalogueOf(const QList<Product>& products)
{
    // The last list asked about, kept with its map: every report hands the catalogue it reads with, mostly the
    // very list of the last one. A copy is held, so a change to the caller's list leaves it another list.
    thread_local struct {
        QList<Product> list;
        Catalogue map;
    } last;
    if (!products.isEmpty() && products.isSharedWith(last.list))
        return last.map;
    // As the report looks a product up: the last of an id wins, and a blank category is none.
    Catalogue out;
    out.reserve(products.size());
    for (const Product& p : products) {
        if (p.categoryId && !p.categoryId->isEmpty())
            out.insert(p.id, *p.categoryId);
        else
            out.remove(p.id);
    }
    last.list = products;
    last.map = out;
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

bool isCurrentVersion(qint64 v) { return v == kSumsVersion; }
qint64 version() { return kSumsVersion; }

QStringList everyCustomerDirty()
{
    return {QStringLiteral("DELETE FROM stored_customer_sums"), QStringLiteral("DELETE FROM stored_customer_dirty"),
            QStringLiteral("INSERT INTO stored_customer_dirty (customer_id) SELECT DISTINCT customer_id FROM stored_order_index "
                           "WHERE %1").arg(customerDeliveries())};
}

void addChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs, const QStringList& written)
{
    if (!seqs.empty()) {
        QJsonArray list;
        for (qint64 seq : seqs)
            list.append(seq);
        // The saved seqs drive the join, each one a key seek: left to itself the planner walked every closed
        // delivery along the kind index (4 ms a save on a year's 30,000).
        static const std::string former = QStringLiteral("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT "
                                                         "i.customer_id FROM json_each(?) j CROSS JOIN stored_order_index i "
                                                         "ON i.seq = j.value WHERE %1")
                                              .arg(customerDeliveries(QStringLiteral("i.")))
                                              .toStdString();
        batch.execute(former.c_str(), {boundJson(list)});
    }
    if (!written.isEmpty())
        batch.execute("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT value FROM json_each(?)", {boundJson(written)});
}

void addRebuilt(PreferenceBatch& batch)
{
    static const auto statements = [] {
        std::vector<std::string> out;
        for (const QString& sql : everyCustomerDirty())
            out.push_back(sql.toStdString());
        return out;
    }();
    for (const std::string& sql : statements)
        batch.execute(sql.c_str());
}

void addRefreshed(PreferenceBatch& batch, const PreferenceStore& store)
{
    batch.execute("DELETE FROM stored_customer_sums WHERE customer_id IN (SELECT customer_id FROM stored_customer_dirty)");
    // Summed when the batch reaches this statement, inside its transaction: the rows read are those the batch
    // wrote before it.
    auto summed = std::make_shared<std::optional<std::vector<std::pair<QString, QString>>>>();
    auto next = std::make_shared<size_t>(0);
    batch.executeRows("INSERT INTO stored_customer_sums (customer_id, sums) VALUES (?, ?)",
                      [&store, summed, next](QVariantList& row) {
                          if (!*summed)
                              *summed = dirtySummed(store);
                          if (*next == (*summed)->size())
                              return false;
                          auto& [id, sums] = (**summed)[(*next)++];
                          row << id << sums;
                          return true;
                      });
    batch.execute("DELETE FROM stored_customer_dirty");
}

void sumDirty(PreferenceStore& store)
{
    PreferenceBatch batch;
    addRefreshed(batch, store);
    store.commit(batch);
}

void stampCatalogue(PreferenceStore& store, const Catalogue& catalogue)
{
    // Mostly the same as kept (every report asks): each kept row looked up in `catalogue`, the copy built only
    // when one differs.
    qsizetype same = 0;
    bool differs = false;
    store.select("SELECT product_id, category_id FROM stored_customer_catalogue", {}, [&](const QSqlQuery& q) {
        if (differs)
            return;
        const auto found = catalogue.constFind(q.value(0).toString());
        if (found != catalogue.cend() && *found == q.value(1).toString())
            ++same;
        else
            differs = true;
    });
    if (!differs && same == catalogue.size())
        return;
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
    // The customers who bought a product whose category changed (a product never sold names none): the lookup
    // by customer walked against the seqs of those products' rows, rather than a lookup of the index table's
    // wide row for every row of theirs.
    static const std::string buyers = QStringLiteral("INSERT OR IGNORE INTO stored_customer_dirty (customer_id) SELECT DISTINCT "
                                                     "i.customer_id FROM stored_order_index i INDEXED BY stored_order_index_customer "
                                                     "WHERE %1 AND i.seq IN (SELECT p.seq FROM stored_order_products p WHERE "
                                                     "p.product_id IN (SELECT value FROM json_each(?)))")
                                          .arg(customerDeliveries(QStringLiteral("i.")))
                                          .toStdString();
    PreferenceBatch batch;
    batch.execute(buyers.c_str(), {changedIds});
    batch.execute("DELETE FROM stored_customer_catalogue WHERE product_id IN (SELECT value FROM json_each(?))", {changedIds});
    batch.execute("INSERT INTO stored_customer_catalogue (product_id, category_id) SELECT key, value FROM json_each(?)",
                  {QString::fromUtf8(QJsonDocument(now).toJson(QJsonDocument::Compact))});
    addRefreshed(batch, store);
    store.commit(batch);
}

} // namespace mesavo::StoredCustomerSums

#include "state/orders/stored_order_details.h"

#include "state/orders/stored_order_index.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace mesavo {

namespace {

constexpr const char* kInsertProduct =
    "INSERT OR REPLACE INTO stored_order_products (seq, product_id, weighed, quantity_micros, charged_micros, cents, lines, "
    "first_line) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertEntry =
    "INSERT OR REPLACE INTO stored_order_entries (seq, position, action, name, ms) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kDeleteProducts = "DELETE FROM stored_order_products WHERE seq = ?";
constexpr const char* kDeleteEntries = "DELETE FROM stored_order_entries WHERE seq = ?";

// A null QString would bind as SQL NULL; the tables keep the empty text.
QVariant detailText(const QString& value) { return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value); }

// The ids memory holds, as one bound value the SQL opens with json_each: no text of them is pasted into SQL.
QString heldIdsJson(const QSet<QString>& ids)
{
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

using ProductRow = std::tuple<qint64, StoredProductDetail>;
using EntryRow = std::tuple<qint64, StoredEntryDetail>;

constexpr int kProductsAtOnce = 120; // 8 values each, under SQLite's oldest limit of 999
constexpr int kEntriesAtOnce = 180;  // 5 each

template <typename Row>
void addRowsInGroups(PreferenceBatch& batch, const char* single, const char* many, int perStatement,
                 std::shared_ptr<std::vector<Row>> rows, void (*bind)(const Row&, QVariantList&))
{
    const size_t total = rows->size();
    const size_t full = total / size_t(perStatement) * size_t(perStatement);
    if (full > 0)
        batch.executeRows(many, [rows, bind, perStatement, full, k = size_t(0)](QVariantList& out) mutable {
            if (k >= full)
                return false;
            for (int i = 0; i < perStatement; ++i)
                bind((*rows)[k++], out);
            return true;
        });
    if (full < total)
        batch.executeRows(single, [rows, bind, total, k = full](QVariantList& out) mutable {
            if (k >= total)
                return false;
            bind((*rows)[k++], out);
            return true;
        });
}

void bindProduct(const ProductRow& row, QVariantList& out)
{
    const auto& [seq, p] = row;
    out.append({seq, detailText(p.productId), p.weighed ? 1 : 0, p.quantityMicros, p.chargedMicros, p.cents, p.lines, p.firstLine});
}

void bindEntry(const EntryRow& row, QVariantList& out)
{
    const auto& [seq, e] = row;
    out.append({seq, e.position, e.action, detailText(e.name), e.ms});
}

void addProductRows(PreferenceBatch& batch, std::shared_ptr<std::vector<ProductRow>> rows)
{
    static const std::string many = repeatedRowValues(kInsertProduct, kProductsAtOnce);
    addRowsInGroups<ProductRow>(batch, kInsertProduct, many.c_str(), kProductsAtOnce, std::move(rows), &bindProduct);
}

void addEntryRows(PreferenceBatch& batch, std::shared_ptr<std::vector<EntryRow>> rows)
{
    static const std::string many = repeatedRowValues(kInsertEntry, kEntriesAtOnce);
    addRowsInGroups<EntryRow>(batch, kInsertEntry, many.c_str(), kEntriesAtOnce, std::move(rows), &bindEntry);
}

} // namespace

qint64 StoredOrderDetails::quantityMicrosOf(const GenericOrderItem& line)
{
    return std::llround(static_cast<long double>(line.effectiveQuantity()) * 1e6L);
}

qint64 StoredOrderDetails::chargedMicrosOf(const GenericOrderItem& line)
{
    // Each factor pair as the decimals it reads as: a price of cents times a weight of grams is a whole number
    // of millionths, which the rounding recovers from the binary product.
    qint64 micros = 0;
    for (const Money::Term& term : line.amountTerms())
        micros += std::llround(static_cast<long double>(term.a) * static_cast<long double>(term.b) * 1e6L);
    return micros;
}

std::vector<StoredProductDetail> StoredOrderDetails::productsOf(const QList<GenericOrderItem>& lines)
{
    std::vector<StoredProductDetail> out;
    int position = 0;
    for (const GenericOrderItem& line : lines) {
        const bool weighed = line.saleMode == ProductSaleMode::weight && line.weightKg.has_value();
        auto at = std::find_if(out.begin(), out.end(), [&](const StoredProductDetail& p) {
            return p.productId == line.productId && p.weighed == weighed;
        });
        if (at == out.end()) {
            StoredProductDetail p;
            p.productId = line.productId;
            p.weighed = weighed;
            p.firstLine = position;
            out.push_back(p);
            at = out.end() - 1;
        }
        at->quantityMicros += quantityMicrosOf(line);
        at->chargedMicros += chargedMicrosOf(line);
        at->cents += line.total().cents();
        ++at->lines;
        ++position;
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a.productId, a.weighed) < std::tie(b.productId, b.weighed);
    });
    return out;
}

std::vector<StoredEntryDetail> StoredOrderDetails::entriesOf(const GenericOrder& order)
{
    std::vector<StoredEntryDetail> out;
    out.reserve(size_t(order.history.size()));
    int position = 0;
    for (const OrderHistoryEntry& entry : order.history)
        out.push_back({position++, toStorage(entry.action),
                       (entry.actorName ? *entry.actorName : entry.user).trimmed(),
                       entry.timestamp.toEpochMilliseconds()});
    return out;
}

StoredOrderDetails StoredOrderDetails::of(const GenericOrder& order, const QList<GenericOrderItem>& lines)
{
    return {productsOf(lines), entriesOf(order)};
}

QStringList StoredOrderDetails::schema()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_products (seq INTEGER NOT NULL, product_id TEXT NOT NULL, "
                           "weighed INTEGER NOT NULL, quantity_micros INTEGER NOT NULL, charged_micros INTEGER NOT NULL, "
                           "cents INTEGER NOT NULL, lines INTEGER NOT NULL, first_line INTEGER NOT NULL, "
                           "PRIMARY KEY (seq, product_id, weighed)) WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_products_product ON stored_order_products (product_id)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_entries (seq INTEGER NOT NULL, position INTEGER NOT NULL, "
                           "action INTEGER NOT NULL, name TEXT NOT NULL, ms INTEGER NOT NULL, PRIMARY KEY (seq, position)) "
                           "WITHOUT ROWID"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_entries_ms ON stored_order_entries (ms)")};
}

QStringList StoredOrderDetails::dropped()
{
    return {QStringLiteral("DROP TABLE IF EXISTS stored_order_products"),
            QStringLiteral("DROP TABLE IF EXISTS stored_order_entries")};
}

void StoredOrderDetails::addWritten(PreferenceBatch& batch, const std::shared_ptr<std::vector<StoredOrderRow>>& rows,
                                    bool replace)
{
    if (replace) {
        batch.executeRows(kDeleteProducts, [rows, k = size_t(0)](QVariantList& out) mutable {
            if (k >= rows->size())
                return false;
            out = {(*rows)[k++].seq};
            return true;
        });
        batch.executeRows(kDeleteEntries, [rows, k = size_t(0)](QVariantList& out) mutable {
            if (k >= rows->size())
                return false;
            out = {(*rows)[k++].seq};
            return true;
        });
    }
    auto products = std::make_shared<std::vector<ProductRow>>();
    auto entries = std::make_shared<std::vector<EntryRow>>();
    for (const StoredOrderRow& row : *rows) {
        for (const auto& p : row.details.products)
            products->emplace_back(row.seq, p);
        for (const auto& e : row.details.entries)
            entries->emplace_back(row.seq, e);
    }
    addProductRows(batch, std::move(products));
    addEntryRows(batch, std::move(entries));
}

void StoredOrderDetails::addRemoved(PreferenceBatch& batch, const std::vector<qint64>& seqs)
{
    for (qint64 seq : seqs) {
        batch.execute(kDeleteProducts, {seq});
        batch.execute(kDeleteEntries, {seq});
    }
}

void StoredOrderDetails::addLinesChanged(PreferenceBatch& batch, qint64 seq, const QList<GenericOrderItem>& lines)
{
    batch.execute(kDeleteProducts, {seq});
    auto rows = std::make_shared<std::vector<ProductRow>>();
    for (auto& p : productsOf(lines))
        rows->emplace_back(seq, std::move(p));
    addProductRows(batch, std::move(rows));
}

void StoredOrderDetails::addAllRemoved(PreferenceBatch& batch)
{
    batch.execute("DELETE FROM stored_order_products");
    batch.execute("DELETE FROM stored_order_entries");
}

void StoredOrderDetails::readInto(const PreferenceStore& store, std::vector<StoredOrderRow>& rows)
{
    QHash<qint64, size_t> at;
    for (size_t k = 0; k < rows.size(); ++k)
        at.insert(rows[k].seq, k);
    store.select("SELECT seq, product_id, weighed, quantity_micros, charged_micros, cents, lines, first_line "
                 "FROM stored_order_products ORDER BY seq, product_id, weighed",
                 {}, [&](const QSqlQuery& q) {
                     const auto found = at.constFind(q.value(0).toLongLong());
                     if (found == at.cend())
                         return;
                     StoredProductDetail p;
                     p.productId = q.value(1).toString();
                     p.weighed = q.value(2).toLongLong() != 0;
                     p.quantityMicros = q.value(3).toLongLong();
                     p.chargedMicros = q.value(4).toLongLong();
                     p.cents = q.value(5).toLongLong();
                     p.lines = q.value(6).toInt();
                     p.firstLine = q.value(7).toInt();
                     rows[*found].details.products.push_back(std::move(p));
                 });
    store.select("SELECT seq, position, action, name, ms FROM stored_order_entries ORDER BY seq, position", {},
                 [&](const QSqlQuery& q) {
                     const auto found = at.constFind(q.value(0).toLongLong());
                     if (found == at.cend())
                         return;
                     rows[*found].details.entries.push_back({q.value(1).toInt(), q.value(2).toInt(),
                                                             q.value(3).toString(), q.value(4).toLongLong()});
                 });
}

bool StoredOrderDetails::storedLineOf(const PreferenceStore& store, const QString& productId, const QSet<QString>& heldIds)
{
    bool found = false;
    store.select("SELECT 1 FROM stored_order_products p JOIN stored_order_index i ON i.seq = p.seq "
                 "WHERE p.product_id = ? AND i.id NOT IN (SELECT value FROM json_each(?)) LIMIT 1",
                 {detailText(productId), heldIdsJson(heldIds)}, [&](const QSqlQuery&) { found = true; });
    return found;
}

StoredOrderDetails::CreatorNames StoredOrderDetails::storedCreatorNames(const PreferenceStore& store,
                                                                       const QSet<QString>& heldIds)
{
    CreatorNames out;
    const QString held = heldIdsJson(heldIds);
    store.select("SELECT created_by FROM stored_order_index WHERE id NOT IN (SELECT value FROM json_each(?)) "
                 "GROUP BY created_by ORDER BY MIN(seq)",
                 {held}, [&](const QSqlQuery& q) { out.creators << q.value(0).toString(); });
    // A name's first entry by its order's place, then its place in the history (far fewer than 2^20 entries).
    store.select("SELECT e.name FROM stored_order_entries e JOIN stored_order_index i ON i.seq = e.seq "
                 "WHERE e.action = ? AND i.id NOT IN (SELECT value FROM json_each(?)) "
                 "GROUP BY e.name ORDER BY MIN(e.seq * 1048576 + e.position)",
                 {toStorage(OrderHistoryAction::created), held},
                 [&](const QSqlQuery& q) { out.createdEntries << q.value(0).toString(); });
    return out;
}

std::vector<StoredOrderDetails::ProductTotal> StoredOrderDetails::storedProductTotals(const PreferenceStore& store,
                                                                                    const QString& where,
                                                                                    const QVariantList& binds,
                                                                                    const QSet<QString>& heldIds)
{
    std::vector<ProductTotal> out;
    const QString sql = QStringLiteral(
                            "SELECT product_id, SUM(quantity_micros), SUM(charged_micros), SUM(cents), SUM(lines), "
                            "MIN(seq * 1048576 + first_line) AS first FROM stored_order_products WHERE seq IN "
                            "(SELECT seq FROM stored_order_index WHERE (%1) AND id NOT IN (SELECT value FROM json_each(?))) "
                            "GROUP BY product_id ORDER BY first")
                            .arg(where);
    QVariantList all = binds;
    all << heldIdsJson(heldIds);
    store.select(sql.toUtf8().constData(), all, [&](const QSqlQuery& q) {
        out.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                       q.value(4).toInt()});
    });
    return out;
}

std::vector<StoredOrderDetails::OperatorTotal> StoredOrderDetails::storedOperatorTotals(const PreferenceStore& store,
                                                                                      qint64 fromWall, qint64 toWall,
                                                                                      qint64 fromMs, qint64 toMs,
                                                                                      const QSet<QString>& heldIds)
{
    // Names first met in an order keep its place: seq × 2^21, then 0 for its creator, 1 for its closer and
    // 2 + the entry's place for its entries.
    constexpr qint64 kPlace = 2097152;
    std::vector<OperatorTotal> out;
    QHash<QString, size_t> at;
    const auto totalOf = [&](const QString& name, qint64 firstMet) -> OperatorTotal& {
        auto found = at.constFind(name);
        if (found == at.cend()) {
            found = at.insert(name, out.size());
            OperatorTotal t;
            t.name = name;
            t.firstMet = firstMet;
            out.push_back(std::move(t));
        }
        OperatorTotal& t = out[*found];
        t.firstMet = std::min(t.firstMet, firstMet);
        return t;
    };
    const QString held = heldIdsJson(heldIds);
    const QString newest = QStringLiteral(
        "(SELECT e.name FROM stored_order_entries e WHERE e.seq = i.seq AND e.action = %1 AND e.name <> '' "
        "ORDER BY e.position DESC LIMIT 1)");
    const QString opened = QStringLiteral(
                               "SELECT COALESCE(%1, i.created_by) AS creator, COUNT(*), MIN(i.seq) FROM stored_order_index i "
                               "WHERE i.created_at >= ? AND i.created_at < ? AND i.id NOT IN (SELECT value FROM json_each(?)) "
                               "GROUP BY creator")
                               .arg(newest.arg(toStorage(OrderHistoryAction::created)));
    store.select(opened.toUtf8().constData(), {fromWall, toWall, held}, [&](const QSqlQuery& q) {
        const QString creator = q.value(0).toString();
        if (!creator.trimmed().isEmpty())
            totalOf(creator, q.value(2).toLongLong() * kPlace).opened += q.value(1).toInt();
    });
    // The index's total is the amounts' sum, which the check never lets fall below zero.
    const QString closed = QStringLiteral(
                               "SELECT closer, COUNT(*), SUM(MAX(total_cents, 0)), SUM(MAX(0, (closed_at - created_at) / 60000000)), "
                               "MIN(seq) FROM (SELECT i.seq, %1 AS closer, i.total_cents, i.closed_at, i.created_at "
                               "FROM stored_order_index i WHERE i.closed_at >= ? AND i.closed_at < ? AND "
                               "i.id NOT IN (SELECT value FROM json_each(?))) WHERE closer IS NOT NULL GROUP BY closer")
                               .arg(newest.arg(toStorage(OrderHistoryAction::closed)));
    store.select(closed.toUtf8().constData(), {fromWall, toWall, held}, [&](const QSqlQuery& q) {
        OperatorTotal& t = totalOf(q.value(0).toString(), q.value(4).toLongLong() * kPlace + 1);
        t.closed += q.value(1).toInt();
        t.closedCents += q.value(2).toLongLong();
        t.closeMinutes += q.value(3).toLongLong();
    });
    store.select("SELECT name, action, COUNT(*), MIN(seq * 2097152 + 2 + position) FROM stored_order_entries "
                 "WHERE ms >= ? AND ms < ? AND name <> '' AND seq NOT IN "
                 "(SELECT seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?))) GROUP BY name, action",
                 {fromMs, toMs, held}, [&](const QSqlQuery& q) {
                     OperatorTotal& t = totalOf(q.value(0).toString(), q.value(3).toLongLong());
                     t.entriesByAction[q.value(1).toInt()] += q.value(2).toInt();
                 });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.firstMet < b.firstMet; });
    return out;
}

std::string repeatedRowValues(const char* single, int count)
{
    const std::string sql(single);
    const auto values = sql.find("VALUES ") + 7;
    const std::string group = sql.substr(values);
    std::string out = sql.substr(0, values);
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + group;
    return out;
}

} // namespace mesavo

/*
 * Keeps three detail tables beside the stored order index, tied to it by seq: summed products,
 * history entries and one operator row per order. The writing methods derive rows from an order's
 * lines and history and queue them on the caller's PreferenceBatch; the reading ones turn rows
 * back into order details or into report totals. The closed-product and operator reports split
 * their period into whole days, answered from rollup tables, and remaining ranges, answered from
 * the detail rows. Orders the caller holds in memory, given as heldIds, are kept out of what the
 * reports return, either by the query or by subtraction afterwards.
 */
#include "state/orders/stored_order_details.h"

#include "state/orders/stored_order_detail_rollups.h"
#include "state/orders/stored_order_index.h"
#include "state/orders/stored_order_rollups.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <tuple>

namespace mesavo {

namespace {

// In this statement and the next two, everything after "VALUES " has to be a single group of
// placeholders, because repeatedRowValues copies that tail to build the many-row form. The column
// order is the one in which the matching bind function appends its values, so the two change
// together.
constexpr const char* kInsertProduct =
    "INSERT OR REPLACE INTO stored_order_products (seq, product_id, weighed, quantity_micros, charged_micros, cents, lines, "
    "first_line, closed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertEntry =
    "INSERT OR REPLACE INTO stored_order_entries (seq, position, action, name, ms) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kInsertOperators =
    "INSERT OR REPLACE INTO stored_order_operators (seq, created_at, opener, closed_at, closer, closed_cents, close_minutes) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kDeleteProducts = "DELETE FROM stored_order_products WHERE seq = ?";
constexpr const char* kDeleteEntries = "DELETE FROM stored_order_entries WHERE seq = ?";
constexpr const char* kDeleteOperators = "DELETE FROM stored_order_operators WHERE seq = ?";

// A null QString would bind as SQL NULL; the tables keep the empty text.
QVariant detailText(const QString& value) { return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value); }
// Keeps "no name" and "empty name" apart: none binds as a typed NULL, an empty string as ''. The
// opener and closer indexes hold only rows that are not NULL.
QVariant optionalText(const std::optional<QString>& value) { return value ? detailText(*value) : QVariant(QMetaType(QMetaType::QString)); }
QVariant optionalInteger(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// The seqs of the stored orders memory answers for, as a subquery over one bound JSON value.
constexpr const char* kHeldSeqs = "(SELECT seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)))";

// seq, the order's closing time while it is closed, the product's figures.
using ProductRow = std::tuple<qint64, std::optional<qint64>, StoredProductDetail>;
using EntryRow = std::tuple<qint64, StoredEntryDetail>;

// One order as the operator report names and counts it.
struct OperatorRow {
    qint64 seq = 0;
    qint64 createdAt = 0;
    std::optional<QString> opener; // none when the order counts as opened by nobody
    // Taken from the order whatever its status, unlike the closing time on product rows, which
    // closedTimeOf blanks unless the status is closed.
    std::optional<qint64> closedAt;
    std::optional<QString> closer;
    // Cents, filled for open orders too; the operator report adds them only for rows whose
    // closed_at falls in its period.
    qint64 closedCents = 0;
    // Whole minutes from creation to closing, 0 while there is no closing time.
    qint64 closeMinutes = 0;
};

// Reduces one order to its operator row. It reads row.details.entries, so those must be filled
// first, as entriesOf or readInto leave them: in history order, since the newest entry is found by
// position and not by time.
OperatorRow operatorRowOf(const StoredOrderRow& row)
{
    const auto newest = [&](OrderHistoryAction action) -> std::optional<QString> {
        const auto& entries = row.details.entries;
        // Searches from the end and passes over unnamed entries: with closings by A, by B and then
        // by nobody, the closer is B.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it)
            if (it->action == toStorage(action) && !it->name.isEmpty())
                return it->name;
        return std::nullopt;
    };
    OperatorRow out;
    out.seq = row.seq;
    out.createdAt = row.createdAt;
    out.opener = newest(OrderHistoryAction::created);
    // The creator as written, counted only when it is not blank.
    if (!out.opener && !row.createdBy.trimmed().isEmpty())
        out.opener = row.createdBy;
    out.closedAt = row.closedAt;
    out.closer = newest(OrderHistoryAction::closed);
    // The index's total is the amounts' sum, which the check never lets fall below zero.
    out.closedCents = std::max<qint64>(row.totalCents, 0);
    // The times are microseconds, 60,000,000 to a minute, and the division drops the remainder:
    // 150 seconds open gives 2. Each order is cut to whole minutes before the reports add them, so
    // two orders of 90 seconds count 2 minutes, not 3. A closing time before the creation time
    // counts as 0.
    if (row.closedAt)
        out.closeMinutes = std::max<qint64>(0, (*row.closedAt - row.createdAt) / 60'000'000);
    return out;
}

// The closing time copied onto each product row. An order in another status gives none even if it
// carries a time, which keeps its rows out of the partial index on closed rows and out of the
// closed-product report.
std::optional<qint64> closedTimeOf(const StoredOrderRow& row)
{
    return row.status == toStorage(GenericOrderStatus::closed) ? row.closedAt : std::nullopt;
}

// Values per full statement: 110 × 9 = 990, 180 × 5 = 900 and 140 × 7 = 980. A column added to one
// of the tables uses more values per row, so its group size has to be worked out again.
constexpr int kProductsAtOnce = 110;  // 9 values each, under SQLite's oldest limit of 999
constexpr int kEntriesAtOnce = 180;   // 5 each
constexpr int kOperatorsAtOnce = 140; // 7 each

// Queues the rows as full groups through the many-row statement and what is left over through the
// single-row one. Both callbacks share ownership of the vector, so it lives as long as the batch
// keeps either of them; it must not change in the meantime, because the counts are fixed here.
// perStatement must be the number of groups in `many`.
template <typename Row>
void addRowsInGroups(PreferenceBatch& batch, const char* single, const char* many, int perStatement,
                 std::shared_ptr<std::vector<Row>> rows, void (*bind)(const Row&, QVariantList&))
{
    const size_t total = rows->size();
    // The largest multiple of perStatement that fits: 250 rows in groups of 110 give 220, so the
    // many-row statement runs twice and the single one 30 times. With fewer rows than a group this
    // is 0, and with no rows nothing is queued at all.
    const size_t full = total / size_t(perStatement) * size_t(perStatement);
    if (full > 0)
        batch.executeRows(many, [rows, bind, perStatement, full, k = size_t(0)](QVariantList& out) mutable {
            // Checking once per statement is enough, since full is a multiple of perStatement and
            // k moves by exactly that much each time. Returning false ends the runs. The bind
            // functions append, so out has to arrive empty for each run.
            if (k >= full)
                return false;
            for (int i = 0; i < perStatement; ++i)
                bind((*rows)[k++], out);
            return true;
        });
    // Starts at full, where the grouped statement stops, so that no row is written by both.
    if (full < total)
        batch.executeRows(single, [rows, bind, total, k = full](QVariantList& out) mutable {
            if (k >= total)
                return false;
            bind((*rows)[k++], out);
            return true;
        });
}

// Appends the nine values in the column order of kInsertProduct. The flag is stored as 0 or 1, and
// productAt reads a nonzero value back as true.
void bindProduct(const ProductRow& row, QVariantList& out)
{
    const auto& [seq, closedAt, p] = row;
    out.append({seq, detailText(p.productId), p.weighed ? 1 : 0, p.quantityMicros, p.chargedMicros, p.cents, p.lines, p.firstLine,
                optionalInteger(closedAt)});
}

void bindEntry(const EntryRow& row, QVariantList& out)
{
    const auto& [seq, e] = row;
    out.append({seq, e.position, e.action, detailText(e.name), e.ms});
}

void bindOperators(const OperatorRow& r, QVariantList& out)
{
    out.append({r.seq, r.createdAt, optionalText(r.opener), optionalInteger(r.closedAt), optionalText(r.closer), r.closedCents,
                r.closeMinutes});
}

void addProductRows(PreferenceBatch& batch, std::shared_ptr<std::vector<ProductRow>> rows)
{
    // Static, so the long text is built once and the pointer passed on stays valid for the rest of
    // the program. The same holds for the entry and operator statements below.
    static const std::string many = repeatedRowValues(kInsertProduct, kProductsAtOnce);
    addRowsInGroups<ProductRow>(batch, kInsertProduct, many.c_str(), kProductsAtOnce, std::move(rows), &bindProduct);
}

void addEntryRows(PreferenceBatch& batch, std::shared_ptr<std::vector<EntryRow>> rows)
{
    static const std::string many = repeatedRowValues(kInsertEntry, kEntriesAtOnce);
    addRowsInGroups<EntryRow>(batch, kInsertEntry, many.c_str(), kEntriesAtOnce, std::move(rows), &bindEntry);
}

void addOperatorRows(PreferenceBatch& batch, std::shared_ptr<std::vector<OperatorRow>> rows)
{
    static const std::string many = repeatedRowValues(kInsertOperators, kOperatorsAtOnce);
    addRowsInGroups<OperatorRow>(batch, kInsertOperators, many.c_str(), kOperatorsAtOnce, std::move(rows), &bindOperators);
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
    // Each term is rounded on its own and the whole numbers are then added: 4.99 × 0.355 is
    // 1.77145 and gives 1,771,450. This keeps the fractions of a cent that the separate cents
    // figure cannot hold. A line without terms adds 0.
    for (const Money::Term& term : line.amountTerms())
        micros += std::llround(static_cast<long double>(term.a) * static_cast<long double>(term.b) * 1e6L);
    return micros;
}

// Folds an order's lines into one record per product and weighed flag, the key of
// stored_order_products after seq. Lines A, B, A give A with two lines and firstLine 0, and B with
// one line and firstLine 1. No lines give no records.
std::vector<StoredProductDetail> StoredOrderDetails::productsOf(const QList<GenericOrderItem>& lines)
{
    std::vector<StoredProductDetail> out;
    int position = 0;
    for (const GenericOrderItem& line : lines) {
        // A line sold by weight but without a weight counts as not weighed, so one product can
        // have two records in the same order. The reports group by product alone and add the two
        // together.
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
            // Taken again after the insertion, because push_back may move the vector's storage and
            // leave the earlier iterator invalid.
            at = out.end() - 1;
        }
        at->quantityMicros += quantityMicrosOf(line);
        at->chargedMicros += chargedMicrosOf(line);
        at->cents += line.total().cents();
        ++at->lines;
        // Counts every line, including those folded into an earlier record, so firstLine is a
        // place in the order's own list and not among the records.
        ++position;
    }
    // Sorted by the columns readInto orders by. The order of first appearance survives only in
    // firstLine.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a.productId, a.weighed) < std::tie(b.productId, b.weighed);
    });
    return out;
}

// Numbers the history entries from 0 in list order; with seq that number is the table's key. The
// actor's name wins whenever it is set, even if blank, and the user is taken only when it is not.
// After trimming, a blank name is empty, and the operator report leaves such entries out.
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
    // The first two tables are WITHOUT ROWID, so their rows lie in key order and those of one
    // order, which are read and deleted by seq, sit together. The operators' seq is the rowid
    // itself, which allows one row per order. closed_at repeats the index's time so that the
    // product report can range over it without a join.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_products (seq INTEGER NOT NULL, product_id TEXT NOT NULL, "
                           "weighed INTEGER NOT NULL, quantity_micros INTEGER NOT NULL, charged_micros INTEGER NOT NULL, "
                           "cents INTEGER NOT NULL, lines INTEGER NOT NULL, first_line INTEGER NOT NULL, closed_at INTEGER, "
                           "PRIMARY KEY (seq, product_id, weighed)) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_entries (seq INTEGER NOT NULL, position INTEGER NOT NULL, "
                           "action INTEGER NOT NULL, name TEXT NOT NULL, ms INTEGER NOT NULL, PRIMARY KEY (seq, position)) "
                           "WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_operators (seq INTEGER PRIMARY KEY, created_at INTEGER NOT NULL, "
                           "opener TEXT, closed_at INTEGER, closer TEXT, closed_cents INTEGER NOT NULL, "
                           "close_minutes INTEGER NOT NULL)")};
}

QStringList StoredOrderDetails::indexes()
{
    // The indexes with a WHERE are partial: SQLite uses one only if the query's own condition
    // implies it. A range on closed_at implies that it is not NULL. The indexes on closed products
    // and on closers also carry the summed columns, so those sums can be read from the index
    // without visiting the table.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_products_product ON stored_order_products (product_id)"),
            // The product report: a product's closed rows by closing time, with all it adds (and the seq).
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_products_closed ON stored_order_products (product_id, "
                           "closed_at, quantity_micros, charged_micros, cents, lines, first_line) WHERE closed_at IS NOT NULL"),
            // The operator report: a name's entries of one action by time.
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_entries_named ON stored_order_entries (name, action, ms) "
                           "WHERE name <> ''"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_operators_opener ON stored_order_operators (opener, created_at) "
                           "WHERE opener IS NOT NULL"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_operators_closer ON stored_order_operators (closer, closed_at, "
                           "closed_cents, close_minutes) WHERE closer IS NOT NULL")};
}

// Dropping a table in SQLite drops its indexes too, so none are named here.
QStringList StoredOrderDetails::dropped()
{
    return {QStringLiteral("DROP TABLE IF EXISTS stored_order_products"),
            QStringLiteral("DROP TABLE IF EXISTS stored_order_entries"),
            QStringLiteral("DROP TABLE IF EXISTS stored_order_operators")};
}

// Queues the detail rows of written orders. The new rows are copied out of `rows` during this
// call, but the delete callbacks read the shared vector when the batch asks for their values, so
// its seqs must stay as they are until then. Pass replace as false only for orders that have no
// detail rows yet.
void StoredOrderDetails::addWritten(PreferenceBatch& batch, const std::shared_ptr<std::vector<StoredOrderRow>>& rows,
                                    bool replace)
{
    // INSERT OR REPLACE displaces only rows with the same key. An order that went from three
    // history entries to two would keep the old one at position 2, so the old rows go first, and
    // these deletes must be queued ahead of the inserts.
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
    // The rows of all orders are gathered per table, so that one many-row statement can span
    // several small orders.
    auto products = std::make_shared<std::vector<ProductRow>>();
    auto entries = std::make_shared<std::vector<EntryRow>>();
    auto operators = std::make_shared<std::vector<OperatorRow>>();
    operators->reserve(rows->size());
    for (const StoredOrderRow& row : *rows) {
        const std::optional<qint64> closedAt = closedTimeOf(row);
        for (const auto& p : row.details.products)
            products->emplace_back(row.seq, closedAt, p);
        for (const auto& e : row.details.entries)
            entries->emplace_back(row.seq, e);
        operators->push_back(operatorRowOf(row));
    }
    addProductRows(batch, std::move(products));
    addEntryRows(batch, std::move(entries));
    // One row per seq: INSERT OR REPLACE takes the place of what a row written again had.
    addOperatorRows(batch, std::move(operators));
}

// Takes the orders' rows out of all three tables, the operator row included, which a rewrite
// merely replaces. A seq without rows is left as it is.
void StoredOrderDetails::addRemoved(PreferenceBatch& batch, const std::vector<qint64>& seqs)
{
    for (qint64 seq : seqs) {
        batch.execute(kDeleteProducts, {seq});
        batch.execute(kDeleteEntries, {seq});
        batch.execute(kDeleteOperators, {seq});
    }
}

// Refreshes what depends on an order's lines: its product rows and the closed total on its
// operator row. History entries, names and times stay as stored, so a change to those has to go
// through addWritten.
void StoredOrderDetails::addLinesChanged(PreferenceBatch& batch, qint64 seq, const QList<GenericOrderItem>& lines)
{
    batch.execute(kDeleteProducts, {seq});
    auto rows = std::make_shared<std::vector<ProductRow>>();
    // Queued without a closing time, which this method is not given; the first UPDATE below fills
    // it from the index. The subquery finds no row when the status is not closed and then yields
    // NULL, which is what closedTimeOf would give.
    for (auto& p : productsOf(lines))
        rows->emplace_back(seq, std::nullopt, std::move(p));
    addProductRows(batch, std::move(rows));
    // The order's times and status are as its index row holds them, its total as the lines now make it
    // (the index row is updated first).
    batch.execute("UPDATE stored_order_products SET closed_at = (SELECT closed_at FROM stored_order_index WHERE seq = ? "
                  "AND status = ?) WHERE seq = ?",
                  {seq, toStorage(GenericOrderStatus::closed), seq});
    // MAX with two arguments picks the larger for one row and is no aggregate, so a missing index
    // row would yield NULL, which the NOT NULL column refuses. An order with an operator row must
    // therefore still have its index row when this runs.
    batch.execute("UPDATE stored_order_operators SET closed_cents = (SELECT MAX(total_cents, 0) FROM stored_order_index "
                  "WHERE seq = ?) WHERE seq = ?",
                  {seq, seq});
}

// Empties the tables but leaves them and their indexes in place, unlike the statements of
// dropped().
void StoredOrderDetails::addAllRemoved(PreferenceBatch& batch)
{
    batch.execute("DELETE FROM stored_order_products");
    batch.execute("DELETE FROM stored_order_entries");
    batch.execute("DELETE FROM stored_order_operators");
}

// Fills the details of orders already read from the index. Each table is read once in full and
// matched through a hash on seq, rather than queried per order. Records are appended, so the
// details must be empty on entry, and detail rows whose seq is not among `rows` are passed over.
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
                     // Column 0 is the seq, so the product's columns begin at 1.
                     rows[*found].details.products.push_back(productAt(q, 1));
                 });
    // The order by position matters: operatorRowOf takes the last matching entry as the newest.
    store.select("SELECT seq, position, action, name, ms FROM stored_order_entries ORDER BY seq, position", {},
                 [&](const QSqlQuery& q) {
                     const auto found = at.constFind(q.value(0).toLongLong());
                     if (found == at.cend())
                         return;
                     rows[*found].details.entries.push_back({q.value(1).toInt(), q.value(2).toInt(),
                                                             q.value(3).toString(), q.value(4).toLongLong()});
                 });
}

// Tells whether a stored order outside heldIds has a line of this product. Orders in memory are
// left out because their stored lines may differ from those held now; the caller answers for them.
// One row settles it, hence LIMIT 1.
bool StoredOrderDetails::storedLineOf(const PreferenceStore& store, const QString& productId, const QSet<QString>& heldIds)
{
    bool found = false;
    store.select("SELECT 1 FROM stored_order_products p JOIN stored_order_index i ON i.seq = p.seq "
                 "WHERE p.product_id = ? AND i.id NOT IN (SELECT value FROM json_each(?)) LIMIT 1",
                 {detailText(productId), boundJson(heldIds)}, [&](const QSqlQuery&) { found = true; });
    return found;
}

// Collects two lists, each name once and in the order first met by seq: the creators as the index
// holds them, and the names on "created" history entries. The second list may contain the empty
// name, as the query does not filter it out.
StoredOrderDetails::CreatorNames StoredOrderDetails::storedCreatorNames(const PreferenceStore& store,
                                                                       const QSet<QString>& heldIds)
{
    CreatorNames out;
    const QString held = boundJson(heldIds);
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

// Adds up products over the stored orders that match a condition, in the order the products are
// first met. `where` becomes part of the SQL text and is a condition on stored_order_index, with
// one placeholder for each of `binds`, in the same order.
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
    // Last, because the placeholder for the held ids comes after those inside `where`.
    all << boundJson(heldIds);
    store.select(sql.toUtf8().constData(), all, [&](const QSqlQuery& q) {
        out.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                       q.value(4).toInt()});
    });
    return out;
}

namespace {

// Each id once, in the order first met, and the set of them. Sized up front: a table that grows hashes every
// id again at each growth, and hashing short texts is most of what a report over a day costs.
QStringList distinct(const QStringList& ids, QSet<QString>& seen)
{
    QStringList out;
    out.reserve(ids.size());
    seen.reserve(ids.size());
    for (const QString& id : ids) {
        // The set grows only when the id is new, so one insertion both tests and records it, where
        // contains() followed by insert() would hash the text twice. An id already in `seen` on
        // entry is left out of the result.
        const qsizetype before = seen.size();
        seen.insert(id);
        if (seen.size() > before)
            out << id;
    }
    return out;
}

// Every value of a column an index leads with, one seek each ("names"), so that a query can ask for its
// rows name by name along that index and group them in its order, without sorting them.
QString namesOf(const char* table, const char* column, const char* condition)
{
    // Starts from the least value and steps to the least one above it: stored names A, A, C give
    // A, C and then NULL. The NULL comes from a MIN over nothing and ends the recursion; it does
    // no harm in the list, as IN never finds a match through NULL.
    return QStringLiteral("WITH RECURSIVE names(name) AS (SELECT MIN(%2) FROM %1 WHERE %3 UNION ALL "
                          "SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > names.name AND %3) FROM names "
                          "WHERE names.name IS NOT NULL) ")
        .arg(QLatin1String(table), QLatin1String(column), QLatin1String(condition));
}

} // namespace

namespace {

struct ProductSum {
    StoredOrderDetails::ProductTotal total;
    // Packed place (order, then line) where the product is first met, used only to sort the
    // result.
    qint64 first = 0;
};

// The product figures of the closed rows of [fromWall, toWall) of `products` (a bound JSON array), other than
// those of `heldIds`, in no particular order; a product none of whose rows is left is not there.
std::vector<ProductSum> closedProductRows(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QString& products,
                                          qsizetype productCount, const QSet<QString>& heldIds)
{
    std::vector<ProductSum> sums;
    QHash<QString, size_t> at;
    // Fewer orders closed in the range than products (the partial days at a period's ends): their rows by
    // seq, memory's left out in the same statement, rather than a seek per product.
    qint64 orders = 0;
    // This count only picks the cheaper query, so it does not matter that it includes memory's
    // orders. Zero is decisive, though: product rows copy their closing time from the index, so no
    // index row in the range means no product row either.
    store.select("SELECT COUNT(*) FROM stored_order_index WHERE closed_at >= ? AND closed_at < ?", {fromWall, toWall},
                 [&](const QSqlQuery& q) { orders = q.value(0).toLongLong(); });
    if (orders == 0)
        return sums;
    // With 40 orders closed in the range and 900 products asked for, going through the orders is
    // the shorter way.
    if (orders < productCount) {
        // A unary + keeps SQLite from using an index for that column, so rows are reached by seq.
        // The row's own closed_at is tested as well, because it is NULL when the order's status is
        // not closed, even if the index row carries a time. Memory's orders are excluded here, so
        // this path needs no subtraction.
        store.select(QStringLiteral("SELECT product_id, SUM(quantity_micros), SUM(charged_micros), SUM(cents), SUM(lines), "
                                    "MIN(seq * 1048576 + first_line) FROM stored_order_products WHERE seq IN (SELECT seq FROM "
                                    "stored_order_index WHERE closed_at >= ? AND closed_at < ? AND id NOT IN (SELECT value FROM "
                                    "json_each(?))) AND +closed_at >= ? AND +closed_at < ? AND +product_id IN (SELECT value FROM "
                                    "json_each(?)) GROUP BY product_id")
                         .toUtf8()
                         .constData(),
                     {fromWall, toWall, boundJson(heldIds), fromWall, toWall, products}, [&](const QSqlQuery& q) {
                         sums.push_back({{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                                          q.value(3).toLongLong(), q.value(4).toInt()},
                                         q.value(5).toLongLong()});
                     });
        return sums;
    }
    // Product by product in the index's order, each one's closed rows of the period in a row of the index.
    store.select("SELECT product_id, SUM(quantity_micros), SUM(charged_micros), SUM(cents), SUM(lines), "
                 "MIN(seq * 1048576 + first_line) FROM stored_order_products WHERE product_id IN "
                 "(SELECT value FROM json_each(?)) AND closed_at >= ? AND closed_at < ? GROUP BY product_id",
                 {products, fromWall, toWall}, [&](const QSqlQuery& q) {
                     // Remembers where each product sits in sums. These positions are used until
                     // the last query below, so nothing may be removed from sums before the final
                     // erase.
                     at.insert(q.value(0).toString(), sums.size());
                     sums.push_back({{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                                      q.value(3).toLongLong(), q.value(4).toInt()},
                                     q.value(5).toLongLong()});
                 });
    if (!sums.empty() && !heldIds.isEmpty()) {
        // Memory's orders taken back out of the sums: their rows are few, where testing every row of the
        // period against them would cost more than the sums themselves. Read by seq ("+" keeps the planner
        // off the products' index, which would walk the whole period).
        const QString held = boundJson(heldIds);
        // The packed places of memory's rows per product, needed to tell whether a product's
        // minimum came from one of them.
        QHash<QString, QSet<qint64>> heldPlaces;
        store.select(QStringLiteral("SELECT product_id, quantity_micros, charged_micros, cents, lines, seq * 1048576 + first_line "
                                    "FROM stored_order_products WHERE seq IN %1 AND +closed_at >= ? AND +closed_at < ? AND "
                                    "+product_id IN (SELECT value FROM json_each(?))")
                         .arg(QLatin1String(kHeldSeqs))
                         .toUtf8()
                         .constData(),
                     {held, fromWall, toWall, products}, [&](const QSqlQuery& q) {
                         const auto found = at.constFind(q.value(0).toString());
                         if (found == at.cend())
                             return;
                         StoredOrderDetails::ProductTotal& t = sums[*found].total;
                         t.quantityMicros -= q.value(1).toLongLong();
                         t.chargedMicros -= q.value(2).toLongLong();
                         t.cents -= q.value(3).toLongLong();
                         t.lines -= q.value(4).toInt();
                         heldPlaces[t.productId].insert(q.value(5).toLongLong());
                     });
        // A product first met in one of memory's orders is first met in the next stored one, if any is left.
        QStringList firstMetHeld;
        for (const ProductSum& s : sums)
            if (s.total.lines > 0 && heldPlaces.value(s.total.productId).contains(s.first))
                firstMetHeld << s.total.productId;
        if (!firstMetHeld.isEmpty())
            store.select(QStringLiteral("SELECT product_id, MIN(seq * 1048576 + first_line) FROM stored_order_products "
                                        "WHERE product_id IN (SELECT value FROM json_each(?)) AND closed_at >= ? AND "
                                        "closed_at < ? AND seq NOT IN %1 GROUP BY product_id")
                             .arg(QLatin1String(kHeldSeqs))
                             .toUtf8()
                             .constData(),
                         {boundJson(firstMetHeld), fromWall, toWall, held},
                         [&](const QSqlQuery& q) { sums[at.value(q.value(0).toString())].first = q.value(1).toLongLong(); });
    }
    // None left once memory's are out: not met.
    std::erase_if(sums, [](const ProductSum& s) { return s.total.lines <= 0; });
    return sums;
}

} // namespace

// Totals per product over orders closed in [fromWall, toWall), in the order the products are first
// met by seq, not in the order of productIds. Repeated ids count once, and products with nothing
// sold are absent. Rollup sums and row sums pass through the same `add`, as one product can turn
// up in several parts of the period.
std::vector<StoredOrderDetails::ProductTotal> StoredOrderDetails::storedClosedProductTotals(const PreferenceStore& store,
                                                                                          qint64 fromWall, qint64 toWall,
                                                                                          const QStringList& productIds,
                                                                                          const QSet<QString>& heldIds)
{
    if (productIds.isEmpty())
        return {};
    QSet<QString> wanted;
    const QStringList ids = distinct(productIds, wanted);
    std::vector<ProductSum> sums;
    QHash<QString, size_t> at;
    at.reserve(ids.size());
    const auto add = [&](const ProductSum& s) {
        const auto found = at.constFind(s.total.productId);
        if (found == at.cend()) {
            at.insert(s.total.productId, sums.size());
            sums.push_back(s);
            return;
        }
        ProductSum& into = sums[*found];
        into.total.quantityMicros += s.total.quantityMicros;
        into.total.chargedMicros += s.total.chargedMicros;
        into.total.cents += s.total.cents;
        into.total.lines += s.total.lines;
        // The parts arrive in order of time, not of seq, so a later part can hold the earlier
        // place.
        into.first = std::min(into.first, s.first);
    };
    // The whole months and days from their sums (none of memory's orders closed on them), the rest from the rows.
    const auto split = StoredOrderRollups::DaySplit::of(store, fromWall, toWall, heldIds);
    const QString products = boundJson(ids);
    if (split.any()) {
        const auto spans = split.closerSpans();
        // A few products (a product's trend): each (day, product) one seek of the key. The catalogue: every
        // row of those days, the others dropped here, costs less than a seek per product and day.
        constexpr qsizetype kFewProducts = 8;
        const bool few = ids.size() <= kFewProducts;
        // One month or day holds a row per product: read as they are, with no grouping to sort them for.
        static const QString rows = QStringLiteral(
            "SELECT product_id, quantity_micros, charged_micros, cents, lines, first_place FROM stored_order_month_products "
            "WHERE month IN (SELECT value FROM json_each(?)) %1 UNION ALL SELECT product_id, quantity_micros, charged_micros, "
            "cents, lines, first_place FROM stored_order_day_products WHERE day IN (SELECT value FROM json_each(?)) %1");
        // Inside this block the name hides the vector `sums`; `add` still fills the vector, which
        // it captured before. Filling in `rows` brings its two %1 marks along, and the next arg()
        // call replaces both with the same condition.
        static const QString sums = QStringLiteral(
            "SELECT product_id, SUM(quantity_micros), SUM(charged_micros), SUM(cents), SUM(lines), MIN(first_place) FROM (%1) "
            "GROUP BY product_id").arg(rows);
        static const QString fewCondition = QStringLiteral("AND product_id IN (SELECT value FROM json_each(?))");
        static const QByteArray ofAll = sums.arg(QString()).toUtf8();
        static const QByteArray ofFew = sums.arg(fewCondition).toUtf8();
        static const QByteArray ofAllInOne = rows.arg(QString()).toUtf8();
        static const QByteArray ofFewInOne = rows.arg(fewCondition).toUtf8();
        const bool one = spans.count == 1;
        // The binds follow the placeholders: months and days, each followed by the product list
        // when the condition is there. The static byte arrays keep the chosen text alive.
        store.select(few ? (one ? ofFewInOne : ofFew).constData() : (one ? ofAllInOne : ofAll).constData(),
                     few ? QVariantList{spans.months, products, spans.days, products} : QVariantList{spans.months, spans.days},
                     [&](const QSqlQuery& q) {
                         const QString id = q.value(0).toString();
                         // Needed for the statements without a product condition, which return
                         // every product of those days.
                         if (wanted.contains(id))
                             add({{id, q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(4).toInt()},
                                  q.value(5).toLongLong()});
                     });
    }
    // These ranges may still contain memory's orders, so heldIds goes along and closedProductRows
    // takes them out.
    for (const auto& [from, to] : split.rest())
        for (const ProductSum& s : closedProductRows(store, from, to, products, ids.size(), heldIds))
            add(s);
    std::sort(sums.begin(), sums.end(), [](const ProductSum& a, const ProductSum& b) { return a.first < b.first; });
    std::vector<ProductTotal> out;
    out.reserve(sums.size());
    for (ProductSum& s : sums)
        out.push_back(std::move(s.total));
    return out;
}

// Counts per name the orders opened, the orders closed with their cents and minutes, and the
// history entries by action, sorted by name. Openings go by created_at and closings by closed_at,
// both against the microsecond range fromWall to toWall; entries go by their own epoch
// milliseconds against fromMs to toMs. Both ranges leave out their end.
std::vector<StoredOrderDetails::OperatorTotal> StoredOrderDetails::storedOperatorTotals(const PreferenceStore& store,
                                                                                      qint64 fromWall, qint64 toWall,
                                                                                      qint64 fromMs, qint64 toMs,
                                                                                      const QSet<QString>& heldIds)
{
    QMap<QString, OperatorTotal> byName;
    // Every action's entries per name: a name with an entry of any action in the period is there.
    QHash<QString, QHash<int, int>> entries;
    // Creates the name's record on first use, even if it ends up with nothing counted, which is
    // why the last loop filters.
    const auto totalOf = [&](const QString& name) -> OperatorTotal& {
        OperatorTotal& t = byName[name];
        t.name = name;
        return t;
    };
    const QString held = boundJson(heldIds);
    // Naming every action lets the index on (name, action, ms) reach its third column: SQLite can
    // range over ms only when both columns before it are fixed by equality or IN. The list assumes
    // stored actions run from 0 to kOrderHistoryActionCount - 1; an entry with another number
    // would be missed here.
    QStringList everyAction;
    for (int action = 0; action < kOrderHistoryActionCount; ++action)
        everyAction << QString::number(action);
    const auto sql = [](const QString& text) { return text.toUtf8(); };

    // Every stored order, memory's included (its rows are few: they are taken back out below): whole days
    // (and the entries' whole months) from the day rollups, the rest along the index of each name.
    using StoredOrderRollups::DaySplit;
    const auto opened = [&](const QSqlQuery& q) { totalOf(q.value(0).toString()).opened += q.value(1).toInt(); };
    const auto closed = [&](const QSqlQuery& q) {
        OperatorTotal& t = totalOf(q.value(0).toString());
        t.closed += q.value(1).toInt();
        t.closedCents += q.value(2).toLongLong();
        t.closeMinutes += q.value(3).toLongLong();
    };
    const auto entered = [&](const QSqlQuery& q) { entries[q.value(0).toString()][q.value(1).toInt()] += q.value(2).toInt(); };

    // A range's whole days from a day rollup (`sums`, grouped by name), the rest from the rows (`rows`).
    const auto readSplit = [&](const char* dirty, const QString& sums, const QString& rows,
                               const std::function<void(const QSqlQuery&)>& visit) {
        // heldIds is not given to this split, unlike in storedClosedProductTotals. Memory's orders
        // are therefore in the rollup sums as well as in the row counts, and the subtraction below
        // has to cover the whole period.
        const DaySplit split = DaySplit::ofDirty(store, fromWall, toWall, dirty);
        if (split.any())
            store.select(sql(sums.arg(split.rollupCondition())).constData(), split.rollupBinds(), visit);
        const QByteArray rest = sql(rows);
        for (const auto& [from, to] : split.rest())
            store.select(rest.constData(), {from, to}, visit);
    };
    // Both statements must return the columns `opened` reads, in the same order: name, then count.
    // The pair for closings has to match `closed` in the same way: name, orders, cents, minutes.
    readSplit(StoredDetailRollups::kDirtyOpenedDays,
              QStringLiteral("SELECT name, SUM(orders) FROM stored_order_day_opened WHERE %1 GROUP BY name"),
              namesOf("stored_order_operators", "opener", "opener IS NOT NULL")
                  + QStringLiteral("SELECT opener, COUNT(*) FROM stored_order_operators WHERE opener IN (SELECT name FROM names) "
                                   "AND created_at >= ? AND created_at < ? GROUP BY opener"),
              opened);
    readSplit("stored_order_dirty_days",
              QStringLiteral("SELECT name, SUM(orders), SUM(cents), SUM(minutes) FROM stored_order_day_closed WHERE %1 GROUP BY name"),
              namesOf("stored_order_operators", "closer", "closer IS NOT NULL")
                  + QStringLiteral("SELECT closer, COUNT(*), SUM(closed_cents), SUM(close_minutes) FROM stored_order_operators "
                                   "WHERE closer IN (SELECT name FROM names) AND closed_at >= ? AND closed_at < ? GROUP BY closer"),
              closed);

    // The entries' days are epoch days: the split in microseconds of the epoch.
    const DaySplit entryDays = DaySplit::ofDirty(store, fromMs * 1000, toMs * 1000, StoredDetailRollups::kDirtyEntryDays);
    if (entryDays.any()) {
        const auto spans = entryDays.closerSpans();
        store.select("SELECT name, action, SUM(entries) FROM (SELECT name, action, entries FROM stored_order_entry_months WHERE "
                     "month IN (SELECT value FROM json_each(?)) UNION ALL SELECT name, action, entries FROM stored_order_entry_days "
                     "WHERE day IN (SELECT value FROM json_each(?))) GROUP BY name, action",
                     {spans.months, spans.days}, entered);
    }
    // namesOf already skips empty names, but `name <> ''` is repeated because the index on named
    // entries is partial and SQLite looks for that condition in the query itself. The arg() call
    // applies to the second text only.
    const QByteArray entryRows = sql(namesOf("stored_order_entries", "name", "name <> ''")
                                     + QStringLiteral("SELECT name, action, COUNT(*) FROM stored_order_entries WHERE name IN "
                                                      "(SELECT name FROM names) AND name <> '' AND action IN (%1) AND ms >= ? "
                                                      "AND ms < ? GROUP BY name, action")
                                           .arg(everyAction.join(QLatin1Char(','))));
    // Back from the split's microseconds to the milliseconds the entries are stored in. The
    // range's ends were multiplied by 1000 above, so nothing is lost: 1,500 ms became 1,500,000
    // and returns as 1,500.
    for (const auto& [from, to] : entryDays.rest())
        store.select(entryRows.constData(), {from / 1000, to / 1000}, entered);

    // Takes back what memory's orders added, reading the same stored rows that were counted.
    // Orders held in memory but not stored have no index row, so nothing is subtracted for them.
    // The range tests must stay the same as those used for counting, or a figure would be taken
    // out that never went in.
    if (!heldIds.isEmpty()) {
        store.select(QStringLiteral("SELECT opener, created_at, closer, closed_at, closed_cents, close_minutes "
                                    "FROM stored_order_operators WHERE seq IN %1")
                         .arg(QLatin1String(kHeldSeqs))
                         .toUtf8()
                         .constData(),
                     {held}, [&](const QSqlQuery& q) {
                         const qint64 created = q.value(1).toLongLong();
                         // Opening and closing are tested separately, since an order opened before
                         // the period can be closed within it.
                         if (!q.value(0).isNull() && created >= fromWall && created < toWall)
                             --totalOf(q.value(0).toString()).opened;
                         const QVariant closedAt = q.value(3);
                         if (!q.value(2).isNull() && !closedAt.isNull() && closedAt.toLongLong() >= fromWall
                             && closedAt.toLongLong() < toWall) {
                             OperatorTotal& t = totalOf(q.value(2).toString());
                             --t.closed;
                             t.closedCents -= q.value(4).toLongLong();
                             t.closeMinutes -= q.value(5).toLongLong();
                         }
                     });
        store.select(QStringLiteral("SELECT name, action FROM stored_order_entries WHERE seq IN %1 AND name <> '' AND "
                                    "ms >= ? AND ms < ?")
                         .arg(QLatin1String(kHeldSeqs))
                         .toUtf8()
                         .constData(),
                     {held, fromMs, toMs}, [&](const QSqlQuery& q) { --entries[q.value(0).toString()][q.value(1).toInt()]; });
    }

    // The actions the report counts.
    const QList<int> counted{toStorage(OrderHistoryAction::itemServed), toStorage(OrderHistoryAction::productionReady),
                             toStorage(OrderHistoryAction::deliveryDispatched), toStorage(OrderHistoryAction::outForDelivery)};
    // Names that still have an entry of some action in the period once memory's are out. They are
    // reported even when none of their entries is of a counted action, with entriesByAction left
    // empty.
    QSet<QString> present;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        int any = 0;
        for (auto e = it->cbegin(); e != it->cend(); ++e)
            any += e.value();
        // A name whose entries all came from memory's orders has been counted down to zero and
        // does not count as present.
        if (any <= 0)
            continue;
        present.insert(it.key());
        OperatorTotal& t = totalOf(it.key());
        for (auto e = it->cbegin(); e != it->cend(); ++e)
            if (e.value() > 0 && counted.contains(e.key()))
                t.entriesByAction.insert(e.key(), e.value());
    }
    std::vector<OperatorTotal> out;
    // Drops names left with nothing after the subtraction. QMap iterates by key, which gives the
    // order by name.
    for (auto it = byName.begin(); it != byName.end(); ++it)
        if (it->opened > 0 || it->closed > 0 || present.contains(it.key()))
            out.push_back(std::move(*it));
    return out;
}

// Turns a list into one JSON text that a query opens with json_each, so a list of any length takes
// a single placeholder and the SQL text stays the same. An empty list becomes [], with which IN
// matches no row and NOT IN matches every row.
QString boundJson(const QJsonArray& values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

QString boundJson(const QStringList& values) { return boundJson(QJsonArray::fromStringList(values)); }

// A QSet has no fixed order, so the text may differ between runs; the queries use it only for
// membership.
QString boundJson(const QSet<QString>& values)
{
    QJsonArray list;
    for (const QString& value : values)
        list.append(value);
    return boundJson(list);
}

// Reads seven consecutive columns, `column` being that of product_id. A query using it must select
// them in the table's order, from product_id to first_line.
StoredProductDetail StoredOrderDetails::productAt(const QSqlQuery& q, int column)
{
    StoredProductDetail p;
    p.productId = q.value(column).toString();
    p.weighed = q.value(column + 1).toLongLong() != 0;
    p.quantityMicros = q.value(column + 2).toLongLong();
    p.chargedMicros = q.value(column + 3).toLongLong();
    p.cents = q.value(column + 4).toLongLong();
    p.lines = q.value(column + 5).toInt();
    p.firstLine = q.value(column + 6).toInt();
    return p;
}

// Repeats the placeholder group of a one-row INSERT: a text ending in "VALUES (?, ?)" with count 3
// ends in "VALUES (?, ?), (?, ?), (?, ?)". The text must contain "VALUES " with nothing but the
// group after it, and count must be at least 1, or no group is written.
std::string repeatedRowValues(const char* single, int count)
{
    const std::string sql(single);
    // The 7 is the length of "VALUES " with its space, so the group starts at its opening bracket.
    const auto values = sql.find("VALUES ") + 7;
    const std::string group = sql.substr(values);
    std::string out = sql.substr(0, values);
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + group;
    return out;
}

} // namespace mesavo

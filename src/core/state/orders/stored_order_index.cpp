/*
 * Keeps one SQLite row per stored order, with its payments by method, product and history details,
 * rollups and customer sums, so that reports and lookups need not decode the stored texts.
 * StoredOrderRow::of derives a row from an order and its lines, the add methods append the writes
 * to a PreferenceBatch, and the reading methods select from the tables. Trust in the rows rests on
 * three state values: the version, 'stale' and 'touched', the last set by triggers on the order
 * lists. A batch begins with addOpen, which turns a leftover 'touched' into 'stale', and ends with
 * addClose, which clears the mark its own list writes left. A stale index becomes current again
 * through a rebuild, whole with addRebuilt or in pages between addRebuildBegun and
 * addRebuildEnded.
 */
#include "state/orders/stored_order_index.h"

#include "models/money.h"
#include "models/order_amounts.h"
#include "state/async_support.h"
#include "state/orders/stored_customer_sums.h"
#include "state/orders/stored_order_rollups.h"
#include "state/orders/stored_order_texts.h"
#include "state/state_trace.h"
#include "state/store/preference_keys.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <string>

namespace mesavo {

namespace {

// Raised whenever what a row holds or how it is derived changes: the index is then built again.
constexpr qint64 kIndexVersion = 3;

// Held by the store, so ensureSchema does its work again only while this is false. It is set after
// the script has run: a script that throws leaves it false and the next call tries again.
struct IndexSchemaReady {
    bool done = false;
};

// A null QString would bind as SQL NULL; the index keeps it as the empty text, as the store does.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value); }
// An absent value binds as a typed NULL while an empty one binds as text, so the two stay apart in
// the table and the partial index on source_reference leaves out only the absent ones.
QVariant text(const std::optional<QString>& value) { return value ? text(*value) : QVariant(QMetaType(QMetaType::QString)); }
QVariant integer(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}
// Widened to 64 bits, so that a present number and an absent one bind with the same type.
QVariant number(const std::optional<int>& value) { return value ? QVariant(qint64(*value)) : QVariant(QMetaType(QMetaType::LongLong)); }
QVariant real(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double)); }

// The way back from the binding helpers: NULL becomes nullopt, while an empty text stays a value
// that is present.
std::optional<QString> optionalText(const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); }
std::optional<qint64> optionalInteger(const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()); }

// There are 31 columns and 31 placeholders, matched to bindRow by position alone: a column added
// or moved here has to be added or moved at the same place there.
constexpr const char* kUpsertRow =
    "INSERT OR REPLACE INTO stored_order_index (seq, lines_seq, id, status, type, order_number, label, source_reference, "
    "created_at, closed_at, first_entry_ms, last_entry_ms, cash_session_id, customer_id, courier_id, courier_name, "
    "created_by, closed_by, commission_member_id, commission_percent, service_fee_percent, items_cents, "
    "service_fee_cents, discount_cents, delivery_fee_cents, total_cents, paid_cents, creator_name, closer_name, "
    "delivery_address, courier_cost_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kDeletePayments = "DELETE FROM stored_order_payments WHERE seq = ?";
constexpr const char* kInsertPayment =
    "INSERT OR REPLACE INTO stored_order_payments (seq, method, cents, payments, first_place) VALUES (?, ?, ?, ?, ?)";
constexpr const char* kDeleteRow = "DELETE FROM stored_order_index WHERE seq = ?";

// Appends the row's values in the order of kUpsertRow's columns.
void bindRow(const StoredOrderRow& r, QVariantList& out)
{
    // Appends to what `out` already holds, because a statement of many rows collects the values of
    // 32 rows one after another.
    out.append({r.seq, integer(r.linesSeq), text(r.id), text(r.status), text(r.type), number(r.orderNumber),
                text(r.label), text(r.sourceReference), r.createdAt, integer(r.closedAt), integer(r.firstEntryMs),
                integer(r.lastEntryMs), text(r.cashSessionId), text(r.customerId), text(r.courierId),
                text(r.courierName), text(r.createdBy), text(r.closedBy), text(r.commissionMemberId),
                real(r.commissionPercent), r.serviceFeePercent, r.itemsCents, r.serviceFeeCents, r.discountCents, r.deliveryFeeCents,
                r.totalCents, r.paidCents, text(r.creatorName), text(r.closerName), text(r.deliveryAddress),
                r.courierCostCents});
}

// 32 rows of 31 values bind 992 values. One more column would make it 32 × 32 = 1024, past that
// limit, so this count has to be checked together with kUpsertRow.
constexpr int kRowsAtOnce = 32;      // 31 values each, under SQLite's oldest limit of 999
constexpr int kPaymentsAtOnce = 100; // 5 each

const char* upsertRows()
{
    // Static, so that the text is built once and the pointer handed to a batch stays valid after
    // this returns.
    static const std::string sql = repeatedRowValues(kUpsertRow, kRowsAtOnce);
    return sql.c_str();
}
const char* insertPayments()
{
    static const std::string sql = repeatedRowValues(kInsertPayment, kPaymentsAtOnce);
    return sql.c_str();
}

// `total` rows through `single`, `perStatement` at a time through `many` while that many are left.
void addManyRows(PreferenceBatch& batch, const char* single, const char* many, int perStatement, size_t total,
                 const std::function<void(size_t, QVariantList&)>& bind)
{
    // Whole division rounds down to full statements: 70 rows at 32 a statement give full = 64, so
    // two statements of 32 rows go through `many` and the last 6 rows go one by one through
    // `single`.
    const size_t full = total / size_t(perStatement) * size_t(perStatement);
    if (full > 0)
        batch.executeRows(many, [bind, perStatement, full, k = size_t(0)](QVariantList& out) mutable {
            // The position lives in the lambda, so each call goes on where the last one stopped.
            // False says there are no more rows, and is returned before anything is appended.
            if (k >= full)
                return false;
            for (int i = 0; i < perStatement; ++i)
                bind(k++, out);
            return true;
        });
    // The remainder starts at `full`, the first row the large statements did not take. With fewer
    // rows than perStatement, full is 0 and all of them go this way.
    if (full < total)
        batch.executeRows(single, [bind, total, k = full](QVariantList& out) mutable {
            if (k >= total)
                return false;
            bind(k++, out);
            return true;
        });
}

// The rows written with their payments; a row written again first loses the payments it had.
void addRowStatements(PreferenceBatch& batch, std::shared_ptr<std::vector<StoredOrderRow>> rows, bool replacePayments)
{
    // Payments are keyed by (seq, method), so replacing alone would leave behind a method the
    // order no longer has: an order changed from cash to card would keep both rows. A rebuild has
    // emptied the table already and passes false.
    if (replacePayments)
        batch.executeRows(kDeletePayments, [rows, k = size_t(0)](QVariantList& out) mutable {
            if (k >= rows->size())
                return false;
            out = {(*rows)[k++].seq};
            return true;
        });
    // The lambdas share ownership of the rows, so the rows live as long as the batch holds the
    // lambdas, and copying a lambda does not copy them.
    addManyRows(batch, kUpsertRow, upsertRows(), kRowsAtOnce, rows->size(),
                [rows](size_t k, QVariantList& out) { bindRow((*rows)[k], out); });
    StoredOrderDetails::addWritten(batch, rows, replacePayments);
    // The payments of all rows are laid out flat, since addManyRows addresses its rows by one
    // running number and an order may have none or several.
    auto payments = std::make_shared<std::vector<std::pair<qint64, StoredMethodPaid>>>();
    for (const auto& row : *rows)
        for (const auto& paid : row.paidByMethod)
            payments->emplace_back(row.seq, paid);
    addManyRows(batch, kInsertPayment, insertPayments(), kPaymentsAtOnce, payments->size(),
                [payments](size_t k, QVariantList& out) {
                    const auto& [seq, paid] = (*payments)[k];
                    out.append({seq, text(paid.method), paid.cents, paid.payments, paid.firstPlace});
                });
}

// Used both when a row is derived and when it is read back, so the same order lists its methods in
// the same sequence either way. Where a method first stood in the order is kept apart, in
// firstPlace.
void byMethod(std::vector<StoredMethodPaid>& paid)
{
    std::sort(paid.begin(), paid.end(), [](const StoredMethodPaid& a, const StoredMethodPaid& b) { return a.method < b.method; });
}

} // namespace

// Microseconds on the local clock, not an instant. They may be compared with each other and cut
// into days, but not with the history entries' times, which are epoch milliseconds.
qint64 StoredOrderRow::wallClock(const LocalDateTime& time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.timePoint().time_since_epoch()).count();
}

// Works from its arguments alone, without reading the store. `seq` is the place of the order's
// text in its list and `linesSeq` that of its lines' text, nullopt when the order has none.
StoredOrderRow StoredOrderRow::of(qint64 seq, const GenericOrder& order, const QList<GenericOrderItem>& lines,
                                  std::optional<qint64> linesSeq)
{
    StoredOrderRow r;
    r.seq = seq;
    r.linesSeq = linesSeq;
    r.id = order.id;
    r.status = toStorage(order.status);
    r.type = toStorage(order.type);
    r.orderNumber = order.orderNumber;
    r.label = order.label;
    r.sourceReference = order.sourceReference;
    r.createdAt = wallClock(order.createdAt);
    // As a load reads it back (ensureClosedAt): a closed order without its time closed when created.
    if (order.closedAt)
        r.closedAt = wallClock(*order.closedAt);
    else if (order.status == GenericOrderStatus::closed)
        r.closedAt = r.createdAt;
    // First and last by place in the history, not by comparing times. With an empty history both
    // stay absent, and first() must not be called on an empty list.
    if (!order.history.isEmpty()) {
        r.firstEntryMs = order.history.first().timestamp.toEpochMilliseconds();
        r.lastEntryMs = order.history.last().timestamp.toEpochMilliseconds();
    }
    r.cashSessionId = order.cashSessionId;
    r.customerId = order.customerId;
    r.courierId = order.courierId;
    // A snapshot that is present wins even when its text is empty; the other name is taken only
    // when there is no snapshot at all.
    r.courierName = order.courierNameSnapshot ? order.courierNameSnapshot : order.courierName;
    r.deliveryAddress = order.deliveryAddress;
    r.createdBy = order.createdBy;
    // Walked from the newest entry back, so an order closed, reopened and closed again gets the
    // user of its last closing. The user is taken as written, even when blank, unlike closerName
    // below.
    for (auto it = order.history.crbegin(); it != order.history.crend(); ++it)
        if (it->action == OrderHistoryAction::closed) {
            r.closedBy = it->user;
            break;
        }
    // The newest entry of that action whose name is not blank after trimming. An actor name that
    // is present hides the user even when blank: an entry with actor " " and user "Ana" is passed
    // over and the search goes on to older ones.
    const auto newestName = [&](OrderHistoryAction action) -> std::optional<QString> {
        for (auto it = order.history.crbegin(); it != order.history.crend(); ++it) {
            if (it->action != action)
                continue;
            QString name = (it->actorName ? *it->actorName : it->user).trimmed();
            if (!name.isEmpty())
                return name;
        }
        return std::nullopt;
    };
    // Without a named "created" entry the creator is createdBy exactly as stored, untrimmed, so
    // the column is never NULL. The closer has no such fallback and stays absent.
    r.creatorName = newestName(OrderHistoryAction::created).value_or(order.createdBy);
    r.closerName = newestName(OrderHistoryAction::closed);
    r.commissionMemberId = order.waiterCommissionMemberId;
    r.commissionPercent = order.waiterCommissionPercent;
    r.serviceFeePercent = order.serviceFeePercent;
    // The parts are stored beside the total, not only the total, because addLinesChanged works out
    // a new total from the stored discount and delivery fee without decoding the order.
    const OrderAmounts amounts = OrderAmounts::of(order, lines);
    r.itemsCents = amounts.items.cents();
    r.serviceFeeCents = amounts.serviceFee.cents();
    r.discountCents = amounts.discount.cents();
    r.deliveryFeeCents = amounts.deliveryFee.cents();
    r.courierCostCents = Money::fromReal(order.courierCost).cents();
    r.totalCents = amounts.grand.cents();
    r.paidCents = paymentsAmount(order).cents();
    // Payments are gathered by method, each turned into cents before it is added. Cash 10.00, card
    // 5.00 and cash 2.50 become cash with 1250 cents, 2 payments and first place 0, and card with
    // 500 cents, 1 payment and first place 1.
    for (qsizetype k = 0; k < order.payments.size(); ++k) {
        const OrderPayment& payment = order.payments[k];
        const qint64 cents = Money::fromReal(payment.amount).cents();
        auto at = std::find_if(r.paidByMethod.begin(), r.paidByMethod.end(),
                               [&](const StoredMethodPaid& paid) { return paid.method == payment.method; });
        if (at == r.paidByMethod.end())
            r.paidByMethod.push_back({payment.method, cents, 1, int(k)});
        else {
            at->cents += cents;
            ++at->payments;
        }
    }
    byMethod(r.paidByMethod);
    r.details = StoredOrderDetails::of(order, lines);
    return r;
}

namespace {

// The index's own lookups and its derived rows': made after a rebuild's rows rather than kept up to date at
// each of its inserts (sorting once is a fraction of the cost).
const QStringList& secondaryIndexes()
{
    // Each statement says IF NOT EXISTS because the list is run both by ensureSchema, where the
    // indexes may already be there, and after a rebuild. The derived tables' indexes are part of
    // it, so a rebuild drops and makes those too.
    static const QStringList statements = QStringList()
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_id ON stored_order_index (id)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_created ON stored_order_index (created_at, order_number)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_closed ON stored_order_index (closed_at)")
        // A session's orders and their money, summed without reading a row.
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_session_money ON stored_order_index "
                          "(cash_session_id, status, closed_at, type, total_cents, paid_cents)")
        // The money of the closed orders of a period, summed without reading a row.
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_closed_money ON stored_order_index "
                          "(status, closed_at, type, total_cents, paid_cents)")
        // The delivery reports' columns of the closed orders of a kind, read from the index alone: a third of
        // the table's pages, and no lookup of every order closed in the range.
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_kind ON stored_order_index (type, status, closed_at, "
                          "id, label, courier_id, courier_name, total_cents, delivery_fee_cents, courier_cost_cents, "
                          "customer_id, paid_cents, delivery_address)")
        // An online order's duplicate check and the commission save's unrated orders, found without a walk.
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_source ON stored_order_index (source_reference) "
                          "WHERE source_reference IS NOT NULL")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_unrated_creator ON stored_order_index (created_by) "
                          "WHERE commission_percent IS NULL")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS stored_order_index_unrated_member ON stored_order_index "
                          "(commission_member_id) WHERE commission_percent IS NULL") << StoredOrderDetails::indexes()
        << StoredCustomerSums::indexes();
    return statements;
}

// DROP and CREATE statements of those, kept for the batches' literal pointers.
const std::vector<std::string>& secondaryIndexStatements(bool create)
{
    // Built once and never changed afterwards, so the c_str() pointers given to batches stay valid
    // for the life of the program.
    static const auto both = [] {
        std::pair<std::vector<std::string>, std::vector<std::string>> out;
        for (const QString& statement : secondaryIndexes()) {
            // The name is taken as the sixth word: in "CREATE INDEX IF NOT EXISTS
            // stored_order_index_id ON ..." the words 0 to 4 come before it. A statement of
            // another shape, such as CREATE UNIQUE INDEX, would yield the wrong word and drop
            // nothing.
            const QString name = statement.section(QLatin1Char(' '), 5, 5);
            out.first.push_back(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name).toStdString());
            out.second.push_back(statement.toStdString());
        }
        return out;
    }();
    return create ? both.second : both.first;
}

// The watch on the two order lists: any write of either marks the index "touched" (see isCurrent), whoever
// writes it, an older version of the program included. Dropped statements first, then the triggers.
const std::vector<std::string>& listWatchStatements(bool create)
{
    static const auto both = [] {
        // The keys are written into the trigger's text because SQLite accepts no bound parameters
        // inside a trigger.
        const QString lists = QStringLiteral("('%1', '%2')").arg(prefkeys::genericOrders, prefkeys::genericOrderItems);
        // The test for a value other than 1 makes repeated firings cheap: a save that writes 500
        // elements changes the state row once, and the other 499 firings find nothing to update.
        const QString touch = QStringLiteral(
            " BEGIN UPDATE stored_order_index_state SET value = 1 WHERE name = 'touched' AND value <> 1; END");
        // An insert has only NEW and a delete only OLD. An update looks at both keys, so an
        // element moved out of one of the lists marks the index just as one moved into it does.
        const std::vector<std::pair<QString, QString>> triggers{
            {QStringLiteral("stored_order_lists_inserted"), QStringLiteral("AFTER INSERT ON pref_list WHEN NEW.key IN %1").arg(lists)},
            {QStringLiteral("stored_order_lists_updated"),
             QStringLiteral("AFTER UPDATE ON pref_list WHEN NEW.key IN %1 OR OLD.key IN %1").arg(lists)},
            {QStringLiteral("stored_order_lists_deleted"), QStringLiteral("AFTER DELETE ON pref_list WHEN OLD.key IN %1").arg(lists)}};
        std::pair<std::vector<std::string>, std::vector<std::string>> out;
        for (const auto& [name, when] : triggers) {
            out.first.push_back(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name).toStdString());
            out.second.push_back(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2").arg(name, when).append(touch).toStdString());
        }
        return out;
    }();
    return create ? both.second : both.first;
}

} // namespace

// Brings the tables from whatever state they are in to this version with one script: drops what is
// out of date, creates what is missing, then records the versions. The index, the rollups and the
// customer sums have versions of their own, so a change in how one of the sums is made does not
// cost a rebuild from the texts.
void StoredOrderIndex::ensureSchema()
{
    auto ready = m_store.sharedState<IndexSchemaReady>();
    if (ready->done)
        return;
    std::optional<qint64> version;
    std::optional<qint64> rollups;
    std::optional<qint64> customers;
    bool present = false;
    // Asked of sqlite_master first, because selecting from the state table would fail in a store
    // where it was never created.
    m_store.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'stored_order_index_state'", {},
                   [&](const QSqlQuery&) { present = true; });
    if (present)
        m_store.select("SELECT name, value FROM stored_order_index_state WHERE name IN ('version', 'rollups', 'customers')", {},
                       [&](const QSqlQuery& q) {
                           // The WHERE admits three names only, so the last branch is 'customers'.
                           // A name without a row leaves its optional empty, which counts as out
                           // of date below.
                           const QString name = q.value(0).toString();
                           (name == QLatin1String("version") ? version : name == QLatin1String("rollups") ? rollups : customers) =
                               q.value(1).toLongLong();
                       });
    QStringList script;
    // The drops come before the creates, since CREATE TABLE IF NOT EXISTS would keep a table of
    // the old shape. The state table goes as well: its old version row would otherwise survive the
    // INSERT OR IGNORE below, and the new, empty index would not start stale.
    if (present && version != kIndexVersion)
        script << QStringLiteral("DROP TABLE IF EXISTS stored_order_index")
               << QStringLiteral("DROP TABLE IF EXISTS stored_order_payments")
               << QStringLiteral("DROP TABLE IF EXISTS stored_order_index_state") << StoredOrderDetails::dropped();
    // Rollups of another version are summed again from the index (a stale index sums them again anyway).
    const bool rollupsCurrent = present && version == kIndexVersion && rollups && StoredOrderRollups::isCurrentVersion(*rollups);
    if (!rollupsCurrent)
        script << StoredOrderRollups::dropped();
    const bool customersCurrent =
        present && version == kIndexVersion && customers && StoredCustomerSums::isCurrentVersion(*customers);
    if (!customersCurrent)
        script << StoredCustomerSums::dropped();
    // Replaced by the covering one.
    script << QStringLiteral("DROP INDEX IF EXISTS stored_order_index_session");
    // The text columns marked NOT NULL rely on text() turning a null QString into an empty one. As
    // an INTEGER PRIMARY KEY, seq is the table's rowid, and INSERT OR REPLACE replaces a row by
    // it.
    script << QStringLiteral(
        "CREATE TABLE IF NOT EXISTS stored_order_index (seq INTEGER PRIMARY KEY, lines_seq INTEGER, id TEXT NOT NULL, status TEXT NOT NULL, "
        "type TEXT NOT NULL, order_number INTEGER, label TEXT NOT NULL, source_reference TEXT, created_at INTEGER NOT NULL, "
        "closed_at INTEGER, first_entry_ms INTEGER, last_entry_ms INTEGER, cash_session_id TEXT, customer_id TEXT, "
        "courier_id TEXT, courier_name TEXT, created_by TEXT NOT NULL, closed_by TEXT, commission_member_id TEXT, "
        "commission_percent REAL, service_fee_percent REAL NOT NULL, items_cents INTEGER NOT NULL, service_fee_cents INTEGER NOT NULL, "
        "discount_cents INTEGER NOT NULL, delivery_fee_cents INTEGER NOT NULL, total_cents INTEGER NOT NULL, "
        "paid_cents INTEGER NOT NULL, creator_name TEXT NOT NULL, closer_name TEXT, delivery_address TEXT, courier_cost_cents INTEGER NOT NULL)")
           << QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_payments (seq INTEGER NOT NULL, method TEXT NOT NULL, "
                             "cents INTEGER NOT NULL, payments INTEGER NOT NULL, first_place INTEGER NOT NULL, "
                             "PRIMARY KEY (seq, method)) WITHOUT ROWID")
           << StoredOrderDetails::schema() << StoredOrderRollups::schema() << StoredCustomerSums::schema() << secondaryIndexes()
           << QStringLiteral("CREATE TABLE IF NOT EXISTS stored_order_index_state (name TEXT PRIMARY KEY NOT NULL, "
                             "value INTEGER NOT NULL) WITHOUT ROWID")
           // A new index starts stale: it is built from the texts at the next load.
           << QStringLiteral("INSERT OR IGNORE INTO stored_order_index_state (name, value) VALUES ('version', %1), "
                             "('stale', 1), ('touched', 1)").arg(kIndexVersion);
    // Comes after the tables it reads and fills. OR REPLACE is needed here, as the state table may
    // still hold the older number.
    if (!rollupsCurrent)
        script << StoredOrderRollups::summedAgain()
               << QStringLiteral("INSERT OR REPLACE INTO stored_order_index_state (name, value) VALUES ('rollups', %1)")
                      .arg(StoredOrderRollups::version());
    if (!customersCurrent)
        script << StoredCustomerSums::everyCustomerDirty()
               << QStringLiteral("INSERT OR REPLACE INTO stored_order_index_state (name, value) VALUES ('customers', %1)")
                      .arg(StoredCustomerSums::version());
    // Triggers that exist are left as they are; those taken off by addListsUnwatched and not put
    // back since are made again here.
    for (const std::string& create : listWatchStatements(true))
        script << QString::fromStdString(create);
    m_store.executeScript(script);
    ready->done = true;
    // Summed now, where the store is opened, rather than by the first save (a stale index is rebuilt, which
    // sums every customer again anyway). A failure leaves them named, summed by the next batch.
    if (!customersCurrent && present && version == kIndexVersion) {
        try {
            StoredCustomerSums::sumDirty(m_store);
        } catch (const std::exception& e) {
            appTrace(QStringLiteral("[StoredOrderIndex] Erro ao somar os clientes: ") + QString::fromUtf8(e.what()));
        }
    }
}

bool StoredOrderIndex::isCurrent()
{
    ensureSchema();
    // The starting values are the ones that refuse: a state row that is missing reads as not
    // current.
    qint64 version = -1;
    qint64 stale = 1;
    qint64 touched = 1;
    m_store.select("SELECT name, value FROM stored_order_index_state", {}, [&](const QSqlQuery& q) {
        const QString name = q.value(0).toString();
        if (name == QLatin1String("version"))
            version = q.value(1).toLongLong();
        else if (name == QLatin1String("stale"))
            stale = q.value(1).toLongLong();
        else if (name == QLatin1String("touched"))
            touched = q.value(1).toLongLong();
    });
    // 'touched' with 'stale' still 0 means that a list was written and no addClose followed, so
    // the rows may no longer match the texts even though no batch has marked them yet.
    return version == kIndexVersion && stale == 0 && touched == 0;
}

// Belongs before the batch's own list writes, which fire the triggers and would look like someone
// else's. If another writer set 'touched' to 1, this sets 'stale' to 1; addClose later clears
// 'touched' but not 'stale', so the index stays refused until a rebuild.
void StoredOrderIndex::addOpen(PreferenceBatch& batch)
{
    // Lists written since this program's last transaction: what the rows say can no longer be trusted.
    batch.execute("UPDATE stored_order_index_state SET value = 1 WHERE name = 'stale' AND "
                  "(SELECT value FROM stored_order_index_state WHERE name = 'touched') <> 0");
}

void StoredOrderIndex::addRows(PreferenceBatch& batch, std::vector<StoredOrderRow> rows)
{
    if (rows.empty())
        return;
    std::vector<qint64> seqs;
    QStringList customers;
    // The seqs lead to what the table holds of these orders now. The customers are those of the
    // new rows, which it does not hold yet: an order moved from one customer to another concerns
    // the sums of both. Only closed delivery orders with a customer are named.
    for (const auto& row : rows) {
        seqs.push_back(row.seq);
        if (row.customerId && !row.customerId->isEmpty() && row.type == toStorage(GenericOrderType::delivery) && row.status == toStorage(GenericOrderStatus::closed))
            customers << *row.customerId;
    }
    // Both calls come before the rows are written, while the seqs still stand for the orders as
    // they were.
    StoredOrderRollups::addChanging(batch, seqs);
    StoredCustomerSums::addChanging(batch, seqs, customers);
    // The rows are moved away here, so what is needed of them has been copied out above.
    addRowStatements(batch, std::make_shared<std::vector<StoredOrderRow>>(std::move(rows)), true);
}

// The rollups and customer sums are told first, since after the deletes nothing in the tables says
// which days and customers the orders counted for. A seq without a row is deleted without effect.
void StoredOrderIndex::addRemoved(PreferenceBatch& batch, const std::vector<qint64>& seqs)
{
    StoredOrderRollups::addChanging(batch, seqs);
    StoredCustomerSums::addChanging(batch, seqs);
    for (qint64 seq : seqs) {
        batch.execute(kDeleteRow, {seq});
        batch.execute(kDeletePayments, {seq});
    }
    StoredOrderDetails::addRemoved(batch, seqs);
}

// Updates an order's row from its new lines and the stored `place`, without the order's own text.
// The place must be as the index holds it now, because its fee percentage, discount and delivery
// fee go into the new total. What was paid does not depend on the lines and is left as it is.
void StoredOrderIndex::addLinesChanged(PreferenceBatch& batch, const Place& place, const QList<GenericOrderItem>& lines,
                                       std::optional<qint64> linesSeq)
{
    // As OrderAmounts::of: the fee rounded once on the items.
    const Money items = OrderAmounts::itemsOf(lines);
    const Money fee = items.percent(place.serviceFeePercent);
    // With items of 100.00, a fee of 10 percent, a delivery fee of 5.00 and a discount of 3.00,
    // this is 10000 + 1000 + 500 - 300 = 11200 cents.
    const qint64 total = (items + fee).cents() + place.deliveryFeeCents - place.discountCents;
    StoredOrderRollups::addChanging(batch, {place.seq});
    StoredCustomerSums::addChanging(batch, {place.seq});
    batch.execute("UPDATE stored_order_index SET lines_seq = ?, items_cents = ?, service_fee_cents = ?, total_cents = ? "
                  "WHERE seq = ?",
                  {integer(linesSeq), items.cents(), fee.cents(), total, place.seq});
    StoredOrderDetails::addLinesChanged(batch, place.seq, lines);
}

// A commission changes no amount, payment or customer, so two columns are updated in place and
// only the rollups of the closing days are marked; the customer sums are not involved.
void StoredOrderIndex::addCommissionChanged(PreferenceBatch& batch, const std::vector<StoredOrderRecord>& records)
{
    if (records.empty())
        return;
    std::vector<qint64> seqs;
    seqs.reserve(records.size());
    for (const auto& record : records)
        seqs.push_back(record.seq);
    StoredOrderRollups::addClosingDaysChanging(batch, seqs);
    // The lambda holds its own copy of the records, so it does not depend on the caller's vector.
    batch.executeRows("UPDATE stored_order_index SET commission_member_id = ?, commission_percent = ? WHERE seq = ?",
                      [records, k = size_t(0)](QVariantList& out) mutable {
                          if (k >= records.size())
                              return false;
                          const auto& [seq, order] = records[k++];
                          out = {text(order->waiterCommissionMemberId), real(order->waiterCommissionPercent), seq};
                          return true;
                      });
}

namespace {

// Every row and derived row gone, the lookups dropped while the rows go in (made again by `addRowsFinished`).
void addRowsCleared(PreferenceBatch& batch)
{
    // The rollups and customer sums are not emptied here; addRowsFinished makes them anew from the
    // finished rows.
    batch.execute("DELETE FROM stored_order_payments");
    batch.execute("DELETE FROM stored_order_index");
    StoredOrderDetails::addAllRemoved(batch);
    for (const std::string& drop : secondaryIndexStatements(false))
        batch.execute(drop.c_str());
}

// The lookups made again and every rollup and customer's sums summed from the rows.
void addRowsFinished(PreferenceBatch& batch)
{
    // The indexes come first, so that the sums that follow can read along them.
    for (const std::string& create : secondaryIndexStatements(true))
        batch.execute(create.c_str());
    StoredOrderRollups::addRebuilt(batch);
    StoredCustomerSums::addRebuilt(batch);
}

} // namespace

// A whole rebuild in one batch, valid also for no rows, since empty lists have an empty index. It
// clears 'stale' without a condition, so the rows must come from the texts as this batch finds or
// leaves them. 'touched' is not cleared here: isCurrent also needs the batch's addClose.
void StoredOrderIndex::addRebuilt(PreferenceBatch& batch, std::vector<StoredOrderRow> rows)
{
    addRowsCleared(batch);
    if (!rows.empty())
        addRowStatements(batch, std::make_shared<std::vector<StoredOrderRow>>(std::move(rows)), false);
    addRowsFinished(batch);
    batch.execute("UPDATE stored_order_index_state SET value = 0 WHERE name = 'stale'");
}

// Until addListsWatched puts the triggers back, writes of the lists leave 'touched' as it was and
// isCurrent cannot notice them, so the two belong in the same batch.
void StoredOrderIndex::addListsUnwatched(PreferenceBatch& batch)
{
    for (const std::string& drop : listWatchStatements(false))
        batch.execute(drop.c_str());
}

void StoredOrderIndex::addListsWatched(PreferenceBatch& batch)
{
    for (const std::string& create : listWatchStatements(true))
        batch.execute(create.c_str());
}

// First step of a rebuild spread over several batches. 'stale' is set before the rows go, so that
// a reader coming between two pages finds the index refused rather than half filled.
void StoredOrderIndex::addRebuildBegun(PreferenceBatch& batch)
{
    batch.execute("UPDATE stored_order_index_state SET value = 1 WHERE name = 'stale'");
    addRowsCleared(batch);
    // From here on a write of either list (by anyone) marks it again, and the last batch then leaves it stale.
    batch.executeLast("UPDATE stored_order_index_state SET value = 0 WHERE name = 'touched'");
}

// Adds a page to the emptied tables. Nothing drops the payments an earlier page wrote for the same
// seq, so each order belongs in one page only.
void StoredOrderIndex::addRebuiltPage(PreferenceBatch& batch, std::vector<StoredOrderRow> rows)
{
    if (!rows.empty())
        addRowStatements(batch, std::make_shared<std::vector<StoredOrderRow>>(std::move(rows)), false);
}

void StoredOrderIndex::addRebuildEnded(PreferenceBatch& batch, const PreferenceStore& store)
{
    addRowsFinished(batch);
    // If a list was written between two pages, 'touched' is 1, this matches no row and the index
    // stays stale for another rebuild. The addClose that follows clears 'touched', so the test has
    // to stand before it.
    batch.execute("UPDATE stored_order_index_state SET value = 0 WHERE name = 'stale' AND "
                  "(SELECT value FROM stored_order_index_state WHERE name = 'touched') = 0");
    addClose(batch, store);
}

// With sumDays the rollups are refreshed in this batch; without it they are only marked, and
// addDaysSummed is the step that sums them later. The customer sums are refreshed either way.
void StoredOrderIndex::addClose(PreferenceBatch& batch, const PreferenceStore& store, bool sumDays)
{
    if (sumDays)
        StoredOrderRollups::addRefreshed(batch);
    else
        StoredOrderRollups::addMarked(batch);
    StoredCustomerSums::addRefreshed(batch, store);
    // Put last because the batch's own list writes set the mark through the triggers. Were it left
    // at 1, the next addOpen would take those writes for someone else's and make the index stale.
    batch.executeLast("UPDATE stored_order_index_state SET value = 0 WHERE name = 'touched'");
}

void StoredOrderIndex::addDaysSummed(PreferenceBatch& batch) { StoredOrderRollups::addSummed(batch); }

// The condition "1" holds for every row. Details are filled in here alone; rows from rowsWhere
// come with theirs empty.
std::vector<StoredOrderRow> StoredOrderIndex::rows() const
{
    auto out = rowsWhere(QStringLiteral("1"), {});
    StoredOrderDetails::readInto(m_store, out);
    return out;
}

// Derives the rows from the stored texts without touching the index tables, which is what a
// rebuild writes. Decoding is spread over threads; the matching of lines to orders is prepared in
// between, on one thread.
std::vector<StoredOrderRow> StoredOrderIndex::fromTexts(const PreferenceStore& store)
{
    const auto orders = store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{});
    const auto lists = store.getListElements(prefkeys::genericOrderItems).value_or(std::vector<PreferenceListElement>{});
    const auto decodedLists = mapIndexesInParallel(lists.size(), [&lists](size_t k) { return decodeStoredLines(lists[k].value); });
    QHash<QString, size_t> linesOf; // an id's last entry counts, as in a load
    // Done in list order on one thread, since insert overwrites: with lists for the same id at
    // places 2 and 7, place 7 is the one kept. Lists whose order id could not be read are passed
    // over.
    for (size_t k = 0; k < decodedLists.size(); ++k)
        if (decodedLists[k].orderId)
            linesOf.insert(*decodedLists[k].orderId, k);
    static const QList<GenericOrderItem> kNone;
    // The threads only read the shared containers, and constFind does not detach the hash. An
    // order that cannot be decoded yields nothing; one without lines still gets a row, with no
    // items and no lines seq.
    auto rows = mapIndexesInParallel(orders.size(), [&](size_t k) -> std::optional<StoredOrderRow> {
        const auto decoded = decodeStoredOrder(orders[k].value);
        if (!decoded.order)
            return std::nullopt;
        const auto found = linesOf.constFind(decoded.order->id);
        if (found == linesOf.cend())
            return StoredOrderRow::of(orders[k].seq, *decoded.order, kNone, std::nullopt);
        return StoredOrderRow::of(orders[k].seq, *decoded.order, decodedLists[*found].items, lists[*found].seq);
    });
    // The results stand in the order of the stored list; those that were not decoded are dropped
    // without disturbing it.
    std::vector<StoredOrderRow> out;
    out.reserve(rows.size());
    for (auto& row : rows)
        if (row)
            out.push_back(std::move(*row));
    return out;
}

// A list rather than one place, because the index on id is not unique and an id may stand in
// several rows. Each place carries what addLinesChanged needs to work out a total.
std::vector<StoredOrderIndex::Place> StoredOrderIndex::placesOf(const QString& id) const
{
    std::vector<Place> out;
    m_store.select("SELECT seq, lines_seq, service_fee_percent, discount_cents, delivery_fee_cents FROM "
                   "stored_order_index WHERE id = ? ORDER BY seq",
                   {text(id)}, [&](const QSqlQuery& q) {
                       out.push_back({q.value(0).toLongLong(), optionalInteger(q.value(1)), q.value(2).toDouble(),
                                      q.value(3).toLongLong(), q.value(4).toLongLong()});
                   });
    return out;
}

// The range includes `from` and excludes `to`, so neighbouring periods share no order. MAX over no
// rows, or over rows without a number, still returns one row holding NULL, which leaves the result
// absent instead of 0.
std::optional<int> StoredOrderIndex::highestNumberBetween(const LocalDateTime& from, const LocalDateTime& to) const
{
    std::optional<int> out;
    m_store.select("SELECT MAX(order_number) FROM stored_order_index WHERE created_at >= ? AND created_at < ?",
                   {StoredOrderRow::wallClock(from), StoredOrderRow::wallClock(to)}, [&](const QSqlQuery& q) {
                       if (!q.value(0).isNull())
                           out = q.value(0).toInt();
                   });
    return out;
}

QStringList StoredOrderIndex::unratedCreators() const
{
    // One seek per name through the unrated orders' creator index, however many orders each name has.
    QStringList out;
    // Each step asks for the smallest name above the last one. With 300 orders of Ana and 2 of Bia
    // it makes three seeks: Ana, Bia, then NULL, which ends the recursion and is filtered out.
    // Without unrated orders the first seek is already NULL. An empty name is listed like the
    // others.
    m_store.select("WITH RECURSIVE names(name) AS ("
                   "SELECT MIN(created_by) FROM stored_order_index WHERE commission_percent IS NULL "
                   "UNION ALL SELECT (SELECT MIN(created_by) FROM stored_order_index WHERE commission_percent IS NULL "
                   "AND created_by > name) FROM names WHERE name IS NOT NULL) "
                   "SELECT name FROM names WHERE name IS NOT NULL",
                   {}, [&](const QSqlQuery& q) { out << q.value(0).toString(); });
    return out;
}

namespace {
// A wall-clock time's day since the epoch, rounded down also before 1970.
constexpr const char* kCreatedDay = "((created_at - ((created_at % 86400000000) + 86400000000) % 86400000000) / 86400000000)";
} // namespace

std::vector<StoredOrderIndex::NumberedDay> StoredOrderIndex::numberedDays() const
{
    // Along the (created_at, order_number) index in its order, so no row is sorted: a day's rows come
    // together, and its numbers are told apart here.
    constexpr qint64 kDay = 86400000000;
    std::vector<NumberedDay> out;
    std::vector<int> numbers;
    // Finishes the day at the end of `out`. Equal numbers are neighbours only after sorting, as
    // the rows came by time: 5, 3, 5 becomes 3, 5, 5, which marks the day for repair with 5 as its
    // highest. A day without a usable number keeps no highest.
    const auto close = [&] {
        std::sort(numbers.begin(), numbers.end());
        if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
            out.back().needsRepair = true;
        if (!numbers.empty())
            out.back().highest = numbers.back();
        numbers.clear();
    };
    m_store.select("SELECT created_at, order_number FROM stored_order_index ORDER BY created_at, order_number", {},
                   [&](const QSqlQuery& q) {
                       const qint64 created = q.value(0).toLongLong();
                       // Plain division rounds toward zero and would put the microsecond before
                       // 1970 into day 0. Here -1 gives -((1 + 86399999999) / 86400000000) = -1.
                       // It has to agree with kCreatedDay, by which numberedOrdersOn finds the
                       // days returned here.
                       const qint64 day = created >= 0 ? created / kDay : -((-created + kDay - 1) / kDay);
                       if (out.empty() || out.back().day != day) {
                           if (!out.empty())
                               close();
                           out.push_back({day, std::nullopt, false});
                       }
                       // A missing, zero or negative number marks the day for repair and stays out
                       // of `numbers`, so it counts neither as the highest nor as a duplicate.
                       const QVariant number = q.value(1);
                       if (number.isNull() || number.toInt() <= 0)
                           out.back().needsRepair = true;
                       else
                           numbers.push_back(number.toInt());
                   });
    // A day is closed when the next one begins, so the last one has to be closed here.
    if (!out.empty())
        close();
    return out;
}

std::vector<StoredOrderIndex::NumberedOrder> StoredOrderIndex::numberedOrdersOn(const std::vector<qint64>& days) const
{
    std::vector<NumberedOrder> out;
    if (days.empty())
        return out;
    QJsonArray bound;
    for (qint64 day : days)
        bound.append(day);
    // The day is computed from each row, so no index on created_at narrows this and the whole
    // table is walked once, however many days are asked for. The orders come back in their stored
    // sequence.
    const std::string sql = std::string("SELECT id, created_at, order_number FROM stored_order_index WHERE ") + kCreatedDay
                            + " IN (SELECT value FROM json_each(?)) ORDER BY seq";
    m_store.select(sql.c_str(), {QString::fromUtf8(QJsonDocument(bound).toJson(QJsonDocument::Compact))}, [&](const QSqlQuery& q) {
        NumberedOrder n;
        n.id = q.value(0).toString();
        n.createdAt = q.value(1).toLongLong();
        // Absent stays apart from a stored 0, which toInt() on NULL would also give.
        if (!q.value(2).isNull())
            n.orderNumber = q.value(2).toInt();
        out.push_back(std::move(n));
    });
    return out;
}

// The condition is pasted into two statements, both run with the same binds, so it must be SQL
// text of the program's own with a placeholder for each value. The rows come in stored order with
// their payments, but without details.
std::vector<StoredOrderRow> StoredOrderIndex::rowsWhere(const QString& where, const QVariantList& binds) const
{
    std::vector<StoredOrderRow> out;
    QHash<qint64, size_t> at;
    const QByteArray query =
        QStringLiteral("SELECT seq, id, status, type, order_number, label, source_reference, created_at, closed_at, "
                       "first_entry_ms, last_entry_ms, cash_session_id, customer_id, courier_id, courier_name, created_by, "
                       "closed_by, commission_member_id, commission_percent, items_cents, service_fee_cents, "
                       "discount_cents, delivery_fee_cents, total_cents, paid_cents, lines_seq, service_fee_percent, "
                       "creator_name, closer_name, delivery_address, courier_cost_cents FROM stored_order_index WHERE (%1) ORDER BY seq")
            .arg(where)
            .toUtf8();
    // Values are read by their place in the SELECT, which is not that of kUpsertRow: lines_seq is
    // at 25 and service_fee_percent at 26 here, while they are the second and the twenty-first
    // column there.
    m_store.select(query.constData(), binds, [&](const QSqlQuery& q) {
        StoredOrderRow r;
        r.seq = q.value(0).toLongLong();
        r.id = q.value(1).toString();
        r.status = q.value(2).toString();
        r.type = q.value(3).toString();
        if (!q.value(4).isNull())
            r.orderNumber = q.value(4).toInt();
        r.label = q.value(5).toString();
        r.sourceReference = optionalText(q.value(6));
        r.createdAt = q.value(7).toLongLong();
        r.closedAt = optionalInteger(q.value(8));
        r.firstEntryMs = optionalInteger(q.value(9));
        r.lastEntryMs = optionalInteger(q.value(10));
        r.cashSessionId = optionalText(q.value(11));
        r.customerId = optionalText(q.value(12));
        r.courierId = optionalText(q.value(13));
        r.courierName = optionalText(q.value(14));
        r.createdBy = q.value(15).toString();
        r.closedBy = optionalText(q.value(16));
        r.commissionMemberId = optionalText(q.value(17));
        if (!q.value(18).isNull())
            r.commissionPercent = q.value(18).toDouble();
        r.itemsCents = q.value(19).toLongLong();
        r.serviceFeeCents = q.value(20).toLongLong();
        r.discountCents = q.value(21).toLongLong();
        r.deliveryFeeCents = q.value(22).toLongLong();
        r.totalCents = q.value(23).toLongLong();
        r.paidCents = q.value(24).toLongLong();
        r.linesSeq = optionalInteger(q.value(25));
        r.serviceFeePercent = q.value(26).toDouble();
        r.creatorName = q.value(27).toString();
        r.closerName = optionalText(q.value(28));
        r.deliveryAddress = optionalText(q.value(29));
        r.courierCostCents = q.value(30).toLongLong();
        // Noted before the row is added, when the size is still the place it will take, and before
        // the move, while r can still be read.
        at.insert(r.seq, out.size());
        out.push_back(std::move(r));
    });
    if (out.empty())
        return out;
    const QByteArray payments =
        QStringLiteral("SELECT seq, method, cents, payments, first_place FROM stored_order_payments WHERE seq IN (SELECT seq FROM "
                       "stored_order_index WHERE (%1))")
            .arg(where)
            .toUtf8();
    m_store.select(payments.constData(), binds, [&](const QSqlQuery& q) {
        // Payments arrive in no set order, so each finds its row through the map; one whose seq
        // was not among the rows read is passed over.
        const auto found = at.constFind(q.value(0).toLongLong());
        if (found != at.cend())
            out[*found].paidByMethod.push_back(
                {q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toInt(), q.value(4).toInt()});
    });
    // The payments query has no ORDER BY; sorting here gives each row the same sequence
    // StoredOrderRow::of gives it.
    for (auto& row : out)
        byMethod(row.paidByMethod);
    return out;
}

} // namespace mesavo

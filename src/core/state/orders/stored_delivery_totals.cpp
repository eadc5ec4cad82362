#include "state/orders/stored_delivery_totals.h"
#include "state/orders/stored_order_details.h"
#include "state/state_trace.h"

#include <QSqlQuery>
#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>

namespace mesavo::StoredDeliveryTotals {

namespace {

std::optional<QString> optionalText(const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); }

// The selected stored orders memory does not hold, with their amounts as the financial check gives them.
QString selected(const QString& where, const QString& columns, const QString& table)
{
    return QStringLiteral("SELECT %1 FROM (SELECT *, MAX(total_cents, 0) AS gross, "
                          "CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN MAX(total_cents, 0) - paid_cents ELSE 0 END "
                          "AS pending FROM %3 WHERE (%2) AND id NOT IN (SELECT value FROM json_each(?)))")
        .arg(columns, where, table);
}

// One packed text split by `separator`, into storage kept on the stack (3,000 customers are unpacked at
// every report).
using Fields = QVarLengthArray<QStringView, 16>;
const Fields& fields(QStringView text, char16_t separator, Fields& out)
{
    out.clear();
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(QChar(separator), from);
        if (at < 0) {
            out.append(text.sliced(from));
            return out;
        }
        out.append(text.sliced(from, at - from));
        from = at + 1;
    }
}

// A packed decimal (SQLite's or QString::number's, so plain digits and a minus): QStringView's own parse
// goes through the locale machinery, most of the unpacking's cost over 40 numbers a customer.
qint64 number(QStringView field)
{
    qsizetype k = 0;
    const bool negative = !field.isEmpty() && field[0] == u'-';
    if (negative)
        ++k;
    qint64 out = 0;
    for (; k < field.size(); ++k) {
        const char16_t c = field[k].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        out = out * 10 + (c - u'0');
    }
    return negative ? -out : out;
}

// A packed text field as it was before its escapes.
QString unescaped(QStringView field)
{
    if (!field.contains(u'\\'))
        return field.toString();
    QString out;
    out.reserve(field.size());
    for (qsizetype k = 0; k < field.size(); ++k) {
        if (field[k] != u'\\' || k + 1 == field.size()) {
            out.append(field[k]);
            continue;
        }
        const QChar next = field[++k];
        out.append(next == u'x' ? QChar(30) : next == u'y' ? QChar(31) : next);
    }
    return out;
}
// Where an optional text field (empty when none, else "=" and the text) stands in the packed text.
PackedText packedText(QStringView packed, QStringView field)
{
    if (field.isEmpty())
        return {};
    const QStringView text = field.sliced(1);
    return {qint32(text.data() - packed.data()), qint32(text.size()), text.contains(u'\\')};
}

// A customer's kept sums as StoredCustomerSums packs them; `c.packed` holds them. Its texts are left in
// place (PackedText): only the numbers are read.
bool unpack(KeptCustomer& c)
{
    const QStringView text(c.packed);
    Fields recordsOf, sumsOf, orderOf;
    const Fields& records = fields(text, 30, recordsOf);
    const Fields& sums = fields(records.front(), 31, sumsOf);
    if (sums.size() != 12)
        return false;
    c.firstSeq = number(sums[0]);
    c.firstAt = number(sums[1]);
    c.lastAt = number(sums[2]);
    c.orders = int(number(sums[3]));
    c.grossCents = number(sums[4]);
    c.receivedCents = number(sums[5]);
    c.pendingCents = number(sums[6]);
    c.weekday = int(number(sums[7]));
    c.slot = int(number(sums[8]));
    c.favouriteProductText = packedText(text, sums[9]);
    c.favouriteCategoryText = packedText(text, sums[10]);
    c.addressText = packedText(text, sums[11]);
    // Packed newest first with their ranks; taken by rank should they come otherwise.
    QVarLengthArray<std::pair<qint64, KeptCustomer::Recent>, 8> recent;
    bool inRank = true;
    for (qsizetype k = 1; k < records.size(); ++k) {
        const Fields& o = fields(records[k], 31, orderOf);
        if (o.size() != 7)
            return false;
        KeptCustomer::Recent order;
        order.seq = number(o[1]);
        order.closedAt = number(o[2]);
        order.grossCents = number(o[3]);
        order.receivedCents = number(o[4]);
        order.pendingCents = number(o[5]);
        order.label = {qint32(o[6].data() - text.data()), qint32(o[6].size()), o[6].contains(u'\\')};
        const qint64 rank = number(o[0]);
        inRank = inRank && (recent.isEmpty() || recent.back().first < rank);
        recent.append({rank, order});
    }
    if (!inRank)
        std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    c.recentCount = int(std::min<qsizetype>(recent.size(), qsizetype(c.recent.size())));
    for (int k = 0; k < c.recentCount; ++k)
        c.recent[size_t(k)] = recent[k].second;
    return true;
}

QVariantList withHeld(QVariantList binds, const QSet<QString>& heldIds)
{
    binds << boundJson(heldIds);
    return binds;
}

} // namespace

std::optional<QString> KeptCustomer::text(const PackedText& t) const
{
    if (t.from < 0)
        return std::nullopt;
    const QStringView field = QStringView(packed).sliced(t.from, t.size);
    return t.escaped ? unescaped(field) : field.toString();
}

std::vector<CourierRow> courierRows(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                    const QSet<QString>& heldIds)
{
    std::vector<CourierRow> out;
    const QString sql = QStringLiteral("SELECT seq, label, closed_at, courier_id, courier_name, total_cents, "
                                       "delivery_fee_cents, courier_cost_cents FROM stored_order_index WHERE (%1) AND "
                                       "id NOT IN (SELECT value FROM json_each(?))")
                            .arg(where);
    store.select(sql.toUtf8().constData(), withHeld(binds, heldIds), [&](const QSqlQuery& q) {
        CourierRow r;
        r.seq = q.value(0).toLongLong();
        r.label = q.value(1).toString();
        r.closedAt = q.value(2).toLongLong();
        r.courierId = optionalText(q.value(3));
        r.courierName = optionalText(q.value(4));
        r.totalCents = q.value(5).toLongLong();
        r.deliveryFeeCents = q.value(6).toLongLong();
        r.courierCostCents = q.value(7).toLongLong();
        out.push_back(std::move(r));
    });
    return out;
}

Customers customers(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                    const QSet<QString>& heldIds, const QString& table)
{
    // Two plain reads, grouped per customer by the caller: a GROUP BY over the customers' and products' texts
    // sorts every row in a temporary tree, which costs more than the reading itself.
    Customers out;
    const QVariantList all = withHeld(binds, heldIds);
    const QString orders = selected(where, QStringLiteral("seq, customer_id, closed_at, gross, paid_cents, pending, label, "
                                                          "delivery_address"), table);
    store.select(orders.toUtf8().constData(), all, [&](const QSqlQuery& q) {
        CustomerOrder o;
        o.seq = q.value(0).toLongLong();
        o.customerId = q.value(1).toString();
        o.closedAt = q.value(2).toLongLong();
        o.grossCents = q.value(3).toLongLong();
        o.receivedCents = q.value(4).toLongLong();
        o.pendingCents = q.value(5).toLongLong();
        o.label = q.value(6).toString();
        o.deliveryAddress = optionalText(q.value(7));
        out.orders.push_back(std::move(o));
    });
    if (out.orders.empty())
        return out;
    const QString lines = QStringLiteral("SELECT seq, product_id, quantity_micros, cents, first_line FROM stored_order_products "
                                         "WHERE seq IN (%1)")
                              .arg(selected(where, QStringLiteral("seq"), table));
    store.select(lines.toUtf8().constData(), all, [&](const QSqlQuery& q) {
        out.lines.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                             q.value(4).toInt()});
    });
    return out;
}

Clientele clientele(PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& answeredIds,
                    const QSet<QString>& memoryCustomers, const StoredCustomerSums::Catalogue& catalogue)
{
    Clientele out;
    out.fromWall = fromWall;
    out.toWall = toWall;
    const QString kind = StoredCustomerSums::customerDeliveries();
    try {
        StoredCustomerSums::stampCatalogue(store, catalogue);
    } catch (const std::exception& e) {
        // Exact without the sums: every customer's orders read.
        appTrace(QStringLiteral("[StoredDeliveryTotals] Erro ao marcar as categorias dos clientes: ") + QString::fromUtf8(e.what()));
        out.walked = customers(store, kind, {}, answeredIds);
        return out;
    }
    out.catalogue = catalogue;

    // Walked: memory's customers and those of the stored orders memory answers for (their sums count those),
    // each found by its id (left alone, the planner walks every closed delivery).
    QSet<QString> walked = memoryCustomers;
    static const std::string answered =
        QStringLiteral("SELECT DISTINCT customer_id FROM stored_order_index INDEXED BY stored_order_index_id WHERE id IN "
                       "(SELECT value FROM json_each(?)) AND %1")
            .arg(kind)
            .toStdString();
    store.select(answered.c_str(), {boundJson(answeredIds)}, [&](const QSqlQuery& q) { walked.insert(q.value(0).toString()); });
    const QString walkedIds = boundJson(walked);
    if (!walked.isEmpty())
        out.walked = customers(store, kind + QStringLiteral(" AND customer_id IN (SELECT value FROM json_each(?))"), {walkedIds},
                               answeredIds, QStringLiteral("stored_order_index INDEXED BY stored_order_index_customer"));

    // Kept: the sums with their newest orders, then the period's figures, each read in customer order and zipped.
    store.select("SELECT COUNT(*) FROM stored_customer_sums", {}, [&](const QSqlQuery& q) { out.kept.reserve(size_t(q.value(0).toLongLong())); });
    store.select("SELECT customer_id, sums FROM stored_customer_sums WHERE customer_id NOT IN (SELECT value FROM json_each(?)) "
                 "ORDER BY customer_id",
                 {walkedIds}, [&](const QSqlQuery& q) {
                     KeptCustomer& c = out.kept.emplace_back();
                     c.customerId = q.value(0).toString();
                     c.packed = q.value(1).toString();
                     if (!unpack(c))
                         out.kept.pop_back();
                 });
    if (out.kept.empty())
        return out;
    // A customer's period row comes after its sums' row, in the same order.
    const auto zip = [&out](size_t& at, const QString& id) -> KeptCustomer* {
        size_t k = at;
        while (k < out.kept.size() && out.kept[k].customerId != id)
            ++k;
        if (k == out.kept.size())
            return nullptr;
        at = k;
        return &out.kept[k];
    };
    // The period's figures summed from its rows, or, when the period holds more of the stored deliveries' time
    // than it leaves out (the year), the totals less the rows outside it: the same sums from fewer rows.
    qint64 first = 0, last = 0;
    static const std::string span =
        QStringLiteral("SELECT (SELECT MIN(closed_at) FROM stored_order_index WHERE %1), (SELECT MAX(closed_at) FROM "
                       "stored_order_index WHERE %1)")
            .arg(kind)
            .toStdString();
    store.select(span.c_str(), {}, [&](const QSqlQuery& q) {
        first = q.value(0).toLongLong();
        last = q.value(1).toLongLong();
    });
    const qint64 inside = std::max<qint64>(0, std::min(toWall, last + 1) - std::max(fromWall, first));
    const bool outside = inside > (last + 1 - first) - inside;
    if (outside)
        for (KeptCustomer& c : out.kept) {
            c.ordersInPeriod = c.orders;
            c.grossInPeriod = c.grossCents;
            c.receivedInPeriod = c.receivedCents;
            c.pendingInPeriod = c.pendingCents;
        }
    size_t at = 0;
    static const auto periodSql = [](const char* range) {
        return QStringLiteral("SELECT customer_id, COUNT(*) || char(31) || SUM(MAX(total_cents, 0)) || char(31) || SUM(paid_cents) "
                              "|| char(31) || SUM(CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN MAX(total_cents, 0) - "
                              "paid_cents ELSE 0 END) FROM stored_order_index WHERE %1 AND %2 AND customer_id NOT IN "
                              "(SELECT value FROM json_each(?)) GROUP BY customer_id ORDER BY customer_id")
            .arg(StoredCustomerSums::customerDeliveries(), QLatin1String(range))
            .toStdString();
    };
    static const std::string within = periodSql("closed_at >= ? AND closed_at < ?");
    static const std::string without = periodSql("(closed_at < ? OR closed_at >= ?)"); // a closed order has its time
    store.select((outside ? without : within).c_str(), {fromWall, toWall, walkedIds}, [&](const QSqlQuery& q) {
        KeptCustomer* c = zip(at, q.value(0).toString());
        if (!c)
            return;
        const QString text = q.value(1).toString();
        Fields split;
        const Fields& sums = fields(text, 31, split);
        if (sums.size() != 4)
            return;
        const int sign = outside ? -1 : 1;
        c->ordersInPeriod += sign * int(number(sums[0]));
        c->grossInPeriod += sign * number(sums[1]);
        c->receivedInPeriod += sign * number(sums[2]);
        c->pendingInPeriod += sign * number(sums[3]);
    });
    return out;
}

QHash<QString, std::optional<QString>> favouriteCategories(PreferenceStore& store, const StoredCustomerSums::Catalogue& catalogue)
{
    StoredCustomerSums::stampCatalogue(store, catalogue);
    QHash<QString, std::optional<QString>> out;
    store.select("SELECT customer_id, sums FROM stored_customer_sums", {}, [&](const QSqlQuery& q) {
        KeptCustomer c;
        c.customerId = q.value(0).toString();
        c.packed = q.value(1).toString();
        if (unpack(c))
            out.insert(c.customerId, c.favouriteCategory());
    });
    return out;
}

} // namespace mesavo::StoredDeliveryTotals

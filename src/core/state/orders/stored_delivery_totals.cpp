#include "state/orders/stored_delivery_totals.h"
#include "state/orders/stored_order_details.h"
#include "state/state_trace.h"

#include <QSqlQuery>

namespace mesavo::StoredDeliveryTotals {

namespace {

std::optional<QString> optionalText(const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); }

// The selected stored orders memory does not hold, with their amounts as the financial check gives them.
QString selected(const QString& where, const QString& columns)
{
    return QStringLiteral("SELECT %1 FROM (SELECT *, MAX(total_cents, 0) AS gross, "
                          "CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN MAX(total_cents, 0) - paid_cents ELSE 0 END "
                          "AS pending FROM stored_order_index WHERE (%2) AND id NOT IN (SELECT value FROM json_each(?)))")
        .arg(columns, where);
}

QVariantList withHeld(QVariantList binds, const QSet<QString>& heldIds)
{
    binds << boundJson(heldIds);
    return binds;
}

} // namespace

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
                    const QSet<QString>& heldIds)
{
    // Two plain reads, grouped per customer by the caller: a GROUP BY over the customers' and products' texts
    // sorts every row in a temporary tree, which costs more than the reading itself.
    Customers out;
    const QVariantList all = withHeld(binds, heldIds);
    const QString orders = selected(where, QStringLiteral("seq, customer_id, closed_at, gross, paid_cents, pending, label, "
                                                          "delivery_address"));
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
                              .arg(selected(where, QStringLiteral("seq")));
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

    // Walked: memory's customers and those of the stored orders memory answers for (their sums count those).
    QSet<QString> walked = memoryCustomers;
    static const std::string answered =
        QStringLiteral("SELECT DISTINCT customer_id FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)) AND %1")
            .arg(kind)
            .toStdString();
    store.select(answered.c_str(), {boundJson(answeredIds)}, [&](const QSqlQuery& q) { walked.insert(q.value(0).toString()); });
    const QString walkedIds = boundJson(walked);
    if (!walked.isEmpty())
        out.walked = customers(store, kind + QStringLiteral(" AND customer_id IN (SELECT value FROM json_each(?))"), {walkedIds},
                               answeredIds);

    // Kept: the sums, their newest orders and the period's figures, each read in customer order and zipped.
    store.select("SELECT customer_id, first_seq, first_at, last_at, orders, gross_cents, received_cents, pending_cents, weekday, "
                 "slot, favourite_product, favourite_category, address FROM stored_customer_sums WHERE customer_id NOT IN "
                 "(SELECT value FROM json_each(?)) ORDER BY customer_id",
                 {walkedIds}, [&](const QSqlQuery& q) {
                     KeptCustomer c;
                     c.customerId = q.value(0).toString();
                     c.firstSeq = q.value(1).toLongLong();
                     c.firstAt = q.value(2).toLongLong();
                     c.lastAt = q.value(3).toLongLong();
                     c.orders = q.value(4).toInt();
                     c.grossCents = q.value(5).toLongLong();
                     c.receivedCents = q.value(6).toLongLong();
                     c.pendingCents = q.value(7).toLongLong();
                     c.weekday = q.value(8).toInt();
                     c.slot = q.value(9).toInt();
                     c.favouriteProduct = optionalText(q.value(10));
                     c.favouriteCategory = optionalText(q.value(11));
                     c.address = optionalText(q.value(12));
                     out.kept.push_back(std::move(c));
                 });
    if (out.kept.empty())
        return out;
    // Rows of a customer come after its sums' row, in the same order; one without sums (none should be) is skipped.
    const auto zip = [&out](size_t& at, const QString& id) -> KeptCustomer* {
        while (at < out.kept.size() && out.kept[at].customerId != id)
            ++at;
        return at < out.kept.size() ? &out.kept[at] : nullptr;
    };
    size_t at = 0;
    store.select("SELECT customer_id, seq, label, closed_at, gross_cents, received_cents, pending_cents FROM stored_customer_recent "
                 "WHERE customer_id NOT IN (SELECT value FROM json_each(?)) ORDER BY customer_id, rank",
                 {walkedIds}, [&](const QSqlQuery& q) {
                     size_t from = at;
                     KeptCustomer* c = zip(at, q.value(0).toString());
                     if (!c) {
                         at = from;
                         return;
                     }
                     CustomerOrder o;
                     o.seq = q.value(1).toLongLong();
                     o.customerId = c->customerId;
                     o.label = q.value(2).toString();
                     o.closedAt = q.value(3).toLongLong();
                     o.grossCents = q.value(4).toLongLong();
                     o.receivedCents = q.value(5).toLongLong();
                     o.pendingCents = q.value(6).toLongLong();
                     c->recent.push_back(std::move(o));
                 });
    at = 0;
    static const std::string period =
        QStringLiteral("SELECT customer_id, COUNT(*), SUM(MAX(total_cents, 0)), SUM(paid_cents), "
                       "SUM(CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN MAX(total_cents, 0) - paid_cents ELSE 0 END) "
                       "FROM stored_order_index WHERE %1 AND closed_at >= ? AND closed_at < ? AND customer_id NOT IN "
                       "(SELECT value FROM json_each(?)) GROUP BY customer_id ORDER BY customer_id")
            .arg(kind)
            .toStdString();
    store.select(period.c_str(), {fromWall, toWall, walkedIds}, [&](const QSqlQuery& q) {
        size_t from = at;
        KeptCustomer* c = zip(at, q.value(0).toString());
        if (!c) {
            at = from;
            return;
        }
        c->ordersInPeriod = q.value(1).toInt();
        c->grossInPeriod = q.value(2).toLongLong();
        c->receivedInPeriod = q.value(3).toLongLong();
        c->pendingInPeriod = q.value(4).toLongLong();
    });
    return out;
}

QHash<QString, std::optional<QString>> favouriteCategories(PreferenceStore& store, const StoredCustomerSums::Catalogue& catalogue)
{
    StoredCustomerSums::stampCatalogue(store, catalogue);
    QHash<QString, std::optional<QString>> out;
    store.select("SELECT customer_id, favourite_category FROM stored_customer_sums", {},
                 [&](const QSqlQuery& q) { out.insert(q.value(0).toString(), optionalText(q.value(1))); });
    return out;
}

} // namespace mesavo::StoredDeliveryTotals

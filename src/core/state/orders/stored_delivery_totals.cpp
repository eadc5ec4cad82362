#include "state/orders/stored_delivery_totals.h"
#include "state/orders/stored_order_details.h"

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

} // namespace mesavo::StoredDeliveryTotals

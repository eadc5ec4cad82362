#include "state/orders/stored_order_sums.h"

#include "models/order_enums.h"
#include "state/orders/stored_order_details.h"

#include <QSqlQuery>
#include <algorithm>

namespace mesavo {

StoredOrderSums StoredOrderSums::of(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                    const QSet<QString>& heldIds)
{
    StoredOrderSums out;
    // Memory's ids turned into their seqs once, through the id index: each selected row is then tested by
    // its seq alone, which the covering indexes carry.
    const QString selected =
        QStringLiteral("(%1) AND seq NOT IN (SELECT seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?)))")
            .arg(where);
    QVariantList selectedBinds = binds;
    selectedBinds << boundJson(heldIds);
    // One integer per group, which SQLite sorts much faster than the texts: the hour (closed_at counts the
    // local wall clock's microseconds from its epoch, as LocalDateTime does, so the hour is that of its day,
    // floored), the type, the status (closed, open or another), settled or not (the total never below zero, less what was paid).
    const QString groups = QStringLiteral(
                               "SELECT ((CASE WHEN closed_at IS NULL THEN -1 ELSE "
                               "((closed_at % 86400000000) + 86400000000) % 86400000000 / 3600000000 END) + 1) * 32 "
                               "+ (CASE type WHEN ? THEN 0 WHEN ? THEN 8 WHEN ? THEN 16 ELSE 24 END) "
                               "+ (CASE status WHEN ? THEN 2 WHEN ? THEN 4 ELSE 0 END) "
                               "+ (MAX(total_cents, 0) - paid_cents <= 1) AS k, COUNT(*), SUM(MAX(total_cents, 0)), "
                               "SUM(paid_cents), SUM(CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN "
                               "MAX(total_cents, 0) - paid_cents ELSE 0 END), MIN(seq) AS first "
                               "FROM stored_order_index WHERE %1 GROUP BY k ORDER BY first")
                               .arg(selected);
    QVariantList groupBinds{toStorage(GenericOrderType::mesa), toStorage(GenericOrderType::balcao),
                            toStorage(GenericOrderType::delivery), toStorage(GenericOrderStatus::closed),
                            toStorage(GenericOrderStatus::open)};
    groupBinds += selectedBinds;
    static const std::optional<GenericOrderType> kTypes[] = {GenericOrderType::mesa, GenericOrderType::balcao,
                                                             GenericOrderType::delivery, std::nullopt};
    store.select(groups.toUtf8().constData(), groupBinds, [&](const QSqlQuery& q) {
        const qint64 k = q.value(0).toLongLong();
        Group g;
        g.hour = int(k / 32) - 1;
        g.type = kTypes[(k % 32) / 8];
        g.closed = (k % 8) / 2 == 1;
        g.open = (k % 8) / 2 == 2;
        g.settled = k % 2 != 0;
        g.orders = q.value(1).toInt();
        g.totalCents = q.value(2).toLongLong();
        g.paidCents = q.value(3).toLongLong();
        g.receivableCents = q.value(4).toLongLong();
        g.firstSeq = q.value(5).toLongLong();
        out.groups.push_back(g);
    });
    if (out.groups.empty())
        return out;
    // With MIN() the only min or max of the query, SQLite takes the bare first_place from the row of that
    // minimum: the place of the method in its first order.
    const QString methods = QStringLiteral(
                                "SELECT method, SUM(cents), SUM(payments), MIN(seq), first_place FROM stored_order_payments "
                                "WHERE seq IN (SELECT seq FROM stored_order_index WHERE %1) GROUP BY method")
                                .arg(selected);
    store.select(methods.toUtf8().constData(), selectedBinds, [&](const QSqlQuery& q) {
        out.methods.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toLongLong(),
                               q.value(4).toInt()});
    });
    std::sort(out.methods.begin(), out.methods.end(), [](const Method& a, const Method& b) {
        return a.firstSeq != b.firstSeq ? a.firstSeq < b.firstSeq : a.firstPlace < b.firstPlace;
    });
    return out;
}

} // namespace mesavo

#include "state/orders/stored_order_commissions.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_rollups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace mesavo::StoredOrderCommissions {

namespace {

constexpr qint64 kWallDay = 86400000000; // microseconds

} // namespace

void forEachRow(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& heldIds,
                const std::function<void(const Row&)>& visit)
{
    Row r;
    const auto read = [&](const QSqlQuery& q) {
        r.seq = q.value(0).toLongLong();
        const QVariant member = q.value(1);
        r.memberId = member.isNull() ? std::nullopt : std::optional<QString>(member.toString());
        r.creator = q.value(2).toString();
        const QVariant percent = q.value(3);
        r.percent = percent.isNull() ? std::nullopt : std::optional<double>(percent.toDouble());
        r.day = q.value(4).toLongLong();
        const QVariant closer = q.value(5);
        r.closer = closer.isNull() ? std::nullopt : std::optional<QString>(closer.toString());
        r.cents = q.value(6).toLongLong();
        r.count = q.value(7).toInt();
        visit(r);
    };
    const auto split = StoredOrderRollups::DaySplit::of(store, fromWall, toWall, heldIds);
    QString rest = QStringLiteral("1");
    QVariantList restBinds;
    if (split.any()) {
        const QString summed = QStringLiteral("SELECT first_seq, member_id, creator, percent, day, closer, cents, orders "
                                              "FROM stored_order_day_commissions WHERE %1")
                                   .arg(split.rollupCondition());
        store.select(summed.toUtf8().constData(), split.rollupBinds(), read);
        rest = split.rowsCondition();
        restBinds = split.rowsBinds();
    }
    const QString query =
        QStringLiteral("SELECT seq, commission_member_id, creator_name, commission_percent, closed_at / %1, closer_name, "
                       "MAX(total_cents, 0), 1 FROM stored_order_index WHERE closed_at >= ? AND closed_at < ? "
                       "AND id NOT IN (SELECT value FROM json_each(?)) AND %2")
            .arg(kWallDay)
            .arg(rest);
    store.select(query.toUtf8().constData(), QVariantList{fromWall, toWall, boundJson(heldIds)} + restBinds, read);
}

QString pairsCondition(const std::vector<Pair>& pairs, QVariantList& binds)
{
    if (pairs.empty())
        return QStringLiteral("0");
    // The pairs bound as one JSON value.
    QJsonArray list;
    for (const Pair& p : pairs)
        list.append(QJsonArray{p.memberId ? QJsonValue(*p.memberId) : QJsonValue(), p.creator});
    binds << boundJson(list);
    return QStringLiteral("EXISTS (SELECT 1 FROM json_each(?) p WHERE json_extract(p.value, '$[0]') IS "
                          "stored_order_index.commission_member_id AND json_extract(p.value, '$[1]') = "
                          "stored_order_index.creator_name)");
}

} // namespace mesavo::StoredOrderCommissions

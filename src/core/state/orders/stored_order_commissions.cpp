/*
 * Hands the commission report its stored orders row by row and builds the SQL condition that picks
 * the orders of given member and creator pairs. A range is split first: the part the rollups can
 * answer comes from their summed tables, and the remaining spans are read order by order from the
 * index. Both parts go through the same visitor, and the row's flags tell it which fields count.
 */
#include "state/orders/stored_order_commissions.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_rollups.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace mesavo::StoredOrderCommissions {

namespace {

constexpr qint64 kWallDay = 86400000000; // microseconds

} // namespace

// An order answered by the rollups reaches `visit` in two sums, one with `figures` and one with
// `closers`, so a visitor that ignores the flags counts it twice. One `Row` is refilled
// throughout: `visit` must copy what it keeps, and each pass must reset the fields it does not
// fill.
void forEachRow(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& heldIds,
                const std::function<void(const Row&)>& visit)
{
    // Keeps a null column apart from an empty text.
    const auto optionalText = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); };
    Row r;
    const auto split = StoredOrderRollups::DaySplit::of(store, fromWall, toWall, heldIds);
    if (split.any()) {
        // The numbered pairs and closers, each read once.
        QHash<qint64, StoredOrderCommissions::Pair> pairs;
        store.select("SELECT id, member_id, creator FROM stored_order_commission_pairs", {}, [&](const QSqlQuery& q) {
            pairs.insert(q.value(0).toLongLong(), {optionalText(q.value(1)), q.value(2).toString()});
        });
        QHash<qint64, QString> closers;
        store.select("SELECT id, name FROM stored_order_commission_closers", {},
                     [&](const QSqlQuery& q) { closers.insert(q.value(0).toLongLong(), q.value(1).toString()); });
        const auto pairOf = [&](const QVariant& id) {
            r.pair = id.toLongLong();
            const Pair& p = pairs[r.pair];
            r.memberId = p.memberId;
            r.creator = p.creator;
        };
        r.figures = true;
        r.closers = false;
        r.closer.reset();
        const QString figures = QStringLiteral("SELECT first_seq, pair, percent, day, cents, orders FROM stored_order_day_commissions "
                                               "WHERE %1")
                                    .arg(split.rollupCondition());
        store.select(figures.toUtf8().constData(), split.rollupBinds(), [&](const QSqlQuery& q) {
            r.seq = q.value(0).toLongLong();
            pairOf(q.value(1));
            const QVariant percent = q.value(2);
            // A null percent stays absent instead of becoming a rate of 0.
            r.percent = percent.isNull() ? std::nullopt : std::optional<double>(percent.toDouble());
            r.day = q.value(3).toLongLong();
            r.cents = q.value(4).toLongLong();
            r.count = q.value(5).toInt();
            visit(r);
        });
        // Without these resets the closers' rows would still carry the percent, day and cents of
        // the last figures row.
        r.figures = false;
        r.closers = true;
        r.percent.reset();
        r.day = 0;
        r.cents = 0;
        const auto closed = [&](const QSqlQuery& q) {
            r.seq = q.value(0).toLongLong();
            pairOf(q.value(1));
            const QVariant closer = q.value(2);
            r.closer = closer.isNull() ? std::nullopt : std::optional<QString>(closers.value(closer.toLongLong()));
            r.count = q.value(3).toInt();
            visit(r);
        };
        // The closers need no day: the months' and the days' rows summed per pair and closer in SQL, which
        // hands over a few hundred rows instead of some twenty thousand.
        const auto spans = split.closerSpans();
        // A closer with 40 orders in a month row and 3 and 2 in two day rows comes out as one row
        // with a count of 45.
        store.select("SELECT MIN(first_seq), pair, closer, SUM(orders) FROM (SELECT pair, closer, orders, first_seq FROM "
                     "stored_order_month_closers WHERE month IN (SELECT value FROM json_each(?)) UNION ALL SELECT pair, closer, "
                     "orders, first_seq FROM stored_order_day_closers WHERE day IN (SELECT value FROM json_each(?))) "
                     "GROUP BY pair, closer",
                     {spans.months, spans.days}, closed);
    }
    // The rows from here stand for one order each, so one visit carries both parts; the count and
    // pair left by the rollup passes are reset.
    r.figures = true;
    r.closers = true;
    r.count = 1;
    r.pair = 0;
    // The integer division turns the closing time into its day: 129600000000 (noon on 1970-01-02)
    // gives 1. A total of -250 cents is read as 0.
    static const std::string query =
        QStringLiteral("SELECT seq, commission_member_id, creator_name, commission_percent, closed_at / %1, closer_name, "
                       "MAX(total_cents, 0) FROM stored_order_index WHERE closed_at >= ? AND closed_at < ? "
                       "AND id NOT IN (SELECT value FROM json_each(?))")
            .arg(kWallDay)
            .toStdString();
    const QString held = boundJson(heldIds);
    const auto one = [&](const QSqlQuery& q) {
        r.seq = q.value(0).toLongLong();
        r.memberId = optionalText(q.value(1));
        r.creator = q.value(2).toString();
        const QVariant percent = q.value(3);
        r.percent = percent.isNull() ? std::nullopt : std::optional<double>(percent.toDouble());
        r.day = q.value(4).toLongLong();
        r.closer = optionalText(q.value(5));
        r.cents = q.value(6).toLongLong();
        visit(r);
    };
    for (const auto& [from, to] : split.rest())
        store.select(query.c_str(), {from, to, held}, one);
}

// Adds exactly one value to `binds`, or none when `pairs` is empty, so the caller must place the
// condition where its single placeholder matches that position.
QString pairsCondition(const std::vector<Pair>& pairs, QVariantList& binds)
{
    if (pairs.empty())
        return QStringLiteral("0");
    // The pairs bound as one JSON value.
    QJsonArray list;
    for (const Pair& p : pairs)
        list.append(QJsonArray{p.memberId ? QJsonValue(*p.memberId) : QJsonValue(), p.creator});
    binds << boundJson(list);
    // IS lets a pair without a member match the orders whose member column is null, which = never
    // would.
    return QStringLiteral("EXISTS (SELECT 1 FROM json_each(?) p WHERE json_extract(p.value, '$[0]') IS "
                          "stored_order_index.commission_member_id AND json_extract(p.value, '$[1]') = "
                          "stored_order_index.creator_name)");
}

} // namespace mesavo::StoredOrderCommissions

#include "state/orders/stored_order_sums.h"

#include "models/order_enums.h"
#include "state/orders/stored_order_details.h"
#include "state/orders/stored_order_rollups.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <algorithm>

namespace mesavo {

namespace {

// A program constant as an SQL text (never outside input).
QString quoted(const QString& value) { return QLatin1Char('\'') + value + QLatin1Char('\''); }

// The groups a query gives, into `out`; how many it gave.
int readGroups(const PreferenceStore& store, const QString& query, const QVariantList& binds, std::vector<StoredOrderSums::Group>& out)
{
    int read = 0;
    static const std::optional<GenericOrderType> kTypes[] = {GenericOrderType::mesa, GenericOrderType::balcao,
                                                             GenericOrderType::delivery, std::nullopt};
    store.select(query.toUtf8().constData(), binds, [&](const QSqlQuery& q) {
        ++read;
        const qint64 k = q.value(0).toLongLong();
        StoredOrderSums::Group g;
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
        // Groups of the rollups and of the rows are one where their keys are.
        const auto same = std::find_if(out.begin(), out.end(), [&](const StoredOrderSums::Group& o) {
            return o.hour == g.hour && o.type == g.type && o.closed == g.closed && o.open == g.open && o.settled == g.settled;
        });
        if (same == out.end()) {
            out.push_back(g);
            return;
        }
        same->orders += g.orders;
        same->totalCents += g.totalCents;
        same->paidCents += g.paidCents;
        same->receivableCents += g.receivableCents;
        same->firstSeq = std::min(same->firstSeq, g.firstSeq);
    });
    return read;
}

void readMethods(const PreferenceStore& store, const QString& query, const QVariantList& binds, std::vector<StoredOrderSums::Method>& out)
{
    store.select(query.toUtf8().constData(), binds, [&](const QSqlQuery& q) {
        StoredOrderSums::Method m{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toLongLong(),
                                  q.value(4).toInt()};
        const auto same = std::find_if(out.begin(), out.end(), [&](const StoredOrderSums::Method& o) { return o.method == m.method; });
        if (same == out.end()) {
            out.push_back(m);
            return;
        }
        same->cents += m.cents;
        same->payments += m.payments;
        if (std::pair(m.firstSeq, m.firstPlace) < std::pair(same->firstSeq, same->firstPlace)) {
            same->firstSeq = m.firstSeq;
            same->firstPlace = m.firstPlace;
        }
    });
}

// The rows a condition selects, memory's seqs left out, grouped into `out`. Each selected row is tested by
// its seq alone, which the covering indexes carry.
void addRows(const PreferenceStore& store, const QString& where, const QVariantList& binds, const QString& heldSeqs,
             StoredOrderSums& out, bool groupsOnly = false)
{
    const QString selected = QStringLiteral("(%1) AND seq NOT IN (SELECT value FROM json_each(?))").arg(where);
    QVariantList selectedBinds = binds;
    selectedBinds << heldSeqs;
    // One integer per group, which SQLite sorts much faster than the texts.
    const QString groups = QStringLiteral(
                               "SELECT %1 AS k, COUNT(*), SUM(MAX(total_cents, 0)), "
                               "SUM(paid_cents), SUM(CASE WHEN MAX(total_cents, 0) - paid_cents > 1 THEN "
                               "MAX(total_cents, 0) - paid_cents ELSE 0 END), MIN(seq) AS first "
                               "FROM stored_order_index WHERE %2 GROUP BY k ORDER BY first")
                               .arg(StoredOrderSums::groupKey(QString()), selected);
    if (readGroups(store, groups, selectedBinds, out.groups) == 0 || groupsOnly)
        return;
    // With MIN() the only min or max of the query, SQLite takes the bare first_place from the row of that
    // minimum: the place of the method in its first order.
    const QString methods = QStringLiteral(
                                "SELECT method, SUM(cents), SUM(payments), MIN(seq), first_place FROM stored_order_payments "
                                "WHERE seq IN (SELECT seq FROM stored_order_index WHERE %1) GROUP BY method")
                                .arg(selected);
    readMethods(store, methods, selectedBinds, out.methods);
}

void inPlaceOrder(StoredOrderSums& out)
{
    std::sort(out.groups.begin(), out.groups.end(),
              [](const StoredOrderSums::Group& a, const StoredOrderSums::Group& b) { return a.firstSeq < b.firstSeq; });
    std::sort(out.methods.begin(), out.methods.end(), [](const StoredOrderSums::Method& a, const StoredOrderSums::Method& b) {
        return a.firstSeq != b.firstSeq ? a.firstSeq < b.firstSeq : a.firstPlace < b.firstPlace;
    });
}

} // namespace

QString StoredOrderSums::statusKey(const QString& prefix)
{
    return QStringLiteral("(CASE %1status WHEN %2 THEN 2 WHEN %3 THEN 4 ELSE 0 END)")
        .arg(prefix, quoted(toStorage(GenericOrderStatus::closed)), quoted(toStorage(GenericOrderStatus::open)));
}

QString StoredOrderSums::groupKey(const QString& prefix)
{
    // The hour: closed_at counts the local wall clock's microseconds from its epoch, as LocalDateTime does,
    // so the hour is that of its day, floored. Settled: the total never below zero, less what was paid.
    return QStringLiteral("(((CASE WHEN %1closed_at IS NULL THEN -1 ELSE "
                          "((%1closed_at % 86400000000) + 86400000000) % 86400000000 / 3600000000 END) + 1) * 32 "
                          "+ (CASE %1type WHEN %2 THEN 0 WHEN %3 THEN 8 WHEN %4 THEN 16 ELSE 24 END) + %5 "
                          "+ (MAX(%1total_cents, 0) - %1paid_cents <= 1))")
        .arg(prefix, quoted(toStorage(GenericOrderType::mesa)), quoted(toStorage(GenericOrderType::balcao)),
             quoted(toStorage(GenericOrderType::delivery)), statusKey(prefix));
}

QString StoredOrderSums::heldSeqs(const PreferenceStore& store, const QSet<QString>& heldIds)
{
    // Every seq of those ids, through the id index.
    QJsonArray seqs;
    if (!heldIds.isEmpty())
        store.select("SELECT seq FROM stored_order_index WHERE id IN (SELECT value FROM json_each(?))", {boundJson(heldIds)},
                     [&](const QSqlQuery& q) { seqs.append(q.value(0).toLongLong()); });
    return boundJson(seqs);
}

StoredOrderSums StoredOrderSums::of(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                    const QSet<QString>& heldIds, bool groupsOnly)
{
    return ofSeqs(store, where, binds, heldSeqs(store, heldIds), groupsOnly);
}

StoredOrderSums StoredOrderSums::ofSeqs(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                        const QString& heldSeqs, bool groupsOnly)
{
    StoredOrderSums out;
    addRows(store, where, binds, heldSeqs, out, groupsOnly);
    inPlaceOrder(out);
    return out;
}

StoredOrderSums StoredOrderSums::of(const PreferenceStore& store, const QString& where, const QVariantList& binds,
                                    const QSet<QString>& heldIds, const ClosingRange& range)
{
    const auto split = StoredOrderRollups::DaySplit::of(store, range.fromWall, range.toWall, heldIds);
    if (!split.any())
        return of(store, where, binds, heldIds);
    StoredOrderSums out;
    // The status as the rollups keep it (statusKey's value: 2 closed, 4 open), within a group's key and as
    // the payments' own column.
    QString groupStatus = QStringLiteral("1");
    QString methodStatus = QStringLiteral("1");
    QVariantList rollupBinds = split.rollupBinds();
    if (range.status) {
        groupStatus = QStringLiteral("(k % 8) - (k % 2) = ?");
        methodStatus = QStringLiteral("status = ?");
        rollupBinds << (*range.status == GenericOrderStatus::closed ? 2 : 4);
    }
    readGroups(store,
               QStringLiteral("SELECT k, SUM(orders), SUM(total_cents), SUM(paid_cents), SUM(receivable_cents), MIN(first_seq) "
                              "FROM stored_order_day_sums WHERE %1 AND %2 GROUP BY k")
                   .arg(split.rollupCondition(), groupStatus),
               rollupBinds, out.groups);
    readMethods(store,
                QStringLiteral("SELECT method, SUM(cents), SUM(payments), MIN(first_seq), first_place FROM stored_order_day_payments "
                               "WHERE %1 AND %2 GROUP BY method")
                    .arg(split.rollupCondition(), methodStatus),
                rollupBinds, out.methods);
    // `where` selects that range and status: each rest range is read as the same selection over it.
    const QString held = heldSeqs(store, heldIds);
    QString rest = QStringLiteral("closed_at >= ? AND closed_at < ?");
    if (range.status)
        rest += QStringLiteral(" AND status = ?");
    for (const auto& [from, to] : split.rest())
        addRows(store, rest, range.status ? QVariantList{from, to, toStorage(*range.status)} : QVariantList{from, to}, held, out);
    inPlaceOrder(out);
    return out;
}

} // namespace mesavo

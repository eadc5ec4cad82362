#include "state/orders/stored_order_index.h"

#include "models/clock.h"
#include "state/orders/orders_repository.h"
#include "state/orders/stored_customer_sums.h"
#include "state/orders/stored_delivery_totals.h"
#include "state/orders/stored_order_detail_rollups.h"
#include "state/orders/stored_order_rollups.h"
#include "state/orders/stored_order_sums.h"
#include "state/store/preference_keys.h"

#include "orders_store_fixture.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/types.h>

namespace mesavo {
namespace {

std::string opt(const std::optional<QString>& v) { return v ? v->toStdString() : "-"; }
template <typename T>
std::string opt(const std::optional<T>& v) { return v ? std::to_string(*v) : "-"; }

// Every row these statements give, as text.
QStringList contents(const PreferenceStore& store, std::initializer_list<const char*> statements)
{
    QStringList out;
    for (const char* sql : statements)
        store.select(sql, {}, [&](const QSqlQuery& q) {
            QStringList row;
            for (int k = 0; q.value(k).isValid(); ++k)
                row << (q.value(k).isNull() ? QStringLiteral("null") : q.value(k).toString());
            out << row.join(QLatin1Char(' '));
        });
    return out;
}

// The day rollups' rows, each with the dirty days it is summed again from and whether it is a month's (its
// first column the day or the month).
struct RollupRows {
    const char* sql;
    const char* dirty;
    bool month = false;
};

const std::vector<RollupRows>& rollupQueries()
{
    static const std::vector<RollupRows> queries{
        {"SELECT day, k, orders, total_cents, paid_cents, receivable_cents, first_seq FROM stored_order_day_sums ORDER BY 1, 2",
         "stored_order_dirty_days"},
        {"SELECT day, status, method, cents, payments, first_seq, first_place FROM stored_order_day_payments ORDER BY 1, 2, 3",
         "stored_order_dirty_days"},
        // Pairs and closers by what they name: summing again numbers them anew.
        {"SELECT c.day, p.member_id, p.creator, c.percent, c.orders, c.cents, c.first_seq FROM stored_order_day_commissions c "
         "JOIN stored_order_commission_pairs p ON p.id = c.pair ORDER BY 1, 2, 3, 4",
         "stored_order_dirty_days"},
        {"SELECT c.day, p.member_id, p.creator, n.name, c.orders, c.first_seq FROM stored_order_day_closers c "
         "JOIN stored_order_commission_pairs p ON p.id = c.pair LEFT JOIN stored_order_commission_closers n "
         "ON n.id = c.closer ORDER BY 1, 2, 3, 4",
         "stored_order_dirty_days"},
        {"SELECT c.month, p.member_id, p.creator, n.name, c.orders, c.first_seq FROM stored_order_month_closers c "
         "JOIN stored_order_commission_pairs p ON p.id = c.pair LEFT JOIN stored_order_commission_closers n "
         "ON n.id = c.closer ORDER BY 1, 2, 3, 4",
         "stored_order_dirty_days", true},
        {"SELECT day, product_id, quantity_micros, charged_micros, cents, lines, first_place FROM stored_order_day_products "
         "ORDER BY 1, 2",
         "stored_order_dirty_days"},
        {"SELECT month, product_id, quantity_micros, charged_micros, cents, lines, first_place FROM stored_order_month_products "
         "ORDER BY 1, 2",
         "stored_order_dirty_days", true},
        {"SELECT day, name, orders, cents, minutes FROM stored_order_day_closed ORDER BY 1, 2", "stored_order_dirty_days"},
        {"SELECT day, name, orders FROM stored_order_day_opened ORDER BY 1, 2", StoredDetailRollups::kDirtyOpenedDays},
        {"SELECT day, name, action, entries FROM stored_order_entry_days ORDER BY 1, 2, 3", StoredDetailRollups::kDirtyEntryDays},
        {"SELECT month, name, action, entries FROM stored_order_entry_months ORDER BY 1, 2, 3", StoredDetailRollups::kDirtyEntryDays,
         true}};
    return queries;
}

// Every rollup row, as text led by its query's number, but those of `dirty` days (or of months with one).
QStringList rollupContents(const PreferenceStore& store, const QHash<QString, QSet<qint64>>& dirty)
{
    QStringList out;
    int k = 0;
    for (const RollupRows& rows : rollupQueries()) {
        const QSet<qint64> days = dirty.value(QLatin1String(rows.dirty));
        store.select(rows.sql, {}, [&](const QSqlQuery& q) {
            const qint64 at = q.value(0).toLongLong();
            if (rows.month ? std::any_of(days.cbegin(), days.cend(),
                                         [&](qint64 day) { return StoredOrderRollups::DaySplit::monthOf(day) == at; })
                           : days.contains(at))
                return;
            QStringList row{QString::number(k)};
            for (int c = 0; q.value(c).isValid(); ++c)
                row << (q.value(c).isNull() ? QStringLiteral("null") : q.value(c).toString());
            out << row.join(QLatin1Char(' '));
        });
        ++k;
    }
    return out;
}

// The rollups the saves kept against those summed again from the index. Summing again clears the dirty
// days, so both leave out those the kept ones had. Every rollup table is in the comparison.
void expectRollupsAgree(PreferenceStore& store)
{
    QHash<QString, QSet<qint64>> dirty;
    for (const RollupRows& rows : rollupQueries())
        if (!dirty.contains(QLatin1String(rows.dirty)))
            store.select((std::string("SELECT day FROM ") + rows.dirty).c_str(), {},
                         [&](const QSqlQuery& q) { dirty[QLatin1String(rows.dirty)].insert(q.value(0).toLongLong()); });
    const QStringList kept = rollupContents(store, dirty);
    store.executeScript(StoredOrderRollups::summedAgain());
    EXPECT_EQ(kept, rollupContents(store, dirty));
    QStringList tables;
    store.select("SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE 'stored_order_day_%' OR name LIKE "
                 "'stored_order_month_%' OR name LIKE 'stored_order_entry_%')",
                 {}, [&](const QSqlQuery& q) { tables << q.value(0).toString(); });
    for (const QString& table : std::as_const(tables))
        EXPECT_TRUE(std::any_of(rollupQueries().cbegin(), rollupQueries().cend(),
                                [&](const RollupRows& r) { return QString::fromLatin1(r.sql).contains(u" FROM " + table + u' '); }))
            << table.toStdString() << " is left out of the comparison";
}

// The customers' sums as their definition gives them, in SQL over the index, the product rows and the kept
// catalogue: what the saves' summing in C++ must agree with.
namespace bydefinition {

constexpr qint64 kWallDay = 86400000000;  // microseconds
constexpr qint64 kWallHour = 3600000000;

// The time of day of a wall-clock time (floored, so times before 1970 too), its ISO weekday (1970-01-01 was
// a Thursday) and the report's time slot of its hour.
QString timeOfDay(const QString& at) { return QStringLiteral("(((%1 % %2) + %2) % %2)").arg(at).arg(kWallDay); }
QString weekdayOf(const QString& at)
{
    const QString day = QStringLiteral("((%1 - %2) / %3)").arg(at, timeOfDay(at)).arg(kWallDay);
    return QStringLiteral("((((%1 % 7) + 7 + 3) % 7) + 1)").arg(day);
}
QString slotOf(const QString& at)
{
    const QString hour = QStringLiteral("(%1 / %2)").arg(timeOfDay(at)).arg(kWallHour);
    return QStringLiteral("(CASE WHEN %1 BETWEEN 5 AND 10 THEN 0 WHEN %1 BETWEEN 11 AND 14 THEN 1 "
                          "WHEN %1 BETWEEN 15 AND 17 THEN 2 ELSE 3 END)")
        .arg(hour);
}

// Each customer's figures travel packed into one text (fields split by char(31), its newest orders after
// char(30)): the driver's cost per value read was most of the reading. Texts are escaped so that neither
// character can occur in them (`\\`, `\x`, `\y`); an optional text is empty when null, else "=" and the text.
QString escaped(const QString& text)
{
    return QStringLiteral("replace(replace(replace(%1, char(92), char(92) || char(92)), char(30), char(92) || 'x'), char(31), "
                          "char(92) || 'y')")
        .arg(text);
}
QString optional(const QString& text) { return QStringLiteral("(CASE WHEN %1 IS NULL THEN '' ELSE '=' || %2 END)").arg(text, escaped(text)); }
QString packed(const QStringList& fields) { return fields.join(QStringLiteral(" || char(31) || ")); }

// The customers' orders as the report's check gives their amounts, from the index rows `source` names (a
// FROM clause giving `i`).
QString ordersOf(const QString& source)
{
    return QStringLiteral("o AS (SELECT i.customer_id AS c, i.seq AS seq, i.closed_at AS at, i.label AS label, "
                          "MAX(i.total_cents, 0) AS gross, i.paid_cents AS paid, "
                          "CASE WHEN MAX(i.total_cents, 0) - i.paid_cents > 1 THEN MAX(i.total_cents, 0) - i.paid_cents ELSE 0 END "
                          "AS pending, i.delivery_address AS address FROM %1 WHERE %2)")
        .arg(source, StoredCustomerSums::customerDeliveries(QStringLiteral("i.")));
}

// Each customer's row summed from `source`. The favourites rank a product (and a category, over its products
// under the kept catalogue) by quantity, amount, then where it is first met walking the orders newest first
// (equal times by seq, then by line).
QString sumsOf(const QString& source)
{
    const QString sums = packed({QStringLiteral("s.first_seq"), QStringLiteral("s.first_at"), QStringLiteral("s.last_at"),
                                 QStringLiteral("s.n"), QStringLiteral("s.gross"), QStringLiteral("s.paid"), QStringLiteral("s.pending"),
                                 QStringLiteral("w.v"), QStringLiteral("t.v"), optional(QStringLiteral("fp.p")),
                                 optional(QStringLiteral("fc.g")), optional(QStringLiteral("a.address"))});
    const QString recent = packed({QStringLiteral("r"), QStringLiteral("seq"), QStringLiteral("at"), QStringLiteral("gross"),
                                   QStringLiteral("paid"), QStringLiteral("pending"), escaped(QStringLiteral("label"))});
    return QStringLiteral(
               "INSERT INTO stored_customer_sums (customer_id, sums) WITH %1, "
               "s AS (SELECT c, MIN(seq) AS first_seq, MIN(at) AS first_at, MAX(at) AS last_at, COUNT(*) AS n, SUM(gross) AS gross, "
               "SUM(paid) AS paid, SUM(pending) AS pending FROM o GROUP BY c), "
               "w AS (SELECT c, v, ROW_NUMBER() OVER (PARTITION BY c ORDER BY COUNT(*) DESC, MAX(at) DESC) AS r "
               "FROM (SELECT c, at, %2 AS v FROM o) GROUP BY c, v), "
               "t AS (SELECT c, v, ROW_NUMBER() OVER (PARTITION BY c ORDER BY COUNT(*) DESC, MAX(at) DESC) AS r "
               "FROM (SELECT c, at, %3 AS v FROM o) GROUP BY c, v), "
               "a AS (SELECT c, address, ROW_NUMBER() OVER (PARTITION BY c ORDER BY at DESC, seq) AS r FROM o), "
               // The five newest, each with its rank (group_concat keeps no order).
               "rc AS (SELECT c, group_concat(%4, char(30)) AS list FROM "
               "(SELECT *, ROW_NUMBER() OVER (PARTITION BY c ORDER BY at DESC, seq) AS r FROM o) WHERE r <= 5 GROUP BY c), "
               "pr AS (SELECT o.c AS c, l.product_id AS p, o.at AS at, o.seq AS seq, l.first_line AS line, "
               "SUM(l.quantity_micros) OVER (PARTITION BY o.c, l.product_id) AS q, SUM(l.cents) OVER (PARTITION BY o.c, l.product_id) AS m, "
               "ROW_NUMBER() OVER (PARTITION BY o.c, l.product_id ORDER BY o.at DESC, o.seq, l.first_line) AS k "
               "FROM o CROSS JOIN stored_order_products l ON l.seq = o.seq), "
               "pf AS (SELECT c, p, q, m, at, seq, line FROM pr WHERE k = 1), "
               "fp AS (SELECT c, p, ROW_NUMBER() OVER (PARTITION BY c ORDER BY q DESC, m DESC, at DESC, seq, line) AS r FROM pf), "
               "cr AS (SELECT pf.c AS c, g.category_id AS g, pf.at AS at, pf.seq AS seq, pf.line AS line, "
               "SUM(pf.q) OVER (PARTITION BY pf.c, g.category_id) AS q, SUM(pf.m) OVER (PARTITION BY pf.c, g.category_id) AS m, "
               "ROW_NUMBER() OVER (PARTITION BY pf.c, g.category_id ORDER BY pf.at DESC, pf.seq, pf.line) AS k "
               "FROM pf CROSS JOIN stored_customer_catalogue g ON g.product_id = pf.p), "
               "fc AS (SELECT c, g, ROW_NUMBER() OVER (PARTITION BY c ORDER BY q DESC, m DESC, at DESC, seq, line) AS r "
               "FROM cr WHERE k = 1) "
               "SELECT s.c, %5 || COALESCE(char(30) || rc.list, '') "
               "FROM s JOIN w ON w.c = s.c AND w.r = 1 JOIN t ON t.c = s.c AND t.r = 1 JOIN a ON a.c = s.c AND a.r = 1 "
               "LEFT JOIN rc ON rc.c = s.c LEFT JOIN fp ON fp.c = s.c AND fp.r = 1 LEFT JOIN fc ON fc.c = s.c AND fc.r = 1")
        .arg(ordersOf(source), weekdayOf(QStringLiteral("at")), slotOf(QStringLiteral("at")), recent, sums);
}

} // namespace bydefinition

// Every customer's kept sums (its newest orders in them, in rank order) and how many are named to be summed,
// as text.
QStringList customerContents(const PreferenceStore& store)
{
    QStringList out = contents(store, {"SELECT * FROM stored_customer_sums ORDER BY customer_id", "SELECT COUNT(*) FROM stored_customer_dirty"});
    for (QString& row : out) {
        QStringList records = row.split(QChar(30));
        std::sort(records.begin() + 1, records.end());
        row = records.join(QChar(30));
    }
    return out;
}

// The customers' sums the saves kept against those summed again from the index, under the same catalogue:
// from scratch as a rebuild sums them, and by their definition.
void expectCustomerSumsAgree(PreferenceStore& store)
{
    const QStringList kept = customerContents(store);
    PreferenceBatch batch;
    StoredCustomerSums::addRebuilt(batch);
    StoredCustomerSums::addRefreshed(batch, store);
    store.commit(batch);
    EXPECT_EQ(kept, customerContents(store));
    store.executeScript({QStringLiteral("DELETE FROM stored_customer_sums"), bydefinition::sumsOf(QStringLiteral("stored_order_index i"))});
    EXPECT_EQ(kept, customerContents(store));
}

} // namespace

// What a row holds, when a comparison fails.
void PrintTo(const StoredOrderRow& r, std::ostream* os)
{
    *os << r.seq << "/" << opt(r.linesSeq) << " " << r.id.toStdString() << " " << r.status.toStdString() << " " << r.type.toStdString() << " n"
        << opt(r.orderNumber) << " " << r.label.toStdString() << " src" << opt(r.sourceReference) << " c" << r.createdAt
        << " x" << opt(r.closedAt) << " h" << opt(r.firstEntryMs) << "-" << opt(r.lastEntryMs) << " s"
        << opt(r.cashSessionId) << " cu" << opt(r.customerId) << " k" << opt(r.courierId) << "/" << opt(r.courierName)
        << " by " << r.createdBy.toStdString() << "/" << opt(r.closedBy) << " w" << opt(r.commissionMemberId) << "/"
        << opt(r.commissionPercent) << " " << r.itemsCents << "+" << r.serviceFeeCents << "+" << r.deliveryFeeCents << "-"
        << r.discountCents << "=" << r.totalCents << " paid " << r.paidCents;
    for (const auto& paid : r.paidByMethod)
        *os << " " << paid.method.toStdString() << ":" << paid.cents << "/" << paid.payments << "@" << paid.firstPlace;
}

namespace {

GenericOrderPtr sampleOrder(const QString& id, GenericOrderStatus status = GenericOrderStatus::open, int day = 7)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa, status,
                                            std::nullopt, LocalDateTime::fromParts(2026, 3, day, 12, 0));
    o->orderNumber = id.size();
    return o;
}

GenericOrderItem sampleLine(const QString& productId, int quantity, double price)
{
    GenericOrderItem i;
    i.productId = productId;
    i.quantity = quantity;
    i.unitPrice = price;
    return i;
}

// A closed delivery with everything the index keeps, and a day of table orders around it.
struct IndexedDay {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
};

IndexedDay indexedDay()
{
    IndexedDay day;
    for (int i = 0; i < 6; ++i) {
        auto o = sampleOrder(QStringLiteral("o") + QString::number(i), i % 3 == 1 ? GenericOrderStatus::open : GenericOrderStatus::closed);
        day.orders.append(o);
        day.items.insert(o->id, {sampleLine(QStringLiteral("p1"), 2, 12.5), sampleLine(QStringLiteral("p2"), 1, 7.9)});
    }
    auto d = std::make_shared<GenericOrder>(QStringLiteral("d1"), QStringLiteral("Ana"), GenericOrderType::delivery,
                                            GenericOrderStatus::open, std::nullopt,
                                            LocalDateTime::fromParts(2026, 3, 7, 19, 30, 15));
    d->orderNumber = 12;
    d->sourceReference = QStringLiteral("online:abc");
    d->cashSessionId = QStringLiteral("cash_3");
    d->customerId = QStringLiteral("c9");
    d->courierId = QStringLiteral("k1");
    d->courierName = QStringLiteral("Rui");
    d->courierNameSnapshot = QStringLiteral("Rui Souza");
    d->courierCost = 4.5;
    d->deliveryAddress = QStringLiteral(" Rua B, 10 ");
    d->createdBy = QStringLiteral("Bia");
    d->waiterCommissionMemberId = QStringLiteral("waiter_1");
    d->waiterCommissionPercent = 8;
    d->serviceFeePercent = 10;
    d->deliveryFee = 6;
    d->discountValue = 2.5;
    d->addHistoryEntry(OrderHistoryAction::created, QStringLiteral("Pedido criado"), QStringLiteral("Bia"));
    d->history.last().timestamp = LocalDateTime::fromParts(2026, 3, 7, 19, 30, 15);
    d->addPayment(OrderPayment(QStringLiteral("Pix"), 30));
    d->addPayment(OrderPayment(QStringLiteral("Dinheiro"), 10.12));
    d->addPayment(OrderPayment(QStringLiteral("Pix"), 5));
    d->close();
    d->closedAt = LocalDateTime::fromParts(2026, 3, 7, 20, 5);
    d->addHistoryEntry(OrderHistoryAction::closed, QStringLiteral("Pedido fechado"), QStringLiteral("Caio"));
    d->history.last().timestamp = LocalDateTime::fromParts(2026, 3, 7, 20, 5);
    day.orders.append(d);
    day.items.insert(d->id, {sampleLine(QStringLiteral("p1"), 3, 9.99), sampleLine(QStringLiteral("p3"), 1, 4.5)});
    return day;
}

QString orderText(const GenericOrder& o) { return QString::fromStdString(o.toJson().dump()); }
QString linesText(const QString& id, const QList<GenericOrderItem>& lines)
{
    Json list = Json::array();
    for (const auto& l : lines)
        list.push_back(l.toJson());
    return QString::fromStdString(Json{{"orderId", json::text(id)}, {"items", list}}.dump());
}

class StoredOrderIndexTest : public test::OrdersStoreFixture {
protected:
    bool current() { return StoredOrderIndex(*store).isCurrent(); }
    // What the index holds against what the texts give now.
    void expectAgrees(const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_TRUE(current());
        const auto held = StoredOrderIndex(*store).rows();
        const auto derived = StoredOrderIndex::fromTexts(*store);
        ASSERT_EQ(held.size(), derived.size());
        for (size_t k = 0; k < held.size(); ++k)
            EXPECT_EQ(held[k], derived[k]) << derived[k].id.toStdString();
        expectRollupsAgree(*store);
        expectCustomerSumsAgree(*store);
    }
    // What an older program does: it writes the order list straight into the table.
    void writeBehindItsBack(const QString& sql)
    {
        const QString name = QStringLiteral("older_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

TEST_F(StoredOrderIndexTest, ARowHoldsWhatItsOrderAndLinesSay)
{
    const IndexedDay day = indexedDay();
    const auto& d = *day.orders.last();
    const StoredOrderRow r = StoredOrderRow::of(42, d, day.items.value(d.id), 7);
    EXPECT_EQ(r.seq, 42);
    EXPECT_EQ(r.linesSeq, 7);
    EXPECT_EQ(r.id, QStringLiteral("d1"));
    EXPECT_EQ(r.status, toStorage(GenericOrderStatus::closed));
    EXPECT_EQ(r.type, toStorage(GenericOrderType::delivery));
    EXPECT_EQ(r.orderNumber, 12);
    EXPECT_EQ(r.sourceReference, QStringLiteral("online:abc"));
    EXPECT_EQ(r.createdAt, StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 7, 19, 30, 15)));
    EXPECT_EQ(r.closedAt, StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 7, 20, 5)));
    EXPECT_EQ(r.firstEntryMs, LocalDateTime::fromParts(2026, 3, 7, 19, 30, 15).toEpochMilliseconds());
    EXPECT_EQ(r.lastEntryMs, LocalDateTime::fromParts(2026, 3, 7, 20, 5).toEpochMilliseconds());
    EXPECT_EQ(r.cashSessionId, QStringLiteral("cash_3"));
    EXPECT_EQ(r.customerId, QStringLiteral("c9"));
    EXPECT_EQ(r.courierId, QStringLiteral("k1"));
    EXPECT_EQ(r.courierName, QStringLiteral("Rui Souza")); // the name shown: the snapshot first
    EXPECT_EQ(r.courierCostCents, 450);
    EXPECT_EQ(r.deliveryAddress, QStringLiteral(" Rua B, 10 "));
    EXPECT_EQ(r.createdBy, QStringLiteral("Bia"));
    EXPECT_EQ(r.closedBy, QStringLiteral("Caio"));
    EXPECT_EQ(r.creatorName, QStringLiteral("Bia"));
    EXPECT_EQ(r.closerName, QStringLiteral("Caio"));
    EXPECT_EQ(r.commissionMemberId, QStringLiteral("waiter_1"));
    EXPECT_EQ(r.commissionPercent, 8);
    // 3 × 9,99 + 4,50 = 34,47; fee 3,45; delivery 6,00; discount 2,50.
    EXPECT_EQ(r.itemsCents, 3447);
    EXPECT_EQ(r.serviceFeeCents, 345);
    EXPECT_EQ(r.deliveryFeeCents, 600);
    EXPECT_EQ(r.discountCents, 250);
    EXPECT_EQ(r.totalCents, 3447 + 345 + 600 - 250);
    EXPECT_EQ(r.paidCents, 4512);
    // Pix twice, first of all; Dinheiro once, second.
    EXPECT_EQ(r.paidByMethod, (std::vector<StoredMethodPaid>{{"Dinheiro", 1012, 1, 1}, {"Pix", 3500, 2, 0}}));
    const StoredOrderRow open = StoredOrderRow::of(0, *day.orders[1], {}, std::nullopt);
    EXPECT_FALSE(open.closedAt);
    EXPECT_FALSE(open.closedBy);
    EXPECT_FALSE(open.closerName);
    EXPECT_FALSE(open.firstEntryMs);
    EXPECT_FALSE(open.courierName);
    EXPECT_FALSE(open.deliveryAddress);
    EXPECT_EQ(open.totalCents, 0);
}

// The names the reports credit: the newest entry of the action whose name (actor, else user) is not blank,
// trimmed; the creator as stored when no "created" entry names anyone.
TEST_F(StoredOrderIndexTest, ARowCreditsTheNewestNamedCreatorAndCloser)
{
    const auto entry = [](OrderHistoryAction action, const QString& user, std::optional<QString> actor) {
        OrderHistoryEntry e;
        e.action = action;
        e.user = user;
        e.actorName = std::move(actor);
        return e;
    };
    const auto created = OrderHistoryAction::created;
    const auto closed = OrderHistoryAction::closed;
    const struct {
        const char* name;
        QList<OrderHistoryEntry> history;
        QString creator;
        std::optional<QString> closer;
    } cases[] = {
        {"newest named", {entry(created, "Ana", {}), entry(created, "Bia", {}), entry(closed, " Caio ", {})}, "Bia", QStringLiteral("Caio")},
        {"a blank actor is passed over, not its user",
         {entry(created, "Ana", {}), entry(created, "Bia", QStringLiteral("  ")), entry(closed, "Caio", {}), entry(closed, "Dan", QStringLiteral(""))},
         "Ana", QStringLiteral("Caio")},
        {"the actor before the user", {entry(created, "tablet-3", QStringLiteral(" Eva ")), entry(closed, "caixa", QStringLiteral("Rui"))}, "Eva", QStringLiteral("Rui")},
        {"no one named", {entry(created, " ", {}), entry(OrderHistoryAction::itemAdded, "Ana", {})}, " Zé ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenericOrder o(QStringLiteral("o1"), QStringLiteral("1"), GenericOrderType::mesa, GenericOrderStatus::closed,
                       std::nullopt, LocalDateTime::fromParts(2026, 3, 7, 12));
        o.createdBy = QStringLiteral(" Zé ");
        o.history = c.history;
        const StoredOrderRow r = StoredOrderRow::of(1, o, {}, std::nullopt);
        EXPECT_EQ(r.creatorName, c.creator);
        EXPECT_EQ(r.closerName, c.closer);
    }
}

// The first start after the upgrade: the lists are there, the index is not; the load builds it from them,
// unreadable texts left out.
TEST_F(StoredOrderIndexTest, BuiltOnTheFirstOpenOfAnOldStore)
{
    const IndexedDay day = indexedDay();
    QStringList orders;
    for (const auto& o : day.orders)
        orders << orderText(*o);
    orders.insert(2, QStringLiteral("{\"id\": 12"));
    QStringList lines;
    for (auto it = day.items.cbegin(); it != day.items.cend(); ++it)
        lines << linesText(it.key(), it.value());
    store->setStringList(prefkeys::genericOrders, orders);
    store->setStringList(prefkeys::genericOrderItems, lines);
    store = std::make_unique<PreferenceStore>(path);
    EXPECT_FALSE(current());
    reopen();
    expectAgrees("after the first load");
    EXPECT_EQ(StoredOrderIndex(*store).rows().size(), size_t(day.orders.size()));
    EXPECT_EQ(StoredOrderIndex(*store).rows().back().paidCents, 4512);
    reopen();
    expectAgrees("after the second load");
}

// The texts of an old store with what a page boundary could get wrong: an unreadable order, an id stored
// twice, an order without lines, an id with two lists (the later counts) and one whose later list is unreadable
// (the earlier counts), and a list of no order.
void writeAwkwardOldStore(PreferenceStore& store)
{
    const IndexedDay day = indexedDay();
    QStringList orders;
    for (const auto& o : day.orders)
        orders << orderText(*o);
    orders.insert(2, QStringLiteral("{\"id\": 12"));
    orders << orderText(*day.orders[3]); // o3 again
    orders << orderText(*sampleOrder(QStringLiteral("bare"), GenericOrderStatus::closed, 8));
    QStringList lines;
    for (auto it = day.items.cbegin(); it != day.items.cend(); ++it)
        lines << linesText(it.key(), it.value());
    lines << linesText(QStringLiteral("o0"), {sampleLine(QStringLiteral("p7"), 5, 3.25)});
    lines << linesText(QStringLiteral("o4"), {sampleLine(QStringLiteral("p8"), 1, 1)}).replace(QStringLiteral("\"items\":["),
                                                                                                  QStringLiteral("\"items\":7,["));
    lines << linesText(QStringLiteral("gone"), {sampleLine(QStringLiteral("p1"), 1, 1)});
    store.setStringList(prefkeys::genericOrders, orders);
    store.setStringList(prefkeys::genericOrderItems, lines);
}

// Built a page at a time, at every page size, the index holds what the texts give, as one batch builds it.
TEST_F(StoredOrderIndexTest, BuiltAPageAtATimeItHoldsWhatTheTextsGive)
{
    writeAwkwardOldStore(*store);
    store = std::make_unique<PreferenceStore>(path);
    ASSERT_FALSE(current());
    const auto derived = StoredOrderIndex::fromTexts(*store);
    ASSERT_EQ(derived.size(), size_t(9));
    for (const int pageSize : {1, 2, 3, 4, 7, 2000}) {
        SCOPED_TRACE(pageSize);
        EXPECT_TRUE(QCoro::waitFor(OrdersRepository::buildIndexInPages(*store, pageSize)));
        expectAgrees("after the paged build");
    }
    // A store that already had an index: every row of it replaced.
    OrdersRepository(*store).replaceAll(indexedDay().orders, indexedDay().items);
    EXPECT_TRUE(QCoro::waitFor(OrdersRepository::buildIndexInPages(*store, 2)));
    expectAgrees("over an index in use");
}

// A list written while the index is being built, even before the lines were read, leaves it stale; the next
// load builds it again from the texts as they are then.
TEST_F(StoredOrderIndexTest, APagedBuildMeetingAWriteLeavesTheIndexStale)
{
    writeAwkwardOldStore(*store);
    store = std::make_unique<PreferenceStore>(path);
    QTimer::singleShot(0, [this] {
        QStringList lines = *store->getStringList(prefkeys::genericOrderItems);
        lines << linesText(QStringLiteral("o1"), {sampleLine(QStringLiteral("p5"), 2, 4)});
        store->setStringList(prefkeys::genericOrderItems, lines);
    });
    EXPECT_FALSE(QCoro::waitFor(OrdersRepository::buildIndexInPages(*store, 2)));
    EXPECT_FALSE(current());
    store = std::make_unique<PreferenceStore>(path);
    QCoro::waitFor(OrdersRepository(*store).load(OrdersWorkingSet::at(Clock::now(), {})));
    expectAgrees("after the next load");
}

TEST_F(StoredOrderIndexTest, AgreesAfterSavesDeletesRestoresAndClears)
{
    IndexedDay day = indexedDay();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    expectAgrees("a restore");
    auto loaded = reopen();
    OrdersRepository repository(*store);
    auto save = [&] { repository.saveNow(loaded.orders, loaded.items); };

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Step> steps{
        {"a closed order's payment, named", [&] {
             loaded.orders[0]->payments.append(OrderPayment(QStringLiteral("Debito"), 20));
             repository.markChanged(loaded.orders[0]);
         }},
        {"a closed order's closing moved to another day", [&] {
             loaded.orders[0]->closedAt = LocalDateTime::fromParts(2026, 2, 1, 12, 0);
             repository.markChanged(loaded.orders[0]);
         }},
        {"a closed order's lines alone", [&] {
             loaded.items[loaded.orders[2]->id][0].quantity = 9;
             repository.markItemsChanged(loaded.orders[2]->id);
         }},
        {"an open order edited in place", [&] { loaded.orders[1]->discountValue = 4; }},
        {"a new order with lines", [&] {
             auto o = sampleOrder(QStringLiteral("n1"));
             loaded.orders.append(o);
             loaded.items.insert(o->id, {sampleLine(QStringLiteral("p4"), 1, 3)});
         }},
        {"a delete", [&] {
             const QString id = loaded.orders.takeAt(3)->id;
             loaded.items.remove(id);
             repository.markRemoved(id);
         }},
        {"an order memory lets go of", [&] {
             const QString id = loaded.orders.takeAt(0)->id;
             loaded.items.remove(id);
         }},
        {"lines of an order memory let go of, removed by a delete", [&] { repository.markRemoved(QStringLiteral("o0")); }},
        {"lines of an open order emptied", [&] { loaded.items[loaded.orders[0]->id].clear(); }},
        {"a closed order reopened", [&] { loaded.orders[3]->reopen(); }},
        // The operators' sums count entries by their own day and orders by their creation day.
        {"entries on an open and a closed order, days later", [&] {
             for (int k : {1, 2}) {
                 loaded.orders[k]->addHistoryEntry(OrderHistoryAction::itemServed, QStringLiteral("Servido"), QStringLiteral("Duda"));
                 loaded.orders[k]->history.last().timestamp = LocalDateTime::fromParts(2026, 3, 9, 23, 59, 59);
             }
         }},
        {"an order's creation moved to another month", [&] {
             loaded.orders[1]->createdAt = LocalDateTime::fromParts(2026, 2, 27, 18, 0);
             repository.markChanged(loaded.orders[1]);
         }},
        {"a delivery's lines alone", [&] {
             loaded.items[QStringLiteral("d1")][0].quantity = 7;
             repository.markItemsChanged(QStringLiteral("d1"));
         }},
        {"another delivery of its customer, bought alike", [&] {
             auto o = sampleOrder(QStringLiteral("d2"), GenericOrderStatus::closed);
             o->type = GenericOrderType::delivery;
             o->customerId = QStringLiteral("c9");
             o->closedAt = LocalDateTime::fromParts(2026, 3, 9, 11, 0);
             loaded.orders.append(o);
             loaded.items.insert(o->id, {sampleLine(QStringLiteral("p3"), 7, 4.5)});
         }},
        {"the catalogue changed", [&] {
             StoredCustomerSums::stampCatalogue(*store, {{QStringLiteral("p1"), QStringLiteral("cat-b")},
                                                         {QStringLiteral("p3"), QStringLiteral("cat-b")}});
         }},
        {"a delivery moved to another customer", [&] {
             const auto d2 = std::find_if(loaded.orders.begin(), loaded.orders.end(), [](const auto& o) { return o->id == u"d2"; });
             (*d2)->customerId = QStringLiteral("c8");
             repository.markChanged(*d2);
         }},
        {"a delivery reopened", [&] {
             const auto d1 = std::find_if(loaded.orders.begin(), loaded.orders.end(), [](const auto& o) { return o->id == u"d1"; });
             (*d1)->reopen();
         }},
    };
    // The favourite categories follow a catalogue.
    StoredCustomerSums::stampCatalogue(*store, {{QStringLiteral("p1"), QStringLiteral("cat-a")}, {QStringLiteral("p3"), QStringLiteral("cat-b")}});
    const auto kept = StoredDeliveryTotals::clientele(*store, 0, 0, {}, {}, {{QStringLiteral("p1"), QStringLiteral("cat-a")},
                                                                            {QStringLiteral("p3"), QStringLiteral("cat-b")}}).kept;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().favouriteProduct(), QStringLiteral("p1"));
    EXPECT_EQ(kept.front().favouriteCategory(), QStringLiteral("cat-a"));
    for (const auto& step : steps) {
        step.run();
        save();
        expectAgrees(step.name);
    }
    auto again = reopen();
    expectAgrees("a reopen");
    EXPECT_EQ(StoredOrderIndex(*store).rows().size(), size_t(again.orders.size()));

    OrdersRepository(*store).markReplaced();
    OrdersRepository(*store).saveNow({sampleOrder(QStringLiteral("r1"))}, {});
    expectAgrees("a restore staged in memory");
    OrdersRepository(*store).removeAll();
    expectAgrees("a clear");
    EXPECT_TRUE(StoredOrderIndex(*store).rows().empty());
}

// Today's closings leave today's sums to be summed again later: until then a period over today reads that
// day from its rows, and a later day's save sums it.
TEST_F(StoredOrderIndexTest, ADayStillBeingClosedIsReadFromItsRows)
{
    const IndexedDay written = indexedDay();
    OrdersRepository(*store).replaceAll(written.orders, written.items);
    auto day = reopen();
    OrdersRepository repository(*store);
    const LocalDateTime now = Clock::now();
    auto today = sampleOrder(QStringLiteral("t1"), GenericOrderStatus::closed);
    today->closedAt = now;
    today->addPayment(OrderPayment(QStringLiteral("Pix"), 7));
    day.orders.append(today);
    day.items.insert(today->id, {sampleLine(QStringLiteral("p1"), 2, 3.5)});
    repository.saveNow(day.orders, day.items);
    // Moved into an old day and back out: the old day is summed again at once.
    day.orders[0]->closedAt = LocalDateTime::fromParts(2026, 1, 10, 9, 0);
    repository.markChanged(day.orders[0]);
    repository.saveNow(day.orders, day.items);

    const qint64 from = StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 1, 1));
    const qint64 to = StoredOrderRow::wallClock(now.startOfDay().addDays(2));
    const QString where = QStringLiteral("closed_at >= ? AND closed_at < ?");
    const auto byRows = StoredOrderSums::of(*store, where, {from, to}, {});
    const auto split = StoredOrderSums::of(*store, where, {from, to}, {}, {from, to, std::nullopt});
    const auto key = [](const StoredOrderSums& s) {
        QStringList out;
        for (const auto& g : s.groups)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(g.hour).arg(g.orders).arg(g.totalCents).arg(g.paidCents)
                       .arg(g.receivableCents).arg(g.firstSeq).arg(g.settled);
        for (const auto& m : s.methods)
            out << QStringLiteral("%1 %2 %3 %4 %5").arg(m.method).arg(m.cents).arg(m.payments).arg(m.firstSeq).arg(m.firstPlace);
        return out;
    };
    EXPECT_EQ(key(byRows), key(split));
    EXPECT_FALSE(split.groups.empty());
    qint64 dirty = -1;
    store->select("SELECT COUNT(*) FROM stored_order_dirty_days", {}, [&](const QSqlQuery& q) { dirty = q.value(0).toLongLong(); });
    EXPECT_EQ(dirty, 1); // today alone
    expectRollupsAgree(*store);
}

// A save may leave the days it changes dirty, in its own transaction: until a later one sums them the sums
// of a period read those days from their rows, and summing them, alone or in the next save, leaves the
// rollups as summing every day again does.
TEST_F(StoredOrderIndexTest, DaysASaveLeavesDirtyAreReadFromTheirRowsUntilSummed)
{
    const qint64 from = StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 1, 1));
    const qint64 to = StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 31));
    const QString where = QStringLiteral("closed_at >= ? AND closed_at < ?");
    const auto sums = [&](bool split) {
        const auto s = split ? StoredOrderSums::of(*store, where, {from, to}, {}, {from, to, std::nullopt})
                             : StoredOrderSums::of(*store, where, {from, to}, {});
        QStringList out;
        for (const auto& g : s.groups)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(g.hour).arg(g.orders).arg(g.totalCents).arg(g.paidCents).arg(g.firstSeq)
                       .arg(g.settled);
        for (const auto& m : s.methods)
            out << QStringLiteral("%1 %2 %3 %4").arg(m.method).arg(m.cents).arg(m.payments).arg(m.firstPlace);
        return out;
    };
    const auto dirtyDays = [&] {
        return contents(*store, {"SELECT 'closing', day FROM stored_order_dirty_days", "SELECT 'opened', day FROM "
                                 "stored_order_dirty_opened_days", "SELECT 'entry', day FROM stored_order_dirty_entry_days"});
    };
    const qint64 march7 = StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 7)) / 86400000000;
    const qint64 february1 = StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 2, 1)) / 86400000000;

    struct Way {
        const char* name;
        std::function<void(OrdersRepository&, OrdersSnapshot&)> sum;
    };
    const Way ways[] = {
        {"summed on their own", [](OrdersRepository& r, OrdersSnapshot&) { r.sumDirtyDays(); }},
        {"summed by the next save", [](OrdersRepository& r, OrdersSnapshot& s) { r.saveNow(s.orders, s.items); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const IndexedDay written = indexedDay();
        OrdersRepository(*store).replaceAll(written.orders, written.items);
        auto day = reopen();
        OrdersRepository repository(*store);
        ASSERT_TRUE(dirtyDays().isEmpty());
        // Stamped as a rate save does, one closing moved to another month, one paid again, an entry added.
        for (const auto& o : day.orders)
            if (o->status == GenericOrderStatus::closed) {
                o->waiterCommissionMemberId = QStringLiteral("waiter_9");
                o->waiterCommissionPercent = 3;
                repository.markChanged(o);
            }
        day.orders[0]->closedAt = LocalDateTime::fromParts(2026, 2, 1, 12, 0);
        day.orders[2]->payments.append(OrderPayment(QStringLiteral("Debito"), 20));
        day.orders[2]->addHistoryEntry(OrderHistoryAction::itemServed, QStringLiteral("Servido"), QStringLiteral("Duda"));
        day.orders[2]->history.last().timestamp = LocalDateTime::fromParts(2026, 3, 8, 9, 0);
        PreferenceBatch batch;
        const auto saved = repository.addToBatch(batch, day.orders, day.items, OrdersRepository::DaySums::leftDirty);
        store->commit(batch);
        saved();

        const QStringList dirty = dirtyDays();
        for (const qint64 d : {march7, february1})
            EXPECT_TRUE(dirty.contains(QStringLiteral("closing %1").arg(d))) << dirty.join(u", ").toStdString();
        EXPECT_TRUE(dirty.contains(QStringLiteral("opened %1").arg(march7))) << dirty.join(u", ").toStdString();
        EXPECT_TRUE(std::any_of(dirty.cbegin(), dirty.cend(), [](const QString& d) { return d.startsWith(u"entry "); }));
        EXPECT_EQ(sums(true), sums(false));
        EXPECT_TRUE(current());
        EXPECT_EQ(StoredOrderIndex(*store).rows(), StoredOrderIndex::fromTexts(*store));

        way.sum(repository, day);
        EXPECT_EQ(dirtyDays(), QStringList{});
        EXPECT_EQ(sums(true), sums(false));
        expectAgrees("once summed");
    }
}

// Stored records memory no longer holds, changed in their commission alone, are written back where they are,
// summed at once or left dirty for a run of saves: the index and every rollup agree with the texts, the lines
// and history rows stay, and only the closing days go dirty. A record of an id memory holds or names removed
// is left out, and all of them while a replacement is staged.
TEST_F(StoredOrderIndexTest, RecordsRestampedInPlaceKeepTheIndexAgreeing)
{
    const auto dirtyDays = [&] {
        return contents(*store, {"SELECT 'closing', day FROM stored_order_dirty_days", "SELECT 'opened', day FROM "
                                 "stored_order_dirty_opened_days", "SELECT 'entry', day FROM stored_order_dirty_entry_days"});
    };
    const QString march7 = QStringLiteral("closing %1").arg(StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 7)) / 86400000000);
    for (const auto daySums : {OrdersRepository::DaySums::summed, OrdersRepository::DaySums::leftDirty}) {
        SCOPED_TRACE(daySums == OrdersRepository::DaySums::summed ? "summed" : "left dirty");
        const IndexedDay written = indexedDay();
        OrdersRepository(*store).replaceAll(written.orders, written.items);
        auto day = reopen();
        OrdersRepository repository(*store);
        // Memory lets go of the closed orders but o0, and names o3 removed.
        OrdersSnapshot memory;
        for (const auto& o : day.orders)
            if (o->status != GenericOrderStatus::closed || o->id == QLatin1String("o0")) {
                memory.orders.append(o);
                memory.items.insert(o->id, day.items.value(o->id));
            }
        repository.saveNow(memory.orders, memory.items);
        repository.markRemoved(QStringLiteral("o3"));
        auto records = repository.readRecords(repository.selectStored(QStringLiteral("1"), {}, {}));
        ASSERT_EQ(records.size(), size_t(written.orders.size()));
        QHash<QString, GenericOrderPtr> stamped;
        for (const auto& record : records) {
            record.order->waiterCommissionMemberId = QStringLiteral("waiter_9");
            record.order->waiterCommissionPercent = 3;
            stamped.insert(record.order->id, record.order);
        }
        PreferenceBatch batch;
        const auto saved = repository.addToBatch(batch, memory.orders, memory.items, daySums, records);
        store->commit(batch);
        saved();

        const OrdersRepository stored(*store);
        for (const auto& o : written.orders) {
            SCOPED_TRACE(o->id.toStdString());
            const auto found = stored.loadStored(o->id);
            if (o->id == QLatin1String("o3")) {
                EXPECT_FALSE(found);
                continue;
            }
            ASSERT_TRUE(found);
            const bool restamped = o->status == GenericOrderStatus::closed && o->id != QLatin1String("o0");
            const auto held = std::find_if(memory.orders.cbegin(), memory.orders.cend(), [&](const auto& m) { return m->id == o->id; });
            EXPECT_EQ(orderText(*found->order), orderText(restamped ? *stamped.value(o->id) : **held));
            EXPECT_EQ(found->lines, written.items.value(o->id));
        }
        if (daySums == OrdersRepository::DaySums::leftDirty) {
            // The removal makes its opening day dirty too; the history rows stay, so no entry day is.
            const QStringList dirty = dirtyDays();
            EXPECT_TRUE(dirty.contains(march7)) << dirty.join(u", ").toStdString();
            EXPECT_FALSE(std::any_of(dirty.cbegin(), dirty.cend(), [](const QString& d) { return d.startsWith(u"entry "); }))
                << dirty.join(u", ").toStdString();
            EXPECT_EQ(StoredOrderIndex(*store).rows(), StoredOrderIndex::fromTexts(*store));
            repository.sumDirtyDays();
        }
        EXPECT_EQ(dirtyDays(), QStringList{});
        expectAgrees("restamped in place");

        // A restore staged in memory drops what memory does not give, restamped or not.
        repository.markReplaced();
        PreferenceBatch replacing;
        const auto replaced = repository.addToBatch(replacing, memory.orders, memory.items, daySums, records);
        store->commit(replacing);
        replaced();
        EXPECT_FALSE(stored.loadStored(QStringLiteral("d1")));
        expectAgrees("replaced");
    }
}

// A write the index did not see (an older program, a repair by hand) is found at the next open, and so is
// an older index; the load builds it again from the texts.
// A store whose rollups an earlier version summed (the commissions then kept per closer and day, without
// the months) sums them again when it is opened, and they agree with the index.
TEST_F(StoredOrderIndexTest, RollupsOfAnEarlierVersionAreSummedAgain)
{
    const IndexedDay written = indexedDay();
    OrdersRepository(*store).replaceAll(written.orders, written.items);
    reopen();
    store->executeScript({QStringLiteral("DROP TABLE stored_order_month_closers"), QStringLiteral("DROP TABLE stored_order_day_closers"),
                          QStringLiteral("DROP TABLE stored_order_month_products"), QStringLiteral("DROP TABLE stored_order_entry_days"),
                          QStringLiteral("UPDATE stored_order_index_state SET value = 1 WHERE name = 'rollups'")});
    store = std::make_unique<PreferenceStore>(path);
    EXPECT_TRUE(current());
    for (const char* table : {"stored_order_month_closers", "stored_order_month_products", "stored_order_entry_days",
                              "stored_order_entry_months", "stored_order_day_opened", "stored_order_day_closed"}) {
        int rows = 0;
        store->select((std::string("SELECT COUNT(*) FROM ") + table).c_str(), {}, [&](const QSqlQuery& q) { rows = q.value(0).toInt(); });
        EXPECT_GT(rows, 0) << table;
    }
    expectAgrees("after the upgrade");
}

TEST_F(StoredOrderIndexTest, RebuiltWhenTheListsChangedBehindItsBack)
{
    struct Case {
        const char* name;
        QString sql;
        bool saveBeforeReopen; // this program saves in between, not knowing
    };
    const QString orders = prefkeys::genericOrders;
    const QString lines = prefkeys::genericOrderItems;
    const std::vector<Case> cases{
        {"an order's text rewritten",
         QStringLiteral("UPDATE pref_list SET value = replace(value, 'Mesa o2', 'Mesa 99') WHERE key = '%1'").arg(orders), false},
        {"an order removed", QStringLiteral("DELETE FROM pref_list WHERE key = '%1' AND seq = %2").arg(orders).arg(kPreferenceListSpacing), false},
        {"lines rewritten, then a save of this program",
         QStringLiteral("UPDATE pref_list SET value = replace(value, '\"quantity\":2', '\"quantity\":5') WHERE key = '%1'").arg(lines), true},
        {"an order added, then a save of this program",
         QStringLiteral("INSERT INTO pref_list (key, seq, value) SELECT key, seq + 7, replace(value, '\"o1\"', '\"x1\"') FROM "
                        "pref_list WHERE key = '%1' AND seq = %2").arg(orders).arg(kPreferenceListSpacing), true},
        {"an index of another version",
         QStringLiteral("UPDATE stored_order_index_state SET value = 0 WHERE name = 'version'"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedDay day = indexedDay();
        OrdersRepository(*store).replaceAll(day.orders, day.items);
        auto loaded = reopen();
        writeBehindItsBack(c.sql);
        if (c.saveBeforeReopen) {
            loaded.orders[1]->label = QStringLiteral("Balcao");
            OrdersRepository(*store).saveNow(loaded.orders, loaded.items);
        }
        store = std::make_unique<PreferenceStore>(path);
        EXPECT_FALSE(current());
        reopen();
        expectAgrees("after the load");
    }
}

// Sums of an older version (or lost) are summed again when the store is next opened, the index untouched.
TEST_F(StoredOrderIndexTest, CustomerSumsOfAnotherVersionAreSummedAgain)
{
    const IndexedDay day = indexedDay();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    reopen();
    const QStringList kept = customerContents(*store);
    ASSERT_EQ(kept.size(), 2); // c9's sums, nothing dirty
    writeBehindItsBack(QStringLiteral("UPDATE stored_order_index_state SET value = 0 WHERE name = 'customers'"));
    writeBehindItsBack(QStringLiteral("DELETE FROM stored_customer_sums"));
    store = std::make_unique<PreferenceStore>(path);
    EXPECT_TRUE(current());
    EXPECT_EQ(customerContents(*store), kept);
}

// What a customer's sums hold: the weekday and slot met most often (a tie to the latest), the favourite by
// quantity, then amount, a category over its products, and the five newest orders with the newest one's
// address. The amounts are the report's and compared there.
TEST_F(StoredOrderIndexTest, ACustomersSumsHoldWhatItsDeliveriesSay)
{
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    const auto delivery = [&](const QString& id, const LocalDateTime& closed, QList<GenericOrderItem> lines, double paid) {
        auto o = sampleOrder(id, GenericOrderStatus::closed);
        o->type = GenericOrderType::delivery;
        o->customerId = QStringLiteral("c1");
        o->closedAt = closed;
        o->deliveryAddress = QStringLiteral("Rua ") + id;
        if (paid > 0)
            o->payments = {OrderPayment(QStringLiteral("Pix"), paid)};
        orders.append(o);
        items.insert(id, lines);
    };
    // Tuesday 2026-03-03 12:00 and 13:00 (lunch), Friday 2026-03-06 20:00 (night), then Friday 2026-03-13 09:00
    // (morning): two Tuesdays and two Fridays, the Friday met latest.
    delivery(QStringLiteral("a"), LocalDateTime::fromParts(2026, 3, 3, 12, 0), {sampleLine(QStringLiteral("p1"), 2, 5)}, 10);
    delivery(QStringLiteral("b"), LocalDateTime::fromParts(2026, 3, 3, 13, 0), {sampleLine(QStringLiteral("p2"), 2, 6)}, 0);
    delivery(QStringLiteral("c"), LocalDateTime::fromParts(2026, 3, 6, 20, 0), {sampleLine(QStringLiteral("p1"), 1, 5)}, 4);
    delivery(QStringLiteral("d"), LocalDateTime::fromParts(2026, 3, 13, 9, 0),
             {sampleLine(QStringLiteral("p2"), 1, 6), sampleLine(QStringLiteral("p3"), 3, 1)}, 6);
    // And a Monday, a Wednesday and a Thursday of January at night.
    for (int k = 0; k < 3; ++k)
        delivery(QStringLiteral("e%1").arg(k), LocalDateTime::fromParts(2026, 1, k == 0 ? 5 : 6 + k, 19, 0), {}, 0);
    // Texts keep whatever they hold through the packed sums.
    const QString oddLabel = QStringLiteral("Mesa a \\x") + QChar(30) + QChar(31) + QStringLiteral("\\");
    orders[0]->label = oddLabel;
    orders[3]->deliveryAddress = QStringLiteral("Rua ") + QChar(31) + QStringLiteral(" d\\y");
    OrdersRepository(*store).replaceAll(orders, items);
    const auto read = StoredDeliveryTotals::clientele(*store, 0, 0, {}, {}, {{QStringLiteral("p1"), QStringLiteral("g1")}, {QStringLiteral("p3"), QStringLiteral("g1")},
                                                                            {QStringLiteral("p2"), QStringLiteral("g2")}});
    ASSERT_EQ(read.kept.size(), 1u);
    const auto& c = read.kept.front();
    EXPECT_EQ(c.firstAt, StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 1, 5, 19, 0)));
    EXPECT_EQ(c.lastAt, StoredOrderRow::wallClock(LocalDateTime::fromParts(2026, 3, 13, 9, 0)));
    EXPECT_EQ(c.orders, 7);
    // Friday; night; p1, p2 and p3 all 3 units, p2 for the most; g1 holds p1 and p3: 6 units.
    EXPECT_EQ(c.weekday, 5);
    EXPECT_EQ(c.slot, 3);
    EXPECT_EQ(c.favouriteProduct(), QStringLiteral("p2"));
    EXPECT_EQ(c.favouriteCategory(), QStringLiteral("g1"));
    EXPECT_EQ(c.address(), orders[3]->deliveryAddress);
    QStringList recent;
    for (int k = 0; k < c.recentCount; ++k)
        recent << c.label(k);
    EXPECT_EQ(recent, (QStringList{"Mesa d", "Mesa c", "Mesa b", oddLabel, "Mesa e2"}));
}

// This test program started again as `childTest` with `env`, killed -9 `delayMs` after it printed `line`.
::testing::AssertionResult killedAfter(const char* childTest, const QProcessEnvironment& env, const QByteArray& line, int delayMs)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(childTest)});
    if (!child.waitForStarted(10000))
        return ::testing::AssertionFailure() << childTest << " did not start";
    QByteArray out;
    while (!out.contains(line) && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    if (!out.contains(line))
        return ::testing::AssertionFailure() << childTest << " ended before saying " << line.toStdString() << ": " << out.toStdString();
    QThread::msleep(static_cast<unsigned long>(delayMs));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    return ::testing::AssertionSuccess();
}

constexpr const char* kKillChildEnv = "MESAVO_ORDER_INDEX_KILL_CHILD";
constexpr const char* kKillWorkingSetEnv = "MESAVO_ORDER_INDEX_KILL_WORKING_SET";

// The other process of the test below, started from this same program: saves orders over the store of its
// folder in a loop (new orders with lines, lines of closed ones changed, deletes) and says "saved N" after
// each commit. Every other save leaves its days dirty, and every fourth then sums them in a transaction of
// their own.
TEST(StoredOrderIndexKillChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kKillChildEnv);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of AStoreKilledMidSaveReopensWithTheIndexAgreeingOrRebuilt";
    PreferenceStore store(folder + QStringLiteral("/prefs.sqlite"));
    // Over a working set the saves also delete orders memory does not hold.
    const bool workingSet = qEnvironmentVariableIsSet(kKillWorkingSetEnv);
    auto loaded = QCoro::waitFor(workingSet ? OrdersRepository(store).load(OrdersWorkingSet::at(Clock::now(), {}))
                                            : OrdersRepository(store).load());
    OrdersRepository repository(store);
    QSet<QString> held;
    for (const auto& o : loaded.orders)
        held.insert(o->id);
    QStringList outside;
    for (const auto& row : StoredOrderIndex(store).rows())
        if (workingSet && !held.contains(row.id))
            outside << row.id;
    for (int n = 1;; ++n) {
        if (!outside.isEmpty() && n % 2 == 0)
            repository.markRemoved(outside.takeFirst());
        for (int k = 0; k < 150; ++k) {
            auto o = sampleOrder(QStringLiteral("n%1_%2").arg(n).arg(k), GenericOrderStatus::closed, 1 + n % 28);
            if (k % 10 == 0) {
                o->type = GenericOrderType::delivery;
                o->customerId = QStringLiteral("c%1").arg(k % 3);
            }
            loaded.orders.append(o);
            loaded.items.insert(o->id, {sampleLine(QStringLiteral("p1"), k % 4 + 1, 2.5)});
        }
        const QString changed = loaded.orders[n % loaded.orders.size()]->id;
        loaded.items[changed].append(sampleLine(QStringLiteral("p9"), 1, 1));
        repository.markItemsChanged(changed);
        if (n % 3 == 0) {
            const QString gone = loaded.orders.takeAt(n % loaded.orders.size())->id;
            loaded.items.remove(gone);
            repository.markRemoved(gone);
        }
        if (n % 2 == 0) {
            // Every other one also rates the stored orders beyond memory in place, as a rate save does.
            std::vector<OrdersRepository::StoredRecord> restamped;
            if (n % 4 == 2) {
                QSet<QString> memoryIds;
                for (const auto& o : loaded.orders)
                    memoryIds.insert(o->id);
                restamped = repository.readRecords(repository.selectStored(QStringLiteral("1"), {}, memoryIds));
                for (const auto& record : restamped)
                    record.order->waiterCommissionPercent = n % 7;
            }
            PreferenceBatch batch;
            const auto saved = repository.addToBatch(batch, loaded.orders, loaded.items, OrdersRepository::DaySums::leftDirty,
                                                     restamped);
            store.commit(batch);
            saved();
            if (n % 4 == 0)
                repository.sumDirtyDays();
        } else {
            repository.saveNow(loaded.orders, loaded.items);
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}

constexpr const char* kBuildKillChildEnv = "MESAVO_ORDER_INDEX_BUILD_KILL_CHILD";

// The other process of the test below: builds the index of its folder's store again and again, a few orders a
// page, saying "built N" after each build.
TEST(StoredOrderIndexKillChild, BuildsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kBuildKillChildEnv);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of AStoreKilledMidBuildReopensStaleOrAgreeing";
    PreferenceStore store(folder + QStringLiteral("/prefs.sqlite"));
    for (int n = 1;; ++n) {
        if (!QCoro::waitFor(OrdersRepository::buildIndexInPages(store, 20)))
            return;
        std::printf("built %d\n", n);
        std::fflush(stdout);
    }
}

// Killed anywhere in a paged build, the store reopens with the index stale (built again by the next load) or
// current and agreeing with the texts; the texts are untouched.
TEST(StoredOrderIndexKillTest, AStoreKilledMidBuildReopensStaleOrAgreeing)
{
    for (const int delayMs : {0, 5, 15, 45}) {
        SCOPED_TRACE(delayMs);
        test::TempDataDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        QStringList texts;
        {
            PreferenceStore store(path);
            IndexedDay many;
            for (int k = 0; k < 600; ++k) {
                auto o = sampleOrder(QStringLiteral("b%1").arg(k), k % 5 ? GenericOrderStatus::closed : GenericOrderStatus::open,
                                     1 + k % 28);
                if (k % 10 == 0) {
                    o->type = GenericOrderType::delivery;
                    o->customerId = QStringLiteral("c%1").arg(k % 7);
                }
                many.orders.append(o);
                many.items.insert(o->id, {sampleLine(QStringLiteral("p%1").arg(k % 9), k % 4 + 1, 2.5)});
            }
            OrdersRepository(store).replaceAll(many.orders, many.items);
            store.executeScript({QStringLiteral("UPDATE stored_order_index_state SET value = 1 WHERE name = 'stale'")});
            texts = *store.getStringList(prefkeys::genericOrders) + *store.getStringList(prefkeys::genericOrderItems);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kBuildKillChildEnv), dir.path());
        ASSERT_TRUE(killedAfter("StoredOrderIndexKillChild.BuildsUntilKilled", env, "built 1\n", delayMs));

        PreferenceStore store(path);
        EXPECT_EQ(*store.getStringList(prefkeys::genericOrders) + *store.getStringList(prefkeys::genericOrderItems), texts);
        StoredOrderIndex index(store);
        if (index.isCurrent())
            EXPECT_EQ(index.rows(), StoredOrderIndex::fromTexts(store));
        const auto loaded = QCoro::waitFor(OrdersRepository(store).load(OrdersWorkingSet::at(Clock::now(), {})));
        EXPECT_TRUE(index.isCurrent());
        EXPECT_EQ(index.rows(), StoredOrderIndex::fromTexts(store));
        expectRollupsAgree(store);
        expectCustomerSumsAgree(store);
    }
}

TEST(StoredOrderIndexKillTest, AStoreKilledMidSaveReopensWithTheIndexAgreeingOrRebuilt)
{
    for (const auto& [delayMs, workingSet] : {std::pair{0, false}, {1, false}, {3, false}, {7, false}, {15, false}, {30, false},
                                              {0, true}, {3, true}, {15, true}}) {
        SCOPED_TRACE(delayMs);
        SCOPED_TRACE(workingSet ? "over a working set" : "over every order");
        test::TempDataDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        {
            PreferenceStore store(path);
            const IndexedDay day = indexedDay();
            OrdersRepository(store).replaceAll(day.orders, day.items);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillChildEnv), dir.path());
        if (workingSet)
            env.insert(QString::fromLatin1(kKillWorkingSetEnv), QStringLiteral("1"));
        else
            env.remove(QString::fromLatin1(kKillWorkingSetEnv));
        ASSERT_TRUE(killedAfter("StoredOrderIndexKillChild.SavesUntilKilled", env, "saved 4\n", delayMs));

        // Every save writes its rows in its own transaction: whatever the kill cut, the index agrees.
        PreferenceStore store(path);
        StoredOrderIndex index(store);
        EXPECT_TRUE(index.isCurrent());
        EXPECT_EQ(index.rows(), StoredOrderIndex::fromTexts(store));
        const auto loaded = QCoro::waitFor(OrdersRepository(store).load());
        EXPECT_TRUE(index.isCurrent());
        EXPECT_EQ(index.rows(), StoredOrderIndex::fromTexts(store));
        EXPECT_EQ(index.rows().size(), size_t(loaded.orders.size()));
        expectRollupsAgree(store);
        expectCustomerSumsAgree(store);
    }
}

} // namespace
} // namespace mesavo

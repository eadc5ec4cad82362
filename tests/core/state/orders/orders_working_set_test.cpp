/*
 * Checks that orders left out of memory at a start stay intact in the store, stay readable, and
 * can still be deleted or repaired. Each test writes the same invented history with replaceAll,
 * then reopens the store file through loadWorkingSet, which keeps only the orders chosen for a
 * fixed moment and a list of cash sessions. What the repository, the history reader and the index
 * then report is compared with a plain read of all stored texts. Several tests repeat their body
 * over the same file, so the second round starts from what the first one left there.
 */
#include "models/clock.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_index.h"
#include "state/store/preference_keys.h"

#include "orders_store_fixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace mesavo {
namespace {

// All ages below are hours back from this fixed moment, so an order one hour either side of a
// limit stays there whenever the tests run.
const LocalDateTime kNow = LocalDateTime::fromParts(2026, 3, 10, 12, 0);
LocalDateTime hoursAgo(int hours) { return kNow - std::chrono::hours(hours); }

// Builds an order from ages instead of dates. Status and closing time are given separately, so an
// order can be closed and still have no closedAt, as "nostamp" does; the working set then has to
// fall back on its creation.
GenericOrderPtr stored(const QString& id, GenericOrderStatus status, int createdHoursAgo, std::optional<int> closedHoursAgo,
                       std::optional<QString> session, GenericOrderType type = GenericOrderType::mesa)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, type, status, std::nullopt,
                                            hoursAgo(createdHoursAgo));
    if (closedHoursAgo)
        o->closedAt = hoursAgo(*closedHoursAgo);
    o->cashSessionId = std::move(session);
    OrderHistoryEntry created;
    created.timestamp = o->createdAt;
    created.description = QStringLiteral("criado");
    created.user = QStringLiteral("Ana");
    o->history.append(created);
    return o;
}

GenericOrderItem line(const QString& productId, int quantity, double unitPrice)
{
    GenericOrderItem item;
    item.productId = productId;
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    return item;
}

// A week of a shop's history. Which of them a start keeps depends on the cash sessions (see the cases).
OrdersSnapshot history()
{
    // The ages sit around the limits used by the cases: "edge73" and "edge71" closed 73 and 71
    // hours ago, either side of 72. "open" is the oldest of all, 200 hours, and is still kept
    // because it is not closed.
    const auto closed = GenericOrderStatus::closed;
    const QString old = QStringLiteral("s_old");
    OrdersSnapshot s;
    s.orders << stored("old", closed, 120, 119, old) << stored("filed", closed, 140, 139, QStringLiteral("s_open"))
             << stored("before", closed, 130, 129, std::nullopt, GenericOrderType::delivery)
             << stored("bare", closed, 90, 89, std::nullopt) << stored("edge73", closed, 74, 73, old)
             << stored("edge71", closed, 72, 71, old) << stored("nostamp", closed, 80, std::nullopt, old)
             << stored("open", GenericOrderStatus::open, 200, std::nullopt, old)
             << stored("recent", closed, 3, 2, old, GenericOrderType::delivery);
    // Each order gets one line with its own product, quantity and price, so lines handed to the
    // wrong order show up as a difference. For k = 0, "old" gets 1 x 2.50; for k = 8, "recent"
    // gets 9 x 10.50.
    for (int k = 0; k < s.orders.size(); ++k)
        s.items.insert(s.orders[k]->id, {line(QStringLiteral("p%1").arg(k), k + 1, 2.5 + k)});
    return s;
}

// Leaving out the second age gives a session that is still open, which is what makes the working
// set reach further back than 72 hours.
CashSession session(const QString& id, int openedHoursAgo, std::optional<int> closedHoursAgo = std::nullopt)
{
    CashSession s;
    s.id = id;
    s.openedAt = hoursAgo(openedHoursAgo);
    if (closedHoursAgo)
        s.closedAt = hoursAgo(*closedHoursAgo);
    return s;
}

QStringList idsOf(const QList<GenericOrderPtr>& orders)
{
    QStringList out;
    for (const auto& o : orders)
        out << o->id;
    return out;
}

// Comparing the whole JSON text covers every field that is serialised, so a save that alters any
// of them is noticed without listing them here.
QString textOf(const GenericOrder& o) { return QString::fromStdString(o.toJson().dump()); }

// Every stored order as a full read gives it, without touching the tracking.
QList<GenericOrderPtr> everyStoredOrder(const PreferenceStore& store)
{
    // The callback receives a reference to an order, so a copy is put in the list to outlive the
    // call. Stored elements that cannot be read as orders do not appear here.
    QList<GenericOrderPtr> out;
    StoredOrdersReader(store).forEachOrder([&](const GenericOrder& o) { out << std::make_shared<GenericOrder>(o); });
    return out;
}

// The kept ids are written in store order, because the tests compare them as a list and not as a
// set.
struct WorkingSetCase {
    const char* name;
    QList<CashSession> sessions;
    QStringList kept;
};

const WorkingSetCase& caseNamed(const char* name);

const std::vector<WorkingSetCase>& workingSetCases()
{
    // With "s_open", opened 150 hours ago, "filed" is kept but "old" and "before" are not, though
    // both were created after it opened: filing decides. Nothing is filed under "s_bare", opened
    // 100 hours ago, so creation decides: "bare" (90), "nostamp" (80) and "edge73" (74) come in,
    // while "old" (120) stays out.
    static const std::vector<WorkingSetCase> cases = {
        // Not closed, closed within 72 h (the end is the creation for one closed without its time).
        {"no open session", {session("s_old", 300, 50)}, {"edge71", "open", "recent"}},
        // An open session's orders are the ones filed under it, however old.
        {"an open session with orders", {session("s_old", 300, 50), session("s_open", 150)},
         {"filed", "edge71", "open", "recent"}},
        // With none filed under it, those created since it opened.
        {"an open session without orders", {session("s_old", 300, 50), session("s_bare", 100)},
         {"bare", "edge73", "edge71", "nostamp", "open", "recent"}},
    };
    return cases;
}

const WorkingSetCase& caseNamed(const char* name)
{
    for (const auto& c : workingSetCases())
        if (std::string(c.name) == name)
            return c;
    // A mistyped case name stops the test here instead of letting it run with the wrong sessions.
    throw std::logic_error(name);
}

class OrdersWorkingSetTest : public test::OrdersStoreFixture {
protected:
    ScopedManualClock clock{kNow};

    OrdersSnapshot loadWorkingSet(const QList<CashSession>& sessions)
    {
        // The old store is destroyed before the file is opened again, so the load sees only what
        // reached the disk. Tests create the repository they go on using after this call, since
        // the store object is replaced by it.
        store.reset();
        store = std::make_unique<PreferenceStore>(path);
        return QCoro::waitFor(OrdersRepository(*store).load(OrdersWorkingSet::at(kNow, sessions)));
    }
    bool indexCurrent() { return StoredOrderIndex(*store).isCurrent(); }
};

// The first start over a store without the index builds the index a page at a time and keeps the working
// set; a later start reads only the working set's texts. Both keep the same orders and lines, in store order.
TEST_F(OrdersWorkingSetTest, AStartHoldsExactlyTheWorkingSet)
{
    const struct {
        // Two ways to leave the index out of date. The first writes back the very same list, so
        // the contents are equal and only the write itself can tell that the index no longer
        // counts as current.
        const char* name;
        std::function<void(PreferenceStore&)> spoil;
    } spoilt[] = {
        {"lists written behind the index",
         [](PreferenceStore& s) { s.setStringList(prefkeys::genericOrders, *s.getStringList(prefkeys::genericOrders)); }},
        {"no index at all (a store of an older version)",
         [](PreferenceStore& s) {
             s.executeScript({QStringLiteral("DROP TRIGGER stored_order_lists_inserted"),
                              QStringLiteral("DROP TRIGGER stored_order_lists_updated"),
                              QStringLiteral("DROP TRIGGER stored_order_lists_deleted"),
                              QStringLiteral("DROP TABLE stored_order_index"), QStringLiteral("DROP TABLE stored_order_payments"),
                              QStringLiteral("DROP TABLE stored_order_index_state")});
         }},
    };
    for (const auto& [how, spoil] : spoilt)
        for (const auto& c : workingSetCases()) {
            SCOPED_TRACE(how);
            SCOPED_TRACE(c.name);
            const auto all = history();
            // replaceAll leaves the index current, so it has to be spoilt again for each case. The
            // reopening that follows shows that the stale state is recognised by a new start too.
            OrdersRepository(*store).replaceAll(all.orders, all.items);
            spoil(*store);
            store.reset();
            store = std::make_unique<PreferenceStore>(path);
            ASSERT_FALSE(indexCurrent());
            // The load of the first round rebuilds the index, which is what lets the second round
            // take the path that relies on it.
            for (const char* start : {"without the index", "with the index"}) {
                SCOPED_TRACE(start);
                const auto loaded = loadWorkingSet(c.sessions);
                EXPECT_TRUE(indexCurrent());
                EXPECT_EQ(idsOf(loaded.orders), c.kept);
                // Both sides are sorted because only the set of ids matters here: no lines for an
                // order left out, and none missing for an order kept.
                QStringList lines = loaded.items.keys();
                lines.sort();
                QStringList kept = c.kept;
                kept.sort();
                EXPECT_EQ(lines, kept);
                for (const auto& o : loaded.orders)
                    EXPECT_EQ(loaded.items.value(o->id), all.items.value(o->id)) << o->id.toStdString();
            }
        }
}

// What memory let go of at the start stays stored through saves, and a save writes only what changed.
TEST_F(OrdersWorkingSetTest, SavesOverAWorkingSetKeepTheOrdersOutsideIt)
{
    const auto all = history();
    OrdersRepository(*store).replaceAll(all.orders, all.items);
    QHash<QString, QString> before; // as a read gives them back
    for (const auto& o : everyStoredOrder(*store))
        before.insert(o->id, textOf(*o));
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        // This case keeps "edge71", "open" and "recent", so six of the nine orders are known only
        // to the store when the saves run. The second round also loads "new_first", which the
        // first one added and which is not closed.
        auto loaded = loadWorkingSet(caseNamed("no open session").sessions);
        OrdersRepository repository(*store);
        auto added = stored(QStringLiteral("new_%1").arg(start), GenericOrderStatus::open, 0, std::nullopt, std::nullopt);
        loaded.orders.append(added);
        loaded.items.insert(added->id, {line(QStringLiteral("p9"), 1, 9)});
        // The first order is "edge71", edited in place through its shared pointer, so markChanged
        // has to tell the repository about it. The appended order is not marked: the save has to
        // find it by itself.
        loaded.orders.first()->label = QStringLiteral("Mesa renomeada");
        repository.markChanged(loaded.orders.first());
        before.insert(added->id, textOf(*added));
        before.insert(loaded.orders.first()->id, textOf(*loaded.orders.first()));
        repository.saveNow(loaded.orders, loaded.items);
        // And a save that hands memory's list again, unchanged.
        repository.saveNow(loaded.orders, loaded.items);
    }
    const auto storedNow = everyStoredOrder(*store);
    QHash<QString, QString> after;
    for (const auto& o : storedNow)
        after.insert(o->id, textOf(*o));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    // Nine orders from the history and one added in each round make eleven. The equal sizes rule
    // out duplicates and leftovers, which the loop above would not notice.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(idsOf(storedNow).mid(0, all.orders.size()), idsOf(all.orders)); // every order keeps its place
    // The rows kept up to date by the saves must equal rows worked out afresh from the stored
    // texts.
    EXPECT_EQ(StoredOrderIndex(*store).rows(), StoredOrderIndex::fromTexts(*store));
}

// The tracking learnt from the index names the same unreadable elements a full read finds, and keeps them.
TEST_F(OrdersWorkingSetTest, UnreadableElementsAreKeptWhenOnlyTheWorkingSetIsRead)
{
    const auto all = history();
    OrdersRepository(*store).replaceAll(all.orders, all.items);
    {
        QStringList orders = *store->getStringList(prefkeys::genericOrders);
        // Cut-off JSON goes between two good orders, and below, an item list that parses but names
        // no order goes between two good lists. Neither can be matched to an order, so a save has
        // to carry them along as they are.
        orders.insert(2, QStringLiteral("{\"id\": 12"));
        store->setStringList(prefkeys::genericOrders, orders);
        QStringList lines = *store->getStringList(prefkeys::genericOrderItems);
        lines.insert(1, QStringLiteral(R"({"items":[]})"));
        store->setStringList(prefkeys::genericOrderItems, lines);
    }
    for (const char* start : {"without the index", "with the index"}) {
        SCOPED_TRACE(start);
        auto loaded = loadWorkingSet({});
        OrdersRepository repository(*store);
        // The load ran on another, temporary repository, so the counts must be available to a
        // second one over the same store. They stay at 1 in the second round: saving neither drops
        // nor doubles the elements.
        EXPECT_EQ(repository.keptUnreadableOrders(), 1);
        EXPECT_EQ(repository.keptUnreadableItemLists(), 1);
        loaded.orders.append(stored(QStringLiteral("n_%1").arg(start), GenericOrderStatus::open, 0, std::nullopt, std::nullopt));
        repository.saveNow(loaded.orders, loaded.items);
        EXPECT_TRUE(store->getStringList(prefkeys::genericOrders)->contains(QStringLiteral("{\"id\": 12")));
        EXPECT_TRUE(store->getStringList(prefkeys::genericOrderItems)->contains(QStringLiteral(R"({"items":[]})")));
    }
    EXPECT_EQ(everyStoredOrder(*store).size(), all.orders.size() + 2);
}

// The history reader over a memory that holds only the working set gives, for each selection, what a full
// read of the store gives: the same orders, in store order, with their lines; rows, any and a limit agree.
TEST_F(OrdersWorkingSetTest, TheHistoryReaderGivesWhatAFullReadGives)
{
    const auto all = history();
    OrdersRepository(*store).replaceAll(all.orders, all.items);
    for (const char* start : {"without the index", "with the index"}) {
        SCOPED_TRACE(start);
        const auto loaded = loadWorkingSet(caseNamed("an open session with orders").sessions);
        OrdersRepository repository(*store);
        OrdersStateStore memory;
        memory.orders = loaded.orders;
        memory.items = loaded.items;
        // Makes sure the reader cannot answer from memory alone. Memory holds four orders here:
        // "filed", "edge71", "open" and "recent".
        ASSERT_LT(memory.orders.size(), all.orders.size());
        const OrderHistory reader(memory, repository);
        const auto full = everyStoredOrder(*store);
        const struct {
            const char* name;
            OrderSelection selection;
        } cases[] = {
            {"all", OrderSelection::all()},
            {"ids", OrderSelection::withIds({"old", "recent", "zz"})},
            {"closed in the last five days", OrderSelection::closedBetween(hoursAgo(120), kNow)},
            {"created long ago", OrderSelection::createdBetween(hoursAgo(500), hoursAgo(100))},
            {"session", OrderSelection::ofCashSession(QStringLiteral("s_old"))},
            {"no session", OrderSelection::withoutCashSession()},
            {"not closed", OrderSelection::notClosed()},
            {"deliveries", OrderSelection::ofType(GenericOrderType::delivery)},
            {"none", OrderSelection::none()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QStringList expected;
            // matches() applied to the full read is the reference, so orders, rows, any and the
            // limited read are all held to one definition of each selection.
            for (const auto& o : full)
                if (c.selection.matches(*o))
                    expected << o->id;
            const auto got = reader.orders(c.selection);
            EXPECT_EQ(idsOf(got.orders), expected);
            for (const auto& o : got.orders)
                EXPECT_EQ(got.items.value(o->id), all.items.value(o->id)) << o->id.toStdString();
            QStringList rowIds;
            for (const auto& row : reader.rows(c.selection))
                rowIds << row.id;
            EXPECT_EQ(rowIds, expected);
            EXPECT_EQ(reader.any(c.selection), !expected.isEmpty());
            EXPECT_EQ(idsOf(reader.orders(c.selection, 2).orders), expected.mid(0, 2));
        }
        // A stored order's row is its index row, payments and amounts included.
        const auto rows = reader.rows(OrderSelection::withIds({"old"}));
        ASSERT_EQ(rows.size(), 1u);
        // "old" has one line, 1 x 2.50, which is 250 cents. Memory does not hold this order, so
        // the amount comes from the store.
        EXPECT_EQ(rows[0].itemsCents, 250);
    }
}

// A delete reaches a stored order memory does not hold: its text, its lines and its index row go.
TEST_F(OrdersWorkingSetTest, ADeleteNamesStoredOrdersMemoryDoesNotHold)
{
    const auto all = history();
    OrdersRepository(*store).replaceAll(all.orders, all.items);
    auto loaded = loadWorkingSet({});
    OrdersRepository repository(*store);
    ASSERT_FALSE(idsOf(loaded.orders).contains(QStringLiteral("old")));
    // The removal is named by id because the list given to saveNow cannot express it: an order
    // absent from that list counts as not loaded and stays stored.
    repository.markRemoved(QStringLiteral("old"));
    repository.saveNow(loaded.orders, loaded.items);
    EXPECT_FALSE(idsOf(everyStoredOrder(*store)).contains(QStringLiteral("old")));
    EXPECT_FALSE(repository.loadStored(QStringLiteral("old")));
    EXPECT_EQ(StoredOrderIndex(*store).rows(), StoredOrderIndex::fromTexts(*store));
    bool linesLeft = false;
    // The flag only accumulates, so one remaining list for "old" is enough to fail, wherever it
    // comes in the reading.
    StoredOrdersReader(*store).forEachItems({}, [&](const QString& id, const auto&) { linesLeft |= id == QLatin1String("old"); });
    EXPECT_FALSE(linesLeft);
}

// The one-time repair of lines reaches every stored list, a page at a time, and the index follows.
TEST_F(OrdersWorkingSetTest, TheLinesRepairReachesEveryStoredListAtEveryPageSize)
{
    // Nine lists are stored, more than 1 or 2 and far fewer than 4096. The outcome must be the
    // same for each size.
    for (int pageSize : {1, 2, 4096}) {
        SCOPED_TRACE(pageSize);
        auto all = history();
        // These replace the lines history() gave the two orders. Both orders lie at different
        // places in the store, so the repair has to get past the first one.
        all.items.insert(QStringLiteral("old"), {line(QStringLiteral("p0"), 2, 0)}); // stored without a price
        all.items.insert(QStringLiteral("edge71"), {line(QStringLiteral("p5"), 1, 0)});
        OrdersRepository(*store).replaceAll(all.orders, all.items);
        ASSERT_TRUE(indexCurrent());
        PreferenceBatch batch;
        const int repaired = OrdersRepository(*store).addLinesRepair(batch, [](const QString&, QList<GenericOrderItem>& lines) {
            // The result tells the repair whether this list was altered. The other lists have
            // prices of 2.50 or more and return false, so the count is 2.
            bool changed = false;
            for (auto& l : lines)
                if (l.unitPrice <= 0) {
                    l.unitPrice = 7;
                    changed = true;
                }
            return changed;
        }, pageSize);
        // The repair is handed the batch and the caller commits it, so stored prices and index are
        // checked only after this.
        store->commit(batch);
        EXPECT_EQ(repaired, 2);
        QHash<QString, double> prices;
        StoredOrdersReader(*store).forEachItems({}, [&](const QString& id, const QList<GenericOrderItem>& lines) {
            prices.insert(id, lines.value(0).unitPrice);
        });
        EXPECT_EQ(prices.value(QStringLiteral("old")), 7);
        EXPECT_EQ(prices.value(QStringLiteral("edge71")), 7);
        // A list that needed no repair keeps its price, 10.50 for "recent".
        EXPECT_EQ(prices.value(QStringLiteral("recent")), all.items.value(QStringLiteral("recent")).value(0).unitPrice);
        EXPECT_TRUE(indexCurrent());
        EXPECT_EQ(StoredOrderIndex(*store).rows(), StoredOrderIndex::fromTexts(*store));
    }
}

} // namespace
} // namespace mesavo

/*
 * Checks what reaches the store when orders and their lines are saved, and what a fresh load gives
 * back. A typical test fills the store, loads it with reopen(), changes the records in memory,
 * saves through a repository built after that reopen, and loads once more to compare. Memory's
 * list does not decide what stays stored: known ids are rewritten in place, new ones appended, and
 * an order goes only when it is named removed or the whole content is replaced. Silent edits are
 * found on open orders, while closed ones rely on a notification or a mark.
 */
#include "state/orders/orders_repository.h"

#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include "orders_store_fixture.h"
#include "support/test_environment.h"
#include "../store/refused_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mesavo {
namespace {

// Orders start open, so saves watch them for silent edits unless a test closes them. The fixed
// creation time keeps their JSON the same from run to run.
GenericOrderPtr order(const QString& id)
{
    return std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa,
                                          GenericOrderStatus::open, std::nullopt,
                                          LocalDateTime::fromParts(2025, 3, 7, 12, 0));
}

GenericOrderItem item(const QString& productId, int quantity = 1)
{
    GenericOrderItem i;
    i.productId = productId;
    i.quantity = quantity;
    i.unitPrice = 10;
    return i;
}

// Keeps the list's order, so a comparison checks positions as well as membership.
QStringList ids(const QList<GenericOrderPtr>& orders)
{
    QStringList result;
    for (const auto& o : orders)
        result << o->id;
    return result;
}

// Comparing lines as JSON covers whatever toJson() writes, without naming the fields one by one.
Json linesJson(const QList<GenericOrderItem>& lines)
{
    Json list = Json::array();
    for (const auto& line : lines)
        list.push_back(line.toJson());
    return list;
}

// The subclass only gives the tests their suite name; the store, its path and reopen() come from
// the fixture.
class OrdersRepositoryTest : public test::OrdersStoreFixture {};

TEST_F(OrdersRepositoryTest, EmptySaveWritesTwoEmptyLists)
{
    OrdersRepository(*store).saveNow({}, {});
    // The key has to exist: a missing one reads as no value, which is not equal to an empty list.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders), QStringList());
    EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems), QStringList());
}

TEST_F(OrdersRepositoryTest, DamagedEntriesAreKeptThroughLoadAndSave)
{
    const QString good1 = QString::fromStdString(order(QStringLiteral("a"))->toJson().dump());
    const QString good2 = QString::fromStdString(order(QStringLiteral("b"))->toJson().dump());
    // A cut-off text that doesn't parse. The "[1]" stored beside it does parse but is no order, so
    // both kinds of unreadable entry are covered.
    const QString damaged = QStringLiteral("{\"id\": 12");
    store->setStringList(prefkeys::genericOrders, {good1, damaged, good2, QStringLiteral("[1]")});
    // The first entry names an order without giving lines and reads as an empty list. The second
    // has no order id and the third a number for a product id; those two are the ones counted as
    // unreadable below.
    store->setStringList(prefkeys::genericOrderItems,
                         {QStringLiteral(R"({"orderId":"a"})"), QStringLiteral(R"({"items":[]})"),
                          QStringLiteral(R"({"orderId":"b","items":[{"productId":5}]})")});
    QStringList errors;
    // The sink writes into a local list, so the previous one is put back as soon as the load is
    // done.
    auto previous = setStateTraceSink([&](const QString& line) {
        if (line.contains(QLatin1String("Erro ao carregar pedido")))
            errors << line;
    });
    OrdersRepository repository(*store);
    auto loaded = QCoro::waitFor(repository.load());
    setStateTraceSink(previous);
    EXPECT_EQ(ids(loaded.orders), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_FALSE(errors.join(u' ').contains(QLatin1String("Mesa"))); // no record contents in the log
    ASSERT_TRUE(loaded.items.contains(QStringLiteral("a")));
    EXPECT_TRUE(loaded.items.value(QStringLiteral("a")).isEmpty());
    EXPECT_EQ(repository.keptUnreadableOrders(), 2);
    EXPECT_EQ(repository.keptUnreadableItemLists(), 2);

    loaded.orders.append(order(QStringLiteral("c")));
    // The order is taken out of memory's list and also named: leaving the list alone would not
    // delete it from the store. Its lines stay in the map.
    repository.markRemoved(loaded.orders.takeAt(0)->id);
    repository.saveNow(loaded.orders, loaded.items);
    const auto stored = *store->getStringList(prefkeys::genericOrders);
    EXPECT_TRUE(stored.contains(damaged));
    EXPECT_TRUE(stored.contains(QStringLiteral("[1]")));
    EXPECT_FALSE(stored.contains(good1));
    // The two unreadable entries are still there, and the third is the one of order a, whose lines
    // were still handed to the save.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems)->size(), 3);
    EXPECT_EQ(ids(reopen().orders), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    // A reset drops what was kept.
    OrdersRepository(*store).replaceAll({}, {});
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders), QStringList());
}

// The page-at-a-time reader gives what a load gives, in the same order, whatever the page size: damaged
// entries skipped, an id's last lines entry kept, lines without an order after the orders' ones by id.
TEST_F(OrdersRepositoryTest, StoredOrdersReaderGivesWhatALoadGivesAtEveryPageSize)
{
    auto text = [](const GenericOrderPtr& o) { return QString::fromStdString(o->toJson().dump()); };
    auto lines = [](const QString& id, const QList<GenericOrderItem>& list) {
        return QString::fromStdString(Json{{"orderId", json::text(id)}, {"items", linesJson(list)}}.dump());
    };
    // The damaged entries sit between good ones, so skipping them must not disturb the order c, a,
    // b, d.
    store->setStringList(prefkeys::genericOrders,
                         {text(order(QStringLiteral("c"))), QStringLiteral("{\"id\": 12"), text(order(QStringLiteral("a"))),
                          text(order(QStringLiteral("b"))), QStringLiteral("[1]"), text(order(QStringLiteral("d")))});
    // Order a has two entries, of which the later one, p4 three times, must win. The ids z and y
    // have no order, and z is stored first although y has to be read first.
    store->setStringList(prefkeys::genericOrderItems,
                         {lines(QStringLiteral("z"), {item(QStringLiteral("p9"))}),
                          lines(QStringLiteral("a"), {item(QStringLiteral("p1"))}), QStringLiteral(R"({"items":[]})"),
                          lines(QStringLiteral("c"), {item(QStringLiteral("p2")), item(QStringLiteral("p3"), 2)}),
                          lines(QStringLiteral("a"), {item(QStringLiteral("p4"), 3)}),
                          lines(QStringLiteral("y"), {}), QStringLiteral("not json")});
    // A full load is the yardstick: what the reader should give is worked out from it.
    const OrdersSnapshot loaded = QCoro::waitFor(OrdersRepository(*store).load());
    QStringList expectedOrders;
    for (const auto& o : loaded.orders)
        expectedOrders << text(o);
    QStringList expectedLines;
    QStringList rest = loaded.items.keys();
    rest.sort();
    QStringList taken;
    // Ids with an order come up twice, once from the orders and once from the map's keys, so those
    // already taken are skipped. What remains are y and z, sorted.
    for (const QString& id : ids(loaded.orders) + rest)
        if (loaded.items.contains(id) && !taken.contains(id)) {
            taken << id;
            expectedLines << lines(id, loaded.items.value(id));
        }
    // Pinned by hand, so that the load and the reader can't pass by agreeing on a wrong or empty
    // result.
    ASSERT_EQ(taken, (QStringList{"c", "a", "y", "z"})); // a with its last entry; b and d have none

    // Small pages break between entries and may hold nothing but a damaged one, which must not end
    // the reading; 4096 takes everything at once.
    for (int pageSize : {1, 2, 3, 4096}) {
        const StoredOrdersReader reader(*store, pageSize);
        QStringList orders;
        // The ids returned here steer the second call: forEachItems() gives the lines in that
        // order first and only then those without an order. The orders therefore have to be read
        // before the lines.
        const QStringList orderIds = reader.forEachOrder([&](const GenericOrder& o) {
            orders << QString::fromStdString(o.toJson().dump());
        });
        EXPECT_EQ(orders, expectedOrders) << pageSize;
        EXPECT_EQ(orderIds, ids(loaded.orders)) << pageSize;
        QStringList read;
        reader.forEachItems(orderIds, [&](const QString& id, const QList<GenericOrderItem>& list) {
            read << lines(id, list);
        });
        EXPECT_EQ(read, expectedLines) << pageSize;
    }
}

TEST_F(OrdersRepositoryTest, EditsInPlaceReachTheStore)
{
    OrdersRepository repository(*store);
    QList<GenericOrderPtr> orders{order(QStringLiteral("a")), order(QStringLiteral("b"))};
    OrderItemsById items;
    items.insert(QStringLiteral("a"), {item(QStringLiteral("p1")), item(QStringLiteral("p2"))});
    items.insert(QStringLiteral("b"), {item(QStringLiteral("p3"))});
    repository.saveNow(orders, items);

    auto loaded = reopen();
    // This repository did not load the records handed to it below and gets no mark for them, yet
    // its first save has to store the edits.
    OrdersRepository again(*store);
    // What the ticket's editors do: change the state's own records without any notification.
    auto& lines = loaded.items[QStringLiteral("a")];
    lines[1].served = true;
    lines[0].note = QStringLiteral("sem cebola");
    loaded.orders[1]->payments.append(OrderPayment{});
    // The field is raised directly rather than with incrementVersion(), so nothing is announced.
    // It goes from 1 to 2.
    loaded.orders[0]->syncVersion += 1;
    again.saveNow(loaded.orders, loaded.items);

    auto reloaded = reopen();
    EXPECT_TRUE(reloaded.items.value(QStringLiteral("a"))[1].served);
    EXPECT_EQ(reloaded.items.value(QStringLiteral("a"))[0].note, QStringLiteral("sem cebola"));
    EXPECT_EQ(reloaded.orders[1]->payments.size(), 1);
    EXPECT_EQ(reloaded.orders[0]->syncVersion, 2);
}

// The store keeps its own order: new orders go to its end whatever their place in memory, and an order
// leaves it only when a removal names it.
TEST_F(OrdersRepositoryTest, NewOrdersAreAppendedAndOnlyNamedOnesRemoved)
{
    OrdersRepository repository(*store);
    QList<GenericOrderPtr> orders;
    for (int i = 0; i < 5; ++i)
        orders.append(order(QString::number(i)));
    // The store now holds 0, 1, 2, 3, 4, the order that later saves must respect.
    repository.saveNow(orders, {});
    repository.markRemoved(orders.takeAt(2)->id);
    // After both inserts and the append memory holds y, 0, x, 1, 3, 4, z, so index 3 is "1". The
    // store instead gets y, x and z at its end, in the order memory has them.
    orders.insert(1, order(QStringLiteral("x")));
    orders.insert(0, order(QStringLiteral("y")));
    orders.append(order(QStringLiteral("z")));
    orders[3]->label = QStringLiteral("renamed"); // "1", open: caught by the watch
    repository.saveNow(orders, {});
    OrderItemsById items;
    items.insert(QStringLiteral("z"), {item(QStringLiteral("p"))});
    repository.saveNow(orders, items);
    items.remove(QStringLiteral("z")); // let go of, not removed
    // An empty list is still an entry of its own, so y turns up among the loaded keys.
    items.insert(QStringLiteral("y"), {});
    repository.saveNow(orders, items);
    auto loaded = reopen();
    EXPECT_EQ(ids(loaded.orders), (QStringList{"0", "1", "3", "4", "y", "x", "z"}));
    EXPECT_EQ(loaded.orders[1]->label, QStringLiteral("renamed"));
    auto keys = loaded.items.keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QStringList{"y", "z"}));
    EXPECT_EQ(loaded.items.value(QStringLiteral("z")).size(), 1);
}

TEST_F(OrdersRepositoryTest, NotifiedOrMarkedChangesAreSaved)
{
    OrdersRepository repository(*store);
    QList<GenericOrderPtr> orders{order(QStringLiteral("a")), order(QStringLiteral("b"))};
    repository.saveNow(orders, {});
    // One change is announced by the order itself, the other named to the repository. Both orders
    // are open here; the test on closed orders further down shows the same two ways where no watch
    // helps.
    orders[0]->courierName = QStringLiteral("Ana");
    orders[0]->notifyListeners();
    orders[1]->deliveryFee = 5;
    repository.markChanged(orders[1]);
    repository.saveNow(orders, {});
    auto loaded = reopen();
    EXPECT_EQ(loaded.orders[0]->courierName, QStringLiteral("Ana"));
    EXPECT_EQ(loaded.orders[1]->deliveryFee, 5);
}

// Many closed orders around the open ones, as a day's store holds them: only the open ones are watched.
struct DayOfOrders {
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
};

DayOfOrders dayOfOrders()
{
    DayOfOrders day;
    for (int i = 0; i < 6; ++i) {
        auto o = order(QStringLiteral("o") + QString::number(i));
        // Leaves 1 and 4 open and closes 0, 2, 3 and 5. The tests below pick their orders by these
        // positions.
        if (i % 3 != 1)
            o->status = GenericOrderStatus::closed;
        day.orders.append(o);
        // Two lines each, so that a later count shows whether lines were dropped, replaced or
        // kept.
        day.items.insert(o->id, {item(QStringLiteral("p1")), item(QStringLiteral("p2"))});
    }
    return day;
}

// The edit is made on the loaded records without telling the repository, and the check runs on a
// fresh load. The index has to be 1 or 4, the open orders, since silent edits are only looked for
// there.
struct InPlaceEdit {
    const char* name;
    int orderIndex;
    std::function<void(GenericOrder&, QList<GenericOrderItem>&)> edit;
    std::function<bool(const GenericOrder&, const QList<GenericOrderItem>&)> seen;
};

TEST_F(OrdersRepositoryTest, SilentEditsOfOpenOrdersReachTheStore)
{
    const std::vector<InPlaceEdit> cases{
        {"line note", 1, [](GenericOrder&, QList<GenericOrderItem>& l) { l[1].note = QStringLiteral("bem passado"); },
         [](const GenericOrder&, const QList<GenericOrderItem>& l) { return l[1].note == QStringLiteral("bem passado"); }},
        {"line additions", 4,
         [](GenericOrder&, QList<GenericOrderItem>& l) {
             l[0].additions.insert(QStringLiteral("bacon"), 2);
             l[0].additionPrices.insert(QStringLiteral("bacon"), 3.5);
         },
         [](const GenericOrder&, const QList<GenericOrderItem>& l) {
             return l[0].additions.contains(QStringLiteral("bacon")) && l[0].additionPrices.contains(QStringLiteral("bacon"));
         }},
        {"line appended", 1, [](GenericOrder&, QList<GenericOrderItem>& l) { l.append(item(QStringLiteral("p9"), 3)); },
         [](const GenericOrder&, const QList<GenericOrderItem>& l) { return l.size() == 3 && l[2].quantity == 3; }},
        {"discount field", 1, [](GenericOrder& o, QList<GenericOrderItem>&) { o.discountValue = 4.5; },
         [](const GenericOrder& o, const QList<GenericOrderItem>&) { return o.discountValue == 4.5; }},
        {"customer field", 4, [](GenericOrder& o, QList<GenericOrderItem>&) { o.customerId = QStringLiteral("c7"); },
         [](const GenericOrder& o, const QList<GenericOrderItem>&) { return o.customerId == QStringLiteral("c7"); }},
        {"history entry", 4,
         [](GenericOrder& o, QList<GenericOrderItem>&) { o.history.append(OrderHistoryEntry{}); },
         [](const GenericOrder& o, const QList<GenericOrderItem>&) { return o.history.size() == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto day = dayOfOrders();
        // Replacing the whole content gives each case the same start, whatever the one before it
        // left stored.
        OrdersRepository(*store).replaceAll(day.orders, day.items);
        auto loaded = reopen();
        OrdersRepository repository(*store);
        repository.saveNow(loaded.orders, loaded.items); // a save in between: the order is watched, not fresh
        // The list holds shared pointers, so the edit through this reference changes the very
        // record the next save is given.
        auto& target = *loaded.orders[c.orderIndex];
        c.edit(target, loaded.items[target.id]);
        repository.saveNow(loaded.orders, loaded.items);
        auto reloaded = reopen();
        // The check below finds its order by index, which only makes sense while both lists line
        // up.
        ASSERT_EQ(ids(reloaded.orders), ids(loaded.orders));
        const auto& again = *reloaded.orders[c.orderIndex];
        EXPECT_TRUE(c.seen(again, reloaded.items.value(again.id)));
    }
}

TEST_F(OrdersRepositoryTest, ClosedOrdersChangedThroughTheirOperationsAreSaved)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    auto loaded = reopen();
    OrdersRepository repository(*store);
    // Notifying: a field assigned, the version raised, a line corrected.
    auto& notified = *loaded.orders[0];
    // Order 0 is closed, so these edits are found only through the notification that raising the
    // version sends. It comes last and covers the lines as well as the order's own fields.
    notified.deliveryFee = 7;
    loaded.items[notified.id][0].quantity = 5;
    notified.incrementVersion();
    // Named: the state assigned without notifying.
    auto& named = loaded.orders[2];
    // This order is closed too, and a plain assignment tells nobody. Naming the order also covers
    // its lines, of which one is left.
    named->courierName = QStringLiteral("Ana");
    loaded.items[named->id].removeLast();
    repository.markChanged(named);
    // Only the lines named, by id.
    loaded.items[loaded.orders[5]->id][1].served = true;
    // Only the id is needed, and the order record itself is not reported as changed.
    repository.markItemsChanged(loaded.orders[5]->id);
    // Reopened: from now on watched like any open order.
    loaded.orders[3]->reopen();
    // Saved while open but otherwise unchanged, so that the label set next is a silent edit of an
    // order the repository already knows. The second save must find it with no mark.
    repository.saveNow(loaded.orders, loaded.items);
    loaded.orders[3]->label = QStringLiteral("Balcao");
    repository.saveNow(loaded.orders, loaded.items);

    auto reloaded = reopen();
    EXPECT_EQ(reloaded.orders[0]->deliveryFee, 7);
    // Loaded at version 1 and raised once.
    EXPECT_EQ(reloaded.orders[0]->syncVersion, 2);
    EXPECT_EQ(reloaded.items.value(reloaded.orders[0]->id)[0].quantity, 5);
    EXPECT_EQ(reloaded.orders[2]->courierName, QStringLiteral("Ana"));
    EXPECT_EQ(reloaded.items.value(reloaded.orders[2]->id).size(), 1);
    EXPECT_TRUE(reloaded.items.value(reloaded.orders[5]->id)[1].served);
    EXPECT_EQ(reloaded.orders[3]->label, QStringLiteral("Balcao"));
}

// Whatever memory does with its list, the store keeps its own order: orders named removed go with their
// lines, orders let go of stay as they were stored, new ones are appended.
TEST_F(OrdersRepositoryTest, ReshapedListsReopenInTheStoresOrder)
{
    // The change gets memory's orders, the lines by id and a list for deletes. Ids put in that
    // list are named to the repository before the save; an order that merely disappears counts as
    // let go of.
    struct Case {
        const char* name;
        // Changes memory's list and names the deletes.
        std::function<void(QList<GenericOrderPtr>&, OrderItemsById&, QStringList&)> change;
    };
    const std::vector<Case> cases{
        {"moved to the front", [](auto& o, auto&, auto&) { o.move(o.size() - 1, 0); }},
        {"reversed", [](auto& o, auto&, auto&) { std::reverse(o.begin(), o.end()); }},
        {"removed with its lines", [](auto& o, auto& items, auto& r) {
             const QString id = o.takeAt(2)->id;
             items.remove(id);
             r.append(id);
         }},
        {"let go of with its lines", [](auto& o, auto& items, auto&) { items.remove(o.takeAt(3)->id); }},
        {"removed, another let go of, a later open order edited, one appended", [](auto& o, auto& items, auto& r) {
             // Taking out the first order leaves o1 to o5, and removeAt(1) then drops o2 without
             // naming it. That leaves o1, o3, o4, o5, so index 2 is o4, an open order whose silent
             // edits must be found.
             const QString id = o.takeAt(0)->id;
             items.remove(id);
             r.append(id);
             o.removeAt(1);
             o[2]->label = QStringLiteral("Balcao"); // was the fifth: open
             items[o[2]->id][0].note = QStringLiteral("sem sal");
             o.append(order(QStringLiteral("n")));
         }},
        {"inserted in the middle, an open order edited", [](auto& o, auto&, auto&) {
             // The insert pushes the later orders back by one, so index 5 is o4, which is open.
             o.insert(2, order(QStringLiteral("m")));
             o[2 + 3]->discountValue = 3;
         }},
        {"appended with lines", [](auto& o, auto& items, auto&) {
             o.append(order(QStringLiteral("n")));
             items.insert(QStringLiteral("n"), {item(QStringLiteral("p5"))});
         }},
        // Lines of closed orders that nothing named: the map's size gives them away.
        {"lines of a closed order let go of", [](auto& o, auto& items, auto&) { items.remove(o[0]->id); }},
        {"lines of a closed order removed", [](auto& o, auto& items, auto& r) {
             // The lines go first, because o[0] is another order once takeAt(0) has run.
             items.remove(o[0]->id);
             r.append(o.takeAt(0)->id);
         }},
        {"lines for an unknown id", [](auto&, auto& items, auto&) { items.insert(QStringLiteral("gone"), {item(QStringLiteral("p"))}); }},
        // Another record of the same id in its place (read back from the store): written there, once.
        {"replaced by a copy of itself", [](auto& o, auto&, auto&) {
             // Order 2 is closed and nothing marks it, so the new label is only noticed because a
             // different record now stands under the id.
             o[2] = std::make_shared<GenericOrder>(*o[2]);
             o[2]->label = QStringLiteral("copia");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto day = dayOfOrders();
        OrdersRepository(*store).replaceAll(day.orders, day.items);
        auto loaded = reopen();
        QHash<QString, GenericOrderPtr> before;
        // Copies rather than shared pointers: the changes below edit records in place and would
        // otherwise alter the expected state too.
        for (const auto& o : loaded.orders)
            before.insert(o->id, std::make_shared<GenericOrder>(*o));
        const OrderItemsById linesBefore = loaded.items;
        QStringList removed;
        c.change(loaded.orders, loaded.items, removed);
        OrdersRepository repository(*store);
        // The deletes have to be named before the save that is to apply them.
        for (const QString& id : removed)
            repository.markRemoved(id);
        repository.saveNow(loaded.orders, loaded.items);
        // Worked out from the day's list, so the ids come in the store's order, which
        // storedOutsideMemory() is expected to follow.
        QStringList letGo;
        for (const auto& o : day.orders)
            if (!removed.contains(o->id) && std::none_of(loaded.orders.cbegin(), loaded.orders.cend(),
                                                         [&](const GenericOrderPtr& l) { return l->id == o->id; }))
                letGo << o->id;
        // Asked before reopen(), since it depends on what this repository was last handed.
        EXPECT_EQ(ids(repository.storedOutsideMemory().orders), letGo);

        // What the store should hold: the day's orders in their places unless named, then the new ones.
        QHash<QString, GenericOrderPtr> inMemory;
        for (const auto& o : loaded.orders)
            inMemory.insert(o->id, o);
        QStringList expected;
        // Orders let go of stay in this list; only named ones are left out. What memory holds
        // beyond the day's orders follows at the end, in memory's order.
        for (const auto& o : day.orders)
            if (!removed.contains(o->id))
                expected << o->id;
        for (const auto& o : loaded.orders)
            if (!expected.contains(o->id))
                expected << o->id;
        auto reloaded = reopen();
        ASSERT_EQ(ids(reloaded.orders), expected);
        // An order still in memory must be stored as edited; one let go of must be stored exactly
        // as it was before the change.
        for (const auto& o : reloaded.orders)
            EXPECT_EQ(o->toJson(), (inMemory.contains(o->id) ? inMemory.value(o->id) : before.value(o->id))->toJson())
                << o->id.toStdString();
        QStringList expectedKeys;
        // Lines follow the same rule as orders: dropping them from the map without naming the
        // order leaves the stored entry alone. Lines under an unknown id are stored as well.
        for (const QString& id : linesBefore.keys() + loaded.items.keys())
            if (!removed.contains(id) && !expectedKeys.contains(id))
                expectedKeys << id;
        for (const QString& id : expectedKeys)
            EXPECT_EQ(linesJson(reloaded.items.value(id)),
                      linesJson(loaded.items.contains(id) ? loaded.items.value(id) : linesBefore.value(id)))
                << id.toStdString();
        auto keys = reloaded.items.keys();
        std::sort(keys.begin(), keys.end());
        std::sort(expectedKeys.begin(), expectedKeys.end());
        EXPECT_EQ(keys, expectedKeys);
        // A loaded map can't show an id stored twice, so the raw entries are counted too.
        EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems)->size(), expectedKeys.size());
    }
}

// Memory letting go of an order is not a delete: it stays stored in its place, comes back there when a save
// hands it again, and leaves only when named.
TEST_F(OrdersRepositoryTest, AnOrderLetGoOfStaysStoredUntilNamedRemoved)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    auto loaded = reopen();
    OrdersRepository repository(*store);
    const QString id = loaded.orders[2]->id; // closed
    // The raw text is kept to show that the save leaves the stored entry untouched to the letter,
    // not merely equal in content.
    const QString text = store->getStringList(prefkeys::genericOrders)->at(2);
    loaded.orders.removeAt(2);
    loaded.items.remove(id);
    repository.saveNow(loaded.orders, loaded.items);
    {
        const auto outside = repository.storedOutsideMemory();
        ASSERT_EQ(ids(outside.orders), QStringList{id});
        EXPECT_EQ(outside.items.value(id).size(), 2);
    }
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 6);
    EXPECT_TRUE(store->getStringList(prefkeys::genericOrders)->contains(text));
    EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems)->size(), 6);

    // Handed again as another record of the same id (read back from the store): written in its place.
    auto back = repository.storedOutsideMemory();
    back.orders[0]->cashSessionId = QStringLiteral("cash_1");
    QList<GenericOrderPtr> withIt = loaded.orders;
    // It goes to the end of memory's list but must be written back at its old place, index 2 in
    // the store.
    withIt.append(back.orders[0]);
    OrderItemsById linesWithIt = loaded.items;
    // The lines were let go of with the order, so they are handed back with it.
    linesWithIt.insert(id, back.items.value(id));
    repository.saveNow(withIt, linesWithIt);
    EXPECT_TRUE(repository.storedOutsideMemory().orders.isEmpty());
    // The stamp written a moment ago has to survive this second letting go: the store keeps the
    // latest saved state, not the first.
    repository.saveNow(loaded.orders, loaded.items); // and let go of again
    {
        auto reloaded = reopen();
        ASSERT_EQ(ids(reloaded.orders), ids(day.orders));
        EXPECT_EQ(reloaded.orders[2]->cashSessionId, QStringLiteral("cash_1"));
        EXPECT_EQ(reloaded.items.value(id).size(), 2);
    }

    // A delete reaches it though memory no longer holds it, lines included.
    auto again = reopen();
    OrdersRepository after(*store);
    again.orders.removeAt(2);
    again.items.remove(id);
    // This save lets go of the order; only the next one, after the mark, deletes it. The lists are
    // the same both times, so the mark alone makes the difference.
    after.saveNow(again.orders, again.items);
    after.markRemoved(id);
    after.saveNow(again.orders, again.items);
    auto reloaded = reopen();
    EXPECT_EQ(ids(reloaded.orders), ids(again.orders));
    EXPECT_FALSE(reloaded.items.contains(id));
    // One entry less than the six before: the deleted order's lines went with it.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems)->size(), 5);
}

// One stored order read back by id: the one memory let go of, as stored with its lines; nothing for an id
// deleted or never stored.
TEST_F(OrdersRepositoryTest, AStoredOrderIsReadBackById)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    auto loaded = reopen();
    OrdersRepository repository(*store);
    // Index 2 is taken before index 0, so the first removal doesn't shift the second. This one is
    // only let go of, the other is also named.
    const GenericOrderPtr away = loaded.orders.takeAt(2);
    loaded.items.remove(away->id);
    const GenericOrderPtr deleted = loaded.orders.takeAt(0);
    loaded.items.remove(deleted->id);
    repository.markRemoved(deleted->id);
    auto noLines = order(QStringLiteral("n"));
    // No entry for it is put in the map of lines, so none is stored.
    loaded.orders.append(noLines);
    repository.saveNow(loaded.orders, loaded.items);

    const auto found = repository.loadStored(away->id);
    ASSERT_TRUE(found);
    EXPECT_NE(found->order, away); // a record of its own
    EXPECT_EQ(found->order->toJson(), away->toJson());
    ASSERT_TRUE(found->lines);
    // Compared with the day's original lines, because the loaded map no longer has them.
    EXPECT_EQ(linesJson(*found->lines), linesJson(day.items.value(away->id)));
    const auto held = repository.loadStored(loaded.orders[0]->id); // memory holds one too
    ASSERT_TRUE(held);
    EXPECT_EQ(held->order->toJson(), loaded.orders[0]->toJson());
    const auto bare = repository.loadStored(QStringLiteral("n"));
    ASSERT_TRUE(bare);
    // Lines that were never stored read back as absent, not as an empty list, so a caller has to
    // test before using them.
    EXPECT_FALSE(bare->lines);
    EXPECT_FALSE(repository.loadStored(deleted->id));
    EXPECT_FALSE(repository.loadStored(QStringLiteral("never")));
}

// A save over a store this process never loaded keeps what is stored: orders of a stored id are written in
// their place, the others stay.
TEST_F(OrdersRepositoryTest, ASaveOverAStoreNeverLoadedKeepsWhatItHolds)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    // The loaded orders are dropped on purpose: the repository made next has to save without
    // having read what the store holds.
    reopen();
    OrdersRepository fresh(*store);
    auto changed = std::make_shared<GenericOrder>(*day.orders[1]);
    changed->label = QStringLiteral("Balcao");
    OrderItemsById lines;
    // One line where the store has two: a count of 1 afterwards shows the entry was replaced, not
    // added to.
    lines.insert(changed->id, {item(QStringLiteral("p7"))});
    fresh.saveNow({changed, order(QStringLiteral("n"))}, lines);
    auto reloaded = reopen();
    QStringList expected = ids(day.orders);
    expected << QStringLiteral("n");
    ASSERT_EQ(ids(reloaded.orders), expected);
    EXPECT_EQ(reloaded.orders[1]->label, QStringLiteral("Balcao"));
    EXPECT_EQ(reloaded.items.value(changed->id).size(), 1);
    EXPECT_EQ(reloaded.items.value(day.orders[0]->id).size(), 2);
    // Six orders of the day plus the new one; the changed order was rewritten rather than stored a
    // second time.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 7);
}

// A restore staged in memory (its save comes later) replaces what is stored, orders memory let go of too.
TEST_F(OrdersRepositoryTest, AStagedReplacementDropsEveryStoredOrderNotGiven)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    auto loaded = reopen();
    OrdersRepository repository(*store);
    // After the next save this order is stored but no longer in memory, the case a replacement
    // could miss.
    loaded.orders.removeAt(4);
    repository.saveNow(loaded.orders, loaded.items);
    // Nothing is written yet. The save that follows drops the six stored orders and their lines
    // and leaves only what it is given.
    repository.markReplaced();
    OrderItemsById lines;
    lines.insert(QStringLiteral("r"), {item(QStringLiteral("p1"))});
    repository.saveNow({order(QStringLiteral("r"))}, lines);
    auto reloaded = reopen();
    EXPECT_EQ(ids(reloaded.orders), QStringList{QStringLiteral("r")});
    EXPECT_EQ(reloaded.items.keys(), QStringList{QStringLiteral("r")});
    // Later saves are ordinary again.
    OrdersRepository after(*store);
    reloaded.orders.append(order(QStringLiteral("s")));
    after.saveNow(reloaded.orders, reloaded.items);
    EXPECT_EQ(ids(reopen().orders), (QStringList{"r", "s"}));
}

// A delete whose save fails is still applied by the next save that goes through.
TEST_F(OrdersRepositoryTest, ARemovalOutlivesAFailedSave)
{
    auto day = dayOfOrders();
    OrdersRepository(*store).replaceAll(day.orders, day.items);
    auto loaded = reopen();
    OrdersRepository repository(*store);
    const QString id = loaded.orders[0]->id;
    loaded.orders.removeAt(0);
    loaded.items.remove(id);
    repository.markRemoved(id);
    {
        // Writes are refused while this object lives, so the scope ends before the save that is
        // meant to succeed.
        test::RefusedWrites refused(path);
        EXPECT_THROW(repository.saveNow(loaded.orders, loaded.items), PreferenceError);
    }
    // The refused save left all six orders stored, the named one among them.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 6);
    // The order is not named again: the mark from before the failure must still hold.
    repository.saveNow(loaded.orders, loaded.items);
    auto reloaded = reopen();
    EXPECT_EQ(ids(reloaded.orders), ids(loaded.orders));
    EXPECT_FALSE(reloaded.items.contains(id));
}

TEST_F(OrdersRepositoryTest, FailedLoadRefusesSavesUntilAReplace)
{
    OrdersRepository repository(*store);
    repository.saveNow({order(QStringLiteral("a"))}, {});
    // The refusal is set on the store's guard, not on the repository, and still stops one that was
    // built and used before it.
    collectionWriteGuard(*store).refuse(QStringLiteral("enable_stock_control holds text"));
    EXPECT_THROW(repository.saveNow({}, {}), CollectionWriteRefused);
    // The refused save was an empty one; without the guard's check before writing, the stored
    // order would be at risk.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 1);
    // A replacement goes through although saves are refused, and it lifts the refusal, so the
    // ordinary save after it works.
    repository.replaceAll({}, {});
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 0);
    EXPECT_NO_THROW(repository.saveNow({order(QStringLiteral("b"))}, {}));
}

} // namespace
} // namespace mesavo

#include "state/app_state_persistence_service.h"

namespace mesavo {
namespace {

TEST_F(OrdersRepositoryTest, OrdersSaveWritesItsThreeKeysTogether)
{
    LegacyOrdersByTable legacy;
    // A closed order without items, created at a fixed moment: these show up below as "c":true, an
    // empty "i" and the milliseconds under "a".
    legacy.insert(QStringLiteral("t1"), std::make_shared<Order>(QList<OrderItem>{}, OrderStatus::closed,
                                                                LocalDateTime::fromEpochMilliseconds(1700000000000)));
    AppStatePersistenceService(*store).persistOrders(legacy, {order(QStringLiteral("a"))}, {});
    EXPECT_EQ(store->getString(prefkeys::legacyOrders), QStringLiteral(R"([{"t":"t1","c":true,"i":[],"a":1700000000000}])"));
    EXPECT_EQ(store->getStringList(prefkeys::genericOrders)->size(), 1);
    // No lines were given, yet the key has to be written: reading the size relies on a list being
    // there.
    EXPECT_EQ(store->getStringList(prefkeys::genericOrderItems)->size(), 0);
}

} // namespace
} // namespace mesavo

/*
 * Checks which order ids an OrdersRepository says must be answered from memory and which can be
 * read from the store. Four orders are saved and read back, one change is made to the records,
 * their lines or the repository, and the resulting id set is compared with the expected one. The
 * loaded records and the repository are separate objects, so a change can reach either alone, and
 * it has to happen before the question is asked. For the records still in memory, the question for
 * a single record must give the opposite answer to the set.
 */
#include "state/orders/orders_repository.h"

#include "state/store/preference_store.h"

#include "orders_store_fixture.h"
#include "../store/refused_writes.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesavo {
namespace {

GenericOrderPtr order(const QString& id, GenericOrderStatus status)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa, status, std::nullopt,
                                            LocalDateTime::fromParts(2026, 3, 5, 12, 0));
    // A closed order gets a closing time one hour after its creation, while an open one keeps
    // closedAt empty.
    if (status == GenericOrderStatus::closed)
        o->closedAt = LocalDateTime::fromParts(2026, 3, 5, 13, 0);
    return o;
}

// Quantity 1 is what the cases that set quantity to 4 differ from.
GenericOrderItem line(const QString& productId)
{
    GenericOrderItem i;
    i.productId = productId;
    i.quantity = 1;
    i.unitPrice = 10;
    return i;
}

// A QSet has no fixed order, so the ids are sorted before they are compared with a list. The
// expected lists must therefore be written in ascending order.
QStringList sorted(const QSet<QString>& ids)
{
    QStringList out(ids.cbegin(), ids.cend());
    out.sort();
    return out;
}

// Which of memory's orders memory itself must answer for, after each way an order can come to differ from
// what is stored (and the ways it cannot): a and b closed (b without lines), c open, d closed, all saved and
// read back as a start does.
class AnsweredByMemoryTest : public test::OrdersStoreFixture {
protected:
    // The two containers the repository is asked about. The cases change them directly, without
    // going through the repository.
    struct Memory {
        QList<GenericOrderPtr> orders;
        OrderItemsById items;
        // Returns the shared record itself, so a write through it changes the order in the list.
        // It is null for an unknown id, and the cases use the result unchecked, so they must name
        // an order that is held.
        GenericOrderPtr byId(const QString& id) const
        {
            for (const auto& o : orders)
                if (o->id == id)
                    return o;
            return nullptr;
        }
    };

    // Stores the given orders with fixed lines and returns what reopening reads back, not the
    // objects passed in. Since replaceAll runs on each call, no case sees what an earlier one
    // stored.
    Memory started(const QList<GenericOrderPtr>& stored)
    {
        OrderItemsById items;
        items.insert(QStringLiteral("a"), {line(QStringLiteral("p1"))});
        items.insert(QStringLiteral("c"), {line(QStringLiteral("p2"))});
        items.insert(QStringLiteral("d"), {line(QStringLiteral("p3")), line(QStringLiteral("p1"))});
        OrdersRepository(*store).replaceAll(stored, items);
        const OrdersSnapshot loaded = reopen();
        return {loaded.orders, loaded.items};
    }
    static QList<GenericOrderPtr> fourOrders()
    {
        // The positions matter: orders[0] is taken as a and stored[3] as d further down.
        return {order(QStringLiteral("a"), GenericOrderStatus::closed), order(QStringLiteral("b"), GenericOrderStatus::closed),
                order(QStringLiteral("c"), GenericOrderStatus::open), order(QStringLiteral("d"), GenericOrderStatus::closed)};
    }
};

TEST_F(AnsweredByMemoryTest, MemoryAnswersOnlyWhereItsRecordMayDifferFromTheStore)
{
    using Change = std::function<void(Memory&, OrdersRepository&)>;
    // The open order c is expected in every row but the one that closes and saves it. The record
    // itself counts, not just its values: an unmodified copy of a put in its place makes memory
    // answer for a. A line edited without telling the repository must be noticed too, and an id
    // marked as removed is listed even when memory has no such order, as with zz.
    const struct {
        const char* name;
        Change change;
        QStringList answered;
    } cases[] = {
        {"saved and unchanged: only the open order", [](Memory&, OrdersRepository&) {}, {"c"}},
        {"a closed order notified", [](Memory& m, OrdersRepository&) { m.byId("a")->notifyListeners(); }, {"a", "c"}},
        {"a closed order named changed", [](Memory& m, OrdersRepository& r) { r.markChanged(m.byId("d")); }, {"c", "d"}},
        {"a closed order's lines named", [](Memory&, OrdersRepository& r) { r.markItemsChanged(QStringLiteral("a")); }, {"a", "c"}},
        {"a closed order's lines edited without a name",
         [](Memory& m, OrdersRepository&) { m.items[QStringLiteral("d")][0].quantity = 4; }, {"c", "d"}},
        {"lines filed for a closed order that had none",
         [](Memory& m, OrdersRepository&) { m.items.insert(QStringLiteral("b"), {line(QStringLiteral("p9"))}); }, {"b", "c"}},
        {"a closed order's lines taken out of memory", [](Memory& m, OrdersRepository&) { m.items.remove(QStringLiteral("a")); },
         {"a", "c"}},
        {"a removal named while memory holds the order",
         [](Memory&, OrdersRepository& r) { r.markRemoved(QStringLiteral("b")); }, {"b", "c"}},
        {"a removal of an order memory does not hold",
         [](Memory&, OrdersRepository& r) { r.markRemoved(QStringLiteral("zz")); }, {"c", "zz"}},
        {"another record of an id, not saved",
         [](Memory& m, OrdersRepository&) { m.orders[0] = std::make_shared<GenericOrder>(*m.orders[0]); }, {"a", "c"}},
        {"a new order", [](Memory& m, OrdersRepository&) { m.orders << order(QStringLiteral("e"), GenericOrderStatus::closed); },
         {"c", "e"}},
        {"a restore staged", [](Memory&, OrdersRepository& r) { r.markReplaced(); }, {"a", "b", "c", "d"}},
        {"the orders cleared from the store", [](Memory&, OrdersRepository& r) { r.removeAll(); }, {"a", "b", "c", "d"}},
        {"a notified change whose save failed",
         [this](Memory& m, OrdersRepository& r) {
             m.byId("a")->discountValue = 3;
             m.byId("a")->notifyListeners();
             // Writes are refused only after the change was notified. The save throws, the store
             // still has the old discount, and a must stay with memory.
             test::RefusedWrites refused(path);
             EXPECT_THROW(r.saveNow(m.orders, m.items), PreferenceError);
         },
         {"a", "c"}},
        {"every change saved",
         [](Memory& m, OrdersRepository& r) {
             // Three kinds of difference go into one save: a notified order, an edited line and a
             // new order. Afterwards a, d and e can all be read from the store again.
             m.byId("a")->notifyListeners();
             m.items[QStringLiteral("d")][0].quantity = 4;
             m.orders << order(QStringLiteral("e"), GenericOrderStatus::closed);
             r.markItemsChanged(QStringLiteral("d"));
             r.saveNow(m.orders, m.items);
         },
         {"c"}},
        {"the open order closed and saved: no longer watched",
         [](Memory& m, OrdersRepository& r) {
             // No notification is sent here. The order was open when loaded, so memory already
             // answers for it and the save must still pick up the new status.
             m.byId("c")->status = GenericOrderStatus::closed;
             m.byId("c")->closedAt = LocalDateTime::fromParts(2026, 3, 5, 14, 0);
             r.saveNow(m.orders, m.items);
         },
         {}},
        {"the open order closed in place, not saved yet",
         [](Memory& m, OrdersRepository&) { m.byId("c")->status = GenericOrderStatus::closed; }, {"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory memory = started(fourOrders());
        // Made after started(), which reopens the store. This repository has not saved or loaded
        // the orders itself, yet with no change it must leave a, b and d to the store.
        OrdersRepository repository(*store);
        c.change(memory, repository);
        const QSet<QString> answered = repository.answeredByMemory(memory.orders, memory.items);
        EXPECT_EQ(sorted(answered), c.answered);
        // The question for one record agrees where nothing else of its id is at stake.
        for (const auto& o : memory.orders) {
            // An order without lines, such as b, is passed as null and not as an empty list.
            const auto lines = memory.items.constFind(o->id);
            EXPECT_EQ(repository.answersFromStore(o.get(), lines != memory.items.cend() ? &*lines : nullptr),
                      !answered.contains(o->id))
                << o->id.toStdString();
        }
    }
}

// A damaged store that holds two records of one id: memory holding one of them answers for the id, or the
// reader would count the other as well.
TEST_F(AnsweredByMemoryTest, AnIdStoredTwiceIsAnsweredByMemory)
{
    // The copy has the id of d and another label, so five records are stored under four ids.
    auto stored = fourOrders();
    auto twin = std::make_shared<GenericOrder>(*stored[3]);
    twin->label = QStringLiteral("Mesa gêmea");
    stored << twin;
    Memory memory = started(stored);
    // If loading had merged the two records, removeLast would take away d itself and the test
    // would show something else.
    ASSERT_EQ(memory.orders.size(), 5);
    memory.orders.removeLast(); // memory holds the first record of d only
    OrdersRepository repository(*store);
    EXPECT_EQ(sorted(repository.answeredByMemory(memory.orders, memory.items)), (QStringList{"c", "d"}));
    // Saving must not hand d back to the store: the answer stays c and d.
    repository.saveNow(memory.orders, memory.items);
    EXPECT_EQ(sorted(repository.answeredByMemory(memory.orders, memory.items)), (QStringList{"c", "d"}));
}

} // namespace
} // namespace mesavo

#include "state/orders/order_history.h"

#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_index.h"

#include "orders_store_fixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace mesavo {
namespace {

LocalDateTime at(int day, int hour, int minute = 0) { return LocalDateTime::fromParts(2026, 3, day, hour, minute); }

GenericOrderPtr order(const QString& id, GenericOrderType type, GenericOrderStatus status, const LocalDateTime& created)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Pedido ") + id, type, status, std::nullopt, created);
    o->history.append(OrderHistoryEntry{created, OrderHistoryAction::created, QStringLiteral("criado"), QStringLiteral("Ana")});
    return o;
}

// A handful of orders that tell the conditions apart: statuses, types, sessions, customers, an online one,
// a closed order without its closing time, an entry written after closing.
QList<GenericOrderPtr> sampleOrders()
{
    QList<GenericOrderPtr> orders;
    auto a = order(QStringLiteral("a"), GenericOrderType::mesa, GenericOrderStatus::closed, at(1, 12));
    a->closedAt = at(1, 13);
    a->cashSessionId = QStringLiteral("s1");
    orders << a;
    auto b = order(QStringLiteral("b"), GenericOrderType::delivery, GenericOrderStatus::closed, at(2, 20));
    b->customerId = QStringLiteral("c1");
    b->closedAt = at(3, 0, 30);
    orders << b;
    auto c = order(QStringLiteral("c"), GenericOrderType::balcao, GenericOrderStatus::open, at(3, 9));
    c->cashSessionId = QStringLiteral("s2");
    c->sourceReference = QStringLiteral("online:42");
    orders << c;
    auto d = order(QStringLiteral("d"), GenericOrderType::mesa, GenericOrderStatus::closed, at(2, 8));
    orders << d; // closed without a closing time: closed when created
    auto e = order(QStringLiteral("e"), GenericOrderType::delivery, GenericOrderStatus::closed, at(1, 18));
    e->closedAt = at(1, 19);
    e->customerId = QStringLiteral("c1");
    e->history.append(OrderHistoryEntry{at(4, 10), OrderHistoryAction::itemServed, QStringLiteral("servido"),
                                        QStringLiteral("Bia")});
    orders << e;
    return orders;
}

QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

class OrderSelectionTest : public test::OrdersStoreFixture {};

// Each selection's SQL form picks in the index exactly what its record form picks in memory: readers trust
// the first for stored orders and the second for memory's.
TEST_F(OrderSelectionTest, TheIndexAndTheRecordFormsSelectTheSameOrders)
{
    const auto orders = sampleOrders();
    OrdersRepository(*store).saveNow(orders, {});
    reopen();
    const qint64 day2 = at(2, 0).toEpochMilliseconds();
    const qint64 day4 = at(4, 0).toEpochMilliseconds();
    const struct {
        const char* name;
        OrderSelection selection;
        QStringList expected;
    } cases[] = {
        {"all", OrderSelection::all(), {"a", "b", "c", "d", "e"}},
        {"none", OrderSelection::none(), {}},
        {"ids", OrderSelection::withIds({"b", "e", "zz"}), {"b", "e"}},
        {"closed on day 1", OrderSelection::closedBetween(at(1, 0), at(2, 0)), {"a", "e"}},
        {"closed on day 2, without a time", OrderSelection::closedBetween(at(2, 0), at(3, 0)), {"d"}},
        {"closed after midnight", OrderSelection::closedBetween(at(3, 0), at(4, 0)), {"b"}},
        {"created on day 2", OrderSelection::createdBetween(at(2, 0), at(3, 0)), {"b", "d"}},
        {"entries from day 2 to 4", OrderSelection::entriesBetween(day2, day4), {"b", "c", "d", "e"}},
        {"entries from day 4", OrderSelection::entriesBetween(day4, day4 + 86'400'000), {"e"}},
        {"closed status", OrderSelection::withStatus(GenericOrderStatus::closed), {"a", "b", "d", "e"}},
        {"not closed", OrderSelection::notClosed(), {"c"}},
        {"deliveries", OrderSelection::ofType(GenericOrderType::delivery), {"b", "e"}},
        {"session", OrderSelection::ofCashSession(QStringLiteral("s1")), {"a"}},
        {"no session", OrderSelection::withoutCashSession(), {"b", "d", "e"}},
        {"customer", OrderSelection::ofCustomer(QStringLiteral("c1")), {"b", "e"}},
        {"online", OrderSelection::withSourceReference(QStringLiteral("online:42")), {"c"}},
        {"and", OrderSelection::ofType(GenericOrderType::delivery) && OrderSelection::closedBetween(at(1, 0), at(2, 0)), {"e"}},
        {"or", OrderSelection::ofCashSession(QStringLiteral("s2")) || OrderSelection::withoutCashSession()
                   && OrderSelection::createdBetween(at(2, 0), at(2, 12)),
         {"c", "d"}},
    };
    for (const auto& c : cases) {
        QStringList inMemory;
        for (const auto& o : orders)
            if (c.selection.matches(*o))
                inMemory << o->id;
        QStringList inIndex;
        store->select(("SELECT id FROM stored_order_index WHERE " + c.selection.where).toUtf8().constData(),
                      c.selection.binds, [&](const QSqlQuery& q) { inIndex << q.value(0).toString(); });
        EXPECT_EQ(sorted(inMemory), c.expected) << c.name;
        EXPECT_EQ(sorted(inIndex), c.expected) << c.name;
    }
}

// Memory's record answers for an id it holds, even before it is saved; a stored order memory let go of is
// still found.
TEST_F(OrderSelectionTest, MemorysRecordAnswersAndStoredOrdersOutsideItAreFound)
{
    auto orders = sampleOrders();
    OrdersRepository repository(*store);
    repository.saveNow(orders, {});
    OrdersStateStore memory;
    memory.orders = orders.mid(2); // c, d, e held; a and b let go of
    repository.saveNow(memory.orders, {});
    memory.orders[0]->customerId = QStringLiteral("c1"); // not saved yet
    const OrderHistory history(memory, repository);
    QStringList ids;
    for (const auto& o : history.orders(OrderSelection::ofCustomer(QStringLiteral("c1"))).orders)
        ids << o->id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "e"}));
    EXPECT_TRUE(history.any(OrderSelection::withIds({"a"})));
    EXPECT_FALSE(history.any(OrderSelection::withIds({"zz"})));
}

// The creators of unrated orders as written, each once: memory's (saved or not) and the stored ones memory let
// go of, read from the index without decoding an order; a rated order's creator is not among them.
TEST_F(OrderSelectionTest, UnratedCreatorsComeFromMemoryAndTheIndexEachOnce)
{
    const auto soldBy = [](const char* id, const char* name, std::optional<double> rate = std::nullopt) {
        auto o = order(QString::fromUtf8(id), GenericOrderType::mesa, GenericOrderStatus::closed, at(1, 12));
        o->createdBy = QString::fromUtf8(name);
        o->waiterCommissionPercent = rate;
        return o;
    };
    OrdersRepository(*store).saveNow({soldBy("a", "Ana"), soldBy("b", " ana "), soldBy("c", "Bia", 5), soldBy("d", "Caio"),
                                      soldBy("e", "Ana"), soldBy("f", "Ester", 3)},
                                     {});
    const auto loaded = reopen();
    OrdersRepository repository(*store);
    OrdersStateStore memory;
    memory.orders = {loaded.orders[2], loaded.orders[5]}; // c and f held, the others let go of
    repository.saveNow(memory.orders, {});
    memory.orders[1]->waiterCommissionPercent.reset(); // not saved yet
    memory.orders << soldBy("g", "Davi");               // new, not saved
    const OrderHistory history(memory, repository);

    ASSERT_TRUE(repository.unratedCreators()) << "the index answers";
    EXPECT_EQ(sorted(history.unratedCreators()), (QStringList{" ana ", "Ana", "Caio", "Davi", "Ester"}));
}

// A reading works out what memory answers for once: an edit made after it ends is seen by the next read, and a
// nested reading's end keeps the outer one's answer.
TEST_F(OrderSelectionTest, AReadingsAnswerEndsWithIt)
{
    auto orders = sampleOrders();
    OrdersRepository repository(*store);
    OrdersStateStore memory;
    memory.orders = orders;
    repository.saveNow(memory.orders, {});
    const OrderHistory history(memory, repository);
    const auto deliveriesOf = [&] {
        const auto rows = history.rows(OrderSelection::ofCustomer(QStringLiteral("c1")));
        return int(rows.size());
    };
    {
        const auto reading = history.reading();
        EXPECT_EQ(deliveriesOf(), 2);
        {
            const auto inner = history.reading();
            EXPECT_EQ(deliveriesOf(), 2);
        }
        EXPECT_EQ(deliveriesOf(), 2);
    }
    memory.orders[0]->customerId = QStringLiteral("c1"); // "a", not saved
    EXPECT_EQ(deliveriesOf(), 3);
    {
        const auto reading = history.reading();
        EXPECT_EQ(deliveriesOf(), 3);
    }
}

} // namespace
} // namespace mesavo

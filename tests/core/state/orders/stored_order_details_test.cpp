/*
 * Checks what is derived from an order's lines and history, and the readers that combine stored
 * orders with those held in memory. Small builders make lines, entries and orders at fixed times
 * in March 2026, and the first test passes them straight to the derivation without a store. The
 * other tests save orders, drop one from the memory state and save again, leave a change in memory
 * unsaved, then question an OrderHistory built over that memory and its repository. The sequence
 * matters: an order has to be stored before it leaves memory, and the resulting state is asserted
 * before the answers are compared.
 */
#include "state/orders/stored_order_details.h"

#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/orders/stored_order_index.h"

#include "orders_store_fixture.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

LocalDateTime dayAt(int day, int hour) { return LocalDateTime::fromParts(2026, 3, day, hour); }

GenericOrderItem countedLine(const QString& productId, int quantity, double price)
{
    GenericOrderItem i;
    i.productId = productId;
    i.quantity = quantity;
    i.unitPrice = price;
    return i;
}

// Keeps a quantity of 1 beside the weight, so a sum that wrongly counted units would show
// 1'000'000 where the weight gives 350'000 for 0.35 kg.
GenericOrderItem weighed(const QString& productId, double kg, double price)
{
    GenericOrderItem i = countedLine(productId, 1, price);
    i.saleMode = ProductSaleMode::weight;
    i.weightKg = kg;
    return i;
}

// Leaving the actor out and passing a blank one are different inputs: only the first lets the
// user's name be read instead.
OrderHistoryEntry entry(OrderHistoryAction action, const LocalDateTime& when, const QString& user,
                        std::optional<QString> actor = std::nullopt)
{
    OrderHistoryEntry e;
    e.timestamp = when;
    e.action = action;
    e.user = user;
    e.actorName = std::move(actor);
    return e;
}

// The creator and the "created" entry are given separately, so a test can make them disagree and
// tell which of the two a reader used.
GenericOrderPtr order(const QString& id, GenericOrderStatus status, const QString& createdBy, OrderHistoryEntry created)
{
    auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa, status,
                                            std::nullopt, dayAt(2, 12));
    o->createdBy = createdBy;
    o->history.append(std::move(created));
    if (status == GenericOrderStatus::closed)
        o->closedAt = dayAt(2, 13);
    return o;
}

// Lines of one product add up per kind of line, each line's amount rounded once as the reports add them; a
// history entry keeps the name that did it as the reports read it.
TEST(StoredOrderDetailsTest, ProductsAddUpPerKindOfLineAndEntriesKeepTheirNames)
{
    // Two units at 10 with one addition at 1.50 each come to 2 × 11.50 = 23. With the later plain
    // p1 line at 10, the counted p1 row reaches 33, or 3300 cents.
    GenericOrderItem withAddition = countedLine(QStringLiteral("p1"), 2, 10);
    withAddition.additions.insert(QStringLiteral("a1"), 1);
    withAddition.additionPrices.insert(QStringLiteral("a1"), 1.5);
    const QList<GenericOrderItem> lines{withAddition, countedLine(QStringLiteral("p2"), 1, 4.5), countedLine(QStringLiteral("p1"), 1, 10),
                                        weighed(QStringLiteral("p1"), 0.35, 49.9)};
    const auto products = StoredOrderDetails::productsOf(lines);
    // A fatal check, because the rows are indexed right below. Four lines give three rows: the two
    // counted p1 lines merge, while the weighed p1 line stays apart.
    ASSERT_EQ(products.size(), 3u);
    // 0,35 kg at 49,90 charges 17,465 (the line shows 17,47): the millionths keep the charge exact.
    EXPECT_EQ(products[0], (StoredProductDetail{QStringLiteral("p1"), false, 3'000'000, 33'000'000, 3300, 2, 0}));
    // The last two numbers are how many lines were merged and the position of the first of them:
    // here one line, at position 3.
    EXPECT_EQ(products[1], (StoredProductDetail{QStringLiteral("p1"), true, 350'000, 17'465'000, 1747, 1, 3}));
    // p2 is first met at position 1 yet comes after the weighed p1 row, first met at 3, so the
    // rows are not in the order the lines were met.
    EXPECT_EQ(products[2], (StoredProductDetail{QStringLiteral("p2"), false, 1'000'000, 4'500'000, 450, 1, 1}));

    GenericOrder o(QStringLiteral("o"), QStringLiteral("1"), GenericOrderType::mesa);
    // The three entries cover an actor that wins over the user, a user read for want of an actor,
    // and a blank actor that hides a usable user. The padding spaces show that names are trimmed.
    o.history = {entry(OrderHistoryAction::created, dayAt(1, 10), QStringLiteral("ana"), QStringLiteral(" Ana ")),
                 entry(OrderHistoryAction::itemServed, dayAt(1, 11), QStringLiteral(" Bia ")),
                 entry(OrderHistoryAction::closed, dayAt(1, 12), QStringLiteral("Caio"), QStringLiteral(" "))};
    const auto entries = StoredOrderDetails::entriesOf(o);
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        int action;
        const char* name;
    } expected[] = {{toStorage(OrderHistoryAction::created), "Ana"},
                    {toStorage(OrderHistoryAction::itemServed), "Bia"},
                    // A blank actor is blank: the user is read only when no actor is recorded.
                    {toStorage(OrderHistoryAction::closed), ""}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[size_t(k)].position, k);
        EXPECT_EQ(entries[size_t(k)].action, expected[k].action);
        EXPECT_EQ(entries[size_t(k)].name, QString::fromUtf8(expected[k].name));
        EXPECT_EQ(entries[size_t(k)].ms, o.history[k].timestamp.toEpochMilliseconds());
    }
}

// The readers of every order's lines and names reach the stored orders memory let go of, and take memory's
// record for an id it holds (its changes may not be saved yet): through the derived rows when the index is
// current, and through the stored orders themselves when it is not.
class StoredOrderDetailsReadTest : public test::OrdersStoreFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(StoredOrderDetailsReadTest, LinesAndNamesOfOrdersOutsideMemory)
{
    // True takes the path through the derived rows, false the one through the stored orders. Both
    // must give the same answers, so the expectations below don't depend on it.
    const bool indexCurrent = GetParam();
    // The creator is Ana but the "created" entry names Bia, so the two lists of names compared at
    // the end can't pass by being swapped.
    auto a = order(QStringLiteral("a"), GenericOrderStatus::closed, QStringLiteral("Ana"),
                   entry(OrderHistoryAction::created, dayAt(2, 12), QStringLiteral("x"), QStringLiteral("Bia")));
    auto b = order(QStringLiteral("b"), GenericOrderStatus::closed, QStringLiteral("Caio"),
                   entry(OrderHistoryAction::created, dayAt(2, 12), QStringLiteral("x"), QStringLiteral("Caio")));
    auto c = order(QStringLiteral("c"), GenericOrderStatus::open, QStringLiteral(" Davi "),
                   entry(OrderHistoryAction::created, dayAt(2, 12), QStringLiteral("Eva")));
    OrderItemsById items{{QStringLiteral("a"), {countedLine(QStringLiteral("p1"), 1, 5), countedLine(QStringLiteral("p2"), 1, 5)}},
                         {QStringLiteral("b"), {countedLine(QStringLiteral("p3"), 1, 5)}},
                         {QStringLiteral("c"), {countedLine(QStringLiteral("p4"), 1, 5)}}};
    OrdersRepository(*store).saveNow({a, b, c}, items);

    std::unique_ptr<OrdersRepository> repository;
    OrdersStateStore memory;
    if (indexCurrent) {
        const auto loaded = reopen();
        repository = std::make_unique<OrdersRepository>(*store);
        // Skipping the first order drops a, which relies on the load giving the orders as they
        // were saved, a first.
        memory.orders = loaded.orders.mid(1);
        memory.items = loaded.items;
    } else {
        // Without a reopen here the repository has no current index to offer, which is the state
        // this branch needs and which is asserted below.
        repository = std::make_unique<OrdersRepository>(*store);
        memory.orders = {b, c};
        memory.items = items;
    }
    // Both branches copied the lines of all three orders, so a's have to go as well, or memory
    // would still answer for p1 and p2.
    memory.items.remove(QStringLiteral("a"));
    repository->saveNow(memory.orders, memory.items); // a leaves memory, still stored
    ASSERT_EQ(repository->storeWithCurrentIndex() != nullptr, indexCurrent);
    ASSERT_EQ(repository->storedOutsideMemory().orders.size(), 1);
    // b now has p5 in memory and p3 in the store. A reader that trusted the stored copy would
    // report p3 as sold and miss p5.
    memory.items[QStringLiteral("b")] = {countedLine(QStringLiteral("p5"), 1, 5)}; // not saved yet

    const OrderHistory history(memory, *repository);
    const struct {
        const char* product;
        bool sold;
    } cases[] = {{"p1", true}, {"p2", true}, {"p3", false}, {"p5", true}, {"p4", true}, {"p9", false}};
    // p1 and p2 can only come from the stored a, p4 and p5 only from memory, and p9 is in neither.
    for (const auto& c : cases)
        EXPECT_EQ(history.anyLineOf(QString::fromUtf8(c.product)), c.sold) << c.product;

    const auto names = history.creatorNames();
    // Creators come back as written, so " Davi " keeps its spaces. b's Caio appears once although
    // b is both stored and in memory.
    EXPECT_EQ(names.creators, (QStringList{QStringLiteral("Ana"), QStringLiteral("Caio"), QStringLiteral(" Davi ")}));
    EXPECT_EQ(names.createdEntries, (QStringList{QStringLiteral("Bia"), QStringLiteral("Caio"), QStringLiteral("Eva")}));
}

INSTANTIATE_TEST_SUITE_P(IndexCurrentOrNot, StoredOrderDetailsReadTest, ::testing::Values(true, false));

// The product and operator figures summed in SQL leave out every order memory holds (its figures taken back
// out of the sums, a product first met in one of them first met in the next stored order) and follow an
// order whose lines alone changed (its product rows and its total).
class StoredReportFiguresTest : public test::OrdersStoreFixture {};

TEST_F(StoredReportFiguresTest, LeaveOutMemorysOrdersAndFollowALinesChange)
{
    // Without a closing hour the order stays open. Each order is created at 12:00, so closing at
    // 13 takes 60 minutes and at 14 takes 120, the figures summed for Caio below.
    const auto figuresOrder = [](const QString& id, std::optional<int> closedHour, const QString& createdBy,
                                 QList<OrderHistoryEntry> history) {
        auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa,
                                                closedHour ? GenericOrderStatus::closed : GenericOrderStatus::open,
                                                std::nullopt, dayAt(2, 12));
        o->createdBy = createdBy;
        if (closedHour)
            o->closedAt = dayAt(2, *closedHour);
        o->history = std::move(history);
        return o;
    };
    const OrderHistoryAction created = OrderHistoryAction::created;
    const OrderHistoryAction closed = OrderHistoryAction::closed;
    // h is stored first and held by memory (changed since its save), with the only line of p9 and an earlier
    // line of p2 than a's.
    auto h = figuresOrder(QStringLiteral("h"), 13, QStringLiteral("Ana"),
                          {entry(created, dayAt(2, 12), QStringLiteral("Ana")), entry(closed, dayAt(2, 13), QStringLiteral("Caio"))});
    // The blank creator leaves the "created" entry as the only source of an opener, and its actor
    // Bia is credited, not its user x.
    auto a = figuresOrder(QStringLiteral("a"), 13, QStringLiteral(" "),
                          {entry(created, dayAt(2, 12), QStringLiteral("x"), QStringLiteral("Bia")),
                           entry(OrderHistoryAction::itemServed, dayAt(2, 12) + std::chrono::minutes(30), QStringLiteral("Davi")),
                           entry(closed, dayAt(2, 13), QStringLiteral("Caio"))});
    // A blank "created" entry: the creator as written opens it.
    auto b = figuresOrder(QStringLiteral("b"), 14, QStringLiteral("Eva"),
                          {entry(created, dayAt(2, 12), QStringLiteral("x"), QStringLiteral(" ")),
                           entry(closed, dayAt(2, 14), QStringLiteral("y"), QStringLiteral("Caio"))});
    // Nobody is named as creator or in the entry, and c stays open and in memory, so neither a
    // nameless operator nor p3 may turn up in the results.
    auto c = figuresOrder(QStringLiteral("c"), std::nullopt, QStringLiteral(" "), {entry(created, dayAt(2, 12), QString())});
    const OrderItemsById items{
        {QStringLiteral("h"), {countedLine(QStringLiteral("p2"), 1, 5), countedLine(QStringLiteral("p9"), 1, 5)}},
        {QStringLiteral("a"), {countedLine(QStringLiteral("p1"), 1, 5), countedLine(QStringLiteral("p2"), 1, 5)}},
        {QStringLiteral("b"), {countedLine(QStringLiteral("p1"), 2, 5)}},
        {QStringLiteral("c"), {countedLine(QStringLiteral("p3"), 1, 5)}}};
    // h goes first so that its p2 line is stored ahead of a's. Leaving h out then has to move the
    // first meeting of p2 on to a.
    OrdersRepository(*store).saveNow({h, a, b, c}, items);

    const auto loaded = reopen();
    OrdersRepository repository(*store);
    OrdersStateStore memory;
    for (const auto& o : loaded.orders)
        if (o->id != u"a") {
            memory.orders.append(o);
            memory.items.insert(o->id, loaded.items.value(o->id));
        }
    // b goes from 2 units to 3 while memory still holds it. Were it dropped before the next save,
    // the store would keep 2 units and a total of 1000 cents instead of 1500.
    memory.items[QStringLiteral("b")] = {countedLine(QStringLiteral("p1"), 3, 5)};
    repository.markItemsChanged(QStringLiteral("b"));
    repository.saveNow(memory.orders, memory.items); // b's lines alone
    memory.orders.removeIf([](const GenericOrderPtr& o) { return o->id == u"b"; });
    memory.items.remove(QStringLiteral("b"));
    repository.saveNow(memory.orders, memory.items); // b leaves memory, still stored
    repository.markChanged(memory.orders.first()); // h changed, not saved yet: memory answers for it
    // The mark above went to whichever order was first, so this confirms that it was h.
    ASSERT_EQ(memory.orders.first()->id, u"h");
    ASSERT_NE(repository.storeWithCurrentIndex(), nullptr);
    const OrderHistory history(memory, repository);

    // p1 is asked for twice and must still be summed once. p3 and p9 have no stored sale outside
    // memory in the period, so they get no row at all, not a row of zeros.
    const auto products = history.storedProductTotals(dayAt(2, 0), dayAt(3, 0),
                                                      {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                                       QStringLiteral("p9"), QStringLiteral("p1")});
    ASSERT_TRUE(products);
    const struct {
        const char* product;
        qint64 quantityMicros;
        qint64 cents;
        int lines;
    } expectedProducts[] = {{"p1", 4'000'000, 2000, 2}, {"p2", 1'000'000, 500, 1}};
    // p1 is a's 1 unit plus b's 3, at 5 each: 4 units, 2000 cents, 2 lines. p2 is a's single unit,
    // since h's is left out.
    ASSERT_EQ(products->size(), std::size(expectedProducts));
    for (size_t k = 0; k < products->size(); ++k) {
        const auto& p = (*products)[k];
        SCOPED_TRACE(expectedProducts[k].product);
        EXPECT_EQ(p.productId, QString::fromUtf8(expectedProducts[k].product));
        EXPECT_EQ(p.quantityMicros, expectedProducts[k].quantityMicros);
        // One cent is 10'000 millionths. The two amounts match exactly only because no line here
        // charges a fraction of a cent.
        EXPECT_EQ(p.chargedMicros, expectedProducts[k].cents * 10'000);
        EXPECT_EQ(p.cents, expectedProducts[k].cents);
        EXPECT_EQ(p.lines, expectedProducts[k].lines);
    }
    // A period without sales gives a result that is present but empty, which differs from having
    // no result.
    EXPECT_TRUE(history.storedProductTotals(dayAt(3, 0), dayAt(4, 0), {QStringLiteral("p1")})->empty());

    const auto operators = history.storedOperatorTotals(dayAt(2, 0), dayAt(3, 0));
    ASSERT_TRUE(operators);
    const struct {
        const char* name;
        int opened;
        int closed;
        qint64 cents;
        qint64 minutes;
        int served;
    } expectedOperators[] = {{"Bia", 1, 0, 0, 0, 0}, {"Caio", 0, 2, 1000 + 1500, 60 + 120, 0}, {"Davi", 0, 0, 0, 0, 1},
                             {"Eva", 1, 0, 0, 0, 0}};
    // Caio closed a (1000 cents, 60 minutes) and b (1500 cents, 120 minutes). Ana is missing
    // because she appears only in h, which memory answers for.
    ASSERT_EQ(operators->size(), std::size(expectedOperators));
    for (size_t k = 0; k < operators->size(); ++k) {
        const auto& t = (*operators)[k];
        const auto& e = expectedOperators[k];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(t.name, QString::fromUtf8(e.name));
        EXPECT_EQ(t.opened, e.opened);
        EXPECT_EQ(t.closed, e.closed);
        EXPECT_EQ(t.closedCents, e.cents);
        EXPECT_EQ(t.closeMinutes, e.minutes);
        // An action the operator never did has no entry in the map, and the lookup then gives 0,
        // as expected for everyone but Davi.
        EXPECT_EQ(t.entriesByAction.value(toStorage(OrderHistoryAction::itemServed)), e.served);
    }
}

} // namespace
} // namespace mesavo

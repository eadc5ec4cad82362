/*
 * Takes one list of orders through a chain of changes and compares, after each, the ids in the
 * state's own snapshot with those of a snapshot built from the full lists. The steps share their
 * orders and build on each other, so their sequence matters.
 */
#include "order_engine_fixture.h"

#include <functional>

namespace mesavo::test {
namespace {

using GarcomSnapshotTrackingTest = OrderEngineFixture;

// Keeps the order of the list, so a wrong position fails like a missing id. Other fields are not
// compared.
QStringList ids(const QList<GarcomOrderSummary>& summaries)
{
    QStringList out;
    for (const auto& s : summaries)
        out << s.id;
    return out;
}

// The snapshot remembers which orders it listed; whatever happens to the order list in between, it must list
// what a walk over every order finds, in the list's order.
TEST_F(GarcomSnapshotTrackingTest, ListsWhatAFullWalkFindsAfterEveryKindOfChange)
{
    auto a = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    auto b = create(GenericOrderType::balcao, QStringLiteral("Balcao"));
    auto c = create(GenericOrderType::mesa, QStringLiteral("Mesa 2"));
    for (const auto& o : {a, b, c})
        add(o->id, QStringLiteral("bacon"));
    waitOrThrow(state->updateGenericOrderAdjustments(b->id, 0, 4, 0)); // settled, so it can close

    // Reopening in place calls the order directly and bypasses the state, and it needs the order
    // closed by the step before.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"nothing changed", [] {}},
        {"close one", [&] { waitOrThrow(state->closeGenericOrder(b->id)); }},
        {"reopen it through the state", [&] { waitOrThrow(state->reopenGenericOrder(b->id)); }},
        {"close it again", [&] { waitOrThrow(state->closeGenericOrder(b->id)); }},
        {"reopen it in place", [&] { b->reopen(); }},
        {"append a new order", [&] { create(GenericOrderType::mesa, QStringLiteral("Mesa 3")); }},
        {"delete one in the middle", [&] { state->deleteGenericOrder(a->id); }},
        {"restore another list", [&] {
             // The same orders in reverse: the set of ids stays, and only their positions can give
             // an outdated snapshot away.
             auto orders = state->genericOrders();
             std::reverse(orders.begin(), orders.end());
             state->replaceBackupOrdersData(state->genericOrderItems(), orders);
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const auto expected = OrdersStateFacade::buildGarcomOrderSnapshot(state->genericOrderItems(), state->genericOrders());
        EXPECT_EQ(ids(state->buildGarcomSnapshot()), ids(expected));
    }
}

} // namespace
} // namespace mesavo::test

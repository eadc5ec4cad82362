/*
 * Checks how the engine finds the stored line that a caller's copy refers to when the two have
 * drifted apart, when two lines look alike, or when no line matches. Each test starts from a table
 * with burgers at index 0 and bacon at index 1, takes copies through lines(), changes the stored
 * side, then hands the older copy back to a remove or update call. What counts is which stored
 * line changed, which marks it kept and what happened to the stock.
 */
#include "order_engine_fixture.h"

#include <functional>

namespace mesavo::test {
namespace {

// A screen's copy of a line stays the same line while the engine keeps its marks on the stored one.
class OrderEngineLineIdentityTest : public OrderEngineFixture {
public:
    // The table in use. newTable points it at a fresh order, while the earlier ones stay in the
    // state and keep the stock they took.
    GenericOrderPtr table;

    void SetUp() override
    {
        // The base builds the state that newTable then needs.
        OrderEngineFixture::SetUp();
        newTable();
    }
    // 2 burgers with a cheese each, a bacon.
    void newTable()
    {
        // The tests rely on these positions: burgers at 0, bacon at 1. Every call takes 2 burgers
        // and 2 cheeses from the stock.
        table = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
        add(table->id, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
        add(table->id, QStringLiteral("bacon"));
    }

    // Sends the lines as they stand at the moment of the call, which sets the burgers'
    // productionSentQuantity to 2.
    void printKitchenTicket() { waitOrThrow(state->markProductionItemsSent(table->id, lines(table->id))); }
};

TEST_F(OrderEngineLineIdentityTest, ACopyTakenBeforeTheKitchenTicketStillNamesItsLine)
{
    struct Case {
        const char* name;
        std::function<void(OrderEngineLineIdentityTest&, const GenericOrderItem& copy)> run;
        // The stock is counted after the table was filled, so it already lacks the 2 burgers of
        // the line.
        std::function<void(OrderEngineLineIdentityTest&, int burgersBefore)> check;
    };
    // The cases share one stock of 10 burgers. SetUp leaves 8 and the first table 6; the removal
    // brings back 8, the second table leaves 6 and the raise 5, and the third table leaves 3, so
    // none of them runs short.
    const std::vector<Case> cases{
        {"removed, its stock back",
         [](auto& t, const auto& copy) { waitOrThrow(t.state->removeItemFromGenericOrder(t.table->id, copy)); },
         [](auto& t, int burgersBefore) {
             ASSERT_EQ(t.lines(t.table->id).size(), 1);
             EXPECT_EQ(t.lines(t.table->id)[0].productId, QStringLiteral("bacon"));
             EXPECT_EQ(t.stockOf(QStringLiteral("burger")), burgersBefore + 2);
             EXPECT_EQ(t.storedStockOf(QStringLiteral("burger")), burgersBefore + 2);
         }},
        {"quantity found without an index",
         [](auto& t, const auto& copy) {
             // Built from the old copy, so it carries no sent mark. The check for 2 below shows
             // that the stored line's mark survives the update.
             auto more = copy;
             more.quantity = 3;
             // An index of -1 names no row, so the line has to be found by the copy alone.
             waitOrThrow(t.state->updateGenericOrderItemQuantity(t.table->id, copy, more, -1));
         },
         [](auto& t, int burgersBefore) {
             EXPECT_EQ(t.lines(t.table->id)[0].quantity, 3);
             EXPECT_EQ(t.lines(t.table->id)[0].productionSentQuantity, 2); // one more burger still to make
             EXPECT_EQ(t.stockOf(QStringLiteral("burger")), burgersBefore - 1);
         }},
        {"note",
         [](auto& t, const auto& copy) {
             auto noted = copy;
             noted.note = QStringLiteral("sem cebola");
             waitOrThrow(t.state->updateGenericOrderItemNote(t.table->id, copy, noted));
         },
         [](auto& t, int) { EXPECT_EQ(t.lines(t.table->id)[0].note, QStringLiteral("sem cebola")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A table of its own for each case, since the one before may have lost or changed its
        // burger line.
        newTable();
        // Taken before the ticket and used after it, so copy and stored line differ just by the
        // sent mark.
        const auto copy = lines(table->id)[0];
        printKitchenTicket();
        ASSERT_EQ(lines(table->id)[0].productionSentQuantity, 2);
        // Read last, so that the checks see only the stock moved by the case itself.
        const int burgers = stockOf(QStringLiteral("burger"));
        c.run(*this, copy);
        c.check(*this, burgers);
    }
}

TEST_F(OrderEngineLineIdentityTest, OfTwoLookAlikeLinesTheExactCopyIsTheOneTaken)
{
    // A second burger line, at index 2, equal to the one at index 0 until the ticket marks the
    // first.
    add(table->id, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    waitOrThrow(state->markProductionItemsSent(table->id, {lines(table->id)[0]}));
    // Both burger lines would do for a loose match, and index 0 comes first. Only the full
    // comparison, mark included, picks index 2.
    const auto unsent = lines(table->id)[2];
    ASSERT_FALSE(unsent.productionSentQuantity);
    waitOrThrow(state->removeItemFromGenericOrder(table->id, unsent));
    ASSERT_EQ(lines(table->id).size(), 2);
    EXPECT_EQ(lines(table->id)[0].productionSentQuantity, 2); // the one the kitchen has stays
}

TEST_F(OrderEngineLineIdentityTest, ANoteGivenAnIndexLandsOnThatLineOfTwoLookAlikes)
{
    add(table->id, QStringLiteral("burger"), 2, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    // Fully equal, so the copy cannot tell them apart and the index is the only thing that can.
    ASSERT_EQ(lines(table->id)[0], lines(table->id)[2]);
    struct Case {
        const char* name;
        std::optional<int> index;
        int noted; // the line that gets the note
    };
    // The table has three lines, so 9 is out of range, and 1 is in range but holds the bacon. Both
    // fall back to the search, which stops at the first match, index 0.
    const std::vector<Case> cases{
        {"the row's index", 2, 2},
        {"no index: the first look-alike, as before", std::nullopt, 0},
        {"an index past the end: searched", 9, 0},
        {"an index holding another line: searched", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes off the note left by the round before, so that both lines are equal again. The
        // index is passed along so the note leaves the row it was read from.
        for (int i : {0, 2}) {
            auto cleared = lines(table->id)[i];
            if (!cleared.note)
                continue;
            auto plain = cleared;
            plain.note.reset();
            waitOrThrow(state->updateGenericOrderItemNote(table->id, cleared, plain, std::nullopt, i));
        }
        // Copied from index 2 in every round, also where index 0 is expected to get the note.
        const auto copy = lines(table->id)[2];
        auto noted = copy;
        noted.note = QStringLiteral("bem passado");
        waitOrThrow(state->updateGenericOrderItemNote(table->id, copy, noted, std::nullopt, c.index));
        EXPECT_EQ(lines(table->id)[c.noted].note, QStringLiteral("bem passado"));
        // The other look-alike: 2 - 2 is 0 and 2 - 0 is 2.
        EXPECT_FALSE(lines(table->id)[2 - c.noted].note);
    }
}

TEST_F(OrderEngineLineIdentityTest, ALineThatIsNotThereOrIsServedIsRefused)
{
    // The product matches a stored line but no line has a quantity of 7, so the search finds
    // nothing.
    auto gone = lines(table->id)[0];
    gone.quantity = 7;
    auto renamed = gone;
    renamed.note = QStringLiteral("x");
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->removeItemFromGenericOrder(table->id, gone)),
                             QStringLiteral("Pedido não encontrado"));
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->updateGenericOrderItemNote(table->id, gone, renamed)),
                             QStringLiteral("Pedido não encontrado"));
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->updateGenericOrderItemQuantity(table->id, gone, renamed, -1)),
                             QStringLiteral("Pedido não encontrado"));

    // Served at the kitchen after the screen copied it: the stored line decides.
    const auto copy = lines(table->id)[0];
    // The copy above still says unserved while the stored line becomes served.
    OrdersStateFacade::ServedArgs served;
    served.orderId = table->id;
    served.itemIndex = 0;
    served.served = true;
    waitOrThrow(state->updateGenericOrderItemServed(served));
    EXPECT_REFUSED_UNCHANGED(*this, waitOrThrow(state->removeItemFromGenericOrder(table->id, copy)),
                             QStringLiteral("Não é possível excluir item já servido"));
}

} // namespace
} // namespace mesavo::test

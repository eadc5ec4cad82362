/*
 * Checks a journal that tells one hand how much others have changed a line's quantity since a
 * version of the order it knows. Lines are matched from one look to the next by what they are, not
 * by position, so the journal must be shown them before each change. The fixture's press() and
 * touch() keep that order: sight, change, raise the version, and for a quantity change record it.
 * The tests then ask othersSince() from different versions and hands.
 */
#include "state/orders/order_quantity_journal.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

// Product and price tell lines apart in the cases below; quantity, note and additions do not.
GenericOrderItem line(const char* product, int quantity = 1, double price = 10)
{
    GenericOrderItem item;
    item.productId = QString::fromLatin1(product);
    item.quantity = quantity;
    item.unitPrice = price;
    return item;
}

// Where the lines of one look are at the next, one change apart.
TEST(OrderQuantityJournalLines, FollowsRemovalsAndAppendsAndForgetsLookAlikes)
{
    const GenericOrderItem a = line("a");
    const GenericOrderItem b = line("b");
    const GenericOrderItem c = line("c");
    // Still the same product and price as b, so it has to be followed as that line in spite of its
    // other changes.
    GenericOrderItem noted = b;
    noted.note = QStringLiteral("sem gelo");
    noted.quantity = 4;
    noted.additions.insert(QStringLiteral("x"), 1);
    // The expected list has one entry for each line before: its position afterwards, or -1 when it
    // is gone or can't be told from another.
    struct Case {
        const char* name;
        QList<GenericOrderItem> before;
        QList<GenericOrderItem> after;
        QList<qsizetype> expected;
    };
    const QList<Case> cases = {
        {"unchanged", {a, b, c}, {a, b, c}, {0, 1, 2}},
        {"changed in place: quantity, note, additions", {a, b, c}, {a, noted, c}, {0, 1, 2}},
        {"one appended", {a, b}, {a, b, c}, {0, 1}},
        {"the first removed", {a, b, c}, {b, c}, {-1, 0, 1}},
        {"the middle one moved to the end", {a, b, c}, {a, c, noted}, {0, -1, 1}},
        {"of two look-alikes one removed: either could be", {a, b, a}, {a, b}, {-1, 1, -1}},
        {"another price is another line", {a, line("a", 1, 12)}, {line("a", 1, 12)}, {-1, 0}},
        {"all removed", {a, b}, {}, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(order_quantities::followLines(c.before, c.after), c.expected);
    }
}

class OrderQuantityJournalTest : public ::testing::Test {
public:
    OrderQuantityJournal journal;
    GenericOrderPtr order = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"),
                                                           GenericOrderType::mesa);
    QList<GenericOrderItem> lines{line("burger"), line("soda"), line("fries")};
    const QString ana = QStringLiteral("dev-ana");
    const QString bia = QStringLiteral("dev-bia");

    // One change of the line's quantity, as the engine makes it.
    void press(qsizetype position, int delta, OrderQuantityJournal::Hand hand)
    {
        // The journal has to see the lines as they were before the change. Recording comes after
        // the version is raised, so the change belongs to the new version.
        journal.sight(order, lines);
        lines[position].quantity += delta;
        order->incrementVersion();
        journal.record(order, lines, position, delta, hand);
    }
    // Any other change of the order.
    void touch(const std::function<void(QList<GenericOrderItem>&)>& change)
    {
        // Nothing is recorded here; the journal can learn of the change only when it is next given
        // the lines.
        journal.sight(order, lines);
        change(lines);
        order->incrementVersion();
    }
};

TEST_F(OrderQuantityJournalTest, AddsWhatOtherHandsChangedOnTheLineSinceTheVersion)
{
    // Set before the first sight, so 5 is the oldest version the journal can answer for.
    order->syncVersion = 5;
    touch([](auto& l) { l[2].note = QStringLiteral("sem sal"); }); // 6
    press(0, +1, std::nullopt);                                     // 7: the desktop
    press(0, +1, ana);                                              // 8
    press(1, +2, bia);                                              // 9: another line
    press(0, -2, bia);                                              // 10
    struct Case {
        const char* name;
        int since;
        OrderQuantityJournal::Hand hand;
        std::optional<int> expected;
    };
    const QList<Case> cases = {
        {"from the first version this run saw", 5, ana, +1 - 2},
        {"the desktop's and bia's, not ana's own", 6, ana, +1 - 2},
        {"after the desktop's", 7, ana, -2},
        {"bia sees the desktop's and ana's", 6, bia, +1 + 1},
        {"the desktop sees the waiters'", 6, std::nullopt, +1 - 2},
        {"the current version", 10, ana, std::nullopt},
        {"a version from the future", 11, ana, std::nullopt},
        {"older than the run", 4, ana, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journal.othersSince(order, lines, 0, c.since, c.hand), c.expected);
    }
}

TEST_F(OrderQuantityJournalTest, ALineKeepsItsChangesAsLinesBeforeItGoAndOthersArrive)
{
    press(2, +2, std::nullopt); // fries: version 2
    touch([](auto& l) { l.removeAt(0); });
    touch([](auto& l) { l.append(line("cake")); });
    // With the burger gone, the fries moved from position 2 to 1 and took their +2 along. The cake
    // now stands at 2, where that change was made, and must not inherit it.
    EXPECT_EQ(journal.othersSince(order, lines, 1, 1, ana), 2); // fries, now second
    EXPECT_EQ(journal.othersSince(order, lines, 2, 1, ana), 0); // the cake is new
}

TEST_F(OrderQuantityJournalTest, NothingHoldsForAnotherOrderUnderTheIdOrAVersionGoneBack)
{
    press(0, +1, std::nullopt);
    ASSERT_EQ(journal.othersSince(order, lines, 0, 1, ana), 1);

    // A restore puts another order under the same id.
    auto restored = std::make_shared<GenericOrder>(*order);
    // The id is the same, but the record is another and its version jumps to 9. Asking about it
    // drops what was known, so the original order gets no answer afterwards either.
    restored->syncVersion = 9;
    EXPECT_EQ(journal.othersSince(restored, lines, 0, 1, ana), std::nullopt);
    EXPECT_EQ(journal.othersSince(order, lines, 0, 1, ana), std::nullopt);

    press(0, +1, std::nullopt);
    // The version falls from 3 to 1 and the next press raises it to 2. The history starts over at
    // 1: since 1 there is one press, and 0 lies before anything known.
    order->syncVersion = 1;
    press(0, +1, std::nullopt);
    EXPECT_EQ(journal.othersSince(order, lines, 0, 1, ana), 1); // only the press after the version went back
    EXPECT_EQ(journal.othersSince(order, lines, 0, 0, ana), std::nullopt);
}

} // namespace
} // namespace mesavo

/*
 * Pins down the rules for assigning categories to production sectors and counting their products,
 * and the row moves of the reorder list. The category rules are called as static functions on
 * plain lists, so their tables pair inputs directly with results. The list model is checked
 * through three views of one move: the return value, the order of ids afterwards, and the `moved`
 * signal. Its destinations are counted while the dragged row is still in place, and
 * `dropDestination` yields numbers in that same range.
 */
#include "catalog/category_rules.h"
#include "catalog/reorder_list_model.h"

#include "catalog_records.h"

#include <gtest/gtest.h>

namespace mesavo::catalog {
namespace {

ProductionSector categoryRulesSector(const QString& id, bool active)
{
    ProductionSector s;
    s.id = id;
    // The name differs from the id (`BAR` against `bar`), so a result that used one in place of
    // the other would fail.
    s.name = id.toUpper();
    s.active = active;
    return s;
}

// The preselection is the first active sector in list order, so the inactive `kitchen` is passed
// over for `bar`. The entries hold the active sectors plus the one being kept, each in its
// original place, and end with `none`. Keeping `kitchen` brings it back into the entries but
// leaves the preselection at `bar`.
TEST(CategoryRules, SectorListsAndThePreselection)
{
    const QList<ProductionSector> sectors{categoryRulesSector(QStringLiteral("kitchen"), false),
                                          categoryRulesSector(QStringLiteral("bar"), true),
                                          categoryRulesSector(QStringLiteral("grill"), true)};
    struct Case {
        const char* name;
        QList<ProductionSector> sectors;
        std::optional<QString> kept;
        QString first;
        QStringList entries;
    };
    const Case cases[] = {
        {"no sectors", {}, std::nullopt, QStringLiteral("none"), {QStringLiteral("none")}},
        {"all inactive", {categoryRulesSector(QStringLiteral("kitchen"), false)}, std::nullopt, QStringLiteral("none"),
         {QStringLiteral("none")}},
        {"first active wins", sectors, std::nullopt, QStringLiteral("bar"),
         {QStringLiteral("bar"), QStringLiteral("grill"), QStringLiteral("none")}},
        {"edit keeps its inactive sector", sectors, QStringLiteral("kitchen"), QStringLiteral("bar"),
         {QStringLiteral("kitchen"), QStringLiteral("bar"), QStringLiteral("grill"), QStringLiteral("none")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CategoryRules::firstActiveSectorId(c.sectors), c.first);
        QStringList ids;
        for (const auto& entry : CategoryRules::sectorEntries(c.sectors, c.kept))
            ids.append(entry.id);
        EXPECT_EQ(ids, c.entries);
    }
}

// Additions drop whatever sector was chosen. The other two types replace `none` with the first
// active sector but leave a real choice alone, even `kitchen`, which isn't in the list passed in.
TEST(CategoryRules, TypeChoiceOfTheNewCategoryDialog)
{
    const QList<ProductionSector> sectors{categoryRulesSector(QStringLiteral("bar"), true)};
    struct Case {
        CategoryType type;
        QString before;
        QString after;
    };
    const Case cases[] = {
        {CategoryType::adicional, QStringLiteral("bar"), QStringLiteral("none")},
        {CategoryType::principal, QStringLiteral("none"), QStringLiteral("bar")}, // back from additions
        {CategoryType::pizza, QStringLiteral("none"), QStringLiteral("bar")},
        {CategoryType::pizza, QStringLiteral("kitchen"), QStringLiteral("kitchen")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " " + std::to_string(int(c.type)));
        EXPECT_EQ(CategoryRules::sectorAfterTypeChoice(c.type, c.before, sectors), c.after);
    }
    // Without an active sector to fall back on, `none` stays as it is.
    EXPECT_EQ(CategoryRules::sectorAfterTypeChoice(CategoryType::principal, QStringLiteral("none"), {}), QStringLiteral("none"));
}

// The print destination and the saved sector are separate results. `sector_9` has no destination
// of its own, so it prints to the kitchen while its id is still saved. For an addition both become
// `none`, even when the dialog passes `beverages`.
TEST(CategoryRules, RoutingSavedByTheEditDialog)
{
    struct Case {
        CategoryType type;
        QString sector;
        ProductionPrintDestination destination;
        QString savedSector;
    };
    const Case cases[] = {
        {CategoryType::adicional, QStringLiteral("beverages"), ProductionPrintDestination::none, QStringLiteral("none")},
        {CategoryType::principal, QStringLiteral("beverages"), ProductionPrintDestination::beverages, QStringLiteral("beverages")},
        {CategoryType::principal, QStringLiteral("sector_9"), ProductionPrintDestination::kitchen, QStringLiteral("sector_9")},
        {CategoryType::pizza, QStringLiteral("none"), ProductionPrintDestination::none, QStringLiteral("none")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sector.toStdString());
        EXPECT_EQ(CategoryRules::routingFor(c.type, c.sector), (CategoryRules::Routing{c.destination, c.savedSector}));
    }
}

TEST(CategoryRules, LinkedProductsCountAdditionalLinksButTheCountDoesNot)
{
    using mesavo::test::catalog_records::product;
    // This product belongs to `other` and reaches `extras` through its additional ids alone. That
    // makes `extras` linked while its own count stays 0, so a zero count doesn't mean that no
    // product refers to the category.
    Product linkedOnly = product(QStringLiteral("b"), QStringLiteral("other"));
    linkedOnly.additionalCategoryIds = {QStringLiteral("extras")};
    const QList<Product> products{product(QStringLiteral("a"), QStringLiteral("lanches")), linkedOnly,
                                  product(QStringLiteral("c"), std::nullopt)};
    EXPECT_TRUE(CategoryRules::hasLinkedProducts(products, QStringLiteral("lanches")));
    EXPECT_TRUE(CategoryRules::hasLinkedProducts(products, QStringLiteral("extras")));
    EXPECT_FALSE(CategoryRules::hasLinkedProducts(products, QStringLiteral("pizzas")));
    EXPECT_EQ(CategoryRules::ownProductCount(products, QStringLiteral("lanches")), 1);
    EXPECT_EQ(CategoryRules::ownProductCount(products, QStringLiteral("extras")), 0);
}

// A destination names the gap above a row in the list as it was before the move, from 0 to the row
// count. Moving row 0 to 3 takes a out and puts it last; moving it to 2 gives b, a, c. Row 1 to 1
// or to 2 leaves it where it is, and 4 lies past the end of three rows, so these return false and
// emit nothing.
TEST(ReorderListModel, MovesReportTheDestinationCountedBeforeRemoval)
{
    struct Case {
        int from;
        int to;
        bool moves;
        QStringList after;
    };
    const Case cases[] = {
        {0, 3, true, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}},
        {2, 0, true, {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}},
        {0, 2, true, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}},
        {1, 1, false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {1, 2, false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}, // just below itself
        {0, 4, false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        ReorderListModel model;
        model.setIds({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QList<std::pair<int, int>> reported;
        // Connected before the move, because a signal emitted earlier would be lost. The numbers
        // must arrive as passed in, without being lowered by one for the removed row.
        QObject::connect(&model, &ReorderListModel::moved, [&](int a, int b) { reported.append({a, b}); });
        EXPECT_EQ(model.moveRows({}, c.from, 1, {}, c.to), c.moves);
        EXPECT_EQ(model.ids(), c.after);
        const QList<std::pair<int, int>> expected = c.moves ? QList<std::pair<int, int>>{{c.from, c.to}} : QList<std::pair<int, int>>{};
        EXPECT_EQ(reported, expected);
    }
}

// The result is the number of row centres above the cursor. At 50 only 20 has been passed, so the
// answer is 1; at 300 all three have, which gives 3, the gap after the last row.
TEST(ReorderListModel, DropDestinationCountsTheRowsAboveTheCursor)
{
    const QList<int> centres{20, 80, 140};
    EXPECT_EQ(ReorderListModel::dropDestination(centres, 0), 0);
    EXPECT_EQ(ReorderListModel::dropDestination(centres, 50), 1);
    EXPECT_EQ(ReorderListModel::dropDestination(centres, 300), 3);
}

} // namespace
} // namespace mesavo::catalog

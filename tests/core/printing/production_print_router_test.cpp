/*
 * Checks how order items are routed to production sectors and grouped into kitchen or bar tickets.
 * The tests follow the router's own path: resolveSectorId picks a sector id for one item,
 * buildPlan groups a whole order by sector, and selectTickets turns a plan into the tickets of a
 * print mode. They share one small catalog, built afresh in each test, and compare groups as short
 * strings so that id, name, item count and order are checked at once.
 */
#include "print_fixtures.h"
#include "printing/production_print_router.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

// Without a sectorId, the category routes by its destination alone. The id doubles as the name.
Category category(const QString& id, ProductionPrintDestination destination, std::optional<QString> sectorId = std::nullopt)
{
    Category c;
    c.id = id;
    c.name = id;
    c.productionDestination = destination;
    c.productionSectorId = std::move(sectorId);
    return c;
}

ProductionSector sector(const QString& id, const QString& name, int sortOrder, bool active = true)
{
    return ProductionSector{id, name, sortOrder, active};
}

// Catalog: a drink, a dish, a dessert of a sector of its own, and a product without category.
struct RouterFixture {
    // "sweets" has the kitchen destination and also the sector "pastry", so its items show which
    // of the two wins.
    QList<Category> categories{category("drinks", ProductionPrintDestination::beverages),
                               category("food", ProductionPrintDestination::kitchen),
                               category("sweets", ProductionPrintDestination::kitchen, QStringLiteral("pastry")),
                               category("napkins", ProductionPrintDestination::none)};
    // "orphan" names a category that is absent from the list above, while "loose" names none at
    // all; both must still find a sector.
    QList<Product> catalog{product("coke", "Coca", 5, QStringLiteral("drinks")),
                           product("steak", "Bife", 30, QStringLiteral("food")),
                           product("cake", "Bolo", 9, QStringLiteral("sweets")),
                           product("loose", "Avulso", 1),
                           product("orphan", "Orfao", 1, QStringLiteral("deleted-category")),
                           product("napkin", "Guardanapo", 0, QStringLiteral("napkins"))};
};

// Flattens each group to "id:name:count", keeping group order, so a wrong order fails the
// comparison too. The count is the number of item entries, not their quantities: a coke entry of 2
// adds 1.
QStringList ids(const QList<ProductionPrintSectorGroup>& groups)
{
    QStringList out;
    for (const auto& g : groups)
        out << g.sectorId + ":" + g.sectorName + ":" + QString::number(g.items.size());
    return out;
}

TEST(ProductionRouting, SectorOfAnItem)
{
    RouterFixture f;
    QHash<QString, const Category*> categories;
    // The hashes hold pointers into the fixture's lists, so the loop variable must stay a
    // reference: the address of a copy would dangle after each pass. The fixture must also outlive
    // both hashes.
    for (const Category& c : f.categories)
        categories.insert(c.id, &c);
    QHash<QString, const Product*> products;
    for (const Product& p : f.catalog)
        products.insert(p.id, &p);
    const auto with = [](const QString& productId, std::optional<QString> sectorId,
                         std::optional<ProductionPrintDestination> destination) {
        GenericOrderItem i = item(productId, 1, 1);
        i.productionSectorId = std::move(sectorId);
        i.productionDestination = destination;
        return i;
    };
    // Precedence runs from the item's own sector, to its own destination, to the category's
    // sector, to the category's destination, with kitchen as the last resort. In the second row
    // the empty id is passed over, and the item's "none" still beats the drinks category's
    // beverages.
    const std::pair<GenericOrderItem, QString> cases[] = {
        {with("coke", QStringLiteral("bar"), ProductionPrintDestination::kitchen), "bar"}, // own sector first
        {with("coke", QStringLiteral(""), ProductionPrintDestination::none), "none"},     // empty sector id ignored
        {with("steak", std::nullopt, ProductionPrintDestination::beverages), "beverages"},
        {with("coke", std::nullopt, std::nullopt), "beverages"},                          // the category's destination
        {with("cake", std::nullopt, std::nullopt), "pastry"},                             // the category's sector
        {with("napkin", std::nullopt, std::nullopt), "none"},
        {with("orphan", std::nullopt, std::nullopt), "kitchen"}, // category gone
        {with("loose", std::nullopt, std::nullopt), "kitchen"},  // no category
        {with("unknown", std::nullopt, std::nullopt), "kitchen"}, // not in the catalog
    };
    for (const auto& [it, expected] : cases)
        EXPECT_EQ(ProductionPrintRouter::resolveSectorId(it, categories, products), expected) << it.productId.toStdString();
}

TEST(ProductionRouting, PlanOrderAndSectors)
{
    RouterFixture f;
    // "grill" and "wok" are in none of the sector lists below. The item's stored name then labels
    // the group, trimmed of its spaces; without a stored name the label falls back to "Produção".
    GenericOrderItem deletedSector = item("steak", 1, 1);
    deletedSector.productionSectorId = QStringLiteral("grill");
    deletedSector.productionSectorName = QStringLiteral("  Churrasqueira ");
    GenericOrderItem deletedNoName = item("steak", 1, 1);
    deletedNoName.productionSectorId = QStringLiteral("wok");
    GenericOrderItem served = item("steak", 1, 1);
    served.served = true;
    // Sent quantity equals ordered quantity, so nothing is pending; this entry counts only when
    // pendingOnly is false.
    GenericOrderItem alreadySent = item("coke", 2, 1);
    alreadySent.productionSentQuantity = 2;
    // Kitchen gets 2 entries, the plain steak and "loose". The napkin resolves to "none" and
    // appears in no group. Cake comes before the grill item, which comes before the wok one, and
    // this fixes the order of the unlisted sectors.
    const QList<GenericOrderItem> items{item("cake", 1, 1), deletedSector, item("coke", 1, 1), item("napkin", 1, 1),
                                        item("steak", 1, 1), served, alreadySent, deletedNoName, item("loose", 1, 1)};

    // Each row runs the same items against another sector list. An inactive sector drops its
    // items, whereas an unknown one still prints. In the reprint row beverages rises from 1 to 2
    // through the sent coke, while kitchen stays at 2 because the served steak is left out.
    struct Case {
        const char* name;
        QList<ProductionSector> sectors;
        bool pendingOnly;
        QStringList expected;
    } cases[] = {
        {"defaults stand in for an empty list", {}, true,
         {"kitchen:Cozinha:2", "beverages:Bebidas:1", "pastry:Produção:1", "grill:Churrasqueira:1", "wok:Produção:1"}},
        {"listed sectors in sort order, then unknown ids as they appear",
         {sector("beverages", "Bar", 2), sector("kitchen", "Cozinha Quente", 1), sector("pastry", "Doces", 0)}, true,
         {"pastry:Doces:1", "kitchen:Cozinha Quente:2", "beverages:Bar:1", "grill:Churrasqueira:1", "wok:Produção:1"}},
        {"an inactive sector's items print nowhere",
         {sector("kitchen", "Cozinha", 0), sector("beverages", "Bebidas", 1, false)}, true,
         {"kitchen:Cozinha:2", "pastry:Produção:1", "grill:Churrasqueira:1", "wok:Produção:1"}},
        {"a reprint takes sent items too, never served ones",
         {sector("kitchen", "Cozinha", 0), sector("beverages", "Bebidas", 1)}, false,
         {"kitchen:Cozinha:2", "beverages:Bebidas:2", "pastry:Produção:1", "grill:Churrasqueira:1", "wok:Produção:1"}},
    };
    for (const Case& c : cases) {
        const auto plan = ProductionPrintRouter::buildPlan(f.categories, items, f.catalog, c.sectors, c.pendingOnly);
        EXPECT_EQ(ids(plan.groups), c.expected) << c.name;
    }
}

TEST(ProductionRouting, ModesSelectTickets)
{
    RouterFixture f;
    const QList<GenericOrderItem> items{item("steak", 1, 1), item("coke", 1, 1), item("cake", 1, 1)};
    // pendingOnly is left at its default, which must leave out sent items for the nothingPending
    // plan to come out empty.
    const auto plan = ProductionPrintRouter::buildPlan(f.categories, items, f.catalog, {});
    GenericOrderItem sent = item("steak", 1, 1);
    sent.productionSentQuantity = 1;
    const auto nothingPending = ProductionPrintRouter::buildPlan(f.categories, {sent}, f.catalog, {});
    const ProductionPrintPlan onlyDrinks = ProductionPrintRouter::buildPlan(f.categories, {item("coke", 1, 1)}, f.catalog, {});

    // Rows point at the plans above, so those must live until the loop ends. sectorId matters only
    // in sector mode: the kitchen row passes "pastry" and still expects the kitchen ticket.
    struct Case {
        ProductionPrintMode mode;
        const ProductionPrintPlan* plan;
        QString sectorId;
        QStringList expected;
    } cases[] = {
        {ProductionPrintMode::complete, &plan, "", {"complete:Produção completa:3"}},
        {ProductionPrintMode::complete, &nothingPending, "", {}},
        {ProductionPrintMode::separated, &plan, "", {"kitchen:Cozinha:1", "beverages:Bebidas:1", "pastry:Produção:1"}},
        {ProductionPrintMode::all, &plan, "", {"kitchen:Cozinha:1", "beverages:Bebidas:1", "pastry:Produção:1"}},
        {ProductionPrintMode::sector, &plan, "pastry", {"pastry:Produção:1"}},
        {ProductionPrintMode::sector, &onlyDrinks, "kitchen", {}}, // a sector without items
        {ProductionPrintMode::kitchen, &plan, "pastry", {"kitchen:Cozinha:1"}},
        {ProductionPrintMode::beverages, &plan, "", {"beverages:Bebidas:1"}},
        {ProductionPrintMode::kitchen, &onlyDrinks, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(ProductionPrintRouter::selectTickets(c.mode, *c.plan, c.sectorId)), c.expected)
            << int(c.mode) << " " << c.sectorId.toStdString();
}

// The complete ticket merges sectors but must not bring back what the plan left out: coke belongs
// to an inactive sector and napkin to "none", so only steak remains.
TEST(ProductionRouting, CompleteTicketSkipsInactiveAndNoneItems)
{
    RouterFixture f;
    const QList<GenericOrderItem> items{item("steak", 1, 1), item("coke", 1, 1), item("napkin", 1, 1)};
    const auto plan = ProductionPrintRouter::buildPlan(f.categories, items, f.catalog,
                                                       {sector("kitchen", "Cozinha", 0), sector("beverages", "Bebidas", 1, false)});
    const auto tickets = ProductionPrintRouter::selectTickets(ProductionPrintMode::complete, plan, {});
    // ASSERT rather than EXPECT, because the lines after it index into the lists and must not run
    // when these are empty.
    ASSERT_EQ(tickets.size(), 1);
    ASSERT_EQ(tickets[0].items.size(), 1);
    EXPECT_EQ(tickets[0].items[0].productId, "steak");
}

} // namespace
} // namespace mesavo::test

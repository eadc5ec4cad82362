// The host's menu read into a snapshot and put into the terminal's own state, and the desktop's own
// catalogue coming back whole after a ticket.

#include "core/state/orders/order_engine_fixture.h"
#include "lan/client/garcom_ticket_menu_sync.h"
#include "state/store/shared_prefs_catalog_persistence.h"

namespace mesavo::lan::test {
namespace {

const GarcomTicketMenuSyncService& sync() { return GarcomTicketMenuSyncService::instance(); }

Json menuOf(const char* text) { return Json::parse(text); }

TEST(GarcomTicketMenuSyncParse, Rules)
{
    struct Case {
        const char* name;
        const char* menu;
        bool fails;
        std::function<void(const GarcomTicketMenuSnapshot&)> check;
    };
    const std::vector<Case> cases = {
        {"only products: defaults", R"({"products":[{"id":"p","name":"P","price":1.0}]})", false,
         [](const auto& s) {
             // What a menu gets when it says nothing about these settings: limits of -50 for units
             // and -1000 for weight. The payments flag stays unset rather than false, so applying
             // the menu can leave the terminal's flag alone.
             EXPECT_TRUE(s.categories.isEmpty());
             EXPECT_FALSE(s.enableStockControl);
             EXPECT_FALSE(s.allowNegativeStock);
             EXPECT_EQ(s.minNegativeStock, -50);
             EXPECT_EQ(s.minNegativeWeightStock, -1000);
             EXPECT_FALSE(s.waiterPaymentsEnabled.has_value());
             EXPECT_TRUE(s.productionSectors.isEmpty());
         }},
        {"weight stock falls back to the raw unit value", R"({"config":{"minNegativeStock":-20}})", false,
         [](const auto& s) {
             // The weight limit takes the menu's unit value, -20, and not its own default of
             // -1000.
             EXPECT_EQ(s.minNegativeStock, -20);
             EXPECT_EQ(s.minNegativeWeightStock, -20);
         }},
        {"weight stock alone", R"({"config":{"minNegativeWeightStock":-500}})", false,
         [](const auto& s) {
             // The fallback does not run the other way: -500 for weight leaves the unit limit at
             // its default of -50.
             EXPECT_EQ(s.minNegativeStock, -50);
             EXPECT_EQ(s.minNegativeWeightStock, -500);
         }},
        {"payments flag", R"({"config":{"waiterPaymentsEnabled":false}})", false,
         [](const auto& s) { EXPECT_EQ(s.waiterPaymentsEnabled, false); }},
        {"integer price is a real", R"({"products":[{"id":"p","name":"P","price":12}]})", false,
         [](const auto& s) { EXPECT_EQ(s.products.first().price, 12.0); }},
        {"presentation fields dropped",
         R"({"products":[{"id":"p","name":"P","price":1.0,"menuDescription":"d","menuImagePath":"i","menuBadges":["spicy"],"highlightInMenu":true}]})",
         false,
         [](const auto& s) {
             const Product& p = s.products.first();
             EXPECT_FALSE(p.menuDescription.has_value());
             EXPECT_FALSE(p.menuImagePath.has_value());
             EXPECT_TRUE(p.menuBadges.isEmpty());
             EXPECT_FALSE(p.highlightInMenu);
         }},
        {"standard product in a pizza category becomes a pizza",
         R"({"categories":[{"id":"c","name":"Pizzas","type":2,"pizzaConfig":{"startingPrice":30.0}}],
             "products":[{"id":"p","name":"Mussarela","price":0.0,"categoryId":"c","kind":"standard","stockTracking":true,"stock":9}]})",
         false,
         [](const auto& s) {
             // The category overrules the product's own fields: kind standard becomes pizza, and a
             // tracked stock of 9 becomes an untracked 0.
             const Product& p = s.products.first();
             EXPECT_EQ(p.kind, ProductKind::pizza);
             EXPECT_FALSE(p.stockTracking);
             EXPECT_EQ(p.stock, 0);
         }},
        {"sector list skips what is no object", R"({"productionSectors":["x",{"id":"s1","name":"Bar"}]})", false,
         [](const auto& s) { EXPECT_EQ(s.productionSectors.size(), 1); }},
        {"sector id falls back to the destination", R"({"categories":[{"id":"c","name":"C","productionDestination":"beverages"}]})",
         false, [](const auto& s) { EXPECT_EQ(s.categories.first().productionSectorId, QStringLiteral("beverages")); }},
        {"two products with one id are both kept", R"({"products":[{"id":"p","name":"A","price":1},{"id":"p","name":"B","price":2}]})",
         false, [](const auto& s) { EXPECT_EQ(s.products.size(), 2); }},
        {"unknown keys ignored", R"({"extra":1,"config":{"other":"x"},"products":[{"id":"p","name":"P","price":1,"zzz":[]}]})",
         false, [](const auto& s) { EXPECT_EQ(s.products.size(), 1); }},
        {"text price", R"({"products":[{"id":"p","name":"P","price":"12"}]})", true, {}},
        {"category type 3", R"({"categories":[{"id":"c","name":"C","type":3}]})", true, {}},
        {"real where an integer belongs", R"({"config":{"minNegativeStock":2.0}})", true, {}},
        {"number where a boolean belongs", R"({"config":{"enableStockControl":1}})", true, {}},
        {"products not a list", R"({"products":{"id":"p"}})", true, {}},
        {"a product that is no object", R"({"products":[3]})", true, {}},
        {"category without a name", R"({"categories":[{"id":"c"}]})", true, {}},
        {"stock as a real", R"({"products":[{"id":"p","name":"P","price":1,"stock":2.0}]})", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read outside the EXPECT_THROW, so badly formed JSON text cannot pass for the refusal the
        // row expects from sync().parse().
        const Json menu = menuOf(c.menu);
        if (c.fails) {
            EXPECT_THROW(sync().parse(menu), JsonReadError);
            // check is empty in these rows, and calling an empty std::function throws.
            continue;
        }
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a scope of its
        // own.
        GarcomTicketMenuSnapshot snapshot;
        ASSERT_NO_THROW(snapshot = sync().parse(menu));
        c.check(snapshot);
    }
}

TEST(GarcomTicketMenuSyncParse, CacheAndNameLookup)
{
    const auto snapshot = sync().parse(menuOf(R"({"products":[{"id":"p","name":"A","price":1},{"id":"p","name":"B","price":2}]})"));
    GarcomTicketProductCache cache;
    // An entry the new menu does not have; the size of 1 below shows that the update replaces the
    // cache's content instead of adding to it.
    cache.insert(QStringLiteral("old"), Product{});
    sync().updateCache(cache, snapshot);
    EXPECT_EQ(cache.size(), 1);
    // Both products share the id p, and the later one in the menu wins.
    EXPECT_EQ(cache.value(QStringLiteral("p")).name, QStringLiteral("B"));
    Product listed;
    listed.id = QStringLiteral("q");
    listed.name = QStringLiteral("Listed");
    EXPECT_EQ(sync().getProductName(QStringLiteral("q"), {listed}, cache), QStringLiteral("Listed"));
    // An id found in neither the list nor the cache gets a fixed name.
    EXPECT_EQ(sync().getProductName(QStringLiteral("zz"), {listed}, cache), QStringLiteral("Item"));
}

// Adds nothing to the fixture; the name groups these tests. state, store, drain() and the two
// dumps come from the base.
class GarcomTicketMenuSyncStateTest : public mesavo::test::OrderEngineFixture {};

// The limits -7 and -70 differ from the parser's defaults of -50 and -1000, so reading them back
// shows that the menu was applied.
const char* kHostMenu = R"({
  "categories":[{"id":"hc","name":"Host cat","type":0}],
  "products":[{"id":"hp1","name":"Host product","price":5.0,"categoryId":"hc"}],
  "config":{"enableStockControl":false,"allowNegativeStock":true,"minNegativeStock":-7,"minNegativeWeightStock":-70,"waiterPaymentsEnabled":false},
  "productionSectors":[{"id":"bar","name":"Bar","sortOrder":0,"active":true}]})";

TEST_F(GarcomTicketMenuSyncStateTest, ApplyingPutsTheWholeMenuInBeforeAnyListenerRuns)
{
    const auto snapshot = sync().parse(menuOf(kHostMenu));
    // What the first notification saw. The start values are ones the checks refuse, -1 products
    // and stock control on, so a listener that never runs fails the test. The -1 also marks that
    // nothing is recorded yet, which keeps later notifications from overwriting the first.
    struct Seen {
        bool active = true;
        int products = -1;
        bool stock = true;
    };
    // Shared with the listener, which stays registered in the fixture's state after this
    // function's locals are gone.
    auto seen = std::make_shared<Seen>();
    AppState* s = state.get();
    state->addListener([seen, s] {
        if (seen->active && seen->products < 0) {
            seen->products = int(s->products().size());
            seen->stock = s->enableStockControl();
        }
    });
    sync().applyToAppState(*state, snapshot);
    // Switches the listener off once the apply is done, so later notifications no longer read the
    // state.
    seen->active = false;
    const int seenProducts = seen->products;
    const bool seenStock = seen->stock;
    EXPECT_EQ(seenProducts, 1); // the first notification already sees the host's products and settings
    EXPECT_FALSE(seenStock);
    EXPECT_EQ(state->categories().first().id, QStringLiteral("hc"));
    EXPECT_EQ(state->productionSectors().first().id, QStringLiteral("bar"));
    EXPECT_EQ(state->minNegativeStock(), -7);
    EXPECT_EQ(state->minNegativeWeightStock(), -70);
    EXPECT_FALSE(state->waiterPaymentsEnabled());
}

TEST_F(GarcomTicketMenuSyncStateTest, AMenuWithoutSectorsGetsTheTwoDefaultsAndNoFlagKeepsTheFlag)
{
    // Set to true beforehand so that a menu without the flag can be seen to leave it alone.
    state->setWaiterPaymentsEnabledValue(true);
    sync().applyToAppState(*state, sync().parse(menuOf(R"({"products":[]})")));
    ASSERT_EQ(state->productionSectors().size(), 2);
    EXPECT_EQ(state->productionSectors()[0].name, QStringLiteral("Cozinha"));
    EXPECT_EQ(state->productionSectors()[1].name, QStringLiteral("Bebidas"));
    EXPECT_TRUE(state->waiterPaymentsEnabled());
}

TEST_F(GarcomTicketMenuSyncStateTest, TheDesktopsOwnCatalogueIsIntactAfterATicket)
{
    // The desktop's own products and settings as a save writes them, before the ticket.
    QCoro::waitFor(state->catalog().updateProduct(state->products().first(), {}));
    // Hands back the current value: the point is the settings save, not a change.
    state->toggleAllowDeleteOpenOrders(state->allowDeleteOpenOrders());
    // Pending writes must be done before the dumps; otherwise they would be missing from the
    // baseline and show up as a difference at the end.
    drain();
    const QString memoryBefore = memoryDump();
    const QString storeBefore = storeDump();
    const QList<Product> ownProducts = state->products();
    const bool ownStock = state->enableStockControl();

    // Open a ticket: the host's menu twice (a push while open), a product save meanwhile.
    sync().applyToAppState(*state, sync().parse(menuOf(kHostMenu)));
    // The second apply must not take the host's menu for the desktop's own, or closing the ticket
    // would bring back the host's products.
    sync().applyToAppState(*state, sync().parse(menuOf(kHostMenu)));
    const Product hostProduct = state->products().first();
    CatalogStateFacade::UpdateProductArgs rename;
    rename.name = QStringLiteral("Renamed on the terminal");
    QCoro::waitFor(state->catalog().updateProduct(hostProduct, rename));
    // Gives a write caused by the rename time to reach the store before the store is read.
    drain();
    // Reads the store through a separate persistence object, because state->products() lists the
    // host's product at this point.
    EXPECT_EQ(SharedPrefsCatalogPersistence(store).loadProducts().size(), ownProducts.size());
    state->toggleAllowDeleteOpenOrders(state->allowDeleteOpenOrders()); // a settings save meanwhile

    // Close it.
    state->clearTemporaryMenuQuiet();
    // Waits for late writes too, so that one landing after the close would appear in the
    // comparison.
    drain();
    EXPECT_EQ(state->products(), ownProducts);
    EXPECT_EQ(state->enableStockControl(), ownStock);
    EXPECT_EQ(memoryDump(), memoryBefore);
    const QString storeAfter = storeDump();
    // Compared as std::string so that gtest prints readable text when the dumps differ.
    EXPECT_EQ(storeAfter.toStdString(), storeBefore.toStdString());
}

TEST_F(GarcomTicketMenuSyncStateTest, AFailedParseAppliesNothing)
{
    sync().applyToAppState(*state, sync().parse(menuOf(kHostMenu)));
    const QList<Product> applied = state->products();
    // parse() throws before there is a snapshot to hand to applyToAppState(), so the host menu
    // applied above stays as it was.
    EXPECT_THROW(sync().parse(menuOf(R"({"products":[{"id":"p","name":"P","price":"12"}]})")), JsonReadError);
    EXPECT_EQ(state->products(), applied);
}

} // namespace
} // namespace mesavo::lan::test

/*
 * Exercises the catalog facade: adding, updating, duplicating, reordering, removing and undoing
 * categories and products, with the rules that refuse a change. A test usually writes its catalog
 * to the store, loads state from it, calls the facade and compares what memory and store then
 * hold. Looped cases that need a fresh catalog drop the state first and build it again. The manual
 * clock supplies the time in new ids, dates the price history and decides whether an undo still
 * counts, so time passes only when a test advances it.
 */
#include "../app_state_fixture.h"
#include "support/task_wait.h"

#include "models/clock.h"
#include "state/orders/orders_repository.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/state_error.h"

namespace mesavo {
namespace {

// New category and product ids end in this instant in milliseconds, and the first price change
// below is expected to carry it as its date.
const LocalDateTime kNow = LocalDateTime::fromParts(2026, 3, 7, 12, 0);

// The default sortOrder is 0 for every category made this way, so tests that give none rely on the
// order of the list they pass.
Category category(const char* id, CategoryType type = CategoryType::principal, int sortOrder = 0)
{
    Category c;
    c.id = QString::fromUtf8(id);
    c.name = c.id;
    c.type = type;
    c.sortOrder = sortOrder;
    return c;
}

// The price of 10 is the starting point for the price history checks, which expect it as the
// oldest oldPrice.
Product product(const char* id, const char* categoryId, int sortOrder = 0)
{
    Product p;
    p.id = QString::fromUtf8(id);
    p.name = p.id;
    p.price = 10;
    p.categoryId = QString::fromUtf8(categoryId);
    p.sortOrder = sortOrder;
    return p;
}

// Adds the fixed clock and helpers that seed the store and read ids back from memory or from the
// store.
class CatalogStateFacadeTest : public test::AppStateFixture {
protected:
    ScopedManualClock clock{kNow};

    // The catalog must be written before buildAndLoad, which reads it into state. The returned
    // facade belongs to that state, so after state.reset() the old reference is dead and start has
    // to be called again.
    CatalogStateFacade& start(const QList<Category>& categories, const QList<Product>& products)
    {
        SharedPrefsCatalogPersistence persistence(store);
        persistence.saveCategoryOrders(categories);
        persistence.saveProducts(products);
        buildAndLoad();
        return state->catalog();
    }
    QStringList categoryIds() const
    {
        QStringList ids;
        for (const auto& c : state->categories())
            ids.append(c.id);
        return ids;
    }
    QStringList productIds() const
    {
        QStringList ids;
        for (const auto& p : state->products())
            ids.append(p.id);
        return ids;
    }
    // Throws when the id is missing, so a lost product ends the test there with an error instead
    // of giving a check something meaningless to compare.
    const Product& productById(const QString& id) const
    {
        for (const auto& p : state->products())
            if (p.id == id)
                return p;
        throw std::runtime_error("no product");
    }
    // Reads the store afresh; a store with no category list counts as an empty one.
    QStringList storedCategoryIds()
    {
        QStringList ids;
        for (const auto& c : SharedPrefsCatalogPersistence(store).loadFullCategories().value_or(QList<Category>{}))
            ids.append(c.id);
        return ids;
    }
};

TEST_F(CatalogStateFacadeTest, NewRecordsTakeIdsAndSortOrdersAfterTheExistingOnes)
{
    // The gaps in the sort orders, 1 to 5 and 0 to 4, show whether a new record is numbered after
    // the highest value or merely by count.
    auto& catalog = start({category("a", CategoryType::principal, 0), category("b", CategoryType::principal, 1),
                           category("c", CategoryType::principal, 5)},
                          {product("x", "a", 0), product("y", "a", 4)});
    const QString ms = QString::number(kNow.toEpochMilliseconds());
    test::waitOrThrow(catalog.addCategory(QStringLiteral("Sobremesas"), ProductionPrintDestination::kitchen, std::nullopt,
                                    CategoryType::principal));
    // The 4 is the new category's place among the existing three. Its sort order is 6, one past
    // the highest 5, where counting would have given 3.
    EXPECT_EQ(state->categories().last().id, QStringLiteral("c4_") + ms);
    EXPECT_EQ(state->categories().last().sortOrder, 6);

    CatalogStateFacade::AddProductArgs args;
    args.name = QStringLiteral("Suco");
    args.categoryId = QStringLiteral("a");
    test::waitOrThrow(catalog.addProduct(args));
    // Two products exist, so this one is p3. Its sort order counts within category "a" only: the
    // highest there is 4, so it gets 5.
    EXPECT_EQ(state->products().last().id, QStringLiteral("p3_") + ms);
    EXPECT_EQ(state->products().last().sortOrder, 5);
    // Category "b" has no products yet, so numbering starts again at 0.
    args.categoryId = QStringLiteral("b");
    test::waitOrThrow(catalog.addProduct(args));
    EXPECT_EQ(state->products().last().sortOrder, 0);

    // The copy joins its original's category "a". The drink added above took 5 there, so the copy
    // gets 6.
    const auto copy = test::waitOrThrow(catalog.duplicateProduct(productById(QStringLiteral("x"))));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("x (copia)"));
    EXPECT_EQ(copy->sortOrder, 6);
    // A product that is not in the catalog gives an empty result without an exception, and the
    // size check below shows that nothing was stored for it.
    EXPECT_FALSE(test::waitOrThrow(catalog.duplicateProduct(product("ghost", "a"))));
    EXPECT_EQ(SharedPrefsCatalogPersistence(store).loadFullProducts()->size(), state->products().size());
}

TEST_F(CatalogStateFacadeTest, RefusalsChangeNothing)
{
    // An order line naming this product is what gives it a sales history, and that history is what
    // locks its sale mode in the third case.
    Product sold = product("sold", "a");
    OrderItemsById items;
    GenericOrderItem line;
    line.productId = QStringLiteral("sold");
    items.insert(QStringLiteral("o1"), {line});
    OrdersRepository(store).saveNow({order(QStringLiteral("o1"))}, items);
    auto& catalog = start({category("a"), category("extra", CategoryType::adicional), category("pz", CategoryType::pizza)},
                          {sold, product("plain", "a")});
    // A copy taken before the cases run. The refusals change nothing, so it still agrees with the
    // catalog when its case uses it.
    Product linked = productById(QStringLiteral("plain"));

    // Each case holds a function, not a started task, so the operation begins inside the try block
    // that expects its exception.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> run;
        const char* message;
    };
    const Case cases[] = {
        {"plain product into a pizza category",
         [&] {
             CatalogStateFacade::AddProductArgs a;
             a.categoryId = QStringLiteral("pz");
             return catalog.addProduct(a);
         },
         "Categorias de pizza aceitam apenas produtos do tipo pizza."},
        {"pizza into a plain category",
         [&] {
             CatalogStateFacade::AddProductArgs a;
             a.kind = ProductKind::pizza;
             a.categoryId = QStringLiteral("a");
             return catalog.addProduct(a);
         },
         "Produto pizza so pode ficar em categorias do tipo pizza."},
        {"sale mode of a sold product",
         [&] {
             CatalogStateFacade::UpdateProductArgs u;
             u.saleMode = ProductSaleMode::weight;
             // A price change travels with the forbidden one. The update must be refused as a
             // whole, so neither the 99 nor a price history entry may appear.
             u.price = 99;
             return catalog.updateProduct(productById(QStringLiteral("sold")), u);
         },
         "Não é seguro alterar entre Unidade e Peso em um produto que já teve pedidos. Duplique o produto para "
         "manter o histórico."},
        {"move to a category of another type",
         [&] {
             // "extra" is of type adicional while the product's category "a" is principal; a move
             // between types is refused, again with a price change attached.
             CatalogStateFacade::UpdateProductArgs u;
             u.categoryId = QStringLiteral("extra");
             u.price = 99;
             return catalog.updateProduct(linked, u);
         },
         "Categoria incompativel: so e possivel trocar para categoria do mesmo tipo."},
        {"type of a category with products",
         [&] {
             // Category "a" holds both products, so its type can no longer change.
             return catalog.updateCategory(QStringLiteral("a"), QStringLiteral("A"), ProductionPrintDestination::kitchen,
                                           std::nullopt, CategoryType::adicional);
         },
         "Tipo não pode ser alterado pois há produtos vinculados"},
    };
    // Taken once before the loop, so a change slipped in by one case would also fail the cases
    // after it.
    const auto products = state->products();
    const auto categories = state->categories();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::waitOrThrow(c.run());
            ADD_FAILURE() << "accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(state->products(), products);
        EXPECT_EQ(state->categories(), categories);
        EXPECT_TRUE(state->priceHistory().isEmpty());
        EXPECT_EQ(*SharedPrefsCatalogPersistence(store).loadFullProducts(), products);
    }
    // The journal is checked after the loop, so this covers the five refusals together: none may
    // have led to a notification.
    EXPECT_FALSE(journal()->contains(QStringLiteral("notify")));
}

TEST_F(CatalogStateFacadeTest, UpdatesRecordPricesAndNormalisePizzas)
{
    Product pizza = product("pizza", "pz");
    pizza.kind = ProductKind::pizza;
    auto& catalog = start({category("a"), category("pz", CategoryType::pizza)}, {product("plain", "a"), pizza});

    CatalogStateFacade::UpdateProductArgs price;
    // Three saves follow: 10 to 12, 12 to 15, and 15 to 15. The last changes nothing and must not
    // add an entry, so two remain.
    price.price = 12;
    test::waitOrThrow(catalog.updateProduct(productById(QStringLiteral("plain")), price));
    // Without this minute both entries would carry the same time, and the newest-first order
    // expected below would have nothing to rest on.
    clock.clock().advance(std::chrono::minutes(1));
    price.price = 15;
    test::waitOrThrow(catalog.updateProduct(productById(QStringLiteral("plain")), price));
    price.price = 15;
    test::waitOrThrow(catalog.updateProduct(productById(QStringLiteral("plain")), price));
    const auto history = catalog.getProductPriceHistory(QStringLiteral("plain"));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].oldPrice, 12);
    EXPECT_EQ(history[0].newPrice, 15);
    EXPECT_EQ(history[1].oldPrice, 10);
    // The older entry keeps the time of the first save, before the clock was moved.
    EXPECT_EQ(history[1].changedAt, kNow);

    // A pizza has no stock of its own and is sold by unit. The 7, the tracking and the weight mode
    // are therefore not taken over, and no exception is thrown.
    CatalogStateFacade::UpdateProductArgs stock;
    stock.stock = 7;
    stock.stockTracking = true;
    stock.saleMode = ProductSaleMode::weight;
    test::waitOrThrow(catalog.updateProduct(productById(QStringLiteral("pizza")), stock));
    const auto& updated = productById(QStringLiteral("pizza"));
    EXPECT_EQ(updated.stock, 0);
    EXPECT_FALSE(updated.stockTracking);
    EXPECT_EQ(updated.saleMode, ProductSaleMode::unit);
    // The product was built without a pizza configuration; the update supplies one.
    EXPECT_TRUE(updated.pizzaConfig);
}

// An editor opened before two sales saves only a new price: the sales, and what others changed meanwhile, stay.
TEST_F(CatalogStateFacadeTest, AnEditorsOlderCopyKeepsTheCatalogsNewerFields)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(CatalogStateFacade&, const Product&)> save;
        double price;
    };
    // Each function saves through the outdated copy. The price beside it is what the saved product
    // must end with: 12 where a new price is given, otherwise the catalog's 11 and not the copy's
    // 10.
    const Case cases[] = {
        {"a new price",
         [](CatalogStateFacade& catalog, const Product& older) {
             CatalogStateFacade::UpdateProductArgs args;
             args.price = 12;
             return catalog.updateProduct(older, args);
         },
         12},
        {"stock tracking switched on again", [](CatalogStateFacade& catalog, const Product& older) {
             // Tracking is already on in the catalog. Switching it on again from a copy that says
             // 10 in stock must not bring that 10 back.
             return catalog.toggleProductStockTracking(older, true);
         },
         11},
        {"a duplicate", [](CatalogStateFacade& catalog, const Product& older) -> QCoro::Task<> {
             // duplicateProduct yields a value, while the case needs a task without one, so this
             // coroutine awaits it and drops the result. It captures nothing, and its reference
             // arguments outlive it because the caller waits at once.
             auto copy = catalog.duplicateProduct(older);
             co_await copy;
         },
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own stock of 10. The state of the previous round goes before
        // start writes the catalog again.
        state.reset();
        Product p = product("p", "a");
        p.stock = 10;
        p.stockTracking = true;
        p.lowStockThreshold = 2;
        auto& catalog = start({category("a")}, {p});
        // A copy by value, not a reference: it keeps stock 10, price 10, threshold 2 and the
        // active flag while the catalog moves on.
        const Product older = productById(QStringLiteral("p"));

        // Each adjustment passes the current product, so the two add up: 10, 9, 8.
        test::waitOrThrow(catalog.adjustStock(productById(QStringLiteral("p")), -1));
        test::waitOrThrow(catalog.adjustStock(productById(QStringLiteral("p")), -1));
        test::waitOrThrow(catalog.toggleProductActive(productById(QStringLiteral("p")), false));
        // Stands for someone else's edit between opening and saving: name, price and threshold all
        // differ from the older copy afterwards.
        CatalogStateFacade::UpdateProductArgs other;
        other.name = QStringLiteral("Suco");
        other.price = 11;
        other.lowStockThreshold = 3;
        test::waitOrThrow(catalog.updateProduct(productById(QStringLiteral("p")), other));

        // Dates the save a minute after the price change to 11, so that its entry is clearly the
        // newest in the history.
        clock.clock().advance(std::chrono::minutes(1));
        test::waitOrThrow(c.save(catalog, older));
        // The last product is "p" itself in the first two cases and the new copy in the third,
        // which is why the name is only checked by how it starts.
        const Product& saved = state->products().last();
        EXPECT_EQ(saved.stock, 8);
        EXPECT_TRUE(saved.stockTracking);
        EXPECT_FALSE(saved.active);
        EXPECT_TRUE(saved.name.startsWith(QStringLiteral("Suco")));
        EXPECT_EQ(saved.lowStockThreshold, 3);
        EXPECT_EQ(saved.price, c.price);
        // In the duplicate case this looks at the original, which must keep its 8 as well.
        EXPECT_EQ(productById(QStringLiteral("p")).stock, 8);
        EXPECT_EQ(SharedPrefsCatalogPersistence(store).loadFullProducts()->first().stock, 8);
        if (c.price == 12) {
            // Recorded against the price the catalog had, not the older copy's.
            const PriceHistory newest = catalog.getProductPriceHistory(QStringLiteral("p")).first();
            EXPECT_EQ(newest.oldPrice, 11);
            EXPECT_EQ(newest.newPrice, 12);
        }
    }
}

TEST_F(CatalogStateFacadeTest, StockAdjustmentsStayWithinTheLimits)
{
    struct Case {
        const char* name;
        bool allowNegative;
        ProductSaleMode mode;
        int amount;
        int expected;
    };
    // The stock starts at 3, so taking 10 gives -7. That becomes 0 when negative stock is off, -5
    // at the unit limit, and stays -7 for a weighed product, whose own limit is -7. Adding 4 gives
    // 7.
    const Case cases[] = {
        {"floor at zero", false, ProductSaleMode::unit, -10, 0},
        {"down to the negative limit", true, ProductSaleMode::unit, -10, -5},
        {"weight limit for weighed products", true, ProductSaleMode::weight, -10, -7},
        {"up", false, ProductSaleMode::unit, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        Product p = product("p", "a");
        p.stock = 3;
        p.saleMode = c.mode;
        auto& catalog = start({category("a")}, {p});
        // Set after start because these settings are given to the state just built; the one from
        // the previous round is gone.
        state->setAllowNegativeStock(c.allowNegative);
        state->setMinNegativeStockValue(-5);
        state->setMinNegativeWeightStockValue(-7);
        test::waitOrThrow(catalog.adjustStock(productById(QStringLiteral("p")), c.amount));
        EXPECT_EQ(productById(QStringLiteral("p")).stock, c.expected);
        EXPECT_EQ(SharedPrefsCatalogPersistence(store).loadFullProducts()->first().stock, c.expected);
    }
}

TEST_F(CatalogStateFacadeTest, ReorderingCountsTheTargetBeforeTheRemoval)
{
    auto& catalog = start({category("a"), category("b"), category("c")},
                          {product("p0", "a", 0), product("p1", "a", 1), product("p2", "a", 2), product("p3", "a", 3),
                           product("q", "b", 0)});
    // Target 3 is counted while p0 is still in the list, so p0 lands just before p3, at index 2.
    // The sort orders of p0 to p3 become 2, 0, 1, 3.
    test::waitOrThrow(catalog.reorderProduct(QStringLiteral("a"), 0, 3));
    QStringList order;
    for (const char* id : {"p0", "p1", "p2", "p3"})
        order.append(QString::number(productById(QString::fromUtf8(id)).sortOrder));
    EXPECT_EQ(order, QStringList({"2", "0", "1", "3"}));
    // Moving towards the front needs no such correction: taking "c" from 2 to 0 gives c, a, b. The
    // categories started with equal sort orders and are numbered by the move.
    test::waitOrThrow(catalog.reorderCategory(2, 0));
    EXPECT_EQ(categoryIds(), QStringList({"c", "a", "b"}));
    EXPECT_EQ(state->categories().last().sortOrder, 2);
}

TEST_F(CatalogStateFacadeTest, ARemovedCategoryComesBackWithinTheUndoWindow)
{
    Product linked = product("linked", "a");
    // "b" stands between two others, so the undo check can tell whether it returns to its old
    // place in the list or is put at the end.
    linked.additionalCategoryIds = {QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("y")};
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool restored;
    };
    // The window is eight seconds with its end left out: 7999 ms still restores, exactly 8 s does
    // not.
    const Case cases[] = {{"just before", std::chrono::milliseconds(7999), true},
                          {"at the end of the window", std::chrono::seconds(8), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        auto& catalog = start({category("a", CategoryType::principal, 0), category("b", CategoryType::principal, 1),
                               category("c", CategoryType::principal, 2)},
                              {product("b1", "b"), linked, product("a1", "a")});
        // Index 1 is "b". Its own product b1 goes with it, while "linked", which only lists it as
        // an additional category, stays and loses that entry.
        test::waitOrThrow(catalog.removeCategory(state->categories()[1]));
        EXPECT_EQ(categoryIds(), QStringList({"a", "c"}));
        EXPECT_EQ(productIds(), QStringList({"linked", "a1"}));
        EXPECT_EQ(productById(QStringLiteral("linked")).additionalCategoryIds, QStringList({"x", "y"}));
        EXPECT_EQ(storedCategoryIds(), QStringList({"a", "c"}));

        // Moves the manual clock only; the test does not really wait.
        clock.clock().advance(c.wait);
        test::waitOrThrow(catalog.undoLastDeletedCategory());
        if (c.restored) {
            EXPECT_EQ(categoryIds(), QStringList({"a", "b", "c"}));
            // "c" is back at 2 because the category returned to its place before it.
            EXPECT_EQ(state->categories()[2].sortOrder, 2);
            // The category regains its old position, but its product does not: b1 was first in the
            // list and comes back last.
            EXPECT_EQ(productIds(), QStringList({"linked", "a1", "b1"}));
            EXPECT_EQ(productById(QStringLiteral("linked")).additionalCategoryIds, QStringList({"x", "b", "y"}));
            EXPECT_EQ(storedCategoryIds(), QStringList({"a", "b", "c"}));
        } else {
            EXPECT_EQ(categoryIds(), QStringList({"a", "c"}));
            EXPECT_EQ(productIds(), QStringList({"linked", "a1"}));
        }
        // Undo is spent either way.
        test::waitOrThrow(catalog.undoLastDeletedCategory());
        // A second undo must not insert the category again, nor bring it back after the window has
        // passed, so the count stays at 3 or 2.
        EXPECT_EQ(categoryIds().size(), c.restored ? 3 : 2);
    }
}

TEST_F(CatalogStateFacadeTest, TemporaryCategoriesAreNeverStored)
{
    auto& catalog = start({category("a"), category("b")}, {});
    catalog.injectTemporaryCategories({category("host1")});
    catalog.injectTemporaryCategories({category("host2"), category("host3")});
    // The second injection replaces the first: host1 is gone and nothing piles up.
    EXPECT_EQ(categoryIds(), QStringList({"host2", "host3"}));
    // Reordering and the direct persist call are both tried while temporary categories are shown.
    // Either could write the current list, and the store must still hold a and b.
    test::waitOrThrow(catalog.reorderCategory(1, 0));
    catalog.persistCategoriesAndNotifyMenu();
    EXPECT_EQ(storedCategoryIds(), QStringList({"a", "b"}));
    catalog.clearTemporaryCategories();
    EXPECT_EQ(categoryIds(), QStringList({"a", "b"}));
    // Clearing again with nothing temporary left must not empty the list or change it.
    catalog.clearTemporaryCategories();
    EXPECT_EQ(categoryIds(), QStringList({"a", "b"}));
}

} // namespace
} // namespace mesavo

namespace mesavo {
namespace {

// A product sold only in an order closed weeks ago, of a session long closed, keeps its order history
// (which locks its sale mode) whether memory holds that order or only the store does.
TEST_F(CatalogStateFacadeTest, AProductsOrderHistoryReachesOrdersClosedLongAgo)
{
    // Closed 40 days before the clock's time, so finding its product must not depend on the order
    // being recent.
    auto old = std::make_shared<GenericOrder>(QStringLiteral("old"), QStringLiteral("Mesa 4"), GenericOrderType::mesa,
                                              GenericOrderStatus::closed, std::nullopt, kNow.addDays(-40));
    old->closedAt = kNow.addDays(-40) + std::chrono::hours(1);
    old->cashSessionId = QStringLiteral("cash_old");
    // The counterpart still open now, so the same question is also asked about a current order.
    auto open = std::make_shared<GenericOrder>(QStringLiteral("open"), QStringLiteral("Mesa 5"), GenericOrderType::mesa,
                                               GenericOrderStatus::open, std::nullopt, kNow);
    const auto line = [](const char* productId) {
        GenericOrderItem l;
        l.productId = QString::fromUtf8(productId);
        return l;
    };
    // Order lines are passed apart from the orders, keyed by order id, so these keys must match
    // the ids given above.
    OrdersRepository(store).saveNow({old, open}, {{QStringLiteral("old"), {line("sold-long-ago")}},
                                                  {QStringLiteral("open"), {line("on-the-table")}}});
    auto& catalog = start({category("main")}, {product("sold-long-ago", "main"), product("on-the-table", "main"),
                                                product("never-sold", "main")});
    // "never-sold" guards the other direction: a check that answered yes for any product would
    // fail on it.
    const struct {
        const char* product;
        bool history;
    } cases[] = {{"sold-long-ago", true}, {"on-the-table", true}, {"never-sold", false}};
    for (const auto& c : cases)
        EXPECT_EQ(catalog.hasProductOrderHistory(productById(QString::fromUtf8(c.product))), c.history) << c.product;
}

} // namespace
} // namespace mesavo

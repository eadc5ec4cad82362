/*
 * Follows a product form from its opening values to the product in the catalog. The state tests
 * need just a ProductFormState: they check what it shows for a product or category and how its
 * controls change it. The save tests run ProductFormSave against a loaded app state: it checks the
 * form, derives a ProductFormValues and hands that to a callback, which adds or updates the
 * product. An outcome is saved, refused by the form's own checks, or failed because the catalog
 * turned the change down. The last tests cover a product with past orders, whose sale mode can be
 * changed just by making a copy.
 */
#include "catalog/product_form_save.h"
#include "catalog/product_form_state.h"
#include "catalog_records.h"
#include "core/state/app_state_fixture.h"
#include "support/task_wait.h"

#include "l10n/app_localizations_lookup.h"
#include "state/orders/orders_repository.h"
#include "state/state_error.h"
#include "state/store/shared_prefs_catalog_persistence.h"

namespace mesavo::catalog {
namespace {

using test::catalog_records::category;
using test::catalog_records::product;

// One category of each type, with "main" as the one that takes extras.
const QList<Category> kFormCategories{category(QStringLiteral("main"), CategoryType::principal, 0),
                                      category(QStringLiteral("extra"), CategoryType::adicional, 1),
                                      category(QStringLiteral("pz"), CategoryType::pizza, 2)};

// The category id is written straight into the field, so the resets of a category change do not
// run. An empty id leaves whatever the form selected when it opened, which for an edited product
// is its own category.
ProductFormState formFor(std::optional<Product> editing, const QString& categoryId = QString(),
                         QList<Category> categories = kFormCategories, bool history = false)
{
    ProductFormState form(std::move(editing), {std::move(categories), history, QStringLiteral("pt_BR"), QStringLiteral("R$ ")});
    if (!categoryId.isEmpty())
        form.selectedCategoryId = categoryId;
    return form;
}

// Weight is stored in grams and shown in kilograms, with a dot and without trailing zeros: 1050
// becomes "1.05" and 2000 becomes "2". A unit count is shown as it is, so 1500 stays "1500".
TEST(ProductFormStateTest, StockTextRule)
{
    struct Case {
        int value;
        ProductSaleMode mode;
        const char* text;
    };
    const Case cases[] = {{1500, ProductSaleMode::weight, "1.5"}, {2000, ProductSaleMode::weight, "2"},
                          {1050, ProductSaleMode::weight, "1.05"}, {0, ProductSaleMode::weight, "0"},
                          {7, ProductSaleMode::unit, "7"}, {1500, ProductSaleMode::unit, "1500"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProductFormState::stockText(c.value, c.mode), QString::fromLatin1(c.text)) << c.value;
}

TEST(ProductFormStateTest, OpeningValues)
{
    // The low stock threshold follows the same gram rule as the stock, so 250 opens as "0.25". The
    // price uses the locale's comma instead of the dot.
    Product weighed = product("w", QStringLiteral("main"), 0, "Queijo", 42.5);
    weighed.saleMode = ProductSaleMode::weight;
    weighed.stock = 1500;
    weighed.lowStockThreshold = 250;
    const auto form = formFor(weighed);
    EXPECT_EQ(form.stockTextValue, QStringLiteral("1.5"));
    EXPECT_EQ(form.lowStockText, QStringLiteral("0.25"));
    EXPECT_EQ(form.priceText, QStringLiteral("R$ 42,50"));
    EXPECT_EQ(form.saleMode, ProductSaleMode::weight);

    // The copy still has weight stored; the category's type overrides it on opening.
    Product extra = weighed;
    extra.categoryId = QStringLiteral("extra");
    EXPECT_EQ(formFor(extra).saleMode, ProductSaleMode::unit) << "an adicional opens as unit";

    Product pizza = product("p", QStringLiteral("pz"));
    // A pizza gets its price from its sizes and flavours, so the price field opens blank.
    pizza.kind = ProductKind::pizza;
    EXPECT_TRUE(formFor(pizza).priceText.isEmpty());

    // The stock fields of a new product open with "0" rather than blank.
    const auto fresh = formFor(std::nullopt);
    EXPECT_EQ(fresh.stockTextValue, QStringLiteral("0"));
    EXPECT_EQ(fresh.lowStockText, QStringLiteral("0"));
    EXPECT_TRUE(fresh.active);
    EXPECT_EQ(fresh.saleMode, ProductSaleMode::unit);
}

// Sections are compared as whole values, so a section that appears where it should not fails the
// row just as a missing one does.
TEST(ProductFormStateTest, SectionsByCategoryType)
{
    struct Case {
        const char* name;
        QString categoryId;
        bool history;
        bool stockControl;
        ProductFormSections expected;
    };
    ProductFormSections principal;
    principal.name = principal.price = principal.saleModeChips = principal.unitChipEnabled = principal.weightChipEnabled = true;
    principal.menuAppearance = principal.stock = principal.additionalCategories = principal.quickNotes = true;
    principal.activeSwitch = true;
    // Built from the principal set by taking parts away: an adicional cannot be sold by weight and
    // has no extras or notes of its own.
    ProductFormSections adicional = principal;
    adicional.weightChipEnabled = false;
    adicional.additionalCategories = adicional.quickNotes = false;
    // A pizza has no price, sale mode or stock sections; its own box takes their place.
    ProductFormSections pizza;
    pizza.name = pizza.pizzaBox = pizza.menuAppearance = pizza.quickNotes = pizza.activeSwitch = true;
    ProductFormSections none;
    none.hintBox = true;
    ProductFormSections sold = principal;
    // With past orders the chips stay visible but neither can be chosen, and a notice is added.
    sold.unitChipEnabled = sold.weightChipEnabled = false;
    sold.orderHistoryNotice = true;
    ProductFormSections noStock = principal;
    noStock.stock = false;
    const Case cases[] = {
        {"principal", QStringLiteral("main"), false, true, principal},
        {"adicional", QStringLiteral("extra"), false, true, adicional},
        {"pizza", QStringLiteral("pz"), false, true, pizza},
        {"none selected", QString(), false, true, none},
        {"with order history", QStringLiteral("main"), true, true, sold},
        {"stock control off", QStringLiteral("main"), false, false, noStock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = formFor(std::nullopt, c.categoryId, kFormCategories, c.history);
        // Stock control is passed in on each call and is not part of the form, so the same form
        // can be asked for either setting.
        EXPECT_EQ(form.sections(c.stockControl), c.expected);
    }
}

// One form is carried through several handlers, so later steps depend on earlier ones: the weight
// mode chosen first is still in force when the stock texts are read.
TEST(ProductFormStateTest, ControlHandlers)
{
    auto form = formFor(std::nullopt, QStringLiteral("main"));
    form.additionalCategoryIds = {QStringLiteral("extra")};
    form.selectSaleModeWeight();
    EXPECT_TRUE(form.additionalCategoryIds.isEmpty()) << "weight empties the additional categories";

    // Switching a badge off and on again puts it at the end. Spicy comes first, is removed by the
    // third call and is added after bestSeller by the fourth.
    form.toggleBadge(MenuProductBadge::spicy);
    form.toggleBadge(MenuProductBadge::bestSeller);
    form.toggleBadge(MenuProductBadge::spicy);
    form.toggleBadge(MenuProductBadge::spicy);
    EXPECT_EQ(form.menuBadges, (QList<MenuProductBadge>{MenuProductBadge::bestSeller, MenuProductBadge::spicy}));

    form.active = false;
    form.stockTracking = true;
    form.stockTextValue = QStringLiteral("0");
    form.setActive(true);
    EXPECT_TRUE(form.active);
    EXPECT_FALSE(form.stockTracking) << "reactivating with stock 0 stops the tracking";

    form.stockTracking = true;
    // Read as 500 g because the form is still in weight mode. Being above zero, it lets tracking
    // survive the product being switched off and on.
    form.stockTextValue = QStringLiteral("0,5");
    form.setActive(false);
    form.setActive(true);
    EXPECT_TRUE(form.stockTracking);

    form.menuImagePath = QStringLiteral("foto.jpg");
    form.removeMenuImage();
    EXPECT_FALSE(form.menuImagePath.has_value());

    auto pizza = formFor(std::nullopt, QStringLiteral("pz"));
    pizza.nameText = QStringLiteral("  Calabresa ");
    // The config takes the trimmed name as its base name, and "Pizza" when there is neither a
    // typed nor a stored one.
    pizza.ensurePizzaConfig();
    ASSERT_TRUE(pizza.pizzaConfig);
    EXPECT_EQ(pizza.pizzaConfig->baseProductName, QStringLiteral("Calabresa"));
    auto unnamed = formFor(std::nullopt, QStringLiteral("pz"));
    unnamed.ensurePizzaConfig();
    EXPECT_EQ(unnamed.pizzaConfig->baseProductName, QStringLiteral("Pizza"));
}

// The last argument, 99, is the answer for text that cannot be read. Weight accepts comma or dot
// and rounds to whole grams: "2,25" is 2250, and "0,0005" is half a gram and becomes 1. Units must
// be whole, so "7.5" gives 99.
TEST(ProductFormSaveTest, ParseStockInput)
{
    struct Case {
        const char* text;
        ProductSaleMode mode;
        int expected;
    };
    const Case cases[] = {{"2,25", ProductSaleMode::weight, 2250}, {"1.5", ProductSaleMode::weight, 1500},
                          {" 0,0005 ", ProductSaleMode::weight, 1}, {"abc", ProductSaleMode::weight, 99},
                          {"7", ProductSaleMode::unit, 7}, {"7.5", ProductSaleMode::unit, 99},
                          {"", ProductSaleMode::unit, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(ProductFormSave::parseStockInputForSaleMode(QString::fromUtf8(c.text), c.mode, 99), c.expected) << c.text;
}

// A StateError gives its own text. In other exceptions a "Bad state: " in the middle of the text
// is left in place.
TEST(ProductFormSaveTest, ReadErrorMessage)
{
    EXPECT_EQ(ProductFormSave::readErrorMessage(StateError(QStringLiteral("Recusado."))), QStringLiteral("Recusado."));
    EXPECT_EQ(ProductFormSave::readErrorMessage(std::runtime_error("Falha: Bad state: x")),
              QStringLiteral("Falha: Bad state: x"));
}

// Gives each test a loaded app state and runs a save to its end. The callback in save picks update
// or add by whether the form was opened on a product, so one helper serves both kinds of test.
class ProductFormSaveFixture : public test::AppStateFixture {
protected:
    // The expected messages below are written in Portuguese, so the locale has to stay pt_BR.
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));

    // The lists have to be written to the store before buildAndLoad, because the state is filled
    // from there. Call this before save or findByName, which both use the state.
    CatalogStateFacade& start(const QList<Category>& categories, const QList<Product>& products)
    {
        SharedPrefsCatalogPersistence persistence(store);
        persistence.saveCategoryOrders(categories);
        persistence.saveProducts(products);
        buildAndLoad();
        return state->catalog();
    }
    ProductFormSave::Outcome save(ProductFormState& form, QList<ProductFormValues>* handed = nullptr)
    {
        auto& catalog = state->catalog();
        // Copied out of the form, so the callback has its own product to work from.
        const std::optional<Product> edited = form.editing();
        // Waiting inside the same statement keeps the closure and the form alive until the task
        // has ended; the captures belong to the closure and not to the coroutine.
        return test::waitOrThrow(ProductFormSave::run(form, *l10n, [&catalog, edited, handed](ProductFormValues v) -> QCoro::Task<> {
            // Recorded before the catalog is called, so a test can see the derived values even if
            // the catalog then refuses them.
            if (handed)
                handed->append(v);
            if (edited) {
                auto task = catalog.updateProduct(*edited, v.toUpdateArgs());
                co_await std::move(task);
            } else {
                auto task = catalog.addProduct(v.toAddArgs());
                co_await std::move(task);
            }
        }));
    }
    // The first match wins, so a test that saves several products has to give them different
    // names. Null means that no product has the name.
    const Product* findByName(const QString& name) const
    {
        for (const auto& p : state->products())
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

// The third row has neither categories nor a selection and gets the first of the two messages, so
// the empty list is checked before the selection. The pizza row has no price and still reaches the
// flavour check, so pizzas are excused from the price rule.
TEST_F(ProductFormSaveFixture, ChecksInOrder)
{
    struct Case {
        const char* name;
        QList<Category> categories;
        QString nameText;
        QString priceText;
        QString categoryId;
        const char* refusal;
    };
    const Case cases[] = {
        {"no name", kFormCategories, QString(), QStringLiteral("R$ 1,00"), QStringLiteral("main"), "Preencha nome e preço válidos."},
        {"no price", kFormCategories, QStringLiteral("X"), QStringLiteral("  "), QStringLiteral("main"), "Preencha nome e preço válidos."},
        {"no category at all", {}, QStringLiteral("X"), QStringLiteral("1"), QString(), "Crie uma categoria primeiro."},
        {"none selected", kFormCategories, QStringLiteral("X"), QStringLiteral("1"), QString(), "Selecione uma categoria."},
        {"pizza without flavour", kFormCategories, QStringLiteral("Pz"), QString(), QStringLiteral("pz"),
         "Configure ao menos um tamanho e um sabor para salvar a pizza."},
    };
    start(kFormCategories, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The form gets the row's own categories while the catalog keeps all three. In the row
        // without any, it is the form's list that decides.
        auto form = formFor(std::nullopt, c.categoryId, c.categories);
        form.nameText = c.nameText;
        form.priceText = c.priceText;
        const auto outcome = save(form);
        EXPECT_EQ(outcome.kind, ProductFormSave::Outcome::Kind::refused);
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.refusal));
    }
    EXPECT_TRUE(state->products().isEmpty());
}

TEST_F(ProductFormSaveFixture, StockThatIsNoNumberIsRefusedAndNothingSaved)
{
    // Both stock fields are checked, and the mode decides what counts as a number: "1,5" is
    // refused for units and accepted for weight. Surrounding spaces and blank fields are accepted,
    // but a trailing "kg" is not.
    struct Case {
        const char* stock;
        const char* lowStock;
        ProductSaleMode mode;
        bool refused;
    };
    const Case cases[] = {
        {"abc10", "0", ProductSaleMode::unit, true},  {"10", "x", ProductSaleMode::unit, true},
        {"1,5", "0", ProductSaleMode::unit, true},    {"1,5kg", "0", ProductSaleMode::weight, true},
        {"1,5", "0,2", ProductSaleMode::weight, false}, {"", "", ProductSaleMode::unit, false},
        {" 12 ", "2", ProductSaleMode::unit, false},
    };
    start(kFormCategories, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        auto form = formFor(std::nullopt, QStringLiteral("main"));
        // Two rows share the name "Item 1,5". The refused one has to stay ahead of the saved one,
        // or the lookup below would find the other row's product.
        form.nameText = QStringLiteral("Item ") + QString::fromUtf8(c.stock);
        form.priceText = QStringLiteral("10");
        form.saleMode = c.mode;
        form.stockTracking = true;
        form.stockTextValue = QString::fromUtf8(c.stock);
        form.lowStockText = QString::fromUtf8(c.lowStock);
        const auto outcome = save(form);
        EXPECT_EQ(outcome.kind == ProductFormSave::Outcome::Kind::refused, c.refused);
        if (c.refused)
            EXPECT_EQ(outcome.message, QStringLiteral("O estoque deve ser um número. Nada foi salvo."));
        if (c.refused)
            EXPECT_EQ(findByName(form.nameText), nullptr);
    }
}

// Checks what is derived on the way from text to product: the currency prefix is dropped,
// kilograms become grams, and extras or notes that do not suit the mode or category are left out.
TEST_F(ProductFormSaveFixture, DerivedValues)
{
    start(kFormCategories, {});
    struct Case {
        const char* name;
        QString categoryId;
        ProductSaleMode mode;
        QString price;
        QString stock;
        double savedPrice;
        int savedStock;
        int extras;
        int notes;
    };
    const Case cases[] = {
        {"weight 2,25 kg is 2250 g; no extras", QStringLiteral("main"), ProductSaleMode::weight, QStringLiteral("R$ 30,00"),
         QStringLiteral("2,25"), 30, 2250, 0, 1},
        {"unit keeps the extras", QStringLiteral("main"), ProductSaleMode::unit, QStringLiteral("R$ 5,00"),
         QStringLiteral("7"), 5, 7, 1, 1},
        {"a zero price is saved", QStringLiteral("main"), ProductSaleMode::unit, QStringLiteral("R$ 0,00"),
         QStringLiteral("1"), 0, 1, 1, 1},
        {"an adicional takes no notes nor extras", QStringLiteral("extra"), ProductSaleMode::unit, QStringLiteral("R$ 2,00"),
         QStringLiteral("3"), 2, 3, 0, 0},
    };
    // Numbers the names, so that each lookup finds the product of its own row.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = formFor(std::nullopt, c.categoryId);
        form.nameText = QStringLiteral("Produto %1").arg(++n);
        form.priceText = c.price;
        form.saleMode = c.mode;
        form.stockTracking = true;
        form.stockTextValue = c.stock;
        // Every row starts with one extra and one note, written past the handlers. The weight row
        // thus shows that saving itself drops the extra, and the adicional row that it drops both.
        form.additionalCategoryIds = {QStringLiteral("extra")};
        form.quickNotes = {QStringLiteral("Sem sal")};
        const auto outcome = save(form);
        // An assertion, because the lookups below make no sense without a saved product; the
        // message tells which check stopped it.
        ASSERT_EQ(outcome.kind, ProductFormSave::Outcome::Kind::saved) << outcome.message.toStdString();
        const Product* saved = findByName(form.nameText);
        ASSERT_TRUE(saved);
        EXPECT_DOUBLE_EQ(saved->price, c.savedPrice);
        EXPECT_EQ(saved->stock, c.savedStock);
        EXPECT_EQ(saved->additionalCategoryIds.size(), c.extras);
        EXPECT_EQ(saved->quickNotes.size(), c.notes);
    }
}

TEST_F(ProductFormSaveFixture, AnUnreadableStockIsRefusedAndKeepsTheOldGrams)
{
    Product cheese = product("c", QStringLiteral("main"), 0, "Queijo", 40);
    cheese.saleMode = ProductSaleMode::weight;
    cheese.stock = 1200;
    cheese.stockTracking = true;
    start(kFormCategories, {cheese});
    auto form = formFor(cheese);
    // parseStockInputForSaleMode would answer such a word with its fallback. The save has to stop
    // before that, or the product would be written with a number nobody typed.
    form.stockTextValue = QStringLiteral("muito");
    // Refused with a word, not saved over with a guess: the grams stay.
    ASSERT_EQ(save(form).kind, ProductFormSave::Outcome::Kind::refused);
    EXPECT_EQ(findByName(QStringLiteral("Queijo"))->stock, 1200);
}

// The price of a pizza is the lowest among its flavours and sizes. The values are checked as they
// were handed to the callback.
TEST_F(ProductFormSaveFixture, APizzaWithSizesAndFlavoursSavesItsStartingPrice)
{
    start(kFormCategories, {});
    auto form = formFor(std::nullopt, QStringLiteral("pz"));
    form.nameText = QStringLiteral("Pizza da casa");
    form.stockTracking = true;
    // This has to come before the flavour is filled in, because it creates the sizes whose ids are
    // the keys of the prices.
    form.ensurePizzaConfig();
    PizzaFlavor flavor;
    flavor.id = QStringLiteral("f1");
    flavor.name = QStringLiteral("Mussarela");
    // The size with sort order 0 costs 30, the next 40 and so on, which makes 30 the expected
    // starting price.
    for (const auto& v : form.pizzaConfig->variations)
        flavor.priceByVariationId.insert(v.id, 30 + v.sortOrder * 10);
    form.pizzaConfig->flavors = {flavor};
    QList<ProductFormValues> handed;
    ASSERT_EQ(save(form, &handed).kind, ProductFormSave::Outcome::Kind::saved);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].kind, ProductKind::pizza);
    EXPECT_DOUBLE_EQ(handed[0].price, 30);
    // Tracking was switched on above, but a pizza is handed over without tracking and with stock
    // 0.
    EXPECT_FALSE(handed[0].stockTracking);
    EXPECT_EQ(handed[0].stock, 0);
    EXPECT_EQ(handed[0].pizzaConfig->baseProductName, QStringLiteral("Pizza da casa"));
}

// New values have no path, so the update asks for the photo to be cleared. An edit that should
// keep the photo therefore has to carry its path along.
TEST_F(ProductFormSaveFixture, UpdateArgsClearThePhotoOnlyWithoutAPath)
{
    ProductFormValues v;
    EXPECT_TRUE(v.toUpdateArgs().clearMenuImagePath);
    v.menuImagePath = QStringLiteral("foto.jpg");
    EXPECT_FALSE(v.toUpdateArgs().clearMenuImagePath);
}

// Adds a product that one stored order refers to, which is what makes the catalog report an order
// history for it.
class ProductFormDuplicateFixture : public ProductFormSaveFixture {
protected:
    void SetUp() override
    {
        Product sold = product("sold", QStringLiteral("main"), 0, "Queijo", 40);
        OrderItemsById items;
        GenericOrderItem line;
        line.productId = QStringLiteral("sold");
        items.insert(QStringLiteral("o1"), {line});
        // The order goes into the store ahead of start, which loads the state; saved afterwards,
        // it would not be part of that load.
        OrdersRepository(store).saveNow({order(QStringLiteral("o1"))}, items);
        start(kFormCategories, {sold});
        // Kept as a copy of the loaded product, so it stays as it was while the tests change the
        // catalog.
        soldProduct = *findByName(QStringLiteral("Queijo"));
    }
    Product soldProduct;
};

// The original stays as it is and a copy takes the new mode. With the name untouched the copy is
// called "Queijo (kg)" to tell the two apart; a typed name is trimmed and used without a suffix.
TEST_F(ProductFormDuplicateFixture, ASaleModeChangeIsRefusedWithTheDuplicateAction)
{
    ASSERT_TRUE(state->catalog().hasProductOrderHistory(soldProduct));
    struct Case {
        const char* name;
        QString typedName;
        const char* copyName;
    };
    const Case cases[] = {{"unchanged name", QStringLiteral("Queijo"), "Queijo (kg)"},
                          {"typed name", QStringLiteral(" Queijo minas "), "Queijo minas"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the history flag given when the form opens; the offer to duplicate
        // depends on it.
        auto form = formFor(soldProduct, QString(), kFormCategories, true);
        form.nameText = c.typedName;
        // The handler changes the mode even with a history. It is the sections that disable the
        // chip, and the catalog that refuses the change.
        form.selectSaleModeWeight();
        const auto outcome = save(form);
        ASSERT_EQ(outcome.kind, ProductFormSave::Outcome::Kind::failed);
        EXPECT_EQ(outcome.message, l10n->errorUnsafeChangeSaleMode());
        EXPECT_TRUE(outcome.offerDuplicate);
        // The failed outcome carries the derived values, so the copy is made from what the form
        // held without deriving it again.
        const auto duplicated = test::waitOrThrow(ProductFormSave::duplicateWithNewSaleMode(
            state->catalog(), soldProduct, form.nameText, *outcome.values, *l10n));
        EXPECT_TRUE(duplicated.done);
        const Product* copy = findByName(QString::fromUtf8(c.copyName));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->saleMode, ProductSaleMode::weight);
        // The second row needs this too: it starts again from the same unit product and has to be
        // refused in the same way.
        EXPECT_EQ(findByName(QStringLiteral("Queijo"))->saleMode, ProductSaleMode::unit);
        EXPECT_EQ(*duplicated.message, l10n->uiCopiaCriadaComoHistoricoProdutoAntigoFoiPreservado(QString::fromUtf8(c.copyName)));
    }
}

TEST_F(ProductFormDuplicateFixture, NoDuplicateActionWithoutHistoryOrSaleModeChange)
{
    // Without the history flag of the opening, the same refusal carries no action.
    auto form = formFor(soldProduct, QString(), kFormCategories, false);
    // The stored order is still there, so the catalog refuses as before; what differs is what the
    // form was told.
    form.selectSaleModeWeight();
    const auto outcome = save(form);
    EXPECT_EQ(outcome.kind, ProductFormSave::Outcome::Kind::failed);
    EXPECT_FALSE(outcome.offerDuplicate);
}

// The copy is made in two steps: it is created under the name "Queijo (copia)" and then updated
// with the new values. If the second step fails, the first is not undone.
TEST_F(ProductFormDuplicateFixture, AFailedUpdateOfTheCopyLeavesTheCopyInTheCatalog)
{
    auto form = formFor(soldProduct, QString(), kFormCategories, true);
    form.selectSaleModeWeight();
    auto outcome = save(form);
    ASSERT_TRUE(outcome.offerDuplicate);
    // A copy of the values, so that the category can be replaced by one that makes the update
    // fail.
    ProductFormValues values = *outcome.values;
    values.categoryId = QStringLiteral("pz"); // a plain product is refused there
    const auto duplicated = test::waitOrThrow(
        ProductFormSave::duplicateWithNewSaleMode(state->catalog(), soldProduct, form.nameText, values, *l10n));
    // The catalog's own message is passed on, and done is false although a product was added. A
    // caller must not read false as an unchanged catalog.
    EXPECT_FALSE(duplicated.done);
    EXPECT_EQ(*duplicated.message, QStringLiteral("Categorias de pizza aceitam apenas produtos do tipo pizza."));
    EXPECT_TRUE(findByName(QStringLiteral("Queijo (copia)")));
}

} // namespace
} // namespace mesavo::catalog

/*
 * Exercises the catalog page and the product form by clicks and typing, then checks both the
 * widgets and the products in the state. The search test runs in a whole shell, while the others
 * use the page that buildPage makes. Saving, deleting and duplicating finish some time after the
 * click, so those tests wait for a condition before they read the result. Width tests count back
 * from the form's body: 48 pixels of margin inside the card and 48 around it.
 */
#include "catalog_page_fixture.h"

#include "kit/snackbar.h"
#include "shell/desktop_quick_search_dialog.h"
#include "shell/desktop_shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

class CatalogPageTest : public CatalogPageFixture {};

// Lanches is selected before the search for Queijo, which belongs to Extras. If the quick search
// kept that selection, the product would be filtered out, so the selection has to be cleared along
// with filling the field.
TEST_F(CatalogPageTest, TheShellsCatalogSearchFillsTheToolbarAndClearsTheSelection)
{
    DesktopShell shell(scope, []() -> QCoro::Task<> { co_return; });
    shell.resize(1440, 900);
    shell.show();
    settle();
    click(&shell, QStringLiteral("desktop-nav-%1").arg(kCatalogDestination));
    auto* catalog = shell.page(kCatalogDestination)->findChild<CatalogPage*>();
    // findChild looks only below the widget, so a shell page that is itself the CatalogPage needs
    // this second try.
    if (!catalog)
        catalog = qobject_cast<CatalogPage*>(shell.page(kCatalogDestination));
    ASSERT_NE(catalog, nullptr);
    catalog->selectCategory(QStringLiteral("lanches"));
    ASSERT_EQ(catalog->groups().size(), 1);

    // From the orders page, through the quick search's product result.
    click(&shell, QStringLiteral("desktop-nav-%1").arg(kOrdersDestination));
    // Shortcuts depend on the active window and its focus, so the shell gets both before Ctrl+K is
    // sent.
    shell.activateWindow();
    shell.setFocus();
    QTest::keySequence(&shell, QKeySequence(Qt::CTRL | Qt::Key_K));
    settle();
    auto* search = shell.findChild<DesktopQuickSearchDialog*>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(find<QLineEdit>(search, QStringLiteral("quick-search-field")), QStringLiteral("quei"));
    settle();
    click(search, QStringLiteral("quick-search-product-queijo"));
    settle();

    EXPECT_EQ(shell.selectedIndex(), kCatalogDestination);
    auto* field = find<QLineEdit>(catalog, QStringLiteral("catalogSearchField"));
    EXPECT_EQ(field->text(), QStringLiteral("Queijo"));
    // Queijo has 6 letters: the cursor stands at the end, ready for more typing.
    EXPECT_EQ(field->cursorPosition(), 6);
    EXPECT_FALSE(catalog->selectedCategoryId());
    ASSERT_EQ(catalog->groups().size(), 1);
    EXPECT_EQ(catalog->groups().first().category.id, QStringLiteral("extras"));
    EXPECT_TRUE(find<QWidget>(catalog, QStringLiteral("catalogSearchClear"))->isVisibleTo(catalog));

    // Another command leaves the search alone; the clear button empties the field.
    shell.workspace().dispatch({DesktopWorkspaceCommandType::refresh, QStringLiteral("x")});
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Queijo"));
    click(catalog, QStringLiteral("catalogSearchClear"));
    EXPECT_EQ(field->text(), QString());
    // Burger, cheese and the soda without category each make a group. Pizzas has no product and
    // adds none.
    EXPECT_EQ(catalog->groups().size(), 3);
}

TEST_F(CatalogPageTest, DeleteAsksFirst)
{
    struct Case {
        const char* button;
        bool removed;
    };
    // Cancel has to come first: both rounds use the same page and the same burger, and confirming
    // removes it.
    const Case cases[] = {{"confirm-dialog-cancel", false}, {"confirm-dialog-confirm", true}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        tileMenu(page, QStringLiteral("burger"), QStringLiteral("del"));
        auto* confirm = page->findChild<QDialog*>(QStringLiteral("confirm-dialog"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(find<QLabel>(confirm, QStringLiteral("confirm-dialog-title"))->text(), QStringLiteral("Remover produto"));
        EXPECT_EQ(find<QLabel>(confirm, QStringLiteral("confirm-dialog-body"))->text(), QStringLiteral("Excluir \"X-Burger\"?"));
        click(confirm, QString::fromLatin1(c.button));
        ASSERT_TRUE(waitFor([&] { return !page->findChild<QDialog*>(QStringLiteral("confirm-dialog")); }));
        // Cancel meets this at once, since the burger is still there. After confirm it has to wait
        // until the removal reaches the state, where three products become two.
        ASSERT_TRUE(waitFor([&] { return (productNamed(QStringLiteral("X-Burger")) == nullptr) == c.removed; }));
        settle();
        EXPECT_EQ(find<QWidget>(page, QStringLiteral("product-tile-burger")) == nullptr, c.removed);
        EXPECT_EQ(state.products().size(), c.removed ? 2 : 3);
    }
}

// Opens a new form for each category at body widths of 719 and 720, so every set of sections is
// checked on both sides of the column limit.
TEST_F(CatalogPageTest, TheFormShowsTheCategorysSectionsInOneColumnBelowA720PixelBody)
{
    struct Case {
        const char* category;
        QStringList shown;
        QStringList absent;
        bool weightEnabled;
    };
    const QStringList all = {"productFormHint", "productFormName", "productFormPrice", "productFormUnit",
                             "productFormPizzaBox", "productFormStockTracking", "productFormAddNote",
                             "productFormPresentationList"};
    // Gives the names in all that are not in shown. Each case thus checks all eight names, either
    // as present or as absent, and a section that turns up in the wrong category fails too.
    const auto without = [&all](const QStringList& shown) {
        QStringList rest = all;
        for (const auto& name : shown)
            rest.removeAll(name);
        return rest;
    };
    // Extras uses this list as it stands; Lanches adds the note button to it.
    const QStringList principal = {"productFormName", "productFormPrice", "productFormUnit", "productFormStockTracking",
                                   "productFormPresentationList"};
    const QStringList pizza = {"productFormName", "productFormPizzaBox", "productFormAddNote", "productFormPresentationList"};
    const QStringList withNotes = principal + QStringList{"productFormAddNote"}; // the notes go by a principal category
    const Case cases[] = {{"lanches", withNotes, without(withNotes), true},
                          {"extras", principal, without(principal), false},
                          {"pizzas", pizza, without(pizza), false},
                          {"", {"productFormHint"}, without({"productFormHint"}), false}};
    // The card is the window less 48 and its body the card less 48.
    for (const int body : {719, 720}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.category) + " at " + std::to_string(body));
            // A body of 720 needs a window of 816 and gives a card of 768; a body of 719 needs 815
            // and gives 767.
            buildPage(body + 96);
            ProductFormDialog* form = newProductForm(QString::fromLatin1(c.category));
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->width(), body + 48);
            for (const auto& name : c.shown)
                EXPECT_NE(find<QWidget>(form, name), nullptr) << name.toStdString();
            for (const auto& name : c.absent)
                EXPECT_EQ(find<QWidget>(form, name), nullptr) << name.toStdString();
            // Where the form has no weight button, the expected flag is not looked at.
            if (auto* weight = find<QWidget>(form, QStringLiteral("productFormWeight")))
                EXPECT_EQ(weight->isEnabled(), c.weightEnabled);
            auto* main = find<QWidget>(form, QStringLiteral("productFormMainList"));
            auto* presentation = find<QWidget>(form, QStringLiteral("productFormPresentationList"));
            // Without a category there is no presentation list and so no columns to compare.
            if (presentation) {
                // Both corners are mapped into the form's coordinates, since positions relative to
                // different parents could not be compared.
                const QPoint a = main->mapTo(form, QPoint());
                const QPoint b = presentation->mapTo(form, QPoint());
                if (body >= 720)
                    EXPECT_GT(b.x(), a.x() + main->width() / 2) << "side by side";
                else
                    EXPECT_EQ(b.x(), a.x()) << "one column";
            }
            form->reject();
            delete host;
            // The next round builds a new page at its own width, and the destructor must not find
            // the deleted one.
            host = nullptr;
            settle();
        }
    }
}

// Resizes one open form back and forth over the limit, unlike the test above, which builds a new
// form for each width.
TEST_F(CatalogPageTest, TheColumnsFollowTheWindowsSize)
{
    // 816 less 96 leaves a body of exactly 720, the smallest with two columns.
    buildPage(816);
    ProductFormDialog* form = newProductForm(QStringLiteral("lanches"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->twoColumns());
    // Looks both lists up on each call, so it holds no pointer to a widget that a change of layout
    // might replace.
    const auto sideBySide = [form] {
        auto* main = form->findChild<QWidget*>(QStringLiteral("productFormMainList"));
        auto* presentation = form->findChild<QWidget*>(QStringLiteral("productFormPresentationList"));
        return presentation->mapTo(form, QPoint()).x() > main->mapTo(form, QPoint()).x();
    };
    EXPECT_TRUE(sideBySide());
    QTest::keyClicks(find<QLineEdit>(form, QStringLiteral("productFormName")), QStringLiteral("Misto"));
    // The bodies are 719, 1004 and 604 pixels, so the form goes from two columns to one, back to
    // two, and to one again. The cards are 767, 1052 and 652 wide, all under the cap of 1080.
    for (const int width : {815, 1100, 700}) {
        SCOPED_TRACE(width);
        host->resize(width, 900);
        ASSERT_TRUE(waitFor([&] { return form->width() == std::min(width - 48, 1080); }));
        const bool two = width - 96 >= 720;
        // The positions may settle later than the form's width, so they get a wait of their own.
        ASSERT_TRUE(waitFor([&] { return sideBySide() == two; }));
        EXPECT_EQ(form->twoColumns(), two);
        EXPECT_EQ(find<QLineEdit>(form, QStringLiteral("productFormName"))->text(), QStringLiteral("Misto"))
            << "what was typed stays";
    }
}

TEST_F(CatalogPageTest, SavesANewUnitAndANewWeightProduct)
{
    struct Case {
        const char* name;
        bool weight;
        const char* priceDigits;
        const char* stockText;
        double price;
        int stock;
    };
    // The price field takes digits as cents: 750 becomes 7,50 and 8990 becomes 89,90. Stock is
    // typed in units or in kilograms with a decimal comma and is stored in units or grams, so 2,25
    // becomes 2250.
    const Case cases[] = {{"Suco", false, "750", "3", 7.5, 3}, {"Picanha", true, "8990", "2,25", 89.9, 2250}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductFormDialog* form = newProductForm(QStringLiteral("lanches"));
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(find<QLineEdit>(form, QStringLiteral("productFormName")), QString::fromLatin1(c.name));
        // A new form in Lanches starts as sold by the unit, so only the weight case has to choose.
        if (c.weight)
            click(form, QStringLiteral("productFormWeight"));
        QTest::keyClicks(find<QLineEdit>(form, QStringLiteral("productFormPrice")), QString::fromLatin1(c.priceDigits));
        // The stock field is looked up after this click, once tracking is on.
        click(form, QStringLiteral("productFormStockTracking"));
        auto* stock = find<QLineEdit>(form, QStringLiteral("productFormStock"));
        ASSERT_NE(stock, nullptr);
        // With everything selected, the typed text replaces what the field holds instead of
        // joining it.
        stock->selectAll();
        QTest::keyClicks(stock, QString::fromLatin1(c.stockText));
        click(form, QStringLiteral("desktop-product-form-submit"));
        ASSERT_TRUE(waitFor([&] { return openedForm() == nullptr; })) << "a saved form closes";
        // Looked up only after the form has closed, when the save is through.
        const Product* saved = productNamed(QString::fromLatin1(c.name));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->categoryId, QStringLiteral("lanches"));
        EXPECT_EQ(saved->saleMode, c.weight ? ProductSaleMode::weight : ProductSaleMode::unit);
        EXPECT_DOUBLE_EQ(saved->price, c.price);
        EXPECT_TRUE(saved->stockTracking);
        EXPECT_EQ(saved->stock, c.stock);
        settle();
        EXPECT_NE(find<QWidget>(page, QStringLiteral("product-tile-") + saved->id), nullptr);
    }
}

// Follows the refused save to its way out: the form stays open with a message, and the message's
// action makes a copy in the new mode while the sold product keeps its own.
TEST_F(CatalogPageTest, ASoldProductsSaleModeChangeIsRefusedWithTheDuplicateAction)
{
    buildPage();
    // A weighed product among the extras opens as sold by the unit, which its orders forbid.
    tapTile(page, QStringLiteral("queijo"));
    ProductFormDialog* form = openedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(find<QPushButton>(form, QStringLiteral("productFormUnit"))->isChecked());
    EXPECT_NE(find<QWidget>(form, QStringLiteral("productFormHistoryNotice")), nullptr);
    // Nothing was edited: submitting the form as it opened already asks for the change from weight
    // to unit.
    click(form, QStringLiteral("desktop-product-form-submit"));
    SnackbarHost* snack = nullptr;
    // The assignment inside the condition keeps the host that was found, so the checks below look
    // at the one that was showing when the wait ended.
    ASSERT_TRUE(waitFor([&] { return (snack = SnackbarHost::find(form)) && snack->isShowing(); }));
    EXPECT_EQ(snack->window(), form) << "over the form, not in the window behind it";
    EXPECT_EQ(snack->message(), l10n->errorUnsafeChangeSaleMode());
    EXPECT_TRUE(snack->isLasting()) << "a message with an action stays";
    EXPECT_EQ(find<QPushButton>(snack, QStringLiteral("snackbar-action"))->text(), l10n->duplicate());
    EXPECT_EQ(openedForm(), form) << "the refusal stays in the form";
    EXPECT_EQ(productNamed(QStringLiteral("Queijo"))->saleMode, ProductSaleMode::weight);

    click(snack, QStringLiteral("snackbar-action"));
    ASSERT_TRUE(waitFor([&] { return openedForm() == nullptr; }));
    // The copy is told apart by its suffix, which names the new sale mode.
    const Product* copy = productNamed(QStringLiteral("Queijo (un)"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->saleMode, ProductSaleMode::unit);
    EXPECT_EQ(copy->categoryId, QStringLiteral("extras"));
    EXPECT_EQ(productNamed(QStringLiteral("Queijo"))->saleMode, ProductSaleMode::weight) << "the sold one is kept";
    // The form is gone by now, so the confirmation comes from the page's window, where buildPage
    // installed a snackbar host.
    SnackbarHost* done = SnackbarHost::find(page);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->message(), l10n->uiCopiaCriadaComoHistoricoProdutoAntigoFoiPreservado(QStringLiteral("Queijo (un)")));
}

} // namespace
} // namespace mesavo::ui::test

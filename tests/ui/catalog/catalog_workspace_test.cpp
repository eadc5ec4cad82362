/*
 * Checks the catalog's workspace: its layout by width, its counts and category filters, the
 * actions on product rows, dragging rows into a new order, and the form's notes, extras and photo.
 * Tests on the common fixture act on named widgets and compare the screen with the stored
 * products. The drag tests have a fixture of their own, because each needs its own products in the
 * store before the state loads. They send mouse events to a row's handle and wait until the stored
 * sort orders match. The form tests follow the input through to the saved product.
 */
#include "catalog_page_fixture.h"

#include "catalog/tile/product_tile.h"
#include "catalog/workspace/desktop_catalog_layout.h"
#include "kit/app_currency.h"

#include "state/store/app_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>

namespace mesavo::ui::test {
namespace {

class CatalogWorkspaceTest : public CatalogPageFixture {
protected:
    // Null when the page holds no such layout. It is looked up on each call, so it follows the
    // current page.
    DesktopCatalogLayout* workspaceOf() const { return page->findChild<DesktopCatalogLayout*>(); }
    // A missing label gives a text with its name in it, so a failed comparison says which widget
    // was absent instead of crashing.
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(page, name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    // isVisibleTo asks whether the widget would show if the page did, so the result does not
    // depend on the window itself. A missing widget counts as not visible.
    bool visible(const QString& name) const
    {
        auto* w = find<QWidget>(page, name);
        return w && w->isVisibleTo(page);
    }
    // Turns tracking on and writes stock and sale mode together. The mode is written even when the
    // caller leaves it out, so a weighed product needs weight passed in, or the call asks for sale
    // by the unit.
    void trackStock(const QString& id, int stock, ProductSaleMode mode = ProductSaleMode::unit)
    {
        const Product* p = nullptr;
        for (const auto& each : state.products())
            if (each.id == id)
                p = &each;
        ASSERT_NE(p, nullptr);
        CatalogStateFacade::UpdateProductArgs args;
        args.stockTracking = true;
        args.stock = stock;
        args.saleMode = mode;
        QCoro::waitFor(state.catalog().updateProduct(*p, args));
        settle();
    }
    // An unknown id gives a shared default product, so a wait can keep asking for one without
    // handling null. Otherwise the reference leads into the state's list and should be read before
    // the next change.
    const Product& stored(const QString& id) const
    {
        for (const auto& p : state.products())
            if (p.id == id)
                return p;
        static const Product none;
        return none;
    }
};

// Resizes a single page through all the widths, so the switch itself is tested as well as the
// result.
TEST_F(CatalogWorkspaceTest, RailChipsAndHeaderFollowThePagesWidth)
{
    struct Case {
        int width;
        bool rail;
        bool narrowHeader;
    };
    // The widths stand in pairs around the two limits: 1120 still has the rail and 1119 has the
    // chips, while 808 still has the full header and 807 the narrow one.
    const Case cases[] = {{1280, true, false}, {1120, true, false}, {1119, false, false}, {808, false, false}, {807, false, true}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        host->resize(c.width, 900);
        // The host does not resize the page on its own here, so the new size is passed on by hand.
        page->resize(host->size());
        settle();
        EXPECT_EQ(visible(QStringLiteral("catalog-rail")), c.rail);
        EXPECT_EQ(visible(QStringLiteral("catalog-chips")), !c.rail);
        EXPECT_EQ(visible(QStringLiteral("catalog-count-line")), !c.narrowHeader);
        EXPECT_EQ(visible(QStringLiteral("catalogHeaderShare")), !c.narrowHeader);
        EXPECT_EQ(find<QPushButton>(page, QStringLiteral("catalog-new-product"))->text(),
                  c.narrowHeader ? QStringLiteral("Novo") : QStringLiteral("Novo Produto"));
    }
}

// The search finds only Queijo, yet the header, the statistics and the rail's numbers stay at
// their full values. Only the panels follow the search, so Extras is shown and Lanches is not.
TEST_F(CatalogWorkspaceTest, CountsIgnoreTheSearchAndPillsCountWhatIsShown)
{
    buildPage();
    // One inactive product out of three makes the active and inactive counts 2 and 1, while the
    // total stays 3.
    QCoro::waitFor(state.catalog().toggleProductActive(stored(QStringLiteral("soda")), false));
    settle();
    page->setSearchText(QStringLiteral("qu")); // only Queijo
    settle();
    EXPECT_EQ(text(QStringLiteral("catalog-count-line")), QStringLiteral("3 categorias e 3 produtos cadastrados."));
    EXPECT_EQ(text(QStringLiteral("catalog-stat-value-categories")), QStringLiteral("3"));
    EXPECT_EQ(text(QStringLiteral("catalog-stat-value-products")), QStringLiteral("3"));
    EXPECT_EQ(text(QStringLiteral("catalog-stat-value-active")), QStringLiteral("2"));
    EXPECT_EQ(text(QStringLiteral("catalog-stat-value-inactive")), QStringLiteral("1"));
    // Reads the last label inside the rail entry, so this depends on the number being the last
    // label added to it.
    const auto pill = [this](const QString& railName) {
        const auto labels = find<QWidget>(page, railName)->findChildren<QLabel*>();
        return labels.last()->text();
    };
    EXPECT_EQ(pill(QStringLiteral("catalog-rail-all")), QStringLiteral("3"));
    EXPECT_EQ(pill(QStringLiteral("catalog-rail-lanches")), QStringLiteral("1"));
    EXPECT_EQ(pill(QStringLiteral("catalog-rail-extras")), QStringLiteral("1"));
    EXPECT_EQ(pill(QStringLiteral("catalog-rail-pizzas")), QStringLiteral("0"));
    EXPECT_TRUE(visible(QStringLiteral("catalog-panel-extras")));
    EXPECT_FALSE(visible(QStringLiteral("catalog-panel-lanches")));
    EXPECT_EQ(text(QStringLiteral("catalog-panel-extras-count")), QStringLiteral("1 produto"));

    // No product matches, so the empty text speaks of the search. Further down, Pizzas is empty
    // without any search and gets the other text.
    page->setSearchText(QStringLiteral("zz"));
    settle();
    EXPECT_TRUE(visible(QStringLiteral("catalog-empty")));
    EXPECT_EQ(text(QStringLiteral("catalog-empty-text")), QStringLiteral("Nenhum produto encontrado para esta busca."));
    // The search has to be cleared first, or the empty text would be about it and not about the
    // category.
    page->setSearchText(QString());
    click(page, QStringLiteral("catalog-rail-pizzas"));
    EXPECT_EQ(page->selectedCategoryId(), QStringLiteral("pizzas"));
    EXPECT_TRUE(find<QPushButton>(page, QStringLiteral("catalog-rail-pizzas"))->isChecked());
    EXPECT_EQ(text(QStringLiteral("catalog-empty-text")), QStringLiteral("Nenhum produto cadastrado ainda."));
    click(page, QStringLiteral("catalog-rail-all"));
    EXPECT_FALSE(page->selectedCategoryId());
    EXPECT_FALSE(visible(QStringLiteral("catalog-empty")));
    EXPECT_TRUE(visible(QStringLiteral("catalog-panel-outros"))) << "the soda without category";
}

TEST_F(CatalogWorkspaceTest, ChipsSelectAndASelectedChipStaysSelected)
{
    // 1100 lies under the limit of 1120, so the page shows chips instead of the rail.
    buildPage(1100);
    // The second click hits a chip that is already checked; it must not switch the selection off.
    for (int i = 0; i < 2; ++i) {
        click(page, QStringLiteral("catalog-chip-lanches"));
        EXPECT_EQ(page->selectedCategoryId(), QStringLiteral("lanches"));
        EXPECT_TRUE(find<QPushButton>(page, QStringLiteral("catalog-chip-lanches"))->isChecked());
        EXPECT_FALSE(find<QPushButton>(page, QStringLiteral("catalog-chip-all"))->isChecked());
    }
    click(page, QStringLiteral("catalog-chip-all"));
    EXPECT_FALSE(page->selectedCategoryId());
}

// Steps the stock from 1 to 2 and down to 0, and checks by pointer that the row and its panel are
// the same widgets after the first step.
TEST_F(CatalogWorkspaceTest, AStockChangeUpdatesTheSameTileAndTheStepperSteps)
{
    buildPage();
    trackStock(QStringLiteral("burger"), 1);
    // Kept to be compared with a later lookup; a tile that was built anew would have another
    // address.
    ProductTile* tile = workspaceOf()->tile(QStringLiteral("burger"));
    ASSERT_NE(tile, nullptr);
    QWidget* panel = find<QWidget>(page, QStringLiteral("catalog-panel-lanches"));
    EXPECT_EQ(text(QStringLiteral("product-tile-burger-stock")), QStringLiteral("1"));
    click(page, QStringLiteral("product-tile-burger-plus"));
    ASSERT_TRUE(waitFor([&] { return stored(QStringLiteral("burger")).stock == 2; }));
    settle();
    EXPECT_EQ(workspaceOf()->tile(QStringLiteral("burger")), tile) << "kept, updated in place";
    EXPECT_EQ(find<QWidget>(page, QStringLiteral("catalog-panel-lanches")), panel);
    EXPECT_EQ(text(QStringLiteral("product-tile-burger-stock")), QStringLiteral("2"));
    // Two steps lead from 2 to 0, the value at which the sold-out badge is due.
    for (int i = 0; i < 2; ++i)
        click(page, QStringLiteral("product-tile-burger-minus"));
    ASSERT_TRUE(waitFor([&] { return stored(QStringLiteral("burger")).stock == 0; }));
    settle();
    const auto badges = find<QWidget>(page, QStringLiteral("product-tile-burger"))->findChildren<QLabel*>();
    QStringList texts;
    // The tile has other labels too, such as stock and price; the property picks out the badges.
    // The comparison below also fixes their order, sold out before the sale mode.
    for (auto* b : badges)
        if (b->property("tileBadge").isValid())
            texts.append(b->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("ESGOTADO"), QStringLiteral("UNIDADE")}));
    // Formatted by the app's own currency format, so the test does not depend on how that writes
    // 25.
    EXPECT_EQ(text(QStringLiteral("product-tile-burger-price")), AppCurrency::formatOf(state).format(25));
}

// Covers both stock entries of the row's menu, which use the same dialog: set_stock replaces the
// value and repor adds to it.
TEST_F(CatalogWorkspaceTest, TheStockDialogStaysOpenOnUnreadableTextAndAddsKilograms)
{
    buildPage();
    // The stored 1250 grams appear in the field as 1,25 kilograms.
    trackStock(QStringLiteral("queijo"), 1250, ProductSaleMode::weight);
    tileMenu(page, QStringLiteral("queijo"), QStringLiteral("set_stock"));
    auto* dialog = page->findChild<QDialog*>(QStringLiteral("product-tile-stock-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* field = find<QLineEdit>(dialog, QStringLiteral("product-tile-stock-field"));
    EXPECT_EQ(field->text(), QStringLiteral("1,25"));
    // Not a number, below zero, and too large: 99999999 kg would be 99,999,999,000 grams, more
    // than a 32-bit int holds. Each leaves the dialog open and the stock at 1250.
    for (const char* typed : {"abc", "-1", "99999999"}) {
        SCOPED_TRACE(typed);
        field->setText(QString::fromLatin1(typed));
        click(dialog, QStringLiteral("product-tile-stock-ok"));
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(stored(QStringLiteral("queijo")).stock, 1250);
    click(dialog, QStringLiteral("product-tile-stock-cancel"));
    // The next dialog has the same object name, so the lookup could return this one if it were
    // still there.
    ASSERT_TRUE(waitFor([&] { return !page->findChild<QDialog*>(QStringLiteral("product-tile-stock-dialog")); }));

    tileMenu(page, QStringLiteral("queijo"), QStringLiteral("repor"));
    dialog = page->findChild<QDialog*>(QStringLiteral("product-tile-stock-dialog"));
    ASSERT_NE(dialog, nullptr);
    field = find<QLineEdit>(dialog, QStringLiteral("product-tile-stock-field"));
    // repor starts empty because it asks for an amount to add, while set_stock starts with the
    // current stock.
    EXPECT_EQ(field->text(), QString());
    field->setText(QStringLiteral("2,5"));
    click(dialog, QStringLiteral("product-tile-stock-ok"));
    // 1250 grams plus the typed 2,5 kg, which is 2500 grams, make 3750.
    ASSERT_TRUE(waitFor([&] { return stored(QStringLiteral("queijo")).stock == 3750; }));

    tileMenu(page, QStringLiteral("queijo"), QStringLiteral("set_stock"));
    dialog = page->findChild<QDialog*>(QStringLiteral("product-tile-stock-dialog"));
    ASSERT_NE(dialog, nullptr);
    find<QLineEdit>(dialog, QStringLiteral("product-tile-stock-field"))->setText(QStringLiteral("0,5"));
    click(dialog, QStringLiteral("product-tile-stock-ok"));
    // Replaced, not added: 0,5 kg gives 500, where adding would have given 4250.
    ASSERT_TRUE(waitFor([&] { return stored(QStringLiteral("queijo")).stock == 500; }));
}

// The copy is sold by weight but still has to get a price per kilogram, which the message asks
// for, so its form opens right away. The burger itself stays as it was.
TEST_F(CatalogWorkspaceTest, DuplicateAsWeightOpensTheFormOnTheCopy)
{
    buildPage();
    tileMenu(page, QStringLiteral("burger"), QStringLiteral("dup_weight"));
    ASSERT_TRUE(waitFor([&] { return openedForm() != nullptr; }));
    const Product* copy = productNamed(QStringLiteral("X-Burger (kg)"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->saleMode, ProductSaleMode::weight);
    // The ids are compared to make sure that the form edits the copy and not the burger it came
    // from.
    EXPECT_EQ(openedForm()->form().editing()->id, copy->id);
    EXPECT_EQ(openedForm()->form().nameText, QStringLiteral("X-Burger (kg)"));
    auto* snack = SnackbarHost::find(page);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), l10n->uiCopiaCriadaComoAjustePrecoKgAntesUsar(QStringLiteral("X-Burger (kg)")));
    EXPECT_EQ(stored(QStringLiteral("burger")).saleMode, ProductSaleMode::unit);
}

// Activating a tracked product with no stock asks first. Confirming activates it and ends its
// tracking, cancelling leaves both as they were, and an untracked product becomes active without a
// question.
TEST_F(CatalogWorkspaceTest, ActivatingAtZeroTrackedStockAsksAndStopsTheTracking)
{
    struct Case {
        bool tracked;
        const char* answer; // none: activated at once
        bool active;
        bool tracking;
    };
    const Case cases[] = {{false, nullptr, true, false},
                          {true, "confirm-dialog-cancel", false, true},
                          {true, "confirm-dialog-confirm", true, false}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "untracked");
        // Puts the burger back to inactive with stock 0 before each round, so that no case depends
        // on how the one before it ended.
        CatalogStateFacade::UpdateProductArgs args;
        args.stockTracking = c.tracked;
        args.stock = 0;
        args.active = false;
        QCoro::waitFor(state.catalog().updateProduct(stored(QStringLiteral("burger")), args));
        settle();
        tileMenu(page, QStringLiteral("burger"), QStringLiteral("activate"));
        if (c.answer) {
            auto* confirm = page->findChild<QDialog*>(QStringLiteral("confirm-dialog"));
            ASSERT_NE(confirm, nullptr);
            EXPECT_EQ(find<QLabel>(confirm, QStringLiteral("confirm-dialog-body"))->text(), l10n->zeroStockActivateMessage());
            click(confirm, QString::fromLatin1(c.answer));
        }
        // After cancel this is true from the start, since the burger was already inactive; the
        // other cases wait for the update.
        ASSERT_TRUE(waitFor([&] { return stored(QStringLiteral("burger")).active == c.active; }));
        settle();
        EXPECT_EQ(stored(QStringLiteral("burger")).stockTracking, c.tracking);
        // The fade is a graphics effect on the row, so an active row is expected to have none.
        EXPECT_EQ(find<QWidget>(page, QStringLiteral("product-tile-burger"))->graphicsEffect() == nullptr, c.active)
            << "an inactive row is faded";
    }
}

TEST_F(CatalogWorkspaceTest, NewProductOnAnEmptyCatalogOpensTheNewCategoryDialog)
{
    // Loops over a copy, because each removal changes the state's own list. The categories below
    // are handled the same way.
    for (const auto& p : QList<Product>(state.products()))
        QCoro::waitFor(state.catalog().removeProduct(p));
    for (const auto& c : QList<Category>(state.categories()))
        QCoro::waitFor(state.catalog().removeCategory(c));
    buildPage();
    EXPECT_EQ(text(QStringLiteral("catalog-stat-value-products")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("catalog-empty-text")), QStringLiteral("Nenhum produto cadastrado ainda."));
    // A product form would have no category to offer here, so the button leads to the category
    // dialog instead and no form opens.
    click(page, QStringLiteral("catalog-new-product"));
    EXPECT_NE(page->findChild<QDialog*>(QStringLiteral("category-add-dialog")), nullptr);
    EXPECT_EQ(openedForm(), nullptr);
}

// A panel's products dragged by their handles, against the stored sort orders.
struct WorkspaceDragCase {
    const char* what;
    // Set as the page's search text before the drag; when empty, the panel shows all its products.
    QString search;
    QList<Product> products;
    QString dragged;
    QString before; // dropped right above this one; empty: below the panel's last row
    // The id in the panel's widget name. For a deleted category this is still the old id.
    QString panel;
    QStringList storedAfter; // the category's products by sort order
};

// Built on ShellFixture directly, since CatalogPageFixture would store its own menu in its
// constructor. gtest sets the parameter before the fixture is constructed, so the constructor can
// already store the case's products. Only Lanches exists as a category, which leaves products with
// any other category id without a record.
class CatalogWorkspaceDragTest : public ShellFixture, public ::testing::WithParamInterface<WorkspaceDragCase> {
protected:
    CatalogWorkspaceDragTest()
    {
        using mesavo::test::catalog_records::category;
        SharedPrefsCatalogPersistence persistence(store);
        persistence.saveCategoryOrders({category(QStringLiteral("lanches"), CategoryType::principal, 0, QStringLiteral("Lanches"))});
        persistence.saveProducts(GetParam().products);
        QCoro::waitFor(state.initialize());
        settle();
        host = new QWidget;
        host->resize(1280, 900);
        DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
        page = qobject_cast<CatalogPage*>(buildDesktopPage(kCatalogDestination, context, host));
        page->resize(host->size());
        host->show();
        settle();
    }
    ~CatalogWorkspaceDragTest() override
    {
        // Deletes the page while the state and the scope of the base fixture still exist.
        delete host;
        settle();
    }
    // Sends the event straight to the widget, with the position in its own coordinates. The
    // position may lie outside the widget, as it does during a drag, when the widget that was
    // pressed keeps getting the mouse. The buttons are those held once the event has happened.
    static void sendWorkspaceMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
    }
    QStringList storedOrder(const QString& categoryId) const
    {
        QList<Product> own;
        for (const auto& p : state.products())
            if (p.categoryId.value_or(QString()) == categoryId)
                own.append(p);
        // A stable sort keeps products with equal sort orders in the order of the state's list, so
        // ties give the same result each time.
        std::stable_sort(own.begin(), own.end(), [](const Product& a, const Product& b) { return a.sortOrder < b.sortOrder; });
        return mesavo::test::catalog_records::ids(own);
    }

    DesktopWorkspaceController workspace;
    QWidget* host = nullptr;
    CatalogPage* page = nullptr;
};

// Drags one row by its handle with a press, a single move and a release, then compares the
// category's whole stored order, including products that the search hides.
TEST_P(CatalogWorkspaceDragTest, TheDraggedProductLandsWhereItWasDropped)
{
    const auto& c = GetParam();
    page->setSearchText(c.search);
    settle();
    auto* panel = find<QWidget>(page, QStringLiteral("catalog-panel-") + c.panel);
    ASSERT_NE(panel, nullptr);
    auto* handle = find<QWidget>(panel, QStringLiteral("catalog-row-handle-") + c.dragged);
    ASSERT_NE(handle, nullptr);
    // The parent of the rows supplies the coordinates in which their geometry is given.
    QWidget* rows = find<QWidget>(panel, QStringLiteral("catalog-row-") + c.dragged)->parentWidget();
    int y = 0;
    if (c.before.isEmpty()) {
        // Handle names also begin with catalog-row-, so the search is limited to direct children
        // of the container.
        const auto all = rows->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^catalog-row-")),
                                                     Qt::FindDirectChildrenOnly);
        // Ends up 4 pixels below the lowest row, whatever order the children come in.
        for (auto* r : all)
            y = std::max(y, r->geometry().bottom() + 4);
    } else {
        // Just inside the upper edge of the row, so that the drop counts as above it.
        y = find<QWidget>(rows, QStringLiteral("catalog-row-") + c.before)->geometry().top() + 2;
    }
    // The events go to the handle, so the drop point has to be turned from the container's
    // coordinates into the handle's.
    const QPoint target = handle->mapFrom(rows, QPoint(10, y));
    // A real press goes to the widget under the pointer, so the handle must be the one found there.
    EXPECT_EQ(handle->window()->childAt(handle->mapTo(handle->window(), QPoint(8, 8))), handle);
    sendWorkspaceMouse(handle, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton);
    sendWorkspaceMouse(handle, QEvent::MouseMove, target, Qt::LeftButton);
    // On release the left button is no longer held, so the held buttons are none.
    sendWorkspaceMouse(handle, QEvent::MouseButtonRelease, target, Qt::NoButton);
    const QString category = c.products.first().categoryId.value_or(QString());
    // The new order may be stored after the release has returned. The loop ends on a match or
    // after 3 seconds, and the check that follows then prints the order actually found.
    QDeadlineTimer deadline(3000);
    while (storedOrder(category) != c.storedAfter && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(storedOrder(category), c.storedAfter);
}

// Names are read as UTF-8 because some carry accents, such as Açaí; the ids and categories are
// plain ASCII.
Product dragProduct(const char* id, const char* name, int sortOrder, const char* category = "lanches")
{
    return mesavo::test::catalog_records::product(QString::fromLatin1(id), QString::fromLatin1(category), sortOrder,
                                                  QString::fromUtf8(name));
}

// In the first case the stored order is uva, bolo, laranja, torta, and the panel shows uva and
// laranja. Dropping laranja on uva has to give laranja, uva, bolo, torta, with the hidden cake and
// tart in their old sequence. In the second case acai goes below the last row, which also has to
// resolve its tie with cafe. The tests are named by index, since gtest names cannot hold the
// spaces in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Drags, CatalogWorkspaceDragTest,
    ::testing::Values(
        // The panel shows only the two juices: raw rows 1 -> 0 would move the cake instead.
        WorkspaceDragCase{"during a search",
                          QStringLiteral("suco"),
                          {dragProduct("uva", "Suco uva", 0), dragProduct("bolo", "Bolo", 1), dragProduct("laranja", "Suco laranja", 2),
                           dragProduct("torta", "Torta", 3)},
                          QStringLiteral("laranja"),
                          QStringLiteral("uva"),
                          QStringLiteral("lanches"),
                          {QStringLiteral("laranja"), QStringLiteral("uva"), QStringLiteral("bolo"), QStringLiteral("torta")}},
        // The panel shows Açaí before Café by name; the stored order holds Café first.
        WorkspaceDragCase{"among tied sort orders",
                          QString(),
                          {dragProduct("cafe", "Café", 0), dragProduct("acai", "Açaí", 0), dragProduct("bolo", "Bolo", 1)},
                          QStringLiteral("acai"),
                          QString(),
                          QStringLiteral("lanches"),
                          {QStringLiteral("cafe"), QStringLiteral("bolo"), QStringLiteral("acai")}},
        // A deleted category's products sit under the fallback record but keep their own category id.
        WorkspaceDragCase{"in a deleted category's group",
                          QString(),
                          {dragProduct("x", "Xis", 0, "gone"), dragProduct("y", "Ypsilon", 1, "gone"), dragProduct("z", "Zeta", 2, "gone")},
                          QStringLiteral("z"),
                          QStringLiteral("x"),
                          QStringLiteral("gone"),
                          {QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("y")}}),
    [](const ::testing::TestParamInfo<WorkspaceDragCase>& info) { return std::to_string(info.index); });

} // namespace
} // namespace mesavo::ui::test

namespace mesavo::ui::test {
namespace {

// A picker that answers a fixed file, or waits until told.
class FormTestPicker : public catalog::MenuImagePicker {
public:
    QString file;
    // Nothing is awaited here, so the answer is ready at once. It is always an engaged optional,
    // even when file is empty, and so does not act as a picker that the user cancelled.
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        ++asked;
        co_return std::optional<QString>(file);
    }
    int asked = 0;
};

class CatalogFormSectionsTest : public CatalogPageFixture {};

// Fills three sections of the burger's form, checking the form's own data after each step, and
// then submits once to see that all of it arrives in the stored product.
TEST_F(CatalogFormSectionsTest, NotesExtrasAndAPhotoReachTheSavedProduct)
{
    buildPage();
    tapTile(page, QStringLiteral("burger"));
    ProductFormDialog* form = openedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_NE(find<QWidget>(form, QStringLiteral("productFormCategoryRestriction")), nullptr);
    auto* selector = find<QComboBox>(form, QStringLiteral("productFormCategory"));
    EXPECT_EQ(selector->count(), 1) << "only the principal categories";

    // Notes: a blank one keeps the dialog open; the same note twice; deleted by position.
    for (const char* note : {"  ", "Sem cebola", "Sem cebola"}) {
        click(form, QStringLiteral("productFormAddNote"));
        auto* dialog = form->findChild<QDialog*>(QStringLiteral("product-form-note-dialog"));
        ASSERT_NE(dialog, nullptr);
        find<QLineEdit>(dialog, QStringLiteral("product-form-note-field"))->setText(QString::fromLatin1(note));
        click(dialog, QStringLiteral("product-form-note-add"));
        // A note of spaces counts as blank: the dialog refuses it and has to be cancelled before
        // the next note can be entered.
        if (QString::fromLatin1(note).trimmed().isEmpty()) {
            EXPECT_TRUE(dialog->isVisible());
            click(dialog, QStringLiteral("product-form-note-cancel"));
        }
        ASSERT_TRUE(waitFor([&] { return !form->findChild<QDialog*>(QStringLiteral("product-form-note-dialog")); }));
        settle();
    }
    // Equal notes are not merged, so text cannot identify one of them. The delete buttons are
    // numbered by position from 0, and _1 stands for the second.
    EXPECT_EQ(form->form().quickNotes, (QStringList{"Sem cebola", "Sem cebola"}));
    click(form, QStringLiteral("productFormNoteDelete_1"));
    EXPECT_EQ(form->form().quickNotes, QStringList{QStringLiteral("Sem cebola")});

    click(form, QStringLiteral("productFormExtra_extras"));
    EXPECT_EQ(form->form().additionalCategoryIds, QStringList{QStringLiteral("extras")});
    EXPECT_EQ(find<QLabel>(form, QStringLiteral("productFormAdditionalCount"))->text(), l10n->selectedCountLabel(1, l10n->uiSemLimite()));

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The extension is in capitals, and the check below expects the stored file's name to keep
    // them. The image format is given on its own when saving.
    const QString picked = QDir(dataDir.path()).filePath(QStringLiteral("foto.PNG"));
    ASSERT_TRUE(image.save(picked, "png"));
    auto picker = std::make_shared<FormTestPicker>();
    picker->file = picked;
    // The lambda shares ownership of the picker, so the form can ask for it as long as it needs.
    form->setMenuImagePicker([picker](QWidget*) { return picker; });
    settle();
    form->rebuild();
    click(form, QStringLiteral("productFormChoosePhoto"));
    // Picking and storing the photo go on after the click, so the path is awaited.
    ASSERT_TRUE(waitFor([&] { return form->form().menuImagePath.has_value(); }));
    EXPECT_TRUE(form->form().menuImagePath->endsWith(QStringLiteral(".PNG")));
    // The new name shows that the form points to a stored file of its own and not to the picked
    // foto.PNG.
    EXPECT_TRUE(QFileInfo(*form->form().menuImagePath).fileName().startsWith(QStringLiteral("produto_cardapio_")));
    EXPECT_TRUE(isAppAssetFile(*form->form().menuImagePath)) << "a file the backup keeps";
    EXPECT_FALSE(form->form().pickingImage);

    click(form, QStringLiteral("desktop-product-form-submit"));
    ASSERT_TRUE(waitFor([&] { return openedForm() == nullptr; }));
    const Product& saved = *productNamed(QStringLiteral("X-Burger"));
    EXPECT_EQ(saved.quickNotes, QStringList{QStringLiteral("Sem cebola")});
    EXPECT_EQ(saved.additionalCategoryIds, QStringList{QStringLiteral("extras")});
    ASSERT_TRUE(saved.menuImagePath);
    // The photo has to outlive the form: closing it after a save must not remove the file that the
    // product now refers to.
    EXPECT_TRUE(QFileInfo::exists(*saved.menuImagePath));
}

// The soda has no category. Opening its form already selects Lanches, without a touch on the
// selector, and the replacement list offers Lanches and Extras out of the three categories.
TEST_F(CatalogFormSectionsTest, AProductWithoutCategoryTakesTheFirstReplacementAtOnce)
{
    buildPage();
    tapTile(page, QStringLiteral("soda"));
    ProductFormDialog* form = openedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->form().selectedCategoryId, QStringLiteral("lanches"));
    auto* replacement = find<QComboBox>(form, QStringLiteral("productFormReplacementCategory"));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->count(), 2) << "pizzas are not offered";
    EXPECT_EQ(replacement->currentData().toString(), QStringLiteral("lanches"));
}

} // namespace
} // namespace mesavo::ui::test

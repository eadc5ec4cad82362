/*
 * Drives the category dialogs of the catalogue page with clicks, typed text and mouse events, then
 * checks what the widgets show, what the state holds and, for several cases, what a fresh read of
 * the store returns. The page is built first, a dialog is opened on it, and the result is awaited
 * because changes reach the state asynchronously. Setup that alters sectors, products or
 * categories mostly goes straight to the state before the page exists. Tests that loop over cases
 * reuse one page, so one case has to leave the dialogs and data as the next one expects them.
 */
#include "catalog_page_fixture.h"

#include "catalog/categories/category_dialogs.h"
#include "catalog/categories/reorder_categories_dialog.h"
#include "catalog/reorder_list_model.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

// The tests count on three starting categories in the order lanches, extras, pizzas, and some pick
// them by index. The openers click buttons on page, so buildPage() has to run before them.
class CategoryDialogsTest : public CatalogPageFixture {
protected:
    // Finds the dialog by type among the page's descendants, and returns null if the click opened
    // none. A dialog left from an earlier step could be found instead, so loops wait for the old
    // one to go before calling this again.
    AddCategoryDialog* openAdd()
    {
        click(page, QStringLiteral("catalogAddCategory"));
        return page->findChild<AddCategoryDialog*>();
    }

    ReorderCategoriesDialog* openReorder()
    {
        click(page, QStringLiteral("catalogReorderCategories"));
        return page->findChild<ReorderCategoriesDialog*>();
    }

    // Compares the name exactly, spaces included, so finding a name that was typed with padding
    // also proves it was trimmed. The pointer leads into the state's own list: look the category
    // up again after a change instead of keeping it.
    const Category* categoryNamed(const QString& name) const
    {
        for (const auto& c : state.categories())
            if (c.name == name)
                return &c;
        return nullptr;
    }

    QStringList categoryIds() const
    {
        QStringList ids;
        for (const auto& c : state.categories())
            ids.append(c.id);
        return ids;
    }

    // The categories as a fresh load of the store reads them.
    QStringList storedCategoryIds()
    {
        // A new persistence object reads the store, so nothing held by the state can hide a
        // missing save. A failed load becomes an empty list, which then fails the caller's size or
        // order comparison.
        QStringList ids;
        for (const auto& c : SharedPrefsCatalogPersistence(store).loadFullCategories().value_or(QList<Category>()))
            ids.append(c.id);
        return ids;
    }

    // Delivers the event synchronously and straight to the given widget, without hit testing. The
    // buttons argument is what is held once the event has happened: the left button for a press or
    // move, none for a release.
    static void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
    }

    // Presses the row's handle, moves to the list's y and lets go there.
    static void dragHandle(ReorderCategoriesDialog* dialog, const QString& id, int listY)
    {
        auto* handle = find<QWidget>(dialog, QStringLiteral("category-row-handle-") + id);
        auto* list = find<QWidget>(dialog, QStringLiteral("category-reorder-list"));
        // The drop point is given in list coordinates but the events go to the handle, as a
        // pressed widget keeps receiving the mouse. The converted point may lie far outside the
        // handle. It is worked out before the press, so move and release use the same spot.
        const QPoint inHandle = handle->mapFrom(list, QPoint(10, listY));
        // A real press goes to the widget under the pointer, so the handle must be the one found there.
        EXPECT_EQ(dialog->childAt(handle->mapTo(dialog, QPoint(8, 8))), handle);
        sendMouse(handle, QEvent::MouseButtonPress, QPoint(8, 8), Qt::LeftButton);
        sendMouse(handle, QEvent::MouseMove, inHandle, Qt::LeftButton);
        sendMouse(handle, QEvent::MouseButtonRelease, inHandle, Qt::NoButton);
        settle();
    }
};

TEST_F(CategoryDialogsTest, NewCategoryTypesAndSectors)
{
    // The type buttons named in typeClicks are clicked in order; the remaining fields are what the
    // dialog and the saved category must then show.
    struct Case {
        const char* name;
        QStringList typeClicks;
        bool sectorShown;
        QString sector;
        CategoryType type;
        ProductionPrintDestination destination;
    };
    // The third case passes through additions, which set the sector to "none", and then picks
    // pizza. It must end on "kitchen" again, so a dialog that merely showed the selector again
    // with the old "none" would fail.
    const Case cases[] = {
        {"principal as opened", {}, true, QStringLiteral("kitchen"), CategoryType::principal, ProductionPrintDestination::kitchen},
        {"additions hide the sector", {QStringLiteral("adicional")}, false, QStringLiteral("none"), CategoryType::adicional,
         ProductionPrintDestination::none},
        {"back from additions preselects", {QStringLiteral("adicional"), QStringLiteral("pizza")}, true,
         QStringLiteral("kitchen"), CategoryType::pizza, ProductionPrintDestination::kitchen},
    };
    buildPage();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = openAdd();
        ASSERT_NE(dialog, nullptr);
        for (const auto& type : c.typeClicks)
            click(dialog, QStringLiteral("category-add-type-") + type);
        // isVisibleTo tells whether the selector is hidden within the dialog, whatever the state
        // of the window itself.
        EXPECT_EQ(find<QWidget>(dialog, QStringLiteral("category-add-sector"))->isVisibleTo(dialog), c.sectorShown);
        EXPECT_EQ(dialog->sectorId(), c.sector);
        // The names run from "Nova 1" to "Nova 3", so a lookup cannot match a category made by an
        // earlier case.
        const QString name = QStringLiteral("Nova %1").arg(++n);
        QTest::keyClicks(find<QLineEdit>(dialog, QStringLiteral("category-add-name")), QStringLiteral("  ") + name + QStringLiteral(" "));
        click(dialog, QStringLiteral("category-add-submit"));
        ASSERT_TRUE(waitFor([&] { return categoryNamed(name) != nullptr; }));
        const Category* made = categoryNamed(name);
        EXPECT_EQ(made->type, c.type);
        // The sector is compared as an optional, so an additions category must store the explicit
        // id "none"; an unset value would not match.
        EXPECT_EQ(made->productionSectorId, std::optional<QString>(c.sector));
        EXPECT_EQ(made->productionDestination, c.destination);
        EXPECT_TRUE(waitFor([&] { return !page->findChild<AddCategoryDialog*>(); }));
    }
}

TEST_F(CategoryDialogsTest, ABlankNameAddsNothingAndKeepsTheDialog)
{
    buildPage();
    auto* dialog = openAdd();
    QTest::keyClicks(find<QLineEdit>(dialog, QStringLiteral("category-add-name")), QStringLiteral("   "));
    click(dialog, QStringLiteral("category-add-submit"));
    EXPECT_EQ(page->findChild<AddCategoryDialog*>(), dialog);
    // Both counts stay at the starting three, so neither the state nor the store took a fourth
    // category.
    EXPECT_EQ(state.categories().size(), 3);
    EXPECT_EQ(storedCategoryIds().size(), 3);
}

// The sectors are switched off before the page is built. The selector then holds a single entry
// and the dialog starts on "none", not on the "kitchen" it preselects when sectors are active.
TEST_F(CategoryDialogsTest, WithoutActiveSectorsOnlyNoProductionIsOffered)
{
    for (const auto& sector : state.productionSectors())
        QCoro::waitFor(state.updateProductionSector(sector.id, std::nullopt, false));
    buildPage();
    auto* dialog = openAdd();
    auto* sector = find<QComboBox>(dialog, QStringLiteral("category-add-sector"));
    EXPECT_EQ(dialog->sectorId(), QStringLiteral("none"));
    ASSERT_EQ(sector->count(), 1);
    EXPECT_EQ(sector->itemText(0), QStringLiteral("Não enviar para produção"));
}

TEST_F(CategoryDialogsTest, NewProductOnAnEmptyStoreOpensTheNewCategoryDialog)
{
    // Iterates over a copy, because removeCategory changes the list being walked.
    for (const auto& c : QList<Category>(state.categories()))
        QCoro::waitFor(state.catalog().removeCategory(c));
    buildPage();
    page->addProduct();
    settle();
    EXPECT_NE(page->findChild<AddCategoryDialog*>(), nullptr);
    EXPECT_EQ(openedForm(), nullptr);
}

TEST_F(CategoryDialogsTest, EditDialogLocksTheTypeOfLinkedCategories)
{
    // A category counts as linked in two ways: lanches holds products of its own, while extras is
    // only named in a product's additional categories. Pizzas has neither and stays editable.
    struct Case {
        QString id;
        bool linked;
    };
    Product linking = *productNamed(QStringLiteral("X-Burger"));
    QCoro::waitFor(state.catalog().updateProduct(linking, {.additionalCategoryIds = QStringList{QStringLiteral("extras")}}));
    const Case cases[] = {{QStringLiteral("lanches"), true}, {QStringLiteral("extras"), true}, {QStringLiteral("pizzas"), false}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // Takes a copy by id. The result of the search is dereferenced unchecked, so the ids in
        // the cases must exist.
        const Category category = *std::find_if(state.categories().begin(), state.categories().end(),
                                                [&](const Category& x) { return x.id == c.id; });
        auto* dialog = showEditCategoryDialog(page, state, *l10n, category);
        EXPECT_EQ(dialog->linked(), c.linked);
        EXPECT_EQ(find<QWidget>(dialog, QStringLiteral("category-edit-type-principal"))->isEnabled(), !c.linked);
        EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("category-edit-locked")) != nullptr, c.linked);
        dialog->close();
        settle();
    }
}

TEST_F(CategoryDialogsTest, EditSavesTrimmedAndAdditionsNeverGoToProduction)
{
    buildPage();
    // Pizzas is used because nothing links to it, so its type may still be changed.
    const Category pizzas = state.categories().at(2);
    auto* dialog = showEditCategoryDialog(page, state, *l10n, pizzas);
    auto* name = find<QLineEdit>(dialog, QStringLiteral("category-edit-name"));
    name->setText(QStringLiteral("  Doces  "));
    click(dialog, QStringLiteral("category-edit-type-adicional"));
    EXPECT_FALSE(find<QWidget>(dialog, QStringLiteral("category-edit-sector"))->isVisibleTo(dialog));
    click(dialog, QStringLiteral("category-edit-save"));
    ASSERT_TRUE(waitFor([&] { return categoryNamed(QStringLiteral("Doces")) != nullptr; }));
    const Category* saved = categoryNamed(QStringLiteral("Doces"));
    EXPECT_EQ(saved->type, CategoryType::adicional);
    EXPECT_EQ(saved->productionDestination, ProductionPrintDestination::none);
    EXPECT_EQ(saved->productionSectorId, std::optional<QString>(QStringLiteral("none")));
    auto* snackbar = SnackbarHost::find(page);
    ASSERT_NE(snackbar, nullptr);
    EXPECT_EQ(snackbar->message(), QStringLiteral("Categoria \"Doces\" atualizada"));
}

TEST_F(CategoryDialogsTest, EditRefusalsKeepTheDialogAndTheCategory)
{
    struct Case {
        const char* name;
        QString text;
        bool forceType; // past the locked selector: the state itself refuses
        QString message;
    };
    // Each case has one reason to be refused: the first leaves the type alone, and the second uses
    // a valid name so that the type change is what fails.
    const Case cases[] = {
        {"blank name", QStringLiteral("   "), false, QStringLiteral("Nome não pode estar vazio")},
        {"type of a linked category", QStringLiteral("Outro"), true, catalogue::systemLocale()->categoryTypeCannotChange()},
    };
    buildPage();
    const Category lanches = state.categories().at(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = showEditCategoryDialog(page, state, *l10n, lanches);
        find<QLineEdit>(dialog, QStringLiteral("category-edit-name"))->setText(c.text);
        if (c.forceType)
            dialog->chooseType(CategoryType::pizza);
        click(dialog, QStringLiteral("category-edit-save"));
        settle();
        EXPECT_EQ(page->findChild<EditCategoryDialog*>(), dialog);
        EXPECT_EQ(SnackbarHost::find(page)->message(), c.message);
        // Compares the whole category, so a refused save that changed just one field would show
        // up.
        EXPECT_EQ(state.categories().at(0), lanches);
        // A failed load falls back to a list with one default category, so at(0) has something to
        // read and the name comparison reports the failure.
        EXPECT_EQ(SharedPrefsCatalogPersistence(store).loadFullCategories().value_or(QList<Category>{Category()}).at(0).name,
                  QStringLiteral("Lanches"));
        dialog->close();
        settle();
    }
}

TEST_F(CategoryDialogsTest, ReorderSubtitleCountsTheCategories)
{
    struct Case {
        int keep;
        QString subtitle;
    };
    const Case cases[] = {{3, QStringLiteral("3 Categorias")}, {1, QStringLiteral("1 Categoria")}, {0, QStringLiteral("0 Categorias")}};
    buildPage();
    auto* dialog = openReorder();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : cases) {
        // Categories are removed through the state while the dialog stays open, so it has to
        // follow outside changes. The loop can only shrink the list, which is why the cases run
        // downwards: 3 removes none, 1 removes two, 0 removes the last.
        while (state.categories().size() > c.keep)
            QCoro::waitFor(state.catalog().removeCategory(state.categories().last()));
        settle();
        EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("desktop-dialog-subtitle"))->text(), c.subtitle);
        EXPECT_EQ(dialog->rows().size(), c.keep);
    }
}

TEST_F(CategoryDialogsTest, DraggingByTheHandleReordersThroughTheState)
{
    buildPage();
    auto* dialog = openReorder();
    const auto rows = dialog->rows();
    ASSERT_EQ(rows.size(), 3);
    QList<std::pair<int, int>> reported;
    QObject::connect(dialog->model(), &catalog::ReorderListModel::moved, [&](int a, int b) { reported.append({a, b}); });
    // Four pixels below the last row is the gap after it, which counts as position 3.
    dragHandle(dialog, QStringLiteral("lanches"), rows.last()->geometry().bottom() + 4);
    ASSERT_TRUE(waitFor([&] { return categoryIds().first() == QStringLiteral("extras"); }));
    // The target is an insertion position counted before the row is taken out. Moving 0 to 3
    // therefore puts lanches at index 2, which is also its new sortOrder.
    EXPECT_EQ(reported, (QList<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(categoryIds(), (QStringList{QStringLiteral("extras"), QStringLiteral("pizzas"), QStringLiteral("lanches")}));
    EXPECT_EQ(state.categories().at(2).sortOrder, 2);
    // The rows are read from the dialog again, since the list obtained before the drag may no
    // longer match what it shows.
    ASSERT_TRUE(waitFor([&] { return dialog->rows().size() == 3 && dialog->rows().last()->category().id == QStringLiteral("lanches"); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("category-row-position-") + dialog->rows()[i]->category().id)->text(),
                  QString::number(i + 1));
    EXPECT_EQ(storedCategoryIds(), categoryIds());

    // Dropped just below itself: nothing moves.
    dragHandle(dialog, QStringLiteral("extras"), dialog->rows()[0]->geometry().bottom() + 2);
    // The gap after row 0 is where extras already sits, so the model reports no move and the
    // single entry from the first drag remains.
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(CategoryDialogsTest, DeletionOffersAnUndoThatOutlivesTheDialogForEightSeconds)
{
    // Time moves only through advance() below, so the eight seconds pass without real waiting.
    ScopedManualClock clock(LocalDateTime::fromEpochMilliseconds(1'700'000'000'000));
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool restored;
        bool undoWhileOpen;
    };
    // At 7,000 ms the undo still works; at exactly 8,000 ms it has expired. The expired case must
    // come last, as it removes lanches for good while the other two bring it back for the next
    // round.
    const Case cases[] = {{"within the window, from the open dialog", std::chrono::milliseconds(7'000), true, true},
                          {"within the window", std::chrono::milliseconds(7'000), true, false},
                          {"after it", std::chrono::milliseconds(8'000), false, false}};
    Product linking = *productNamed(QStringLiteral("Refri"));
    QCoro::waitFor(state.catalog().updateProduct(linking, {.additionalCategoryIds = QStringList{QStringLiteral("lanches")}}));
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = openReorder();
        click(dialog, QStringLiteral("category-row-delete-lanches"));
        auto* confirm = page->findChild<QDialog*>(QStringLiteral("confirm-dialog"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(find<QLabel>(confirm, QStringLiteral("confirm-dialog-body"))->text(),
                  QStringLiteral("Excluir \"Lanches\"? TODOS os produtos desta categoria serão removidos."));
        click(confirm, QStringLiteral("confirm-dialog-confirm"));
        ASSERT_TRUE(waitFor([&] { return !categoryNamed(QStringLiteral("Lanches")); }));
        // Shown in the modal dialog, where it can be pressed, and handed to the page when the dialog goes.
        auto* snackbar = SnackbarHost::find(dialog);
        ASSERT_NE(snackbar, SnackbarHost::find(page));
        ASSERT_TRUE(waitFor([&] { return snackbar->isShowing(); }));
        // The product that only linked it stays, uncounted.
        EXPECT_EQ(snackbar->message(), QStringLiteral("Categoria \"Lanches\" e 1 produto(s) removidos."));
        EXPECT_TRUE(snackbar->isLasting());
        EXPECT_NE(productNamed(QStringLiteral("Refri")), nullptr);
        if (!c.undoWhileOpen) {
            click(dialog, QStringLiteral("category-reorder-close"));
            ASSERT_TRUE(waitFor([&] { return !page->findChild<ReorderCategoriesDialog*>(); }));
            // Closing the dialog moves the message to another host, so the pointer is looked up
            // again before it is used.
            snackbar = SnackbarHost::find(page);
            EXPECT_EQ(snackbar->message(), QStringLiteral("Categoria \"Lanches\" e 1 produto(s) removidos."));
            EXPECT_TRUE(snackbar->isLasting());
        }
        clock.clock().advance(c.wait);
        auto* undo = snackbar->findChild<QPushButton*>();
        for (auto* button : snackbar->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("DESFAZER"))
                undo = button;
        ASSERT_NE(undo, nullptr);
        undo->click();
        settle();
        // When no restore is expected this condition already holds at the first look, so the
        // settle() before it is what gives an unwanted undo time to appear.
        EXPECT_TRUE(waitFor([&] { return (categoryNamed(QStringLiteral("Lanches")) != nullptr) == c.restored; }, 500));
        if (c.undoWhileOpen) {
            EXPECT_NE(find<QWidget>(dialog, QStringLiteral("category-row-lanches")), nullptr);
            click(dialog, QStringLiteral("category-reorder-close"));
            ASSERT_TRUE(waitFor([&] { return !page->findChild<ReorderCategoriesDialog*>(); }));
        }
        EXPECT_EQ(productNamed(QStringLiteral("X-Burger")) != nullptr, c.restored);
        if (c.restored) {
            EXPECT_EQ(categoryIds().first(), QStringLiteral("lanches"));
            // The landed state gives the link back too.
            EXPECT_EQ(productNamed(QStringLiteral("Refri"))->additionalCategoryIds, QStringList{QStringLiteral("lanches")});
        }
    }
}

TEST_F(CategoryDialogsTest, SwipeAsksAndACancelLeavesTheRow)
{
    struct Case {
        const char* button;
        bool removed;
    };
    const Case cases[] = {{"confirm-dialog-cancel", false}, {"confirm-dialog-confirm", true}};
    buildPage();
    auto* dialog = openReorder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The row is fetched anew for each case. Cancel runs first because confirming removes
        // pizzas, and the row with it.
        CategoryReorderRow* row = dialog->rows().at(2);
        ASSERT_EQ(row->category().id, QStringLiteral("pizzas"));
        const int w = row->width();
        sendMouse(row, QEvent::MouseButtonPress, QPoint(w - 10, 20), Qt::LeftButton);
        // The drag covers well over half the row: with a width of 300 it goes from 290 to 100, or
        // 190 pixels to the left.
        sendMouse(row, QEvent::MouseMove, QPoint(w / 3, 20), Qt::LeftButton);
        EXPECT_LT(row->swipeOffset(), 0);
        sendMouse(row, QEvent::MouseButtonRelease, QPoint(w / 3, 20), Qt::NoButton);
        settle();
        auto* confirm = page->findChild<QDialog*>(QStringLiteral("confirm-dialog"));
        ASSERT_NE(confirm, nullptr);
        click(confirm, QString::fromLatin1(c.button));
        EXPECT_TRUE(waitFor([&] { return (categoryNamed(QStringLiteral("Pizzas")) == nullptr) == c.removed; }));
        // The old row pointer is used only after a cancel, because a confirmed deletion can
        // destroy the row.
        if (!c.removed)
            EXPECT_EQ(row->swipeOffset(), 0);
    }
}

TEST_F(CategoryDialogsTest, AShortSwipeSlidesBackWithoutAsking)
{
    buildPage();
    auto* dialog = openReorder();
    CategoryReorderRow* row = dialog->rows().at(0);
    const int w = row->width();
    sendMouse(row, QEvent::MouseButtonPress, QPoint(w - 10, 20), Qt::LeftButton);
    // This drag covers a third of the width, for instance 290 to 190 on a row of 300, which falls
    // short of the distance that asks for confirmation.
    sendMouse(row, QEvent::MouseMove, QPoint(w - 10 - w / 3, 20), Qt::LeftButton);
    sendMouse(row, QEvent::MouseButtonRelease, QPoint(w - 10 - w / 3, 20), Qt::NoButton);
    settle();
    EXPECT_EQ(page->findChild<QDialog*>(QStringLiteral("confirm-dialog")), nullptr);
    EXPECT_EQ(row->swipeOffset(), 0);
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Checks the price history screen and the menu share sheet on a built catalog page, and can save
 * pictures of the catalog's dialogs on request. The history tests change a product's price under a
 * manual clock and read the labels, then push the screen over the page and take it off again. The
 * share tests press the page's buttons, wait until the sheet has loaded, and follow its steps to
 * the output bar. Their fixture puts its own hand-off and analytics into the services, which has
 * to happen before the page is built. The picture run builds on that same fixture.
 */
#include "catalog_page_fixture.h"

#include "catalog/menu_share/menu_share_sheet.h"
#include "catalog/price_history/price_history_screen.h"
#include "analytics/app_analytics_port.h"
#include "kit/bottom_sheet.h"
#include "kit/page_navigator.h"
#include "models/clock.h"
#include "share/desktop_share_hand_off.h"
#include "support/test_environment.h"
#include "catalog/categories/category_dialogs.h"
#include "catalog/categories/reorder_categories_dialog.h"
#include "catalog/pizza/pizza_config_sheet.h"
#include "catalog/stock/stock_section.h"
#include "kit/desktop_theme.h"

#include <QDir>
#include <QFile>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

class PriceHistoryScreenTest : public CatalogPageFixture {};

// The price goes from 25 to 30 on the first day and from 30 to 24 a day later. The badges follow
// from the price before each change: 5 of 25 is +20,0%, and 6 of 30 is -20,0%.
TEST_F(PriceHistoryScreenTest, EmptyThenEveryChangeNewestFirst)
{
    // A fixed clock makes the relative dates predictable. The first change falls on 16 December at
    // 09:05 and the second on the 17th at 09:05, so they read as yesterday and today.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 12, 16, 9, 5));
    buildPage();
    Product burger = *productNamed(QStringLiteral("X-Burger"));
    auto* empty = new PriceHistoryScreen(state, *l10n, burger, host);
    EXPECT_EQ(find<QLabel>(empty, QStringLiteral("price-history-empty"))->text(), QStringLiteral("Nenhuma mudança de preço registrada"));
    EXPECT_EQ(find<QLabel>(empty, QStringLiteral("price-history-empty-price"))->text(), QStringLiteral(u"O preço atual é R$\u00a025,00"));
    delete empty;

    QCoro::waitFor(state.catalog().updateProduct(burger, {.price = 30.0}));
    clock.clock().advance(std::chrono::hours(24));
    // Fetched again after the update, since the local copy still has the old price and the next
    // change and the screen should start from the current one.
    burger = *productNamed(QStringLiteral("X-Burger"));
    QCoro::waitFor(state.catalog().updateProduct(burger, {.price = 24.0}));
    burger = *productNamed(QStringLiteral("X-Burger"));
    auto* screen = new PriceHistoryScreen(state, *l10n, burger, host);
    const auto entries = state.catalog().getProductPriceHistory(burger.id);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("price-history-current-price"))->text(), QStringLiteral(u"R$\u00a024,00"));
    // Picks the two by their time of change, so the test does not depend on the order in which the
    // history is returned.
    const PriceHistory& newest = entries[0].changedAt > entries[1].changedAt ? entries[0] : entries[1];
    const PriceHistory& oldest = entries[0].changedAt > entries[1].changedAt ? entries[1] : entries[0];
    struct Case {
        const PriceHistory* entry;
        QString badge;
        QString date;
        bool coloured;
        bool line;
    };
    // Just the newest entry is coloured, and the line that leads on to the next entry is missing
    // under the oldest, which has nothing below it.
    const Case cases[] = {{&newest, QStringLiteral("-20,0%"), QStringLiteral("Hoje às 09:05"), true, true},
                          {&oldest, QStringLiteral("+20,0%"), QStringLiteral("Ontem às 09:05"), false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge.toStdString());
        const QString id = c.entry->id;
        EXPECT_EQ(find<QLabel>(screen, QStringLiteral("price-history-badge-") + id)->text(), c.badge);
        EXPECT_EQ(find<QLabel>(screen, QStringLiteral("price-history-date-") + id)->text(), c.date);
        EXPECT_EQ(find<QWidget>(screen, QStringLiteral("price-history-circle-") + id)->property("coloured").toBool(), c.coloured);
        // Here a null result is an answer and not a failure: the line widget of the last entry
        // must not exist.
        EXPECT_EQ(find<QWidget>(screen, QStringLiteral("price-history-line-") + id) != nullptr, c.line);
    }
    EXPECT_EQ(find<QLabel>(screen, QStringLiteral("price-history-old-") + newest.id)->text(), QStringLiteral(u"R$\u00a030,00"));
    // Entries in the visual order: newest on top.
    const auto* first = find<QWidget>(screen, QStringLiteral("price-history-entry-") + newest.id);
    const auto* second = find<QWidget>(screen, QStringLiteral("price-history-entry-") + oldest.id);
    // Positions mean something only once the layout has run, so the screen gets a size and is
    // shown before the two entries are compared.
    screen->resize(800, 700);
    screen->show();
    settle();
    EXPECT_LT(first->mapTo(screen, QPoint()).y(), second->mapTo(screen, QPoint()).y());
    delete screen;
}

// The coroutine stays suspended while the screen is up. Calling pop() on the navigator removes the
// page, and closed turns true when the awaited call returns.
TEST_F(PriceHistoryScreenTest, PushedOverTheWorkAreaAndClosedByEsc)
{
    buildPage();
    // The host is marked before the screen is shown, as the navigator is looked up from the page
    // afterwards.
    PageNavigator::markWorkArea(host);
    bool closed = false;
    // Arguments are passed as parameters because the closure dies at the end of the statement
    // while the coroutine lives on. The product is taken by value, so later changes to the catalog
    // cannot pull it away.
    auto task = [](QWidget* from, AppState& s, const AppLocalizations& l, Product p, bool& done) -> QCoro::Task<> {
        auto showing = showPriceHistory(from, s, l, p);
        co_await std::move(showing);
        done = true;
    }(page, state, *l10n, *productNamed(QStringLiteral("X-Burger")), closed);
    settle();
    auto* navigator = PageNavigator::find(page);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_NE(navigator->topPage()->findChild<PriceHistoryScreen*>(), nullptr);
    navigator->pop();
    EXPECT_TRUE(waitFor([&] { return closed; }));
}

class MenuShareSheetTest : public CatalogPageFixture {
protected:
    // Runs before a test calls buildPage(), so the page is built with these services. The opener
    // just reports success, which keeps the tests from starting a browser or a viewer.
    MenuShareSheetTest()
    {
        handOff->setOpener([](const QUrl&) { return true; });
        scope.services.share = handOff;
        scope.services.analytics = std::make_shared<NullAppAnalytics>();
    }

    // Waits until the sheet exists and has finished loading. The result is null if none appeared;
    // if the wait runs out during loading, the sheet is returned as it is.
    MenuShareSheet* openedSheet() const
    {
        MenuShareSheet* found = nullptr;
        waitFor([&] {
            found = host->findChild<MenuShareSheet*>();
            return found && !found->controller().loading();
        });
        return found;
    }

    // Shared with the services, so a test can still change the opener or the path chooser on this
    // object and the page will use the new one.
    std::shared_ptr<DesktopShareHandOff> handOff = std::make_shared<DesktopShareHandOff>();
};

// The page offers sharing through a different button at each width, and both must lead to the same
// sheet. The counter lives in the store, which outlasts the rebuilt page, so it reads 1 after the
// first case and 2 after the second.
TEST_F(MenuShareSheetTest, OpensFromBothShareButtonsAndCountsTheOpening)
{
    struct Case {
        const char* button;
        int width;
    };
    const Case cases[] = {{"catalogHeaderShare", 1280}, {"catalogShareMenu", 640}};
    int opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The old host goes first, because the page is built again at another width.
        delete host;
        settle();
        buildPage(c.width);
        click(page, QString::fromLatin1(c.button));
        auto* sheet = openedSheet();
        ASSERT_NE(sheet, nullptr);
        ++opened;
        EXPECT_EQ(store.getInt(QStringLiteral("menu_share_insight_opened_count_v1")).value_or(0), opened);
        auto* dialog = qobject_cast<BottomSheet*>(sheet->window());
        ASSERT_NE(dialog, nullptr);
        // The sheet may take up to 94% of the host's height, with one pixel allowed for rounding:
        // a host of 810 gives 761.4, cut to 761, so the limit is 762.
        EXPECT_LE(dialog->height(), int(host->height() * 0.94) + 1);
        click(sheet, QStringLiteral("menu-share-close"));
        EXPECT_TRUE(waitFor([&] { return !host->findChild<MenuShareSheet*>(); }));
    }
}

// Switches are offered only where the catalog has something for them to act on, so a missing
// switch is checked as a null lookup.
TEST_F(MenuShareSheetTest, StepsChipsAndConditionalSwitches)
{
    buildPage();
    click(page, QStringLiteral("catalogHeaderShare"));
    auto* sheet = openedSheet();
    ASSERT_NE(sheet, nullptr);
    // The catalog has additions and pizza categories but no pizza product, photo or description.
    EXPECT_NE(find<QCheckBox>(sheet, QStringLiteral("menu-share-switch-additions")), nullptr);
    EXPECT_EQ(find<QCheckBox>(sheet, QStringLiteral("menu-share-switch-pizza-sizes")), nullptr);
    click(sheet, QStringLiteral("menu-share-chip-extras"));
    // An empty selection stands for the whole catalog. Taking one category out of it turns the
    // selection into an explicit list of the other three, and putting it back makes the list empty
    // again.
    EXPECT_EQ(sheet->controller().options().selectedCategoryIds,
              (QStringList{QStringLiteral("lanches"), QStringLiteral("pizzas"), QStringLiteral("outros")}));
    // The chip is looked up anew after the click instead of being kept in a variable, so the check
    // also holds if the sheet has rebuilt its chips.
    ASSERT_TRUE(waitFor([&] { return find<QPushButton>(sheet, QStringLiteral("menu-share-chip-extras")) != nullptr; }));
    settle();
    EXPECT_FALSE(find<QPushButton>(sheet, QStringLiteral("menu-share-chip-extras"))->isChecked());
    click(sheet, QStringLiteral("menu-share-chip-extras"));
    EXPECT_TRUE(sheet->controller().options().selectedCategoryIds.isEmpty());

    click(sheet, QStringLiteral("menu-share-primary"));
    EXPECT_EQ(sheet->controller().step(), 1);
    EXPECT_EQ(find<QCheckBox>(sheet, QStringLiteral("menu-share-switch-photos")), nullptr);
    EXPECT_EQ(find<QCheckBox>(sheet, QStringLiteral("menu-share-switch-descriptions")), nullptr);
    EXPECT_NE(find<QCheckBox>(sheet, QStringLiteral("menu-share-switch-cta")), nullptr);
    click(sheet, QStringLiteral("menu-share-back"));
    EXPECT_EQ(sheet->controller().step(), 0);
    // A square preview is as tall as it is wide, a story taller. The text case shows that the
    // height does not simply shrink with the width: 100 wide still gives 220.
    EXPECT_EQ(MenuShareSheet::previewHeightFor(300, catalog::MenuShareFormat::square), 300);
    EXPECT_EQ(MenuShareSheet::previewHeightFor(300, catalog::MenuShareFormat::story), 430);
    EXPECT_EQ(MenuShareSheet::previewHeightFor(100, catalog::MenuShareFormat::text), 220);
}

// Both formats run on one page, one sheet after the other. A PDF must offer saving and opening, a
// text the chat link in place of saving.
TEST_F(MenuShareSheetTest, AShareOffersSaveAndOpenForFilesAndTheChatLinkForAText)
{
    mesavo::test::TempDataDir saveDir;
    QList<QUrl> opened;
    // This handler and the path chooser refer to locals of the test, while the hand-off belongs to
    // the fixture and lives longer. Nothing may be opened or saved through it once the body has
    // ended.
    handOff->setOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    handOff->setPathChooser([&saveDir](DesktopShareHandOff::SaveDialogSpec spec) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> answer = spec.pickFolder ? saveDir.path() : saveDir.filePath(QStringLiteral("cardapio.pdf"));
        co_return answer;
    });
    struct Case {
        catalog::MenuShareFormat format;
        bool files;
    };
    const Case cases[] = {{catalog::MenuShareFormat::pdf, true}, {catalog::MenuShareFormat::text, false}};
    buildPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(catalog::toStorage(c.format).toStdString());
        click(page, QStringLiteral("catalogHeaderShare"));
        auto* sheet = openedSheet();
        ASSERT_NE(sheet, nullptr);
        auto options = sheet->controller().options();
        options.format = c.format;
        sheet->controller().updateOptions(options);
        // The same button has two roles: the first click moves from the content step to the
        // preview step, the second one shares.
        click(sheet, QStringLiteral("menu-share-primary"));
        click(sheet, QStringLiteral("menu-share-primary"));
        // Waits for both the output and the end of sharing, since the bar is checked right after.
        // The long limit leaves time for drawing the PDF.
        ASSERT_TRUE(waitFor([&] { return sheet->controller().output().has_value() && !sheet->controller().sharing(); }, 10'000));
        settle();
        auto* bar = find<QWidget>(sheet, QStringLiteral("menu-share-output"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(find<QPushButton>(sheet, QStringLiteral("menu-share-save"))->isVisible(), c.files);
        EXPECT_EQ(find<QPushButton>(sheet, QStringLiteral("menu-share-chat"))->isVisible(), !c.files);
        // Emptied for each case, so that the size checks below count one click and not the links
        // of the case before.
        opened.clear();
        if (c.files) {
            click(sheet, QStringLiteral("menu-share-save"));
            ASSERT_TRUE(waitFor([&] { return QFile::exists(saveDir.filePath(QStringLiteral("cardapio.pdf"))); }));
            // The file can be on disk before the sheet has heard of it, so the note needs a wait
            // of its own.
            EXPECT_TRUE(waitFor([&] {
                return find<QLabel>(sheet, QStringLiteral("menu-share-output-note"))->text().startsWith(QStringLiteral("Salvo em "));
            }));
            click(sheet, QStringLiteral("menu-share-open"));
            ASSERT_EQ(opened.size(), 1);
            EXPECT_TRUE(opened.first().isLocalFile());
        } else {
            EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("menu-share-output-note"))->text(), l10n->uiTextoCopiado());
            click(sheet, QStringLiteral("menu-share-chat"));
            ASSERT_EQ(opened.size(), 1);
            EXPECT_FALSE(opened.first().isLocalFile());
        }
        click(sheet, QStringLiteral("menu-share-close"));
        // The host is used again for the next format. Without this wait openedSheet() could find
        // the closing sheet instead of the new one.
        ASSERT_TRUE(waitFor([&] { return !host->findChild<MenuShareSheet*>(); }));
    }
}

// Grabs the catalog's dialogs, sheets and screens into files to be looked at (MESAVO_CATALOG_DIALOGS_LOOK names
// the folder). Skipped otherwise.
class CatalogDialogsLook : public MenuShareSheetTest {
protected:
    // Events are processed before and after a short pause, so that delayed layout and painting
    // have a chance to finish before the picture is taken. The folder must exist already, as
    // saving an image does not create it.
    static void grabTo(QWidget* widget, const QString& folder, const QString& name)
    {
        settle();
        QTest::qWait(60);
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

// Makes pictures and compares nothing; the few assertions guard pointers that the next lines use.
// Order matters in places, as price changes and stock switches alter the state that later pictures
// show.
TEST_F(CatalogDialogsLook, Screens)
{
    const QString folder = qEnvironmentVariable("MESAVO_CATALOG_DIALOGS_LOOK");
    // An unset variable and an empty one both read as empty, so either one skips the test before
    // anything is created.
    if (folder.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    mesavo::test::catalog_records::registerMenuFonts();
    QDir().mkpath(folder);
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 12, 16, 9, 5));
    buildPage();

    auto* add = showAddCategoryDialog(page, state, *l10n, {});
    grabTo(add, folder, QStringLiteral("category-add"));
    add->chooseType(CategoryType::adicional);
    grabTo(add, folder, QStringLiteral("category-add-adicional"));
    add->close();
    auto* edit = showEditCategoryDialog(page, state, *l10n, state.categories().at(0));
    grabTo(edit, folder, QStringLiteral("category-edit-linked"));
    edit->close();
    auto* editFree = showEditCategoryDialog(page, state, *l10n, state.categories().at(2));
    grabTo(editFree, folder, QStringLiteral("category-edit"));
    editFree->close();
    auto* reorder = showReorderCategoriesDialog(page, state, *l10n);
    grabTo(reorder, folder, QStringLiteral("category-reorder"));
    // Sets the offset directly, which shows the row in its swiped position without imitating a
    // mouse drag.
    reorder->rows().at(1)->setSwipeOffset(-200);
    grabTo(reorder, folder, QStringLiteral("category-reorder-swipe"));
    reorder->close();
    settle();

    PizzaCategoryConfig config = PizzaCategoryConfig::defaultConfig(QStringLiteral("Pizza"), *l10n);
    PizzaFlavor flavor;
    flavor.id = QStringLiteral("f1");
    flavor.name = QStringLiteral("Calabresa");
    // Prices are given for the second and third size only, so the pictures show a flavour that is
    // priced for some sizes and not for others.
    flavor.priceByVariationId.insert(config.variations.at(1).id, 42);
    flavor.priceByVariationId.insert(config.variations.at(2).id, 55);
    config.flavors = {flavor};
    auto* sheet = new PizzaConfigSheet(state, *l10n, config, QStringLiteral("Pizza da casa"));
    sheet->resize(820, 760);
    // The picture is taken before moving on, which gives pizza-step-0 to pizza-step-3. The last
    // round calls next() once more, with no picture after it.
    for (int step = 0; step < 4; ++step) {
        grabTo(sheet, folder, QStringLiteral("pizza-step-%1").arg(step));
        sheet->next();
    }
    delete sheet;
    // The call returns a task and not the dialog, so the editor is looked up by name below the
    // page. The named variable keeps the task until reject() has let it finish.
    auto editing = showPizzaVariationEditor(page, state, *l10n, 4, config.variations.at(0));
    auto* sizeEditor = page->findChild<BottomSheet*>(QStringLiteral("pizza-config-size-editor"));
    ASSERT_NE(sizeEditor, nullptr);
    grabTo(sizeEditor, folder, QStringLiteral("pizza-size-editor"));
    sizeEditor->reject();
    settle();
    // No entry is passed, so this is the editor for a new flavour, with the sizes above it to be
    // priced.
    auto pricing = showPizzaPriceEntryEditor(page, state, *l10n, l10n->uiSabor(), l10n->uiNovoSabor(),
                                             config.variations, std::nullopt);
    auto* priceEditor = page->findChild<BottomSheet*>(QStringLiteral("pizza-config-entry-editor"));
    ASSERT_NE(priceEditor, nullptr);
    grabTo(priceEditor, folder, QStringLiteral("pizza-price-editor"));
    priceEditor->reject();
    settle();

    Product burger = *productNamed(QStringLiteral("X-Burger"));
    auto* empty = new PriceHistoryScreen(state, *l10n, burger);
    empty->resize(800, 600);
    grabTo(empty, folder, QStringLiteral("price-history-empty"));
    delete empty;
    QCoro::waitFor(state.catalog().updateProduct(burger, {.price = 30.0}));
    // Moves from 16 December 09:05 to the 17th at 11:05, so the two entries differ in both day and
    // time. The prices run from 25 to 30 and then to 27.5.
    clock.clock().advance(std::chrono::hours(26));
    burger = *productNamed(QStringLiteral("X-Burger"));
    QCoro::waitFor(state.catalog().updateProduct(burger, {.price = 27.5}));
    burger = *productNamed(QStringLiteral("X-Burger"));
    auto* full = new PriceHistoryScreen(state, *l10n, burger);
    full->resize(800, 600);
    grabTo(full, folder, QStringLiteral("price-history-full"));
    delete full;

    // Stock control off, on, and on with negative stock allowed. The numbers in the file names
    // follow this order, from stock-0 to stock-2.
    const std::pair<bool, bool> stockStates[] = {{false, false}, {true, false}, {true, true}};
    int n = 0;
    for (const auto& [control, negative] : stockStates) {
        state.toggleGlobalStockControl(control);
        state.toggleAllowNegativeStock(negative);
        auto* section = new StockSection(state, *l10n);
        section->resize(640, section->sizeHint().height());
        grabTo(section, folder, QStringLiteral("stock-%1").arg(n++));
        delete section;
    }

    click(page, QStringLiteral("catalogHeaderShare"));
    auto* share = openedSheet();
    ASSERT_NE(share, nullptr);
    // The window is grabbed instead of the sheet, so the frame around it is in the picture.
    grabTo(share->window(), folder, QStringLiteral("share-content"));
    share->controller().setStep(1);
    // Preview pages arrive some time after the step is set. The result of the wait is not checked,
    // so after five seconds the picture is taken with whatever is there.
    waitFor([&] { return !share->controller().previewPages().isEmpty(); }, 5000);
    grabTo(share->window(), folder, QStringLiteral("share-preview"));
}

} // namespace
} // namespace mesavo::ui::test

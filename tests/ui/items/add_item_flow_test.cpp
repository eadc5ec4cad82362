/*
 * Checks the add-item flow from the outside: tests press widgets by object name, then read the
 * phase, the labels, the snackbar and the lines handed to the callback. Most cases run in the
 * fixture's window, where a catalog edit reaches the flow after publish(), and several edit the
 * catalog while a product is being configured. The others build a sheet or a card grid directly to
 * measure sizes. Expected totals follow from the prices in the fixture, so changing its catalog
 * changes the numbers here.
 */
#include "item_flow_fixture.h"

#include "items/desktop_catalog_grid.h"
#include "items/item_product_row.h"
#include "items/product_image_loader.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <sys/stat.h>

namespace mesavo::ui::test {
namespace {

class AddItemFlowTest : public ItemFlowFixture {};

// Adds a unit line, a plain line, a weighed line and a pizza in one session, checking after each
// which optional values are filled and which stay empty.
TEST_F(AddItemFlowTest, HandsOverTheSixValuesOfEachKindOfLine)
{
    stockControl(true);
    open(false);
    // A unit line with additions and quick notes.
    press(QStringLiteral("add-item-row-burger"));
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::configuring);
    press(QStringLiteral("add-item-addition-plus-cheese"));
    press(QStringLiteral("add-item-addition-plus-cheese"));
    press(QStringLiteral("add-item-quick-note-1"));
    auto* note = visibleIn<QPlainTextEdit>(QStringLiteral("add-item-note"));
    ASSERT_NE(note, nullptr);
    // The quick note pressed above is stored as " Bem passado " and the same words are typed again
    // in lower case. The line below must carry them once, trimmed and capitalised, followed by the
    // new part.
    QTest::keyClicks(note, QStringLiteral("bem passado; pouco sal"));
    press(QStringLiteral("add-item-qty-plus"));
    // One burger is 20 plus two cheeses at 3, so 26, and the quantity of 2 doubles the additions
    // as well: 52.
    EXPECT_EQ(labelText(QStringLiteral("add-item-total")), QStringLiteral("Total ") + money(52));
    press(QStringLiteral("add-item-confirm"));
    // The assertion ends the test when no line came, so the indexing below stays in range.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].product.id, QStringLiteral("burger"));
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_FALSE(lines[0].weightKg);
    EXPECT_FALSE(lines[0].pizzaSelection);
    // Additions are counted per unit: two cheeses, not four, although two burgers were ordered.
    EXPECT_EQ(lines[0].additions, (ItemAdditions{{QStringLiteral("cheese"), 2}}));
    EXPECT_EQ(lines[0].note, QStringLiteral("Bem passado; pouco sal"));
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::success);

    // A line without additions or note.
    press(QStringLiteral("add-item-add-another"));
    press(QStringLiteral("add-item-row-cola"));
    press(QStringLiteral("add-item-confirm"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].additions.isEmpty());
    // A line without a note carries no value at all, not an empty text.
    EXPECT_FALSE(lines[1].note);
    EXPECT_EQ(lines[1].quantity, 1);

    // A weighed line of 1,5 kg: the additions are priced once.
    press(QStringLiteral("add-item-add-another"));
    press(QStringLiteral("add-item-row-buffet"));
    typeInto(QStringLiteral("add-item-weight"), QStringLiteral("1,5"));
    press(QStringLiteral("add-item-addition-plus-cheese"));
    // 1.5 kg at 40 per kg is 60, and one cheese adds 3 without being multiplied by the weight: 63.
    EXPECT_EQ(labelText(QStringLiteral("add-item-total")), QStringLiteral("Total ") + money(63));
    press(QStringLiteral("add-item-confirm"));
    ASSERT_EQ(lines.size(), 3);
    // A weighed line counts as one; the amount is in weightKg alone.
    EXPECT_EQ(lines[2].quantity, 1);
    ASSERT_TRUE(lines[2].weightKg);
    EXPECT_DOUBLE_EQ(*lines[2].weightKg, 1.5);
    EXPECT_FALSE(lines[2].pizzaSelection);

    // A pizza: the catalog's current record goes with it.
    press(QStringLiteral("add-item-add-another"));
    press(QStringLiteral("add-item-row-pizza"));
    // The product is renamed after its wizard opened. The confirmed line must show the new name,
    // so the flow may not hand over the record it held when the row was pressed.
    productById("pizza").name = QStringLiteral("Pizza renomeada");
    publish();
    press(QStringLiteral("pizza-size-g"));
    press(QStringLiteral("pizza-next"));
    press(QStringLiteral("pizza-flavor-cal"));
    press(QStringLiteral("pizza-next"));
    press(QStringLiteral("pizza-border-cat"));
    press(QStringLiteral("pizza-next"));
    // The fixture prices pizzas by size, so 50 for "g" plus 8 for its border gives 58. The
    // flavor's own price of 40 does not enter.
    EXPECT_EQ(labelText(QStringLiteral("pizza-total")), QStringLiteral("Total ") + money(58));
    press(QStringLiteral("pizza-confirm"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3].product.name, QStringLiteral("Pizza renomeada"));
    // Checked before the arrow accesses below, which need the optional to be filled.
    ASSERT_TRUE(lines[3].pizzaSelection);
    EXPECT_EQ(lines[3].pizzaSelection->variationId, QStringLiteral("g"));
    ASSERT_EQ(lines[3].pizzaSelection->flavors.size(), 1);
    EXPECT_EQ(lines[3].pizzaSelection->flavors[0].flavorId, QStringLiteral("cal"));
    ASSERT_TRUE(lines[3].pizzaSelection->border);
    EXPECT_EQ(lines[3].pizzaSelection->categoryName, QStringLiteral("Pizzas"));
    EXPECT_FALSE(lines[3].weightKg);
    EXPECT_TRUE(lines[3].additions.isEmpty());
}

// Covers refused confirmations and unusable weights: no line is handed over, and what was entered
// stays on the sheet.
TEST_F(AddItemFlowTest, RefusalsKeepEveryChoice)
{
    stockControl(true);
    open(false);
    press(QStringLiteral("add-item-row-fries"));
    // The quantity starts at 1, so four presses reach 5, the whole stock of the fries, and the
    // plus must then be disabled.
    for (int i = 0; i < 4; ++i)
        press(QStringLiteral("add-item-qty-plus"));
    EXPECT_EQ(labelText(QStringLiteral("add-item-qty")), QStringLiteral("5"));
    EXPECT_FALSE(visibleIn<QAbstractButton>(QStringLiteral("add-item-qty-plus"))->isEnabled());
    EXPECT_EQ(labelText(QStringLiteral("add-item-stock-line")), QStringLiteral("Disp: 5 | Após: 0"));
    // The stock drops while the sheet is open: the confirmation refuses and the sheet keeps its quantity.
    productById("fries").stock = 3;
    // Changing the product alone does not reach the state; publishing does, and the open sheet
    // keeps its quantity of 5 against a stock of 3.
    publish();
    press(QStringLiteral("add-item-confirm"));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(snackbar(), QStringLiteral("Quantidade (5) excede o estoque disponível (3)."));
    EXPECT_EQ(labelText(QStringLiteral("add-item-qty")), QStringLiteral("5"));
    // Still configuring, so the user can lower the quantity instead of starting again.
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::configuring);

    // A text that is no weight, the huge one included, is none: nothing is priced from the weight typed before.
    press(QStringLiteral("add-item-back"));
    press(QStringLiteral("add-item-row-buffet"));
    // A dot is accepted as the decimal mark as well as the comma: 1.5 kg at 40 gives 60.
    typeInto(QStringLiteral("add-item-weight"), QStringLiteral("1.5"));
    EXPECT_EQ(labelText(QStringLiteral("add-item-total")), QStringLiteral("Total ") + money(60));
    for (const char* bad : {"0", "-1", "abc", "", "2000000", "1e300"}) {
        // Each text arrives as one edit. Typed key by key, "2000000" would pass through "2", a
        // usable weight, and the case would no longer test the jump from a good text to a bad one.
        edit(QStringLiteral("add-item-weight"), QString::fromUtf8(bad));
        EXPECT_EQ(labelText(QStringLiteral("add-item-total")), QStringLiteral("Total ") + money(0)) << bad;
    }
    press(QStringLiteral("add-item-weight-chip-500"));
    auto* weight = visibleIn<QLineEdit>(QStringLiteral("add-item-weight"));
    // The 500 chip writes half a kilo with a comma and three decimals, and puts the cursor after
    // the fifth character, at the end. Half of 40 gives the total of 20.
    EXPECT_EQ(weight->text(), QStringLiteral("0,500"));
    EXPECT_EQ(weight->cursorPosition(), 5);
    EXPECT_EQ(labelText(QStringLiteral("add-item-total")), QStringLiteral("Total ") + money(20));
    // More than the stock: the message waits behind the one on screen.
    typeInto(QStringLiteral("add-item-weight"), QStringLiteral("6"));
    // 6 kg is 6000 against the 5000 held for the buffet, so this product's stock is counted in
    // grams.
    press(QStringLiteral("add-item-confirm"));
    EXPECT_TRUE(lines.isEmpty());
    auto* snack = host.findChild<SnackbarHost*>();
    // The fries message from the first refusal is still on screen, so the new one is counted as
    // queued instead of replacing it.
    EXPECT_EQ(snack->queuedCount(), 1);
}

// Covers products that become unavailable while their sheet is open: a dialog explains it, and
// closing that dialog leads back to the picker.
TEST_F(AddItemFlowTest, AWarningReturnsToThePicker)
{
    stockControl(true);
    open(false);
    press(QStringLiteral("add-item-row-fries"));
    // Deactivated while its sheet is open. The warning comes from the published change, without
    // any press on the sheet.
    productById("fries").active = false;
    publish();
    settle();
    auto* dialog = warning();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("add-item-warning-title"))->text(), QStringLiteral("Produto desativado"));
    // The phase does not change while the dialog is open; dismissing it is what returns to the
    // picker.
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::configuring);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(warning(), nullptr);
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::picking);

    // At the negative limit, for a pizza too before the wizard.
    stockControl(true, true);
    // With a floor of -50 and a stock of -49, one unit is left to sell. The sheet opens without a
    // warning, but its plus is disabled because a second unit would reach -51.
    state.setMinNegativeStockValue(-50);
    productById("fries").active = true;
    productById("fries").stock = -49;
    publish();
    press(QStringLiteral("add-item-row-fries"));
    EXPECT_EQ(warning(), nullptr);
    EXPECT_FALSE(visibleIn<QAbstractButton>(QStringLiteral("add-item-qty-plus"))->isEnabled());
    // At -50 not even one unit remains, so the open sheet is interrupted by the warning.
    productById("fries").stock = -50;
    publish();
    settle();
    ASSERT_NE(warning(), nullptr);
    EXPECT_EQ(warning()->findChild<QLabel*>(QStringLiteral("add-item-warning-text"))->text(),
              QStringLiteral("Este produto atingiu o limite mínimo permitido (-50)."));
    warning()->reject();
    settle();
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::picking);
}

// Follows the narrow picker through filter, search, collapsed sections and a second item, checking
// which of these survive each step.
TEST_F(AddItemFlowTest, NarrowPickerChipsCollapseAndAddAnother)
{
    open(false);
    // Of the ten products, the inactive one and the two in the additions category are left out,
    // which gives 7. The one without a category still counts.
    EXPECT_EQ(labelText(QStringLiteral("add-item-count")), QStringLiteral("7 itens"));
    ASSERT_NE(visibleIn<QAbstractButton>(QStringLiteral("add-item-chip-lanches")), nullptr);
    // A category of additions is not offered as a chip, as its products are chosen inside another
    // product's sheet.
    EXPECT_EQ(visibleIn<QAbstractButton>(QStringLiteral("add-item-chip-extras")), nullptr);
    press(QStringLiteral("add-item-chip-lanches"));
    EXPECT_EQ(flow->categoryFilter(), QStringLiteral("lanches"));
    EXPECT_EQ(visibleIn<QAbstractButton>(QStringLiteral("add-item-chip-lanches"))->text(), QStringLiteral("Lanches ✕"));
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);
    // A search hides the chips but keeps the filter; the count counts every section.
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("a"));
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-chips")), nullptr);
    EXPECT_EQ(flow->categoryFilter(), QStringLiteral("lanches"));
    EXPECT_NE(visibleIn(QStringLiteral("add-item-row-fries")), nullptr);
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);
    // Five of the listed names contain an "a": fries, cola, both pizzas and the water. Cola is
    // counted although the filter hides its row.
    EXPECT_EQ(labelText(QStringLiteral("add-item-count")), QStringLiteral("5 itens"));
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("cola"));
    EXPECT_EQ(labelText(QStringLiteral("add-item-count")), QStringLiteral("1 item"));
    // The count says 1 while no row shows: the only match lies outside the filtered category.
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("zzz"));
    EXPECT_NE(visibleIn(QStringLiteral("add-item-empty")), nullptr);

    // Collapsing a section hides its rows and is remembered across rebuilds.
    typeInto(QStringLiteral("add-item-search"), QString());
    // Pressing the active chip again removes the filter.
    press(QStringLiteral("add-item-chip-lanches"));
    EXPECT_FALSE(flow->categoryFilter());
    press(QStringLiteral("add-item-section-bebidas"));
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);
    publish();
    // The second publish carries a changed price, so the collapsed section has to survive an
    // update of its own product and not just a repeated notification.
    productById("cola").price = 7;
    publish();
    EXPECT_EQ(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);
    // The section header is a toggle, and the second press brings the rows back.
    press(QStringLiteral("add-item-section-bebidas"));
    EXPECT_NE(visibleIn(QStringLiteral("add-item-row-cola")), nullptr);

    // "Adicionar outro" empties the search and keeps the filter.
    press(QStringLiteral("add-item-chip-bebidas"));
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("co"));
    press(QStringLiteral("add-item-row-cola"));
    press(QStringLiteral("add-item-confirm"));
    press(QStringLiteral("add-item-add-another"));
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::picking);
    // Both the flow's search state and the visible field are checked, as one could be cleared
    // without the other.
    EXPECT_TRUE(flow->searchText().isEmpty());
    EXPECT_TRUE(visibleIn<QLineEdit>(QStringLiteral("add-item-search"))->text().isEmpty());
    EXPECT_EQ(flow->categoryFilter(), QStringLiteral("bebidas"));
}

TEST_F(AddItemFlowTest, ChipsKeepTheirWholeTitlesWhenTheRowIsFull)
{
    // Under the theme a full row used to squeeze its chips down to the button minimum, cutting the titles.
    host.setStyleSheet(desktopStyleSheet());
    // Twelve more categories, each with one product, sorted from 10 upwards so that they follow
    // the fixture's own, which end at 3. Together they ask for more room than the row has.
    for (int i = 0; i < 12; ++i) {
        const std::string id = "cat" + std::to_string(i);
        const std::string name = "Categoria " + std::to_string(i);
        const std::string productId = "p" + std::to_string(i);
        categories.append(category(id.c_str(), name.c_str(), 10 + i, CategoryType::principal));
        products.append(product(productId.c_str(), "Produto", id.c_str(), 5, 0));
    }
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop grid" : "narrow picker");
        // The flow is rebuilt for each layout; open() does not delete the one before.
        delete flow;
        flow = nullptr;
        open(desktop);
        // None of the fixture's category ids begins with "cat", so the prefix matches just the
        // chips added above.
        const QString prefix = desktop ? QStringLiteral("desktop-add-item-chip-cat") : QStringLiteral("add-item-chip-cat");
        int chips = 0;
        for (auto* chip : flow->findChildren<QPushButton*>()) {
            if (!chip->objectName().startsWith(prefix))
                continue;
            ++chips;
            // The measured text width plus 20 pixels is the least a chip may have; anything
            // narrower would cut into the title or its padding.
            EXPECT_GE(chip->width(), chip->fontMetrics().horizontalAdvance(chip->text()) + 20) << chip->text().toStdString();
        }
        // Without this count the width check would pass on an empty loop, for example after a
        // change of the object names.
        EXPECT_EQ(chips, 12);
    }
}

// The search and the highlight compare differently: the search finds a name despite its accents,
// while the highlight needs the same letters and ignores only their case.
TEST_F(AddItemFlowTest, RowsHighlightTheSearchWithoutFolding)
{
    products.append(product("acai", "Açaí", "lanches", 12, 9));
    open(false);
    typeInto(QStringLiteral("add-item-search"), QStringLiteral("acai"));
    auto* row = visibleIn(QStringLiteral("add-item-row-acai"));
    ASSERT_NE(row, nullptr);
    // "acai" finds the row of "Açaí", but as the plain letters do not occur in the name, no part
    // of it is marked.
    EXPECT_FALSE(row->findChild<QLabel*>(QStringLiteral("add-item-row-name"))->text().contains(QStringLiteral("span")));
    // Each occurrence is marked and keeps the name's own capitals: "BAT" marks "Bat" twice in
    // "Batata Bata".
    EXPECT_EQ(ItemProductRow::highlightedName(QStringLiteral("Batata Bata"), QStringLiteral("BAT")),
              QStringLiteral("<span style=\"background-color:#FFF2A8;\">Bat</span>ata "
                             "<span style=\"background-color:#FFF2A8;\">Bat</span>a"));
}

TEST_F(AddItemFlowTest, SheetExtentFollowsThePhase)
{
    publish();
    AddItemFlow::Options options;
    options.onItemAdded = [this](ItemEntryLine line) { lines.append(std::move(line)); };
    host.show();
    // Opened through the sheet instead of open(), so the catalog is published by hand above and
    // the fixture's flow pointer stays null.
    auto* sheet = AddItemFlow::openSheet(scope, std::move(options), &host);
    settle();
    ASSERT_TRUE(sheet->extent());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.88);
    auto* sheetFlow = sheet->findChild<AddItemFlow*>();
    // The flow is searched directly because press() goes through the fixture's null pointer here.
    sheetFlow->findChild<QAbstractButton*>(QStringLiteral("add-item-row-buffet"))->click();
    settle();
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.72);
    EXPECT_DOUBLE_EQ(sheet->extent()->smallest, 0.45);
    EXPECT_DOUBLE_EQ(sheet->extent()->largest, 0.94);
    sheetFlow->findChild<QAbstractButton*>(QStringLiteral("add-item-back"))->click();
    settle();
    // This product is a pizza without a pizzaConfig, so a notice takes the place of the wizard.
    sheetFlow->findChild<QAbstractButton*>(QStringLiteral("add-item-row-bare"))->click();
    settle();
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.6);
    EXPECT_NE(sheetFlow->findChild<QWidget*>(QStringLiteral("pizza-not-configured")), nullptr);
    delete sheet;
}

// Measures the section grid alone, without a flow around it, at both sides of each width where the
// number of columns changes.
TEST_F(AddItemFlowTest, DesktopGridColumnsFollowItsWidth)
{
    // The steps lie at 650 and 920. Each is tried one pixel below and exactly on it, so an
    // off-by-one comparison shows up in either density.
    const struct {
        DesktopCatalogDensity density;
        int width;
        int columns;
    } cases[] = {
        {DesktopCatalogDensity::large, 649, 2}, {DesktopCatalogDensity::large, 650, 3},
        {DesktopCatalogDensity::large, 919, 3}, {DesktopCatalogDensity::large, 920, 4},
        {DesktopCatalogDensity::compact, 649, 3}, {DesktopCatalogDensity::compact, 650, 4},
        {DesktopCatalogDensity::compact, 919, 4}, {DesktopCatalogDensity::compact, 920, 6},
    };
    // Seven extras and cola make eight cards, more than the widest row of six, so the first row is
    // always full. The cards are built straight from the list and need no publish().
    for (int i = 0; i < 7; ++i)
        products.append(product(QStringLiteral("extra%1").arg(i).toUtf8().constData(), "Extra", "bebidas", 1, i + 1));
    for (const auto& c : cases) {
        DesktopSectionGrid grid(c.density);
        QList<DesktopProductCard*> cards;
        for (const auto& p : products) {
            if (p.categoryId != QStringLiteral("bebidas"))
                continue;
            cards.append(new DesktopProductCard(*l10n, p, c.density, false, currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")), {}));
            grid.addCard(cards.last());
        }
        // No layout sizes the grid here, so its own height for the width is applied by hand.
        grid.resize(c.width, grid.heightForWidth(c.width));
        grid.show();
        // The distinct x positions of the cards at y 0 are the columns of the first row.
        QSet<int> xs;
        for (auto* card : cards)
            if (card->y() == 0)
                xs.insert(card->x());
        EXPECT_EQ(int(xs.size()), c.columns) << c.width;
        // Rounds up: eight cards in three columns give (8 + 2) / 3 = 3 rows.
        const int rows = (int(cards.size()) + c.columns - 1) / c.columns;
        const int height = c.density == DesktopCatalogDensity::large ? 228 : 142;
        // Gaps lie between rows only. Three large rows make 3 * 228 + 2 * 12 = 708; two compact
        // rows make 2 * 142 + 9 = 293.
        EXPECT_EQ(grid.height(), rows * height + (rows - 1) * (c.density == DesktopCatalogDensity::large ? 12 : 9));
        EXPECT_EQ(cards.first()->height(), height);
    }
}

// Walks through the desktop grid in one session: chips, a blocked product, an unrelated update,
// the density buttons, an added line and closing.
TEST_F(AddItemFlowTest, DesktopPanel)
{
    stockControl(true);
    // With stock control on and negative stock not allowed, a tracked product at 0 becomes a
    // blocked card.
    productById("fries").stock = 0;
    QList<DesktopCatalogDensity> chosen;
    open(true, [&chosen](DesktopCatalogDensity d) { chosen.append(d); });
    // The "Todos" chip first, with the grid icon.
    auto* all = visibleIn<QPushButton>(QStringLiteral("desktop-add-item-chip-all"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), QStringLiteral("Todos"));
    EXPECT_FALSE(all->icon().isNull());
    EXPECT_NE(visibleIn(QStringLiteral("desktop-add-item-search-hint")), nullptr);
    // A product sold by weight shows its price per kilo instead of a unit price.
    EXPECT_EQ(DesktopProductCard::priceText(productById("buffet"), currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL"))),
              money(40) + QStringLiteral("/kg"));

    // A blocked card and its plus do nothing.
    auto* fries = visibleIn<DesktopProductCard>(QStringLiteral("desktop-add-item-product-fries"));
    ASSERT_NE(fries, nullptr);
    EXPECT_TRUE(fries->blocked());
    fries->click();
    // The plus is a button of its own, so it has to refuse separately from the card.
    visibleIn<QAbstractButton>(QStringLiteral("desktop-add-item-plus-fries"))->click();
    settle();
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::picking);

    // An order change leaves the cards alone.
    auto* cola = visibleIn(QStringLiteral("desktop-add-item-product-cola"));
    state.forceOrdersSync();
    settle();
    // Compares the widget pointers: the card must be the same object, not an equal one built
    // again.
    EXPECT_EQ(visibleIn(QStringLiteral("desktop-add-item-product-cola")), cola);

    // The density buttons report, also the current one.
    press(QStringLiteral("desktop-add-item-density-compact"));
    press(QStringLiteral("desktop-add-item-density-large"));
    // The grid opened as large, and pressing large is reported all the same. The list also fixes
    // the order of the calls.
    EXPECT_EQ(chosen, (QList<DesktopCatalogDensity>{DesktopCatalogDensity::compact, DesktopCatalogDensity::large}));

    // After a line the grid is back with its search and filter.
    press(QStringLiteral("desktop-add-item-chip-bebidas"));
    typeInto(QStringLiteral("desktop-add-item-search"), QStringLiteral("co"));
    EXPECT_EQ(visibleIn(QStringLiteral("desktop-add-item-search-hint")), nullptr);
    // The plus on a card leads to the same sheet as a row of the narrow picker, so the usual
    // confirm button ends it.
    press(QStringLiteral("desktop-add-item-plus-cola"));
    press(QStringLiteral("add-item-confirm"));
    ASSERT_EQ(lines.size(), 1);
    // The desktop grid goes straight back to picking, without the success screen of the narrow
    // flow.
    EXPECT_EQ(flow->phase(), AddItemFlow::Phase::picking);
    EXPECT_EQ(flow->searchText(), QStringLiteral("co"));
    EXPECT_EQ(flow->categoryFilter(), QStringLiteral("bebidas"));
    // The drinks filter is still on, so a search for a product of another category finds nothing
    // and the empty notice shows.
    typeInto(QStringLiteral("desktop-add-item-search"), QStringLiteral("burger"));
    EXPECT_NE(visibleIn(QStringLiteral("desktop-add-item-empty")), nullptr);

    press(QStringLiteral("desktop-add-item-close"));
    EXPECT_EQ(closes, 1);
}

// Two separate behaviours of the desktop panel: the density stays with whoever opened the flow,
// and Ctrl+F moves the focus to the search field.
TEST_F(AddItemFlowTest, DensityWithoutCallbackAndCtrlF)
{
    open(true, {}, DesktopCatalogDensity::compact);
    auto* compact = visibleIn<QAbstractButton>(QStringLiteral("desktop-add-item-density-compact"));
    auto* large = visibleIn<QAbstractButton>(QStringLiteral("desktop-add-item-density-large"));
    EXPECT_TRUE(compact->isChecked());
    large->click();
    settle();
    // Without a callback nobody takes the new density, so the click must not leave the large
    // button checked. The card height of 142 shows that the grid stayed compact too.
    EXPECT_TRUE(compact->isChecked());
    EXPECT_FALSE(large->isChecked());
    EXPECT_EQ(visibleIn(QStringLiteral("desktop-add-item-product-cola"))->height(), 142);

    host.activateWindow();
    // Widgets receive keyboard focus only in an active window, so the test waits for activation
    // before it looks at hasFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* panel = visibleIn(QStringLiteral("desktop-add-item-panel"));
    // Focus is first put outside the search field; otherwise the shortcut could seem to work
    // without doing anything.
    panel->setFocus();
    auto* search = visibleIn<QLineEdit>(QStringLiteral("desktop-add-item-search"));
    EXPECT_FALSE(search->hasFocus());
    QTest::keyClick(panel, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
}

// Offers the cards an image, a named pipe and a directory as picture paths. Only the regular image
// file may end up on a card.
TEST_F(AddItemFlowTest, CardPicturesOnlyFromReadableFiles)
{
    const QString picture = dataDir.filePath(QStringLiteral("cola.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString fifo = dataDir.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading normally blocks until someone writes to it, so a loader that
    // simply opened the path could hang here.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    productById("cola").menuImagePath = picture;
    productById("burger").menuImagePath = fifo;
    productById("fries").menuImagePath = dataDir.path();
    // The loader is shared by the whole process, so pictures cached earlier could otherwise answer
    // for this test.
    ProductImageLoader::instance().clearCache();
    open(true);
    auto* cola = visibleIn<DesktopProductCard>(QStringLiteral("desktop-add-item-product-cola"));
    ASSERT_NE(cola, nullptr);
    // The picture arrives some time after the card is shown, hence the wait of up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cola->showsPicture(); }, 5000));
    // Gives the two other paths time to produce a picture by mistake; checked at once, their
    // absence would prove little.
    QTest::qWait(100);
    EXPECT_FALSE(visibleIn<DesktopProductCard>(QStringLiteral("desktop-add-item-product-burger"))->showsPicture());
    EXPECT_FALSE(visibleIn<DesktopProductCard>(QStringLiteral("desktop-add-item-product-fries"))->showsPicture());
    // Calls the reader directly: for a pipe it has to return a null image instead of waiting for
    // data.
    EXPECT_TRUE(ProductImageLoader::read(fifo, {10, 10}).isNull());

    // The file deleted: the rebuilt card shows the placeholder.
    ASSERT_TRUE(QFile::remove(picture));
    // Deleting the file notifies nobody. The price change makes the catalog differ, so the card is
    // built again.
    productById("cola").price = 6.5;
    publish();
    // Looked up anew because the earlier pointer may belong to a card that no longer exists. The
    // picture loaded before must not reappear from the cache.
    auto* again = visibleIn<DesktopProductCard>(QStringLiteral("desktop-add-item-product-cola"));
    QTest::qWait(100);
    EXPECT_FALSE(again->showsPicture());
}

} // namespace
} // namespace mesavo::ui::test

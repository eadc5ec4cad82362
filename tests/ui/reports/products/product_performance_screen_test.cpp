/*
 * Checks the product performance report: quantity and percent texts, the ring chart, the sort
 * chips, export, and product cards that are built in batches and then reused. Screen tests close
 * orders for given product ids, build the screen with make() and compare the cards' "productId"
 * property and labels with the expected ranking. A change of sort or of the shared state is
 * followed by settle(), because the cards are refilled by a scheduled rebuild. Several tests keep
 * pointers to widgets across a change to prove that they were refilled and not replaced. The ring
 * chart is also tested by itself, with rows made by hand and mouse events sent to it.
 */
#include "../reports_fixture.h"
#include "reports/common/report_rebuild_scheduler.h"

#include "kit/elided_label.h"
#include "kit/snackbar.h"
#include "reports/blocks/courier_report_blocks.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_period_label.h"
#include "reports/products/product_performance_screen.h"
#include "reports/products/product_ring_chart.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;
using reports::ProductPerformance;

// Adds to the shared reports fixture a window for the screen and a maker of rows for the tests
// that need no orders.
class ProductPerformanceScreenTest : public ReportsFixture {
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ProductPerformanceScreen* make()
    {
        SnackbarHost::install(window.get());
        auto* screen = new ProductPerformanceScreen(state, *l10n, exportsFactory(), window.get());
        window->resize(900, 1000);
        screen->resize(900, 1000);
        window->show();
        settle();
        return screen;
    }

    // Makes a row without going through the state. Name and id are the same text, and the default
    // share of 10 lets ten rows fill a whole ring. The quantity and sale mode keep their defaults.
    static ProductPerformance row(const QString& name, double revenue, double share = 10)
    {
        ProductPerformance r;
        r.productId = name;
        r.productName = name;
        r.revenue = revenue;
        r.revenueShare = share;
        return r;
    }
};

// Weights keep their decimals and drop trailing zeros, so 0.5 gives "0,5 kg" and 1.25 gives "1,25
// kg". Units are shown whole, with a half rounded up: 2.5 gives "3 un". Percentages keep one
// decimal, so 12.36 becomes "12,4%".
TEST_F(ProductPerformanceScreenTest, QuantitiesAndShares)
{
    struct Case {
        ProductSaleMode mode;
        double quantity;
        const char* text;
    };
    for (const Case& c : {Case{ProductSaleMode::weight, 0.5, "0,5 kg"}, Case{ProductSaleMode::weight, 1.25, "1,25 kg"},
                          Case{ProductSaleMode::unit, 3, "3 un"}, Case{ProductSaleMode::unit, 2.5, "3 un"},
                          Case{ProductSaleMode::unit, 1, "1 un"}}) {
        ProductPerformance r;
        r.saleMode = c.mode;
        r.quantity = c.quantity;
        EXPECT_EQ(ProductPerformanceScreen::formatQuantity(r, *l10n), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(reportPercentText(12.36), QStringLiteral("12,4%"));
}

// Needs no fixture, since the colour depends on the index alone. Twelve sections go past the ten
// colours, so indexes 10 and 11 must repeat the first two.
TEST(ProductRingChartTest, SectionsTakeTheTenColoursInOrderAndStartOver)
{
    const char* palette[] = {"#b94c2d", "#1565c0", "#2e7d32", "#e65100", "#6a1b9a",
                             "#00695c", "#546e7a", "#ad1457", "#4527a0", "#558b2f"};
    for (int i = 0; i < 12; ++i) {
        // Adds the index to a failure message, as the compared colours alone do not tell which
        // section was wrong.
        SCOPED_TRACE(i);
        EXPECT_EQ(ProductRingChart::sectionColor(i).name(), QString::fromLatin1(palette[i % 10]));
    }
}

TEST_F(ProductPerformanceScreenTest, NoSaleShowsTheEmptyStateWithOnlyItsSelector)
{
    auto* screen = make();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("report-empty")), nullptr);
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
    // With nothing to sort there are no sort chips either.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-revenue")), nullptr);
    // The empty page keeps its period selector: another period can still be reached.
    auto* selector = screen->findChild<PeriodSelector*>();
    ASSERT_NE(selector, nullptr);
    selector->choose(QStringLiteral("thisMonth"));
    settle();
    EXPECT_TRUE(PeriodSelector::isSameRange(screen->period(), DateRange::thisMonth()));

}

// Walks one screen through its controls: the default order by revenue, the chosen chip clicked
// again, sorting by name, then both exports. Later steps rely on the earlier ones having left the
// screen open on today's two products.
TEST_F(ProductPerformanceScreenTest, CardsSortChipsAndExports)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
    // The last two arguments are the product id and its quantity after the operator's name is
    // given, in the form quantity, operator, product, extra number; this order makes cheese the
    // second product in the report.
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Servidor"), QStringLiteral("cheese"), 3);
    auto* screen = make();
    auto cards = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.first()->property("productId").toString(), QStringLiteral("burger"));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-revenue"))->property("selected").toBool());

    // The chosen chip again changes nothing.
    const int before = screen->scheduler().rebuildCount();
    screen->findChild<QPushButton*>(QStringLiteral("sort-chip-revenue"))->click();
    settle();
    // An unchanged count shows that the click was dropped before it scheduled a rebuild, and not
    // merely that the result looked the same.
    EXPECT_EQ(screen->scheduler().rebuildCount(), before);

    screen->findChild<QPushButton*>(QStringLiteral("sort-chip-name"))->click();
    settle();
    EXPECT_EQ(screen->sortBy(), ProductPerformance::SortBy::name);
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-name"))->property("selected").toBool());
    // Looked up again, because the list taken before the click describes the earlier order.
    cards = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    EXPECT_EQ(cards.first()->property("productId").toString(), QStringLiteral("cheese")); // "Queijo extra" < "X-Burger"

    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("csv")));
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("productsCsv"), QStringLiteral("productsPdf")}));
    EXPECT_EQ(exportCalls->rows, 2);
    // Two exports ran but one period text was recorded: the PDF export is given the label, the CSV
    // export is not.
    EXPECT_EQ(exportCalls->periodTexts, QStringList{l10n->reportPeriodToday()});
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->exportSuccess());
    exportCalls->failure = QStringLiteral("sem espaço");
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->exportError() + QStringLiteral(": sem espaço"));
}

// Compares a notification with unchanged figures, which must leave the card widget alone, with one
// that follows a new sale, which must change its text.
TEST_F(ProductPerformanceScreenTest, ANotificationKeepsTheCardsUnlessTheFiguresChange)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
    auto* screen = make();
    QPointer<QWidget> card = screen->findChild<QWidget*>(QStringLiteral("product-card"));
    ASSERT_TRUE(card);
    const QString before = labelText(card, QStringLiteral("product-metric-value"));
    state.notify();
    settle();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("product-card")), card.data()) << "same figures, same cards";

    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 3);
    settle();
    // The card is fetched afresh, since this test is about the new figures and does not require
    // the same widget.
    card = screen->findChild<QWidget*>(QStringLiteral("product-card"));
    ASSERT_TRUE(card);
    EXPECT_NE(labelText(card, QStringLiteral("product-metric-value")), before);
    // 2 burgers from the first order and 3 from the second.
    EXPECT_EQ(labelText(card, QStringLiteral("product-metric-value")), QStringLiteral("5 un"));
}

// Cards are built a batch at a time as the reader scrolls, and a later sort must refill those
// already built instead of starting again from one batch.
TEST_F(ProductPerformanceScreenTest, CardsAreMadeAsTheListScrolls)
{
    const Product burger = state.products().first();
    QList<Product> menu = state.products();
    // Two full batches and a part of a third, so that both a repeated load and a short last batch
    // are covered.
    const int count = ProductPerformanceScreen::kCardBatch * 2 + 5;
    for (int i = 0; i < count; ++i) {
        Product p = burger;
        p.id = QStringLiteral("p%1").arg(i);
        // Pads the number to two digits so that sorting by name follows the numbers: unpadded,
        // "Produto 10" would come before "Produto 2".
        p.name = QStringLiteral("Produto %1").arg(i, 2, 10, QLatin1Char('0'));
        menu.append(p);
    }
    // The products must be in the state before the loop below sells them by id.
    state.injectTemporaryProducts(menu);
    for (int i = 0; i < count; ++i)
        closedOrder(QString::number(i + 1), QStringLiteral("Pix"), 1, QStringLiteral("Servidor"), QStringLiteral("p%1").arg(i));
    auto* screen = make();
    EXPECT_EQ(screen->builtCardCount(), ProductPerformanceScreen::kCardBatch);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("product-card")).size(), ProductPerformanceScreen::kCardBatch);
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Each new batch makes the list longer and moves the end of the scroll bar, so every try
    // scrolls to the current maximum until all cards exist.
    ASSERT_TRUE(waitUntil([&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        return screen->builtCardCount() == count;
    }));
    const auto cards = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    ASSERT_EQ(cards.size(), count);
    // Still in the chosen order, the later batches after the first.
    screen->chooseSort(ProductPerformance::SortBy::name);
    settle();
    const auto sorted = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    ASSERT_FALSE(sorted.isEmpty());
    EXPECT_EQ(sorted.first()->property("productId").toString(), QStringLiteral("p0"));
    // The cards made stay, filled in the new order, so the list keeps its length under the reader.
    EXPECT_EQ(screen->builtCardCount(), count);
    // Compares the widget pointers in order: the same cards stand at the same places, with other
    // rows in them.
    EXPECT_EQ(sorted, cards);
}

// Two products swap ranks while their cards stay where they are. p1 starts ahead with 2 sold
// against 1 at the same price. Three more of p0 make it 4 against 2, so the first card must change
// from p1 to p0.
TEST_F(ProductPerformanceScreenTest, NewFiguresFillTheCardsInPlace)
{
    const Product burger = state.products().first();
    QList<Product> menu = state.products();
    for (const char* id : {"p0", "p1"}) {
        Product p = burger;
        p.id = QLatin1String(id);
        p.name = QStringLiteral("Produto ") + QLatin1String(id);
        menu.append(p);
    }
    state.injectTemporaryProducts(menu);
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Servidor"), QStringLiteral("p0"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 2, QStringLiteral("Servidor"), QStringLiteral("p1"));
    auto* screen = make();
    const auto cards = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->property("productId").toString(), QStringLiteral("p1"));
    // Guarded pointers, so that the later checks fail if the rebuild deletes the ring or the chip.
    QPointer<ProductRingChart> ring = screen->findChild<ProductRingChart*>();
    QPointer<QPushButton> nameChip = screen->findChild<QPushButton*>(QStringLiteral("sort-chip-name"));
    ASSERT_TRUE(ring && nameChip);

    // p0 overtakes p1: the same two cards show the rows now at their places.
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"), 3, QStringLiteral("Servidor"), QStringLiteral("p0"));
    settle();
    const auto after = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    EXPECT_EQ(after, cards);
    // The expected content of the card at each place after the overtaking.
    struct Shown {
        int at;
        const char* id;
        const char* name;
        const char* sold;
    };
    for (const Shown& c : {Shown{0, "p0", "Produto p0", "4 un"}, Shown{1, "p1", "Produto p1", "2 un"}}) {
        auto* card = cards[c.at];
        EXPECT_EQ(card->property("productId").toString(), QLatin1String(c.id));
        // Reads the full text, as an elided label may paint a shortened one in a narrow card.
        EXPECT_EQ(card->findChild<ElidedLabel*>(QStringLiteral("product-name"))->fullText(), QLatin1String(c.name));
        // Goes through the "sold" metric first, because the value label's object name alone does
        // not say which metric it belongs to.
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("product-metric-sold"))
                      ->findChild<ElidedLabel*>(QStringLiteral("product-metric-value"))
                      ->fullText(),
                  QLatin1String(c.sold))
            << c.id;
    }
    EXPECT_TRUE(ring);

    // A sort chip restyles in place.
    screen->chooseSort(ProductPerformance::SortBy::name);
    settle();
    ASSERT_TRUE(nameChip);
    EXPECT_TRUE(nameChip->property("selected").toBool());
    // The chosen chip is marked in its text too, with a tick and a space in front, so its label
    // has to be rewritten as well as its style.
    EXPECT_TRUE(nameChip->text().startsWith(QStringLiteral("✓ ")));
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-revenue"))->property("selected").toBool());
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("product-card")), cards);
}

// Checks chips from two different widgets in one table. Both are shown and settled before
// measuring, because style sheets and layouts settle the final height.
TEST_F(ProductPerformanceScreenTest, SortAndPeriodChipsStandThirtyHighForTheirRoundEnds)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
    auto* screen = make();
    reports::DeliveryCourierReport report;
    auto* filters = new reports::courier::ReportFilters(*l10n, reports::courier::RangePreset::today, {}, report, std::nullopt, {},
                                                        window.get());
    // Puts the filters in the bottom strip of the 1000 high window, where they have room of their
    // own size.
    filters->move(0, 900);
    filters->resize(900, 80);
    filters->show();
    settle();
    struct Chip {
        QWidget* root;
        const char* name;
    };
    for (const Chip& c : {Chip{screen, "sort-chip-revenue"}, Chip{screen, "sort-chip-name"}, Chip{filters, "courier-chip-today"},
                          Chip{filters, "courier-chip-custom"}}) {
        auto* chip = c.root->findChild<QPushButton*>(QString::fromUtf8(c.name));
        ASSERT_NE(chip, nullptr) << c.name;
        // Their sheets round them by 14: under 30 high the corners come out square.
        EXPECT_EQ(chip->height(), 30) << c.name;
    }
}

// Drives the ring by position. Ten rows with a share of 10 each give sections of 36 degrees that
// start at 12 o'clock, so a point slightly to the right of the top lies in section 0. Hovering
// makes that section thicker, and leaving restores it.
TEST_F(ProductPerformanceScreenTest, TheRingShowsTenRowsAndGrowsTheTouchedSection)
{
    QList<ProductPerformance> rows;
    for (int i = 0; i < 10; ++i)
        rows.append(row(QStringLiteral("P%1").arg(i), 100 - i));
    ProductRingChart ring(rows);
    ring.resize(320, 280);
    ring.show();
    settle();
    EXPECT_EQ(ProductRingChart::sectionColor(10), ProductRingChart::sectionColor(0));
    EXPECT_EQ(ProductRingChart::sectionColor(9), QColor(0x55, 0x8B, 0x2F));
    const QPointF centre = QRectF(ring.rect()).center();
    // 12 o'clock, in the ring: the first section.
    const QPointF first(centre.x() + 5, centre.y() - 90);
    // The point is 5 right of the centre and 90 above it, about 3 degrees past 12 o'clock and well
    // inside the first section.
    EXPECT_EQ(ring.sectionAt(first), 0);
    EXPECT_EQ(ring.sectionAt(centre), -1) << "the hole is no section";
    // A move with no button pressed, sent straight to the widget. sendEvent() returns after the
    // event is handled, so the touched section can be read on the next line.
    QMouseEvent move(QEvent::MouseMove, first, ring.mapToGlobal(first), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ring, &move);
    EXPECT_EQ(ring.touchedSection(), 0);
    // The section may take time to reach its full depth, so this waits for it, while its neighbour
    // must keep the normal depth.
    EXPECT_TRUE(waitUntil([&] { return ring.depthOf(0) == ProductRingChart::kTouchedDepth; }));
    EXPECT_EQ(ring.depthOf(1), ProductRingChart::kDepth);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&ring, &leave);
    EXPECT_EQ(ring.touchedSection(), -1);
    // Checked without waiting: the normal depth must be back as soon as the leave event has been
    // handled.
    EXPECT_EQ(ring.depthOf(0), ProductRingChart::kDepth);
}

} // namespace
} // namespace mesavo::ui::test

#include "../reports_fixture.h"
#include "reports/common/report_rebuild_scheduler.h"

#include "kit/snackbar.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_period_label.h"
#include "reports/products/product_performance_screen.h"
#include "reports/products/product_ring_chart.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;
using reports::ProductPerformance;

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

TEST_F(ProductPerformanceScreenTest, QuantitiesAndShares)
{
    struct Case {
        ProductSaleMode mode;
        double quantity;
        const char* text;
    };
    for (const Case& c : {Case{ProductSaleMode::weight, 0.5, "0.500 kg"}, Case{ProductSaleMode::weight, 1.25, "1.250 kg"},
                          Case{ProductSaleMode::unit, 3, "3 un"}, Case{ProductSaleMode::unit, 2.5, "3 un"}}) {
        ProductPerformance r;
        r.saleMode = c.mode;
        r.quantity = c.quantity;
        EXPECT_EQ(ProductPerformanceScreen::formatQuantity(r), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(reportPercentText(12.36), QStringLiteral("12.4%"));
}

TEST_F(ProductPerformanceScreenTest, NoSaleShowsTheEmptyStateWithoutControls)
{
    auto* screen = make();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("report-empty")), nullptr);
    EXPECT_EQ(screen->findChild<PeriodSelector*>(), nullptr);
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-revenue")), nullptr);
}

TEST_F(ProductPerformanceScreenTest, CardsSortChipsAndExports)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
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
    EXPECT_EQ(screen->scheduler().rebuildCount(), before);

    screen->findChild<QPushButton*>(QStringLiteral("sort-chip-name"))->click();
    settle();
    EXPECT_EQ(screen->sortBy(), ProductPerformance::SortBy::name);
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("sort-chip-name"))->property("selected").toBool());
    cards = screen->findChildren<QWidget*>(QStringLiteral("product-card"));
    EXPECT_EQ(cards.first()->property("productId").toString(), QStringLiteral("cheese")); // "Queijo extra" < "X-Burger"

    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("csv")));
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("productsCsv"), QStringLiteral("productsPdf")}));
    EXPECT_EQ(exportCalls->rows, 2);
    EXPECT_EQ(exportCalls->periodTexts, QStringList{l10n->reportPeriodToday()});
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->exportSuccess());
    exportCalls->failure = QStringLiteral("sem espaço");
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->exportError() + QStringLiteral(": sem espaço"));
}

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
    EXPECT_EQ(ring.sectionAt(first), 0);
    EXPECT_EQ(ring.sectionAt(centre), -1) << "the hole is no section";
    QMouseEvent move(QEvent::MouseMove, first, ring.mapToGlobal(first), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ring, &move);
    EXPECT_EQ(ring.touchedSection(), 0);
    EXPECT_TRUE(waitUntil([&] { return ring.depthOf(0) == ProductRingChart::kTouchedDepth; }));
    EXPECT_EQ(ring.depthOf(1), ProductRingChart::kDepth);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&ring, &leave);
    EXPECT_EQ(ring.touchedSection(), -1);
    EXPECT_EQ(ring.depthOf(0), ProductRingChart::kDepth);
}

} // namespace
} // namespace mesavo::ui::test

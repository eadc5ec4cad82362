/*
 * Builds the daily sales screen in a host window over the fixture's state and reads its widgets
 * back by object name. Orders are closed at chosen hours of 7 March 2026, the screen is made, and
 * its tiles, method rows and chart are compared with the reports manager's figures or with plain
 * sums, one burger costing 25. The clock has to be set before an order is closed, because the
 * order takes its hour from it. Static helpers of the screen, such as the chart steps and the
 * curve's outline, are tested without building it.
 */
#include "../report_screen_support.h"
#include "../reports_fixture.h"

#include "core/printing/pdf_text.h"
#include "kit/app_currency.h"
#include "kit/snackbar.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_period_label.h"
#include "reports/daily_sales/daily_sales_report_screen.h"
#include "reports/export/export_service.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QSplineSeries>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

class DailySalesScreenTest : public ReportsFixture {
protected:
    // The screens get this window as their parent, so it deletes them. As a member of the derived
    // class it is destroyed before the base fixture's members, so the screens go while the state
    // they were given still exists.
    QWidget host;
    // Uses the recording exports unless a factory is given. The snackbar host goes on the same
    // window that snackbarText() searches, and settle() comes last so that callers read a finished
    // screen.
    DailySalesReportScreen* make(ReportExportsFactory exports = {})
    {
        SnackbarHost::install(&host);
        auto* screen = new DailySalesReportScreen(state, *l10n, exports ? exports : exportsFactory(), &host);
        host.resize(900, 1200);
        screen->resize(900, 1200);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // An order closed at the hour of the clock.
    void closedAt(int hour, const QString& method, int quantity = 1, double amount = -1)
    {
        // The clock moves first, since the closing takes its time from it. It stays there
        // afterwards, so the last call also decides what "now" is for the screen; closing 20h
        // before 9h would leave a sale in the future.
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, hour, 10));
        closedOrder(QStringLiteral("h%1-%2").arg(hour).arg(method), method, quantity, QStringLiteral("Servidor"), QStringLiteral("burger"), amount);
    }
    QString snackbarText()
    {
        auto* bar = SnackbarHost::find(&host);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

TEST_F(DailySalesScreenTest, ChartStepsAndMethodStyles)
{
    // A bound belongs to the lower step: a maximum of 25 still gives 5, while 25.01 already gives
    // 10.
    for (const auto& [max, step] : {std::pair{5.0, 1.0}, {25.0, 5.0}, {25.01, 10.0}, {100.0, 10.0}, {250.0, 50.0}})
        EXPECT_DOUBLE_EQ(DailySalesReportScreen::chartStep(max), step) << max;
    // From 9 to 20 is a span of 11 hours and every second hour gets a label; from 9 to 17 is 8
    // hours and no hour is left out.
    EXPECT_EQ(DailySalesReportScreen::hourLabelStep(9, 20), 2);
    EXPECT_EQ(DailySalesReportScreen::hourLabelStep(9, 17), 1);
    // A card is recognised here with its accents or without them, but the mixed spelling "Cartão
    // de credito" ends in the same neutral style as an unknown name such as "Vale".
    const struct {
        const char16_t* name;
        MaterialIcon icon;
        QColor color;
    } cases[] = {{u"PIX", MaterialIcon::qrCode, QColor(0x00, 0x69, 0x5C)},
                 {u"Dinheiro", MaterialIcon::localAtm, QColor(0x2E, 0x7D, 0x32)},
                 {u"Cartão de Crédito", MaterialIcon::creditCard, QColor(0x15, 0x65, 0xC0)},
                 {u"cartao de debito", MaterialIcon::creditCard, QColor(0x6A, 0x1B, 0x9A)},
                 {u"Cartão de credito", MaterialIcon::payment, QColor(0x54, 0x6E, 0x7A)},
                 {u"Vale", MaterialIcon::payment, QColor(0x54, 0x6E, 0x7A)}};
    for (const auto& c : cases) {
        const auto style = DailySalesReportScreen::methodStyle(QString::fromUtf16(c.name));
        EXPECT_EQ(style.icon, c.icon) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(style.color, c.color) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST_F(DailySalesScreenTest, ADayWithoutSalesShowsTheEmptyViewWithItsSelector)
{
    auto* screen = make();
    EXPECT_EQ(labelText(screen, QStringLiteral("report-empty-text")), l10n->noDataAvailable());
    // The button must be absent and not just hidden: findChild() would still return a hidden one.
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
    // The empty page keeps its period selector: another period can still be reached.
    auto* selector = screen->findChild<PeriodSelector*>();
    ASSERT_NE(selector, nullptr);
    selector->choose(QStringLiteral("thisMonth"));
    settle();
    EXPECT_TRUE(PeriodSelector::isSameRange(screen->period(), DateRange::thisMonth()));

}

TEST_F(DailySalesScreenTest, FiguresMethodsAndChartAreTheEngines)
{
    // Two burgers by PIX make 50 and one by Dinheiro makes 25, so the shares of the 75 are 66.7%
    // and 33.3%, written with a decimal comma.
    closedAt(9, QStringLiteral("PIX"), 2);
    closedAt(20, QStringLiteral("Dinheiro"), 1);
    auto* screen = make();
    const auto report = state.reportsManager().getSalesReport(DateRange::today());
    const auto money = AppCurrency::formatOf(state);
    const struct {
        const char* tile;
        QString value;
        QColor color;
    } tiles[] = {{"sales-sold", money.format(report.totalSold), QColor(0x2E, 0x7D, 0x32)},
                 {"sales-received", money.format(report.totalReceived), QColor(0x00, 0x69, 0x5C)},
                 {"sales-pending", money.format(0), QColor(0x78, 0x90, 0x9C)},
                 {"sales-orders", QStringLiteral("2"), QColor(0x15, 0x65, 0xC0)},
                 {"sales-ticket", money.format(report.averageTicket), QColor(0xB9, 0x4C, 0x2D)},
                 {"sales-pending-orders", QStringLiteral("0"), QColor(0x54, 0x6E, 0x7A)}};
    for (const auto& t : tiles) {
        auto* tile = screen->findChild<QWidget*>(QString::fromLatin1(t.tile));
        ASSERT_NE(tile, nullptr) << t.tile;
        EXPECT_EQ(labelText(tile, QStringLiteral("sales-tile-value")), t.value) << t.tile;
        EXPECT_EQ(tile->property("tileColor").value<QColor>(), t.color) << t.tile;
    }
    QStringList percents;
    for (auto* row : screen->findChildren<QWidget*>(QStringLiteral("sales-method")))
        percents.append(row->property("method").toString() + u' ' + labelText(row, QStringLiteral("sales-method-percent")));
    EXPECT_EQ(percents, (QStringList{QStringLiteral("PIX 66,7%"), QStringLiteral("Dinheiro 33,3%")}));
    // Two hours 11 apart: a straight line, labels every second hour, half an hour of room at each end.
    auto* view = screen->findChild<QChartView*>(QStringLiteral("sales-chart"));
    ASSERT_NE(view, nullptr);
    // The area is the chart's first series. value(0) gives null for an empty list and the cast
    // passes it on, so a chart without series fails the assertion instead of crashing.
    auto* area = qobject_cast<QAreaSeries*>(view->chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(qobject_cast<QSplineSeries*>(area->upperSeries()), nullptr);
    auto* x = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    // The axis goes from 9 - 0.5 to 20 + 0.5. With a step of 2 the labels are 9, 11, 13, 15, 17
    // and 19: six of them, and the last hour has none.
    EXPECT_DOUBLE_EQ(x->min(), 8.5);
    EXPECT_DOUBLE_EQ(x->max(), 20.5);
    EXPECT_EQ(x->categoriesLabels().first(), QStringLiteral("9h"));
    EXPECT_EQ(x->categoriesLabels().size(), 6);
    auto* y = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    // The highest hour sold 50 and the axis leaves a tenth above it: 50 * 1.1 = 55.
    EXPECT_DOUBLE_EQ(y->max(), 55.0);
}

// An area draws its edge straight between its points whatever series bounds it: the curve is a series of
// its own, and the area's edge follows the curve's samples.
TEST_F(DailySalesScreenTest, MoreThanFivePointsCurve)
{
    // Seven hours give seven points. hour % 3 + 1 makes 3, 1, 2, 3, 1, 2, 3 burgers, so
    // neighbouring points differ and the curve has something to bend around.
    for (int hour : {8, 9, 10, 11, 12, 13, 14})
        closedAt(hour, QStringLiteral("Pix"), hour % 3 + 1);
    auto* screen = make();
    auto* view = screen->findChild<QChartView*>(QStringLiteral("sales-chart"));
    ASSERT_NE(view, nullptr);
    QSplineSeries* line = nullptr;
    // The area is in the same list, so the line is picked by its object name; the pointer stays
    // null if that series is not a spline.
    for (auto* series : view->chart()->series())
        if (series->objectName() == QStringLiteral("sales-line"))
            line = qobject_cast<QSplineSeries*>(series);
    ASSERT_NE(line, nullptr) << "the curve is one of the chart's series";
    EXPECT_EQ(line->pen().width(), 3);
    EXPECT_EQ(line->count(), 7);
    auto* area = qobject_cast<QAreaSeries*>(view->chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->pen().style(), Qt::NoPen);
    const QList<QPointF> edge = area->upperSeries()->points();
    // More than seven edge points mean that there are samples between the hours. The seven points
    // themselves must be among them, or the fill would part from the line at that hour.
    EXPECT_GT(edge.size(), 7);
    for (const QPointF& p : line->points())
        EXPECT_TRUE(edge.contains(p)) << p.x();
}

TEST_F(DailySalesScreenTest, TheCurvesOutlinePassesThroughThePointsAndBendsBetweenThem)
{
    // The peak's value is that of a natural cubic spline: its second derivative is 0 at both ends
    // and -3 at the middle point, which lifts the curve 3/16 above the chord halfway through the
    // first segment, 0.5 + 0.1875 = 0.6875.
    const struct {
        QList<QPointF> points;
        QPointF between; // the outline's sample halfway through the first segment
    } cases[] = {
        {{{0, 1}, {1, 3}, {2, 5}, {3, 7}}, {0.5, 2}},  // on a straight line it stays on it
        {{{0, 0}, {2, 4}}, {1, 2}},                    // two points: the segment
        {{{0, 0}, {1, 1}, {2, 0}}, {0.5, 0.6875}},     // a peak: above the chord at 0.5
    };
    for (const auto& c : cases) {
        // Two samples per segment and one closing point: three points give 2 * 2 + 1 = 5. The
        // given points therefore sit at the even indexes, and index 1 is the middle of the first
        // segment.
        const auto outline = DailySalesReportScreen::splineOutline(c.points, 2);
        ASSERT_EQ(outline.size(), (c.points.size() - 1) * 2 + 1);
        for (qsizetype i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(outline[i * 2], c.points[i]);
        EXPECT_NEAR(outline[1].x(), c.between.x(), 1e-9);
        EXPECT_NEAR(outline[1].y(), c.between.y(), 1e-9);
    }
}

// Every label the bottom axis is given is drawn, the last hour's too.
TEST_F(DailySalesScreenTest, TheBottomAxisDrawsTheLastHoursLabel)
{
    // From 9 to 21 in steps of 2 the last hour has a label of its own, right at the edge of the
    // chart, which is tried at three widths.
    for (int hour = 9; hour <= 21; ++hour)
        closedAt(hour, QStringLiteral("Pix"), hour % 3 + 1);
    auto* screen = make();
    auto* view = screen->findChild<QChartView*>(QStringLiteral("sales-chart"));
    ASSERT_NE(view, nullptr);
    for (int width : {900, 640, 480}) {
        screen->resize(width, 1200);
        settle();
        // Painting the view at its new width comes before the scene is read, so the labels are
        // taken as they are drawn there.
        view->grab();
        QStringList drawn;
        // The scene lists plain graphics items, which are not QObjects, hence dynamic_cast. The
        // ending "h" keeps the hours and leaves out the amounts of the left axis.
        for (auto* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible() && text->toPlainText().endsWith(u'h'))
                drawn.append(text->toPlainText());
        // The order is by text, which puts "9h" after "21h".
        drawn.sort();
        EXPECT_EQ(drawn, (QStringList{QStringLiteral("11h"), QStringLiteral("13h"), QStringLiteral("15h"), QStringLiteral("17h"),
                                      QStringLiteral("19h"), QStringLiteral("21h"), QStringLiteral("9h")}))
            << width;
    }
}

TEST_F(DailySalesScreenTest, PeriodDescriptionComparesWithFreshPresets)
{
    closedAt(11, QStringLiteral("Pix"));
    auto* screen = make();
    // closedAt() left the clock at 11:10 on 7 March and the presets are taken from that time. The
    // last range starts with the month but has another end, so it matches no preset and is shown
    // by its days, without leading zeros.
    const struct {
        DateRange range;
        QString text;
    } cases[] = {{DateRange::thisWeek(), QStringLiteral("Esta Semana")},
                 {DateRange::thisMonth(), QStringLiteral("Este Mês")},
                 {DateRange(LocalDateTime::fromParts(2026, 3, 1), LocalDateTime::fromParts(2026, 3, 15, 23, 59, 59)), QStringLiteral("1/3 - 15/3")}};
    for (const auto& c : cases) {
        screen->setPeriod(c.range);
        settle();
        EXPECT_EQ(screen->periodDescription(), c.text);
    }
}

TEST_F(DailySalesScreenTest, ExportsShowTheirOutcomeAndTheStateStaysAsItWas)
{
    closedAt(11, QStringLiteral("Pix"));
    auto* screen = make();
    const auto before = state.genericOrders().size();
    for (const char* value : {"pdf", "csv"}) {
        mesavo::test::waitOrThrow(screen->exportAs(QString::fromLatin1(value)));
        EXPECT_EQ(snackbarText(), QStringLiteral("Relatório exportado com sucesso"));
    }
    // From here the exports fail with this text. The failed call is recorded too, which is why
    // "salesCsv" is expected twice, and the failure ends as a message on a screen that keeps its
    // selector.
    exportCalls->failure = QStringLiteral("sem permissão");
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("csv")));
    EXPECT_EQ(snackbarText(), QStringLiteral("Erro ao exportar relatório: sem permissão"));
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("salesPdf"), QStringLiteral("salesCsv"), QStringLiteral("salesCsv")}));
    EXPECT_NE(screen->findChild<PeriodSelector*>(), nullptr);
    EXPECT_EQ(state.genericOrders().size(), before);
}

// Through the program's share hand-off: the files land at the chosen path.
TEST_F(DailySalesScreenTest, RealExportsLandAtTheChosenPath)
{
    closedAt(11, QStringLiteral("Pix"), 3);
    const QString pdfPath = dataDir.filePath(QStringLiteral("vendas.pdf"));
    const QString csvPath = dataDir.filePath(QStringLiteral("vendas.csv"));
    const auto money = AppCurrency::formatOf(state);
    // The share service is set before the factory is made from the scope, and set again before the
    // second screen is made, so that each export has its own target file.
    scope.services.share = shareSavingAt(pdfPath);
    auto* screen = make(reportExportsFactory(scope));
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    const auto pdf = mesavo::test::readPdfFile(pdfPath).text;
    EXPECT_TRUE(pdf.contains(QStringLiteral("Hoje"))) << pdf.toStdString();
    // Three burgers at 25.
    EXPECT_TRUE(pdf.contains(QStringLiteral("75,00"))) << pdf.toStdString();
    scope.services.share = shareSavingAt(csvPath);
    auto* second = make(reportExportsFactory(scope));
    mesavo::test::waitOrThrow(second->exportAs(QStringLiteral("csv")));
    EXPECT_EQ(QString::fromUtf8(readWholeFile(csvPath)),
              reports::ExportService::salesCsv(state.reportsManager().getSalesReport(DateRange::today())));
}

// A sale in an hour and by a method already shown changes the figures in the widgets already there.
TEST_F(DailySalesScreenTest, ARefreshSetsNewFiguresInTheSameWidgets)
{
    closedAt(9, QStringLiteral("PIX"), 2);
    closedAt(20, QStringLiteral("Dinheiro"), 1);
    auto* screen = make();
    auto* sold = screen->findChild<QWidget*>(QStringLiteral("sales-sold"));
    const auto methods = screen->findChildren<QWidget*>(QStringLiteral("sales-method"));
    auto* view = screen->findChild<QChartView*>(QStringLiteral("sales-chart"));
    ASSERT_NE(view, nullptr);
    // Four more burgers bring the hour of 20 to 25 + 100 = 125 and the day to 175. The test asks
    // for no refresh: the open screen has to follow the state by itself during settle().
    closedAt(20, QStringLiteral("Dinheiro"), 4);
    settle();
    const auto report = state.reportsManager().getSalesReport(DateRange::today());
    const auto money = AppCurrency::formatOf(state);
    // Pointers are compared, and for the rows their order too, so a rebuilt tile, row or chart
    // fails even if its figures are right.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("sales-sold")), sold);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("sales-method")), methods);
    EXPECT_EQ(screen->findChild<QChartView*>(QStringLiteral("sales-chart")), view);
    EXPECT_EQ(labelText(sold, QStringLiteral("sales-tile-value")), money.format(report.totalSold));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("sales-orders")), QStringLiteral("sales-tile-value")), QStringLiteral("3"));
    QStringList percents;
    for (auto* row : methods)
        percents.append(row->property("method").toString() + u' ' + labelText(row, QStringLiteral("sales-method-amount")) + u' ' +
                        labelText(row, QStringLiteral("sales-method-percent")));
    // 50 / 175 = 28.6% and 125 / 175 = 71.4%. PIX stays first in the list although it is now the
    // smaller one.
    EXPECT_EQ(percents, (QStringList{QStringLiteral("PIX ") + money.format(50) + QStringLiteral(" 28,6%"),
                                     QStringLiteral("Dinheiro ") + money.format(125) + QStringLiteral(" 71,4%")}));
    // The line and the left axis follow the new hour's total.
    auto* area = qobject_cast<QAreaSeries*>(view->chart()->series().value(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->upperSeries()->points(), (QList<QPointF>{{9, 50}, {20, 125}}));
    auto* y = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    // The axis ends at 137.5, but its last label is the highest total itself, 125.
    EXPECT_DOUBLE_EQ(y->max(), 125 * 1.1);
    EXPECT_EQ(y->categoriesLabels().last(), money.format(125));
}

} // namespace
} // namespace mesavo::ui::test

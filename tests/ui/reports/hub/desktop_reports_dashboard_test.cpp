/*
 * Tests the reports overview as a widget that gets its data from outside: a period, a report and
 * an optional comparison are put into an inputs object by hand, and the texts, bars, buttons and
 * layout that result are checked. No orders are closed here; the state supplies the money format,
 * and the clock decides what the period presets are. The layout tests use widths on both sides of
 * a limit, because the columns follow the element's own width. setInputs() gives new data to an
 * existing dashboard, which has to keep the widgets that still have something to show.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_period_label.h"
#include "reports/hub/desktop_reports_dashboard.h"
#include "support/foreign_screen_texts.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

class DashboardTest : public ReportsFixture {
protected:
    // Each dashboard is a window of its own, owned by the returned pointer, so a test can hold two
    // at once. The inputs are taken by value: a test may change its copy afterwards without
    // touching a dashboard already made.
    std::unique_ptr<DesktopReportsDashboard> make(DesktopReportsDashboardInputs inputs, int width = 1300)
    {
        auto dashboard = std::make_unique<DesktopReportsDashboard>(std::move(inputs), AppCurrency::formatOf(state), *l10n);
        dashboard->resize(width, 900);
        dashboard->show();
        settle();
        return dashboard;
    }

    // The report starts without sales and the comparison unset, so a test fills in just what it
    // checks.
    static DesktopReportsDashboardInputs inputsFor(const DateRange& period)
    {
        DesktopReportsDashboardInputs inputs;
        inputs.period = period;
        inputs.report = reports::DailySalesReport::empty(period.start);
        return inputs;
    }

    // Several tiles hold a label of the same name, so the search starts from the tile with the
    // given id and not from the root.
    static QString metricValue(QWidget* root, const QString& id)
    {
        return labelText(root->findChild<QWidget*>(QStringLiteral("dashboard-metric-") + id), QStringLiteral("dashboard-metric-value"));
    }
};

TEST_F(DashboardTest, BreakpointsOnTheElementsOwnWidth)
{
    struct Case {
        int width;
        int metricColumns;
        int actionColumns;
    };
    // Pairs one pixel apart fix the limits. Metrics go from 2 to 3 columns at 860 and straight to
    // 5 at 1300; actions go from 1 to 2 at 720 and to 3 at 1180.
    for (const Case& c : {Case{859, 2, 2}, Case{860, 3, 2}, Case{1299, 3, 3}, Case{1300, 5, 3}, Case{719, 2, 1}, Case{720, 2, 2},
                          Case{1179, 3, 2}, Case{1180, 3, 3}}) {
        ReportColumnGrid metrics([](int w) { return DesktopReportsDashboard::metricColumns(w); }, {}, 12, 12);
        metrics.resize(c.width, 100);
        EXPECT_EQ(metrics.columnCount(), c.metricColumns) << c.width;
        EXPECT_EQ(DesktopReportsDashboard::actionColumns(c.width), c.actionColumns) << c.width;
    }
    EXPECT_EQ(DesktopReportsDashboard::sideMargin(759), 12);
    EXPECT_EQ(DesktopReportsDashboard::sideMargin(760), 24);
}

TEST_F(DashboardTest, MetricTilesAndAnalysisFollowTheirWidth)
{
    auto dashboard = make(inputsFor(DateRange::today()), 1400);
    auto* grid = dashboard->findChild<ReportColumnGrid*>(QStringLiteral("dashboard-metrics"));
    ASSERT_NE(grid, nullptr);
    for (int width : {859, 860, 1299, 1300}) {
        // The grid alone is resized, inside a window made 1400 wide, so it is the grid's width
        // that decides and not the window's.
        grid->resize(width, grid->height());
        const int columns = DesktopReportsDashboard::metricColumns(width);
        const int tileWidth = grid->tileWidthFor(width);
        EXPECT_EQ(grid->tiles().first()->width(), tileWidth);
        // Tiles are flatter in two columns (2.5 to 1) than in three or five (2.1 to 1). The cast
        // drops the fraction: a tile 430 wide in three columns is 430 / 2.1 = 204.76, so 204 high.
        EXPECT_EQ(grid->tiles().first()->height(), int(tileWidth / (columns == 2 ? 2.5 : 2.1))) << width;
        // The last tile of the first row is still at the top and the next one is lower, which
        // shows where the row breaks. With five columns the second check would need a sixth tile,
        // so it is left out.
        EXPECT_EQ(grid->tiles().at(columns - 1)->y(), 0) << width;
        if (columns < 5)
            EXPECT_GT(grid->tiles().at(columns)->y(), 0) << width;
    }
    auto* analysis = dashboard->findChild<ReportSplitRow*>(QStringLiteral("dashboard-analysis"));
    ASSERT_NE(analysis, nullptr);
    analysis->resize(1099, 300);
    EXPECT_FALSE(analysis->isSideBySide());
    analysis->resize(1100, 300);
    EXPECT_TRUE(analysis->isSideBySide());
}

TEST_F(DashboardTest, ChangeLines)
{
    struct Case {
        double change;
        const char* text;
    };
    // Zero gets a plus too, and a fall brings its own minus. 12.25 is exact in binary and so a
    // true tie at one decimal: it has to go up to 12,3, where rounding to even would give 12,2.
    for (const Case& c : {Case{12.345, "+12,3% vs. período anterior"}, Case{-5, "-5,0% vs. período anterior"},
                          Case{0, "+0,0% vs. período anterior"}, Case{12.25, "+12,3% vs. período anterior"},
                          Case{100, "+100,0% vs. período anterior"}})
        EXPECT_EQ(DesktopReportsDashboard::changeLine(c.change, *l10n), QString::fromUtf8(c.text));
}

TEST_F(DashboardTest, ChangeLinesOnlyWithAComparisonAndColoured)
{
    auto inputs = inputsFor(DateRange::today());
    auto bare = make(inputs);
    EXPECT_TRUE(bare->findChildren<QLabel*>(QStringLiteral("dashboard-metric-change")).isEmpty());
    // The second value belongs to the orders, so their tile shows the -5 in the colour of a fall.
    // The third one, 0, still gets a line: three in all.
    inputs.comparison = reports::PeriodComparison{12.345, -5, 0};
    auto compared = make(inputs);
    EXPECT_EQ(compared->findChildren<QLabel*>(QStringLiteral("dashboard-metric-change")).size(), 3);
    auto* orders = compared->findChild<QWidget*>(QStringLiteral("dashboard-metric-orders"))->findChild<QLabel*>(QStringLiteral("dashboard-metric-change"));
    EXPECT_EQ(orders->text(), QStringLiteral("-5,0% vs. período anterior"));
    EXPECT_TRUE(orders->styleSheet().contains(QStringLiteral("c93737")));
}

// A previous period without sales gives nothing to compare: the tiles say so, in grey, not "+100,0%".
TEST_F(DashboardTest, NothingToCompareWithAPeriodWithoutSales)
{
    auto inputs = inputsFor(DateRange::today());
    // The values alone would read as a rise of 100%, but the flags mark all three as not
    // comparable, and the flags have to win.
    reports::PeriodComparison none{100, 100, 100};
    none.revenueComparable = none.ordersComparable = none.ticketComparable = false;
    inputs.comparison = none;
    auto dashboard = make(inputs);
    const auto lines = dashboard->findChildren<QLabel*>(QStringLiteral("dashboard-metric-change"));
    ASSERT_EQ(lines.size(), 3);
    for (auto* line : lines) {
        EXPECT_EQ(line->text(), l10n->reportsHubNoPreviousSales());
        EXPECT_FALSE(line->text().contains(u'%'));
        EXPECT_FALSE(line->styleSheet().contains(QStringLiteral("258d55")));
    }
    EXPECT_EQ(l10n->reportsHubNoPreviousSales(), QStringLiteral("Sem vendas no período anterior para comparar"));
    EXPECT_EQ(DesktopReportsDashboard::changeLine(100, *l10n, false), l10n->reportsHubNoPreviousSales());
}

// The overview in English, Spanish and French holds no Portuguese text; the stored method names show by their
// labels ("Credito" stays stored, reads "Credit card").
TEST_F(DashboardTest, TheOverviewSpeaksTheChosenLanguage)
{
    auto inputs = inputsFor(DateRange::thisWeek());
    inputs.report.receivedByMethod.insert(QStringLiteral("Credito"), 40);
    inputs.report.receivedByMethod.insert(QStringLiteral("Dinheiro"), 20);
    inputs.report.totalReceived = 60;
    inputs.comparison = reports::PeriodComparison{10, -5, 2};
    for (const char* locale : {"en", "es", "fr"}) {
        SCOPED_TRACE(locale);
        // Declared before the dashboard that is built with it, so the texts are destroyed after
        // it.
        const auto texts = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
        DesktopReportsDashboard dashboard(inputs, AppCurrency::formatOf(state), *texts);
        dashboard.resize(1440, 900);
        dashboard.show();
        settle();
        // Finding no Portuguese text is not enough, as a blank window would pass as well. The two
        // texts looked for below prove that translated ones are on screen, and the card's name
        // that the stored "Credito" was turned into its label.
        EXPECT_EQ(mesavo::test::foreignTextsOn(dashboard, mesavo::test::portugueseTextsOtherThan(*texts)), QStringList());
        const QStringList shown = mesavo::test::shownTexts(dashboard);
        EXPECT_TRUE(shown.contains(texts->creditCard()));
        EXPECT_TRUE(shown.contains(texts->reportsHubPeriodTitle()));
    }
}

// A period without sales still gets the whole overview: zeros in the tiles and channels, and a
// note where the payments would be.
TEST_F(DashboardTest, AnEmptyPeriodShowsZerosAndTheEmptyNote)
{
    auto dashboard = make(inputsFor(DateRange::today()));
    const QString zero = AppCurrency::formatOf(state).format(0);
    EXPECT_EQ(metricValue(dashboard.get(), QStringLiteral("sold")), zero);
    EXPECT_EQ(metricValue(dashboard.get(), QStringLiteral("pending")), zero);
    EXPECT_EQ(metricValue(dashboard.get(), QStringLiteral("orders")), QStringLiteral("0"));
    EXPECT_NE(dashboard->findChild<QLabel*>(QStringLiteral("dashboard-payments-empty")), nullptr);
    for (const char* channel : {"tables", "counter", "delivery"})
        EXPECT_EQ(labelText(dashboard->findChild<QWidget*>(QStringLiteral("dashboard-channel-") + QLatin1String(channel)),
                            QStringLiteral("dashboard-channel-count")),
                  QStringLiteral("0"));
}

TEST_F(DashboardTest, FiveLargestMethodsAndEmptyBarsForAZeroTotal)
{
    auto inputs = inputsFor(DateRange::today());
    // M0 to M6 get 10 to 70, which add up to 280. The five largest are M6 down to M2, so M1 and M0
    // have no row.
    for (int i = 0; i < 7; ++i)
        inputs.report.receivedByMethod.insert(QStringLiteral("M%1").arg(i), 10.0 * (i + 1));
    inputs.report.totalReceived = 280;
    auto dashboard = make(inputs);
    auto rows = dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-payment-row"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first()->findChildren<QLabel*>().first()->text(), QStringLiteral("M6"));
    EXPECT_EQ(rows.last()->findChildren<QLabel*>().first()->text(), QStringLiteral("M2"));
    // The bar counts in thousandths of the total, so a quarter is 250.
    EXPECT_EQ(rows.first()->findChild<QProgressBar*>()->value(), 250); // 70 / 280

    // The payments stay in the report while the total is 0, so a share would mean dividing by
    // zero; the bars have to show 0.
    inputs.report.totalReceived = 0;
    auto zero = make(inputs);
    for (auto* bar : zero->findChildren<QProgressBar*>(QStringLiteral("dashboard-payment-bar")))
        EXPECT_EQ(bar->value(), 0);
}

TEST_F(DashboardTest, PresetsCompareExactTimesAndSeveralMayBeChosen)
{
    struct Case {
        LocalDateTime now;
        // A function and not a range, because a preset depends on the clock, which is set for each
        // case before period() is called.
        std::function<DateRange()> period;
        QStringList chosen;
    };
    // Saturday 7 March is neither a Monday nor the first of a month, so today stands alone there.
    // On Monday the 9th today and this week have the same start and end, so both buttons are
    // chosen. 1 April 2026 is a Wednesday, so the month joins today but the week does not.
    const QList<Case> cases{
        {LocalDateTime::fromParts(2026, 3, 7, 12), &DateRange::today, {QStringLiteral("today")}},
        {LocalDateTime::fromParts(2026, 3, 7, 12), &DateRange::thisWeek, {QStringLiteral("week")}},
        // A Monday: today is this week too.
        {LocalDateTime::fromParts(2026, 3, 9, 12), &DateRange::today, {QStringLiteral("today"), QStringLiteral("week")}},
        // The first of a month: today is this month too.
        {LocalDateTime::fromParts(2026, 4, 1, 12), &DateRange::today, {QStringLiteral("today"), QStringLiteral("month")}},
        // Today's day at other times is no preset here: the custom button.
        {LocalDateTime::fromParts(2026, 3, 7, 12),
         [] { return DateRange(LocalDateTime::fromParts(2026, 3, 7, 8), LocalDateTime::fromParts(2026, 3, 7, 20)); },
         {QStringLiteral("custom")}},
    };
    for (const auto& c : cases) {
        clock.clock().setNow(c.now);
        auto dashboard = make(inputsFor(c.period()));
        QStringList chosen;
        // All four buttons are asked, so a case that names one of them also proves that the other
        // three are off.
        for (const char* id : {"today", "week", "month", "custom"})
            if (dashboard->findChild<QPushButton*>(QStringLiteral("period-button-") + QLatin1String(id))->property("chosen").toBool())
                chosen.append(QLatin1String(id));
        EXPECT_EQ(chosen, c.chosen) << c.now.toIsoString().toStdString();
    }
}

TEST_F(DashboardTest, NewInputsFillTheSameWidgets)
{
    auto inputs = inputsFor(DateRange::today());
    for (const char* method : {"Pix", "Dinheiro", "Vale"})
        inputs.report.receivedByMethod.insert(QLatin1String(method), 10);
    inputs.report.totalReceived = 30;
    inputs.report.orders = 3;
    inputs.comparison = reports::PeriodComparison{5, 5, 5};
    auto dashboard = make(inputs);
    // A QPointer turns null when its widget is deleted, so it tells a kept widget from a new one
    // that happens to get the same address.
    QPointer<QWidget> ordersTile = dashboard->findChild<QWidget*>(QStringLiteral("dashboard-metric-orders"));
    QPointer<QLabel> change = ordersTile->findChild<QLabel*>(QStringLiteral("dashboard-metric-change"));
    // Three methods give three rows. The next inputs have one method, so two rows have to go while
    // the first is used again.
    const auto rows = dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-payment-row"));
    ASSERT_EQ(rows.size(), 3);
    QPointer<QWidget> firstRow = rows.first();
    QPointer<QPushButton> month = dashboard->findChild<QPushButton*>(QStringLiteral("period-button-month"));

    // This month, one method and a fall in orders: the tiles, the first row and the buttons stay.
    auto next = inputsFor(DateRange::thisMonth());
    next.report.receivedByMethod.insert(QStringLiteral("Pix"), 80);
    next.report.totalReceived = 80;
    next.report.orders = 8;
    next.report.tableOrders = 8;
    next.comparison = reports::PeriodComparison{5, -20, 5};
    dashboard->setInputs(next, AppCurrency::formatOf(state));
    settle();
    // This has to be an assertion, since the lines below use these pointers.
    ASSERT_TRUE(ordersTile && change && firstRow && month);
    EXPECT_EQ(metricValue(dashboard.get(), QStringLiteral("orders")), QStringLiteral("8"));
    EXPECT_EQ(change->text(), QStringLiteral("-20,0% vs. período anterior"));
    EXPECT_TRUE(change->styleSheet().contains(QStringLiteral("c93737")));
    EXPECT_EQ(dashboard->findChildren<QWidget*>(QStringLiteral("dashboard-payment-row")), QList<QWidget*>{firstRow.data()});
    // The row kept from before now stands for Pix with 80 of 80, which fills the bar.
    EXPECT_EQ(firstRow->findChild<QProgressBar*>()->value(), 1000);
    EXPECT_TRUE(month->property("chosen").toBool());
    EXPECT_FALSE(dashboard->findChild<QPushButton*>(QStringLiteral("period-button-today"))->property("chosen").toBool());
    EXPECT_EQ(labelText(dashboard->findChild<QWidget*>(QStringLiteral("dashboard-channel-tables")), QStringLiteral("dashboard-channel-count")),
              QStringLiteral("8"));
    EXPECT_EQ(labelText(dashboard.get(), QStringLiteral("dashboard-range-label")),
              DesktopReportsDashboard::rangeLabel(DateRange::thisMonth(), *l10n));

    // No comparison and no payment: the change lines go and the empty note comes, in the same tiles.
    dashboard->setInputs(inputsFor(DateRange::today()), AppCurrency::formatOf(state));
    settle();
    EXPECT_TRUE(ordersTile);
    // Null means that the widgets were really deleted and not just hidden, while the tile that
    // held the change line lives on.
    EXPECT_FALSE(change);
    EXPECT_FALSE(firstRow);
    EXPECT_NE(dashboard->findChild<QLabel*>(QStringLiteral("dashboard-payments-empty")), nullptr);
    EXPECT_TRUE(dashboard->findChildren<QLabel*>(QStringLiteral("dashboard-metric-change")).isEmpty());
}

TEST_F(DashboardTest, RangeLabel)
{
    // Both days given belong to the range: one day is written as a single date, several as the
    // first and the last. Day and month have two digits here, unlike the "1/3 - 15/3" of the sales
    // screen.
    EXPECT_EQ(DesktopReportsDashboard::rangeLabel(reportRangeFromDays(QDate(2026, 5, 1), QDate(2026, 5, 1)), *l10n), QStringLiteral("01/05"));
    EXPECT_EQ(DesktopReportsDashboard::rangeLabel(reportRangeFromDays(QDate(2026, 5, 1), QDate(2026, 5, 14)), *l10n),
              QStringLiteral("01/05 a 14/05"));
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Draws the report screens and their building blocks with fixed sample figures and saves each as a
 * PNG for a person to compare by eye; the tests assert nothing about the pixels. SetUp picks the
 * folder, applies the program's theme and closes four orders, the test bodies build widgets and
 * pass them to grab(), and TearDown puts the application's look back. Widths that differ by one
 * pixel are drawn as pairs, so a layout that switches between them shows up as two different
 * pictures.
 */
#include "reports_fixture.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_layouts.h"

#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "reports/blocks/courier_report_blocks.h"
#include "reports/blocks/daily_summary_blocks.h"
#include "reports/commission/waiter_commission_report_screen.h"
#include "reports/hub/reports_screen.h"
#include "reports/operators/operator_performance_pieces.h"
#include "reports/payments/payment_methods_screen.h"
#include "reports/products/product_performance_screen.h"
#include "shell/desktop_workspace_controller.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

namespace mesavo::test {
// The page ground of the report screens, for this widget alone (a bare rule would reach every child).
inline void reportsLookPage(QWidget& page)
{
    // The name must match the selector in the style sheet below, or the rule colours nothing.
    page.setObjectName(QStringLiteral("reports-look-page"));
    page.setAttribute(Qt::WA_StyledBackground, true);
    page.setStyleSheet(QStringLiteral("QWidget#reports-look-page { background: #F7F3F0; }"));
}
} // namespace mesavo::test

namespace mesavo::ui::test {
namespace {

// Grabs the report screens and blocks into PNGs in the folder MESAVO_REPORTS_LOOK names, to be looked at.
// Skipped otherwise.
class ReportsLookTest : public ReportsFixture {
protected:
    void SetUp() override
    {
        // An unset variable reads as empty. GTEST_SKIP leaves SetUp and keeps the test body from
        // running, but TearDown still runs.
        folder = qEnvironmentVariable("MESAVO_REPORTS_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "set MESAVO_REPORTS_LOOK to a folder to grab the report screens";
        QDir().mkpath(folder);
        // Styled as the program is.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Font and palette belong to the whole application, so they are kept before the theme
            // replaces them and later tests in the same process get them back.
            savedFont = QApplication::font();
            savedPalette = QApplication::palette();
            applyDesktopTheme(*app);
        }
        // Gives Ana Souza a commission rate of her own, so the commission screen has a member with
        // a rate beside others without one.
        mesavo::test::waitOrThrow(state.updateWaiterCommissionRate(std::nullopt, QStringLiteral("Ana Souza"), 12.5));
        // The four payments are 50.00, 25.00, 75.00 and 3.00, together 153.00. Pix appears twice,
        // 50.00 + 3.00 = 53.00, so the payments screen has a method that sums more than one order.
        // The cheese passes its amount because the default follows the burger price.
        closedOrder(QStringLiteral("5"), QStringLiteral("Pix"), 2, QStringLiteral("Ana Souza"));
        closedOrder(QStringLiteral("7"), QStringLiteral("Dinheiro"), 1, QStringLiteral("Servidor"));
        closedOrder(QStringLiteral("9"), QStringLiteral("Cartão de Crédito"), 3, QStringLiteral("Bia"));
        closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"), QStringLiteral("cheese"), 3);
    }

    void TearDown() override
    {
        // savedFont is empty when SetUp skipped before it applied the theme, and then there is
        // nothing to undo.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && savedFont) {
            app->setStyleSheet(QString());
            QApplication::setFont(*savedFont);
            QApplication::setPalette(*savedPalette);
        }
    }

    void grab(QWidget* widget, const QString& name, QSize size)
    {
        // The size is set before showing, and settle() lets pending layout and updates finish, so
        // the picture holds the final arrangement. An existing PNG of the same name is replaced.
        widget->resize(size);
        widget->show();
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    QString folder;
    std::optional<QFont> savedFont;
    std::optional<QPalette> savedPalette;
};

TEST_F(ReportsLookTest, Screens)
{
    DesktopWorkspaceController workspace;
    DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), {}};
    // A fresh hub for each width, so every picture shows a first layout and not one left over from
    // the width before.
    for (int width : {859, 860, 1299, 1300}) {
        ReportsScreen hub(context, nullptr, exportsFactory());
        grab(&hub, QStringLiteral("dashboard-%1").arg(width), {width, 1100});
    }
    {
        PaymentMethodsScreen screen(state, *l10n, exportsFactory());
        grab(&screen, QStringLiteral("payments"), {900, 1100});
    }
    {
        ProductPerformanceScreen screen(state, *l10n, exportsFactory());
        grab(&screen, QStringLiteral("products"), {900, 1100});
    }
    {
        WaiterCommissionReportScreen screen(state, *l10n, exportsFactory(), nullptr);
        // The key is the prefix waiter-member- followed by the member's name as the orders carry
        // it.
        screen.setExpanded(QStringLiteral("waiter-member-Ana Souza"), true);
        // Rebuilds at once instead of leaving it to the scheduler, so the opened member is there
        // when the picture is taken.
        screen.scheduler().rebuildNow();
        grab(&screen, QStringLiteral("commission"), {900, 1100});
    }
}

// The same screens after new figures arrive, filled in place.
TEST_F(ReportsLookTest, ScreensAfterNewFigures)
{
    DesktopWorkspaceController workspace;
    DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), {}};
    // All four screens are built before the new orders and stay alive through both rounds.
    // Building them anew for the second round would draw a first fill and miss what this test is
    // for.
    ReportsScreen hub(context, nullptr, exportsFactory());
    PaymentMethodsScreen payments(state, *l10n, exportsFactory());
    ProductPerformanceScreen products(state, *l10n, exportsFactory());
    WaiterCommissionReportScreen commission(state, *l10n, exportsFactory(), nullptr);
    commission.setExpanded(QStringLiteral("waiter-member-Bia"), true);
    grab(&hub, QStringLiteral("before-dashboard"), {1300, 1100});
    grab(&payments, QStringLiteral("before-payments"), {900, 1100});
    grab(&products, QStringLiteral("before-products"), {900, 1100});
    grab(&commission, QStringLiteral("before-commission"), {900, 1100});
    // Vale is a payment method and Caio an operator that SetUp never used, so the refill has to
    // add rows as well as change numbers. The two orders add 6 * 25 = 150.00 and 2 * 25 = 50.00.
    closedOrder(QStringLiteral("11"), QStringLiteral("Vale"), 6, QStringLiteral("Ana Souza"));
    closedOrder(QStringLiteral("12"), QStringLiteral("Dinheiro"), 2, QStringLiteral("Caio"));
    // Only the hub changes its period; the other three screens have to pick up the new orders on
    // their own.
    hub.setPeriod(reports::DateRange::thisMonth());
    grab(&hub, QStringLiteral("after-dashboard"), {1300, 1100});
    grab(&payments, QStringLiteral("after-payments"), {900, 1100});
    grab(&products, QStringLiteral("after-products"), {900, 1100});
    grab(&commission, QStringLiteral("after-commission"), {900, 1100});
}

TEST_F(ReportsLookTest, Blocks)
{
    const auto money = AppCurrency::formatOf(state);
    namespace daily = mesavo::reports::daily;
    namespace courier = mesavo::reports::courier;
    namespace ops = mesavo::reports::operators;
    // Real figures from the orders SetUp closed, taken for the fixture's fixed day, so the
    // pictures don't change with the date of the run.
    const auto summary = state.reportsManager().getDailyBusinessSummary(Clock::now());
    for (int width : {479, 759, 760}) {
        QWidget page;
        mesavo::test::reportsLookPage(page);
        // The layout makes the page the parent of each block, so the blocks are deleted with the
        // page at the end of the round.
        auto* column = new QVBoxLayout(&page);
        column->addWidget(new daily::DateHeader(*l10n, summary.date, QStringLiteral("pt_BR"), true, [] {}, [] {}, {}));
        column->addWidget(daily::buildSectionTitle(QStringLiteral("Vendas")));
        column->addWidget(daily::buildMetricGrid({{QStringLiteral("Vendido"), money.format(summary.totalSold), MaterialIcon::trendingUp, Qt::darkGreen},
                                                  {QStringLiteral("Recebido"), money.format(summary.totalReceived), MaterialIcon::payments, Qt::darkCyan},
                                                  {QStringLiteral("Pedidos"), QString::number(summary.ordersClosed), MaterialIcon::receiptLong, Qt::darkBlue},
                                                  {QStringLiteral("Ticket"), money.format(summary.averageTicket), MaterialIcon::localOffer, Qt::darkRed}}));
        column->addWidget(new daily::CashSummaryCard(*l10n, summary, money));
        column->addWidget(daily::buildResponsiveDetails(*l10n, summary, money));
        // A rise, a fall and no change, so all three signs can be seen on one card.
        column->addWidget(new daily::ComparisonCard(reports::DailyBusinessComparison{12.34, -7, 0}, *l10n));
        column->addWidget(new daily::EmptySummary(l10n->dailyBusinessNoData()));
        column->addStretch();
        grab(&page, QStringLiteral("daily-%1").arg(width), {width, 1300});
    }
    for (int width : {519, 899, 900}) {
        QWidget page;
        mesavo::test::reportsLookPage(page);
        auto* column = new QVBoxLayout(&page);
        reports::DeliveryCourierReport report;
        // One courier has an id, c1, and the other is keyed by name, name:lia, so the ranking
        // shows both kinds of key.
        report.summaries = {{QStringLiteral("c1"), QStringLiteral("Zeca"), 3, 30, 12}, {QStringLiteral("name:lia"), QStringLiteral("Lia"), 1, 5, 9}};
        reports::DeliveryCourierReportEntry entry;
        entry.label = QStringLiteral("Pedido #012");
        entry.date = LocalDateTime::fromParts(2026, 3, 7, 9, 5);
        entry.deliveryFee = 8;
        entry.courierCost = 5;
        // The filters get no chosen courier and empty callbacks; they are only drawn, never
        // clicked.
        column->addWidget(new courier::ReportFilters(*l10n, courier::RangePreset::today, {}, report, std::nullopt, {}));
        column->addWidget(courier::buildMetricsGrid({{QStringLiteral("Entregas"), QStringLiteral("4"), MaterialIcon::deliveryDining},
                                                     {QStringLiteral("Sem motoboy"), QStringLiteral("1"), MaterialIcon::twoWheeler},
                                                     {QStringLiteral("Taxas"), money.format(35), MaterialIcon::payments}}));
        column->addWidget(new courier::CourierRanking(*l10n, report.summaries, money));
        column->addWidget(new courier::DeliveryList(*l10n, {entry}, money));
        column->addWidget(new courier::EmptyReport(l10n->deliveryCourierReportEmpty()));
        column->addStretch();
        grab(&page, QStringLiteral("courier-%1").arg(width), {width, 1000});
    }
    {
        QWidget page;
        mesavo::test::reportsLookPage(page);
        auto* column = new QVBoxLayout(&page);
        // From a busy operator down to Davi, whose figures are nearly all zero, so the cards are
        // also drawn with nothing to show.
        const QList<reports::OperatorPerformance> rows{{QStringLiteral("Ana Souza"), 10, 8, 12, 3, 2, 420.5, 18.25},
                                                       {QStringLiteral("Bia"), 6, 9, 4, 1, 0, 210, 11},
                                                       {QStringLiteral("Caio"), 2, 1, 0, 0, 5, 40, 6},
                                                       {QStringLiteral("Davi"), 1, 0, 0, 0, 0, 0, 0}};
        // Worked out once over all rows and shared, so each card and the detail view are measured
        // against the same group.
        const auto highlights = ops::buildHighlights(rows);
        column->addWidget(new ops::OperatorHero(*l10n, ops::buildSummary(rows), money));
        // The last argument is the position counted from 1 in the order of the list, which makes
        // Ana Souza number 1.
        for (int i = 0; i < rows.size(); ++i)
            column->addWidget(new ops::OperatorCard(*l10n, rows[i], money, highlights, i + 1));
        column->addStretch();
        grab(&page, QStringLiteral("operators"), {760, 1100});
        ops::OperatorDetail detail(*l10n, rows[0], money, highlights);
        grab(&detail, QStringLiteral("operator-detail"), {640, 800});
        QWidget cards;
        auto* row = new QHBoxLayout(&cards);
        row->addWidget(new MetricCard(MaterialIcon::payments, QStringLiteral("Receita"), money.format(12345.67), QColor(0x2E, 0x7D, 0x32),
                                      QStringLiteral("no período")));
        // Without a caption and held at 160 pixels, beside a captioned card that takes the
        // remaining width, so the two forms can be compared.
        auto* small = new MetricCard(MaterialIcon::group, QStringLiteral("Operadores"), QStringLiteral("12"), QColor(0x15, 0x65, 0xC0), std::nullopt);
        small->setFixedWidth(160);
        row->addWidget(small);
        grab(&cards, QStringLiteral("metric-cards"), {560, 170});
    }
}

} // namespace
} // namespace mesavo::ui::test

#include "reports_fixture.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "reports/blocks/daily_summary_blocks.h"
#include "reports/cash_sessions/cash_sessions_report_screen.h"
#include "reports/common/report_layouts.h"
#include "reports/courier/delivery_courier_report_screen.h"
#include "reports/customers/delivery_customers_report_screen.h"
#include "reports/daily_sales/daily_sales_report_screen.h"
#include "reports/daily_summary/daily_business_summary_screen.h"
#include "reports/operators/operator_performance_screen.h"

#include <QApplication>
#include <QDir>

namespace mesavo::ui::test {
namespace {

// Grabs the six detail report screens, and their grids at their breakpoints, into PNGs in the folder
// MESAVO_REPORTS_LOOK names. Skipped otherwise.
class DetailReportsLookTest : public ReportsFixture {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("MESAVO_REPORTS_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "set MESAVO_REPORTS_LOOK to a folder to grab the report screens";
        QDir().mkpath(folder);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            savedFont = QApplication::font();
            savedPalette = QApplication::palette();
            applyDesktopTheme(*app);
        }
    }
    void TearDown() override
    {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && savedFont) {
            app->setStyleSheet(QString());
            QApplication::setFont(*savedFont);
            QApplication::setPalette(*savedPalette);
        }
    }
    void save(QWidget* widget, const QString& name, QSize size)
    {
        widget->resize(size);
        widget->show();
        settle();
        widget->resize(size);
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // A part of a screen grabbed at a width of its own.
    void savePart(QWidget* part, const QString& name, int width)
    {
        part->resize(width, part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height());
        settle();
        part->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    void delivery(const QString& label, const QString& courier, double fee, double cost, const std::optional<QString>& customerId = {})
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::delivery;
        args.label = label;
        args.createdBy = QStringLiteral("Bia");
        args.deliveryFee = fee;
        args.customerId = customerId;
        if (!courier.isEmpty()) {
            args.courierId = courier.toLower();
            args.courierNameSnapshot = courier;
            args.courierCost = cost;
        }
        auto order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = order->id;
        item.productId = QStringLiteral("burger");
        item.quantity = 2;
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = QStringLiteral("Pix");
        payment.amount = 50 + fee;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }
    void fill()
    {
        for (int hour : {9, 11, 12, 13, 19, 20}) {
            clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, hour, 15));
            closedOrder(QStringLiteral("%1").arg(hour), hour % 2 ? QStringLiteral("Pix") : QStringLiteral("Dinheiro"), hour % 3 + 1,
                        hour < 12 ? QStringLiteral("Ana Souza") : QStringLiteral("Bia"));
        }
        const Customer ana = mesavo::test::waitOrThrow(state.addCustomer(QStringLiteral("Rua das Flores"), QStringLiteral("Ana Maria Souza"),
                                                                         QStringLiteral("120"), QStringLiteral("(11) 99999-0000"), 5));
        const Customer bruno = mesavo::test::waitOrThrow(state.addCustomer(QStringLiteral("Av. Brasil"), QStringLiteral("Bruno"), QString(),
                                                                           QString(), 5));
        delivery(QStringLiteral("D1"), QStringLiteral("Carlos"), 8, 5, ana.id);
        delivery(QStringLiteral("D2"), QStringLiteral("Carlos"), 6, 4, bruno.id);
        delivery(QStringLiteral("D3"), QString(), 7, 0, ana.id);
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 21));
        mesavo::test::waitOrThrow(state.closeCashSession(state.currentCashSession()->id, std::nullopt, 100));
    }

    QString folder;
    std::optional<QFont> savedFont;
    std::optional<QPalette> savedPalette;
};

TEST_F(DetailReportsLookTest, Screens)
{
    fill();
    {
        DailyBusinessSummaryScreen screen(scope, exportsFactory());
        save(&screen, QStringLiteral("detail-summary"), QSize(1100, 1500));
        auto grids = screen.findChildren<ReportColumnGrid*>(QStringLiteral("daily-metric-grid"));
        if (!grids.isEmpty()) {
            savePart(grids.first(), QStringLiteral("detail-summary-grid-760"), 760);
            savePart(grids.first(), QStringLiteral("detail-summary-grid-480"), 480);
        }
        if (auto* details = screen.findChild<ReportSplitRow*>(QStringLiteral("daily-details"))) {
            savePart(details, QStringLiteral("detail-summary-details-720"), 720);
            savePart(details, QStringLiteral("detail-summary-details-719"), 719);
        }
    }
    {
        DeliveryCourierReportScreen screen(scope, exportsFactory());
        save(&screen, QStringLiteral("detail-courier"), QSize(1100, 1200));
        if (auto* grid = screen.findChild<ReportColumnGrid*>(QStringLiteral("courier-metrics"))) {
            savePart(grid, QStringLiteral("detail-courier-grid-900"), 900);
            savePart(grid, QStringLiteral("detail-courier-grid-520"), 520);
        }
    }
    {
        DailySalesReportScreen screen(state, *l10n, exportsFactory());
        save(&screen, QStringLiteral("detail-sales"), QSize(900, 1500));
    }
    {
        CashSessionsReportScreen screen(scope, exportsFactory());
        save(&screen, QStringLiteral("detail-sessions"), QSize(900, 1500));
        if (auto* row = screen.findChild<ReportSplitRow*>(QStringLiteral("sessions-highlights"))) {
            savePart(row, QStringLiteral("detail-sessions-highlights-419"), 419);
            savePart(row, QStringLiteral("detail-sessions-highlights-420"), 420);
        }
    }
    {
        OperatorPerformanceScreen screen(state, *l10n);
        save(&screen, QStringLiteral("detail-operators"), QSize(900, 1700));
    }
    {
        DeliveryCustomersReportScreen screen(scope);
        save(&screen, QStringLiteral("detail-customers"), QSize(900, 1500));
        if (!screen.shownCustomers().isEmpty()) {
            auto* sheet = screen.openCustomerDetail(screen.shownCustomers().first());
            settle();
            sheet->grab().save(QDir(folder).filePath(QStringLiteral("detail-customers-sheet.png")));
            sheet->close();
        }
    }
}

} // namespace
} // namespace mesavo::ui::test

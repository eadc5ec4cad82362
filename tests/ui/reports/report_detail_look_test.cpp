/*
 * Renders report screens to PNG files for a person to look at; apart from a few lookups in the
 * shell test, nothing about the pictures is asserted. A run fills the state with a fixed day of
 * sales, deliveries and customers, then builds each screen, lets it settle and grabs it. One test
 * grabs the screens alone together with some of their parts at chosen widths, the other reaches
 * them by clicking through the shell. The desktop theme is applied to the whole application for a
 * test and taken off afterwards, so that other tests in the same process are not restyled.
 */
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
#include "reports/hub/reports_screen.h"
#include "reports/operators/operator_performance_screen.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_shell.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Grabs the six detail report screens, and their grids at their breakpoints, into PNGs in the folder
// MESAVO_REPORTS_LOOK names. Skipped otherwise.
class DetailReportsLookTest : public ReportsFixture {
protected:
    // Skipping here keeps the test body from running, but TearDown() still runs. That is why the
    // theme is saved and applied after the check, and why TearDown() looks at savedFont.
    void SetUp() override
    {
        folder = qEnvironmentVariable("MESAVO_REPORTS_LOOK");
        if (folder.isEmpty())
            GTEST_SKIP() << "set MESAVO_REPORTS_LOOK to a folder to grab the report screens";
        QDir().mkpath(folder);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Saved before the theme is applied, as it changes the application-wide font and
            // palette.
            savedFont = QApplication::font();
            savedPalette = QApplication::palette();
            applyDesktopTheme(*app);
        }
    }
    void TearDown() override
    {
        // An empty savedFont means that SetUp() stopped before styling anything, so there is
        // nothing to restore.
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
        // Showing and settling may change the size the layouts settle on, so the requested size is
        // set again before the grab.
        widget->resize(size);
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // A part of a screen grabbed at a width of its own: out of the screen's layout, which would give it the
    // screen's width back, and returned to its parent afterwards.
    void savePart(QWidget* part, const QString& name, int width)
    {
        QWidget* parent = part->parentWidget();
        // Lives on the stack and becomes the part's parent for a while. The part must be handed
        // back before the end of the method, or the frame's destructor would delete it.
        QWidget frame;
        frame.setObjectName(QStringLiteral("detail-look-ground"));
        frame.setAttribute(Qt::WA_StyledBackground, true);
        frame.setStyleSheet(QStringLiteral("QWidget#detail-look-ground { background: #F7F0EB; }"));
        part->setParent(&frame);
        part->move(0, 0);
        // setParent() hides a widget, so it has to be shown again explicitly.
        part->show();
        // Two passes, because the first show and layout can change the height that the part asks
        // for at this width. The second pass measures again and applies the result.
        for (int i = 0; i < 2; ++i) {
            const int height = part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
            part->resize(width, height);
            frame.resize(width, height);
            frame.show();
            settle();
        }
        frame.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        // Hidden before it goes back, and it does not rejoin the layout it was taken from. A
        // screen must therefore be grabbed whole before its parts are.
        part->hide();
        part->setParent(parent);
    }
    // Takes one delivery order through its whole life: created, given two burgers, paid by Pix and
    // closed. Each step waits for the one before, since the item and the payment need the order's
    // id and closing comes last.
    void delivery(const QString& label, const QString& courier, double fee, double cost, const std::optional<QString>& customerId = {})
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::delivery;
        args.label = label;
        args.createdBy = QStringLiteral("Bia");
        args.deliveryFee = fee;
        args.customerId = customerId;
        // An empty name leaves the courier fields unset, giving a delivery without a courier; the
        // cost is then ignored. Otherwise the lower-case name serves as the id, so both "Carlos"
        // orders belong to one courier.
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
        // Two burgers at 25.00 plus the fee: a fee of 8 gives a payment of 58.
        payment.amount = 50 + fee;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }
    // Builds the day that the pictures show. The clock is moved before each group of orders, so
    // the sales are spread over the hours from 9 to 20.
    void fill()
    {
        for (int hour : {9, 11, 12, 13, 19, 20}) {
            clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, hour, 15));
            // The hour decides the rest: odd hours pay by Pix and even ones in Dinheiro, the
            // quantity is hour % 3 + 1 (11 gives 3, 12 gives 1), and Ana Souza serves before noon,
            // Bia after.
            closedOrder(QStringLiteral("%1").arg(hour), hour % 2 ? QStringLiteral("Pix") : QStringLiteral("Dinheiro"), hour % 3 + 1,
                        hour < 12 ? QStringLiteral("Ana Souza") : QStringLiteral("Bia"));
        }
        const Customer ana = mesavo::test::waitOrThrow(state.addCustomer(QStringLiteral("Rua das Flores"), QStringLiteral("Ana Maria Souza"),
                                                                         QStringLiteral("120"), QStringLiteral("(11) 99999-0000"), 5));
        const Customer bruno = mesavo::test::waitOrThrow(state.addCustomer(QStringLiteral("Av. Brasil"), QStringLiteral("Bruno"), QString(),
                                                                           QString(), 5));
        // The clock still stands at 20:15 here. Ana gets two deliveries and Bruno one, so the
        // customers differ in rank, and D3 has no courier.
        delivery(QStringLiteral("D1"), QStringLiteral("Carlos"), 8, 5, ana.id);
        delivery(QStringLiteral("D2"), QStringLiteral("Carlos"), 6, 4, bruno.id);
        delivery(QStringLiteral("D3"), QString(), 7, 0, ana.id);
        // Moves past the last sale, so the cash session closes after all its orders.
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 21));
        mesavo::test::waitOrThrow(state.closeCashSession(state.currentCashSession()->id, std::nullopt, 100));
    }

    QString folder;
    // Empty until SetUp() has saved the real value, which also tells TearDown() whether the theme
    // was applied.
    std::optional<QFont> savedFont;
    std::optional<QPalette> savedPalette;
};

// Each screen has a block of its own and is destroyed before the next is built. The parts are
// looked up with a guard, so a missing one means a missing picture and not a failed test.
TEST_F(DetailReportsLookTest, Screens)
{
    fill();
    {
        DailyBusinessSummaryScreen screen(scope, exportsFactory());
        save(&screen, QStringLiteral("detail-summary"), QSize(1100, 1500));
        auto grids = screen.findChildren<ReportColumnGrid*>(QStringLiteral("daily-metric-grid"));
        if (!grids.isEmpty()) {
            // The same grid is grabbed twice in a row, which works because savePart() gives it
            // back to its parent each time.
            savePart(grids.first(), QStringLiteral("detail-summary-grid-760"), 760);
            savePart(grids.first(), QStringLiteral("detail-summary-grid-480"), 480);
        }
        if (auto* details = screen.findChild<ReportSplitRow*>(QStringLiteral("daily-details"))) {
            // Widths one pixel apart, 720 and 719, show the row on both sides of its breakpoint.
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
            // The sheet is grabbed by itself after settling, then closed while the screen that
            // opened it still exists.
            sheet->grab().save(QDir(folder).filePath(QStringLiteral("detail-customers-sheet.png")));
            sheet->close();
        }
    }
}

// Each screen opened from Relatórios in the shell, with the full sidebar (1300) and the compact one (1000).
TEST_F(DetailReportsLookTest, ScreensInTheShell)
{
    fill();
    completeSetup();
    for (int width : {1300, 1000}) {
        // The shell needs an asynchronous callback; this one finishes at once and does nothing.
        DesktopShell shell(scope, []() -> QCoro::Task<> { co_return; });
        shell.resize(width, 900);
        shell.show();
        settle();
        auto* nav = shell.findChild<QWidget*>(QStringLiteral("desktop-nav-%1").arg(kReportsDestination));
        ASSERT_NE(nav, nullptr);
        // The entry is found as a plain QWidget, which has no click(), so a real mouse click is
        // sent to its centre.
        QTest::mouseClick(nav, Qt::LeftButton, {}, nav->rect().center());
        settle();
        auto* hub = shell.findChild<ReportsScreen*>();
        ASSERT_NE(hub, nullptr);
        for (const char* id : {"delivery-customers", "delivery-courier", "daily-summary", "daily-sales", "cash-sessions", "operators"}) {
            auto* card = hub->findChild<QWidget*>(QStringLiteral("report-action-") + QLatin1String(id));
            ASSERT_NE(card, nullptr) << id;
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
            settle();
            settle();
            // The id and the width make the name unique, for example "shell-daily-sales-1300.png".
            shell.grab().save(QDir(folder).filePath(QStringLiteral("shell-%1-%2.png").arg(QLatin1String(id)).arg(width)));
            auto* back = hub->findChild<QToolButton*>(QStringLiteral("reports-back"));
            ASSERT_NE(back, nullptr) << id;
            // Goes back to the list of reports, so that the next card can be clicked in the same
            // hub.
            back->click();
            settle();
        }
    }
}

} // namespace
} // namespace mesavo::ui::test

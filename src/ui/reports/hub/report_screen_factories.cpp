/*
 * Makes report screens out of the shell's page context: each function constructs one screen,
 * handing over the whole scope or just the state and texts, together with the parent widget. The
 * hub calls these functions from inside its stored builders, so a screen comes into being when its
 * workspace is built, not when its card is drawn.
 */
#include "reports/hub/report_screen_factories.h"

#include "l10n/app_localizations.h"
#include "reports/cash_sessions/cash_sessions_report_screen.h"
#include "reports/courier/delivery_courier_report_screen.h"
#include "reports/customers/delivery_customers_report_screen.h"
#include "reports/daily_sales/daily_sales_report_screen.h"
#include "reports/daily_summary/daily_business_summary_screen.h"
#include "reports/operators/operator_performance_screen.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_scope.h"

namespace mesavo::ui {

QWidget* ReportScreenFactories::dailySales(const DesktopPageContext& context, QWidget* parent)
{
    // The exports are made from the scope at this point, because the page context is what the
    // function receives.
    return new DailySalesReportScreen(context.scope.state, context.scope.l10n, reportExportsFactory(context.scope), parent);
}

QWidget* ReportScreenFactories::dailyBusinessSummary(const DesktopPageContext& context, QWidget* parent)
{
    return new DailyBusinessSummaryScreen(context.scope, {}, std::nullopt, parent);
}

QWidget* ReportScreenFactories::deliveryCustomers(const DesktopPageContext& context, QWidget* parent)
{
    return new DeliveryCustomersReportScreen(context.scope, parent);
}

QWidget* ReportScreenFactories::deliveryCourier(const DesktopPageContext& context, QWidget* parent)
{
    return new DeliveryCourierReportScreen(context.scope, {}, parent);
}

QWidget* ReportScreenFactories::operatorPerformance(const DesktopPageContext& context, QWidget* parent)
{
    return new OperatorPerformanceScreen(context.scope.state, context.scope.l10n, parent);
}

QWidget* ReportScreenFactories::cashSessions(const DesktopPageContext& context, QWidget* parent)
{
    return new CashSessionsReportScreen(context.scope, {}, parent);
}

} // namespace mesavo::ui

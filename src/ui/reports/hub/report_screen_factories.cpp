#include "reports/hub/report_screen_factories.h"

#include "l10n/app_localizations.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_placeholder_page.h"
#include "shell/desktop_scope.h"

namespace mesavo::ui {

namespace report_screen_factories_detail {

QWidget* placeholder(const QString& title, MaterialIcon icon, QWidget* parent)
{
    return new DesktopPlaceholderPage(title, icon, QStringLiteral("Este relatório ainda não está disponível nesta versão."),
                                      parent);
}

} // namespace report_screen_factories_detail

using report_screen_factories_detail::placeholder;

QWidget* ReportScreenFactories::dailySales(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.dailySales(), MaterialIcon::trendingUp, parent);
}

QWidget* ReportScreenFactories::dailyBusinessSummary(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.dailyBusinessSummaryTitle(), MaterialIcon::summarize, parent);
}

QWidget* ReportScreenFactories::deliveryCustomers(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.deliveryCustomersReportTitle(), MaterialIcon::people, parent);
}

QWidget* ReportScreenFactories::deliveryCourier(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.deliveryCourierReportTitle(), MaterialIcon::twoWheeler, parent);
}

QWidget* ReportScreenFactories::operatorPerformance(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.uiPerformanceOperadorTitle(), MaterialIcon::group, parent);
}

QWidget* ReportScreenFactories::cashSessions(const DesktopPageContext& context, QWidget* parent)
{
    return placeholder(context.scope.l10n.cashSessions(), MaterialIcon::accountBalance, parent);
}

} // namespace mesavo::ui

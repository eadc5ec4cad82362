/*
 * Shows one of three contents in a single layout slot: the dashboard, the workspace of an opened
 * report, or a notice while the app is in garcom mode. Cards, the back button and the period
 * controls change m_open or m_period and then ask the scheduler for a rebuild; rebuild() alone
 * decides from these fields what is on screen. An opened report is held as a title and a builder
 * function, which runs once its workspace is made. The dashboard receives its figures and its
 * callbacks together from dashboardInputs().
 */
#include "reports/hub/reports_screen.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "reports/commission/waiter_commission_report_screen.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/hub/desktop_reports_dashboard.h"
#include "reports/hub/report_screen_factories.h"
#include "reports/payments/payment_methods_screen.h"
#include "reports/products/product_performance_screen.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace mesavo::ui {

// An empty exports argument falls back to the factory made from the scope, so m_exports can be
// handed to the report screens without a further test.
ReportsScreen::ReportsScreen(const DesktopPageContext& context, QWidget* parent, ReportExportsFactory exports)
    : QWidget(parent), m_context(context),
      m_exports(exports ? std::move(exports) : reportExportsFactory(context.scope)),
      m_period(reports::DateRange::today()), m_root(new QVBoxLayout(this)),
      m_scheduler(new ReportRebuildScheduler(context.scope.state, this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("reports-screen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The shell names every work area by this label; the dashboard's own header keeps its own words.
    auto* pageTitle = new QLabel(context.scope.l10n.reports(), this);
    pageTitle->setObjectName(QStringLiteral("desktop-page-title"));
    pageTitle->hide();
    // Called directly rather than through the scheduler, so that the first content exists when the
    // constructor returns.
    rebuild();
}

ReportsScreen::~ReportsScreen() = default;

// With a report open the new period is just kept: rebuild() leaves the workspace alone, and the
// dashboard picks the period up once the report is closed.
void ReportsScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

// Stores the choice without running the builder; buildWorkspace() does that. Call it while no
// report is on screen, since rebuild() keeps an existing workspace and would not swap it for a
// second choice.
void ReportsScreen::openDesktopReport(const QString& title, ScreenBuilder builder)
{
    m_open = Selection{title, std::move(builder)};
    m_scheduler->schedule();
}

// For reports whose workspace bar carries the general "detailed report" title instead of one of
// their own.
void ReportsScreen::openReport(ScreenBuilder builder)
{
    openDesktopReport(m_context.scope.l10n.reportsDetailedReport(), std::move(builder));
}

// Clears the choice but leaves the widgets to rebuild(), which then finds no open report and
// replaces the workspace.
void ReportsScreen::closeReport()
{
    m_open.reset();
    m_scheduler->schedule();
}

// Leaves as much on screen as it can: an open workspace stays, a dashboard with the same
// fingerprint stays, and one with a different fingerprint gets new inputs on its existing widgets.
// In the remaining cases the old content is removed and a new one is built.
void ReportsScreen::rebuild()
{
    // An open report keeps its workspace (and its screen's own state) across the hub's rebuilds.
    if (m_open && m_openScreen && m_content)
        return;
    const bool dashboard = !m_open && m_context.scope.state.modeManager().mode() != AppMode::garcom;
    // Filled for the dashboard alone, so the sales figures are not fetched for a workspace or the
    // notice.
    std::optional<DesktopReportsDashboardInputs> inputs;
    std::optional<size_t> shown;
    if (dashboard) {
        inputs = dashboardInputs();
        // Must be computed before the inputs are moved into the dashboard further down.
        shown = DesktopReportsDashboard::fingerprint(*inputs, AppCurrency::formatOf(m_context.scope.state));
        // Same figures for the same period: the dashboard on screen stays.
        if (m_content && m_dashboardShown == shown)
            return;
        // New figures or another period: the dashboard on screen takes them.
        if (auto* onScreen = qobject_cast<DesktopReportsDashboard*>(m_content)) {
            m_dashboardShown = shown;
            onScreen->setInputs(std::move(*inputs), AppCurrency::formatOf(m_context.scope.state));
            return;
        }
    }
    if (m_content) {
        // deleteLater() keeps the old widget alive until control is back in the event loop. Hidden
        // now, it takes no room in the layout beside its replacement.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        // The screen goes away with its workspace. A pointer left over could make the early return
        // at the top take the next chosen report for one already on screen.
        m_openScreen = nullptr;
    }
    // Empty for a workspace or the notice. After a report is closed, the comparison above
    // therefore fails even when the figures are unchanged, and the dashboard is built again
    // instead of the workspace staying.
    m_dashboardShown = shown;
    if (m_open)
        m_content = buildWorkspace();
    else if (!dashboard)
        m_content = buildWaiterNotice();
    else
        m_content = new DesktopReportsDashboard(std::move(*inputs), AppCurrency::formatOf(m_context.scope.state),
                                                m_context.scope.l10n, this);
    m_root->addWidget(m_content);
}

// Needs m_open to be set, as both the title and the builder are read from it.
QWidget* ReportsScreen::buildWorkspace()
{
    auto* workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("reports-workspace"));
    auto* column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(workspace);
    bar->setObjectName(QStringLiteral("reports-workspace-bar"));
    bar->setFixedHeight(72);
    // The rule names the bar's object because labels are QFrames too: a plain QFrame rule would
    // also draw the bottom border under the title.
    bar->setStyleSheet(QStringLiteral("QFrame#reports-workspace-bar { background: white; border: none; border-bottom: 1px solid #E9E1DC; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 24, 0);
    row->setSpacing(12);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("reports-back"));
    back->setProperty(variant::property, variant::icon);
    back->setToolTip(m_context.scope.l10n.reportsBackToReports());
    back->setIcon(makeIcon(MaterialIcon::arrowBack, theme::onSurface, 22));
    back->setIconSize(QSize(22, 22));
    connect(back, &QToolButton::clicked, this, [this] { closeReport(); });
    row->addWidget(back);
    auto* title = reportLabel(m_open->title, 20, 700, theme::ink, bar);
    title->setObjectName(QStringLiteral("reports-workspace-title"));
    row->addWidget(title, 1);
    column->addWidget(bar);
    // The workspace is the parent, so the screen is deleted along with it. Setting m_openScreen is
    // what lets rebuild() recognise the report as already built.
    m_openScreen = m_open->builder(workspace);
    column->addWidget(m_openScreen, 1);
    return workspace;
}

QWidget* ReportsScreen::buildWaiterNotice()
{
    const auto& l10n = m_context.scope.l10n;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("reports-waiter-notice"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QFrame(page);
    bar->setFixedHeight(64);
    bar->setObjectName(QStringLiteral("reports-waiter-bar"));
    bar->setStyleSheet(QStringLiteral("QFrame#reports-waiter-bar { background: white; border-bottom: 1px solid #E9E1DC; }"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 0, 24, 0);
    barRow->addWidget(reportLabel(l10n.reports(), 20, 700, theme::ink, bar));
    column->addWidget(bar);
    // This stretch and the one at the end share the spare height, which centres the icon and texts
    // vertically.
    column->addStretch();
    auto* icon = new IconLabel(MaterialIcon::cancel, 80, theme::error, page);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* mode = reportLabel(l10n.waiterMode(), 22, 700, theme::ink, page);
    mode->setObjectName(QStringLiteral("reports-waiter-mode"));
    column->addWidget(mode, 0, Qt::AlignHCenter);
    column->addWidget(reportLabel(l10n.reports(), 14, 400, theme::mutedText, page), 0, Qt::AlignHCenter);
    column->addWidget(reportLabel(l10n.reportsDescription(), 13, 400, theme::mutedText, page), 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Runs on each rebuild that leads to the dashboard, even if that dashboard then stays, because the
// fingerprint is made from these figures.
DesktopReportsDashboardInputs ReportsScreen::dashboardInputs()
{
    auto& state = m_context.scope.state;
    const auto& l10n = m_context.scope.l10n;
    auto& manager = state.reportsManager();
    DesktopReportsDashboardInputs inputs;
    inputs.period = m_period;
    inputs.report = manager.getSalesReport(m_period);
    inputs.comparison = manager.comparePeriods(m_period);
    inputs.onPeriodChange = [this](const reports::DateRange& range) { setPeriod(range); };
    // The click does not wait for the dialog; the coroutine itself checks whether the hub still
    // exists when the answer comes.
    inputs.onCustomPeriod = [this] { startDetached(showDesktopCustomRange(), "reports hub custom range"); };

    const auto context = m_context;
    // The builders run after this function has returned, so they capture by value. Pointers are
    // used here because capturing a reference by value would copy the object behind it.
    auto* stateRef = &state;
    const auto* l10nRef = &l10n;
    const auto exports = m_exports;
    auto lanHost = m_context.scope.services.lanHost;
    // Each card has two nested functions. The outer one runs on the click and stores the inner
    // one; the inner one receives the workspace as parent and makes the screen. For "products",
    // the click calls openDesktopReport() with the report's own title, rebuild() calls
    // buildWorkspace(), and that calls the builder, which returns a ProductPerformanceScreen.
    inputs.actions = {
        {QStringLiteral("daily-sales"), MaterialIcon::trendingUp, l10n.dailySales(), l10n.dailySalesDescription(),
         [this, context] {
             openDesktopReport(context.scope.l10n.dailySales(),
                               [context](QWidget* parent) { return ReportScreenFactories::dailySales(context, parent); });
         }},
        {QStringLiteral("daily-summary"), MaterialIcon::summarize, l10n.dailyBusinessSummaryTitle(),
         l10n.dailyBusinessSummarySubtitle(),
         [this, context] { openReport([context](QWidget* parent) { return ReportScreenFactories::dailyBusinessSummary(context, parent); }); }},
        {QStringLiteral("products"), MaterialIcon::inventory, l10n.productPerformance(), l10n.productPerformanceDescription(),
         [this, stateRef, l10nRef, exports] {
             openDesktopReport(l10nRef->productPerformance(), [stateRef, l10nRef, exports](QWidget* parent) {
                 return new ProductPerformanceScreen(*stateRef, *l10nRef, exports, parent);
             });
         }},
        {QStringLiteral("payments"), MaterialIcon::payments, l10n.paymentMethods(), l10n.paymentMethodsDescription(),
         [this, stateRef, l10nRef, exports] {
             openDesktopReport(l10nRef->paymentMethods(), [stateRef, l10nRef, exports](QWidget* parent) {
                 return new PaymentMethodsScreen(*stateRef, *l10nRef, exports, parent);
             });
         }},
        {QStringLiteral("delivery-customers"), MaterialIcon::people, l10n.deliveryCustomersReportTitle(),
         l10n.uiClientesDeliverySubtitle(),
         [this, context] { openReport([context](QWidget* parent) { return ReportScreenFactories::deliveryCustomers(context, parent); }); }},
        {QStringLiteral("delivery-courier"), MaterialIcon::twoWheeler, l10n.deliveryCourierReportTitle(),
         l10n.deliveryCourierReportSubtitle(),
         [this, context] { openReport([context](QWidget* parent) { return ReportScreenFactories::deliveryCourier(context, parent); }); }},
        {QStringLiteral("operators"), MaterialIcon::group, l10n.uiPerformanceOperadorTitle(), l10n.uiPerformanceOperadorSubtitle(),
         [this, context] { openReport([context](QWidget* parent) { return ReportScreenFactories::operatorPerformance(context, parent); }); }},
        {QStringLiteral("waiter-commission"), MaterialIcon::requestQuote, l10n.reportsWaiterSalesTitle(),
         l10n.reportsWaiterSalesSubtitle(),
         [this, stateRef, l10nRef, exports, lanHost] {
             openReport([stateRef, l10nRef, exports, lanHost](QWidget* parent) {
                 return new WaiterCommissionReportScreen(*stateRef, *l10nRef, exports, lanHost, parent);
             });
         }},
        {QStringLiteral("cash-sessions"), MaterialIcon::accountBalance, l10n.cashSessions(), l10n.cashSessionsDescription(),
         [this, context] { openReport([context](QWidget* parent) { return ReportScreenFactories::cashSessions(context, parent); }); }},
    };
    return inputs;
}

// Asks for a range, starting from the current period, and applies it through setPeriod(). An empty
// answer leaves the period as it was.
QCoro::Task<> ReportsScreen::showDesktopCustomRange()
{
    // Taken before the first wait and kept in the coroutine's own frame, so it can still be tested
    // after the hub is deleted. Members may be touched again only after that test.
    QPointer<ReportsScreen> self(this);
    auto task = pickReportRange(this, m_context.scope.l10n, m_period);
    const auto chosen = co_await std::move(task);
    // A result that arrives after the hub is gone is dropped.
    if (!self || !chosen)
        co_return;
    setPeriod(reportRangeFromDays(chosen->first, chosen->second));
}

} // namespace mesavo::ui

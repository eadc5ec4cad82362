/*
 * Drives the reports hub as a user would, with simulated clicks on widgets found by object name,
 * and reads the outcome from labels, properties and the hub's own accessors. Reports open inside
 * the hub and close through its back button, while the hub keeps a period of its own. State
 * changes go through the fixture, and settle() runs after each action, before the result is read.
 * The expected dates rest on the fixture's today being 7 March 2026.
 */
#include "../reports_fixture.h"

#include "reports/common/period_selector.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/hub/desktop_reports_dashboard.h"
#include "reports/hub/reports_screen.h"
#include "reports/products/product_performance_screen.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_workspace_controller.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

class ReportsScreenTest : public ReportsFixture {
protected:
    std::unique_ptr<ReportsScreen> makeHub()
    {
        auto hub = std::make_unique<ReportsScreen>(context, nullptr, exportsFactory());
        hub->resize(1280, 900);
        hub->show();
        settle();
        return hub;
    }

    // The ASSERT leaves just this helper: a missing widget marks the test as failed without being
    // dereferenced, and the caller then goes on with its next line. ASSERT macros need a void
    // function, so this helper can't return a value.
    static void clickWidget(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }

    // Must stay declared before context, whose initializer uses it: members are built in
    // declaration order. The scope that context also takes comes from the base class, which is
    // constructed earlier.
    DesktopWorkspaceController workspace;
    DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), {}};
};

TEST_F(ReportsScreenTest, NineEntriesOpenWithTheirWorkspaceTitles)
{
    auto hub = makeHub();
    struct Entry {
        const char* id;
        QString title;
        QString workspaceTitle;
    };
    // Six of the nine reports share this generic workspace title, while daily sales, products and
    // payments show their own. That is why the card title and the workspace title are separate
    // columns below.
    const QString detailed = l10n->reportsDetailedReport();
    const QList<Entry> entries{
        {"daily-sales", l10n->dailySales(), l10n->dailySales()},
        {"daily-summary", l10n->dailyBusinessSummaryTitle(), detailed},
        {"products", l10n->productPerformance(), l10n->productPerformance()},
        {"payments", l10n->paymentMethods(), l10n->paymentMethods()},
        {"delivery-customers", l10n->deliveryCustomersReportTitle(), detailed},
        {"delivery-courier", l10n->deliveryCourierReportTitle(), detailed},
        {"operators", l10n->uiPerformanceOperadorTitle(), detailed},
        {"waiter-commission", l10n->reportsWaiterSalesTitle(), detailed},
        {"cash-sessions", l10n->cashSessions(), detailed},
    };
    auto* grid = hub->findChild<QWidget*>(QStringLiteral("dashboard-actions"));
    ASSERT_NE(grid, nullptr);
    // QLabel derives from QFrame, so a title label named report-action-title would match the
    // prefix as well. The lookahead drops exactly that name and leaves the cards to be counted.
    EXPECT_EQ(grid->findChildren<QFrame*>(QRegularExpression(QStringLiteral("^report-action-(?!title$)"))).size(), entries.size());
    for (const auto& entry : entries) {
        auto* card = hub->findChild<QFrame*>(QStringLiteral("report-action-") + QLatin1String(entry.id));
        ASSERT_NE(card, nullptr) << entry.id;
        EXPECT_EQ(labelText(card, QStringLiteral("report-action-title")), entry.title) << entry.id;
        clickWidget(card);
        ASSERT_TRUE(hub->hasOpenReport()) << entry.id;
        EXPECT_EQ(labelText(hub.get(), QStringLiteral("reports-workspace-title")), entry.workspaceTitle) << entry.id;
        EXPECT_NE(hub->openReportScreen(), nullptr);
        auto* back = hub->findChild<QToolButton*>(QStringLiteral("reports-back"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->toolTip(), QStringLiteral("Voltar para relatórios"));
        // A QPointer turns null when its object is destroyed, so it has to be taken before the
        // click for the deletion to be seen afterwards.
        QPointer<QWidget> screen = hub->openReportScreen();
        back->click();
        settle();
        EXPECT_FALSE(hub->hasOpenReport());
        EXPECT_TRUE(screen.isNull()) << "the workspace deletes its screen on back";
        EXPECT_NE(hub->findChild<DesktopReportsDashboard*>(), nullptr);
    }
}

TEST_F(ReportsScreenTest, TheHubsPeriodSurvivesAReportsOwnChange)
{
    auto hub = makeHub();
    // The test uses three different periods: week for the hub, today for the freshly opened
    // report, month for the report's own change. A period leaking in either direction would
    // therefore show up in one of the comparisons.
    clickWidget(hub->findChild<QPushButton*>(QStringLiteral("period-button-week")));
    EXPECT_EQ(hub->period(), DateRange::thisWeek());
    clickWidget(hub->findChild<QFrame*>(QStringLiteral("report-action-products")));
    auto* products = qobject_cast<ProductPerformanceScreen*>(hub->openReportScreen());
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->period(), DateRange::today()) << "every report opens on its own period";
    products->setPeriod(DateRange::thisMonth());
    settle();
    hub->findChild<QToolButton*>(QStringLiteral("reports-back"))->click();
    settle();
    EXPECT_EQ(hub->period(), DateRange::thisWeek());
    EXPECT_TRUE(hub->findChild<QPushButton*>(QStringLiteral("period-button-week"))->property("chosen").toBool());
}

TEST_F(ReportsScreenTest, WaiterModeShowsTheNoticeAndNoEntry)
{
    // The mode is set before the hub is built, so the hub starts in waiter mode rather than
    // switching to it.
    state.modeManager().setMode(AppMode::garcom);
    auto hub = makeHub();
    EXPECT_NE(hub->findChild<QWidget*>(QStringLiteral("reports-waiter-notice")), nullptr);
    EXPECT_EQ(labelText(hub.get(), QStringLiteral("reports-waiter-mode")), l10n->waiterMode());
    EXPECT_EQ(hub->findChild<QWidget*>(QStringLiteral("dashboard-actions")), nullptr);
    // Stricter than looking for missing entries: the period buttons are QPushButtons too, so the
    // period selector must be absent as well.
    EXPECT_TRUE(hub->findChildren<QPushButton*>().isEmpty());
}

TEST_F(ReportsScreenTest, ACustomRangeOfTodayIsToday)
{
    auto hub = makeHub();
    // Moves the hub off today first. The dialog must then open on 1 to 7 March, which tells the
    // hub's period apart from a dialog that starts on the current day.
    clickWidget(hub->findChild<QPushButton*>(QStringLiteral("period-button-month")));
    clickWidget(hub->findChild<QPushButton*>(QStringLiteral("period-button-custom")));
    auto* dialog = visibleDialog<DateRangeDialog>();
    ASSERT_NE(dialog, nullptr);
    // It opens on the hub's period.
    EXPECT_EQ(dialog->rangeStart(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog->rangeEnd(), QDate(2026, 3, 7));
    // Picking the same day twice gives a range that starts and ends on 7 March. As that day is
    // today, the hub must treat it as the today period, so the today button is marked and the
    // custom one is not.
    dialog->clickDay(QDate(2026, 3, 7));
    dialog->clickDay(QDate(2026, 3, 7));
    dialog->findChild<QPushButton*>(QStringLiteral("report-date-ok"))->click();
    settle();
    EXPECT_EQ(hub->period(), DateRange::today());
    EXPECT_TRUE(hub->findChild<QPushButton*>(QStringLiteral("period-button-today"))->property("chosen").toBool());
    EXPECT_FALSE(hub->findChild<QPushButton*>(QStringLiteral("period-button-custom"))->property("chosen").toBool());
    EXPECT_EQ(labelText(hub.get(), QStringLiteral("dashboard-range-label")), QStringLiteral("07/03"));
}

TEST_F(ReportsScreenTest, ARangeAnsweredAfterTheHubWentIsDropped)
{
    auto hub = makeHub();
    clickWidget(hub->findChild<QPushButton*>(QStringLiteral("period-button-custom")));
    auto* dialog = visibleDialog<DateRangeDialog>();
    ASSERT_NE(dialog, nullptr);
    hub.reset(); // takes its dialog along: the waiting task resumes with nothing and touches nothing
    settle();
    // Searches for a visible dialog afresh because the dialog pointer above dangles once the hub
    // has been destroyed.
    EXPECT_EQ(visibleDialog<DateRangeDialog>(), nullptr);
}

TEST_F(ReportsScreenTest, TheDashboardFollowsTheState)
{
    // The hub is built before the order exists, so the step from 0 to 1 can only come from the
    // open dashboard picking up the state change.
    auto hub = makeHub();
    EXPECT_EQ(labelText(hub->findChild<QWidget*>(QStringLiteral("dashboard-metric-orders")), QStringLiteral("dashboard-metric-value")),
              QStringLiteral("0"));
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    settle();
    EXPECT_EQ(labelText(hub->findChild<QWidget*>(QStringLiteral("dashboard-metric-orders")), QStringLiteral("dashboard-metric-value")),
              QStringLiteral("1"));
}

TEST_F(ReportsScreenTest, ANotificationThatChangesNoFigureKeepsTheDashboard)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    auto hub = makeHub();
    // Kept to compare identity: finding a dashboard later is not enough, it must be this same
    // object. A rebuilt one would have lost its place in the comparison even if it showed equal
    // figures.
    QPointer<DesktopReportsDashboard> dashboard = hub->findChild<DesktopReportsDashboard*>();
    ASSERT_TRUE(dashboard);
    state.notify();
    settle();
    EXPECT_EQ(hub->findChild<DesktopReportsDashboard*>(), dashboard.data());
    // Another period or new figures fill the same dashboard.
    clickWidget(hub->findChild<QPushButton*>(QStringLiteral("period-button-month")));
    EXPECT_EQ(hub->findChild<DesktopReportsDashboard*>(), dashboard.data());
    EXPECT_TRUE(hub->findChild<QPushButton*>(QStringLiteral("period-button-month"))->property("chosen").toBool());
    // Both orders are closed today and so fall within the month chosen above, which makes the
    // expected count 2.
    closedOrder(QStringLiteral("2"), QStringLiteral("Dinheiro"));
    settle();
    EXPECT_EQ(hub->findChild<DesktopReportsDashboard*>(), dashboard.data());
    EXPECT_EQ(labelText(hub->findChild<QWidget*>(QStringLiteral("dashboard-metric-orders")), QStringLiteral("dashboard-metric-value")),
              QStringLiteral("2"));
}

TEST_F(ReportsScreenTest, TheShellBuildsTheHubForItsReportsDestination)
{
    // The unique_ptr deletes the page at the end of the test. The cast below gives null if the
    // shell built some other kind of page.
    std::unique_ptr<QWidget> page(buildDesktopPage(kReportsDestination, context, nullptr));
    EXPECT_NE(qobject_cast<ReportsScreen*>(page.get()), nullptr);
}

} // namespace
} // namespace mesavo::ui::test

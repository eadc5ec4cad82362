#pragma once

#include "reports/date_range.h"
#include "reports/export/report_exports_factory.h"
#include "shell/desktop_pages.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mesavo::ui {

class ReportRebuildScheduler;
struct DesktopReportsDashboardInputs;

// The shell's reports destination: the dashboard for the hub's own period, and the nine reports, each
// opened in a workspace that takes the dashboard's place until its back button is pressed.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    using ScreenBuilder = std::function<QWidget*(QWidget* parent)>;

    // Without a factory the exports go through the scope's share hand-off.
    explicit ReportsScreen(const DesktopPageContext& context, QWidget* parent = nullptr,
                           ReportExportsFactory exports = {});
    ~ReportsScreen() override;

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    bool hasOpenReport() const { return m_open.has_value(); }
    QString openReportTitle() const { return m_open ? m_open->title : QString(); }
    QWidget* openReportScreen() const { return m_openScreen; }

    void openDesktopReport(const QString& title, ScreenBuilder builder);
    void openReport(ScreenBuilder builder);
    void closeReport();
    QCoro::Task<> showDesktopCustomRange();
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

private:
    struct Selection {
        QString title;
        ScreenBuilder builder;
    };
    void rebuild();
    QWidget* buildWaiterNotice();
    QWidget* buildWorkspace();
    DesktopReportsDashboardInputs dashboardInputs();

    DesktopPageContext m_context;
    ReportExportsFactory m_exports;
    reports::DateRange m_period;
    std::optional<Selection> m_open;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    QWidget* m_openScreen = nullptr;
    std::optional<size_t> m_dashboardShown; // the figures of the dashboard on screen
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

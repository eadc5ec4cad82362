#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "reports/date_range.h"
#include "reports/period_comparison.h"
#include "reports/sales_report.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::reports::dashboard {
class DashMetricTile;
class DashPaymentRow;
} // namespace mesavo::reports::dashboard

namespace mesavo::ui {

class ReportColumnGrid;
class ReportSplitRow;

// One entry of the dashboard's list of reports.
struct DesktopReportAction {
    QString id; // names the card: "report-action-" + id
    MaterialIcon icon = MaterialIcon::insertChart;
    QString title;
    QString description;
    std::function<void()> action;
};

struct DesktopReportsDashboardInputs {
    reports::DateRange period;
    reports::DailySalesReport report;
    std::optional<reports::PeriodComparison> comparison;
    std::function<void(const reports::DateRange&)> onPeriodChange;
    std::function<void()> onCustomPeriod;
    QList<DesktopReportAction> actions;
};

// The reports hub's face: the period toolbar, five figures with their change, the received amounts per
// method, the orders per channel and the cards of the detailed reports. It keeps nothing: the hub makes a
// new one whenever its inputs change.
class DesktopReportsDashboard : public QWidget {
    Q_OBJECT
public:
    DesktopReportsDashboard(DesktopReportsDashboardInputs inputs, CurrencyFormat money, const AppLocalizations& l10n,
                            QWidget* parent = nullptr);
    ~DesktopReportsDashboard() override;

    // New figures (or a new period) on the same widgets; only the received amounts' rows come and go with
    // the number of methods.
    void setInputs(DesktopReportsDashboardInputs inputs, CurrencyFormat money);

    // "dd/MM" for a one-day period, else "dd/MM a dd/MM".
    static QString rangeLabel(const reports::DateRange& range, const AppLocalizations& l10n);
    // "+12.3% vs. período anterior"; the minus of a negative value comes with the number. Without a base (the
    // previous period sold nothing) there is nothing to compare, and the line says so.
    static QString changeLine(double change, const AppLocalizations& l10n, bool comparable = true);
    // Side margins of the scrolling part for its width.
    static int sideMargin(int width) { return width >= 760 ? 24 : 12; }
    static int metricColumns(int width) { return width >= 1300 ? 5 : (width >= 860 ? 3 : 2); }
    static int actionColumns(int width) { return width >= 1180 ? 3 : (width >= 720 ? 2 : 1); }

    int currentSideMargin() const;
    // What the dashboard would show for these inputs (period and figures), folded into one number: the hub
    // keeps its dashboard while the number stays.
    static size_t fingerprint(const DesktopReportsDashboardInputs& inputs, const CurrencyFormat& money);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildToolbar(QWidget* parent);
    QWidget* buildSectionHeader(const QString& title, const QString& line, QWidget* parent);
    ReportColumnGrid* buildMetrics(QWidget* parent);
    QWidget* buildPaymentSummary(QWidget* parent);
    QWidget* buildChannelSummary(QWidget* parent);
    ReportColumnGrid* buildActions(QWidget* parent);
    void fill();
    void fillToolbar();
    void fillMetrics();
    void fillPaymentSummary();
    void fillChannelSummary();
    void fillActions();

    DesktopReportsDashboardInputs m_inputs;
    CurrencyFormat m_money;
    const AppLocalizations& m_l10n;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column = nullptr;
    QList<QPushButton*> m_periodButtons;
    QLabel* m_rangeLabel = nullptr;
    QList<reports::dashboard::DashMetricTile*> m_metrics;
    QVBoxLayout* m_payments = nullptr;
    QList<reports::dashboard::DashPaymentRow*> m_paymentRows;
    QLabel* m_paymentsEmpty = nullptr;
    QList<QLabel*> m_channelCounts;
    ReportColumnGrid* m_actions = nullptr;
};

} // namespace mesavo::ui

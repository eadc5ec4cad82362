#pragma once

#include "models/currency_format.h"
#include "reports/date_range.h"
#include "reports/export/report_exports_factory.h"
#include "reports/waiter_commission_report.h"
#include "shell/ports/desktop_ports.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class BottomSheet;
class ElidedLabel;
class PeriodSelector;
class ReportRebuildScheduler;

// Sales and commissions per waiter: team totals, one expandable card per waiter or group with its days, the
// orders of one day in a sheet, the PDFs, and the two ways to change rates (one card's dialog, the team sheet).
class WaiterCommissionReportScreen : public QWidget {
    Q_OBJECT
public:
    WaiterCommissionReportScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                 std::shared_ptr<LanHostPort> lanHost, QWidget* parent = nullptr);

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    const std::optional<QString>& selectedMember() const { return m_selectedMember; }
    void selectMember(std::optional<QString> memberId);
    // The report the screen shows: the engine's, or the selected member's performances alone.
    reports::WaiterCommissionReportPtr shownReport() const;
    bool isExpanded(const QString& key) const { return m_expanded.contains(key); }
    void setExpanded(const QString& key, bool expanded);

    // Groups named after no creator ("Pedidos do servidor", "Sem identificacao") have no rate of their own.
    static bool offersCommissionEdit(const reports::WaiterCommissionPerformance& performance);
    // "12,50%": two decimals, the language's separator.
    static QString rateText(double rate);
    // "Mesa 5", "Delivery", "Balcão".
    // The group's name as shown: the engine's two groups of no waiter in the chosen language, a waiter's as stored.
    static QString shownName(const reports::WaiterCommissionPerformance& performance, const AppLocalizations& l10n);
    static QString orderTitle(const reports::WaiterCommissionOrderDetail& order, const AppLocalizations& l10n);
    // "Pedido #007 · 14:05", or the closing time alone.
    static QString orderSubtitle(const reports::WaiterCommissionOrderDetail& order, const AppLocalizations& l10n);

    QCoro::Task<> handleMemberAction(QString value, reports::WaiterCommissionPerformance performance);
    QCoro::Task<> editMemberCommission(reports::WaiterCommissionPerformance performance);
    QCoro::Task<> editTeam();
    QCoro::Task<> exportWholeReport();
    // Opens the orders of one day; the sheet keeps the values of this moment.
    BottomSheet* showOrdersPanel(const reports::WaiterCommissionPerformance& performance, const LocalDateTime& day,
                                 const reports::WaiterCommissionDailyTotal& total);
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }
    // The member's performance in the report read last, or the one given when it is gone.
    reports::WaiterCommissionPerformance latestPerformance(const reports::WaiterCommissionPerformance& shown) const;

private:
    void rebuild();
    static size_t performanceFingerprint(const reports::WaiterCommissionPerformance& performance);
    QWidget* buildPage();
    void fillPage(const reports::WaiterCommissionReport& report);
    QWidget* buildTotals(QWidget* parent);
    QWidget* buildMemberCard(const QString& key, QWidget* parent);
    void fillMemberCard(QWidget* card, const reports::WaiterCommissionPerformance& performance, const CurrencyFormat& money);
    QWidget* buildDayCard(const reports::WaiterCommissionPerformance& performance, const LocalDateTime& day,
                          const reports::WaiterCommissionDailyTotal& total, QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    ReportExportsFactory m_exports;
    std::shared_ptr<LanHostPort> m_lanHost;
    reports::DateRange m_period;
    std::optional<QString> m_selectedMember;
    QSet<QString> m_expanded;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    reports::WaiterCommissionReportPtr m_report;
    size_t m_shown = 0;
    // The page's parts, filled in place by every rebuild.
    struct PageParts {
        PeriodSelector* selector = nullptr;
        QToolButton* pdf = nullptr;
        QComboBox* filter = nullptr;
        QWidget* totals = nullptr;
        ElidedLabel* revenue = nullptr;
        ElidedLabel* commission = nullptr;
        ElidedLabel* orders = nullptr;
        QWidget* estimated = nullptr;
        QLabel* heading = nullptr;
        QLabel* empty = nullptr;
        QVBoxLayout* list = nullptr;
        QList<QWidget*> cards; // in the report's order, named by their keys
    } m_parts;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

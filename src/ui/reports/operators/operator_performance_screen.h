#pragma once

#include "reports/date_range.h"
#include "reports/operators/operator_performance_pieces.h"

#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class ReportRebuildScheduler;

// The operators of a period ranked: team totals, the three leaders, one operator or all, and the order of
// the ranking. Nothing here fails: a period without activity shows the empty view alone.
class OperatorPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    OperatorPerformanceScreen(AppState& state, const AppLocalizations& l10n, QWidget* parent = nullptr);

    const reports::DateRange& period() const { return m_period; }
    reports::operators::OperatorSortBy sortBy() const { return m_sortBy; }
    const std::optional<QString>& selectedOperator() const { return m_selected; }
    void setPeriod(const reports::DateRange& period);
    void setSortBy(reports::operators::OperatorSortBy sortBy);
    void selectOperator(std::optional<QString> name);
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

    // The distinct names of all rows, by UTF-16 code units.
    static QStringList operatorNames(const QList<reports::OperatorPerformance>& rows);

private:
    void rebuild();
    QWidget* buildPage(const QList<reports::OperatorPerformance>& all, const QList<reports::OperatorPerformance>& rows);
    QWidget* buildEmpty();
    QWidget* buildSummaryGrid(const reports::operators::OperatorPerformanceSummary& summary, QWidget* parent);
    QWidget* buildHighlightsSection(const reports::operators::OperatorHighlights& highlights, QWidget* parent);
    QWidget* buildHighlightTile(const QColor& color, MaterialIcon icon, const std::optional<reports::OperatorPerformance>& row,
                                const QString& value, const QString& label, const QString& name, QWidget* parent);
    QWidget* buildSortSection(QWidget* parent);
    QWidget* buildOperatorFilter(const QStringList& names, QWidget* parent);
    QString sortLabel(reports::operators::OperatorSortBy key) const;

    AppState& m_state;
    const AppLocalizations& m_l10n;
    reports::DateRange m_period;
    reports::operators::OperatorSortBy m_sortBy = reports::operators::OperatorSortBy::revenue;
    std::optional<QString> m_selected;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    size_t m_shown = 0;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

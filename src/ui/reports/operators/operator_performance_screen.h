#pragma once

#include "reports/date_range.h"
#include "reports/operators/operator_performance_pieces.h"

#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace mesavo::reports::operators {
class OperatorHero;
class OperatorCard;
} // namespace mesavo::reports::operators

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class ElidedLabel;
class MetricCard;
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
    // The figures' widgets of the page on screen, set again on each refresh.
    struct HighlightTexts {
        ElidedLabel* name = nullptr;
        ElidedLabel* value = nullptr;
    };

    void rebuild();
    QWidget* buildPage(const QStringList& names);
    QWidget* buildEmpty();
    void fillPage(const QList<reports::OperatorPerformance>& rows);
    QWidget* buildSummaryGrid(QWidget* parent);
    QWidget* buildHighlightsSection(QWidget* parent);
    QWidget* buildHighlightTile(const QColor& color, MaterialIcon icon, const QString& label, const QString& name,
                                HighlightTexts& texts, QWidget* parent);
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
    // What a page is built for: the choices and the filter's names; figures alone are set in place.
    size_t m_frame = 0;
    reports::operators::OperatorHero* m_hero = nullptr;
    QList<MetricCard*> m_summaryCards;
    HighlightTexts m_revenueLeader;
    HighlightTexts m_closingsLeader;
    HighlightTexts m_mostAgile;
    QVBoxLayout* m_cardsColumn = nullptr;
    QList<reports::operators::OperatorCard*> m_cards;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

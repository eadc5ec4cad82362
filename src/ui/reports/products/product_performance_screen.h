#pragma once

#include "reports/date_range.h"
#include "reports/export/report_exports_factory.h"
#include "reports/product_performance.h"

#include <QMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class PeriodSelector;
class ProductRingChart;
class ReportRebuildScheduler;

// What each product sold in a period: a ring of the first ten in the chosen order, the sort chips and one
// card per product; exports to PDF and CSV.
class ProductPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    using SortBy = reports::ProductPerformance::SortBy;

    ProductPerformanceScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                             QWidget* parent = nullptr);

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    SortBy sortBy() const { return m_sortBy; }
    // A chip already chosen changes nothing.
    void chooseSort(SortBy sortBy);
    int touchedSection() const { return m_touched; }
    QCoro::Task<> exportAs(QString value);
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }
    // Cards are made a batch at a time as the list nears its end.
    static constexpr int kCardBatch = 24;
    int builtCardCount() const { return m_cardsBuilt; }

    // "1.250 kg" for a weighed product, "3 un" otherwise.
    static QString formatQuantity(const reports::ProductPerformance& row, const AppLocalizations& l10n);

private:
    void rebuild();
    // Makes cards up to that many rows.
    void buildMoreCards(int until);
    QWidget* buildReport();
    void fillReport();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    ReportExportsFactory m_exports;
    reports::DateRange m_period;
    SortBy m_sortBy = SortBy::revenue;
    int m_touched = -1;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    size_t m_shown = 0;
    QList<reports::ProductPerformance> m_rows;
    QVBoxLayout* m_cards = nullptr;
    int m_cardsBuilt = 0;
    // The report page's parts, filled in place on every rebuild that keeps the page.
    struct ReportParts {
        PeriodSelector* selector = nullptr;
        ProductRingChart* ring = nullptr;
        QMap<int, QPushButton*> chips; // by sort key
        QList<QWidget*> cards;
    } m_parts;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

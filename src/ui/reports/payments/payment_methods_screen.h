#pragma once

#include "kit/material_icon.h"
#include "reports/date_range.h"
#include "reports/export/report_exports_factory.h"
#include "reports/sales_report.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class PeriodSelector;
class ReportRebuildScheduler;

// What was received per payment method in a period: the total, a bar per method and a card per method.
class PaymentMethodsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPaletteSize = 6;

    PaymentMethodsScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                         QWidget* parent = nullptr);

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    // "pdf" exports the shown summary; any other value does nothing.
    QCoro::Task<> exportAs(QString value);
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

    static MaterialIcon methodIcon(const QString& method);
    static QColor barColor(int position);
    // "1 transação", "2 transações", "0 transações".
    static QString transactionsText(int count, const AppLocalizations& l10n);

private:
    void rebuild();
    QWidget* buildReport();
    void fillReport(const reports::PaymentMethodsSummary& summary);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    ReportExportsFactory m_exports;
    reports::DateRange m_period;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    bool m_showsReport = false;
    size_t m_shown = 0;
    // The report page's parts, filled in place on every rebuild that keeps the page.
    struct ReportParts {
        PeriodSelector* selector = nullptr;
        QWidget* exportButton = nullptr;
        QLabel* total = nullptr;
        QWidget* chart = nullptr;
        QVBoxLayout* list = nullptr;
        int cardsAt = 0; // the cards' first index in the list
        QList<QWidget*> cards;
    } m_parts;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

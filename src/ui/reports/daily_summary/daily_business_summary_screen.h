#pragma once

#include "models/local_date_time.h"
#include "reports/daily_business_summary.h"
#include "reports/export/report_exports_factory.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;
class ReportBusyLayer;
class ReportRebuildScheduler;

// One calendar day: sales, orders, the day's cash conference, methods, top products and the day before.
// The day steps by calendar days and never past today; the print and the PDF take the summary on screen.
class DailyBusinessSummaryScreen : public QWidget {
    Q_OBJECT
public:
    DailyBusinessSummaryScreen(const DesktopScope& scope, ReportExportsFactory exports,
                               std::optional<LocalDateTime> day = std::nullopt, QWidget* parent = nullptr);

    const LocalDateTime& selectedDate() const { return m_selectedDate; }
    bool isToday() const;
    bool isBusy() const { return m_busy; }
    void setSelectedDate(const LocalDateTime& day);
    void previousDay();
    void nextDay();
    QCoro::Task<> pickDate();
    QCoro::Task<> exportPdf();
    QCoro::Task<> print();
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

private:
    void rebuild();
    QWidget* buildBody(const reports::DailyBusinessSummary& summary);
    // The figures set in the blocks already shown; a block whose rows changed is made again alone.
    void fillBody(const reports::DailyBusinessSummary& summary);
    void setBusy(bool busy);
    void showMessage(const QString& text, bool failure);

    const DesktopScope& m_scope;
    ReportExportsFactory m_exports;
    LocalDateTime m_selectedDate;
    bool m_busy = false;
    QVBoxLayout* m_root;
    QToolButton* m_print;
    QToolButton* m_export;
    QWidget* m_bodyHost;
    QVBoxLayout* m_bodyLayout;
    QScrollArea* m_scroll = nullptr;
    ReportBusyLayer* m_busyLayer;
    std::optional<size_t> m_shown;
    // What the body is built for (the day, its header and whether it is empty); figures alone are set in place.
    size_t m_frame = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_salesGrid = nullptr;
    QWidget* m_ordersGrid = nullptr;
    QWidget* m_cashCard = nullptr;
    QWidget* m_details = nullptr;
    QWidget* m_comparison = nullptr;
    size_t m_detailsShown = 0;
    size_t m_comparisonShown = 0;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

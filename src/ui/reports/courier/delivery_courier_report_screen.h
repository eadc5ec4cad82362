#pragma once

#include "reports/blocks/courier_report_blocks.h"
#include "reports/date_range.h"
#include "reports/delivery_courier_report.h"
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

// The closed deliveries of a period by courier: the figures, the ranking and the list, narrowed to one
// courier or to the deliveries without one; shared as text, exported as PDF or printed.
class DeliveryCourierReportScreen : public QWidget {
    Q_OBJECT
public:
    DeliveryCourierReportScreen(const DesktopScope& scope, ReportExportsFactory exports, QWidget* parent = nullptr);

    reports::courier::RangePreset preset() const { return m_preset; }
    const reports::DateRange& period() const { return m_period; }
    const std::optional<QString>& courierKey() const { return m_courierKey; }
    bool isBusy() const { return m_busy; }

    // The full report of the period, then the one on screen (narrowed to the chosen courier).
    reports::DeliveryCourierReport fullReport() const;
    reports::DeliveryCourierReport shownReport() const;

    QCoro::Task<> selectPreset(reports::courier::RangePreset preset);
    void selectCourier(std::optional<QString> key);
    // Today and the n - 1 calendar days before it, from 00:00:00 to today's 23:59:59.
    static reports::DateRange lastDays(int n);
    // The five lines the share copies.
    QString shareText(const reports::DeliveryCourierReport& report) const;

    void share();
    QCoro::Task<> exportPdf();
    QCoro::Task<> print();
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

private:
    void rebuild();
    QWidget* buildBody(const reports::DeliveryCourierReport& full, const reports::DeliveryCourierReport& shown);
    // The figures set in the tiles already shown; the ranking and the list are made again only when they change.
    void fillBody(const reports::DeliveryCourierReport& shown);
    QStringList metricValues(const reports::DeliveryCourierReport& shown) const;
    void setBusy(bool busy);
    void showFailure(const QString& text);

    const DesktopScope& m_scope;
    ReportExportsFactory m_exports;
    reports::DeliveryCourierReportService m_service;
    reports::courier::RangePreset m_preset = reports::courier::RangePreset::today;
    reports::DateRange m_period;
    std::optional<QString> m_courierKey;
    bool m_busy = false;
    QVBoxLayout* m_root;
    QToolButton* m_print;
    QToolButton* m_export;
    QToolButton* m_share;
    QWidget* m_bodyHost;
    QVBoxLayout* m_bodyLayout;
    QScrollArea* m_scroll = nullptr;
    ReportBusyLayer* m_busyLayer;
    std::optional<size_t> m_shown;
    // What the body is built for: the choices, the couriers of the drop-down, whether there is any delivery.
    size_t m_frame = 0;
    size_t m_listShown = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_metrics = nullptr;
    QWidget* m_ranking = nullptr;
    QWidget* m_list = nullptr;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

#pragma once

#include "kit/material_icon.h"
#include "reports/date_range.h"
#include "reports/export/report_exports_factory.h"
#include "reports/sales_report.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QCategoryAxis;
class QChartView;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class ReportRebuildScheduler;

// The sales of a period: sold, received and pending, orders, the ticket, the orders still owing, a line of
// sales by hour and a row per payment method; exported as PDF or CSV. The page stays usable while an
// export runs, and each export ends in its own message.
class DailySalesReportScreen : public QWidget {
    Q_OBJECT
public:
    struct MethodStyle {
        MaterialIcon icon;
        QColor color;
    };

    DailySalesReportScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                           QWidget* parent = nullptr);

    const reports::DateRange& period() const { return m_period; }
    void setPeriod(const reports::DateRange& period);
    // "pdf" or "csv", with the report of this moment.
    QCoro::Task<> exportAs(QString value);
    ReportRebuildScheduler& scheduler() const { return *m_scheduler; }

    // By the lower-cased name: pix, cash, credit and debit card, else the generic style.
    static MethodStyle methodStyle(const QString& method);
    // The grid and left-label step for the largest hourly amount.
    static double chartStep(double max);
    // 1 when the hours span at most 8, else 2.
    static int hourLabelStep(int firstHour, int lastHour);
    // The hours with a positive amount, by hour.
    static QList<QPointF> chartPoints(const reports::DailySalesReport& report);
    // The curve a spline series draws through the points, sampled densely enough for the area beneath it.
    static QList<QPointF> splineOutline(const QList<QPointF>& points, int samplesPerSegment = 16);
    // The PDF's name for the period: the preset's word when it is one of them now, else "d/M - d/M".
    QString periodDescription() const;

private:
    // The widgets a refresh sets again: the tiles' values, the chart's series and axes, each method's figures.
    struct MethodTexts {
        QLabel* amount = nullptr;
        QLabel* percent = nullptr;
    };

    void rebuild();
    QWidget* buildReport(const reports::DailySalesReport& report);
    void fillReport(const reports::DailySalesReport& report);
    QWidget* buildMetricTile(const QColor& color, MaterialIcon icon, const QString& label, const QString& name, QWidget* parent);
    QWidget* buildPaymentMethodRow(const QString& method, QWidget* parent);
    QWidget* buildLineChart(const reports::DailySalesReport& report, QWidget* parent);
    void fillLineChart(const QList<QPointF>& points);
    // 0 without points, 1 for a straight line, 2 for a curve: another kind builds the chart again.
    static int chartKind(const QList<QPointF>& points);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    ReportExportsFactory m_exports;
    reports::DateRange m_period;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    size_t m_shown = 0;
    // What the page is built for; figures alone are set in place.
    size_t m_frame = 0;
    QHash<QString, QLabel*> m_tileValues; // by the tile's name
    QList<MethodTexts> m_methods;
    QWidget* m_chartPanel = nullptr;
    QWidget* m_chartWidget = nullptr;
    int m_chartKind = -1;
    QLineSeries* m_line = nullptr;
    QLineSeries* m_upper = nullptr; // the area's edge: the points, or the sampled curve
    QLineSeries* m_lower = nullptr;
    QScatterSeries* m_dots = nullptr;
    QCategoryAxis* m_x = nullptr;
    QCategoryAxis* m_y = nullptr;
    ReportRebuildScheduler* m_scheduler;
};

} // namespace mesavo::ui

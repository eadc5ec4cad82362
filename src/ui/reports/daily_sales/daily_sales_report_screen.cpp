/*
 * Shows the sales of one period as a page of tiles, an hourly chart and payment rows, and exports
 * the same report. Each refresh goes through rebuild(), which reads the report and compares two
 * fingerprints: one of every figure, to stop when nothing changed, and one of what the widgets
 * depend on, to decide whether the page must be made again. buildReport() then lays out widgets
 * without figures, and fillReport() writes the figures into them through the label, series and
 * axis pointers kept as members. Those pointers belong to the current page, so they are reset
 * whenever the page or the chart is replaced. The chart helpers are static and work on plain
 * points, in order of hour.
 */
#include "reports/daily_sales/daily_sales_report_screen.h"

#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_chart_axis.h"
#include "reports/common/report_export_menu.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"

#include <QAreaSeries>
#include <QBoxLayout>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QLineSeries>
#include <QPointer>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplineSeries>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

namespace mesavo::ui {

namespace daily_sales_detail {

const QColor kSalesBrand{0xB9, 0x4C, 0x2D};
const QColor kSalesGreen{0x2E, 0x7D, 0x32};
const QColor kSalesTeal{0x00, 0x69, 0x5C};
const QColor kSalesBlue{0x15, 0x65, 0xC0};
const QColor kSalesOrange{0xE6, 0x51, 0x00};
const QColor kSalesBlueGrey{0x78, 0x90, 0x9C};
const QColor kSalesSlate{0x54, 0x6E, 0x7A};
const QColor kSalesPurple{0x6A, 0x1B, 0x9A};
const QColor kSalesInk{0x2B, 0x23, 0x20};
const QColor kSalesGrid{0xE6, 0xE6, 0xE6};

// Makes the view and the chart see-through so the panel shows around the plot, and paints only the
// plot area white. Series animation is chosen once, when the chart is made.
void prepareChartView(QChartView* view, QChart* chart)
{
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    // The viewport is a widget of its own inside the view, so it has to be told separately not to
    // fill its background.
    view->viewport()->setAutoFillBackground(false);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundPen(QPen(kSalesGrid, 1));
    chart->setMargins(QMargins(4, 8, 8, 4));
    chart->setAnimationOptions(animations::enabled() ? QChart::SeriesAnimations : QChart::NoAnimation);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve::Linear);
}

} // namespace daily_sales_detail

using namespace daily_sales_detail;

// The first rebuild() is called directly, not through the scheduler, so m_content exists when the
// constructor returns. It must follow prepareReportScreen(), since it adds the page to m_root.
DailySalesReportScreen::DailySalesReportScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                               QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_period(reports::DateRange::today()),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("daily-sales-screen"), m_root);
    rebuild();
}

// The period changes at once, but the page follows only when the scheduler calls rebuild(). An
// export reads m_period itself, so it uses the new period even if the page still shows the old
// one.
void DailySalesReportScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

// The whole name must match and nothing is trimmed: "PIX" gets the teal style, while "pix " with a
// trailing space falls through to the generic one.
DailySalesReportScreen::MethodStyle DailySalesReportScreen::methodStyle(const QString& method)
{
    const QString name = method.toLower();
    if (name == QLatin1String("pix"))
        return {MaterialIcon::qrCode, kSalesTeal};
    if (name == QLatin1String("dinheiro"))
        return {MaterialIcon::localAtm, kSalesGreen};
    // The accented spelling needs QStringLiteral: QLatin1String would read the UTF-8 bytes of "ã"
    // as two separate characters and never match.
    if (name == QStringLiteral("cartão de crédito") || name == QLatin1String("cartao de credito"))
        return {MaterialIcon::creditCard, kSalesBlue};
    if (name == QStringLiteral("cartão de débito") || name == QLatin1String("cartao de debito"))
        return {MaterialIcon::creditCard, kSalesPurple};
    return {MaterialIcon::payment, kSalesSlate};
}

// The result is never below 1, which the grid loop in fillLineChart() needs in order to end. Up to
// 100 the steps are round numbers; above that the largest amount is cut in five, so 480 gives 96
// and grid lines at 0, 96, 192, 288, 384 and 480.
double DailySalesReportScreen::chartStep(double max)
{
    if (max <= 5)
        return 1;
    if (max <= 25)
        return 5;
    if (max <= 100)
        return 10;
    return max / 5;
}

// The span is the difference, not the count of hours: 9 to 17 is 8 and labels every hour, 9 to 18
// is 9 and labels every second one.
int DailySalesReportScreen::hourLabelStep(int firstHour, int lastHour)
{
    return lastHour - firstHour <= 8 ? 1 : 2;
}

QList<QPointF> DailySalesReportScreen::chartPoints(const reports::DailySalesReport& report)
{
    QList<QPointF> points;
    // Hours without sales are left out rather than drawn as zero, so sales at 10 and 13 are joined
    // directly, with no dip between them.
    for (auto it = report.salesByHour.begin(); it != report.salesByHour.end(); ++it)
        if (it->second > 0)
            points.append(QPointF(it->first, it->second));
    // fillLineChart() takes the first and last points as the ends of the hour axis, and the spline
    // needs its points from left to right.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return points;
}

namespace {

// One coordinate of the first control points of the smooth Bezier chain through the points: the
// tridiagonal system the spline series solves, by forward elimination and back substitution.
QList<double> firstControls(const QList<double>& rhs)
{
    // Needs at least one value, as x[0] is read off before the loop; splineOutline() calls it with
    // two or more.
    const qsizetype n = rhs.size();
    QList<double> x(n), tmp(n);
    // b is the running pivot. The diagonal is 2, then 4 for the inner rows and 3.5 for the last,
    // with 1 beside it throughout. The pivots stay at 2 or more, so no division by zero can occur
    // and no rows need swapping. For right-hand sides 2 and 5: x[0] = 1, tmp[1] = 0.5, b = 3 and
    // x[1] = 4/3.
    double b = 2.0;
    x[0] = rhs[0] / b;
    for (qsizetype i = 1; i < n; ++i) {
        tmp[i] = 1 / b;
        b = (i < n - 1 ? 4.0 : 3.5) - tmp[i];
        x[i] = (rhs[i] - x[i - 1]) / b;
    }
    // Runs from the last row upwards, because each value is corrected by the finished one after
    // it. In the example above x[0] becomes 1 - 0.5 * 4/3 = 1/3.
    for (qsizetype i = 1; i < n; ++i)
        x[n - i - 1] -= tmp[n - i] * x[n - i];
    return x;
}

} // namespace

// Finds two Bezier control points for each segment, then samples the segments. Fewer than two
// points come back unchanged. Seven points make six segments and, at 16 samples each, 97 outline
// points.
QList<QPointF> DailySalesReportScreen::splineOutline(const QList<QPointF>& points, int samplesPerSegment)
{
    const qsizetype n = points.size() - 1;
    if (n < 1)
        return points;
    QList<QPointF> first(n), second(n);
    // With a single segment the first and last rows of the system would be the same row, so it is
    // solved by hand. The controls land at the thirds of the segment, which makes it straight:
    // from 0 to 3 they are 1 and 2.
    if (n == 1) {
        first[0] = (2 * points[0] + points[1]) / 3;
        second[0] = 2 * first[0] - points[0];
    } else {
        QList<double> rx(n), ry(n);
        // x and y are solved as separate systems with the same matrix. For x values 0, 1 and 2 the
        // right-hand sides are 2 and 5, which give first controls 1/3 and 4/3, so evenly spaced
        // points stay evenly spaced.
        rx[0] = points[0].x() + 2 * points[1].x();
        ry[0] = points[0].y() + 2 * points[1].y();
        for (qsizetype i = 1; i < n - 1; ++i) {
            rx[i] = 4 * points[i].x() + 2 * points[i + 1].x();
            ry[i] = 4 * points[i].y() + 2 * points[i + 1].y();
        }
        // The last row is halved so that the coefficient beside its diagonal is 1 like in the
        // other rows; firstControls() relies on that and uses 3.5 for the diagonal.
        rx[n - 1] = (8 * points[n - 1].x() + points[n].x()) / 2.0;
        ry[n - 1] = (8 * points[n - 1].y() + points[n].y()) / 2.0;
        const QList<double> cx = firstControls(rx);
        const QList<double> cy = firstControls(ry);
        for (qsizetype i = 0; i < n; ++i) {
            first[i] = QPointF(cx[i], cy[i]);
            // The second control mirrors the next segment's first control through the shared
            // point, so the curve passes it without a kink. The last segment has no successor and
            // takes the midpoint between its first control and the end point.
            second[i] = i < n - 1 ? 2 * points[i + 1] - QPointF(cx[i + 1], cy[i + 1]) : (points[n] + first[n - 1]) / 2;
        }
    }
    QList<QPointF> outline;
    outline.reserve(n * samplesPerSegment + 1);
    // t stops short of 1, because the next segment begins with that same point at t = 0; only the
    // very last point has to be appended after the loop.
    for (qsizetype i = 0; i < n; ++i)
        for (int k = 0; k < samplesPerSegment; ++k) {
            const double t = double(k) / samplesPerSegment;
            const double u = 1 - t;
            outline.append(u * u * u * points[i] + 3 * u * u * t * first[i] + 3 * u * t * t * second[i] + t * t * t * points[i + 1]);
        }
    outline.append(points.last());
    return outline;
}

QString DailySalesReportScreen::periodDescription() const
{
    return reportPeriodLabel(m_period, m_l10n);
}

// The limit of five must agree with the one in buildLineChart(). If they differed, a refresh could
// keep a straight series where a curve is due. Five points give 1, six give 2.
int DailySalesReportScreen::chartKind(const QList<QPointF>& points)
{
    return points.isEmpty() ? 0 : points.size() > 5 ? 2 : 1;
}

void DailySalesReportScreen::rebuild()
{
    const auto report = m_state.reportsManager().getSalesReport(m_period);
    // A formatted sample stands for the currency format in both fingerprints, so a change of
    // format refreshes the page even when no amount has moved.
    const QString moneySample = AppCurrency::formatOf(m_state).format(1234.5);
    ReportFingerprint shown;
    shown.add(m_period).add(moneySample).add(report.totalSold).add(report.totalReceived).add(report.totalPending).add(report.orders)
        .add(report.pendingOrders).add(report.averageTicket);
    for (auto it = report.salesByHour.begin(); it != report.salesByHour.end(); ++it)
        shown.add(it->first).add(it->second);
    for (auto it = report.receivedByMethod.begin(); it != report.receivedByMethod.end(); ++it)
        shown.add(it->first).add(it->second);
    // m_content is tested too, because m_shown starts at a plain 0 that says nothing about a page
    // having been built.
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    // The tiles' colours and the methods' rows belong to the page; a change there builds it again.
    ReportFingerprint frame;
    // Conditions go in here, not amounts. Pending orders going from 3 to 4 only set a label again,
    // while going from 1 to 0 changes the tile's colour and so builds a new page.
    frame.add(m_period).add(moneySample).add(report.orders == 0).add(report.totalPending > 0).add(report.pendingOrders < 1);
    for (auto it = report.receivedByMethod.begin(); it != report.receivedByMethod.end(); ++it)
        frame.add(it->first);
    if (!m_content || m_frame != frame.value()) {
        m_frame = frame.value();
        const int scrolled = retireReportPage(m_content, m_scroll);
        // These hold pointers into the page just retired. m_methods is also filled by appending
        // and read by row number, so leftovers would shift every figure to the wrong row.
        m_tileValues.clear();
        m_methods.clear();
        m_chartPanel = nullptr;
        m_chartWidget = nullptr;
        // No kind equals -1, so the next fillReport() is sure to build a chart in the new panel.
        m_chartKind = -1;
        if (report.orders == 0) {
            auto* empty = new QWidget(this);
            auto* column = new QVBoxLayout(empty);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(reportTopBar(m_l10n.dailySales(), {}, empty, nullptr));
            connect(addEmptyPageSelector(column, m_l10n, m_period, empty), &PeriodSelector::periodChanged, this,
                    [this](const reports::DateRange& range) { setPeriod(range); });
            column->addWidget(reportEmptyState(MaterialIcon::barChart, m_l10n.noDataAvailable(), empty), 1);
            m_content = empty;
        } else {
            m_content = buildReport(report);
            restoreReportScroll(m_scroll, scrolled);
        }
        m_root->addWidget(m_content);
    }
    // Runs after a fresh build as well, since buildReport() leaves the figures blank. The empty
    // page must be skipped: it has no chart panel for fillReport() to put a chart in.
    if (report.orders != 0)
        fillReport(report);
}

// Reads from the report only what decides the layout: the two conditional tile colours and the
// method names. Anything more read here must also go into the frame fingerprint in rebuild(), or
// it will go stale while the page is kept.
QWidget* DailySalesReportScreen::buildReport(const reports::DailySalesReport& report)
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(m_l10n.dailySales(), {}, page, &actions));
    // The button's callback holds a guarded pointer, so a choice that arrives after the screen is
    // destroyed does nothing.
    QPointer<DailySalesReportScreen> self(this);
    actions->addWidget(buildReportExportButton(m_l10n.uiExportar(),
                                               {{QStringLiteral("pdf"), m_l10n.exportPdf(), ReportExportKind::pdf},
                                                {QStringLiteral("csv"), m_l10n.exportCsv(), ReportExportKind::csv}},
                                               [self](const QString& value) {
                                                   if (self)
                                                       startDetached(self->exportAs(value), "daily sales export");
                                               },
                                               page));
    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("daily-sales-body"));
    m_scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    list->setContentsMargins(16, 16, 16, 80);
    auto* selector = new PeriodSelector(m_l10n, m_period, body);
    connect(selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(selector);

    const auto pair = [&](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        list->addLayout(row);
    };
    pair(buildMetricTile(kSalesGreen, MaterialIcon::attachMoney, m_l10n.uiVendas(), QStringLiteral("sales-sold"), body),
         buildMetricTile(kSalesTeal, MaterialIcon::payments, m_l10n.uiRecebido(), QStringLiteral("sales-received"), body));
    pair(buildMetricTile(report.totalPending > 0 ? kSalesBrand : kSalesBlueGrey, MaterialIcon::warning, m_l10n.uiPendencias(),
                         QStringLiteral("sales-pending"), body),
         buildMetricTile(kSalesBlue, MaterialIcon::receipt, m_l10n.reportOrdersLabel(), QStringLiteral("sales-orders"), body));
    list->addWidget(buildMetricTile(kSalesBrand, MaterialIcon::trendingUp, m_l10n.averageTicket(), QStringLiteral("sales-ticket"), body));
    list->addWidget(buildMetricTile(report.pendingOrders < 1 ? kSalesSlate : kSalesOrange, MaterialIcon::pendingActions,
                                    m_l10n.uiPedidosPendentes(), QStringLiteral("sales-pending-orders"), body));

    list->addSpacing(6);
    list->addWidget(reportLabel(m_l10n.salesByHour(), 17, 700, kSalesInk, body));
    // The panel stays while fillReport() swaps the chart inside it; its fixed height keeps the
    // rows below from moving.
    auto* chartPanel = reportPanel(body, 10, 14);
    chartPanel->setObjectName(QStringLiteral("sales-chart-panel"));
    chartPanel->setFixedHeight(280);
    auto* shadow = new QGraphicsDropShadowEffect(chartPanel);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 18));
    chartPanel->setGraphicsEffect(shadow);
    m_chartPanel = chartPanel;
    list->addWidget(chartPanel);

    list->addSpacing(6);
    list->addWidget(reportLabel(m_l10n.paymentMethods(), 17, 700, kSalesInk, body));
    // fillReport() walks the same map and counts rows, so the rows must be created in this order,
    // one per entry.
    for (auto it = report.receivedByMethod.begin(); it != report.receivedByMethod.end(); ++it)
        list->addWidget(buildPaymentMethodRow(it->first, body));
    list->addStretch();
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    return page;
}

// Writes the figures into widgets that already exist, and replaces the chart only when its kind
// changes. It needs a page made by buildReport().
void DailySalesReportScreen::fillReport(const reports::DailySalesReport& report)
{
    const auto money = AppCurrency::formatOf(m_state);
    // The names are the keys under which buildMetricTile() stored its labels. One without a tile
    // yields a null label and is passed over.
    const std::pair<const char*, QString> values[] = {{"sales-sold", money.format(report.totalSold)},
                                                      {"sales-received", money.format(report.totalReceived)},
                                                      {"sales-pending", money.format(report.totalPending)},
                                                      {"sales-orders", QString::number(report.orders)},
                                                      {"sales-ticket", money.format(report.averageTicket)},
                                                      {"sales-pending-orders", QString::number(report.pendingOrders)}};
    for (const auto& [name, value] : values)
        if (auto* label = m_tileValues.value(QString::fromLatin1(name)))
            label->setText(value);
    int row = 0;
    for (auto it = report.receivedByMethod.begin(); it != report.receivedByMethod.end() && row < m_methods.size(); ++it, ++row) {
        // The share of all money received: 30 out of 120 shows as 25. With nothing received it is
        // 0, which avoids dividing by zero.
        const double percentage = report.totalReceived > 0 ? it->second / report.totalReceived * 100 : 0;
        m_methods[row].amount->setText(money.format(it->second));
        m_methods[row].percent->setText(reportPercentText(percentage));
    }
    const QList<QPointF> points = chartPoints(report);
    const int kind = chartKind(points);
    if (kind != m_chartKind) {
        // A line becomes a curve past five points; that, or no points at all, takes a chart of its own.
        m_chartKind = kind;
        // The series and axes go with the view that owns their chart, so the pointers to them are
        // cleared at once. For kind 0 they stay null, and that is how fillLineChart() knows there
        // is nothing to draw on.
        delete m_chartWidget;
        m_line = m_upper = m_lower = nullptr;
        m_dots = nullptr;
        m_x = m_y = nullptr;
        m_chartWidget = buildLineChart(report, m_chartPanel);
        m_chartPanel->layout()->addWidget(m_chartWidget);
    }
    fillLineChart(points);
}

// The name does three jobs: object name, style selector and key in m_tileValues, so it must be
// unique on the page. Selecting by it keeps the border on the tile alone; QLabel is a QFrame too
// and a bare QFrame rule would frame the labels inside.
QWidget* DailySalesReportScreen::buildMetricTile(const QColor& color, MaterialIcon icon, const QString& label, const QString& name,
                                                 QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    tile->setProperty("tileColor", color);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }").arg(name));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(reportIconSquare(icon, color, 28, 16, 0.12, tile));
    auto* caption = new ElidedLabel(label, tile);
    caption->setStyleSheet(QStringLiteral("font-size: 13px; color: #6B6B6B; border: none; background: transparent;"));
    top->addWidget(caption, 1);
    column->addLayout(top);
    auto* valueLabel = reportLabel({}, 22, 800, color, tile);
    valueLabel->setObjectName(QStringLiteral("sales-tile-value"));
    column->addWidget(valueLabel);
    m_tileValues.insert(name, valueLabel);
    return tile;
}

// Icon and colour are matched on the raw method name, while the text shown is the label made from
// it. The row's two labels are appended to m_methods, so the order of calls decides which entry
// fills them.
QWidget* DailySalesReportScreen::buildPaymentMethodRow(const QString& method, QWidget* parent)
{
    const MethodStyle style = methodStyle(method);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("sales-method"));
    row->setProperty("method", method);
    row->setProperty("glyph", int(style.icon));
    row->setProperty("methodColor", style.color);
    row->setStyleSheet(QStringLiteral("QFrame#sales-method { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(reportIconSquare(style.icon, style.color, 40, 22, 0.10, row, 10));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = reportLabel(OrderPaymentRules::paymentMethodLabel(method, m_l10n), 15, 700, kSalesInk, row);
    name->setObjectName(QStringLiteral("sales-method-name"));
    texts->addWidget(name);
    MethodTexts figures;
    figures.amount = reportLabel({}, 13, 500, QColor(0x6B, 0x6B, 0x6B), row);
    figures.amount->setObjectName(QStringLiteral("sales-method-amount"));
    texts->addWidget(figures.amount);
    layout->addLayout(texts, 1);
    figures.percent = reportPill({}, style.color, 0.12, 12, row);
    figures.percent->setObjectName(QStringLiteral("sales-method-percent"));
    layout->addWidget(figures.percent);
    m_methods.append(figures);
    return row;
}

// Makes the series and axes without data; fillLineChart() supplies it. The report only decides
// between a message and a chart, and between a straight and a curved line. In the message case the
// series members are left untouched, so the caller must have cleared them.
QWidget* DailySalesReportScreen::buildLineChart(const reports::DailySalesReport& report, QWidget* parent)
{
    const auto money = AppCurrency::formatOf(m_state);
    const QList<QPointF> points = chartPoints(report);
    if (points.isEmpty()) {
        auto* none = reportLabel(m_l10n.noDataAvailable(), 14, 500, QColor(0x8A, 0x8A, 0x8E), parent);
        none->setObjectName(QStringLiteral("sales-chart-empty"));
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    auto* view = new QChartView(parent);
    view->setObjectName(QStringLiteral("sales-chart"));
    auto* chart = new QChart();
    prepareChartView(view, chart);
    // Curved above five points, straight otherwise, over the tinted area. An area draws its edge straight
    // between its points whatever series bounds it, so the line is a series of its own and the area
    // follows the curve's samples.
    m_line = points.size() > 5 ? new QSplineSeries() : new QLineSeries();
    m_line->setObjectName(QStringLiteral("sales-line"));
    m_line->setPen(QPen(theme::primary, 3));
    // An area series does not own its bounding series: they are its children.
    auto* area = new QAreaSeries();
    m_upper = new QLineSeries(area);
    m_upper->setObjectName(QStringLiteral("sales-area-edge"));
    m_lower = new QLineSeries(area);
    area->setUpperSeries(m_upper);
    area->setLowerSeries(m_lower);
    area->setObjectName(QStringLiteral("sales-area"));
    QColor fill = theme::primary;
    fill.setAlphaF(0.10f);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    m_dots = new QScatterSeries();
    m_dots->setObjectName(QStringLiteral("sales-dots"));
    m_dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_dots->setMarkerSize(12); // radius 4 inside a 2 px white ring
    m_dots->setColor(theme::primary);
    m_dots->setBorderColor(Qt::white);
    m_dots->setPen(QPen(Qt::white, 2));
    // Series are painted in the order they are added: the area lies lowest, the line over it and
    // the dots on top.
    chart->addSeries(area);
    chart->addSeries(m_line);
    chart->addSeries(m_dots);

    QFont small;
    small.setPixelSize(10);
    m_x = new QCategoryAxis();
    m_x->setObjectName(QStringLiteral("sales-chart-x"));
    // Puts each label at its own value, in line with the grid line, instead of centred between two
    // values. Both axes use categories so that their labels can be free text such as formatted
    // money.
    m_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_x->setLabelsFont(small);
    m_x->setLabelsColor(QColor(0x75, 0x75, 0x75));
    m_x->setGridLinePen(QPen(kSalesGrid, 1));
    m_x->setLineVisible(false);
    m_y = new QCategoryAxis();
    m_y->setObjectName(QStringLiteral("sales-chart-y"));
    m_y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_y->setLabelsFont(small);
    m_y->setLabelsColor(QColor(0x75, 0x75, 0x75));
    m_y->setGridLinePen(QPen(kSalesGrid, 1));
    m_y->setLineVisible(false);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    // A series can only be attached to an axis once both belong to the same chart, so this comes
    // after the addSeries() and addAxis() calls.
    for (auto* series : QList<QAbstractSeries*>{area, m_line, m_dots}) {
        series->attachAxis(m_x);
        series->attachAxis(m_y);
    }
    // The view releases, and does not delete, the empty chart it was made with.
    QChart* placeholder = view->chart();
    view->setChart(chart);
    delete placeholder;
    // The view is the context object, so the connection ends with it. The money format is a copy
    // from the time of building; a changed format alters the frame fingerprint and leads to a new
    // page, and so to a new copy.
    QObject::connect(m_dots, &QScatterSeries::hovered, view, [this, money](const QPointF& point, bool state) {
        if (state)
            QToolTip::showText(QCursor::pos(), m_l10n.uiH(int(point.x())) + u'\n' + money.format(point.y()));
        else
            QToolTip::hideText();
    });
    return view;
}

// Replaces the data of an existing chart in place. It does nothing when there are no points or
// when the panel holds only the message.
void DailySalesReportScreen::fillLineChart(const QList<QPointF>& points)
{
    if (points.isEmpty() || !m_line)
        return;
    const auto money = AppCurrency::formatOf(m_state);
    double max = 0;
    for (const auto& p : points)
        max = std::max(max, p.y());
    // The spline series bends its own line, so it is given the bare points; the area needs the
    // sampled curve to follow the same path. The series' type tells which chart was built.
    const QList<QPointF> edge = m_line->type() == QAbstractSeries::SeriesTypeSpline ? splineOutline(points) : points;
    QList<QPointF> floor;
    floor.reserve(edge.size());
    // The lower edge repeats the x values of the upper one at zero, so both edges start and end
    // together.
    for (const auto& p : edge)
        floor.append(QPointF(p.x(), 0));
    m_line->replace(points);
    m_upper->replace(edge);
    m_lower->replace(floor);
    m_dots->replace(points);
    const int first = int(points.first().x());
    const int last = int(points.last().x());
    QList<std::pair<QString, double>> hours;
    const int step = hourLabelStep(first, last);
    // The last hour may go without a label: from 9 to 18 the step is 2 and the labels stop at 17.
    for (int hour = first; hour <= last; hour += step)
        hours.append({m_l10n.uiH(hour), hour});
    setAxisCategories(m_x, hours);
    // Half an hour is added on both sides. It keeps the outer dots off the border and gives a
    // single hour some width: 14 alone spans 13.5 to 14.5.
    m_x->setRange(first - 0.5, last + 0.5);
    QList<std::pair<QString, double>> amounts;
    // A tenth of headroom above the largest amount: 100 gives 110, with grid lines every 10 from 0
    // to 110. chartPoints() keeps only positive amounts, so the range is never empty.
    const double top = max * 1.1;
    const double gridStep = chartStep(max);
    // The small tolerance keeps a line that falls right on the top from being lost to rounding.
    for (double v = 0; v <= top + 1e-9; v += gridStep)
        amounts.append({money.format(v), v});
    setAxisCategories(m_y, amounts);
    m_y->setRange(0, top);
}

// The value is taken by copy because a coroutine may outlive the caller's string. Anything other
// than "pdf" or "csv" ends it without a message.
QCoro::Task<> DailySalesReportScreen::exportAs(QString value)
{
    if (value != QLatin1String("pdf") && value != QLatin1String("csv"))
        co_return;
    // The report, label and period are read now and copied into the lambda, so changing the period
    // during an export does not alter what is written.
    auto report = m_state.reportsManager().getSalesReport(m_period);
    auto label = periodDescription();
    std::function<QCoro::Task<void>(reports::ReportExports&)> run;
    if (value == QLatin1String("pdf"))
        run = [report, label, period = m_period](reports::ReportExports& exports) {
            return exports.exportDailySalesPdf(report, label, period);
        };
    else
        run = [report, period = m_period](reports::ReportExports& exports) { return exports.exportSalesCsv(report, period); };
    // The runner gets a guarded pointer to the screen, and nothing here touches a member after the
    // wait, so the screen may be closed while the export is still running.
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

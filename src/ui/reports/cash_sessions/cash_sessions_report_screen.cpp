/*
 * Shows the latest closed cash sessions as totals, a painted bar chart, best and weakest
 * highlights and one card per session, with a PDF export. A rebuild picks the sessions, sums their
 * orders, and replaces the page when a fingerprint of the displayed data has changed. Sessions and
 * their totals travel as two lists matched by index, so both must keep the same order and length.
 * Tapping a card hides the page and puts a detail screen in the same layout; closing it brings the
 * page back and schedules a rebuild. The chart gets its bars once, at construction, and is
 * replaced along with the page.
 */
#include "reports/cash_sessions/cash_sessions_report_screen.h"

#include "cash/cash_session_detail_screen.h"
#include "cash/cash_session_summaries.h"
#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/money.h"
#include "reports/common/report_export_menu.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mesavo::ui {

namespace cash_sessions_detail {

const QColor kSessionsGreen{0x2E, 0x7D, 0x32};
const QColor kSessionsBlue{0x15, 0x65, 0xC0};
const QColor kSessionsOrange{0xE6, 0x51, 0x00};
const QColor kSessionsPurple{0x6A, 0x1B, 0x9A};
const QColor kSessionsInk{0x2B, 0x23, 0x20};
const QColor kSessionsGrey{0x75, 0x75, 0x75};
const QColor kSessionsGrid{0xE6, 0xE6, 0xE6};
// The values setLimit accepts and the selector offers. The screen's starting limit of 10 must stay
// among them, or the box would show the first entry while another limit is in force.
constexpr int kSessionsLimits[] = {5, 10, 20, 30};

// About five round steps from 0 to top: 1, 2 or 5 times a power of ten.
QList<double> niceTicks(double top)
{
    // For a top of 120 the raw step is 24 and the power 10; 10 and 20 are too small, so the step
    // is 50 and the ticks are 0, 50 and 100. For a top of 100 the raw step is 20, which fits
    // exactly and gives six ticks.
    QList<double> ticks;
    // Written as a negation so that NaN is turned away too; the logarithm below needs a positive
    // number.
    if (!(top > 0))
        return ticks;
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // The factor 10 covers raw steps above five times the power: a raw step of 7 has power 1 and
    // becomes 10.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // Multiplying the index, rather than adding the step repeatedly, keeps rounding errors from
    // piling up. The small tolerance keeps the last tick when top is a multiple of the step.
    for (int i = 0; i * step <= top + 1e-9; ++i)
        ticks.append(i * step);
    return ticks;
}

// A clickable card: the whole surface opens the session.
class SessionTapFrame : public QFrame {
public:
    // The tap is a plain callback because the class has no Q_OBJECT and so no signals of its own.
    // An empty callback is allowed and does nothing.
    SessionTapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release counts only inside the frame, so dragging off the card before letting go
        // cancels the tap. The callback must not delete the card at once, because the base handler
        // still runs on it afterwards.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace cash_sessions_detail

using namespace cash_sessions_detail;

// Axis, ticks and label width are worked out once here, as the bars do not change later. The
// localizations are kept by reference and must outlive the chart.
CashSessionsBarChart::CashSessionsBarChart(QList<Bar> bars, CurrencyFormat money, const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), m_bars(std::move(bars)), m_money(std::move(money)), m_l10n(l10n)
{
    setObjectName(QStringLiteral("sessions-chart"));
    setMouseTracking(true);
    double largest = 0;
    for (const auto& bar : m_bars)
        largest = std::max(largest, bar.sold);
    // A largest total of 500 gives an axis to 600, so the tallest bar fills five sixths of the
    // plot. The fallback of 100 also keeps the later divisions by m_top valid when nothing was
    // sold.
    m_top = largest > 0 ? largest * 1.2 : 100;
    m_ticks = niceTicks(m_top);
    // Must be the same 10 pixel font that paintEvent uses, or the measured column would not fit
    // the labels drawn in it.
    QFont small = font();
    small.setPixelSize(10);
    const QFontMetrics metrics(small);
    for (double tick : m_ticks)
        m_labelWidth = std::max(m_labelWidth, metrics.horizontalAdvance(m_money.format(tick)));
    // Without animations m_grown stays at its initial 1.0 and the first paint shows full bars.
    // With them it runs from 0 to 1, repainting at each step.
    if (animations::enabled()) {
        m_grown = 0;
        m_growth = new QVariantAnimation(this);
        m_growth->setStartValue(0.0);
        m_growth->setEndValue(1.0);
        m_growth->setDuration(150);
        m_growth->setEasingCurve(QEasingCurve::Linear);
        connect(m_growth, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_grown = value.toDouble();
            update();
        });
        m_growth->start();
    }
}

// Painting, bar positions and hit testing all start from this rectangle, so a change to the
// margins moves them together.
QRectF CashSessionsBarChart::plotArea() const
{
    // The money labels at the left (at least 50, wide enough for the longest whole), 30 for the positions below.
    const int left = m_labelWidth + 8;
    // With a label column of 50, a chart 800 wide and 250 high gives left 58, width 732 and height
    // 210. The minimum of 10 keeps the plot from turning empty or negative in a very small widget,
    // where the slot width is used as a divisor.
    return QRectF(left, 10, std::max(10, width() - left - 10), std::max(10, height() - 10 - 30));
}

// The index is not checked, so callers must pass one within the bars.
QRectF CashSessionsBarChart::barRect(int index) const
{
    const QRectF plot = plotArea();
    // Each bar sits in the middle of an equal share of the width. Four bars in a plot 400 wide get
    // slots of 100, and the first bar runs from 42 to 58 past the left edge.
    const double slot = plot.width() / std::max<qsizetype>(1, m_bars.size());
    const double cx = plot.left() + slot * (index + 0.5);
    // The clamp gives a negative total a bar of no height instead of one below the base line.
    const double h = plot.height() * std::clamp(m_bars[index].sold / m_top, 0.0, 1.0);
    return QRectF(cx - 8, plot.bottom() - h, 16, h);
}

// The position counts from 1, matching the number painted below the bar.
QString CashSessionsBarChart::tooltipFor(int index) const
{
    const Bar& bar = m_bars[index];
    return m_l10n.reportCashSessionBarTip(index + 1, m_money.format(bar.sold), m_money.format(bar.received));
}

// Returns -1 outside the plot and in the gaps between bars. Only the horizontal distance matters,
// so pointing above a short bar, or at the place of one without sales, still finds it.
int CashSessionsBarChart::barAt(const QPointF& point) const
{
    const QRectF plot = plotArea();
    if (!plot.contains(point) || m_bars.isEmpty())
        return -1;
    const double slot = plot.width() / m_bars.size();
    const int index = int((point.x() - plot.left()) / slot);
    // QRectF counts its right edge as inside, and a point there would give an index one past the
    // last bar.
    if (index < 0 || index >= m_bars.size())
        return -1;
    // The reach is a quarter slot to each side of the centre, but at least 12, a little more than
    // the bar's half width of 8. Slots of 100 give 25; slots of 30 would give 7.5 and so use 12.
    return std::abs(point.x() - (plot.left() + slot * (index + 0.5))) <= std::max(12.0, slot / 4) ? index : -1;
}

void CashSessionsBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotArea();
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    // Horizontal grid lines and their money labels; no vertical lines.
    for (double tick : m_ticks) {
        // Uses the same scale as barRect, so a bar worth exactly one tick ends on that tick's
        // line.
        const double y = plot.bottom() - plot.height() * tick / m_top;
        painter.setPen(QPen(kSessionsGrid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kSessionsGrey);
        painter.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         m_money.format(tick));
    }
    painter.setPen(QPen(kSessionsGrid, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    for (int i = 0; i < m_bars.size(); ++i) {
        QRectF bar = barRect(i);
        // Only the top edge moves while the chart grows; the base stays put, and hit testing goes
        // on using the full-size layout.
        bar.setTop(bar.bottom() - bar.height() * m_grown);
        if (bar.height() > 0) {
            // Square at the base, 6 round at the top.
            const double r = std::min(6.0, bar.height());
            // The radius shrinks with the bar, so a bar 3 high is rounded by 3 and its curves do
            // not dip below the base.
            QPainterPath path;
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            painter.fillPath(path, theme::primary);
        }
        painter.setPen(kSessionsGrey);
        // The number is centred on the full-height rectangle and drawn outside the height check,
        // so a session without sales keeps its position label.
        const QRectF slot(barRect(i).center().x() - 20, plot.bottom() + 6, 40, 18);
        painter.drawText(slot, Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
    }
}

// Moves arrive without a pressed button because the constructor turned mouse tracking on.
void CashSessionsBarChart::mouseMoveEvent(QMouseEvent* event)
{
    const int index = barAt(event->position());
    if (index >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), tooltipFor(index), this);
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

void CashSessionsBarChart::leaveEvent(QEvent* event)
{
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

// An empty factory is replaced by the one made from the scope. The scope is held by reference and
// must outlive the screen.
CashSessionsReportScreen::CashSessionsReportScreen(const DesktopScope& scope, ReportExportsFactory exports, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_exports(exports ? std::move(exports) : reportExportsFactory(scope)),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(scope.state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("cash-sessions-screen"), m_root);
    // The first page is built directly rather than scheduled, so m_content is set by the time the
    // constructor returns.
    rebuild();
}

// Values not on offer are ignored. The rebuild goes through the scheduler because it retires the
// page holding the combo box whose signal leads here.
void CashSessionsReportScreen::setLimit(int limit)
{
    if (std::find(std::begin(kSessionsLimits), std::end(kSessionsLimits), limit) == std::end(kSessionsLimits))
        return;
    m_limit = limit;
    m_scheduler->schedule();
}

QList<std::shared_ptr<CashSession>> CashSessionsReportScreen::shownSessions() const
{
    QList<std::shared_ptr<CashSession>> closed;
    // Skipping null entries and open sessions is what lets the sort below read closedAt unchecked.
    for (const auto& session : m_scope.state.cashSessions())
        if (session && session->closedAt)
            closed.append(session);
    // Stable, so sessions closed at the same moment keep the order the state gives them.
    std::stable_sort(closed.begin(), closed.end(), [](const auto& a, const auto& b) { return *a->closedAt > *b->closedAt; });
    if (closed.size() > m_limit)
        closed.resize(m_limit);
    return closed;
}

QString CashSessionsReportScreen::durationText(const CashSession& session, const AppLocalizations& l10n)
{
    // A session still open counts from opening to opening, which gives zero hours and zero
    // minutes.
    const LocalDateTime end = session.closedAt ? *session.closedAt : session.openedAt;
    // Leftover seconds are dropped: 2 hours, 15 minutes and 50 seconds is 135 minutes, passed on
    // as 2 and 15. Minutes are not padded with a zero.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(end - session.openedAt).count();
    return l10n.uiHM(QString::number(minutes / 60), QString::number(minutes % 60));
}

QString CashSessionsReportScreen::dateText(const CashSession& session)
{
    const LocalDateTime when = session.closedAt ? *session.closedAt : session.openedAt;
    return QStringLiteral("%1/%2/%3").arg(when.day()).arg(when.month()).arg(when.year());
}

// May be called at any time, also while a detail is open; it returns early when nothing displayed
// has changed.
void CashSessionsReportScreen::rebuild()
{
    const auto sessions = shownSessions();
    // Sums only: the index rows of the sessions' orders, no order decoded.
    const auto summaries = cashSessionTotals(m_scope.state.orderHistory(), sessions);
    ReportFingerprint shown;
    // A fixed sample amount stands for the currency format, so switching currency or its notation
    // rebuilds the page even when the sums stay equal.
    shown.add(m_limit).add(AppCurrency::formatOf(m_scope.state).format(1234.5));
    // Any further session figure put on the page must be added here as well, or a change to it
    // alone would leave the old page up.
    for (int i = 0; i < sessions.size(); ++i)
        shown.add(sessions[i]->id).add(sessions[i]->openedAt).add(sessions[i]->closedAt).add(summaries[i].salesTotal)
            .add(summaries[i].receivedTotal).add(summaries[i].receivableTotal).add(summaries[i].unsettledOrdersCount)
            .add(summaries[i].ordersCount);
    // The check on m_content makes the first build happen whatever the fingerprint is, since
    // m_shown starts as 0.
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    // The scroll position has to be taken from the old page before the new one replaces it; it is
    // given back below once buildReport has set the new scroll area.
    const int scrolled = retireReportPage(m_content, m_scroll);
    if (sessions.isEmpty()) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 0, 0, 0);
        // No place for actions is requested here, so the empty page has no export button.
        column->addWidget(reportTopBar(m_scope.l10n.cashSessions(), {}, empty, nullptr));
        auto* state = reportEmptyState(MaterialIcon::receiptLong, m_scope.l10n.noDataAvailable(), empty);
        auto* hint = reportLabel(m_scope.l10n.closeCash(), 13, 400, QColor(0x8A, 0x8A, 0x8E), state);
        hint->setObjectName(QStringLiteral("sessions-empty-hint"));
        hint->setAlignment(Qt::AlignCenter);
        // Puts the hint just before the last item of the layout: with four items it goes in at
        // index 3 and the old last one moves to 4. The cast relies on the empty state using a
        // QVBoxLayout.
        static_cast<QVBoxLayout*>(state->layout())->insertWidget(state->layout()->count() - 1, hint, 0, Qt::AlignHCenter);
        column->addWidget(state, 1);
        m_content = empty;
    } else {
        m_content = buildReport(sessions, summaries);
        restoreReportScroll(m_scroll, scrolled);
    }
    // A page rebuilt behind an open detail must stay hidden, or both would share the layout;
    // closeSession shows it later.
    m_content->setVisible(!m_detail);
    m_root->addWidget(m_content);
}

// Needs at least one session, because the highlights read index 0 and the average divides by the
// count. The rebuild sends an empty list down its other branch.
QWidget* CashSessionsReportScreen::buildReport(const QList<std::shared_ptr<CashSession>>& sessions,
                                               const QList<CashSessionTotals>& summaries)
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Filled in by reportTopBar through the pointer passed below, then used for the export button.
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(l10n.cashSessions(), {}, page, &actions));
    // The menu callback holds a guarded pointer, so a choice arriving after the screen is gone
    // does nothing.
    QPointer<CashSessionsReportScreen> self(this);
    actions->addWidget(buildReportExportButton(l10n.uiExportar(), {{QStringLiteral("pdf"), l10n.exportPdf(), ReportExportKind::pdf}},
                                               [self](const QString& value) {
                                                   if (self)
                                                       startDetached(self->exportAs(value), "cash sessions export");
                                               },
                                               page));
    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("sessions-body"));
    m_scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    list->setContentsMargins(16, 16, 16, 80);
    list->addWidget(buildLimitSelector(body));

    double sold = 0, received = 0, pending = 0;
    int unsettled = 0;
    // Both start at the first session and move only on a strictly better or worse total. Sales of
    // 300, 500, 500 and 100 give best 1 and weakest 3. With a single session both highlights show
    // that same one.
    int best = 0, weakest = 0;
    for (int i = 0; i < summaries.size(); ++i) {
        addMoney(sold, summaries[i].salesTotal);
        addMoney(received, summaries[i].receivedTotal);
        addMoney(pending, summaries[i].receivableTotal);
        unsettled += summaries[i].unsettledOrdersCount;
        // Ties keep the newer (earlier) session.
        if (summaries[i].salesTotal > summaries[best].salesTotal)
            best = i;
        if (summaries[i].salesTotal < summaries[weakest].salesTotal)
            weakest = i;
    }
    // The division is done in Money rather than on the double: 900 over three sessions gives 300.
    const double average = Money::fromReal(sold).dividedBy(sessions.size()).toReal();
    // Both callbacks ignore their arguments: two columns whatever the width, and tiles 146 high.
    auto* grid = new ReportColumnGrid([](int) { return 2; }, [](int, int) { return 146; }, 12, 12, body);
    grid->setObjectName(QStringLiteral("sessions-metrics"));
    // The pending tile is orange only while an amount is outstanding and green otherwise; its
    // subtitle counts the unsettled orders of all shown sessions.
    const struct {
        QString title;
        QString value;
        QString subtitle;
        MaterialIcon icon;
        QColor color;
        const char* name;
    } tiles[] = {{l10n.uiVendidoMetric(), money.format(sold), l10n.uiSessoesCount(sessions.size()),
                  MaterialIcon::attachMoney, kSessionsGreen, "sessions-sold"},
                 {l10n.reportReceivedLabel(), money.format(received), l10n.uiTotalEmCaixa(), MaterialIcon::payments, kSessionsBlue,
                  "sessions-received"},
                 {l10n.reportPendingLabel(), money.format(pending), l10n.uiPedidosCount(unsettled), MaterialIcon::warning,
                  pending > 0 ? kSessionsOrange : kSessionsGreen, "sessions-pending"},
                 {l10n.uiMediaEmVendas(), money.format(average), l10n.uiPorSessao(), MaterialIcon::analytics, kSessionsPurple,
                  "sessions-average"}};
    for (const auto& t : tiles) {
        auto* card = new MetricCard(t.icon, t.title, t.value, t.color, t.subtitle, grid);
        card->setObjectName(QString::fromLatin1(t.name));
        card->setProperty("tileColor", t.color);
        grid->addTile(card);
    }
    list->addWidget(grid);

    list->addWidget(reportLabel(l10n.uiVendasSessao(), 17, 700, kSessionsInk, body));
    auto* chartPanel = reportPanel(body, 10, 14);
    chartPanel->setFixedHeight(280);
    auto* shadow = new QGraphicsDropShadowEffect(chartPanel);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 18));
    chartPanel->setGraphicsEffect(shadow);
    // The bars follow the session order, so bar 1 is the most recently closed session and the
    // numbers match the order of the cards further down.
    QList<CashSessionsBarChart::Bar> bars;
    for (const auto& s : summaries)
        bars.append({s.salesTotal, s.receivedTotal});
    chartPanel->layout()->addWidget(new CashSessionsBarChart(bars, money, m_scope.l10n, chartPanel));
    list->addWidget(chartPanel);

    auto* highlights = new ReportSplitRow(
        buildHighlightCard(kSessionsGreen, MaterialIcon::emojiEvents, sessions[best], summaries[best], l10n.uiMelhorSessaoVendas(),
                           QStringLiteral("sessions-best"), body),
        buildHighlightCard(kSessionsOrange, MaterialIcon::trendingDown, sessions[weakest], summaries[weakest], l10n.uiMenorSessaoVendas(),
                           QStringLiteral("sessions-weakest"), body),
        420, 1, 1, 12, body);
    highlights->setObjectName(QStringLiteral("sessions-highlights"));
    list->addWidget(highlights);

    list->addWidget(reportLabel(l10n.detailedHistory(), 17, 700, kSessionsInk, body));
    for (int i = 0; i < sessions.size(); ++i)
        list->addWidget(buildSessionCard(sessions[i], summaries[i], body));
    list->addStretch();
    // From here the scroll area owns the body, whose layout has already been filled.
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    return page;
}

QWidget* CashSessionsReportScreen::buildLimitSelector(QWidget* parent)
{
    auto* panel = reportPanel(parent, 12, 14);
    panel->setObjectName(QStringLiteral("sessions-limit-panel"));
    panel->setStyleSheet(QStringLiteral("QFrame#sessions-limit-panel { background: white; border: 1px solid #E9E1DC; border-radius: 14px; }"));
    // A widget keeps the layout it already has, so the panel's own one must be deleted before the
    // row can take its place.
    delete panel->layout();
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::filterAlt, 20, theme::primary, panel));
    row->addWidget(reportLabel(m_scope.l10n.uiMostrar(), 14, 600, kSessionsInk, panel));
    row->addStretch();
    auto* box = new QComboBox(panel);
    box->setObjectName(QStringLiteral("report-sessions-limit"));
    for (int n : kSessionsLimits)
        box->addItem(m_scope.l10n.lastSessions(n), n);
    // findData returns -1 for a limit not in the list; the first entry is then selected instead of
    // a blank box.
    box->setCurrentIndex(std::max(0, box->findData(m_limit)));
    QPointer<CashSessionsReportScreen> self(this);
    // The activated signal comes from a user's choice only, so setting the current index above
    // does not call setLimit.
    connect(box, &QComboBox::activated, this, [self, box](int index) {
        const QVariant value = box->itemData(index);
        if (self && value.isValid())
            self->setLimit(value.toInt());
    });
    row->addWidget(box);
    return panel;
}

QWidget* CashSessionsReportScreen::buildHighlightCard(const QColor& color, MaterialIcon icon, const std::shared_ptr<CashSession>& session,
                                                      const CashSessionTotals& summary, const QString& label,
                                                      const QString& name, QWidget* parent)
{
    const auto money = AppCurrency::formatOf(m_scope.state);
    QPointer<CashSessionsReportScreen> self(this);
    // The lambda shares ownership of the session, so the card can still open it if the state's
    // list has changed since.
    auto* card = new SessionTapFrame([self, session] {
        if (self)
            self->openSession(session);
    }, parent);
    card->setObjectName(name);
    card->setProperty("sessionId", session->id);
    // The name doubles as the style sheet selector, so it must be a valid id. Selecting by id also
    // keeps border and background off the labels inside, since QLabel is itself a QFrame. HexArgb
    // keeps the tint's alpha, which the default colour name would drop.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                            .arg(name, reportTint(color, 0.08).name(QColor::HexArgb), reportTint(color, 0.35).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(new IconLabel(icon, 20, color, card), 0, Qt::AlignTop);
    // Side by side from 420 a card is about 200 wide: the title goes on to a second line rather than being cut.
    auto* title = reportLabel(label, 13, 700, color, card);
    title->setObjectName(QStringLiteral("sessions-highlight-title"));
    title->setWordWrap(true);
    top->addWidget(title, 1);
    column->addLayout(top);
    auto* value = reportLabel(money.format(summary.salesTotal), 22, 800, color, card);
    value->setObjectName(QStringLiteral("sessions-highlight-value"));
    column->addWidget(value);
    column->addWidget(reportLabel(dateText(*session), 12, 400, kSessionsGrey, card));
    return card;
}

// All these cards share one object name for the style sheet; the sessionId property tells them
// apart.
QWidget* CashSessionsReportScreen::buildSessionCard(const std::shared_ptr<CashSession>& session,
                                                    const CashSessionTotals& summary, QWidget* parent)
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    QPointer<CashSessionsReportScreen> self(this);
    auto* card = new SessionTapFrame([self, session] {
        if (self)
            self->openSession(session);
    }, parent);
    card->setObjectName(QStringLiteral("sessions-card"));
    card->setProperty("sessionId", session->id);
    card->setStyleSheet(QStringLiteral("QFrame#sessions-card { background: white; border: 1px solid #EEE6E1; border-radius: 16px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* top = new QHBoxLayout();
    auto* title = reportLabel(l10n.sessionDetails(dateText(*session)), 15, 700, kSessionsInk, card);
    title->setObjectName(QStringLiteral("sessions-card-title"));
    top->addWidget(title, 1);
    top->addWidget(new IconLabel(MaterialIcon::chevronRight, 22, kSessionsGrey, card));
    column->addLayout(top);
    auto* chips = new QWidget(card);
    auto* flow = new FlowLayout(chips, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const struct {
        MaterialIcon icon;
        QString label;
        QString value;
    } metrics[] = {{MaterialIcon::attachMoney, l10n.uiVendidoMetric(), money.format(summary.salesTotal)},
                   {MaterialIcon::payments, l10n.reportReceivedLabel(), money.format(summary.receivedTotal)},
                   {MaterialIcon::warning, l10n.reportPendingLabel(), money.format(summary.receivableTotal)},
                   {MaterialIcon::schedule, l10n.uiDuration(), durationText(*session, l10n)},
                   {MaterialIcon::receipt, l10n.reportOrdersLabel(), QString::number(summary.ordersCount)},
                   {MaterialIcon::localOffer, l10n.averageTicketShort(), money.format(summary.averageTicket())}};
    for (const auto& m : metrics) {
        auto* chip = new QFrame(chips);
        chip->setObjectName(QStringLiteral("sessions-metric"));
        // Keeps chips with short values from shrinking to uneven widths below 130.
        chip->setMinimumWidth(130);
        chip->setStyleSheet(QStringLiteral("QFrame#sessions-metric { background: #F7F0EB; border: none; border-radius: 10px; }"));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(new IconLabel(m.icon, 18, theme::primary, chip));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(reportLabel(m.label, 11, 400, kSessionsGrey, chip));
        auto* value = reportLabel(m.value, 14, 700, kSessionsInk, chip);
        value->setObjectName(QStringLiteral("sessions-metric-value"));
        texts->addWidget(value);
        row->addLayout(texts, 1);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return card;
}

// One detail at a time: a second tap while one is open is ignored, as is a null session.
void CashSessionsReportScreen::openSession(const std::shared_ptr<CashSession>& session)
{
    if (m_detail || !session)
        return;
    auto* detail = new CashSessionDetailScreen(m_scope.state, m_scope.l10n, m_scope.services, session, this);
    detail->setObjectName(QStringLiteral("sessions-detail"));
    QPointer<CashSessionsReportScreen> self(this);
    connect(detail, &CashSessionDetailScreen::closeRequested, this, [self] {
        if (self)
            self->closeSession();
    });
    m_detail = detail;
    // The page is hidden, not destroyed, so it returns at once with its scroll position when the
    // detail closes.
    if (m_content)
        m_content->hide();
    m_root->addWidget(detail);
}

void CashSessionsReportScreen::closeSession()
{
    if (!m_detail)
        return;
    m_detail->hide();
    // This usually runs inside the detail's own closeRequested signal, so deleting it directly
    // would destroy the sender in mid-call. Hiding it first takes it off the screen straight away.
    m_detail->deleteLater();
    // Must be cleared before the next rebuild, which keeps the page hidden for as long as m_detail
    // is set.
    m_detail = nullptr;
    if (m_content)
        m_content->show();
    // The report may have changed while the detail was up.
    m_scheduler->schedule();
}

// The value is taken by copy because a coroutine can outlive the caller's string. Anything other
// than "pdf" ends without exporting.
QCoro::Task<> CashSessionsReportScreen::exportAs(QString value)
{
    if (value != QLatin1String("pdf"))
        co_return;
    // Sessions and orders are gathered before the first suspension, so the document matches the
    // limit and data at the moment of the request.
    auto sessions = shownSessions();
    // The shown sessions' orders only: the document sums them as it would sum every order.
    const OrdersSnapshot selected = cashSessionsOrders(m_scope.state.orderHistory(), sessions);
    auto orders = selected.orders;
    auto items = selected.items;
    // Captures copies, not references, because the export may run after the state has moved on.
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [sessions, orders, items](reports::ReportExports& exports) {
        return exports.exportCashSessionsPdf(sessions, orders, items);
    };
    // The screen is passed as a guarded pointer, as it may be closed while the export is still
    // running.
    auto task = runReportExport(QPointer<QWidget>(this), &m_scope.l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

#include "reports/hub/desktop_reports_dashboard.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_widgets.h"
#include "reports/fixed_decimals.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>
#include <numeric>

namespace mesavo::reports::dashboard {

using namespace mesavo::ui;

const QColor kDashBrand{0xB9, 0x4C, 0x2D};
const QColor kDashGreen{0x25, 0x8D, 0x55};
const QColor kDashTeal{0x00, 0x8E, 0x82};
const QColor kDashAmber{0xB8, 0x79, 0x11};
const QColor kDashGrey{0x7D, 0x74, 0x70};
const QColor kDashBlue{0x4C, 0x78, 0x9B};
const QColor kDashBrown{0x9B, 0x67, 0x1A};
const QColor kDashRed{0xC9, 0x37, 0x37};
const QColor kDashInk{0x2B, 0x23, 0x20};
constexpr int kActionCardMaxHeight = 96;

// A tile of the metrics grid.
QWidget* metricTile(const QString& id, MaterialIcon icon, const QString& label, const QString& value, const QColor& color,
                    const std::optional<double>& change, QWidget* parent)
{
    auto* tile = reportPanel(parent, 14, 12);
    tile->setObjectName(QStringLiteral("reportPanel"));
    tile->setProperty("metricId", id);
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("dashboard-metric-") + id);
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(tile);
    auto* layout = static_cast<QVBoxLayout*>(tile->layout());
    layout->setSpacing(4);
    // The tile's height comes from its width: the figures stay together in its middle.
    layout->addStretch(1);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(reportIconSquare(icon, color, 30, 18, 0.10, tile));
    auto* caption = reportLabel(label, 12, 500, kDashGrey, tile);
    top->addWidget(caption, 1);
    layout->addLayout(top);
    layout->addSpacing(8);
    auto* valueLabel = reportLabel(value, 18, 800, kDashInk, tile);
    valueLabel->setObjectName(QStringLiteral("dashboard-metric-value"));
    layout->addWidget(valueLabel);
    if (change) {
        auto* line = reportLabel(DesktopReportsDashboard::changeLine(*change), 10, 600, *change >= 0 ? kDashGreen : kDashRed, tile);
        line->setObjectName(QStringLiteral("dashboard-metric-change"));
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return wrapper;
}

QWidget* panelTitle(MaterialIcon icon, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, 18, kDashBrand, row));
    layout->addWidget(reportLabel(title, 14, 700, kDashInk, row), 1);
    return row;
}

// A report card that runs its action on a click anywhere.
class ActionCard : public QFrame {
public:
    ActionCard(const DesktopReportAction& action, QWidget* parent) : QFrame(parent), m_action(action.action)
    {
        setObjectName(QStringLiteral("report-action-") + action.id);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E9E1DC; border-radius: 14px; }"
                                     "QFrame#%1:hover { border-color: #D8C2B8; }")
                          .arg(objectName()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(reportIconSquare(action.icon, kDashBrand, 40, 22, 0.09, this, 10));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addStretch(1);
        auto* title = reportLabel(action.title, 13, 700, kDashInk, this);
        title->setObjectName(QStringLiteral("report-action-title"));
        texts->addWidget(title);
        auto* description = reportLabel(action.description, 11, 400, kDashGrey, this);
        description->setWordWrap(true);
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(description);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, kDashGrey, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace mesavo::reports::dashboard

namespace mesavo::ui {

using namespace mesavo::reports::dashboard;

DesktopReportsDashboard::DesktopReportsDashboard(DesktopReportsDashboardInputs inputs, CurrencyFormat money, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_money(std::move(money)), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("reports-dashboard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#reports-dashboard { background: #F7F3F0; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    m_scroll->setObjectName(QStringLiteral("reports-dashboard-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("reports-dashboard-body"));
    body->setStyleSheet(QStringLiteral("QWidget#reports-dashboard-body { background: #F7F3F0; }"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(24, 16, 24, 30);
    m_column->setSpacing(14);
    m_column->addWidget(buildToolbar(body));
    m_column->addWidget(buildSectionHeader(QStringLiteral("Visao do periodo"),
                                           QStringLiteral("Resultados consolidados para a faixa selecionada."), body));
    m_column->addWidget(buildMetrics(body));
    auto* analysis = new ReportSplitRow(buildPaymentSummary(body), buildChannelSummary(body), 1100, 3, 2, 12, body);
    analysis->setObjectName(QStringLiteral("dashboard-analysis"));
    m_column->addWidget(analysis);
    m_column->addWidget(buildSectionHeader(QStringLiteral("Relatorios disponiveis"),
                                           QStringLiteral("Abra uma analise detalhada sem sair da operacao."), body));
    m_column->addWidget(buildActions(body));
    m_column->addStretch();
    m_scroll->setWidget(body);
    root->addWidget(m_scroll, 1);
}

QString DesktopReportsDashboard::rangeLabel(const reports::DateRange& range)
{
    const auto day = [](const LocalDateTime& t) {
        return QStringLiteral("%1/%2").arg(t.day(), 2, 10, QLatin1Char('0')).arg(t.month(), 2, 10, QLatin1Char('0'));
    };
    if (range.durationInDays() == 1)
        return day(range.start);
    return day(range.start) + QStringLiteral(" a ") + day(range.end);
}

QString DesktopReportsDashboard::changeLine(double change)
{
    return (change >= 0 ? QStringLiteral("+") : QString()) + fixedDecimals(change, 1) + QStringLiteral("% vs. periodo anterior");
}

int DesktopReportsDashboard::currentSideMargin() const { return m_column->contentsMargins().left(); }

void DesktopReportsDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = sideMargin(event->size().width());
    m_column->setContentsMargins(margin, 16, margin, 30);
}

QWidget* DesktopReportsDashboard::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("reports-header"));
    header->setMinimumHeight(72);
    header->setStyleSheet(QStringLiteral("QFrame#reports-header { background: white; border: none; border-bottom: 1px solid #E9E1DC; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(14);
    row->addWidget(reportIconSquare(MaterialIcon::insertChart, kDashBrand, 44, 24, 0.10, header, 12));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(reportLabel(QStringLiteral("Relatorios"), 20, 700, kDashInk, header));
    texts->addWidget(reportLabel(QStringLiteral("Vendas, recebimentos e desempenho da operacao."), 13, 400, kDashGrey, header));
    row->addLayout(texts, 1);
    return header;
}

QWidget* DesktopReportsDashboard::buildToolbar(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("dashboard-period-toolbar"));
    box->setStyleSheet(QStringLiteral("QFrame#dashboard-period-toolbar { background: white; border: 1px solid #E9E1DC; border-radius: 14px; }"));
    auto* flow = new FlowLayout(box, 8);
    flow->setContentsMargins(12, 10, 12, 10);
    // The flow puts every item at the top of its line: the icon and the label take the buttons' height.
    auto* calendar = new QWidget(box);
    calendar->setFixedHeight(34);
    auto* calendarColumn = new QVBoxLayout(calendar);
    calendarColumn->setContentsMargins(0, 0, 0, 0);
    calendarColumn->addWidget(new IconLabel(MaterialIcon::calendarToday, 20, kDashBrand, calendar), 0, Qt::AlignCenter);
    flow->addWidget(calendar);
    const auto today = reports::DateRange::today();
    const auto week = reports::DateRange::thisWeek();
    const auto month = reports::DateRange::thisMonth();
    const auto& period = m_inputs.period;
    const bool anyPreset = period == today || period == week || period == month;
    struct Button {
        QString id;
        QString label;
        bool chosen;
        std::function<void()> action;
    };
    auto change = m_inputs.onPeriodChange;
    const QList<Button> buttons{
        {QStringLiteral("today"), QStringLiteral("Hoje"), period == today, [change] { if (change) change(reports::DateRange::today()); }},
        {QStringLiteral("week"), QStringLiteral("Esta semana"), period == week, [change] { if (change) change(reports::DateRange::thisWeek()); }},
        {QStringLiteral("month"), QStringLiteral("Este mes"), period == month, [change] { if (change) change(reports::DateRange::thisMonth()); }},
        {QStringLiteral("custom"), QStringLiteral("Personalizado"), !anyPreset, m_inputs.onCustomPeriod},
    };
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(spec.label, box);
        button->setObjectName(QStringLiteral("period-button-") + spec.id);
        button->setProperty("chosen", spec.chosen);
        button->setMinimumHeight(34);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(spec.chosen
                                  ? QStringLiteral("QPushButton { background: #B94C2D; color: white; border: 1px solid #B94C2D; "
                                                   "border-radius: 10px; font-size: 12px; font-weight: 600; min-height: 32px; padding: 0 14px; }")
                                  : QStringLiteral("QPushButton { background: white; color: #2B2320; border: 1px solid #E3D8D2; "
                                                   "border-radius: 10px; font-size: 12px; font-weight: 600; min-height: 32px; padding: 0 14px; }"
                                                   "QPushButton:hover { background: #FBF7F5; }"));
        const auto action = spec.action;
        connect(button, &QPushButton::clicked, this, [action] { if (action) action(); });
        flow->addWidget(button);
    }
    auto* label = reportLabel(rangeLabel(period), 13, 600, kDashGrey, box);
    label->setObjectName(QStringLiteral("dashboard-range-label"));
    label->setMinimumHeight(34);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    flow->addWidget(label);
    return box;
}

QWidget* DesktopReportsDashboard::buildSectionHeader(const QString& title, const QString& line, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(reportLabel(title, 17, 700, kDashInk, box));
    layout->addWidget(reportLabel(line, 12, 400, kDashGrey, box));
    return box;
}

size_t DesktopReportsDashboard::fingerprint(const DesktopReportsDashboardInputs& inputs, const CurrencyFormat& money)
{
    const auto& r = inputs.report;
    ReportFingerprint shown;
    shown.add(inputs.period).add(money.format(1234.5)).add(r.totalSold).add(r.totalReceived).add(r.totalPending).add(r.orders)
        .add(r.averageTicket).add(r.tableOrders).add(r.counterOrders).add(r.deliveryOrders);
    for (auto it = r.receivedByMethod.begin(); it != r.receivedByMethod.end(); ++it)
        shown.add(it->first).add(it->second);
    shown.add(inputs.comparison.has_value());
    if (inputs.comparison)
        shown.add(inputs.comparison->revenueChange).add(inputs.comparison->ordersChange).add(inputs.comparison->ticketChange);
    for (const auto& action : inputs.actions)
        shown.add(action.id).add(action.title).add(action.description);
    return shown.value();
}

ReportColumnGrid* DesktopReportsDashboard::buildMetrics(QWidget* parent)
{
    auto* grid = new ReportColumnGrid(
        [](int width) { return metricColumns(width); },
        [](int tileWidth, int columns) { return int(tileWidth / (columns == 2 ? 2.5 : 2.1)); }, 12, 12, parent);
    grid->setObjectName(QStringLiteral("dashboard-metrics"));
    const auto& r = m_inputs.report;
    const auto& c = m_inputs.comparison;
    const auto changeOf = [&c](double reports::PeriodComparison::*field) -> std::optional<double> {
        if (!c)
            return std::nullopt;
        return (*c).*field;
    };
    grid->addTile(metricTile(QStringLiteral("sold"), MaterialIcon::trendingUp, QStringLiteral("Vendido"), m_money.format(r.totalSold),
                             kDashGreen, changeOf(&reports::PeriodComparison::revenueChange), grid));
    grid->addTile(metricTile(QStringLiteral("received"), MaterialIcon::payments, QStringLiteral("Recebido"),
                             m_money.format(r.totalReceived), kDashTeal, std::nullopt, grid));
    grid->addTile(metricTile(QStringLiteral("pending"), MaterialIcon::pendingActions, QStringLiteral("Pendencias"),
                             m_money.format(r.totalPending), r.totalPending > 0 ? kDashAmber : kDashGrey, std::nullopt, grid));
    grid->addTile(metricTile(QStringLiteral("orders"), MaterialIcon::receiptLong, QStringLiteral("Pedidos"), QString::number(r.orders),
                             kDashBlue, changeOf(&reports::PeriodComparison::ordersChange), grid));
    grid->addTile(metricTile(QStringLiteral("ticket"), MaterialIcon::localOffer, QStringLiteral("Ticket medio"),
                             m_money.format(r.averageTicket), kDashBrand, changeOf(&reports::PeriodComparison::ticketChange), grid));
    return grid;
}

QWidget* DesktopReportsDashboard::buildPaymentSummary(QWidget* parent)
{
    auto* panel = reportPanel(parent, 16, 14);
    panel->setObjectName(QStringLiteral("reportPanel"));
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("dashboard-payments"));
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->setSpacing(10);
    layout->addWidget(panelTitle(MaterialIcon::accountBalanceWallet, QStringLiteral("Recebimentos por forma de pagamento"), panel));
    const auto& methods = m_inputs.report.receivedByMethod;
    QList<std::pair<QString, double>> sorted;
    for (auto it = methods.begin(); it != methods.end(); ++it)
        sorted.append({it->first, it->second});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (sorted.isEmpty()) {
        auto* empty = new QLabel(panel);
        empty->setObjectName(QStringLiteral("dashboard-payments-empty"));
        empty->setText(QStringLiteral("Nenhum recebimento registrado no periodo."));
        empty->setStyleSheet(QStringLiteral("background: #FAF6F3; border-radius: 10px; padding: 14px; color: #7D7470; font-size: 12px;"));
        layout->addWidget(empty);
        return wrapper;
    }
    const double total = m_inputs.report.totalReceived;
    for (int i = 0; i < std::min<int>(5, int(sorted.size())); ++i) {
        auto* block = new QWidget(panel);
        block->setObjectName(QStringLiteral("dashboard-payment-row"));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        auto* line = new QHBoxLayout();
        line->addWidget(reportLabel(sorted[i].first, 12, 600, kDashInk, block), 1);
        line->addWidget(reportLabel(m_money.format(sorted[i].second), 12, 700, kDashInk, block));
        column->addLayout(line);
        auto* bar = new QProgressBar(block);
        bar->setObjectName(QStringLiteral("dashboard-payment-bar"));
        bar->setTextVisible(false);
        bar->setFixedHeight(7);
        bar->setRange(0, 1000);
        bar->setValue(total > 0 ? int(std::clamp(sorted[i].second / total, 0.0, 1.0) * 1000) : 0);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #EEF3F2; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: #008E82; border-radius: 3px; }"));
        column->addWidget(bar);
        layout->addWidget(block);
    }
    layout->addStretch();
    return wrapper;
}

QWidget* DesktopReportsDashboard::buildChannelSummary(QWidget* parent)
{
    auto* panel = reportPanel(parent, 16, 14);
    panel->setObjectName(QStringLiteral("reportPanel"));
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("dashboard-channels"));
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->setSpacing(10);
    layout->addWidget(panelTitle(MaterialIcon::storefront, QStringLiteral("Pedidos por atendimento"), panel));
    struct Channel {
        QString id;
        MaterialIcon icon;
        QString label;
        int count;
        QColor color;
    };
    const auto& r = m_inputs.report;
    const QList<Channel> channels{{QStringLiteral("tables"), MaterialIcon::tableRestaurant, QStringLiteral("Mesas"), r.tableOrders, kDashBlue},
                                  {QStringLiteral("counter"), MaterialIcon::storefront, QStringLiteral("Balcao"), r.counterOrders, kDashBrand},
                                  {QStringLiteral("delivery"), MaterialIcon::deliveryDining, QStringLiteral("Delivery"), r.deliveryOrders, kDashBrown}};
    for (const auto& channel : channels) {
        auto* line = new QWidget(panel);
        line->setObjectName(QStringLiteral("dashboard-channel-") + channel.id);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(reportIconSquare(channel.icon, channel.color, 32, 18, 0.10, line));
        row->addWidget(reportLabel(channel.label, 12, 600, kDashInk, line), 1);
        auto* count = reportLabel(QString::number(channel.count), 16, 800, channel.color, line);
        count->setObjectName(QStringLiteral("dashboard-channel-count"));
        row->addWidget(count);
        layout->addWidget(line);
    }
    layout->addStretch();
    return wrapper;
}

ReportColumnGrid* DesktopReportsDashboard::buildActions(QWidget* parent)
{
    auto* grid = new ReportColumnGrid([](int width) { return actionColumns(width); },
                                      [](int tileWidth, int columns) {
                                          // The width's ratio, up to the height that its icon and two lines of text can use.
                                          return std::min(kActionCardMaxHeight, int(tileWidth / (columns == 1 ? 4.4 : 2.7)));
                                      },
                                      12, 12, parent);
    grid->setObjectName(QStringLiteral("dashboard-actions"));
    for (const auto& action : m_inputs.actions)
        grid->addTile(new ActionCard(action, grid));
    return grid;
}

} // namespace mesavo::ui

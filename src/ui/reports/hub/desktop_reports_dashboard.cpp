/*
 * Lays out the reports hub: a period toolbar, metric tiles, received amounts by method, orders by
 * channel and cards that run actions. The constructor builds the fixed parts once, mostly with
 * empty texts, and then calls fill(); setInputs() stores new inputs and calls fill() again, so a
 * refresh keeps the widgets. Build and fill methods work in pairs and meet through lists such as
 * m_metrics, m_periodButtons and m_channelCounts, whose order has to match on both sides.
 * fingerprint() reduces the displayed inputs to one number for comparing two sets of them.
 */
#include "reports/hub/desktop_reports_dashboard.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/localization_preferences.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_widgets.h"
#include "state/payments/order_payment_rules.h"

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

// Several of these colours are also written out as hex text in the style sheets below, such as
// #B94C2D for the brand and #008E82 for the teal. A change here has to be made there too.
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

// Restyles only on a change: a new sheet repolishes the widget and its children.
void dashSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// An unchanged text leaves the label alone, so a refresh with the same figures causes no new
// layout.
void dashText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// HexArgb writes the alpha channel as well; the plain colour name would turn a translucent tint
// opaque.
QString dashSquareSheet(const QColor& color, double tint, int radius)
{
    return QStringLiteral("QFrame { background: %1; border: none; border-radius: %2px; }")
        .arg(reportTint(color, tint).name(QColor::HexArgb))
        .arg(radius);
}

// A tile of the metrics grid; new figures fill it in place.
class DashMetricTile : public QWidget {
public:
    DashMetricTile(const QString& id, MaterialIcon icon, const QString& label, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dashboard-metric-") + id);
        auto* tile = reportPanel(this, 14, 12);
        tile->setObjectName(QStringLiteral("reportPanel"));
        tile->setProperty("metricId", id);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(tile);
        m_tile = tile;
        // The cast is unchecked and relies on reportPanel() giving its frame a vertical box
        // layout.
        m_layout = static_cast<QVBoxLayout*>(tile->layout());
        m_layout->setSpacing(4);
        // The tile's height comes from its width: the figures stay together in its middle.
        m_layout->addStretch(1);
        auto* top = new QHBoxLayout();
        top->setSpacing(10);
        m_icon = reportIconSquare(icon, kDashGrey, 30, 18, 0.10, tile);
        // Kept so that fill() can recolour the glyph along with its square. fill() uses the
        // pointer directly, so the square has to contain an IconLabel.
        m_glyph = m_icon->findChild<IconLabel*>();
        top->addWidget(m_icon);
        top->addWidget(reportLabel(label, 12, 500, kDashGrey, tile), 1);
        m_layout->addLayout(top);
        m_layout->addSpacing(8);
        m_value = reportLabel(QString(), 18, 800, kDashInk, tile);
        m_value->setObjectName(QStringLiteral("dashboard-metric-value"));
        m_layout->addWidget(m_value);
        // This stretch has to remain the last item, because fill() finds the place of the change
        // line by counting back from it.
        m_layout->addStretch(1);
    }

    // A change and whether the previous period gave it a base.
    struct Change {
        // The percentage is displayed only while comparable is true; otherwise a text about the
        // missing base takes its place.
        double percent = 0;
        bool comparable = true;
    };

    // A missing change removes the line altogether, while a change without a base keeps a line in
    // grey. The label is therefore made and deleted on demand, and m_change is null whenever no
    // line is shown.
    void fill(const QString& value, const QColor& color, const std::optional<Change>& change, const AppLocalizations& l10n)
    {
        dashText(m_value, value);
        // m_color starts as the grey the icon was built with, so a first fill in that grey
        // restyles nothing.
        if (color != m_color) {
            m_color = color;
            dashSheet(m_icon, dashSquareSheet(color, 0.10, 8));
            m_glyph->setColor(color);
        }
        if (!change) {
            // Deleting the label also takes it out of the layout. The pointer has to be reset,
            // since the next fill tests it to decide whether a label must be made.
            delete m_change;
            m_change = nullptr;
            return;
        }
        if (!m_change) {
            m_change = new QLabel(m_tile);
            m_change->setTextFormat(Qt::PlainText);
            m_change->setObjectName(QStringLiteral("dashboard-metric-change"));
            // The index is that of the closing stretch, so the line lands right under the value.
            // The constructor adds five items, which makes it index 4.
            m_layout->insertWidget(m_layout->count() - 1, m_change);
        }
        dashText(m_change, DesktopReportsDashboard::changeLine(change->percent, l10n, change->comparable));
        // Only the text without a percentage may wrap; a percentage stays on one line.
        m_change->setWordWrap(!change->comparable);
        // Zero counts with the rises: 0 is green, -0.1 is red, and a change without a base is grey
        // whatever its percentage.
        const QColor tone = !change->comparable ? kDashGrey : change->percent >= 0 ? kDashGreen : kDashRed;
        const QString sheet = QStringLiteral("font-size: 10px; font-weight: 600; color: %1; background: transparent; border: none;")
                                  .arg(tone.name(QColor::HexArgb));
        dashSheet(m_change, sheet);
    }

private:
    QFrame* m_tile;
    QVBoxLayout* m_layout;
    QFrame* m_icon;
    IconLabel* m_glyph;
    QLabel* m_value;
    QLabel* m_change = nullptr;
    QColor m_color = kDashGrey;
};

// A method's line in the received amounts: its name, its amount and its share as a bar.
class DashPaymentRow : public QWidget {
public:
    explicit DashPaymentRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dashboard-payment-row"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        auto* line = new QHBoxLayout();
        m_name = reportLabel(QString(), 12, 600, kDashInk, this);
        line->addWidget(m_name, 1);
        m_amount = reportLabel(QString(), 12, 700, kDashInk, this);
        line->addWidget(m_amount);
        column->addLayout(line);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("dashboard-payment-bar"));
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(7);
        // The bar takes whole numbers, so a share is given in thousandths: 0.375 of the total
        // becomes 375.
        m_bar->setRange(0, 1000);
        m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #EEF3F2; border: none; border-radius: 3px; }"
                                            "QProgressBar::chunk { background: #008E82; border-radius: 3px; }"));
        column->addWidget(m_bar);
    }

    // The caller passes a share already limited to 0 to 1000. QProgressBar ignores a value outside
    // its range, which would leave the previous share on the bar.
    void fill(const QString& name, const QString& amount, int permille)
    {
        dashText(m_name, name);
        dashText(m_amount, amount);
        m_bar->setValue(permille);
    }

private:
    QLabel* m_name;
    QLabel* m_amount;
    QProgressBar* m_bar;
};

QWidget* panelTitle(MaterialIcon icon, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconLabel(icon, 18, kDashBrand, row));
    // The stretch goes to the text, so the icon keeps its size and stays at the left edge.
    layout->addWidget(reportLabel(title, 14, 700, kDashInk, row), 1);
    return row;
}

// A report card that runs its action on a click anywhere.
class ActionCard : public QFrame {
public:
    ActionCard(const DesktopReportAction& action, QWidget* parent) : QFrame(parent), m_action(action.action)
    {
        setProperty("actionId", action.id);
        // Set before the style sheet, which uses the name as its selector. Selecting by name keeps
        // the border and the hover effect off the frames inside the card, such as the icon square.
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
        m_title = reportLabel(action.title, 13, 700, kDashInk, this);
        m_title->setObjectName(QStringLiteral("report-action-title"));
        texts->addWidget(m_title);
        m_description = reportLabel(action.description, 11, 400, kDashGrey, this);
        m_description->setWordWrap(true);
        // Room for two lines of text and 2 pixels more: a line spacing of 14 gives 30. A longer
        // description is cut off there and does not make the card grow.
        m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(m_description);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, kDashGrey, this));
    }

    QString actionId() const { return property("actionId").toString(); }
    // Takes over the callback and the texts but neither the id nor the icon, so it is meant for an
    // entry with the same id. fillActions() checks that before calling.
    void fill(const DesktopReportAction& action)
    {
        m_action = action.action;
        dashText(m_title, action.title);
        dashText(m_description, action.description);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the card, so a press can still be called off by dragging
        // away. A card without a callback ignores the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
    QLabel* m_title;
    QLabel* m_description;
};

} // namespace mesavo::reports::dashboard

namespace mesavo::ui {

using namespace mesavo::reports::dashboard;

// Builds the page from top to bottom. The build methods set the pointers and lists that fill()
// works on, so they all have to run before it.
DesktopReportsDashboard::DesktopReportsDashboard(DesktopReportsDashboardInputs inputs, CurrencyFormat money,
                                                 const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_money(std::move(money)), m_l10n(l10n), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("reports-dashboard"));
    // Without this attribute a QWidget subclass does not paint the background given in its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#reports-dashboard { background: #F7F3F0; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    m_scroll->setObjectName(QStringLiteral("reports-dashboard-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page is never scrolled sideways: the grids choose their columns from the width they get.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("reports-dashboard-body"));
    body->setStyleSheet(QStringLiteral("QWidget#reports-dashboard-body { background: #F7F3F0; }"));
    m_column = new QVBoxLayout(body);
    // The side margins are only a start, as resizeEvent() replaces them on the first resize.
    m_column->setContentsMargins(24, 16, 24, 30);
    m_column->setSpacing(14);
    m_column->addWidget(buildToolbar(body));
    m_column->addWidget(buildSectionHeader(m_l10n.reportsHubPeriodTitle(), m_l10n.reportsHubPeriodSubtitle(), body));
    m_column->addWidget(buildMetrics(body));
    auto* analysis = new ReportSplitRow(buildPaymentSummary(body), buildChannelSummary(body), 1100, 3, 2, 12, body);
    analysis->setObjectName(QStringLiteral("dashboard-analysis"));
    m_column->addWidget(analysis);
    m_column->addWidget(buildSectionHeader(m_l10n.reportsHubAvailableTitle(), m_l10n.reportsHubAvailableSubtitle(), body));
    m_column->addWidget(buildActions(body));
    m_column->addStretch();
    m_scroll->setWidget(body);
    root->addWidget(m_scroll, 1);
    fill();
}

DesktopReportsDashboard::~DesktopReportsDashboard() = default;

// Both members are replaced before filling, because the amounts are formatted with m_money. Action
// cards are not added or removed here; the set made in the constructor stays.
void DesktopReportsDashboard::setInputs(DesktopReportsDashboardInputs inputs, CurrencyFormat money)
{
    m_inputs = std::move(inputs);
    m_money = std::move(money);
    fill();
}

// Each step reads m_inputs and touches only its own widgets, so their order among themselves does
// not matter.
void DesktopReportsDashboard::fill()
{
    fillToolbar();
    fillMetrics();
    fillPaymentSummary();
    fillChannelSummary();
    fillActions();
}

// A single day gives one date and a longer range gives both ends through the translated pattern.
// Dates are day first, padded to two digits and without the year: 5 March is 05/03.
QString DesktopReportsDashboard::rangeLabel(const reports::DateRange& range, const AppLocalizations& l10n)
{
    const auto day = [](const LocalDateTime& t) {
        return QStringLiteral("%1/%2").arg(t.day(), 2, 10, QLatin1Char('0')).arg(t.month(), 2, 10, QLatin1Char('0'));
    };
    if (range.durationInDays() == 1)
        return day(range.start);
    return l10n.reportsHubRange(day(range.start), day(range.end));
}

// Without a base the number is ignored and a fixed text is returned, since a percentage against
// nothing has no meaning.
QString DesktopReportsDashboard::changeLine(double change, const AppLocalizations& l10n, bool comparable)
{
    if (!comparable)
        return l10n.reportsHubNoPreviousSales();
    // Only the plus is added here; a negative number has to bring its minus from formatPercent().
    // Zero gets a plus too, in line with the green that the tile gives it.
    return l10n.reportsHubChangeVsPrevious((change >= 0 ? QStringLiteral("+") : QString())
                                           + formatPercent(change, 1, LocalizationPreferences::decimalSeparator()));
}

// The left margin speaks for both sides, as resizeEvent() sets them to the same value.
int DesktopReportsDashboard::currentSideMargin() const { return m_column->contentsMargins().left(); }

void DesktopReportsDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = sideMargin(event->size().width());
    // Only the sides follow the width. The 16 above and 30 below repeat the constructor's values
    // and have to be kept equal to them.
    m_column->setContentsMargins(margin, 16, margin, 30);
}

QWidget* DesktopReportsDashboard::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("reports-header"));
    header->setMinimumHeight(72);
    // The selector names the header, so the white background and the bottom line do not pass to
    // the icon square inside it.
    header->setStyleSheet(QStringLiteral("QFrame#reports-header { background: white; border: none; border-bottom: 1px solid #E9E1DC; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(14);
    row->addWidget(reportIconSquare(MaterialIcon::insertChart, kDashBrand, 44, 24, 0.10, header, 12));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(reportLabel(m_l10n.reports(), 20, 700, kDashInk, header));
    texts->addWidget(reportLabel(m_l10n.reportsHubSubtitle(), 13, 400, kDashGrey, header));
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
    // The buttons read the inputs of the moment they are pressed: new inputs bring new callbacks.
    const QList<std::pair<QString, QString>> buttons{{QStringLiteral("today"), m_l10n.reportPeriodToday()},
                                                     {QStringLiteral("week"), m_l10n.reportsHubThisWeek()},
                                                     {QStringLiteral("month"), m_l10n.reportsHubThisMonth()},
                                                     {QStringLiteral("custom"), m_l10n.reportPeriodCustom()}};
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(text, box);
        button->setObjectName(QStringLiteral("period-button-") + id);
        button->setMinimumHeight(34);
        button->setCursor(Qt::PointingHandCursor);
        // The id is copied into the handler because the list it comes from is gone by the time of
        // a click.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            // The custom button has no range of its own, so it goes to a separate callback and
            // returns before the presets.
            if (id == QLatin1String("custom")) {
                if (m_inputs.onCustomPeriod)
                    m_inputs.onCustomPeriod();
                return;
            }
            // A copy, so the function stays alive during its own call even if that call brings new
            // inputs and replaces the one in m_inputs.
            const auto change = m_inputs.onPeriodChange;
            if (!change)
                return;
            // The range is worked out at the click and not when the button is made, so a page left
            // open past midnight still gives the current day, week or month.
            change(id == QLatin1String("today") ? reports::DateRange::today()
                   : id == QLatin1String("week") ? reports::DateRange::thisWeek()
                                                 : reports::DateRange::thisMonth());
        });
        flow->addWidget(button);
        // The list keeps the order today, week, month, custom; fillToolbar() looks up the state of
        // each button by that index.
        m_periodButtons.append(button);
    }
    m_rangeLabel = reportLabel(QString(), 13, 600, kDashGrey, box);
    m_rangeLabel->setObjectName(QStringLiteral("dashboard-range-label"));
    m_rangeLabel->setMinimumHeight(34);
    m_rangeLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    flow->addWidget(m_rangeLabel);
    return box;
}

// Marks the button that matches the period and leaves the others plain. Nothing is remembered
// about which button was pressed: a custom period equal to this week marks the week button.
void DesktopReportsDashboard::fillToolbar()
{
    const auto today = reports::DateRange::today();
    const auto week = reports::DateRange::thisWeek();
    const auto month = reports::DateRange::thisMonth();
    const auto& period = m_inputs.period;
    // Custom is marked only when no preset matches. If two presets cover the same range, both are
    // marked.
    const bool anyPreset = period == today || period == week || period == month;
    // One entry per button, in the order in which buildToolbar() appended them; a further button
    // needs a further entry here.
    const bool chosen[4] = {period == today, period == week, period == month, !anyPreset};
    for (int i = 0; i < m_periodButtons.size(); ++i) {
        auto* button = m_periodButtons[i];
        // The property does not exist before the first fill, so the validity test makes sure that
        // each button gets its first sheet. After that only the buttons whose state flips are
        // restyled.
        if (button->property("chosen").isValid() && button->property("chosen").toBool() == chosen[i])
            continue;
        button->setProperty("chosen", chosen[i]);
        button->setStyleSheet(chosen[i]
                                  ? QStringLiteral("QPushButton { background: #B94C2D; color: white; border: 1px solid #B94C2D; "
                                                   "border-radius: 10px; font-size: 12px; font-weight: 600; min-height: 32px; padding: 0 14px; }")
                                  : QStringLiteral("QPushButton { background: white; color: #2B2320; border: 1px solid #E3D8D2; "
                                                   "border-radius: 10px; font-size: 12px; font-weight: 600; min-height: 32px; padding: 0 14px; }"
                                                   "QPushButton:hover { background: #FBF7F5; }"));
    }
    dashText(m_rangeLabel, rangeLabel(period, m_l10n));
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

// Covers the displayed data only. The callbacks are not part of the value, because functions
// cannot be compared.
size_t DesktopReportsDashboard::fingerprint(const DesktopReportsDashboardInputs& inputs, const CurrencyFormat& money)
{
    const auto& r = inputs.report;
    ReportFingerprint shown;
    // The sample amount brings in the currency format, so a new symbol or separator changes the
    // result even when the figures are the same.
    shown.add(inputs.period).add(money.format(1234.5)).add(r.totalSold).add(r.totalReceived).add(r.totalPending).add(r.orders)
        .add(r.averageTicket).add(r.tableOrders).add(r.counterOrders).add(r.deliveryOrders);
    for (auto it = r.receivedByMethod.begin(); it != r.receivedByMethod.end(); ++it)
        shown.add(it->first).add(it->second);
    shown.add(inputs.comparison.has_value());
    if (inputs.comparison)
        shown.add(inputs.comparison->revenueChange).add(inputs.comparison->ordersChange).add(inputs.comparison->ticketChange)
            .add(inputs.comparison->revenueComparable).add(inputs.comparison->ordersComparable)
            .add(inputs.comparison->ticketComparable);
    // Title and description go in next to the id, so a change of language shows up even though the
    // ids stay.
    for (const auto& action : inputs.actions)
        shown.add(action.id).add(action.title).add(action.description);
    return shown.value();
}

ReportColumnGrid* DesktopReportsDashboard::buildMetrics(QWidget* parent)
{
    // Tile height follows from its width and the number of columns: 250 wide in two columns gives
    // 100, and 220 wide with another number gives 104.
    auto* grid = new ReportColumnGrid(
        [](int width) { return metricColumns(width); },
        [](int tileWidth, int columns) { return int(tileWidth / (columns == 2 ? 2.5 : 2.1)); }, 12, 12, parent);
    grid->setObjectName(QStringLiteral("dashboard-metrics"));
    // fillMetrics() addresses the tiles by number, so the order here is fixed: sold, received,
    // pending, orders, ticket.
    const QList<std::tuple<QString, MaterialIcon, QString>> tiles{
        {QStringLiteral("sold"), MaterialIcon::trendingUp, m_l10n.uiVendidoMetric()},
        {QStringLiteral("received"), MaterialIcon::payments, m_l10n.uiRecebido()},
        {QStringLiteral("pending"), MaterialIcon::pendingActions, m_l10n.uiPendencias()},
        {QStringLiteral("orders"), MaterialIcon::receiptLong, m_l10n.orders()},
        {QStringLiteral("ticket"), MaterialIcon::localOffer, m_l10n.uiTicketMedio()}};
    for (const auto& [id, icon, label] : tiles) {
        auto* tile = new DashMetricTile(id, icon, label, grid);
        grid->addTile(tile);
        m_metrics.append(tile);
    }
    return grid;
}

void DesktopReportsDashboard::fillMetrics()
{
    const auto& r = m_inputs.report;
    const auto& c = m_inputs.comparison;
    using Change = DashMetricTile::Change;
    // Takes pointers to the two fields of a metric, so the test for a missing comparison is
    // written once. Without a comparison it returns nothing, and the tile drops its line.
    const auto changeOf = [&c](double reports::PeriodComparison::*field,
                               bool reports::PeriodComparison::*comparable) -> std::optional<Change> {
        if (!c)
            return std::nullopt;
        return Change{(*c).*field, (*c).*comparable};
    };
    using PC = reports::PeriodComparison;
    m_metrics[0]->fill(m_money.format(r.totalSold), kDashGreen, changeOf(&PC::revenueChange, &PC::revenueComparable), m_l10n);
    // Received and pending amounts are given no change, so these two tiles never show a change
    // line.
    m_metrics[1]->fill(m_money.format(r.totalReceived), kDashTeal, std::nullopt, m_l10n);
    // Amber appears only while something is pending; at zero the tile is grey.
    m_metrics[2]->fill(m_money.format(r.totalPending), r.totalPending > 0 ? kDashAmber : kDashGrey, std::nullopt, m_l10n);
    m_metrics[3]->fill(QString::number(r.orders), kDashBlue, changeOf(&PC::ordersChange, &PC::ordersComparable), m_l10n);
    m_metrics[4]->fill(m_money.format(r.averageTicket), kDashBrand, changeOf(&PC::ticketChange, &PC::ticketComparable), m_l10n);
}

// Builds the panel with its title and a closing stretch only; the rows or the notice come from
// fillPaymentSummary(), which inserts them between the two. The panel keeps the general name
// reportPanel, so the wrapper carries the name of this block.
QWidget* DesktopReportsDashboard::buildPaymentSummary(QWidget* parent)
{
    auto* panel = reportPanel(parent, 16, 14);
    panel->setObjectName(QStringLiteral("reportPanel"));
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("dashboard-payments"));
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    m_payments = static_cast<QVBoxLayout*>(panel->layout());
    m_payments->setSpacing(10);
    m_payments->addWidget(panelTitle(MaterialIcon::accountBalanceWallet, m_l10n.reportsHubReceivedByMethod(), panel));
    m_payments->addStretch();
    return wrapper;
}

void DesktopReportsDashboard::fillPaymentSummary()
{
    auto* panel = m_payments->parentWidget();
    const auto& methods = m_inputs.report.receivedByMethod;
    QList<std::pair<QString, double>> sorted;
    for (auto it = methods.begin(); it != methods.end(); ++it)
        sorted.append({it->first, it->second});
    // Largest amount first. The stable sort leaves methods with equal amounts in the map's order,
    // so they do not change places between refreshes.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // At most five rows: seven methods show the five largest amounts, and two methods show two
    // rows.
    const int shown = std::min<int>(5, int(sorted.size()));
    // The rows in place take the new methods; only a change in their number makes or removes rows.
    while (m_paymentRows.size() > shown)
        delete m_paymentRows.takeLast();
    while (m_paymentRows.size() < shown) {
        auto* row = new DashPaymentRow(panel);
        // The title is item 0, so the first row goes in at 1 and the third at 3, each ahead of the
        // stretch. A notice still present is pushed below the rows and deleted further down.
        m_payments->insertWidget(1 + int(m_paymentRows.size()), row);
        m_paymentRows.append(row);
    }
    // The shares are measured against the whole total and not against the rows shown, so five rows
    // out of seven need not add up to a full bar.
    const double total = m_inputs.report.totalReceived;
    // An amount of 50 from a total of 200 gives 250 thousandths. The clamp limits an amount above
    // the total to a full bar and a negative one to an empty bar; a total of zero gives 0 without
    // dividing.
    for (int i = 0; i < shown; ++i)
        m_paymentRows[i]->fill(OrderPaymentRules::paymentMethodLabel(sorted[i].first, m_l10n), m_money.format(sorted[i].second),
                               total > 0 ? int(std::clamp(sorted[i].second / total, 0.0, 1.0) * 1000) : 0);
    // Rows and notice exclude each other. The pointer is reset after deleting, so the notice can
    // be made again when the last method disappears, and it is made only once while there are
    // none.
    if (shown > 0) {
        delete m_paymentsEmpty;
        m_paymentsEmpty = nullptr;
    } else if (!m_paymentsEmpty) {
        m_paymentsEmpty = new QLabel(panel);
        m_paymentsEmpty->setObjectName(QStringLiteral("dashboard-payments-empty"));
        m_paymentsEmpty->setText(m_l10n.reportsHubNoReceipts());
        m_paymentsEmpty->setStyleSheet(QStringLiteral("background: #FAF6F3; border-radius: 10px; padding: 14px; color: #7D7470; font-size: 12px;"));
        m_payments->insertWidget(1, m_paymentsEmpty);
    }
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
    layout->addWidget(panelTitle(MaterialIcon::storefront, m_l10n.reportsHubOrdersByChannel(), panel));
    struct Channel {
        QString id;
        MaterialIcon icon;
        QString label;
        QColor color;
    };
    // The counts in fillChannelSummary() follow this order: tables, counter, delivery.
    const QList<Channel> channels{{QStringLiteral("tables"), MaterialIcon::tableRestaurant, m_l10n.reportsHubTables(), kDashBlue},
                                  {QStringLiteral("counter"), MaterialIcon::storefront, m_l10n.counter(), kDashBrand},
                                  {QStringLiteral("delivery"), MaterialIcon::deliveryDining, m_l10n.delivery(), kDashBrown}};
    for (const auto& channel : channels) {
        auto* line = new QWidget(panel);
        line->setObjectName(QStringLiteral("dashboard-channel-") + channel.id);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(reportIconSquare(channel.icon, channel.color, 32, 18, 0.10, line));
        row->addWidget(reportLabel(channel.label, 12, 600, kDashInk, line), 1);
        // Starts empty and is kept in m_channelCounts; the rest of the line does not change after
        // this.
        auto* count = reportLabel(QString(), 16, 800, channel.color, line);
        count->setObjectName(QStringLiteral("dashboard-channel-count"));
        row->addWidget(count);
        layout->addWidget(line);
        m_channelCounts.append(count);
    }
    layout->addStretch();
    return wrapper;
}

void DesktopReportsDashboard::fillChannelSummary()
{
    const auto& r = m_inputs.report;
    // One count per label, by position. A channel added to buildChannelSummary() needs its count
    // here as well, since the loop runs over the labels.
    const int counts[3] = {r.tableOrders, r.counterOrders, r.deliveryOrders};
    for (int i = 0; i < m_channelCounts.size(); ++i)
        dashText(m_channelCounts[i], QString::number(counts[i]));
}

ReportColumnGrid* DesktopReportsDashboard::buildActions(QWidget* parent)
{
    // The cap matters for wide tiles: 300 wide in several columns would give 111 and is held at
    // 96, while 360 wide in a single column gives 81 and stays below it.
    m_actions = new ReportColumnGrid([](int width) { return actionColumns(width); },
                                     [](int tileWidth, int columns) {
                                         // The width's ratio, up to the height that its icon and two lines of text can use.
                                         return std::min(kActionCardMaxHeight, int(tileWidth / (columns == 1 ? 4.4 : 2.7)));
                                     },
                                     12, 12, parent);
    m_actions->setObjectName(QStringLiteral("dashboard-actions"));
    // The only place where cards are made, from the inputs the constructor was given. Their number
    // and order are settled here for the life of the page.
    for (const auto& action : m_inputs.actions)
        m_actions->addTile(new ActionCard(action, m_actions));
    return m_actions;
}

// Renews the callbacks as well as the texts; without this a card would go on running the action
// from the earlier inputs.
void DesktopReportsDashboard::fillActions()
{
    // The hub gives the same nine entries every time: the cards take the new callbacks and texts.
    const auto& tiles = m_actions->tiles();
    // Stops at the shorter of the two lists, so surplus cards keep what they had and surplus
    // entries get no card.
    for (int i = 0; i < std::min<int>(int(tiles.size()), int(m_inputs.actions.size())); ++i) {
        // The unchecked cast holds because buildActions() adds nothing but ActionCard tiles to
        // this grid.
        auto* card = static_cast<ActionCard*>(tiles[i]);
        // A card takes an entry only if both the position and the id agree, because its icon and
        // object name belong to the id it was built with.
        if (card->actionId() == m_inputs.actions[i].id)
            card->fill(m_inputs.actions[i]);
    }
}

} // namespace mesavo::ui

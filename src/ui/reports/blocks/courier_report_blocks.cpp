/*
 * Builds the widgets of a deliveries-by-courier report from the data handed to them: a filter bar,
 * a grid of figures, a ranking, a delivery list and an empty-state card. Data goes one way, from
 * the report into the labels, and choices come back through the two callbacks of the filter bar.
 * The ranking and the delivery list share compactRow for their lines. The frames' style sheets
 * select by object name, which keeps the border off the child widgets, so a name and its selector
 * must change together.
 */
#include "reports/blocks/courier_report_blocks.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

namespace mesavo::reports::courier {

using namespace mesavo::ui;

namespace {
const QColor kCourierInk{0x21, 0x21, 0x21};
const QColor kCourierGrey{0x75, 0x75, 0x75};


// Day before month whatever the locale, each number padded to two digits: 5 March at 9:07 gives
// "05/03 09:07".
QString dayAndTime(const LocalDateTime& t)
{
    return QStringLiteral("%1/%2 %3:%4")
        .arg(t.day(), 2, 10, QLatin1Char('0'))
        .arg(t.month(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// A compact row: leading icon, title over subtitle, trailing amount.
QWidget* compactRow(MaterialIcon icon, const QString& title, const QString& subtitle, const QString& trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("courier-row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    // MaterialIcon::close means no icon here: the row then starts with its texts, as in
    // DeliveryList.
    if (icon != MaterialIcon::close)
        layout->addWidget(new IconLabel(icon, 22, theme::primary, row));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* titleLabel = reportLabel(title, 14, 600, kCourierInk, row);
    titleLabel->setObjectName(QStringLiteral("courier-row-title"));
    texts->addWidget(titleLabel);
    auto* subtitleLabel = reportLabel(subtitle, 12, 400, kCourierGrey, row);
    subtitleLabel->setObjectName(QStringLiteral("courier-row-subtitle"));
    texts->addWidget(subtitleLabel);
    // The texts take the spare width, which pushes the trailing amount to the far edge.
    layout->addLayout(texts, 1);
    auto* end = reportLabel(trailing, 14, 700, kCourierInk, row);
    end->setObjectName(QStringLiteral("courier-row-trailing"));
    layout->addWidget(end);
    return row;
}
} // namespace

// ReportFilters builds the chips' object names from the part after the dot, so a changed text here
// renames them too. A value outside the enum gives a null string.
QString toString(RangePreset preset)
{
    switch (preset) {
    case RangePreset::today:
        return QStringLiteral("_RangePreset.today");
    case RangePreset::sevenDays:
        return QStringLiteral("_RangePreset.sevenDays");
    case RangePreset::thirtyDays:
        return QStringLiteral("_RangePreset.thirtyDays");
    case RangePreset::custom:
        return QStringLiteral("_RangePreset.custom");
    }
    return {};
}

// The chosen chip is styled once, from preset. A tap only calls back and restyles nothing, so a
// new choice shows when the bar is built again with the new preset.
ReportFilters::ReportFilters(const AppLocalizations& l10n, RangePreset preset, std::function<void(RangePreset)> onPreset,
                             const DeliveryCourierReport& unfiltered, std::optional<QString> courierKey,
                             std::function<void(std::optional<QString>)> onCourier, QWidget* parent)
    : QFrame(parent), m_couriers(new QComboBox(this))
{
    setObjectName(QStringLiteral("courier-filters"));
    setStyleSheet(QStringLiteral("QFrame#courier-filters { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* flow = new FlowLayout(this, 8);
    flow->setContentsMargins(14, 12, 14, 12);
    const QList<std::pair<RangePreset, QString>> chips{{RangePreset::today, l10n.reportPeriodToday()},
                                                       {RangePreset::sevenDays, l10n.deliveryCourierSevenDays()},
                                                       {RangePreset::thirtyDays, l10n.deliveryCourierThirtyDays()},
                                                       {RangePreset::custom, l10n.reportPeriodCustom()}};
    for (const auto& [value, label] : chips) {
        const bool chosen = value == preset;
        auto* chip = new QPushButton(label, this);
        // Keeps what follows the dot: "_RangePreset.sevenDays" gives "courier-chip-sevenDays".
        chip->setObjectName(QStringLiteral("courier-chip-") + toString(value).section(u'.', 1));
        chip->setProperty("chosen", chosen);
        // The height goes in the sheet (28 inside the border): a sheet's min-height replaces a fixed height when
        // it is polished, and a radius over half the height draws square corners.
        chip->setFixedHeight(30);
        // HexArgb writes the tint as #AARRGGBB; the default form of name() would drop its alpha.
        chip->setStyleSheet(chosen ? QStringLiteral("QPushButton { background: %1; color: #B94C2D; border: 1px solid #B94C2D; "
                                                    "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; font-weight: 700; }")
                                         .arg(reportTint(theme::primary, 0.10).name(QColor::HexArgb))
                                   : QStringLiteral("QPushButton { background: white; color: #424242; border: 1px solid #E0E0E0; "
                                                    "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }"));
        // The handler captures this copy by value, because the chips list is gone by the time of a
        // click.
        const RangePreset chipPreset = value;
        // A tap on the chosen chip runs too: custom asks for a new period.
        connect(chip, &QPushButton::clicked, this, [onPreset, chipPreset] {
            if (onPreset)
                onPreset(chipPreset);
        });
        flow->addWidget(chip);
    }
    m_couriers->setObjectName(QStringLiteral("courier-filter"));
    m_couriers->setFixedWidth(240);
    m_couriers->setToolTip(l10n.deliveryCourierFilter());
    m_couriers->setPlaceholderText(l10n.deliveryCourierFilter());
    // This entry carries an invalid QVariant, which the handler below turns into nullopt.
    // Deliveries without a courier have a key of their own, so "all" and "without courier" stay
    // apart.
    m_couriers->addItem(l10n.all(), QVariant());
    m_couriers->addItem(l10n.deliveryCourierWithoutCourier(), DeliveryCourierReport::kWithoutCourierKey);
    for (const auto& summary : unfiltered.summaries)
        m_couriers->addItem(summary.courierName, summary.courierKey);
    // The "all" entry must stay first, since index 0 stands for no filter. findData gives -1 for a
    // key that is not in the box, and max turns that into 0, so the box then shows "all". With a
    // known key, the first courier sits at index 2, after the two fixed entries.
    const int index = courierKey ? m_couriers->findData(*courierKey) : 0;
    m_couriers->setCurrentIndex(std::max(0, index));
    // activated comes only from the user, so setCurrentIndex above does not call back. It also
    // comes when the current entry is picked again.
    connect(m_couriers, &QComboBox::activated, this, [this, onCourier](int i) {
        const QVariant key = m_couriers->itemData(i);
        if (onCourier)
            onCourier(key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt);
    });
    flow->addWidget(m_couriers);
}

// The bounds are inclusive: 900 gives 4 columns, 899 gives 2, 520 still 2 and 519 gives 1.
int metricsGridColumns(int width) { return width >= 900 ? 4 : (width >= 520 ? 2 : 1); }

// Hands metricsGridColumns to the grid as its column rule and adds one tile per metric in list
// order. An empty list gives a grid without tiles.
ReportColumnGrid* buildMetricsGrid(const QList<Metric>& metrics, QWidget* parent)
{
    auto* grid = new ReportColumnGrid([](int w) { return metricsGridColumns(w); }, {}, 10, 10, parent);
    grid->setObjectName(QStringLiteral("courier-metrics"));
    for (const auto& metric : metrics) {
        auto* tile = new QFrame(grid);
        tile->setObjectName(QStringLiteral("courier-metric"));
        tile->setStyleSheet(QStringLiteral("QFrame#courier-metric { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new IconLabel(metric.icon, 24, theme::primary, tile));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* label = new ElidedLabel(metric.label, tile);
        label->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575; border: none;"));
        texts->addWidget(label);
        auto* value = new ElidedLabel(metric.value, tile);
        value->setObjectName(QStringLiteral("courier-metric-value"));
        value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: #212121; border: none;"));
        texts->addWidget(value);
        row->addLayout(texts, 1);
        grid->addTile(tile);
    }
    return grid;
}

// Shows the summaries in the order they come in, so any ranking has to be done by the caller. The
// subtitle holds the delivery count and the net result, which is fees less courier costs: fees of
// 50 and costs of 35 give 15. The trailing amount is the cost alone.
CourierRanking::CourierRanking(const AppLocalizations& l10n, const QList<DeliveryCourierSummary>& summaries,
                               const CurrencyFormat& money, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("courier-ranking"));
    if (summaries.isEmpty()) {
        // Zero size as well as hidden, so the frame would take no room even after a later show().
        setFixedSize(0, 0);
        hide();
        return;
    }
    setStyleSheet(QStringLiteral("QFrame#courier-ranking { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(reportLabel(l10n.deliveryCourierRanking(), 15, 800, kCourierInk, this));
    for (const auto& s : summaries)
        layout->addWidget(compactRow(MaterialIcon::deliveryDining, s.courierName,
                                     l10n.reportCourierDeliveriesCount(s.deliveries) + QStringLiteral(" • ")
                                         + l10n.reportCourierNetResultValue(money.format(s.deliveryFees - s.courierCosts)),
                                     l10n.reportCourierCostValue(money.format(s.courierCosts)), this));
}

// Unlike the ranking, this keeps its frame and title for an empty list. Entries stay in the given
// order, and the trailing amount is the net result of one delivery, which turns negative when the
// courier costs more than the fee: 5 less 7 gives -2.
DeliveryList::DeliveryList(const AppLocalizations& l10n, const QList<DeliveryCourierReportEntry>& entries,
                           const CurrencyFormat& money, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("courier-deliveries"));
    setStyleSheet(QStringLiteral("QFrame#courier-deliveries { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(reportLabel(l10n.deliveryCourierDeliveryList(), 15, 800, kCourierInk, this));
    for (const auto& e : entries)
        layout->addWidget(compactRow(MaterialIcon::close, e.label,
                                     e.courierName.value_or(l10n.deliveryCourierNoCourier()) + QStringLiteral(" • ") + dayAndTime(e.date),
                                     l10n.reportCourierNetResultValue(money.format(e.deliveryFee - e.courierCost)), this));
}

EmptyReport::EmptyReport(const QString& message, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("courier-empty"));
    setStyleSheet(QStringLiteral("QFrame#courier-empty { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 40);
    layout->addWidget(new IconLabel(MaterialIcon::deliveryDining, 48, QColor(0xBD, 0xBD, 0xBD), this), 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto* text = reportLabel(message, 14, 400, kCourierGrey, this);
    text->setObjectName(QStringLiteral("courier-empty-text"));
    // The icon is centred by the layout, but the text takes the full width so that it can wrap,
    // and therefore centres its own lines.
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
}

} // namespace mesavo::reports::courier

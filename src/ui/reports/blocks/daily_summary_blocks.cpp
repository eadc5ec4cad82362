/*
 * Builds the widgets of a one-day business summary: a header with the date and its status, metric
 * tiles, a cash card, two lists and a comparison with the day before. The figures come in ready
 * from the summary and are only formatted here, with CurrencyFormat for money and ICU for the long
 * date. LabelValue lines serve both the cash card and the lists. The header is the part that
 * reports back, through callbacks for the previous, the chosen and the next day.
 */
#include "reports/blocks/daily_summary_blocks.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/localization_preferences.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_widgets.h"
#include "state/payments/order_payment_rules.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QToolButton>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <cmath>

namespace mesavo::reports::daily {

using namespace mesavo::ui;

namespace {
const QColor kDailyInk{0x21, 0x21, 0x21};
const QColor kDailyGrey{0x75, 0x75, 0x75};
const QColor kDailyLabel{0x42, 0x42, 0x42};

// QChar and ICU's code units are both 16-bit UTF-16, so the buffer can be read as it stands. The
// length is passed along because getBuffer() does not promise a terminating null. QString makes
// its own copy, so the result outlives text.
QString fromIcu(const icu::UnicodeString& text) { return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()); }
} // namespace

// Lets ICU choose the order and the joining words for the locale: en_US gives "March 5, 2024",
// pt_BR "5 de março de 2024". If ICU fails, the ISO form 2024-03-05 is returned, so the caller
// gets a readable date either way.
QString longDayText(const LocalDateTime& day, const QString& localeName)
{
    const icu::Locale locale(localeName.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return day.toQDate().toString(Qt::ISODate);
    // This is a skeleton, not a finished pattern: it names the wanted fields (year, full month
    // name, day), and getBestPattern arranges them for the locale.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // ICU calls do nothing once status holds a failure, so this one test covers both the pattern
    // and the formatter.
    if (U_FAILURE(status))
        return day.toQDate().toString(Qt::ISODate);
    // Noon of the day: the formatted date cannot slip to a neighbour day through the zone.
    const auto noon = LocalDateTime::fromParts(day.year(), day.month(), day.day(), 12);
    icu::UnicodeString out;
    // UDate is a count of milliseconds since the epoch held in a double, so the value needs no
    // scaling.
    format.format(UDate(noon.toEpochMilliseconds()), out);
    return fromIcu(out);
}

StatusPill::StatusPill(const QString& text, const QColor& color, QWidget* parent) : QLabel(parent), m_color(color)
{
    setObjectName(QStringLiteral("daily-status-pill"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    // Fully rounded: the radius is half the pill's own height (a larger one draws square corners).
    QFont bold = font();
    // Size and weight repeat those of the sheet below, because the sheet is not yet set when the
    // text is measured. Change them in both places, or the radius no longer fits.
    bold.setPixelSize(11);
    bold.setWeight(QFont::Bold);
    // The 6 is the sheet's padding of 3 above and 3 below. A text height of 14 gives a pill of 20
    // and a radius of 10; with 15 the pill is 21 and the division rounds down to 10, so the radius
    // stays within half the height.
    const int radius = (QFontMetrics(bold).height() + 6) / 2;
    setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; color: %1; background: %2; border-radius: %3px; padding: 3px 10px;")
                      .arg(color.name(), reportTint(color, 0.10).name(QColor::HexArgb))
                      .arg(radius));
    // Keeps the pill from growing wider than its text needs when the layout has room to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// m_pill takes m_middle as its parent, so the class must declare m_middle before m_pill: members
// are initialised in the order of declaration, not in the order of this list.
DateHeader::DateHeader(const AppLocalizations& l10n, const LocalDateTime& day, const QString& localeName, bool partial,
                       std::function<void()> previousDay, std::function<void()> chooseDay, std::function<void()> nextDay,
                       QWidget* parent)
    : QFrame(parent), m_choose(std::move(chooseDay)), m_middle(new QWidget(this)),
      m_pill(partial ? new StatusPill(l10n.dailyBusinessSummaryPartial(), QColor(0xE0, 0x8A, 0x00), m_middle)
                     : new StatusPill(l10n.dailyBusinessSummaryComplete(), QColor(0x2E, 0x7D, 0x32), m_middle))
{
    setObjectName(QStringLiteral("daily-date-header"));
    setStyleSheet(QStringLiteral("QFrame#daily-date-header { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    // Makes one arrow button. An empty action leaves it visible but disabled, which is how the
    // caller blocks a direction.
    const auto chevron = [this](MaterialIcon icon, const QString& name, const QString& tip, std::function<void()> action) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setProperty(variant::property, variant::icon);
        button->setIcon(makeIcon(icon, theme::onSurface, 24));
        button->setIconSize(QSize(24, 24));
        button->setEnabled(bool(action));
        if (action)
            connect(button, &QToolButton::clicked, this, [action] { action(); });
        return button;
    };
    row->addWidget(chevron(MaterialIcon::chevronLeft, QStringLiteral("daily-previous-day"), l10n.dailyBusinessPreviousDay(),
                           std::move(previousDay)));
    auto* middle = new QVBoxLayout(m_middle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(5);
    auto* dayLabel = reportLabel(longDayText(day, localeName), 17, 700, kDailyInk, m_middle);
    dayLabel->setObjectName(QStringLiteral("daily-day"));
    dayLabel->setAlignment(Qt::AlignCenter);
    middle->addWidget(dayLabel);
    middle->addWidget(m_pill, 0, Qt::AlignHCenter);
    m_middle->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so eventFilter watches its mouse events instead.
    // Events that the labels inside leave unhandled travel up to m_middle and are seen there too.
    m_middle->installEventFilter(this);
    row->addWidget(m_middle, 1);
    row->addWidget(chevron(MaterialIcon::chevronRight, QStringLiteral("daily-next-day"), l10n.dailyBusinessNextDay(), std::move(nextDay)));
}

// Runs chooseDay when a mouse button is released over the date and its pill, then passes the event
// on, so nothing is swallowed. The header is still used after the callback, which must therefore
// not delete it on the spot; deleteLater is fine.
bool DateHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_middle && event->type() == QEvent::MouseButtonRelease && m_choose)
        m_choose();
    return QFrame::eventFilter(watched, event);
}

MetricTile::MetricTile(const MetricData& data, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("daily-metric-tile"));
    setStyleSheet(QStringLiteral("QFrame#daily-metric-tile { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(reportIconSquare(data.icon, data.color, 40, 21, 0.10, this, 10));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* label = new ElidedLabel(data.label, this);
    // Plain text shows characters such as < and & as they are instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575; border: none;"));
    texts->addWidget(label);
    auto* value = new ElidedLabel(data.value, this);
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(QStringLiteral("daily-metric-value"));
    value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: #212121; border: none;"));
    texts->addWidget(value);
    row->addLayout(texts, 1);
}

// The bounds are inclusive: 760 gives 4 columns, 759 gives 2 and 479 gives 1. The steps are lower
// than those of the courier report, so the two functions are not interchangeable.
int metricGridColumns(int width) { return width >= 760 ? 4 : (width >= 480 ? 2 : 1); }

ReportColumnGrid* buildMetricGrid(const QList<MetricData>& metrics, QWidget* parent)
{
    auto* grid = new ReportColumnGrid([](int w) { return metricGridColumns(w); }, {}, 10, 10, parent);
    grid->setObjectName(QStringLiteral("daily-metric-grid"));
    for (const auto& metric : metrics)
        grid->addTile(new MetricTile(metric, grid));
    return grid;
}

LabelValue::LabelValue(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daily-label-value"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* labelText = reportLabel(label, 13, 400, kDailyLabel, this);
    labelText->setWordWrap(true);
    // Room for two lines and 4 pixels more: a line spacing of 17 gives a limit of 38. A label that
    // wraps further does not make the row any taller.
    labelText->setMaximumHeight(labelText->fontMetrics().lineSpacing() * 2 + 4);
    // The label takes the spare width and the value only what its text needs, which lines the
    // values up at the far edge.
    row->addWidget(labelText, 1);
    auto* valueText = reportLabel(value, 13, 700, kDailyInk, this);
    valueText->setObjectName(QStringLiteral("daily-value"));
    row->addWidget(valueText);
}

// Shows the two session counts as plain numbers and the other six figures as money. The expected,
// counted and difference amounts are taken from the summary as they are; nothing is added up here.
CashSummaryCard::CashSummaryCard(const AppLocalizations& l10n, const DailyBusinessSummary& s, const CurrencyFormat& money,
                                 QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("daily-cash-card"));
    setStyleSheet(QStringLiteral("QFrame#daily-cash-card { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Two columns from a width of 620, one below that.
    m_rows = new ReportColumnGrid([](int inner) { return inner >= 620 ? 2 : 1; }, {}, 18, 12, this);
    m_rows->setObjectName(QStringLiteral("daily-cash-rows"));
    const QList<std::pair<QString, QString>> rows{
        {l10n.dailyBusinessCashOpened(), QString::number(s.cashSessionsOpened)},
        {l10n.dailyBusinessCashClosed(), QString::number(s.cashSessionsClosed)},
        {l10n.initialCashAmount(), money.format(s.cashInitialTotal)},
        {l10n.cashSupplies(), money.format(s.cashSuppliesTotal)},
        {l10n.cashWithdrawals(), money.format(s.cashWithdrawalsTotal)},
        {l10n.expectedCashAmount(), money.format(s.cashExpectedTotal)},
        {l10n.dailyBusinessCountedCash(), money.format(s.cashCountedTotal)},
        {l10n.cashDifference(), money.format(s.cashDifferenceTotal)},
    };
    for (const auto& [label, value] : rows)
        m_rows->addTile(new LabelValue(label, value, m_rows));
    layout->addWidget(m_rows);
}

// Shows the pairs in the order given. Without rows the title stays and emptyText stands below it.
ListPanel::ListPanel(const QString& title, const QString& emptyText, const QList<std::pair<QString, QString>>& rows,
                     QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("daily-list-panel"));
    setStyleSheet(QStringLiteral("QFrame#daily-list-panel { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // The layout adds no spacing of its own, so the gaps set by hand below are exact.
    layout->setSpacing(0);
    layout->addWidget(reportLabel(title, 15, 700, kDailyInk, this));
    layout->addSpacing(12);
    if (rows.isEmpty()) {
        auto* empty = reportLabel(emptyText, 13, 400, kDailyGrey, this);
        empty->setObjectName(QStringLiteral("daily-list-empty"));
        layout->addWidget(empty);
    }
    for (int i = 0; i < rows.size(); ++i) {
        layout->addWidget(new LabelValue(rows[i].first, rows[i].second, this));
        // Dividers stand only between rows: three rows get two, a single row gets none.
        if (i + 1 < rows.size()) {
            auto* gap = new QWidget(this);
            gap->setFixedHeight(16);
            auto* gapLayout = new QVBoxLayout(gap);
            // 7 above, the line of 1 and 8 below fill the fixed height of 16 exactly.
            gapLayout->setContentsMargins(0, 7, 0, 8);
            auto* line = new QFrame(gap);
            line->setObjectName(QStringLiteral("daily-divider"));
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #EEEEEE; border: none;"));
            gapLayout->addWidget(line);
            layout->addWidget(gap);
        }
    }
    // Takes up spare height at the bottom, so the rows stay together at the top when the panel is
    // made taller than its content.
    layout->addStretch();
}

ReportSplitRow* buildResponsiveDetails(const AppLocalizations& l10n, const DailyBusinessSummary& summary,
                                       const CurrencyFormat& money, QWidget* parent)
{
    QList<std::pair<QString, QString>> methods;
    // Methods follow the iteration order of receivedByMethod and products the order of
    // topProducts; nothing is sorted or cut here.
    for (auto it = summary.receivedByMethod.begin(); it != summary.receivedByMethod.end(); ++it)
        methods.append({OrderPaymentRules::paymentMethodLabel(it->first, l10n), money.format(it->second)});
    QList<std::pair<QString, QString>> products;
    for (const auto& product : summary.topProducts)
        products.append({product.productName, money.format(product.revenue)});
    auto* row = new ReportSplitRow(new ListPanel(l10n.paymentMethods(), l10n.noDataAvailable(), methods),
                                   new ListPanel(l10n.topProducts(), l10n.noDataAvailable(), products), 720, 1, 1, 12, parent);
    row->setObjectName(QStringLiteral("daily-details"));
    return row;
}

// withoutBase is both a switch and the source of the text: null shows an arrow with the
// percentage, a pointer shows the grey message and leaves percent out. It is read only during
// construction. A change of exactly 0 counts as up and gets the green arrow.
Trend::Trend(const QString& label, double percent, QWidget* parent, const AppLocalizations* withoutBase)
    : QWidget(parent), m_up(percent >= 0)
{
    setObjectName(QStringLiteral("daily-trend"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (withoutBase) {
        // The day before sold nothing: an arrow and 100 % would compare with nothing.
        m_text = reportLabel(withoutBase->dailyBusinessNoPreviousDay(label), 13, 600, kDailyGrey, this);
        row->addWidget(m_text);
        return;
    }
    const QColor color = m_up ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28);
    auto* arrow = new IconLabel(m_up ? MaterialIcon::arrowUpward : MaterialIcon::arrowDownward, 17, color, this);
    arrow->setObjectName(QStringLiteral("daily-trend-arrow"));
    row->addWidget(arrow);
    // The arrow already tells the direction, so the number goes without its sign: -12.5 becomes a
    // red down arrow with 12.5.
    m_text = reportLabel(label + u' ' + formatPercent(std::abs(percent), 1, LocalizationPreferences::decimalSeparator()), 13,
                         700, color, this);
    row->addWidget(m_text);
}

// Both paths of the constructor set m_text, so this also works for a trend without a base.
QString Trend::text() const { return m_text->text(); }

ComparisonCard::ComparisonCard(const std::optional<DailyBusinessComparison>& comparison, const AppLocalizations& l10n,
                               QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("daily-comparison"));
    if (!comparison) {
        // Without a comparison the card stays an empty, hidden frame of zero size, and the caller
        // can add it to a layout in either case.
        setFixedSize(0, 0);
        hide();
        return;
    }
    setStyleSheet(QStringLiteral("QFrame#daily-comparison { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(reportLabel(l10n.dailyBusinessComparison(), 15, 700, kDailyInk, this));
    auto* trends = new QWidget(this);
    auto* flow = new FlowLayout(trends, 18);
    flow->setContentsMargins(0, 0, 0, 0);
    // Turns the flag into what Trend expects: null for a comparable figure, the translations for
    // one without a base. Each figure has its own flag, so one card can mix arrows and messages,
    // for example when orders can be compared but the average ticket cannot.
    const auto base = [&l10n](bool comparable) { return comparable ? nullptr : &l10n; };
    flow->addWidget(new Trend(l10n.uiVendas(), comparison->soldChange, trends, base(comparison->soldComparable)));
    flow->addWidget(new Trend(l10n.dailyBusinessOrdersClosed(), comparison->ordersChange, trends,
                              base(comparison->ordersComparable)));
    flow->addWidget(new Trend(l10n.averageTicket(), comparison->ticketChange, trends, base(comparison->ticketComparable)));
    layout->addWidget(trends);
}

QLabel* buildSectionTitle(const QString& text, QWidget* parent)
{
    auto* label = reportLabel(text, 16, 800, kDailyInk, parent);
    label->setObjectName(QStringLiteral("daily-section-title"));
    return label;
}

EmptySummary::EmptySummary(const QString& message, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("daily-empty"));
    setStyleSheet(QStringLiteral("QFrame#daily-empty { background: white; border: 1px solid #EEE6E1; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 40);
    layout->addWidget(new IconLabel(MaterialIcon::eventNote, 42, QColor(0xBD, 0xBD, 0xBD), this), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* text = reportLabel(message, 14, 400, kDailyGrey, this);
    text->setObjectName(QStringLiteral("daily-empty-text"));
    // The label fills the width so that a long message can wrap, so it centres its own lines; the
    // icon above is centred by the layout.
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
}

} // namespace mesavo::reports::daily

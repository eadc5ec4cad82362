/*
 * Turns per-operator figures into sorted lists, leaders and team totals, and builds the widgets
 * that show them: a hero panel, ranking cards and a detail sheet. The calculating functions touch
 * no widgets; their results are passed into the widgets, so a card trusts the position and leaders
 * it is given and never works them out itself. The hero and the card build their labels once and
 * refill them through setSummary and setRow, while the detail is filled once in its constructor.
 * Leaders are matched to rows by operatorName, so that name acts as the row's identity. The hero
 * and the card keep a reference to the localizations, which must outlive them.
 */
#include "reports/operators/operator_performance_pieces.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/name_initials.h"
#include "reports/common/report_widgets.h"
#include "reports/fixed_decimals.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <algorithm>
#include <limits>

namespace mesavo::reports::operators {

using namespace mesavo::ui;

namespace {
// Green is used for revenue amounts and the revenue leader, orange for the closings leader and
// purple for the fastest closer. Ink is for names, titles and values, muted for the captions
// beside them.
const QColor kGreen{0x2E, 0x7D, 0x32};
const QColor kOrange{0xE6, 0x51, 0x00};
const QColor kPurple{0x6A, 0x1B, 0x9A};
const QColor kInk{0x2B, 0x23, 0x20};
const QColor kMuted{0x75, 0x75, 0x75};
} // namespace

// Sorts a copy by the chosen key, largest first except for the closing time, where the shortest
// comes first. Every key but revenue has a second key to break ties.
QList<OperatorPerformance> sortData(const QList<OperatorPerformance>& rows, OperatorSortBy sortBy)
{
    QList<OperatorPerformance> sorted = rows;
    const auto minutes = [](const OperatorPerformance& r) {
        // Nobody closed: infinitely slow, after everyone who did.
        return r.ordersClosed > 0 ? r.averageCloseMinutes : std::numeric_limits<double>::infinity();
    };
    // The sort is stable, so rows equal on both keys keep their incoming order and do not swap
    // places when the same list is sorted again.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const OperatorPerformance& a, const OperatorPerformance& b) {
        switch (sortBy) {
        case OperatorSortBy::revenue:
            return a.revenue > b.revenue;
        case OperatorSortBy::ordersClosed:
            // With equal closings, revenue decides: 12 closings with 900 in revenue come before 12
            // closings with 700.
            return a.ordersClosed != b.ordersClosed ? a.ordersClosed > b.ordersClosed : a.revenue > b.revenue;
        case OperatorSortBy::itemsServed:
            return a.itemsServed != b.itemsServed ? a.itemsServed > b.itemsServed : a.revenue > b.revenue;
        case OperatorSortBy::averageCloseTime:
            // Two operators without closings are both at infinity, which compares equal to itself,
            // so they fall through to the closings count. With 0 on both sides neither goes first,
            // and the stable sort leaves them as they came.
            if (minutes(a) != minutes(b))
                return minutes(a) < minutes(b);
            return a.ordersClosed > b.ordersClosed;
        }
        // Reached only by a value outside the enum. Calling all rows equal leaves the list in its
        // incoming order.
        return false;
    });
    return sorted;
}

// An empty list leaves all three leaders unset. With at least one row the revenue and closings
// leaders are set, even if their figures are 0, while the most agile one stays unset until some
// row has a closing.
OperatorHighlights buildHighlights(const QList<OperatorPerformance>& rows)
{
    OperatorHighlights h;
    for (const auto& row : rows) {
        if (!h.revenueLeader || row.revenue > h.revenueLeader->revenue)
            h.revenueLeader = row;
        if (!h.closingsLeader || row.ordersClosed > h.closingsLeader->ordersClosed)
            h.closingsLeader = row;
        // A row without closings has no real average. If it carried 0 minutes it would beat
        // everyone who did close orders, so it is kept out here, just as sortData puts it last.
        if (row.ordersClosed > 0 && (!h.mostAgile || row.averageCloseMinutes < h.mostAgile->averageCloseMinutes))
            h.mostAgile = row;
    }
    return h;
}

// Adds up the team's figures. The mean time is weighted by closings, so an operator with few
// orders moves it little: 10 closings at 4 minutes and 30 at 8 give (40 + 240) / 40 = 7, where a
// plain mean of the two averages would give 6.
OperatorPerformanceSummary buildSummary(const QList<OperatorPerformance>& rows)
{
    OperatorPerformanceSummary s;
    s.operators = int(rows.size());
    double weighted = 0;
    for (const auto& row : rows) {
        s.revenue += row.revenue;
        s.ordersClosed += row.ordersClosed;
        weighted += row.averageCloseMinutes * row.ordersClosed;
    }
    // Without closings there is nothing to divide by, and the average stays 0.
    s.averageCloseMinutes = s.ordersClosed > 0 ? weighted / s.ordersClosed : 0;
    return s;
}

QString initialsFor(const QString& name)
{
    const QString initials = nameInitials(name);
    return initials.isEmpty() ? QStringLiteral("OP") : initials;
}

// Creates the pills empty and lets setSummary write their texts, so the first fill and later
// refreshes share one path.
OperatorHero::OperatorHero(const AppLocalizations& l10n, const OperatorPerformanceSummary& summary, const CurrencyFormat& money,
                           QWidget* parent)
    : QFrame(parent), m_l10n(l10n)
{
    setObjectName(QStringLiteral("operator-hero"));
    const QColor primary = theme::primary;
    // The selector names this frame because QLabel is itself a QFrame: a bare QFrame rule would
    // paint the gradient behind each label too. HexArgb keeps the alpha of the second colour,
    // which a plain name() would drop.
    setStyleSheet(QStringLiteral("QFrame#operator-hero { border-radius: 18px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                 "stop:0 %1, stop:1 %2); }")
                      .arg(primary.name(), reportTint(primary, 0.82).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    column->addWidget(reportLabel(l10n.uiVisaoTimePeriodo(), 18, 700, Qt::white, this));
    auto* subtitle = reportLabel(l10n.uiCompareQuemFechaMaisPedidosAtendeMelhorGeraMaisReceitaOperacao(), 13, 400,
                                 QColor(255, 255, 255, 230), this);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    auto* pills = new QWidget(this);
    auto* flow = new FlowLayout(pills, 8);
    flow->setContentsMargins(0, 4, 0, 0);
    // The number of pills must match the texts in setSummary, which are picked by pill index.
    for (int i = 0; i < 3; ++i) {
        auto* pill = reportLabel({}, 12, 700, Qt::white, pills);
        pill->setObjectName(QStringLiteral("operator-hero-pill"));
        // setStyleSheet replaces the whole sheet, so the pill's look is appended to what the label
        // already has.
        pill->setStyleSheet(pill->styleSheet() + QStringLiteral("background: rgba(255,255,255,46); border-radius: 12px; padding: 5px 10px;"));
        flow->addWidget(pill);
        m_pills.append(pill);
    }
    setSummary(summary, money);
    column->addWidget(pills);
    row->addLayout(column, 1);
    row->addWidget(new IconLabel(MaterialIcon::group, 56, QColor(255, 255, 255, 200), this), 0, Qt::AlignRight | Qt::AlignVCenter);
}

void OperatorHero::setSummary(const OperatorPerformanceSummary& summary, const CurrencyFormat& money)
{
    // The order here is the order of the pills on screen: operators, closings, revenue. The loop
    // below runs over the pills, so a fourth pill without a fourth text would read past the end of
    // this list.
    const QStringList texts{m_l10n.reportActiveOperators(summary.operators), m_l10n.reportClosings(summary.ordersClosed),
                            money.format(summary.revenue)};
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setText(texts[i]);
}

QFrame* buildMiniBadge(const QColor& color, MaterialIcon icon, const QString& text, QWidget* parent)
{
    auto* badge = new QFrame(parent);
    badge->setObjectName(QStringLiteral("operator-badge"));
    // The text is also kept as a property on the frame, so it can be read without searching for
    // the label inside.
    badge->setProperty("badgeText", text);
    badge->setStyleSheet(QStringLiteral("QFrame#operator-badge { background: %1; border-radius: 11px; }")
                             .arg(reportTint(color, 0.08).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(new IconLabel(icon, 14, color, badge));
    row->addWidget(reportLabel(text, 11, 700, color, badge));
    return badge;
}

QColor rankingColor(int position)
{
    switch (position) {
    case 1:
        return QColor(0xF1, 0xB0, 0x00);
    case 2:
        return QColor(0x7C, 0x8A, 0xA5);
    case 3:
        return QColor(0xC9, 0x7A, 0x5B);
    default:
        return QColor(0, 0, 0, 222);
    }
}

QFrame* buildRankingBadge(const AppLocalizations& l10n, int position, QWidget* parent)
{
    const QColor color = rankingColor(position);
    auto* badge = new QFrame(parent);
    badge->setObjectName(QStringLiteral("operator-ranking-badge"));
    badge->setProperty("badgeText", l10n.operatorRankingBadge(position));
    // The tint is scaled by the colour's own alpha. The three medal colours are opaque and get
    // 0.12; the black of lower positions has alpha 222 of 255, about 0.87, and gets about 0.10.
    badge->setStyleSheet(QStringLiteral("QFrame#operator-ranking-badge { background: %1; border-radius: 11px; }")
                             .arg(reportTint(color, 0.12 * color.alphaF()).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(10, 3, 10, 3);
    row->addWidget(reportLabel(l10n.operatorRankingBadge(position), 11, 700, color, badge));
    return badge;
}

// Compares names, not figures, so rows sharing a name would share the badges. One row can hold all
// three, and a row that leads nothing gives an empty list. The badges have a parent but no layout
// yet; the caller has to place them.
QList<QFrame*> buildHighlightBadges(const AppLocalizations& l10n, const OperatorPerformance& row,
                                    const OperatorHighlights& highlights, QWidget* parent)
{
    QList<QFrame*> badges;
    if (highlights.revenueLeader && highlights.revenueLeader->operatorName == row.operatorName)
        badges.append(buildMiniBadge(kGreen, MaterialIcon::attachMoney, l10n.operatorRevenueLeaderBadge(), parent));
    if (highlights.closingsLeader && highlights.closingsLeader->operatorName == row.operatorName)
        badges.append(buildMiniBadge(kOrange, MaterialIcon::localFireDepartment, l10n.reportMostClosuresLabel(), parent));
    if (highlights.mostAgile && highlights.mostAgile->operatorName == row.operatorName)
        badges.append(buildMiniBadge(kPurple, MaterialIcon::bolt, l10n.reportMostAgileLabel(), parent));
    return badges;
}

// The value may be empty at first. OperatorCard makes its pills that way and fills them later
// through the label named operator-stat-value, so that name must stay the same in both places.
QFrame* buildStatPill(MaterialIcon icon, const QString& label, const QString& value, QWidget* parent)
{
    auto* pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("operator-stat"));
    pill->setProperty("statLabel", label);
    pill->setStyleSheet(QStringLiteral("QFrame#operator-stat { background: #F7F3F0; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 16, theme::primary, pill));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(reportLabel(label, 10, 400, kMuted, pill));
    auto* valueLabel = reportLabel(value, 13, 700, kInk, pill);
    valueLabel->setObjectName(QStringLiteral("operator-stat-value"));
    texts->addWidget(valueLabel);
    row->addLayout(texts);
    return pill;
}

OperatorCard::OperatorCard(const AppLocalizations& l10n, const OperatorPerformance& row, const CurrencyFormat& money,
                           const OperatorHighlights& highlights, int position, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_money(money), m_position(position)
{
    setCursor(Qt::PointingHandCursor);
    // By a property, not the name: a selector cannot hold the blanks or dots an operator's name may have.
    setProperty("operatorCard", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    // The badges get a host widget of their own, so setRow can delete and rebuild them without
    // touching the rest of the card.
    m_badges = new QWidget(this);
    m_badges->setObjectName(QStringLiteral("operator-badges"));
    auto* flow = new FlowLayout(m_badges, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_badges);
    m_name = reportLabel({}, 18, 700, kInk, this);
    m_name->setObjectName(QStringLiteral("operator-name"));
    left->addWidget(m_name);
    head->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    right->setSpacing(0);
    m_revenue = reportLabel({}, 16, 700, kGreen, this);
    m_revenue->setObjectName(QStringLiteral("operator-revenue"));
    m_revenue->setAlignment(Qt::AlignRight);
    right->addWidget(m_revenue);
    auto* caption = reportLabel(l10n.uiReceitaAssociada(), 11, 400, kMuted, this);
    caption->setAlignment(Qt::AlignRight);
    right->addWidget(caption);
    // Both columns keep to the top. A stretch here made the whole card grow into any spare height of its list,
    // and the name, centred in that height, fell far below its badges.
    head->addLayout(right);
    head->setAlignment(left, Qt::AlignTop);
    head->setAlignment(right, Qt::AlignTop);
    column->addLayout(head);
    auto* stats = new QWidget(this);
    auto* statsFlow = new FlowLayout(stats, 8);
    statsFlow->setContentsMargins(0, 0, 0, 0);
    // The order must match the values array in setRow, which fills the pills by index.
    const std::pair<MaterialIcon, QString> pills[] = {{MaterialIcon::noteAdd, l10n.reportCreatedLabel()},
                                                      {MaterialIcon::taskAlt, l10n.operatorClosedOrdersLabel()},
                                                      {MaterialIcon::roomService, l10n.operatorServedItemsLabel()},
                                                      {MaterialIcon::inventory, l10n.reportReadyLabel()},
                                                      {MaterialIcon::deliveryDining, l10n.operatorDispatchesLabel()},
                                                      {MaterialIcon::timer, l10n.reportAverageTimeLabel()}};
    for (const auto& [icon, label] : pills) {
        auto* pill = buildStatPill(icon, label, {}, stats);
        statsFlow->addWidget(pill);
        // Keeps only the value label of each pill. The pill owns it, so the pointer holds as long
        // as the card does.
        m_stats.append(pill->findChild<QLabel*>(QStringLiteral("operator-stat-value")));
    }
    column->addWidget(stats);
    // Must come last, since setRow writes to the labels, pills and badge host made above. On this
    // first call no style or badge key is stored yet, so both the style and the badges are made.
    setRow(row, highlights, position);
}

// Refreshes the card in place. The texts are rewritten on every call, while the style sheet and
// the badges, which cost more, are redone only when their stored state differs.
void OperatorCard::setRow(const OperatorPerformance& row, const OperatorHighlights& highlights, int position)
{
    m_row = row;
    m_highlights = highlights;
    m_position = position;
    setObjectName(QStringLiteral("operator-card-") + row.operatorName);
    const bool top = position <= 3;
    // An unset optional differs from both true and false, so the first call always sets the style.
    // Later only crossing the top three does: moving from 2 to 3 keeps the sheet, from 3 to 4
    // replaces it.
    if (m_styledTop != top) {
        m_styledTop = top;
        setStyleSheet(QStringLiteral("QFrame[operatorCard=\"true\"] { background: white; border-radius: 16px; border: %1px solid %2; }")
                          .arg(QString::number(top ? 1.4 : 1.0),
                               top ? reportTint(theme::primary, 0.25).name(QColor::HexArgb) : QStringLiteral("rgba(0,0,0,13)")));
    }
    const auto leads = [&row](const std::optional<OperatorPerformance>& leader) {
        return leader && leader->operatorName == row.operatorName;
    };
    // Packs all that decides the badges into one number: the position in the low bits, or 0 below
    // the top three, and one bit per leader. Second place leading revenue and agility gives 2 + 8
    // + 32 = 42. Moving from 5 to 7 keeps the same key, as neither position has a ranking badge.
    // No real key equals the starting -1.
    const int badgeKey = (top ? position : 0) | (leads(highlights.revenueLeader) ? 8 : 0) | (leads(highlights.closingsLeader) ? 16 : 0) |
                         (leads(highlights.mostAgile) ? 32 : 0);
    if (badgeKey != m_badgeKey) {
        m_badgeKey = badgeKey;
        // Only direct children may be listed. The labels inside a badge are QFrames as well and
        // die with it, so a recursive search would delete them a second time.
        qDeleteAll(m_badges->findChildren<QFrame*>(Qt::FindDirectChildrenOnly));
        auto* flow = m_badges->layout();
        if (top)
            flow->addWidget(buildRankingBadge(m_l10n, position, m_badges));
        for (auto* badge : buildHighlightBadges(m_l10n, row, highlights, m_badges))
            flow->addWidget(badge);
    }
    // The shown name is for display only; leaders are matched on the raw operatorName.
    m_name->setText(reports::operatorShownName(row.operatorName, m_l10n));
    m_revenue->setText(m_money.format(row.revenue));
    // Same order and count as the pills made in the constructor, with the average time last.
    const QString values[] = {QString::number(row.ordersOpened), QString::number(row.ordersClosed), QString::number(row.itemsServed),
                              QString::number(row.itemsReady),   QString::number(row.dispatches),
                              fixedDecimals(row.averageCloseMinutes, 1) + QStringLiteral(" min")};
    for (int i = 0; i < m_stats.size(); ++i)
        m_stats[i]->setText(values[i]);
}

void OperatorCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rect test lets a user cancel by dragging off the card before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
    // The base class runs after the signal, so a directly connected slot must not delete the card
    // before this call returns.
    QFrame::mouseReleaseEvent(event);
}

// A denominator of zero or less gives the no-base text, so no division by zero can happen. The
// cast matters: as integers, 3 / 4 would be 0 instead of 0.75.
QString OperatorDetail::ratio(int numerator, int denominator, const QString& noBase)
{
    if (denominator <= 0)
        return noBase;
    return fixedDecimals(double(numerator) / denominator, 2);
}

// Reads the row, the leaders and the texts once and keeps none of them, so new figures need a new
// detail.
OperatorDetail::OperatorDetail(const AppLocalizations& l10n, const OperatorPerformance& row, const CurrencyFormat& money,
                               const OperatorHighlights& highlights, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("operator-detail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("operator-detail-body"));
    body->setStyleSheet(QStringLiteral("QWidget#operator-detail-body { background: #F7F3F0; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    // Taken from the shown name, so the initials match the name written beside them.
    auto* initials = reportLabel(initialsFor(reports::operatorShownName(row.operatorName, l10n)), 18, 800, theme::primary, body);
    initials->setObjectName(QStringLiteral("operator-initials"));
    initials->setFixedSize(52, 52);
    initials->setAlignment(Qt::AlignCenter);
    initials->setStyleSheet(initials->styleSheet() +
                            QStringLiteral("background: %1; border-radius: 14px;").arg(reportTint(theme::primary, 0.10).name(QColor::HexArgb)));
    head->addWidget(initials);
    auto* names = new QVBoxLayout();
    names->addWidget(reportLabel(reports::operatorShownName(row.operatorName, l10n), 17, 700, kInk, body));
    names->addWidget(reportLabel(money.format(row.revenue), 15, 700, kGreen, body));
    head->addLayout(names, 1);
    column->addLayout(head);
    // The badges start out as children of the body and move to a row of their own only if there
    // are any. An operator without badges thus gets no empty row with its extra spacing.
    const auto badges = buildHighlightBadges(l10n, row, highlights, body);
    if (!badges.isEmpty()) {
        auto* badgeRow = new QWidget(body);
        badgeRow->setObjectName(QStringLiteral("operator-detail-badges"));
        auto* flow = new FlowLayout(badgeRow, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (auto* badge : badges) {
            badge->setParent(badgeRow);
            flow->addWidget(badge);
        }
        column->addWidget(badgeRow);
    }
    struct Line {
        QString id;
        QString label;
        QString value;
    };
    // Adds one titled card to the column, with a label and value per line. The id becomes the end
    // of the value label's object name, so it should be unique across all three sections. Inside
    // the loop, row is the line's layout and hides the operator's row.
    const auto section = [&](const QString& title, const QList<Line>& lines) {
        auto* card = reportPanel(body, 14, 14);
        // Relies on reportPanel giving its card a QVBoxLayout; the cast does not check it.
        auto* layout = static_cast<QVBoxLayout*>(card->layout());
        layout->addWidget(reportLabel(title, 14, 700, kInk, card));
        for (const auto& line : lines) {
            auto* row = new QHBoxLayout();
            row->addWidget(reportLabel(line.label, 12, 400, kMuted, card), 1);
            auto* value = reportLabel(line.value, 13, 700, kInk, card);
            value->setObjectName(QStringLiteral("operator-detail-") + line.id);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(value);
            layout->addLayout(row);
        }
        column->addWidget(card);
    };
    // Without closings the average revenue is shown as a zero amount, which avoids dividing by
    // zero.
    section(l10n.uiFinanceiro(),
            {{QStringLiteral("revenue"), l10n.uiReceitaAssociada(), money.format(row.revenue)},
             {QStringLiteral("closed"), l10n.uiPedidosFechados(), QString::number(row.ordersClosed)},
             {QStringLiteral("average-revenue"), l10n.uiReceitaMediaPorFechamento(),
              money.format(row.ordersClosed > 0 ? row.revenue / row.ordersClosed : 0)}});
    // The closed orders also stand in the first section, so the id here is closed-again to keep
    // the two object names apart.
    section(l10n.uiAtendimentoProducao(),
            {{QStringLiteral("created"), l10n.uiPedidosCriados(), QString::number(row.ordersOpened)},
             {QStringLiteral("closed-again"), l10n.uiPedidosFechados(), QString::number(row.ordersClosed)},
             {QStringLiteral("served"), l10n.uiItensServidos(), QString::number(row.itemsServed)},
             {QStringLiteral("ready"), l10n.uiItensProntos(), QString::number(row.itemsReady)},
             {QStringLiteral("dispatches"), l10n.uiDespachos(), QString::number(row.dispatches)}});
    // Both ratios have the closings on top: 3 closings with 4 items served show 0.75, and with no
    // items served the no-base text.
    section(l10n.uiEficiencia(),
            {{QStringLiteral("minutes"), l10n.uiTempoMedioFechamento(), fixedDecimals(row.averageCloseMinutes, 1) + QStringLiteral(" min")},
             {QStringLiteral("per-served"), l10n.uiFechamentosPorItemServido(), ratio(row.ordersClosed, row.itemsServed, l10n.uiSemBase())},
             {QStringLiteral("per-created"), l10n.uiFechamentosPorPedidoCriado(), ratio(row.ordersClosed, row.ordersOpened, l10n.uiSemBase())}});
    column->addStretch();
    // The body is handed over once its layout is filled, as QScrollArea expects the layout to be
    // in place before setWidget. The scroll area then owns it.
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// Returns the sheet already opened. It deletes itself when closed, so a caller that keeps the
// pointer must not use it after that.
BottomSheet* openDetail(QWidget* parent, const AppLocalizations& l10n, const OperatorPerformance& row, const CurrencyFormat& money,
                        const OperatorHighlights& highlights)
{
    auto* sheet = new BottomSheet(new OperatorDetail(l10n, row, money, highlights), parent, true);
    sheet->setObjectName(QStringLiteral("operator-detail-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.72, 0.45, 0.92});
    sheet->open();
    return sheet;
}

} // namespace mesavo::reports::operators

/*
 * Builds and refreshes a page that ranks a period's operators. The setters only store a choice and
 * ask the scheduler, whose callback rebuild() reads the rows and compares two fingerprints: one
 * tells whether anything changed, the other whether the page itself must be made anew. buildPage()
 * lays out the widgets without figures and leaves pointers to them in members, and fillPage()
 * writes through those pointers, so it may run only after buildPage(). When no row is left,
 * buildEmpty() makes a page that has none of these widgets.
 */
#include "reports/operators/operator_performance_screen.h"

#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "reports/fixed_decimals.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace mesavo::ui {

namespace operator_screen_detail {

const QColor kOpBlue{0x15, 0x65, 0xC0};
const QColor kOpGreen{0x2E, 0x7D, 0x32};
const QColor kOpOrange{0xE6, 0x51, 0x00};
const QColor kOpPurple{0x6A, 0x1B, 0x9A};
const QColor kOpInk{0x2B, 0x23, 0x20};
const QColor kOpGrey{0x75, 0x75, 0x75};

// Gives each sort key a fixed id for the chips' object names, so that a chip can be found whatever
// the language of its label.
QString sortId(reports::operators::OperatorSortBy key)
{
    using reports::operators::OperatorSortBy;
    switch (key) {
    case OperatorSortBy::revenue:
        return QStringLiteral("revenue");
    case OperatorSortBy::ordersClosed:
        return QStringLiteral("ordersClosed");
    case OperatorSortBy::itemsServed:
        return QStringLiteral("itemsServed");
    case OperatorSortBy::averageCloseTime:
        return QStringLiteral("averageCloseTime");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that checks enum switches can point here when a key is added.
    return {};
}

} // namespace operator_screen_detail

using namespace operator_screen_detail;
using reports::OperatorPerformance;
using reports::operators::OperatorSortBy;

// The first rebuild() is called directly, not through the scheduler, so the screen has its content
// when the constructor returns. It starts with today, all operators and the order by revenue.
OperatorPerformanceScreen::OperatorPerformanceScreen(AppState& state, const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_period(reports::DateRange::today()), m_root(new QVBoxLayout(this)),
      m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("operator-performance-screen"), m_root);
    rebuild();
}

// period() gives the new value at once, while the page follows when the scheduler calls rebuild().
// The sort key and the chosen operator stay as they are.
void OperatorPerformanceScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

void OperatorPerformanceScreen::setSortBy(OperatorSortBy sortBy)
{
    m_sortBy = sortBy;
    m_scheduler->schedule();
}

// nullopt stands for all operators. An empty name is a choice of its own and keeps only the rows
// whose operator name is empty.
void OperatorPerformanceScreen::selectOperator(std::optional<QString> name)
{
    m_selected = std::move(name);
    m_scheduler->schedule();
}

// The comparison is exact, so names that differ only in case both stay. Rows of "ana", "Bia" and
// "ana" give "Bia", "ana", because B is 66 and a is 97.
QStringList OperatorPerformanceScreen::operatorNames(const QList<OperatorPerformance>& rows)
{
    QStringList names;
    for (const auto& row : rows)
        if (!names.contains(row.operatorName))
            names.append(row.operatorName);
    // QString's < compares UTF-16 code units: capitals before small letters, accents after the alphabet.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a < b; });
    return names;
}

void OperatorPerformanceScreen::rebuild()
{
    // The manager is asked for the whole period and the operator is picked out afterwards, because
    // the filter box must go on offering every name while one is selected.
    const auto all = m_state.reportsManager().getOperatorPerformance(m_period);
    QList<OperatorPerformance> rows;
    for (const auto& row : all)
        if (!m_selected || row.operatorName == *m_selected)
            rows.append(row);
    // One formatted amount stands for the currency format in both fingerprints: when the symbol or
    // the separators change, this text changes too.
    const QString moneySample = AppCurrency::formatOf(m_state).format(1234.5);
    ReportFingerprint shown;
    shown.add(m_period).add(int(m_sortBy)).add(m_selected).add(moneySample);
    // The rows of all operators count here, not just the selected one's. A change to another
    // operator therefore leads to a refill with the same visible figures, which costs little.
    for (const auto& row : all)
        shown.add(row.operatorName).add(row.ordersOpened).add(row.ordersClosed).add(row.itemsServed).add(row.itemsReady)
            .add(row.dispatches).add(row.revenue).add(row.averageCloseMinutes);
    // m_shown starts at 0, which a fingerprint could also be, so m_content is tested as well to
    // make sure that the first call builds a page.
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    const QStringList names = operatorNames(all);
    // Holds what is fixed when a page is built: the period in its selector, the marked sort chip,
    // the filter's names and choice, and the money format the cards receive in their constructor,
    // which setRow() does not pass again. If one of these were left out, a kept page would go on
    // showing the old value.
    ReportFingerprint frame;
    frame.add(rows.isEmpty()).add(m_period).add(int(m_sortBy)).add(m_selected).add(moneySample);
    for (const auto& name : names)
        frame.add(name);
    if (!m_content || m_frame != frame.value()) {
        m_frame = frame.value();
        // Must come before the new page is built, since buildPage() puts the new scroll area into
        // m_scroll.
        const int scrolled = retireReportPage(m_content, m_scroll);
        m_hero = nullptr;
        // buildSummaryGrid() appends to this list. Without the clearing, the old page's cards
        // would stay in front and fillPage() would read past the end of its figures: 8 cards for 4
        // texts.
        m_summaryCards.clear();
        m_cards.clear();
        m_cardsColumn = nullptr;
        m_content = rows.isEmpty() ? buildEmpty() : buildPage(names);
        if (m_scroll)
            restoreReportScroll(m_scroll, scrolled);
        m_root->addWidget(m_content);
    }
    // Runs for a page just built and for one that was kept. The empty page must be left out,
    // because m_hero and m_cardsColumn are null there.
    if (!rows.isEmpty())
        fillPage(rows);
}

// Leaves no widget pointers in members, so a later refresh either keeps this page untouched or
// replaces it.
QWidget* OperatorPerformanceScreen::buildEmpty()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("operators-empty"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = reportTopBar(m_l10n.operatorPerformance(), {}, page, nullptr);
    brandReportTopBar(bar);
    column->addWidget(bar);
    // The selector stays on the empty page so that the user can move on to a period with activity.
    connect(addEmptyPageSelector(column, m_l10n, m_period, page), &PeriodSelector::periodChanged, this,
            [this](const reports::DateRange& range) { setPeriod(range); });
    auto* state = reportEmptyState(MaterialIcon::group, m_l10n.noActivityInPeriod(), page);
    // The label is looked up by its object name; if there is none, the text keeps its default
    // style.
    if (auto* text = state->findChild<QLabel*>(QStringLiteral("report-empty-text")))
        styleReportText(text, 16, 700, kOpInk);
    // The wrapped hint sits in a row of its own: aligned directly in the column it would be given the height of
    // one long line and lose its second one.
    auto* hintRow = new QHBoxLayout();
    auto* hint = reportLabel(m_l10n.uiAssimHouverPedidosFechadosHistoricoOperadoresRankingApareceAqui(), 13, 400, kOpGrey, state);
    hint->setObjectName(QStringLiteral("operators-empty-hint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setMaximumWidth(420);
    // The stretches 1, 100 and 1 give the hint nearly the whole row until it reaches its maximum
    // width of 420. From there the spare width goes to both sides in equal parts: in a row of
    // 1020, about 300 on each side, which keeps the hint centred.
    hintRow->addStretch(1);
    hintRow->addWidget(hint, 100);
    hintRow->addStretch(1);
    // Puts the hint before the last item of the layout, which therefore stays last. The cast is
    // unchecked and relies on the empty state having a vertical box layout.
    static_cast<QVBoxLayout*>(state->layout())->insertLayout(state->layout()->count() - 1, hintRow);
    column->addWidget(state, 1);
    return page;
}

// Creates the sections from top to bottom and stores the widgets that fillPage() needs. The
// figures are still blank when it returns.
QWidget* OperatorPerformanceScreen::buildPage(const QStringList& names)
{
    namespace ops = reports::operators;
    const auto money = AppCurrency::formatOf(m_state);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = reportTopBar(m_l10n.operatorPerformance(), m_l10n.reportOperatorsSubtitle(), page, nullptr);
    brandReportTopBar(bar);
    bar->setFixedHeight(78);
    // Only the bar's direct children are looked at, and the title is skipped by its object name,
    // so the smaller, paler style reaches the subtitle and leaves the title as it was.
    const auto labels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (auto* label : labels)
        if (label->objectName() != QLatin1String("report-title"))
            styleReportText(label, 12, 400, QColor(255, 255, 255, 199));
    column->addWidget(bar);

    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("operators-body"));
    m_scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    list->setContentsMargins(16, 16, 16, 80);
    // Starts with an empty summary; fillPage() sets the real one in the same rebuild().
    m_hero = new ops::OperatorHero(m_l10n, {}, money, body);
    list->addWidget(m_hero);
    auto* selector = new PeriodSelector(m_l10n, m_period, body);
    connect(selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(selector);
    list->addWidget(buildOperatorFilter(names, body));
    list->addWidget(buildSummaryGrid(body));
    list->addWidget(buildHighlightsSection(body));
    list->addWidget(buildSortSection(body));
    list->addWidget(reportLabel(m_l10n.uiRankingOperadores(), 17, 700, kOpInk, body));
    // The ranking's cards in a column of their own, so a refresh adds or drops only the ones whose count changed.
    auto* cards = new QWidget(body);
    cards->setObjectName(QStringLiteral("operators-cards"));
    m_cardsColumn = new QVBoxLayout(cards);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    // Takes the list's spacing, so the cards stand as far apart as the sections around them
    // although they sit in a nested layout.
    m_cardsColumn->setSpacing(list->spacing());
    list->addWidget(cards);
    list->addStretch();
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    return page;
}

// Expects at least one row and a page made by buildPage(). The rows are already narrowed to the
// selected operator, so the totals, the leaders and the ranks refer to that operator alone when
// one is chosen.
void OperatorPerformanceScreen::fillPage(const QList<OperatorPerformance>& rows)
{
    namespace ops = reports::operators;
    const auto money = AppCurrency::formatOf(m_state);
    const auto sorted = ops::sortData(rows, m_sortBy);
    const auto summary = ops::buildSummary(rows);
    const auto highlights = ops::buildHighlights(rows);
    m_hero->setSummary(summary, money);
    // The order must match the tiles in buildSummaryGrid(), because text and card are paired by
    // index alone.
    const QString figures[] = {QString::number(summary.operators), money.format(summary.revenue), QString::number(summary.ordersClosed),
                               fixedDecimals(summary.averageCloseMinutes, 1) + QStringLiteral(" min")};
    for (int i = 0; i < m_summaryCards.size(); ++i)
        m_summaryCards[i]->setValue(figures[i]);

    // Without a leader, both the name and the value fall back to their placeholder texts.
    const auto setLeader = [this](HighlightTexts& texts, const std::optional<OperatorPerformance>& row, const QString& value) {
        texts.name->setFullText(row ? reports::operatorShownName(row->operatorName, m_l10n) : m_l10n.uiSemOperador());
        texts.value->setFullText(row ? value : m_l10n.uiSemDados());
    };
    const auto& revenue = highlights.revenueLeader;
    const auto& closings = highlights.closingsLeader;
    const auto& agile = highlights.mostAgile;
    // The test stands in the argument itself, because arguments are evaluated before setLeader()
    // can look at the row, and an empty optional must not be dereferenced.
    setLeader(m_revenueLeader, revenue, revenue ? money.format(revenue->revenue) : QString());
    setLeader(m_closingsLeader, closings, closings ? m_l10n.uiPedidosQuantidade(QString::number(closings->ordersClosed)) : QString());
    setLeader(m_mostAgile, agile, agile ? m_l10n.uiMinPorFechamento(fixedDecimals(agile->averageCloseMinutes, 1)) : QString());

    // Surplus cards go from the end, and deleting a widget also takes it out of its layout. With 5
    // cards and 3 rows, the fifth and fourth are deleted and the first three get new rows below.
    while (m_cards.size() > sorted.size())
        delete m_cards.takeLast();
    QPointer<OperatorPerformanceScreen> self(this);
    auto* cards = m_cardsColumn->parentWidget();
    for (int i = 0; i < sorted.size(); ++i) {
        if (i < m_cards.size()) {
            // A card belongs to a rank, not to an operator: after a change of figures the same
            // card may show someone else.
            m_cards[i]->setRow(sorted[i], highlights, i + 1);
            continue;
        }
        auto* card = new ops::OperatorCard(m_l10n, sorted[i], money, highlights, i + 1, cards);
        // Row and highlights are read from the card at the moment of the click. Capturing
        // sorted[i] here would open the operator the card was first made for, even after setRow()
        // gave it another.
        connect(card, &ops::OperatorCard::openRequested, card, [self, card] {
            if (self)
                ops::openDetail(self, self->m_l10n, card->row(), AppCurrency::formatOf(self->m_state), card->highlights());
        });
        m_cardsColumn->addWidget(card);
        m_cards.append(card);
    }
}

QWidget* OperatorPerformanceScreen::buildSummaryGrid(QWidget* parent)
{
    // The function returns 2 for any width, so the tiles always stand in two columns.
    auto* grid = new ReportColumnGrid([](int) { return 2; }, {}, 12, 12, parent);
    grid->setObjectName(QStringLiteral("operators-summary"));
    const struct {
        QString title;
        MaterialIcon icon;
        QColor color;
        const char* name;
    } tiles[] = {{m_l10n.uiOperadoresAtivos(), MaterialIcon::group, kOpBlue, "operators-active"},
                 {m_l10n.uiReceitaAssociada(), MaterialIcon::attachMoney, kOpGreen, "operators-revenue"},
                 {m_l10n.uiPedidosFechados(), MaterialIcon::receiptLong, kOpOrange, "operators-closed"},
                 {m_l10n.uiTempoMedioGeral(), MaterialIcon::timer, kOpPurple, "operators-average"}};
    for (const auto& t : tiles) {
        auto* card = new MetricCard(t.icon, t.title, QString(), t.color, std::nullopt, grid);
        card->setObjectName(QString::fromLatin1(t.name));
        grid->addTile(card);
        // The order of appending becomes the index that fillPage() uses for its figures.
        m_summaryCards.append(card);
    }
    return grid;
}

// The first two tiles share a row in equal parts and the third takes the full width below. Each
// call hands over the HighlightTexts that fillPage() later writes to.
QWidget* OperatorPerformanceScreen::buildHighlightsSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("operators-highlights"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(reportLabel(m_l10n.uiDestaquesPeriodo(), 17, 700, kOpInk, section));
    column->addWidget(reportLabel(m_l10n.uiAtalhosIdentificarLiderancaFechamentoAgilidadeTime(), 13, 400, kOpGrey, section));
    auto* pair = new QHBoxLayout();
    pair->setSpacing(12);
    pair->addWidget(buildHighlightTile(kOpGreen, MaterialIcon::emojiEvents, m_l10n.uiMaiorReceita(),
                                       QStringLiteral("operators-highlight-revenue"), m_revenueLeader, section),
                    1);
    pair->addWidget(buildHighlightTile(kOpOrange, MaterialIcon::localFireDepartment, m_l10n.uiMaisFechamentos(),
                                       QStringLiteral("operators-highlight-closings"), m_closingsLeader, section),
                    1);
    column->addLayout(pair);
    column->addWidget(buildHighlightTile(kOpPurple, MaterialIcon::bolt, m_l10n.uiMaisAgilFechamento(),
                                         QStringLiteral("operators-highlight-agile"), m_mostAgile, section));
    return section;
}

// Fills texts with the two labels it creates, overwriting the pointers to a former page's labels.
QWidget* OperatorPerformanceScreen::buildHighlightTile(const QColor& color, MaterialIcon icon, const QString& label, const QString& name,
                                                       HighlightTexts& texts, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    // The selector names this one frame. A plain QFrame rule would also reach the labels inside,
    // since QLabel derives from QFrame, and draw the border around each of them.
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                            .arg(name, reportTint(color, 0.08).name(QColor::HexArgb), reportTint(color, 0.26).name(QColor::HexArgb)));
    auto* rowLayout = new QHBoxLayout(tile);
    rowLayout->setContentsMargins(14, 12, 14, 12);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(reportIconSquare(icon, color, 44, 24, 0.14, tile, 12));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(reportLabel(label, 12, 700, color, tile));
    texts.name = new ElidedLabel(QString(), tile);
    texts.name->setObjectName(QStringLiteral("operators-highlight-name"));
    texts.name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 900; color: #2B2320; border: none; background: transparent;"));
    column->addWidget(texts.name);
    texts.value = new ElidedLabel(QString(), tile);
    texts.value->setObjectName(QStringLiteral("operators-highlight-value"));
    texts.value->setStyleSheet(QStringLiteral("font-size: 13px; color: #757575; border: none; background: transparent;"));
    column->addWidget(texts.value);
    rowLayout->addLayout(column, 1);
    return tile;
}

QString OperatorPerformanceScreen::sortLabel(OperatorSortBy key) const
{
    switch (key) {
    case OperatorSortBy::revenue:
        return m_l10n.reportRevenueLabel();
    case OperatorSortBy::ordersClosed:
        return m_l10n.reportOrdersClosedLabel();
    case OperatorSortBy::itemsServed:
        return m_l10n.reportItemsServedLabel();
    case OperatorSortBy::averageCloseTime:
        return m_l10n.reportAverageTimeLabel();
    }
    return {};
}

// The marked chip is decided while building. A click changes m_sortBy, which is part of the frame
// fingerprint, so the next rebuild() makes new chips instead of restyling these.
QWidget* OperatorPerformanceScreen::buildSortSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(reportLabel(m_l10n.sortBy(), 17, 700, kOpInk, section));
    // The chips sit in a horizontal scroll area, so a narrow window scrolls them instead of
    // forcing the page to be as wide as the whole row.
    auto* scroll = new QScrollArea(section);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(44);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget(scroll);
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // This list sets the order of the chips, and a new sort key appears on the page only once it
    // is added here.
    for (OperatorSortBy key : {OperatorSortBy::revenue, OperatorSortBy::ordersClosed, OperatorSortBy::itemsServed, OperatorSortBy::averageCloseTime}) {
        const bool selected = key == m_sortBy;
        auto* chip = new QPushButton(selected ? QStringLiteral("✓ ") + sortLabel(key) : sortLabel(key), chips);
        chip->setObjectName(QStringLiteral("report-operators-sort-") + sortId(key));
        chip->setProperty("selected", selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(30);
        // The style's height of 28 plus a border of 1 above and below gives the 30 set by
        // setFixedHeight().
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid #B94C2D; color: #B94C2D; font-weight: 700; "
                                                      "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }")
                                           .arg(reportTint(QColor(0xB9, 0x4C, 0x2D), 0.10).name(QColor::HexArgb))
                                     : QStringLiteral("QPushButton { background: white; border: 1px solid #D1C4C0; color: #616161; "
                                                      "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }"));
        connect(chip, &QPushButton::clicked, this, [this, key] { setSortBy(key); });
        row->addWidget(chip);
    }
    row->addStretch();
    scroll->setWidget(chips);
    column->addWidget(scroll);
    return section;
}

// Offers all operators first and then one entry per name. An entry shows the display name but
// carries the stored one as its data, which is what the rows are compared with.
QWidget* OperatorPerformanceScreen::buildOperatorFilter(const QStringList& names, QWidget* parent)
{
    auto* panel = reportPanel(parent, 10, 14);
    auto* box = new QComboBox(panel);
    box->setObjectName(QStringLiteral("report-operators-filter"));
    // The invalid QVariant marks the entry for all operators and tells it apart from an operator
    // whose stored name is empty.
    box->addItem(makeIcon(MaterialIcon::person, theme::onSurface, 18), m_l10n.reportAllOperators(), QVariant());
    for (const auto& name : names)
        box->addItem(reports::operatorShownName(name, m_l10n), name);
    // findData() gives -1 for an unknown name, which max() turns into 0, the entry for all. With
    // Ana and Bia in the list, Bia is found at 2, since the first entry is counted too.
    box->setCurrentIndex(m_selected ? std::max(0, box->findData(*m_selected)) : 0);
    QPointer<OperatorPerformanceScreen> self(this);
    // activated is sent only when the user picks an entry, not when code sets the index, so
    // building the box does not start another rebuild.
    connect(box, &QComboBox::activated, this, [self, box](int index) {
        if (!self)
            return;
        const QVariant value = box->itemData(index);
        // Tests isValid() and not for an empty text, so that an empty stored name still selects
        // its own rows.
        self->selectOperator(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    panel->layout()->addWidget(box);
    return panel;
}

} // namespace mesavo::ui

/*
 * Shows a period's sales per product and keeps the page in step with the chosen period and sort
 * order. A new period or sort key is only stored and handed to the scheduler, whose callback runs
 * rebuild: it fetches the rows, stops if nothing visible changed, and otherwise refills the page
 * in place or puts up a new one. buildReport has to run before fillReport, since it creates the
 * widgets in m_parts that fillReport writes to. Cards are added in batches as the list scrolls,
 * while an export fetches the full row set again.
 */
#include "reports/products/product_performance_screen.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/kilogram_label.h"
#include "models/localization_preferences.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_export_menu.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/fixed_decimals.h"
#include "reports/products/product_ring_chart.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

namespace mesavo::ui {

namespace product_performance_detail {

const QColor kProdBrand{0xB9, 0x4C, 0x2D};
const QColor kProdInk{0x2B, 0x23, 0x20};
const QColor kProdMuted{0x75, 0x75, 0x75};

// Hands the still empty value label back through value so that the card can fill it later. value
// is written without a check, so it must point to a real pointer.
QWidget* productMetric(MaterialIcon icon, const QString& label, const QString& id, ElidedLabel** value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("product-metric-") + id);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 18, kProdBrand, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(reportLabel(label, 11, 400, kProdMuted, box));
    auto* valueLabel = new ElidedLabel(QString(), box);
    valueLabel->setObjectName(QStringLiteral("product-metric-value"));
    styleReportText(valueLabel, 13, 700, kProdInk);
    texts->addWidget(valueLabel);
    row->addLayout(texts, 1);
    *value = valueLabel;
    return box;
}

void setProductText(ElidedLabel* label, const QString& text)
{
    if (label->fullText() != text)
        label->setFullText(text);
}

// One product's card; a rebuild fills the card at its place with the row that now stands there.
class ProductReportCard : public QWidget {
public:
    // Lays the card out once with empty texts; it shows a product only after fill has run. l10n is
    // kept by reference and read again on each fill, so it has to outlive the card.
    ProductReportCard(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent), m_l10n(l10n)
    {
        setObjectName(QStringLiteral("product-card"));
        auto* card = reportPanel(this, 14, 14);
        card->setObjectName(QStringLiteral("reportPanel"));
        m_panel = card;
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);
        auto* layout = static_cast<QVBoxLayout*>(card->layout());
        auto* top = new QHBoxLayout();
        m_name = new ElidedLabel(QString(), card);
        // With plain text a name that holds angle brackets is shown as typed instead of being read
        // as markup.
        m_name->setTextFormat(Qt::PlainText);
        m_name->setObjectName(QStringLiteral("product-name"));
        styleReportText(m_name, 15, 700, kProdInk);
        top->addWidget(m_name, 1);
        m_share = reportPill(QString(), kProdBrand, 0.10, 11, card);
        m_share->setObjectName(QStringLiteral("product-share"));
        top->addWidget(m_share);
        layout->addLayout(top);
        m_category = reportLabel(QString(), 11, 400, kProdMuted, card);
        layout->addWidget(m_category);
        auto* first = new QHBoxLayout();
        first->addWidget(productMetric(MaterialIcon::shoppingCart, l10n.sold(), QStringLiteral("sold"), &m_sold, card), 1);
        first->addWidget(productMetric(MaterialIcon::attachMoney, l10n.billing(), QStringLiteral("billing"), &m_billing, card), 1);
        layout->addLayout(first);
        auto* second = new QHBoxLayout();
        second->addWidget(productMetric(MaterialIcon::receipt, l10n.orders(), QStringLiteral("orders"), &m_orders, card), 1);
        second->addWidget(productMetric(MaterialIcon::payments, l10n.averagePrice(), QStringLiteral("average"), &m_average, card), 1);
        layout->addLayout(second);
    }

    // Sets every field, since the card may have shown another product until now; a field left out
    // would keep that product's value.
    void fill(const reports::ProductPerformance& row, const CurrencyFormat& money)
    {
        setProperty("productId", row.productId);
        m_panel->setProperty("productId", row.productId);
        setProductText(m_name, row.productName);
        m_share->setText(reportPercentText(row.revenueShare));
        m_category->setText(row.categoryName);
        setProductText(m_sold, ProductPerformanceScreen::formatQuantity(row, m_l10n));
        setProductText(m_billing, money.format(row.revenue));
        setProductText(m_orders, QString::number(row.lineCount));
        setProductText(m_average, money.format(row.averagePrice));
    }

private:
    const AppLocalizations& m_l10n;
    QWidget* m_panel;
    ElidedLabel* m_name;
    QLabel* m_share;
    QLabel* m_category;
    ElidedLabel* m_sold = nullptr;
    ElidedLabel* m_billing = nullptr;
    ElidedLabel* m_orders = nullptr;
    ElidedLabel* m_average = nullptr;
};

} // namespace product_performance_detail

using namespace product_performance_detail;

// The first rebuild is called directly instead of through the scheduler, so the screen already has
// its content when the constructor returns.
ProductPerformanceScreen::ProductPerformanceScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_period(reports::DateRange::today()),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("product-performance-screen"), m_root);
    rebuild();
}

// period() answers with the new range at once, but the page keeps its old rows until rebuild has
// run.
void ProductPerformanceScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

void ProductPerformanceScreen::chooseSort(SortBy sortBy)
{
    if (sortBy == m_sortBy)
        return;
    m_sortBy = sortBy;
    m_scheduler->schedule();
}

// Anything not sold by weight is shown as a whole number, rounded half away from zero: a quantity
// of 2.5 reads as 3 and 2.4 as 2.
QString ProductPerformanceScreen::formatQuantity(const reports::ProductPerformance& row, const AppLocalizations& l10n)
{
    if (row.saleMode == ProductSaleMode::weight)
        return l10n.uiPesoKgValue(formatKilogramNumber(row.quantity, LocalizationPreferences::decimalSeparator()));
    return l10n.reportUnitsSold(std::llround(row.quantity));
}

void ProductPerformanceScreen::rebuild()
{
    auto rows = m_state.reportsManager().getProductPerformance(m_period, m_sortBy);
    const auto money = AppCurrency::formatOf(m_state);
    ReportFingerprint shown;
    // The fingerprint has to cover all the page shows; a field displayed but not added here would
    // stay stale when it alone changes. The sort key counts on its own: with a single product the
    // rows are the same in each order, yet the marked chip must move. The formatted sample amount
    // catches a change of currency format even when no row changed.
    shown.add(m_period).add(int(m_sortBy)).add(money.format(1234.5));
    for (const auto& row : rows)
        shown.add(row.productId).add(row.productName).add(row.categoryName).add(row.quantity).add(int(row.saleMode))
            .add(row.revenue).add(row.revenueShare).add(row.averagePrice).add(row.lineCount);
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    // The page on screen takes the new rows in place; only a switch to or from the empty state makes a new one.
    if (m_content && m_cards && !rows.isEmpty()) {
        m_rows = std::move(rows);
        fillReport();
        return;
    }
    // deleteLater keeps the old page alive until control is back in the event loop, so it is
    // hidden first to stay out of sight beside its successor.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These all refer to the page being thrown away. A null m_cards also marks the empty page: it
    // sends the next rebuild down this path and stops buildMoreCards.
    m_parts = {};
    m_cards = nullptr;
    m_rows.clear();
    m_cardsBuilt = 0;
    // The empty page keeps a period selector, so the user can move on to another period. It is
    // made anew on each rebuild that gets this far, which is how its selector takes up a changed
    // period.
    if (rows.isEmpty()) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(reportTopBar(m_l10n.productPerformance(), {}, empty, nullptr));
        connect(addEmptyPageSelector(column, m_l10n, m_period, empty), &PeriodSelector::periodChanged, this,
                [this](const reports::DateRange& range) { setPeriod(range); });
        column->addWidget(reportEmptyState(MaterialIcon::inventory, m_l10n.noDataAvailable(), empty), 1);
        m_content = empty;
    } else {
        m_rows = std::move(rows);
        m_content = buildReport();
        fillReport();
    }
    m_root->addWidget(m_content);
}

void ProductPerformanceScreen::fillReport()
{
    const auto money = AppCurrency::formatOf(m_state);
    m_parts.selector->setPeriod(m_period);
    m_parts.ring->setRows(m_rows.mid(0, 10));
    for (auto it = m_parts.chips.begin(); it != m_parts.chips.end(); ++it) {
        const bool selected = it.key() == int(m_sortBy);
        auto* chip = it.value();
        // A chip just made has no selected property, which reads as false, so an unselected one
        // would look up to date; its empty style sheet shows that it still has to be styled.
        if (chip->property("selected").toBool() == selected && !chip->styleSheet().isEmpty())
            continue;
        // The bare label is kept as a property so that the tick is put before it afresh, not
        // stacked on a text that already has one, and can be dropped again.
        const QString label = chip->property("label").toString();
        chip->setText(selected ? QStringLiteral("✓ ") + label : label);
        chip->setProperty("selected", selected);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid #B94C2D; color: #B94C2D; "
                                                      "font-weight: 700; border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }")
                                           .arg(reportTint(kProdBrand, 0.08).name(QColor::HexArgb))
                                     : QStringLiteral("QPushButton { background: white; border: 1px solid #E0E0E0; color: #757575; "
                                                      "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }"));
    }
    // The cards already made show the rows now at their places (at least a batch, as far as the rows go); the
    // rest come as the list scrolls, as before.
    const int keep = std::min(int(m_rows.size()), std::max(m_cardsBuilt, int(kCardBatch)));
    // With 48 cards and 30 rows keep is 30 and the last 18 cards go; with no cards and 100 rows it
    // is 24, the first batch. Cards are taken from the end so that card i still belongs to row i.
    // A deleted widget leaves its layout by itself, so the stretch stays the last item.
    while (m_cardsBuilt > keep) {
        auto* card = m_parts.cards.takeLast();
        delete card;
        --m_cardsBuilt;
    }
    for (int i = 0; i < m_cardsBuilt; ++i)
        static_cast<ProductReportCard*>(m_parts.cards[i])->fill(m_rows[i], money);
    buildMoreCards(keep);
}

void ProductPerformanceScreen::buildMoreCards(int until)
{
    if (!m_cards)
        return;
    const auto money = AppCurrency::formatOf(m_state);
    auto* body = m_cards->parentWidget();
    // until is a total, not a number to add: with 24 cards, 30 rows and until at 48 it is cut to
    // 30 and six cards are made.
    for (until = std::min(int(m_rows.size()), until); m_cardsBuilt < until; ++m_cardsBuilt) {
        auto* card = new ProductReportCard(m_l10n, body);
        card->fill(m_rows[m_cardsBuilt], money);
        // The last item is the stretch added in buildReport; inserting before it keeps the cards
        // packed at the top in row order.
        m_cards->insertWidget(m_cards->count() - 1, card);
        m_parts.cards.append(card);
    }
}

QWidget* ProductPerformanceScreen::buildReport()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(m_l10n.productPerformance(), {}, page, &actions));
    QPointer<ProductPerformanceScreen> self(this);
    actions->addWidget(buildReportExportButton(m_l10n.uiExportar(),
                                               {{QStringLiteral("pdf"), m_l10n.exportPdf(), ReportExportKind::pdf},
                                                {QStringLiteral("csv"), m_l10n.exportCsv(), ReportExportKind::csv}},
                                               [self](const QString& value) {
                                                   if (self)
                                                       startDetached(self->exportAs(value), "product report export");
                                               },
                                               page));
    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("products-body"));
    auto* scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    m_parts.selector = new PeriodSelector(m_l10n, m_period, body);
    connect(m_parts.selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(m_parts.selector);
    list->addWidget(reportLabel(m_l10n.uiTop10(m_l10n.topProducts()), 17, 700, kProdInk, body));

    auto* chartPanel = reportPanel(body, 8, 14);
    chartPanel->setFixedHeight(280);
    // The ring starts with no rows, which fillReport supplies, but with the section last touched,
    // which the screen remembers across pages through the signal below.
    m_parts.ring = new ProductRingChart({}, m_touched, chartPanel);
    connect(m_parts.ring, &ProductRingChart::touchedChanged, this, [this](int section) { m_touched = section; });
    chartPanel->layout()->addWidget(m_parts.ring);
    list->addWidget(chartPanel);

    auto* sortRow = new QWidget(body);
    auto* sortLayout = new QHBoxLayout(sortRow);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    sortLayout->setSpacing(8);
    sortLayout->addWidget(reportLabel(m_l10n.sortBy(), 13, 600, kProdInk, sortRow));
    struct ChipSpec {
        QString id;
        QString label;
        SortBy key;
    };
    const QList<ChipSpec> chips{{QStringLiteral("revenue"), m_l10n.revenue(), SortBy::revenue},
                                {QStringLiteral("quantity"), m_l10n.quantity(), SortBy::quantity},
                                {QStringLiteral("name"), m_l10n.name(), SortBy::name}};
    for (const auto& spec : chips) {
        auto* chip = new QPushButton(spec.label, sortRow);
        chip->setObjectName(QStringLiteral("sort-chip-") + spec.id);
        chip->setProperty("label", spec.label);
        chip->setCursor(Qt::PointingHandCursor);
        // The height goes in the sheet (28 inside the border): a sheet's min-height replaces a fixed height when
        // it is polished, and a radius over half the height draws square corners.
        chip->setFixedHeight(30);
        const SortBy key = spec.key;
        connect(chip, &QPushButton::clicked, this, [this, key] { chooseSort(key); });
        sortLayout->addWidget(chip);
        m_parts.chips.insert(int(spec.key), chip);
    }
    sortLayout->addStretch();
    auto* sortScroll = new QScrollArea(body);
    sortScroll->setFrameShape(QFrame::NoFrame);
    sortScroll->setWidgetResizable(true);
    sortScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sortScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sortScroll->setFixedHeight(sortRow->sizeHint().height() + 6);
    sortScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    sortScroll->setWidget(sortRow);
    list->addWidget(sortScroll);

    // The stretch has to stay the last item, because buildMoreCards inserts before whatever stands
    // at the end.
    list->addStretch();
    m_cards = list;
    const auto nearTheEnd = [this, scroll] {
        // Near means within two viewport heights of the bottom: with a maximum of 3000 and a
        // viewport of 600 the next batch is made from 1800 on.
        auto* bar = scroll->verticalScrollBar();
        // A batch at a time, as the list scrolls near its end: a year's catalogue is hundreds of cards.
        if (m_cards && m_cardsBuilt < m_rows.size() && bar->value() >= bar->maximum() - 2 * scroll->viewport()->height())
            buildMoreCards(m_cardsBuilt + kCardBatch);
    };
    // page is the context object, so these connections end with the page although the lambda uses
    // the screen.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, page, nearTheEnd);
    // The range signal covers a window so tall that the first batch leaves nothing to scroll and
    // the value never changes. Each batch that alters the range triggers the check again until the
    // end is far enough off or the rows run out.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, page, nearTheEnd);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

QCoro::Task<> ProductPerformanceScreen::exportAs(QString value)
{
    const bool pdf = value == QLatin1String("pdf");
    if (!pdf && value != QLatin1String("csv"))
        co_return;
    // Fetched afresh, so the export holds all the period's rows in the chosen order as they stand
    // now, not just those with cards.
    auto rows = m_state.reportsManager().getProductPerformance(m_period, m_sortBy);
    auto label = reportPeriodLabel(m_period, m_l10n);
    // The lambda carries copies of the rows, label and period, so a new period chosen while the
    // export runs does not mix into it.
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [rows, label, pdf, period = m_period](
                                                                         reports::ReportExports& exports) {
        return pdf ? exports.exportProductPerformancePdf(rows, label, period) : exports.exportProductsCsv(rows, period);
    };
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

#include "reports/products/product_performance_screen.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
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

namespace mesavo::ui {

namespace product_performance_detail {

const QColor kProdBrand{0xB9, 0x4C, 0x2D};
const QColor kProdInk{0x2B, 0x23, 0x20};
const QColor kProdMuted{0x75, 0x75, 0x75};

QWidget* productMetric(MaterialIcon icon, const QString& label, const QString& value, const QString& id, QWidget* parent)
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
    auto* valueLabel = new ElidedLabel(value, box);
    valueLabel->setObjectName(QStringLiteral("product-metric-value"));
    styleReportText(valueLabel, 13, 700, kProdInk);
    texts->addWidget(valueLabel);
    row->addLayout(texts, 1);
    return box;
}

} // namespace product_performance_detail

using namespace product_performance_detail;

ProductPerformanceScreen::ProductPerformanceScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_period(reports::DateRange::today()),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("product-performance-screen"), m_root);
    rebuild();
}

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

QString ProductPerformanceScreen::formatQuantity(const reports::ProductPerformance& row)
{
    if (row.saleMode == ProductSaleMode::weight)
        return fixedDecimals(row.quantity, 3) + QStringLiteral(" kg");
    return fixedDecimals(row.quantity, 0) + QStringLiteral(" un");
}

void ProductPerformanceScreen::rebuild()
{
    auto rows = m_state.reportsManager().getProductPerformance(m_period, m_sortBy);
    const auto money = AppCurrency::formatOf(m_state);
    ReportFingerprint shown;
    shown.add(m_period).add(int(m_sortBy)).add(money.format(1234.5));
    for (const auto& row : rows)
        shown.add(row.productId).add(row.productName).add(row.categoryName).add(row.quantity).add(int(row.saleMode))
            .add(row.revenue).add(row.revenueShare).add(row.averagePrice).add(row.lineCount);
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_cards = nullptr;
    m_rows.clear();
    m_cardsBuilt = 0;
    if (rows.isEmpty()) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(reportTopBar(m_l10n.productPerformance(), {}, empty, nullptr));
        column->addWidget(reportEmptyState(MaterialIcon::inventory, m_l10n.noDataAvailable(), empty), 1);
        m_content = empty;
    } else {
        m_rows = std::move(rows);
        m_content = buildReport(m_rows);
    }
    m_root->addWidget(m_content);
}

void ProductPerformanceScreen::buildMoreCards()
{
    if (!m_cards)
        return;
    // A batch at a time, as the list scrolls near its end: a year's catalogue is hundreds of cards.
    const int until = std::min(int(m_rows.size()), m_cardsBuilt + kCardBatch);
    auto* body = m_cards->parentWidget();
    for (; m_cardsBuilt < until; ++m_cardsBuilt)
        m_cards->insertWidget(m_cards->count() - 1, buildProductCard(m_rows[m_cardsBuilt], body));
}

QWidget* ProductPerformanceScreen::buildReport(const QList<reports::ProductPerformance>& rows)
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
    auto* selector = new PeriodSelector(m_l10n, m_period, body);
    connect(selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(selector);
    list->addWidget(reportLabel(m_l10n.uiTop10(m_l10n.topProducts()), 17, 700, kProdInk, body));

    auto* chartPanel = reportPanel(body, 8, 14);
    chartPanel->setFixedHeight(280);
    auto* ring = new ProductRingChart(rows.mid(0, 10), m_touched, chartPanel);
    connect(ring, &ProductRingChart::touchedChanged, this, [this](int section) { m_touched = section; });
    chartPanel->layout()->addWidget(ring);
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
        const bool selected = spec.key == m_sortBy;
        auto* chip = new QPushButton(selected ? QStringLiteral("✓ ") + spec.label : spec.label, sortRow);
        chip->setObjectName(QStringLiteral("sort-chip-") + spec.id);
        chip->setProperty("selected", selected);
        chip->setCursor(Qt::PointingHandCursor);
        // The height goes in the sheet (28 inside the border): a sheet's min-height replaces a fixed height when
        // it is polished, and a radius over half the height draws square corners.
        chip->setFixedHeight(30);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid #B94C2D; color: #B94C2D; "
                                                      "font-weight: 700; border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }")
                                           .arg(reportTint(kProdBrand, 0.08).name(QColor::HexArgb))
                                     : QStringLiteral("QPushButton { background: white; border: 1px solid #E0E0E0; color: #757575; "
                                                      "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }"));
        const SortBy key = spec.key;
        connect(chip, &QPushButton::clicked, this, [this, key] { chooseSort(key); });
        sortLayout->addWidget(chip);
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

    list->addStretch();
    m_cards = list;
    buildMoreCards();
    const auto nearTheEnd = [this, scroll] {
        auto* bar = scroll->verticalScrollBar();
        if (m_cards && m_cardsBuilt < m_rows.size() && bar->value() >= bar->maximum() - 2 * scroll->viewport()->height())
            buildMoreCards();
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, page, nearTheEnd);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, page, nearTheEnd);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

QWidget* ProductPerformanceScreen::buildProductCard(const reports::ProductPerformance& row, QWidget* parent)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto* card = reportPanel(parent, 14, 14);
    card->setObjectName(QStringLiteral("reportPanel"));
    card->setProperty("productId", row.productId);
    auto* wrapper = new QWidget(parent);
    wrapper->setObjectName(QStringLiteral("product-card"));
    wrapper->setProperty("productId", row.productId);
    auto* outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    auto* top = new QHBoxLayout();
    auto* name = new ElidedLabel(row.productName, card);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("product-name"));
    styleReportText(name, 15, 700, kProdInk);
    top->addWidget(name, 1);
    auto* share = reportPill(reportPercentText(row.revenueShare), kProdBrand, 0.10, 11, card);
    share->setObjectName(QStringLiteral("product-share"));
    top->addWidget(share);
    layout->addLayout(top);
    layout->addWidget(reportLabel(row.categoryName, 11, 400, kProdMuted, card));
    auto* first = new QHBoxLayout();
    first->addWidget(productMetric(MaterialIcon::shoppingCart, m_l10n.sold(), formatQuantity(row), QStringLiteral("sold"), card), 1);
    first->addWidget(productMetric(MaterialIcon::attachMoney, m_l10n.billing(), money.format(row.revenue), QStringLiteral("billing"), card), 1);
    layout->addLayout(first);
    auto* second = new QHBoxLayout();
    second->addWidget(productMetric(MaterialIcon::receipt, m_l10n.orders(), QString::number(row.lineCount), QStringLiteral("orders"), card), 1);
    second->addWidget(productMetric(MaterialIcon::payments, m_l10n.averagePrice(), money.format(row.averagePrice), QStringLiteral("average"), card), 1);
    layout->addLayout(second);
    return wrapper;
}

QCoro::Task<> ProductPerformanceScreen::exportAs(QString value)
{
    const bool pdf = value == QLatin1String("pdf");
    if (!pdf && value != QLatin1String("csv"))
        co_return;
    auto rows = m_state.reportsManager().getProductPerformance(m_period, m_sortBy);
    auto label = reportPeriodLabel(m_period, m_l10n);
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [rows, label, pdf](reports::ReportExports& exports) {
        return pdf ? exports.exportProductPerformancePdf(rows, label) : exports.exportProductsCsv(rows);
    };
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

#include "reports/payments/payment_methods_screen.h"

#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_export_menu.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCategoryAxis>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QToolTip>
#include <QEasingCurve>

namespace mesavo::ui {

namespace payment_methods_detail {

const QColor kPayBrand{0xB9, 0x4C, 0x2D};
const QColor kPayBlueGrey{0x54, 0x6E, 0x7A};
const QColor kPayInk{0x2B, 0x23, 0x20};
const QColor kPayMuted{0x75, 0x75, 0x75};

// One stacked set per method holding its amount at its own position only: every bar gets its own colour.
class PaymentBarChart : public QChartView {
public:
    PaymentBarChart(const reports::PaymentMethodsSummary& summary, const CurrencyFormat& money, QWidget* parent)
        : QChartView(parent)
    {
        setObjectName(QStringLiteral("payments-chart"));
        setRenderHint(QPainter::Antialiasing);
        // The chart sits on its white panel: neither the view nor the plot area paints a ground of its own.
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("background: transparent;"));
        viewport()->setAutoFillBackground(false);
        auto* chart = new QChart();
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setMargins(QMargins(4, 8, 8, 4));
        // The bars grow from 0; with animations off (tests, grabs) they stand at their height at once.
        chart->setAnimationOptions(animations::enabled() ? QChart::SeriesAnimations : QChart::NoAnimation);
        chart->setAnimationDuration(150);
        chart->setAnimationEasingCurve(QEasingCurve::Linear);
        m_series = new QStackedBarSeries();
        const QStringList methods = summary.methodsSortedByValue();
        m_count = int(methods.size());
        for (int i = 0; i < methods.size(); ++i) {
            auto* set = new QBarSet(methods[i]);
            for (int j = 0; j < methods.size(); ++j)
                *set << (j == i ? summary.amountsByMethod.value(methods[i]) : 0.0);
            set->setColor(PaymentMethodsScreen::barColor(i));
            set->setBorderColor(PaymentMethodsScreen::barColor(i));
            const QString tip = methods[i] + u'\n' + money.format(summary.amountsByMethod.value(methods[i]));
            QObject::connect(set, &QBarSet::hovered, this, [tip](bool status, int) {
                if (status)
                    QToolTip::showText(QCursor::pos(), tip);
                else
                    QToolTip::hideText();
            });
            m_series->append(set);
        }
        chart->addSeries(m_series);
        auto* xAxis = new QBarCategoryAxis();
        xAxis->setObjectName(QStringLiteral("payments-chart-x"));
        xAxis->append(methods);
        xAxis->setGridLineVisible(false);
        xAxis->setLineVisible(false);
        QFont small;
        small.setPixelSize(10);
        xAxis->setLabelsFont(small);
        chart->addAxis(xAxis, Qt::AlignBottom);
        m_series->attachAxis(xAxis);
        // The axis runs to 1.2 times the total, with a line and a money label every fifth of the total.
        const double total = summary.total > 0 ? summary.total : std::abs(summary.total);
        m_top = 1.2 * total;
        auto* yAxis = new QCategoryAxis();
        yAxis->setObjectName(QStringLiteral("payments-chart-y"));
        yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int k = 1; k <= 6; ++k)
            yAxis->append(money.format(total * k / 5.0), total * k / 5.0);
        yAxis->setRange(0, m_top);
        yAxis->setLabelsFont(small);
        yAxis->setLineVisible(false);
        yAxis->setGridLineColor(QColor(0xEE, 0xEE, 0xEE));
        yAxis->setGridLinePen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
        chart->addAxis(yAxis, Qt::AlignLeft);
        m_series->attachAxis(yAxis);
        setChart(chart);
        QObject::connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
            // Bars 30 wide whatever the chart's width.
            if (m_count > 0 && area.width() > 0)
                m_series->setBarWidth(std::clamp(30.0 / (area.width() / m_count), 0.05, 1.0));
        });
    }

    double axisTop() const { return m_top; }

private:
    QStackedBarSeries* m_series;
    int m_count = 0;
    double m_top = 0;
};

} // namespace payment_methods_detail

using namespace payment_methods_detail;

PaymentMethodsScreen::PaymentMethodsScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                           QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_period(reports::DateRange::today()),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("payment-methods-screen"), m_root);
    rebuild();
}

void PaymentMethodsScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

MaterialIcon PaymentMethodsScreen::methodIcon(const QString& method)
{
    const QString name = method.toLower();
    const auto has = [&name](std::initializer_list<const char16_t*> words) {
        for (const auto* word : words)
            if (name.contains(QString::fromUtf16(word)))
                return true;
        return false;
    };
    if (has({u"pix"}))
        return MaterialIcon::qrCode;
    if (has({u"cartão", u"cartao", u"card"}))
        return MaterialIcon::creditCard;
    if (has({u"dinheiro", u"cash"}))
        return MaterialIcon::localAtm;
    if (has({u"débito", u"debito", u"debit"}))
        return MaterialIcon::accountBalanceWallet;
    return MaterialIcon::payment;
}

QColor PaymentMethodsScreen::barColor(int position)
{
    static const QColor palette[kPaletteSize] = {QColor(0xB9, 0x4C, 0x2D), QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
                                                 QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x69, 0x5C), QColor(0xE6, 0x51, 0x00)};
    return palette[position % kPaletteSize];
}

QString PaymentMethodsScreen::transactionsText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" transação") : QStringLiteral(" transações"));
}

void PaymentMethodsScreen::rebuild()
{
    const auto summary = m_state.reportsManager().getPaymentMethodsSummary(m_period);
    ReportFingerprint shown;
    shown.add(m_period).add(AppCurrency::formatOf(m_state).format(1234.5)).add(summary.mostUsedMethod).add(summary.total);
    for (auto it = summary.amountsByMethod.begin(); it != summary.amountsByMethod.end(); ++it)
        shown.add(it->first).add(it->second).add(summary.countsByMethod.value(it->first, 0))
            .add(summary.percentagesByMethod.value(it->first, 0));
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    if (summary.total == 0) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(reportTopBar(m_l10n.paymentMethods(), {}, empty, nullptr));
        column->addWidget(reportEmptyState(MaterialIcon::payments, m_l10n.noDataAvailable(), empty), 1);
        m_content = empty;
    } else {
        m_content = buildReport(summary);
    }
    m_root->addWidget(m_content);
}

QWidget* PaymentMethodsScreen::buildReport(const reports::PaymentMethodsSummary& summary)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(m_l10n.paymentMethods(), {}, page, &actions));
    if (!summary.amountsByMethod.isEmpty()) {
        QPointer<PaymentMethodsScreen> self(this);
        actions->addWidget(buildReportExportButton(m_l10n.uiExportar(), {{QStringLiteral("pdf"), m_l10n.exportPdf(), ReportExportKind::pdf}},
                                                   [self](const QString& value) {
                                                       if (self)
                                                           startDetached(self->exportAs(value), "payment methods export");
                                                   },
                                                   page));
    }
    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("payments-body"));
    auto* scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    auto* selector = new PeriodSelector(m_l10n, m_period, body);
    connect(selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(selector);

    auto* totalCard = new QFrame(body);
    totalCard->setObjectName(QStringLiteral("payments-total-card"));
    totalCard->setStyleSheet(QStringLiteral("QFrame#payments-total-card { background: #B94C2D; border-radius: 16px; }"));
    auto* totalColumn = new QVBoxLayout(totalCard);
    totalColumn->setContentsMargins(20, 18, 20, 18);
    totalColumn->addWidget(reportLabel(m_l10n.uiTotalRecebido(), 14, 500, QColor(255, 255, 255, 220), totalCard));
    auto* total = reportLabel(money.format(summary.total), 30, 800, Qt::white, totalCard);
    total->setObjectName(QStringLiteral("payments-total"));
    totalColumn->addWidget(total);
    list->addWidget(totalCard);

    list->addWidget(reportLabel(m_l10n.paymentDistribution(), 17, 700, kPayInk, body));
    auto* chartPanel = reportPanel(body, 8, 14);
    chartPanel->setFixedHeight(250);
    chartPanel->layout()->addWidget(new PaymentBarChart(summary, money, chartPanel));
    list->addWidget(chartPanel);

    list->addWidget(reportLabel(m_l10n.details(), 17, 700, kPayInk, body));
    for (const auto& name : summary.methodsSortedByValue())
        list->addWidget(buildMethodCard(summary.countsByMethod.value(name, 0), name == summary.mostUsedMethod, name,
                                        summary.amountsByMethod.value(name, 0), summary.percentagesByMethod.value(name, 0),
                                        body));
    list->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

QWidget* PaymentMethodsScreen::buildMethodCard(int count, bool mostUsed, const QString& name, double amount,
                                               double percentage, QWidget* parent)
{
    const auto money = AppCurrency::formatOf(m_state);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("payment-method-card"));
    card->setProperty("method", name);
    card->setProperty("mostUsed", mostUsed);
    card->setStyleSheet(mostUsed ? QStringLiteral("QFrame#payment-method-card { background: %1; border: 1.8px solid #B94C2D; border-radius: 14px; }")
                                       .arg(reportTint(kPayBrand, 0.06).name(QColor::HexArgb))
                                 : QStringLiteral("QFrame#payment-method-card { background: white; border: 1px solid #F0E8E4; border-radius: 14px; }"));
    if (!mostUsed) {
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 20));
        card->setGraphicsEffect(shadow);
    }
    const QColor accent = mostUsed ? kPayBrand : kPayBlueGrey;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(12);
    auto* icon = reportIconSquare(methodIcon(name), accent, 44, 24, 0.10, card, 12);
    icon->setObjectName(QStringLiteral("payment-method-icon"));
    icon->setProperty("glyph", int(methodIcon(name)));
    row->addWidget(icon);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(8);
    auto* nameLabel = new ElidedLabel(name, card);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setObjectName(QStringLiteral("payment-method-name"));
    nameLabel->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: %1; border: none;").arg(mostUsed ? kPayBrand.name() : kPayInk.name()));
    nameRow->addWidget(nameLabel, 1);
    if (mostUsed) {
        auto* pill = reportPill(m_l10n.mostUsed(), kPayBrand, 0.12, 10, card);
        pill->setObjectName(QStringLiteral("payment-method-most-used"));
        nameRow->addWidget(pill);
    }
    middle->addLayout(nameRow);
    auto* countLabel = reportLabel(transactionsText(count), 12, 400, kPayMuted, card);
    countLabel->setObjectName(QStringLiteral("payment-method-count"));
    middle->addWidget(countLabel);
    row->addLayout(middle, 1);
    auto* right = new QVBoxLayout();
    right->setSpacing(2);
    auto* amountLabel = reportLabel(money.format(amount), 15, 700, kPayInk, card);
    amountLabel->setObjectName(QStringLiteral("payment-method-amount"));
    amountLabel->setAlignment(Qt::AlignRight);
    right->addWidget(amountLabel);
    auto* percentLabel = reportLabel(reportPercentText(percentage), 12, 600, accent, card);
    percentLabel->setObjectName(QStringLiteral("payment-method-percent"));
    percentLabel->setAlignment(Qt::AlignRight);
    right->addWidget(percentLabel);
    row->addLayout(right);
    return card;
}

QCoro::Task<> PaymentMethodsScreen::exportAs(QString value)
{
    if (value != QLatin1String("pdf"))
        co_return;
    auto summary = m_state.reportsManager().getPaymentMethodsSummary(m_period);
    auto label = reportPeriodLabel(m_period, m_l10n);
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [summary, label](reports::ReportExports& exports) {
        return exports.exportPaymentMethodsPdf(summary, label);
    };
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

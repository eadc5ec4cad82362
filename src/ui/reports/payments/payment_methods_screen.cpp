/*
 * Shows what each payment method brought in during a period, as a total, a bar chart and a card
 * per method, and exports it as PDF. rebuild() reads the summary, returns if its fingerprint is
 * unchanged, and makes a new page only when the total changes between zero and non-zero.
 * buildReport() lays out the page and keeps its parts in m_parts; fillReport() must follow it, as
 * it adds the chart and the cards and writes the figures. Chart and cards both go by
 * methodsSortedByValue(), so bar i and card i are the same method.
 */
#include "reports/payments/payment_methods_screen.h"

#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_chart_axis.h"
#include "reports/common/report_export_menu.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"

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
// A new summary with the same methods in the same order moves the bars; other methods replace the sets.
class PaymentBarChart : public QChartView {
public:
    // Makes the chart, the series and the axes once; later figures come in through setSummary(),
    // which therefore has to be the last call here.
    PaymentBarChart(const reports::PaymentMethodsSummary& summary, const CurrencyFormat& money, const AppLocalizations& l10n,
                    QWidget* parent)
        : QChartView(parent), m_l10n(l10n)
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
        // The series has to be in the chart before the axes are attached, because Qt connects an
        // axis only to a series of the same chart.
        chart->addSeries(m_series);
        m_xAxis = new QBarCategoryAxis();
        m_xAxis->setObjectName(QStringLiteral("payments-chart-x"));
        m_xAxis->setGridLineVisible(false);
        m_xAxis->setLineVisible(false);
        QFont small;
        small.setPixelSize(10);
        m_xAxis->setLabelsFont(small);
        chart->addAxis(m_xAxis, Qt::AlignBottom);
        m_series->attachAxis(m_xAxis);
        // A category axis takes ready-made texts at chosen values, which lets the labels be
        // formatted money. Their position on the value puts each text beside its own grid line
        // instead of between two lines.
        m_yAxis = new QCategoryAxis();
        m_yAxis->setObjectName(QStringLiteral("payments-chart-y"));
        m_yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        m_yAxis->setLabelsFont(small);
        m_yAxis->setLineVisible(false);
        m_yAxis->setGridLineColor(QColor(0xEE, 0xEE, 0xEE));
        m_yAxis->setGridLinePen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
        chart->addAxis(m_yAxis, Qt::AlignLeft);
        m_series->attachAxis(m_yAxis);
        // The view releases, and does not delete, the empty chart it was made with.
        QChart* placeholder = this->chart();
        setChart(chart);
        delete placeholder;
        // The plot area changes with the size of the window and also with the width of the money
        // labels, and the relative bar width has to be worked out again each time.
        QObject::connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF&) { fitBarWidth(); });
        setSummary(summary, money);
    }

    // Keeps the bar sets as long as the methods and their order are the same, so only heights
    // move. The tips and the axis are renewed on each call.
    void setSummary(const reports::PaymentMethodsSummary& summary, const CurrencyFormat& money)
    {
        const QStringList methods = summary.methodsSortedByValue();
        const auto amountAt = [&](int i) { return summary.amountsByMethod.value(methods[i]); };
        // The stored names group the figures; the bars are named by their labels.
        QStringList labels;
        for (const QString& method : methods)
            labels.append(OrderPaymentRules::paymentMethodLabel(method, m_l10n));
        // The order counts too, since colour and position come from the index: when pix and cash
        // change places, the sets are made again.
        if (methods != m_methods) {
            // clear() also deletes the sets, and with them their hover connections, so no old
            // handler is left with an index into the new tips.
            m_series->clear();
            m_tips.clear();
            for (int i = 0; i < methods.size(); ++i) {
                auto* set = new QBarSet(labels[i]);
                // Every set gets a value for each position, all zero at first. Of three methods,
                // the second set becomes 0, x, 0, so the stack at the second position is 0 + x + 0
                // and shows a single colour.
                for (int j = 0; j < methods.size(); ++j)
                    *set << 0.0;
                set->setColor(PaymentMethodsScreen::barColor(i));
                set->setBorderColor(PaymentMethodsScreen::barColor(i));
                m_tips.append(QString());
                // The handler keeps the index and not the text, so a tip shows the latest amount
                // although the connection is made only once per set. The size test covers an index
                // beyond the present list.
                QObject::connect(set, &QBarSet::hovered, this, [this, i](bool status, int) {
                    if (status && i < m_tips.size())
                        QToolTip::showText(QCursor::pos(), m_tips[i]);
                    else
                        QToolTip::hideText();
                });
                m_series->append(set);
            }
            m_xAxis->setCategories(labels);
            m_methods = methods;
            // The same plot area is now shared by another number of bars, and plotAreaChanged need
            // not be sent for that.
            fitBarWidth();
        }
        const auto sets = m_series->barSets();
        for (int i = 0; i < sets.size(); ++i) {
            // Only position i of set i holds an amount; the others stay 0. An unchanged amount is
            // left alone, so its bar is not updated for nothing.
            if (sets[i]->at(i) != amountAt(i))
                sets[i]->replace(i, amountAt(i));
            m_tips[i] = labels[i] + u'\n' + money.format(amountAt(i));
        }
        // The axis runs to 1.2 times the total, with a line and a money label every fifth of the total.
        const double total = summary.total > 0 ? summary.total : std::abs(summary.total);
        m_top = 1.2 * total;
        QList<std::pair<QString, double>> steps;
        for (int k = 1; k <= 6; ++k)
            steps.append({money.format(total * k / 5.0), total * k / 5.0});
        setAxisCategories(m_yAxis, steps);
        m_yAxis->setRange(0, m_top);
    }

    double axisTop() const { return m_top; }

private:
    // Qt takes the bar width as a share of one category. With a plot area of 600 and 4 methods, a
    // category is 150 wide and the share is 30 / 150 = 0.2. With 20 methods on 400, the result of
    // 1.5 is cut to 1.0, and the bars become 20 wide.
    void fitBarWidth()
    {
        // Bars 30 wide whatever the chart's width.
        const QRectF area = chart()->plotArea();
        // Before the first layout the area may have no width, and without methods there is no
        // category; both would mean a division by zero.
        if (!m_methods.isEmpty() && area.width() > 0)
            m_series->setBarWidth(std::clamp(30.0 / (area.width() / m_methods.size()), 0.05, 1.0));
    }

    const AppLocalizations& m_l10n;
    QStackedBarSeries* m_series;
    QBarCategoryAxis* m_xAxis;
    QCategoryAxis* m_yAxis;
    // The stored names the present sets were made for, in their order; setSummary() compares the
    // next summary with them.
    QStringList m_methods;
    // One text per set, by the same index, read when the mouse enters a bar.
    QStringList m_tips;
    double m_top = 0;
};

// A method's card; a new summary fills it again, and the mark of the most used method restyles it.
class PaymentMethodCard : public QFrame {
public:
    // Creates the labels without texts and leaves the accent styles open, so a card is complete
    // only after its first fill().
    PaymentMethodCard(const AppLocalizations& l10n, QWidget* parent) : QFrame(parent), m_l10n(l10n)
    {
        setObjectName(QStringLiteral("payment-method-card"));
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setBlurRadius(12);
        m_shadow->setOffset(0, 2);
        m_shadow->setColor(QColor(0, 0, 0, 20));
        // The card takes ownership of the effect. The pointer is kept because fill() switches the
        // shadow on and off.
        setGraphicsEffect(m_shadow);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 16, 12);
        row->setSpacing(12);
        m_icon = reportIconSquare(MaterialIcon::payment, kPayBlueGrey, 44, 24, 0.10, this, 12);
        m_icon->setObjectName(QStringLiteral("payment-method-icon"));
        // The glyph is looked up inside the square because fill() changes its colour and icon,
        // while the square itself stays.
        m_glyph = m_icon->findChild<IconLabel*>();
        row->addWidget(m_icon);
        auto* middle = new QVBoxLayout();
        middle->setSpacing(2);
        auto* nameRow = new QHBoxLayout();
        nameRow->setSpacing(8);
        m_name = new ElidedLabel(QString(), this);
        // Shows a name as plain text, so characters that look like tags appear as they were typed.
        m_name->setTextFormat(Qt::PlainText);
        m_name->setObjectName(QStringLiteral("payment-method-name"));
        nameRow->addWidget(m_name, 1);
        m_pill = reportPill(l10n.mostUsed(), kPayBrand, 0.12, 10, this);
        m_pill->setObjectName(QStringLiteral("payment-method-most-used"));
        nameRow->addWidget(m_pill);
        middle->addLayout(nameRow);
        m_count = reportLabel(QString(), 12, 400, kPayMuted, this);
        m_count->setObjectName(QStringLiteral("payment-method-count"));
        middle->addWidget(m_count);
        row->addLayout(middle, 1);
        auto* right = new QVBoxLayout();
        right->setSpacing(2);
        m_amount = reportLabel(QString(), 15, 700, kPayInk, this);
        m_amount->setObjectName(QStringLiteral("payment-method-amount"));
        m_amount->setAlignment(Qt::AlignRight);
        right->addWidget(m_amount);
        m_percent = reportLabel(QString(), 12, 600, kPayBlueGrey, this);
        m_percent->setObjectName(QStringLiteral("payment-method-percent"));
        m_percent->setAlignment(Qt::AlignRight);
        right->addWidget(m_percent);
        row->addLayout(right);
    }

    // Takes the stored name of the method, which goes into the "method" property and selects the
    // icon; the visible text is its label. Texts are set on each call, styles only when the mark
    // changes.
    void fill(int count, bool mostUsed, const QString& name, double amount, double percentage, const CurrencyFormat& money)
    {
        setProperty("method", name);
        setProperty("mostUsed", mostUsed);
        // m_mostUsed starts as false, so without m_styled a card that is not the most used would
        // look unchanged on its first fill and never get a style.
        if (!m_styled || mostUsed != m_mostUsed) {
            m_styled = true;
            m_mostUsed = mostUsed;
            const QColor accent = mostUsed ? kPayBrand : kPayBlueGrey;
            // The rule is bound to the card's object name, which keeps the background and the
            // border off the labels inside, as they are frames too.
            setStyleSheet(mostUsed ? QStringLiteral("QFrame#payment-method-card { background: %1; border: 1.8px solid #B94C2D; border-radius: 14px; }")
                                         .arg(reportTint(kPayBrand, 0.06).name(QColor::HexArgb))
                                   : QStringLiteral("QFrame#payment-method-card { background: white; border: 1px solid #F0E8E4; border-radius: 14px; }"));
            // The most used card stands out by its tint and thicker border and goes without the
            // shadow.
            m_shadow->setEnabled(!mostUsed);
            m_icon->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; border-radius: 12px; }")
                                      .arg(reportTint(accent, 0.10).name(QColor::HexArgb)));
            m_glyph->setColor(accent);
            m_name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: %1; border: none;")
                                      .arg(mostUsed ? kPayBrand.name() : kPayInk.name()));
            styleReportText(m_percent, 12, 600, accent);
            m_pill->setVisible(mostUsed);
        }
        const MaterialIcon glyph = PaymentMethodsScreen::methodIcon(name);
        m_icon->setProperty("glyph", int(glyph));
        m_glyph->setIcon(glyph);
        const QString label = OrderPaymentRules::paymentMethodLabel(name, m_l10n);
        if (m_name->fullText() != label)
            m_name->setFullText(label);
        m_count->setText(PaymentMethodsScreen::transactionsText(count, m_l10n));
        m_amount->setText(money.format(amount));
        m_percent->setText(reportPercentText(percentage));
    }

private:
    const AppLocalizations& m_l10n;
    QGraphicsDropShadowEffect* m_shadow;
    QFrame* m_icon;
    IconLabel* m_glyph;
    ElidedLabel* m_name;
    QLabel* m_pill;
    QLabel* m_count;
    QLabel* m_amount;
    QLabel* m_percent;
    bool m_styled = false;
    bool m_mostUsed = false;
};

} // namespace payment_methods_detail

using namespace payment_methods_detail;

// The exports factory is only stored here and is first used by an export. The direct rebuild()
// gives the screen its page before the constructor returns.
PaymentMethodsScreen::PaymentMethodsScreen(AppState& state, const AppLocalizations& l10n, ReportExportsFactory exports,
                                           QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_exports(std::move(exports)), m_period(reports::DateRange::today()),
      m_root(new QVBoxLayout(this)), m_scheduler(new ReportRebuildScheduler(state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("payment-methods-screen"), m_root);
    rebuild();
}

// Only stores the period; several calls before the scheduler runs rebuild() leave just the last
// one to be shown.
void PaymentMethodsScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    m_scheduler->schedule();
}

// Looks for known words anywhere in the name, in lower case, and the first group that matches
// wins. "Cartão de Débito" therefore gets the credit card icon, because the card words are tested
// before the debit words.
MaterialIcon PaymentMethodsScreen::methodIcon(const QString& method)
{
    const QString name = method.toLower();
    // Lower case does not remove accents, so words are listed both with and without them.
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
    // Reached only by debit names that contain none of the words above, such as "Débito" alone.
    if (has({u"débito", u"debito", u"debit"}))
        return MaterialIcon::accountBalanceWallet;
    return MaterialIcon::payment;
}

// Colours repeat from the start when there are more methods than colours: position kPaletteSize
// gets the first one again. The position must not be negative, because the remainder would be
// negative too and point before the array.
QColor PaymentMethodsScreen::barColor(int position)
{
    static const QColor palette[kPaletteSize] = {QColor(0xB9, 0x4C, 0x2D), QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
                                                 QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x69, 0x5C), QColor(0xE6, 0x51, 0x00)};
    return palette[position % kPaletteSize];
}

QString PaymentMethodsScreen::transactionsText(int count, const AppLocalizations& l10n)
{
    return l10n.reportTransactionsCount(count);
}

// Works in three steps: return if nothing changed, refill the page if its kind stays the same, or
// else replace it.
void PaymentMethodsScreen::rebuild()
{
    const auto summary = m_state.reportsManager().getPaymentMethodsSummary(m_period);
    ReportFingerprint shown;
    // The formatted sample stands for the currency, so a change of format refreshes the page even
    // when the amounts are the same.
    shown.add(m_period).add(AppCurrency::formatOf(m_state).format(1234.5)).add(summary.mostUsedMethod).add(summary.total);
    // A method without a count or percentage goes in as 0, the same value fillReport() would show
    // for it.
    for (auto it = summary.amountsByMethod.begin(); it != summary.amountsByMethod.end(); ++it)
        shown.add(it->first).add(it->second).add(summary.countsByMethod.value(it->first, 0))
            .add(summary.percentagesByMethod.value(it->first, 0));
    if (m_content && m_shown == shown.value())
        return;
    m_shown = shown.value();
    // Both calls of fillReport() below depend on this, so the chart never gets a total of 0, which
    // would leave its axis without any length.
    const bool report = summary.total != 0;
    // The page on screen takes the new figures in place; only a switch to or from the empty state makes a new one.
    if (m_content && report == m_showsReport) {
        if (report)
            fillReport(summary);
        return;
    }
    if (m_content) {
        // hide() takes the page off the screen at once, while deleteLater() waits for the event
        // loop. That way a page is not destroyed while one of its own widgets may still be
        // handling a signal.
        m_content->hide();
        m_content->deleteLater();
    }
    // The parts point into the page just given up. Clearing them also makes fillReport() create a
    // new chart and new cards instead of filling the old ones.
    m_parts = {};
    m_showsReport = report;
    if (!report) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(reportTopBar(m_l10n.paymentMethods(), {}, empty, nullptr));
        // Lets the user leave a period without payments from the empty page itself.
        connect(addEmptyPageSelector(column, m_l10n, m_period, empty), &PeriodSelector::periodChanged, this,
                [this](const reports::DateRange& range) { setPeriod(range); });
        column->addWidget(reportEmptyState(MaterialIcon::payments, m_l10n.noDataAvailable(), empty), 1);
        m_content = empty;
    } else {
        m_content = buildReport();
        fillReport(summary);
    }
    m_root->addWidget(m_content);
}

// Lays out the parts that do not depend on the figures and stores those that fillReport() needs.
// The cards and the chart are still absent when it returns.
QWidget* PaymentMethodsScreen::buildReport()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // reportTopBar() gives back the layout for the bar's buttons through this pointer; the empty
    // page passes nullptr because it has no actions.
    QHBoxLayout* actions = nullptr;
    column->addWidget(reportTopBar(m_l10n.paymentMethods(), {}, page, &actions));
    QPointer<PaymentMethodsScreen> self(this);
    m_parts.exportButton = buildReportExportButton(m_l10n.uiExportar(), {{QStringLiteral("pdf"), m_l10n.exportPdf(), ReportExportKind::pdf}},
                                                   [self](const QString& value) {
                                                       // The export runs on without being waited for. The
                                                       // QPointer turns null when the screen is destroyed,
                                                       // so a later choice from the menu does nothing.
                                                       if (self)
                                                           startDetached(self->exportAs(value), "payment methods export");
                                                   },
                                                   page);
    actions->addWidget(m_parts.exportButton);
    const ReportScrollBody scrolled = reportScrollBody(page, QStringLiteral("payments-body"));
    auto* scroll = scrolled.scroll;
    auto* body = scrolled.body;
    auto* list = scrolled.list;
    m_parts.selector = new PeriodSelector(m_l10n, m_period, body);
    connect(m_parts.selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    list->addWidget(m_parts.selector);

    auto* totalCard = new QFrame(body);
    totalCard->setObjectName(QStringLiteral("payments-total-card"));
    totalCard->setStyleSheet(QStringLiteral("QFrame#payments-total-card { background: #B94C2D; border-radius: 16px; }"));
    auto* totalColumn = new QVBoxLayout(totalCard);
    totalColumn->setContentsMargins(20, 18, 20, 18);
    totalColumn->addWidget(reportLabel(m_l10n.uiTotalRecebido(), 14, 500, QColor(255, 255, 255, 220), totalCard));
    m_parts.total = reportLabel(QString(), 30, 800, Qt::white, totalCard);
    m_parts.total->setObjectName(QStringLiteral("payments-total"));
    totalColumn->addWidget(m_parts.total);
    list->addWidget(totalCard);

    list->addWidget(reportLabel(m_l10n.paymentDistribution(), 17, 700, kPayInk, body));
    auto* chartPanel = reportPanel(body, 8, 14);
    chartPanel->setFixedHeight(250);
    list->addWidget(chartPanel);
    // For now this holds the panel. fillReport() tells by the type whether the chart is already
    // there.
    m_parts.chart = chartPanel; // the chart itself comes with the first figures

    list->addWidget(reportLabel(m_l10n.details(), 17, 700, kPayInk, body));
    m_parts.list = list;
    // The index right after the heading, where the first card goes. It is taken before the stretch
    // is added, so the cards are inserted ahead of the stretch, which keeps the content at the
    // top.
    m_parts.cardsAt = list->count();
    list->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

// Brings a page made by buildReport() up to date, whether it is new or has been on screen for a
// while. Calling it again with the same summary changes nothing visible.
void PaymentMethodsScreen::fillReport(const reports::PaymentMethodsSummary& summary)
{
    const auto money = AppCurrency::formatOf(m_state);
    // This page outlives a change of period, so its selector has to be told the current one.
    m_parts.selector->setPeriod(m_period);
    m_parts.exportButton->setVisible(!summary.amountsByMethod.isEmpty());
    m_parts.total->setText(money.format(summary.total));
    // The cast fails on the first call, when the part is still the panel, and succeeds from then
    // on.
    if (auto* chart = dynamic_cast<PaymentBarChart*>(m_parts.chart)) {
        chart->setSummary(summary, money);
    } else {
        // The panel's pointer is saved first because the next line overwrites it, and the panel is
        // still needed as the parent and for its layout.
        auto* panel = m_parts.chart;
        m_parts.chart = new PaymentBarChart(summary, money, m_l10n, panel);
        panel->layout()->addWidget(m_parts.chart);
    }
    // One card per method, in the summary's order: the cards in place are filled again, and only a change in
    // the number of methods makes or removes cards.
    const QStringList methods = summary.methodsSortedByValue();
    auto* body = m_parts.list->parentWidget();
    while (m_parts.cards.size() < methods.size()) {
        auto* card = new PaymentMethodCard(m_l10n, body);
        // Each new card goes behind those already there: with cardsAt at 5 and two cards in place,
        // the next is inserted at 7.
        m_parts.list->insertWidget(m_parts.cardsAt + int(m_parts.cards.size()), card);
        m_parts.cards.append(card);
    }
    while (m_parts.cards.size() > methods.size()) {
        // Deleting a card also removes it from the list's layout, so the remaining cards keep
        // their places from cardsAt on.
        delete m_parts.cards.takeLast();
    }
    // The cast holds because only PaymentMethodCard objects are appended to this list. When no
    // method equals mostUsedMethod, no card is marked.
    for (int i = 0; i < methods.size(); ++i)
        static_cast<PaymentMethodCard*>(m_parts.cards[i])->fill(summary.countsByMethod.value(methods[i], 0),
                                                         methods[i] == summary.mostUsedMethod, methods[i],
                                                         summary.amountsByMethod.value(methods[i], 0),
                                                         summary.percentagesByMethod.value(methods[i], 0), money);
}

// The value is taken by copy because a coroutine keeps its parameters across a suspension, and a
// reference to the menu's string could outlive that string. A value other than "pdf" ends the task
// without doing anything.
QCoro::Task<> PaymentMethodsScreen::exportAs(QString value)
{
    if (value != QLatin1String("pdf"))
        co_return;
    // Summary, label and period are fixed before the first wait, so the document stays consistent
    // if the user changes the period while the export is running.
    auto summary = m_state.reportsManager().getPaymentMethodsSummary(m_period);
    auto label = reportPeriodLabel(m_period, m_l10n);
    // Everything is captured by value, so the function does not reach back into the screen when it
    // is called later.
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [summary, label, period = m_period](
                                                                         reports::ReportExports& exports) {
        return exports.exportPaymentMethodsPdf(summary, label, period);
    };
    // The runner gets a QPointer and not a bare pointer, so it can notice that the screen was
    // closed during the export.
    auto task = runReportExport(QPointer<QWidget>(this), &m_l10n, m_exports, std::move(run));
    co_await std::move(task);
}

} // namespace mesavo::ui

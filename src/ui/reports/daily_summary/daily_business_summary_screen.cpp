/*
 * Shows the figures of one calendar day and lets the user step between days, print the day or
 * export it as a PDF. A change of day only schedules a rebuild; rebuild() then reads the summary
 * afresh and compares fingerprints to choose between doing nothing, setting texts in place through
 * fillBody(), and making the page again through buildBody(). The stored fingerprints describe the
 * widgets on screen, so both have to change together. Printing and exporting are coroutines that
 * share one busy flag and look at a QPointer after waiting, because the screen may be gone by
 * then.
 */
#include "reports/daily_summary/daily_business_summary_screen.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "printing/print_service.h"
#include "reports/blocks/daily_summary_blocks.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/common/report_export_runner.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QDebug>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace mesavo::ui {

namespace daily_summary_screen_detail {

// The same value is written out in the style sheet of brandReportTopBar(), so the two have to
// change together.
const QColor kSummaryBrand{0xB9, 0x4C, 0x2D};
const QColor kSummaryGreen{0x2E, 0x7D, 0x32};
const QColor kSummaryAmber{0xE0, 0x8A, 0x00};
const QColor kSummaryBlue{0x15, 0x65, 0xC0};

// Equal results let rebuild() return without touching a widget. A displayed figure left out here
// would stay stale on screen until one of the others changed.
size_t summaryFingerprint(const reports::DailyBusinessSummary& s, const QString& money, bool today)
{
    ReportFingerprint f;
    f.add(s.date).add(money).add(today).add(s.hasOpenCashSession).add(s.totalSold).add(s.totalReceived).add(s.totalPending)
        .add(s.averageTicket).add(s.ordersCreated).add(s.ordersClosed).add(s.openOrders).add(s.cashSessionsOpened)
        .add(s.cashSessionsClosed).add(s.cashInitialTotal).add(s.cashSuppliesTotal).add(s.cashWithdrawalsTotal)
        .add(s.cashExpectedTotal).add(s.cashCountedTotal).add(s.cashDifferenceTotal);
    for (auto it = s.receivedByMethod.begin(); it != s.receivedByMethod.end(); ++it)
        f.add(it->first).add(it->second);
    for (const auto& p : s.topProducts)
        f.add(p.productName).add(p.revenue);
    f.add(s.comparison.has_value());
    if (s.comparison)
        f.add(s.comparison->soldChange).add(s.comparison->ordersChange).add(s.comparison->ticketChange)
            .add(s.comparison->soldComparable).add(s.comparison->ordersComparable).add(s.comparison->ticketComparable);
    return f.value();
}

// Tells whether the rows of the two lists changed, not their amounts: only the names go in, in
// their order. A product whose revenue goes from 10 to 20 keeps the value, and fillBody() then
// just sets the new text.
size_t detailsFingerprint(const reports::DailyBusinessSummary& s)
{
    ReportFingerprint f;
    for (auto it = s.receivedByMethod.begin(); it != s.receivedByMethod.end(); ++it)
        f.add(it->first);
    // Separates the two lists. Without it, methods A, B with product C would add the same sequence
    // as method A with products B, C.
    f.add(-1);
    for (const auto& p : s.topProducts)
        f.add(p.productName);
    return f.value();
}

// Covers the comparison alone, so that its card is replaced only when its own values change and
// not with each new sale.
size_t comparisonFingerprint(const reports::DailyBusinessSummary& s)
{
    ReportFingerprint f;
    // The flag goes in by itself so that a missing comparison differs from one that is present.
    f.add(s.comparison.has_value());
    if (s.comparison)
        f.add(s.comparison->soldChange).add(s.comparison->ordersChange).add(s.comparison->ticketChange)
            .add(s.comparison->soldComparable).add(s.comparison->ordersComparable).add(s.comparison->ticketComparable);
    return f.value();
}

// The day with no activity at all: nothing created, closed, opened or sold.
bool isEmptyDay(const reports::DailyBusinessSummary& s)
{
    // One cash session opened without a single order is enough to make the day count as active. A
    // negative total is treated like zero here.
    return s.ordersCreated < 1 && s.ordersClosed < 1 && s.cashSessionsOpened + s.cashSessionsClosed < 1 && !(s.totalSold > 0);
}

} // namespace daily_summary_screen_detail

using namespace daily_summary_screen_detail;

// An empty exports function falls back to the factory bound to the scope, and a missing day means
// today. The date is cut to the start of its day so that stepping works on whole days. The scope
// is kept by reference and has to outlive the screen.
DailyBusinessSummaryScreen::DailyBusinessSummaryScreen(const DesktopScope& scope, ReportExportsFactory exports,
                                                       std::optional<LocalDateTime> day, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_exports(exports ? std::move(exports) : reportExportsFactory(scope)),
      m_selectedDate((day ? *day : Clock::now()).startOfDay()), m_root(new QVBoxLayout(this)),
      m_scheduler(new ReportRebuildScheduler(scope.state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("daily-summary-screen"), m_root);
    const auto& l10n = m_scope.l10n;
    // Set by reportTopBar() through the pointer, so the bar must be made before the two buttons
    // can be added.
    QHBoxLayout* actions = nullptr;
    auto* bar = reportTopBar(l10n.dailyBusinessSummaryTitle(), {}, this, &actions);
    brandReportTopBar(bar);
    m_print = reportBarAction(MaterialIcon::print, QStringLiteral("report-summary-print"), l10n.print(), Qt::white, bar);
    m_export = reportBarAction(MaterialIcon::pictureAsPdf, QStringLiteral("report-summary-export"), l10n.exportPdf(), Qt::white, bar);
    QPointer<DailyBusinessSummaryScreen> self(this);
    // A click handler cannot wait for a coroutine, so the task is handed to startDetached() and
    // the click returns at once.
    connect(m_print, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->print(), "daily summary print");
    });
    connect(m_export, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->exportPdf(), "daily summary export");
    });
    actions->addWidget(m_print);
    actions->addWidget(m_export);
    m_root->addWidget(bar);
    m_bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_root->addWidget(m_bodyHost, 1);
    // The layer is a child of the host but not an item of its layout, as it sizes itself to cover
    // the host. It must exist before rebuild(), which raises it.
    m_busyLayer = new ReportBusyLayer(m_bodyHost);
    // Called directly and not through the scheduler, so the page is there when the constructor
    // returns.
    rebuild();
}

// The clock is read on each call, so the answer for the same selected date changes at midnight.
// That is why rebuild() puts it into both fingerprints.
bool DailyBusinessSummaryScreen::isToday() const
{
    return m_selectedDate.dayKey() == Clock::now().dayKey();
}

void DailyBusinessSummaryScreen::setSelectedDate(const LocalDateTime& day)
{
    // Never after today.
    const LocalDateTime today = Clock::now().startOfDay();
    // Both sides are cut to the start of the day before comparing. With today at 10 May, a request
    // for 12 May 09:00 gives 10 May 00:00.
    m_selectedDate = std::min(day.startOfDay(), today);
    // Runs even if the date did not change; rebuild() then finds the same fingerprint and returns,
    // unless a figure has moved.
    m_scheduler->schedule();
}

void DailyBusinessSummaryScreen::previousDay()
{
    setSelectedDate(m_selectedDate.addDays(-1));
}

// From yesterday this lands on today; on today it does nothing and schedules no rebuild.
void DailyBusinessSummaryScreen::nextDay()
{
    if (!isToday())
        setSelectedDate(m_selectedDate.addDays(1));
}

// Three outcomes, cheapest first: nothing to do, new texts in the present blocks, or a new scroll
// area. m_scroll is null only before the first build, so the first call always makes the page.
void DailyBusinessSummaryScreen::rebuild()
{
    const auto summary = m_scope.state.reportsManager().getDailyBusinessSummary(m_selectedDate);
    const auto money = AppCurrency::formatOf(m_scope.state);
    // A formatted sample amount stands for the whole currency format: another symbol or separator
    // changes this text and with it the fingerprints.
    const QString moneySample = money.format(1234.5);
    const size_t shown = summaryFingerprint(summary, moneySample, isToday());
    if (m_scroll && m_shown == shown)
        return;
    m_shown = shown;
    // Holds what fillBody() cannot change in place. One more sale on an active day leaves it as it
    // was, while the first sale on an empty day changes it, because the blocks do not exist yet.
    ReportFingerprint frame;
    frame.add(summary.date).add(moneySample).add(isToday()).add(summary.hasOpenCashSession).add(isEmptyDay(summary));
    if (m_scroll && m_frame == frame.value()) {
        fillBody(summary);
        return;
    }
    m_frame = frame.value();
    int scrolled = 0;
    if (m_scroll) {
        scrolled = m_scroll->verticalScrollBar()->value();
        // deleteLater() waits for the event loop, so the old area is hidden at once to keep it
        // from sharing the layout with the new one.
        m_scroll->hide();
        m_scroll->deleteLater();
    }
    m_scroll = new QScrollArea(m_bodyHost);
    m_scroll->setObjectName(QStringLiteral("report-summary-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(buildBody(summary));
    m_bodyLayout->addWidget(m_scroll);
    // The new scroll bar has no final range yet, so the old position is only handed over here and
    // applied as the range grows.
    restoreReportScroll(m_scroll, scrolled);
    // A newly made sibling is stacked on top, so the layer is raised again to stay above the page
    // during a print or export.
    m_busyLayer->raise();
}

// Makes the page for one summary and keeps pointers to the blocks that fillBody() updates later.
// The returned widget has no parent; rebuild() gives it to the scroll area, which takes ownership.
QWidget* DailyBusinessSummaryScreen::buildBody(const reports::DailyBusinessSummary& summary)
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    // Cleared first because the old pointers lead into the page being replaced. On an empty day
    // they stay null, which is how fillBody() knows there is nothing to set.
    m_salesGrid = m_ordersGrid = m_cashCard = m_details = m_comparison = nullptr;
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("report-summary-body"));
    body->setStyleSheet(QStringLiteral("QWidget#report-summary-body { background: #F7F0EB; }"));
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 16);
    // At most 1040 wide, centred.
    auto* content = new QWidget(body);
    content->setObjectName(QStringLiteral("report-summary-content"));
    content->setMaximumWidth(1040);
    outer->addWidget(content, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column = column;

    QPointer<DailyBusinessSummaryScreen> self(this);
    // Stays an empty function on today, so the header is given no step forward.
    std::function<void()> next;
    if (!isToday())
        next = [self] {
            if (self)
                self->nextDay();
        };
    auto* header = new reports::daily::DateHeader(
        l10n, summary.date, AppCurrency::localeName(m_scope.state), summary.hasOpenCashSession,
        [self] {
            if (self)
                self->previousDay();
        },
        [self] {
            if (self)
                startDetached(self->pickDate(), "daily summary date");
        },
        next, content);
    // The shared header brings its own object names, and the screen replaces them with its own.
    // The null checks cover a header made without one of the buttons.
    if (auto* b = header->findChild<QToolButton*>(QStringLiteral("daily-previous-day")))
        b->setObjectName(QStringLiteral("report-summary-previous-day"));
    if (auto* b = header->findChild<QToolButton*>(QStringLiteral("daily-next-day")))
        b->setObjectName(QStringLiteral("report-summary-next-day"));
    column->addWidget(header);
    column->addSpacing(22);

    if (isEmptyDay(summary)) {
        column->addWidget(new reports::daily::EmptySummary(l10n.dailyBusinessNoData(), content));
        column->addStretch();
        return body;
    }
    using reports::daily::MetricData;
    const auto section = [&](const QString& title, QWidget* block, bool last = false) {
        column->addWidget(reports::daily::buildSectionTitle(title, content));
        column->addSpacing(10);
        column->addWidget(block);
        if (!last)
            column->addSpacing(22);
    };
    // The order of these four entries is a contract with fillBody(), which sets the values by
    // position: sold, received, pending, average ticket.
    m_salesGrid = reports::daily::buildMetricGrid(
        {MetricData{l10n.uiVendas(), money.format(summary.totalSold), MaterialIcon::trendingUp, kSummaryBrand},
         MetricData{l10n.uiRecebido(), money.format(summary.totalReceived), MaterialIcon::payments, kSummaryGreen},
         MetricData{l10n.uiPendencias(), money.format(summary.totalPending), MaterialIcon::schedule, kSummaryAmber},
         MetricData{l10n.averageTicket(), money.format(summary.averageTicket), MaterialIcon::receipt, kSummaryBlue}},
        content);
    section(l10n.dailyBusinessSummarySubtitle(), m_salesGrid);
    m_ordersGrid = reports::daily::buildMetricGrid(
        {MetricData{l10n.dailyBusinessOrdersCreated(), QString::number(summary.ordersCreated), MaterialIcon::addShoppingCart, kSummaryBrand},
         MetricData{l10n.dailyBusinessOrdersClosed(), QString::number(summary.ordersClosed), MaterialIcon::checkCircle, kSummaryGreen},
         MetricData{l10n.dailyBusinessOrdersPending(), QString::number(summary.openOrders), MaterialIcon::pendingActions, kSummaryAmber}},
        content);
    section(l10n.uiPedidos(), m_ordersGrid);
    m_cashCard = new reports::daily::CashSummaryCard(l10n, summary, money, content);
    section(l10n.dailyBusinessCashSection(), m_cashCard);
    m_details = reports::daily::buildResponsiveDetails(l10n, summary, money, content);
    // Stored next to the block it describes, so that fillBody() compares against what these rows
    // were built from.
    m_detailsShown = detailsFingerprint(summary);
    column->addWidget(m_details);
    column->addSpacing(22);
    m_comparison = new reports::daily::ComparisonCard(summary.comparison, l10n, content);
    m_comparisonShown = comparisonFingerprint(summary);
    column->addWidget(m_comparison);
    column->addStretch();
    return body;
}

// Sets new figures without replacing the page, which keeps the scroll position. rebuild() calls it
// only while the frame is unchanged, so the header and the set of blocks are already right.
void DailyBusinessSummaryScreen::fillBody(const reports::DailyBusinessSummary& summary)
{
    if (!m_salesGrid)
        return; // the empty day has no figures
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    const QString metricValue = QStringLiteral("daily-metric-value");
    setReportTexts(m_salesGrid, metricValue,
                               {money.format(summary.totalSold), money.format(summary.totalReceived), money.format(summary.totalPending),
                                money.format(summary.averageTicket)});
    setReportTexts(m_ordersGrid, metricValue,
                               {QString::number(summary.ordersCreated), QString::number(summary.ordersClosed),
                                QString::number(summary.openOrders)});
    const QString value = QStringLiteral("daily-value");
    // Eight values in the order of the card's labels; a label added to the card needs its text at
    // the same place here.
    setReportTexts(m_cashCard, value,
                          {QString::number(summary.cashSessionsOpened), QString::number(summary.cashSessionsClosed),
                           money.format(summary.cashInitialTotal), money.format(summary.cashSuppliesTotal),
                           money.format(summary.cashWithdrawalsTotal), money.format(summary.cashExpectedTotal),
                           money.format(summary.cashCountedTotal), money.format(summary.cashDifferenceTotal)});
    // replaceWidget() hands back the old layout item and leaves the old widget alive, so each is
    // deleted here. The block parameter is a reference to the member pointer, which therefore ends
    // up on the new widget.
    const auto replaceBlock = [this](QWidget*& block, QWidget* fresh) {
        delete m_column->replaceWidget(block, fresh);
        delete block;
        block = fresh;
    };
    const size_t details = detailsFingerprint(summary);
    if (details != m_detailsShown) {
        // Another method or another product order: the two lists are made again.
        m_detailsShown = details;
        replaceBlock(m_details, reports::daily::buildResponsiveDetails(l10n, summary, money, m_column->parentWidget()));
    } else {
        // Methods first, then products, as the labels are matched by position: two methods and
        // three products give five texts.
        QStringList texts;
        for (auto it = summary.receivedByMethod.begin(); it != summary.receivedByMethod.end(); ++it)
            texts.append(money.format(it->second));
        for (const auto& product : summary.topProducts)
            texts.append(money.format(product.revenue));
        setReportTexts(m_details, value, texts);
    }
    // The comparison card is not filled in place; it is either left alone or made again.
    const size_t comparison = comparisonFingerprint(summary);
    if (comparison != m_comparisonShown) {
        m_comparisonShown = comparison;
        replaceBlock(m_comparison, new reports::daily::ComparisonCard(summary.comparison, l10n, m_column->parentWidget()));
    }
}

QCoro::Task<> DailyBusinessSummaryScreen::pickDate()
{
    QPointer<DailyBusinessSummaryScreen> self(this);
    const QDate today = Clock::now().toQDate();
    const QDate shown(m_selectedDate.year(), m_selectedDate.month(), m_selectedDate.day());
    ReportDayRequest request{QDate(2000, 1, 1), shown, today, m_scope.l10n.dailyBusinessSummaryTitle(), m_scope.l10n.dialogCancel()};
    auto task = pickReportDay(this, request);
    const auto chosen = co_await std::move(task);
    // The screen may have been destroyed while the dialog was open, and an empty result means that
    // no day was chosen. The check comes before any use of a member.
    if (!self || !chosen)
        co_return;
    // Keeps the result inside the range given to the dialog: 31 December 1999 would become 1
    // January 2000.
    const QDate day = std::clamp(*chosen, QDate(2000, 1, 1), today);
    setSelectedDate(LocalDateTime::fromParts(day.year(), day.month(), day.day()));
}

// The flag, the two buttons and the layer change together. The flag is what print() and
// exportPdf() test on entry, so a second run cannot start while one is under way.
void DailyBusinessSummaryScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_print->setEnabled(!busy);
    m_export->setEnabled(!busy);
    m_busyLayer->setVisible(busy);
    if (busy)
        m_busyLayer->raise();
}

void DailyBusinessSummaryScreen::showMessage(const QString& text, bool failure)
{
    showSnackbar(this, SnackbarRequest(text, std::nullopt, {}, 4000).withTone(failure ? SnackbarTone::red : SnackbarTone::green));
}

QCoro::Task<> DailyBusinessSummaryScreen::exportPdf()
{
    if (m_busy)
        co_return;
    QPointer<DailyBusinessSummaryScreen> self(this);
    // A copy of the summary for the selected day, taken before the wait. The lambda below holds
    // its own copy too, so later changes of the day do not reach the PDF.
    auto summary = m_scope.state.reportsManager().getDailyBusinessSummary(m_selectedDate);
    setBusy(true);
    std::function<QCoro::Task<void>(reports::ReportExports&)> run = [summary](reports::ReportExports& exports) {
        return exports.exportDailyBusinessSummaryPdf(summary);
    };
    try {
        auto task = runReportExport(QPointer<QWidget>(this), &m_scope.l10n, m_exports, std::move(run));
        co_await std::move(task);
    } catch (const std::exception& error) {
        // Only the message itself can fail here.
        qWarning().noquote() << "daily summary export message" << error.what();
    }
    // Reached after a caught exception as well, so the buttons come back after a failed message.
    if (self)
        self->setBusy(false);
}

// Success is silent. A failure is only noted in message during the wait and shown once the screen
// is known to be there still.
QCoro::Task<> DailyBusinessSummaryScreen::print()
{
    if (m_busy)
        co_return;
    QPointer<DailyBusinessSummaryScreen> self(this);
    auto summary = m_scope.state.reportsManager().getDailyBusinessSummary(m_selectedDate);
    // Refers to the scope's object and not to the screen, so the handlers below can use it even if
    // the screen is destroyed during the wait.
    const auto& l10n = m_scope.l10n;
    setBusy(true);
    std::optional<QString> message;
    try {
        // The service lives in the coroutine's frame and so lasts through the wait. A printing
        // factory in the scope is preferred over the program's own dependencies.
        PrintService service(m_scope.services.printing ? m_scope.services.printing() : PrintDependencies::forProgram());
        auto task = service.imprimirResumoDiarioGerencial(summary);
        const bool printed = co_await std::move(task);
        if (!printed)
            message = l10n.printerTestFailureMessage();
    } catch (const std::exception& error) {
        message = l10n.printerTestFailureMessage() + QStringLiteral(": ") + QString::fromUtf8(error.what());
    } catch (...) {
        message = l10n.printerTestFailureMessage() + QStringLiteral(": ") + l10n.unknownError();
    }
    // Nothing of the screen may be touched after the wait before this check.
    if (!self)
        co_return;
    try {
        if (message)
            self->showMessage(*message, true);
    } catch (const std::exception& error) {
        qWarning().noquote() << "daily summary print message" << error.what();
    }
    self->setBusy(false);
}

} // namespace mesavo::ui

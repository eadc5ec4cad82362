/*
 * Builds the courier report from the order history and redraws as little of it as a change allows.
 * A preset or courier choice stores its value and queues the scheduler, which calls rebuild; that
 * compares fingerprints and then does nothing, refills the figures or makes a new body. Sharing,
 * exporting and printing compute the shown report afresh instead of reading the widgets. The
 * export and print coroutines hold the busy flag while they wait and check that the screen still
 * exists before touching it again.
 */
#include "reports/courier/delivery_courier_report_screen.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "printing/print_service.h"
#include "reports/report_selections.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/common/report_fingerprint.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "share/share_hand_off.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QDebug>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace mesavo::ui {

namespace courier_screen_detail {

// Each list's length goes in before its rows, which keeps the boundary between entries and
// summaries in the fingerprint. A field that the ranking or the list draws has to be added here,
// or a change to it would leave the old value on screen.
void addReport(ReportFingerprint& f, const reports::DeliveryCourierReport& report)
{
    f.add(int(report.entries.size()));
    for (const auto& e : report.entries)
        f.add(e.label).add(e.date).add(e.courierName).add(e.orderTotal).add(e.deliveryFee).add(e.courierCost);
    f.add(int(report.summaries.size()));
    for (const auto& s : report.summaries)
        f.add(s.courierKey).add(s.courierName).add(s.deliveries).add(s.deliveryFees).add(s.courierCosts);
}

// The courier drop-down's entries.
void addCouriers(ReportFingerprint& f, const reports::DeliveryCourierReport& report)
{
    f.add(int(report.summaries.size()));
    for (const auto& s : report.summaries)
        f.add(s.courierKey).add(s.courierName);
}

} // namespace courier_screen_detail

using namespace courier_screen_detail;
using reports::courier::RangePreset;

// An empty exports factory falls back to the one made from the scope. The scope is held by
// reference and must outlive the screen.
DeliveryCourierReportScreen::DeliveryCourierReportScreen(const DesktopScope& scope, ReportExportsFactory exports, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_exports(exports ? std::move(exports) : reportExportsFactory(scope)),
      m_period(reports::DateRange::today()), m_root(new QVBoxLayout(this)),
      m_scheduler(new ReportRebuildScheduler(scope.state, this, [this] { rebuild(); }))
{
    prepareReportScreen(this, QStringLiteral("courier-report-screen"), m_root);
    const auto& l10n = m_scope.l10n;
    QHBoxLayout* actions = nullptr;
    auto* bar = reportTopBar(l10n.deliveryCourierReportTitle(), {}, this, &actions);
    m_print = reportBarAction(MaterialIcon::print, QStringLiteral("report-courier-print"), l10n.print(), theme::onSurface, bar);
    m_export = reportBarAction(MaterialIcon::pictureAsPdf, QStringLiteral("report-courier-export"), l10n.exportPdf(), theme::onSurface, bar);
    m_share = reportBarAction(MaterialIcon::share, QStringLiteral("report-courier-share"), l10n.shareLabel(), theme::onSurface, bar);
    QPointer<DeliveryCourierReportScreen> self(this);
    connect(m_print, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->print(), "courier report print");
    });
    connect(m_export, &QToolButton::clicked, this, [self] {
        if (self)
            startDetached(self->exportPdf(), "courier report export");
    });
    connect(m_share, &QToolButton::clicked, this, [self] {
        if (self)
            self->share();
    });
    actions->addWidget(m_print);
    actions->addWidget(m_export);
    actions->addWidget(m_share);
    m_root->addWidget(bar);
    m_bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_root->addWidget(m_bodyHost, 1);
    m_busyLayer = new ReportBusyLayer(m_bodyHost);
    // The first build is called directly, because the scheduler would only mark a screen that is
    // not yet visible as stale.
    rebuild();
}

reports::DateRange DeliveryCourierReportScreen::lastDays(int n)
{
    const LocalDateTime today = Clock::now();
    // Today counts as one of the n days, hence n - 1: on the 10th, n = 7 starts at the 4th,
    // 00:00:00, and ends with the 10th.
    return {today.startOfDay().addDays(-(n - 1)), reports::dayEndSecond(today)};
}

reports::DeliveryCourierReport DeliveryCourierReportScreen::fullReport() const
{
    // Nothing is cached: each call reads the order history again, so an export holds the current
    // orders even when a rebuild is still waiting.
    return m_service.buildReport(m_scope.state.orderHistory(), m_period);
}

reports::DeliveryCourierReport DeliveryCourierReportScreen::shownReport() const
{
    const auto full = fullReport();
    return m_courierKey ? full.filteredByCourier(m_courierKey) : full;
}

QCoro::Task<> DeliveryCourierReportScreen::selectPreset(RangePreset preset)
{
    if (preset == RangePreset::custom) {
        // The dialog may outlive the screen, so self is tested before any member is used. Nothing
        // has been assigned by then, and a cancelled dialog leaves the preset, the period and the
        // courier as they were.
        QPointer<DeliveryCourierReportScreen> self(this);
        auto task = pickReportRange(this, m_scope.l10n, m_period);
        const auto chosen = co_await std::move(task);
        if (!self || !chosen)
            co_return;
        m_preset = RangePreset::custom;
        m_period = reportRangeFromDays(chosen->first, chosen->second);
    } else {
        m_preset = preset;
        m_period = preset == RangePreset::today ? reports::DateRange::today() : lastDays(preset == RangePreset::sevenDays ? 7 : 30);
    }
    // A courier picked in the old period may have no deliveries in the new one, so the choice
    // starts over.
    m_courierKey.reset();
    m_scheduler->schedule();
}

void DeliveryCourierReportScreen::selectCourier(std::optional<QString> key)
{
    m_courierKey = std::move(key);
    m_scheduler->schedule();
}

// Works in three steps of cost. An equal full fingerprint leaves everything alone; an equal frame
// fingerprint keeps the widgets and goes to fillBody; otherwise a new scroll area replaces the old
// one at the same scroll position. Both shortcuts need an existing m_scroll, so the first call
// always builds.
void DeliveryCourierReportScreen::rebuild()
{
    const auto full = fullReport();
    const auto shown = m_courierKey ? full.filteredByCourier(m_courierKey) : full;
    const auto money = AppCurrency::formatOf(m_scope.state);
    // One formatted amount stands for the currency settings: when they change its text, both
    // fingerprints change and all amounts are drawn again.
    const QString moneySample = money.format(1234.5);
    ReportFingerprint f;
    f.add(int(m_preset)).add(m_period).add(m_courierKey).add(moneySample);
    addReport(f, full);
    // Both reports count. With courier A chosen, a new fee for courier B changes only the full
    // one; the frame stays equal, and fillBody then finds the listed rows unchanged and keeps
    // them.
    addReport(f, shown);
    if (m_scroll && m_shown == f.value())
        return;
    m_shown = f.value();
    ReportFingerprint frame;
    // Emptiness belongs to the frame because an empty body has no ranking or list, and fillBody
    // cannot add or remove those blocks.
    frame.add(int(m_preset)).add(m_period).add(m_courierKey).add(moneySample).add(shown.entries.isEmpty());
    addCouriers(frame, full);
    if (m_scroll && m_frame == frame.value()) {
        fillBody(shown);
        return;
    }
    m_frame = frame.value();
    int scrolled = 0;
    if (m_scroll) {
        scrolled = m_scroll->verticalScrollBar()->value();
        m_scroll->hide();
        m_scroll->deleteLater();
    }
    m_scroll = new QScrollArea(m_bodyHost);
    m_scroll->setObjectName(QStringLiteral("report-courier-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(buildBody(full, shown));
    m_bodyLayout->addWidget(m_scroll);
    restoreReportScroll(m_scroll, scrolled);
    // The new scroll area was created after the busy layer and would lie over it when a rebuild
    // happens during an export.
    m_busyLayer->raise();
}

// The order is a contract: buildBody pairs these seven values with its tiles by index, and
// fillBody writes them back in the same order.
QStringList DeliveryCourierReportScreen::metricValues(const reports::DeliveryCourierReport& shown) const
{
    const auto money = AppCurrency::formatOf(m_scope.state);
    return {QString::number(shown.entries.size()),     QString::number(shown.withoutCourier()), money.format(shown.orderTotal()),
            money.format(shown.deliveryFees()),        money.format(shown.courierCosts()),      money.format(shown.netDeliveryResult()),
            money.format(shown.averageTicket())};
}

QWidget* DeliveryCourierReportScreen::buildBody(const reports::DeliveryCourierReport& full,
                                                const reports::DeliveryCourierReport& shown)
{
    namespace courier = reports::courier;
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    // Reset first, since an empty report creates neither block and fillBody reads a null ranking
    // as nothing to replace.
    m_ranking = m_list = nullptr;
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("report-courier-body"));
    body->setStyleSheet(QStringLiteral("QWidget#report-courier-body { background: #F7F0EB; }"));
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 80);
    auto* content = new QWidget(body);
    content->setMaximumWidth(1100);
    outer->addWidget(content, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_column = column;

    QPointer<DeliveryCourierReportScreen> self(this);
    column->addWidget(new courier::ReportFilters(
        l10n, m_preset,
        [self](RangePreset preset) {
            if (self)
                startDetached(self->selectPreset(preset), "courier report period");
        },
        full, m_courierKey,
        [self](std::optional<QString> key) {
            if (self)
                self->selectCourier(std::move(key));
        },
        content));
    const QStringList values = metricValues(shown);
    m_metrics = courier::buildMetricsGrid({courier::Metric{l10n.deliveryCourierDeliveries(), values[0], MaterialIcon::deliveryDining},
                                           courier::Metric{l10n.deliveryCourierWithoutCourier(), values[1], MaterialIcon::personOff},
                                           courier::Metric{l10n.deliveryCourierOrderTotal(), values[2], MaterialIcon::receiptLong},
                                           courier::Metric{l10n.deliveryCourierFees(), values[3], MaterialIcon::creditCard},
                                           courier::Metric{l10n.deliveryCourierCosts(), values[4], MaterialIcon::payments},
                                           courier::Metric{l10n.deliveryCourierNetResult(), values[5], MaterialIcon::trendingUp},
                                           courier::Metric{l10n.averageTicket(), values[6], MaterialIcon::analytics}},
                                          content);
    column->addWidget(m_metrics);
    if (shown.entries.isEmpty()) {
        column->addWidget(new courier::EmptyReport(l10n.deliveryCourierReportEmpty(), content));
    } else {
        m_ranking = new courier::CourierRanking(l10n, shown.summaries, money, content);
        m_list = new courier::DeliveryList(l10n, shown.entries, money, content);
        column->addWidget(m_ranking);
        column->addWidget(m_list);
        ReportFingerprint listed;
        addReport(listed, shown);
        m_listShown = listed.value();
    }
    column->addStretch();
    return body;
}

// Valid only while the frame is unchanged: the same choices, currency format and drop-down
// couriers, and a body that is empty or filled as before.
void DeliveryCourierReportScreen::fillBody(const reports::DeliveryCourierReport& shown)
{
    setReportTexts(m_metrics, QStringLiteral("courier-metric-value"), metricValues(shown));
    if (!m_ranking)
        return;
    ReportFingerprint listed;
    addReport(listed, shown);
    if (listed.value() == m_listShown)
        return;
    // The ranking's order and the list's rows move with any delivery: both are made again, the rest stays.
    m_listShown = listed.value();
    namespace courier = reports::courier;
    const auto money = AppCurrency::formatOf(m_scope.state);
    auto* content = m_column->parentWidget();
    const auto replace = [this](QWidget*& block, QWidget* fresh) {
        // replaceWidget returns the old layout item, which the caller must delete; the old widget
        // is not part of it and goes separately. The reference then updates the member pointer.
        delete m_column->replaceWidget(block, fresh);
        delete block;
        block = fresh;
    };
    replace(m_ranking, new courier::CourierRanking(m_scope.l10n, shown.summaries, money, content));
    replace(m_list, new courier::DeliveryList(m_scope.l10n, shown.entries, money, content));
}

// The net line is fees minus costs over the given entries: fees of 30 and costs of 22 give 8.
// Order totals do not enter it.
QString DeliveryCourierReportScreen::shareText(const reports::DeliveryCourierReport& report) const
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    double fees = 0;
    double costs = 0;
    for (const auto& entry : report.entries) {
        fees += entry.deliveryFee;
        costs += entry.courierCost;
    }
    return QStringList{l10n.deliveryCourierReportTitle(),
                       l10n.deliveryCourierDeliveries() + QStringLiteral(": ") + QString::number(report.entries.size()),
                       l10n.deliveryCourierFees() + QStringLiteral(": ") + money.format(fees),
                       l10n.deliveryCourierCosts() + QStringLiteral(": ") + money.format(costs),
                       l10n.deliveryCourierNetResult() + QStringLiteral(": ") + money.format(fees - costs)}
        .join(u'\n');
}

void DeliveryCourierReportScreen::share()
{
    if (m_busy)
        return;
    // On the desktop a text share is a copy to the clipboard.
    if (m_scope.services.share)
        m_scope.services.share->copyText(shareText(shownReport()));
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiTextoCopiado(), std::nullopt, {}, 3000));
}

void DeliveryCourierReportScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (auto* action : {m_print, m_export, m_share})
        action->setEnabled(!busy);
    m_busyLayer->setVisible(busy);
    if (busy)
        m_busyLayer->raise();
}

// Runs at the end of detached coroutines, so an exception from the message itself is logged here
// and goes no further.
void DeliveryCourierReportScreen::showFailure(const QString& text)
{
    try {
        showSnackbar(this, SnackbarRequest(text, std::nullopt, {}, 4000).withTone(SnackbarTone::red));
    } catch (const std::exception& error) {
        qWarning().noquote() << "courier report message" << error.what();
    }
}

// The report and the error texts are copied into the coroutine before it waits, because the screen
// may be gone afterwards. Errors are kept in a variable, so both outcomes pass the same self check
// and release the busy state before a message appears.
QCoro::Task<> DeliveryCourierReportScreen::exportPdf()
{
    if (m_busy)
        co_return;
    QPointer<DeliveryCourierReportScreen> self(this);
    auto report = shownReport();
    const QString failureText = m_scope.l10n.exportError();
    const QString unknownError = m_scope.l10n.unknownError();
    setBusy(true);
    std::optional<QString> error;
    try {
        auto exports = m_exports();
        auto task = exports->exportDeliveryCourierReportPdf(report);
        co_await std::move(task);
    } catch (const std::exception& e) {
        error = userErrorText(e);
    } catch (...) {
        error = unknownError;
    }
    if (!self)
        co_return;
    self->setBusy(false);
    // A saved file shows nothing; a failure shows its text.
    if (error)
        self->showFailure(failureText + QStringLiteral(": ") + *error);
}

QCoro::Task<> DeliveryCourierReportScreen::print()
{
    if (m_busy)
        co_return;
    QPointer<DeliveryCourierReportScreen> self(this);
    auto report = shownReport();
    const QString failureText = m_scope.l10n.printerTestFailureMessage();
    const QString unknownError = m_scope.l10n.unknownError();
    setBusy(true);
    std::optional<QString> error;
    try {
        // The service stays in the coroutine's frame until the awaited print ends. Without a
        // printing provider in the scope, the program's own dependencies are used.
        PrintService service(m_scope.services.printing ? m_scope.services.printing() : PrintDependencies::forProgram());
        auto task = service.imprimirRelatorioMotoboys(report);
        // A refused print is in the print log; it is not shown here.
        co_await std::move(task);
    } catch (const std::exception& e) {
        error = userErrorText(e);
    } catch (...) {
        error = unknownError;
    }
    if (!self)
        co_return;
    self->setBusy(false);
    if (error)
        self->showFailure(failureText + QStringLiteral(": ") + *error);
}

} // namespace mesavo::ui

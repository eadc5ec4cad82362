/*
 * Collects print failures into one snackbar notice and offers to print the affected receipts and
 * tickets again. The follower's jobFailed signal leads to show, which merges the failure with
 * those still on display, rebuilds the text and, when the window is not in front, also starts a
 * desktop notification. The notice's action starts reprint, a coroutine that works through its own
 * copy of the list and ends with a result message. Since the window and this object can go while
 * it waits, both are checked again afterwards.
 */
#include "shell/desktop_print_failures.h"

#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "notifications/windows_notification.h"
#include "printing/print_service.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"

#include <QDebug>
#include <algorithm>

namespace mesavo::ui {

namespace {

constexpr int kListedAtMost = 3;

// A single failure is shown by its own message alone. With five, the text has a summary for 5,
// three bulleted messages and a closing line for the other 2.
QString noticeText(const AppLocalizations& l10n, const QList<PrintJobFailure>& failures)
{
    if (failures.size() == 1)
        return PrintJobFollower::failureNotice(l10n, failures.first());
    QStringList lines{l10n.printFailuresSummary(failures.size())};
    for (int i = 0; i < failures.size() && i < kListedAtMost; ++i)
        lines << QStringLiteral("• ") + PrintJobFollower::failureNotice(l10n, failures[i]);
    if (failures.size() > kListedAtMost)
        lines << l10n.printFailuresMore(failures.size() - kListedAtMost);
    return lines.join(u'\n');
}

// Started and not waited for: a notification that cannot be shown loses only itself.
QCoro::Task<> showToast(notifications::NotificationMessage message)
{
    try {
        // The client lives in the coroutine's frame, so it lasts until the notification call has
        // finished.
        notifications::WindowsNotification client(QString::fromLatin1(notifications::kDesktopAppUserModelId));
        co_await client.showNotificationPluginTemplate(std::move(message));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[DESKTOP] Erro ao mostrar notificação de impressão:" << e.what();
    }
}

} // namespace

DesktopPrintFailures::DesktopPrintFailures(const DesktopScope& scope, QWidget* window)
    : QObject(window), m_scope(scope), m_window(window)
{
    // Only the follower is taken here: the program's printing parts are made when a reprint needs them.
    m_follower = m_scope.services.printing ? m_scope.services.printing().follower : PrintJobFollower::program();
    if (m_follower)
        connect(m_follower.get(), &PrintJobFollower::jobFailed, this, &DesktopPrintFailures::show);
}

PrintDependencies DesktopPrintFailures::dependencies() const
{
    return m_scope.services.printing ? m_scope.services.printing() : PrintDependencies::forProgram();
}

QList<PrintJobFailure> DesktopPrintFailures::shown() const
{
    auto* host = m_window ? SnackbarHost::find(m_window) : nullptr;
    // The snackbar is shared with other messages, so a showing host is not enough: its text must
    // still be the one set here. If another message has replaced the notice, the list counts as
    // closed.
    if (!host || !host->isShowing() || host->message() != m_shownText)
        return {};
    return m_shown;
}

bool DesktopPrintFailures::inBackground() const
{
    if (!m_scope.window.isVisible())
        return true;
    const QWidget* main = m_scope.window.window();
    // Without a main window to ask, a visible window counts as being in front.
    return main && !main->isActiveWindow();
}

void DesktopPrintFailures::show(const PrintJobFailure& failure)
{
    if (!m_window)
        return;
    // Starts from the failures still on display, so a closed notice's failures are dropped and the
    // new notice lists only the latest one.
    m_shown = shown();
    m_shown.append(failure);
    m_shownText = noticeText(m_scope.l10n, m_shown);
    // One reprintable failure is enough to offer the action; reprint skips the others.
    const bool reprintable = std::any_of(m_shown.begin(), m_shown.end(),
                                         [](const PrintJobFailure& f) { return f.job.subject.reprintable(); });
    std::optional<QString> action;
    std::function<void()> onAction;
    if (reprintable) {
        action = m_scope.l10n.printFailureReprint();
        // The action keeps a copy of the list as shown, so it reprints what the operator saw. The
        // QPointer makes a click harmless once this object is gone.
        onAction = [self = QPointer<DesktopPrintFailures>(this), failures = m_shown] {
            if (self)
                startDetached(self->reprint(failures), "[DESKTOP] Reimpressao:");
        };
    }
    showSnackbar(m_window, {m_shownText, action, std::move(onAction), kNoticeMs, true});
    // The notification covers only the new failure; earlier ones had their turn when they arrived.
    if (inBackground())
        notifyDesktop(failure);
}

void DesktopPrintFailures::notifyDesktop(const PrintJobFailure& failure)
{
    notifications::NotificationMessage message;
    // The job id in the tag keeps notifications of different jobs apart.
    message.tag = QStringLiteral("print_failure_%1").arg(failure.job.jobId);
    message.group = QStringLiteral("mesavo_print");
    message.title = m_scope.l10n.printFailureTitle();
    message.body = PrintJobFollower::failureNotice(m_scope.l10n, failure);
    message.launch = QStringLiteral("print_failure");
    startDetached(showToast(std::move(message)), "[DESKTOP] Notificacao de impressao:");
}

// Prints one failure after another from the orders as they are now, not from the failed job's
// content. The list is taken by value because the caller's copy may be gone while the coroutine is
// suspended.
QCoro::Task<> DesktopPrintFailures::reprint(QList<PrintJobFailure> failures)
{
    QPointer<DesktopPrintFailures> self(this);
    AppState& state = m_scope.state;
    int asked = 0;
    int sent = 0;
    bool missing = false;
    bool nothingLeft = false;
    for (const PrintJobFailure& failure : failures) {
        const PrintJobSubject& subject = failure.job.subject;
        if (!subject.reprintable())
            continue;
        const GenericOrderPtr order = state.findGenericOrder(subject.orderId);
        if (!order) {
            missing = true;
            continue;
        }
        // asked counts the reprints attempted and sent those that succeeded in full; comparing
        // them at the end chooses the message.
        ++asked;
        const QList<GenericOrderItem> items = state.genericOrderItems().value(subject.orderId);
        PrintService service(dependencies());
        if (subject.kind == PrintJobSubject::Kind::detailedReceipt) {
            auto job = service.printGenericOrderDetailed(items, *order, state.products());
            if (co_await job)
                ++sent;
        } else {
            // The production reprint: every unserved item of the ticket's sector, marked as a reprint.
            ProductionPrintRequest request;
            request.categories = state.categories();
            request.items = items;
            // The special sector id stands for a ticket covering the whole order, which is printed
            // in complete mode; any other id limits the print to that sector.
            request.mode = subject.sectorId == kCompleteTicketSectorId ? ProductionPrintMode::complete : ProductionPrintMode::sector;
            request.order = order;
            request.catalog = state.products();
            request.sectorId = subject.sectorId;
            request.sectors = state.productionSectors();
            request.isReprint = true;
            request.pendingOnly = false;
            auto job = service.printProductionOrderTickets(std::move(request));
            const ProductionPrintResult result = co_await job;
            if (result.ticketCount == 0) {
                // Nothing was there to print, so it must not count as a failure. With two tickets,
                // one fully served and one printed, asked falls from 2 to 1, sent is 1 and the
                // result is success.
                --asked; // everything of the ticket has been served since
                // A ticket set counts as sent only if all its tickets were printed; 1 of 2 leaves
                // sent behind asked.
                nothingLeft = true;
            } else if (result.printedCount == result.ticketCount) {
                ++sent;
            }
        }
        // The wait above may have outlived this object, and the next round uses its members.
        if (!self)
            co_return;
    }
    if (!self || !m_window)
        co_return;
    QString text;
    // With no reprint left to judge, the message gives the reason: an order not found comes before
    // items already served, and the general text covers a list with nothing reprintable.
    if (asked == 0)
        text = missing       ? m_scope.l10n.uiPedidoNaoEncontrado()
               : nothingLeft ? m_scope.l10n.printFailureNoItemsLeft()
                             : m_scope.l10n.printFailureNothingToReprint();
    else
        text = sent == asked ? m_scope.l10n.printFailureReprintSent() : m_scope.l10n.printFailureReprintFailed();
    showSnackbar(m_window, {text});
}

} // namespace mesavo::ui

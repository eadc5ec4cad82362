/*
 * Rebuilds the print job named by a failed log row and prints it again. A row's type and reference
 * are turned into a target, canBuild() checks that target against the application state, and
 * replay() dispatches on its kind. Orders are looked up in memory first and then in the stored
 * history. Production tickets take a path of their own, because printing them also changes which
 * items count as sent. Each path ends in an outcome with a flag and a localized message.
 */
#include "printing/print_log_replayer.h"

#include "cash/close_cash_figures.h"
#include "l10n/app_localizations.h"
#include "printing/print_service.h"
#include "state/app_state.h"

namespace mesavo::ui {

StatePrintLogReplayer::StatePrintLogReplayer(AppState& state, const AppLocalizations& l10n,
                                             std::function<PrintDependencies()> printing)
    : m_state(state), m_l10n(l10n), m_printing(std::move(printing))
{
}

PrintDependencies StatePrintLogReplayer::dependencies() const
{
    return m_printing ? m_printing() : PrintDependencies::forProgram();
}

// Tries the reference as an order id, then without its prefix, then as a source reference. For
// "remote_42" that means id "remote_42", id "42", and last an order whose sourceReference is
// "remote_42". The history is queried only when memory has none of these.
std::optional<StatePrintLogReplayer::FoundOrder> StatePrintLogReplayer::findOrder(const QString& reference) const
{
    const auto held = [this](const GenericOrderPtr& order) {
        return FoundOrder{order, m_state.genericOrderItems().value(order->id)};
    };
    if (GenericOrderPtr order = m_state.findGenericOrder(reference))
        return held(order);
    static const QString remote = QStringLiteral("remote_");
    const QString remoteId = reference.startsWith(remote) ? reference.mid(remote.size()) : QString();
    // A reference that is just the prefix leaves an empty id, which must not be searched for.
    if (!remoteId.isEmpty())
        if (GenericOrderPtr order = m_state.findGenericOrder(remoteId))
            return held(order);
    for (const GenericOrderPtr& order : m_state.genericOrders())
        if (order && order->sourceReference == reference)
            return held(order);
    // Stored orders memory let go of, by the same rules in the same order of preference.
    QStringList ids{reference};
    if (!remoteId.isEmpty())
        ids << remoteId;
    const auto stored = m_state.orderHistory().orders(OrderSelection::withIds(ids)
                                                      || OrderSelection::withSourceReference(reference));
    // One query returns matches of all three sorts in no assumed order, so the rank restores the
    // preference: exact id 0, unprefixed id 1, source reference 2. The strict comparison below
    // keeps the first of equals.
    const auto rank = [&](const GenericOrder& o) { return o.id == reference ? 0 : o.id == remoteId ? 1 : 2; };
    const GenericOrderPtr* best = nullptr;
    for (const auto& order : stored.orders)
        if (!best || rank(*order) < rank(**best))
            best = &order;
    // best points into stored.orders, so the order and its lines are copied out before stored goes
    // away.
    if (best)
        return FoundOrder{*best, stored.items.value((*best)->id)};
    return std::nullopt;
}

bool StatePrintLogReplayer::canBuild(const PrintLogReplayTarget& target) const
{
    using Kind = PrintLogReplayTarget::Kind;
    switch (target.kind) {
    case Kind::detailedReceipt:
    case Kind::productionTicket:
        return findOrder(target.key).has_value();
    case Kind::cashReport:
        for (const CashSessionPtr& session : m_state.cashSessions())
            if (session && session->id == target.key)
                return true;
        return false;
    case Kind::dailySummary:
        // A summary is computed from its day on demand, so a readable date is all it needs.
        return LocalDateTime::parse(target.key).has_value();
    case Kind::testPage:
        return true;
    case Kind::legacyOrder:
        return false;
    }
    return false;
}

bool StatePrintLogReplayer::canReplay(const PrintLogEntry& row) const
{
    const auto target = printLogReplayTarget(row.tipo, row.referencia);
    return target && canBuild(*target);
}

QCoro::Task<PrintLogReplayOutcome> StatePrintLogReplayer::replay(PrintLogEntry row)
{
    using Kind = PrintLogReplayTarget::Kind;
    const auto target = printLogReplayTarget(row.tipo, row.referencia);
    // The state may have changed since the row was offered, so the check is repeated here. The
    // unchecked dereferences of findOrder() and of the parsed date below depend on it, and nothing
    // is awaited between the check and those uses.
    if (!target || !canBuild(*target))
        co_return PrintLogReplayOutcome{false, m_l10n.uiPedidoNaoEncontrado()};
    PrintService service(dependencies());
    bool printed = false;
    switch (target->kind) {
    case Kind::detailedReceipt: {
        // Kept in a local so that the order and its lines stay alive while the job is awaited.
        const auto found = findOrder(target->key);
        auto job = service.printGenericOrderDetailed(found->lines, *found->order, m_state.products(), target->key);
        printed = co_await std::move(job);
        break;
    }
    case Kind::productionTicket: {
        auto reprinting = reprintTicket(*findOrder(target->key), *target);
        co_return co_await std::move(reprinting);
    }
    case Kind::cashReport: {
        CashSessionPtr session;
        for (const CashSessionPtr& s : m_state.cashSessions())
            if (s && s->id == target->key)
                session = s;
        // The closing sheet's figures of the session as the state holds it now.
        const CloseCashFigures figures = computeCloseCashFigures(closeCashSource(m_state, target->key, {}, {}), m_state.products());
        auto job = service.imprimirRelatorioCaixa(closeCashReportInput(figures, session.get(), target->key, m_l10n));
        printed = co_await std::move(job);
        break;
    }
    case Kind::dailySummary: {
        auto job = service.imprimirResumoDiarioGerencial(m_state.reportsManager().getDailyBusinessSummary(*LocalDateTime::parse(target->key)));
        printed = co_await std::move(job);
        break;
    }
    case Kind::testPage: {
        auto job = service.imprimirTeste();
        printed = co_await std::move(job);
        break;
    }
    // canBuild() has already refused this kind; the case only completes the switch.
    case Kind::legacyOrder:
        break;
    }
    co_return PrintLogReplayOutcome{printed, printed ? m_l10n.uiReimpresso() : m_l10n.uiFalhaReimpressao()};
}

// Works in up to two passes over the same request: pending items first, then a reprint if the
// first pass made no ticket. The parameters are taken by value because the coroutine outlives the
// caller's temporaries.
QCoro::Task<PrintLogReplayOutcome> StatePrintLogReplayer::reprintTicket(FoundOrder found, PrintLogReplayTarget target)
{
    const GenericOrderPtr order = found.order;
    // What the failed ticket would have printed: the sector's items still pending, marked as sent once they
    // print. When nothing is pending any more (a ticket the queue took and the printer then lost was marked
    // sent), the sector's unserved items as a reprint.
    ProductionPrintRequest request;
    request.categories = m_state.categories();
    request.items = found.lines;
    request.mode = target.sectorId == kCompleteTicketSectorId ? ProductionPrintMode::complete : ProductionPrintMode::sector;
    request.order = order;
    request.catalog = m_state.products();
    request.sectorId = target.sectorId;
    request.sectors = m_state.productionSectors();
    request.logReference = target.key;
    ProductionPrintResult result;
    {
        PrintService service(dependencies());
        auto job = service.printProductionOrderTickets(request);
        result = co_await std::move(job);
    }
    // A ticket that was made but failed to print also counts here, so a printer failure does not
    // lead to the reprint pass. Only the items reported as printed are marked, which leaves the
    // others pending for another try.
    if (result.ticketCount > 0) {
        const QList<GenericOrderItem> sent = result.printedItems();
        if (!sent.isEmpty()) {
            auto marking = m_state.markProductionItemsSent(order->id, sent);
            co_await std::move(marking);
        }
    } else {
        // The reprint pass marks nothing as sent.
        request.isReprint = true;
        request.pendingOnly = false;
        PrintService service(dependencies());
        auto job = service.printProductionOrderTickets(request);
        result = co_await std::move(job);
        // Without this check, zero printed of zero tickets would pass the comparison below as a
        // success.
        if (result.ticketCount == 0)
            co_return PrintLogReplayOutcome{false, m_l10n.printLogNothingToReprint()};
    }
    // A partial print is a failure: one of two tickets printed gives 1 == 2, so the failure
    // message is returned.
    const bool printed = result.printedCount == result.ticketCount;
    co_return PrintLogReplayOutcome{printed, printed ? m_l10n.uiReimpresso() : m_l10n.uiFalhaReimpressao()};
}

} // namespace mesavo::ui

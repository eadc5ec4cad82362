/*
 * Carries out the waiters' commands about money, printing and closing against the app state.
 * execute sends print_order down its own path and the rest to run, which reads the payload first
 * and then makes the change in a body run under the order's lock. Each of those bodies changes the
 * state, then logs, then tells the clients, so a change that throws is neither logged nor
 * announced. Exceptions from run become failure results in execute, while printOrder catches its
 * own because its failures carry a code.
 */
#include "lan/local_net_operational_executor.h"

#include <algorithm>

#include "lan/local_net_localizations.h"
#include "models/localization_preferences.h"
#include "printing/print_service.h"
#include "state/app_state.h"

namespace mesavo::lan {

namespace {

const QStringList& operationalTypes()
{
    static const QStringList types = {QStringLiteral("update_order_adjustments"), QStringLiteral("add_payment"),
                                      QStringLiteral("clear_payments"),           QStringLiteral("remove_payment"),
                                      QStringLiteral("set_delivery_settlement_plan"), QStringLiteral("print_order"),
                                      QStringLiteral("close_order")};
    return types;
}

// Maps the payload's mode to a production print. No value means the detailed order print, which
// therefore also serves "detailed" and names not listed here.
std::optional<ProductionPrintMode> productionMode(const QString& mode)
{
    if (mode == QLatin1String("production_complete"))
        return ProductionPrintMode::complete;
    if (mode == QLatin1String("production_separated"))
        return ProductionPrintMode::separated;
    if (mode == QLatin1String("production_sector"))
        return ProductionPrintMode::sector;
    if (mode == QLatin1String("kitchen"))
        return ProductionPrintMode::kitchen;
    if (mode == QLatin1String("beverages"))
        return ProductionPrintMode::beverages;
    if (mode == QLatin1String("production"))
        return ProductionPrintMode::all;
    return std::nullopt;
}

// Hands the printed tickets' items to nobody: the executor marks them itself after the print.
LocalNetCommandResult printFailure(const QString& code, const QString& error)
{
    auto result = LocalNetCommandResult::failure(error);
    result.code = code;
    return result;
}

} // namespace

bool LocalNetOperationalCommandExecutor::canHandle(const QString& type) { return operationalTypes().contains(type); }

// Follows the list of handled types with print_order as the one exception, so a type added to that
// list counts as needing waiter payments unless it is excluded here too.
bool LocalNetOperationalCommandExecutor::needsWaiterPayments(const QString& type)
{
    return canHandle(type) && type != QLatin1String("print_order");
}

QCoro::Task<LocalNetCommandResult> LocalNetOperationalCommandExecutor::execute(LocalNetCommandItemPtr item,
                                                                             LocalNetCommandContext context)
{
    // Printing leaves before run, so it passes neither the waiter payments check nor the order
    // lock.
    if (item->type == QLatin1String("print_order")) {
        auto call = printOrder(item, context);
        co_return co_await call;
    }
    // The co_await has to stay inside the try: the exception of a coroutine comes out where it is
    // awaited, so returning the task unawaited would let it escape.
    try {
        auto call = run(item, context);
        co_return co_await call;
    } catch (...) {
        co_return LocalNetCommandResult::failure(commandFailureText(std::current_exception()));
    }
}

QCoro::Task<LocalNetCommandResult> LocalNetOperationalCommandExecutor::run(LocalNetCommandItemPtr item,
                                                                         LocalNetCommandContext context)
{
    const auto l10n = localNetAppLocalizations();
    const QString type = item->type;
    if (!canHandle(type))
        throw LocalNetCommandError(QStringLiteral("Tipo de comando operacional desconhecido: ") + type);
    const Json& p = item->payload;
    const QString orderId = payload::requireText(p, "orderId");

    // The terminal only hides these buttons; the host is where the rule holds.
    if (context.appState && !context.appState->waiterPaymentsEnabled()) {
        // The refusal comes before the command's own fields are read and before the lock is taken.
        // A missing app state does not end up here; runLocked is given the text for that case.
        auto refused = LocalNetCommandResult::failure(l10n->waiterModePaymentsEnabledDescription());
        refused.resendOrderDetail = true;
        co_return refused;
    }

    const QString actor = actorName(context, *item);
    const QString deviceId = item->deviceId;
    QString lockLine = QStringLiteral("Lock aplicado: pedido=") + orderId;
    QString releaseLine = type == QLatin1String("close_order") ? QStringLiteral("Lock liberado: pedido=") + orderId
                                                               : QStringLiteral("Lock liberado");
    // Fixes what the six commands share, so that each supplies just its body. No product id is
    // passed, because these commands work on the order as a whole. The bodies capture locals of
    // run by reference, so their task must be awaited in this function, while those locals still
    // exist.
    const auto locked = [&](std::function<QCoro::Task<LocalNetCommandResult>(AppState&)> body) {
        return runLocked(item, context, orderId, std::nullopt, lockLine, releaseLine, l10n->uiPedidoBloqueadoAguardando(),
                         l10n->uiEstadoAppNaoDisponivel(), std::move(body));
    };

    if (type == QLatin1String("update_order_adjustments")) {
        // The three values are set together: one left out of the payload is read as 0 and goes to
        // the state as 0, not as "keep the present one".
        const double discount = payload::finiteNumberOr(p, "discountValue", 0);
        const double fee = payload::finiteNumberOr(p, "serviceFeePercent", 0);
        const double delivery = payload::finiteNumberOr(p, "deliveryFee", 0);
        auto locked1 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            // Limits are applied here whatever the terminal sent: a discount of -5 becomes 0 and a
            // service fee of 45 becomes 30.
            auto change = state.updateGenericOrderAdjustments(orderId, std::max(0.0, delivery), std::max(0.0, discount),
                                                              std::clamp(fee, 0.0, 30.0));
            co_await change;
            context.addLog(QStringLiteral("Ajustes atualizados no pedido %1 (desc: %2, taxa: %3%, entrega: %4)")
                               .arg(orderId, json::realText(discount), json::realText(fee), json::realText(delivery)));
            context.io->broadcastOrderDetail(orderId);
            co_return LocalNetCommandResult::ok(l10n->uiAjustesAtualizados());
        });
        co_return co_await locked1;
    }
    if (type == QLatin1String("add_payment")) {
        PaymentsStateFacade::AddPaymentArgs args;
        args.orderId = orderId;
        args.method = payload::requireText(p, "method");
        args.amount = payload::finiteNumberOr(p, "amount", 0);
        // Metadata is optional and taken just when it is an object; another kind of value is
        // passed over without failing the payment.
        const Json* metadata = json::find(p, "metadata");
        if (metadata && metadata->is_object())
            args.metadata = *metadata;
        args.paymentModeToLock = payload::optionalText(p, "paymentMode");
        args.performedBy = actor;
        args.sourceDeviceId = deviceId;
        auto locked2 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            auto call = state.addGenericOrderPayment(args);
            co_await call;
            // Marked after the await, so a payment the state refuses with an exception does not
            // show up as a waiter's update.
            state.markOrderAsUpdatedByGarcom(orderId, GarcomUpdateType::paymentAdded);
            context.addLog(QStringLiteral("Pagamento adicionado no pedido %1 (%2: %3)")
                               .arg(orderId, args.method, LocalizationPreferences::formatMoney(args.amount)));
            context.io->broadcastOrderDetail(orderId);
            co_return LocalNetCommandResult::ok(l10n->historyPaymentAdded());
        });
        co_return co_await locked2;
    }
    if (type == QLatin1String("clear_payments")) {
        auto locked3 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            state.clearGenericOrderPayments(orderId);
            context.addLog(QStringLiteral("Pagamentos limpos no pedido ") + orderId);
            context.io->broadcastOrderDetail(orderId);
            co_return LocalNetCommandResult::ok(l10n->uiPagamentosLimpos());
        });
        co_return co_await locked3;
    }
    if (type == QLatin1String("remove_payment")) {
        const auto index = payload::optionalInteger(p, "paymentIndex");
        if (!index)
            throw JsonReadError("paymentIndex: expected an integer");
        auto locked4 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            auto call = state.removeGenericOrderPayment(orderId, *index);
            co_await call;
            context.addLog(QStringLiteral("Pagamento indice %1 removido do pedido %2").arg(*index).arg(orderId));
            context.io->broadcastOrderDetail(orderId);
            co_return LocalNetCommandResult::ok(l10n->historyPaymentRemoved());
        });
        co_return co_await locked4;
    }
    if (type == QLatin1String("set_delivery_settlement_plan")) {
        // Stays empty when the plan is absent, is not an object or has no lines, so the state
        // receives "no plan" in all three cases and not a plan without lines.
        std::optional<DeliverySettlementPlan> plan;
        const Json* value = json::find(p, "plan");
        if (value && value->is_object()) {
            DeliverySettlementPlan read = DeliverySettlementPlan::fromJson(*value);
            if (!read.lines.isEmpty())
                plan = read;
        }
        auto locked5 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            state.setDeliverySettlementPlan(orderId, plan);
            context.addLog(QStringLiteral("Cobranca do delivery atualizada no pedido ") + orderId);
            context.io->broadcastOrderDetail(orderId);
            co_return LocalNetCommandResult::ok(l10n->uiCobrancaDeliveryAtualizada());
        });
        co_return co_await locked5;
    }

    // close_order
    auto locked6 = locked([&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
        // Looked up inside the lock, because the order may have been closed or removed while this
        // command waited for it.
        const GenericOrderPtr order = state.findGenericOrder(orderId);
        if (!order)
            throw LocalNetCommandError(l10n->errorOrderNotFound());
        // A second close of the same order, for example from another terminal, ends here with its
        // own message and leaves the state untouched.
        if (order->status != GenericOrderStatus::open)
            co_return LocalNetCommandResult::failure(l10n->uiPedidoJaEstaFechado());
        // Copied before the close so that the log line below does not depend on what closing does
        // to the order.
        const QString label = order->label;
        auto call = state.closeGenericOrder(orderId, actor, deviceId, true);
        co_await call;
        context.addLog(QStringLiteral("Pedido ") + label + QStringLiteral(" fechado via garcom"));
        // Closing affects the list of orders and not just one order's content, so the general
        // change notice is used here instead of the order detail broadcast of the other commands.
        context.notifyClientsChanged();
        co_return LocalNetCommandResult::ok(l10n->uiPedidoFechado());
    });
    co_return co_await locked6;
}

// Prints the order either as production tickets or as one detailed ticket, and answers with a
// result code in both cases. Failures found along the way return directly with their own code;
// exceptions are caught at the end, logged and answered as PRINT_FAILED.
QCoro::Task<LocalNetCommandResult> LocalNetOperationalCommandExecutor::printOrder(LocalNetCommandItemPtr item,
                                                                                LocalNetCommandContext context)
{
    const auto l10n = localNetAppLocalizations();
    const Json& p = item->payload;
    // Read leniently and outside the try, because the catch block needs some text for its log line
    // even when the strict read below is what failed.
    const QString orderIdText = json::textFormOr(p, "orderId");
    try {
        const QString orderId = payload::requireText(p, "orderId");
        const QString mode = payload::optionalText(p, "mode").value_or(QStringLiteral("detailed"));
        const QString sectorId = payload::optionalText(p, "sectorId").value_or(QString());
        // There is no runLocked on this path to deal with a missing state, so it is checked here
        // before the reference is formed.
        if (!context.appState)
            throw LocalNetCommandError(l10n->uiEstadoAppNaoDisponivel());
        AppState& state = *context.appState;
        const GenericOrderPtr order = state.findGenericOrder(orderId);
        if (!order)
            co_return printFailure(QStringLiteral("ORDER_NOT_FOUND"), l10n->errorOrderNotFound());
        // A copy, so the printing works on the lines as they were at this moment even if the order
        // changes during the awaits.
        const QList<GenericOrderItem> items = state.genericOrderItems().value(orderId);
        PrintService service(context.printDependencies ? context.printDependencies() : PrintDependencies::forProgram());
        const QString reference = QStringLiteral("remote_") + orderId;

        // Without a production mode control goes to the detailed print in the else branch.
        if (const auto production = productionMode(mode)) {
            ProductionPrintRequest request;
            request.categories = state.categories();
            request.items = items;
            request.mode = *production;
            request.order = order;
            request.catalog = state.products();
            request.sectorId = sectorId;
            request.sectors = state.productionSectors();
            request.logReference = reference;
            auto call = service.printProductionOrderTickets(request);
            const ProductionPrintResult printed = co_await call;
            QList<GenericOrderItem> sent;
            QStringList okSectors;
            QStringList failedSectors;
            // Sorts the sectors for the answer and gathers the items of printed tickets alone.
            // Items of a failed ticket are left out, so they are not recorded as sent.
            for (const auto& outcome : printed.outcomes) {
                (outcome.printed ? okSectors : failedSectors).append(outcome.sectorName);
                if (outcome.printed)
                    sent += outcome.items;
            }
            // Comes before the checks below because a partial print must be recorded too. With
            // three tickets of which two came out, the items of those two are marked and the
            // answer is still PRINT_FAILED; marking after the checks would leave them unrecorded,
            // and a later print could produce them again.
            if (!sent.isEmpty()) {
                auto call = state.markProductionItemsSent(orderId, sent);
                co_await call;
            }
            // Has to precede the comparison below: with no tickets both counts are 0, they would
            // be equal, and the command would report a successful print of nothing.
            if (printed.ticketCount < 1)
                co_return printFailure(QStringLiteral("NO_PENDING_ITEMS"), l10n->printProductionEmpty());
            if (printed.printedCount != printed.ticketCount) {
                const auto joined = [](const QStringList& names) {
                    // An empty sector list is shown as "-", so the message keeps both of its
                    // places filled when no ticket succeeded.
                    return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
                };
                co_return printFailure(QStringLiteral("PRINT_FAILED"),
                                       l10n->printProductionPartial() + u' '
                                           + l10n->printProductionResultDetails(joined(okSectors), joined(failedSectors)));
            }
        } else {
            // The detailed print yields a single yes or no, and it marks no items as sent to
            // production.
            auto call = service.printGenericOrderDetailed(items, *order, state.products(), reference);
            const bool printed = co_await call;
            if (!printed)
                co_return printFailure(QStringLiteral("PRINT_FAILED"), QStringLiteral("A impressora nao concluiu a impressao"));
        }
        const QString requester = actorName(context, *item);
        context.addLog(QStringLiteral("Pedido %1 impresso (solicitado por %2)").arg(order->label, requester));
        auto result = LocalNetCommandResult::ok(l10n->uiPedidoImpresso());
        result.code = QStringLiteral("PRINT_SUCCESS");
        co_return result;
    } catch (...) {
        // A failure while marking items also lands here, after paper may already have come out, so
        // PRINT_FAILED does not prove that nothing was printed.
        const QString failure = commandFailureText(std::current_exception());
        context.addLog(QStringLiteral("Erro ao imprimir pedido %1: %2").arg(orderIdText, failure));
        co_return printFailure(QStringLiteral("PRINT_FAILED"), failure);
    }
}

} // namespace mesavo::lan

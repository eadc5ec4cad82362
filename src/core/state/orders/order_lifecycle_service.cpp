/*
 * Works out what closing or reopening an order should write, leaving the order itself alone: each
 * function returns a plan with a history action, a localized description and, for a closure, the
 * cash session to stamp.
 */
#include "state/orders/order_lifecycle_service.h"

#include "l10n/app_localizations.h"
#include "state/state_error.h"

namespace mesavo {

OrderClosurePlan OrderLifecycleService::planOrderClosure(const std::optional<QString>& currentCashSessionId,
                                                         const OrderFinancialCheck& check,
                                                         const std::optional<QString>& orderCashSessionId,
                                                         const AppLocalizations& l10n)
{
    if (!check.canCloseOrder)
        throw StateError(check.closeOrderBlockingReason(l10n).value_or(l10n.uiPedidoAindaNaoPodeSerFechado()));
    OrderClosurePlan plan;
    // An order that already has a session keeps it, so the plan's field stays none; it is also
    // none when no session is current.
    if (!orderCashSessionId)
        plan.cashSessionId = currentCashSessionId;
    plan.description = l10n.uiPedidoFechado();
    return plan;
}

OrderReopenPlan OrderLifecycleService::planOrderReopen(const AppLocalizations& l10n)
{
    OrderReopenPlan plan;
    plan.description = l10n.historyOrderReopened();
    return plan;
}

} // namespace mesavo

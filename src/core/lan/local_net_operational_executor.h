#pragma once

#include "lan/local_net_command_context.h"

namespace mesavo::lan {

// The order-level waiter commands about money, printing and closing: update_order_adjustments, add_payment,
// clear_payments, remove_payment, set_delivery_settlement_plan, print_order and close_order. Stateless.
// While the host does not let waiters take payments, every one of them but print_order is refused.
class LocalNetOperationalCommandExecutor {
public:
    static bool canHandle(const QString& type);
    // The commands refused while waiter payments are off.
    static bool needsWaiterPayments(const QString& type);
    QCoro::Task<LocalNetCommandResult> execute(LocalNetCommandItemPtr item, LocalNetCommandContext context);

private:
    QCoro::Task<LocalNetCommandResult> run(LocalNetCommandItemPtr item, LocalNetCommandContext context);
    QCoro::Task<LocalNetCommandResult> printOrder(LocalNetCommandItemPtr item, LocalNetCommandContext context);
};

} // namespace mesavo::lan

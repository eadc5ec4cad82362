#pragma once

#include "lan/local_net_command_context.h"

namespace mesavo::lan {

// The seven item-level waiter commands: create_order, add_item, remove_item, update_item_quantity,
// update_item_note, update_item_served and update_item_additions. Stateless; one command at a time from the
// queue. Every failure, a malformed payload included, comes back as the failure result.
class LocalNetOrderMutationCommandExecutor {
public:
    static bool canHandle(const QString& type);
    QCoro::Task<LocalNetCommandResult> execute(LocalNetCommandItemPtr item, LocalNetCommandContext context);

    // The line a command addresses: the one at the index when it still is the waiter's line (same product
    // and, when given, the same note), else the first of the product with that note (any note when none is
    // given). Its position; throws "Item não encontrado no pedido" when nothing matches. With exactNote an
    // absent note matches only lines without one.
    static int resolveItemIndex(const QList<GenericOrderItem>& items, std::optional<int> index,
                                const QString& productId, const std::optional<QString>& note, bool exactNote = false);

private:
    QCoro::Task<LocalNetCommandResult> run(LocalNetCommandItemPtr item, LocalNetCommandContext context);
    QCoro::Task<LocalNetCommandResult> createOrder(LocalNetCommandItemPtr item, LocalNetCommandContext context);
    QCoro::Task<LocalNetCommandResult> addItem(LocalNetCommandItemPtr item, LocalNetCommandContext context);
    QCoro::Task<LocalNetCommandResult> itemCommand(LocalNetCommandItemPtr item, LocalNetCommandContext context);
};

} // namespace mesavo::lan

/*
 * Checks that the scope, the order and the parent are all there, then pushes a ticket screen as a
 * page and stays suspended until that push completes.
 */
#include "ticket/ticket_order_correction.h"

#include "kit/page_navigator.h"
#include "shell/desktop_scope.h"
#include "ticket/order_ticket_screen.h"
#include "ticket/ticket_texts.h"

namespace mesavo::ui {

QCoro::Task<void> TicketOrderCorrection::open(QWidget* parent, GenericOrderPtr order, ItemsProvider itemsProvider,
                                              std::function<void()> changed)
{
    const DesktopScope* scope = m_scope ? m_scope() : nullptr;
    if (!scope || !order || !parent)
        co_return;
    OrderTicketScreen::Options options;
    options.order = order;
    options.loadItems = std::move(itemsProvider);
    options.onChanged = std::move(changed);
    options.desktopMode = false;
    // The options are moved into the screen, so the title below reads the order parameter instead.
    auto* screen = new OrderTicketScreen(*scope, std::move(options));
    auto pushing = pushPage(parent, ticketLocationTitle(scope->l10n, *order), screen);
    co_await std::move(pushing);
}

} // namespace mesavo::ui

/*
 * Turns the order into texts and hands them to the chat link or the clipboard. shareOrder() builds
 * the short and full texts up front and opens the sheet, whose entries lead back to sendToChat().
 * The courier's text is built only when chosen, since it has to await the customers. The sheet's
 * callbacks and the resumed coroutine may run after the screen is gone, so they reach it through a
 * QPointer.
 */
#include "ticket/order_ticket_screen.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "share/share_hand_off.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "ticket/order_ticket_share_service.h"
#include "ticket/order_ticket_share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mesavo::ui {

// Completes once the sheet is shown, not once something is sent. The short and full texts are
// fixed at that point: a line edited while the sheet is open doesn't change them.
QCoro::Task<> OrderTicketScreen::shareOrder()
{
    const auto items = m_controller.items();
    if (items.isEmpty()) {
        showMessage(m_scope.l10n.uiNaoHaItensCompartilhar());
        co_return;
    }
    // The texts speak the interface's stored language; the money is the store's.
    const auto texts = lookupInterfaceAppLocalizations();
    const auto built = OrderTicketShareService(*texts).buildShareTexts(AppCurrency::formatOf(m_scope.state), m_options.customers,
                                                                      items, *m_options.order, m_scope.state.products());
    QPointer<OrderTicketScreen> self(this);
    OrderTicketShareSheet::Actions actions;
    actions.sendShort = [self, text = built.shortText] {
        if (self)
            self->sendToChat(text);
    };
    actions.sendFull = [self, text = built.fullText] {
        if (self)
            self->sendToChat(text);
    };
    // The callback is a plain function and cannot await, so the coroutine is started detached.
    actions.sendCourier = [self] {
        if (self)
            startDetached(self->shareDeliveryVersion(), "[OrderTicketScreen] courier share");
    };
    actions.copy = [self](const QString& text) {
        if (!self)
            return;
        if (auto share = self->m_scope.services.share)
            share->copyText(text);
        else
            QGuiApplication::clipboard()->setText(text);
    };
    actions.copied = [self] {
        if (self)
            self->showMessage(self->m_scope.l10n.uiTextoCopiado());
    };
    m_shareSheet = OrderTicketShareSheet::show(this, m_scope.l10n, built.fullText, built.shortText,
                                               m_options.order->type == GenericOrderType::delivery, std::move(actions));
}

QCoro::Task<> OrderTicketScreen::shareDeliveryVersion()
{
    QPointer<OrderTicketScreen> self(this);
    // The loader captures the store rather than the screen, so it doesn't touch the screen if that
    // is destroyed during the load.
    PreferenceStore* store = &m_scope.store;
    OrderTicketShareService::CustomerLoader loader = [store] { return CustomerPersistence(*store).load(); };
    const auto texts = lookupInterfaceAppLocalizations();
    const OrderTicketShareService service(*texts);
    const GenericOrderPtr order = m_options.order; // held while the customers load
    auto building = service.buildDeliveryShareText(AppCurrency::formatOf(m_scope.state), m_controller.items(), loader,
                                                   *order, m_scope.state.products());
    const QString text = co_await std::move(building);
    // The screen may have been destroyed during the await; the finished text is then dropped
    // without a message.
    if (self)
        sendToChat(text);
}

// The result starts as copied so that the path without a share service needs no case of its own:
// the clipboard is set, the result stays copied and the message below appears.
void OrderTicketScreen::sendToChat(const QString& text)
{
    // The text travels only percent-encoded in the link, or as clipboard text: never through a shell.
    ChatLinkResult result = ChatLinkResult::copied;
    if (auto share = m_scope.services.share) {
        result = share->openChatLink(text);
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
    if (result == ChatLinkResult::copied)
        showMessage(m_scope.l10n.uiNaoFoiPossivelAbrirWhatsAppTextoCopiado());
    // Closes the sheet for the short and full entries, which don't do so themselves. After the
    // courier entry it was already accepted, and the QPointer is null once it has been deleted.
    if (m_shareSheet)
        m_shareSheet->accept();
}

} // namespace mesavo::ui

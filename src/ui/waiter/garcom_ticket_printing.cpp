// The waiter ticket's print and share: the host prints on its own printers and answers with a code; the
// share texts are built here from the host's customers and products.

#include "waiter/garcom_ticket_screen.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "printing/production_print_router.h"
#include "share/share_hand_off.h"
#include "state/app_state.h"
#include "ticket/order_ticket_print_sheet.h"
#include "ticket/order_ticket_share_service.h"
#include "ticket/order_ticket_share_sheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Keeps the "sending" message up for at most 20 seconds; sendPrintOrder() takes it down earlier
// when the answer arrives.
inline constexpr int kGarcomPrintWaitSnackMs = 20000;

} // namespace

// Only builds and opens the menu of print modes. Nothing goes to the host until an entry is
// clicked, which closes the menu and starts sendPrintOrder().
void GarcomTicketScreen::printOrder()
{
    // One print at a time: no second menu opens while an answer is still awaited.
    if (m_printing)
        return;
    const auto& l10n = m_scope.l10n;
    if (!m_order) {
        showMessage(l10n.uiPedidoNaoCarregado());
        return;
    }
    AppState& state = m_scope.state;
    // Used here just for its groups, which give one extra entry per sector. The sectors come from
    // AppState, where the ticket has put the host's menu, so the ids sent back are ones the host
    // knows.
    const auto plan = ProductionPrintRouter::buildPlan(state.categories(), m_lines.items(), state.products(),
                                                       state.productionSectors());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("garcom-print-sheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(2);
    auto* title = new QLabel(l10n.print(), content);
    title->setProperty(textRole::property, textRole::title);
    title->setContentsMargins(16, 4, 16, 8);
    column->addWidget(title);
    auto* sheet = new BottomSheet(content, this, false, 560);
    sheet->setObjectName(QStringLiteral("garcom-print-menu"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // An entry is clicked after this function has returned, when the sheet or the whole ticket may
    // already be gone, so the handlers hold guarded pointers.
    QPointer<BottomSheet> guard(sheet);
    QPointer<GarcomTicketScreen> self(this);
    // Capturing by reference is fine for this helper because it is called only before printOrder()
    // returns. The click handler inside outlives the call and therefore captures by value.
    const auto entry = [&](MaterialIcon icon, const QString& text, const QString& subtitle, const QString& name,
                           const QString& mode, std::optional<QString> sectorId) {
        auto* button = new TicketSheetEntry(icon, text, subtitle, content);
        button->setObjectName(QStringLiteral("garcom-print-") + name);
        column->addWidget(button);
        connect(button, &QPushButton::clicked, content, [guard, self, mode, sectorId] {
            if (guard)
                guard->accept();
            if (self)
                startDetached(self->sendPrintOrder(mode, sectorId), "[GarcomTicketScreen] print");
        });
    };
    entry(MaterialIcon::receipt, l10n.uiCupomDetalhadoCliente(), QString(), QStringLiteral("detailed"),
          QStringLiteral("detailed"), std::nullopt);
    entry(MaterialIcon::receiptLong, l10n.printProductionComplete(), l10n.printProductionCompleteSubtitle(),
          QStringLiteral("complete"), QStringLiteral("production_complete"), std::nullopt);
    entry(MaterialIcon::viewModule, l10n.printProductionBySectors(), l10n.printProductionBySectorsSubtitle(),
          QStringLiteral("separated"), QStringLiteral("production_separated"), std::nullopt);
    // Three groups give six entries in all: the three modes above and one copy for each sector.
    for (const auto& group : plan.groups)
        entry(MaterialIcon::print, l10n.printProductionSectorCopy(group.sectorName), QString(),
              QStringLiteral("sector-") + group.sectorId, QStringLiteral("production_sector"), group.sectorId);
    sheet->open();
}

// Mode and sector are taken by value because the coroutine runs on after the click handler that
// passed them has ended.
QCoro::Task<> GarcomTicketScreen::sendPrintOrder(QString mode, std::optional<QString> sectorId)
{
    // Tested again here, since the menu may have stood open for a while between printOrder()'s own
    // check and the click.
    if (m_printing || !m_order)
        co_return;
    QPointer<GarcomTicketScreen> self(this);
    const auto& l10n = m_scope.l10n;
    // The flag goes up before rebuild(), which reads it to disable the header's print button and
    // to mark the totals panel busy.
    m_printing = true;
    rebuild();
    if (auto* host = SnackbarHost::find(this))
        host->hideCurrent();
    showMessage(l10n.uiEnviandoImpressaoServidor(), SnackbarTone::plain, kGarcomPrintWaitSnackMs);
    // Copied because a detail that arrives during the wait replaces m_order.
    const QString orderId = m_order->id;
    auto request = m_client.printOrder(orderId, mode, sectorId);
    const lan::RemotePrintResult result = co_await std::move(request);
    // The ticket can be closed during the wait, so no member may be touched before this test.
    if (!self)
        co_return;
    // Lowered before the result is looked at, so a failed print leaves the buttons usable for
    // another try.
    m_printing = false;
    rebuild();
    // The waiting message could otherwise remain for the rest of its 20 seconds and stand in the
    // way of the outcome.
    if (auto* host = SnackbarHost::find(this))
        host->hideCurrent();
    if (result.success)
        showMessage(QStringLiteral("✓ ") + l10n.uiPedidoImpressoServidor(), SnackbarTone::green, 2000);
    else
        showMessage(remotePrintFailureMessage(result.code), SnackbarTone::red, 3000);
}

// Codes are compared exactly, case included. One that is not listed, an empty one too, falls
// through to the general failure text.
QString GarcomTicketScreen::remotePrintFailureMessage(const QString& code) const
{
    const auto& l10n = m_scope.l10n;
    if (code == QLatin1String("NO_PRINTER_CONFIGURED"))
        return l10n.uiNenhumaImpressoraServidor();
    if (code == QLatin1String("PRINTER_CONNECTION_FAILED"))
        return l10n.uiImpressoraServidorNaoConectada();
    if (code == QLatin1String("ORDER_NOT_FOUND"))
        return l10n.errorOrderNotFound();
    if (code == QLatin1String("SERVER_TIMEOUT"))
        return l10n.uiServidorNaoRespondeuImpressao();
    if (code == QLatin1String("DISCONNECTED"))
        return l10n.uiConecteServidorAbrirComanda();
    return l10n.uiNaoFoiPossivelImprimirServidor();
}

// Returns an empty list both when no answer comes and when the host has no customers, so callers
// cannot tell the two apart and carry on without customer data. Nothing after the wait touches the
// ticket, so it may close in the meantime.
QCoro::Task<QList<Customer>> GarcomTicketScreen::loadServerCustomers()
{
    auto request = m_client.requests().requestCustomers(false, std::chrono::milliseconds(6000));
    const std::optional<QList<Json>> maps = co_await std::move(request);
    QList<Customer> customers;
    if (!maps)
        co_return customers;
    for (const Json& map : *maps) {
        // The try sits inside the loop so that one bad record costs only itself: five records with
        // one unreadable give four customers.
        try {
            customers.append(Customer::fromMap(map));
        } catch (const std::exception&) {
            // A record the host sent half-formed is left out of the texts.
        }
    }
    co_return customers;
}

// Fetches the host's customers, builds the short and full texts once, and opens the share sheet
// with actions that hold their own copies of them.
QCoro::Task<> GarcomTicketScreen::shareOrder()
{
    if (!m_order)
        co_return;
    QPointer<GarcomTicketScreen> self(this);
    const auto& l10n = m_scope.l10n;
    // Checked before the request, so an empty order does not make the user wait for customers
    // first.
    if (m_lines.items().isEmpty()) {
        showMessage(l10n.uiNaoHaItensCompartilhar());
        co_return;
    }
    auto loading = loadServerCustomers();
    const QList<Customer> customers = co_await std::move(loading);
    // The wait may outlast the ticket, and what follows dereferences m_order.
    if (!self || !m_order)
        co_return;
    // Prefers the products cached from the host's menu and falls back to AppState only while that
    // cache is empty.
    const QList<Product> catalog = m_productCache.isEmpty() ? m_scope.state.products() : m_productCache.values();
    const auto texts = lookupInterfaceAppLocalizations();
    const auto built = OrderTicketShareService(*texts).buildShareTexts(AppCurrency::formatOf(m_scope.state), customers,
                                                                      m_lines.items(), *m_order, catalog);
    OrderTicketShareSheet::Actions actions;
    // The text is copied into the action, because the button is pressed after this coroutine and
    // its local texts are gone.
    actions.sendShort = [self, text = built.shortText] {
        if (self)
            self->launchToChat(text);
    };
    actions.sendFull = [self, text = built.fullText] {
        if (self)
            self->launchToChat(text);
    };
    // Unlike the other two texts, this one is built only on demand, as it needs a new customer
    // request and a wait of its own.
    actions.sendCourier = [self, catalog] {
        if (self)
            startDetached(self->shareDeliveryVersion(catalog), "[GarcomTicketScreen] courier share");
    };
    // The share service is optional; without it the text goes to the application's clipboard
    // directly.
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
    // Kept in a member so that launchToChat() and shareDeliveryVersion() can close the sheet
    // later.
    m_shareSheet = OrderTicketShareSheet::show(this, l10n, built.fullText, built.shortText,
                                               m_order->type == GenericOrderType::delivery, std::move(actions));
}

// Closes the share sheet first and then loads the customers again, so the text has the host's
// current data rather than that of the moment the sheet opened.
QCoro::Task<> GarcomTicketScreen::shareDeliveryVersion(QList<Product> catalog)
{
    if (!m_order)
        co_return;
    QPointer<GarcomTicketScreen> self(this);
    if (m_shareSheet)
        m_shareSheet->accept();
    auto loading = loadServerCustomers();
    const QList<Customer> customers = co_await std::move(loading);
    if (!self || !m_order)
        co_return;
    // The builder asks for customers through a function. This one hands over the list already
    // loaded, so building the text sends no second request.
    OrderTicketShareService::CustomerLoader loader = [customers] { return customers; };
    const auto texts = lookupInterfaceAppLocalizations();
    const OrderTicketShareService service(*texts);
    const GenericOrderPtr order = m_order; // held while the text is built
    auto building = service.buildDeliveryShareText(AppCurrency::formatOf(m_scope.state), m_lines.items(), loader, *order,
                                                   catalog);
    const QString text = co_await std::move(building);
    // False because the share sheet was already closed at the top.
    if (self)
        launchToChat(text, false);
}

// Tries to open the chat with the text and ends with it on the clipboard if that fails. The result
// starts as "copied", so the fallback branch only has to fill the clipboard, and just a successful
// openUrl() turns it into "opened".
void GarcomTicketScreen::launchToChat(const QString& text, bool closeShareSheet)
{
    // Only percent-encoded in the link, or as clipboard text: never concatenated raw.
    ChatLinkResult result = ChatLinkResult::copied;
    // With a share service present, its result is taken as it is, and the copying is left to it.
    if (auto share = m_scope.services.share) {
        result = share->openChatLink(text);
    } else if (!QDesktopServices::openUrl(QUrl::fromEncoded(chatLinkFor(text).toLatin1(), QUrl::StrictMode))) {
        QGuiApplication::clipboard()->setText(text);
    } else {
        result = ChatLinkResult::opened;
    }
    if (result == ChatLinkResult::copied)
        showMessage(m_scope.l10n.uiNaoFoiPossivelAbrirWhatsAppTextoCopiado());
    // The sheet closes whether the chat opened or the text was copied.
    if (closeShareSheet && m_shareSheet)
        m_shareSheet->accept();
}

} // namespace mesavo::ui

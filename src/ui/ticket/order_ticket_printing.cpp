/*
 * Runs the order ticket's print jobs as coroutines. printOrder opens the menu, whose entries lead
 * either to a production print, which passes through a preview, the printing and the marking of
 * sent items, or to one of two receipts. The screen can be destroyed during a wait, so these
 * coroutines keep what they need in locals and test a QPointer before they touch the screen again.
 * Exceptions from the print service are logged and end up as an ordinary result shown to the user.
 */
#include "ticket/order_ticket_screen.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/progress_ring.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "printing/print_service.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "ticket/order_ticket_print_sheet.h"
#include "ticket/production_print_preview_dialog.h"
#include "ticket/ticket_totals.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace mesavo::ui {

namespace {

// A spinner the user cannot dismiss: Esc and clicks outside do nothing until the print returns.
class TicketPrintProgress final : public RoundedDialog {
public:
    explicit TicketPrintProgress(QWidget* parent) : RoundedDialog(Frame{}, parent)
    {
        setObjectName(QStringLiteral("ticket-print-progress"));
        setModal(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(32, 28, 32, 28);
        row->addWidget(new ProgressRing(44, 4, theme::primary, this), 0, Qt::AlignCenter);
        setFixedSize(108, 100);
    }
    // QDialog sends both Esc and a window close through reject, so the empty override blocks both.
    // The way out is finish, which calls done directly.
    void reject() override {}
    void finish() { done(QDialog::Accepted); }
};

// Linear search where the first match wins. The fallback covers lines whose product is not in the
// catalogue, so a receipt line still gets a name.
QString ticketPrintProductName(const QList<Product>& products, const QString& id, const QString& fallback)
{
    for (const auto& product : products)
        if (product.id == id)
            return product.name;
    return fallback;
}

} // namespace

// A factory given in the options replaces the program's own dependencies. It is asked again for
// each print, so nothing is cached between jobs.
PrintDependencies OrderTicketScreen::printDependencies() const
{
    return m_options.printDependencies ? m_options.printDependencies() : PrintDependencies::forProgram();
}

// The call to open returns at once and runs no nested event loop, so the caller can go on to await
// its print. The dialog deletes itself when closed, which is why callers hold it in a QPointer.
QDialog* OrderTicketScreen::showPrintProgress()
{
    auto* progress = new TicketPrintProgress(this);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->open();
    return progress;
}

QCoro::Task<> OrderTicketScreen::printOrder()
{
    const auto items = m_controller.items();
    // An empty order stops here, before a menu is shown that could offer nothing useful.
    if (items.isEmpty()) {
        showMessage(m_scope.l10n.uiNaoHaItensImprimir2());
        co_return;
    }
    AppState& state = m_scope.state;
    // Every unserved item counts, sent or not: these are the sectors that have something to make.
    const auto plan = ProductionPrintRouter::buildPlan(state.categories(), items, state.products(), state.productionSectors(),
                                                       false);
    // The menu's sectors come from the plan's groups, so a sector without work is not offered.
    // With no groups the list stays empty and the menu falls back to its beverages and kitchen
    // entries.
    QList<ProductionPrintSheetSector> sectors;
    for (const auto& group : plan.groups)
        sectors.append({group.sectorId, productionSectorShownName(ProductionSector{group.sectorId, group.sectorName}, m_scope.l10n)});
    QPointer<OrderTicketScreen> self(this);
    // Makes the callback for one mode. The sector id stays empty because only the sector mode,
    // wired separately below, names one.
    const auto production = [self](ProductionPrintMode mode) {
        return [self, mode] {
            if (self)
                startDetached(self->chooseProductionPrint(mode, QString()), "[OrderTicketScreen] production");
        };
    };
    OrderTicketPrintSheet::Actions actions;
    actions.complete = production(ProductionPrintMode::complete);
    actions.separated = production(ProductionPrintMode::separated);
    actions.beverages = production(ProductionPrintMode::beverages);
    actions.kitchen = production(ProductionPrintMode::kitchen);
    actions.sector = [self](const QString& sectorId) {
        if (self)
            startDetached(self->chooseProductionPrint(ProductionPrintMode::sector, sectorId), "[OrderTicketScreen] sector");
    };
    actions.detailed = [self] {
        if (self)
            startDetached(self->printDetailed(), "[OrderTicketScreen] detailed");
    };
    actions.delivery = [self] {
        if (self)
            startDetached(self->printDeliveryReceipt(), "[OrderTicketScreen] delivery receipt");
    };
    // The menu stays open after this coroutine has ended, so its callbacks cannot rely on anything
    // local here. That is why each captured the guarded pointer by value.
    OrderTicketPrintSheet::show(this, m_scope.l10n, m_options.order->type == GenericOrderType::delivery, std::move(sectors),
                                std::move(actions));
}

QCoro::Task<> OrderTicketScreen::chooseProductionPrint(ProductionPrintMode mode, QString sectorId)
{
    QPointer<OrderTicketScreen> self(this);
    // The builder below captures the state and plain copies, not the screen, so calling it does
    // not depend on the ticket still being there.
    AppState* state = &m_scope.state;
    const QString orderId = m_options.order->id;
    // Read afresh from the state at every build, so a waiter's change shows before anything prints.
    ProductionPrintPreview::SnapshotBuilder builder = [state, orderId, mode, sectorId](bool pendingOnly) {
        return ProductionPrintPreviewSnapshot::build(state->categories(), state->genericOrderItems().value(orderId),
                                                     state->products(), state->productionSectors(), pendingOnly, mode,
                                                     sectorId);
    };
    auto previewing = ProductionPrintPreview::open(this, m_scope.l10n, builder, state->products(), m_options.desktopMode);
    const std::optional<ProductionPrintChoice> choice = co_await std::move(previewing);
    // There is no choice when the preview was dismissed. The screen is tested too, since the next
    // step calls one of its methods.
    if (!choice || !self)
        co_return;
    // The items printed are those the preview returned, not a new reading of the order, so the
    // paper matches what the user confirmed.
    auto printing = printProduction(choice->items, mode, choice->pendingOnly, sectorId);
    co_await std::move(printing);
}

QCoro::Task<> OrderTicketScreen::printProduction(QList<GenericOrderItem> items, ProductionPrintMode mode, bool pendingOnly,
                                                 QString sectorId)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    QPointer<QDialog> progress = showPrintProgress();
    ProductionPrintRequest request;
    request.categories = state.categories();
    request.items = std::move(items);
    request.mode = mode;
    request.order = m_options.order;
    request.catalog = state.products();
    request.sectorId = sectorId;
    request.sectors = state.productionSectors();
    // The two flags are opposites: printing only what is pending is a first print, while printing
    // everything counts as a reprint.
    request.isReprint = !pendingOnly;
    request.pendingOnly = pendingOnly;
    // No sent sink: the ticket marks what printed itself, and waits for it.
    ProductionPrintResult result;
    {
        // The service lives in the coroutine's frame and so lasts through the wait for its own
        // task. It is gone before the marking starts.
        PrintService service(printDependencies());
        try {
            auto task = service.printProductionOrderTickets(std::move(request));
            result = co_await std::move(task);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[OrderTicketScreen] Erro ao imprimir produção: ") + QString::fromUtf8(error.what());
        }
    }
    // Only a pending print changes the sent marks; a reprint leaves them alone. The marks follow
    // each outcome: if the kitchen's ticket printed and the bar's failed, only the kitchen's items
    // are marked, and the bar's stay pending for another try.
    if (pendingOnly) {
        QList<GenericOrderItem> printed;
        for (const auto& outcome : result.outcomes)
            if (outcome.printed)
                printed.append(outcome.items);
        if (!printed.isEmpty()) {
            // Marked even when the ticket closed meanwhile: the kitchen has these.
            auto marking = state.markProductionItemsSent(orderId, printed);
            co_await std::move(marking);
        }
    }
    if (!self)
        co_return;
    // The spinner closes only after the marking is done. The cast holds because showPrintProgress
    // creates no other kind of dialog.
    if (progress)
        static_cast<TicketPrintProgress*>(progress.data())->finish();
    const auto& l10n = m_scope.l10n;
    // Three results are told apart: no tickets at all, all printed, and a mixture. With 2 of 3
    // printed, the last branch lists the sector names on each side.
    if (result.ticketCount == 0) {
        showMessage(l10n.printProductionEmpty());
    } else if (result.printedCount == result.ticketCount) {
        showSnackbar(this, SnackbarRequest(l10n.printProductionSuccess()).withTone(SnackbarTone::green));
    } else {
        QStringList printedNames;
        QStringList failedNames;
        for (const auto& outcome : result.outcomes)
            (outcome.printed ? printedNames : failedNames).append(outcome.sectorName);
        // An empty side is shown as a dash, so when all tickets failed the details read as a dash
        // followed by the failed names.
        const auto joined = [](const QStringList& names) { return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", ")); };
        showMessage(l10n.printProductionPartial() + QLatin1Char('\n')
                    + l10n.printProductionResultDetails(joined(printedNames), joined(failedNames)));
    }
}

QCoro::Task<> OrderTicketScreen::printDetailed()
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    QPointer<QDialog> progress = showPrintProgress();
    // The items and the order pointer are copied into the coroutine's frame, so the print does not
    // read them through the screen while it waits.
    const auto items = m_controller.items();
    const auto order = m_options.order;
    bool printed = false;
    {
        PrintService service(printDependencies());
        try {
            auto task = service.printGenericOrderDetailed(items, *order, state.products());
            printed = co_await std::move(task);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[OrderTicketScreen] Erro ao imprimir cupom: ") + QString::fromUtf8(error.what());
        }
    }
    if (!self)
        co_return;
    if (progress)
        static_cast<TicketPrintProgress*>(progress.data())->finish();
    // An exception leaves printed false, so it gets the same message as a print the service
    // reported as failed.
    showMessage(printed ? m_scope.l10n.printSent() : m_scope.l10n.printFailedCheckPrinter());
}

QCoro::Task<> OrderTicketScreen::printDeliveryReceipt()
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const auto items = m_controller.items();
    if (items.isEmpty()) {
        showMessage(m_scope.l10n.uiNaoHaItensImprimir2());
        co_return;
    }
    const auto order = m_options.order;
    DeliveryReceiptInput input;
    // The unknown-customer text is set first and stays in place when the order has no customer id,
    // when no stored customer matches, or when loading throws. A failed lookup therefore does not
    // stop the receipt.
    input.customerName = m_scope.l10n.deliveryReceiptUnknownCustomer();
    const QString customerId = order->customerId.value_or(QString());
    if (!customerId.isEmpty()) {
        try {
            // Unreadable stored entries are kept by the store and skipped here.
            for (const auto& customer : CustomerPersistence(m_scope.store).load()) {
                if (!customer.id.isEmpty() && customer.id == customerId) {
                    input.customerName = customer.name;
                    // The phone is set only when there is one, so the receipt's input keeps its
                    // default for a customer without a phone.
                    if (!customer.phone.isEmpty())
                        input.customerPhone = customer.phone;
                    break;
                }
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[OrderTicketScreen] Erro ao buscar cliente: ") + QString::fromUtf8(error.what());
        }
    }
    // A missing address and an empty one are treated alike: both print the text for a missing
    // address.
    const QString address = order->deliveryAddress.value_or(QString());
    input.address = address.isEmpty() ? m_scope.l10n.deliveryShareAddressMissing() : address;
    for (const auto& item : items) {
        QVariantMap map;
        map.insert(QStringLiteral("name"), ticketPrintProductName(state.products(), item.productId, m_scope.l10n.product()));
        // The raw quantity and its localized label travel side by side, so the number stays
        // available next to the display text.
        map.insert(QStringLiteral("qty"), item.quantity);
        map.insert(QStringLiteral("quantityLabel"), item.displayQuantityLabel(m_scope.l10n));
        input.items.append(map);
    }
    input.orderLabel = order->label;
    // The screen's totals panel gets its grand total from the same calculator, so for the same
    // order and lines the receipt and the ticket agree.
    input.total = TotalsCalculator(*order, items).grand();
    input.orderNumber = order->orderNumber;
    input.payments = order->payments;
    bool printed = false;
    {
        PrintService service(printDependencies());
        try {
            auto task = service.printDeliveryReceipt(std::move(input));
            printed = co_await std::move(task);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[OrderTicketScreen] Erro ao imprimir entrega: ") + QString::fromUtf8(error.what());
        }
    }
    if (!self)
        co_return;
    // False and an exception both end in the red message. There is no spinner to close in this
    // job.
    if (printed)
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiComprovanteEntregaImpressoSucesso()).withTone(SnackbarTone::green));
    else
        showSnackbar(this, SnackbarRequest(m_scope.l10n.uiErroImprimirVerifiqueConexaoImpressora()).withTone(SnackbarTone::red));
}

} // namespace mesavo::ui

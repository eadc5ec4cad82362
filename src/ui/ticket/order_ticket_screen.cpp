/*
 * Shows one order as a header above a content widget and turns the user's actions into calls on
 * the application state. All drawing goes through refresh, which rebuilds the header if needed,
 * recomputes totals and hands the content fresh values and callbacks. A typical edit asks an
 * editor, sends the change through awaitStateCall, and on success reloads the controller,
 * refreshes and tells the owner. Changes made elsewhere arrive on the order stream and take the
 * same reload and refresh. Actions run detached, so callbacks and coroutines hold the screen
 * through a QPointer.
 */
#include "ticket/order_ticket_screen.h"

#include "items/add_item_flow.h"
#include "kit/bottom_sheet.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/currency_format.h"
#include "orders/history/order_history_sheet.h"
#include "payments/app_state_payments_backend.h"
#include "payments/payments_sheet.h"
#include "state/app_state.h"
#include "state/orders/order_line_rules.h"
#include "state/state_error.h"
#include "ticket/additions_edit_service.h"
#include "ticket/delivery_sheet.h"
#include "ticket/item_weight_editor.h"
#include "ticket/note_edit_service.h"
#include "ticket/order_ticket_content.h"
#include "ticket/service_fee_dialog.h"
#include "ticket/ticket_headers.h"
#include "ticket/ticket_totals.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace mesavo::ui {

// The controller is initialised from m_options, so m_options has to stay declared before it in the
// class. The options parameter has been moved from by then, so the body reads the member. The
// order must not be null: it is dereferenced from here on.
OrderTicketScreen::OrderTicketScreen(const DesktopScope& scope, Options options, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_options(std::move(options)), m_controller(m_options.loadItems),
      m_column(new QVBoxLayout(this))
{
    setObjectName(m_options.desktopMode ? QStringLiteral("desktop-order-ticket-") + m_options.order->id
                                        : QStringLiteral("order-ticket-screen"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The rule selects this widget by its object name, so the name must be set first, and child
    // widgets do not pick up the background.
    setStyleSheet(QStringLiteral("#%1 { background: #F6F7F8; }").arg(objectName()));
    // The focus area of the desktop layout: Esc is served here before the shell's shortcut.
    setFocusPolicy(Qt::StrongFocus);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuildHeader();
    // The layout is fixed at construction (compact pills, list margins, no watermark on the desktop).
    m_content = new OrderTicketContent(scope, {.order = m_options.order, .desktop = m_options.desktopMode}, this);
    m_column->addWidget(m_content, 1);
    // This can only run once m_content exists. It supplies the lines, totals and callbacks that
    // the constructor call above left out.
    refresh();
    QPointer<OrderTicketScreen> self(this);
    // The listener receives no order id, so a change to another order reloads this ticket as well.
    m_orderListener = scope.state.orderChangesStream().listen([self] {
        if (self)
            self->onOrderEvent();
    });
}

OrderTicketScreen::~OrderTicketScreen()
{
    // The stream belongs to the state and can outlive the ticket, so the subscription is ended
    // here.
    m_scope.state.orderChangesStream().cancel(m_orderListener);
}

void OrderTicketScreen::setFilter(TicketFilter filter)
{
    // The filter affects only which lines are listed; refresh computes the totals from the full
    // list whatever is set here.
    m_filter = filter;
    refresh();
}

bool OrderTicketScreen::isOpen() const
{
    return m_options.order->status == GenericOrderStatus::open;
}

void OrderTicketScreen::onOrderEvent()
{
    ++m_eventsHeard;
    qDebug().noquote() << QStringLiteral("[OrderTicketScreen] evento de pedido para %1").arg(m_options.order->id);
    // The reload has to come first, because refresh draws from the controller's items and would
    // otherwise show the old lines.
    m_controller.reload();
    refresh();
    // Each event blinks on its own: the earlier waits keep running.
    QPointer<OrderTicketScreen> self(this);
    QTimer::singleShot(m_options.clearMarksAfterMs, this, [self] {
        if (!self)
            return;
        // The mark is cleared in the state even when the ticket is hidden; only the redraw is
        // skipped then.
        self->m_scope.state.clearGarcomUpdate(self->m_options.order->id);
        if (self->isVisible())
            self->refresh();
    });
}

void OrderTicketScreen::rebuildHeader()
{
    const auto& order = *m_options.order;
    // The key holds the values whose change calls for a new header, with -1 standing for an order
    // without a number. Anything else the header is made to show must be added here, or it will go
    // stale while the key stays equal.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(int(order.status))
                            .arg(order.orderNumber.value_or(-1))
                            .arg(ticketLocationTitle(m_scope.l10n, order))
                            .arg(int(order.type));
    // Refreshes are frequent, so an unchanged header is kept instead of being replaced under the
    // user's pointer. The first call has no header yet and goes on.
    if (m_header && key == m_headerKey)
        return;
    m_headerKey = key;
    QPointer<OrderTicketScreen> self(this);
    // Wraps a coroutine method as a plain callback that starts it detached. The label is kept as a
    // bare pointer, so it has to be a string literal or live as long as the header.
    const auto detached = [self](QCoro::Task<> (OrderTicketScreen::*handler)(), const char* what) {
        return [self, handler, what] {
            if (self)
                startDetached((self.data()->*handler)(), what);
        };
    };
    TicketHeaderActions actions;
    actions.onPrint = detached(&OrderTicketScreen::printOrder, "[OrderTicketScreen] print");
    actions.onShare = detached(&OrderTicketScreen::shareOrder, "[OrderTicketScreen] share");
    actions.onHistory = [self] {
        if (self)
            self->openHistory();
    };
    actions.onEditServiceFee = detached(&OrderTicketScreen::editServiceFee, "[OrderTicketScreen] fee");
    if (order.type == GenericOrderType::delivery)
        actions.onEditDelivery = detached(&OrderTicketScreen::openDelivery, "[OrderTicketScreen] delivery");
    QWidget* header = nullptr;
    if (m_options.desktopMode) {
        // A do-nothing function stands in when the owner gave no close handler, so the desktop
        // header always gets one it can call.
        actions.onClose = m_options.onClose ? m_options.onClose : std::function<void()>([] {});
        header = new DesktopOrderTicketHeader(m_scope.l10n, order, std::move(actions), m_options.showBackToOrders, this);
    } else {
        header = new OrderTicketAppBar(m_scope.l10n, order, std::move(actions), this);
    }
    if (m_header) {
        delete m_column->replaceWidget(m_header, header); // the layout hands back the old item
        // The old header may be the one whose button led here, with its click handler still
        // running, so it cannot be deleted on the spot. It is hidden at once because deferred
        // deletion waits for the event loop.
        m_header->hide();
        m_header->deleteLater();
    } else {
        m_column->insertWidget(0, header);
    }
    m_header = header;
}

void OrderTicketScreen::refresh()
{
    if (m_addItemSheet && !isOpen()) {
        // Closed meanwhile: the sheet goes now rather than refusing at the end of a pizza's steps.
        m_addItemSheet->reject();
        showSnackbar(this, SnackbarRequest(m_scope.l10n.orderAddItemOrderClosed()));
    }
    rebuildHeader();
    const auto& order = *m_options.order;
    const auto& items = m_controller.items();
    // The calculator works on all lines of the order, not on the filtered ones, so switching the
    // filter leaves the amounts unchanged.
    const TotalsCalculator totals(order, items);
    QPointer<OrderTicketScreen> self(this);

    TicketItemCallbacks callbacks;
    callbacks.onEditNote = [self](const Product& product, const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->editNote(product, line, index), "[OrderTicketScreen] note");
    };
    callbacks.onEditAdditions = [self](const Product& product, const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->editAdditions(product, line, index), "[OrderTicketScreen] additions");
    };
    callbacks.onRemove = [self](const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->removeLine(line, index), "[OrderTicketScreen] remove");
    };
    // This one redraws without reloading the controller: it serves rows that changed only how they
    // are shown, and it still tells the owner.
    callbacks.onRefresh = [self] {
        if (!self)
            return;
        self->refresh();
        self->changed();
    };
    // A lambda coroutine keeps its captures in the closure and not in its own frame, and the
    // closure may be replaced by a later refresh. So self is read only before the first wait, and
    // nothing after it touches the capture.
    callbacks.onQuantityChange = [self](GenericOrderItem line, int quantity, int index) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto task = self->changeQuantity(std::move(line), quantity, index);
        co_return co_await std::move(task);
    };
    callbacks.onWeightChange = [self](GenericOrderItem line, double kilograms, int index) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto task = self->changeWeight(std::move(line), kilograms, index);
        co_return co_await std::move(task);
    };
    callbacks.onServedChange = [self](const GenericOrderItem& line, bool served, int index) {
        if (self)
            startDetached(self->changeServed(line, served, index), "[OrderTicketScreen] served");
    };

    OrderTicketContent::Inputs in;
    in.order = m_options.order;
    in.filter = m_filter;
    in.onFilterChanged = [self](TicketFilter filter) {
        if (self)
            self->setFilter(filter);
    };
    // Each listed line keeps its index in the full list, and that index is what the callbacks get
    // back. If a filter keeps the first and third of three lines, they carry 0 and 2, not 0 and 1.
    in.lines = ticketFilteredLines(items, m_filter);
    in.expandedIndexes = m_controller.expandedIndexes();
    in.callbacks = std::move(callbacks);
    in.itemsTotal = totals.itemsTotal();
    in.serviceFeeValue = totals.serviceFeeValue();
    in.grandTotal = totals.grand();
    in.change = totals.change();
    in.onOpenPayments = [self] {
        if (self)
            startDetached(self->openPayments(), "[OrderTicketScreen] payments");
    };
    // A closed order leaves this callback empty. openAddItem tests again, because the order can
    // close between this refresh and the click.
    if (isOpen())
        in.onAddItem = [self] {
            if (self)
                self->openAddItem();
        };
    if (order.type == GenericOrderType::delivery)
        in.onEditDelivery = [self] {
            if (self)
                startDetached(self->openDelivery(), "[OrderTicketScreen] delivery");
        };
    in.onShare = [self] {
        if (self)
            startDetached(self->shareOrder(), "[OrderTicketScreen] share");
    };
    in.onPrint = [self] {
        if (self)
            startDetached(self->printOrder(), "[OrderTicketScreen] print");
    };
    in.detailsExpanded = m_detailsExpanded;
    // The flag lives in the screen, so the expanded state survives the full replacement of the
    // inputs at each refresh.
    in.onToggleDetails = [self] {
        if (!self)
            return;
        self->m_detailsExpanded = !self->m_detailsExpanded;
        self->refresh();
    };
    in.desktop = m_options.desktopMode;
    if (m_options.desktopMode)
        in.onToggleOrderOpen = m_options.onToggleOrderOpen;
    in.orderLineCount = int(items.size());
    m_content->setInputs(std::move(in));
}

void OrderTicketScreen::changed()
{
    if (m_options.onChanged)
        m_options.onChanged();
}

// Finds the catalogue product, or builds a placeholder with a generic name and the given price, so
// a line whose product is gone can still be edited.
Product OrderTicketScreen::productFor(const QString& productId, double fallbackPrice) const
{
    for (const auto& product : m_scope.state.products())
        if (product.id == productId)
            return product;
    Product placeholder = order_lines::placeholderProduct(productId, m_scope.l10n.product());
    placeholder.price = fallbackPrice;
    return placeholder;
}

void OrderTicketScreen::showMessage(const QString& text)
{
    showSnackbar(this, SnackbarRequest(text));
}

// Rethrowing is how the type behind an exception_ptr is recovered. A StateError carries a message
// meant for display; anything else goes through the general error text.
void OrderTicketScreen::showRefusal(const std::exception_ptr& error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const StateError& refusal) {
        text = refusal.message();
    } catch (...) {
        text = currentErrorText(error);
    }
    showSnackbar(this, SnackbarRequest(text).withTone(SnackbarTone::red));
}

// Turns a state call that throws into a bool and shows the refusal if the screen is still there.
// True means only that the call went through, not that the screen survived, so callers test their
// own pointer as well.
QCoro::Task<bool> OrderTicketScreen::awaitStateCall(QCoro::Task<> call)
{
    QPointer<OrderTicketScreen> self(this);
    std::exception_ptr refusal;
    try {
        co_await std::move(call);
    } catch (...) {
        refusal = std::current_exception();
    }
    if (refusal && self)
        showRefusal(refusal);
    co_return !refusal;
}

// --- line edits ---

QCoro::Task<> OrderTicketScreen::changeServed(GenericOrderItem line, bool served, int index)
{
    // The line is taken by value and so lives in the coroutine's frame. The callback passes a
    // reference that need not last until the state call returns.
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    OrdersStateFacade::ServedArgs args;
    args.orderId = m_options.order->id;
    // The index goes together with the line's own values, so the request describes the line as the
    // user saw it and not only its position.
    args.itemIndex = index;
    args.served = served;
    args.productId = line.productId;
    args.quantity = line.quantity;
    args.unitPrice = line.unitPrice;
    args.saleMode = line.saleMode;
    args.pizzaSelection = line.pizzaSelection;
    args.weightKg = line.weightKg;
    args.note = line.note;
    auto task = state.updateGenericOrderItemServed(std::move(args));
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    if (!ok || !self)
        co_return;
    // The order matters: reload the data, draw it, and only then notify the owner, who thus finds
    // the ticket up to date.
    m_controller.reload();
    refresh();
    changed();
}

QCoro::Task<bool> OrderTicketScreen::changeQuantity(GenericOrderItem line, int quantity, int index)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    // The state call gets both versions, the line as it was and the copy with the new quantity.
    GenericOrderItem updated = line;
    updated.quantity = quantity;
    auto task = state.updateGenericOrderItemQuantity(orderId, line, updated, index);
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    // A change that was accepted still returns true when the ticket closed meanwhile; only the
    // redraw and the notice are skipped.
    if (!ok || !self)
        co_return ok;
    m_controller.reload();
    refresh();
    changed();
    co_return true;
}

QCoro::Task<bool> OrderTicketScreen::changeWeight(GenericOrderItem line, double currentKg, int index)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    const Product product = productFor(line.productId, line.unitPrice);
    auto editing = ItemWeightEditorService::open(this, m_scope.l10n, product.name, currentKg);
    const std::optional<double> weight = co_await std::move(editing);
    // Cancelling the editor returns false and makes no state call.
    if (!weight)
        co_return false;
    // A waiter may have changed the order while the editor was open: the index must still hold this line.
    const auto stored = state.genericOrderItems().value(orderId);
    // The range is tested before the list is read. With three lines and index 2, removing the
    // first leaves two, so 2 is out of range and the edit is refused. If another line has moved
    // into the index, the comparison catches it.
    if (index < 0 || index >= stored.size() || !order_lines::sameLine(stored[index], line)) {
        if (self)
            showSnackbar(this, SnackbarRequest(m_scope.l10n.ticketLineChangedMeanwhile()).withTone(SnackbarTone::red));
        co_return false;
    }
    // The weight travels through the quantity call, with the quantity itself left as it was.
    GenericOrderItem updated = line;
    updated.weightKg = *weight;
    auto task = state.updateGenericOrderItemQuantity(orderId, line, updated, index);
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    if (!ok || !self)
        co_return ok;
    m_controller.reload();
    refresh();
    changed();
    co_return true;
}

QCoro::Task<> OrderTicketScreen::removeLine(GenericOrderItem line, int index)
{
    // The line is removed by its contents, both in the state and in the controller, so its
    // position plays no part.
    Q_UNUSED(index);
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    auto task = state.removeItemFromGenericOrder(m_options.order->id, line);
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    if (!ok || !self)
        co_return;
    m_controller.removeItem(line);
    refresh();
    changed();
}

QCoro::Task<> OrderTicketScreen::editNote(Product product, GenericOrderItem line, int index)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    auto editing = NoteEditService::open(this, m_scope.l10n, product, line);
    const std::optional<GenericOrderItem> saved = co_await std::move(editing);
    if (!saved)
        co_return;
    bool ok = true;
    // No note and an empty note count as the same, so turning one into the other makes no state
    // call. In that case ok stays true and the ticket is still reloaded and the owner told.
    if (saved->note.value_or(QString()) != line.note.value_or(QString())) {
        GenericOrderItem noted = line;
        noted.note = saved->note;
        auto task = state.updateGenericOrderItemNote(orderId, line, noted, std::nullopt, index);
        auto awaiting = awaitStateCall(std::move(task));
        ok = co_await std::move(awaiting);
    }
    if (!ok || !self)
        co_return;
    m_controller.reload();
    refresh();
    changed();
}

QCoro::Task<> OrderTicketScreen::editAdditions(Product product, GenericOrderItem line, int index)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    auto editing = AdditionsEditService::open(this, state, m_scope.l10n, product, line);
    const std::optional<GenericOrderItem> applied = co_await std::move(editing);
    if (!applied)
        co_return;
    // Read again: a waiter's change made while the editor was open is kept, and only this line's additions
    // are replaced (a served mark or a kitchen ticket made meanwhile stays).
    QList<GenericOrderItem> lines = state.genericOrderItems().value(orderId);
    // The whole list is written back below, so a stale index would put these additions on someone
    // else's line. The range test comes first because the comparison reads the list.
    if (index < 0 || index >= lines.size() || !order_lines::sameLine(lines[index], line)) {
        if (self)
            showSnackbar(this, SnackbarRequest(m_scope.l10n.ticketLineChangedMeanwhile()).withTone(SnackbarTone::red));
        co_return;
    }
    // Additions and their prices are replaced together, so that one never describes the other's
    // old set.
    lines[index].additions = applied->additions;
    lines[index].additionPrices = applied->additionPrices;
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine's frame; captures would die with the temporary closure at the end of this
    // statement. Joining the user lookup and the update in one task lets awaitStateCall report a
    // failure of either.
    auto task = [](AppState& on, QString id, QList<GenericOrderItem> edited, QString name) -> QCoro::Task<> {
        auto userTask = on.currentUserName();
        const QString user = co_await std::move(userTask);
        auto update = on.updateGenericOrderItemAdditions(id, edited, name, user);
        co_await std::move(update);
    }(state, orderId, lines, product.name);
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    if (!ok || !self)
        co_return;
    m_controller.reload();
    refresh();
    changed();
}

// --- order actions ---

void OrderTicketScreen::openAddItem()
{
    if (!isOpen())
        return;
    // On the desktop the owner can take over the adding, and then no sheet is opened here. Without
    // such a handler the desktop uses the sheet too.
    if (m_options.desktopMode && m_options.onAddItemRequested) {
        m_options.onAddItemRequested();
        return;
    }
    QPointer<OrderTicketScreen> self(this);
    AddItemFlow::Options options;
    options.desktopMode = false;
    options.catalogDensity = DesktopCatalogDensity::large;
    options.onItemAdded = [self](ItemEntryLine line) {
        // The pointer and the entry are passed as parameters for the same reason as in
        // editAdditions: the frame has to own them, since the closure is gone after this
        // statement.
        if (self)
            startDetached([](QPointer<OrderTicketScreen> screen, ItemEntryLine entry) -> QCoro::Task<> {
                if (!screen)
                    co_return;
                auto task = screen->addLine(std::move(entry));
                co_await std::move(task);
            }(self, std::move(line)),
                          "[OrderTicketScreen] add");
    };
    auto* sheet = AddItemFlow::openSheet(m_scope, std::move(options), this);
    sheet->setExtent(BottomSheet::Extent{0.85, 0.5, 1.0});
    // Remembered so that refresh can dismiss the sheet when the order closes while it is open.
    m_addItemSheet = sheet;
}

QCoro::Task<bool> OrderTicketScreen::addLine(ItemEntryLine line)
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    OrdersStateFacade::AddItemArgs args;
    args.orderId = m_options.order->id;
    args.productId = line.product.id;
    args.quantity = line.quantity;
    args.weightKg = line.weightKg;
    args.pizzaSelection = line.pizzaSelection;
    // Additions are left unset when there are none, instead of being sent as an empty list.
    if (!line.additions.isEmpty())
        args.additions = line.additions;
    args.note = line.note;
    qDebug().noquote() << QStringLiteral("[OrderTicketScreen] adicionando %1 x%2").arg(line.product.id).arg(line.quantity);
    auto task = state.addItemToGenericOrderFromGarcom(std::move(args));
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    qDebug().noquote() << QStringLiteral("[OrderTicketScreen] item %1 %2").arg(line.product.id, ok ? QStringLiteral("adicionado") : QStringLiteral("recusado"));
    if (!ok || !self)
        co_return ok;
    // Unlike the other line edits, this does not reload or refresh; the ticket's own list is
    // redrawn when the order stream's listener runs.
    changed();
    co_return true;
}

QCoro::Task<> OrderTicketScreen::openPayments()
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    PaymentsSheetArgs args;
    args.order = m_options.order;
    args.items = m_controller.items();
    // This notice is separate from the one after the sheet returns, so the owner's handler has to
    // cope with hearing of the same visit twice.
    args.onOrderClosed = [self] {
        if (self)
            self->changed();
    };
    args.backend = std::make_shared<AppStatePaymentsBackend>(state, m_scope.store, m_options.order);
    // The state and the texts are passed as plain pointers into the scope, so the scope must
    // outlive the sheet.
    args.state = &state;
    args.l10n = &m_scope.l10n;
    args.desktopMode = m_options.desktopMode;
    auto task = PaymentsSheet::open(this, std::move(args));
    const bool result = co_await std::move(task);
    // A false result leaves the ticket as it is, without a reload.
    if (!result || !self)
        co_return;
    m_controller.reload();
    refresh();
    changed();
}

QCoro::Task<> OrderTicketScreen::editServiceFee()
{
    QPointer<OrderTicketScreen> self(this);
    AppState& state = m_scope.state;
    const QString orderId = m_options.order->id;
    auto asking = ServiceFeeDialog::ask(this, m_scope.l10n, m_options.order->serviceFeePercent);
    const std::optional<double> percent = co_await std::move(asking);
    if (!percent || !self)
        co_return;
    auto task = state.updateOrderServiceFee(orderId, *percent);
    auto awaiting = awaitStateCall(std::move(task));
    const bool ok = co_await std::move(awaiting);
    if (!ok || !self)
        co_return;
    // The fee belongs to the order and not to its lines, so recomputing the totals is enough and
    // the controller is not reloaded.
    refresh();
    showMessage(m_scope.l10n.uiTaxaServicoAtualizada(serviceFeePercentNumber(*percent, localeDecimalSeparator(m_scope.l10n.localeName()))));
}

QCoro::Task<> OrderTicketScreen::openDelivery()
{
    if (m_options.order->type != GenericOrderType::delivery)
        co_return;
    QPointer<OrderTicketScreen> self(this);
    DeliverySheet::Inputs in;
    in.order = m_options.order;
    // An absent customer list is passed on as an empty one.
    in.customers = m_options.customers.value_or(QList<Customer>());
    in.couriers = m_options.couriers;
    auto task = DeliverySheet::open(this, m_scope, std::move(in));
    co_await std::move(task);
    if (!self)
        co_return;
    // The sheet gives no result to test, so the ticket is reloaded after each visit, even one that
    // changed nothing.
    m_controller.reload();
    refresh();
}

void OrderTicketScreen::openHistory()
{
    OrderHistorySheet::show(this, m_scope.l10n, *m_options.order);
}

// --- keys ---

bool OrderTicketScreen::event(QEvent* event)
{
    // Qt sends this event before it matches shortcuts. Accepting it makes the key arrive as an
    // ordinary press in keyPressEvent, so a shortcut on the same key does not fire. Escape with a
    // modifier is not claimed.
    if (m_options.desktopMode && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void OrderTicketScreen::keyPressEvent(QKeyEvent* event)
{
    if (m_options.desktopMode && event->key() == Qt::Key_Escape) {
        // Escape is consumed even when there is no close handler, so it does not travel on to the
        // parent widget.
        event->accept();
        if (m_options.onClose)
            m_options.onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrderTicketScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Key presses reach only the focused widget and then its parents, so Escape needs the focus
    // inside the ticket. A child that already has it keeps it, which leaves a field being typed in
    // undisturbed. With no focused widget at all, isAncestorOf gets null and returns false, and
    // the ticket takes the focus.
    if (m_options.desktopMode && !hasFocus() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

} // namespace mesavo::ui

/*
 * Brings an online order into the local orders, or, when an order with the same source reference
 * is already known, passes the snapshot's status on to that one. Memory is searched first, then
 * the stored history; a new order must then pass the checks, which throw StateError. Past them the
 * order is appended and filled, stock is taken, listeners are told and the changes are saved, in
 * that order. Creation and status changes both go into the order's history with the server as
 * actor and one shared author name.
 */
#include "state/orders/orders_state_facade.h"

#include "l10n/app_localizations.h"
#include "state/orders/order_history.h"
#include "state/orders/order_line_rules.h"
#include "state/orders/order_stock_rules.h"
#include "state/state_error.h"

namespace mesavo {

namespace {
// One name for the creator and the history entries of imported orders, so both read alike.
const QString& onlineAuthor()
{
    static const QString name = QStringLiteral("Duvozeda Roravov");
    return name;
}

bool hasOpenCashSession(const CashStateStore& cash)
{
    // A session counts as open as long as it has no closing time; null entries in the list are
    // skipped.
    for (const auto& session : cash.sessions)
        if (session && !session->closedAt)
            return true;
    return false;
}
} // namespace

QCoro::Task<GenericOrderPtr> OrdersStateFacade::importOnlineOrder(OnlineOrderSnapshot snapshot)
{
    const QString reference = snapshot.sourceReference();
    for (const auto& existing : m_orders.orders) {
        if (existing && existing->sourceReference == reference) {
            // A copy of the pointer, not the loop's reference into the list, is what lives across
            // the await and is returned.
            GenericOrderPtr order = existing;
            auto apply = applyOnlineStatus(order, snapshot.status);
            co_await apply;
            co_return order;
        }
    }
    // An online order comes in once, however long ago its local order left memory.
    if (m_orders.saves) {
        const OrderHistory history(m_orders, *m_orders.saves);
        // One match is enough, so the search is limited to a single order.
        const auto stored = history.orders(OrderSelection::withSourceReference(reference), 1);
        if (!stored.orders.isEmpty()) {
            GenericOrderPtr order = stored.orders.first();
            auto apply = applyOnlineStatus(order, snapshot.status);
            co_await apply;
            co_return order;
        }
    }

    const auto l10n = appLocalizations();
    // Asked only of new orders: a status update for a known order has already returned above, so
    // it gets through with the cash closed.
    if (!hasOpenCashSession(m_cash))
        throw StateError(l10n->onlineImportNoCashSession());
    if (snapshot.items.isEmpty())
        throw StateError(l10n->onlineImportNoItems());

    // Every line is checked before anything exists, against the demand of all lines together: two lines of
    // one product must not sell more than the stock holds.
    const bool stockControl = m_runtime.enableStockControl;
    // Copies of the products, in step with snapshot.items: products[i] belongs to items[i] when
    // the lines are filled further down.
    QList<Product> products;
    order_stock::StockDemand demand;
    for (const auto& item : snapshot.items) {
        const Product* product = order_stock::findProduct(m_catalog, item.productId);
        if (!product)
            throw StateError(l10n->onlineImportProductMissing());
        // A pizza without its selection, a product sold by weight and a quantity of zero or less
        // are refused. That is why the lines below can all be written with the unit sale mode.
        if ((product->kind == ProductKind::pizza && !item.pizzaSelection)
            || product->saleMode == ProductSaleMode::weight || item.quantity <= 0)
            throw StateError(l10n->onlineImportProductNotAutomatic());
        if (stockControl && product->stockTracking)
            demand.add(product->id, item.quantity);
        for (const auto& [additionId, count] : item.additions) {
            const Product* addition = order_stock::findProduct(m_catalog, additionId);
            if (!addition)
                throw StateError(l10n->onlineImportAdditionMissing());
            // Additions count per unit sold: 2 of an addition on a line of 3 asks for 6. The cast
            // makes the product 64 bits wide.
            if (stockControl && addition->stockTracking)
                demand.add(addition->id, qint64(count) * item.quantity);
        }
        // The demand keeps growing from line to line, so two lines of 3 of one product are checked
        // as 3 and then as 6.
        if (stockControl)
            demand.validate(m_catalog, m_runtime, *l10n);
        products.append(*product);
    }

    CreateOrderArgs create;
    create.type = snapshot.isDelivery ? GenericOrderType::delivery : GenericOrderType::balcao;
    // The label is the order's own data from here on, in the language of the moment it came in.
    create.label = snapshot.isDelivery ? l10n->onlineImportDeliveryLabel(snapshot.customerName)
                                       : l10n->onlineImportPickupLabel(snapshot.customerName);
    create.createdBy = onlineAuthor();
    create.deliveryAddress = snapshot.address;
    create.deliveryFee = snapshot.deliveryFee;
    // The order is completed (reference included) before anyone hears of it or anything is saved, so a
    // crash can never leave a stored order without its reference, which would import it again.
    const GenericOrderPtr order = appendNewOrder(create);
    order->sourceReference = reference;
    order->serviceFeePercent = 0;
    order->paymentMode = snapshot.paymentMethod;
    order->onlineStatus = snapshot.status;

    // Filled through a reference into the order's own line list, so the lines are in place before
    // the notification and the save below.
    auto& lines = m_orders.linesToFill(order->id);
    for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
        const auto& item = snapshot.items[i];
        const Product& product = products[i];
        GenericOrderItem line;
        line.productId = item.productId;
        line.unitPrice = item.unitPrice;
        line.quantity = item.quantity;
        line.saleMode = ProductSaleMode::unit;
        line.productionDestination = order_lines::productionDestinationFor(m_catalog, product);
        const QString sectorId = order_lines::productionSectorIdFor(m_catalog, product);
        line.productionSectorId = sectorId;
        line.productionSectorName = order_lines::productionSectorNameFor(m_catalog, sectorId);
        line.pizzaSelection = item.pizzaSelection;
        // An empty note is stored as none.
        line.note = item.note.isEmpty() ? std::nullopt : std::optional<QString>(item.note);
        line.additions = item.additions;
        line.additionPrices = item.additionPrices;
        lines.append(line);
    }
    // Stock is taken once, for the whole order, and not at all with stock control off; the result
    // decides whether products are saved and the menu refreshed.
    const bool stockChanged = stockControl && demand.take(m_catalog);

    order->incrementVersion();
    GenericOrder::HistoryOptions options;
    options.actorType = OrderActorType::server;
    options.actionGroup = QStringLiteral("online_order_import");
    order->addHistoryEntry(OrderHistoryAction::created,
                           l10n->onlineImportHistoryCreated(onlineAuthor(), snapshot.id.left(8)),
                           onlineAuthor(), options);

    notifyOrderChangeOnly();
    if (stockChanged) {
        persistProducts();
        notifyMenuChange();
    }
    persistOrders();
    persistOrderNumbersLogged();
    countUsage(QStringLiteral("orders_created"));
    co_return order;
}

// Does nothing for a null or closed order or for a status the order already has, so a repeated
// snapshot adds neither a version nor a history entry.
QCoro::Task<> OrdersStateFacade::applyOnlineStatus(GenericOrderPtr found, QString status)
{
    if (!found || found->status == GenericOrderStatus::closed || found->onlineStatus == status)
        co_return;
    // The change goes to the record findOrder gives for the id, as the one passed in may come from
    // the stored history.
    const auto order = findOrder(found->id);
    order->onlineStatus = status;
    const bool outForDelivery = status == QStringLiteral("out_for_delivery");
    if (outForDelivery)
        order->markOutForDelivery();
    order->incrementVersion();
    GenericOrder::HistoryOptions options;
    options.actorType = OrderActorType::server;
    options.actionGroup = QStringLiteral("online_order_status");
    // Statuses other than out_for_delivery are filed under the created action; the action group
    // and the text tell them apart from the import's own entry.
    order->addHistoryEntry(outForDelivery ? OrderHistoryAction::outForDelivery : OrderHistoryAction::created,
                           appLocalizations()->onlineImportHistoryStatus(status), onlineAuthor(), options);
    notifyOrderChangeOnly();
    persistOrders();
}

} // namespace mesavo

/*
 * Changes the lines of an order and moves the stock that goes with them. An operation that needs
 * the user's name awaits it first and only then fetches the order and its lines, because pointers
 * and copies taken before a wait may be out of date after it. From there it runs without a wait:
 * find the line, check it, change it, then notify and save. Stock goes through a StockDemand that
 * is validated as a whole before it is taken, and catalog saves and menu notices follow only from
 * stock work. The small helpers at the top also serve the other operations of the class.
 */
#include "state/orders/orders_state_facade.h"

#include "l10n/app_localizations.h"
#include "state/app_state_sync_service.h"
#include "state/orders/order_line_rules.h"
#include "state/orders/order_stock_rules.h"
#include "state/state_error.h"

#include <cmath>

namespace mesavo {

using order_lines::itemLabel;
using order_lines::placeholderProduct;
using order_lines::quantityValue;
using order_stock::findProduct;

namespace {
// A line can outlive its product in the catalog, so history texts fall back to a placeholder name
// instead of failing.
QString productNameOr(const CatalogStateStore& catalog, const QString& productId, const QString& placeholder)
{
    const Product* product = findProduct(catalog, productId);
    return product ? product->name : placeholderProduct(productId, placeholder).name;
}

QString noteOrPlaceholder(const std::optional<QString>& note)
{
    return note && !note->isEmpty() ? *note : QStringLiteral("(sem obs)");
}

// A missing weight, NaN, infinity, zero and negative values all fail; the presence test comes
// first, so the value is read only when there is one.
bool validWeight(const std::optional<double>& weightKg)
{
    return weightKg && std::isfinite(*weightKg) && *weightKg > 0;
}
} // namespace

// Shared by the item, lifecycle and import operations.

GenericOrderPtr OrdersStateFacade::findOrder(const QString& orderId) const
{
    if (auto order = m_orders.orderToChange(orderId))
        return order;
    throw StateError(appLocalizations()->errorOrderNotFound());
}

std::unique_ptr<AppLocalizations> OrdersStateFacade::appLocalizations() const { return m_localization(); }

QCoro::Task<QString> OrdersStateFacade::userOrCurrent(std::optional<QString> user) const
{
    // A given name is used as it is, even an empty one; only a missing one leads to the lookup.
    if (user)
        co_return *user;
    auto current = m_currentUserName();
    co_return co_await current;
}

void OrdersStateFacade::notifyMenuChange() { m_coordinator.notifyMenuChange(m_notify, m_sync); }

void OrdersStateFacade::persistProducts() { m_catalogPersistence.saveProducts(m_catalog.productsToStore()); }

void OrdersStateFacade::persistOrdersLogged()
{
    // The callback captures this, so the facade has to exist until it has run.
    m_sync.saveInBackground(QStringLiteral("pedidos"), [this] { persistOrders(); });
}

void OrdersStateFacade::persistProductsLogged()
{
    m_sync.saveInBackground(QStringLiteral("produtos"), [this] { persistProducts(); });
}

void OrdersStateFacade::countUsage(const QString& metric)
{
    if (m_telemetry)
        m_telemetry->logAppUsageOperationalMetric(metric);
}

bool OrdersStateFacade::returnLineStock(const GenericOrderItem& item)
{
    const auto demand = order_stock::lineDemand(item, m_catalog);
    bool changed = false;
    // adjustStock stands on the left of the || so that it runs for each entry with an amount; the
    // other way round, the first success would skip the remaining products. The amounts are added
    // as they are, which gives back what the line took.
    for (const auto& [id, amount] : demand.entries())
        if (amount != 0)
            changed = order_stock::adjustStock(m_catalog, id, amount) || changed;
    return changed;
}

QCoro::Task<> OrdersStateFacade::addItemToGenericOrderFromGarcom(AddItemArgs args)
{
    // The user first: nothing may come between the stock check and the stock change. (Awaited tasks are
    // named first: GCC 12 destroys the temporaries of a co_await expression twice.)
    auto userTask = userOrCurrent(args.addedByUser);
    const QString user = co_await userTask;
    const auto l10n = appLocalizations();
    const auto order = findOrder(args.orderId);
    if (order->status != GenericOrderStatus::open)
        throw StateError(l10n->uiPedidoJaEstaFechado());

    const Product* found = findProduct(m_catalog, args.productId);
    if (!found)
        throw StateError(l10n->errorProductNotFound());
    // Copied by value, so the name, price and kind used below do not hang on a pointer into the
    // catalog.
    const Product product = *found;
    const bool pizza = product.kind == ProductKind::pizza;
    if (pizza && !args.pizzaSelection)
        throw StateError(l10n->errorPizzaConfigRequired());
    if (pizza && args.weightKg)
        throw StateError(l10n->errorPizzaNoWeight());
    const bool weighed = !pizza && product.saleMode == ProductSaleMode::weight;
    if (weighed && !validWeight(args.weightKg))
        throw StateError(l10n->errorInformValidWeightFor(product.name));

    GenericOrderItem line;
    line.productId = product.id;
    // A weighed line is a single piece whose amount is its weight: a request with quantity 3 and
    // 0.45 kg is stored as quantity 1 and 0.45 kg. For other products the weight is dropped and
    // the quantity kept.
    line.quantity = weighed ? 1 : args.quantity;
    line.unitPrice = pizza ? args.pizzaSelection->totalPrice() : product.price;
    line.saleMode = pizza ? ProductSaleMode::unit : product.saleMode;
    line.productionDestination = order_lines::productionDestinationFor(m_catalog, product);
    const QString sectorId = order_lines::productionSectorIdFor(m_catalog, product);
    line.productionSectorId = sectorId;
    line.productionSectorName = order_lines::productionSectorNameFor(m_catalog, sectorId);
    line.pizzaSelection = args.pizzaSelection;
    line.weightKg = weighed ? args.weightKg : std::nullopt;
    line.note = args.note;
    // Each addition's price is copied into the line, so a later price change in the catalog leaves
    // this line's additionPrices as they were. An unknown addition throws while the line is still
    // a local, before the order is touched.
    if (args.additions) {
        for (const auto& [additionId, count] : *args.additions) {
            const Product* addition = findProduct(m_catalog, additionId);
            if (!addition)
                throw StateError(l10n->errorAdditionalProductNotFound());
            line.additions.insert(additionId, count);
            line.additionPrices.insert(additionId, addition->price);
        }
    }

    // The line's product and its additions are checked together: an addition may be the product itself.
    const bool stockControl = m_runtime.enableStockControl;
    // With stock control off the demand stays empty, and stockChanged below is false without take
    // being called.
    order_stock::StockDemand demand;
    if (stockControl) {
        demand = order_stock::lineDemand(line, m_catalog);
        demand.validate(m_catalog, m_runtime, *l10n);
    }

    m_orders.linesToFill(order->id).append(line);
    order->incrementVersion();
    QString description = itemLabel(line, product.name);
    if (line.note && !line.note->isEmpty())
        description += QStringLiteral(" com obs: ") + *line.note;
    order->addHistoryEntry(OrderHistoryAction::itemAdded, description, user);
    const bool stockChanged = stockControl && demand.take(m_catalog);

    notifyOrderChangeOnly();
    // The catalog is only rewritten when this line moved stock: it is the largest write of an add.
    if (stockChanged)
        persistProducts();
    // Called directly and not through saveInBackground, so an exception from the save reaches
    // whoever awaits the task. By then the line is in memory and has been announced.
    persistOrders();
    if (stockChanged)
        notifyMenuChange();
}

QCoro::Task<> OrdersStateFacade::removeItemFromGenericOrder(QString orderId, GenericOrderItem item,
                                                            std::optional<QString> removedByUser)
{
    // Answers from the caller's copy at once, without waiting for the user name; the stored line
    // is tested again after the wait.
    if (item.served)
        throw StateError(appLocalizations()->errorItemServedCannotDelete());
    auto userTask = userOrCurrent(removedByUser);
    const QString user = co_await userTask;
    const auto order = findOrder(orderId);
    auto* lines = m_orders.linesToChange(orderId);
    // The line is found by its content, not by position. A line that is gone is reported with the
    // same error as an unknown order.
    const qsizetype index = lines ? order_lines::findLine(*lines, item) : -1;
    if (index < 0)
        throw StateError(appLocalizations()->errorOrderNotFound());
    // The stored line decides: it may have been served since the caller copied it.
    const GenericOrderItem stored = (*lines)[index];
    if (stored.served)
        throw StateError(appLocalizations()->errorItemServedCannotDelete());

    // The name, history text and stock return all use the copy in stored, because the list entry
    // is gone after removeAt.
    const QString productName = productNameOr(m_catalog, stored.productId, QStringLiteral("Produto removido"));
    lines->removeAt(index);
    order->incrementVersion();
    order->addHistoryEntry(OrderHistoryAction::itemRemoved, QStringLiteral("Removido: ") + itemLabel(stored, productName),
                           user);
    // Depends on the setting as it is now: with stock control off, returnLineStock is not called
    // and the catalog is neither saved nor announced.
    const bool stockChanged = m_runtime.enableStockControl && returnLineStock(stored);

    notifyOrderChangeOnly();
    if (stockChanged) {
        persistProductsLogged();
        notifyMenuChange();
    }
    persistOrdersLogged();
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderItemQuantity(QString orderId, GenericOrderItem oldItem,
                                                                GenericOrderItem newItem, int itemIndex,
                                                                std::optional<QString> updatedByUser,
                                                                std::optional<QString> sourceDeviceId)
{
    if (oldItem.served)
        throw StateError(appLocalizations()->errorItemServedCannotChangeQty());
    auto userTask = userOrCurrent(updatedByUser);
    const QString user = co_await userTask;
    const auto l10n = appLocalizations();
    const auto order = findOrder(orderId);
    auto* found = m_orders.linesToChange(orderId);
    if (!found)
        throw StateError(l10n->errorOrderNotFound());
    auto& lines = *found;
    qsizetype index = itemIndex;
    // At the index, another hand may have changed the line's quantity or weight since the caller copied it:
    // it is still the caller's line. An index that no longer holds it (lines removed since) is searched for
    // like a missing one.
    const auto callersLine = [&](const GenericOrderItem& line) {
        // Puts the stored quantity and weight into the caller's copy, so sameLine can differ only
        // on the rest. A line copied at 2 pieces and now at 3 still matches; one with another
        // product at that index does not.
        GenericOrderItem copy = oldItem;
        copy.quantity = line.quantity;
        copy.weightKg = line.weightKg;
        return order_lines::sameLine(line, copy);
    };
    // The bounds are tested before the line is read. The search that follows is stricter on
    // quantity, which must equal the caller's copy, and treats a missing note like an empty one;
    // the first match wins.
    if (index < 0 || index >= lines.size() || !callersLine(lines[index])) {
        index = -1;
        for (qsizetype i = 0; i < lines.size() && index < 0; ++i)
            if (lines[i].productId == oldItem.productId && lines[i].quantity == oldItem.quantity
                && lines[i].note.value_or(QString()) == oldItem.note.value_or(QString()))
                index = i;
    }
    if (index < 0)
        throw StateError(l10n->errorOrderNotFound());
    // The stored line is what took the stock, so the difference is measured from it.
    const GenericOrderItem stored = lines[index];
    if (stored.served)
        throw StateError(l10n->errorItemServedCannotChangeQty());
    if (stored.saleMode == ProductSaleMode::weight && newItem.weightKg && !validWeight(newItem.weightKg))
        throw StateError(l10n->errorInformValidWeightFor(
            productNameOr(m_catalog, stored.productId, QStringLiteral("Produto"))));

    // The caller's change is applied to the quantity as it is now, so a press made at the same moment by
    // another hand is kept; the weight is set as given.
    GenericOrderItem updated = stored;
    // Copied at 2 and sent as 3 is a change of +1, so a line that meanwhile stands at 5 becomes 6.
    // Copied at 5 and sent as 1 is -4, which a line now at 3 cannot bear: the result of -1 is
    // refused below.
    updated.quantity = stored.quantity + (newItem.quantity - oldItem.quantity);
    updated.weightKg = newItem.weightKg;
    if (newItem.pizzaSelection)
        updated.pizzaSelection = newItem.pizzaSelection;
    if (updated.quantity < 1)
        throw StateError(l10n->ticketLineChangedMeanwhile());
    // Leaves before the version, the journal, the history and the save, so a request without
    // effect leaves no trace in them.
    if (updated == stored)
        co_return;

    bool stockStep = false;
    bool stockChanged = false;
    // Widened to 64 bits before subtracting, so the difference cannot overflow an int. Here d is
    // the change in the product's own stock, while q below is the change in pieces and drives the
    // additions.
    const qint64 d = qint64(order_stock::lineStockDelta(updated)) - order_stock::lineStockDelta(stored);
    if (m_runtime.enableStockControl && d != 0) {
        stockStep = true;
        const qint64 q = qint64(updated.quantity) - stored.quantity;
        const Product* product = findProduct(m_catalog, stored.productId);
        if (!product)
            throw StateError(l10n->errorProductNotFound());
        order_stock::StockDemand demand;
        // An untracked product adds nothing to the demand, but its additions may still do so.
        if (product->stockTracking)
            demand.add(product->id, d);
        // Additions are counted per piece: going from 2 to 5 pieces with an addition counted twice
        // asks for 2 * 3 = 6 more, and going back gives 6 back. With q at 0, as when only the
        // weight changes, they stay out of it.
        if (q != 0) {
            for (const auto& [additionId, count] : stored.additions) {
                const Product* addition = findProduct(m_catalog, additionId);
                if (!addition) {
                    // More pieces need the addition to exist in the catalog. When pieces are taken
                    // away, an addition that has been deleted has no stock to return to and is
                    // passed over.
                    if (q > 0)
                        throw StateError(l10n->errorAdditionalProductNotFound());
                    continue;
                }
                if (addition->stockTracking)
                    demand.add(addition->id, count * q);
            }
        }
        // Validated with the product and its additions together, and before the line is written,
        // so a refusal leaves both stock and order untouched.
        demand.validate(m_catalog, m_runtime, *l10n);
        stockChanged = demand.take(m_catalog);
    }

    lines[index] = updated;
    order->incrementVersion();
    // Comes after the line is written and the version raised, so the journal receives the order in
    // its new state. The amount is the change applied to the stored line; a change of weight alone
    // passes 0.
    m_orders.quantities.record(order, lines, index, updated.quantity - stored.quantity, sourceDeviceId);
    const QString name = productNameOr(m_catalog, newItem.productId, QStringLiteral("Produto"));
    order->addHistoryEntry(OrderHistoryAction::itemQuantityChanged,
                           name + QStringLiteral(": ") + quantityValue(stored) + QStringLiteral(" -> ")
                               + quantityValue(updated),
                           user);

    notifyOrderChangeOnly();
    // The two flags differ: the products are saved whenever the stock branch ran, but the menu is
    // announced only when take reported a movement.
    if (stockStep) {
        persistProducts();
        if (stockChanged)
            notifyMenuChange();
    }
    persistOrders();
}

std::optional<int> OrdersStateFacade::quantityChangedByOthers(const QString& orderId, qsizetype position, int since,
                                                             const QString& deviceId)
{
    // Asks the store directly because this only reads: the facade's own findOrder would throw for
    // an unknown id and name the order for the next save.
    const auto order = m_orders.findOrder(orderId);
    if (!order)
        return std::nullopt;
    return m_orders.quantities.othersSince(order, m_orders.items.value(orderId), position, since, deviceId);
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderItemNote(QString orderId, GenericOrderItem oldItem,
                                                            GenericOrderItem newItem, std::optional<QString> updatedByUser,
                                                            std::optional<int> itemIndex)
{
    if (oldItem.served)
        throw StateError(appLocalizations()->errorItemServedCannotChangeNote());
    auto userTask = userOrCurrent(updatedByUser);
    const QString user = co_await userTask;
    const auto order = findOrder(orderId);
    auto* found = m_orders.linesToChange(orderId);
    qsizetype index = -1;
    // Here sameLine gets oldItem unaltered, without the allowance for a changed quantity or weight
    // that the quantity update makes. If the line at the index does not match, the list is
    // searched for it.
    if (found && itemIndex && *itemIndex >= 0 && *itemIndex < found->size()
        && order_lines::sameLine((*found)[*itemIndex], oldItem))
        index = *itemIndex;
    else if (found)
        index = order_lines::findLine(*found, oldItem);
    if (index < 0)
        throw StateError(appLocalizations()->errorOrderNotFound());
    auto& lines = *found;
    if (lines[index].served)
        throw StateError(appLocalizations()->errorItemServedCannotChangeNote());

    // The old note is read before it is overwritten, because the history shows both. Only the note
    // is taken from newItem; a first note on a product named Suco reads: Suco: "(sem obs)" -> "sem
    // gelo".
    const std::optional<QString> oldNote = lines[index].note;
    lines[index].note = newItem.note;
    order->incrementVersion();
    const QString name = productNameOr(m_catalog, lines[index].productId, QStringLiteral("Produto"));
    order->addHistoryEntry(OrderHistoryAction::itemNoteChanged,
                           name + QStringLiteral(": \"") + noteOrPlaceholder(oldNote) + QStringLiteral("\" -> \"")
                               + noteOrPlaceholder(newItem.note) + QLatin1Char('"'),
                           user);
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderItemServed(ServedArgs args)
{
    auto userTask = userOrCurrent(args.updatedByUser);
    const QString user = co_await userTask;
    const auto order = findOrder(args.orderId);
    auto* found = m_orders.linesToChange(args.orderId);
    if (!found)
        throw StateError(appLocalizations()->errorOrderNotFound());
    auto& lines = *found;
    qsizetype index = args.itemIndex;
    // The probe is built from the arguments only when the index lies outside the list, for
    // instance -1; the first line with the same identity is then taken.
    if (index < 0 || index >= lines.size()) {
        GenericOrderItem probe;
        probe.productId = args.productId;
        probe.quantity = args.quantity;
        probe.saleMode = args.saleMode;
        probe.pizzaSelection = args.pizzaSelection;
        probe.weightKg = args.weightKg;
        probe.unitPrice = args.unitPrice;
        probe.note = args.note;
        index = -1;
        for (qsizetype i = 0; i < lines.size() && index < 0; ++i)
            if (order_lines::sameItemIdentity(lines[i], probe))
                index = i;
    }
    if (index < 0)
        throw StateError(appLocalizations()->errorOrderNotFound());

    auto& line = lines[index];
    // Kept from before the assignment so that the history gets an entry only when the flag flips.
    // Marking a served line as served again still raises the version and is announced and saved.
    const bool was = line.served;
    line.served = args.served;
    order->incrementVersion();
    if (was != args.served) {
        const QString name = productNameOr(m_catalog, line.productId, QStringLiteral("Produto"));
        order->addHistoryEntry(OrderHistoryAction::itemServed,
                               (args.served ? QStringLiteral("Marcado como servido: ") : QStringLiteral("Reaberto: "))
                                   + itemLabel(line, name),
                               user);
    }
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderItemAdditions(QString orderId, QList<GenericOrderItem> newItems,
                                                                 QString additionsDescription, std::optional<QString> user)
{
    // Fetched first, so an unknown order throws before any stock is counted or moved.
    const auto order = findOrder(orderId);
    const auto l10n = appLocalizations();

    // Additions take stock when the line is added, so a changed count moves stock by the difference. A
    // raise is checked as a new line's stock is, before anything moves: the editor's forecast was made on
    // the catalog as it was when it opened, and a waiter's terminal has none.
    const bool stockControl = m_runtime.enableStockControl;
    // Collects new minus old over all lines. A line of 2 pieces whose addition goes from 1 to 3
    // adds -2 and +6, a net demand of 4; unchanged additions cancel out. Additions that are
    // untracked or no longer in the catalog are left out on both sides.
    order_stock::StockDemand difference;
    if (stockControl) {
        const auto addDemand = [&](const QList<GenericOrderItem>& lines, int sign) {
            for (const auto& line : lines)
                for (const auto& [additionId, count] : line.additions) {
                    const Product* addition = findProduct(m_catalog, additionId);
                    if (addition && addition->stockTracking)
                        difference.add(additionId, sign * qint64(count) * line.quantity);
                }
        };
        // Has to read the stored lines before setLines replaces them, or the difference would
        // always come out as zero.
        addDemand(m_orders.items.value(orderId), -1);
        addDemand(newItems, +1);
        difference.validate(m_catalog, m_runtime, *l10n);
    }

    const bool stockChanged = stockControl && difference.take(m_catalog);
    m_orders.setLines(orderId, newItems);
    order->incrementVersion();
    // No lookup of the current user happens here: without a given user the entry carries an empty
    // name.
    order->addHistoryEntry(OrderHistoryAction::itemAdditionsChanged,
                           l10n->historyDescAdditionsChanged(additionsDescription), user.value_or(QString()));
    notifyOrderChangeOnly();
    if (stockChanged) {
        persistProductsLogged();
        notifyMenuChange();
    }
    persistOrdersLogged();
    // Nothing is awaited in this method, so this statement is what makes it a coroutine; a
    // StateError thrown above therefore reaches the caller through the task.
    co_return;
}

QCoro::Task<> OrdersStateFacade::markProductionItemsSent(QString orderId, QList<GenericOrderItem> sentItems)
{
    // An order without lines to change ends the call quietly, where the other line operations
    // throw.
    auto* found = m_orders.linesToChange(orderId);
    if (!found)
        co_return;
    auto& lines = *found;
    // Remembers which lines are already matched, so two identical sent items mark two separate
    // lines: the first takes position 0, the second position 1. A sent item that is no longer in
    // the order is skipped.
    QList<bool> marked(lines.size(), false);
    for (const auto& sent : sentItems) {
        const qsizetype i = order_lines::findLine(lines, sent, marked);
        if (i < 0)
            continue;
        marked[i] = true;
        auto& line = lines[i];
        // A served line keeps its sent quantity but still counts as matched. Otherwise the present
        // amount is written, not added: 0.45 for a line weighing 0.45 kg, 3.0 for one of 3 pieces.
        if (!line.served)
            line.productionSentQuantity = line.saleMode == ProductSaleMode::weight && line.weightKg
                                              ? *line.weightKg
                                              : double(line.quantity);
    }
    notifyOrderChangeOnly();
    persistOrders();
}

} // namespace mesavo

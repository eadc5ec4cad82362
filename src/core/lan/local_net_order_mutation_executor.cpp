/*
 * Applies the waiters' changes to orders: creating one, adding an item, and changing or removing a
 * line. run picks one of three paths. The two that touch an existing order read the payload first,
 * then look things up and make the change in a runLocked body, since the order can change while
 * the command waits. Refusals are thrown and execute turns them into failure results. After a
 * change the order is marked for the operator, a log line is written and the clients are notified;
 * creating and adding also acknowledge to the origin.
 */
#include "lan/local_net_order_mutation_executor.h"

#include "lan/local_net_localizations.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/order_number_service.h"

#include <limits>

namespace mesavo::lan {

namespace {

const QStringList& mutationTypes()
{
    static const QStringList types = {QStringLiteral("create_order"),         QStringLiteral("add_item"),
                                      QStringLiteral("remove_item"),          QStringLiteral("update_item_quantity"),
                                      QStringLiteral("update_item_note"),     QStringLiteral("update_item_served"),
                                      QStringLiteral("update_item_additions")};
    return types;
}

// Throws instead of returning null, so callers may dereference the result or call this just for
// the check.
GenericOrderPtr findOrder(const AppState& state, const QString& orderId)
{
    if (GenericOrderPtr order = state.findGenericOrder(orderId))
        return order;
    throw LocalNetCommandError(QStringLiteral("Pedido não encontrado"));
}

// The pointer leads into the state's own product list. Use it before the next co_await, as the
// callers here do, because the list may change while the coroutine is suspended.
const Product* findProduct(const AppState& state, const QString& id)
{
    for (const auto& p : state.products())
        if (p.id == id)
            return &p;
    return nullptr;
}

QString orderLockLine(const QString& orderId) { return QStringLiteral("🔒 Lock aplicado: pedido=") + orderId; }
QString bothLocksLine(const QString& orderId, const QString& productId)
{
    return QStringLiteral("🔒 Locks aplicados: pedido=%1, produto=%2").arg(orderId, productId);
}

// Addition id → whole count; zero counts are kept, negative ones refused.
Additions readAdditions(const Json& payload)
{
    Additions additions;
    const Json* value = json::find(payload, "additions");
    // Absent additions give an empty map, the same as an empty object; a caller that must tell
    // them apart has to look at the payload itself, as addItem does.
    if (json::isAbsent(value))
        return additions;
    if (!value->is_object())
        throw JsonReadError("additions: expected an object");
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (!json::isNumber(&it.value()))
            throw JsonReadError("additions." + it.key() + ": expected a number");
        // The fraction is cut off before the range check, so 2.9 counts as 2, -0.5 as 0 and 1000.9
        // as 1000, while -1 and 1001 are refused. The check also keeps the conversion to int
        // within range.
        const double count = std::trunc(it.value().get<double>());
        if (count < 0 || count > 1000)
            throw LocalNetCommandError(QStringLiteral("Quantidade de adicional inválida: %1").arg(count));
        additions.insert(json::fromUtf8(it.key()), int(count));
    }
    return additions;
}

// Which way a line's weight went, its quantity unchanged: 1 heavier, -1 lighter, 0 the same.
int weightDirection(const GenericOrderItem& after, const GenericOrderItem& before)
{
    // A missing weight counts as 0, so a line going from no weight to 0.5 kg is heavier.
    const double a = after.weightKg.value_or(0);
    const double b = before.weightKg.value_or(0);
    return a > b ? 1 : a < b ? -1 : 0;
}

// The order's version as the terminal last received it. Anything but a whole number is read as none, as
// the commands that ignored it did.
std::optional<int> knownVersion(const Json& payload)
{
    const Json* value = json::find(payload, "expectedVersion");
    if (!json::isInteger(value))
        return std::nullopt;
    // Compared as a double before the cast, because converting a value outside the range of int is
    // undefined behaviour.
    const double version = value->get<double>();
    if (version < std::numeric_limits<int>::min() || version > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(version);
}

std::optional<PizzaSelection> readPizza(const Json& payload)
{
    // Unlike malformed additions, a selection that is not an object is treated as absent and does
    // not fail the command.
    const Json* value = json::find(payload, "pizzaSelection");
    if (!value || !value->is_object())
        return std::nullopt;
    return PizzaSelection::fromJson(*value);
}

} // namespace

bool LocalNetOrderMutationCommandExecutor::canHandle(const QString& type) { return mutationTypes().contains(type); }

int LocalNetOrderMutationCommandExecutor::resolveItemIndex(const QList<GenericOrderItem>& items,
                                                           std::optional<int> index, const QString& productId,
                                                           const std::optional<QString>& note, bool exactNote)
{
    const auto matches = [&](const GenericOrderItem& item) {
        if (item.productId != productId)
            return false;
        // For a note change a missing old note is itself a condition: it matches just a line
        // without a note. For the other commands a missing note places no condition and the
        // product decides.
        if (exactNote)
            return item.note == note;
        return !note || item.note == note;
    };
    if (index && *index >= 0 && *index < items.size() && matches(items[*index]))
        return *index;
    for (int i = 0; i < items.size(); ++i)
        if (matches(items[i]))
            return i;
    throw LocalNetCommandError(QStringLiteral("Item não encontrado no pedido"));
}

QCoro::Task<LocalNetCommandResult> LocalNetOrderMutationCommandExecutor::execute(LocalNetCommandItemPtr item,
                                                                               LocalNetCommandContext context)
{
    // Covers payload errors, refusals from the bodies and exceptions of the state alike, so a
    // command that fails still yields a result.
    try {
        auto call = run(item, context);
        co_return co_await call;
    } catch (...) {
        co_return LocalNetCommandResult::failure(commandFailureText(std::current_exception()));
    }
}

QCoro::Task<LocalNetCommandResult> LocalNetOrderMutationCommandExecutor::run(LocalNetCommandItemPtr item,
                                                                           LocalNetCommandContext context)
{
    if (item->type == QLatin1String("create_order")) {
        auto call = createOrder(item, context);
        co_return co_await call;
    }
    if (item->type == QLatin1String("add_item")) {
        auto call = addItem(item, context);
        co_return co_await call;
    }
    // The list also contains create_order and add_item, but both were taken above, so what arrives
    // here is one of the five commands on an existing line.
    if (canHandle(item->type)) {
        auto call = itemCommand(item, context);
        co_return co_await call;
    }
    throw LocalNetCommandError(localNetAppLocalizations()->uiTipoMutacaoDesconhecido(item->type));
}

// Creates an order without runLocked, as there is no order id to lock yet. For that reason it
// checks the app state itself. The payload is read in full before the state is changed, so a bad
// field leaves no half-made order.
QCoro::Task<LocalNetCommandResult> LocalNetOrderMutationCommandExecutor::createOrder(LocalNetCommandItemPtr item,
                                                                                   LocalNetCommandContext context)
{
    const Json& p = item->payload;
    const QString typeName = json::textFormOr(p, "orderType");
    const auto type = genericOrderTypeByName(typeName);
    // A type that has a known name but is not one of these three is refused like an unknown name.
    if (!type || (*type != GenericOrderType::mesa && *type != GenericOrderType::balcao
                  && *type != GenericOrderType::delivery))
        throw LocalNetCommandError(QStringLiteral("Tipo de pedido inválido: ") + typeName);
    if (!context.appState)
        throw LocalNetCommandError(QStringLiteral("Estado do app não disponível"));
    AppState& state = *context.appState;

    OrdersStateFacade::CreateOrderArgs args;
    args.type = *type;
    const QString courierName = payload::optionalText(p, "courierNameSnapshot").value_or(QString()).trimmed();
    const QString courierId = payload::optionalText(p, "courierId").value_or(QString()).trimmed();
    args.label = payload::requireText(p, "label");
    args.customerId = payload::optionalText(p, "customerId");
    args.deliveryAddress = payload::optionalText(p, "deliveryAddress", payload::kMaxLongText);
    args.deliveryFee = payload::finiteNumberOr(p, "deliveryFee", 0);
    // The courier's name decides whether a courier is set. An id or a cost sent without a name is
    // dropped and the cost becomes 0; a name without an id is accepted and leaves the id unset.
    if (!courierName.isEmpty()) {
        args.courierNameSnapshot = courierName;
        if (!courierId.isEmpty())
            args.courierId = courierId;
        args.courierCost = payload::finiteNumberOr(p, "courierCost", 0);
        args.courierAssignedAt = Clock::now();
    } else {
        args.courierCost = 0;
    }
    args.createdBy = actorName(context, *item);

    const GenericOrderPtr order = state.createGenericOrderFromGarcom(args);
    state.markOrderAsUpdatedByGarcom(order->id, GarcomUpdateType::orderCreated);
    // The text is "#", the formatted number, " • " and the label, or the label alone for an order
    // without a number.
    const QString display = order->orderNumber
        ? QStringLiteral("#") + OrderNumberService::format(*order->orderNumber) + QStringLiteral(" • ") + order->label
        : order->label;
    context.addLog(QStringLiteral("✅ Pedido ") + display + QStringLiteral(" criado"));
    context.notifyClientsChanged();
    // The order exists by now, so a failed write is logged and not passed on. If it reached
    // execute, the terminal would be told that the command failed and could send it again,
    // creating a second order.
    try {
        context.io->sendCreateOrderAckToOrigin(*item, *order);
    } catch (...) {
        context.addLog(QStringLiteral("⚠️ Falha ao enviar ack direto ao criador: ")
                       + commandFailureText(std::current_exception()));
    }
    auto result = LocalNetCommandResult::ok(QStringLiteral("Pedido ") + display + QStringLiteral(" criado"));
    result.orderId = order->id;
    co_return result;
}

// Adds one item under the locks of both the order and the product. Inside them the order of steps
// is version, product, stock, change, mark, log, notify, acknowledge: whatever can refuse the item
// comes before the first change.
QCoro::Task<LocalNetCommandResult> LocalNetOrderMutationCommandExecutor::addItem(LocalNetCommandItemPtr item,
                                                                               LocalNetCommandContext context)
{
    const Json& p = item->payload;
    const QString orderId = payload::requireText(p, "orderId");
    const QString productId = payload::requireText(p, "productId");
    const auto expectedVersion = payload::optionalInteger(p, "expectedVersion");
    const int quantity = payload::requireQuantity(p, "quantity");
    const auto weightKg = payload::optionalWeight(p, "weightKg");
    const auto pizza = readPizza(p);
    const Additions additions = readAdditions(p);
    // Keeps "no additions sent" apart from "an empty set sent", since readAdditions returns an
    // empty map for both.
    const bool hasAdditions = !json::isAbsent(p, "additions");
    const auto note = payload::optionalText(p, "note", payload::kMaxLongText);
    const QString actor = actorName(context, *item);

    // The product is locked along with the order because the body compares the stock and then uses
    // it up. With the order lock alone, commands on two different orders could both pass the
    // comparison for the last unit.
    auto locked1 = runLocked(
        item, context, orderId, productId, bothLocksLine(orderId, productId), QStringLiteral("🔓 Locks liberados"),
        QStringLiteral("⏳ Recurso bloqueado - aguardando..."), QStringLiteral("Estado do app não disponível"),
        [&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            // The version is compared inside the lock, where another waiter's change made during
            // the wait is already visible. A terminal that sends no version skips the check; one
            // that sends an outdated version is refused and nothing is merged.
            if (expectedVersion) {
                const GenericOrderPtr order = findOrder(state, orderId);
                if (order->syncVersion != *expectedVersion)
                    throw LocalNetCommandError(
                        QStringLiteral("Conflito: Pedido foi modificado por outro garçom. Versão atual: %1")
                            .arg(order->syncVersion));
            }
            const Product* product = findProduct(state, productId);
            if (!product)
                throw LocalNetCommandError(QStringLiteral("Produto não encontrado"));
            // Stock is checked just when stock control is on in the app, the product tracks stock
            // and it is able to. For other products the item is added without a look at the stock.
            if (state.enableStockControl() && product->stockTracking && product->canUseStockTracking()) {
                const int delta = stockDeltaForOrderItem(quantity, product->saleMode, weightKg);
                const bool weighed = product->saleMode == ProductSaleMode::weight;
                const int floor = weighed ? state.minNegativeWeightStock() : state.minNegativeStock();
                // With negative stock forbidden, a stock of 3 and a delta of 5 is refused here
                // because 3 < 5.
                if (!state.allowNegativeStock() && product->stock < delta)
                    throw LocalNetCommandError(
                        QStringLiteral("Estoque insuficiente para %1 (atual: %2)").arg(product->name).arg(product->stock));
                // With negative stock allowed, the remainder may go down to the floor itself: 3 -
                // 5 = -2 passes with a floor of -2 and is refused with a floor of -1. Weighed
                // products have a floor of their own.
                if (state.allowNegativeStock() && product->stock - delta < floor) {
                    const QString label = weighed ? formatWeightStockGrams(floor, *localNetAppLocalizations())
                                                  : QString::number(floor);
                    throw LocalNetCommandError(QStringLiteral("Estoque nao pode ficar abaixo de ") + label);
                }
            }
            OrdersStateFacade::AddItemArgs args;
            args.orderId = orderId;
            args.productId = productId;
            args.quantity = quantity;
            args.note = note;
            // Left unset when the terminal sent none, so the state can tell this from an empty
            // set.
            if (hasAdditions)
                args.additions = additions;
            args.pizzaSelection = pizza;
            args.weightKg = weightKg;
            args.addedByUser = actor;
            auto call = state.addItemToGenericOrderFromGarcom(args);
            co_await call;

            // Read again after the await to include the change. The mark points at the last line,
            // so with three lines it is index 2; an empty list gives no index instead of -1.
            const int count = int(state.genericOrderItems().value(orderId).size());
            state.markOrderAsUpdatedByGarcom(orderId, GarcomUpdateType::itemAdded,
                                             count > 0 ? std::optional<int>(count - 1) : std::nullopt, productId);
            context.addLog(QStringLiteral("✅ Item adicionado ao pedido ") + orderId);
            context.notifyClientsChanged();
            // The item is already in the order, so a failed acknowledgement is logged and the
            // command still succeeds; a repeated add_item would add the item twice.
            try {
                context.io->sendOrderUpdatedAckToOrigin(*item, orderId);
            } catch (...) {
                context.addLog(QStringLiteral("⚠️ Falha ao enviar ack direto ao criador (add_item): ")
                               + commandFailureText(std::current_exception()));
            }
            co_return LocalNetCommandResult::ok(QStringLiteral("Item adicionado"));
        });
    co_return co_await locked1;
}

// Handles the five commands on an existing line. The first part reads and validates what the
// command's type needs; the body then finds the line under the lock and branches on the type
// again. A new type needs its case in both parts, since the body treats whatever is left at its
// end as update_item_additions.
QCoro::Task<LocalNetCommandResult> LocalNetOrderMutationCommandExecutor::itemCommand(LocalNetCommandItemPtr item,
                                                                                   LocalNetCommandContext context)
{
    const Json& p = item->payload;
    const QString type = item->type;
    const QString orderId = payload::requireText(p, "orderId");
    const QString productId = payload::requireText(p, "productId");
    const auto itemIndex = payload::optionalInteger(p, "itemIndex");
    const bool isNote = type == QLatin1String("update_item_note");
    // A note change carries two notes, so the one that identifies the line comes under "oldNote";
    // the other commands use "note".
    const auto note = payload::optionalText(p, isNote ? "oldNote" : "note", payload::kMaxLongText);
    const QString actor = actorName(context, *item);

    // Values each command needs, read before any lock.
    int newQuantity = 0;
    std::optional<int> since;
    std::optional<double> weightKg;
    QString newNote;
    bool served = false;
    ProductSaleMode saleMode = ProductSaleMode::unit;
    std::optional<PizzaSelection> pizza;
    Additions additions;
    if (type == QLatin1String("update_item_quantity")) {
        newQuantity = payload::requireQuantity(p, "newQuantity");
        weightKg = payload::optionalWeight(p, "weightKg");
        since = knownVersion(p);
    } else if (isNote) {
        newNote = payload::requireText(p, "newNote", payload::kMaxLongText);
    } else if (type == QLatin1String("update_item_served")) {
        // Required and strictly boolean: falling back to false could turn a served line into an
        // unserved one.
        const auto value = json::strictOptionalBool(p, "served");
        if (!value)
            throw JsonReadError("served: expected a boolean");
        served = *value;
        // Case and surrounding blanks are ignored; whatever is not "weight", a missing value
        // included, counts as sold by unit.
        saleMode = json::textFormOr(p, "saleMode").trimmed().toLower() == QLatin1String("weight") ? ProductSaleMode::weight
                                                                                                  : ProductSaleMode::unit;
        pizza = readPizza(p);
        weightKg = payload::optionalWeight(p, "weightKg");
    } else if (type == QLatin1String("update_item_additions")) {
        additions = readAdditions(p);
    }

    const bool withProduct = type == QLatin1String("update_item_quantity");
    // Of the five commands, just the quantity change asks for the product's lock besides the
    // order's. The lock, log and waiting texts below follow the same choice.
    const std::optional<QString> productLock = withProduct ? std::optional<QString>(productId) : std::nullopt;
    auto locked2 = runLocked(
        item, context, orderId, productLock, withProduct ? bothLocksLine(orderId, productId) : orderLockLine(orderId),
        withProduct ? QStringLiteral("🔓 Locks liberados") : QStringLiteral("🔓 Lock liberado"),
        withProduct ? QStringLiteral("⏳ Recurso bloqueado - aguardando...")
                    : localNetAppLocalizations()->uiPedidoBloqueadoAguardando(),
        withProduct ? QStringLiteral("Estado do app não disponível") : localNetAppLocalizations()->uiEstadoAppNaoDisponivel(),
        [&](AppState& state) -> QCoro::Task<LocalNetCommandResult> {
            // Called for its exception alone. Without it a vanished order would give an empty list
            // below and be reported as a missing item.
            findOrder(state, orderId);
            const QList<GenericOrderItem> items = state.genericOrderItems().value(orderId);
            // The position is worked out inside the lock, since lines may have moved since the
            // terminal last saw the order.
            const int position = resolveItemIndex(items, itemIndex, productId, note, isNote);
            // A copy, because it serves as the "before" side of the change and must stay as it was
            // while the state works on its own list.
            const GenericOrderItem line = items[position];
            const std::optional<int> markIndex = itemIndex ? std::optional<int>(position) : std::nullopt;
            // What every line change does once the state has it: mark it for the operator, log, answer.
            const auto changed = [&](GarcomUpdateType update, const QString& logLine, const QString& answer) {
                state.markOrderAsUpdatedByGarcom(orderId, update, markIndex, productId);
                context.addLog(logLine + orderId);
                context.notifyClientsChanged();
                return LocalNetCommandResult::ok(answer);
            };

            if (type == QLatin1String("remove_item")) {
                // Tested on the line as it stands under the lock, since it may have been served
                // after the terminal last showed it.
                if (line.served)
                    throw LocalNetCommandError(QStringLiteral("Não é possível excluir item já servido"));
                auto call = state.removeItemFromGenericOrder(orderId, line, actor);
                co_await call;
                co_return changed(GarcomUpdateType::itemRemoved, QStringLiteral("✅ Item removido do pedido "),
                                  QStringLiteral("Item removido"));
            }
            if (type == QLatin1String("update_item_quantity")) {
                if (line.served)
                    throw LocalNetCommandError(QStringLiteral("Não é possível alterar quantidade de item já servido"));
                // The terminal sends the quantity it shows, its own presses included: what other hands
                // changed on the line since the version it had is added, so no hand's press is lost.
                qint64 quantity = newQuantity;
                // If the terminal showed 2, its user pressed plus once and it sends 3, while
                // another device added 1 since that version, the result is 3 + 1 = 4. The device's
                // own id is passed so that its earlier presses, already in the sent number, are
                // not added again. Without a version, or without an answer from the state, the
                // sent number is used as it is.
                if (since)
                    quantity += state.quantityChangedByOthers(orderId, position, *since, item->deviceId).value_or(0);
                // Checked again because the sum can leave the range even though the sent number
                // was valid: 1 sent with -1 from others gives 0 and is refused. The sum is held in
                // 64 bits, so it cannot overflow before this test.
                if (quantity < 1 || quantity > 100000)
                    throw LocalNetCommandError(QStringLiteral("Quantidade inválida: %1").arg(quantity));
                GenericOrderItem updated = line;
                updated.quantity = int(quantity);
                // A weight that was not sent keeps the line's present one.
                updated.weightKg = weightKg ? weightKg : line.weightKg;
                // The quantity decides and the weight counts just when the quantity is equal: from
                // 2 to 3 gives 1, and 2 to 2 with 0.4 kg becoming 0.6 kg also gives 1.
                const int direction = updated.quantity != line.quantity
                                          ? updated.quantity - line.quantity
                                          : weightDirection(updated, line);
                // Nothing differs, so the command succeeds without a change, a mark, a log line or
                // a notification. This also covers a command whose effect is already in place.
                if (direction == 0)
                    co_return LocalNetCommandResult::ok(QStringLiteral("Quantidade atualizada"));
                auto call = state.updateGenericOrderItemQuantity(orderId, line, updated, position, actor, item->deviceId);
                co_await call;
                co_return changed(direction > 0 ? GarcomUpdateType::quantityUp : GarcomUpdateType::quantityDown,
                                  QStringLiteral("✅ Quantidade atualizada no pedido "),
                                  QStringLiteral("Quantidade atualizada"));
            }
            if (isNote) {
                if (line.served)
                    throw LocalNetCommandError(QStringLiteral("Não é possível alterar observação de item já servido"));
                // The changed copy travels together with the untouched line, so the state receives
                // both the old and the new note.
                GenericOrderItem updated = line;
                updated.note = newNote;
                auto call = state.updateGenericOrderItemNote(orderId, line, updated, actor);
                co_await call;
                co_return changed(GarcomUpdateType::noteChanged, QStringLiteral("✅ Observação atualizada no pedido "),
                                  QStringLiteral("Observação atualizada"));
            }
            if (type == QLatin1String("update_item_served")) {
                OrdersStateFacade::ServedArgs args;
                args.itemIndex = position;
                args.served = served;
                args.note = line.note;
                args.orderId = orderId;
                // A pizza selection or weight sent by the terminal takes precedence over the
                // line's own. Note, unit price, product and quantity come from the host's line, so
                // an outdated terminal cannot alter them by marking an item served.
                args.pizzaSelection = pizza ? pizza : line.pizzaSelection;
                args.unitPrice = line.unitPrice;
                args.productId = line.productId;
                args.quantity = line.quantity;
                args.saleMode = saleMode;
                args.weightKg = weightKg ? weightKg : line.weightKg;
                args.updatedByUser = actor;
                auto call = state.updateGenericOrderItemServed(args);
                co_await call;
                co_return changed(GarcomUpdateType::served, QStringLiteral("✅ Status servido atualizado no pedido "),
                                  QStringLiteral("Status servido atualizado"));
            }

            // update_item_additions
            OrderedMap<QString, double> prices;
            // Prices are taken from the host's products and not from the payload. An unknown
            // addition fails the whole command here, before the state has been touched. Additions
            // with a count of 0 need a known product as well.
            for (const QString& id : additions.keys()) {
                const Product* addition = findProduct(state, id);
                if (!addition)
                    throw LocalNetCommandError(QStringLiteral("Produto adicional %1 não encontrado").arg(id));
                prices.insert(id, addition->price);
            }
            // The order engine moves the additions' stock by the changed counts together with the lines, so
            // a refused change leaves stock and order as they were; moving it here as well would count twice.
            GenericOrderItem updated = line;
            // Clears the record of how much of the line was sent to production, because that
            // record belongs to the line with its earlier additions.
            updated.productionSentQuantity.reset();
            updated.additions = additions;
            updated.additionPrices = prices;
            // The state takes the full list of lines for this change, not a before and after pair
            // as in the other branches, so the untouched lines have to be passed along; a line
            // missing from the list would be missing from the request.
            QList<GenericOrderItem> newItems = items;
            newItems.removeAt(position);
            newItems.append(updated);
            // The name is just text passed with the change, so a product no longer in the list
            // falls back to "Produto" and does not fail the command, unlike a missing addition
            // above. It is copied before the await because the pointer may not outlast it.
            const Product* named = findProduct(state, productId);
            const QString productName = named ? named->name : QStringLiteral("Produto");
            auto change = state.updateGenericOrderItemAdditions(orderId, newItems, productName, actor);
            co_await change;
            co_return changed(GarcomUpdateType::additionsChanged, QStringLiteral("✅ Adicionais atualizados no pedido "),
                              QStringLiteral("Adicionais atualizados"));
        });
    // Awaited here, in the function whose locals the body captured by reference; handing the task
    // out unawaited would leave those references dangling.
    co_return co_await locked2;
}

} // namespace mesavo::lan

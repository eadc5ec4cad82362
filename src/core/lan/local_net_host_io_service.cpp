/*
 * Builds frames from the current state and the stored preferences and sends them to all approved
 * clients, to one client, or to the client a command came from. Order lists and details pass
 * through the frame cache, while menu, payment method, customer and courier frames are encoded on
 * each call. The state is asked for anew in each method and may be null, in which case most
 * methods return without sending. Failed broadcasts are logged and do not stop the other clients,
 * but a failed acknowledgement to a command's origin throws to the caller.
 */
#include "lan/local_net_host_io_service.h"

#include "lan/local_net_service.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "state/state_error.h"

namespace mesavo::lan {

LocalNetHostIoService::LocalNetHostIoService(LocalNetService& host, PreferenceStore& preferences, StateProvider state)
    : m_host(host), m_preferences(preferences), m_state(std::move(state))
{
}

bool LocalNetHostIoService::hasSockets() const { return !m_host.getClients().isEmpty(); }

// Returns how many sends succeeded. A client that fails gets a log line with the caller's prefix,
// and the loop goes on to the next one.
int LocalNetHostIoService::sendToAll(const QStringList& clients, const QString& frame, const QString& failurePrefix)
{
    int sent = 0;
    for (const QString& id : clients) {
        if (m_host.sendToClient(id, frame))
            ++sent;
        else
            m_host.addLog(failurePrefix + QStringLiteral("cliente %1 desconectado").arg(id));
    }
    return sent;
}

void LocalNetHostIoService::broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries)
{
    // Checked first, so that without approved clients nothing is encoded and the cache stays as it
    // was.
    const QStringList approved = m_host.approvedClientIds();
    if (approved.isEmpty())
        return;
    AppState* state = m_state();
    // Without a state the cash session is reported as closed.
    const bool cashOpen = state && state->currentCashSession() != nullptr;
    const QString frame = m_frames.ordersSnapshot(summaries, cashOpen);
    const int sent = sendToAll(approved, frame, QStringLiteral("Erro ao enviar snapshot: "));
    if (sent > 0)
        m_host.addLog(QStringLiteral("Snapshot enviado: %1 pedidos -> %2/%3 clientes")
                          .arg(summaries.size())
                          .arg(sent)
                          .arg(approved.size()));
}

void LocalNetHostIoService::broadcastOrdersUpdate(bool hostRunning)
{
    AppState* state = m_state();
    if (!hostRunning || !state)
        return;
    // One list serves the whole update, so the details sent are those of the orders in the
    // snapshot before them: 12 orders give one snapshot and then 12 detail frames.
    const auto summaries = state->buildGarcomSnapshot();
    broadcastOrdersSnapshot(summaries);
    for (const auto& summary : summaries)
        broadcastOrderDetail(summary.id);
    // Runs after the loop, when the listed orders have their details cached, so what goes is the
    // frames of orders no longer listed, including those sendOrderDetail read back from the store.
    m_frames.keepDetailsOf(summaries);
    m_host.addLog(QStringLiteral("Sync: %1 pedidos -> %2 garcons").arg(summaries.size()).arg(m_host.getClients().size()));
}

void LocalNetHostIoService::broadcastOrderDetail(const QString& orderId)
{
    AppState* state = m_state();
    const QStringList approved = m_host.approvedClientIds();
    if (!state || approved.isEmpty())
        return;
    // A missing order is thrown inside the try so that it is logged in the same way as a failed
    // encoding. Nothing escapes, so one bad order does not keep broadcastOrdersUpdate from sending
    // the rest.
    try {
        const GenericOrderPtr order = state->findGenericOrder(orderId);
        if (!order)
            throw StateError(state->localization()->errorOrderNotFound());
        const QString frame = m_frames.orderDetail(*order, state->genericOrderItems().value(orderId));
        const int sent = sendToAll(approved, frame, QStringLiteral("Erro ao enviar detalhes do pedido: "));
        if (sent > 0)
            m_host.addLog(QStringLiteral("Detalhes do pedido %1 enviados para %2 garcons").arg(order->label).arg(sent));
    } catch (...) {
        m_host.addLog(QStringLiteral("Erro ao broadcast de detalhes do pedido: ") + commandFailureText(std::current_exception()));
    }
}

// Without a state the defaults of MenuConfig are returned unchanged.
MenuConfig LocalNetHostIoService::menuConfig() const
{
    MenuConfig config;
    if (AppState* state = m_state()) {
        config.enableStockControl = state->enableStockControl();
        config.allowNegativeStock = state->allowNegativeStock();
        config.minNegativeStock = state->minNegativeStock();
        config.minNegativeWeightStock = state->minNegativeWeightStock();
        config.waiterPaymentsEnabled = state->waiterPaymentsEnabled();
    }
    return config;
}

// Needs an attached state, which both callers check before they call.
QString LocalNetHostIoService::menuFrame(MenuProductForm form) const
{
    AppState* state = m_state();
    QList<Product> products = state->products();
    // The compact form leaves out inactive products, the full one keeps them. The removal works on
    // the local list, so the state's products are untouched.
    if (form == MenuProductForm::compact)
        products.removeIf([](const Product& p) { return !p.active; });
    return LocalNetProtocol::encodeMenuList(state->categories(), products, form, state->productionSectors(), menuConfig());
}

QCoro::Task<void> LocalNetHostIoService::broadcastMenu()
{
    AppState* state = m_state();
    const QStringList approved = m_host.approvedClientIds();
    if (!state || approved.isEmpty())
        co_return;
    // Both frames are encoded once, before the loop, and the same text goes to each client.
    const QString menu = menuFrame(MenuProductForm::full);
    const QString methods = LocalNetProtocol::encodePaymentMethodsList(PaymentMethodsRepository(m_preferences).load());
    int sent = 0;
    for (const QString& id : approved) {
        // A client counts as served only if both frames were sent. When the menu fails, the
        // payment methods are not tried, and the client gets a single log line.
        if (m_host.sendToClient(id, menu) && m_host.sendToClient(id, methods))
            ++sent;
        else
            m_host.addLog(QStringLiteral("Erro ao enviar cardapio: cliente %1 desconectado").arg(id));
    }
    if (sent > 0)
        m_host.addLog(QStringLiteral("Cardapio enviado: %1 categorias, %2 produtos -> %3/%4 clientes")
                          .arg(state->categories().size())
                          .arg(state->products().size())
                          .arg(sent)
                          .arg(approved.size()));
}

// The customers are loaded from the preferences and not taken from the state, so this works with
// no state attached. A failure while loading or encoding ends in the log and does not reach the
// change stream that called.
void LocalNetHostIoService::broadcastCustomersUpdate()
{
    const QStringList approved = m_host.approvedClientIds();
    if (approved.isEmpty())
        return;
    try {
        const auto customers = CustomerPersistence(m_preferences).load();
        const QString frame = LocalNetProtocol::encodeCustomersList(customers);
        const int sent = sendToAll(approved, frame, QStringLiteral("Erro ao enviar lista de clientes: "));
        if (sent > 0)
            m_host.addLog(QStringLiteral("Lista de clientes atualizada enviada para %1 garcons (%2 clientes)")
                              .arg(sent)
                              .arg(customers.size()));
    } catch (...) {
        m_host.addLog(QStringLiteral("Erro ao broadcast de clientes: ") + commandFailureText(std::current_exception()));
    }
}

void LocalNetHostIoService::broadcastDeliveryCouriersUpdate()
{
    const QStringList approved = m_host.approvedClientIds();
    // The couriers come from the preferences too, but here an attached state is required before
    // anything is sent.
    if (!m_state() || approved.isEmpty())
        return;
    try {
        const auto couriers = DeliveryCourierPersistence(m_preferences).load();
        const QString frame = LocalNetProtocol::encodeDeliveryCouriersList(couriers);
        const int sent = sendToAll(approved, frame, QStringLiteral("Erro ao enviar lista de motoboys: "));
        if (sent > 0)
            m_host.addLog(QStringLiteral("Lista de motoboys atualizada enviada para %1 garcons (%2 motoboys)")
                              .arg(sent)
                              .arg(couriers.size()));
    } catch (...) {
        m_host.addLog(QStringLiteral("Erro ao broadcast de motoboys: ") + commandFailureText(std::current_exception()));
    }
}

// Sends one client, in this order, the orders, the full menu, the payment methods and the
// couriers; order details and customers are not part of it. Each frame is tried whatever became of
// the one before, and with no state nothing is sent at all.
QCoro::Task<void> LocalNetHostIoService::sendInitialPayloadForClient(QString clientId)
{
    AppState* state = m_state();
    if (!state)
        co_return;
    const bool cashOpen = state->currentCashSession() != nullptr;
    const auto summaries = state->buildGarcomSnapshot();
    // Taken from the same cache as the broadcasts, so a client that joins between two changes
    // costs little encoding.
    m_host.sendToClient(clientId, m_frames.ordersSnapshot(summaries, cashOpen));
    m_host.addLog(QStringLiteral("Snapshot enviado: %1 pedidos (caixa %2)")
                      .arg(summaries.size())
                      .arg(cashOpen ? QStringLiteral("aberto") : QStringLiteral("fechado")));
    m_host.sendToClient(clientId, menuFrame(MenuProductForm::full));
    m_host.sendToClient(clientId,
                        LocalNetProtocol::encodePaymentMethodsList(PaymentMethodsRepository(m_preferences).load()));
    m_host.sendToClient(clientId,
                        LocalNetProtocol::encodeDeliveryCouriersList(DeliveryCourierPersistence(m_preferences).load()));
}

void LocalNetHostIoService::sendError(const QString& clientId, const QString& code, const QString& message)
{
    m_host.sendError(clientId, code, message);
}

// False means that there is no state, that the order is neither in memory nor in the store, or
// that the send failed.
bool LocalNetHostIoService::sendOrderDetail(const QString& clientId, const QString& orderId)
{
    AppState* state = m_state();
    if (!state)
        return false;
    if (const GenericOrderPtr order = state->findGenericOrder(orderId))
        return m_host.sendToClient(clientId, m_frames.orderDetail(*order, state->genericOrderItems().value(orderId)));
    // One memory let go of is read back from the store with its lines.
    const auto stored = state->orderHistory().orders(OrderSelection::withIds({orderId}), 1);
    if (stored.orders.isEmpty())
        return false;
    // This frame enters the cache like any other detail, and keepDetailsOf can drop it at a later
    // update if the order is not listed.
    return m_host.sendToClient(clientId, m_frames.orderDetail(*stored.orders.first(), stored.items.value(orderId)));
}

void LocalNetHostIoService::sendAckWithOrderDetail(const QString& clientId, const QString& orderId,
                                                   const QString& message)
{
    // The plain ACK goes first, and if it cannot be sent the detail is not tried either. A missing
    // state ends the method after the ACK, which has then already gone out.
    if (!m_host.sendToClient(clientId, LocalNetProtocol::encodeAck(message))) {
        m_host.addLog(QStringLiteral("Erro ao enviar ACK: cliente %1 desconectado").arg(clientId));
        return;
    }
    AppState* state = m_state();
    if (!state)
        return;
    if (sendOrderDetail(clientId, orderId))
        m_host.addLog(QStringLiteral("📤 Detalhes do pedido %1 enviados com ACK").arg(orderId));
    else
        m_host.addLog(QStringLiteral("⚠️ Erro ao enviar detalhes com ACK: ") + state->localization()->errorOrderNotFound());
}

// Finds where the answer to a command should go now, which need not be the connection it came
// from. If device d7 sent it as client c1 and has since come back as c4, the loop finds d7 under
// c4 and returns c4.
std::optional<QString> LocalNetHostIoService::originClientId(const LocalNetCommandQueueItem& command) const
{
    const QStringList approved = m_host.approvedClientIds();
    if (!command.deviceId.isEmpty())
        for (const QString& id : approved)
        {
            const auto device = m_host.deviceIdOfClient(id);
            // A client without a device id stands for itself by its client id, the same rule as
            // actingDeviceId in the binding, so the two must change together.
            if ((device && !device->isEmpty() ? *device : id) == command.deviceId)
                return id;
        }
    // Reached when the command has no device id or no approved client matches it. The original
    // client is used only if it is still approved, otherwise there is no one to answer.
    if (approved.contains(command.clientId))
        return command.clientId;
    return std::nullopt;
}

// Prefers the state's own summary and falls back to one made from the order alone. With a null
// order the result is a bare summary holding the id and the status "open". A non-null order needs
// an attached state, since m_state() is then used directly.
GarcomOrderSummary LocalNetHostIoService::summaryFor(const QString& orderId, const GenericOrder* order) const
{
    // The order is the first with the id, as the snapshot's entry would be (ids are unique).
    if (order) {
        if (auto summary = m_state()->garcomSummaryOf(*order))
            return *summary;
        return GarcomOrderSummary::fromOrder(*order);
    }
    GarcomOrderSummary fallback;
    fallback.id = orderId;
    fallback.status = QStringLiteral("open");
    return fallback;
}

void LocalNetHostIoService::sendOrderUpdatedAckToOrigin(const LocalNetCommandQueueItem& command, const QString& orderId)
{
    AppState* state = m_state();
    // With no origin left the method returns quietly; it throws only when an approved client was
    // found and the send to it failed.
    const auto origin = originClientId(command);
    if (!state || !origin)
        return;
    const GenericOrderPtr order = state->findGenericOrder(orderId);
    const auto items = state->genericOrderItems().value(orderId);
    const GarcomOrderSummary summary = summaryFor(orderId, order.get());
    // An existing order goes through the cache, which reuses its detail text. A null order cannot,
    // because the cache needs the record, so the protocol encodes that frame directly.
    const QString frame = order ? m_frames.orderUpdatedAck(*order, items, summary)
                                : LocalNetProtocol::encodeOrderUpdatedAck(orderId, nullptr, items, summary);
    // Thrown and not just logged, so the caller learns that the origin did not get its
    // acknowledgement.
    if (!m_host.sendToClient(*origin, frame))
        throw std::runtime_error("cliente originador desconectado");
    m_host.flushClient(*origin);
    m_host.addLog(QStringLiteral("📤 Enviado order_updated_ack para cliente originador"));
}

// The order is passed in by the caller and not looked up, but its items still come from the state,
// and an id unknown there gives an empty list. The frame is encoded directly and leaves the cache
// alone.
void LocalNetHostIoService::sendCreateOrderAckToOrigin(const LocalNetCommandQueueItem& command, const GenericOrder& order)
{
    AppState* state = m_state();
    const auto origin = originClientId(command);
    if (!state || !origin)
        return;
    const auto items = state->genericOrderItems().value(order.id);
    const QString frame = LocalNetProtocol::encodeCreateOrderAck(order, items, summaryFor(order.id, &order));
    // Fails in the same way as the update acknowledgement, by throwing, and the success line below
    // is then not logged.
    if (!m_host.sendToClient(*origin, frame))
        throw std::runtime_error("cliente originador desconectado");
    m_host.addLog(QStringLiteral("📤 Enviado create_order_ack para cliente originador"));
}

} // namespace mesavo::lan

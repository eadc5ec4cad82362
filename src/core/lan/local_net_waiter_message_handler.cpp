/*
 * Answers the JSON messages of a waiter's terminal. The type text picks one of two paths: a type
 * found in the route table becomes a queue item whose completion callback builds the reply once
 * the command has run, and the other types go to a coroutine that answers them itself. The same
 * table decides which error code a failed command carries and whether its success brings the order
 * detail along. The class keeps no state of its own: host, services and callbacks arrive in the
 * context, and the host pointer is watched wherever a reply can come after a wait.
 */
#include "lan/local_net_waiter_message_handler.h"

#include "lan/local_net_localizations.h"
#include "lan/local_net_service.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"

#include <QPointer>

namespace mesavo::lan {

namespace {

// How one queued command is answered. withDetail matters only on success: the acknowledgement then
// goes out together with the order's detail instead of alone. failureCode may be empty but not
// null, because it is turned into a QString without a test.
struct Route {
    const char* type;
    const char* failureCode;
    bool withDetail;
};

const QList<Route>& queuedRoutes()
{
    // A type listed here is queued, and one that is not listed is treated as a query. The last two
    // have an empty code because answerCommand replies to them with an acknowledgement frame of
    // their own and returns before it reads the route.
    static const QList<Route> routes = {
        {"create_order", "CREATE_ORDER_FAILED", false},
        {"add_item", "ADD_ITEM_FAILED", false},
        {"remove_item", "REMOVE_ITEM_FAILED", true},
        {"update_item_quantity", "UPDATE_QUANTITY_FAILED", true},
        {"update_item_note", "UPDATE_NOTE_FAILED", true},
        {"update_item_served", "UPDATE_SERVED_FAILED", true},
        {"update_item_additions", "UPDATE_ADDITIONS_FAILED", true},
        {"update_order_adjustments", "UPDATE_ADJUSTMENTS_FAILED", true},
        {"add_payment", "ADD_PAYMENT_FAILED", true},
        {"clear_payments", "CLEAR_PAYMENTS_FAILED", true},
        {"remove_payment", "REMOVE_PAYMENT_FAILED", true},
        {"set_delivery_settlement_plan", "SET_DELIVERY_SETTLEMENT_PLAN_FAILED", true},
        {"close_order", "", false},
        {"print_order", "", false},
    };
    return routes;
}

// Compares the whole type, case included, so "Add_Item" finds nothing. The pointer leads into the
// static list, which is not changed after it is built, so callers may keep it. Null means that the
// type is not queued.
const Route* routeFor(const QString& type)
{
    for (const auto& r : queuedRoutes())
        if (type == QLatin1String(r.type))
            return &r;
    return nullptr;
}

QString orderIdOf(const Json& message) { return json::textFormOr(message, "orderId"); }

// Builds the reply of one queued command once it has run (or failed without a result).
void answerCommand(LocalNetService* host, LocalNetHostIoService* io, const QString& clientId, const QString& type,
                   const Json& message, const QString& requestId, const std::optional<LocalNetCommandResult>& result,
                   std::exception_ptr failure)
{
    // The exception is consulted only when there is no result. A command that ran and was refused
    // explains itself through result->error, even if that text is empty.
    const QString failureText = result ? result->error : commandFailureText(failure);
    const bool success = result && result->success;
    const QString orderId = orderIdOf(message);
    // This reply has a frame of its own, with the request id and a success flag, so a refused
    // closing is reported here and not through sendError. A failure with no text of its own gets
    // the fixed Portuguese one.
    if (type == QLatin1String("close_order")) {
        const QString text = success && !result->message.isEmpty() ? result->message
            : !failureText.isEmpty()                              ? failureText
                                                                  : QStringLiteral("Falha ao fechar pedido");
        host->sendToClient(clientId, LocalNetProtocol::encodeCloseOrderAck(
                                         requestId, orderId, success,
                                         success ? QStringLiteral("CLOSE_ORDER_SUCCESS") : QStringLiteral("CLOSE_ORDER_FAILED"),
                                         text));
        // The detail follows the acknowledgement, and only when the command's result asks for it.
        // A command that ended in an exception has no result, so nothing is resent then.
        if (!success && result && result->resendOrderDetail)
            io->sendOrderDetail(clientId, orderId);
        return;
    }
    if (type == QLatin1String("print_order")) {
        const QString code = result && result->code ? *result->code : QStringLiteral("PRINT_FAILED");
        const QString text = success && !result->message.isEmpty() ? result->message
            : !failureText.isEmpty()                              ? failureText
                                                                  : QStringLiteral("Falha ao imprimir pedido");
        Json frame = Json::object();
        frame["type"] = "print_order_ack";
        frame["requestId"] = json::text(requestId);
        // The id goes back as the JSON value that was received, not as its text form: a request
        // with 15 gets 15 and one with "15" gets "15". A message without the field gets null.
        const Json* id = json::find(message, "orderId");
        frame["orderId"] = id ? *id : Json(nullptr);
        frame["success"] = success;
        frame["code"] = json::text(code);
        frame["message"] = json::text(text);
        host->sendToClient(clientId, LocalNetProtocol::dump(frame));
        host->addLog(success ? QStringLiteral("✅ Impressão confirmada: ") + orderId
                             : QStringLiteral("❌ Falha na impressão: ") + failureText);
        return;
    }
    // Closing and printing have returned by now, so a route found here has a real failure code.
    // The tests for a null route are a fallback, since handleMessage queues only types that have
    // one.
    const Route* route = routeFor(type);
    if (success) {
        if (route && route->withDetail)
            io->sendAckWithOrderDetail(clientId, orderId, result->message);
        else
            host->sendToClient(clientId, LocalNetProtocol::encodeAck(result->message));
        return;
    }
    // The error goes out first and the order detail after it, if the result asks for one. This
    // does not depend on withDetail, which concerns success alone.
    io->sendError(clientId, QString::fromLatin1(route ? route->failureCode : "SERVER_ERROR"), failureText);
    if (result && result->resendOrderDetail)
        io->sendOrderDetail(clientId, orderId);
}

} // namespace

bool LocalNetWaiterMessageHandler::isQueued(const QString& type) { return routeFor(type) != nullptr; }

// An empty answer has two meanings: the type is not queued, or it is one of the two answered by
// acknowledgement. Use isQueued to tell them apart.
QString LocalNetWaiterMessageHandler::failureCode(const QString& type)
{
    const Route* r = routeFor(type);
    return r ? QString::fromLatin1(r->failureCode) : QString();
}

// The parameters are taken by value so that the coroutine's frame owns them; references to a
// caller's variables could dangle once it suspends. The type is read before the message is moved
// on.
QCoro::Task<void> LocalNetWaiterMessageHandler::handleMessage(Context context, QString clientId, Json message)
{
    const QString type = json::textFormOr(message, "type");
    if (isQueued(type)) {
        queueCommand(context, clientId, type, std::move(message));
        co_return;
    }
    auto call = answerQuery(context, clientId, type, std::move(message));
    co_await call;
}

void LocalNetWaiterMessageHandler::queueCommand(const Context& context, const QString& clientId, const QString& type,
                                                Json message)
{
    QString requestId;
    // Only these two acknowledgements echo a request id, so for the other commands it stays empty.
    if (type == QLatin1String("close_order") || type == QLatin1String("print_order")) {
        requestId = json::textFormOr(message, "requestId");
        if (type == QLatin1String("print_order"))
            context.host->addLog(QStringLiteral("🖨️ Comando de impressão recebido do garçom"));
    }
    auto item = std::make_shared<LocalNetCommandQueueItem>();
    item->clientId = clientId;
    item->type = type;
    // Without a lookup callback the client id stands in for the device id.
    item->deviceId = context.actingDeviceId ? context.actingDeviceId(clientId) : clientId;
    // The payload must be copied before the callback below moves the message into itself. In the
    // other order the queue item would hold a moved-from value.
    item->payload = message;
    // The command may finish after the host has been destroyed. The QPointer then reads null and
    // the callback drops the reply. The io pointer is captured plain and used only after that
    // test, so it has to live as long as the host.
    QPointer<LocalNetService> host(context.host);
    LocalNetHostIoService* io = context.io;
    item->complete = [host, io, clientId, type, message = std::move(message),
                      requestId](std::optional<LocalNetCommandResult> result, std::exception_ptr failure) {
        if (!host)
            return;
        answerCommand(host, io, clientId, type, message, requestId, result, failure);
        host->flushClient(clientId);
    };
    // enqueue must be set: calling an empty std::function throws. The callback owns copies of all
    // the texts it needs, so nothing here has to outlive this call.
    context.enqueue(std::move(item));
}

// Each branch sets failureCode before it does anything that can throw, so the handler at the end
// knows which error to send. A new branch must do the same, or its exceptions go unanswered. A
// type that matches no branch ends without a reply.
QCoro::Task<void> LocalNetWaiterMessageHandler::answerQuery(Context context, QString clientId, QString type, Json message)
{
    LocalNetService& host = *context.host;
    AppState* state = context.appState;
    const QString noState = QStringLiteral("Estado do app não disponível");
    const QString noStateShort = QStringLiteral("AppState não disponível");
    QString failureCode;
    try {
        if (type == QLatin1String("get_order_detail")) {
            failureCode = QStringLiteral("GET_ORDER_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noState);
                co_return;
            }
            const QString orderId = json::requireText(message, "orderId");
            if (!context.io->sendOrderDetail(clientId, orderId)) {
                // A false from sendOrderDetail is an error only if the history does not know the
                // order either; the throw then becomes GET_ORDER_FAILED. For a known order the
                // query ends with no error and no log line.
                if (!state->orderHistory().any(OrderSelection::withIds({orderId})))
                    throw std::runtime_error(localNetAppLocalizations()->errorOrderNotFound().toStdString());
                co_return;
            }
            host.addLog(QStringLiteral("📤 Detalhes do pedido %1 enviados").arg(orderId));
        } else if (type == QLatin1String("get_customers")) {
            // Needs only the preferences, so unlike the other queries it also works without an
            // AppState.
            failureCode = QStringLiteral("GET_CUSTOMERS_FAILED");
            const auto customers = CustomerPersistence(*context.preferences).load();
            host.sendToClient(clientId, LocalNetProtocol::encodeCustomersList(customers));
            host.addLog(QStringLiteral("📋 Lista de clientes enviada: %1").arg(customers.size()));
        } else if (type == QLatin1String("create_customer")) {
            failureCode = QStringLiteral("CREATE_CUSTOMER_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noStateShort);
                co_return;
            }
            const auto name = json::optionalText(message, "name");
            const auto address = json::optionalText(message, "address");
            const QString number = json::optionalText(message, "number").value_or(QString());
            const QString phone = json::optionalText(message, "phone").value_or(QString());
            const double fee = json::strictOptionalNumber(message, "deliveryFee").value_or(0);
            if (!name || name->isEmpty() || !address || address->isEmpty()) {
                host.sendError(clientId, QStringLiteral("INVALID_DATA"), QStringLiteral("Nome e endereço são obrigatórios"));
                co_return;
            }
            // The host can be destroyed while addCustomer is awaited, which would leave the host
            // reference dangling. The guard is therefore tested before anything is sent.
            QPointer<LocalNetService> guard(&host);
            auto call = state->addCustomer(*address, *name, number, phone, fee);
            const Customer customer = co_await call;
            if (!guard)
                co_return;
            host.sendToClient(clientId, LocalNetProtocol::encodeCustomerCreated(customer.id, customer.name,
                                                                                customer.address, customer.phone));
            host.addLog(QStringLiteral("✅ Cliente criado: %1 (ID: %2)").arg(customer.name, customer.id));
            context.io->broadcastCustomersUpdate();
        } else if (type == QLatin1String("get_delivery_couriers")) {
            failureCode = QStringLiteral("GET_DELIVERY_COURIERS_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noState);
                co_return;
            }
            const auto couriers = DeliveryCourierPersistence(*context.preferences).load();
            host.sendToClient(clientId, LocalNetProtocol::encodeDeliveryCouriersList(couriers));
            host.addLog(QStringLiteral("🛵 Motoboys enviados: %1").arg(couriers.size()));
        } else if (type == QLatin1String("create_delivery_courier")) {
            failureCode = QStringLiteral("CREATE_DELIVERY_COURIER_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noStateShort);
                co_return;
            }
            // Trimmed before the test, so a name of blanks is refused as missing.
            const QString name = json::optionalText(message, "name").value_or(QString()).trimmed();
            if (name.isEmpty()) {
                host.sendError(clientId, QStringLiteral("INVALID_DATA"), QStringLiteral("Nome do motoboy é obrigatório"));
                co_return;
            }
            // The whole list is loaded, extended and saved with no co_await in between, so no
            // other coroutine on this thread can change it meanwhile. A wait added here could lose
            // a courier saved by someone else.
            DeliveryCourierPersistence store(*context.preferences);
            QList<DeliveryCourier> couriers = store.load();
            DeliveryCourier courier;
            courier.id = QStringLiteral("courier_%1").arg(Clock::currentEpochMicroseconds());
            courier.name = name;
            courier.phone = json::optionalText(message, "phone").value_or(QString()).trimmed();
            courier.defaultDeliveryCost = json::strictOptionalNumber(message, "defaultDeliveryCost").value_or(0);
            courier.note = json::optionalText(message, "note").value_or(QString()).trimmed();
            courier.active = json::strictOptionalBool(message, "active").value_or(true);
            couriers.append(courier);
            // Saved before any reply: if saving throws, the terminal gets the failure code and no
            // courier is announced.
            store.save(couriers);
            host.sendToClient(clientId, LocalNetProtocol::encodeDeliveryCourierCreated(courier));
            host.sendToClient(clientId, LocalNetProtocol::encodeDeliveryCouriersList(couriers));
            host.addLog(QStringLiteral("✅ Motoboy criado via garçom: ") + name);
            context.io->broadcastDeliveryCouriersUpdate();
        } else if (type == QLatin1String("get_menu")) {
            failureCode = QStringLiteral("GET_MENU_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noState);
                host.addLog(QStringLiteral("❌ get_menu falhou: AppState null"));
                co_return;
            }
            host.addLog(QStringLiteral("📋 Processando get_menu..."));
            int active = 0;
            // The count serves the log line only; the menu frame is built separately by the io
            // service.
            for (const auto& p : state->products())
                active += p.active ? 1 : 0;
            host.addLog(QStringLiteral("📦 Menu: %1 categorias, %2 produtos totais, %3 ativos")
                            .arg(state->categories().size())
                            .arg(state->products().size())
                            .arg(active));
            host.sendToClient(clientId, context.io->menuFrame(MenuProductForm::compact));
            host.addLog(QStringLiteral("✅ Menu enviado com sucesso"));
            // The menu has already been sent, so a failure with the payment methods is only
            // logged. Left to the outer handler, it would send GET_MENU_FAILED for a menu that
            // went out.
            try {
                const QStringList methods = PaymentMethodsRepository(*context.preferences).load();
                host.sendToClient(clientId, LocalNetProtocol::encodePaymentMethodsList(methods));
                host.addLog(QStringLiteral("💳 Métodos de pagamento enviados: %1").arg(methods.size()));
            } catch (const std::exception& e) {
                host.addLog(QStringLiteral("⚠️ Erro ao enviar métodos de pagamento: ") + QString::fromUtf8(e.what()));
            }
        } else if (type == QLatin1String("request_orders_snapshot")) {
            failureCode = QStringLiteral("SNAPSHOT_FAILED");
            if (!state) {
                host.sendError(clientId, QStringLiteral("SERVER_ERROR"), noState);
                co_return;
            }
            const auto summaries = state->buildGarcomSnapshot();
            const bool cashOpen = state->currentCashSession() != nullptr;
            host.sendToClient(clientId, LocalNetProtocol::encodeOrdersSnapshot(summaries, cashOpen));
            host.addLog(QStringLiteral("📋 Snapshot (on-demand) enviado: %1 pedidos, caixa %2")
                            .arg(summaries.size())
                            .arg(cashOpen ? QStringLiteral("aberto") : QStringLiteral("fechado")));
        }
    } catch (...) {
        // C++ forbids co_await inside a handler, so the error is sent with plain calls. The code
        // is empty only if something threw before a branch was entered.
        const QString text = commandFailureText(std::current_exception());
        if (type == QLatin1String("get_menu"))
            host.addLog(QStringLiteral("❌ Erro ao processar get_menu: ") + text);
        if (!failureCode.isEmpty())
            host.sendError(clientId, failureCode, text);
    }
}

} // namespace mesavo::lan

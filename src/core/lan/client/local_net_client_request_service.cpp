/*
 * Sends a waiter terminal's requests to the host and pairs the answers with the callers waiting
 * for them. Pairing takes three forms: a single slot for each kind of list and for a customer
 * creation, a first-in first-out queue for order commands, and maps keyed by request id for
 * closing and printing. The complete methods take a waiter out of its place and hand it the
 * answer, which resumes the caller. When the link closes, resetPendingRequests ends whatever still
 * waits. Failures reach the caller as an empty value, a result code or the link's last error.
 */
#include "lan/client/local_net_client_request_service.h"

#include "l10n/app_localizations_lookup.h"
#include "lan/client/local_net_connection_error.h"
#include "models/clock.h"
#include "models/localization_preferences.h"

#include <QCoroTimer>

namespace mesavo::lan {

namespace {

// The terminal's own failures are shown on this desktop, in the language chosen here.
QString notConnected() { return lookupInterfaceAppLocalizations()->waiterLinkNotConnected(); }
QString linkClosed() { return lookupInterfaceAppLocalizations()->waiterLinkClosed(); }

// Both fromJson methods read their text fields through here, so a field of the wrong type throws
// out of them and no result is built.
std::optional<QString> requestTextOrNone(const Json& frame, std::string_view key)
{
    return json::optionalText(frame, key); // throws for another type
}

QString textOfCustomer(const Json& customer, std::string_view key) { return json::textFormOr(customer, key); }

} // namespace

// A frame without a requestId gets an empty one, which matches no pending print, because generated
// ids start with a prefix.
RemotePrintResult RemotePrintResult::fromJson(const Json& frame)
{
    RemotePrintResult r;
    r.requestId = requestTextOrNone(frame, "requestId").value_or(QString());
    r.orderId = requestTextOrNone(frame, "orderId");
    r.success = json::isTrue(frame, "success");
    // A missing code becomes PRINT_FAILED whatever the success field says, so success has to be
    // read first and the code only after it.
    r.code = requestTextOrNone(frame, "code").value_or(QStringLiteral("PRINT_FAILED"));
    r.message = requestTextOrNone(frame, "message");
    return r;
}

// Stands in for the host's answer when there is none: no link, a frame that could not be sent, a
// link closed during the wait, or a passed limit. It keeps the request's id, so callers handle one
// shape in every case.
RemotePrintResult RemotePrintResult::failed(const QString& requestId, const QString& code)
{
    RemotePrintResult r;
    r.requestId = requestId;
    r.code = code;
    return r;
}

RemoteCloseOrderResult RemoteCloseOrderResult::fromJson(const Json& frame)
{
    RemoteCloseOrderResult r;
    r.requestId = requestTextOrNone(frame, "requestId").value_or(QString());
    r.orderId = requestTextOrNone(frame, "orderId");
    r.success = json::isTrue(frame, "success");
    // Unlike in a print result, a missing code stays without a value here, and it is the message
    // that gets a default, an empty text.
    r.code = requestTextOrNone(frame, "code");
    r.message = requestTextOrNone(frame, "message").value_or(QString());
    return r;
}

// Carries a text to show rather than a code, since closeOrder hands the message on to the last
// error.
RemoteCloseOrderResult RemoteCloseOrderResult::failed(const QString& requestId, const QString& message)
{
    RemoteCloseOrderResult r;
    r.requestId = requestId;
    r.message = message;
    return r;
}

LocalNetClientRequestService::LocalNetClientRequestService(LocalNetClientLink link, LocalNetRequestLimits limits)
    : m_link(std::move(link)), m_limits(limits)
{
}

// The counter keeps two ids apart when both are made in the same microsecond. With the prefix
// "close_", the clock at 1700000000000000 and the counter at 3, the id is
// "close_1700000000000000_3" and the counter moves to 4. Closes and prints each have their own
// counter.
QString LocalNetClientRequestService::nextRequestId(const char* prefix, int& counter) const
{
    const QString id = QString::fromLatin1(prefix) + QString::number(Clock::currentEpochMicroseconds())
        + QLatin1Char('_') + QString::number(counter);
    ++counter;
    return id;
}

// --- lists ---

template <typename T>
QCoro::Task<std::optional<T>> LocalNetClientRequestService::awaitList(Slot<T>& slot, Slot<T> waiter,
                                                                      std::chrono::milliseconds limit)
{
    // Counts the callers that share this waiter, as a creation may join a list request already
    // under way.
    ++waiter->waiting;
    auto wait = LocalNetReplyWaiter<T>::wait(waiter, limit);
    std::optional<T> value = co_await std::move(wait);
    // Only the last caller to leave ends an unanswered request. With two callers, the first to
    // reach its limit lowers the count from 2 to 1 and leaves the waiter open for the other; the
    // second brings it to 0, abandons the waiter and frees the slot, so that a new request can be
    // sent.
    if (--waiter->waiting == 0 && waiter->isOpen()) {
        waiter->abandon();
        // The slot is cleared only while it still holds this waiter, never when it belongs to
        // another request.
        if (slot == waiter)
            slot.reset();
    }
    co_return value;
}

QCoro::Task<std::optional<Json>> LocalNetClientRequestService::requestMenu(bool forceRefresh)
{
    const std::optional<Json> cached = m_link.cachedMenu();
    if (!forceRefresh && cached) {
        const Json* categories = json::find(*cached, "categories");
        const auto count = categories && categories->is_array() ? categories->size() : 0;
        m_link.log(QStringLiteral("Retornando menu do cache (categorias=%1)").arg(count));
        co_return cached;
    }
    // Without a link even a forced refresh falls back to the cache, which may hold no value.
    if (!m_link.isConnected())
        co_return cached;
    // The menu has one slot and no joining: a second request while one is open sends nothing and
    // gets no value at once.
    if (m_menuWaiter)
        co_return std::nullopt;
    auto waiter = std::make_shared<LocalNetReplyWaiter<Json>>();
    // Stored before the send, so that completeMenuRequest finds the waiter however soon the answer
    // comes.
    m_menuWaiter = waiter;
    // The link's send returns an error text on failure, so a true condition means the frame did
    // not go out. The slot must then be freed, or later menu requests would find it taken and get
    // nothing.
    if (const auto error = m_link.send(LocalNetProtocol::encodeGetMenu())) {
        m_menuWaiter.reset();
        co_return std::nullopt;
    }
    m_link.log(QStringLiteral("Pedido de menu enviado"));
    auto wait = awaitList(m_menuWaiter, waiter, m_limits.menu);
    co_return co_await std::move(wait);
}

// Never joins a running request, so it gets no value while another one is open. Without a timeout
// the limit for lists applies.
QCoro::Task<std::optional<QList<Json>>> LocalNetClientRequestService::requestCustomers(
    bool forceRefresh, std::optional<std::chrono::milliseconds> timeout)
{
    auto task = customersList(forceRefresh, timeout.value_or(m_limits.lists), false);
    co_return co_await std::move(task);
}

// Serves both the public request and createCustomer. With joinWaiting false, a customers request
// already open makes this return no value at once; with true, the caller waits for that request's
// answer and no second frame is sent.
QCoro::Task<std::optional<QList<Json>>> LocalNetClientRequestService::customersList(bool forceRefresh,
                                                                                   std::chrono::milliseconds timeout,
                                                                                   bool joinWaiting)
{
    const std::optional<QList<Json>> cached = m_link.cachedCustomers();
    if (!forceRefresh && cached) {
        m_link.log(QStringLiteral("Retornando clientes do cache (%1)").arg(cached->size()));
        co_return cached;
    }
    if (!m_link.isConnected())
        co_return cached;
    if (m_customersWaiter) {
        if (!joinWaiting)
            co_return std::nullopt;
        // A creation waits for the refresh already on its way: it was asked after the host made the record.
        auto wait = awaitList(m_customersWaiter, m_customersWaiter, timeout);
        co_return co_await std::move(wait);
    }
    auto waiter = std::make_shared<LocalNetReplyWaiter<QList<Json>>>();
    m_customersWaiter = waiter;
    if (m_link.send(LocalNetProtocol::encodeGetCustomers())) {
        m_customersWaiter.reset();
        co_return std::nullopt;
    }
    m_link.log(QStringLiteral("Pedido de lista de clientes enviado"));
    auto wait = awaitList(m_customersWaiter, waiter, timeout);
    co_return co_await std::move(wait);
}

QCoro::Task<std::optional<QList<DeliveryCourier>>> LocalNetClientRequestService::requestDeliveryCouriers()
{
    auto task = couriersList(false, m_limits.lists, false);
    co_return co_await std::move(task);
}

// Takes the same steps as customersList: cache, link, running request, then a new frame. A
// creation passes true for forceRefresh and joinWaiting, because a cached list would lack the new
// courier; the public request passes false for both.
QCoro::Task<std::optional<QList<DeliveryCourier>>> LocalNetClientRequestService::couriersList(
    bool forceRefresh, std::chrono::milliseconds timeout, bool joinWaiting)
{
    const std::optional<QList<DeliveryCourier>> cached = m_link.cachedCouriers();
    if (!forceRefresh && cached) {
        m_link.log(QStringLiteral("Retornando motoboys do cache (%1)").arg(cached->size()));
        co_return cached;
    }
    if (!m_link.isConnected())
        co_return cached;
    if (m_couriersWaiter) {
        if (!joinWaiting)
            co_return std::nullopt;
        auto wait = awaitList(m_couriersWaiter, m_couriersWaiter, timeout);
        co_return co_await std::move(wait);
    }
    auto waiter = std::make_shared<LocalNetReplyWaiter<QList<DeliveryCourier>>>();
    m_couriersWaiter = waiter;
    if (m_link.send(LocalNetProtocol::encodeGetDeliveryCouriers())) {
        m_couriersWaiter.reset();
        co_return std::nullopt;
    }
    m_link.log(QStringLiteral("Pedido de lista de motoboys enviado"));
    auto wait = awaitList(m_couriersWaiter, waiter, timeout);
    co_return co_await std::move(wait);
}

// No waiter is stored, so a caller cannot await the detail here, and only the log tells whether
// the frame was sent. Without a link it returns silently.
void LocalNetClientRequestService::requestOrderDetail(const QString& orderId)
{
    if (!m_link.isConnected())
        return;
    if (const auto error = m_link.send(LocalNetProtocol::encodeGetOrderDetail(orderId)))
        m_link.log(QStringLiteral("Erro ao solicitar detalhes: ") + *error);
    else
        m_link.log(QStringLiteral("Solicitando detalhes do pedido ") + orderId);
}

// --- order commands ---

LocalNetCommandTicket LocalNetClientRequestService::sendCommand(const QString& frame, const QString& logLine,
                                                                SendFailureText failure)
{
    // The order commands all pass through here. Without a link the last error is set, an empty
    // ticket is returned and nothing is queued.
    if (!m_link.isConnected()) {
        m_link.setLastError(notConnected());
        return {};
    }
    if (const auto error = m_link.send(frame)) {
        // The failure argument points to the localization method that words this command's send
        // error. It is called twice: in the interface language for the last error, and in
        // Brazilian Portuguese for the log, whatever language the terminal shows.
        m_link.setLastError((*lookupInterfaceAppLocalizations().*failure)(*error));
        m_link.log((*lookupAppLocalizations(AppLocale{QStringLiteral("pt"), QStringLiteral("BR")}).*failure)(*error));
        return {};
    }
    // The host answers one socket's queued commands in order: the oldest unanswered one gets the next answer.
    auto answer = std::make_shared<LocalNetCommandWaiter>();
    // Queued only after a successful send. A waiter for an unsent frame would shift the pairing:
    // if A failed to leave and B was sent, B's answer would go to A.
    m_sentCommands.push_back(answer);
    m_link.log(logLine);
    // The ticket and the queue share the waiter. A caller that stops waiting does not remove the
    // entry, which keeps its place until an answer or a reset takes it out, so a late answer is
    // not given to the next command.
    return {true, answer};
}

LocalNetCommandTicket LocalNetClientRequestService::createOrder(const CreateOrderRequest& request)
{
    CreateOrderFields fields;
    fields.orderType = request.type;
    fields.label = request.label;
    fields.customerId = request.customerId;
    fields.deliveryAddress = request.deliveryAddress;
    fields.deliveryFee = request.deliveryFee;
    fields.courierId = request.courierId;
    fields.courierNameSnapshot = request.courierNameSnapshot;
    fields.courierCost = request.courierCost;
    // The device id is read from the link for each frame; the request does not supply it.
    fields.deviceId = m_link.deviceId();
    return sendCommand(LocalNetProtocol::encodeCreateOrder(fields), QStringLiteral("Enviando pedido: ") + request.label,
                       &AppLocalizations::waiterLinkSendCreateOrderFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::addItemToOrder(const AddItemRequest& request)
{
    AddItemFields fields;
    fields.orderId = request.orderId;
    fields.productId = request.productId;
    fields.quantity = request.quantity;
    fields.weightKg = request.weightKg;
    fields.pizzaSelection = request.pizzaSelection;
    fields.expectedVersion = request.expectedVersion;
    fields.additions = request.additions;
    fields.note = request.note;
    fields.deviceId = m_link.deviceId();
    return sendCommand(LocalNetProtocol::encodeAddItem(fields),
                       QStringLiteral("Adicionando item ao pedido ") + request.orderId,
                       &AppLocalizations::waiterLinkSendAddItemFailed);
}

// The version is not compared here. It goes to the encoder as given, with or without a value, and
// the same holds for the other commands that take one.
LocalNetCommandTicket LocalNetClientRequestService::removeItemFromOrder(const ItemRef& item,
                                                                        std::optional<int> expectedVersion)
{
    return sendCommand(LocalNetProtocol::encodeRemoveItem(item, expectedVersion, m_link.deviceId()),
                       QStringLiteral("Removendo item do pedido ") + item.orderId,
                       &AppLocalizations::waiterLinkSendRemoveItemFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::updateItemQuantity(const ItemRef& item, int newQuantity,
                                                                       std::optional<double> weightKg,
                                                                       std::optional<int> expectedVersion)
{
    return sendCommand(
        LocalNetProtocol::encodeUpdateItemQuantity(item, newQuantity, weightKg, expectedVersion, m_link.deviceId()),
        QStringLiteral("Atualizando quantidade do item no pedido ") + item.orderId,
        &AppLocalizations::waiterLinkSendQuantityFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::updateItemNote(const ItemRef& item, const QString& newNote,
                                                                   std::optional<int> expectedVersion)
{
    return sendCommand(LocalNetProtocol::encodeUpdateItemNote(item, newNote, expectedVersion, m_link.deviceId()),
                       QStringLiteral("Atualizando observacao do item no pedido ") + item.orderId,
                       &AppLocalizations::waiterLinkSendNoteFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::updateItemServed(const UpdateItemServedFields& fields,
                                                                     std::optional<int> expectedVersion)
{
    return sendCommand(LocalNetProtocol::encodeUpdateItemServed(fields, expectedVersion, m_link.deviceId()),
                       QStringLiteral("Atualizando status servido do item no pedido ") + fields.item.orderId,
                       &AppLocalizations::waiterLinkSendServedFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::updateItemAdditions(const ItemRef& item, const Additions& additions,
                                                                        std::optional<int> expectedVersion)
{
    return sendCommand(
        LocalNetProtocol::encodeUpdateItemAdditions(item, additions, expectedVersion, m_link.deviceId()),
        QStringLiteral("Atualizando adicionais do item no pedido ") + item.orderId,
        &AppLocalizations::waiterLinkSendAdditionsFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::addPayment(const QString& orderId, const QString& method,
                                                               double amount, const std::optional<Json>& metadata,
                                                               std::optional<int> expectedVersion,
                                                               const std::optional<QString>& paymentMode)
{
    AddPaymentFields fields;
    fields.orderId = orderId;
    fields.method = method;
    fields.amount = amount;
    fields.metadata = metadata;
    fields.expectedVersion = expectedVersion;
    fields.paymentMode = paymentMode;
    fields.deviceId = m_link.deviceId();
    // The frame carries the amount as the plain number it was given; the money format is only for
    // the log line.
    return sendCommand(LocalNetProtocol::encodeAddPayment(fields),
                       QStringLiteral("Adicionando pagamento (%1: %2) ao pedido %3")
                           .arg(method, LocalizationPreferences::formatMoney(amount), orderId),
                       &AppLocalizations::waiterLinkSendAddPaymentFailed);
}

// The index is a position among the order's payments, so it has meaning only for the state of the
// order it was taken from, which expectedVersion tells the host.
LocalNetCommandTicket LocalNetClientRequestService::removePayment(const QString& orderId, int paymentIndex,
                                                                  std::optional<int> expectedVersion)
{
    return sendCommand(LocalNetProtocol::encodeRemovePayment(orderId, paymentIndex, expectedVersion),
                       QStringLiteral("Removendo pagamento indice %1 do pedido %2").arg(paymentIndex).arg(orderId),
                       &AppLocalizations::waiterLinkSendRemovePaymentFailed);
}

LocalNetCommandTicket LocalNetClientRequestService::clearPayments(const QString& orderId,
                                                                  std::optional<int> expectedVersion)
{
    return sendCommand(LocalNetProtocol::encodeClearPayments(orderId, expectedVersion),
                       QStringLiteral("Limpando pagamentos do pedido ") + orderId,
                       &AppLocalizations::waiterLinkSendClearPaymentsFailed);
}

// All three amounts are doubles, so swapped arguments would compile unnoticed. The order here is
// discount, service fee percent, delivery fee, which differs from the payments backend's
// updateAdjustments.
LocalNetCommandTicket LocalNetClientRequestService::updateOrderAdjustments(const QString& orderId, double discountValue,
                                                                           double serviceFeePercent, double deliveryFee)
{
    return sendCommand(
        LocalNetProtocol::encodeUpdateOrderAdjustments(orderId, discountValue, serviceFeePercent, deliveryFee),
        QStringLiteral("Atualizando ajustes do pedido ") + orderId, &AppLocalizations::waiterLinkSendAdjustmentsFailed);
}

void LocalNetClientRequestService::completeOldestCommand(const LocalNetCommandAnswer& answer)
{
    // Answers are paired by arrival alone: with A and B open, the first answer completes A and the
    // second B. This must therefore run once for each command answer, in the order they arrive.
    // With nothing open the answer is dropped.
    if (m_sentCommands.empty())
        return;
    auto oldest = m_sentCommands.front();
    // Taken out before completing, because the resumed caller may send and queue another command
    // straight away.
    m_sentCommands.pop_front();
    oldest->complete(answer);
}

// --- close and print ---

QCoro::Task<bool> LocalNetClientRequestService::closeOrder(QString orderId)
{
    // Closes are paired by this id and not by their order, so several can be open together and be
    // answered in any sequence.
    const QString requestId = nextRequestId("close_", m_closeCounter);
    if (!m_link.isConnected()) {
        m_link.setLastError(notConnected());
        co_return false;
    }
    auto waiter = std::make_shared<LocalNetReplyWaiter<RemoteCloseOrderResult>>();
    // In the map before the send, so that completeCloseOrderRequest can find the id as soon as an
    // answer arrives.
    m_pendingCloses.insert(requestId, waiter);
    if (const auto error = m_link.send(LocalNetProtocol::encodeCloseOrder(orderId, requestId, m_link.deviceId()))) {
        m_pendingCloses.remove(requestId);
        m_link.setLastError(lookupInterfaceAppLocalizations()->waiterLinkSendCloseOrderFailed(*error));
        m_link.log(QStringLiteral("Erro ao fechar pedido %1: %2").arg(orderId, *error));
        co_return false;
    }
    m_link.log(QStringLiteral("Solicitando fechamento do pedido %1 [%2]").arg(orderId, requestId));
    auto wait = LocalNetReplyWaiter<RemoteCloseOrderResult>::wait(waiter, m_limits.close);
    const std::optional<RemoteCloseOrderResult> answered = co_await std::move(wait);
    waiter->abandon();
    // After a timeout this drops the entry, so a late answer finds no waiter and is ignored. After
    // an answer the entry is already gone and the call changes nothing.
    m_pendingCloses.remove(requestId);
    const RemoteCloseOrderResult result =
        answered ? *answered : RemoteCloseOrderResult::failed(requestId, lookupInterfaceAppLocalizations()->waiterLinkNoCloseAnswer());
    if (result.success) {
        // A confirmed close wipes the reason left by an earlier failure, so a caller that reads
        // the last error afterwards does not find an old one.
        m_link.setLastError(std::nullopt);
        m_link.log(QStringLiteral("Fechamento confirmado pelo servidor: ") + orderId);
        co_return true;
    }
    // A refusal by the host, a passed limit and a closed link all end here, each with its own
    // message. The bool cannot carry that reason, so callers read it from the last error.
    m_link.setLastError(localNetShownFailure(result.message));
    co_return false;
}

// The code tells the outcomes apart: DISCONNECTED for no link or one closed during the wait,
// PRINT_FAILED for a frame that could not be sent, SERVER_TIMEOUT when the limit passes. Otherwise
// the host's own result is returned.
QCoro::Task<RemotePrintResult> LocalNetClientRequestService::printOrder(QString orderId, QString mode,
                                                                        std::optional<QString> sectorId)
{
    const QString requestId = nextRequestId("print_", m_printCounter);
    if (!m_link.isConnected())
        co_return RemotePrintResult::failed(requestId, QStringLiteral("DISCONNECTED"));
    auto waiter = std::make_shared<LocalNetReplyWaiter<RemotePrintResult>>();
    m_pendingPrints.insert(requestId, waiter);
    if (const auto error =
            m_link.send(LocalNetProtocol::encodePrintOrder(requestId, orderId, m_link.deviceId(), mode, sectorId))) {
        m_pendingPrints.remove(requestId);
        m_link.setLastError(lookupInterfaceAppLocalizations()->waiterLinkSendPrintFailed(*error));
        m_link.log(QStringLiteral("Erro ao solicitar impressao: ") + *error);
        co_return RemotePrintResult::failed(requestId, QStringLiteral("PRINT_FAILED"));
    }
    m_link.log(QStringLiteral("Solicitando impressao %1 do pedido %2 [%3]").arg(mode, orderId, requestId));
    auto wait = LocalNetReplyWaiter<RemotePrintResult>::wait(waiter, m_limits.print);
    const std::optional<RemotePrintResult> answered = co_await std::move(wait);
    waiter->abandon();
    m_pendingPrints.remove(requestId);
    co_return answered.value_or(RemotePrintResult::failed(requestId, QStringLiteral("SERVER_TIMEOUT")));
}

// --- creations ---

QCoro::Task<std::optional<Json>> LocalNetClientRequestService::createCustomer(QString name, QString address,
                                                                              QString number, QString phone,
                                                                              double deliveryFee)
{
    // The creation has two stages: wait for the host's confirmation, which brings the id, then
    // refresh the customers list and return the record with that id.
    if (!m_link.isConnected()) {
        m_link.setLastError(notConnected());
        m_link.log(QStringLiteral("Nao e possivel criar cliente: nao conectado"));
        co_return std::nullopt;
    }
    // One creation at a time: the confirmation is paired with this single slot and not with a
    // request id, so two open creations could not be told apart.
    if (m_customerCreation) {
        m_link.setLastError(lookupInterfaceAppLocalizations()->waiterLinkCustomerPending());
        co_return std::nullopt;
    }
    try {
        // The host answers this socket with "customer_created" (or an error frame) once the customer is stored.
        auto created = std::make_shared<LocalNetReplyWaiter<Json>>();
        m_customerCreation = created;
        if (const auto error =
                m_link.send(LocalNetProtocol::encodeCreateCustomer(name, address, number, phone, deliveryFee))) {
            m_customerCreation.reset();
            m_link.setLastError(lookupInterfaceAppLocalizations()->waiterLinkSendCreateCustomerFailed(*error));
            m_link.log(QStringLiteral("Erro ao criar cliente: ") + *error);
            co_return std::nullopt;
        }
        m_link.log(QStringLiteral("Solicitacao de criar cliente enviada: ") + name);
        auto answer = LocalNetReplyWaiter<Json>::wait(created, m_limits.creationLists);
        const std::optional<Json> frame = co_await std::move(answer);
        // Has to be taken before abandon ends the waiter, since it decides below whether the last
        // error is set.
        const bool unanswered = created->isOpen(); // a refusal or a closed link has already said why
        created->abandon();
        // An answer empties the slot before this coroutine resumes, so the slot may by then belong
        // to a newer creation, which must not be cleared.
        if (m_customerCreation == created)
            m_customerCreation.reset();
        // No frame and a frame without an id both give an empty id, and both count as not
        // confirmed.
        const QString id = frame ? textOfCustomer(*frame, "id") : QString();
        if (id.isEmpty()) {
            if (unanswered)
                m_link.setLastError(lookupInterfaceAppLocalizations()->waiterLinkCustomerNotConfirmed());
            m_link.log(QStringLiteral("createCustomer: cadastro nao confirmado pelo servidor"));
            co_return std::nullopt;
        }
        // The host's record as its list carries it (number, fee), found by the host's id.
        auto listTask = customersList(true, m_limits.creationLists, true);
        const std::optional<QList<Json>> list = co_await std::move(listTask);
        // A list that did not arrive is treated as empty. The customer is already confirmed by
        // then, so this must not end as a failure; the record is put together below instead.
        for (const Json& c : list.value_or(QList<Json>())) {
            // List records use short keys where the confirmation uses long ones: "i" here matches
            // "id" there, and "n" matches "name".
            if (textOfCustomer(c, "i") == id) {
                m_link.log(QStringLiteral("Cliente criado encontrado na lista: ") + textOfCustomer(c, "n"));
                co_return c;
            }
        }
        // Uses the list's short keys, so the caller can read this record like one from the list.
        // Name, address and phone come from the host's confirmation, number and delivery fee from
        // this call's arguments.
        Json confirmed = Json::object();
        confirmed["i"] = json::text(id);
        confirmed["n"] = json::text(textOfCustomer(*frame, "name"));
        confirmed["a"] = json::text(textOfCustomer(*frame, "address"));
        confirmed["nu"] = json::text(number);
        confirmed["p"] = json::text(textOfCustomer(*frame, "phone"));
        confirmed["df"] = json::real(deliveryFee);
        m_link.log(QStringLiteral("Cliente criado pelo servidor (ID: %1)").arg(id));
        co_return confirmed;
    } catch (const std::exception& e) {
        // An exception becomes a last error and an empty result here, so it does not reach the
        // code awaiting the creation.
        m_link.setLastError(QString::fromUtf8(e.what()));
        m_link.log(QStringLiteral("Erro ao criar cliente: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Unlike createCustomer, this waits for no confirmation: it sends the frame, pauses, and looks for
// the courier in a fresh list. Its own failures go to the log and not to the last error.
QCoro::Task<std::optional<DeliveryCourier>> LocalNetClientRequestService::createDeliveryCourier(DeliveryCourier courier)
{
    if (!m_link.isConnected()) {
        m_link.log(QStringLiteral("Nao e possivel criar motoboy: nao conectado"));
        co_return std::nullopt;
    }
    try {
        if (const auto error = m_link.send(LocalNetProtocol::encodeCreateDeliveryCourier(
                courier.name, courier.phone, courier.defaultDeliveryCost, courier.note, courier.active))) {
            m_link.log(QStringLiteral("Erro ao criar motoboy: ") + *error);
            co_return std::nullopt;
        }
        m_link.log(QStringLiteral("Solicitacao de criar motoboy enviada: ") + courier.name);
        // Leaves the host time to store the courier; a list asked for too early would lack it, and
        // the result would be empty.
        auto pause = QCoro::sleepFor(m_limits.creationPause);
        co_await std::move(pause);
        auto listTask = couriersList(true, m_limits.creationLists, true);
        const std::optional<QList<DeliveryCourier>> list = co_await std::move(listTask);
        if (!list)
            co_return std::nullopt;
        // No id is known here, so name, phone and default cost identify the courier. If several
        // entries agree in all three, the first in the list is returned. The note and the active
        // flag are not compared.
        for (const DeliveryCourier& c : *list)
            if (c.name == courier.name && c.phone == courier.phone && c.defaultDeliveryCost == courier.defaultDeliveryCost)
                co_return c;
    } catch (const std::exception& e) {
        m_link.log(QStringLiteral("Erro ao criar motoboy: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// --- completions ---

void LocalNetClientRequestService::completeMenuRequest(const Json& menu)
{
    // The slot is emptied before completing, so the resumed caller finds it free and may request
    // again. A menu nobody waits for, such as one after the limit, changes nothing here.
    if (auto waiter = std::exchange(m_menuWaiter, nullptr))
        waiter->complete(menu);
}

// Callers that joined the request share this one waiter, so a single answer serves them together.
void LocalNetClientRequestService::completeCustomersRequest(const QList<Json>& customers)
{
    if (auto waiter = std::exchange(m_customersWaiter, nullptr))
        waiter->complete(customers);
}

void LocalNetClientRequestService::completeDeliveryCouriersRequest(const QList<DeliveryCourier>& couriers)
{
    if (auto waiter = std::exchange(m_couriersWaiter, nullptr))
        waiter->complete(couriers);
}

void LocalNetClientRequestService::completePrintRequest(const Json& frame)
{
    const RemotePrintResult result = RemotePrintResult::fromJson(frame); // a bad frame completes nothing
    // An unknown id yields a null waiter, as happens when the answer comes after printOrder has
    // given up and removed its entry.
    if (auto waiter = m_pendingPrints.take(result.requestId))
        waiter->complete(result);
}

void LocalNetClientRequestService::completeCloseOrderRequest(const Json& frame)
{
    const RemoteCloseOrderResult result = RemoteCloseOrderResult::fromJson(frame);
    // Matched by the request id alone; the order id in the frame plays no part in finding the
    // waiter.
    if (auto waiter = m_pendingCloses.take(result.requestId))
        waiter->complete(result);
}

// Hands the frame on unread; createCustomer checks it for an id after it resumes.
void LocalNetClientRequestService::completeCustomerCreated(const Json& frame)
{
    if (auto waiter = std::exchange(m_customerCreation, nullptr))
        waiter->complete(frame);
}

// Without an open creation the last error stays as it is. Otherwise the reason is set before
// completing, because createCustomer resumes without a frame and relies on the reason being there
// already.
void LocalNetClientRequestService::failCustomerCreation(const QString& reason)
{
    if (auto waiter = std::exchange(m_customerCreation, nullptr)) {
        m_link.setLastError(reason);
        waiter->completeEmpty();
    }
}

void LocalNetClientRequestService::resetPendingRequests()
{
    // Taken out first: completing resumes the waiting callers, which may send again.
    auto menu = std::exchange(m_menuWaiter, nullptr);
    auto customers = std::exchange(m_customersWaiter, nullptr);
    auto couriers = std::exchange(m_couriersWaiter, nullptr);
    auto creation = std::exchange(m_customerCreation, nullptr);
    const auto prints = std::exchange(m_pendingPrints, {});
    const auto closes = std::exchange(m_pendingCloses, {});
    const auto commands = std::exchange(m_sentCommands, {});
    if (menu)
        menu->completeEmpty();
    if (customers)
        customers->completeEmpty();
    if (couriers)
        couriers->completeEmpty();
    if (creation) {
        // Set before completing, as in failCustomerCreation, so the resumed createCustomer leaves
        // this reason in place.
        m_link.setLastError(linkClosed());
        creation->completeEmpty();
    }
    // Each print gets a result with its own id, the map key, so its caller can tell a closed link
    // from a timeout by the code.
    for (auto it = prints.begin(); it != prints.end(); ++it)
        it.value()->complete(RemotePrintResult::failed(it.key(), QStringLiteral("DISCONNECTED")));
    const QString closed = linkClosed();
    for (auto it = closes.begin(); it != closes.end(); ++it)
        it.value()->complete(RemoteCloseOrderResult::failed(it.key(), closed));
    // The whole queue ends with the link. Entries left over would be the oldest ones on the next
    // connection and take the answers meant for commands sent there.
    for (const auto& command : commands)
        command->complete({false, closed});
}

} // namespace mesavo::lan

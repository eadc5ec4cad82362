#pragma once

// Every request of the terminal to the host: lists answered from the caches or by one request per kind,
// order commands that only report that their frame left, close and print matched by request id, and the
// customer and courier creations that look their record up in a refreshed list.

#include "l10n/app_localizations.h"
#include "lan/client/local_net_reply_waiter.h"
#include "lan/local_net_protocol.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo::lan {

// The outcome of a print request.
struct RemotePrintResult {
    QString requestId;
    std::optional<QString> orderId;
    bool success = false;
    QString code = QStringLiteral("PRINT_FAILED");
    std::optional<QString> message;

    // Throws JsonReadError for a present id, code or message that is not a text.
    static RemotePrintResult fromJson(const Json& frame);
    static RemotePrintResult failed(const QString& requestId, const QString& code);
};

// The outcome of a close request.
struct RemoteCloseOrderResult {
    QString requestId;
    std::optional<QString> orderId;
    bool success = false;
    std::optional<QString> code;
    QString message;

    static RemoteCloseOrderResult fromJson(const Json& frame);
    static RemoteCloseOrderResult failed(const QString& requestId, const QString& message);
};

// The host's answer to one queued command: its "ack", or its error frame.
struct LocalNetCommandAnswer {
    bool success = false;
    // The host's text (its refusal without the exception's kind), or why no answer came.
    QString message;
    // Said by the host (its ack or error frame), not made up here (link closed, no answer in time).
    bool fromHost = false;
};
using LocalNetCommandWaiter = LocalNetReplyWaiter<LocalNetCommandAnswer>;

// A command as it left: whether the frame was written, and where the host's answer to it lands.
struct LocalNetCommandTicket {
    bool written = false;
    std::shared_ptr<LocalNetCommandWaiter> answer;
};

// What the client hands the service: its connection test, identity, writer, log and last error, and its
// caches.
struct LocalNetClientLink {
    std::function<bool()> isConnected;
    std::function<QString()> deviceId;
    // None when written; else the reason.
    std::function<std::optional<QString>(const QString&)> send;
    std::function<void(const QString&)> log;
    std::function<void(const std::optional<QString>&)> setLastError;
    std::function<std::optional<Json>()> cachedMenu;
    std::function<std::optional<QList<Json>>()> cachedCustomers;
    std::function<std::optional<QList<DeliveryCourier>>()> cachedCouriers;
};

struct LocalNetRequestLimits {
    std::chrono::milliseconds menu{6000};
    std::chrono::milliseconds lists{5000};
    std::chrono::milliseconds creationLists{6000};
    std::chrono::milliseconds creationPause{400};
    std::chrono::milliseconds print{20000};
    std::chrono::milliseconds close{20000};
};

struct CreateOrderRequest {
    GenericOrderType type = GenericOrderType::balcao;
    QString label;
    std::optional<QString> customerId;
    std::optional<QString> deliveryAddress;
    std::optional<double> deliveryFee;
    std::optional<QString> courierId;
    std::optional<QString> courierNameSnapshot;
    std::optional<double> courierCost;
};

struct AddItemRequest {
    QString orderId;
    QString productId;
    int quantity = 1;
    std::optional<double> weightKg;
    std::optional<PizzaSelection> pizzaSelection;
    std::optional<Additions> additions;
    std::optional<QString> note;
    std::optional<int> expectedVersion;
};

class LocalNetClientRequestService {
public:
    LocalNetClientRequestService(LocalNetClientLink link, LocalNetRequestLimits limits);

    // Lists.
    QCoro::Task<std::optional<Json>> requestMenu(bool forceRefresh = false);
    QCoro::Task<std::optional<QList<Json>>> requestCustomers(bool forceRefresh = false,
                                                             std::optional<std::chrono::milliseconds> timeout = {});
    QCoro::Task<std::optional<QList<DeliveryCourier>>> requestDeliveryCouriers();
    void requestOrderDetail(const QString& orderId);

    // Order commands: true when the frame was written.
    LocalNetCommandTicket createOrder(const CreateOrderRequest& request);
    LocalNetCommandTicket addItemToOrder(const AddItemRequest& request);
    LocalNetCommandTicket removeItemFromOrder(const ItemRef& item, std::optional<int> expectedVersion);
    LocalNetCommandTicket updateItemQuantity(const ItemRef& item, int newQuantity, std::optional<double> weightKg,
                                             std::optional<int> expectedVersion);
    LocalNetCommandTicket updateItemNote(const ItemRef& item, const QString& newNote, std::optional<int> expectedVersion);
    LocalNetCommandTicket updateItemServed(const UpdateItemServedFields& fields, std::optional<int> expectedVersion);
    LocalNetCommandTicket updateItemAdditions(const ItemRef& item, const Additions& additions,
                                              std::optional<int> expectedVersion);
    LocalNetCommandTicket addPayment(const QString& orderId, const QString& method, double amount,
                                     const std::optional<Json>& metadata, std::optional<int> expectedVersion,
                                     const std::optional<QString>& paymentMode);
    LocalNetCommandTicket removePayment(const QString& orderId, int paymentIndex, std::optional<int> expectedVersion);
    LocalNetCommandTicket clearPayments(const QString& orderId, std::optional<int> expectedVersion);
    LocalNetCommandTicket updateOrderAdjustments(const QString& orderId, double discountValue, double serviceFeePercent,
                                                 double deliveryFee);

    // Waiting requests.
    QCoro::Task<bool> closeOrder(QString orderId);
    QCoro::Task<RemotePrintResult> printOrder(QString orderId, QString mode, std::optional<QString> sectorId = {});

    // Creations. A customer is the host's once its "customer_created" came: the record under the host's id,
    // from the refreshed list when it is there; none when the host refused it or did not answer in time.
    QCoro::Task<std::optional<Json>> createCustomer(QString name, QString address, QString number, QString phone,
                                                    double deliveryFee);
    QCoro::Task<std::optional<DeliveryCourier>> createDeliveryCourier(DeliveryCourier courier);

    // Called by the client with the frames that answer.
    void completeMenuRequest(const Json& menu);
    void completeCustomersRequest(const QList<Json>& customers);
    void completeDeliveryCouriersRequest(const QList<DeliveryCourier>& couriers);
    void completePrintRequest(const Json& frame);
    void completeCloseOrderRequest(const Json& frame);
    void completeCustomerCreated(const Json& frame);
    void failCustomerCreation(const QString& reason);
    // An "ack" other than the handshake's, or an error frame with a command failure code: the oldest
    // command sent gets it.
    void completeOldestCommand(const LocalNetCommandAnswer& answer);
    void resetPendingRequests();

    bool customersRequestWaiting() const { return m_customersWaiter != nullptr; }
    int pendingPrints() const { return int(m_pendingPrints.size()); }
    int pendingCloses() const { return int(m_pendingCloses.size()); }
    int commandsAwaitingAnswer() const { return int(m_sentCommands.size()); }

private:
    template <typename T>
    using Slot = std::shared_ptr<LocalNetReplyWaiter<T>>;

    // Waits on a list slot's waiter; the last caller to give up on it closes it and frees the slot.
    template <typename T>
    static QCoro::Task<std::optional<T>> awaitList(Slot<T>& slot, Slot<T> waiter, std::chrono::milliseconds limit);
    // The catalogue's text for a frame that could not be sent, with why.
    using SendFailureText = QString (AppLocalizations::*)(const QString&) const;
    LocalNetCommandTicket sendCommand(const QString& frame, const QString& logLine, SendFailureText failure);
    QCoro::Task<std::optional<QList<Json>>> customersList(bool forceRefresh, std::chrono::milliseconds timeout,
                                                          bool joinWaiting);
    QCoro::Task<std::optional<QList<DeliveryCourier>>> couriersList(bool forceRefresh, std::chrono::milliseconds timeout,
                                                                   bool joinWaiting);
    QString nextRequestId(const char* prefix, int& counter) const;

    LocalNetClientLink m_link;
    LocalNetRequestLimits m_limits;
    Slot<Json> m_menuWaiter;
    Slot<QList<Json>> m_customersWaiter;
    Slot<QList<DeliveryCourier>> m_couriersWaiter;
    Slot<Json> m_customerCreation;
    QHash<QString, Slot<RemotePrintResult>> m_pendingPrints;
    QHash<QString, Slot<RemoteCloseOrderResult>> m_pendingCloses;
    std::deque<std::shared_ptr<LocalNetCommandWaiter>> m_sentCommands;
    int m_printCounter = 0;
    int m_closeCounter = 0;
};

} // namespace mesavo::lan

#pragma once

// The terminal end of the waiters' network: one WebSocket to the host, the hello and the approval, the
// caches of what the host pushes, the remembered endpoint, PIN and name, and a short log. Requests go
// through its LocalNetClientRequestService, the search for a host through its discovery service.

#include "lan/client/local_net_client_discovery_service.h"
#include "lan/client/local_net_client_request_service.h"
#include "lan/local_net_platform.h"
#include "lan/local_net_types.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <memory>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::lan {

// An order as the terminal knows it.
struct GarcomOrderDetail {
    GenericOrderPtr order;
    QList<GenericOrderItem> items;

    // Throws JsonReadError without an "order" object or an "items" list.
    static GarcomOrderDetail fromJson(const Json& frame);
    Json toJson() const;
};

struct LocalNetClientConfig {
    std::chrono::milliseconds pingInterval{15000};
    // Linux's own TCP connect gives up only after about two minutes.
    std::chrono::milliseconds connectTimeout{20000};
    std::chrono::milliseconds closeWait{2000};
    std::chrono::milliseconds autoConnectSettle{500};
    // How long the payments sheet waits for the host's answer to its command.
    std::chrono::milliseconds commandAnswer{20000};
    LocalNetRequestLimits requests;
    LocalNetDiscoveryConfig discovery;
    qint64 maxIncomingMessage = 64LL * 1024 * 1024;
};

inline constexpr const char* kAutoConnectKey = "garcom_auto_connect_v1";
inline constexpr const char* kLastHostKey = "garcom_last_host_v1";
inline constexpr const char* kLastPortKey = "garcom_last_port_v1";
inline constexpr const char* kWaiterNameKey = "garcom_name_v1";
inline constexpr const char* kDeviceIdKey = "device_id_v1";

struct AutoConnectConfig {
    bool enabled = false;
    std::optional<QString> host;
    int port = kHostPort;
    QString pin;
};

// How the last link ended: lost (the network, no pong, a failed attempt), closed by the host (a stop or a
// restart), or ended after the host refused this terminal (a wrong PIN, "rejected": a revoke or a
// disconnect by the operator), which no automatic reconnect may repeat.
enum class LocalNetLinkEnd { none, lost, hostClosed, refused };

class LocalNetClient : public QObject {
    Q_OBJECT
public:
    LocalNetClient(PreferenceStore& preferences, std::shared_ptr<LocalNetPinStore> pins,
                   std::shared_ptr<const LocalNetInterfaceSource> interfaces, LocalNetClientConfig config = {},
                   QObject* parent = nullptr);
    ~LocalNetClient() override;

    // Connection and settings.
    QCoro::Task<> connectTo(QString host, QString name, QString pin, int port);
    QCoro::Task<> disconnectFromHost();
    QCoro::Task<bool> tryAutoConnect();
    QCoro::Task<std::optional<LocalNetDiscoveryResult>> discoverHost(bool longScan = false);
    QCoro::Task<AutoConnectConfig> loadAutoConnectConfig();
    QCoro::Task<> saveAutoConnect(bool enabled, std::optional<QString> host = {}, std::optional<int> port = {},
                                  std::optional<QString> pin = {});
    std::optional<QString> loadGarcomName();
    void saveGarcomName(const QString& name);
    void saveLastEndpoint(const QString& host, int port);
    // The shell's forget action: endpoint and PIN gone.
    QCoro::Task<> forgetServer();

    // Reading.
    GarcomClientStatus status() const { return m_status; }
    std::optional<QString> lastError() const { return m_lastError; }
    LocalNetLinkEnd lastLinkEnd() const { return m_linkEnd; }
    // The host's reason when it refused this terminal since the last connect began.
    std::optional<QString> refusal() const { return m_refusal; }
    std::optional<QString> host() const { return m_host; }
    std::optional<int> port() const { return m_port; }
    QList<GarcomOrderSummary> orders() const { return m_orders; }
    bool cashSessionOpen() const { return m_cashSessionOpen; }
    QStringList cachedPaymentMethods() const { return m_paymentMethods; }
    QList<DeliveryCourier> cachedDeliveryCouriers() const { return m_couriers.value_or(QList<DeliveryCourier>()); }
    std::optional<QList<Json>> cachedCustomers() const { return m_customers; }
    std::optional<Json> cachedMenu() const { return m_menu; }
    std::optional<GarcomOrderDetail> cachedOrderDetail(const QString& orderId) const;
    QStringList logs() const { return m_log; }
    const LocalNetClientConfig& config() const { return m_config; }

    // Requests.
    LocalNetClientRequestService& requests() { return *m_requests; }
    LocalNetClientDiscoveryService& discovery() { return *m_discovery; }
    QCoro::Task<std::optional<Json>> requestMenu(bool forceRefresh = false);
    QCoro::Task<std::optional<QList<Json>>> requestCustomers(bool forceRefresh = false);
    QCoro::Task<std::optional<QList<DeliveryCourier>>> requestDeliveryCouriers();
    void requestOrderDetail(const QString& orderId) { m_requests->requestOrderDetail(orderId); }
    // The host's answer to a command that left (its ack or its refusal), or why none came: not written, the
    // link closed, or nothing within commandAnswer.
    QCoro::Task<LocalNetCommandAnswer> answerOf(LocalNetCommandTicket ticket);
    bool createOrder(const CreateOrderRequest& request) { return m_requests->createOrder(request).written; }
    bool addItemToOrder(const AddItemRequest& request) { return m_requests->addItemToOrder(request).written; }
    bool removeItemFromOrder(const ItemRef& item, std::optional<int> expectedVersion)
    {
        return m_requests->removeItemFromOrder(item, expectedVersion).written;
    }
    bool updateItemQuantity(const ItemRef& item, int newQuantity, std::optional<double> weightKg,
                            std::optional<int> expectedVersion)
    {
        return m_requests->updateItemQuantity(item, newQuantity, weightKg, expectedVersion).written;
    }
    bool updateItemNote(const ItemRef& item, const QString& newNote, std::optional<int> expectedVersion)
    {
        return m_requests->updateItemNote(item, newNote, expectedVersion).written;
    }
    bool updateItemServed(const UpdateItemServedFields& fields, std::optional<int> expectedVersion)
    {
        return m_requests->updateItemServed(fields, expectedVersion).written;
    }
    bool updateItemAdditions(const ItemRef& item, const Additions& additions, std::optional<int> expectedVersion)
    {
        return m_requests->updateItemAdditions(item, additions, expectedVersion).written;
    }
    bool addPayment(const QString& orderId, const QString& method, double amount, const std::optional<Json>& metadata,
                    std::optional<int> expectedVersion, const std::optional<QString>& paymentMode)
    {
        return m_requests->addPayment(orderId, method, amount, metadata, expectedVersion, paymentMode).written;
    }
    bool removePayment(const QString& orderId, int paymentIndex, std::optional<int> expectedVersion)
    {
        return m_requests->removePayment(orderId, paymentIndex, expectedVersion).written;
    }
    bool clearPayments(const QString& orderId, std::optional<int> expectedVersion)
    {
        return m_requests->clearPayments(orderId, expectedVersion).written;
    }
    bool updateOrderAdjustments(const QString& orderId, double discountValue, double serviceFeePercent,
                                double deliveryFee)
    {
        return m_requests->updateOrderAdjustments(orderId, discountValue, serviceFeePercent, deliveryFee).written;
    }
    QCoro::Task<bool> closeOrder(QString orderId) { return m_requests->closeOrder(std::move(orderId)); }
    QCoro::Task<RemotePrintResult> printOrder(QString orderId, QString mode, std::optional<QString> sectorId = {})
    {
        return m_requests->printOrder(std::move(orderId), std::move(mode), std::move(sectorId));
    }
    QCoro::Task<std::optional<Json>> createCustomer(QString name, QString address, QString number, QString phone,
                                                    double deliveryFee)
    {
        return m_requests->createCustomer(std::move(name), std::move(address), std::move(number), std::move(phone),
                                          deliveryFee);
    }
    QCoro::Task<std::optional<DeliveryCourier>> createDeliveryCourier(DeliveryCourier courier)
    {
        return m_requests->createDeliveryCourier(std::move(courier));
    }

    // For tests: the frame handler, as if the current socket had delivered it.
    void handleFrameForTest(const QString& text) { handleFrame(text); }

Q_SIGNALS:
    void statusChanged(mesavo::lan::GarcomClientStatus status);
    void errorReceived(const QString& message);
    void ordersChanged(const QList<mesavo::GarcomOrderSummary>& orders);
    void orderDetailReceived(const mesavo::lan::GarcomOrderDetail& detail);
    void menuReceived(const mesavo::Json& menu);
    void deliveryCouriersChanged(const QList<mesavo::DeliveryCourier>& couriers);
    void customersChanged(const QList<mesavo::Json>& customers);
    void eventReceived(const QString& event);
    void logsChanged(const QStringList& logs);

private:
    template <typename Fn>
    void post(Fn fn)
    {
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    }
    void setStatus(GarcomClientStatus status);
    void addLog(const QString& message);
    void setLastError(const std::optional<QString>& error) { m_lastError = error; }
    bool isConnected() const { return m_socket && m_status == GarcomClientStatus::connected; }
    std::optional<QString> sendMessage(const QString& text);
    QString deviceId();
    void adoptSocket(QWebSocket* socket);
    void dropSocket(QWebSocket* socket);
    void onSocketEnded(QWebSocket* socket);
    void onSocketError(QWebSocket* socket);
    void onPingTimer();
    void handleFrame(const QString& text);
    void handleGuarded(const QString& type, const Json& frame);
    void refreshCustomersAfterCreation();

    PreferenceStore& m_preferences;
    std::shared_ptr<LocalNetPinStore> m_pins;
    std::shared_ptr<const LocalNetInterfaceSource> m_interfaces;
    LocalNetClientConfig m_config;
    std::unique_ptr<LocalNetClientRequestService> m_requests;
    std::unique_ptr<LocalNetClientDiscoveryService> m_discovery;

    GarcomClientStatus m_status = GarcomClientStatus::disconnected;
    std::optional<QString> m_lastError;
    std::optional<QString> m_refusal;
    LocalNetLinkEnd m_linkEnd = LocalNetLinkEnd::none;
    std::optional<QString> m_deviceId;
    QPointer<QWebSocket> m_socket;  // current: handlers bound, frames counted
    QPointer<QWebSocket> m_opening; // an attempt still opening
    std::shared_ptr<LocalNetReplyWaiter<bool>> m_openWaiter;
    int m_attempt = 0;
    std::optional<QString> m_host;
    std::optional<int> m_port;
    QTimer m_pingTimer;
    bool m_pongPending = false;

    QList<GarcomOrderSummary> m_orders;
    bool m_cashSessionOpen = false;
    QHash<QString, GarcomOrderDetail> m_details;
    std::optional<Json> m_menu;
    QStringList m_paymentMethods;
    std::optional<QList<Json>> m_customers;
    std::optional<QList<DeliveryCourier>> m_couriers;
    QStringList m_log;
};

// The client's own diagnostic console: only texts that report a failure.
void localNetClientTrace(const QString& text);

} // namespace mesavo::lan

Q_DECLARE_METATYPE(mesavo::lan::GarcomOrderDetail)

#pragma once

#include "lan/local_net_command_queue.h"
#include "lan/local_net_frame_cache.h"
#include "lan/local_net_protocol.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

namespace mesavo {
class AppState;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::lan {

class LocalNetService;

// Everything the host pushes to waiters: broadcasts to every approved waiter (each frame encoded once per
// change), the initial payload, and the replies addressed to one socket. Every call reads the current
// sockets and the attached state.
class LocalNetHostIoService {
public:
    using StateProvider = std::function<AppState*()>;

    LocalNetHostIoService(LocalNetService& host, PreferenceStore& preferences, StateProvider state);

    // Broadcasts; none fails towards its caller except the menu when payment methods cannot be loaded.
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries);
    void broadcastOrdersUpdate(bool hostRunning);
    void broadcastOrderDetail(const QString& orderId);
    QCoro::Task<void> broadcastMenu();
    void broadcastCustomersUpdate();
    void broadcastDeliveryCouriersUpdate();
    // orders_snapshot, menu_list, payment_methods_list, delivery_couriers_list to that socket only.
    QCoro::Task<void> sendInitialPayloadForClient(QString clientId);

    // Replies to one socket.
    void sendError(const QString& clientId, const QString& code, const QString& message);
    void sendAckWithOrderDetail(const QString& clientId, const QString& orderId, const QString& message);
    // order_detail alone; false when the order is unknown or the socket gone.
    bool sendOrderDetail(const QString& clientId, const QString& orderId);
    // Throw when the write fails; send nothing without a state or an approved origin.
    void sendOrderUpdatedAckToOrigin(const LocalNetCommandQueueItem& command, const QString& orderId);
    void sendCreateOrderAckToOrigin(const LocalNetCommandQueueItem& command, const GenericOrder& order);
    // The socket that receives a command's acknowledgements: the first approved socket of the acting device,
    // else the queuing socket when it is approved.
    std::optional<QString> originClientId(const LocalNetCommandQueueItem& command) const;

    MenuConfig menuConfig() const;
    QString menuFrame(MenuProductForm form) const;

private:
    // Writes the frame to each client; the number of successful writes.
    int sendToAll(const QStringList& clients, const QString& frame, const QString& failurePrefix);
    GarcomOrderSummary summaryFor(const QString& orderId, const GenericOrder* order) const;
    bool hasSockets() const;

    LocalNetService& m_host;
    PreferenceStore& m_preferences;
    StateProvider m_state;
    LocalNetFrameCache m_frames;
};

} // namespace mesavo::lan

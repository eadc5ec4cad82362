#pragma once

#include "lan/local_net_command_queue.h"
#include "lan/local_net_host_io_service.h"

#include <QCoroTask>
#include <functional>

namespace mesavo::lan {

// Routes the messages of approved waiters: order commands go to the one queue and are answered when they
// have run; queries and the creation of customers and couriers are answered at once.
class LocalNetWaiterMessageHandler {
public:
    struct Context {
        LocalNetService* host = nullptr;
        LocalNetHostIoService* io = nullptr;
        AppState* appState = nullptr;
        PreferenceStore* preferences = nullptr;
        std::function<void(LocalNetCommandItemPtr)> enqueue;
        // The socket's device id, or its client id when its hello gave none.
        std::function<QString(const QString& clientId)> actingDeviceId;
    };

    static bool isQueued(const QString& type);
    // The error code of a queued command that fails (none for close_order and print_order, answered by ack).
    static QString failureCode(const QString& type);

    // Completes when a query is answered or a command is queued, not when the command has run.
    static QCoro::Task<void> handleMessage(Context context, QString clientId, Json message);

private:
    static void queueCommand(const Context& context, const QString& clientId, const QString& type, Json message);
    static QCoro::Task<void> answerQuery(Context context, QString clientId, QString type, Json message);
};

} // namespace mesavo::lan

#pragma once

#include "lan/local_net_platform.h"
#include "models/json_read.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo::lan {

// What an executor answers for one command. The handler turns it into the reply frames.
struct LocalNetCommandResult {
    bool success = false;
    QString message;                 // on success
    QString error;                   // on failure
    std::optional<QString> code;     // print_order only
    std::optional<QString> orderId;  // create_order only
    bool retry = false;              // the executor put the item back at the head of the queue
    // The command was refused before touching the order: the sender's copy of the order is refreshed.
    bool resendOrderDetail = false;

    static LocalNetCommandResult ok(QString message)
    {
        LocalNetCommandResult r;
        r.success = true;
        r.message = std::move(message);
        return r;
    }
    static LocalNetCommandResult failure(QString error)
    {
        LocalNetCommandResult r;
        r.error = std::move(error);
        return r;
    }
};

// One queued waiter command. The acting device is taken from the sending socket when the command is
// queued, never from the payload.
struct LocalNetCommandQueueItem {
    QString clientId;
    QString type;
    Json payload;
    QString deviceId; // the socket's device id, or its client id when its hello gave none
    std::function<void(std::optional<LocalNetCommandResult>, std::exception_ptr)> complete;
};
using LocalNetCommandItemPtr = std::shared_ptr<LocalNetCommandQueueItem>;

// The ids held by running commands; shared by both executors.
struct LocalNetCommandLocks {
    QSet<QString> orders;
    QSet<QString> products;
};

// One first-in-first-out queue for the commands of every socket: one command runs to its end before the
// next begins. Never emptied and never cancelled while it lives.
class LocalNetCommandQueueService {
public:
    using Runner = std::function<QCoro::Task<LocalNetCommandResult>(LocalNetCommandItemPtr)>;

    LocalNetCommandQueueService(LogSink log, Runner runner);
    ~LocalNetCommandQueueService();

    // Appends the item and starts processing when idle (not waited for).
    void enqueue(LocalNetCommandItemPtr item);
    void requeueFront(LocalNetCommandItemPtr item);

    bool isProcessing() const { return m_processing; }
    int size() const { return int(m_items.size()); }

private:
    QCoro::Task<void> process();

    LogSink m_log;
    Runner m_runner;
    std::deque<LocalNetCommandItemPtr> m_items;
    bool m_processing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The failure text of a caught exception as the waiter receives it.
QString commandFailureText(std::exception_ptr failure);

// A refusal of the host itself; its text reads "Exception: " and the message.
class LocalNetCommandError : public std::runtime_error {
public:
    explicit LocalNetCommandError(const QString& message)
        : std::runtime_error(QString(QStringLiteral("Exception: ") + message).toStdString())
    {
    }
};

} // namespace mesavo::lan

#pragma once

#include "lan/local_net_command_queue.h"
#include "lan/local_net_host_io_service.h"
#include "printing/print_facade.h"

#include <QCoroTask>
#include <chrono>
#include <functional>

namespace mesavo {
class AppState;
}

namespace mesavo::lan {

// What an executor may use while it runs one command; made afresh for every command.
//
// The command code awaits only named tasks (`auto call = f(x); co_await call;`): g++ 12 mishandles
// temporaries with destructors inside a co_await expression and corrupts the heap.
struct LocalNetCommandContext {
    AppState* appState = nullptr;
    LocalNetCommandLocks* locks = nullptr;
    std::function<void(LocalNetCommandItemPtr)> requeueFront;
    LogSink addLog;
    std::function<void()> notifyClientsChanged;
    LocalNetHostIoService* io = nullptr;
    // The waiter's name for a device id; none when neither a socket nor a trusted device knows it.
    std::function<std::optional<QString>(const QString& deviceId)> clientNameByDeviceId;
    // The printing parts a print command builds its own service from.
    std::function<PrintDependencies()> printDependencies;
    std::chrono::milliseconds retryPause{50};
};

// Payload readers of the executors. A value of the wrong type throws JsonReadError; one out of range
// throws LocalNetCommandError. Texts are capped so one frame cannot bloat the stored orders.
namespace payload {

inline constexpr int kMaxShortText = 200; // ids, labels, names, methods
inline constexpr int kMaxLongText = 1000; // notes, addresses

QString requireText(const Json& payload, std::string_view key, int maxLength = kMaxShortText);
std::optional<QString> optionalText(const Json& payload, std::string_view key, int maxLength = kMaxShortText);
// A whole number of at least 1.
int requireQuantity(const Json& payload, std::string_view key);
std::optional<int> optionalInteger(const Json& payload, std::string_view key);
// A finite number; absent gives the fallback; a non-finite value is refused.
double finiteNumberOr(const Json& payload, std::string_view key, double fallback);
// A finite positive weight counts; anything else is no weight.
std::optional<double> optionalWeight(const Json& payload, std::string_view key);

} // namespace payload

// Runs the body while the order (and optionally the product) is locked. A lock already held puts the item
// back at the head of the queue and answers "retry" after a short pause. The ids are released and the
// release line logged whatever the outcome; a missing state or a failing body becomes the failure result.
QCoro::Task<LocalNetCommandResult> runLocked(LocalNetCommandItemPtr item, const LocalNetCommandContext& context,
                                             QString orderId, std::optional<QString> productId, QString lockLine,
                                             QString releaseLine, QString busyMessage, QString missingStateMessage,
                                             std::function<QCoro::Task<LocalNetCommandResult>(AppState&)> body);

// The acting waiter's name, "Garçom" when unknown.
QString actorName(const LocalNetCommandContext& context, const LocalNetCommandQueueItem& item);

} // namespace mesavo::lan

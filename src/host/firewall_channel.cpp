/*
 * Answers the app's firewall calls without blocking the thread they arrive on. handle picks the
 * work by method name and passes it to runOffThread, which runs it in m_pool and posts the
 * finished reply back to this object's thread. Jobs share only the service, of which each holds
 * its own reference.
 */
#include "firewall_channel.h"

#include "engine/messenger.h"

#include <QPointer>

namespace mesavo::host {

FirewallChannel::FirewallChannel(engine::Messenger* messenger, std::shared_ptr<firewall::FirewallService> service)
    : m_channel(messenger, QString::fromLatin1(kChannel)), m_service(std::move(service))
{
    // With a single thread, a status asked for during an allowPrivateNetwork call waits and then
    // reports the ports as that call left them.
    m_pool.setMaxThreadCount(1);
    m_channel.setMethodCallHandler(
        [this](const engine::MethodCall& call, engine::MethodResult result) { handle(call, std::move(result)); });
}

FirewallChannel::~FirewallChannel()
{
    // Cleared first, so that no new call can queue work while the pool drains.
    m_channel.setMethodCallHandler({});
    // A check or an authorisation still running is stopped, not waited for.
    m_service->cancel();
    m_pool.waitForDone();
}

QVariantMap FirewallChannel::statusMap(const QString& fallbackState, const firewall::PortStatus& status)
{
    QVariantMap map;
    // With TCP open and UDP closed, a status call gives "missing", while an opened outcome still
    // gives "configured" with udpAllowed false.
    map.insert(QStringLiteral("state"),
               status.tcpAllowed && status.udpAllowed ? QStringLiteral("configured") : fallbackState);
    map.insert(QStringLiteral("tcpAllowed"), status.tcpAllowed);
    map.insert(QStringLiteral("udpAllowed"), status.udpAllowed);
    map.insert(QStringLiteral("message"), QString());
    return map;
}

void FirewallChannel::handle(const engine::MethodCall& call, engine::MethodResult result)
{
    const auto service = m_service;
    if (call.method == QLatin1String("status")) {
        runOffThread([service]() { return engine::MethodReply::success(statusMap(QStringLiteral("missing"), service->status())); },
                     std::move(result));
    } else if (call.method == QLatin1String("allowPrivateNetwork")) {
        runOffThread(
            [service]() {
                const auto allowed = service->allowPrivateNetwork();
                switch (allowed.outcome) {
                case firewall::FirewallService::Outcome::opened:
                    // "configured" whatever the flags say: callers read the flags.
                    return engine::MethodReply::success(statusMap(QStringLiteral("configured"), allowed.status));
                case firewall::FirewallService::Outcome::permissionDenied:
                    return engine::MethodReply::error(QStringLiteral("permission_denied"), QString::fromUtf8(kDeniedMessage));
                // Leaves the switch for the firewall_failed error below it.
                case firewall::FirewallService::Outcome::failed:
                    break;
                }
                return engine::MethodReply::error(QStringLiteral("firewall_failed"), QString::fromUtf8(kFailedMessage));
            },
            std::move(result));
    } else {
        result.notImplemented();
    }
}

void FirewallChannel::runOffThread(std::function<engine::MethodReply()> work, engine::MethodResult result)
{
    QPointer<FirewallChannel> self(this);
    m_pool.start([self, work = std::move(work), result]() {
        const engine::MethodReply reply = work();
        if (!self)
            return;
        // Queued, so the reply runs on this object's thread; if the object is destroyed first, Qt
        // drops the pending reply.
        QMetaObject::invokeMethod(self.data(), [result, reply]() { result.reply(reply); }, Qt::QueuedConnection);
    });
}

} // namespace mesavo::host

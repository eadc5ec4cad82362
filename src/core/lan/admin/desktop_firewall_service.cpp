/*
 * Asks the host over a method channel about the firewall rules, or has them made, and folds each
 * reply into one DesktopFirewallStatus. Both requests take the same path: find a messenger, call,
 * await, sort out "not implemented" and error replies, then let fromReply read the value. Without
 * a messenger the answer is unsupported and no call is made.
 */
#include "lan/admin/desktop_firewall_service.h"

#include "engine/application_messenger.h"
#include "engine/method_channel.h"

#include <QVariantMap>

namespace mesavo::lan {

namespace {

// Only a real boolean true counts; a text "true" or a number does not.
bool isTrue(const QVariantMap& map, const char* key)
{
    const auto it = map.constFind(QLatin1String(key));
    // The type is checked first because QVariant::toBool would also convert the text "true" or the
    // number 1.
    return it != map.constEnd() && it->typeId() == QMetaType::Bool && it->toBool();
}

std::optional<QString> textOf(const QVariantMap& map, const char* key)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd() || it->isNull())
        return std::nullopt;
    return it->toString();
}

} // namespace

DesktopFirewallService::DesktopFirewallService(engine::Messenger* messenger) : m_messenger(messenger) {}

engine::Messenger* DesktopFirewallService::messenger() const
{
    // Looked up on each request, so a service built without a messenger uses whatever application
    // messenger exists at that time. The pointer is not owned.
    return m_messenger ? m_messenger : engine::applicationMessenger();
}

DesktopFirewallStatus DesktopFirewallService::fromReply(const QVariant& reply)
{
    if (reply.isNull() || reply.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = reply.toMap();
    DesktopFirewallStatus status;
    status.tcpAllowed = isTrue(map, "tcpAllowed");
    status.udpAllowed = isTrue(map, "udpAllowed");
    const std::optional<QString> state = textOf(map, "state");
    // A known state word wins over the flags; an absent or unknown one leaves the decision to
    // them. Both flags true without a state gives configured, tcpAllowed alone gives missing. An
    // empty optional equals none of the words.
    if (state == QLatin1String("configured"))
        status.state = DesktopFirewallState::configured;
    else if (state == QLatin1String("denied"))
        status.state = DesktopFirewallState::denied;
    else if (state == QLatin1String("unsupported"))
        status.state = DesktopFirewallState::unsupported;
    else if (state == QLatin1String("failed"))
        status.state = DesktopFirewallState::failed;
    else
        status.state = status.portsOpen() ? DesktopFirewallState::configured : DesktopFirewallState::missing;
    status.message = textOf(map, "message");
    return status;
}

QCoro::Task<DesktopFirewallStatus> DesktopFirewallService::check()
{
    engine::Messenger* channelEnd = messenger();
    if (!channelEnd)
        co_return DesktopFirewallStatus::unsupported();
    // The channel and the call are locals of the coroutine, so they live on while it is suspended.
    const engine::MethodChannel channel(channelEnd, QString::fromLatin1(kDesktopFirewallChannel));
    auto call = channel.call(QStringLiteral("status"));
    const engine::MethodReply reply = co_await call;
    if (reply.isNotImplemented())
        co_return DesktopFirewallStatus::unsupported();
    if (reply.isError())
        co_return DesktopFirewallStatus{DesktopFirewallState::failed, false, false, reply.errorMessage()};
    co_return fromReply(reply.value());
}

QCoro::Task<DesktopFirewallStatus> DesktopFirewallService::allowPrivateNetwork()
{
    engine::Messenger* channelEnd = messenger();
    if (!channelEnd)
        co_return DesktopFirewallStatus::unsupported();
    const engine::MethodChannel channel(channelEnd, QString::fromLatin1(kDesktopFirewallChannel));
    auto call = channel.call(QStringLiteral("allowPrivateNetwork"));
    const engine::MethodReply reply = co_await call;
    if (reply.isNotImplemented())
        co_return DesktopFirewallStatus::unsupported();
    if (reply.isError()) {
        // Only this request tells a refusal from other errors; check reports every error reply as
        // failed.
        const auto state = reply.errorCode() == QLatin1String("permission_denied") ? DesktopFirewallState::denied
                                                                                  : DesktopFirewallState::failed;
        co_return DesktopFirewallStatus{state, false, false, reply.errorMessage()};
    }
    co_return fromReply(reply.value());
}

} // namespace mesavo::lan

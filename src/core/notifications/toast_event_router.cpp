/*
 * Turns the plug-in's channel calls into calls on one of two routes. The installed handler passes
 * method and arguments to route(), which unpacks the JSON payload and picks a callback by its
 * group. The plug-in gets an empty success whether or not a route took the event. The handler
 * captures this, so the router must outlive its registration on the messenger.
 */
#include "notifications/toast_event_router.h"

#include "engine/method_channel.h"
#include "notifications/toast_local_notifications.h"
#include "notifications/windows_notification.h"

#include <nlohmann/json.hpp>

namespace mesavo::notifications {

void ToastEventRouter::install(engine::Messenger* messenger)
{
    if (!messenger)
        return;
    const engine::MethodChannel channel(messenger, QString::fromLatin1(kNotificationChannel));
    channel.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
        route(call.method, call.arguments);
        result.success();
    });
}

bool ToastEventRouter::route(const QString& method, const QVariant& arguments) const
{
    if (method != QLatin1String("activated"))
        return false;
    const QVariantMap event = arguments.toMap();
    // The payload is the message as the application sent it: its group, tag and launch text.
    const std::string payloadText = event.value(QStringLiteral("payload")).toString().toStdString();
    // With exceptions off, malformed text parses to a discarded value, which fails the object test
    // just as an array would.
    const auto payload = nlohmann::ordered_json::parse(payloadText, nullptr, false);
    if (!payload.is_object())
        return false;
    const auto text = [&payload](const char* key) {
        const auto it = payload.find(key);
        return it != payload.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const QString group = text("group");
    const QString activation = event.value(QStringLiteral("arguments")).toString();
    if (group == kLocalNotificationsGroup && m_routes.localNotification) {
        m_routes.localNotification(text("tag"), text("launch"), activation);
        return true;
    }
    // Arguments equal to the launch text mean a click on the toast itself, so only a differing
    // text such as "stop_server" counts as a button.
    if (group == kHostToastGroup && m_routes.hostButton && !activation.isEmpty() && activation != text("launch")) {
        m_routes.hostButton(activation);
        return true;
    }
    return false;
}

} // namespace mesavo::notifications

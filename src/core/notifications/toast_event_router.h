#pragma once

// The application's one handler of the notification plug-in's events: an "activated" toast goes to its
// group's owner, every other event (and every other group, such as the online-order alerts) is dropped.

#include <QString>
#include <QVariant>
#include <functional>

namespace mesavo::engine {
class Messenger;
struct MethodCall;
} // namespace mesavo::engine

namespace mesavo::notifications {

inline const QString kHostToastGroup = QStringLiteral("mesavo_server");

class ToastEventRouter {
public:
    struct Routes {
        // "local_notifications": the toast's tag, its launch text and the activation's arguments.
        std::function<void(const QString& tag, const QString& launch, const QString& arguments)> localNotification;
        // "mesavo_server": the button's arguments ("approve_<id>", "reject_<id>", "stop_server").
        std::function<void(const QString& button)> hostButton;
    };

    explicit ToastEventRouter(Routes routes) : m_routes(std::move(routes)) {}

    // Takes the channel's events on this messenger's application end.
    void install(engine::Messenger* messenger);
    // One event; true when it reached a route.
    bool route(const QString& method, const QVariant& arguments) const;

private:
    Routes m_routes;
};

} // namespace mesavo::notifications

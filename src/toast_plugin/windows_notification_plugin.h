#pragma once

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "toast_plugin/toast_document.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>

namespace mesavo::toast {

class NotificationServer;

// The notification plug-in: the channel "windows_notification" over the desktop's notification service.
// Toasts are desktop notifications; their history is what this plug-in showed and the service has not
// closed yet, addressed by application identity, group and tag.
class WindowsNotificationPlugin : public QObject, public engine::Plugin {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "windows_notification";

    struct Options {
        QDBusConnection connection = QDBusConnection::sessionBus();
        QString applicationsFolder; // where identities become desktop entries; empty: the user's data folder
        QString executablePath;     // what the desktop entries start; empty: this program
    };

    // Creates the plug-in, installs its call handler on the registrar's messenger and hands it to the registrar.
    static void registerWithRegistrar(engine::PluginRegistrar* registrar);
    static void registerWithRegistrar(engine::PluginRegistrar* registrar, Options options);

    WindowsNotificationPlugin(engine::PluginRegistrar* registrar, Options options);
    ~WindowsNotificationPlugin() override;

    void handleMethodCall(const engine::MethodCall& call, engine::MethodResult result);

private:
    struct Identity {
        QString displayName;
        std::optional<QString> iconPath;
        QString desktopId;
    };
    struct ShownToast {
        QString identity;
        QString group;
        QString tag;
        QString payload;
        QString launch;
        QStringList actionArguments; // by action key "0", "1", …
        QString server;              // the unique bus name that created the notification
        bool activated = false;
        bool removed = false;        // asked to close; only its closing signal is still awaited
    };
    using Done = std::function<void()>;
    using Operation = std::function<void(Done)>;

    // Calls that reach the notification service run one at a time, in the order they arrived.
    void enqueue(Operation operation);
    void runNext();

    void showToast(const QVariantMap& arguments, engine::MethodResult result, Done done);
    void notify(const QVariantMap& arguments, const ToastContent& content, engine::MethodResult result, Done done);
    void closeToasts(std::vector<uint> ids, bool reportFailures, engine::MethodResult result, Done done);
    void removeNotification(const QVariantMap& arguments, engine::MethodResult result, Done done);
    void removeGroup(const QVariantMap& arguments, engine::MethodResult result, Done done);
    void clearHistory(const QVariantMap& arguments, engine::MethodResult result, Done done);
    void registerAumid(const QVariantMap& arguments, engine::MethodResult result);
    void bringToFront();

    std::optional<uint> findToast(const QString& identity, const QString& group, const QString& tag) const;
    void onActionInvoked(uint id, const QString& actionKey, const QString& sender);
    void onNotificationClosed(uint id, uint reason, const QString& sender);
    void onOwnerChanged(const QString& oldOwner);
    void sendEvent(const QString& method, QVariantMap arguments);

    engine::PluginRegistrar* m_registrar;
    engine::MethodChannel m_channel;
    Options m_options;
    NotificationServer* m_server;
    std::optional<QStringList> m_capabilities;
    QHash<QString, Identity> m_identities;
    std::map<uint, ShownToast> m_toasts;
    std::deque<Operation> m_queue;
    bool m_running = false;
};

} // namespace mesavo::toast

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QDBusServiceWatcher;

namespace mesavo::toast {

// A client of the desktop's notification service (org.freedesktop.Notifications) on one bus connection.
// Every call is asynchronous; its callback gets the reply or the error message. Callbacks of a server that
// is destroyed first never run.
class NotificationServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    struct Request {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label…
        QVariantMap hints;
        int expireTimeout = -1;
    };
    using ReplyCallback = std::function<void(const QDBusMessage&)>;

    explicit NotificationServer(QDBusConnection connection, QObject* parent = nullptr);

    void getCapabilities(ReplyCallback done);
    void notify(const Request& request, ReplyCallback done);
    void closeNotification(uint id, ReplyCallback done);

Q_SIGNALS:
    // sender: the unique bus name that sent the signal.
    void actionInvoked(uint id, const QString& actionKey, const QString& sender);
    void notificationClosed(uint id, uint reason, const QString& sender);
    // The service got another owner (or none): what was learnt about the old one no longer holds.
    void ownerChanged(const QString& oldOwner, const QString& newOwner);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    void call(const QDBusMessage& message, ReplyCallback done);

    QDBusConnection m_connection;
    QDBusServiceWatcher* m_watcher = nullptr;
};

} // namespace mesavo::toast

/*
 * Plays the desktop's notification daemon on a given D-Bus connection. Once start has registered
 * the object and the service name, clients' method calls arrive as the scriptable slots, which
 * record what a test wants to inspect in public lists. The test drives the other direction by
 * emitting signals through invokeAction and closeWithReason.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace mesavo::test {

// A small desktop notification service on its own bus connection: keeps what it was sent and sends the
// signals a test asks for.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    FakeNotificationServer(QDBusConnection connection, QStringList capabilities)
        : m_connection(std::move(connection)), m_capabilities(std::move(capabilities))
    {
    }
    ~FakeNotificationServer() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    bool start()
    {
        // The object comes before the name, so a client that sees the name appear can already call
        // it. Only members marked Q_SCRIPTABLE are exported.
        return m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                           QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)
            && m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    QList<Notification> notifications;
    QList<uint> closeRequests;
    QString failNotifyWith; // non-empty: Notify answers with this error message

    void invokeAction(uint id, const QString& key) { Q_EMIT ActionInvoked(id, key); }
    void closeWithReason(uint id, uint reason) { Q_EMIT NotificationClosed(id, reason); }

public Q_SLOTS:
    Q_SCRIPTABLE QStringList GetCapabilities() { return m_capabilities; }

    // Parameter types and order form the D-Bus signature susssasa{sv}i, so changing one breaks
    // callers.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        if (!failNotifyWith.isEmpty()) {
            // The error reply replaces the normal one, so the 0 returned next is not sent.
            sendErrorReply(QDBusError::Failed, failNotifyWith);
            return 0;
        }
        // A first notification gets 101. Replacing it returns 101 again without advancing the
        // counter, yet adds its own entry to the list.
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        notifications.append({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return id;
    }

    Q_SCRIPTABLE void CloseNotification(uint id)
    {
        closeRequests.append(id);
        // Reason 3 is the notification standard's code for a close asked for by this call; the id
        // is not checked against earlier ones.
        Q_EMIT NotificationClosed(id, 3);
    }

Q_SIGNALS:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    uint m_lastId = 100;
};

} // namespace mesavo::test

/*
 * Sends requests to the desktop's notification service over D-Bus and passes its signals on as Qt
 * signals. The requests share one private call, which runs the caller's callback once the reply or
 * error arrives. The slots add the sender's unique bus name, so that a listener can tell which
 * server an id belongs to.
 */
#include "toast_plugin/notification_server.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace mesavo::toast {

NotificationServer::NotificationServer(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // Subscribed through the service name: the bus delivers only what the name's owner sends.
    m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    // The trailing QDBusMessage makes Qt pass the raw message to the slot, which is where the
    // sender's name comes from. The signature is matched as text at run time, so it must follow
    // the slot's declaration.
    m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(service, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                Q_EMIT ownerChanged(oldOwner, newOwner);
            });
}

void NotificationServer::call(const QDBusMessage& message, ReplyCallback done)
{
    // This object is both the watcher's parent and the context of the connection, so destroying it
    // also drops the pending callback.
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)]() {
        // Deletion is deferred because the watcher is still emitting its signal and its reply is
        // read below.
        watcher->deleteLater();
        if (done)
            done(watcher->reply());
    });
}

void NotificationServer::getCapabilities(ReplyCallback done)
{
    call(QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                        QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities")),
         std::move(done));
}

void NotificationServer::notify(const Request& request, ReplyCallback done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                          QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // The order and types of these arguments form the D-Bus signature susssasa{sv}i, so changing a
    // field's type changes the call.
    message << request.appName << request.replacesId << request.appIcon << request.summary << request.body
            << request.actions << request.hints << request.expireTimeout;
    call(message, std::move(done));
}

void NotificationServer::closeNotification(uint id, ReplyCallback done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                          QString::fromLatin1(kInterface),
                                                          QStringLiteral("CloseNotification"));
    message << id;
    call(message, std::move(done));
}

void NotificationServer::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message)
{
    Q_EMIT actionInvoked(id, actionKey, message.service());
}

void NotificationServer::onNotificationClosed(uint id, uint reason, const QDBusMessage& message)
{
    Q_EMIT notificationClosed(id, reason, message.service());
}

} // namespace mesavo::toast

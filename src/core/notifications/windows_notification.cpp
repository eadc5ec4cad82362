/*
 * Carries toast requests from a facade through a replaceable platform layer to method calls on the
 * notification channel. WindowsNotification checks the arguments of removals and registrations,
 * then uses the platform it was given or, without one, the process-wide instance at the time of
 * the call. The default layer packs the arguments into a map and hands them to invoke(), which
 * waits for the reply and raises an error to whoever awaits the task.
 */
#include "notifications/windows_notification.h"

#include "engine/application_messenger.h"
#include "engine/method_channel.h"

#include <QMutex>
#include <QVariantMap>

namespace mesavo::notifications {

namespace {

// Held for every read and write of g_platform, so two threads asking first at the same time cannot
// each create a default layer.
QMutex g_platformLock;
std::shared_ptr<WindowsNotificationPlatform> g_platform;

// Method and arguments are taken by value so that they stay in the coroutine frame until the reply
// has arrived.
QCoro::Task<void> invoke(engine::Messenger* messenger, QString method, QVariantMap arguments)
{
    const engine::MethodChannel channel(messenger, QString::fromLatin1(kNotificationChannel));
    const engine::MethodReply reply = co_await channel.call(method, arguments);
    // The returned value is ignored; the call is here because it throws when the reply is an
    // error.
    engine::valueOrThrow(reply, channel.name(), method);
}

} // namespace

// The base class is built before the members, so the text is composed before name and message are
// moved away. The name "aumid" gives "Invalid argument(s) (aumid): ...", while an empty name drops
// the parentheses.
ArgumentError::ArgumentError(QString name, QString message)
    : std::invalid_argument((name.isEmpty() ? QStringLiteral("Invalid argument(s): ") + message
                                            : QStringLiteral("Invalid argument(s) (%1): %2").arg(name, message))
                                .toStdString()),
      m_name(std::move(name)), m_message(std::move(message))
{
}

std::shared_ptr<WindowsNotificationPlatform> WindowsNotificationPlatform::instance()
{
    QMutexLocker lock(&g_platformLock);
    // Setting a null instance therefore brings the default layer back on the next call.
    if (!g_platform)
        g_platform = std::make_shared<MethodChannelWindowsNotification>(engine::applicationMessenger());
    // The caller gets its own share of ownership, so a later setInstance() cannot destroy a layer
    // that is still in use.
    return g_platform;
}

void WindowsNotificationPlatform::setInstance(std::shared_ptr<WindowsNotificationPlatform> platform)
{
    QMutexLocker lock(&g_platformLock);
    g_platform = std::move(platform);
}

MethodChannelWindowsNotification::MethodChannelWindowsNotification(engine::Messenger* messenger)
    : m_messenger(messenger)
{
}

QCoro::Task<void> MethodChannelWindowsNotification::showPluginTemplate(NotificationMessage message,
                                                                        std::optional<QString> applicationId)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("tag"), message.tag);
    arguments.insert(QStringLiteral("template"), buildPluginTemplateXml(message));
    // The message also travels as JSON beside the XML; ToastEventRouter reads group, tag and
    // launch text from the payload of an activation.
    arguments.insert(QStringLiteral("payload"), QString::fromStdString(message.toPayloadMap().dump()));
    // An absent group or application id leaves its key out of the map instead of sending an empty
    // value.
    if (message.group)
        arguments.insert(QStringLiteral("group"), *message.group);
    if (applicationId)
        arguments.insert(QStringLiteral("application_id"), *applicationId);
    co_await invoke(m_messenger, QStringLiteral("show_toast"), std::move(arguments));
}

QCoro::Task<void> MethodChannelWindowsNotification::removeNotification(QString tag, QString group,
                                                                        QString applicationId)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("tag"), tag);
    arguments.insert(QStringLiteral("group"), group);
    arguments.insert(QStringLiteral("application_id"), applicationId);
    co_await invoke(m_messenger, QStringLiteral("remove_notification"), std::move(arguments));
}

QCoro::Task<void> MethodChannelWindowsNotification::registerAumid(QString aumid, QString displayName)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("aumid"), aumid);
    arguments.insert(QStringLiteral("display_name"), displayName);
    co_await invoke(m_messenger, QStringLiteral("register_aumid"), std::move(arguments));
}

WindowsNotification::WindowsNotification(QString applicationId, std::shared_ptr<WindowsNotificationPlatform> platform)
    : m_applicationId(std::move(applicationId)), m_platform(std::move(platform))
{
}

QCoro::Task<void> WindowsNotification::showNotificationPluginTemplate(NotificationMessage message)
{
    // Platform and application id are copied into the coroutine frame, so nothing reads the
    // facade's members once the task has suspended.
    const auto platform = m_platform ? m_platform : WindowsNotificationPlatform::instance();
    const QString applicationId = m_applicationId;
    co_await platform->showPluginTemplate(std::move(message), applicationId);
}

QCoro::Task<void> WindowsNotification::removeNotificationId(QString tag, QString group)
{
    // Trimming serves the test only: a tag of two spaces is refused, but " 7" is sent with its
    // space.
    if (tag.trimmed().isEmpty() || group.trimmed().isEmpty())
        throw ArgumentError(QString(), QStringLiteral("id and group must not be empty"));
    const auto platform = m_platform ? m_platform : WindowsNotificationPlatform::instance();
    const QString applicationId = m_applicationId;
    co_await platform->removeNotification(std::move(tag), std::move(group), applicationId);
}

QCoro::Task<void> WindowsNotification::registerAumid(QString aumid, QString displayName)
{
    // Whitespace is refused at any position, not just at the ends.
    for (const QChar c : aumid) {
        if (c.isSpace())
            throw ArgumentError(QStringLiteral("aumid"), QStringLiteral("must not contain whitespace"));
    }
    // Inner spaces are fine here, so "Mesavo Desktop" passes and a name of spaces alone throws.
    if (displayName.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("displayName"), QStringLiteral("must not be empty"));
    const auto platform = m_platform ? m_platform : WindowsNotificationPlatform::instance();
    co_await platform->registerAumid(std::move(aumid), std::move(displayName));
}

} // namespace mesavo::notifications

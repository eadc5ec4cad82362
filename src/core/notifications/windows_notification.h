#pragma once

#include "notifications/notification_message.h"

#include <QString>
#include <QCoroTask>
#include <memory>
#include <stdexcept>

namespace mesavo::engine {
class Messenger;
}

namespace mesavo::notifications {

// The application's identity with the notification plug-in: a reverse-domain id without spaces, and its name.
inline constexpr const char* kDesktopAppUserModelId = "com.mesavo.desktop";
inline constexpr const char* kDesktopAppDisplayName = "Mesavo Desktop";
inline constexpr const char* kNotificationChannel = "windows_notification";

// A bad argument, raised before anything is sent. what() reads "Invalid argument(s) (name): message".
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, QString message);
    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    QString m_message;
};

// The replaceable layer under the facade; the default one calls the plug-in over the channel.
class WindowsNotificationPlatform {
public:
    virtual ~WindowsNotificationPlatform() = default;

    virtual QCoro::Task<void> showPluginTemplate(NotificationMessage message, std::optional<QString> applicationId) = 0;
    virtual QCoro::Task<void> removeNotification(QString tag, QString group, QString applicationId) = 0;
    virtual QCoro::Task<void> registerAumid(QString aumid, QString displayName) = 0;

    // The process's layer: a channel client on the application's messenger, made on first use.
    static std::shared_ptr<WindowsNotificationPlatform> instance();
    static void setInstance(std::shared_ptr<WindowsNotificationPlatform> platform);
};

// The channel calls. Each answer of the plug-in is a success without a value or an error, which is raised
// unchanged (engine::PlatformException); a plug-in that is not there raises engine::MissingPluginException.
class MethodChannelWindowsNotification : public WindowsNotificationPlatform {
public:
    explicit MethodChannelWindowsNotification(engine::Messenger* messenger);

    QCoro::Task<void> showPluginTemplate(NotificationMessage message, std::optional<QString> applicationId) override;
    QCoro::Task<void> removeNotification(QString tag, QString group, QString applicationId) override;
    QCoro::Task<void> registerAumid(QString aumid, QString displayName) override;

private:
    engine::Messenger* m_messenger;
};

// The facade the application uses. The tasks keep what they need; the facade may go before they finish.
class WindowsNotification {
public:
    explicit WindowsNotification(QString applicationId, std::shared_ptr<WindowsNotificationPlatform> platform = {});

    const QString& applicationId() const { return m_applicationId; }

    QCoro::Task<void> showNotificationPluginTemplate(NotificationMessage message);
    // Tag and group must both be non-blank.
    QCoro::Task<void> removeNotificationId(QString tag, QString group);
    // The id may not contain whitespace and the display name may not be blank.
    QCoro::Task<void> registerAumid(QString aumid, QString displayName);

private:
    QString m_applicationId;
    std::shared_ptr<WindowsNotificationPlatform> m_platform;
};

} // namespace mesavo::notifications

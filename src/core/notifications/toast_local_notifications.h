#pragma once

// The local notifications of this desktop, as toasts of the notification plug-in (group
// "local_notifications", tag the notification id, the payload as the toast's launch text). The
// notification server cannot schedule, so scheduled ones are kept in the preference store and armed as
// timers here: armed again at every start, and one that fell due while the program was closed is shown once
// at the next start. Online-order notifications are not shown: the alert toast already is this desktop's.

#include "notifications/local_notification_facility.h"

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

namespace mesavo {
class Clock;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::notifications {

class WindowsNotificationPlatform;

inline const QString kLocalNotificationsGroup = QStringLiteral("local_notifications");
inline const QString kScheduledNotificationsKey = QStringLiteral("desktop_scheduled_notifications_v1");

class ToastLocalNotifications : public QObject, public LocalNotificationFacility {
    Q_OBJECT
public:
    ToastLocalNotifications(PreferenceStore& store, std::shared_ptr<WindowsNotificationPlatform> toasts = {},
                            std::shared_ptr<Clock> clock = {});
    ~ToastLocalNotifications() override;

    QCoro::Task<> initialize(ResponseHandler onResponse) override;
    QCoro::Task<> show(int id, QString title, QString body, QString payload, LocalNotificationKind kind) override;
    QCoro::Task<> schedule(int id, QString title, QString body, QDateTime at, QString payload,
                           LocalNotificationKind kind) override;
    QCoro::Task<> cancel(int id) override;

    // A toast of the group was activated: the ToastEventRouter hands it here.
    void handleActivation(const QString& tag, const QString& launch, const QString& arguments);
    int armedCount() const { return int(m_timers.size()); }

private:
    struct Scheduled {
        QString title;
        QString body;
        qint64 atMs = 0;
        QString payload;
    };
    qint64 nowMs() const;
    std::map<int, Scheduled> readScheduled() const;
    void writeScheduled(const std::map<int, Scheduled>& entries);
    void arm(int id, const Scheduled& entry);
    void fire(int id);
    QCoro::Task<> post(int id, QString title, QString body, QString payload);

    PreferenceStore& m_store;
    std::shared_ptr<WindowsNotificationPlatform> m_toasts;
    std::shared_ptr<Clock> m_clock;
    ResponseHandler m_onResponse;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
    bool m_started = false;
};

} // namespace mesavo::notifications

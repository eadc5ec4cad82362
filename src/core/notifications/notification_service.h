#pragma once

// The one place that asks the platform's local notifications for anything: cash reminders (now or at a
// local time), the repeating online-order notification, removals, and the routing of a response back into
// the program (payloads that open something, the waiters' host buttons).

#include "notifications/local_notification_facility.h"
#include "online/online_order_reminders.h"

#include <QCoroTask>
#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>

namespace mesavo::notifications {

class NotificationService : public QObject {
    Q_OBJECT
public:
    using LanActionHandler = std::function<void(QString action, QString clientId)>;
    struct Options {
        std::chrono::milliseconds reminderPeriod{20000};
        // The local zone; none: the system's. An invalid zone counts as a failure to identify it.
        std::function<QTimeZone()> localZone;
    };

    explicit NotificationService(std::shared_ptr<LocalNotificationFacility> facility);
    NotificationService(std::shared_ptr<LocalNotificationFacility> facility, Options options);
    ~NotificationService() override;

    // The program's instance; the desktop binds its facility before the first use.
    static NotificationService& instance();
    static void setProgramFacility(std::shared_ptr<LocalNotificationFacility> facility);

    QCoro::Task<> initialize(bool requestPermission = true);
    QCoro::Task<bool> ensureNotificationPermission();
    QCoro::Task<> showOnlineOrderAlert(QString orderId);
    QCoro::Task<> cancelOnlineOrderReminder(QString orderId);
    QCoro::Task<> cancelNotification(int id);
    QCoro::Task<> scheduleCashReminder(int id, QString title, QString body, LocalDateTime at, QString cashSessionId);
    QCoro::Task<> showCashReminderNow(int id, QString title, QString body, QString cashSessionId);

    void setLanActionHandler(LanActionHandler handler) { m_lanHandler = std::move(handler); }
    bool hasLanActionHandler() const { return bool(m_lanHandler); }
    bool initialized() const { return m_initialized; }
    bool reminding(const QString& orderId) const { return m_reminders->contains(orderId); }

    // The routing of a click or a button; the facility calls it.
    void handleResponse(const LocalNotificationResponse& response);

    // A fixed-seed 31-bit hash of an order id, the same for showing and for cancelling.
    static int orderNotificationId(const QString& orderId);

Q_SIGNALS:
    // Payloads that open something ("online_order:<id>", "cash_reminder:<session>").
    void payloadOpened(const QString& payload);

private:
    void prepareTimeZone();

    std::shared_ptr<LocalNotificationFacility> m_facility;
    Options m_options;
    bool m_initialized = false;
    bool m_zoneReady = false;
    QTimeZone m_zone = QTimeZone::utc();
    std::unique_ptr<online::OnlineOrderReminders> m_reminders;
    LanActionHandler m_lanHandler;
};

// The service's trace: only lines that report an error or a failure are written.
void notificationTrace(const QString& line);

} // namespace mesavo::notifications

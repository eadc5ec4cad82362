/*
 * Passes the cash reminder calls on to the notification service and completes when the service's
 * task does. Nothing is caught here, so an error thrown by the service reaches whoever awaits the
 * reminder call.
 */
#include "notifications/notification_cash_reminder_notifier.h"

#include "notifications/notification_service.h"

namespace mesavo::notifications {

QCoro::Task<> NotificationCashReminderNotifier::initialize()
{
    // True makes the service run its permission step, even when it is already initialized.
    auto task = m_service.initialize(true);
    co_await std::move(task);
}

QCoro::Task<> NotificationCashReminderNotifier::showCashReminderNow(int id, QString title, QString body, QString sessionId)
{
    // The session id ends up in the notification's payload, which is handed back when the
    // notification is opened.
    auto task = m_service.showCashReminderNow(id, title, body, sessionId);
    co_await std::move(task);
}

QCoro::Task<> NotificationCashReminderNotifier::scheduleCashReminder(int id, QString title, QString body, LocalDateTime at,
                                                                     QString sessionId)
{
    auto task = m_service.scheduleCashReminder(id, title, body, at, sessionId);
    co_await std::move(task);
}

QCoro::Task<> NotificationCashReminderNotifier::cancelNotification(int id)
{
    auto task = m_service.cancelNotification(id);
    co_await std::move(task);
}

} // namespace mesavo::notifications

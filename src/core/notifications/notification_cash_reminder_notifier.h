/*
 * Adapts the notification service to the interface the cash reminders use, so the reminder code
 * does not depend on the service directly.
 */
#pragma once

#include "cash/cash_reminder_service.h"

namespace mesavo::notifications {

class NotificationService;

// The cash reminders' notifications, through the notification service.
class NotificationCashReminderNotifier final : public CashReminderNotifier {
public:
    explicit NotificationCashReminderNotifier(NotificationService& service) : m_service(service) {}
    QCoro::Task<> initialize() override;
    QCoro::Task<> showCashReminderNow(int id, QString title, QString body, QString sessionId) override;
    QCoro::Task<> scheduleCashReminder(int id, QString title, QString body, LocalDateTime at, QString sessionId) override;
    QCoro::Task<> cancelNotification(int id) override;

private:
    // Not owned: the service must outlive this notifier and its unfinished tasks.
    NotificationService& m_service;
};

} // namespace mesavo::notifications

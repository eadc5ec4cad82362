#pragma once

#include "online/online_order_alert_port.h"

namespace mesavo::notifications {
class DesktopOrderAlertService;
class NotificationService;
}

namespace mesavo::online {

// The program's alerts of online orders: the desktop's order alert service announces; ending cancels its
// alert, then the notification service's reminder. Failures of either are logged and go no further.
class DesktopOnlineOrderAlerts final : public OnlineOrderAlertPort {
public:
    DesktopOnlineOrderAlerts(notifications::DesktopOrderAlertService& alerts, notifications::NotificationService& notifications)
        : m_alerts(alerts), m_notifications(notifications)
    {
    }
    void announce(QString customerName, QString orderId, qint64 totalCents) override;
    QCoro::Task<> end(QString orderId) override;

private:
    notifications::DesktopOrderAlertService& m_alerts;
    notifications::NotificationService& m_notifications;
};

} // namespace mesavo::online

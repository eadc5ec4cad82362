/*
 * Passes new online orders on to the order alert service and, when an order ends, cancels its
 * alert and then its reminder, logging what fails instead of passing it to the caller.
 */
#include "online/desktop_online_order_alerts.h"

#include "notifications/desktop_order_alert_service.h"
#include "notifications/notification_service.h"

#include <QDebug>

namespace mesavo::online {

void DesktopOnlineOrderAlerts::announce(QString customerName, QString orderId, qint64 totalCents)
{
    m_alerts.announce(std::move(customerName), std::move(orderId), totalCents);
}

QCoro::Task<> DesktopOnlineOrderAlerts::end(QString orderId)
{
    // Each cancellation has its own try block, so an alert that fails to stop is logged and the
    // reminder is still cancelled.
    try {
        auto cancel = m_alerts.cancel(orderId);
        co_await std::move(cancel);
    } catch (const std::exception& error) {
        qWarning().noquote() << "OnlineOrders: the order alert did not stop:" << error.what();
    } catch (...) {
        qWarning().noquote() << "OnlineOrders: the order alert did not stop";
    }
    try {
        auto reminder = m_notifications.cancelOnlineOrderReminder(orderId);
        co_await std::move(reminder);
    } catch (...) {
        // The desktop has no local notification to cancel, so this fails every time: debug level only.
        qDebug().noquote() << "OnlineOrders: no local reminder notification to cancel";
    }
}

} // namespace mesavo::online

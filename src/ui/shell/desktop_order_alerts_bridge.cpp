/*
 * Relays the service's alerts through the shell's port and passes test requests back. The service
 * must outlive this object.
 */
#include "shell/desktop_order_alerts_bridge.h"

namespace mesavo::ui {

DesktopOrderAlertsBridge::DesktopOrderAlertsBridge(notifications::DesktopOrderAlertService& service) : m_service(service)
{
    connect(&m_service, &notifications::DesktopOrderAlertService::alerted, this, &OrderAlertsPort::alert);
}

void DesktopOrderAlertsBridge::testAlert() { m_service.testAlert(); }

} // namespace mesavo::ui

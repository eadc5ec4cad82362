#pragma once

#include "shell/ports/desktop_ports.h"

namespace mesavo::ui {

// The shell's order alerts: what the alert service publishes, and its test alert.
class DesktopOrderAlertsBridge final : public OrderAlertsPort {
    Q_OBJECT
public:
    explicit DesktopOrderAlertsBridge(notifications::DesktopOrderAlertService& service);
    void testAlert() override;

private:
    notifications::DesktopOrderAlertService& m_service;
};

} // namespace mesavo::ui

#pragma once

#include "state/ports/backup_status_port.h"
#include "state/ports/cash_reminder_port.h"
#include "state/ports/desktop_environment_port.h"
#include "state/ports/desktop_shell_port.h"
#include "state/ports/lan_host_port.h"
#include "state/ports/online_orders_runtime_port.h"
#include "state/ports/print_log_port.h"
#include "state/ports/protected_pin_query.h"
#include "state/ports/usage_telemetry_port.h"

#include <functional>
#include <memory>

namespace mesavo {

// The neighbours the state talks to. Their subsystems fill these in at start-up; whatever is left empty is
// replaced by an inert stand-in (no host running, nothing logged, nothing backed up).
struct AppStatePorts {
    // Fetched on each use: the host may be created after the state.
    std::function<std::shared_ptr<LanHostPort>()> lanHost;
    OnlineOrdersRuntimeFactory onlineOrders;
    std::shared_ptr<BackupStatusPort> backup;
    std::function<std::shared_ptr<PrintLogPort>()> printLog;
    std::shared_ptr<UsageTelemetryPort> telemetry;
    std::shared_ptr<CashReminderPort> cashReminders;
    std::shared_ptr<DesktopShellPort> shell;
    std::shared_ptr<ProtectedPinQuery> hostPin;
    // The diagnostics' look at the desktop session (notifications, keyring, tray).
    std::shared_ptr<DesktopEnvironmentPort> desktopEnvironment;

    // A copy with every empty member set to its inert stand-in.
    AppStatePorts completed() const;
};

} // namespace mesavo

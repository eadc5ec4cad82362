#pragma once

// The program's usage telemetry behind the shell's and the state's ports: the cloud app, usage counters and
// events (AppAnalytics) and the review prompt's closed-orders counter.

#include "analytics/app_analytics_port.h"
#include "lan/local_net_host_binding.h"
#include "lan/local_net_platform.h"
#include "shell/ports/desktop_ports.h"
#include "state/ports/usage_telemetry_port.h"

#include <memory>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::ui {

class DesktopUsageTelemetry final : public UsageTelemetryPort {
public:
    QCoro::Task<void> initializeCloudBackend() override;
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> logHeartbeat(bool isWaiter, QString trigger) override;
    QCoro::Task<void> logModeChange(bool isWaiter) override;
    void setUsageInstallationId(QString id) override;
};

// Events and counters of the screens, through AppAnalytics once the cloud app is up; dropped before.
class DesktopAppAnalytics final : public AppAnalyticsPort {
public:
    void logEvent(const QString& name, const QVariantMap& params) override;
    void logAppUsageOperationalMetric(const QString& metric) override;
    void logAppUsageOperationalMetrics(const QStringList& metrics) override;
};

// The waiters' commands and connections as usage counters, through AppAnalytics once the cloud app is up.
class DesktopWaiterUsageRecorder final : public lan::WaiterCommandRecorder, public lan::WaiterConnectionRecorder {
public:
    void logWaiterCommand(const QString& type) override;
    void logWaiterConnection(const std::optional<QString>& deviceId) override;
};

// The state's port: counters through AppAnalytics (once the cloud app is up), closed orders to the review
// prompt's counter in the given store.
std::shared_ptr<mesavo::UsageTelemetryPort> makeStateUsageTelemetry(PreferenceStore& store);

} // namespace mesavo::ui

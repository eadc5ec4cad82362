/*
 * Passes usage counters and events from the shell, the screens, the waiters and the state to the
 * shared AppAnalytics instance. cloudUp() is asked again at each analytics call, so objects made
 * before start-up begin to count once the cloud app is up, and what came earlier is lost, not
 * queued. The shell's start-up, heartbeat and mode calls are awaited, while events and counters
 * run detached. Closed orders go another way, to the review prompt service over the preference
 * store.
 */
#include "shell/desktop_usage_telemetry.h"

#include "cloud/cloud_app.h"
#include "cloud/url_launcher.h"
#include "kit/detached_task.h"
#include "support/usage/app_analytics.h"
#include "support/usage/app_review_prompt_service.h"

namespace mesavo::ui {

namespace {

// Before start-up initialised the cloud app nothing is counted, and the program's instances are not made
// (tests build states without a backend).
bool cloudUp() { return cloud::CloudApp::hasInitializedApp(); }

class StateUsageTelemetry final : public mesavo::UsageTelemetryPort {
public:
    explicit StateUsageTelemetry(PreferenceStore& store) : m_store(store) {}
    void logAppUsageOperationalMetric(const QString& metric) override
    {
        if (cloudUp())
            startDetached(support::AppAnalytics::instance().logAppUsageOperationalMetric(metric), "[AppAnalytics]");
    }
    QCoro::Task<> recordClosedOrder() override
    {
        // A local of the coroutine, so the service lives in the coroutine frame until the awaited
        // call ends.
        support::AppReviewPromptService service(m_store, cloud::UrlLauncher::instance());
        co_await service.recordClosedOrder();
    }

private:
    PreferenceStore& m_store;
};

} // namespace

// Has no cloudUp() test, because this is the step that asks the cloud app to initialise;
// initialize() does nothing if it runs before that has taken effect.
QCoro::Task<void> DesktopUsageTelemetry::initializeCloudBackend() { co_await cloud::CloudApp::instance().ensureInitialized(); }

QCoro::Task<void> DesktopUsageTelemetry::initialize()
{
    if (!cloudUp())
        co_return; // not configured: no counters, no events, nothing sent
    co_await support::AppAnalytics::instance().initialize();
}

// trigger is taken by value so that the coroutine keeps its own copy while it is suspended.
QCoro::Task<void> DesktopUsageTelemetry::logHeartbeat(bool isWaiter, QString trigger)
{
    if (cloudUp())
        co_await support::AppAnalytics::instance().logAppUsageHeartbeat(isWaiter, trigger);
}

QCoro::Task<void> DesktopUsageTelemetry::logModeChange(bool isWaiter)
{
    if (cloudUp())
        co_await support::AppAnalytics::instance().logAppUsageMode(isWaiter);
}

// An id that arrives before the cloud app is up is not kept for later.
void DesktopUsageTelemetry::setUsageInstallationId(QString id)
{
    if (cloudUp())
        support::AppAnalytics::instance().setUsageInstallationId(id);
}

void DesktopAppAnalytics::logEvent(const QString& name, const QVariantMap& params)
{
    if (cloudUp())
        startDetached(support::AppAnalytics::instance().logEvent(name, params), "[AppAnalytics]");
}

void DesktopAppAnalytics::logAppUsageOperationalMetric(const QString& metric)
{
    if (cloudUp())
        startDetached(support::AppAnalytics::instance().logAppUsageOperationalMetric(metric), "[AppAnalytics]");
}

void DesktopAppAnalytics::logAppUsageOperationalMetrics(const QStringList& metrics)
{
    if (cloudUp())
        startDetached(support::AppAnalytics::instance().logAppUsageOperationalMetrics(metrics), "[AppAnalytics]");
}

void DesktopWaiterUsageRecorder::logWaiterCommand(const QString& type)
{
    if (cloudUp())
        startDetached(support::AppAnalytics::instance().logWaiterCommand(type), "[AppAnalytics]");
}

void DesktopWaiterUsageRecorder::logWaiterConnection(const std::optional<QString>& deviceId)
{
    if (cloudUp())
        startDetached(support::AppAnalytics::instance().logWaiterConnection(deviceId), "[AppAnalytics]");
}

// The result holds only a reference to the store, so the store must outlive every copy of this
// pointer.
std::shared_ptr<mesavo::UsageTelemetryPort> makeStateUsageTelemetry(PreferenceStore& store)
{
    return std::make_shared<StateUsageTelemetry>(store);
}

} // namespace mesavo::ui

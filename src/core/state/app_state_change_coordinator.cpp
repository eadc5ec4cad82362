/*
 * Passes one change to its consumers in a fixed order. The callbacks go through guarded, which
 * turns whatever they throw into a logged warning, so the sync service's calls after them still
 * run.
 */
#include "state/app_state_change_coordinator.h"

namespace mesavo {

void AppStateChangeCoordinator::guarded(const char* what, const Step& step)
{
    // An empty step is skipped silently; calling it would throw and be logged as a failure.
    if (!step)
        return;
    try {
        step();
    } catch (const std::exception& e) {
        warnSwallowedFailure(QStringLiteral("[AppState] %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
    } catch (...) {
        warnSwallowedFailure(QStringLiteral("[AppState] %1 failed").arg(QLatin1String(what)));
    }
}

void AppStateChangeCoordinator::notifyOrderChange(const AppStateSyncService::SnapshotBuilder& buildSnapshot,
                                                  const Step& invalidateCache, const Step& notify,
                                                  AppStateSyncService& sync) const
{
    // The cache goes first, so a listener that reads a report later in this run does not get
    // figures from before the change.
    guarded("report cache invalidation", invalidateCache);
    sync.emitOrderChange();
    guarded("change notification", notify);
    sync.broadcastOrderChange(buildSnapshot);
}

void AppStateChangeCoordinator::notifyMenuChange(const Step& notify, AppStateSyncService& sync) const
{
    sync.emitMenuChange();
    guarded("change notification", notify);
    sync.broadcastMenuChange();
}

void AppStateChangeCoordinator::notifyCustomerChange(const Step& notify, AppStateSyncService& sync) const
{
    guarded("change notification", notify);
    sync.emitCustomerChange();
}

} // namespace mesavo

#pragma once

#include "state/app_state_sync_service.h"

#include <functional>

namespace mesavo {

// The one road of every change: fixes the order in which the consumers hear of it. Each step runs even when
// an earlier one failed; failures are logged as warnings and never reach the mutating caller.
class AppStateChangeCoordinator {
public:
    using Step = std::function<void()>;

    // Report cache, order stream, the state's listeners, the waiters' snapshot.
    void notifyOrderChange(const AppStateSyncService::SnapshotBuilder& buildSnapshot, const Step& invalidateCache,
                           const Step& notify, AppStateSyncService& sync) const;
    // Menu stream, the state's listeners, the menu to the waiters.
    void notifyMenuChange(const Step& notify, AppStateSyncService& sync) const;
    // The state's listeners, then the customer stream; the LAN host follows the stream itself.
    void notifyCustomerChange(const Step& notify, AppStateSyncService& sync) const;

    // Runs one step, logging a failure instead of letting it out.
    static void guarded(const char* what, const Step& step);
};

} // namespace mesavo

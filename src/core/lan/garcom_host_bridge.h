#pragma once

#include "models/change_notifier.h"
#include "models/garcom_order_summary.h"

#include <QList>
#include <QTimer>
#include <chrono>
#include <memory>

namespace mesavo {
class AppState;
class LanHostPort;
} // namespace mesavo

namespace mesavo::lan {

// Sends the orders snapshot again a moment after the state changed: a burst of changes closer together
// than the debounce sends one snapshot, the debounce after the last one. Attached by the screens that run
// the host while it runs.
class GarcomHostBridge {
public:
    GarcomHostBridge(AppState& state, LanHostPort& host, std::chrono::milliseconds debounce = std::chrono::milliseconds(200));
    ~GarcomHostBridge();
    GarcomHostBridge(const GarcomHostBridge&) = delete;
    GarcomHostBridge& operator=(const GarcomHostBridge&) = delete;

    void attach();
    void detach();
    bool isAttached() const { return m_attached; }
    bool hasPendingSnapshot() const { return m_timer && m_timer->isActive(); }
    QList<GarcomOrderSummary> buildSnapshot() const;

private:
    void onStateChanged();

    AppState& m_state;
    LanHostPort& m_host;
    std::chrono::milliseconds m_debounce;
    ChangeNotifier::ListenerId m_listener = 0;
    bool m_attached = false;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace mesavo::lan

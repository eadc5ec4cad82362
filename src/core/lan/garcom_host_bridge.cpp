/*
 * Turns state changes into delayed order broadcasts: the listener set by attach restarts a
 * single-shot timer, whose timeout builds the snapshot from the state as it then stands.
 */
#include "lan/garcom_host_bridge.h"

#include "state/app_state.h"

namespace mesavo::lan {

GarcomHostBridge::GarcomHostBridge(AppState& state, LanHostPort& host, std::chrono::milliseconds debounce)
    : m_state(state), m_host(host), m_debounce(debounce)
{
}

GarcomHostBridge::~GarcomHostBridge() { detach(); }

void GarcomHostBridge::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    m_listener = m_state.addListener([this] { onStateChanged(); });
}

void GarcomHostBridge::detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_state.removeListener(m_listener);
    // Destroying the timer drops a pending snapshot, and its lambda's captured this cannot be used
    // after the bridge is gone.
    m_timer.reset();
}

QList<GarcomOrderSummary> GarcomHostBridge::buildSnapshot() const { return m_state.buildGarcomSnapshot(); }

void GarcomHostBridge::onStateChanged()
{
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { m_host.broadcastOrdersSnapshot(buildSnapshot()); });
    }
    // With 200 ms, changes at 0 and 150 send one snapshot at 350.
    m_timer->start(m_debounce); // restarting cancels the pending one
}

} // namespace mesavo::lan

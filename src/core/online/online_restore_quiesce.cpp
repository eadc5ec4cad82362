#include "online/online_restore_quiesce.h"

#include "online/online_orders_runtime.h"

namespace mesavo::online {

QCoro::Task<> OnlineRestoreQuiesce::hold()
{
    if (m_waiters) {
        auto waiters = m_waiters->hold();
        co_await std::move(waiters);
    }
    m_held = m_lookup ? m_lookup() : nullptr;
    if (m_held) {
        auto intake = m_held->holdLocalChanges();
        co_await std::move(intake);
    }
}

void OnlineRestoreQuiesce::release()
{
    // The runtime is the state's; a restore that replaced the state already disposed it.
    if (m_held && m_lookup && m_lookup() == m_held)
        m_held->releaseLocalChanges();
    m_held = nullptr;
    if (m_waiters)
        m_waiters->release();
}

} // namespace mesavo::online

/*
 * Pauses the host binding during a restore: hold() remembers the binding it paused, and release()
 * frees that one, if any.
 */
#include "backup/lan_restore_quiesce.h"

#include "lan/local_net_host_binding.h"

namespace mesavo::backup {

QCoro::Task<> LanRestoreQuiesce::hold()
{
    m_held = m_lookup ? m_lookup() : nullptr;
    if (!m_held)
        co_return;
    auto task = m_held->holdForRestore();
    co_await std::move(task);
}

void LanRestoreQuiesce::release()
{
    if (m_held)
        m_held->releaseRestoreHold();
    m_held = nullptr;
}

} // namespace mesavo::backup

#pragma once

#include "backup/restore_quiesce_port.h"

#include <functional>
#include <memory>

namespace mesavo::online {

class OnlineOrdersRuntime;

// The restore's pause over the waiters' half and the online intake: the runtime found when the restore
// starts (none while the state holds no runtime) imports nothing until the release, then picks the orders up.
class OnlineRestoreQuiesce final : public backup::RestoreQuiescePort {
public:
    using RuntimeLookup = std::function<OnlineOrdersRuntime*()>;
    explicit OnlineRestoreQuiesce(std::shared_ptr<backup::RestoreQuiescePort> waiters = nullptr)
        : m_waiters(std::move(waiters))
    {
    }
    void setRuntime(RuntimeLookup lookup) { m_lookup = std::move(lookup); }
    QCoro::Task<> hold() override;
    void release() override;

private:
    std::shared_ptr<backup::RestoreQuiescePort> m_waiters;
    RuntimeLookup m_lookup;
    OnlineOrdersRuntime* m_held = nullptr;
};

} // namespace mesavo::online

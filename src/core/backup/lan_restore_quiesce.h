#pragma once

#include "backup/restore_quiesce_port.h"

#include <functional>

namespace mesavo::lan {
class LocalNetHostBinding;
}

namespace mesavo::backup {

// The waiters' half of the restore's pause: a hold on the host binding found when the restore starts
// (none while no host runs). The online intake binds its own half over it later.
class LanRestoreQuiesce final : public RestoreQuiescePort {
public:
    using BindingLookup = std::function<lan::LocalNetHostBinding*()>;
    void setBinding(BindingLookup lookup) { m_lookup = std::move(lookup); }
    QCoro::Task<> hold() override;
    void release() override;

private:
    BindingLookup m_lookup;
    lan::LocalNetHostBinding* m_held = nullptr;
};

} // namespace mesavo::backup

#pragma once

#include "cloud/secret_store.h"
#include "lan/local_net_platform.h"

namespace mesavo::lan {

inline constexpr const char* kLastPinKey = "garcom_last_pin_v1";
inline constexpr const char* kLastPinFallbackFile = "waiter_last_pin";

// The terminal's last PIN, in the protected store (keyring, or its 0600 fallback file); trimmed, empty
// meaning no PIN.
class WaiterPinStore : public LocalNetPinStore {
public:
    explicit WaiterPinStore(cloud::SecretStore& secrets) : m_secrets(secrets) {}
    QCoro::Task<QString> readPin() override;
    QCoro::Task<void> writePin(QString pin) override;
    QCoro::Task<void> removePin() override;

    static cloud::SecretKey key() { return {QString::fromLatin1(kLastPinKey), QString::fromLatin1(kLastPinFallbackFile)}; }

private:
    cloud::SecretStore& m_secrets;
};

} // namespace mesavo::lan

#pragma once

// The device record of the online ordering service (its id, bearer token, owner and last store) as one JSON
// text under its own key of the protected store. Never the preference store.

#include "cloud/secret_store.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace mesavo::online {

class OnlineDeviceRecordStore {
public:
    explicit OnlineDeviceRecordStore(cloud::SecretStore& secrets) : m_secrets(secrets) {}
    static cloud::SecretKey key();

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<void> write(QString json);
    QCoro::Task<void> remove();

private:
    cloud::SecretStore& m_secrets;
};

// A new identity: a version 4 UUID without braces, and 32 secure random bytes as 64 lower-case hex digits.
QString newOnlineDeviceId();
QString newOnlineDeviceToken();

} // namespace mesavo::online

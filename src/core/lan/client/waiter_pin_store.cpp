/*
 * Keeps a single PIN under one fixed secret key, trimming it on both write and read, so a missing
 * entry and a blank one both come back empty.
 */
#include "lan/client/waiter_pin_store.h"

namespace mesavo::lan {

QCoro::Task<QString> WaiterPinStore::readPin()
{
    auto read = m_secrets.read(key());
    const std::optional<QString> stored = co_await std::move(read);
    co_return stored.value_or(QString()).trimmed();
}

QCoro::Task<void> WaiterPinStore::writePin(QString pin)
{
    auto write = m_secrets.write(key(), pin.trimmed());
    co_await std::move(write);
}

QCoro::Task<void> WaiterPinStore::removePin()
{
    auto remove = m_secrets.remove(key());
    co_await std::move(remove);
}

} // namespace mesavo::lan

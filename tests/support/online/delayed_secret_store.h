#pragma once

// An in-memory protected store whose every answer comes a few milliseconds later, as a keyring's does, so
// two instances of a service can interleave their reads and writes.

#include "cloud/secret_store.h"

#include <QCoroTimer>
#include <QTimer>

namespace mesavo::test {

class DelayedSecretStore : public cloud::SecretStore {
public:
    explicit DelayedSecretStore(std::chrono::milliseconds delay = std::chrono::milliseconds(5)) : m_delay(delay) {}
    QCoro::Task<std::optional<QString>> read(cloud::SecretKey key) override
    {
        co_await pause();
        ++m_reads;
        auto task = m_memory.read(key);
        co_return co_await std::move(task);
    }
    QCoro::Task<void> write(cloud::SecretKey key, QString value) override
    {
        co_await pause();
        ++m_writes;
        auto task = m_memory.write(key, value);
        co_await std::move(task);
    }
    QCoro::Task<void> remove(cloud::SecretKey key) override
    {
        co_await pause();
        auto task = m_memory.remove(key);
        co_await std::move(task);
    }
    const QHash<QString, QString>& entries() const { return m_memory.entries(); }
    int reads() const { return m_reads; }
    int writes() const { return m_writes; }

private:
    QCoro::Task<> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_delay);
        co_await timer;
    }
    std::chrono::milliseconds m_delay;
    cloud::MemorySecretStore m_memory;
    int m_reads = 0;
    int m_writes = 0;
};

} // namespace mesavo::test

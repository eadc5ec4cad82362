#pragma once

#include <QHash>
#include <QString>
#include <chrono>

namespace mesavo::lan {

// Session grants per client id, on the core clock. An expired grant is dropped when it is asked about.
class LocalNetWaiterSessionAuthorization {
public:
    void grant(const QString& clientId, std::chrono::microseconds duration);
    bool isValid(const QString& clientId);
    void revoke(const QString& clientId) { m_expiry.remove(clientId); }
    void clear() { m_expiry.clear(); }

private:
    QHash<QString, qint64> m_expiry; // epoch microseconds
};

// Slows repeated wrong PINs from one address: once an address has failed, each of its hellos waits for its
// own slot, spaced by a delay that doubles with every failure (and every attempt still waiting) up to a
// ceiling. Parallel sockets from the
// same address queue behind each other, so opening more of them does not speed up guessing. Nothing is
// refused for it: a right PIN is answered normally when its turn comes, and clears the address's record.
class PinAttemptThrottle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    PinAttemptThrottle(std::chrono::milliseconds base, std::chrono::milliseconds ceiling,
                       std::chrono::milliseconds forgetAfter = std::chrono::minutes(10))
        : m_base(base), m_ceiling(ceiling), m_forgetAfter(forgetAfter)
    {
    }

    // How long the hello that arrives now must wait before it is decided.
    std::chrono::milliseconds reserve(const QString& address, TimePoint now);
    void recordFailure(const QString& address, TimePoint now);
    void recordSuccess(const QString& address) { m_entries.remove(address); }
    int failures(const QString& address) const { return m_entries.value(address).failures; }

private:
    struct Entry {
        int failures = 0;
        int waiting = 0; // reserved slots not yet decided; each is counted as a likely failure
        TimePoint nextSlot{};
        TimePoint lastFailure{};
    };
    std::chrono::milliseconds penalty(int failures) const;

    std::chrono::milliseconds m_base;
    std::chrono::milliseconds m_ceiling;
    std::chrono::milliseconds m_forgetAfter;
    QHash<QString, Entry> m_entries;
};

} // namespace mesavo::lan

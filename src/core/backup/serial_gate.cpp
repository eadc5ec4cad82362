#include "backup/serial_gate.h"

#include "state/signal_wait.h"

namespace mesavo::backup {

QCoro::Task<SerialGate::Turn> SerialGate::acquire()
{
    const quint64 ticket = m_next++;
    while (ticket != m_serving) {
        // Nothing: the gate is gone, and so is its owner.
        if (!co_await awaitSignal(this, &SerialGate::advanced, {.guard = this}))
            throw WaitAbandoned{};
    }
    co_return Turn(this);
}

void SerialGate::advance()
{
    ++m_serving;
    // The next holder starts on a later turn, not inside the destructor of the one that ended.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT advanced(); }, Qt::QueuedConnection);
}

} // namespace mesavo::backup

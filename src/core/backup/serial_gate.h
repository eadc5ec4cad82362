#pragma once

#include <QObject>
#include <utility>
#include <qcoro/qcorotask.h>

namespace mesavo::backup {

// One holder at a time, served in the order they asked (an async lock on the event loop).
class SerialGate : public QObject {
    Q_OBJECT
public:
    class Turn {
    public:
        explicit Turn(SerialGate* gate) : m_gate(gate) {}
        Turn(Turn&& other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}
        Turn(const Turn&) = delete;
        ~Turn()
        {
            if (m_gate)
                m_gate->advance();
        }

    private:
        SerialGate* m_gate;
    };

    QCoro::Task<Turn> acquire();
    bool busy() const { return m_serving != m_next; }

Q_SIGNALS:
    void advanced();

private:
    void advance();
    quint64 m_next = 0;
    quint64 m_serving = 0;
};

} // namespace mesavo::backup

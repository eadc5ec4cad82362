#pragma once

// Test doubles for the LAN host's platform layer, and a small WebSocket terminal for host tests.

#include "lan/local_net_platform.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QTest>
#include <QWebSocket>
#include <stdexcept>

namespace mesavo::lan::test {

class FakePinStore : public LocalNetPinStore {
public:
    QString stored;
    int writes = 0;
    bool failRead = false; // a locked keyring, or its prompt cancelled
    QCoro::Task<QString> readPin() override
    {
        if (failRead)
            throw std::runtime_error("keyring locked");
        // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the store on every read.
        co_return QString(stored);
    }
    QCoro::Task<void> writePin(QString pin) override
    {
        stored = pin;
        ++writes;
        co_return;
    }
};

class FakeKeepAwake : public KeepAwake {
public:
    bool failAcquire = false;
    int acquires = 0;
    void acquire(const LogSink&) override
    {
        ++acquires;
        if (failAcquire)
            throw std::runtime_error("keep-awake refused");
        m_held = true;
    }
    void release() override { m_held = false; }
    bool held() const override { return m_held; }

private:
    bool m_held = false;
};

class FakeNotifier : public HostNotifier {
public:
    struct Shown {
        QString title;
        QString text;
        QList<NotificationButton> buttons;
    };
    QList<Shown> shown;
    void show(const QString& title, const QString& text, const QList<NotificationButton>& buttons) override
    {
        shown.append({title, text, buttons});
    }
};

class FakeRecorder : public WaiterConnectionRecorder {
public:
    QList<std::optional<QString>> recorded;
    void logWaiterConnection(const std::optional<QString>& deviceId) override { recorded.append(deviceId); }
};

// A waiter terminal on a real WebSocket.
class Terminal {
public:
    explicit Terminal(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { frames.append(t); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            closed = true;
            closeCode = int(socket.closeCode());
            closeReason = socket.closeReason();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    bool waitConnected() { return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000); }
    bool waitFrames(int count, int ms = 3000) { return QTest::qWaitFor([&] { return frames.size() >= count; }, ms); }
    bool waitClosed(int ms = 3000) { return QTest::qWaitFor([&] { return closed; }, ms); }
    void send(const QString& text) { socket.sendTextMessage(text); }
    QString last() const { return frames.isEmpty() ? QString() : frames.last(); }

    QStringList frames;
    bool closed = false;
    int closeCode = -1;
    QString closeReason;
    // Last, so it goes first: its destructor still says "disconnected", and the slot writes the fields above.
    QWebSocket socket;
};

} // namespace mesavo::lan::test

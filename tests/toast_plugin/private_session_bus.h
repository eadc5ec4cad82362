#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>
#include <sys/prctl.h>
#include <csignal>

namespace mesavo::test {

// A D-Bus session bus of the test program's own, started on first use and stopped with the program (also
// when the program dies: the daemon gets a signal when its parent goes).
class PrivateSessionBus {
public:
    static PrivateSessionBus& instance()
    {
        static PrivateSessionBus bus;
        return bus;
    }

    const QString& address() const { return m_address; }
    const QString& error() const { return m_error; }

    // A fresh connection of its own to the bus, under a name unique in this process.
    QDBusConnection connect(const QString& purpose)
    {
        static int counter = 0;
        return QDBusConnection::connectToBus(m_address, purpose + QString::number(++counter));
    }

    ~PrivateSessionBus()
    {
        if (m_daemon) {
            m_daemon->kill();
            m_daemon->waitForFinished(2000);
        }
    }

private:
    PrivateSessionBus()
    {
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                         QStringLiteral("--print-address=1")});
        if (!m_daemon->waitForStarted(5000)) {
            m_error = QStringLiteral("dbus-daemon cannot be started (install the dbus package)");
            return;
        }
        while (!m_daemon->canReadLine() && m_daemon->waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
        if (m_address.isEmpty())
            m_error = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(m_daemon->readAllStandardError());
    }

    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace mesavo::test

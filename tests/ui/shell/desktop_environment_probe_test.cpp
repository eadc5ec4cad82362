/*
 * Checks that the probe's answers for notifications, keyring and tray follow what a private
 * session bus offers. One probe object is asked twice, before and after a second connection
 * registers service names and the tray flag flips, so its answers have to be fresh each time. A
 * last probe, on an unknown connection name, must report both bus services as absent.
 */
#include "shell/desktop_environment_probe.h"

#include "toast_plugin/private_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace mesavo::ui::test {
namespace {

bool activatable(QDBusConnection& bus, const QString& name)
{
    const QDBusReply<QStringList> names = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ListActivatableNames")));
    // An invalid reply counts as not activatable, so a failed call turns into an expectation of
    // false.
    return names.isValid() && names.value().contains(name);
}

// A service counts once it is on the bus (or the bus can start it); nothing is started or opened to find out.
TEST(SessionDesktopEnvironment, AsksTheSessionBusWhichServicesItOffers)
{
    auto& bus = mesavo::test::PrivateSessionBus::instance();
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    QDBusConnection asking = bus.connect(QStringLiteral("probe"));
    ASSERT_TRUE(asking.isConnected());
    // The bus may be able to start these services itself, so the first expectations are read from
    // it instead of being fixed at false.
    const bool notificationsStartable = activatable(asking, QStringLiteral("org.freedesktop.Notifications"));
    const bool keyringStartable = activatable(asking, QStringLiteral("org.freedesktop.secrets"));

    bool tray = false;
    // The lambda holds tray by reference, so the assignment further down reaches this same probe.
    SessionDesktopEnvironment probe(asking, [&] { return tray; });
    auto before = QCoro::waitFor(probe.probe());
    EXPECT_EQ(before.notifications, notificationsStartable);
    EXPECT_EQ(before.keyring, keyringStartable);
    EXPECT_EQ(before.tray, false);

    QDBusConnection services = bus.connect(QStringLiteral("services"));
    ASSERT_TRUE(services.interface()->registerService(QStringLiteral("org.freedesktop.Notifications")).value()
                == QDBusConnectionInterface::ServiceRegistered);
    // A KWallet name has to be enough for the keyring answer; org.freedesktop.secrets is not
    // registered here.
    ASSERT_TRUE(services.interface()->registerService(QStringLiteral("org.kde.kwalletd5")).value()
                == QDBusConnectionInterface::ServiceRegistered);
    tray = true;
    const auto after = QCoro::waitFor(probe.probe());
    EXPECT_EQ(after.notifications, true);
    EXPECT_EQ(after.keyring, true);
    EXPECT_EQ(after.tray, true);
    // Qt keeps a named connection open until it is disconnected by name, even after the
    // QDBusConnection objects are gone.
    QDBusConnection::disconnectFromBus(services.name());
    QDBusConnection::disconnectFromBus(asking.name());

    // Without a session bus neither can be reached.
    SessionDesktopEnvironment noBus(QDBusConnection(QStringLiteral("no-such-connection")), [] { return false; });
    const auto none = QCoro::waitFor(noBus.probe());
    EXPECT_EQ(none.notifications, false);
    EXPECT_EQ(none.keyring, false);
}

} // namespace
} // namespace mesavo::ui::test

/*
 * Reports whether the desktop session offers a tray, a notification service and a keyring. The
 * tray answer comes from the injected query or from Qt. The other two come from asking the session
 * bus for its running names, then its activatable names, and looking up known service names in the
 * union. When neither list arrives, those two fields stay as the report was constructed.
 */
#include "shell/desktop_environment_probe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSet>
#include <QSystemTrayIcon>
#include <QCoroSignal>
#include <algorithm>
#include <memory>

namespace mesavo::ui {

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
// The Secret Service, and the KDE wallet that the keyring library also speaks to.
const QStringList kKeyrings{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                            QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};

// The names the bus has now (listNames) or would start on a call (activatable ones); none when it does not
// answer.
QCoro::Task<std::optional<QStringList>> busNames(QDBusConnection bus, QString method)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"), method);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, SessionDesktopEnvironment::kBusTimeoutMs));
    // Suspends only while the reply is outstanding; a call that has already finished is read
    // straight away.
    if (!watcher->isFinished()) {
        auto finished = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await std::move(finished);
    }
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError())
        co_return std::nullopt;
    co_return reply.value();
}

} // namespace

SessionDesktopEnvironment::SessionDesktopEnvironment(std::optional<QDBusConnection> bus, TrayQuery tray)
    : m_bus(std::move(bus)), m_tray(std::move(tray))
{
}

QCoro::Task<DesktopEnvironmentReport> SessionDesktopEnvironment::probe()
{
    DesktopEnvironmentReport report;
    // m_tray and m_bus are read before the first co_await; after it the probe works on locals and
    // constants.
    report.tray = m_tray ? m_tray() : QSystemTrayIcon::isSystemTrayAvailable();
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a session bus neither notifications nor the keyring can be reached.
        report.notifications = false;
        report.keyring = false;
        co_return report;
    }
    // Asked one after the other, each with its own 3000 ms limit, so a silent bus can hold the
    // probe for about 6 seconds.
    auto runningTask = busNames(bus, QStringLiteral("ListNames"));
    const auto running = co_await std::move(runningTask);
    auto startableTask = busNames(bus, QStringLiteral("ListActivatableNames"));
    const auto startable = co_await std::move(startableTask);
    // One list is enough to go on; a service name it lacks then reads as false.
    if (!running && !startable)
        co_return report;
    QSet<QString> names;
    // Pointers spare copying the lists, and a list that did not arrive is skipped.
    for (const auto* list : {&running, &startable})
        if (*list)
            for (const QString& name : **list)
                names.insert(name);
    report.notifications = names.contains(kNotifications);
    report.keyring = std::any_of(kKeyrings.cbegin(), kKeyrings.cend(), [&](const QString& n) { return names.contains(n); });
    co_return report;
}

} // namespace mesavo::ui

#pragma once

#include "state/ports/desktop_environment_port.h"

#include <QDBusConnection>
#include <functional>
#include <optional>

namespace mesavo::ui {

// The desktop session as the diagnostics see it: the session bus is asked which services it has or can
// start (the notification service, a keyring), and the panel whether it shows tray icons. Nothing is
// started and no keyring is opened, so no prompt ever shows.
class SessionDesktopEnvironment final : public DesktopEnvironmentPort {
public:
    using TrayQuery = std::function<bool()>;

    // bus: none takes the session bus; tray: none asks Qt's tray support.
    explicit SessionDesktopEnvironment(std::optional<QDBusConnection> bus = std::nullopt, TrayQuery tray = {});

    QCoro::Task<DesktopEnvironmentReport> probe() override;

    // A bus that does not answer by then counts as unknown.
    static constexpr int kBusTimeoutMs = 3000;

private:
    std::optional<QDBusConnection> m_bus;
    TrayQuery m_tray;
};

} // namespace mesavo::ui

#pragma once

#include "shell/desktop_entry_controller.h"
#include "shell/desktop_scope.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The first screen of the application frame: loads the runtime mode stored on this machine, keeps the
// state's device mode in step with it and shows the waiter path or the server path (the first-run gate).
class DesktopRuntimeGate : public QWidget {
    Q_OBJECT
public:
    explicit DesktopRuntimeGate(const DesktopScope& scope, QWidget* parent = nullptr);
    ~DesktopRuntimeGate() override;

    DesktopEntryController& controller() { return m_controller; }
    QWidget* current() const { return m_current; }

    QCoro::Task<> selectMode(DesktopRuntimeMode mode);

private:
    QCoro::Task<> load();
    void syncAppMode(DesktopRuntimeMode mode);
    void rebuild();

    const DesktopScope& m_scope;
    DesktopEntryController m_controller;
    quint64 m_listener = 0;
    std::optional<DesktopRuntimeMode> m_shown;
    bool m_showingProgress = false;
    QWidget* m_current = nullptr;
};

// Where the waiter terminal's window goes, until it is built: says so and offers the way back.
class DesktopWaiterPlaceholder : public QWidget {
    Q_OBJECT
public:
    DesktopWaiterPlaceholder(const AppLocalizations& l10n, std::function<QCoro::Task<>()> onSwitchToServer,
                             QWidget* parent = nullptr);

private:
    std::function<QCoro::Task<>()> m_onSwitchToServer;
};

} // namespace mesavo::ui

#pragma once

#include "shell/desktop_scope.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

class DesktopRuntimeGate;
class DesktopWindowControl;

// The root control: starts the services in their fixed order behind a loading screen, shows the error
// screen when start-up fails, and otherwise the frame with the runtime-mode gate as its first screen.
// Optional services that fail are logged with "[DESKTOP] " and never stop the program.
class DesktopApp : public QWidget {
    Q_OBJECT
public:
    enum class Phase { loading, failed, ready };
    static constexpr int kHeartbeatMs = 300 * 1000;

    // makeState: creates the application state (the program passes the real one; may throw).
    DesktopApp(PreferenceStore& store, DesktopServices services, DesktopWindowControl& window,
               std::function<std::unique_ptr<AppState>(PreferenceStore&)> makeState, QWidget* parent = nullptr);
    ~DesktopApp() override;

    Phase phase() const { return m_phase; }
    QString error() const { return m_error; }
    AppState* state() const { return m_state.get(); }
    DesktopRuntimeGate* gate() const { return m_gate; }
    bool heartbeatRunning() const;

    // The start-up sequence; never throws. Started by the constructor on the next turn.
    QCoro::Task<> initialize();
    void showModeTransition(const QString& modeLabel);

private:
    void showLoading();
    void showFailed();
    void showReady();
    void setContent(QWidget* content);
    void logHeartbeat(const QString& trigger);

    PreferenceStore& m_store;
    DesktopServices m_services;
    DesktopWindowControl& m_window;
    std::function<std::unique_ptr<AppState>(PreferenceStore&)> m_makeState;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AppLocalizations> m_l10n;
    std::optional<DesktopScope> m_scope;
    QTimer* m_heartbeat;
    Phase m_phase = Phase::loading;
    QString m_error;
    QWidget* m_content = nullptr;
    DesktopRuntimeGate* m_gate = nullptr;
    bool m_wasInactive = false;
};

} // namespace mesavo::ui

#pragma once

#include "l10n/app_locale.h"
#include "shell/desktop_scope.h"
#include "state/ports/app_state_ports.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QTimer;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::ui {

class DesktopRuntimeGate;
class DesktopWindowControl;

using MakeAppState = std::function<std::unique_ptr<AppState>(PreferenceStore&)>;

// What start-up builds on before anything else: the preference store, the services made on it and the
// maker of the application state (which may throw).
struct DesktopStartup {
    PreferenceStore& store;
    DesktopServices services;
    MakeAppState makeState;
};

// The program's own start-up: its preference store in the user's data folder, the waiters' network host on
// it (the state it makes detaches itself from the host before it goes, and keeps the host alive until then)
// and null services for the rest; ports go to the state it makes. Throws when the store cannot be opened.
DesktopStartup openProgramStartup();
DesktopStartup openProgramStartupWith(AppStatePorts ports);

// The root control: starts the services in their fixed order behind a loading screen, shows the error
// screen when start-up fails, and otherwise the frame with the runtime-mode gate as its first screen.
// Optional services that fail are logged with "[DESKTOP] " and never stop the program.
class DesktopApp : public QWidget {
    Q_OBJECT
public:
    enum class Phase { loading, failed, ready };
    static constexpr int kHeartbeatMs = 300 * 1000;

    // open: run first inside start-up's guard, so a store that cannot be opened (a data folder that
    // cannot be used) ends on the error screen like every other failure of start-up.
    DesktopApp(std::function<DesktopStartup()> open, DesktopWindowControl& window, QWidget* parent = nullptr);
    // On a store that is already open. makeState: creates the application state (may throw).
    DesktopApp(PreferenceStore& store, DesktopServices services, DesktopWindowControl& window, MakeAppState makeState,
               QWidget* parent = nullptr);
    ~DesktopApp() override;

    Phase phase() const { return m_phase; }
    QString error() const { return m_error; }
    AppState* state() const { return m_state.get(); }
    // Made once the state is ready; none before.
    const DesktopScope* scope() const { return m_scope ? &*m_scope : nullptr; }
    DesktopRuntimeGate* gate() const { return m_gate; }
    bool heartbeatRunning() const;

    // The start-up sequence; never throws. Started by the constructor on the next turn.
    QCoro::Task<> initialize();
    void showModeTransition(const QString& modeLabel);
    // The interface locale the catalogue is for ("pt_BR"); empty before the state is ready.
    QString interfaceLocaleName() const;

private:
    void showLoading();
    void showFailed();
    void showReady();
    void setContent(QWidget* content);
    void logHeartbeat(const QString& trigger);
    AppLocale effectiveLocale() const;
    void followInterfaceLocale();
    QCoro::Task<> reopenSystemSettings();

    std::function<DesktopStartup()> m_open;
    PreferenceStore* m_store = nullptr; // once opened
    DesktopServices m_services;
    DesktopWindowControl& m_window;
    MakeAppState m_makeState;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AppLocalizations> m_l10n;
    // Catalogues of earlier locales: the widgets made with them are deleted later than the switch.
    std::vector<std::unique_ptr<AppLocalizations>> m_retiredL10n;
    quint64 m_localeListener = 0;
    bool m_localeQueued = false;
    std::optional<DesktopScope> m_scope;
    QTimer* m_heartbeat;
    Phase m_phase = Phase::loading;
    QString m_error;
    std::optional<QString> m_errorMessage; // the catalogue's text of the failure, when it has one
    QWidget* m_content = nullptr;
    DesktopRuntimeGate* m_gate = nullptr;
};

} // namespace mesavo::ui

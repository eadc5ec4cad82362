#pragma once

#include "lan/local_net_platform.h"
#include "lan/local_net_service.h"
#include "printing/print_facade.h"
#include "shell/ports/desktop_ports.h"
#include "state/ports/app_state_ports.h"

#include <functional>
#include <memory>

namespace mesavo {
class PreferenceStore;
namespace lan {
class LocalNetHostBinding;
class WaiterCommandRecorder;
}
} // namespace mesavo

namespace mesavo::ui {

// What the host is built with. Every platform piece left empty is the program's own: the keyring with its
// 0600 file in the data folder, the logind inhibitor and the toast notification. Tests pass doubles so they
// touch neither the user's keyring nor the session bus.
struct DesktopLanHostOptions {
    std::shared_ptr<lan::LocalNetPinStore> pinStore;
    std::shared_ptr<lan::KeepAwake> keepAwake;
    std::shared_ptr<lan::HostNotifier> notifier;
    lan::LocalNetServiceConfig config;
    std::function<PrintDependencies()> printDependencies; // none: the program's printers
    // Usage counters of the waiters' commands and connections; none counts nothing.
    std::shared_ptr<lan::WaiterCommandRecorder> commandRecorder;
    std::shared_ptr<lan::WaiterConnectionRecorder> connectionRecorder;
};

// The waiters' network host as the shell sees it: one LocalNetService and the binding that joins it to the
// application state. The binding is also the state's hand-off to the host (statePortProvider), and the
// host's PIN store answers the diagnostics' question whether a PIN is set (pinQuery).
//
// The host keeps a plain pointer to the attached state, so the state must be detached before it goes:
// states made by makeState do that themselves.
class DesktopLanHost final : public LanHostPort {
public:
    explicit DesktopLanHost(PreferenceStore& store, DesktopLanHostOptions options = {});
    ~DesktopLanHost() override;
    DesktopLanHost(const DesktopLanHost&) = delete;
    DesktopLanHost& operator=(const DesktopLanHost&) = delete;

    // LanHostPort
    lan::LocalNetService* hostService() override { return m_service.get(); }
    mesavo::LanHostPort* hostBroadcasts() override;
    std::shared_ptr<lan::LocalNetPinStore> hostPinStore() override { return m_pinStore; }
    LanServerStatus status() const override;
    // Every terminal the host knows, waiting for approval or approved: each is an open connection.
    int connectedClientCount() const override;
    QCoro::Task<void> stop() override;
    void attach(AppState& state) override;
    QCoro::Task<void> restoreState(bool restartHost) override;
    QList<GarcomClientInfo> clients() const override;

    // Forgets the state when it is the attached one; the host then sends nothing that needs it.
    void detach(const AppState& state);
    AppState* attachedState() const;

    lan::LocalNetService& service() { return *m_service; }
    lan::LocalNetHostBinding& binding() { return *m_binding; }
    std::shared_ptr<ProtectedPinQuery> pinQuery() const { return m_pinQuery; }
    // For production tickets printed on this desktop: marks the printed items as sent in the attached state.
    // The waiters' print command marks its items itself and does not take it.
    std::shared_ptr<ProductionSentSink> productionSentSink() const;

    // The state's LanHostPort: the binding, keeping the host alive while in use; none once the host is gone.
    static std::function<std::shared_ptr<mesavo::LanHostPort>()> statePortProvider(const std::shared_ptr<DesktopLanHost>& host);
    // An application state wired to the host (its LanHostPort and PIN query filled in) that detaches itself
    // from the host when it is destroyed. The state keeps the host alive.
    static std::unique_ptr<AppState> makeState(std::shared_ptr<DesktopLanHost> host, PreferenceStore& store,
                                               AppStatePorts ports = {});

private:
    class SentSink;

    std::shared_ptr<lan::LocalNetPinStore> m_pinStore;
    std::unique_ptr<lan::LocalNetService> m_service;
    std::unique_ptr<lan::LocalNetHostBinding> m_binding;
    std::shared_ptr<ProtectedPinQuery> m_pinQuery;
    std::shared_ptr<SentSink> m_sentSink;
};

} // namespace mesavo::ui

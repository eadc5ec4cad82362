/*
 * Joins the network service for waiters, its binding to the application state and the PIN store
 * into one object that the shell can own. The constructor builds them in dependency order, and the
 * destructor takes them down in reverse. The attached state is held as a plain pointer in two
 * places, the binding and the sent-items sink, and attach and detach keep both in step. A state
 * made by makeState holds the host strongly and detaches itself on destruction, while its port
 * provider holds the host only weakly.
 */
#include "shell/desktop_lan_host.h"

#include "kit/detached_task.h"
#include "lan/local_net_host_binding.h"
#include "state/app_state.h"

#include <QDebug>
#include <QPointer>

namespace mesavo::ui {

namespace {

// Whether a PIN is kept in the host's protected store. A store that cannot be read counts as no PIN (the
// diagnostics then ask the operator to set one) and is logged; the PIN itself is never shown.
class PinStoreQuery final : public ProtectedPinQuery {
public:
    explicit PinStoreQuery(std::shared_ptr<lan::LocalNetPinStore> store) : m_store(std::move(store)) {}

    QCoro::Task<bool> isPinConfigured() override
    {
        // The coroutine's own copy keeps the PIN store alive while the read is suspended, even if
        // this query is destroyed meanwhile.
        std::shared_ptr<lan::LocalNetPinStore> store = m_store;
        try {
            auto read = store->readPin();
            const QString pin = co_await read;
            // A PIN made only of spaces counts as not configured.
            co_return !pin.trimmed().isEmpty();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[DESKTOP] PIN do servidor local ilegivel:" << e.what();
        }
        co_return false;
    }

private:
    std::shared_ptr<lan::LocalNetPinStore> m_store;
};

// The program's state: before its parts go, it takes itself off the host, so no broadcast or waiter command
// reaches a state that is being destroyed.
class HostedAppState final : public AppState {
public:
    HostedAppState(PreferenceStore& store, AppStatePorts ports, std::shared_ptr<DesktopLanHost> host)
        : AppState(store, std::move(ports)), m_host(std::move(host))
    {
    }
    // This body runs before the AppState base is destroyed, so the host drops its pointer while
    // the state is still whole. m_host is released after that, which may destroy the host itself.
    ~HostedAppState() override { m_host->detach(*this); }

private:
    std::shared_ptr<DesktopLanHost> m_host;
};

} // namespace

// Passes printed items on to whichever state is attached at that moment. It is shared with the
// printing side and can outlive the host, so the host clears the pointer on its way out.
class DesktopLanHost::SentSink final : public ProductionSentSink {
public:
    AppState* state = nullptr;

    void markProductionItemsSent(const QString& orderId, const QList<GenericOrderItem>& items) override
    {
        if (!state) {
            qWarning().noquote() << "[DESKTOP] Itens impressos sem estado para marcar:" << orderId;
            return;
        }
        // The caller is not kept waiting: the marking runs detached, and the text given here
        // labels its log output.
        startDetached(state->markProductionItemsSent(orderId, items), "[DESKTOP] Marcar itens enviados a producao:");
    }
};

DesktopLanHost::DesktopLanHost(PreferenceStore& store, DesktopLanHostOptions options)
    : m_sentSink(std::make_shared<SentSink>())
{
    // The keyring's fallback warning goes to the host's log, which exists only once the service does.
    auto logTarget = std::make_shared<QPointer<lan::LocalNetService>>();
    m_pinStore = options.pinStore;
    if (!m_pinStore)
        m_pinStore = std::make_shared<lan::KeychainPinStore>([logTarget](const QString& line) {
            if (*logTarget)
                (*logTarget)->addLog(line);
        });

    lan::LocalNetServiceDeps deps;
    deps.preferences = &store;
    deps.pinStore = m_pinStore;
    deps.keepAwake = std::move(options.keepAwake);  // none: the logind inhibitor
    deps.notifier = std::move(options.notifier);    // none: the toast notification
    deps.connectionRecorder = std::move(options.connectionRecorder);
    m_service = std::make_unique<lan::LocalNetService>(std::move(deps), std::move(options.config));
    *logTarget = m_service.get();

    lan::LocalNetHostBindingOptions bindingOptions;
    bindingOptions.printDependencies = std::move(options.printDependencies);
    bindingOptions.commandRecorder = std::move(options.commandRecorder);
    // The binding refers to the service, so it is built after it and, in the destructor, released
    // before it.
    m_binding = std::make_unique<lan::LocalNetHostBinding>(*m_service, store, std::move(bindingOptions));
    m_pinQuery = std::make_shared<PinStoreQuery>(m_pinStore);
    // Both signals are relayed through the port's events object, so the shell can follow the host
    // without knowing the service's type.
    QObject::connect(m_service.get(), &lan::LocalNetService::statusChanged, &events(), &LanHostEvents::statusChanged);
    QObject::connect(m_service.get(), &lan::LocalNetService::clientsChanged, &events(), &LanHostEvents::clientsChanged);
}

DesktopLanHost::~DesktopLanHost()
{
    // Cleared first because others may still hold the sink after the host is gone; a late call
    // then logs a warning and changes nothing.
    m_sentSink->state = nullptr;
    m_binding.reset(); // takes its hooks off the service before the service goes
    m_service.reset();
}

// Reduces the service's four states to the shell's three: an error is reported as stopped. The
// switch has no default, so compilers that check enum switches can point out a newly added state.
LanServerStatus DesktopLanHost::status() const
{
    switch (m_service->status()) {
    case lan::GarcomHostStatus::starting: return LanServerStatus::starting;
    case lan::GarcomHostStatus::running: return LanServerStatus::running;
    case lan::GarcomHostStatus::stopped:
    case lan::GarcomHostStatus::error: break;
    }
    return LanServerStatus::stopped;
}

int DesktopLanHost::connectedClientCount() const { return int(m_service->getClients().size()); }

// Returns a converted copy of the list at this moment; later changes are announced by the
// clientsChanged event and need a new call.
QList<GarcomClientInfo> DesktopLanHost::clients() const
{
    QList<GarcomClientInfo> result;
    for (const auto& entry : m_service->getClients())
        result.append(entry.toInfo());
    return result;
}

QCoro::Task<void> DesktopLanHost::stop() { return m_service->stop(); }

// Replaces any state attached before, in the binding and the sink alike.
void DesktopLanHost::attach(AppState& state)
{
    m_binding->setAppState(&state);
    m_sentSink->state = &state;
}

// Each pointer is compared before it is cleared, because states can overlap. If state B is
// attached while A still exists, A's later destruction finds B in both places and leaves it
// attached.
void DesktopLanHost::detach(const AppState& state)
{
    if (m_sentSink->state == &state)
        m_sentSink->state = nullptr;
    if (m_binding->appState() == &state)
        m_binding->setAppState(nullptr);
}

// The name is qualified because the shell has a LanHostPort of its own; this is the one the
// application state uses. The host keeps ownership of the returned binding.
mesavo::LanHostPort* DesktopLanHost::hostBroadcasts() { return m_binding.get(); }

AppState* DesktopLanHost::attachedState() const { return m_binding->appState(); }

QCoro::Task<void> DesktopLanHost::restoreState(bool restartHost) { return m_service->restoreState(restartHost); }

std::shared_ptr<ProductionSentSink> DesktopLanHost::productionSentSink() const { return m_sentSink; }

std::function<std::shared_ptr<mesavo::LanHostPort>()> DesktopLanHost::statePortProvider(const std::shared_ptr<DesktopLanHost>& host)
{
    // The weak capture means that storing the provider does not keep the host alive.
    return [weak = std::weak_ptr<DesktopLanHost>(host)]() -> std::shared_ptr<mesavo::LanHostPort> {
        auto alive = weak.lock();
        if (!alive)
            return nullptr;
        // The aliasing constructor gives a pointer to the binding that shares the host's reference
        // count, so the host and its binding stay alive while the port is held.
        return std::shared_ptr<mesavo::LanHostPort>(alive, alive->m_binding.get());
    };
}

// Overwrites any lanHost and hostPin already in the ports. The state is not attached here; that
// takes a call to attach.
std::unique_ptr<AppState> DesktopLanHost::makeState(std::shared_ptr<DesktopLanHost> host, PreferenceStore& store,
                                                    AppStatePorts ports)
{
    // Both ports are taken from the host before the last line moves it away.
    ports.lanHost = statePortProvider(host);
    ports.hostPin = host->pinQuery();
    return std::make_unique<HostedAppState>(store, std::move(ports), std::move(host));
}

} // namespace mesavo::ui

#pragma once

#include "lan/local_net_command_context.h"
#include "lan/local_net_host_io_service.h"
#include "lan/local_net_operational_executor.h"
#include "lan/local_net_order_mutation_executor.h"
#include "state/ports/lan_host_port.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>

namespace mesavo {
class ChangeStream;
}

namespace mesavo::lan {

// Usage metrics of waiter commands; called after each successful command but print_order.
class WaiterCommandRecorder {
public:
    virtual ~WaiterCommandRecorder() = default;
    virtual void logWaiterCommand(const QString& type) = 0;
};

struct LocalNetHostBindingOptions {
    std::function<PrintDependencies()> printDependencies; // none: the program's printers
    std::shared_ptr<WaiterCommandRecorder> commandRecorder;
    std::chrono::milliseconds retryPause{50};
};

// Joins the host service to the application state: the message handler, the one command queue with its
// two executors and locks, the broadcasts and replies, the initial payload, and the subscriptions to the
// state's change streams (made again on every start of the host, dropped on every stop). It is also the
// state's hand-off to the host.
class LocalNetHostBinding : public LanHostPort {
public:
    LocalNetHostBinding(LocalNetService& host, PreferenceStore& preferences, LocalNetHostBindingOptions options = {});
    ~LocalNetHostBinding() override;
    LocalNetHostBinding(const LocalNetHostBinding&) = delete;
    LocalNetHostBinding& operator=(const LocalNetHostBinding&) = delete;

    // Attaches the state (none detaches it) and subscribes to its change streams.
    void setAppState(AppState* state);
    AppState* appState() const { return m_state; }
    bool isBound() const { return m_bound; }
    void unbind(const LogSink* log);

    // LanHostPort
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries) override;
    QCoro::Task<> broadcastMenu() override;
    mesavo::GarcomHostStatus status() const override;
    std::optional<QString> lastError() const override;
    QStringList logs() const override;
    bool ranThisSession() const override;

    LocalNetHostIoService& io() { return m_io; }
    LocalNetCommandQueueService& queue() { return m_queue; }
    const LocalNetCommandLocks& locks() const { return m_locks; }
    // A restore replaces the state under the commands: the hold completes once the running command has ended,
    // and until the release every command is answered with its failure (backupRestoreInProgress).
    QCoro::Task<> holdForRestore();
    void releaseRestoreHold() { m_restoreHold = false; }
    bool restoreHeld() const { return m_restoreHold; }
    // The device a socket acts for: the device id of its approved hello, else its client id.
    QString actingDeviceId(const QString& clientId) const;

private:
    void bind();
    void onOrdersChanged();
    // Sends the order hook's snapshots held while a command ran, in their order.
    void releaseHeldSnapshot();
    QCoro::Task<LocalNetCommandResult> runCommand(LocalNetCommandItemPtr item);
    LocalNetCommandContext commandContext();

    struct Subscription {
        QPointer<ChangeStream> stream;
        quint64 id = 0;
    };

    LocalNetService& m_host;
    PreferenceStore& m_preferences;
    LocalNetHostBindingOptions m_options;
    AppState* m_state = nullptr;
    LocalNetHostIoService m_io;
    LocalNetCommandLocks m_locks;
    LocalNetCommandQueueService m_queue;
    LocalNetOrderMutationCommandExecutor m_mutations;
    LocalNetOperationalCommandExecutor m_operations;
    QList<Subscription> m_subscriptions;
    bool m_bound = false;
    QMetaObject::Connection m_statusConnection;
    // While a command runs, the order hook's snapshot waits until the sender has its answer: written at once
    // it would go to every waiter before that answer. At the latest it leaves on the next event-loop turn.
    bool m_holdSnapshots = false; // also: a command is running
    bool m_restoreHold = false;
    QList<QList<GarcomOrderSummary>> m_heldSnapshots;
    QObject m_releaseContext; // cancels a scheduled release when the binding goes
};

} // namespace mesavo::lan

/*
 * Routes client messages into the command queue and state changes out to the clients. A queued
 * command runs in one of two executors, chosen by its type, and its completion callback answers
 * the sender before any held snapshot is released. Subscriptions exist only between bind and
 * unbind, which follow the attached state and the host's status. Two flags steer the rest: one
 * marks a running command and holds snapshots back, the other refuses commands during a restore.
 */
#include "lan/local_net_host_binding.h"

#include "lan/local_net_localizations.h"
#include <qcoro/qcorotimer.h>

#include "lan/local_net_service.h"
#include "lan/local_net_waiter_message_handler.h"
#include "state/app_state.h"

#include <utility>

namespace mesavo::lan {

// The I/O service gets a function that returns m_state rather than the pointer itself, so a state
// attached later is seen without rebuilding it. The hooks installed here capture this and are
// taken out again in the destructor.
LocalNetHostBinding::LocalNetHostBinding(LocalNetService& host, PreferenceStore& preferences,
                                         LocalNetHostBindingOptions options)
    : m_host(host), m_preferences(preferences), m_options(std::move(options)),
      m_io(host, preferences, [this] { return m_state; }),
      m_queue([this](const QString& line) { m_host.addLog(line); },
              [this](LocalNetCommandItemPtr item) { return runCommand(std::move(item)); })
{
    m_host.setMessageHandler([this](QString clientId, Json message) -> QCoro::Task<void> {
        LocalNetWaiterMessageHandler::Context context;
        context.host = &m_host;
        context.io = &m_io;
        context.appState = m_state;
        context.preferences = &m_preferences;
        context.enqueue = [this](LocalNetCommandItemPtr item) {
            // The item's own callback is moved into the wrapper that replaces it, so the sender's
            // answer still goes out, and only then the snapshots held during the command. Swapping
            // the two calls would put the snapshot ahead of the answer.
            item->complete = [this, answer = std::move(item->complete)](std::optional<LocalNetCommandResult> result,
                                                                        std::exception_ptr failure) {
                if (answer)
                    answer(std::move(result), failure);
                releaseHeldSnapshot();
            };
            m_queue.enqueue(std::move(item));
        };
        context.actingDeviceId = [this](const QString& id) { return actingDeviceId(id); };
        return LocalNetWaiterMessageHandler::handleMessage(std::move(context), std::move(clientId), std::move(message));
    });
    m_host.setInitialPayloadSender([this](QString clientId) { return m_io.sendInitialPayloadForClient(std::move(clientId)); });
    m_host.setStateUnbinder([this](const LogSink* log) { unbind(log); });
    // A host started again after a stop listens to the state again.
    m_statusConnection = QObject::connect(&m_host, &LocalNetService::statusChanged, &m_host,
                                          [this](GarcomHostStatus s) {
                                              // The m_bound test keeps a repeated running status
                                              // from subscribing again. Without a state nothing
                                              // happens here, and setAppState binds later.
                                              if (s == GarcomHostStatus::running && m_state && !m_bound)
                                                  bind();
                                          });
}

// The host is held by reference and can outlive this object, so each hook that captures this is
// cleared before the members go. The final unbind also stops the stream listeners, without a log
// line.
LocalNetHostBinding::~LocalNetHostBinding()
{
    QObject::disconnect(m_statusConnection);
    m_host.setMessageHandler({});
    m_host.setInitialPayloadSender({});
    m_host.setStateUnbinder({});
    unbind(nullptr);
}

void LocalNetHostBinding::setAppState(AppState* state)
{
    // The old state's listeners are cancelled before the pointer changes, so none of them runs
    // against the new state. A null state ends here, detached.
    unbind(nullptr);
    m_state = state;
    if (!state)
        return;
    m_host.addLog(QStringLiteral("AppState configurado"));
    bind();
}

void LocalNetHostBinding::bind()
{
    // Starting from no subscriptions makes a second bind harmless; otherwise each change would be
    // delivered twice.
    unbind(nullptr);
    if (!m_state)
        return;
    const auto subscribe = [this](ChangeStream& stream, std::function<void()> listener) {
        m_subscriptions.append({QPointer<ChangeStream>(&stream), stream.listen(std::move(listener))});
    };
    subscribe(m_state->orderChangesStream(), [this] { onOrdersChanged(); });
    subscribe(m_state->menuChangesStream(), [this] {
        // The binding is passed as a parameter because the coroutine frame copies its parameters,
        // while a capture would die with the temporary lambda at the first suspension. Nobody
        // awaits this task, so its errors are caught and logged inside.
        [](LocalNetHostBinding* self) -> QCoro::Task<void> {
            try {
                auto call = self->m_io.broadcastMenu();
                co_await call;
            } catch (const std::exception& e) {
                self->m_host.addLog(QStringLiteral("Erro ao enviar cardapio: ") + QString::fromUtf8(e.what()));
            }
        }(this);
    });
    subscribe(m_state->customerChangesStream(), [this] { m_io.broadcastCustomersUpdate(); });
    m_bound = true;
    m_host.addLog(QStringLiteral("🔄 Sincronização automática ativada"));
}

void LocalNetHostBinding::onOrdersChanged()
{
    releaseHeldSnapshot(); // the hook's snapshot goes before the frames of the change that followed it
    // Every delivery sends the orders as they are now; when another is already queued (commands that ran
    // back to back), this one's frames would be the same as the next one's, so only the last is sent.
    if (m_state && m_state->orderChangesStream().pendingDeliveries() > 0)
        return;
    m_io.broadcastOrdersUpdate(m_host.status() == GarcomHostStatus::running);
}

void LocalNetHostBinding::unbind(const LogSink* log)
{
    // The QPointer turns null when its stream is destroyed, so a state that went away first is
    // skipped.
    for (const auto& s : m_subscriptions)
        if (s.stream)
            s.stream->cancel(s.id);
    m_subscriptions.clear();
    // Remembered before the flag is cleared, so that the message appears only when a live binding
    // ends and not on a repeated stop.
    const bool wasBound = m_bound;
    m_bound = false;
    if (log && *log && wasBound)
        (*log)(QStringLiteral("🔄 Sincronização automática desativada"));
}

QString LocalNetHostBinding::actingDeviceId(const QString& clientId) const
{
    const auto device = m_host.deviceIdOfClient(clientId);
    return device && !device->isEmpty() ? *device : clientId;
}

// Built anew for each command, so it carries the state attached at that moment. The locks and the
// I/O service are the binding's own and shared by all commands, and the callbacks capture this, so
// a context must not outlive the binding.
LocalNetCommandContext LocalNetHostBinding::commandContext()
{
    LocalNetCommandContext context;
    context.appState = m_state;
    context.locks = &m_locks;
    context.requeueFront = [this](LocalNetCommandItemPtr item) { m_queue.requeueFront(std::move(item)); };
    context.addLog = [this](const QString& line) { m_host.addLog(line); };
    context.notifyClientsChanged = [this] { m_host.notifyClientsChanged(true); };
    context.io = &m_io;
    context.clientNameByDeviceId = [this](const QString& deviceId) { return m_host.getClientNameByDeviceId(deviceId); };
    context.printDependencies = m_options.printDependencies;
    context.retryPause = m_options.retryPause;
    return context;
}

void LocalNetHostBinding::releaseHeldSnapshot()
{
    // The list is emptied before sending, so a nested or later call finds nothing left and no
    // snapshot goes out twice.
    const QList<QList<GarcomOrderSummary>> held = std::exchange(m_heldSnapshots, {});
    for (const auto& summaries : held)
        m_io.broadcastOrdersSnapshot(summaries);
}

QCoro::Task<> LocalNetHostBinding::holdForRestore()
{
    // Set before waiting, so that commands starting in the meantime are refused and the wait
    // covers only the one already running. The loop looks at its flag every 5 ms.
    m_restoreHold = true;
    while (m_holdSnapshots) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
    }
}

QCoro::Task<LocalNetCommandResult> LocalNetHostBinding::runCommand(LocalNetCommandItemPtr item)
{
    // The refusal comes back as an ordinary failed result, before the running flag is touched, so
    // holdForRestore does not wait for it.
    if (m_restoreHold) {
        LocalNetCommandResult refused;
        refused.error = localNetAppLocalizations()->backupRestoreInProgress();
        co_return refused;
    }
    m_holdSnapshots = true;
    // The destructor clears the flag on every way out, exceptions included. If it stayed set,
    // later snapshots would keep being held and holdForRestore would never finish.
    struct EndHold {
        bool& hold;
        ~EndHold() { hold = false; }
    } endHold{m_holdSnapshots};
    LocalNetCommandResult result;
    if (LocalNetOrderMutationCommandExecutor::canHandle(item->type)) {
        auto call = m_mutations.execute(item, commandContext());
        result = co_await call;
    } else if (LocalNetOperationalCommandExecutor::canHandle(item->type)) {
        auto call = m_operations.execute(item, commandContext());
        result = co_await call;
    } else {
        throw LocalNetCommandError(QStringLiteral("Tipo de comando desconhecido: ") + item->type);
    }
    if (result.success && item->type != QLatin1String("print_order") && m_options.commandRecorder) {
        try {
            m_options.commandRecorder->logWaiterCommand(item->type);
        } catch (...) {
            // usage metrics never fail a command
        }
    }
    co_return result;
}

void LocalNetHostBinding::broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries)
{
    // With no command running the snapshot goes out directly, but after any still held, so clients
    // never get an older list last.
    if (!m_holdSnapshots) {
        releaseHeldSnapshot();
        m_io.broadcastOrdersSnapshot(summaries);
        return;
    }
    // Only the first held snapshot schedules a release: three during one command give one queued
    // call that sends all three in order. If the command's answer released them earlier, that call
    // finds an empty list.
    const bool scheduled = !m_heldSnapshots.isEmpty();
    m_heldSnapshots.append(summaries);
    if (!scheduled)
        QMetaObject::invokeMethod(&m_releaseContext, [this] { releaseHeldSnapshot(); }, Qt::QueuedConnection);
}

QCoro::Task<> LocalNetHostBinding::broadcastMenu() { return m_io.broadcastMenu(); }

mesavo::GarcomHostStatus LocalNetHostBinding::status() const { return m_host.status(); }

std::optional<QString> LocalNetHostBinding::lastError() const { return m_host.lastError(); }

QStringList LocalNetHostBinding::logs() const { return m_host.logs(); }

bool LocalNetHostBinding::ranThisSession() const { return m_host.hasRunThisSession(); }

} // namespace mesavo::lan

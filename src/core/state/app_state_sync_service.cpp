/*
 * Carries change events to listeners and to the LAN host, turning the failures it catches into log
 * lines. Streams and save failures signal through Qt's queued calls, so the emitting code finishes
 * first and delivery needs a running event loop. Order snapshots are built and handed over within
 * the call, whereas a menu broadcast continues as a coroutine nobody awaits.
 */
#include "state/app_state_sync_service.h"

#include "state/state_trace.h"

#include <QDebug>
#include <QMetaObject>
#include <algorithm>

namespace mesavo {

namespace {

QString syncFailureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The host is taken by value so that the coroutine frame keeps it alive until the broadcast ends.
// Failures are caught inside because the task is discarded, and an exception stored in it would go
// unseen.
QCoro::Task<> runMenuBroadcast(std::shared_ptr<LanHostPort> host)
{
    try {
        auto operation = host->broadcastMenu();
        co_await operation;
        appTrace(QStringLiteral("[AppState] menu broadcast requested"));
    } catch (const std::exception& e) {
        warnSwallowedFailure(QStringLiteral("[AppState] menu broadcast failed: ") + syncFailureText(e));
    } catch (...) {
        warnSwallowedFailure(QStringLiteral("[AppState] menu broadcast failed: unknown failure"));
    }
}

} // namespace

void warnSwallowedFailure(const QString& message)
{
    appTrace(message);
    qWarning().noquote() << message;
}

ChangeStream::ChangeStream(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

ChangeStream::ListenerId ChangeStream::listen(Listener listener)
{
    const ListenerId id = m_nextId++;
    // Ids only grow and are not reused, so a late cancel cannot remove a newer listener.
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void ChangeStream::cancel(ListenerId id)
{
    std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

void ChangeStream::add()
{
    if (m_closed)
        return;
    // Posted events to one receiver are delivered in the order posted.
    ++m_pending;
    // With this as the context object, Qt drops the queued call if the stream is destroyed first.
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void ChangeStream::deliver()
{
    // Lowered before the listeners run, so the current event is not counted: after three adds,
    // listeners in the first delivery read 2.
    --m_pending;
    // A listener may call listen or cancel and so change the vector, hence the walk over copied
    // ids. One cancelled meanwhile is skipped, and one added meanwhile waits for the next event.
    std::vector<ListenerId> ids;
    ids.reserve(m_listeners.size());
    for (const auto& e : m_listeners)
        ids.push_back(e.id);
    for (ListenerId id : ids) {
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_listeners.end())
            continue;
        // The copy keeps the callable alive if the listener cancels itself while running.
        Listener copy = it->listener;
        try {
            copy();
        } catch (const std::exception& e) {
            warnSwallowedFailure(QStringLiteral("[AppState] %1 stream listener failed: %2").arg(m_name, syncFailureText(e)));
        } catch (...) {
            warnSwallowedFailure(QStringLiteral("[AppState] %1 stream listener failed").arg(m_name));
        }
    }
    Q_EMIT delivered();
}

void SaveFailures::report(const QString& what, const QString& detail)
{
    ++m_count;
    warnSwallowedFailure(QStringLiteral("[AppState] Erro ao salvar %1: %2").arg(what, detail));
    // Three failures before the next event-loop turn give three log lines and a count of 3, but
    // one failed signal.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a failure reported from a connected slot queues a new
            // signal.
            m_queued = false;
            Q_EMIT failed();
        },
        Qt::QueuedConnection);
}

AppStateSyncService::AppStateSyncService(LanHostProvider lanHost) : m_lanHost(std::move(lanHost)) {}

void AppStateSyncService::safeEmit(ChangeStream& stream)
{
    if (!stream.isClosed())
        stream.add();
}

void AppStateSyncService::emitOrderChange()
{
    appTrace(QStringLiteral("[AppState] _notifyOrderChange called"));
    safeEmit(m_orders);
}

void AppStateSyncService::emitMenuChange()
{
    appTrace(QStringLiteral("[AppState] _notifyMenuChange called"));
    safeEmit(m_menu);
}

void AppStateSyncService::emitCustomerChange() { safeEmit(m_customers); }

void AppStateSyncService::saveInBackground(const QString& what, const std::function<void()>& save)
{
    try {
        save();
    } catch (const std::exception& e) {
        m_saveFailures.report(what, syncFailureText(e));
    } catch (...) {
        m_saveFailures.report(what, QStringLiteral("unknown failure"));
    }
}

void AppStateSyncService::broadcastOrderChange(const SnapshotBuilder& buildSnapshot)
{
    try {
        // The summaries are built before the host is looked up, so the builder runs even when
        // there is no host. An unset builder gives an empty list, which is still sent.
        const auto summaries = buildSnapshot ? buildSnapshot() : QList<GarcomOrderSummary>();
        if (auto host = m_lanHost ? m_lanHost() : nullptr)
            host->broadcastOrdersSnapshot(summaries);
        appTrace(QStringLiteral("[AppState] order snapshot broadcast requested"));
    } catch (const std::exception& e) {
        warnSwallowedFailure(QStringLiteral("[AppState] order snapshot broadcast failed: ") + syncFailureText(e));
    } catch (...) {
        warnSwallowedFailure(QStringLiteral("[AppState] order snapshot broadcast failed: unknown failure"));
    }
}

void AppStateSyncService::broadcastMenuChange()
{
    try {
        auto host = m_lanHost ? m_lanHost() : nullptr;
        if (!host)
            return;
        runMenuBroadcast(std::move(host)); // not awaited: it completes on its own
    } catch (const std::exception& e) {
        warnSwallowedFailure(QStringLiteral("[AppState] menu broadcast failed: ") + syncFailureText(e));
    }
}

void AppStateSyncService::dispose()
{
    // Only the streams close; saveInBackground keeps running saves and reporting their failures
    // afterwards.
    m_orders.close();
    m_menu.close();
    m_customers.close();
}

} // namespace mesavo

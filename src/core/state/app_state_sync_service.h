#pragma once

#include "models/garcom_order_summary.h"
#include "state/ports/lan_host_port.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace mesavo {

// A broadcast stream of payload-free events. An event reaches the listeners after the emitting call has
// returned (one event-loop turn later), in the order emitted; each listener registered at delivery time is
// called, and one that throws is logged as a warning without stopping the others. Qt code may connect to
// `delivered` instead.
class ChangeStream : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    explicit ChangeStream(QString name, QObject* parent = nullptr);

    ListenerId listen(Listener listener);
    void cancel(ListenerId id);
    bool isClosed() const { return m_closed; }
    int listenerCount() const { return int(m_listeners.size()); }

    // Queues one event; ignored once closed. Never throws.
    void add();
    // Events queued before closing are still delivered; later adds are ignored.
    void close() { m_closed = true; }
    // Events queued and not yet delivered, not counting the one being delivered: a listener that only reads
    // the current state may leave its work to the next delivery, which sees that state or a newer one.
    int pendingDeliveries() const { return m_pending; }

Q_SIGNALS:
    void delivered();

private:
    void deliver();

    struct Entry {
        ListenerId id;
        Listener listener;
    };
    QString m_name;
    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
    bool m_closed = false;
    int m_pending = 0;
};

// The saves the state starts after a change and does not wait for: the change stands in memory and the next
// save that goes through stores it. Each failure is logged; the screens hear of them once per event-loop
// turn, however many failed in it.
class SaveFailures : public QObject {
    Q_OBJECT
public:
    void report(const QString& what, const QString& detail);
    // Failures reported since the state was made.
    int count() const { return m_count; }

Q_SIGNALS:
    void failed();

private:
    int m_count = 0;
    bool m_queued = false;
};

// The three change streams, the background saves' failures and the two hand-offs to the waiters' LAN host.
class AppStateSyncService {
public:
    using SnapshotBuilder = std::function<QList<GarcomOrderSummary>()>;
    using LanHostProvider = std::function<std::shared_ptr<LanHostPort>()>;

    explicit AppStateSyncService(LanHostProvider lanHost);

    ChangeStream& orderChangesStream() { return m_orders; }
    ChangeStream& menuChangesStream() { return m_menu; }
    ChangeStream& customerChangesStream() { return m_customers; }

    void emitOrderChange();
    void emitMenuChange();
    void emitCustomerChange();

    SaveFailures& saveFailures() { return m_saveFailures; }
    // Runs a background save; a failure is reported under `what` (for the log) and never thrown.
    void saveInBackground(const QString& what, const std::function<void()>& save);

    // Builds the open orders' summaries and hands them to the host. Never throws: a failure is logged.
    void broadcastOrderChange(const SnapshotBuilder& buildSnapshot);
    // Starts the host's menu broadcast without waiting for it. Never throws: a failure is logged.
    void broadcastMenuChange();

    // Closes the order, menu and customer streams, in this order.
    void dispose();

private:
    static void safeEmit(ChangeStream& stream);

    LanHostProvider m_lanHost;
    ChangeStream m_orders{QStringLiteral("orders")};
    ChangeStream m_menu{QStringLiteral("menu")};
    ChangeStream m_customers{QStringLiteral("customers")};
    SaveFailures m_saveFailures;
};

// Logs a failure that the state swallows: through the trace (which filters) and always as a warning.
void warnSwallowedFailure(const QString& message);

} // namespace mesavo

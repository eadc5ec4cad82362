#pragma once

// The local orders that came in through online ordering, by online id, kept over the state's order list so a
// sync looks at those few and not at every stored order. Orders are appended at the end of the list; the
// appended tail is read at the next use. Anything else (an order removed, the list reloaded or restored, an
// indexed order object replaced) is caught by the indexed positions, or the last one read, no longer holding
// their orders, and rebuilds the index from the whole list. An order memory let go of is asked of the
// history by its reference, one indexed read, so a sync costs the same however long the history is. Defined
// beside the runtime, its one user.

#include "models/generic_order.h"
#include "state/orders/order_history.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace mesavo::online {

class OnlineLocalOrders {
public:
    static const QString kReferencePrefix; // "online:"

    // Brings the index up to the list it is next asked about.
    void follow(const QList<GenericOrderPtr>& orders);

    GenericOrderPtr find(const QString& onlineId) const;
    // Memory's order of that online id or, when memory holds none, the first stored one (a record read back
    // through the history's index); none when no order of that id was ever imported.
    GenericOrderPtr find(const QString& onlineId, const OrderHistory& history) const;
    // The online ids of the closed ones, by the orders' status now.
    QSet<QString> closedIds() const;
    qsizetype size() const { return m_entries.size(); }
    // How often the whole list was walked, the first time included.
    int rebuilds() const { return m_rebuilds; }

private:
    struct Entry {
        GenericOrderPtr order;
        qsizetype position = 0;
    };
    bool stillHolds(const QList<GenericOrderPtr>& orders) const;
    void read(const QList<GenericOrderPtr>& orders, qsizetype from);

    QHash<QString, Entry> m_entries;
    // How much of the list was read, and the order that ended it (held, so its address is never reused).
    qsizetype m_read = 0;
    GenericOrderPtr m_lastRead;
    bool m_built = false;
    int m_rebuilds = 0;
};

} // namespace mesavo::online

#pragma once

#include "models/garcom_order_summary.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <string>

namespace mesavo::lan {

// The host's broadcast frames, text for text what LocalNetProtocol encodes, built from what the last
// frames already hold: after a change, one order's summary and detail are encoded again, not sixty.
// Records are compared by value, so an order edited in place is never sent stale.
class LocalNetFrameCache {
public:
    QString ordersSnapshot(const QList<GarcomOrderSummary>& summaries, bool cashSessionOpen);
    QString orderDetail(const GenericOrder& order, const QList<GenericOrderItem>& items);
    // The order_updated_ack of an order that exists: its order and items as in the order's detail.
    QString orderUpdatedAck(const GenericOrder& order, const QList<GenericOrderItem>& items,
                            const GarcomOrderSummary& summary);
    // Forgets the details of orders that are not listed (closed or deleted ones).
    void keepDetailsOf(const QList<GarcomOrderSummary>& summaries);

private:
    struct SummaryEntry {
        GarcomOrderSummary summary;
        std::string text;
        quint64 listed = 0; // the last snapshot that listed it
    };
    struct DetailEntry {
        GenericOrder order;
        QList<GenericOrderItem> items;
        QString frame;
    };
    QHash<QString, SummaryEntry> m_summaries;
    quint64 m_snapshots = 0;
    QHash<QString, DetailEntry> m_details;
};

} // namespace mesavo::lan

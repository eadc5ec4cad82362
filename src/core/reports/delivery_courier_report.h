#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "reports/date_range.h"
#include "state/orders/order_history.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo::reports {

struct DeliveryCourierReportEntry {
    QString label;
    LocalDateTime date; // closed, else delivered, else created
    std::optional<QString> courierId;
    std::optional<QString> courierName; // snapshot, else name, trimmed; none when empty
    double orderTotal = 0;
    double deliveryFee = 0;
    double courierCost = 0;

    bool hasCourier() const;
    // The id when it is not blank, else "name:" and the lower-cased name; none without courier.
    std::optional<QString> courierKey() const;

    bool operator==(const DeliveryCourierReportEntry&) const = default;
};

struct DeliveryCourierSummary {
    QString courierKey;
    QString courierName; // of the newest entry
    int deliveries = 0;
    double deliveryFees = 0;
    double courierCosts = 0;

    bool operator==(const DeliveryCourierSummary&) const = default;
};

struct DeliveryCourierReport {
    // The filter value of the deliveries without courier.
    static inline const QString kWithoutCourierKey = QStringLiteral("__none__");

    DateRange range;
    QList<DeliveryCourierReportEntry> entries; // newest first
    QList<DeliveryCourierSummary> summaries;   // most deliveries first

    double orderTotal() const;
    double deliveryFees() const;
    double courierCosts() const;
    double netDeliveryResult() const { return deliveryFees() - courierCosts(); }
    double averageTicket() const;
    int withoutCourier() const;

    DeliveryCourierReport filteredByCourier(const std::optional<QString>& key) const;

    bool operator==(const DeliveryCourierReport&) const = default;
};

// Stateless; everything in one synchronous step.
class DeliveryCourierReportService {
public:
    // The range's closed deliveries through the history: the stored ones memory does not hold from the
    // index's rows, memory's records walked; without a current index every selected order decoded.
    DeliveryCourierReport buildReport(const OrderHistory& history, const DateRange& range) const;
    // Over these orders alone.
    DeliveryCourierReport buildReport(const OrderItemsById& items, const QList<GenericOrderPtr>& orders,
                                      const DateRange& range) const;
};

} // namespace mesavo::reports

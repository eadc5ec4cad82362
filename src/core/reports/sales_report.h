#pragma once

#include "models/local_date_time.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>

namespace mesavo::reports {

// The money of the orders closed in a period. Sums are unrounded.
struct DailySalesReport {
    LocalDateTime date; // the period's start
    double revenue = 0;
    double totalSold = 0; // always equal to revenue
    double totalReceived = 0;
    double totalPending = 0;
    int pendingOrders = 0;
    int orders = 0;
    double averageTicket = 0;
    OrderedMap<int, double> salesByHour;          // hour of closing, first-seen order
    OrderedMap<QString, double> receivedByMethod; // method name as stored, first-seen order
    int deliveryOrders = 0;
    int tableOrders = 0;
    int counterOrders = 0;

    static DailySalesReport empty(const LocalDateTime& date);
    QString toString() const;

    bool operator==(const DailySalesReport&) const = default;
};

struct PaymentMethodsSummary {
    OrderedMap<QString, double> amountsByMethod;
    OrderedMap<QString, int> countsByMethod;
    OrderedMap<QString, double> percentagesByMethod;
    QString mostUsedMethod; // empty when no method has a positive amount
    double total = 0;

    // Largest amount first; equal amounts keep their first-seen order.
    QStringList methodsSortedByValue() const;
    QString toString() const;

    bool operator==(const PaymentMethodsSummary&) const = default;
};

} // namespace mesavo::reports

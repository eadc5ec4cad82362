#pragma once

#include "models/local_date_time.h"
#include "models/ordered_map.h"
#include "reports/product_performance.h"

#include <QList>
#include <optional>

namespace mesavo::reports {

struct DailyBusinessComparison {
    double soldChange = 0;
    double ordersChange = 0;
    double ticketChange = 0;
    // False where the day before's value was 0: nothing to compare with.
    bool soldComparable = true;
    bool ordersComparable = true;
    bool ticketComparable = true;

    bool operator==(const DailyBusinessComparison&) const = default;
};

// One calendar day's management figures.
struct DailyBusinessSummary {
    LocalDateTime date; // the day at 00:00
    bool hasOpenCashSession = false;
    double totalSold = 0;
    double totalReceived = 0;
    double totalPending = 0;
    double averageTicket = 0;
    int ordersCreated = 0;
    int ordersClosed = 0;
    int openOrders = 0;
    OrderedMap<QString, double> receivedByMethod;
    int cashSessionsOpened = 0;
    int cashSessionsClosed = 0;
    double cashInitialTotal = 0;
    double cashSuppliesTotal = 0;
    double cashWithdrawalsTotal = 0;
    double cashExpectedTotal = 0;
    double cashCountedTotal = 0;
    double cashDifferenceTotal = 0;
    QList<ProductPerformance> topProducts; // at most five, by revenue
    std::optional<DailyBusinessComparison> comparison;

    bool operator==(const DailyBusinessSummary&) const = default;
};

} // namespace mesavo::reports

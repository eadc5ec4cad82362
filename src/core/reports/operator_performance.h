#pragma once

#include <QString>

namespace mesavo::reports {

// What one person (by name, as recorded) did on the orders of a period.
struct OperatorPerformance {
    QString operatorName;
    int ordersOpened = 0;
    int ordersClosed = 0;
    int itemsServed = 0;
    int itemsReady = 0;
    int dispatches = 0;
    double revenue = 0;
    double averageCloseMinutes = 0;

    bool operator==(const OperatorPerformance&) const = default;
};

} // namespace mesavo::reports

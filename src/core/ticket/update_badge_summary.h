#pragma once

#include "models/garcom_update.h"

#include <QList>
#include <utility>

namespace mesavo {

// What an order's pending waiter updates add up to: how many of each kind, the kinds in the order they
// first occur.
struct UpdateBadgeSummary {
    QList<std::pair<GarcomUpdateType, int>> counts;
    int total = 0;

    static UpdateBadgeSummary of(const QList<GarcomUpdate>& updates);

    bool isEmpty() const { return total == 0; }
    // More than one kind: the badge shows the generic form.
    bool isMixed() const { return counts.size() > 1; }
};

} // namespace mesavo

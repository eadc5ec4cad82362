/*
 * Orders couriers for the register, makes their ids from the clock and bounds a typed cost, as
 * plain functions that share no state.
 */
#include "settings/courier_register.h"

#include "models/clock.h"

#include <algorithm>

namespace mesavo::settings {

QList<DeliveryCourier> sortedCouriers(QList<DeliveryCourier> couriers)
{
    std::stable_sort(couriers.begin(), couriers.end(), [](const DeliveryCourier& a, const DeliveryCourier& b) {
        if (a.active != b.active)
            return a.active;
        return a.name.toLower() < b.name.toLower();
    });
    return couriers;
}

QString newCourierId()
{
    return QStringLiteral("courier_") + QString::number(Clock::currentEpochMicroseconds());
}

double clampCourierCost(double cost)
{
    // The negated test also catches NaN, which fails every comparison, and turns it into 0.
    if (!(cost > 0))
        return 0;
    return std::min(cost, 999999.0);
}

} // namespace mesavo::settings

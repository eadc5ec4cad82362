#pragma once

#include "models/delivery_courier.h"

#include <QList>

namespace mesavo::settings {

// The register's order after a form save: active couriers first, then by name in lower case, in plain
// character order. Stable, so equal names keep their order.
QList<DeliveryCourier> sortedCouriers(QList<DeliveryCourier> couriers);
// "courier_" and the clock's microseconds since the epoch.
QString newCourierId();
// A typed cost as stored: at least 0, at most 999999.
double clampCourierCost(double cost);

} // namespace mesavo::settings

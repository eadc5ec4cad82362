#include "state/orders/orders_state_facade.h"

#include "l10n/app_localizations.h"
#include "state/state_error.h"

#include <algorithm>
#include <cmath>

namespace mesavo {

void OrdersStateFacade::updateGenericOrderDelivery(const QString& orderId, const DeliveryEdit& edit)
{
    // Both refusals come before any change.
    const auto order = findOrder(orderId);
    if (!std::isfinite(edit.deliveryFee) || !std::isfinite(edit.courierCost))
        throw StateError(appLocalizations()->errorInvalidAdjustmentValue());
    order->deliveryAddress = edit.deliveryAddress;
    order->deliveryFee = std::clamp(edit.deliveryFee, 0.0, kMaxDeliveryFee);
    order->customerId = edit.customerId;
    order->courierId = edit.courierId;
    order->courierName = edit.courierName;
    order->courierNameSnapshot = edit.courierName;
    order->courierCost = std::clamp(edit.courierCost, 0.0, kMaxCourierCost);
    order->courierAssignedAt = edit.courierAssignedAt;
    order->incrementVersion();
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

} // namespace mesavo

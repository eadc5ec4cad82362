/*
 * Checks a delivery edit, records what it changes and writes it to the order. The checks run
 * before the user name is awaited and again after it, because the order can change during the
 * wait; from the second check on nothing more is awaited. The history entries come from comparing
 * the order with the edit, so they must be built before the order's fields are overwritten.
 */
#include "state/orders/orders_state_facade.h"

#include "l10n/app_localizations.h"
#include "models/catalogue_access.h"
#include "models/localization_preferences.h"
#include "state/orders/order_delivery_history.h"
#include "state/state_error.h"

#include <algorithm>
#include <cmath>

namespace mesavo {

void OrdersStateFacade::refuseDeliveryEdit(const GenericOrder& order, const DeliveryEdit& edit) const
{
    // The money of a closed order changes only after a reopen, as its lines do.
    if (order.status == GenericOrderStatus::closed)
        throw StateError(appLocalizations()->errorDeliveryEditOrderClosed());
    // This has to come before the clamp: std::clamp passes NaN through, as comparisons with NaN
    // are false.
    if (!std::isfinite(edit.deliveryFee) || !std::isfinite(edit.courierCost))
        throw StateError(appLocalizations()->errorInvalidAdjustmentValue());
}

QCoro::Task<> OrdersStateFacade::updateGenericOrderDelivery(QString orderId, DeliveryEdit edit,
                                                            CustomerNameLookup customerName)
{
    refuseDeliveryEdit(*findOrder(orderId), edit);
    auto userTask = userOrCurrent(std::nullopt);
    const QString user = co_await userTask;
    // The order may have gone or been closed while the name was looked up.
    const auto order = findOrder(orderId);
    refuseDeliveryEdit(*order, edit);

    // Finite amounts out of range are adjusted, not refused: a fee of -5 becomes 0. Clamping
    // before the history is built makes the entries describe the amounts that get stored.
    edit.deliveryFee = std::clamp(edit.deliveryFee, 0.0, kMaxDeliveryFee);
    edit.courierCost = std::clamp(edit.courierCost, 0.0, kMaxCourierCost);
    const auto texts = catalogue::systemLocale();
    const auto currency = LocalizationPreferences::currentCurrencyFormat(AppLocale::system());
    for (const auto& mutation : buildDeliveryEditHistoryMutations(currency, *order, edit, customerName, *texts)) {
        GenericOrder::HistoryOptions options;
        options.actionGroup = mutation.actionGroup;
        order->addHistoryEntry(mutation.action, mutation.description, user, options);
    }
    order->deliveryAddress = edit.deliveryAddress;
    order->deliveryFee = edit.deliveryFee;
    order->customerId = edit.customerId;
    order->courierId = edit.courierId;
    order->courierName = edit.courierName;
    order->courierNameSnapshot = edit.courierName;
    order->courierCost = edit.courierCost;
    order->courierAssignedAt = edit.courierAssignedAt;
    order->incrementVersion();
    notifyOrderChangeOnly();
    persistOrdersLogged();
}

} // namespace mesavo

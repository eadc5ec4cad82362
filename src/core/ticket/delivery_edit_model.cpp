/*
 * Converts between an order's delivery data and the text fields of an editing form; neither
 * direction writes to the order. startOf fills the form from the order and the courier list, and
 * editOf turns the edited fields into a DeliveryEdit. editOf takes the order again because its
 * first courier assignment time must survive the edit.
 */
#include "ticket/delivery_edit_model.h"

#include "models/currency_input.h"
#include "orders/creation/courier_choices.h"

#include <algorithm>

namespace mesavo::delivery_edit_model {

namespace {
QString moneyStart(double value, const QString& localeName, const QString& prefix)
{
    return value > 0 ? formatCurrencyInputValueForLocale(value, localeName, prefix) : QString();
}
} // namespace

Start startOf(const GenericOrder& order, const QList<DeliveryCourier>& couriers, const QString& localeName,
              const QString& prefix)
{
    Start start;
    start.address = order.deliveryAddress.value_or(QString());
    start.customerId = order.customerId;
    // The snapshot name wins over courierName whenever it is set, even if it is an empty string.
    start.courierName = order.courierNameSnapshot.value_or(order.courierName.value_or(QString()));
    start.fee = moneyStart(order.deliveryFee, localeName, prefix);
    start.courierCost = moneyStart(order.courierCost, localeName, prefix);
    if (order.courierId) {
        const auto it = std::find_if(couriers.begin(), couriers.end(),
                                     [&](const DeliveryCourier& c) { return c.id == *order.courierId; });
        if (it != couriers.end()) {
            start.chosenCourier = *it;
        } else {
            DeliveryCourier own;
            own.id = *order.courierId;
            own.name = start.courierName;
            own.defaultDeliveryCost = order.courierCost;
            start.chosenCourier = own;
        }
    }
    return start;
}

DeliveryEdit editOf(const GenericOrder& order, const Fields& fields, const LocalDateTime& now)
{
    DeliveryEdit edit;
    const QString address = fields.address.trimmed();
    if (!address.isEmpty())
        edit.deliveryAddress = address;
    edit.deliveryFee = std::clamp(parseCurrencyInput(fields.fee), 0.0, kMaxDeliveryFee);
    edit.customerId = fields.customerId;
    const QString name = fields.courierName.trimmed();
    edit.courierId = resolvedCourierId(fields.chosenCourier, name);
    // Name and time go together: with a blank name neither is set. An order assigned at 18:05 and
    // edited at 18:40 keeps 18:05; one without a time gets 18:40.
    if (!name.isEmpty()) {
        edit.courierName = name;
        edit.courierAssignedAt = order.courierAssignedAt.value_or(now);
    }
    edit.courierCost = std::clamp(parseCurrencyInput(fields.courierCost), 0.0, kMaxCourierCost);
    return edit;
}

} // namespace mesavo::delivery_edit_model

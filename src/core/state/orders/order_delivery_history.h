#pragma once

#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/order_enums.h"
#include "models/order_history_entry.h"
#include "state/orders/delivery_edit.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo {

class AppLocalizations;

// One history entry of a delivery edit.
struct DeliveryHistoryMutation {
    OrderHistoryAction action = OrderHistoryAction::deliveryAddressChanged;
    QString description;
    std::optional<QString> actionGroup;
    bool operator==(const DeliveryHistoryMutation&) const = default;
};

// A customer's name by id; none for a customer no longer stored (the id is shown then).
using CustomerNameLookup = std::function<std::optional<QString>(const QString& customerId)>;

// The entries of a delivery edit against the order as it stands, in this order: delivery fee, customer,
// address, courier, courier cost; nothing for what did not change. The edit's amounts are taken as given
// (already clamped); amounts are compared on their cents and written in the given money format.
QList<DeliveryHistoryMutation> buildDeliveryEditHistoryMutations(const CurrencyFormat& currency,
                                                                 const GenericOrder& order, const DeliveryEdit& edit,
                                                                 const CustomerNameLookup& customerName,
                                                                 const AppLocalizations& l10n);

} // namespace mesavo

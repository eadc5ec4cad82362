#pragma once

#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "state/orders/delivery_edit.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

// What the delivery sheet starts with and what its "Aplicar" hands to the state.
namespace delivery_edit_model {

struct Start {
    QString address;
    QString fee;        // money-input form; empty when the fee is not above 0
    QString courierName;
    QString courierCost; // likewise
    std::optional<QString> customerId;
    // The order's courier from the list; when the list lacks it, the order's own courier (its id, name and
    // cost), so applying without touching the chooser keeps the link.
    std::optional<DeliveryCourier> chosenCourier;
};

Start startOf(const GenericOrder& order, const QList<DeliveryCourier>& couriers, const QString& localeName,
              const QString& prefix);

struct Fields {
    QString address;
    QString fee;
    std::optional<QString> customerId;
    std::optional<DeliveryCourier> chosenCourier;
    QString courierName;
    QString courierCost;
};

// Trims, clamps, keeps the first assignment time (or takes now for a first courier) and resolves the
// courier id; the order itself is only read.
DeliveryEdit editOf(const GenericOrder& order, const Fields& fields, const LocalDateTime& now);

} // namespace delivery_edit_model
} // namespace mesavo

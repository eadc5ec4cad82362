#pragma once

#include "models/json_read.h"
#include "models/ordered_map.h"
#include "models/pizza_selection.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

// One line of an online order, prices already in currency units.
struct OnlineOrderSnapshotItem {
    QString productId;
    int quantity = 1;
    double unitPrice = 0;
    OrderedMap<QString, int> additions;
    OrderedMap<QString, double> additionPrices;
    QString note; // empty when none
    std::optional<PizzaSelection> pizzaSelection;
};

// An order received from the online ordering service, converted from cents by its client.
struct OnlineOrderSnapshot {
    QString id;
    QString customerName;
    bool isDelivery = false;
    std::optional<QString> address;
    double deliveryFee = 0;
    QString paymentMethod = QStringLiteral("on_delivery");
    QString status;
    QList<OnlineOrderSnapshotItem> items;

    // "online:" + id; the imported order keeps it and the import finds it again by it.
    QString sourceReference() const { return QStringLiteral("online:") + id; }
};

// The pizza selection of an online order line (prices in cents) as a local selection (prices in units).
// None for none; throws JsonReadError when the value is not an object, a cents value is no number, "flavors"
// is not a list of objects or "border" is neither an object nor null. The whole online order is then abandoned.
std::optional<PizzaSelection> onlinePizzaSelection(const Json* value);

} // namespace mesavo

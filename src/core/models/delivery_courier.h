#pragma once

#include "models/json_read.h"

#include <QString>

namespace mesavo {

struct DeliveryCourier {
    QString id;
    QString name;
    QString phone;
    double defaultDeliveryCost = 0; // what the store pays per delivery
    QString note;
    bool active = true;

    DeliveryCourier copyWith(bool newActive) const;
    Json toJson() const;
    // Throws JsonReadError for a text field of another JSON type or an "active" that is not a boolean.
    static DeliveryCourier fromJson(const Json& json);
    bool operator==(const DeliveryCourier&) const = default;
};

} // namespace mesavo

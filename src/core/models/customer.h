#pragma once

#include "models/json_read.h"

#include <QString>

namespace mesavo {

// A delivery customer; stored in the compact map form ("i", "n", "a", "nu", "p", "df").
struct Customer {
    QString id;
    QString name;
    QString address;
    QString number; // house number of the address
    QString phone;
    double defaultDeliveryFee = 0;

    Json toMap() const;
    // Throws JsonReadError without a text "i" or for a text field of another JSON type.
    static Customer fromMap(const Json& map);
    bool operator==(const Customer&) const = default;
};

} // namespace mesavo

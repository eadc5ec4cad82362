#pragma once

#include "models/json_read.h"

#include <QString>
#include <QStringList>

namespace mesavo {

// A member of the waiter commission team; orders are credited by name or alias.
struct WaiterCommissionMember {
    QString id;
    QString name;
    QStringList aliases; // other names of the same waiter on orders (never blank)
    double commissionPercent = 0;

    WaiterCommissionMember copyWith(double newCommissionPercent) const;
    // Trimmed, lower-cased, every run of white space one blank: names and aliases compare in this form.
    static QString normalizeName(const QString& name);

    Json toJson() const;
    // Throws JsonReadError for "aliases" that is not a list or a "commissionPercent" that is no number.
    static WaiterCommissionMember fromJson(const Json& json);
    bool operator==(const WaiterCommissionMember&) const = default;
};

} // namespace mesavo

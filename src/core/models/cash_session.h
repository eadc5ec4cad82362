#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

enum class CashMovementType { supply, withdrawal };

QString toStorage(CashMovementType type); // "suprimento", "sangria"
// "sangria" and "withdrawal" are withdrawals; anything else a supply.
CashMovementType cashMovementTypeFromStorage(const std::optional<QString>& value);

// Money put into (supply) or taken out of (withdrawal) the drawer.
struct CashMovement {
    QString id;
    CashMovementType type = CashMovementType::supply;
    double amount = 0; // positive
    LocalDateTime createdAt;
    std::optional<QString> note;

    Json toJson() const;
    // Throws JsonReadError only for a note of another JSON type.
    static CashMovement fromJson(const Json& json);
    bool operator==(const CashMovement&) const = default;
};

// One shift of the register; open while closedAt is none. The cash service closes it and appends movements
// in place.
struct CashSession {
    QString id;
    LocalDateTime openedAt;
    std::optional<QString> openedBy;
    double initialAmount = 0;
    QList<CashMovement> movements; // oldest first
    std::optional<LocalDateTime> closedAt;
    std::optional<QString> closedBy;
    std::optional<double> closingAmount; // declared at closing
    std::optional<QString> note;
    // Set when this program closed the session with the cash counted in the drawer. Sessions closed before
    // the count existed stored the total received by all methods instead, and read by the old-closing rule.
    bool closingCounted = false;

    bool isOpen() const { return !closedAt; }
    // A closed session whose closing amount is not known to be a count.
    bool readsAsOldClosing() const { return closedAt.has_value() && !closingCounted; }
    double supplyTotal() const;
    double withdrawalTotal() const;
    double movementBalance() const { return supplyTotal() - withdrawalTotal(); }

    Json toJson() const;
    // Throws JsonReadError for a non-text "id", a non-text "openedAt" or "closedAt", or an optional text of
    // another JSON type.
    static CashSession fromJson(const Json& json);
    bool operator==(const CashSession&) const = default;
};

} // namespace mesavo

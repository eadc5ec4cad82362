#pragma once

#include "models/delivery_courier.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

// The courier dropdown of the order forms (new order, the ticket's delivery data, the waiter terminal):
// no courier, one entry per active courier, or a name typed freely.
namespace courier_choice {
inline const QString none = QStringLiteral("__none__");
inline const QString freeText = QStringLiteral("__free_text__");
} // namespace courier_choice

// The active couriers by their lower-case names (character-code order; equal names keep the list's order).
QList<DeliveryCourier> activeCouriersByName(const QList<DeliveryCourier>& couriers);

// The value the dropdown shows: the chosen courier's id while it is active; a chosen courier that is no
// longer active shows as no courier; with none chosen, the free-text entry when a name is typed.
QString courierChoiceValue(const QList<DeliveryCourier>& couriers, const std::optional<QString>& selectedCourierId,
                           const QString& nameText);

// What choosing a dropdown entry writes into the two fields and reports to the caller.
struct CourierChoiceFill {
    QString name;
    QString cost;
    std::optional<DeliveryCourier> courier;
};
// A courier's id fills its name and default cost (money input text of the locale and prefix); the other
// entries, or an id of no active courier, empty both.
CourierChoiceFill chooseCourier(const QList<DeliveryCourier>& couriers, const QString& value, const QString& localeName,
                                const QString& prefix);
// What a courier registered on the spot fills.
CourierChoiceFill fillFromCourier(const DeliveryCourier& courier, const QString& localeName, const QString& prefix);

// The courier id an order keeps: the chosen courier's id while a name is given (an edited name keeps it),
// else none.
std::optional<QString> resolvedCourierId(const std::optional<DeliveryCourier>& chosen, const QString& nameText);

} // namespace mesavo

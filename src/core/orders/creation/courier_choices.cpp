/*
 * Holds the rules of the courier dropdown: which couriers it offers, which entry it shows, what a
 * choice writes into the name and cost fields, and which id the order keeps. The functions keep no
 * state, so the form passes in its current selection and text each time.
 */
#include "orders/creation/courier_choices.h"

#include "models/currency_input.h"

#include <algorithm>

namespace mesavo {

QList<DeliveryCourier> activeCouriersByName(const QList<DeliveryCourier>& couriers)
{
    QList<DeliveryCourier> active;
    for (const auto& c : couriers)
        if (c.active)
            active.append(c);
    std::stable_sort(active.begin(), active.end(), [](const DeliveryCourier& a, const DeliveryCourier& b) {
        return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive) < 0;
    });
    return active;
}

QString courierChoiceValue(const QList<DeliveryCourier>& couriers, const std::optional<QString>& selectedCourierId,
                           const QString& nameText)
{
    // A selected id takes precedence over the typed name, and a name of only spaces counts as
    // none.
    const QString value = selectedCourierId.value_or(nameText.trimmed().isEmpty() ? courier_choice::none
                                                                                   : courier_choice::freeText);
    for (const auto& c : couriers)
        if (c.active && c.id == value)
            return value;
    // An id that matched no active courier ends as none, even when a name is typed.
    return value == courier_choice::freeText ? courier_choice::freeText : courier_choice::none;
}

CourierChoiceFill fillFromCourier(const DeliveryCourier& courier, const QString& localeName, const QString& prefix)
{
    return {courier.name, formatCurrencyInputValueForLocale(courier.defaultDeliveryCost, localeName, prefix), courier};
}

CourierChoiceFill chooseCourier(const QList<DeliveryCourier>& couriers, const QString& value, const QString& localeName,
                                const QString& prefix)
{
    // The two fixed entries are excluded by value, so a courier stored under one of those ids
    // cannot be filled in by them.
    for (const auto& c : couriers)
        if (c.active && c.id == value && value != courier_choice::none && value != courier_choice::freeText)
            return fillFromCourier(c, localeName, prefix);
    return {};
}

std::optional<QString> resolvedCourierId(const std::optional<DeliveryCourier>& chosen, const QString& nameText)
{
    // Clearing the name drops the courier even though one was chosen.
    if (!chosen || nameText.trimmed().isEmpty())
        return std::nullopt;
    return chosen->id;
}

} // namespace mesavo

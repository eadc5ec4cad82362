#pragma once

#include "models/generic_order_item.h"
#include "models/money.h"

#include <QList>

namespace mesavo {

class GenericOrder;

// An order's money in cents: each line rounded once when it is formed, the service fee once on the items,
// the stored discount and delivery fee read to the cent. Every total of an order is this sum.
struct OrderAmounts {
    Money items;
    Money serviceFee;
    Money discount;
    Money deliveryFee;
    Money grand; // items + fee + delivery − discount; not clamped, so a large discount gives a negative total

    static OrderAmounts of(const GenericOrder& order, const QList<GenericOrderItem>& items);
    // The lines' amounts added up.
    static Money itemsOf(const QList<GenericOrderItem>& items);
};

// What the payments add up to, each read to the cent.
Money paymentsAmount(const GenericOrder& order);
// The cash part of the payments.
Money cashPaymentsAmount(const GenericOrder& order);

// The change the cash handed over leaves: received − cash applied, and nothing while anything is still
// owed (grand above the payments) or when no cash was taken.
Money cashChange(const GenericOrder& order, Money grand);

} // namespace mesavo

/*
 * Adds up an order's lines and payments in whole cents, converting each stored real before it
 * enters a sum. The change for cash is worked out from the two payment sums.
 */
#include "models/order_amounts.h"

#include "models/generic_order.h"
#include "models/order_payment.h"

namespace mesavo {

Money OrderAmounts::itemsOf(const QList<GenericOrderItem>& items)
{
    Money total;
    for (const GenericOrderItem& item : items)
        total += item.total();
    return total;
}

OrderAmounts OrderAmounts::of(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    OrderAmounts a;
    a.items = itemsOf(items);
    // The fee is taken on the items alone, before discount and delivery: items 100.00, fee 10%,
    // delivery 5.00 and discount 20.00 give 100 + 10 + 5 - 20 = 95.00.
    a.serviceFee = a.items.percent(order.serviceFeePercent);
    a.discount = Money::fromReal(order.discountValue);
    a.deliveryFee = Money::fromReal(order.deliveryFee);
    a.grand = a.items + a.serviceFee + a.deliveryFee - a.discount;
    return a;
}

Money paymentsAmount(const GenericOrder& order)
{
    Money total;
    for (const OrderPayment& p : order.payments)
        total += Money::fromReal(p.amount);
    return total;
}

Money cashPaymentsAmount(const GenericOrder& order)
{
    Money total;
    for (const OrderPayment& p : order.payments)
        if (isCashPaymentMethodName(p.method))
            total += Money::fromReal(p.amount);
    return total;
}

Money cashChange(const GenericOrder& order, Money grand)
{
    const Money cash = cashPaymentsAmount(order);
    if (!(cash > Money()))
        return Money();
    // What shows as one cent or less still owed is settled (old orders paid at the old rounding).
    if ((grand - paymentsAmount(order)).exceedsOneCent())
        return Money();
    // With 100.00 received and 80.00 of cash applied the change is 20.00; a received amount below
    // the cash gives zero, not a negative change.
    return (Money::fromReal(order.receivedAmount) - cash).atLeastZero();
}

} // namespace mesavo

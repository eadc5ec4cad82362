#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_amounts.h"

#include <QList>
#include <QString>

namespace mesavo {

// An order's money figures over a list of its lines (OrderAmounts), as the screens take them.
class TotalsCalculator {
public:
    TotalsCalculator(const GenericOrder& order, const QList<GenericOrderItem>& items)
        : m_order(order), m_amounts(OrderAmounts::of(order, items)) {}

    const OrderAmounts& amounts() const { return m_amounts; }
    // The sum of the lines' amounts.
    double itemsTotal() const { return m_amounts.items.toReal(); }
    double serviceFeeValue() const { return m_amounts.serviceFee.toReal(); }
    double discount() const { return m_amounts.discount.toReal(); }
    double deliveryFee() const { return m_amounts.deliveryFee.toReal(); }
    // Items − discount + service fee + delivery fee; not clamped, so a large discount gives a negative total.
    double grand() const { return m_amounts.grand.toReal(); }
    // The change of the cash handed over (cashChange): received − cash applied, none while anything is owed.
    double change() const { return cashChange(m_order, m_amounts.grand).toReal(); }

private:
    const GenericOrder& m_order;
    OrderAmounts m_amounts;
};

// The payments badge's text: "999+" from 1000 on, else two decimals with the separator given, without the
// leading zero below 1 (0.5 gives ".50").
QString shortMoneyText(double value, QChar decimalSeparator = u'.');

// The amount still missing: grand total − payments in cents; one cent or less counts as nothing.
double ticketRemaining(double grandTotal, double paymentsTotal);

} // namespace mesavo

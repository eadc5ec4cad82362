#pragma once

#include "models/generic_order.h"
#include "models/generic_order_item.h"

#include <QList>
#include <QString>

namespace mesavo {

// An order's money figures over a list of its lines, computed afresh on every call and never rounded.
class TotalsCalculator {
public:
    TotalsCalculator(const GenericOrder& order, QList<GenericOrderItem> items) : m_order(order), m_items(std::move(items)) {}

    // Each line's unit price × effective quantity + its additions, in list order.
    double itemsTotal() const;
    double serviceFeeValue() const;
    // Items − discount + service fee + delivery fee; not clamped, so a large discount gives a negative total.
    double grand() const;
    // What the received amount leaves over the grand total; 0 when nothing is left over.
    double change() const;

private:
    const GenericOrder& m_order;
    QList<GenericOrderItem> m_items;
};

// The payments badge's text: "999+" from 1000 on, else two decimals with the separator given, without the
// leading zero below 1 (0.5 gives ".50").
QString shortMoneyText(double value, QChar decimalSeparator = u'.');

// The amount still missing: grand total − payments, at least 0.
double ticketRemaining(double grandTotal, double paymentsTotal);

} // namespace mesavo

/*
 * Shortens amounts for a badge and finds what an order still owes, converting both sums to Money
 * before subtracting.
 */
#include "ticket/ticket_totals.h"

namespace mesavo {

QString shortMoneyText(double value, QChar decimalSeparator)
{
    if (value >= 1000)
        return QStringLiteral("999+");
    QString text = QString::number(value, 'f', 2);
    // Checked on the rounded text too: 0.999 is below 1 but reads "1.00" and keeps its digit.
    if (value < 1 && text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text.replace(u'.', decimalSeparator);
}

double ticketRemaining(double grandTotal, double paymentsTotal)
{
    const Money remaining = Money::fromReal(grandTotal) - Money::fromReal(paymentsTotal);
    return remaining.exceedsOneCent() ? remaining.toReal() : 0;
}

} // namespace mesavo

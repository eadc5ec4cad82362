#include "ticket/ticket_totals.h"

namespace mesavo {

double TotalsCalculator::itemsTotal() const
{
    double total = 0;
    for (const auto& item : m_items)
        total += item.unitPrice * item.effectiveQuantity() + item.additionsTotal();
    return total;
}

double TotalsCalculator::serviceFeeValue() const
{
    return itemsTotal() * (m_order.serviceFeePercent / 100);
}

double TotalsCalculator::grand() const
{
    return itemsTotal() - m_order.discountValue + serviceFeeValue() + m_order.deliveryFee;
}

double TotalsCalculator::change() const
{
    const double left = m_order.receivedAmount - grand();
    return left > 0 ? left : 0;
}

QString shortMoneyText(double value, QChar decimalSeparator)
{
    if (value >= 1000)
        return QStringLiteral("999+");
    QString text = QString::number(value, 'f', 2);
    if (value < 1 && text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text.replace(u'.', decimalSeparator);
}

double ticketRemaining(double grandTotal, double paymentsTotal)
{
    const double remaining = grandTotal - paymentsTotal;
    return remaining > 0 ? remaining : 0;
}

} // namespace mesavo

/*
 * Turns an order, its items and the given products and customers into plain text for sharing.
 * buildShareTexts makes a full and a brief version in one call; buildDeliveryShareText first looks
 * up the customer, then leaves the wording to deliveryShareText, which adds what is still to be
 * collected. Both routes take their totals from shareTotalsOf and product names from
 * shareProductName. The order is only read.
 */
#include "ticket/order_ticket_share_service.h"

#include "l10n/app_localizations.h"
#include "models/currency_format.h"
#include "models/order_amounts.h"

#include <QDebug>
#include <QHash>

#include <algorithm>

namespace mesavo {

namespace {

struct ShareTotals {
    double subtotal = 0;
    double serviceFee = 0;
    double discount = 0;
    double deliveryFee = 0;
    double total = 0;
    double change = 0;
};

// The amounts come from one OrderAmounts, and the change is worked out from its grand total, so
// the figures in a text cannot stem from different calculations.
ShareTotals shareTotalsOf(const GenericOrder& order, const QList<GenericOrderItem>& items)
{
    const OrderAmounts amounts = OrderAmounts::of(order, items);
    ShareTotals t;
    t.subtotal = amounts.items.toReal();
    t.serviceFee = amounts.serviceFee.toReal();
    t.discount = amounts.discount.toReal();
    t.deliveryFee = amounts.deliveryFee.toReal();
    t.total = amounts.grand.toReal();
    t.change = cashChange(order, amounts.grand).toReal();
    return t;
}

QString shareProductName(const QList<Product>& products, const QString& id)
{
    // A product that is not in the list still gets its line, under the fixed name "Item".
    for (const auto& product : products)
        if (product.id == id)
            return product.name;
    return QStringLiteral("Item");
}

std::optional<Customer> shareCustomerOf(const GenericOrder& order, const QList<Customer>& customers)
{
    // A missing id and an id that matches no customer both give nullopt, and the caller then
    // leaves the customer out.
    if (!order.customerId)
        return std::nullopt;
    for (const auto& customer : customers)
        if (customer.id == *order.customerId)
            return customer;
    return std::nullopt;
}

} // namespace

OrderTicketShareTexts OrderTicketShareService::buildShareTexts(const CurrencyFormat& money,
                                                               const std::optional<QList<Customer>>& customers,
                                                               const QList<GenericOrderItem>& items, const GenericOrder& order,
                                                               const QList<Product>& products) const
{
    const auto& l = m_l10n;
    const auto customer = shareCustomerOf(order, customers.value_or(QList<Customer>()));
    const auto totals = shareTotalsOf(order, items);
    QString full;
    const auto line = [&full](const QString& text) { full += text + QLatin1Char('\n'); };
    line(l.shareOrderLine(order.label));
    line(l.shareStatusLine(order.status == GenericOrderStatus::open ? l.uiAberto() : l.uiFechado()));
    // Anything that is neither mesa nor balcao is worded as delivery.
    const QString type = order.type == GenericOrderType::mesa     ? l.table()
                         : order.type == GenericOrderType::balcao ? l.counter()
                                                                  : l.delivery();
    line(l.shareTypeLine(type));
    if (customer)
        line(l.shareCustomerLine(customer->name));
    // Trimming serves only the test; the address is written as stored. The item notes below are
    // treated the same way.
    if (!order.deliveryAddress.value_or(QString()).trimmed().isEmpty())
        line(l.shareAddressLine(*order.deliveryAddress));
    line(l.shareItemsHeader());
    for (const auto& item : items) {
        line(QStringLiteral("- ") + item.displayQuantityLabel(l) + QLatin1Char(' ') + shareProductName(products, item.productId)
             + QLatin1Char(' ') + money.format(item.total().toReal()));
        if (item.pizzaSelection)
            for (const auto& detail : item.pizzaSelection->detailLines(l))
                line(QStringLiteral("  - ") + detail);
        if (!item.note.value_or(QString()).trimmed().isEmpty())
            line(QStringLiteral("  - ") + l.shareObservationAbbrev() + QStringLiteral(": ") + *item.note);
        // Only the names are listed; the number of each addition is not written.
        if (!item.additions.isEmpty()) {
            QStringList names;
            for (const auto& [additionId, count] : item.additions)
                names.append(shareProductName(products, additionId));
            line(QStringLiteral("  - ") + l.shareAdditionsAbbrev() + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
        }
    }
    line(QStringLiteral("---"));
    line(l.subtotal() + QStringLiteral(": ") + money.format(totals.subtotal));
    // Whether this line and the two fee lines appear depends on the order's own settings, while
    // the amounts come from the totals.
    if (order.discountValue > 0)
        line(l.discount() + QStringLiteral(": - ") + money.format(totals.discount));
    if (order.serviceFeePercent > 0)
        line(l.shareServicePercentLine(serviceFeePercentNumber(order.serviceFeePercent, money.decimalSeparator()),
                                       money.format(totals.serviceFee)));
    if (order.deliveryFee > 0)
        line(l.shareDeliveryLine(money.format(totals.deliveryFee)));
    line(l.total() + QStringLiteral(": ") + money.format(totals.total));
    // Change is shown only beneath a received amount; when the change is 0, the received line
    // stands alone.
    if (order.receivedAmount > 0) {
        line(l.shareReceivedLine(money.format(order.receivedAmount)));
        if (totals.change > 0)
            line(l.shareChangeLine(money.format(totals.change)));
    }
    line(l.shareThanks());

    // The brief text is put together as order line, customer name in brackets if one was found, a
    // colon and the items joined by commas. It adds no prices, notes or additions.
    QString brief = l.shareOrderLine(order.label);
    if (customer)
        brief += QStringLiteral(" (") + customer->name + QLatin1Char(')');
    brief += QStringLiteral(": ");
    QStringList listed;
    for (const auto& item : items)
        listed.append(item.displayQuantityLabel(l) + QLatin1Char(' ') + shareProductName(products, item.productId));
    brief += listed.join(QStringLiteral(", "));
    return {full, brief};
}

// All parameters but order are taken by value, so the coroutine owns its copies. The order is a
// reference that is read again for the final text, so the caller must keep it alive until the task
// has finished.
QCoro::Task<QString> OrderTicketShareService::buildDeliveryShareText(CurrencyFormat money, QList<GenericOrderItem> items,
                                                                     CustomerLoader loadCustomers, const GenericOrder& order,
                                                                     QList<Product> products) const
{
    // Read before the first wait: the order may change meanwhile.
    const std::optional<QString> customerId = order.customerId;
    std::optional<Customer> customer;
    if (customerId && loadCustomers) {
        // A failed load costs only the customer block: the error is logged, customer stays empty
        // and the text is still built.
        try {
            const QList<Customer> customers = loadCustomers();
            for (const auto& c : customers)
                if (c.id == *customerId) {
                    customer = c;
                    break;
                }
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("[OrderTicketShareService] clientes indisponíveis: ") + QString::fromUtf8(error.what());
        }
    }
    co_return deliveryShareText(money, items, customer, order, products);
}

QString OrderTicketShareService::deliveryShareText(const CurrencyFormat& money, const QList<GenericOrderItem>& items,
                                                   const std::optional<Customer>& customer, const GenericOrder& order,
                                                   const QList<Product>& products) const
{
    const auto& l = m_l10n;
    const auto totals = shareTotalsOf(order, items);
    QString out;
    const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
    line(l.deliveryShareTitle());
    line(l.uiPedidoOrder(order.label));
    line(QString());
    if (customer) {
        line(l.deliveryShareCustomerHeader());
        line(customer->name);
        if (!customer->phone.isEmpty())
            line(l.deliverySharePhoneLine(customer->phone));
        line(QString());
    }
    line(l.deliveryShareAddressHeader());
    const QString address = order.deliveryAddress.value_or(QString());
    // Unlike the customer block, the address block is written in either case, with a notice in
    // place of an empty address.
    line(address.isEmpty() ? l.deliveryShareAddressMissing() : address);
    line(QString());
    line(l.deliveryShareItemsHeader());
    for (const auto& item : items) {
        line(item.displayQuantityLabel(l) + QLatin1Char(' ') + shareProductName(products, item.productId));
        if (item.pizzaSelection)
            for (const auto& detail : item.pizzaSelection->detailLines(l))
                line(QStringLiteral("- ") + detail);
    }
    line(QString());
    line(l.deliveryShareOrderTotalHeader());
    line(l.subtotal() + QStringLiteral(": ") + money.format(totals.subtotal));
    if (order.serviceFeePercent > 0)
        line(l.deliveryShareServiceFeeLine(serviceFeePercentNumber(order.serviceFeePercent, money.decimalSeparator()),
                                           money.format(totals.serviceFee)));
    if (order.deliveryFee > 0)
        line(l.deliveryShareDeliveryFeeLine(money.format(totals.deliveryFee)));
    if (order.discountValue > 0)
        line(l.discount() + QStringLiteral(": -") + money.format(totals.discount));
    line(l.printTotalLine(money.format(totals.total)));

    // What the courier collects.
    const Money paid = paymentsAmount(order);
    // Floored at zero, so an overpaid order does not show a negative sum to collect: 50 due and 60
    // paid leave 0.
    const Money remaining = (Money::fromReal(totals.total) - paid).atLeastZero();
    line(QString());
    line(l.deliveryChargeHeader());
    // Payments that add up to one cent or less are treated as none, and the whole total is then
    // asked for.
    if (!order.payments.isEmpty() && paid.exceedsOneCent()) {
        line(l.deliveryChargePaidLine(money.format(paid.toReal())));
        QStringList methods;
        // QHash has no dependable order, so methods keeps the sequence in which the names first
        // appear. Payments of "pix" 10, "cash" 20 and " PIX " 5 give PIX with 15 first, then the
        // cash line with 20.
        QHash<QString, Money> byMethod;
        for (const auto& payment : order.payments) {
            const QString name = deliveryPaymentMethodName(payment.method);
            if (!byMethod.contains(name))
                methods.append(name);
            byMethod[name] += Money::fromReal(payment.amount);
        }
        for (const auto& name : methods)
            line(l.deliveryChargeMethodLine(name, money.format(byMethod.value(name).toReal())));
        // A remainder of up to one cent counts as settled. With 80 due, 50 paid leaves 30 to
        // collect, while 80 paid leaves nothing.
        line(remaining.exceedsOneCent() ? l.deliveryChargeCollectDifferenceLine(money.format(remaining.toReal()))
                                        : l.deliveryChargeDoNotCollect());
    } else {
        line(l.deliveryChargeCollectLine(money.format(totals.total)));
    }
    line(QString());
    return out;
}

// Folds the spellings of one method into a single name, ignoring case and outer spaces, so that
// deliveryShareText sums payments recorded as "debito" and "Debit" together. A method outside
// these lists keeps its own text, trimmed and in capitals.
QString OrderTicketShareService::deliveryPaymentMethodName(const QString& method) const
{
    const QString key = method.trimmed().toLower();
    if (key == QStringLiteral("debit") || key == QStringLiteral("debito") || key == QStringLiteral("débito"))
        return m_l10n.debitCard().toUpper();
    if (key == QStringLiteral("credit") || key == QStringLiteral("credito") || key == QStringLiteral("crédito"))
        return m_l10n.creditCard().toUpper();
    if (key == QStringLiteral("cash") || key == QStringLiteral("dinheiro"))
        return m_l10n.cash().toUpper();
    if (key == QStringLiteral("pix"))
        return QStringLiteral("PIX");
    return method.trimmed().toUpper();
}

} // namespace mesavo

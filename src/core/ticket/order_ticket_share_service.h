#pragma once

#include "models/currency_format.h"
#include "models/customer.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

class AppLocalizations;

struct OrderTicketShareTexts {
    QString fullText;
    QString shortText;
};

// The texts an order is sent as: the full one (items with prices, additions, notes and totals), the short
// one-liner and the courier's. Messages come from the given catalogue, money from the given format; nothing
// is rounded before it is written.
class OrderTicketShareService {
public:
    // The stored customers; may throw. A plain function: a coroutine lambda's captures do not survive this
    // compiler's resumption reliably.
    using CustomerLoader = std::function<QList<Customer>()>;

    explicit OrderTicketShareService(const AppLocalizations& l10n) : m_l10n(l10n) {}

    // A customer is named only when the order's customer id is among the given ones.
    OrderTicketShareTexts buildShareTexts(const CurrencyFormat& money, const std::optional<QList<Customer>>& customers,
                                          const QList<GenericOrderItem>& items, const GenericOrder& order,
                                          const QList<Product>& products) const;
    // The loader is asked only when the order names a customer; its failure leaves the customer out.
    QCoro::Task<QString> buildDeliveryShareText(CurrencyFormat money, QList<GenericOrderItem> items, CustomerLoader loadCustomers,
                                                const GenericOrder& order, QList<Product> products) const;
    // The same, with the customer already looked up (none: no customer block).
    QString deliveryShareText(const CurrencyFormat& money, const QList<GenericOrderItem>& items,
                              const std::optional<Customer>& customer, const GenericOrder& order,
                              const QList<Product>& products) const;

    // The method's name on the courier's text: the card, cash and PIX names in upper case, else the name as
    // stored, trimmed and in upper case.
    QString deliveryPaymentMethodName(const QString& method) const;

private:
    const AppLocalizations& m_l10n;
};

} // namespace mesavo

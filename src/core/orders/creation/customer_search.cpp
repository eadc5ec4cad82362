/*
 * Filters customers by a typed query and builds the texts of the picker's rows. filterCustomers()
 * prepares the query once, as lower-case text and as digits, and customerMatches() tests each
 * customer against both forms.
 */
#include "orders/creation/customer_search.h"

namespace mesavo {

namespace {

QString customerAddressLine(const Customer& customer)
{
    QStringList parts;
    for (const QString& part : {customer.address.trimmed(), customer.number.trimmed()})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Keeps only the characters 0 to 9; digits of other scripts are dropped.
QString customerSearchDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

bool customerPhoneMatches(const Customer& customer, const QString& queryDigits)
{
    // Every string contains the empty one, so without the first test a query such as "ana" would
    // match every customer.
    return !queryDigits.isEmpty() && customerSearchDigits(customer.phone).contains(queryDigits);
}

// The caller must pass the query already in lower case, since only the customer's fields are
// lowered here.
bool customerMatches(const Customer& customer, const QString& loweredQuery, const QString& queryDigits)
{
    if (customer.name.toLower().contains(loweredQuery) || customer.address.toLower().contains(loweredQuery) ||
        customer.number.toLower().contains(loweredQuery))
        return true;
    return customerPhoneMatches(customer, queryDigits);
}

QList<Customer> filterCustomers(const QList<Customer>& customers, const QString& query)
{
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return customers;
    // Digits are taken from the whole query, so "rua 12" also finds a phone containing 12,
    // whatever the address says.
    const QString digits = customerSearchDigits(lowered);
    QList<Customer> result;
    for (const auto& c : customers)
        if (customerMatches(c, lowered, digits))
            result.append(c);
    return result;
}

QString customerTileTitle(const Customer& customer)
{
    const QString name = customer.name.trimmed();
    return name.isEmpty() ? QStringLiteral("-") : name;
}

// Falls back from address line to phone to notInformed; fields holding only spaces count as empty.
QString customerTileSubtitle(const Customer& customer, const QString& notInformed)
{
    const QString line = customerAddressLine(customer);
    if (!line.isEmpty())
        return line;
    const QString phone = customer.phone.trimmed();
    return phone.isEmpty() ? notInformed : phone;
}

QString chosenCustomerSubtitle(const Customer& customer)
{
    const QString line = customerAddressLine(customer);
    return line.isEmpty() ? customer.phone : line;
}

} // namespace mesavo

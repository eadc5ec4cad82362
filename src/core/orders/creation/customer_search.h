#pragma once

#include "models/customer.h"

#include <QList>
#include <QString>

namespace mesavo {

// The customer pickers' search: the query trimmed and in lower case is a plain substring of the name, the
// address or the number (in lower case), or its digits are a substring of the phone's digits. An empty
// query keeps every customer; the result keeps the list's order. Accents are not folded.
QList<Customer> filterCustomers(const QList<Customer>& customers, const QString& query);
bool customerMatches(const Customer& customer, const QString& loweredQuery, const QString& queryDigits);
// The digits of a text, in order ("(11) 9123-4" gives "1191234").
QString customerSearchDigits(const QString& text);
// Whether the phone's digits hold queryDigits; never for no digits. The phone half of customerMatches.
bool customerPhoneMatches(const Customer& customer, const QString& queryDigits);

// A result row: the trimmed name, "-" when it is empty.
QString customerTileTitle(const Customer& customer);
// The trimmed address and number joined with ", " (the empty ones left out); else the trimmed phone; else
// notInformed.
QString customerTileSubtitle(const Customer& customer, const QString& notInformed);
// The chosen-customer box: the address line as above, else the phone as stored (may be empty).
QString chosenCustomerSubtitle(const Customer& customer);

} // namespace mesavo

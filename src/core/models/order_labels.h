#pragma once

#include "models/order_enums.h"

#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;
struct OrderFinancialCheck;

// An order's number for display: decimal, left-padded with "0" to three characters (7 → 007, 1234 → 1234).
// OrderNumberService::format is this.
QString formatOrderNumber(qint64 number);

// "Pedido #007"; the empty text without a number.
QString localizedOrderNumber(const AppLocalizations& l10n, std::optional<int> number);
// "Pedido #007 • Mesa 5"; the label alone without a number, the number alone with a blank label.
QString combineOrderNumber(const AppLocalizations& l10n, std::optional<int> number, const QString& label);
// The readable name of an order for lists, tickets and reports ("Pedido #012 • Mesa 5", "Balcão").
QString friendlyOrderLabel(const AppLocalizations& l10n, const QString& label, std::optional<int> number,
                           GenericOrderType type);
QString friendlyFinancialOrderLabel(const AppLocalizations& l10n, const OrderFinancialCheck& check);

} // namespace mesavo

#pragma once

#include "items/stock_settings.h"
#include "models/generic_order_item.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The ticket row's stand-ins for products that left the catalog: "Item" for a line, "Adic" for an addition.
Product ticketProductOf(const QList<Product>& catalog, const QString& productId, const QString& placeholderName);
Product ticketLineProduct(const QList<Product>& catalog, const GenericOrderItem& line);
Product ticketAdditionProduct(const QList<Product>& catalog, const QString& additionId);

// Why one more unit of the line may not be added (product inactive, then the product's and each
// addition's whole-unit stock); none when it may. The product is looked up afresh in the catalog.
std::optional<QString> ticketPlusRefusal(const QList<Product>& catalog, const GenericOrderItem& line,
                                         const StockSettings& stock, const AppLocalizations& l10n);

// The collapsed row's addition chips: "2x Bacon" for the first four additions with a count, then "+n".
QStringList collapsedAdditionChips(const QList<Product>& catalog, const GenericOrderItem& line,
                                   const AppLocalizations& l10n);

// Base amount and additions amount (price × count × integer quantity) of the line, which add up to its
// amount (GenericOrderItem::total).
struct TicketLineAmounts {
    double base = 0;
    double additions = 0;
    double total() const { return base + additions; }
    static TicketLineAmounts of(const GenericOrderItem& line);
};

} // namespace mesavo

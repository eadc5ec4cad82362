#pragma once

#include "models/generic_order_item.h"
#include "models/product.h"
#include "state/catalog/catalog_state_store.h"

#include <QString>
#include <optional>

namespace mesavo::order_lines {

// Same product, quantity, sale mode, pizza, weight (within 0.0001, none = 0), unit price and note
// (none = empty). Additions are not compared.
bool sameItemIdentity(const GenericOrderItem& a, const GenericOrderItem& b);
// The same line as a caller holding a copy knows it: sameItemIdentity and the same additions. What the
// engine marks on the stored line (served, the quantity sent to production) and the routing frozen when it
// was added are not compared, so a copy taken before a kitchen ticket still names its line.
bool sameLine(const GenericOrderItem& a, const GenericOrderItem& b);
// Where the caller's line is among the stored ones: an exact copy first (of two look-alike lines, the one
// the caller saw), else the first with sameLine; lines marked in skip are passed over. -1 when none.
qsizetype findLine(const QList<GenericOrderItem>& lines, const GenericOrderItem& line, const QList<bool>& skip = {});
bool samePizzaIdentity(const std::optional<PizzaSelection>& a, const std::optional<PizzaSelection>& b);

// A stand-in for a line whose product left the catalog: labels only, never stock.
Product placeholderProduct(const QString& productId, const QString& name);

// "2x Coca", "0,35 kg Queijo", "1x Pizza (Grande | Inteira Calabresa)".
QString itemLabel(const GenericOrderItem& item, const QString& productName);
// "0,35 kg" for weighed lines, "2x" otherwise.
QString quantityValue(const GenericOrderItem& item);

// Where a new line of the product is produced, from its category.
ProductionPrintDestination productionDestinationFor(const CatalogStateStore& catalog, const Product& product);
QString productionSectorIdFor(const CatalogStateStore& catalog, const Product& product);
std::optional<QString> productionSectorNameFor(const CatalogStateStore& catalog, const QString& sectorId);

} // namespace mesavo::order_lines

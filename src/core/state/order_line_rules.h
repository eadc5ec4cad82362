#pragma once

#include "models/generic_order_item.h"
#include "models/product.h"
#include "state/catalog_state_store.h"

#include <QString>
#include <optional>

namespace mesavo::order_lines {

// Same product, quantity, sale mode, pizza, weight (within 0.0001, none = 0), unit price and note
// (none = empty). Additions are not compared.
bool sameItemIdentity(const GenericOrderItem& a, const GenericOrderItem& b);
// Every field equal: what stands for "the same line object" when lines are values.
bool sameLine(const GenericOrderItem& a, const GenericOrderItem& b);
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

#pragma once

#include "models/generic_order_item.h"
#include "models/product.h"

#include <QHash>

namespace mesavo {

// Once at start-up: lines stored without a price (unit price not above 0) of a known product take the
// product's price as unit lines, with their additions priced from the catalog where they had no price.
// Repairs in place; true when any line changed.
bool migrateOrderItems(OrderItemsById& itemsByOrderId, const QHash<QString, Product>& productsById);

} // namespace mesavo

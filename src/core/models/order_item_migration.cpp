/*
 * Walks the lines of all orders and rebuilds those without a price from the product catalog,
 * replacing each in its list. Lines of products missing from the catalog stay as they are.
 */
#include "models/order_item_migration.h"

namespace mesavo {

bool migrateOrderItems(OrderItemsById& itemsByOrderId, const QHash<QString, Product>& productsById)
{
    bool changed = false;
    for (auto it = itemsByOrderId.begin(); it != itemsByOrderId.end(); ++it) {
        QList<GenericOrderItem>& items = it.value();
        for (GenericOrderItem& item : items) {
            if (item.unitPrice > 0)
                continue;
            const auto product = productsById.constFind(item.productId);
            if (product == productsById.cend())
                continue;
            // The line starts from a fresh item, so a field not copied here falls back to its
            // default.
            GenericOrderItem repaired;
            repaired.productId = item.productId;
            repaired.quantity = item.quantity;
            repaired.note = item.note;
            repaired.served = item.served;
            repaired.unitPrice = product->price;
            repaired.saleMode = ProductSaleMode::unit;
            repaired.additions = item.additions;
            repaired.additionPrices = item.additionPrices;
            for (const auto& [additionId, count] : item.additions) {
                // An addition stored at 2.50 keeps that price; one at 0 or without an entry takes
                // the catalog's, if known.
                const double price = repaired.additionPrices.value(additionId, 0.0);
                if (price > 0)
                    continue;
                const auto addition = productsById.constFind(additionId);
                if (addition != productsById.cend())
                    repaired.additionPrices.insert(additionId, addition->price);
            }
            // Assigned last because the loop above still reads the old line's additions.
            item = std::move(repaired);
            changed = true;
        }
    }
    return changed;
}

} // namespace mesavo

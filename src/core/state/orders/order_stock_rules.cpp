/*
 * Turns an order line into per-product stock demand, checks that demand against the configured
 * floor and applies it to the catalog. lineDemand collects amounts into a StockDemand, validate
 * throws on the first product that would fall too low, and take then subtracts through
 * adjustStock. Since take does no floor check itself, validate has to run before it on the same
 * catalog state.
 */
#include "state/orders/order_stock_rules.h"

#include "l10n/app_localizations.h"
#include "models/generic_order_item.h"
#include "state/state_error.h"

#include <algorithm>

namespace mesavo::order_stock {

int minNegativeStockFor(const RuntimeStateStore& runtime, ProductSaleMode saleMode)
{
    return saleMode == ProductSaleMode::weight ? runtime.minNegativeWeightStock : runtime.minNegativeStock;
}

QString stockLimitLabel(const Product& product, int limit, const AppLocalizations& l10n)
{
    if (product.saleMode == ProductSaleMode::weight)
        return formatWeightStockGrams(limit, l10n);
    return QString::number(limit);
}

void validateProductStock(const Product& product, qint64 amount, const RuntimeStateStore& runtime,
                          const AppLocalizations& l10n)
{
    if (!product.stockTracking || amount <= 0)
        return;
    if (!runtime.allowNegativeStock) {
        // The floor is zero here, so a stock of 3 allows taking 3 and refuses 4.
        if (product.stock < amount)
            throw StateError(l10n.errorStockInsufficientFor(product.name));
        return;
    }
    const int limit = minNegativeStockFor(runtime, product.saleMode);
    // Landing exactly on the limit passes: with stock 2 and limit -5, taking 7 is accepted and 8
    // throws.
    if (product.stock - amount < limit)
        throw StateError(l10n.errorStockBelowMinimum(stockLimitLabel(product, limit, l10n)));
}

// The first match wins, as in adjustStock, so both reach the same product. The pointer refers into
// catalog.products, so don't keep it across a change to that list.
const Product* findProduct(const CatalogStateStore& catalog, const QString& productId)
{
    for (const auto& product : catalog.products)
        if (product.id == productId)
            return &product;
    return nullptr;
}

bool adjustStock(CatalogStateStore& catalog, const QString& productId, qint64 delta)
{
    for (auto& product : catalog.products) {
        if (product.id != productId)
            continue;
        // The sum is 64-bit and clamped before the cast, so it fits an int.
        const qint64 next = std::clamp<qint64>(product.stock + delta, -maxStock, maxStock);
        Product::Changes changes;
        changes.stock = static_cast<int>(next);
        product = product.copyWith(changes);
        return true;
    }
    return false;
}

int lineStockDelta(const GenericOrderItem& item)
{
    return stockDeltaForOrderItem(item.quantity, item.saleMode, item.weightKg);
}

// Merging matters for validate: with stock 4, amounts of 3 and 2 would each pass alone, but their
// sum of 5 is refused.
void StockDemand::add(const QString& productId, qint64 amount)
{
    for (auto& entry : m_entries) {
        if (entry.first == productId) {
            entry.second += amount;
            return;
        }
    }
    m_entries.append({productId, amount});
}

void StockDemand::validate(const CatalogStateStore& catalog, const RuntimeStateStore& runtime,
                           const AppLocalizations& l10n) const
{
    for (const auto& [id, amount] : m_entries)
        if (const Product* product = findProduct(catalog, id))
            validateProductStock(*product, amount, runtime, l10n);
}

bool StockDemand::take(CatalogStateStore& catalog) const
{
    bool changed = false;
    for (const auto& [id, amount] : m_entries) {
        const Product* product = findProduct(catalog, id);
        if (!product || !product->stockTracking || amount == 0)
            continue;
        // adjustStock stands left of || so that it still runs once changed is true.
        changed = adjustStock(catalog, id, -amount) || changed;
    }
    return changed;
}

StockDemand lineDemand(const GenericOrderItem& item, const CatalogStateStore& catalog)
{
    StockDemand demand;
    const Product* product = item.productId.isEmpty() ? nullptr : findProduct(catalog, item.productId);
    if (product && product->stockTracking)
        demand.add(product->id, lineStockDelta(item));
    for (const auto& [additionId, count] : item.additions) {
        const Product* addition = findProduct(catalog, additionId);
        // Widened before multiplying to avoid int overflow; 2 per unit on a line of 3 takes 6.
        if (addition && addition->stockTracking)
            demand.add(addition->id, qint64(count) * item.quantity);
    }
    return demand;
}

} // namespace mesavo::order_stock

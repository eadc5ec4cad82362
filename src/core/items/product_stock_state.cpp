/*
 * Derives a product's stock flags from its record and the stock settings, and formats the minimum
 * for display.
 */
#include "items/product_stock_state.h"

#include "l10n/app_localizations_lookup.h"

namespace mesavo {

ProductStockState ProductStockState::of(const Product& product, const StockSettings& settings)
{
    ProductStockState state;
    state.configurable = !product.additionalCategoryIds.isEmpty() || product.kind == ProductKind::pizza;
    state.tracked = settings.enableStockControl && product.stockTracking;
    state.minimum = product.saleMode == ProductSaleMode::weight ? settings.minNegativeWeightStock : settings.minNegativeStock;
    // Without tracking the four stock flags stay false; configurable and minimum are already
    // filled in.
    if (!state.tracked)
        return state;
    const int stock = product.stock;
    state.soldOut = stock < 1 && !settings.allowNegativeStock;
    state.low = stock > 0 && product.lowStockThreshold > 0 && stock <= product.lowStockThreshold;
    // With negative stock allowed and a minimum of -50, a stock of -50 is at the limit and -20 is
    // merely negative; both are never set together.
    state.atLimit = settings.allowNegativeStock && stock <= state.minimum;
    state.negative = stock < 0 && !state.atLimit;
    return state;
}

QString stockMinimumLabel(const Product& product, int minimum, const AppLocalizations& l10n)
{
    if (product.saleMode == ProductSaleMode::weight)
        return formatWeightStockGrams(minimum, l10n);
    return QString::number(minimum);
}

} // namespace mesavo

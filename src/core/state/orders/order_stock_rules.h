#pragma once

#include "models/product.h"
#include "state/catalog/catalog_state_store.h"
#include "state/runtime_state_store.h"

#include <QList>
#include <QString>
#include <utility>

namespace mesavo {

class AppLocalizations;
struct GenericOrderItem;

// The stock rules of the order engine. Stock is an integer on the product: units, or grams for products sold
// by weight.
namespace order_stock {

inline constexpr int maxStock = 1000000000;

// The lowest stock a tracked product may reach when negative stock is allowed.
int minNegativeStockFor(const RuntimeStateStore& runtime, ProductSaleMode saleMode);
// "-1 kg" for weighed products, the plain integer otherwise.
QString stockLimitLabel(const Product& product, int limit, const AppLocalizations& l10n);
// Throws StateError when taking amount from the product breaks the floor (untracked products and amounts
// that are not positive always pass).
void validateProductStock(const Product& product, qint64 amount, const RuntimeStateStore& runtime,
                          const AppLocalizations& l10n);
// Adds delta to the stock of the catalog product with that id (kept within ±maxStock); the product is
// replaced by a copy with every other field kept. False when no such product exists. The floor is not
// applied here: a take is checked first (StockDemand::validate), and a clamped take or return would let a
// later return give back another count than the one taken.
bool adjustStock(CatalogStateStore& catalog, const QString& productId, qint64 delta);

const Product* findProduct(const CatalogStateStore& catalog, const QString& productId);

// What one line takes from its product's stock: units, or grams of the weight.
int lineStockDelta(const GenericOrderItem& item);

// Stock wanted from several products at once, summed per product in order of first mention: a line whose
// addition is its own product must be checked against the two amounts together.
class StockDemand {
public:
    void add(const QString& productId, qint64 amount);
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<std::pair<QString, qint64>>& entries() const { return m_entries; }
    // Checks every tracked product for its whole demand; products missing from the catalog are skipped
    // (the callers have refused them already).
    void validate(const CatalogStateStore& catalog, const RuntimeStateStore& runtime, const AppLocalizations& l10n) const;
    // Takes the demand from the tracked products, exactly (check it with validate first); true when any
    // stock moved.
    bool take(CatalogStateStore& catalog) const;

private:
    QList<std::pair<QString, qint64>> m_entries;
};

// What a line takes from stock: its product's delta and each addition's count × the line's quantity.
// Untracked and missing products are left out.
StockDemand lineDemand(const GenericOrderItem& item, const CatalogStateStore& catalog);

} // namespace order_stock
} // namespace mesavo

#pragma once

// The host's menu on a waiter terminal: read whole into a snapshot, then put into the terminal's own
// application state as a temporary catalogue while a ticket is open.

#include "models/category.h"
#include "models/product.h"
#include "models/production_sector.h"

#include <QHash>
#include <QList>
#include <optional>

namespace mesavo {
class AppState;
}

namespace mesavo::lan {

struct GarcomTicketMenuSnapshot {
    QList<Category> categories;
    QList<Product> products; // after the legacy pizza migration
    bool enableStockControl = false;
    bool allowNegativeStock = false;
    int minNegativeStock = -50;
    int minNegativeWeightStock = -1000; // grams
    std::optional<bool> waiterPaymentsEnabled;
    QList<ProductionSector> productionSectors;
};

using GarcomTicketProductCache = QHash<QString, Product>;

class GarcomTicketMenuSyncService {
public:
    // Throws JsonReadError for a required field missing or of another type; nothing is built partly.
    GarcomTicketMenuSnapshot parse(const Json& menu) const;
    // Products and settings first, then categories and sectors: the state's listeners run at once and
    // must never see half a menu.
    void applyToAppState(AppState& state, const GarcomTicketMenuSnapshot& snapshot) const;
    void updateCache(GarcomTicketProductCache& cache, const GarcomTicketMenuSnapshot& snapshot) const;
    QString getProductName(const QString& productId, const QList<Product>& products,
                           const GarcomTicketProductCache& cache) const;

    static const GarcomTicketMenuSyncService& instance();
    // "Cozinha" and "Bebidas", applied in place of an empty sector list.
    static QList<ProductionSector> defaultSectors();
};

} // namespace mesavo::lan

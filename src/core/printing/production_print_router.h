#pragma once

#include "models/category.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "models/production_sector.h"

#include <QList>
#include <QString>

namespace mesavo {

// The kind of production request; never stored.
enum class ProductionPrintMode { complete, separated, all, sector, kitchen, beverages };

// One ticket: a sector and the items it prepares.
struct ProductionPrintSectorGroup {
    QString sectorId;
    QString sectorName;
    QList<GenericOrderItem> items;
};

// The tickets of one order, in print order.
struct ProductionPrintPlan {
    QList<ProductionPrintSectorGroup> groups;
    QList<GenericOrderItem> allItems() const;
};

// One printed (or failed) ticket.
struct ProductionPrintOutcome {
    QString sectorName;
    bool printed = false;
    QList<GenericOrderItem> items;
};

struct ProductionPrintResult {
    int ticketCount = 0;
    int printedCount = 0;
    QList<ProductionPrintOutcome> outcomes; // in ticket order
    // The items of the tickets that came out: the only ones that may be marked as sent.
    QList<GenericOrderItem> printedItems() const;
};

inline const QString kCompleteTicketSectorId = QStringLiteral("complete");

// Which item goes to which sector, and which tickets a request prints. Stateless.
class ProductionPrintRouter {
public:
    static ProductionPrintPlan buildPlan(const QList<Category>& categories, const QList<GenericOrderItem>& items,
                                         const QList<Product>& catalog, const QList<ProductionSector>& sectors,
                                         bool pendingOnly = true);
    static QList<ProductionPrintSectorGroup> selectTickets(ProductionPrintMode mode, const ProductionPrintPlan& plan,
                                                           const QString& sectorId);
    // The item's own sector, else its destination, else its product's category's sector, else the kitchen;
    // "none" prints nowhere.
    static QString resolveSectorId(const GenericOrderItem& item, const QHash<QString, const Category*>& categoriesById,
                                   const QHash<QString, const Product*>& productsById);
    // "beverages" and "none" give those destinations, anything else the kitchen.
    static ProductionPrintDestination destinationForSector(const QString& sectorId);
};

} // namespace mesavo

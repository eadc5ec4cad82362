#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/production_sector.h"

#include <QList>
#include <QString>

namespace mesavo::catalog {

// The rules behind the new-category and edit-category dialogs, without widgets.
class CategoryRules {
public:
    static inline const QString kNoSector = QStringLiteral("none");

    struct SectorEntry {
        QString id; // a sector's id, or "none"
        QString name; // empty for "none": the screen shows its own text
        bool operator==(const SectorEntry&) const = default;
    };

    // The first active sector in stored order, else "none".
    static QString firstActiveSectorId(const QList<ProductionSector>& sectors);
    // The active sectors in stored order, then "none"; the edit dialog also keeps the one the category is
    // already routed to, active or not.
    static QList<SectorEntry> sectorEntries(const QList<ProductionSector>& sectors,
                                            const std::optional<QString>& keptSectorId = std::nullopt);
    // The new-category dialog's sector once a type is chosen: additions never go to production; the other
    // types get the first active sector back when coming from "none".
    static QString sectorAfterTypeChoice(CategoryType type, const QString& sectorId, const QList<ProductionSector>& sectors);
    // Any product has the category as its own or among its additional ones.
    static bool hasLinkedProducts(const QList<Product>& products, const QString& categoryId);
    // Products whose own category it is (additional links do not count).
    static int ownProductCount(const QList<Product>& products, const QString& categoryId);

    // What the edit dialog saves for the chosen type and sector.
    struct Routing {
        ProductionPrintDestination destination = ProductionPrintDestination::kitchen;
        QString sectorId;
        bool operator==(const Routing&) const = default;
    };
    static Routing routingFor(CategoryType type, const QString& sectorId);
};

} // namespace mesavo::catalog

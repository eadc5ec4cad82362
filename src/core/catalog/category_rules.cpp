/*
 * Decides which production sector a category may use and where its orders go, and counts the
 * products tied to it. Additions lose their sector in both sectorAfterTypeChoice and routingFor,
 * so the two must stay in step.
 */
#include "catalog/category_rules.h"

namespace mesavo::catalog {

QString CategoryRules::firstActiveSectorId(const QList<ProductionSector>& sectors)
{
    for (const auto& sector : sectors)
        if (sector.active)
            return sector.id;
    return kNoSector;
}

QList<CategoryRules::SectorEntry> CategoryRules::sectorEntries(const QList<ProductionSector>& sectors,
                                                               const std::optional<QString>& keptSectorId)
{
    QList<SectorEntry> entries;
    for (const auto& sector : sectors)
        if (sector.active || (keptSectorId && sector.id == *keptSectorId))
            entries.append({sector.id, sector.name});
    // Appended last whatever the sectors are, so the list is never empty.
    entries.append({kNoSector, QString()});
    return entries;
}

QString CategoryRules::sectorAfterTypeChoice(CategoryType type, const QString& sectorId,
                                             const QList<ProductionSector>& sectors)
{
    if (type == CategoryType::adicional)
        return kNoSector;
    // Only "none" is replaced; a real sector id passes unchanged, even if that sector is inactive.
    // With no active sector the answer is still "none".
    if (sectorId == kNoSector)
        return firstActiveSectorId(sectors);
    return sectorId;
}

bool CategoryRules::hasLinkedProducts(const QList<Product>& products, const QString& categoryId)
{
    for (const auto& p : products)
        if ((p.categoryId && *p.categoryId == categoryId) || p.additionalCategoryIds.contains(categoryId))
            return true;
    return false;
}

int CategoryRules::ownProductCount(const QList<Product>& products, const QString& categoryId)
{
    int count = 0;
    for (const auto& p : products)
        if (p.categoryId && *p.categoryId == categoryId)
            ++count;
    return count;
}

CategoryRules::Routing CategoryRules::routingFor(CategoryType type, const QString& sectorId)
{
    // The passed sector is ignored here, so a choice made before the type changed cannot leak into
    // the saved routing.
    if (type == CategoryType::adicional)
        return {ProductionPrintDestination::none, kNoSector};
    return {productionPrintDestinationFromStorage(sectorId), sectorId};
}

} // namespace mesavo::catalog

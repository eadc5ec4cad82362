/*
 * Turns an order's items into production tickets in two steps. buildPlan finds a sector for each
 * item still to be produced and groups the items by it, in the sectors' sort order; selectTickets
 * then takes from that plan the groups a request prints, or merges them into one ticket. Nothing
 * is kept between calls: the lookup tables hold pointers into the caller's lists and live no
 * longer than buildPlan.
 */
#include "printing/production_print_router.h"

#include <algorithm>

namespace mesavo {

namespace {

QString fallbackSectorName(const QString& id)
{
    if (id == u"kitchen")
        return QStringLiteral("Cozinha");
    if (id == u"beverages")
        return QStringLiteral("Bebidas");
    return QStringLiteral("Produção");
}

} // namespace

QList<GenericOrderItem> ProductionPrintPlan::allItems() const
{
    QList<GenericOrderItem> all;
    for (const auto& group : groups)
        all.append(group.items);
    return all;
}

QList<GenericOrderItem> ProductionPrintResult::printedItems() const
{
    QList<GenericOrderItem> items;
    for (const auto& outcome : outcomes)
        if (outcome.printed)
            items.append(outcome.items);
    return items;
}

QString ProductionPrintRouter::resolveSectorId(const GenericOrderItem& item,
                                               const QHash<QString, const Category*>& categoriesById,
                                               const QHash<QString, const Product*>& productsById)
{
    // An empty sector id counts as absent, so such an item still falls through to its destination
    // and its product.
    if (item.productionSectorId && !item.productionSectorId->isEmpty())
        return *item.productionSectorId;
    if (item.productionDestination)
        return toStorage(*item.productionDestination);
    if (const Product* product = productsById.value(item.productId)) {
        if (product->categoryId && !product->categoryId->isEmpty()) {
            // A category id that is not in the list gives the kitchen, so the item still lands on
            // a ticket.
            if (const Category* category = categoriesById.value(*product->categoryId))
                return category->effectiveProductionSectorId();
            return QStringLiteral("kitchen");
        }
    }
    return QStringLiteral("kitchen");
}

ProductionPrintDestination ProductionPrintRouter::destinationForSector(const QString& sectorId)
{
    if (sectorId == u"beverages")
        return ProductionPrintDestination::beverages;
    if (sectorId == u"none")
        return ProductionPrintDestination::none;
    return ProductionPrintDestination::kitchen;
}

ProductionPrintPlan ProductionPrintRouter::buildPlan(const QList<Category>& categories,
                                                     const QList<GenericOrderItem>& items,
                                                     const QList<Product>& catalog,
                                                     const QList<ProductionSector>& sectors, bool pendingOnly)
{
    QHash<QString, const Product*> productsById;
    // The hash points into the catalog, which must not change while it is in use; of two products
    // with one id, the later wins.
    for (const Product& p : catalog)
        productsById.insert(p.id, &p);
    QHash<QString, const Category*> categoriesById;
    for (const Category& c : categories)
        categoriesById.insert(c.id, &c);

    // Without configured sectors the defaults are used. The sort is stable, so sectors with equal
    // sortOrder keep the order they were given in.
    QList<ProductionSector> sorted = sectors.isEmpty() ? defaultProductionSectors() : sectors;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ProductionSector& a, const ProductionSector& b) { return a.sortOrder < b.sortOrder; });
    QHash<QString, QString> namesById;
    for (const ProductionSector& s : sorted)
        namesById.insert(s.id, s.name);

    // A QHash has no order of its own, so this list remembers in which order the sector ids first
    // appeared among the items.
    QStringList idsInOrder;
    QHash<QString, QList<GenericOrderItem>> collected;
    for (const GenericOrderItem& item : items) {
        if (item.served || (pendingOnly && !item.hasPendingProduction()))
            continue;
        const QString id = resolveSectorId(item, categoriesById, productsById);
        if (id == u"none")
            continue;
        if (!collected.contains(id))
            idsInOrder.append(id);
        collected[id].append(item);
        // For a sector that is not configured, the first item that lands in it decides the name:
        // its own sector name, or a fallback when that is blank.
        if (!namesById.contains(id)) {
            const QString own = item.productionSectorName.value_or(QString()).trimmed();
            namesById.insert(id, own.isEmpty() ? fallbackSectorName(id) : own);
        }
    }

    ProductionPrintPlan plan;
    QSet<QString> listed;
    for (const ProductionSector& s : sorted) {
        // Inactive sectors are noted here too, so the loop below does not bring them back as
        // unknown ones: items resolved to an inactive sector get no ticket.
        listed.insert(s.id);
        if (s.active && collected.contains(s.id))
            plan.groups.append({s.id, namesById.value(s.id, fallbackSectorName(s.id)), collected.value(s.id)});
    }
    for (const QString& id : idsInOrder)
        if (!listed.contains(id))
            plan.groups.append({id, namesById.value(id, fallbackSectorName(id)), collected.value(id)});
    return plan;
}

QList<ProductionPrintSectorGroup> ProductionPrintRouter::selectTickets(ProductionPrintMode mode,
                                                                       const ProductionPrintPlan& plan,
                                                                       const QString& sectorId)
{
    const auto only = [&plan](const QString& id) {
        QList<ProductionPrintSectorGroup> picked;
        for (const auto& group : plan.groups)
            if (group.sectorId == id)
                picked.append(group);
        return picked;
    };
    switch (mode) {
    case ProductionPrintMode::complete: {
        // The merged ticket lists the items group by group, not in the order they were entered. An
        // empty plan gives no ticket rather than a blank one.
        const QList<GenericOrderItem> all = plan.allItems();
        if (all.isEmpty())
            return {};
        return {{kCompleteTicketSectorId, QStringLiteral("Produção completa"), all}};
    }
    case ProductionPrintMode::separated:
    case ProductionPrintMode::all:
        return plan.groups;
    case ProductionPrintMode::sector:
        return only(sectorId);
    case ProductionPrintMode::kitchen:
        return only(QStringLiteral("kitchen"));
    case ProductionPrintMode::beverages:
        return only(QStringLiteral("beverages"));
    }
    // Reached only with a value outside the enum.
    return {};
}

} // namespace mesavo

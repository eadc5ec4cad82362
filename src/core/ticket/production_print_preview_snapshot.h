#pragma once

#include "models/category.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "models/production_sector.h"
#include "printing/production_print_router.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace mesavo {

class AppLocalizations;

// What the production preview shows at one moment: the order's lines as read, and the tickets the chosen
// mode would print from them.
struct ProductionPrintPreviewSnapshot {
    QList<GenericOrderItem> items;
    QList<ProductionPrintSectorGroup> tickets;

    bool isEmpty() const { return tickets.isEmpty(); }
    // The compact JSON of [{"sectorId","sectorName","items":[item...]}...]: any change of a ticket or of an
    // item's stored form changes it, even an edit made in place.
    QString signature() const;

    static ProductionPrintPreviewSnapshot build(const QList<Category>& categories, const QList<GenericOrderItem>& items,
                                                const QList<Product>& catalog, const QList<ProductionSector>& sectors,
                                                bool pendingOnly, ProductionPrintMode mode, const QString& sectorId);
};

// The small lines under one item of the preview: the correction (pending prints only), the pizza, the
// additions as count × quantity, the note. Products missing from names show by their id.
QStringList productionPreviewDetailLines(const AppLocalizations& l10n, const GenericOrderItem& item,
                                         const QHash<QString, QString>& names, bool pendingOnly);

// The quantity already sent, written as the line's label: "2x", or "0,5 kg" for a weighed line.
QString productionSentQuantityLabel(const AppLocalizations& l10n, const GenericOrderItem& item);

} // namespace mesavo

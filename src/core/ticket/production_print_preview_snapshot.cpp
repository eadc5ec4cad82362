/*
 * Turns an order's lines into the tickets a production print would give, and into the small texts
 * shown for each line. The router first plans tickets from categories, lines, catalog and sectors,
 * then narrows the plan to the chosen mode and sector. The signature writes the resulting tickets
 * as JSON, so two snapshots can be compared as plain text. The label and detail functions work on
 * one line at a time and need no snapshot.
 */
#include "ticket/production_print_preview_snapshot.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"

#include <cmath>

namespace mesavo {

QString ProductionPrintPreviewSnapshot::signature() const
{
    // Only the tickets go in, not the items list: a change to a line that no ticket holds leaves
    // the signature as it was. Order counts, so the same tickets in another order give another
    // text.
    Json array = Json::array();
    for (const auto& ticket : tickets) {
        Json group = Json::object();
        group["sectorId"] = ticket.sectorId.toStdString();
        group["sectorName"] = ticket.sectorName.toStdString();
        Json lines = Json::array();
        for (const auto& item : ticket.items)
            lines.push_back(item.toJson());
        group["items"] = std::move(lines);
        array.push_back(std::move(group));
    }
    return QString::fromStdString(array.dump());
}

ProductionPrintPreviewSnapshot ProductionPrintPreviewSnapshot::build(const QList<Category>& categories,
                                                                     const QList<GenericOrderItem>& items,
                                                                     const QList<Product>& catalog,
                                                                     const QList<ProductionSector>& sectors, bool pendingOnly,
                                                                     ProductionPrintMode mode, const QString& sectorId)
{
    ProductionPrintPreviewSnapshot snapshot;
    // The full list is kept even when pendingOnly or the mode leaves some lines without a ticket.
    snapshot.items = items;
    const auto plan = ProductionPrintRouter::buildPlan(categories, items, catalog, sectors, pendingOnly);
    snapshot.tickets = ProductionPrintRouter::selectTickets(mode, plan, sectorId);
    return snapshot;
}

QString productionSentQuantityLabel(const AppLocalizations& l10n, const GenericOrderItem& item)
{
    const double sent = item.productionSentQuantity.value_or(0);
    if (item.saleMode == ProductSaleMode::weight) {
        // Three fixed decimals guarantee a point, so cutting zeros stops there and spares those of
        // the whole part: 0.5 goes "0.500", "0.5", "0,5", and 10 goes "10.000", "10.", "10".
        QString text = QString::number(sent, 'f', 3);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return l10n.uiPesoKgValue(text.replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    // Units are cut, not rounded: 2.9 is labelled as 2.
    return l10n.uiX(QString::number(qint64(std::trunc(sent))));
}

QStringList productionPreviewDetailLines(const AppLocalizations& l10n, const GenericOrderItem& item,
                                         const QHash<QString, QString>& names, bool pendingOnly)
{
    QStringList out;
    if (pendingOnly && item.hasProductionCorrection())
        out.append(l10n.productionPreviewCorrection(productionSentQuantityLabel(l10n, item), item.displayQuantityLabel(l10n)));
    if (item.pizzaSelection)
        out.append(item.pizzaSelection->detailLines(l10n));
    // The count is per unit of the line: 2 on a line of quantity 3 is written "+ 6x". The product
    // is taken in 64 bits.
    for (const auto& [additionId, count] : item.additions)
        out.append(QStringLiteral("+ ") + QString::number(qint64(count) * item.quantity) + QStringLiteral("x ")
                   + names.value(additionId, additionId));
    // A note of nothing but spaces gives no line.
    const QString note = item.note.value_or(QString()).trimmed();
    if (!note.isEmpty())
        out.append(l10n.printNoteAbbrev() + QStringLiteral(": ") + note);
    return out;
}

} // namespace mesavo

#pragma once

#include "models/json_read.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

// A station that prepares items. The two built-in ones have the ids "kitchen" and "beverages", which is where
// categories from before sectors existed land.
struct ProductionSector {
    QString id;
    QString name;
    int sortOrder = 0;
    bool active = true;

    struct Changes {
        std::optional<bool> active;
        std::optional<QString> name;
        std::optional<int> sortOrder;
    };
    ProductionSector copyWith(const Changes& changes) const;

    Json toJson() const;
    // Throws JsonReadError only for a "sortOrder" that is present and no number.
    static ProductionSector fromJson(const Json& json);
    bool operator==(const ProductionSector&) const = default;
};

// "kitchen" named "Cozinha" and "beverages" named "Bebidas", both active.
QList<ProductionSector> defaultProductionSectors();
// The name a screen shows: a default sector still under the name the program gave it reads in the chosen
// language; a name the user typed is shown as typed. The stored name is left as it is.
QString productionSectorShownName(const ProductionSector& sector, const AppLocalizations& l10n);

// The stored text of the sector list ("production_sectors_v1") and back. An absent, empty, undecodable or
// unreadable text gives the defaults; a stored empty list stays empty. Sectors without id or with a blank name
// are dropped, the rest sorted by sortOrder.
QList<ProductionSector> decodeProductionSectors(const std::optional<QString>& storedText);
QString encodeProductionSectors(const QList<ProductionSector>& sectors);

// Which printer prints each sector's tickets.
struct ProductionPrinterSettings {
    std::optional<QString> defaultPrinterId; // used when a sector has none
    OrderedMap<QString, QString> sectorPrinterIds;

    struct Changes {
        std::optional<std::optional<QString>> defaultPrinterId;
        std::optional<OrderedMap<QString, QString>> sectorPrinterIds;
    };
    ProductionPrinterSettings copyWith(const Changes& changes) const;
    bool operator==(const ProductionPrinterSettings&) const = default;
};

// The stored sector map ("production_sector_printers_v1"): entries with an empty printer are dropped; text
// that is not a JSON object gives an empty map.
OrderedMap<QString, QString> decodeSectorPrinterIds(const std::optional<QString>& storedText);
QString encodeSectorPrinterIds(const OrderedMap<QString, QString>& map);

} // namespace mesavo

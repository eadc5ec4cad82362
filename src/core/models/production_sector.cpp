/*
 * Stores the production sectors and the printer of each sector as JSON text and reads both back.
 * Text that is missing or does not parse is replaced on reading: the sector list falls back to the
 * built-in sectors, the printer map to an empty one. The built-in sectors also serve as the
 * reference that decides whether a sector's name is translated for display.
 */
#include "models/production_sector.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace mesavo {

ProductionSector ProductionSector::copyWith(const Changes& c) const
{
    ProductionSector copy = *this;
    if (c.active)
        copy.active = *c.active;
    if (c.name)
        copy.name = *c.name;
    if (c.sortOrder)
        copy.sortOrder = *c.sortOrder;
    return copy;
}

Json ProductionSector::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["sortOrder"] = sortOrder;
    j["active"] = active;
    return j;
}

ProductionSector ProductionSector::fromJson(const Json& json)
{
    ProductionSector s;
    s.id = json::textFormOr(json, "id");
    s.name = json::textFormOr(json, "name");
    // An absent order keeps the default 0. One that is present but gives no integer throws, which
    // makes decodeProductionSectors give up the whole list.
    if (!json::isAbsent(json, "sortOrder")) {
        const std::optional<qint64> order = json::truncatedInteger(json, "sortOrder");
        if (!order)
            json::fail("sortOrder", "number");
        s.sortOrder = json::clampToInt(*order);
    }
    s.active = json::notFalse(json, "active");
    return s;
}

// The ids equal the texts toStorage writes for the kitchen and beverages print destinations. The
// names are compared in productionSectorShownName, so changing one here would stop the translation
// of sectors already stored under the old name.
QList<ProductionSector> defaultProductionSectors()
{
    return {{QStringLiteral("kitchen"), QStringLiteral("Cozinha"), 0, true},
            {QStringLiteral("beverages"), QStringLiteral("Bebidas"), 1, true}};
}

QString productionSectorShownName(const ProductionSector& sector, const AppLocalizations& l10n)
{
    for (const ProductionSector& given : defaultProductionSectors()) {
        // Both id and name must match, so a kitchen sector renamed to "Grelha" is shown under that
        // name in each language.
        if (sector.id == given.id && sector.name == given.name)
            return given.id == u"kitchen" ? l10n.productionSectorKitchen() : l10n.productionSectorBeverages();
    }
    return sector.name;
}

QList<ProductionSector> decodeProductionSectors(const std::optional<QString>& storedText)
{
    if (!storedText || storedText->isEmpty())
        return defaultProductionSectors();
    const std::optional<Json> value = json::parse(json::utf8(*storedText));
    if (!value || !value->is_array())
        return defaultProductionSectors();
    QList<ProductionSector> sectors;
    // Elements that are not objects, or that lack an id or a visible name, are skipped one by one.
    // An exception instead discards the sectors already collected. An empty array, or one whose
    // elements are all skipped, gives an empty list and not the built-in sectors.
    try {
        for (const Json& element : *value) {
            if (!element.is_object())
                continue;
            ProductionSector s = ProductionSector::fromJson(element);
            if (!s.id.isEmpty() && !s.name.trimmed().isEmpty())
                sectors.append(std::move(s));
        }
    } catch (const JsonReadError&) {
        return defaultProductionSectors();
    }
    // Sectors with the same sortOrder keep their stored order: A with 1, B with 0 and C with 1
    // become B, A, C.
    std::stable_sort(sectors.begin(), sectors.end(),
                     [](const ProductionSector& a, const ProductionSector& b) { return a.sortOrder < b.sortOrder; });
    return sectors;
}

QString encodeProductionSectors(const QList<ProductionSector>& sectors)
{
    Json list = Json::array();
    for (const ProductionSector& s : sectors)
        list.push_back(s.toJson());
    return json::fromUtf8(list.dump());
}

ProductionPrinterSettings ProductionPrinterSettings::copyWith(const Changes& c) const
{
    ProductionPrinterSettings copy = *this;
    if (c.defaultPrinterId)
        copy.defaultPrinterId = *c.defaultPrinterId;
    // The given map replaces the old one as a whole; assignments it lacks are not carried over.
    if (c.sectorPrinterIds)
        copy.sectorPrinterIds = *c.sectorPrinterIds;
    return copy;
}

OrderedMap<QString, QString> decodeSectorPrinterIds(const std::optional<QString>& storedText)
{
    OrderedMap<QString, QString> map;
    if (!storedText || storedText->isEmpty())
        return map;
    const std::optional<Json> value = json::parse(json::utf8(*storedText));
    if (!value || !value->is_object())
        return map;
    for (auto it = value->begin(); it != value->end(); ++it) {
        const std::optional<QString> printer = json::textForm(&it.value());
        // A sector without a printer is left out of the map, so encoding the result again drops
        // such entries from the text.
        if (printer && !printer->isEmpty())
            map.insert(json::fromUtf8(it.key()), *printer);
    }
    return map;
}

QString encodeSectorPrinterIds(const OrderedMap<QString, QString>& map)
{
    Json object = Json::object();
    for (const auto& [sector, printer] : map)
        object[json::utf8(sector)] = json::utf8(printer);
    return json::fromUtf8(object.dump());
}

} // namespace mesavo

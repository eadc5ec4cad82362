/*
 * Maps the card size to its stored text and back; a new size needs a branch in both directions or
 * it becomes large.
 */
#include "items/desktop_catalog_density.h"

namespace mesavo {

QString toStorage(DesktopCatalogDensity density)
{
    return density == DesktopCatalogDensity::compact ? QStringLiteral("compact") : QStringLiteral("large");
}

DesktopCatalogDensity desktopCatalogDensityFromStorage(const std::optional<QString>& value)
{
    return value && *value == QLatin1String("compact") ? DesktopCatalogDensity::compact : DesktopCatalogDensity::large;
}

} // namespace mesavo

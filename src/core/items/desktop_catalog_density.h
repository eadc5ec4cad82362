#pragma once

#include <QString>
#include <optional>

namespace mesavo {

// Card size of the desktop catalog grid; the owner keeps the choice by the value's name.
enum class DesktopCatalogDensity { large, compact };

QString toStorage(DesktopCatalogDensity density); // "large", "compact"
// Exact name; anything else (none included) is large.
DesktopCatalogDensity desktopCatalogDensityFromStorage(const std::optional<QString>& value);

} // namespace mesavo

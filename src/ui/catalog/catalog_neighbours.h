#pragma once

#include "catalog/page/catalog_page_neighbours.h"

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;

// The catalog page's dialogs as the program uses them.
CatalogPageNeighbours catalogPageNeighbours(const DesktopScope& scope);

} // namespace mesavo::ui

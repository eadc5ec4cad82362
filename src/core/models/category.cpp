/*
 * Turns a category into its stored forms and makes edited copies: the type is kept as its index,
 * the production destination as text.
 */
#include "models/category.h"

namespace mesavo {

int toStorage(CategoryType type) { return static_cast<int>(type); }

CategoryType categoryTypeFromStorage(std::optional<qint64> index)
{
    // An empty optional equals no number, so a missing index falls through to principal just as 7
    // would.
    if (index == 1)
        return CategoryType::adicional;
    if (index == 2)
        return CategoryType::pizza;
    return CategoryType::principal;
}

QString Category::effectiveProductionSectorId() const
{
    return productionSectorId ? *productionSectorId : toStorage(productionDestination);
}

Category Category::copyWith(const Changes& c) const
{
    Category copy = *this;
    if (c.name)
        copy.name = *c.name;
    if (c.productionDestination)
        copy.productionDestination = *c.productionDestination;
    // An unset change means "keep", so a sector id can be replaced here but not cleared.
    if (c.productionSectorId)
        copy.productionSectorId = *c.productionSectorId;
    if (c.sortOrder)
        copy.sortOrder = *c.sortOrder;
    if (c.type)
        copy.type = *c.type;
    return copy;
}

Json Category::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["sortOrder"] = sortOrder;
    j["type"] = toStorage(type);
    j["productionDestination"] = json::text(toStorage(productionDestination));
    // The resolved id is written, so a category without its own sector carries its destination's
    // id in the JSON.
    j["productionSectorId"] = json::text(effectiveProductionSectorId());
    return j;
}

} // namespace mesavo

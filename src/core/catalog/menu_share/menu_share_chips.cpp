/*
 * Handles the category chips' selection, in which an empty list means that all chips are on.
 */
#include "catalog/menu_share/menu_share_chips.h"

namespace mesavo::catalog {

QStringList MenuShareChips::chipIds(const QList<Category>& categories)
{
    QStringList ids;
    for (const auto& c : categories)
        ids.append(c.id);
    ids.append(kOtherId);
    return ids;
}

bool MenuShareChips::isSelected(const QStringList& selection, const QString& id)
{
    return selection.isEmpty() || selection.contains(id);
}

QStringList MenuShareChips::toggled(const QStringList& selection, const QList<Category>& categories, const QString& id,
                                    bool selected)
{
    // Empty is spelled out first, so switching one chip off leaves the others on.
    QStringList next = selection.isEmpty() ? chipIds(categories) : selection;
    if (selected) {
        if (!next.contains(id))
            next.append(id);
    } else {
        next.removeAll(id);
    }
    // The extra one is kOtherId: with 3 categories, 4 ids collapse back to empty.
    if (next.size() == categories.size() + 1)
        return {};
    return next;
}

} // namespace mesavo::catalog

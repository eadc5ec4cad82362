#pragma once

#include "models/category.h"

#include <QList>
#include <QStringList>

namespace mesavo::catalog {

// The share sheet's category chips: the categories in order, then the catch-all "outros". An empty
// selection means every category, and a selection holding them all is stored as empty again.
class MenuShareChips {
public:
    static inline const QString kOtherId = QStringLiteral("outros");

    static QStringList chipIds(const QList<Category>& categories);
    static bool isSelected(const QStringList& selection, const QString& id);
    static QStringList toggled(const QStringList& selection, const QList<Category>& categories, const QString& id,
                               bool selected);
};

} // namespace mesavo::catalog

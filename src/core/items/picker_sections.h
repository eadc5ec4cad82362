#pragma once

#include "models/category.h"
#include "models/product.h"

#include <QHash>
#include <QList>
#include <QString>

namespace mesavo {

// One group of the product picker: a principal or pizza category, or "_" for products without one.
struct PickerSection {
    QString id;
    QString title;
    QList<Product> products;
    bool expanded = true; // narrow picker only

    static QString uncategorisedId() { return QStringLiteral("_"); }
    static QString uncategorisedTitle() { return QStringLiteral("Outros"); }
};

// Section flags remembered by title across rebuilds (two sections with one name share a flag).
using RememberedExpansion = QHash<QString, bool>;

// Lower case with the Portuguese accents of a, e, i, o, u and c removed; every other character stays.
QString foldSearchText(const QString& text);

// The picker's sections: active products whose folded name holds the folded trimmed search, of principal
// and pizza categories (in category order, products by sort order) and, last, those without a category
// (by name, plain character order). Products of addition or vanished categories are never offered.
QList<PickerSection> buildPickerSections(const QList<Product>& products, const QList<Category>& categories,
                                         const QString& searchText, const RememberedExpansion& rememberedExpansion);

// Stores every section's flag under its title, as a rebuild does before it starts.
void rememberExpansion(const QList<PickerSection>& sections, RememberedExpansion& remembered);

// The number of products of all sections together.
int countPickerProducts(const QList<PickerSection>& sections);

} // namespace mesavo

/*
 * Builds small category and product records for the catalog tests, reduces product lists to ids
 * for comparison, and registers the fonts that page drawing needs.
 */
#pragma once

#include "models/category.h"
#include "models/product.h"

#include <QDir>
#include <QFontDatabase>
#include <QCoreApplication>

namespace mesavo::test::catalog_records {

inline Category category(const QString& id, CategoryType type = CategoryType::principal, int sortOrder = 0,
                         const QString& name = QString())
{
    Category c;
    c.id = id;
    // An omitted name becomes the id, which is why a category built as `pz` without a name also
    // has the title `pz`.
    c.name = name.isEmpty() ? id : name;
    c.type = type;
    c.sortOrder = sortOrder;
    return c;
}

inline Product product(const QString& id, const std::optional<QString>& categoryId, int sortOrder = 0,
                       const QString& name = QString(), double price = 10)
{
    Product p;
    p.id = id;
    p.name = name.isEmpty() ? id : name;
    p.price = price;
    p.categoryId = categoryId;
    p.sortOrder = sortOrder;
    return p;
}

inline QStringList ids(const QList<Product>& products)
{
    QStringList out;
    for (const auto& p : products)
        out.append(p.id);
    return out;
}

// The pages draw with the bundled Roboto, which the program registers at start.
inline void registerMenuFonts()
{
    // A static local runs its initialiser once per process, so repeated calls from fixtures don't
    // register the fonts again. The Qt GUI application must already exist, for both the program
    // folder and the font database.
    static const bool done = [] {
        const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts"));
        for (const char* name : {"Roboto-Regular.ttf", "Roboto-Medium.ttf", "Roboto-Bold.ttf"})
            QFontDatabase::addApplicationFont(fonts.filePath(QString::fromLatin1(name)));
        return true;
    }();
    (void)done;
}

} // namespace mesavo::test::catalog_records

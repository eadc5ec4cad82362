#pragma once

#include "catalog/menu_share/menu_share_options.h"
#include "models/category.h"
#include "models/product.h"

#include <QList>
#include <QString>

namespace mesavo::catalog {

struct MenuSharePizzaSizeLine {
    QString name;
    double price = 0;
    bool isFromPrice = false; // a starting price
    bool operator==(const MenuSharePizzaSizeLine&) const = default;
};

struct MenuSharePizzaFlavorLine {
    QString name;
    bool operator==(const MenuSharePizzaFlavorLine&) const = default;
};

struct MenuSharePizzaBorderLine {
    QString name;
    double price = 0; // 0: no positive price
    bool operator==(const MenuSharePizzaBorderLine&) const = default;
};

// One section of the shared menu: a category's products, the additions, or one pizza.
struct MenuShareSection {
    enum class Kind { regular, addition, pizza };
    Kind kind = Kind::regular;
    Category category;        // regular and pizza
    QList<Product> products;  // regular and addition; the pizza product alone for a pizza
    bool showTitle = true;    // regular
    QList<MenuSharePizzaSizeLine> sizes;
    QList<MenuSharePizzaFlavorLine> flavors;
    QList<MenuSharePizzaBorderLine> borders;
    bool missingSizes = false;
    bool missingFlavors = false;

    QString title() const;
    // Budget units when packing image pages.
    int exportWeight() const;
};

struct MenuShareData {
    int blockCount = 0; // one per regular section
    QList<MenuShareSection> sections;
    int productsCount = 0;
    bool hasAdditions = false;
    bool hasPizza = false;
    bool hasPizzaBorders = false;
};

// The catalog as the menu's ordered sections.
MenuShareData buildMenuData(const QList<Category>& categories, const MenuShareOptions& options,
                            const QList<Product>& products);

// Sections packed into image pages by weight; never empty (no section gives one empty page).
QList<QList<MenuShareSection>> splitMenuSections(const QList<MenuShareSection>& sections, int pageBudget);

} // namespace mesavo::catalog

#pragma once

#include "models/category.h"
#include "models/product.h"

#include <QList>

namespace mesavo {

// Catalogs from before pizza products carried their own configuration kept it on the pizza category. Every
// reader of a stored catalog runs this after loading; an already migrated pizza stays equal to itself apart
// from its stock fields (pizzas never track stock).
Product migrateLegacyPizzaProduct(const Product& product, const Category* category = nullptr);
// Each product with the category of its categoryId (a later category wins on a repeated id).
QList<Product> migrateLegacyPizzaCatalog(const QList<Category>& categories, const QList<Product>& products);

} // namespace mesavo

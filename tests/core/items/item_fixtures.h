/*
 * Builds products and categories for the item tests, setting just the fields passed in and leaving
 * the others at the model's defaults; the result is a plain value that a test can go on changing.
 */
#pragma once

#include "models/category.h"
#include "models/product.h"

namespace mesavo::items_test {

inline Product makeProduct(const QString& id, const QString& name, std::optional<QString> categoryId = std::nullopt,
                           double price = 10, int sortOrder = 0)
{
    Product p;
    p.id = id;
    p.name = name;
    p.categoryId = std::move(categoryId);
    p.price = price;
    p.sortOrder = sortOrder;
    return p;
}

inline Category makeCategory(const QString& id, const QString& name, int sortOrder = 0,
                             CategoryType type = CategoryType::principal)
{
    Category c;
    c.id = id;
    c.name = name;
    c.sortOrder = sortOrder;
    c.type = type;
    return c;
}

} // namespace mesavo::items_test

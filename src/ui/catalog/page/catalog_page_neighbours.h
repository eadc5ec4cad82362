#pragma once

#include "models/category.h"
#include "models/pizza_category_config.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo::ui {

// The catalog page's dialogs that are built elsewhere; each empty member behaves as a stand-in that does
// nothing (the pizza editor answers none).
struct CatalogPageNeighbours {
    std::function<QCoro::Task<std::optional<PizzaCategoryConfig>>(QWidget* parent, std::optional<PizzaCategoryConfig> config,
                                                                  QString productName)>
        pizzaConfigEditor;
    std::function<void(QWidget* parent)> addCategoryDialog;
    std::function<void(QWidget* parent)> reorderCategoriesDialog;
    std::function<void(QWidget* parent, QList<Product> products, QList<Category> categories)> menuShareSheet;
};

} // namespace mesavo::ui

#pragma once

#include "catalog/catalog_listing.h"
#include "catalog/menu_image_pick.h"
#include "models/category.h"
#include "models/pizza_category_config.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo::ui {

class CatalogToolbar;

// What the catalog workspace asks of its page.
struct CatalogWorkspaceActions {
    std::function<void(QString text)> searchChanged;
    std::function<void(std::optional<QString> categoryId)> categorySelected;
    std::function<void()> addProduct;
    std::function<void()> addCategory;
    std::function<void()> reorderCategories;
    std::function<void()> share;
    std::function<void(Product)> editProduct;
    std::function<void(Product)> deleteProduct;
    // The category id ("outros" for none) and the positions among that category's products.
    std::function<void(QString categoryId, int oldIndex, int newIndex)> reorderProduct;
};

// The page's whole body: header, toolbar, figures, category choice and the product panels.
class CatalogWorkspaceView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void showGroups(const QList<catalog::DesktopCatalogGroup>& groups, const QString& searchText,
                            const std::optional<QString>& selectedCategoryId) = 0;
};

// The catalog page's dialogs that are built elsewhere; each empty member behaves as a stand-in that does
// nothing (the pizza editor answers none).
struct CatalogPageNeighbours {
    std::function<QCoro::Task<std::optional<PizzaCategoryConfig>>(QWidget* parent, std::optional<PizzaCategoryConfig> config,
                                                                  QString productName)>
        pizzaConfigEditor;
    std::function<void(QWidget* parent)> addCategoryDialog;
    std::function<void(QWidget* parent)> reorderCategoriesDialog;
    std::function<void(QWidget* parent, QList<Product> products, QList<Category> categories)> menuShareSheet;
    // The product form's photo picker; without it the photo cannot be chosen.
    std::function<std::shared_ptr<catalog::MenuImagePicker>(QWidget* parent)> menuImagePicker;
    // Takes the page's toolbar into its layout; without it the page lists the products itself.
    std::function<CatalogWorkspaceView*(QWidget* parent, CatalogToolbar* toolbar, CatalogWorkspaceActions actions)> workspace;
};

} // namespace mesavo::ui

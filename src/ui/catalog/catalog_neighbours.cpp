/*
 * Fills a table of callbacks through which the catalog page opens its dialogs, picker and
 * workspace, binding each to the program's state, texts and ports. The callbacks are kept and run
 * later, so they capture the referenced state and store rather than the scope struct; those
 * objects must outlive the table. The two service handles are captured by value.
 */
#include "catalog/catalog_neighbours.h"

#include "catalog/categories/category_dialogs.h"
#include "catalog/categories/reorder_categories_dialog.h"
#include "catalog/form/product_form_parts.h"
#include "catalog/menu_share/menu_share_sheet.h"
#include "catalog/pizza/pizza_config_sheet.h"
#include "catalog/workspace/desktop_catalog_layout.h"
#include "kit/app_currency.h"
#include "shell/desktop_scope.h"

namespace mesavo::ui {

CatalogPageNeighbours catalogPageNeighbours(const DesktopScope& scope)
{
    AppState& state = scope.state;
    PreferenceStore& store = scope.store;
    const AppLocalizations& l10n = scope.l10n;
    CatalogPageNeighbours neighbours;
    neighbours.addCategoryDialog = [&state, &l10n](QWidget* parent) {
        // The add action is made anew for each opening and handed to the dialog, which calls it on
        // submit.
        showAddCategoryDialog(parent, state, l10n, catalogAddCategoryAction(state));
    };
    neighbours.reorderCategoriesDialog = [&state, &l10n](QWidget* parent) { showReorderCategoriesDialog(parent, state, l10n); };
    neighbours.pizzaConfigEditor = [&state, &l10n](QWidget* parent, std::optional<PizzaCategoryConfig> config,
                                                   QString productName) {
        return showPizzaProductConfigDialog(parent, state, l10n, std::move(config), std::move(productName));
    };
    neighbours.menuShareSheet = [&state, &store, &l10n, share = scope.services.share, analytics = scope.services.analytics](
                                    QWidget* parent, QList<Product> products, QList<Category> categories) {
        // Both ports are dereferenced just below, so this check has to come first; with either one
        // absent the request does nothing.
        if (!share || !analytics)
            return;
        catalog::MenuShareSheetController::Dependencies deps{store, l10n, AppCurrency::formatOf(state), *analytics, *share};
        showMenuShareSheet(parent, deps, std::move(products), std::move(categories));
    };
    neighbours.menuImagePicker = [&l10n](QWidget* parent) -> std::shared_ptr<catalog::MenuImagePicker> {
        // Each call makes a new picker tied to the parent it was given.
        return std::make_shared<FileDialogMenuImagePicker>(l10n, parent);
    };
    neighbours.workspace = [&state, &l10n](QWidget* parent, CatalogToolbar* toolbar, CatalogWorkspaceActions actions) {
        return makeDesktopCatalogLayout(state, l10n, parent, toolbar, std::move(actions));
    };
    return neighbours;
}

} // namespace mesavo::ui

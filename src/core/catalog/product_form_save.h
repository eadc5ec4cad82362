#pragma once

#include "catalog/product_form_state.h"
#include "state/catalog/catalog_state_facade.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

// What the form hands to its save callback.
struct ProductFormValues {
    QString name;
    double price = 0;
    ProductSaleMode saleMode = ProductSaleMode::unit;
    ProductKind kind = ProductKind::standard;
    std::optional<PizzaCategoryConfig> pizzaConfig;
    QString categoryId;
    bool stockTracking = false;
    int stock = 0;
    int lowStockThreshold = 0;
    bool active = true;
    QStringList additionalCategoryIds;
    QStringList quickNotes;
    QString menuDescription;
    std::optional<QString> menuImagePath;
    QList<MenuProductBadge> menuBadges;
    bool highlightInMenu = false;

    CatalogStateFacade::AddProductArgs toAddArgs() const;
    // clearMenuImagePath exactly when there is no path.
    CatalogStateFacade::UpdateProductArgs toUpdateArgs() const;
    bool operator==(const ProductFormValues&) const = default;
};

// The form's save button: the checks, the derived values, the call of the save callback and the offer to
// duplicate a product under a new sale mode.
class ProductFormSave {
public:
    using SaveCallback = std::function<QCoro::Task<>(ProductFormValues)>;

    struct Outcome {
        enum class Kind { saved, refused, failed };
        Kind kind = Kind::refused;
        QString message;         // the refusal or the failure's text
        bool offerDuplicate = false; // the failure's message carries the duplicate action
        std::optional<ProductFormValues> values; // what was handed to the callback
    };

    // Weight: kilograms with a comma or a point, as grams; unit: an integer. Unreadable: the fallback.
    static int parseStockInputForSaleMode(const QString& text, ProductSaleMode mode, int fallback);
    // The stock the text holds, none when it holds no such number ("abc10", "1,5" units).
    static std::optional<int> readStockInput(const QString& text, ProductSaleMode mode);
    // The error's text without the "Bad state: " prefix.
    static QString readErrorMessage(const std::exception& error);
    static QString readErrorMessage(const std::exception_ptr& error);

    // The first failing check's text, else the values (pizza: may still lack a size or a flavour).
    // Runs ensurePizzaConfig for a pizza.
    struct Checked {
        std::optional<QString> refusal;
        ProductFormValues values;
    };
    static Checked check(ProductFormState& form, const AppLocalizations& l10n);

    // The whole save: checks, then the callback; a failure of the callback comes back as failed.
    static QCoro::Task<Outcome> run(ProductFormState& form, const AppLocalizations& l10n, SaveCallback callback);

    // "<name> (kg)" or "<name> (un)".
    static QString saleModeCopyName(const QString& name, ProductSaleMode mode);

    struct DuplicateOutcome {
        bool done = false;          // the copy was made and updated: close the form
        std::optional<QString> message; // the confirmation, or the failure's text
        std::optional<Product> copy;
    };
    // The copy with the new sale mode; the values are those of the failed save.
    static QCoro::Task<DuplicateOutcome> duplicateWithNewSaleMode(CatalogStateFacade& catalog, Product edited,
                                                                  QString nameText, ProductFormValues values,
                                                                  const AppLocalizations& l10n);
};

} // namespace mesavo::catalog

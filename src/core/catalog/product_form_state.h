#pragma once

#include "models/category.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo::catalog {

// Which parts of the product form show for the chosen category.
struct ProductFormSections {
    bool hintBox = false;
    bool name = false;
    bool price = false;
    bool saleModeChips = false;
    bool unitChipEnabled = false;
    bool weightChipEnabled = false;
    bool orderHistoryNotice = false;
    bool pizzaBox = false;
    bool menuAppearance = false;
    bool fallbackCategorySelector = false;
    bool stock = false;
    bool additionalCategories = false;
    bool quickNotes = false;
    bool activeSwitch = false;

    bool operator==(const ProductFormSections&) const = default;
};

// The product form's values while it is open: built from the edited product (or the new-product values),
// changed by the controls, read by the save. Nothing reaches the state from here.
class ProductFormState {
public:
    struct Context {
        QList<Category> categories;
        bool hasOrderHistory = false; // computed once, when the form opens
        QString localeName;           // of the money fields
        QString moneyPrefix;
    };

    // The start values, then the opening rule (an adicional category sells by unit).
    ProductFormState(std::optional<Product> editing, Context context);

    // Weight stock in grams as kilograms ("1.5" for 1500), unit stock as the integer.
    static QString stockText(int value, ProductSaleMode mode);

    const std::optional<Product>& editing() const { return m_editing; }
    const QList<Category>& categories() const { return m_context.categories; }
    bool hasOrderHistory() const { return m_context.hasOrderHistory; }
    const QString& localeName() const { return m_context.localeName; }
    const QString& moneyPrefix() const { return m_context.moneyPrefix; }

    // The stored category with that id; none for an empty id or one no category has.
    const Category* selectedCategory() const;
    bool isPrincipalCategory() const;
    bool isAdditionalCategory() const;
    bool isPizzaCategory() const;

    ProductFormSections sections(bool globalStockControl) const;

    // Controls.
    void selectSaleModeUnit();
    // Weighed products take no additional categories.
    void selectSaleModeWeight();
    void toggleBadge(MenuProductBadge badge);
    void setHighlightInMenu(bool on) { highlightInMenu = on; }
    // Switching a product back on whose tracked stock reads 0 stops the tracking, or it would hide again.
    void setActive(bool on);
    void removeMenuImage() { menuImagePath.reset(); }
    // A default configuration named after the product, when there is none yet.
    void ensurePizzaConfig();

    QString nameText;
    QString priceText;
    QString stockTextValue;
    QString lowStockText;
    bool stockTracking = false;
    ProductSaleMode saleMode = ProductSaleMode::unit;
    QString selectedCategoryId;
    bool active = true;
    std::optional<PizzaCategoryConfig> pizzaConfig;
    QStringList additionalCategoryIds; // a set, in insertion order
    QStringList quickNotes;
    QString menuDescriptionText;
    std::optional<QString> menuImagePath;
    QList<MenuProductBadge> menuBadges; // a set, in insertion order
    bool highlightInMenu = false;
    bool pickingImage = false;

private:
    std::optional<Product> m_editing;
    Context m_context;
};

} // namespace mesavo::catalog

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

    // Lookups by id: none, and false for every type, for an empty id or one no category has.
    const Category* selectedCategoryById(const QString& id) const;
    bool isPrincipalCategory(const QString& id) const;
    bool isAdditionalCategory(const QString& id) const;
    bool isPizzaCategory(const QString& id) const;
    // Anything but a principal category takes no additional categories; notes and badges stay.
    void clearPrincipalOnlyFieldsIfNeeded(const QString& id);
    // The selected category, else the first stored one; what the notes and extras sections go by.
    const Category* referenceCategory() const;

    // The category selector: an edited product with a stored category keeps to its type; by sort order.
    QList<Category> offeredCategories() const;
    bool showsCategoryRestriction() const;
    void chooseCategory(const QString& id);
    // The replacement selector, for an edited product whose category is missing: the non-pizza categories
    // (of the stored category's type when it exists) in stored order.
    bool showsReplacementSelector() const { return m_replacementShown; }
    QList<Category> replacementCategories() const;
    QString replacementValue() const;
    // Takes the replacement value when it differs from the selection; true when something changed.
    bool adoptReplacementValue();
    void chooseReplacementCategory(const QString& id);

    void setStockTracking(bool on) { stockTracking = on; }
    // The photo pick: false when one is already running. Its end keeps the old path when nothing was stored.
    bool beginMenuImagePick();
    void finishMenuImagePick(const std::optional<QString>& storedPath);
    // Trimmed; false (nothing added) for a blank note. Duplicates are allowed.
    bool addQuickNote(const QString& text);
    void removeQuickNote(int index);
    // The additions categories as chips, sorted by name in code-unit order.
    QList<Category> additionalChoices() const;
    void setAdditionalCategory(const QString& id, bool selected);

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
    bool m_replacementShown = false;
};

} // namespace mesavo::catalog

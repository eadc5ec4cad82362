#include "catalog/product_form_state.h"

#include "catalog/product_form_save.h"
#include "models/currency_input.h"

namespace mesavo::catalog {

ProductFormState::ProductFormState(std::optional<Product> editing, Context context)
    : m_editing(std::move(editing)), m_context(std::move(context))
{
    stockTextValue = QStringLiteral("0");
    lowStockText = QStringLiteral("0");
    if (m_editing) {
        const Product& p = *m_editing;
        nameText = p.name;
        if (p.kind != ProductKind::pizza)
            priceText = formatCurrencyInputValueForLocale(p.price, m_context.localeName, m_context.moneyPrefix);
        stockTextValue = stockText(p.stock, p.saleMode);
        lowStockText = stockText(p.lowStockThreshold, p.saleMode);
        stockTracking = p.stockTracking;
        saleMode = p.saleMode;
        selectedCategoryId = p.categoryId.value_or(QString());
        active = p.active;
        pizzaConfig = p.pizzaConfig;
        for (const QString& id : p.additionalCategoryIds)
            if (!additionalCategoryIds.contains(id))
                additionalCategoryIds.append(id);
        quickNotes = p.quickNotes;
        menuDescriptionText = p.menuDescription.value_or(QString());
        menuImagePath = p.menuImagePath;
        for (MenuProductBadge b : p.menuBadges)
            if (!menuBadges.contains(b))
                menuBadges.append(b);
        highlightInMenu = p.highlightInMenu;
    }
    if (isAdditionalCategory() && saleMode == ProductSaleMode::weight)
        saleMode = ProductSaleMode::unit;
}

QString ProductFormState::stockText(int value, ProductSaleMode mode)
{
    if (mode != ProductSaleMode::weight)
        return QString::number(value);
    QString text = QString::number(value / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

const Category* ProductFormState::selectedCategory() const
{
    if (selectedCategoryId.isEmpty())
        return nullptr;
    for (const Category& c : m_context.categories)
        if (c.id == selectedCategoryId)
            return &c;
    return nullptr;
}

bool ProductFormState::isPrincipalCategory() const
{
    const Category* c = selectedCategory();
    return c && c->type == CategoryType::principal;
}

bool ProductFormState::isAdditionalCategory() const
{
    const Category* c = selectedCategory();
    return c && c->type == CategoryType::adicional;
}

bool ProductFormState::isPizzaCategory() const
{
    const Category* c = selectedCategory();
    return c && c->type == CategoryType::pizza;
}

ProductFormSections ProductFormState::sections(bool globalStockControl) const
{
    ProductFormSections s;
    if (selectedCategoryId.isEmpty()) {
        s.hintBox = true;
        return s;
    }
    const bool pizza = isPizzaCategory();
    // An id no category has counts as the first stored category for the sections that look at its type.
    const Category* typed = selectedCategory();
    if (!typed && !m_context.categories.isEmpty())
        typed = &m_context.categories.first();
    const bool principalLike = typed && typed->type == CategoryType::principal;
    bool anyAdditional = false;
    for (const Category& c : m_context.categories)
        anyAdditional = anyAdditional || c.type == CategoryType::adicional;

    s.name = true;
    s.price = !pizza;
    s.saleModeChips = !pizza;
    s.unitChipEnabled = !pizza && !m_context.hasOrderHistory;
    s.weightChipEnabled = s.unitChipEnabled && !isAdditionalCategory();
    s.orderHistoryNotice = !pizza && m_context.hasOrderHistory;
    s.pizzaBox = pizza;
    s.menuAppearance = true;
    s.fallbackCategorySelector = m_editing.has_value() && !selectedCategory();
    s.stock = !pizza && globalStockControl;
    s.additionalCategories = !pizza && principalLike && anyAdditional;
    s.quickNotes = pizza || principalLike;
    s.activeSwitch = true;
    return s;
}

void ProductFormState::selectSaleModeUnit()
{
    saleMode = ProductSaleMode::unit;
}

void ProductFormState::selectSaleModeWeight()
{
    saleMode = ProductSaleMode::weight;
    additionalCategoryIds.clear();
}

void ProductFormState::toggleBadge(MenuProductBadge badge)
{
    if (!menuBadges.removeOne(badge))
        menuBadges.append(badge);
}

void ProductFormState::setActive(bool on)
{
    if (on && stockTracking && ProductFormSave::parseStockInputForSaleMode(stockTextValue, saleMode, 0) == 0)
        stockTracking = false;
    active = on;
}

void ProductFormState::ensurePizzaConfig()
{
    if (pizzaConfig)
        return;
    QString base = nameText.trimmed();
    if (base.isEmpty() && m_editing)
        base = m_editing->name.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Pizza");
    pizzaConfig = PizzaCategoryConfig::defaultConfig(base);
}

} // namespace mesavo::catalog

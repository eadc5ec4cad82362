/*
 * Holds the values of an open product form and works out from them which parts of the form show.
 * The constructor copies an edited product into the public fields, with price and stock as texts;
 * the choosers then change the selected category and drop what its type can't carry, and
 * sections() reads the result. Categories are looked up by id in the list given at opening, which
 * no method changes. Most lookups treat an unknown id as no category, while sections() and
 * referenceCategory() fall back to the first one.
 */
#include "catalog/product_form_state.h"

#include "catalog/product_form_save.h"
#include "models/currency_input.h"

#include <algorithm>

namespace mesavo::catalog {

ProductFormState::ProductFormState(std::optional<Product> editing, Context context)
    : m_editing(std::move(editing)), m_context(std::move(context))
{
    // A new product keeps these zeros; an edited one overwrites both texts below.
    stockTextValue = QStringLiteral("0");
    lowStockText = QStringLiteral("0");
    if (m_editing) {
        const Product& p = *m_editing;
        nameText = p.name;
        // A pizza leaves the price text empty; sections() hides the price field for a pizza
        // category.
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
        // toggleBadge() removes a single occurrence, so a badge stored twice would stay on after
        // being switched off. Repeats are dropped here, and the first one keeps its place.
        for (MenuProductBadge b : p.menuBadges)
            if (!menuBadges.contains(b))
                menuBadges.append(b);
        highlightInMenu = p.highlightInMenu;
    }
    // Has to follow the copying above, because the check looks up selectedCategoryId. A new
    // product has no selection yet and already sells by unit.
    if (isAdditionalCategory() && saleMode == ProductSaleMode::weight)
        saleMode = ProductSaleMode::unit;
    // Decided at opening, so the selector stays once it has adopted a category.
    m_replacementShown = m_editing && !selectedCategory();
}

QString ProductFormState::stockText(int value, ProductSaleMode mode)
{
    if (mode != ProductSaleMode::weight)
        return QString::number(value);
    // Three decimals show every gram. The zeros go first, then a point left bare: 1500 gives
    // "1.500" and "1.5", while 10000 gives "10.000", "10." and "10". The loop stops at the point,
    // so the zeros of whole kilograms survive.
    QString text = QString::number(value / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

const Category* ProductFormState::selectedCategory() const { return selectedCategoryById(selectedCategoryId); }

// The result points into m_context's list, so it must not be kept beyond this object's life.
const Category* ProductFormState::selectedCategoryById(const QString& id) const
{
    // An empty id means nothing is selected and matches no category, even one whose own id were
    // empty.
    if (id.isEmpty())
        return nullptr;
    for (const Category& c : m_context.categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool ProductFormState::isPrincipalCategory(const QString& id) const
{
    const Category* c = selectedCategoryById(id);
    return c && c->type == CategoryType::principal;
}

bool ProductFormState::isAdditionalCategory(const QString& id) const
{
    const Category* c = selectedCategoryById(id);
    return c && c->type == CategoryType::adicional;
}

bool ProductFormState::isPizzaCategory(const QString& id) const
{
    const Category* c = selectedCategoryById(id);
    return c && c->type == CategoryType::pizza;
}

void ProductFormState::clearPrincipalOnlyFieldsIfNeeded(const QString& id)
{
    // An empty or unknown id isn't principal either, so it clears the list too.
    if (!isPrincipalCategory(id))
        additionalCategoryIds.clear();
}

const Category* ProductFormState::referenceCategory() const
{
    if (const Category* c = selectedCategory())
        return c;
    // Null only when the form was opened without categories.
    return m_context.categories.isEmpty() ? nullptr : &m_context.categories.first();
}

QList<Category> ProductFormState::offeredCategories() const
{
    // Goes by the category the product was saved with, not by the current selection, so choosing
    // another one doesn't change the offer. A new product, or one whose saved category is gone, is
    // offered them all.
    const Category* stored = m_editing ? selectedCategoryById(m_editing->categoryId.value_or(QString())) : nullptr;
    QList<Category> out;
    for (const Category& c : m_context.categories)
        if (!stored || c.type == stored->type)
            out.append(c);
    // Stable, so categories with the same sortOrder keep their stored order.
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return a.sortOrder < b.sortOrder; });
    return out;
}

bool ProductFormState::showsCategoryRestriction() const
{
    return m_editing && !m_editing->categoryId.value_or(QString()).isEmpty();
}

void ProductFormState::chooseCategory(const QString& id)
{
    selectedCategoryId = id;
    clearPrincipalOnlyFieldsIfNeeded(id);
    // Both types sell by unit and without stock tracking, so earlier choices are reset. Going back
    // to another type doesn't restore them.
    if (isAdditionalCategory(id) || isPizzaCategory(id)) {
        saleMode = ProductSaleMode::unit;
        stockTracking = false;
    }
    // Creates a configuration only when there is none. Choosing a non-pizza category leaves
    // pizzaConfig alone, so a return to pizza finds the same one.
    if (isPizzaCategory(id))
        ensurePizzaConfig();
}

QList<Category> ProductFormState::replacementCategories() const
{
    const Category* stored = m_editing ? selectedCategoryById(m_editing->categoryId.value_or(QString())) : nullptr;
    QList<Category> out;
    // Pizza is ruled out before the types are compared, so a product saved in an existing pizza
    // category gets an empty list.
    for (const Category& c : m_context.categories)
        if (c.type != CategoryType::pizza && (!stored || c.type == stored->type))
            out.append(c);
    return out;
}

QString ProductFormState::replacementValue() const
{
    const QList<Category> offered = replacementCategories();
    for (const Category& c : offered)
        if (c.id == selectedCategoryId)
            return c.id;
    // The selection isn't on offer, so the first category stands in for it, or an empty id when
    // there is nothing to offer.
    return offered.isEmpty() ? QString() : offered.first().id;
}

bool ProductFormState::adoptReplacementValue()
{
    // A second call changes nothing: with a and b on offer and a selection no category has, the
    // first call selects a and returns true, and the next finds a selected and returns false.
    const QString value = replacementValue();
    if (value == selectedCategoryId)
        return false;
    selectedCategoryId = value;
    // With nothing to offer the selection becomes empty, but the additional categories stay.
    if (!value.isEmpty())
        clearPrincipalOnlyFieldsIfNeeded(value);
    return true;
}

void ProductFormState::chooseReplacementCategory(const QString& id)
{
    selectedCategoryId = id;
    clearPrincipalOnlyFieldsIfNeeded(id);
    // Needs no pizza case like the one in chooseCategory(), since replacementCategories() offers
    // no pizza category.
    if (isAdditionalCategory(id)) {
        saleMode = ProductSaleMode::unit;
        stockTracking = false;
    }
}

bool ProductFormState::beginMenuImagePick()
{
    // Each true must be answered by finishMenuImagePick(), also when the pick is cancelled; until
    // then every further pick is refused.
    if (pickingImage)
        return false;
    pickingImage = true;
    return true;
}

void ProductFormState::finishMenuImagePick(const std::optional<QString>& storedPath)
{
    if (storedPath)
        menuImagePath = storedPath;
    pickingImage = false;
}

bool ProductFormState::addQuickNote(const QString& text)
{
    const QString note = text.trimmed();
    if (note.isEmpty())
        return false;
    quickNotes.append(note);
    return true;
}

void ProductFormState::removeQuickNote(int index)
{
    // removeAt() needs an index inside the list, so any other is ignored.
    if (index >= 0 && index < quickNotes.size())
        quickNotes.removeAt(index);
}

QList<Category> ProductFormState::additionalChoices() const
{
    QList<Category> out;
    for (const Category& c : m_context.categories)
        if (c.type == CategoryType::adicional)
            out.append(c);
    // The comparison is case-sensitive, so "Queijo" comes before "alho".
    std::stable_sort(out.begin(), out.end(),
                     [](const Category& a, const Category& b) { return QString::compare(a.name, b.name) < 0; });
    return out;
}

void ProductFormState::setAdditionalCategory(const QString& id, bool selected)
{
    if (!selected)
        additionalCategoryIds.removeAll(id);
    else if (!additionalCategoryIds.contains(id))
        additionalCategoryIds.append(id);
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
    // Until a category is chosen the hint box is all that shows; the other flags keep their false
    // defaults.
    if (selectedCategoryId.isEmpty()) {
        s.hintBox = true;
        return s;
    }
    // Looks at the real selection, without the fallback below: an unknown id doesn't open the
    // pizza box even when the first category is a pizza one.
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
    // Order history locks the sale mode: the chips stay visible but both are disabled, and the
    // notice shows.
    s.unitChipEnabled = !pizza && !m_context.hasOrderHistory;
    // Builds on the unit chip's flag, so it has to come after it. Additional categories sell by
    // unit only.
    s.weightChipEnabled = s.unitChipEnabled && !isAdditionalCategory();
    s.orderHistoryNotice = !pizza && m_context.hasOrderHistory;
    s.pizzaBox = pizza;
    s.menuAppearance = true;
    s.fallbackCategorySelector = m_replacementShown;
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
    // removeOne() returns false when the badge isn't there, and only then is it added. A badge
    // switched off and on again moves to the end.
    if (!menuBadges.removeOne(badge))
        menuBadges.append(badge);
}

void ProductFormState::setActive(bool on)
{
    // The fallback of 0 makes an unreadable stock text count as zero, so tracking stops for that
    // too.
    if (on && stockTracking && ProductFormSave::parseStockInputForSaleMode(stockTextValue, saleMode, 0) == 0)
        stockTracking = false;
    active = on;
}

void ProductFormState::ensurePizzaConfig()
{
    // Makes repeated calls harmless: chooseCategory() and the save's check both call this, and an
    // existing configuration must survive.
    if (pizzaConfig)
        return;
    // The typed name comes first, then the edited product's saved name, then "Pizza", so the name
    // passed on is never empty. A later change of the name doesn't touch the configuration.
    QString base = nameText.trimmed();
    if (base.isEmpty() && m_editing)
        base = m_editing->name.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Pizza");
    pizzaConfig = PizzaCategoryConfig::defaultConfig(base);
}

} // namespace mesavo::catalog

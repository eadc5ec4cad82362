/*
 * Turns a flat product list into the ordered sections of the shared menu, then packs sections into
 * pages. buildMenuData filters the products, sorts them once, and splits them into regular,
 * addition and pizza lists that inherit that order. Regular sections come first, then one section
 * per pizza, then the additions. splitMenuSections works on a finished section list and relies on
 * exportWeight for the size of each section.
 */
#include "catalog/menu_share/menu_share_data.h"

#include <QHash>
#include <algorithm>

namespace mesavo::catalog {

namespace {

// Compared with the ids in options.selectedCategoryIds, so it has to keep the same text as
// MenuShareChips::kOtherId.
const QString kOtherKey = QStringLiteral("outros");

// A null and an empty category id both give the catch-all key; an id that matches no category is
// returned unchanged.
QString categoryKeyOf(const Product& p)
{
    return p.categoryId && !p.categoryId->isEmpty() ? *p.categoryId : kOtherKey;
}

// Zero doubles as "nothing found yet", so zero and negative prices are skipped: {0, 45, 39.9}
// gives 39.9, and an empty list gives 0.
double lowestPositive(const QList<double>& values)
{
    double best = 0;
    for (double v : values)
        if (v > 0 && (best == 0 || v < best))
            best = v;
    return best;
}

MenuShareSection pizzaSectionFor(const Product& product, const QHash<QString, Category>& byId)
{
    MenuShareSection s;
    s.kind = MenuShareSection::Kind::pizza;
    s.products = {product};
    const QString lookup = product.categoryId.value_or(QString());
    if (const auto it = byId.constFind(lookup); it != byId.constEnd()) {
        s.category = *it;
    } else {
        s.category.id = product.categoryId.value_or(QStringLiteral("pizza"));
        s.category.name = QStringLiteral("Pizzas");
        s.category.sortOrder = 0;
        s.category.type = CategoryType::pizza;
    }
    if (product.pizzaConfig) {
        const PizzaCategoryConfig& config = *product.pizzaConfig;
        const auto flavors = config.activeFlavors();
        const bool fixed = config.pricingRule == PizzaPricingRule::fixedByVariation;
        for (const PizzaVariation& size : config.activeVariations()) {
            MenuSharePizzaSizeLine line{size.name, size.fixedPrice, !fixed};
            // Without a fixed price the size shows its cheapest active flavor as a starting price:
            // flavors at 40, 35 and 0 give 35.
            if (!fixed) {
                QList<double> prices;
                for (const PizzaFlavor& f : flavors)
                    prices.append(f.priceForVariation(size.id));
                line.price = lowestPositive(prices);
            }
            s.sizes.append(line);
        }
        for (const PizzaFlavor& f : flavors)
            s.flavors.append({f.name});
        for (const PizzaBorderOption& b : config.activeBorders()) {
            // A border has one price per size, but its line has room for one, so the lowest
            // positive price is taken.
            QList<double> prices;
            for (auto it = b.priceByVariationId.begin(); it != b.priceByVariationId.end(); ++it)
                prices.append(it->second);
            s.borders.append({b.name, lowestPositive(prices)});
        }
    }
    // Both flags are also set when the product has no pizzaConfig, since the lists then stay
    // empty.
    s.missingSizes = s.sizes.isEmpty();
    s.missingFlavors = s.flavors.isEmpty();
    return s;
}

} // namespace

QString MenuShareSection::title() const
{
    switch (kind) {
    case Kind::regular:
        return showTitle ? category.name : QString();
    case Kind::addition:
        return QStringLiteral("Adicionais");
    case Kind::pizza:
        return category.name.isEmpty() ? QStringLiteral("Pizzas") : category.name;
    }
    return {};
}

// A pizza weighs 1 however many sizes and flavors it lists; other sections weigh one unit per
// product, so an empty one weighs 0.
int MenuShareSection::exportWeight() const
{
    return kind == Kind::pizza ? 1 : int(products.size());
}

MenuShareData buildMenuData(const QList<Category>& categories, const MenuShareOptions& options,
                            const QList<Product>& products)
{
    QHash<QString, Category> byId;
    for (const Category& c : categories)
        byId.insert(c.id, c);

    QList<Product> kept;
    for (const Product& p : products) {
        if (!p.active && !options.includeInactiveProducts)
            continue;
        // The emptiness test comes first because an empty selection means no filter, not "match
        // nothing".
        if (!options.selectedCategoryIds.isEmpty() && !options.selectedCategoryIds.contains(categoryKeyOf(p)))
            continue;
        kept.append(p);
    }
    // Products without a known category get 9999, the same order given to the "Outros" section
    // below.
    const auto categoryOrder = [&](const Product& p) {
        const auto it = byId.constFind(p.categoryId.value_or(QString()));
        return it == byId.constEnd() ? 9999 : it->sortOrder;
    };
    // Compares category order, then highlighted products first, then sortOrder, then name ignoring
    // case. Full ties keep their input order because the sort is stable.
    std::stable_sort(kept.begin(), kept.end(), [&](const Product& a, const Product& b) {
        const int ca = categoryOrder(a), cb = categoryOrder(b);
        if (ca != cb)
            return ca < cb;
        if (a.highlightInMenu != b.highlightInMenu)
            return a.highlightInMenu;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.name.toLower() < b.name.toLower();
    });

    QList<Product> regular, additions, pizzas;
    for (const Product& p : kept) {
        const auto it = byId.constFind(p.categoryId.value_or(QString()));
        const bool found = it != byId.constEnd();
        // Pizza is tested first, so a product of kind pizza goes to the pizzas even when its
        // category is of type adicional.
        if (p.kind == ProductKind::pizza || (found && it->type == CategoryType::pizza))
            pizzas.append(p);
        else if (found && it->type == CategoryType::adicional)
            additions.append(p);
        else
            regular.append(p);
    }

    MenuShareData data;
    if (!options.groupByCategory) {
        if (!regular.isEmpty()) {
            MenuShareSection s;
            s.kind = MenuShareSection::Kind::regular;
            s.category.id = QStringLiteral("all");
            s.category.sortOrder = 0;
            s.products = regular;
            s.showTitle = false;
            data.sections.append(s);
        }
    } else {
        QList<MenuShareSection> groups;
        // Holds positions rather than pointers, because appending to groups can move its elements.
        QHash<QString, qsizetype> indexOfKey;
        for (const Product& p : regular) {
            const QString key = categoryKeyOf(p);
            auto found = indexOfKey.constFind(key);
            if (found == indexOfKey.constEnd()) {
                MenuShareSection s;
                s.kind = MenuShareSection::Kind::regular;
                s.showTitle = true;
                if (const auto c = byId.constFind(key); c != byId.constEnd()) {
                    s.category = *c;
                } else {
                    s.category.id = kOtherKey;
                    s.category.name = QStringLiteral("Outros");
                    s.category.sortOrder = 9999;
                    s.category.type = CategoryType::principal;
                }
                found = indexOfKey.insert(key, groups.size());
                groups.append(s);
            }
            groups[*found].products.append(p);
        }
        // Needed when categories share a sortOrder: the groups were created in the order their
        // first products appeared, and here the category name decides instead.
        std::stable_sort(groups.begin(), groups.end(), [](const MenuShareSection& a, const MenuShareSection& b) {
            if (a.category.sortOrder != b.category.sortOrder)
                return a.category.sortOrder < b.category.sortOrder;
            return a.category.name.toLower() < b.category.name.toLower();
        });
        data.sections = groups;
    }
    // Has to be taken before pizzas and additions are appended, as it counts regular sections
    // alone.
    data.blockCount = int(data.sections.size());
    for (const Product& p : pizzas) {
        data.sections.append(pizzaSectionFor(p, byId));
        if (p.pizzaConfig && !p.pizzaConfig->activeBorders().isEmpty())
            data.hasPizzaBorders = true;
    }
    if (options.showAdditions && !additions.isEmpty()) {
        MenuShareSection s;
        s.kind = MenuShareSection::Kind::addition;
        s.products = additions;
        data.sections.append(s);
    }
    // Counts what is shown: additions left out by the options add nothing here.
    for (const MenuShareSection& s : data.sections)
        data.productsCount += s.kind == MenuShareSection::Kind::pizza ? 1 : int(s.products.size());
    // Set from the filtered lists, so hasAdditions can be true while showAdditions is off and no
    // such section exists.
    data.hasAdditions = !additions.isEmpty();
    data.hasPizza = !pizzas.isEmpty();
    return data;
}

// Fills pages greedily in order and never divides a section. With a budget of 7, weights 3, 4 and
// 2 give one page with the first two and another with the last.
QList<QList<MenuShareSection>> splitMenuSections(const QList<MenuShareSection>& sections, int pageBudget)
{
    QList<QList<MenuShareSection>> pages;
    if (sections.isEmpty()) {
        pages.append(QList<MenuShareSection>());
        return pages;
    }
    QList<MenuShareSection> current;
    int sum = 0;
    for (const MenuShareSection& s : sections) {
        // An empty section still counts as one unit, so it uses up budget.
        const int w = std::max(s.exportWeight(), 1);
        // The emptiness test lets a section heavier than the whole budget onto a fresh page;
        // without it an empty page would be emitted first.
        if (!current.isEmpty() && sum + w > pageBudget) {
            pages.append(current);
            current.clear();
            sum = 0;
        }
        current.append(s);
        sum += w;
    }
    if (!current.isEmpty())
        pages.append(current);
    return pages;
}

} // namespace mesavo::catalog

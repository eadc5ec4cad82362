/*
 * Filters and groups the products for the picker, then orders the groups. Products are first
 * sorted into buckets by category id, and the sections are then built by walking the sorted
 * categories, with uncategorised products last. Expansion flags travel between rebuilds by title:
 * rememberExpansion saves them from the old sections and buildPickerSections reads them back.
 */
#include "items/picker_sections.h"

#include <QMap>
#include <algorithm>

namespace mesavo {

QString foldSearchText(const QString& text)
{
    // Each entry maps a set of accented letters to one plain letter. Text is lowered first, so
    // only lower-case forms are listed: "Pão" becomes "pao".
    struct Fold {
        const char16_t* from;
        QChar to;
    };
    static const Fold folds[] = {
        {u"áàâã", u'a'}, {u"éèê", u'e'}, {u"íìî", u'i'}, {u"óòôõ", u'o'}, {u"úùû", u'u'}, {u"ç", u'c'},
    };
    QString out = text.toLower();
    for (QChar& c : out) {
        for (const auto& fold : folds) {
            if (QStringView(fold.from).contains(c)) {
                c = fold.to;
                break;
            }
        }
    }
    return out;
}

namespace {

bool offeredCategoryType(CategoryType type)
{
    return type == CategoryType::principal || type == CategoryType::pizza;
}

} // namespace

QList<PickerSection> buildPickerSections(const QList<Product>& products, const QList<Category>& categories,
                                         const QString& searchText, const RememberedExpansion& rememberedExpansion)
{
    QHash<QString, CategoryType> typeById;
    typeById.reserve(categories.size());
    for (const auto& category : categories)
        typeById.insert(category.id, category.type);

    // The query is folded like the names, so "pao" and "PÃO" both find "Pão". A blank search
    // filters nothing out.
    const QString query = foldSearchText(searchText.trimmed());
    QHash<QString, QList<Product>> groups;
    QList<Product> uncategorised;
    bool any = false;
    for (const auto& product : products) {
        if (!product.active)
            continue;
        if (!query.isEmpty() && !foldSearchText(product.name).contains(query))
            continue;
        if (!product.categoryId) {
            uncategorised.append(product);
            any = true;
            continue;
        }
        // A category id missing from the list drops the product; it does not move to the
        // uncategorised group.
        const auto type = typeById.constFind(*product.categoryId);
        if (type == typeById.constEnd() || !offeredCategoryType(*type))
            continue;
        groups[*product.categoryId].append(product);
        any = true;
    }
    QList<PickerSection> sections;
    if (!any)
        return sections;

    // Holds pointers into the caller's list, which avoids copying categories and stays valid
    // because that list is not changed here.
    QList<const Category*> sorted;
    for (const auto& category : categories)
        if (offeredCategoryType(category.type))
            sorted.append(&category);
    // The stable sort keeps the given order among equal sort numbers.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Category* a, const Category* b) { return a->sortOrder < b->sortOrder; });
    for (const Category* category : sorted) {
        auto group = groups.take(category->id); // a duplicated id gets one section
        if (group.isEmpty())
            continue;
        std::stable_sort(group.begin(), group.end(),
                         [](const Product& a, const Product& b) { return a.sortOrder < b.sortOrder; });
        // A title not seen before starts expanded.
        sections.append({category->id, category->name, std::move(group),
                         rememberedExpansion.value(category->name, true)});
    }
    if (!uncategorised.isEmpty()) {
        // Plain code-unit order: upper case before lower case, accented letters after the plain ones.
        std::stable_sort(uncategorised.begin(), uncategorised.end(),
                         [](const Product& a, const Product& b) { return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0; });
        const QString title = PickerSection::uncategorisedTitle();
        sections.append({PickerSection::uncategorisedId(), title, std::move(uncategorised),
                         rememberedExpansion.value(title, true)});
    }
    return sections;
}

// Titles not among these sections keep their earlier flag, so a section hidden by a search returns
// as it was. If two sections share a title, the later one's flag wins.
void rememberExpansion(const QList<PickerSection>& sections, RememberedExpansion& remembered)
{
    for (const auto& section : sections)
        remembered.insert(section.title, section.expanded);
}

int countPickerProducts(const QList<PickerSection>& sections)
{
    int count = 0;
    for (const auto& section : sections)
        count += int(section.products.size());
    return count;
}

} // namespace mesavo

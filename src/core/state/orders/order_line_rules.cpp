/*
 * Compares order lines, finds a caller's copy among stored lines, builds display texts and derives
 * where a product is produced. The comparisons build on each other: findLine falls back on
 * sameLine, which adds the additions to sameItemIdentity, which in turn calls samePizzaIdentity.
 * The production lookups for a product go through categoryOf and fall back to the kitchen. Nothing
 * here keeps state.
 */
#include "state/orders/order_line_rules.h"

#include <cmath>

namespace mesavo::order_lines {

namespace {
// The result points into catalog.categories, so it holds only while that list is unchanged. Null
// when the product has no category id or no category matches it.
const Category* categoryOf(const CatalogStateStore& catalog, const Product& product)
{
    if (!product.categoryId || product.categoryId->isEmpty())
        return nullptr;
    for (const auto& category : catalog.categories)
        if (category.id == *product.categoryId)
            return &category;
    return nullptr;
}
} // namespace

bool samePizzaIdentity(const std::optional<PizzaSelection>& a, const std::optional<PizzaSelection>& b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    if (a->variationId != b->variationId || a->basePrice != b->basePrice)
        return false;
    // No border and a border with an empty id compare equal here.
    const QString borderA = a->border ? a->border->borderId : QString();
    const QString borderB = b->border ? b->border->borderId : QString();
    if (borderA != borderB || a->flavors.size() != b->flavors.size())
        return false;
    // Flavors are compared by position, so the same two flavors in swapped order make a different
    // pizza. The sizes were checked equal above, which keeps b->flavors[i] in range.
    for (qsizetype i = 0; i < a->flavors.size(); ++i) {
        const auto& fa = a->flavors[i];
        const auto& fb = b->flavors[i];
        if (fa.flavorId != fb.flavorId || fa.fraction != fb.fraction || std::abs(fa.price - fb.price) > 0.0001)
            return false;
    }
    return true;
}

bool sameItemIdentity(const GenericOrderItem& a, const GenericOrderItem& b)
{
    // Weight has a tolerance while unitPrice must match exactly: 0.35 and 0.35005 kg count as the
    // same, 0.35 and 0.351 kg do not.
    return a.productId == b.productId && a.quantity == b.quantity && a.saleMode == b.saleMode
           && samePizzaIdentity(a.pizzaSelection, b.pizzaSelection)
           && std::abs(a.weightKg.value_or(0) - b.weightKg.value_or(0)) <= 0.0001 && a.unitPrice == b.unitPrice
           && a.note.value_or(QString()) == b.note.value_or(QString());
}

bool sameLine(const GenericOrderItem& a, const GenericOrderItem& b)
{
    return sameItemIdentity(a, b) && a.additions == b.additions;
}

qsizetype findLine(const QList<GenericOrderItem>& lines, const GenericOrderItem& line, const QList<bool>& skip)
{
    // skip may be shorter than lines, or empty as by default; positions past its end count as not
    // skipped.
    const auto skipped = [&](qsizetype i) { return i < skip.size() && skip[i]; };
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!skipped(i) && lines[i] == line)
            return i;
    // Runs only after no exact copy was found anywhere; in a single pass an earlier look-alike
    // would win over the exact line behind it.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!skipped(i) && sameLine(lines[i], line))
            return i;
    return -1;
}

Product placeholderProduct(const QString& productId, const QString& name)
{
    Product product;
    product.id = productId;
    product.name = name;
    return product;
}

QString itemLabel(const GenericOrderItem& item, const QString& productName)
{
    if (item.pizzaSelection)
        return QString::number(item.quantity) + QStringLiteral("x ") + productName + QStringLiteral(" (")
               + item.pizzaSelection->summary() + QLatin1Char(')');
    if (item.saleMode == ProductSaleMode::weight)
        return item.displayQuantityLabel() + QLatin1Char(' ') + productName;
    return QString::number(item.quantity) + QStringLiteral("x ") + productName;
}

QString quantityValue(const GenericOrderItem& item)
{
    if (item.saleMode == ProductSaleMode::weight)
        return item.displayQuantityLabel();
    return QString::number(item.quantity) + QLatin1Char('x');
}

ProductionPrintDestination productionDestinationFor(const CatalogStateStore& catalog, const Product& product)
{
    const Category* category = categoryOf(catalog, product);
    return category ? category->productionDestination : ProductionPrintDestination::kitchen;
}

QString productionSectorIdFor(const CatalogStateStore& catalog, const Product& product)
{
    const Category* category = categoryOf(catalog, product);
    return category ? category->effectiveProductionSectorId() : QStringLiteral("kitchen");
}

std::optional<QString> productionSectorNameFor(const CatalogStateStore& catalog, const QString& sectorId)
{
    for (const auto& sector : catalog.productionSectors)
        if (sector.id == sectorId)
            return sector.name;
    return std::nullopt;
}

} // namespace mesavo::order_lines

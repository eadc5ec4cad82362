/*
 * Works out what a catalog row shows for a product: its code, stock text, badges, menu entries and
 * whether it has a stepper. It also reads a typed stock back into the stored number. Everything is
 * computed from the arguments. Badges and stepper need both the global stock switch and the
 * product's own, while the menu looks at the global one first, so that tracking can be switched on
 * from there. Weighed stock is held in grams and typed in kilograms.
 */
#include "catalog/product_tile_rules.h"

#include "l10n/app_localizations.h"

#include <cmath>
#include <limits>

namespace mesavo::catalog {

bool ProductTileRules::showsStepper(const Product& product, bool globalStockControl)
{
    return tracksStock(product, globalStockControl) && product.kind != ProductKind::pizza
        && product.saleMode == ProductSaleMode::unit;
}

QString ProductTileRules::code(const QString& productId)
{
    // An id without "_" is used whole.
    const qsizetype cut = productId.indexOf(u'_');
    return (cut < 0 ? productId : productId.left(cut)).toUpper();
}

QString ProductTileRules::stockLabel(const Product& product, const AppLocalizations& l10n)
{
    if (product.saleMode == ProductSaleMode::weight)
        return formatWeightStockGrams(product.stock, l10n);
    return QString::number(product.stock);
}

QList<ProductTileRules::Badge> ProductTileRules::badges(const Product& product, bool globalStockControl,
                                                        const AppLocalizations& l10n)
{
    const bool tracked = tracksStock(product, globalStockControl);
    QList<Badge> out;
    // Below zero, exactly zero and low (from 1 up) exclude each other, so at most one of these
    // three stock badges appears.
    if (tracked && product.stock < 0)
        out.append({l10n.productTileNegativeStock(stockLabel(product, l10n)), BadgeTone::purple});
    if (tracked && product.stock == 0)
        out.append({l10n.uiESGOTADO(), BadgeTone::red});
    // Pizza is tested first, so a pizza gets its own badge whatever its sale mode.
    if (product.kind == ProductKind::pizza)
        out.append({l10n.uiPizza().toUpper(), BadgeTone::deepOrange});
    else if (product.saleMode == ProductSaleMode::weight)
        out.append({l10n.uiPeso().toUpper(), BadgeTone::blueGrey});
    else
        out.append({l10n.uiUnidade().toUpper(), BadgeTone::primary});
    // A threshold of 0 switches the low badge off. With a threshold of 5, a stock of 5 is low and
    // 6 is not. For weighed products both numbers are grams.
    if (tracked && product.stock >= 1 && product.lowStockThreshold >= 1 && product.stock <= product.lowStockThreshold)
        out.append({l10n.uiBAIXO(), BadgeTone::orange});
    if (!product.active)
        out.append({l10n.productTileInactive(), BadgeTone::grey});
    // Can appear beside the low badge: 500 g with a threshold of 1000 shows both.
    if (tracked && product.saleMode == ProductSaleMode::weight && product.stock > 0)
        out.append({l10n.productTileStock(stockLabel(product, l10n)), BadgeTone::green});
    return out;
}

QList<ProductTileRules::MenuEntry> ProductTileRules::menuEntries(const Product& product, bool globalStockControl,
                                                                 const AppLocalizations& l10n)
{
    const bool pizza = product.kind == ProductKind::pizza;
    QList<MenuEntry> out{{QStringLiteral("edit"), l10n.edit()}, {QStringLiteral("price_history"), l10n.priceHistory()}};
    if (product.active)
        out.append({QStringLiteral("deactivate"), l10n.deactivate()});
    else
        out.append({QStringLiteral("activate"), l10n.deliveryCourierActivate()});
    out.append({QStringLiteral("dup"), l10n.duplicate()});
    // Left out for products that already sell by weight, and for pizzas.
    if (product.saleMode == ProductSaleMode::unit && !pizza)
        out.append({QStringLiteral("dup_weight"), QStringLiteral("Duplicar como peso")});
    // Tests the global switch alone, not tracksStock(): the entry that turns tracking on must show
    // while the product's own tracking is off. The two entries that change the amount wait until
    // it is on.
    if (globalStockControl && !pizza) {
        out.append(MenuEntry{});
        out.append({QStringLiteral("toggle_tracking"), product.stockTracking ? l10n.disableStock() : l10n.enableStock()});
        if (product.stockTracking) {
            out.append({QStringLiteral("set_stock"), l10n.setStock()});
            out.append({QStringLiteral("repor"), l10n.replenishStock()});
        }
    }
    out.append(MenuEntry{});
    out.append({QStringLiteral("del"), l10n.delete_()});
    return out;
}

std::optional<int> ProductTileRules::parseStockInput(const Product& product, const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (product.saleMode == ProductSaleMode::weight) {
        // replace() changes the string in place, so it works on a copy. "1,5" becomes "1.5" and
        // ends as 1500 grams.
        const double kilograms = QString(trimmed).replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(kilograms))
            return std::nullopt;
        // The range is checked while the value is still a double, because converting one that
        // doesn't fit an int is undefined. "1000000" gives exactly the cap and passes;
        // "1000000,001" is one gram over and is refused.
        const double grams = std::round(kilograms * 1000.0);
        if (grams > double(kMaxStock) || grams < double(std::numeric_limits<int>::min()))
            return std::nullopt;
        return weightKgToStockGrams(kilograms);
    }
    // Read as 64 bits, so a number too large for an int is still compared with the limits before
    // it is narrowed. A fraction such as "1,5" fails here.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok || value > kMaxStock || value < qint64(std::numeric_limits<int>::min()))
        return std::nullopt;
    return int(value);
}

QString ProductTileRules::setStockInitialText(const Product& product, const AppLocalizations& l10n)
{
    return stockLabel(product, l10n).remove(QStringLiteral(" kg"));
}

QString ProductTileRules::weightCopyName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The lower-case copy serves the test only; the result keeps the typed case. "Queijo KG" stays
    // as it is, "Queijo" becomes "Queijo (kg)", and "Queijo 5kg" also gets the suffix, as no space
    // precedes its "kg".
    const QString lower = trimmed.toLower();
    if (lower.endsWith(QStringLiteral("(kg)")) || lower.endsWith(QStringLiteral(" kg")))
        return trimmed;
    return trimmed + QStringLiteral(" (kg)");
}

} // namespace mesavo::catalog

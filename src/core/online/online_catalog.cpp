/*
 * Builds the JSON catalog of the online menu from the categories and products, and prepares the
 * product photos for upload. exportOnlineCatalog() comes first; its document then goes to
 * stageOnlineImages(), which finds the products by their "id", adds the photo hashes to them in
 * place and lists the photos. Prices go through onlineCents(), so one price out of range stops the
 * whole export. Errors the operator should read are thrown as OnlineCatalogError in the interface
 * language.
 */
#include "online/online_catalog.h"

#include "models/catalogue_access.h"
#include "online/online_menu_exception.h"
#include "state/store/app_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace mesavo::online {

namespace {

using Json = nlohmann::ordered_json;

// In bytes: 10 * 1024 * 1024 = 10485760. A photo of exactly that size is still accepted.
constexpr qint64 kOnlinePhotoLimit = 10 * 1024 * 1024;

std::string onlineText(const QString& text) { return text.toStdString(); }

qint64 onlineCents(double price)
{
    // isfinite() comes into it because a NaN compares false with both bounds and would otherwise
    // reach the cast. The bounds themselves are allowed: 0 gives 0 cents and 1000000.0 gives
    // 100000000.
    if (!std::isfinite(price) || price < 0 || price > 1000000.0)
        throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPricesInvalid());
    // Plain double product, halves away from zero: 0.285 gives 28 because 28.499999... is what is rounded.
    return static_cast<qint64>(std::round(price * 100.0));
}

Json onlinePricesOf(const PizzaPricedOption& option, const QList<PizzaVariation>& sizes)
{
    // A size the option has no price for is left out of the object, while a stored price of 0 is
    // written as 0, so a reader can tell the two apart.
    Json prices = Json::object();
    for (const PizzaVariation& size : sizes) {
        if (option.priceByVariationId.contains(size.id))
            prices[onlineText(size.id)] = onlineCents(option.priceByVariationId.value(size.id, 0.0));
    }
    return prices;
}

Json onlinePizzaConfig(const PizzaCategoryConfig& config, const QList<PizzaVariation>& sizes)
{
    Json variations = Json::array();
    for (const PizzaVariation& size : sizes)
        variations.push_back(Json{{"id", onlineText(size.id)},
                                  {"name", onlineText(size.name)},
                                  {"fixedPriceCents", onlineCents(size.fixedPrice)},
                                  {"maxFlavorCount", size.maxFlavorCount}});
    Json flavors = Json::array();
    for (const PizzaFlavor& flavor : config.activeFlavors())
        flavors.push_back(Json{{"id", onlineText(flavor.id)}, {"name", onlineText(flavor.name)},
                               {"prices", onlinePricesOf(flavor, sizes)}});
    Json borders = Json::array();
    for (const PizzaBorderOption& border : config.activeBorders())
        borders.push_back(Json{{"id", onlineText(border.id)}, {"name", onlineText(border.name)},
                               {"prices", onlinePricesOf(border, sizes)}});
    return Json{{"pricingRule", onlineText(toStorage(config.pricingRule))},
                {"variations", std::move(variations)},
                {"flavors", std::move(flavors)},
                {"borders", std::move(borders)}};
}

// The price shown for each size of a pizza category. With fixedByVariation it is the size's own
// price; otherwise it is the lowest flavor price above zero. Flavors at 0, 42.00 and 39.90 give
// 3990, and a size without any priced flavor gives 0.
Json onlineSizePrices(const PizzaCategoryConfig* config)
{
    Json variations = Json::array();
    // Products without a pizza configuration get an empty list, not null, so "variations" is an
    // array in every product.
    if (!config)
        return variations;
    const QList<PizzaVariation> sizes = config->activeVariations();
    const QList<PizzaFlavor> flavors = config->activeFlavors();
    for (const PizzaVariation& size : sizes) {
        double price = 0;
        if (config->pricingRule == PizzaPricingRule::fixedByVariation) {
            price = size.fixedPrice;
        } else {
            for (const PizzaFlavor& flavor : flavors) {
                const double candidate = flavor.priceForVariation(size.id);
                // price starts at 0, which stands for "none found yet": the first positive
                // candidate is taken whatever its size, later ones only when lower.
                if (candidate > 0 && (price <= 0 || candidate < price))
                    price = candidate;
            }
        }
        variations.push_back(Json{{"id", onlineText(size.id)}, {"name", onlineText(size.name)},
                                  {"priceCents", onlineCents(price)}});
    }
    return variations;
}

} // namespace

Json exportOnlineCatalog(const QList<Category>& categories, const QList<Product>& products)
{
    Json categoryList = Json::array();
    // Both sets are filled before any product is read, because the products' references to
    // categories are checked against them below.
    QSet<QString> categoryIds;
    QSet<QString> additionIds;
    categoryIds.reserve(categories.size());
    for (const Category& category : categories) {
        categoryIds.insert(category.id);
        if (category.type == CategoryType::adicional)
            additionIds.insert(category.id);
        const char* kind = category.type == CategoryType::adicional ? "adicional"
                           : category.type == CategoryType::pizza   ? "pizza"
                                                                    : "principal";
        categoryList.push_back(Json{{"id", onlineText(category.id)}, {"name", onlineText(category.name)}, {"kind", kind}});
    }

    Json productList = Json::array();
    for (const Product& product : products) {
        if (!product.active)
            continue;
        // Points into the product's own optional, so it holds for this pass of the loop and
        // nothing is copied.
        const PizzaCategoryConfig* config = product.pizzaConfig ? &*product.pizzaConfig : nullptr;
        Json item = Json::object();
        item["id"] = onlineText(product.id);
        item["name"] = onlineText(product.name);
        item["description"] = product.menuDescription ? Json(onlineText(*product.menuDescription)) : Json(nullptr);
        // A category id that is not among the exported categories becomes null, so the document
        // does not refer to a category it does not contain.
        item["categoryId"] = product.categoryId && categoryIds.contains(*product.categoryId)
                                 ? Json(onlineText(*product.categoryId))
                                 : Json(nullptr);
        item["priceCents"] = onlineCents(config ? config->startingPrice() : product.price);
        item["saleMode"] = onlineText(toStorage(product.saleMode));
        // Only tracked stock can make a product unavailable, and less than one whole unit counts
        // as none: 0.5 is unavailable, 1 is available.
        item["available"] = !(product.stockTracking && product.stock < 1);
        Json badges = Json::array();
        for (MenuProductBadge badge : product.menuBadges)
            badges.push_back(onlineText(toStorage(badge)));
        item["menuBadges"] = std::move(badges);
        item["highlightInMenu"] = product.highlightInMenu;
        item["kind"] = onlineText(toStorage(product.kind));
        if (product.kind == ProductKind::pizza && config)
            item["pizzaConfig"] = onlinePizzaConfig(*config, config->activeVariations());
        Json additional = Json::array();
        // Ids of deleted categories, or of categories that are not of the adicional type, are
        // dropped without an error.
        for (const QString& id : product.additionalCategoryIds) {
            if (additionIds.contains(id))
                additional.push_back(onlineText(id));
        }
        item["additionalCategoryIds"] = std::move(additional);
        item["variations"] = onlineSizePrices(config);
        productList.push_back(std::move(item));
    }
    return Json{{"categories", std::move(categoryList)}, {"products", std::move(productList)}};
}

QString onlineImageMime(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return QStringLiteral("image/jpeg");
    static const unsigned char png[] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (n >= 8 && std::equal(png, png + 8, b))
        return QStringLiteral("image/png");
    // The two tags sit at offsets 0 and 8; the four bytes between them hold a length and are not
    // compared, hence the minimum of 12 bytes.
    if (n >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotoFormat());
}

Json stageOnlineImages(Json& catalog, const QHash<QString, QString>& photoPaths, const QString& imageDirectory,
                       QStringList* withoutPhoto)
{
    if (!QDir().mkpath(imageDirectory))
        throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotosNotPrepared());
    Json entries = Json::array();
    auto products = catalog.find("products");
    if (products == catalog.end() || !products->is_array())
        return entries;
    // Hashes stored during this call, so a picture shared by several products is written once.
    QSet<QString> written;
    for (Json& product : *products) {
        if (!product.is_object())
            continue;
        const auto idIt = product.find("id");
        if (idIt == product.end() || !idIt->is_string())
            continue;
        const QString id = QString::fromStdString(idIt->get<std::string>());
        const QString path = photoPaths.value(id).trimmed();
        if (path.isEmpty())
            continue;
        const auto nameIt = product.find("name");
        const QString name = nameIt != product.end() && nameIt->is_string()
                                 ? QString::fromStdString(nameIt->get<std::string>())
                                 : QString();
        QFile file(path);
        const bool exists = file.exists();
        // A restored backup may point a product's photo anywhere: only the program's own pictures are read.
        if (exists && !isAppAssetFile(path)) {
            // A product without a name is reported by its id, so the operator still gets something
            // to look for.
            if (withoutPhoto)
                withoutPhoto->push_back(name.isEmpty() ? id : name);
            continue;
        }
        // A photo path whose file is gone stops the whole staging, unlike a path outside the
        // program's pictures, which merely leaves that product without a photo.
        if (!exists || !file.open(QIODevice::ReadOnly))
            throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotoNotFound(name));
        if (file.size() > kOnlinePhotoLimit)
            throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotoTooLarge(name));
        // One byte more than the limit is asked for, so a file that grew after the size check
        // shows up as too large instead of being cut off at the limit.
        const QByteArray bytes = file.read(kOnlinePhotoLimit + 1);
        if (bytes.size() > kOnlinePhotoLimit)
            throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotoOverLimit());
        const QString mime = onlineImageMime(bytes);
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        if (!written.contains(hash)) {
            // QSaveFile puts the file in place at commit(), so a failed write does not leave half
            // a photo under a hash that promises the full content.
            QSaveFile staged(QDir(imageDirectory).filePath(hash));
            if (!staged.open(QIODevice::WriteOnly) || staged.write(bytes) != bytes.size() || !staged.commit())
                throw OnlineCatalogError(catalogue::interfaceLanguage()->onlineCatalogPhotosNotPrepared());
            written.insert(hash);
        }
        // Each product gets its own hash and entry, even when the file was already written for
        // another product with the same picture.
        product["imageHash"] = hash.toStdString();
        entries.push_back(Json{{"productId", id.toStdString()}, {"hash", hash.toStdString()}, {"mime", mime.toStdString()}});
    }
    return entries;
}

} // namespace mesavo::online

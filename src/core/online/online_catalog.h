#pragma once

// The catalog document the online menu is published from (every price in whole cents, only what the menu
// shows) and the staging of its photos under their SHA-256 in the device's image folder.

#include "models/category.h"
#include "models/product.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace mesavo::online {

// Throws OnlineCatalogError (onlineCatalogPricesInvalid) at the first price out of range.
nlohmann::ordered_json exportOnlineCatalog(const QList<Category>& categories, const QList<Product>& products);

// Copies each product's photo (by product id) into imageDirectory under its hash, adds "imageHash" to the
// product objects of the document and returns the entries {productId, hash, mime}. Only the program's own
// picture files count as photos; any other path is treated as none, and the product's name goes into
// withoutPhoto (when given) so the operator can be told. Throws OnlineCatalogError.
nlohmann::ordered_json stageOnlineImages(nlohmann::ordered_json& catalog, const QHash<QString, QString>& photoPaths,
                                         const QString& imageDirectory, QStringList* withoutPhoto = nullptr);

// "image/jpeg", "image/png" or "image/webp" from the leading bytes; throws OnlineCatalogError otherwise.
QString onlineImageMime(const QByteArray& bytes);

} // namespace mesavo::online

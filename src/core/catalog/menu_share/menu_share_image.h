#pragma once

#include "catalog/menu_share/menu_share_data.h"
#include "catalog/menu_share/menu_share_options.h"
#include "models/currency_format.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <optional>

namespace mesavo::catalog {

// Everything one render of the image pages reads; copied, so it can run on a worker thread.
struct MenuShareImageInput {
    CurrencyFormat currency;
    QString localeName; // of the catalogue the texts come from
    MenuShareData data;
    MenuShareOptions options;
    MenuShareStoreInfo store;
    double outputScale = 1;
};

// Page size and product budget of a format.
QSize menuSharePageSize(MenuShareFormat format);
int menuSharePageBudget(MenuShareFormat format, bool showPhotos);

// The family the pages draw with (the bundled Roboto, registered by the program at start).
inline const QString kMenuShareFontFamily = QStringLiteral("Roboto");

struct MenuShareImageStats {
    int photosDecoded = 0;
    // Per page, the ids of the products whose rows it draws.
    QList<QStringList> pageProducts;
};

// The pages as images, in order: the product packing first, then rows that would run under the bottom boxes
// move to a following page (their section's bar repeated). Never empty.
QList<QImage> renderMenuShareImages(const MenuShareImageInput& input, MenuShareImageStats* stats = nullptr);
// The same pages encoded as PNG. Throws std::runtime_error when a page cannot be encoded.
QList<QByteArray> renderMenuSharePngs(const MenuShareImageInput& input, MenuShareImageStats* stats = nullptr);

// A picture from a regular file of at most 20 MiB, decoded within the reader's allocation limit and at most
// twice the drawn size; none for anything else.
std::optional<QImage> loadMenuShareImage(const QString& path, QSize drawnSize);

} // namespace mesavo::catalog

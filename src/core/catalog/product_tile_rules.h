#pragma once

#include "models/product.h"

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

// What a catalog row shows and offers for one product; the row itself keeps no state.
class ProductTileRules {
public:
    enum class BadgeTone { purple, red, deepOrange, blueGrey, primary, orange, grey, green };
    struct Badge {
        QString text;
        BadgeTone tone = BadgeTone::primary;
        bool operator==(const Badge&) const = default;
    };
    struct MenuEntry {
        QString value; // empty for a divider
        QString label;
        bool operator==(const MenuEntry&) const = default;
    };

    // The stock cap of the state: a typed stock above it reads as not a number.
    static constexpr int kMaxStock = 1'000'000'000;

    static bool tracksStock(const Product& product, bool globalStockControl)
    {
        return globalStockControl && product.stockTracking;
    }
    static bool showsStepper(const Product& product, bool globalStockControl);
    // "P12" for "p12_1700000000000": the id up to its first "_", in upper case.
    static QString code(const QString& productId);
    // Kilograms ("1,25 kg") for weighed products, else the whole number.
    static QString stockLabel(const Product& product, const AppLocalizations& l10n);
    static QList<Badge> badges(const Product& product, bool globalStockControl, const AppLocalizations& l10n);
    static QList<MenuEntry> menuEntries(const Product& product, bool globalStockControl, const AppLocalizations& l10n);
    // A typed stock: a whole number of units, or kilograms (comma or point) as grams. None when it is not a
    // number, does not fit an int or exceeds the stock cap.
    static std::optional<int> parseStockInput(const Product& product, const QString& text);
    // The set-stock dialog's first text: the stock label without " kg".
    static QString setStockInitialText(const Product& product, const AppLocalizations& l10n);
    static QString weightCopyName(const QString& name);
};

} // namespace mesavo::catalog

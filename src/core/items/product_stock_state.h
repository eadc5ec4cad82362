#pragma once

#include "items/stock_settings.h"
#include "models/product.h"

#include <QString>

namespace mesavo {

class AppLocalizations;

// What stock control says of one product in the picker: the badges of a row and whether a row or a card
// may be chosen. Stock and minimum of weighed products are both grams.
struct ProductStockState {
    bool configurable = false; // additions to choose, or a pizza
    bool tracked = false;
    int minimum = 0; // the negative-stock floor for this product's sale mode
    bool soldOut = false;
    bool low = false;
    bool atLimit = false;
    bool negative = false;

    // Sold out or at the limit: the row does nothing and the card is dimmed.
    bool blocked() const { return soldOut || atLimit; }

    static ProductStockState of(const Product& product, const StockSettings& settings);
};

// The minimum as the limit badge and the warning show it: "-1,25 kg" for weighed products, else the integer.
QString stockMinimumLabel(const Product& product, int minimum, const AppLocalizations& l10n);

} // namespace mesavo

#pragma once

#include "models/json_read.h"
#include "models/money.h"
#include "models/ordered_map.h"
#include "models/pizza_selection.h"
#include "models/product.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

class AppLocalizations;

// One line of an order. The order engine changes `served` and `productionSentQuantity` in place; every other
// change makes a new item (copyWith or construction).
struct GenericOrderItem {
    QString productId;
    int quantity = 1; // units; weighed lines carry 1
    double unitPrice = 0; // per unit, or per kilogram for weighed lines
    ProductSaleMode saleMode = ProductSaleMode::unit;
    std::optional<ProductionPrintDestination> productionDestination;
    std::optional<QString> productionSectorId;
    std::optional<QString> productionSectorName;
    std::optional<PizzaSelection> pizzaSelection;
    std::optional<double> weightKg;
    std::optional<QString> note;
    bool served = false;
    std::optional<double> productionSentQuantity; // none = never sent to production
    OrderedMap<QString, int> additions;         // addition product id → count per unit of this line
    OrderedMap<QString, double> additionPrices; // addition product id → price of one addition

    // The weight for a weighed line that has one, else the integer quantity.
    double effectiveQuantity() const;
    // The line's amount: price × effective quantity plus its additions, worked out exactly on the stored
    // figures and rounded to the cent once. Additions count per integer quantity, also on weighed lines;
    // additions without a price add nothing.
    Money total() const;
    // The products whose exact sum total() rounds: price × effective quantity, then each addition.
    QList<Money::Term> amountTerms() const;
    Money additionsTotal() const;
    // The line's amount without its additions (the part the rounding lands on).
    Money itemTotal() const { return total() - additionsTotal(); }

    // "3x" or "0,35 kg"; the one-argument form uses the system locale's catalogue.
    QString displayQuantityLabel(const AppLocalizations& l10n) const;
    QString displayQuantityLabel() const;

    bool hasPendingProduction() const;
    bool hasProductionCorrection() const;

    struct Changes {
        std::optional<int> quantity;
        std::optional<ProductSaleMode> saleMode;
        std::optional<PizzaSelection> pizzaSelection;
        std::optional<double> weightKg;
    };
    GenericOrderItem copyWith(const Changes& changes) const;

    bool operator==(const GenericOrderItem&) const = default;

    Json toJson() const;
    // Throws JsonReadError for a non-text "productId", a present non-integer "quantity", a "note" that is
    // neither text nor null, or a pizza selection whose "flavors" is not a list.
    static GenericOrderItem fromJson(const Json& json);
};

// Each order's lines, filed under the order's id.
using OrderItemsById = QHash<QString, QList<GenericOrderItem>>;

} // namespace mesavo

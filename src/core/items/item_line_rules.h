#pragma once

#include "items/stock_settings.h"
#include "models/ordered_map.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

// Addition product id to how many the line carries; an id without an entry counts 0.
using ItemAdditions = OrderedMap<QString, int>;

// Why a step or a confirmation was refused: a catalogue message, its arguments and how it is shown. The
// 2-second messages replace the one on screen; the others wait behind it for the default time.
struct ItemRefusal {
    QString key; // the catalogue key, e.g. "uiEstoqueInsuficienteDisp3"
    QStringList arguments;
    int durationMs = 2000;
    bool replacesCurrent = true;

    static constexpr int defaultDurationMs = 4000;
    QString text(const AppLocalizations& l10n) const;
    bool operator==(const ItemRefusal&) const = default;
};

// Either the new value or a refusal.
template <typename T>
struct ItemOutcome {
    std::optional<T> value;
    std::optional<ItemRefusal> refusal;
    bool accepted() const { return value.has_value(); }
};

namespace item_rules {

inline constexpr int minQuantity = 1;
inline constexpr int maxQuantity = 999;

int clampQuantity(int quantity);

// The price of the chosen additions for one unit of the line; ids not offered add nothing.
double unitAdds(const QList<Product>& offeredAdditions, const ItemAdditions& additions);
// Weighed: price × weight + additions once. By unit: (price + additions) × quantity.
double totalValue(const Product& product, double unitAdds, int quantity, double weightKg);

// The catalog products offered as additions of the product, in catalog order (active or not).
QList<Product> offeredAdditions(const Product& product, const QList<Product>& catalog);

bool tracked(const Product& product, const StockSettings& settings);

// Quantity steps of the unit sheet.
int quantityMinus(int quantity);
bool quantityPlusEnabled(const Product& product, const StockSettings& settings, int quantity);
ItemOutcome<int> quantityPlus(const Product& product, const StockSettings& settings, int quantity);

// Addition counts: minus removes the entry at 1, plus has no limit.
void additionMinus(ItemAdditions& additions, const QString& id);
void additionPlus(ItemAdditions& additions, const QString& id);

// The confirmations: the accepted value is the quantity (unit) or the weight (weighed).
ItemOutcome<int> confirmUnit(const Product& product, const StockSettings& settings, int quantity);
ItemOutcome<double> confirmWeight(const Product& product, const StockSettings& settings, double weightKg,
                                  const AppLocalizations& l10n);

// The unit sheet's stock line of a tracked product, and its colour's meaning.
enum class StockLineTone { green, orange, purple, red };
struct StockLine {
    QString text;
    StockLineTone tone = StockLineTone::green;
};
StockLine stockLine(const Product& product, const StockSettings& settings, int quantity, const AppLocalizations& l10n);

// The warning raised when a selected product may not be sold, in the order they are tested; none when it may.
struct ItemWarning {
    QString titleKey;
    QString textKey;
    QStringList arguments;
    QString title(const AppLocalizations& l10n) const;
    QString text(const AppLocalizations& l10n) const;
};
std::optional<ItemWarning> sellingWarning(const Product& product, const StockSettings& settings,
                                          const AppLocalizations& l10n);

} // namespace item_rules
} // namespace mesavo

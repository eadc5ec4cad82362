#pragma once

#include <QString>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

// The stock settings' floors as typed: a unit floor is a whole number, a weight floor kilograms; both are
// stored as 0 or below. Text that is not a number, or one that does not fit, gives none: nothing changes.
class StockLimits {
public:
    static std::optional<int> parseNegativeIntLimit(const QString& text);
    static std::optional<int> parseNegativeKgLimit(const QString& text);
    // The weight floor in the field's form: kilograms with a comma, without " kg" (-500 g reads "-0,5").
    static QString weightFloorFieldText(int grams, const AppLocalizations& l10n);
};

} // namespace mesavo::catalog

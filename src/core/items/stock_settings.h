#pragma once

namespace mesavo {

class AppState;

// The four stock settings that decide what the item entry may sell, read together once per rebuild.
struct StockSettings {
    bool enableStockControl = false;
    bool allowNegativeStock = false;
    int minNegativeStock = -50;        // units
    int minNegativeWeightStock = -1000; // grams

    static StockSettings of(const AppState& state);
    bool operator==(const StockSettings&) const = default;
};

} // namespace mesavo

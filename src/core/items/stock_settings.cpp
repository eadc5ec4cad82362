/*
 * Copies the four stock settings from the application state, in the struct's member order.
 */
#include "items/stock_settings.h"

#include "state/app_state.h"

namespace mesavo {

StockSettings StockSettings::of(const AppState& state)
{
    return {state.enableStockControl(), state.allowNegativeStock(), state.minNegativeStock(),
            state.minNegativeWeightStock()};
}

} // namespace mesavo

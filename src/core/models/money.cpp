#include "models/money.h"

#include <algorithm>
#include <cmath>

namespace mesavo {

double normalizeMoney(double value)
{
    if (value != value) // NaN
        return value;
    if (value <= 0)
        return 0;
    return value <= kMoneyEpsilon ? 0 : value;
}

qint64 moneyCents(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double cents = std::round(value * 100.0); // halves away from zero
    constexpr double kLimit = 9.2e18;
    return static_cast<qint64>(std::clamp(cents, -kLimit, kLimit));
}

bool exceedsOneCent(double value)
{
    if (!std::isfinite(value))
        return value > 0;
    return moneyCents(value) > 1;
}

double countedMoney(double value)
{
    if (value != value) // NaN
        return value;
    return exceedsOneCent(value) ? value : 0;
}

} // namespace mesavo

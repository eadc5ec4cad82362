#include "models/money.h"

namespace mesavo {

double normalizeMoney(double value)
{
    if (value != value) // NaN
        return value;
    if (value <= 0)
        return 0;
    return value <= kMoneyEpsilon ? 0 : value;
}

} // namespace mesavo

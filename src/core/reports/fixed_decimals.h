#pragma once

#include <QString>

namespace mesavo {

// A number with a fixed count of decimals and a point, exact ties rounded away from zero (12.25 -> 12.3);
// printf would round such ties to even. Reports, exports and printouts write their figures with it.
QString fixedDecimals(double value, int decimals);

} // namespace mesavo

/*
 * Uses 'f' notation, so large values never switch to an exponent.
 */
#include "reports/fixed_decimals.h"

namespace mesavo {

QString fixedDecimals(double value, int decimals) { return QString::number(value, 'f', decimals); }

} // namespace mesavo

#pragma once

#include <QtGlobal>

namespace mesavo {

// The money clamp: negatives and zero give 0, then any value not above 0.01 gives 0; nothing is rounded.
// A value that is no number (NaN) passes through unchanged, so callers that must decide on it test
// std::isfinite themselves.
double normalizeMoney(double value);

// The tolerance below which an amount counts as nothing.
inline constexpr double kMoneyEpsilon = 0.01;

// Whole cents of an amount, halves away from zero, as amounts are shown; 0 for what is no finite number.
// The one rounding of money: the rules compare on it too.
qint64 moneyCents(double value);

// The money rules' "above 0.01", judged on the cents the amount reads as: sums of cents leave binary
// remainders (100 - 99.99 is 0.0100000000000051), which must count as the one cent they show.
// Infinity is above, NaN is not.
bool exceedsOneCent(double value);

// What the rules count of an amount: the amount itself when it exceeds one cent, else 0; NaN passes through.
double countedMoney(double value);

} // namespace mesavo

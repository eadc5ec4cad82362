#pragma once

namespace mesavo {

// The money clamp: negatives and zero give 0, then any value not above 0.01 gives 0; nothing is rounded.
// A value that is no number (NaN) passes through unchanged, so callers that must decide on it test
// std::isfinite themselves.
double normalizeMoney(double value);

// The tolerance below which an amount counts as nothing.
inline constexpr double kMoneyEpsilon = 0.01;

} // namespace mesavo

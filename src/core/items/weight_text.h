#pragma once

#include <QString>
#include <optional>

namespace mesavo {

// The weight input of weighed lines: "1,5" and "1.5" alike.
namespace weight_text {

// Above this the whole-gram stock count (at most 1,000,000,000 g) would overflow.
inline constexpr double maxKilograms = 1'000'000.0;
// The most one weighed line takes: a heavier one is a typing slip (999999 typed for 0,999).
inline constexpr double maxLineKilograms = 1'000.0;

// The weight the text holds, when it is a finite number above 0 and at most maxKilograms; none otherwise.
std::optional<double> read(const QString& text);
// Three decimals and a decimal comma: 0.25 gives "0,250".
QString write(double kilograms);

} // namespace weight_text
} // namespace mesavo

#pragma once

#include <QString>

namespace mesavo::settings {

// What a percentage field keeps of a typed text: from its start, at most 9 digits, one point and two
// decimals; the rest is dropped ("12.345" keeps "12.34", "1,5" keeps "1", "abc" keeps nothing).
QString filterPercentInput(const QString& text);
// A stored percentage as the field shows it: up to two decimals, no trailing zeros ("12.5", "10").
QString percentFieldText(double percent);
// The number a field saves: 0 for a text that does not read as one (empty, a lone point).
double percentFromField(const QString& text);

} // namespace mesavo::settings

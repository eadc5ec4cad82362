#pragma once

#include "models/order_enums.h"

#include <QHash>
#include <QString>
#include <optional>

namespace mesavo::settings {

// What a percentage field keeps of a typed text: from its start, at most 9 digits, one point and two
// decimals; the rest is dropped ("12.345" keeps "12.34", "1,5" keeps "1", "abc" keeps nothing).
QString filterPercentInput(const QString& text);
// A stored percentage as the field shows it: up to two decimals, no trailing zeros ("12.5", "10").
QString percentFieldText(double percent);
// The number a field saves: 0 for a text that does not read as one (empty, a lone point).
double percentFromField(const QString& text);
// A service fee can be from 0 % to 100 %: a negative one would pay the customer, a larger one is a slip.
bool isServiceFeePercent(double percent);
// Every percent given is one.
bool isServiceFeeConfig(const std::optional<double>& globalPercent,
                        const std::optional<QHash<GenericOrderType, double>>& byType);

} // namespace mesavo::settings

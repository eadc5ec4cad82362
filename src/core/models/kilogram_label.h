#pragma once

#include <QString>

namespace mesavo {

class AppLocalizations;

// The number part of a weight: three decimals, trailing zeros and a bare point dropped, a decimal comma in
// every language ("1,5", "0,25", "2", "0").
QString formatKilogramNumber(double kilograms);
// That number inside the catalogue's "{1} kg" message.
QString kilogramLabel(double kilograms, const AppLocalizations& l10n);

} // namespace mesavo

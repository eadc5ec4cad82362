#pragma once

#include <QString>

namespace mesavo {

class AppLocalizations;

// The number part of a weight: three decimals, trailing zeros and a bare separator dropped ("1,5", "0,25",
// "2", "0"), whatever the C library's locale.
QString formatKilogramNumber(double kilograms, QChar decimalSeparator = u',');
// That number, in the language's decimal separator, inside the catalogue's "{1} kg" message.
QString kilogramLabel(double kilograms, const AppLocalizations& l10n);

} // namespace mesavo

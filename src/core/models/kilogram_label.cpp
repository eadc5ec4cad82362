/*
 * Turns a weight in kilograms into display text: the number with up to three decimals and the
 * locale's separator, placed into the catalogue's wording.
 */
#include "models/kilogram_label.h"

#include "models/catalogue_access.h"
#include "models/currency_format.h"

namespace mesavo {

QString formatKilogramNumber(double kilograms, QChar decimalSeparator)
{
    return formatTrimmedDecimal(kilograms, 3, decimalSeparator);
}

QString kilogramLabel(double kilograms, const AppLocalizations& l10n)
{
    return l10n.uiPesoKgValue(formatKilogramNumber(kilograms, localeDecimalSeparator(l10n.localeName())));
}

} // namespace mesavo

#pragma once

#include "models/currency_format.h"

#include <QString>

namespace mesavo {

// Money fields fill from the right: the typed digits are cents, so 1, 12, 123 show 0,01, 0,12, 1,23.
struct CurrencyInputFormatter {
    QString localeName;
    QString symbol;

    struct EditValue {
        QString text;
        qsizetype caret = 0;
    };
    // The field's text after an edit: the digits of the new text as cents, caret at the end; no digit gives
    // the empty text with the caret at 0.
    EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const;
};

// "-" when negative, the symbol, the whole units (no grouping), the locale's decimal separator, two cent
// digits. Cents are rounded half away from zero; a value that is no finite number is written as 0.
QString formatCurrencyInputValueForLocale(double value, const QString& localeName, const QString& symbol = QString());
// The same without symbol and always with a comma.
QString formatCurrencyInputValue(double value);
// The text a format puts before the number ("R$ " for pt_BR in BRL); the format's symbol when it puts none.
QString currencyInputSymbolForLocale(const CurrencyFormat& format);
// Money typed or shown in a field: "R$ 12,50" → 12.5, "12" → 12, "-3,00" → −3, "12,5" → 1.25 (one decimal
// means cents were typed); no digit gives 0.
double parseCurrencyInput(const QString& text);

// Selects the whole text of a money field, nothing when it is empty. Any field with text() and selectAll()
// will do, so the core needs no widget header.
template <typename Field>
void selectAllCurrencyText(Field& field)
{
    if (!field.text().isEmpty())
        field.selectAll();
}

} // namespace mesavo

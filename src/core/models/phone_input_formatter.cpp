/*
 * Rebuilds the phone mask from the digits alone on each edit, so text that is already masked comes
 * out unchanged.
 */
#include "models/phone_input_formatter.h"

namespace mesavo {

namespace {

constexpr qsizetype kPhoneMaxDigits = 11;

} // namespace

QString PhoneInputFormatter::mask(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        // Only 0 to 9 pass; digits of other scripts are dropped, which QChar::isDigit would let
        // through.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            if (digits.size() == kPhoneMaxDigits)
                break;
        }
    }
    const auto n = digits.size();
    if (n == 0)
        return {};
    if (n <= 2)
        return QString(QLatin1Char('(') + digits);
    const QString area = QLatin1Char('(') + digits.left(2) + QStringLiteral(") ");
    if (n <= 6)
        return QString(area + digits.mid(2));
    // Mobile numbers have a fifth digit before the dash.
    const qsizetype head = n == kPhoneMaxDigits ? 5 : 4;
    // 1133334444 becomes "(11) 3333-4444" and 11987654321 becomes "(11) 98765-4321". With seven
    // digits the dash already stands before the last one.
    return QString(area + digits.mid(2, head) + QLatin1Char('-') + digits.mid(2 + head));
}

PhoneInputFormatter::EditValue PhoneInputFormatter::formatEditUpdate(const EditValue&, const EditValue& newValue) const
{
    const QString text = mask(newValue.text);
    return {text, text.size()};
}

} // namespace mesavo

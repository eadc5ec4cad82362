/*
 * Converts between money values and the text of input fields, working in whole cents. Typing and
 * parsing both reduce the text to its digits, while display goes through one cent formatter, so a
 * field's text keeps its shape after each edit.
 */
#include "models/currency_input.h"

#include "models/money.h"

namespace mesavo {

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // ASCII digits only; signs, symbols and separators drop out, so a minus typed into a field
        // has no effect on the edited value.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString formatCents(qint64 cents, QChar separator, const QString& symbol)
{
    // Negating as unsigned keeps the lowest qint64, which has no positive counterpart, from
    // overflowing.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    QString text;
    if (cents < 0)
        text += u'-';
    text += symbol;
    text += QString::number(magnitude / 100);
    text += separator;
    const quint64 rest = magnitude % 100;
    // Cents below ten need the leading zero: -305 is written "-3,05".
    if (rest < 10)
        text += u'0';
    text += QString::number(rest);
    return text;
}

} // namespace

CurrencyInputFormatter::EditValue CurrencyInputFormatter::formatEditUpdate(const EditValue& /*oldValue*/,
                                                                          const EditValue& newValue) const
{
    const QString digits = digitsOf(newValue.text);
    if (digits.isEmpty())
        return {QString(), 0};
    bool ok = false;
    qint64 cents = digits.toLongLong(&ok);
    // More digits than a qint64 can hold reset the field to zero.
    if (!ok)
        cents = 0;
    const QString text = formatCurrencyInputValueForLocale(static_cast<double>(cents) / 100.0, localeName, symbol);
    return {text, text.size()};
}

QString formatCurrencyInputValueForLocale(double value, const QString& localeName, const QString& symbol)
{
    return formatCents(moneyCents(value), localeDecimalSeparator(localeName), symbol);
}

QString formatCurrencyInputValue(double value) { return formatCents(moneyCents(value), u',', QString()); }

QString currencyInputSymbolForLocale(const CurrencyFormat& format)
{
    const QString zero = format.format(0);
    const qsizetype firstZero = zero.indexOf(u'0');
    // A format that starts with the number, or writes zero with other digits, leaves no prefix,
    // and its plain symbol is used.
    const QString prefix = firstZero > 0 ? zero.left(firstZero) : QString();
    return prefix.isEmpty() ? format.currencySymbol() : prefix;
}

double parseCurrencyInput(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    const QString digits = digitsOf(trimmed);
    if (digits.isEmpty())
        return 0;
    const double sign = trimmed.contains(u'-') ? -1.0 : 1.0;
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok)
        return 0;
    // A separator or the real's symbol marks the digits as cents: "R$ 1250" is 12.5 and "1.234,50"
    // is 1234.5, but a bare "1250" is 1250 whole units.
    const bool cents = trimmed.contains(u',') || trimmed.contains(u'.') || trimmed.contains(QLatin1String("R$"))
        || trimmed.contains(QLatin1String("r$"));
    return cents ? sign * static_cast<double>(number) / 100.0 : sign * static_cast<double>(number);
}

} // namespace mesavo

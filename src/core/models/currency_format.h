#pragma once

#include <QString>
#include <memory>

namespace mesavo {

// A locale-aware money format (grouping, symbol placement and decimals from the platform's locale data),
// with a chosen symbol. Cheap to copy; formatting is thread-safe.
class CurrencyFormat {
public:
    // localeName like "pt_BR", "en_US", "fr"; currencyCode an ISO code; symbol shown in place of the currency.
    CurrencyFormat(const QString& localeName, const QString& currencyCode, const QString& symbol);

    const QString& localeName() const { return m_localeName; }
    const QString& currencyCode() const { return m_currencyCode; }
    const QString& currencySymbol() const { return m_symbol; }
    // The locale's decimal separator, for the percents and weights beside the amounts.
    QChar decimalSeparator() const;

    // "R$ 1.234,50" (pt_BR, BRL), "USD 1,234.50" (en_US, USD), "-R$ 3,00" for negatives. A value that is not
    // finite is written as the locale writes NaN or infinity.
    QString format(double amount) const;
    // The same with ordinary spaces, for slips and documents whose fonts or readers may not know the
    // no-break ones.
    QString formatPlain(double amount) const;

    struct Impl;

private:
    QString m_localeName;
    QString m_currencyCode;
    QString m_symbol;
    std::shared_ptr<const Impl> m_impl;
};

// The symbol rule of the store: only the Brazilian real has a symbol ("R$"); every other currency shows its
// code. This is the format every money text goes through (AppCurrency in the screens calls it).
CurrencyFormat currencyFormatFor(const QString& localeName, const QString& currencyCode);

// The first non-digit character of 1.1 in the locale's plain decimal format; "." when there is none.
QChar localeDecimalSeparator(const QString& localeName);

// A plain number with at most `decimals` fraction digits, trailing zeros and a bare separator dropped, no
// grouping: (0.35, 3, ',') gives "0,35", (10, 1, '.') gives "10". Never depends on the C library's locale.
QString formatTrimmedDecimal(double value, int decimals, QChar separator);
// The same with the locale's decimal separator (weights on screens and slips).
QString formatTrimmedDecimal(double value, int decimals, const QString& localeName);

// Whether a percent keeps all its `decimals` ("10,0") or drops trailing zeros ("10", "12,5").
enum class PercentDigits { fixed, trimmed };
// The one percent format of screens, slips and documents: the number read as its shortest decimal text,
// rounded to `decimals` fraction digits with halves away from zero, the language's decimal separator, no
// grouping, "-" only before a negative that does not round to zero. The number alone, for messages whose
// text holds the sign. Files other programs read (CSV) keep their own forms.
QString formatPercentNumber(double percent, int decimals, QChar separator, PercentDigits digits = PercentDigits::fixed);
// The same followed by "%": "50,0%", "12,5%".
QString formatPercent(double percent, int decimals, QChar separator, PercentDigits digits = PercentDigits::fixed);
// An order's service fee percent wherever it is shown, so one fee reads alike on the ticket, the bill, the
// receipt, the shared text and the reports: up to two decimals, trailing zeros dropped ("10", "12,5"); no sign.
inline QString serviceFeePercentNumber(double percent, QChar separator)
{
    return formatPercentNumber(percent, 2, separator, PercentDigits::trimmed);
}

} // namespace mesavo

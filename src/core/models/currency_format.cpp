/*
 * Formats money through ICU and plain numbers and percents through its own digit handling. A
 * CurrencyFormat takes its shared formatter from a process-wide cache keyed by locale, code and
 * symbol, and falls back to a bare two-decimal text when ICU reports an error. The decimal
 * separator is found by formatting a sample number, and the trimmed-decimal and percent functions
 * take it as an argument, so they need no locale data of their own.
 */
#include "models/currency_format.h"

#include "models/localization_preferences.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>

#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace mesavo {

// Once built it is shared as const between copies of a format; ok stays false when ICU refused the
// locale data or the currency, and the formatter must not be used then.
struct CurrencyFormat::Impl {
    icu::number::LocalizedNumberFormatter formatter;
    bool ok = false;
};

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& localeName)
{
    return icu::Locale(localeName.toLatin1().constData());
}

std::shared_ptr<const CurrencyFormat::Impl> buildImpl(const QString& localeName, const QString& code, const QString& symbol)
{
    auto impl = std::make_shared<CurrencyFormat::Impl>();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(localeName);
    icu::DecimalFormatSymbols symbols(locale, status);
    // A custom currency symbol replaces the locale's one for any currency; spacing between symbol and
    // number follows the locale's rules (a letter symbol such as "USD" gets a space, "R$" in en_US none).
    symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, toIcu(symbol));
    icu::UnicodeString code16 = toIcu(code.toUpper());
    icu::CurrencyUnit unit(code16.getTerminatedBuffer(), status);
    // Both ICU calls above share one status, and ICU functions do nothing once it holds a failure,
    // so one check covers them.
    if (U_FAILURE(status))
        return impl;
    impl->formatter = icu::number::NumberFormatter::withLocale(locale).unit(unit).symbols(symbols);
    impl->ok = true;
    return impl;
}

std::shared_ptr<const CurrencyFormat::Impl> cachedImpl(const QString& localeName, const QString& code, const QString& symbol)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const CurrencyFormat::Impl>> cache;
    const QString key = localeName + u'|' + code + u'|' + symbol;
    // The lock is held while building as well, so two threads asking for the same key do not build
    // it twice. Failed builds are cached too and are not tried again.
    std::lock_guard lock(mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    auto impl = buildImpl(localeName, code, symbol);
    // Beyond 256 entries nothing is evicted: new combinations still work but are rebuilt for every
    // CurrencyFormat constructed with them.
    if (cache.size() < 256)
        cache.insert(key, impl);
    return impl;
}

} // namespace

CurrencyFormat::CurrencyFormat(const QString& localeName, const QString& currencyCode, const QString& symbol)
    : m_localeName(localeName)
    , m_currencyCode(currencyCode)
    , m_symbol(symbol)
    , m_impl(cachedImpl(localeName, currencyCode, symbol))
{
}

QString CurrencyFormat::format(double amount) const
{
    // The fallback puts the symbol before the sign and uses a point: "R$" with -3 gives "R$-3.00".
    if (!m_impl->ok)
        return m_symbol + QString::number(amount, 'f', 2);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = m_impl->formatter.formatDouble(amount, status).toString(status);
    if (U_FAILURE(status))
        return m_symbol + QString::number(amount, 'f', 2);
    return fromIcu(text);
}

QString CurrencyFormat::formatPlain(double amount) const
{
    QString text = format(amount);
    // U+00A0 is the no-break space and U+202F the narrow one; which of them appears depends on the
    // locale.
    text.replace(QChar(0x00A0), u' ');
    text.replace(QChar(0x202F), u' ');
    return text;
}

QChar CurrencyFormat::decimalSeparator() const { return localeDecimalSeparator(m_localeName); }

CurrencyFormat currencyFormatFor(const QString& localeName, const QString& currencyCode)
{
    const QString code = currencyCode.toUpper();
    return CurrencyFormat(localeName, code, LocalizationPreferences::currencySymbolForCode(code).value_or(code));
}

QChar localeDecimalSeparator(const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icuLocale(localeName)).formatDouble(1.1, status).toString(status);
    if (U_FAILURE(status))
        return u'.';
    // In "1,1" the first digit is skipped and the comma returned. isDigit knows the digits of
    // other scripts, so locales that do not write 0-9 work too.
    for (const QChar c : fromIcu(text)) {
        if (!c.isDigit())
            return c;
    }
    return u'.';
}

QString formatTrimmedDecimal(double value, int decimals, QChar separator)
{
    // QString::number is the C locale's, whatever setlocale() the process runs under.
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf(u'.');
    // Zeros are cut only after a point, so "100" with no decimals stays whole. "10.50" becomes
    // "10.5", and "10.00" loses its point as well and becomes "10".
    if (point >= 0) {
        qsizetype end = text.size();
        while (end > point + 1 && text[end - 1] == u'0')
            --end;
        if (end == point + 1)
            end = point;
        text.truncate(end);
        text.replace(u'.', separator);
    }
    // A small negative can round to nothing: -0.0004 with three decimals is "-0.000", trimmed to
    // "-0", and shown without the sign.
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString formatTrimmedDecimal(double value, int decimals, const QString& localeName)
{
    return formatTrimmedDecimal(value, decimals, localeDecimalSeparator(localeName));
}

QString formatPercentNumber(double percent, int decimals, QChar separator, PercentDigits digits)
{
    // NaN and infinity have no digits for the text handling below, so they are shown as zero.
    if (!std::isfinite(percent))
        percent = 0;
    decimals = std::clamp(decimals, 0, 6);
    // The shortest text that reads back, without exponent: 4.5678... stays as typed, 12.25 is a true tie.
    char buffer[400];
    // The sign is set aside with fabs and put back at the end, which makes negative halves round
    // away from zero as well. 400 characters are enough: the largest double has 309 whole digits,
    // and the smallest needs 326 characters.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(percent), std::chars_format::fixed);
    const std::string text(buffer, written.ec == std::errc() ? written.ptr : buffer);
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // The first dropped digit decides the rounding, so it must be read before resize cuts it off.
    // With one decimal, 12.25 drops a 5 and becomes 12.3.
    const bool roundUp = fraction.size() > std::size_t(decimals) && fraction[std::size_t(decimals)] >= '5';
    fraction.resize(std::size_t(decimals), '0');
    if (roundUp) {
        // Adds one to the last kept digit by hand, carrying through nines. For 9.96 with one
        // decimal, "99" turns to "00", gains a leading 1 to make "100", and splits into "10" and
        // "0".
        std::string all = whole + fraction;
        auto i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(all.begin(), '1');
        else
            ++all[i - 1];
        // The split is counted from the right because a carry can lengthen the whole part but not
        // the fraction.
        whole = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(all.size() - fraction.size());
    }
    if (digits == PercentDigits::trimmed)
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    // Tested on the rounded digits, so -0.04 with one decimal is "0,0" and not "-0,0".
    const bool zero = whole.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
    QString out = QString::fromLatin1(whole);
    if (!fraction.empty())
        out += separator + QString::fromLatin1(fraction);
    if (percent < 0 && !zero)
        out.prepend(u'-');
    return out;
}

QString formatPercent(double percent, int decimals, QChar separator, PercentDigits digits)
{
    return formatPercentNumber(percent, decimals, separator, digits) + u'%';
}

} // namespace mesavo

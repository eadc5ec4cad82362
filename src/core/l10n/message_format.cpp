/*
 * Renders numbers as text, joins text pieces and sorts counts into plural categories for catalogue
 * messages. A double given to MessageArg is stored as the text formatReal makes of it, and
 * takesOneForm narrows the answer of pluralCategory. The functions share no state.
 */
#include "l10n/message_format.h"

#include "l10n/message_arg.h"

#include <charconv>
#include <cmath>

namespace mesavo {

MessageArg::MessageArg(double value)
    : m_text(l10n::formatReal(value))
{
}

namespace l10n {

QString formatInteger(qint64 value) { return QString::number(value); }

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    // Zero is tested apart because it too lies below 1e-6: 0.0 stays fixed, while 5e-7 becomes
    // "5e-07".
    const bool exponent = magnitude != 0.0 && (magnitude < 1e-6 || magnitude >= 1e21);
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Fixed form writes 10.0 as "10", so the fraction is added here; on an exponent form it would
    // give "1e+21.0".
    if (!exponent && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString compose(std::initializer_list<QStringView> pieces)
{
    qsizetype length = 0;
    for (QStringView piece : pieces)
        length += piece.size();
    QString text;
    text.reserve(length);
    for (QStringView piece : pieces)
        text.append(piece);
    return text;
}

PluralCategory pluralCategory(QStringView localeName, qint64 count)
{
    // Whole numbers only (no visible fraction digits); the rules look at the absolute value.
    const quint64 i = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    // "pt_BR" and "pt" both reduce to "pt" and share one rule.
    const QStringView language = localeName.left(2);
    if (language == u"en")
        return i == 1 ? PluralCategory::One : PluralCategory::Other;
    // Zero divides evenly too and is kept out, so Spanish 0 is Other; 2000000 is Many, 1500000 is
    // Other.
    const bool millions = i != 0 && i % 1000000 == 0;
    if (language == u"es") {
        if (i == 1)
            return PluralCategory::One;
        return millions ? PluralCategory::Many : PluralCategory::Other;
    }
    if (language == u"fr" || language == u"pt") {
        if (i <= 1)
            return PluralCategory::One;
        return millions ? PluralCategory::Many : PluralCategory::Other;
    }
    return i == 1 ? PluralCategory::One : PluralCategory::Other;
}

bool takesOneForm(QStringView localeName, qint64 count)
{
    // The sign matters here: -1 has category One by its absolute value, yet takes the "other"
    // text.
    return count == 1 && pluralCategory(localeName, count) == PluralCategory::One;
}

} // namespace l10n
} // namespace mesavo

#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

// How the generated catalogue classes put their texts together.
namespace mesavo::l10n {

// Decimal digits, minus sign when negative, no grouping.
QString formatInteger(qint64 value);
// The shortest decimal form that reads back as the same number, always with a fractional part ("10.0",
// "12.5"); exponent form below 1e-6 and from 1e21 on ("1e+21"); "NaN", "Infinity", "-Infinity".
QString formatReal(double value);

// The pieces one after the other, in a single allocation.
QString compose(std::initializer_list<QStringView> pieces);

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The cardinal plural category of a whole number in a catalogue locale ("pt", "pt_BR", "en", "es", "fr").
PluralCategory pluralCategory(QStringView localeName, qint64 count);

// Whether a plural message takes its "one" text. Those texts spell the number out ("1 produto"), so a locale
// whose "one" category also holds 0 (pt, fr) still takes the "other" text for 0.
bool takesOneForm(QStringView localeName, qint64 count);

} // namespace mesavo::l10n

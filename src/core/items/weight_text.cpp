/*
 * Converts between typed kilograms and numbers, independently of the system locale.
 */
#include "items/weight_text.h"

#include <QLocale>
#include <cmath>

namespace mesavo::weight_text {

std::optional<double> read(const QString& text)
{
    QString normal = text.trimmed();
    // Text with both separators is refused: "1.234,5" becomes "1.234.5", which is no number.
    normal.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(normal, &ok);
    if (!ok || !std::isfinite(value) || !(value > 0) || value > maxKilograms)
        return std::nullopt;
    return value;
}

QString write(double kilograms)
{
    return QString::number(kilograms, 'f', 3).replace(u'.', u',');
}

} // namespace mesavo::weight_text

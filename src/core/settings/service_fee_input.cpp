/*
 * Cleans a typed percentage, converts between field text and number, and checks fees against their
 * range. The conversion does not check that range, so a saved value needs isServiceFeePercent() as
 * well.
 */
#include "settings/service_fee_input.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace mesavo::settings {

QString filterPercentInput(const QString& text)
{
    // Every part is optional, so the pattern also matches an empty text; "-5" keeps nothing.
    static const QRegularExpression rule(QStringLiteral("^\\d{0,9}(?:\\.\\d{0,2})?"));
    const auto match = rule.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QString percentFieldText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("0");
    QString text = QString::number(percent, 'f', 2);
    // Testing for the point ends the loop in time: "10.00" shrinks to "10." and then "10", whose
    // zero stays.
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // -0.001 prints as "-0.00" and is trimmed to "-0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

double percentFromField(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

bool isServiceFeePercent(double percent) { return std::isfinite(percent) && percent >= 0 && percent <= 100; }

bool isServiceFeeConfig(const std::optional<double>& globalPercent,
                        const std::optional<QHash<GenericOrderType, double>>& byType)
{
    if (globalPercent && !isServiceFeePercent(*globalPercent))
        return false;
    return !byType || std::all_of(byType->cbegin(), byType->cend(), isServiceFeePercent);
}

} // namespace mesavo::settings

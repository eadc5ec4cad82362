/*
 * Turns typed limits for negative stock into numbers that are zero or below, in units or in grams,
 * and turns a gram limit back into field text. The sign typed doesn't matter: "20" and "-20" both
 * give -20.
 */
#include "catalog/stock_limits.h"

#include "l10n/app_localizations.h"
#include "models/product.h"

#include <cmath>
#include <limits>

namespace mesavo::catalog {

std::optional<int> StockLimits::parseNegativeIntLimit(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    // The lower bound is the negated maximum, so both signs have the same range.
    if (!ok || value > std::numeric_limits<int>::max() || value < -qint64(std::numeric_limits<int>::max()))
        return std::nullopt;
    return value <= 0 ? int(value) : -int(value);
}

std::optional<int> StockLimits::parseNegativeKgLimit(const QString& text)
{
    bool ok = false;
    const double kilograms = QString(text.trimmed()).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(kilograms))
        return std::nullopt;
    // Checked as a double, before the conversion to int. "1,5" gives 1500 here and -1500 as the
    // result.
    const double grams = std::round(std::abs(kilograms) * 1000.0);
    if (grams > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return -weightKgToStockGrams(std::abs(kilograms));
}

QString StockLimits::weightFloorFieldText(int grams, const AppLocalizations& l10n)
{
    QString text = formatWeightStockGrams(grams, l10n);
    // Formatting an empty value leaves just the unit part of the localized text, which is then cut
    // from the end.
    const QString suffix = l10n.uiPesoKgValue(QString());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text.trimmed();
}

} // namespace mesavo::catalog

#pragma once

#include "reports/date_range.h"

#include <QDate>
#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The period as the exported documents name it: the preset's words when the period is exactly one of
// them (same start and end time), else "d/M - d/M".
QString reportPeriodLabel(const reports::DateRange& range, const AppLocalizations& l10n);

// A period from calendar days: the start day's midnight to the end day at 23:59:59. Built from the parts,
// never through a QDateTime at midnight, which Qt moves to 01:00 on a day whose midnight did not exist.
reports::DateRange reportRangeFromDays(const QDate& startDay, const QDate& endDay);

// A percent with one decimal and a point in every locale: "12.4%".
QString reportPercentText(double value, int decimals = 1);

} // namespace mesavo::ui

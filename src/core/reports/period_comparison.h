#pragma once

#include <QString>

namespace mesavo::reports {

// Old to new in percent: unrestricted when old is not 0; 100 when only new is positive; else 0.
double percentChange(double oldValue, double newValue);
// Whether a change from this old value means anything: from 0 (a period without sales) there is nothing to compare.
inline bool hasComparisonBase(double oldValue) { return oldValue != 0; }
// "+12,3%", "-50,0%" with the given separator, "0%" for 0 and NaN; +0.04 keeps its sign ("+0,0%").
QString describeChange(double change, QChar decimalSeparator);

struct PeriodComparison {
    double revenueChange = 0;
    double ordersChange = 0;
    double ticketChange = 0;
    // False where the previous period's value was 0: the change's 100 or 0 then compares with nothing.
    bool revenueComparable = true;
    bool ordersComparable = true;
    bool ticketComparable = true;

    QString revenueChangeDescription(QChar separator) const { return describeChange(revenueChange, separator); }
    QString ordersChangeDescription(QChar separator) const { return describeChange(ordersChange, separator); }
    QString ticketChangeDescription(QChar separator) const { return describeChange(ticketChange, separator); }
    QString toString() const;

    bool operator==(const PeriodComparison&) const = default;
};

} // namespace mesavo::reports

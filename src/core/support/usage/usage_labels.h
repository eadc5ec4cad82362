#pragma once

#include "cloud/cloud_value.h"

#include <QLocale>
#include <QString>

namespace mesavo {
struct AppLocale;
}

namespace mesavo::support {

// Language, country and locale labels of the usage counters; "unknown" for a missing part.
struct AppUsageLocaleLabels {
    QString language;
    QString country;
    QString locale;
    bool operator==(const AppUsageLocaleLabels&) const = default;
};

AppUsageLocaleLabels usageLocaleLabelsForLocale(const AppLocale& locale);
// From the platform's preferred locale; the C/POSIX locale counts as none.
AppUsageLocaleLabels currentUsageLocaleLabels();

// Trim, lower-case, every run outside [a-z0-9_] to one "_", runs of "_" to one; "direct" when empty.
// Leading and trailing "_" stay.
QString sanitizeUsagePathSegment(const QString& text);

// "currentMode" ("waiter"/"server") and, in waiter mode, "usedWaiterMode" true.
cloud::CloudMap usageInstallationModeFields(bool isWaiter);
// Only "usedWaiterMode" true in waiter mode; nothing in server mode.
cloud::CloudMap usageDailyModeFields(bool isWaiter);

} // namespace mesavo::support

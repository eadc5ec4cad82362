#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mesavo {

// Usage statistics and the store-review prompt counter.
class UsageTelemetryPort {
public:
    virtual ~UsageTelemetryPort() = default;
    // Started and not waited for; failures stay inside.
    virtual void logAppUsageOperationalMetric(const QString& metric) = 0;
    // Adds one closed order to the review prompt's counter and waits for the write.
    virtual QCoro::Task<> recordClosedOrder() = 0;
};

} // namespace mesavo

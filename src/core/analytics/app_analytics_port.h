#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace mesavo {

// What screens log of their use: analytics events and usage counters. Started and not waited for; nothing
// here fails towards the caller.
class AppAnalyticsPort {
public:
    virtual ~AppAnalyticsPort() = default;
    virtual void logEvent(const QString& name, const QVariantMap& params = {}) = 0;
    virtual void logAppUsageOperationalMetric(const QString& metric) = 0;
    virtual void logAppUsageOperationalMetrics(const QStringList& metrics) = 0;
};

// Drops everything.
class NullAppAnalytics final : public AppAnalyticsPort {
public:
    void logEvent(const QString&, const QVariantMap&) override {}
    void logAppUsageOperationalMetric(const QString&) override {}
    void logAppUsageOperationalMetrics(const QStringList&) override {}
};

} // namespace mesavo

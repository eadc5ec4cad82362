#pragma once

// Analytics events, posted to the analytics service's measurement endpoint with the installation id as the
// client id. Without a measurement id and secret it is unavailable.

#include "config/remote_services_config.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

namespace mesavo::cloud {

class CloudHttp;

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual bool available() const = 0;
    // Throws on failure; params is a JSON object of numbers and texts.
    virtual QCoro::Task<void> logEvent(QString clientId, QString name, nlohmann::ordered_json params) = 0;
};

class MeasurementAnalyticsSink : public AnalyticsSink {
public:
    MeasurementAnalyticsSink(const config::CloudServicesConfig& config, CloudHttp& http);
    bool available() const override { return m_config.analyticsConfigured(); }
    QCoro::Task<void> logEvent(QString clientId, QString name, nlohmann::ordered_json params) override;

private:
    config::CloudServicesConfig m_config;
    CloudHttp& m_http;
};

} // namespace mesavo::cloud

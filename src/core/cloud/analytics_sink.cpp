/*
 * Sends each event as one JSON POST through the shared CloudHttp and turns any answer outside 2xx
 * into a CloudError. The configuration is copied, but the HTTP client is held by reference, so it
 * must outlive the sink and its pending calls.
 */
#include "cloud/analytics_sink.h"

#include "cloud/cloud_errors.h"
#include "cloud/cloud_http.h"

#include <QUrlQuery>

namespace mesavo::cloud {

MeasurementAnalyticsSink::MeasurementAnalyticsSink(const config::CloudServicesConfig& config, CloudHttp& http)
    : m_config(config), m_http(http)
{
}

QCoro::Task<void> MeasurementAnalyticsSink::logEvent(QString clientId, QString name, nlohmann::ordered_json params)
{
    if (!available())
        throw CloudNotConfiguredError(QStringLiteral("análise não configurada"));
    QUrl url(m_config.analyticsUrl);
    url.setQuery(QUrlQuery{{QStringLiteral("measurement_id"), m_config.analyticsMeasurementId},
                           {QStringLiteral("api_secret"), m_config.analyticsApiSecret}});
    // The events go as an array, here with a single entry. Params that are not a JSON object, null
    // included, are replaced by {}, so the event keeps its shape.
    const nlohmann::ordered_json body{
        {"client_id", clientId.toStdString()},
        {"events", nlohmann::ordered_json::array({nlohmann::ordered_json{
                       {"name", name.toStdString()},
                       {"params", params.is_object() ? params : nlohmann::ordered_json::object()}}})}};
    CloudHttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = std::chrono::milliseconds(15000);
    // An answer above 64 KiB fails the call.
    request.maxResponseBytes = 64 * 1024;
    const CloudHttpResponse response = co_await m_http.send(std::move(request));
    if (response.status < 200 || response.status >= 300)
        throw CloudError(QStringLiteral("evento recusado (%1)").arg(response.status), response.status);
}

} // namespace mesavo::cloud

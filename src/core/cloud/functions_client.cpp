/*
 * Posts a JSON body to a path under the configured functions address and hands back the status and
 * body as they came, leaving the caller to judge the status.
 */
#include "cloud/functions_client.h"

#include "cloud/cloud_errors.h"
#include "cloud/cloud_http.h"

namespace mesavo::cloud {

FunctionsClient::FunctionsClient(const config::CloudServicesConfig& config, CloudHttp& http) : m_config(config), m_http(http) {}

bool FunctionsClient::configured() const
{
    return !m_config.functionsBaseUrl.isEmpty() && config::isAcceptableServiceUrl(QUrl(m_config.functionsBaseUrl));
}

QCoro::Task<FunctionResponse> FunctionsClient::post(QString path, nlohmann::ordered_json body, QString idToken,
                                                    qint64 maxResponseBytes)
{
    if (!configured())
        throw CloudNotConfiguredError(QStringLiteral("funções do backend não configuradas"));
    // Leading slashes go because the join below adds one: "//sync" and "sync" both end as the base
    // address plus "/sync".
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    CloudHttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_config.functionsBaseUrl + QLatin1Char('/') + path);
    request.headers = {{"Content-Type", "application/json"}};
    // An empty token sends the call with no Authorization header at all, rather than an empty
    // bearer.
    if (!idToken.isEmpty())
        request.headers.push_back({"Authorization", "Bearer " + idToken.toUtf8()});
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = m_timeout;
    request.maxResponseBytes = maxResponseBytes;
    const CloudHttpResponse response = co_await m_http.send(std::move(request));
    co_return FunctionResponse{response.status, response.body};
}

} // namespace mesavo::cloud

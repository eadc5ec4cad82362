#pragma once

// The maker's backend functions: POST of a JSON object with the signed-in user's ID token, 30 s over the
// whole exchange.

#include "config/remote_services_config.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>

namespace mesavo::cloud {

class CloudHttp;

struct FunctionResponse {
    int status = 0;
    QByteArray body; // at most the call's cap (1 MiB unless it names another)
};

class FunctionsClient {
public:
    FunctionsClient(const config::CloudServicesConfig& config, CloudHttp& http);
    // Throws CloudNotConfiguredError without a functions address, CloudTimeoutError past the limit,
    // CloudNetworkError without an answer. Any status is answered; a longer answer than maxResponseBytes is a
    // CloudProtocolError.
    QCoro::Task<FunctionResponse> post(QString path, nlohmann::ordered_json body, QString idToken,
                                       qint64 maxResponseBytes = 1 << 20);
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    bool configured() const;

private:
    config::CloudServicesConfig m_config;
    CloudHttp& m_http;
    std::chrono::milliseconds m_timeout{30000};
};

} // namespace mesavo::cloud

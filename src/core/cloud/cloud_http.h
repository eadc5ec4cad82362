#pragma once

// The one HTTP client of the cloud layer. It refuses addresses that are not https (plain http only on
// loopback), follows no redirect (a 3xx is an error), bounds the whole exchange and the answer's size, and
// logs only the method, the path, the status and the time taken.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace mesavo::cloud {

struct CloudHttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds timeout{30000}; // the whole exchange, unless limitOnSilence
    qint64 maxResponseBytes = 1 << 20;
    // The limit counts silence instead: the headers, each piece sent and each piece received restart it, so a
    // large transfer goes on while its bytes flow.
    bool limitOnSilence = false;
    const char* logTag = "[CLOUD]";
};

struct CloudHttpResponse {
    int status = 0;
    QByteArray body;
};

class CloudHttp {
public:
    CloudHttp();
    ~CloudHttp();
    CloudHttp(const CloudHttp&) = delete;
    CloudHttp& operator=(const CloudHttp&) = delete;

    // Answers any status but 3xx; throws CloudNetworkError (no answer), CloudTimeoutError (over the limit),
    // CloudProtocolError (redirect, answer too large) and CloudNotConfiguredError (an address refused).
    QCoro::Task<CloudHttpResponse> send(CloudHttpRequest request);

    // The TLS settings of every request (tests add their own authority).
    void setSslConfiguration(const QSslConfiguration& configuration);
    // How many exchanges are open now, and the most there were at once.
    int inFlight() const { return m_traffic->inFlight; }
    int mostInFlight() const { return m_traffic->mostInFlight; }
    QNetworkAccessManager& network() { return *m_network; }

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<QSslConfiguration> m_ssl;
    // Shared with the exchanges, which may end after the client.
    struct Traffic {
        int inFlight = 0;
        int mostInFlight = 0;
    };
    std::shared_ptr<Traffic> m_traffic = std::make_shared<Traffic>();
};

} // namespace mesavo::cloud

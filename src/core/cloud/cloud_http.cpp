/*
 * Sends each request through one shared QNetworkAccessManager and returns the status and body, or
 * throws. While send() waits for the reply to finish, the reply's signals collect the body and a
 * timer bounds the wait. Passing the time or size limit only sets a flag and aborts the reply; the
 * flags become exceptions after the wait. Sends may overlap, each with its own timer and buffer.
 */
#include "cloud/cloud_http.h"

#include "cloud/cloud_errors.h"
#include "config/remote_services_config.h"
#include "state/signal_wait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QDebug>
#include <QScopeGuard>

namespace mesavo::cloud {

CloudHttp::CloudHttp() : m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudHttp::~CloudHttp() = default;

void CloudHttp::setSslConfiguration(const QSslConfiguration& configuration) { m_ssl = configuration; }

QCoro::Task<CloudHttpResponse> CloudHttp::send(CloudHttpRequest request)
{
    if (!config::isAcceptableServiceUrl(request.url))
        throw CloudNotConfiguredError(QStringLiteral("endereço recusado (só https)"));
    QNetworkRequest netRequest(request.url);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (m_ssl)
        netRequest.setSslConfiguration(*m_ssl);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);

    QNetworkReply* reply = m_network->sendCustomRequest(netRequest, request.method, request.body);
    // The network manager deletes the reply first when this client goes: the wait then ends with nothing,
    // and nothing of the client may be touched.
    const QPointer<QNetworkReply> watched(reply);
    // Runs on every way out, exceptions included. deleteLater() leaves the reply alive until the
    // event loop runs, so it is disconnected first: its slots refer to locals of this call.
    const auto release = qScopeGuard([watched] {
        if (watched) {
            watched->disconnect();
            watched->deleteLater();
        }
    });
    const std::shared_ptr<Traffic> traffic = m_traffic;
    ++traffic->inFlight;
    traffic->mostInFlight = std::max(traffic->mostInFlight, traffic->inFlight);
    const auto ended = qScopeGuard([traffic] { --traffic->inFlight; });

    QElapsedTimer elapsed;
    elapsed.start();
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    const qint64 cap = request.maxResponseBytes;
    QTimer limit;
    limit.setSingleShot(true);
    // abort() makes the reply emit finished, which ends the wait below.
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    const bool onSilence = request.limitOnSilence;
    if (onSilence) {
        // start() without an argument reuses the interval set by limit.start(request.timeout)
        // below.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &limit, [&limit] { limit.start(); });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &limit, [&limit](qint64 sent, qint64) {
            if (sent > 0)
                limit.start();
        });
    }
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &tooLarge, &limit, cap, onSilence] {
        if (onSilence)
            limit.start();
        body += reply->readAll();
        // Checked as the bytes arrive, so an oversized answer is cut off early. The cap itself is
        // allowed: with 65536, the abort comes at 65537 bytes or more.
        if (body.size() > cap) {
            tooLarge = true;
            reply->abort();
        }
    });
    limit.start(request.timeout);
    // A finished reply does not emit finished again, so waiting for it would not end.
    if (!reply->isFinished()) {
        co_await awaitSignal(reply, &QNetworkReply::finished);
        if (!watched)
            throw WaitAbandoned{};
    }
    limit.stop();
    if (!tooLarge)
        body += reply->readAll();

    // Without an HTTP answer the attribute is missing and toInt() gives 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qInfo().noquote() << request.logTag << QString::fromLatin1(request.method) << request.url.path() << status
                      << QStringLiteral("%1ms").arg(elapsed.elapsed());
    // Tested before the status, since an aborted reply may already carry a 200 or have none, and
    // would pass for an answer or a lost connection.
    if (timedOut)
        throw CloudTimeoutError(QStringLiteral("tempo esgotado"));
    if (tooLarge || body.size() > cap)
        throw CloudProtocolError(QStringLiteral("resposta grande demais"), status);
    if (status >= 300 && status < 400)
        throw CloudProtocolError(QStringLiteral("redirecionamento recusado (%1)").arg(status), status);
    if (status == 0) {
        const auto error = reply->error();
        throw CloudNetworkError(QStringLiteral("sem conexão (%1)").arg(static_cast<int>(error)));
    }
    // 4xx and 5xx answers are returned too; judging them is left to the caller.
    co_return CloudHttpResponse{status, body};
}

} // namespace mesavo::cloud

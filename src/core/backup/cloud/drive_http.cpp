#include "backup/cloud/drive_http.h"

#include "config/remote_services_config.h"

#include <QCoroSignal>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace mesavo::backup::drive {

DriveHttp::DriveHttp(std::chrono::milliseconds silenceLimit)
    : m_network(std::make_unique<QNetworkAccessManager>()), m_silence(silenceLimit)
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

DriveHttp::~DriveHttp() = default;

QCoro::Task<DriveResponse> DriveHttp::send(DriveRequest request)
{
    if (!config::isAcceptableServiceUrl(request.url))
        throw DriveError(QStringLiteral("endereço do Google Drive recusado (só https)"));
    QNetworkRequest netRequest(request.url);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);

    QNetworkReply* reply = m_network->sendCustomRequest(netRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    const qint64 cap = request.maxResponseBytes;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    // Every sign of life restarts the limit: the headers, then each piece of the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, [&silence] { silence.start(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, [&silence](qint64 sent, qint64) {
        if (sent > 0)
            silence.start();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &tooLarge, &silence, cap] {
        silence.start();
        body += reply->readAll();
        if (body.size() > cap) {
            tooLarge = true;
            reply->abort();
        }
    });
    silence.start(m_silence);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    silence.stop();
    if (!tooLarge)
        body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qInfo().noquote() << "[DRIVE]" << QString::fromLatin1(request.method) << request.url.path() << status
                      << QStringLiteral("%1ms").arg(elapsed.elapsed());
    if (timedOut)
        throw DriveError(QStringLiteral("tempo esgotado aguardando o Google Drive"));
    if (tooLarge || body.size() > cap)
        throw DriveError(QStringLiteral("resposta grande demais do Google Drive"), status);
    if (status >= 300 && status < 400)
        throw DriveError(QStringLiteral("redirecionamento recusado (%1)").arg(status), status);
    if (status == 0)
        throw DriveError(QStringLiteral("sem conexão com o Google Drive (%1)").arg(int(reply->error())));
    co_return DriveResponse{status, body};
}

QString driveErrorSummary(const QByteArray& body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isString()) {
        const QString description = o.value(QStringLiteral("error_description")).toString();
        return description.isEmpty() ? error.toString() : error.toString() + QStringLiteral(": ") + description;
    }
    if (error.isObject())
        return error.toObject().value(QStringLiteral("message")).toString();
    return {};
}

} // namespace mesavo::backup::drive

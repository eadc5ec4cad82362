/*
 * Carries the drive's requests over the cloud HTTP client and translates its exceptions into
 * DriveError with a text for the user. An answer that arrives is handed back whatever its status,
 * and judging it is left to the caller. driveErrorSummary() helps there by drawing a short reason
 * from the error body.
 */
#include "backup/cloud/drive_http.h"

#include "cloud/cloud_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mesavo::backup::drive {

DriveHttp::DriveHttp(std::chrono::milliseconds silenceLimit)
    : m_silence(silenceLimit)
{
}

DriveHttp::~DriveHttp() = default;

QCoro::Task<DriveResponse> DriveHttp::send(DriveRequest request)
{
    cloud::CloudHttpRequest exchange;
    exchange.method = request.method;
    exchange.url = request.url;
    exchange.headers = request.headers;
    exchange.body = request.body;
    exchange.timeout = m_silence;
    exchange.maxResponseBytes = request.maxResponseBytes;
    exchange.limitOnSilence = true;
    exchange.logTag = "[DRIVE]";
    // The same exchange as the cloud backend's, its failures told in the drive's words.
    try {
        auto sending = m_http.send(std::move(exchange));
        const cloud::CloudHttpResponse response = co_await std::move(sending);
        co_return DriveResponse{response.status, response.body};
    } catch (const cloud::CloudTimeoutError&) {
        throw DriveError(QStringLiteral("tempo esgotado aguardando o Google Drive"));
    } catch (const cloud::CloudNotConfiguredError&) {
        throw DriveError(QStringLiteral("endereço do Google Drive recusado (só https)"));
    } catch (const cloud::CloudProtocolError& e) {
        const int status = e.httpStatus();
        // A status of 302 gives "redirecionamento recusado (302)"; a protocol error outside 300 to
        // 399 is reported as an oversized answer. Both keep the status.
        if (status >= 300 && status < 400)
            throw DriveError(QStringLiteral("redirecionamento recusado (%1)").arg(status), status);
        throw DriveError(QStringLiteral("resposta grande demais do Google Drive"), status);
    } catch (const cloud::CloudNetworkError& e) {
        QString text = QString::fromUtf8(e.what());
        // Text without this phrase passes on unchanged.
        text.replace(QStringLiteral("sem conexão"), QStringLiteral("sem conexão com o Google Drive"));
        throw DriveError(text);
    }
}

// Reads two shapes. {"error":"invalid_grant","error_description":"Expired"} gives "invalid_grant:
// Expired", and {"error":{"message":"Not found"}} gives "Not found". A body that is not JSON
// parses to an empty object and gives an empty text.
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

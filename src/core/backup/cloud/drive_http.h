#pragma once

// The cloud drive's HTTP exchanges: https only (plain http on loopback), no redirect followed, and a time-out
// on silence (an answer that has not begun, or a download that stopped flowing) rather than on the whole
// exchange, so a large copy goes on while its bytes arrive. Tokens travel in headers only and never reach a
// log line or an error text.

#include "cloud/cloud_http.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QNetworkAccessManager;

namespace mesavo::backup::drive {

// Any failure of an exchange with the drive or the sign-in endpoints; its text is Portuguese and holds no token.
class DriveError : public std::runtime_error {
public:
    explicit DriveError(const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

struct DriveRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 maxResponseBytes = 8 << 20;
};

struct DriveResponse {
    int status = 0;
    QByteArray body;
};

class DriveHttp {
public:
    explicit DriveHttp(std::chrono::milliseconds silenceLimit);
    ~DriveHttp();
    DriveHttp(const DriveHttp&) = delete;
    DriveHttp& operator=(const DriveHttp&) = delete;

    // Answers any status but 3xx; throws DriveError for a refused address, a redirect, silence over the limit,
    // an answer over its cap and a connection failure.
    QCoro::Task<DriveResponse> send(DriveRequest request);
    QNetworkAccessManager& network() { return m_http.network(); }
    std::chrono::milliseconds silenceLimit() const { return m_silence; }

private:
    cloud::CloudHttp m_http;
    std::chrono::milliseconds m_silence;
};

// "error" and "error_description" of an OAuth or Drive error body, for the messages; empty when absent.
QString driveErrorSummary(const QByteArray& body);

} // namespace mesavo::backup::drive

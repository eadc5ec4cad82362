/*
 * Turns list, create, remove and download calls into authorized HTTP requests and their answers
 * into DriveFile values or bytes. Each call builds its URL, passes through authorized() for the
 * bearer header, awaits the shared DriveHttp, and lets requireSuccess() throw before the body is
 * used. The JSON readers are lenient about single fields, while an answer that is not a JSON
 * object at all is an error for list and create.
 */
#include "backup/cloud/drive_files_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace mesavo::backup::drive {

namespace {

// A time with an offset is converted: "2024-05-01T10:00:00.000+02:00" becomes 08:00 UTC. A value
// of another type or an unreadable text gives none instead of failing the whole list.
std::optional<QDateTime> readDriveTime(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// Drive sends 64-bit numbers as JSON strings, but a plain number is taken too. "1024" gives 1024;
// "12kb" fails the conversion, 12.5 falls back to -1 and "-5" is negative, so all three give none.
std::optional<qint64> readDriveSize(const QJsonValue& value)
{
    bool ok = false;
    qint64 size = -1;
    if (value.isString())
        size = value.toString().toLongLong(&ok);
    else if (value.isDouble())
        size = value.toInteger(-1), ok = size >= 0;
    if (!ok || size < 0)
        return std::nullopt;
    return size;
}

// Missing fields do not throw: id and name become empty texts, time and size none. Callers
// therefore see only what their "fields" parameter asked for.
DriveFile readDriveFile(const QJsonObject& o)
{
    DriveFile file;
    file.id = o.value(QStringLiteral("id")).toString();
    file.name = o.value(QStringLiteral("name")).toString();
    file.modifiedTime = readDriveTime(o.value(QStringLiteral("modifiedTime")));
    file.size = readDriveSize(o.value(QStringLiteral("size")));
    return file;
}

} // namespace

QString driveTimeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The base addresses and the token are copied, so a renewed token needs a new client. The
// DriveHttp is only referenced and must outlive the client and its running calls.
DriveFilesClient::DriveFilesClient(DriveHttp& http, const config::GoogleDriveConfig& config, QString accessToken)
    : m_http(http), m_driveBase(config.driveBaseUrl), m_uploadBase(config.uploadBaseUrl),
      m_bearer("Bearer " + accessToken.toLatin1())
{
}

DriveRequest DriveFilesClient::authorized(QByteArray method, QUrl url) const
{
    DriveRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = {{"Authorization", m_bearer}};
    return request;
}

// Accepts 200 to 299 only. A 404 whose body carries "File not found" during a download throws
// "Download do Google Drive falhou (HTTP 404): File not found", with 404 also kept in the error.
// The summary is inserted last, so percent signs in the server's text are not taken as
// placeholders.
void DriveFilesClient::requireSuccess(const DriveResponse& response, const char* what)
{
    if (response.status >= 200 && response.status < 300)
        return;
    const QString summary = driveErrorSummary(response.body);
    throw DriveError(QStringLiteral("%1 falhou (HTTP %2)%3")
                         .arg(QString::fromUtf8(what))
                         .arg(response.status)
                         .arg(summary.isEmpty() ? QString() : QStringLiteral(": ") + summary),
                     response.status);
}

// Makes one request, so the result holds a single page of files. An answer object without a
// "files" array yields an empty list, not an error.
QCoro::Task<QList<DriveFile>> DriveFilesClient::list(QString query, QString fields, int pageSize)
{
    QUrl url(m_driveBase + QStringLiteral("/files"));
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("spaces"), QStringLiteral("appDataFolder"));
    // Encoded beforehand so that delimiters within the query cannot split the parameters:
    // name='a&b' travels as name%3D%27a%26b%27.
    if (!query.isEmpty())
        params.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    params.addQueryItem(QStringLiteral("fields"), QString::fromLatin1(QUrl::toPercentEncoding(fields)));
    params.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
    params.addQueryItem(QStringLiteral("orderBy"), QStringLiteral("modifiedTime%20desc"));
    url.setQuery(params.query(QUrl::FullyEncoded), QUrl::StrictMode);
    auto sending = m_http.send(authorized("GET", url));
    const DriveResponse response = co_await std::move(sending);
    requireSuccess(response, "Listagem do Google Drive");
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject())
        throw DriveError(QStringLiteral("Listagem do Google Drive com resposta inválida"));
    QList<DriveFile> files;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("files")).toArray())
        if (v.isObject())
            files.append(readDriveFile(v.toObject()));
    co_return files;
}

QCoro::Task<DriveFile> DriveFilesClient::create(QString name, QByteArray content)
{
    QUrl url(m_uploadBase + QStringLiteral("/files"));
    // The answer is limited to these three fields, so the returned DriveFile has no modifiedTime.
    url.setQuery(QStringLiteral("uploadType=multipart&fields=id%2Cname%2Csize"), QUrl::StrictMode);
    // 64 random bits in hexadecimal make it very unlikely that the content contains the boundary.
    const QByteArray boundary = "mesavo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QJsonObject metadata{{QStringLiteral("name"), name},
                               {QStringLiteral("parents"), QJsonArray{QStringLiteral("appDataFolder")}}};
    QByteArray body;
    // The metadata part must come before the content part in a Drive multipart upload.
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    body += QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    body += "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // Added untouched; the line break that follows belongs to the closing boundary, so the stored
    // file keeps exactly these bytes.
    body += content;
    body += "\r\n--" + boundary + "--\r\n";
    DriveRequest request = authorized("POST", url);
    request.headers.append({"Content-Type", "multipart/related; boundary=" + boundary});
    request.body = std::move(body);
    auto sending = m_http.send(std::move(request));
    const DriveResponse response = co_await std::move(sending);
    requireSuccess(response, "Envio ao Google Drive");
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject())
        throw DriveError(QStringLiteral("Envio ao Google Drive com resposta inválida"));
    co_return readDriveFile(doc.object());
}

// A file that is already gone is answered with 404 and so throws like any other failure.
QCoro::Task<> DriveFilesClient::remove(QString id)
{
    QUrl url(m_driveBase + QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    auto sending = m_http.send(authorized("DELETE", url));
    const DriveResponse response = co_await std::move(sending);
    requireSuccess(response, "Remoção no Google Drive");
}

QCoro::Task<QByteArray> DriveFilesClient::download(QString id, qint64 maxBytes)
{
    // The id is encoded so that a slash in it stays within its path segment.
    QUrl url(m_driveBase + QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    url.setQuery(QStringLiteral("alt=media"));
    DriveRequest request = authorized("GET", url);
    request.maxResponseBytes = maxBytes;
    auto sending = m_http.send(std::move(request));
    DriveResponse response = co_await std::move(sending);
    requireSuccess(response, "Download do Google Drive");
    co_return std::move(response.body);
}

} // namespace mesavo::backup::drive

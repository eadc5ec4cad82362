/*
 * Plays Google's OAuth and Drive app data endpoints on a loopback port, with files and tokens held
 * in memory. Each request is logged, then checked against the queued failures, and only then
 * routed to an endpoint. A sign-in passes through shared state: the consent step stores a code,
 * the token step trades it for tokens that remember whether Drive access was granted, and the file
 * endpoints look that up. start() has to come before the addresses are handed out, since they
 * contain the port.
 */
#include "support/cloud/fake_drive_server.h"

#include <QCryptographicHash>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace mesavo::test {

namespace {

const char* const kDriveScopeText = "https://www.googleapis.com/auth/drive.appdata";

QByteArray driveFakeJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Drive errors carry an object with code and message, while the OAuth errors below carry a plain
// string under the same "error" key. A client has to read the two differently.
QByteArray driveFakeError(int code, const QString& message)
{
    return driveFakeJson(QJsonObject{{QStringLiteral("error"),
                                      QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

QByteArray oauthFakeError(const char* error)
{
    return driveFakeJson(QJsonObject{{QStringLiteral("error"), QString::fromLatin1(error)}});
}

// The name a Drive query asks for, from "name='...'"; empty for none.
QString driveFakeQueriedName(const QString& q)
{
    const QString prefix = QStringLiteral("name='");
    const int at = q.indexOf(prefix);
    if (at < 0)
        return {};
    // For "name='a.json' and trashed=false" the result is "a.json". Escapes are not interpreted,
    // so the name ends at the next quote. Without a closing quote the result is empty, which the
    // listing treats as no filter.
    const int end = q.indexOf(QLatin1Char('\''), at + prefix.size());
    return end < 0 ? QString() : q.mid(at + prefix.size(), end - at - prefix.size());
}

} // namespace

FakeDriveServer::FakeDriveServer() = default;

void FakeDriveServer::start()
{
    // Port 0 lets the system pick a free one, and a result of 0 means listening failed.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        throw std::runtime_error("fake drive server: cannot listen");
}

QString FakeDriveServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// Copies the port and clientId as they are now. authorize() and token() compare against the
// current clientId, so changing it later makes this configuration fail there.
config::GoogleDriveConfig FakeDriveServer::driveConfig(std::chrono::milliseconds timeout) const
{
    config::GoogleDriveConfig c;
    c.clientId = clientId;
    c.clientSecret = QStringLiteral("fake-installed-secret");
    c.authorizeUrl = baseUrl() + QStringLiteral("/o/oauth2/auth");
    c.tokenUrl = baseUrl() + QStringLiteral("/token");
    c.userInfoUrl = baseUrl() + QStringLiteral("/userinfo");
    c.driveBaseUrl = baseUrl() + QStringLiteral("/drive/v3");
    c.uploadBaseUrl = baseUrl() + QStringLiteral("/upload/drive/v3");
    c.requestTimeout = timeout;
    return c;
}

QString FakeDriveServer::addFile(const QString& name, const QByteArray& content, const QDateTime& modified, bool sizeKnown)
{
    // Files, codes and tokens draw on the same counter, so numbers are unique across kinds but
    // leave gaps: "file-1" may be followed by "access-2". A file with an existing name is added
    // beside the old one, not in its place.
    FakeDriveFile file{QStringLiteral("file-%1").arg(++m_serial), name, content, {QStringLiteral("appDataFolder")},
                       modified.toUTC(), sizeKnown};
    m_files.append(file);
    return file.id;
}

QList<FakeDriveFile> FakeDriveServer::filesNamed(const QString& name) const
{
    QList<FakeDriveFile> out;
    for (const auto& f : m_files)
        if (f.name == name)
            out.append(f);
    return out;
}

QString FakeDriveServer::newAccessToken(bool driveScope)
{
    const QString token = QStringLiteral("access-%1").arg(++m_serial);
    m_accessTokens.insert(token, driveScope);
    return token;
}

QString FakeDriveServer::issueRefreshToken(bool driveScope)
{
    const QString token = QStringLiteral("refresh-%1").arg(++m_serial);
    m_refreshTokens.insert(token, driveScope);
    return token;
}

// Codes not yet exchanged and the stored files survive this, so a pending sign-in can still
// finish.
void FakeDriveServer::revokeAll()
{
    m_accessTokens.clear();
    m_refreshTokens.clear();
}

// An empty method matches any method. Entries are tried in the order they were queued.
void FakeDriveServer::failNext(const QByteArray& method, const QString& pathFragment, int status, int count)
{
    m_failures.push_back(Failure{method, pathFragment, status, count, false});
}

void FakeDriveServer::stallNext(const QByteArray& method, const QString& pathFragment)
{
    // The status of 0 is not sent, because a stalled request gets no answer.
    m_failures.push_back(Failure{method, pathFragment, 0, 1, true});
}

// Counts from the log, which includes requests that were failed or stalled. An empty method or
// fragment matches everything.
int FakeDriveServer::count(const QByteArray& method, const QString& pathFragment) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const FakeDriveRequest& r) {
        return (method.isEmpty() || r.method == method) && r.path.contains(pathFragment);
    }));
}

bool FakeDriveServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    FakeDriveRequest logged;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: logged.method = "GET"; break;
    case QHttpServerRequest::Method::Post: logged.method = "POST"; break;
    case QHttpServerRequest::Method::Delete: logged.method = "DELETE"; break;
    // Other methods share one label, which no method check in route() or drive() accepts.
    default: logged.method = "OTHER"; break;
    }
    logged.path = request.url().path();
    logged.query = request.url().query(QUrl::FullyDecoded);
    logged.authorization = request.value("authorization");
    logged.contentType = request.value("content-type");
    logged.body = request.body();
    // Logged before failures are applied, so count() also sees the attempts that were made to
    // fail.
    m_requests.push_back(logged);

    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if ((!it->method.isEmpty() && it->method != logged.method) || !logged.path.contains(it->fragment))
            continue;
        // Copied because the erase below invalidates the iterator. With a count of 2, the first
        // match leaves 1 and the second reaches 0 and removes the entry.
        const Failure failure = *it;
        if (--it->count <= 0)
            m_failures.erase(it);
        if (failure.stall) {
            // The client waits until its own timeout, which is why driveConfig() takes one. The
            // QPointer turns null if the socket is deleted meanwhile.
            m_stalled.append(QPointer<QTcpSocket>(socket)); // never answered
            return true;
        }
        makeResponder(request, socket).write(driveFakeError(failure.status, QStringLiteral("injected")),
                                             {{"Content-Type", "application/json"}},
                                             static_cast<QHttpServerResponder::StatusCode>(failure.status));
        return true;
    }

    const Answer answer = route(logged);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
    if (!answer.location.isEmpty())
        makeResponder(request, socket).write(answer.body, {{"Content-Type", answer.contentType}, {"Location", answer.location}},
                                             status);
    else
        makeResponder(request, socket).write(answer.body, {{"Content-Type", answer.contentType}}, status);
    return true;
}

void FakeDriveServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

FakeDriveServer::Answer FakeDriveServer::route(const FakeDriveRequest& request)
{
    if (request.path == QLatin1String("/o/oauth2/auth") && request.method == "GET")
        return authorize(request);
    if (request.path == QLatin1String("/token") && request.method == "POST")
        return token(request);
    if (request.path == QLatin1String("/userinfo")) {
        // Tests whether the token is known, not the flag inside the optional. A token granted
        // without Drive access can still read the e-mail.
        if (!bearerScope(request))
            return {401, driveFakeError(401, QStringLiteral("unauthenticated"))};
        return {200, driveFakeJson(QJsonObject{{QStringLiteral("email"), email}})};
    }
    if (request.path.startsWith(QLatin1String("/drive/v3/")) || request.path.startsWith(QLatin1String("/upload/drive/v3/")))
        return drive(request);
    return {404, driveFakeError(404, QStringLiteral("not found"))};
}

FakeDriveServer::Answer FakeDriveServer::authorize(const FakeDriveRequest& request)
{
    const QUrlQuery q(request.query);
    const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // Recorded for inspection; token() compares by SHA-256 whatever was sent here.
    m_lastChallengeMethod = q.queryItemValue(QStringLiteral("code_challenge_method"));
    // Answered directly rather than by redirect, since there may be no address to redirect to.
    if (q.queryItemValue(QStringLiteral("client_id")) != clientId || redirect.isEmpty())
        return {400, oauthFakeError("invalid_request")};
    QUrl back(redirect);
    QUrlQuery answer;
    if (consent == Consent::deny) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("state"), state);
    } else {
        const QString code = QStringLiteral("code-%1").arg(++m_serial);
        // Keeps the challenge and redirect address so that token() can demand the matching
        // verifier and the same address.
        m_codes.insert(code, PendingCode{q.queryItemValue(QStringLiteral("code_challenge")), redirect,
                                         consent != Consent::withoutDriveScope});
        answer.addQueryItem(QStringLiteral("code"), code);
        // In the wrongState case the code itself is valid, so only the client's own comparison of
        // the state can stop the sign-in.
        answer.addQueryItem(QStringLiteral("state"), consent == Consent::wrongState ? QStringLiteral("forged") : state);
    }
    // Replaces any query the redirect address already had.
    back.setQuery(answer);
    return {302, {}, "text/html", back.toEncoded()};
}

FakeDriveServer::Answer FakeDriveServer::token(const FakeDriveRequest& request)
{
    // Form bodies write a space as a plus, which QUrlQuery leaves alone. The swap comes before
    // percent decoding so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const auto field = [&form](const char* name) {
        return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    if (field("client_id") != clientId)
        return {401, oauthFakeError("invalid_client")};
    const QString grant = field("grant_type");
    bool driveScope = true;
    QJsonObject answer;
    if (grant == QLatin1String("authorization_code")) {
        // Counts attempts, including those refused below.
        ++m_codeExchanges;
        const QString code = field("code");
        const auto pending = m_codes.constFind(code);
        if (pending == m_codes.cend())
            return {400, oauthFakeError("invalid_grant")};
        const QString verifier = field("code_verifier");
        // The PKCE S256 rule: the SHA-256 of the verifier in URL-safe base64 without padding, so
        // 32 hash bytes become 43 characters. Padding or the standard alphabet would not match the
        // client's challenge.
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (verifier.isEmpty() || expected != pending->challenge || field("redirect_uri") != pending->redirectUri)
            return {400, oauthFakeError("invalid_grant")};
        // Read before the removal, which invalidates the iterator. Removing the code makes it good
        // for one successful exchange; a refused attempt above leaves it in place.
        driveScope = pending->driveScope;
        m_codes.remove(code);
        const QString refresh = issueRefreshToken(driveScope);
        answer.insert(QStringLiteral("refresh_token"), refresh);
    } else if (grant == QLatin1String("refresh_token")) {
        ++m_refreshGrants;
        const auto known = m_refreshTokens.constFind(field("refresh_token"));
        if (known == m_refreshTokens.cend())
            return {400, oauthFakeError("invalid_grant")};
        // The new access token inherits the grant of the refresh token. No new refresh token is
        // sent, so the client must keep the one it has.
        driveScope = *known;
    } else {
        return {400, oauthFakeError("unsupported_grant_type")};
    }
    answer.insert(QStringLiteral("access_token"), newAccessToken(driveScope));
    // Only reported to the client: bearerScope() looks at no clock, so an access token works until
    // it is removed from the map.
    answer.insert(QStringLiteral("expires_in"), 3599);
    answer.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    answer.insert(QStringLiteral("scope"), driveScope ? QStringLiteral("openid email ") + QLatin1String(kDriveScopeText)
                                                      : QStringLiteral("openid email"));
    return {200, driveFakeJson(answer)};
}

// Has three outcomes: none for a missing or unknown token, false for a token without Drive access,
// true for one with it. drive() turns the first into 401 and the second into 403.
std::optional<bool> FakeDriveServer::bearerScope(const FakeDriveRequest& request) const
{
    if (!request.authorization.startsWith("Bearer "))
        return std::nullopt;
    const auto it = m_accessTokens.constFind(QString::fromLatin1(request.authorization.mid(7)));
    if (it == m_accessTokens.cend())
        return std::nullopt;
    return *it;
}

FakeDriveServer::Answer FakeDriveServer::drive(const FakeDriveRequest& request)
{
    const auto scope = bearerScope(request);
    if (!scope)
        return {401, driveFakeError(401, QStringLiteral("unauthenticated"))};
    if (!*scope)
        return {403, driveFakeError(403, QStringLiteral("insufficient scope"))};
    const QUrlQuery q(request.query);
    const QString filesPath = QStringLiteral("/drive/v3/files");
    if (request.path == filesPath && request.method == "GET") {
        if (q.queryItemValue(QStringLiteral("spaces")) != QLatin1String("appDataFolder"))
            return {400, driveFakeError(400, QStringLiteral("spaces"))};
        const QString name = driveFakeQueriedName(q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
        QList<FakeDriveFile> listed;
        for (const auto& f : m_files)
            if (name.isEmpty() || f.name == name)
                listed.append(f);
        // Only this exact order is recognised; otherwise files stay in the order they were added.
        // The stable sort also keeps that order between files with equal times.
        if (q.queryItemValue(QStringLiteral("orderBy"), QUrl::FullyDecoded) == QLatin1String("modifiedTime desc"))
            std::stable_sort(listed.begin(), listed.end(),
                             [](const FakeDriveFile& a, const FakeDriveFile& b) { return a.modified > b.modified; });
        // A missing or unreadable size converts to 0 and means no limit. The cut comes after
        // sorting, so a page size of 1 with the order above gives the newest file.
        const int pageSize = q.queryItemValue(QStringLiteral("pageSize")).toInt();
        if (pageSize > 0 && listed.size() > pageSize)
            listed = listed.mid(0, pageSize);
        QJsonArray files;
        for (const auto& f : listed) {
            QJsonObject o{{QStringLiteral("id"), f.id},
                          {QStringLiteral("name"), f.name},
                          {QStringLiteral("modifiedTime"), f.modified.toString(Qt::ISODateWithMs)}};
            // Drive sends sizes as strings. Files added with sizeKnown false leave the key out, so
            // a client can be tested without it.
            if (f.sizeKnown)
                o.insert(QStringLiteral("size"), QString::number(f.content.size()));
            files.append(o);
        }
        return {200, driveFakeJson(QJsonObject{{QStringLiteral("files"), files}})};
    }
    if (request.path == QLatin1String("/upload/drive/v3/files") && request.method == "POST") {
        if (q.queryItemValue(QStringLiteral("uploadType")) != QLatin1String("multipart"))
            return {400, driveFakeError(400, QStringLiteral("uploadType"))};
        const int at = request.contentType.indexOf("boundary=");
        if (!request.contentType.startsWith("multipart/related") || at < 0)
            return {400, driveFakeError(400, QStringLiteral("content type"))};
        // Skips the nine characters of "boundary=" and takes the rest of the header, so the
        // boundary must be the last parameter and unquoted. "boundary=abc" gives the delimiter
        // "--abc".
        const QByteArray boundary = "--" + request.contentType.mid(at + 9);
        // Two parts between the boundaries: the metadata, then the media.
        const int first = request.body.indexOf(boundary);
        // Each search starts after the previous delimiter, and the closing one must carry the
        // extra two dashes. Missing delimiters give negative positions, which are checked before
        // any part is cut out.
        const int second = request.body.indexOf(boundary, first + boundary.size());
        const int closing = request.body.indexOf(QByteArray(boundary + "--"), second + boundary.size());
        if (first < 0 || second < 0 || closing < 0)
            return {400, driveFakeError(400, QStringLiteral("multipart"))};
        // Splits a part at the blank line after its headers. The line break before the next
        // delimiter belongs to the delimiter, so exactly one is removed, and media that itself
        // ends in a line break keeps its own.
        const auto partBody = [&](int from, int to) {
            const QByteArray part = request.body.mid(from, to - from);
            const int headersEnd = part.indexOf("\r\n\r\n");
            QByteArray content = part.mid(headersEnd + 4);
            if (content.endsWith("\r\n"))
                content.chop(2);
            return std::pair{part.left(headersEnd), content};
        };
        const auto [metaHeaders, metadata] = partBody(first + boundary.size(), second);
        const auto [mediaHeaders, media] = partBody(second + boundary.size(), closing);
        if (!metaHeaders.contains("application/json") || !mediaHeaders.contains("application/octet-stream"))
            return {400, driveFakeError(400, QStringLiteral("part types"))};
        // Metadata that is not valid JSON gives an empty object, whose missing parents are refused
        // below.
        const QJsonObject meta = QJsonDocument::fromJson(metadata).object();
        QStringList parents;
        for (const auto& p : meta.value(QStringLiteral("parents")).toArray())
            parents << p.toString();
        if (parents != QStringList{QStringLiteral("appDataFolder")})
            return {400, driveFakeError(400, QStringLiteral("parents"))};
        // Each upload is newer than everything before it.
        QDateTime modified = QDateTime::currentDateTimeUtc();
        // The clock alone is not enough, as files may be added with times ahead of it or within
        // the same millisecond. With the clock at .200 and a stored file at .500, the upload gets
        // .501.
        for (const auto& f : m_files)
            modified = std::max(modified, f.modified.addMSecs(1));
        // An upload under an existing name makes a second file with its own id, so a client that
        // wants one copy has to delete the older one.
        const QString id = addFile(meta.value(QStringLiteral("name")).toString(), media, modified);
        return {200, driveFakeJson(QJsonObject{{QStringLiteral("id"), id},
                                               {QStringLiteral("name"), meta.value(QStringLiteral("name"))},
                                               {QStringLiteral("size"), QString::number(media.size())}})};
    }
    if (request.path.startsWith(filesPath + QLatin1Char('/'))) {
        const QString id = request.path.mid(filesPath.size() + 1);
        const auto it = std::find_if(m_files.begin(), m_files.end(), [&](const FakeDriveFile& f) { return f.id == id; });
        if (it == m_files.end())
            return {404, driveFakeError(404, QStringLiteral("file not found"))};
        if (request.method == "DELETE") {
            m_files.erase(it);
            return {204, {}};
        }
        // A GET without alt=media has no metadata answer here and falls through to the 404 at the
        // end.
        if (request.method == "GET" && q.queryItemValue(QStringLiteral("alt")) == QLatin1String("media"))
            return {200, it->content, "application/octet-stream"};
    }
    return {404, driveFakeError(404, QStringLiteral("not found"))};
}

} // namespace mesavo::test

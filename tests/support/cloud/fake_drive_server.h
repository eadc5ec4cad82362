#pragma once

// A loopback fake of the cloud drive and its sign-in, on an ephemeral port of 127.0.0.1: the authorize page
// (it answers at once with a redirect carrying the code and the state, or a refusal), the token endpoint
// (the code with its PKCE verifier checked, and refresh grants), userinfo, and the Drive files list, multipart
// create, delete and media download. Failures, silence and a request log for the tests.

#include "config/remote_services_config.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <deque>
#include <optional>

namespace mesavo::test {

struct FakeDriveRequest {
    QByteArray method;
    QString path;
    QString query; // decoded
    QByteArray authorization;
    QByteArray contentType;
    QByteArray body;
};

struct FakeDriveFile {
    QString id;
    QString name;
    QByteArray content;
    QStringList parents;
    QDateTime modified; // UTC
    bool sizeKnown = true;
};

class FakeDriveServer : public QAbstractHttpServer {
public:
    // How the authorize page answers.
    enum class Consent { grant, deny, wrongState, withoutDriveScope };

    FakeDriveServer();
    void start(); // throws std::runtime_error when it cannot listen
    QString baseUrl() const;
    // The client, every address pointing here and the given silence limit.
    config::GoogleDriveConfig driveConfig(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    QString clientId = QStringLiteral("fake-client.apps");
    QString email = QStringLiteral("loja@exemplo.com");
    Consent consent = Consent::grant;

    // --- files ---
    QString addFile(const QString& name, const QByteArray& content, const QDateTime& modified, bool sizeKnown = true);
    const QList<FakeDriveFile>& files() const { return m_files; }
    QList<FakeDriveFile> filesNamed(const QString& name) const;

    // --- tokens ---
    // A refresh token as the store would hold it after an earlier sign-in.
    QString issueRefreshToken(bool driveScope = true);
    void revokeAll();
    int codeExchanges() const { return m_codeExchanges; }
    int refreshGrants() const { return m_refreshGrants; }
    QString lastChallengeMethod() const { return m_lastChallengeMethod; }

    // --- failures and the log ---
    // The next count requests of the method (empty: any) whose path contains the fragment answer this status.
    void failNext(const QByteArray& method, const QString& pathFragment, int status, int count = 1);
    // The next such request gets no answer at all (the connection stays open and silent).
    void stallNext(const QByteArray& method, const QString& pathFragment);
    const std::deque<FakeDriveRequest>& requests() const { return m_requests; }
    int count(const QByteArray& method, const QString& pathFragment) const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QByteArray location;
    };
    struct Failure {
        QByteArray method;
        QString fragment;
        int status = 0;
        int count = 1;
        bool stall = false;
    };
    struct PendingCode {
        QString challenge;
        QString redirectUri;
        bool driveScope = true;
    };

    Answer route(const FakeDriveRequest& request);
    Answer authorize(const FakeDriveRequest& request);
    Answer token(const FakeDriveRequest& request);
    Answer drive(const FakeDriveRequest& request);
    std::optional<bool> bearerScope(const FakeDriveRequest& request) const; // none: not signed in
    QString newAccessToken(bool driveScope);

    quint16 m_port = 0;
    QList<FakeDriveFile> m_files;
    QMap<QString, PendingCode> m_codes;
    QMap<QString, bool> m_accessTokens;  // token -> drive scope
    QMap<QString, bool> m_refreshTokens; // token -> drive scope
    std::deque<Failure> m_failures;
    std::deque<FakeDriveRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_stalled;
    int m_serial = 0;
    int m_codeExchanges = 0;
    int m_refreshGrants = 0;
    QString m_lastChallengeMethod;
};

} // namespace mesavo::test

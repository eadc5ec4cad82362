#pragma once

// A loopback fake of the cloud backend's three REST surfaces (accounts and tokens, documents, functions)
// and the analytics endpoint, on an ephemeral port of 127.0.0.1. Users and tokens with settable lifetimes and
// revocation, an in-memory document tree (masks, transforms, preconditions, transactions answering ABORTED on
// a conflict, ordered queries), per-test function handlers, failure injection and a request log.

#include "config/remote_services_config.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace mesavo::test {

struct FakeCloudRequest {
    QByteArray method;
    QString path;     // decoded, without the query
    QString query;
    QByteArray authorization;
    QByteArray body;
};

struct FakeFunctionAnswer {
    int status = 200;
    QByteArray body = "{}";
};

class FakeCloudServer : public QAbstractHttpServer {
public:
    using Json = nlohmann::ordered_json;

    FakeCloudServer();
    // Listens on 127.0.0.1; throws std::runtime_error when it cannot.
    void start();
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    // Every address pointing here, an API key, a project and analytics credentials.
    config::CloudServicesConfig cloudConfig() const;

    // --- accounts ---
    QString addUser(const QString& email, const QString& password, const QString& displayName = {});
    void disableUser(const QString& uid);
    void revokeRefreshTokens(const QString& uid);
    void setTokenLifetimeSeconds(qint64 seconds) { m_tokenLifetime = seconds; }
    // Ends every ID token issued so far (as if their hour had passed).
    void expireIdTokens();
    void setRequireAuth(bool require) { m_requireAuth = require; }
    std::optional<QString> emailOf(const QString& uid) const;
    // The uid of a valid "Bearer" ID token, or none.
    std::optional<QString> uidOfAuthorization(const QByteArray& authorization) const;

    // --- documents (paths relative to the documents root; fields in the database's JSON form) ---
    void putDocument(const QString& path, const Json& fields);
    std::optional<Json> documentFields(const QString& path) const;
    // A plain reading of one field ("totals.pings" in dotted, back-quoted form): the decoded JSON value.
    std::optional<Json> fieldValue(const QString& path, const QString& fieldPath) const;
    std::vector<QString> documentPaths() const;
    // Commits the given number of times in a row answer ABORTED (after the writes would have landed: nothing
    // lands).
    void abortNextCommits(int count) { m_abortCommits = count; }

    // --- functions and analytics ---
    void setFunction(const QString& path, std::function<FakeFunctionAnswer(const FakeCloudRequest&)> handler);
    const std::vector<Json>& analyticsEvents() const { return m_events; }

    // --- failures and the log ---
    // The next count requests whose path contains the fragment answer this status and body.
    void failNext(const QString& pathFragment, int status, QByteArray body = {}, int count = 1);
    // The next count such requests get no answer: the connection is closed.
    void dropNext(const QString& pathFragment, int count = 1);
    const std::vector<FakeCloudRequest>& requests() const { return m_requests; }
    int countRequests(const QString& pathFragment) const;
    void clearLog() { m_requests.clear(); }
    // Seeds users and documents from {"users":[{email,password,displayName}], "documents":{path: fields}}.
    void seed(const Json& json);
    Json dump() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct User {
        QString uid, email, password, displayName;
        bool disabled = false;
    };
    struct Token {
        QString uid;
        qint64 expiresAtMs = 0;
    };
    struct Document {
        Json fields = Json::object();
        QString createTime, updateTime;
        quint64 version = 0;
    };
    struct Transaction {
        std::map<QString, quint64> reads; // path -> version read (0: absent)
    };
    struct Failure {
        QString fragment;
        int status = 0;
        QByteArray body;
        int count = 0;
        bool drop = false;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    Answer route(const FakeCloudRequest& request);
    Answer signIn(const FakeCloudRequest& request, bool signUp);
    Answer refresh(const FakeCloudRequest& request);
    Answer documents(const FakeCloudRequest& request);
    Answer commit(const Json& body);
    Answer runQuery(const QString& parent, const Json& body);
    QString issueIdToken(const QString& uid);
    std::optional<Answer> checkAuth(const FakeCloudRequest& request) const;
    // As the access rules do: a signed-in user reaches "support_users/<uid>" only for its own uid.
    std::optional<Answer> checkSupportUserAccess(const FakeCloudRequest& request, const QStringList& paths) const;
    Json documentJson(const QString& path, const Document& doc) const;
    QString documentsRoot() const;
    QString nowText() const;

    quint16 m_port = 0;
    std::map<QString, User> m_users; // by uid
    std::map<QString, Token> m_idTokens;
    std::map<QString, QString> m_refreshTokens; // token -> uid
    std::map<QString, Document> m_documents;
    std::map<QString, Transaction> m_transactions;
    std::map<QString, std::function<FakeFunctionAnswer(const FakeCloudRequest&)>> m_functions;
    std::vector<Json> m_events;
    std::deque<Failure> m_failures;
    std::vector<FakeCloudRequest> m_requests;
    qint64 m_tokenLifetime = 3600;
    int m_abortCommits = 0;
    int m_nextId = 0;
    bool m_requireAuth = false;
};

} // namespace mesavo::test

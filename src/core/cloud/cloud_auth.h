#pragma once

// Email and password accounts of the backend over its REST surface. The session (uid, e-mail, display name,
// refresh token) is kept in the secret store and survives restarts; the ID token lives in memory only and
// passwords are never kept.

#include "cloud/cloud_errors.h"
#include "config/remote_services_config.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace mesavo::cloud {

class CloudHttp;
class SecretStore;
struct SecretKey;

struct CloudUser {
    QString uid;
    QString email;
    QString displayName;
    bool operator==(const CloudUser&) const = default;
};

// The client code of a server error ("EMAIL_EXISTS : ..." -> "email-already-in-use"); the text after " : "
// is dropped.
QString cloudAuthClientCode(const QString& serverMessage);

class CloudAuth : public QObject {
    Q_OBJECT
public:
    CloudAuth(const config::CloudServicesConfig& config, CloudHttp& http, SecretStore& secrets,
              QObject* parent = nullptr);

    // Reads the stored session, if any; a store that cannot be read counts as signed out.
    QCoro::Task<void> restoreSession();

    std::optional<CloudUser> currentUser() const { return m_user; }
    QCoro::Task<CloudUser> signIn(QString email, QString password);
    QCoro::Task<CloudUser> signUp(QString email, QString password);
    // Local: forgets the stored session.
    QCoro::Task<void> signOut();
    // The signed-in user's ID token, cached until five minutes before it expires; concurrent callers share one
    // refresh. Throws CloudAuthError ("no-current-user" when signed out; a refused refresh signs out).
    QCoro::Task<QString> idToken(bool forceRefresh = false);

    // How many token refreshes went to the server (tests and the benchmark read it).
    int refreshCount() const { return m_refreshCount; }

    static const SecretKey& sessionKey();

Q_SIGNALS:
    // Only when the signed-in user changes (sign-in, sign-out, a session refused), never on a token refresh.
    void userChanged();
    void refreshSettled();

private:
    QCoro::Task<CloudUser> signInWith(const char* endpoint, QString email, QString password);
    QCoro::Task<void> refresh();
    QCoro::Task<void> storeSession();
    QCoro::Task<void> forgetSession();
    void setUser(std::optional<CloudUser> user);

    config::CloudServicesConfig m_config;
    CloudHttp& m_http;
    SecretStore& m_secrets;
    std::optional<CloudUser> m_user;
    QString m_refreshToken;
    QString m_idToken;
    qint64 m_idTokenExpiresAtMs = 0;
    quint64 m_generation = 0; // bumped by every change of user, so a refresh of a former user is dropped
    bool m_refreshing = false;
    std::exception_ptr m_refreshError;
    int m_refreshCount = 0;
};

} // namespace mesavo::cloud

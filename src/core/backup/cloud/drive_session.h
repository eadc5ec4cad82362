#pragma once

// The Google account behind the backup copy. The interactive sign-in runs the authorization-code flow of
// QtNetworkAuth in the system browser, with its answer on 127.0.0.1 and PKCE (S256) added through the
// parameter hook; the silent one is a refresh grant with the refresh token kept in the secret store. The
// access token lives in memory only.

#include "backup/cloud/drive_http.h"
#include "config/remote_services_config.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace mesavo::cloud {
class SecretStore;
class UrlLauncher;
struct SecretKey;
}

namespace mesavo::backup::drive {

inline constexpr const char* kDriveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";
inline constexpr const char* kDriveScopes = "openid email https://www.googleapis.com/auth/drive.appdata";

cloud::SecretKey driveRefreshTokenKey();

struct DriveAccount {
    QString email;
    QString accessToken;
    QDateTime expiresAt; // UTC
    bool driveScope = false;
};

// The PKCE pair: a random verifier and its S256 challenge (base64url without padding).
struct PkcePair {
    QString verifier;
    QString challenge;
    static PkcePair generate();
    static QString challengeOf(const QString& verifier);
};

class DriveSession {
public:
    DriveSession(config::GoogleDriveConfig config, std::shared_ptr<cloud::SecretStore> secrets,
                 std::shared_ptr<cloud::UrlLauncher> launcher);
    ~DriveSession();

    bool configured() const { return !m_config.clientId.trimmed().isEmpty(); }
    const config::GoogleDriveConfig& config() const { return m_config; }
    const std::optional<DriveAccount>& account() const { return m_account; }
    DriveHttp& http() { return m_http; }

    // The stored refresh token, exchanged; none when there is none or it is refused. Throws DriveError when
    // the endpoint cannot be reached.
    QCoro::Task<std::optional<DriveAccount>> signInSilently();
    // The browser flow; none when the user cancels, the state does not match, the drive scope is refused,
    // or nothing comes back within the wait. Throws DriveError when the browser cannot be opened or an
    // endpoint cannot be reached.
    QCoro::Task<std::optional<DriveAccount>> signInInteractive();
    // The account's access token, refreshed when it is about to expire; none without an account.
    QCoro::Task<std::optional<QString>> freshAccessToken();
    // Forgets the account and deletes the refresh token, ignoring failures; no network call.
    QCoro::Task<> signOut();

    // How long the interactive sign-in waits for the browser (5 minutes; tests shorten it).
    void setInteractiveWait(std::chrono::milliseconds wait) { m_interactiveWait = wait; }

private:
    QCoro::Task<QString> fetchEmail(QString accessToken);

    config::GoogleDriveConfig m_config;
    std::shared_ptr<cloud::SecretStore> m_secrets;
    std::shared_ptr<cloud::UrlLauncher> m_launcher;
    DriveHttp m_http;
    std::optional<DriveAccount> m_account;
    std::chrono::milliseconds m_interactiveWait{std::chrono::minutes(5)};
};

} // namespace mesavo::backup::drive

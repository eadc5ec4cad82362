#pragma once

// The one place remote services read their addresses and credentials from: data/remote_services.json beside
// the program, or the file named by MESAVO_REMOTE_SERVICES. As shipped every value is empty, so no service is
// configured and each client fails the way it does without one.

#include <nlohmann/json.hpp>

#include <QString>
#include <QUrl>
#include <chrono>

namespace mesavo::config {

inline constexpr const char* kRemoteServicesEnv = "MESAVO_REMOTE_SERVICES";

struct CloudServicesConfig {
    QString apiKey;
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    QString authBaseUrl = QStringLiteral("https://identitytoolkit.googleapis.com/v1");
    QString tokenBaseUrl = QStringLiteral("https://securetoken.googleapis.com/v1");
    QString firestoreBaseUrl = QStringLiteral("https://firestore.googleapis.com/v1");
    QString functionsBaseUrl; // the maker's functions endpoint; none by default
    QString analyticsUrl = QStringLiteral("https://www.google-analytics.com/mp/collect");
    QString analyticsMeasurementId;
    QString analyticsApiSecret;
    // How often listeners poll, by what they feed.
    std::chrono::milliseconds conversationPoll{5000};
    std::chrono::milliseconds screenPoll{10000};
    std::chrono::milliseconds backgroundPoll{60000};

    // A project to talk to: an API key and a project id, every base address acceptable.
    bool configured() const;
    bool analyticsConfigured() const;
};

struct SupportConfig {
    QString email;
};

struct StoreListingConfig {
    QString webUrl;
    QString marketUrl;
};

// The cloud drive that keeps the backup copy: an installed-app OAuth client and the drive's addresses.
struct GoogleDriveConfig {
    QString clientId;
    QString clientSecret; // an installed app's secret is not confidential, but it is still not shipped
    QString authorizeUrl = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString tokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    QString userInfoUrl = QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo");
    QString driveBaseUrl = QStringLiteral("https://www.googleapis.com/drive/v3");
    QString uploadBaseUrl = QStringLiteral("https://www.googleapis.com/upload/drive/v3");
    std::chrono::milliseconds requestTimeout{30000}; // until an answer begins
};

// The self-updater's hosts, each "host" or "host:port" (443 when no port is given). An empty host is not
// configured: no check is made against it and no download may come from it.
struct UpdatesConfig {
    QString downloadHost;  // the maker's download server: the manifest first, and installers
    QString fallbackHost;  // the manifest when the download server fails, and installers
    QString cloudAppHost;  // installers only
    QString telemetryHost; // where the download events are delivered; never a download source
};

struct RemoteServicesConfig {
    CloudServicesConfig cloud;
    UpdatesConfig updates;
    SupportConfig support;
    StoreListingConfig storeListing;
    GoogleDriveConfig googleDrive;
    // The whole file as read, for the sections other services keep in it ("updates", "online", ...).
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();
    bool loaded = false; // false: no file, or one that could not be read

    // Missing keys keep their defaults; values of another type are ignored. Throws std::runtime_error only for
    // a document that is not an object.
    static RemoteServicesConfig fromJson(const nlohmann::ordered_json& json);
    // The file named by MESAVO_REMOTE_SERVICES, else data/remote_services.json beside the program. A missing or
    // malformed file gives the defaults (not configured) and one warning.
    static RemoteServicesConfig load();
    static RemoteServicesConfig loadFile(const QString& path);
    static QString defaultFilePath();

    // The configuration of this process, read on first use.
    static const RemoteServicesConfig& instance();
    // Tests and scripted runs replace it.
    static void setInstance(RemoteServicesConfig config);
};

// Base addresses must be https; plain http only for a loopback host.
bool isAcceptableServiceUrl(const QUrl& url);

} // namespace mesavo::config

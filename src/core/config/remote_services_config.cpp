/*
 * Reads the remote services' settings from a JSON file into typed structs and decides which
 * services are usable. The path is load, then loadFile, then fromJson, which lays the values found
 * over the structs' defaults; a file that fails to open or parse yields a default object with
 * loaded false. The process-wide copy sits behind a mutex and is filled by the first call to
 * instance() unless setInstance has supplied one. Addresses are stored as written and judged
 * later, when configured() or analyticsConfigured() is asked.
 */
#include "config/remote_services_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QDebug>

#include <mutex>
#include <optional>

namespace mesavo::config {

namespace {

using Json = nlohmann::ordered_json;

// A missing key or a value that is not a string leaves the target's default in place. A blank
// string does overwrite it, with an empty text, so callers that must keep a default test for that
// themselves.
void readText(const Json& section, const char* key, QString& target)
{
    const auto it = section.find(key);
    if (it != section.end() && it->is_string())
        target = QString::fromStdString(it->get<std::string>()).trimmed();
}

// Numbers below 100 are ignored, which keeps a zero, negative or tiny interval from replacing the
// default. Fractions are cut: 250.7 becomes 250 ms, while 99 changes nothing.
void readMilliseconds(const Json& section, const char* key, std::chrono::milliseconds& target)
{
    const auto it = section.find(key);
    if (it != section.end() && it->is_number() && it->get<double>() >= 100)
        target = std::chrono::milliseconds(static_cast<qint64>(it->get<double>()));
}

// Returns a reference into the given document, so that document must outlive it. The fallback is
// static because a reference to a local empty object would dangle.
const Json& sectionOf(const Json& json, const char* name)
{
    static const Json empty = Json::object();
    const auto it = json.find(name);
    return it != json.end() && it->is_object() ? *it : empty;
}

std::mutex g_instanceMutex;
std::optional<RemoteServicesConfig> g_instance;

} // namespace

bool isAcceptableServiceUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The functions address is not part of this test, so it may be empty while the rest counts as
// configured.
bool CloudServicesConfig::configured() const
{
    if (apiKey.isEmpty() || projectId.isEmpty() || databaseId.isEmpty())
        return false;
    for (const QString& base : {authBaseUrl, tokenBaseUrl, firestoreBaseUrl})
        if (!isAcceptableServiceUrl(QUrl(base)))
            return false;
    return true;
}

bool CloudServicesConfig::analyticsConfigured() const
{
    return !analyticsMeasurementId.isEmpty() && !analyticsApiSecret.isEmpty()
        && isAcceptableServiceUrl(QUrl(analyticsUrl));
}

RemoteServicesConfig RemoteServicesConfig::fromJson(const Json& json)
{
    if (!json.is_object())
        throw std::runtime_error("remote services: not a JSON object");
    RemoteServicesConfig config;
    config.raw = json;
    config.loaded = true;
    const Json& cloud = sectionOf(json, "cloud");
    auto& c = config.cloud;
    readText(cloud, "apiKey", c.apiKey);
    readText(cloud, "projectId", c.projectId);
    readText(cloud, "databaseId", c.databaseId);
    // A blank databaseId in the file has just overwritten the default, and configured() would then
    // refuse the whole section.
    if (c.databaseId.isEmpty())
        c.databaseId = QStringLiteral("(default)");
    const auto readBase = [&cloud](const char* key, QString& target) {
        QString value;
        readText(cloud, key, value);
        if (!value.isEmpty()) {
            while (value.endsWith(QLatin1Char('/')))
                value.chop(1);
            target = value;
        }
    };
    readBase("authUrl", c.authBaseUrl);
    readBase("tokenUrl", c.tokenBaseUrl);
    readBase("firestoreUrl", c.firestoreBaseUrl);
    readBase("functionsUrl", c.functionsBaseUrl);
    readBase("analyticsUrl", c.analyticsUrl);
    readText(cloud, "analyticsMeasurementId", c.analyticsMeasurementId);
    readText(cloud, "analyticsApiSecret", c.analyticsApiSecret);
    const Json& polls = sectionOf(cloud, "pollIntervalsMs");
    readMilliseconds(polls, "conversation", c.conversationPoll);
    readMilliseconds(polls, "screens", c.screenPoll);
    readMilliseconds(polls, "background", c.backgroundPoll);
    readText(sectionOf(json, "support"), "email", config.support.email);
    const Json& listing = sectionOf(json, "storeListing");
    readText(listing, "webUrl", config.storeListing.webUrl);
    readText(listing, "marketUrl", config.storeListing.marketUrl);
    const Json& drive = sectionOf(json, "googleDrive");
    auto& d = config.googleDrive;
    readText(drive, "clientId", d.clientId);
    readText(drive, "clientSecret", d.clientSecret);
    const auto readDriveBase = [&drive](const char* key, QString& target) {
        QString value;
        readText(drive, key, value);
        // The slashes are removed before the empty test, so a value made only of slashes also
        // keeps the default.
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
        if (!value.isEmpty())
            target = value;
    };
    readDriveBase("authorizeUrl", d.authorizeUrl);
    readDriveBase("tokenUrl", d.tokenUrl);
    readDriveBase("userInfoUrl", d.userInfoUrl);
    readDriveBase("driveUrl", d.driveBaseUrl);
    readDriveBase("uploadUrl", d.uploadBaseUrl);
    readMilliseconds(drive, "requestTimeoutMs", d.requestTimeout);
    const Json& updates = sectionOf(json, "updates");
    readText(updates, "downloadHost", config.updates.downloadHost);
    readText(updates, "fallbackHost", config.updates.fallbackHost);
    readText(updates, "cloudAppHost", config.updates.cloudAppHost);
    readText(updates, "telemetryHost", config.updates.telemetryHost);
    return config;
}

QString RemoteServicesConfig::defaultFilePath()
{
    const QString fromEnv = qEnvironmentVariable(kRemoteServicesEnv).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath needs an application object; without one the current directory stands in.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("data/remote_services.json"));
}

RemoteServicesConfig RemoteServicesConfig::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[CONFIG] Serviços remotos não configurados: arquivo ausente" << path;
        return {};
    }
    // A configuration file is small; anything larger is not one.
    const QByteArray bytes = file.read(1 << 20);
    try {
        return fromJson(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
    } catch (const std::exception& e) {
        // Both a parse error and fromJson's refusal of a document that is not an object end here.
        qWarning().noquote() << "[CONFIG] Serviços remotos não configurados: arquivo inválido" << path;
        return {};
    }
}

RemoteServicesConfig RemoteServicesConfig::load() { return loadFile(defaultFilePath()); }

const RemoteServicesConfig& RemoteServicesConfig::instance()
{
    // The lock is held through the load, so simultaneous first callers read the file once. The
    // mutex is not recursive: nothing that load() calls may call instance().
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance)
        g_instance = load();
    return *g_instance;
}

// Called before the first instance(), this keeps the file from being read at all.
void RemoteServicesConfig::setInstance(RemoteServicesConfig config)
{
    std::lock_guard lock(g_instanceMutex);
    g_instance = std::move(config);
}

} // namespace mesavo::config

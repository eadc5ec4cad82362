/*
 * Takes the client's two addresses from the "online" section of the remote services' raw JSON,
 * where an absent or non-object section leaves both empty and the timers at their defaults.
 */
#include "online/online_service_config.h"

namespace mesavo::online {

OnlineServiceConfig OnlineServiceConfig::fromRemoteServices(const config::RemoteServicesConfig& services,
                                                            const QString& dataFolder)
{
    OnlineServiceConfig config;
    config.dataFolder = dataFolder;
    const auto section = services.raw.find("online");
    if (section == services.raw.end() || !section->is_object())
        return config;
    // A missing key or a value that is no string reads as empty text.
    const auto text = [&section](const char* key) {
        const auto it = section->find(key);
        return it != section->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed()
                                                       : QString();
    };
    config.deviceApiBaseUrl = text("deviceApiUrl");
    // An empty address gets no slash, otherwise "not configured" would become the address "/".
    if (!config.deviceApiBaseUrl.isEmpty() && !config.deviceApiBaseUrl.endsWith(QLatin1Char('/')))
        config.deviceApiBaseUrl += QLatin1Char('/');
    config.publicMenuBaseUrl = text("publicMenuUrl");
    return config;
}

} // namespace mesavo::online

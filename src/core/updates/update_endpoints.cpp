/*
 * Turns configured host entries into host and port pairs, builds the manifest addresses from them
 * and decides whether a given address belongs to one of them. An entry that parse rejects stays
 * empty and is skipped by the loops here, so a bad setting narrows what is reachable instead of
 * failing.
 */
#include "updates/update_endpoints.h"

namespace mesavo::updates {

std::optional<UpdateHost> UpdateHost::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Read through an address so that "host:port" and "[::1]:port" are taken apart the way requests see them.
    const QUrl probe(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    // Only a bare host, with an optional port and one trailing slash, passes: "host:8443/" gives
    // port 8443, while "host/files" gives none.
    if (!probe.isValid() || probe.host().isEmpty() || !probe.userInfo().isEmpty()
        || (!probe.path().isEmpty() && probe.path() != QLatin1String("/")) || probe.hasQuery() || probe.hasFragment())
        return std::nullopt;
    return UpdateHost{probe.host(), probe.port(443)};
}

bool UpdateHost::matches(const QUrl& url) const
{
    // The name must be equal, so a subdomain does not match; a missing port counts as 443. The
    // scheme is not compared here, which is why allowed checks it first.
    return url.host() == host && url.port(443) == port;
}

QUrl UpdateHost::url(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    if (port != 443)
        url.setPort(port);
    // The path must begin with a slash, or QUrl treats an address that has a host as invalid.
    url.setPath(path);
    return url;
}

UpdateEndpoints UpdateEndpoints::fromConfig(const config::UpdatesConfig& config)
{
    return UpdateEndpoints{UpdateHost::parse(config.downloadHost), UpdateHost::parse(config.fallbackHost),
                           UpdateHost::parse(config.cloudAppHost), UpdateHost::parse(config.telemetryHost)};
}

UpdateEndpoints UpdateEndpoints::fromProcessConfig()
{
    return fromConfig(config::RemoteServicesConfig::instance().updates);
}

QList<QUrl> UpdateEndpoints::manifestUrls() const
{
    QList<QUrl> urls;
    for (const auto* host : {&download, &fallback})
        if (*host)
            urls << (*host)->url(kManifestPath);
    return urls;
}

bool UpdateEndpoints::allowed(const QUrl& url) const
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    // The telemetry host is left out on purpose of this list: events go there, but no installer
    // may come from it.
    for (const auto* host : {&download, &fallback, &cloudApp})
        if (*host && (*host)->matches(url))
            return true;
    return false;
}

QString UpdateEndpoints::serverLabel(const QUrl& url) const
{
    return isDownloadHost(url) ? QStringLiteral("vps") : QStringLiteral("firebase");
}

QSslConfiguration UpdateNetworkOptions::sslConfiguration() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities rather than put in their place, so ordinary certificates
    // keep working.
    if (!extraCaCertificates.isEmpty())
        ssl.setCaCertificates(ssl.caCertificates() + extraCaCertificates);
    return ssl;
}

} // namespace mesavo::updates

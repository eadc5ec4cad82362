#pragma once

#include "config/remote_services_config.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace mesavo::updates {

// One configured host: a name and a port (443 unless the entry says "host:port").
struct UpdateHost {
    QString host;
    int port = 443;

    // Empty or unreadable text gives none: an entry that matches nothing.
    static std::optional<UpdateHost> parse(const QString& text);
    bool matches(const QUrl& url) const;
    QUrl url(const QString& path) const;
};

// The updater's hosts, from the "updates" section of the remote services configuration.
struct UpdateEndpoints {
    std::optional<UpdateHost> download;
    std::optional<UpdateHost> fallback;
    std::optional<UpdateHost> cloudApp;
    std::optional<UpdateHost> telemetry;

    static UpdateEndpoints fromConfig(const config::UpdatesConfig& config);
    static UpdateEndpoints fromProcessConfig();

    // The manifest addresses in the order they are tried; only configured hosts.
    QList<QUrl> manifestUrls() const;
    // May an installer (or a hop of its redirects) be fetched from this address: https, no user information,
    // host and port of one of the three download hosts.
    bool allowed(const QUrl& url) const;
    bool isDownloadHost(const QUrl& url) const { return download && download->matches(url); }
    // The telemetry label of an address: "vps" on the download server, "firebase" anywhere else.
    QString serverLabel(const QUrl& url) const;
};

// The time limits and caps of the updater's exchanges; tests shorten them.
struct UpdateNetworkOptions {
    // Trusted besides the system's authorities (tests' throwaway authority); empty in the program.
    QList<QSslCertificate> extraCaCertificates;
    std::chrono::milliseconds checkTimeout{12000};
    qint64 maxManifestBytes = qint64(1) << 20;
    std::chrono::milliseconds headerTimeout{30000};
    std::chrono::milliseconds chunkTimeout{30000};
    qint64 maxUnannouncedBytes = qint64(1) << 30;
    std::chrono::milliseconds telemetryPostTimeout{3000};

    QSslConfiguration sslConfiguration() const;
};

inline const QString kManifestPath = QStringLiteral("/desktop/manifest.json");
inline const QString kTelemetryPath = QStringLiteral("/api/v1/downloads/events");

} // namespace mesavo::updates

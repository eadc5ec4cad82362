#pragma once

// Finds the host for a terminal without a working saved endpoint: the host's UDP announcement and TCP
// probes of the terminal's own subnet, run together.

#include "lan/local_net_interfaces.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace mesavo::lan {

struct LocalNetDiscoveryConfig {
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 announcementPort = 43211;
    quint16 probePort = 43210;
    std::chrono::milliseconds listenTime{5000};
    std::chrono::milliseconds priorityProbeLimit{800};
    std::chrono::milliseconds batchProbeLimit{1500};
    int batchSize = 20;
};

struct LocalNetDiscoveryResult {
    QString host;
    int port = 0;
    bool operator==(const LocalNetDiscoveryResult&) const = default;
};

class LocalNetClientDiscoveryService {
public:
    using Trace = std::function<void(const QString&)>;
    LocalNetClientDiscoveryService(const LocalNetInterfaceSource& interfaces, LocalNetDiscoveryConfig config,
                                   Trace trace);

    QCoro::Task<std::optional<LocalNetDiscoveryResult>> discoverHost(bool longScan = false);
    QCoro::Task<std::optional<LocalNetDiscoveryResult>> listenForBroadcast();
    QCoro::Task<std::optional<LocalNetDiscoveryResult>> scanNetwork(bool longScan);
    QCoro::Task<std::optional<LocalNetDiscoveryResult>> tryConnectHost(QString host, std::chrono::milliseconds limit);

    static QStringList buildPriorityHosts(const QString& ownAddress, const QString& subnet);
    static std::optional<QString> extractSubnet(const QString& address);
    static const QList<int>& prioritySuffixes();
    // The announced port: the integer after the last ":", or 43210 when it is none or outside 1..65535.
    static int announcedPort(const QString& text);

    // How many probes were started (the long scan's batches keep at most batchSize open).
    int probesStarted() const { return m_probesStarted; }
    int mostProbesOpen() const { return m_mostOpen; }
    QStringList probed() const { return m_probed; }

private:
    const LocalNetInterfaceSource& m_interfaces;
    LocalNetDiscoveryConfig m_config;
    Trace m_trace;
    int m_probesStarted = 0;
    int m_open = 0;
    int m_mostOpen = 0;
    QStringList m_probed;
};

} // namespace mesavo::lan

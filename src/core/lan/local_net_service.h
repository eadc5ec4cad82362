#pragma once

#include "lan/local_net_main_notification.h"
#include "lan/local_net_platform.h"
#include "lan/local_net_session_authorization.h"
#include "lan/local_net_trusted_devices_registry.h"
#include "lan/local_net_types.h"
#include "lan/local_net_udp_broadcast_service.h"
#include "models/json_read.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::lan {

inline constexpr const char* kServerRunningKey = "garcom_server_running";
inline constexpr int kMaxLogLines = 50;

// Where and how fast the host works. The defaults are the product's; tests listen and announce on
// loopback with short timers.
struct LocalNetServiceConfig {
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // The port a host saved as running is brought back on.
    quint16 restartPort = 43210;
    LocalNetUdpBroadcastService::Target announcement;
    std::chrono::milliseconds refusalCloseDelay{1000};
    // A socket that never says hello is closed after this; one waiting for the operator never is.
    std::chrono::milliseconds helloTimeout{30000};
    // An HTTP request whose headers are not complete by then is dropped.
    std::chrono::milliseconds requestHeaderTimeout{10000};
    std::chrono::milliseconds wrongPinDelay{1000};
    std::chrono::milliseconds wrongPinMaxDelay{30000};
    // Qt closes a connection whose frame or message exceeds this (close code 1009).
    qint64 maxIncomingMessageBytes = 8 * 1024 * 1024;
};

struct LocalNetServiceDeps {
    PreferenceStore* preferences = nullptr; // required
    std::shared_ptr<LocalNetPinStore> pinStore;
    std::shared_ptr<KeepAwake> keepAwake;
    std::shared_ptr<HostNotifier> notifier;
    std::shared_ptr<WaiterConnectionRecorder> connectionRecorder;
};

// The host end of the waiters' network: its life (start, stop, restart after the program restarted), its
// status and log, the PIN, the handshake with approvals and trusted devices, and the sockets of the
// connected terminals. Message handling and broadcasts plug in through the hooks below.
class LocalNetService : public QObject {
    Q_OBJECT
public:
    LocalNetService(LocalNetServiceDeps deps, LocalNetServiceConfig config = {}, QObject* parent = nullptr);
    ~LocalNetService() override;

    // --- lifecycle ---
    // Never fails: the outcome is status(), lastError() and the log.
    QCoro::Task<void> start(quint16 port = 43210, bool skipPlatformServices = false);
    QCoro::Task<void> stop();
    QCoro::Task<void> restoreState(bool restartHost = true);
    // Reads the PIN from the protected store and starts with it, so a start never runs on a copy another
    // screen has since replaced. An unreadable store (keyring locked, its prompt cancelled) means no start
    // and nothing written: the status becomes error with the reason.
    QCoro::Task<void> startWithStoredPin(quint16 port = 43210, bool skipPlatformServices = false);
    void configurePin(const QString& pin);
    QCoro::Task<void> stopOnlineOrdersBackgroundRuntime();

    GarcomHostStatus status() const { return m_status; }
    std::optional<QString> lastError() const { return m_lastError; }
    // Whether the host has run at some time since the program started (it may be stopped now).
    bool hasRunThisSession() const { return m_hasRun; }
    quint16 port() const { return m_port; }
    bool isListening() const;
    bool platformServicesEnabled() const { return m_platformServicesEnabled; }
    bool keepAwakeHeld() const;
    bool hostForegroundClaimed() const { return m_fgHostReason; }
    bool announcerRunning() const { return m_udp->isRunning(); }

    // --- runtime state ---
    QStringList logs() const { return m_logLines; }
    QList<LocalNetClientEntry> getClients() const;
    void addLog(const QString& text);
    void notifyClientsChanged(bool silent = true);
    QString displayNameForClient(const QString& clientId) const;
    std::optional<QString> getClientNameByDeviceId(const std::optional<QString>& deviceId) const;

    // --- handshake and trust ---
    // Only a socket whose hello passed the PIN and waits (or is admitted) can be approved; any other
    // throws std::runtime_error "Cliente não encontrado".
    QCoro::Task<void> approveClient(QString clientId);
    // Error "rejected", then close 1000 "Rejected by host" after the refusal delay; frames sent meanwhile get
    // UNAUTHORIZED. Also the connected list's disconnect, which leaves the trust list alone. Throws as above.
    void rejectClient(const QString& clientId);
    QCoro::Task<void> handleNotificationAction(QString action, QString clientId);
    // A button of the host notification: "approve_<id>", "reject_<id>" or "stop_server".
    QCoro::Task<void> handleNotificationButton(QString buttonId);
    QList<TrustedDevice> trustedDevices() const { return m_trusted.devices(); }
    TrustPeriod trustPeriod() const { return m_trusted.trustPeriod(); }
    void setTrustPeriod(TrustPeriod period) { m_trusted.setTrustPeriod(period); }
    // Revoking trust also rejects the device's open sockets at once.
    void removeTrustedDevice(const QString& deviceId);
    void clearAllTrustedDevices();

    // --- what the message handling and broadcasts use ---
    // The initial payload after an approval (orders, menu, payment methods, couriers).
    using InitialPayloadSender = std::function<QCoro::Task<void>(QString clientId)>;
    void setInitialPayloadSender(InitialPayloadSender sender) { m_initialPayload = std::move(sender); }
    // The 21 command and query types, after the socket's approval and session were checked.
    using MessageHandler = std::function<QCoro::Task<void>(QString clientId, Json message)>;
    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
    // Unbinds the application-state listeners when the host stops; the sink is null on a silent stop.
    using StateUnbinder = std::function<void(const LogSink* log)>;
    void setStateUnbinder(StateUnbinder unbinder) { m_unbinder = std::move(unbinder); }

    // Writes one whole text frame; false when the client is gone.
    bool sendToClient(const QString& clientId, const QString& frame);
    // Hands what is buffered for the client to the network now, so a reply does not wait behind the work
    // that follows it on the event loop (a broadcast to every waiter, say).
    void flushClient(const QString& clientId);
    void sendError(const QString& clientId, const QString& code, const QString& message);
    QStringList approvedClientIds() const;
    std::optional<QString> deviceIdOfClient(const QString& clientId) const;
    // The first connected, approved client registered with the device id.
    std::optional<QString> clientIdForDevice(const QString& deviceId) const;
    bool isSessionValid(const QString& clientId) { return m_sessions.isValid(clientId); }

    // The command types the session loop hands to the message handler.
    static const QStringList& commandTypes();
    // The start of a received frame as the log shows it: the first 80 characters with any PIN masked.
    static QString logPreview(const QString& frame);
    // The same for a frame already decoded (none when it did not decode).
    static QString logPreview(const QString& frame, const std::optional<Json>& decoded);

Q_SIGNALS:
    // Each delivered after the change, from the event loop.
    void statusChanged(mesavo::lan::GarcomHostStatus status);
    void logsChanged(QStringList lines);
    void clientsChanged(QList<mesavo::lan::LocalNetClientEntry> clients);
    void trustedDevicesChanged(QList<mesavo::TrustedDevice> devices);

private:
    // The frame fuzzer drives the session loop with sockets that never had a connection.
    friend class LocalNetServiceFrameProbe;

    struct Peer {
        QString id;
        QPointer<QWebSocket> socket;
        QString address;
        GarcomConnectionState state = GarcomConnectionState::pending;
        std::optional<QString> name;
        std::optional<QString> deviceId; // bound by the socket's first hello, for its life
        std::optional<LocalClientRole> role;
        bool helloSeen = false;
        bool helloPassed = false; // its hello passed the PIN: it may be listed and approved
        bool refused = false; // its later frames are ignored until it closes
    };

    void setStatus(GarcomHostStatus status, std::optional<QString> error = std::nullopt);
    template <typename Fn>
    void post(Fn fn);

    // transport
    void bindServer(quint16 port);
    void closeServer();
    void onTcpConnection();
    void inspectRequest(QTcpSocket* socket);
    void onWebSocket();
    void handleWebSocket(QWebSocket* socket, const QString& address);
    void onTextFrame(const QString& clientId, const QString& text);
    void onBinaryFrame(const QString& clientId, const QByteArray& data);
    void onSocketEnd(const QString& clientId, QWebSocket* socket);
    bool ensureAuthorized(Peer& peer);
    void runMessage(const QString& clientId, Json message);

    // handshake
    void onHelloFrame(Peer& peer, Json hello);
    QCoro::Task<void> handleHello(QString clientId, Json hello);
    QCoro::Task<void> sendInitialPayload(QString clientId);
    void recordWaiterConnection(const std::optional<QString>& deviceId);
    void closeLater(const QString& clientId, std::optional<int> code, QString reason, bool cleanAfter);
    void refuseHello(Peer& peer, const QString& code, const QString& message);
    void closeOlderSockets(const QString& clientId);
    void rejectSocketsOfDevices(const QStringList& deviceIds);
    void cleanClientState(const QString& clientId);

    // lifecycle
    void shutdown(const LogSink* log);
    // The stored PIN, trimmed; none when the store cannot be read, which is logged and made the status.
    QCoro::Task<std::optional<QString>> readStoredPin();
    void pinStoreFailure(const std::exception_ptr& error);
    QCoro::Task<void> saveState(bool running, std::optional<QString> pin);
    void foregroundStart(const LogSink& log);
    void foregroundStop(const LogSink& log);
    void foregroundStopWhenUnused(const LogSink& log);
    void updateMainNotification(bool silent);

    Peer* findPeer(const QString& clientId);
    const Peer* findPeer(const QString& clientId) const;
    std::unique_ptr<AppLocalizations> l10n() const;

    LocalNetServiceDeps m_deps;
    LocalNetServiceConfig m_config;
    GarcomHostStatus m_status = GarcomHostStatus::stopped;
    std::optional<QString> m_lastError;
    bool m_hasRun = false;
    quint16 m_port = 43210;
    bool m_platformServicesEnabled = true;
    QString m_pin;
    quint64 m_generation = 0;

    QTcpServer* m_tcp = nullptr;
    QWebSocketServer* m_ws = nullptr;
    LocalNetUdpBroadcastService* m_udp = nullptr;
    std::vector<std::unique_ptr<Peer>> m_peers; // connection order
    quint64 m_nextClientId = 1;
    QHash<QWebSocket*, QString> m_socketAddresses;

    QStringList m_logLines;
    QString m_logPrefix;
    qint64 m_logPrefixSecond = -1;
    bool m_logsPosted = false;
    LocalNetWaiterSessionAuthorization m_sessions;
    PinAttemptThrottle m_throttle;
    LocalNetTrustedDevicesRegistry m_trusted;
    int m_lastApproved = 0;
    int m_lastPending = 0;
    bool m_fgHostReason = false;
    bool m_fgOnlineOrdersReason = false;

    InitialPayloadSender m_initialPayload;
    MessageHandler m_messageHandler;
    StateUnbinder m_unbinder;
};

} // namespace mesavo::lan

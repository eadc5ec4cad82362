/*
 * Runs the host's side of the waiters' network: it opens a TCP port, admits terminals by PIN,
 * remembered device or the operator's approval, and hands their commands to a message handler. A
 * connection passes from onTcpConnection through inspectRequest to onWebSocket and
 * handleWebSocket, which adds a Peer; its frames then reach onTextFrame and go on to the hello
 * steps or, once authorised, to runMessage. Peers and sessions are keyed by client id, and code
 * that waits keeps ids or copies, because a peer can vanish meanwhile. start, stop and
 * restoreState drive the lifecycle, with a generation counter telling a start that it was
 * overtaken. Signals to listeners are queued, not emitted in place.
 */
#include "lan/local_net_service.h"

#include "lan/local_net_hello.h"
#include "lan/local_net_http_request.h"
#include "lan/local_net_localizations.h"
#include "lan/local_net_protocol.h"
#include "lan/local_net_trace.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "state/store/preference_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace mesavo::lan {

namespace {

constexpr qsizetype kLogPreviewChars = 80;

// Lets shutdown(nullptr) still call foregroundStop, which calls its sink without testing it.
void noopLog(const QString&) {}

// Turns a stored exception into a log line. The pointer must not be null, since rethrowing a null
// one is undefined; callers pass one they have just caught or tested.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

QString addressText(const QHostAddress& address)
{
    if (address.isNull())
        return QStringLiteral("Desconhecido");
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Content-Length counts the body by hand: "Expected WebSocket connection" is 29 bytes. Change both
// together, or the client will wait for missing bytes or cut the text.
const QByteArray kBadRequest = QByteArrayLiteral(
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 29\r\n"
    "Connection: close\r\n\r\nExpected WebSocket connection");

} // namespace

// Members are initialised in the order the class declares them, so m_deps and m_config have to
// come before m_throttle and m_trusted, which read them. They read the members because the
// parameters have already been moved from.
LocalNetService::LocalNetService(LocalNetServiceDeps deps, LocalNetServiceConfig config, QObject* parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_config(std::move(config)),
      m_throttle(m_config.wrongPinDelay, m_config.wrongPinMaxDelay),
      m_trusted(*m_deps.preferences, [this](const QString& line) { addLog(line); },
                [this](const QList<TrustedDevice>& devices) {
                    post([this, devices] { Q_EMIT trustedDevicesChanged(devices); });
                })
{
    m_udp = new LocalNetUdpBroadcastService(this);
    m_udp->setTarget(m_config.announcement);
    // Dependencies the caller left empty get the desktop defaults here. From then on the rest of
    // the class uses the PIN store and the notifier without a null test.
    if (!m_deps.pinStore)
        m_deps.pinStore = std::make_shared<KeychainPinStore>([this](const QString& line) { addLog(line); });
    if (!m_deps.keepAwake)
        m_deps.keepAwake = std::make_shared<LogindKeepAwake>();
    if (!m_deps.notifier)
        m_deps.notifier = std::make_shared<ToastHostNotifier>();
}

LocalNetService::~LocalNetService()
{
    // Announcements stop first, so no terminal is invited to a host that is going away. Nothing
    // here writes the saved running flag, so a host that was on when the program ended can be
    // restored at the next start.
    m_udp->stop();
    // The list is emptied before the sockets are touched, so any handler that still runs finds no
    // peer. Each socket is then disconnected from this object, as its end would otherwise call
    // onSocketEnd on a service that is being destroyed.
    const auto peers = std::move(m_peers);
    m_peers.clear();
    for (const auto& peer : peers) {
        if (peer->socket) {
            QObject::disconnect(peer->socket, nullptr, this, nullptr);
            peer->socket->abort();
        }
    }
    closeServer();
    if (m_deps.keepAwake)
        m_deps.keepAwake->release();
}

// Runs fn in a later turn of the event loop. Listeners therefore never run in the middle of a
// change to the peers or the status, and a call still queued when this object dies is dropped with
// it.
template <typename Fn>
void LocalNetService::post(Fn fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// What this desktop shows (its notification, the clients' names, its own failures): the language chosen here.
std::unique_ptr<AppLocalizations> LocalNetService::l10n() const { return lookupInterfaceAppLocalizations(); }

// The gate for onTextFrame: a type that is not listed is only logged and never reaches the message
// handler. A new command must be added here as well as in the handler.
const QStringList& LocalNetService::commandTypes()
{
    static const QStringList types = {
        QStringLiteral("create_order"), QStringLiteral("add_item"), QStringLiteral("remove_item"),
        QStringLiteral("update_item_quantity"), QStringLiteral("update_item_note"),
        QStringLiteral("update_item_served"), QStringLiteral("update_item_additions"),
        QStringLiteral("update_order_adjustments"), QStringLiteral("add_payment"), QStringLiteral("clear_payments"),
        QStringLiteral("remove_payment"), QStringLiteral("set_delivery_settlement_plan"),
        QStringLiteral("get_order_detail"), QStringLiteral("get_customers"), QStringLiteral("create_customer"),
        QStringLiteral("get_delivery_couriers"), QStringLiteral("create_delivery_courier"),
        QStringLiteral("get_menu"), QStringLiteral("request_orders_snapshot"), QStringLiteral("close_order"),
        QStringLiteral("print_order"),
    };
    return types;
}

QString LocalNetService::logPreview(const QString& frame) { return logPreview(frame, LocalNetProtocol::tryDecode(frame)); }

// Takes the already decoded frame so that onTextFrame parses it once. Logs must not show a PIN, so
// masking comes before the cut to 80 characters.
QString LocalNetService::logPreview(const QString& frame, const std::optional<Json>& decoded)
{
    QString shown;
    // A decodable frame is shown re-encoded with its PIN masked, so no spelling of the key slips through.
    if (decoded) {
        if (decoded->contains("pin")) {
            Json masked = *decoded;
            masked["pin"] = "***";
            shown = LocalNetProtocol::dump(masked);
        } else {
            shown = frame;
        }
    } else {
        // Covers text that did not parse, where the key can only be found by pattern. The closing
        // quote is optional, so a frame cut off as {"pin":"12 becomes {"pin":"***"; a value
        // without quotes is replaced up to the next comma, brace or blank.
        static const QRegularExpression pinValue(
            QStringLiteral(R"((\\?"pin\\?"\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\s]*))"),
            QRegularExpression::CaseInsensitiveOption);
        shown = frame;
        shown.replace(pinValue, QStringLiteral(R"(\1"***")"));
    }
    return shown.left(kLogPreviewChars);
}

// ---------------------------------------------------------------- runtime state

void LocalNetService::addLog(const QString& text)
{
    // A waiter's command and the pushes after it log dozens of lines within one second.
    const qint64 second = Clock::currentEpochMicroseconds() / 1000000;
    // The time is formatted only when the second changes; lines within the same second reuse the
    // prefix. At 9:05:03 it is "[09:05:03] ".
    if (second != m_logPrefixSecond) {
        const LocalDateTime now = Clock::now();
        m_logPrefix = QStringLiteral("[%1:%2:%3] ")
                          .arg(now.hour(), 2, 10, QLatin1Char('0'))
                          .arg(now.minute(), 2, 10, QLatin1Char('0'))
                          .arg(now.second(), 2, 10, QLatin1Char('0'));
        m_logPrefixSecond = second;
    }
    m_logLines.append(m_logPrefix + text);
    // Drops the oldest lines, so the log never holds more than kMaxLogLines.
    while (m_logLines.size() > kMaxLogLines)
        m_logLines.removeFirst();
    // Listeners get the whole log once per event-loop turn, however many lines that turn added.
    if (!m_logsPosted) {
        // The flag is cleared before the signal goes out, so a line that a listener adds while
        // handling it causes another post instead of being missed.
        m_logsPosted = true;
        post([this] {
            m_logsPosted = false;
            Q_EMIT logsChanged(m_logLines);
        });
    }
}

// Builds a fresh copy in the order of connection. Refused peers are missing too, because
// refuseHello clears helloPassed.
QList<LocalNetClientEntry> LocalNetService::getClients() const
{
    QList<LocalNetClientEntry> list;
    // A socket is listed once its hello passed the PIN; before that it is nobody to approve.
    for (const auto& p : m_peers)
        if (p->helloPassed)
            list.append({p->id, p->address.isEmpty() ? l10n()->uiDesconhecido() : p->address, p->state, p->name});
    return list;
}

// The list is copied now and delivered later, so listeners see the state at the moment of the call
// even if peers change before the event loop gets to it. Call this after the change, not before.
void LocalNetService::notifyClientsChanged(bool silent)
{
    const auto clients = getClients();
    post([this, clients] { Q_EMIT clientsChanged(clients); });
    updateMainNotification(silent);
}

// Returns early until the status is running, which is why start sets the status before calling it.
// The last shown counts are remembered, and they move only when the plan reports a change.
void LocalNetService::updateMainNotification(bool silent)
{
    if (m_status != GarcomHostStatus::running || !m_platformServicesEnabled)
        return;
    const auto catalogue = l10n();
    const auto plan = buildLocalNetMainNotification(getClients(), m_lastApproved, m_lastPending, silent, *catalogue);
    if (!plan.changed)
        return;
    m_lastApproved = plan.approvedCount;
    m_lastPending = plan.pendingCount;
    m_deps.notifier->show(catalogue->networkNotificationTitle(), plan.text, plan.buttons);
}

QString LocalNetService::displayNameForClient(const QString& clientId) const
{
    const Peer* p = findPeer(clientId);
    if (p && p->name && !p->name->trimmed().isEmpty())
        return p->name->trimmed();
    const auto catalogue = l10n();
    const QString address = p && !p->address.isEmpty() ? p->address : catalogue->uiDispositivo();
    return catalogue->waiterRoleLabel() + u' ' + address.section(u'.', -1);
}

// An approved live connection is asked first, then the stored devices. A matching peer ends the
// search even when it has no name, so the result can be none although a stored name exists.
std::optional<QString> LocalNetService::getClientNameByDeviceId(const std::optional<QString>& deviceId) const
{
    if (!deviceId || deviceId->isEmpty())
        return std::nullopt;
    for (const auto& p : m_peers)
        if (p->deviceId == deviceId && p->state == GarcomConnectionState::approved)
            return p->name;
    if (auto name = m_trusted.getNameByDeviceId(*deviceId); name && !name->isEmpty())
        return name;
    return std::nullopt;
}

// The pointer stays valid while other peers come and go, since each Peer is held through its own
// pointer. It dies when this client is cleaned up, so look it up again after a wait.
LocalNetService::Peer* LocalNetService::findPeer(const QString& clientId)
{
    for (auto& p : m_peers)
        if (p->id == clientId)
            return p.get();
    return nullptr;
}

const LocalNetService::Peer* LocalNetService::findPeer(const QString& clientId) const
{
    for (const auto& p : m_peers)
        if (p->id == clientId)
            return p.get();
    return nullptr;
}

// Lists approved peers whose socket object still exists, without asking whether it is connected.
// sendToClient makes that test and returns false.
QStringList LocalNetService::approvedClientIds() const
{
    QStringList ids;
    for (const auto& p : m_peers)
        if (p->state == GarcomConnectionState::approved && p->socket)
            ids.append(p->id);
    return ids;
}

std::optional<QString> LocalNetService::deviceIdOfClient(const QString& clientId) const
{
    const Peer* p = findPeer(clientId);
    return p ? p->deviceId : std::nullopt;
}

std::optional<QString> LocalNetService::clientIdForDevice(const QString& deviceId) const
{
    // Only an admitted socket: anyone can claim an id in a hello that is still waiting.
    for (const auto& p : m_peers)
        if (p->deviceId == deviceId && p->state == GarcomConnectionState::approved && p->socket
            && p->socket->state() == QAbstractSocket::ConnectedState)
            return p->id;
    return std::nullopt;
}

// True means that the frame was handed to a connected socket, not that the terminal has received
// it.
bool LocalNetService::sendToClient(const QString& clientId, const QString& frame)
{
    Peer* p = findPeer(clientId);
    if (!p || !p->socket || p->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    p->socket->sendTextMessage(frame);
    return true;
}

// Pushes out what the socket has buffered now instead of in a later turn of the event loop. Does
// nothing for a client that is unknown or no longer connected.
void LocalNetService::flushClient(const QString& clientId)
{
    Peer* p = findPeer(clientId);
    if (p && p->socket && p->socket->state() == QAbstractSocket::ConnectedState)
        p->socket->flush();
}

void LocalNetService::sendError(const QString& clientId, const QString& code, const QString& message)
{
    if (!sendToClient(clientId, LocalNetProtocol::encodeError(code, message)))
        addLog(QStringLiteral("Erro ao enviar erro: cliente %1 desconectado").arg(clientId));
}

// Ends the session and destroys the Peer, so pointers to it are invalid afterwards. clientId is
// still read while peers are being removed: pass a copy, never a reference to the peer's own id.
// Calling it for a client that is already gone changes nothing in the list.
void LocalNetService::cleanClientState(const QString& clientId)
{
    m_sessions.revoke(clientId);
    std::erase_if(m_peers, [&](const auto& p) { return p->id == clientId; });
}

// ---------------------------------------------------------------- transport

bool LocalNetService::isListening() const { return m_tcp && m_tcp->isListening(); }

// Throws when the port cannot be opened; start catches that and undoes its earlier steps. m_tcp is
// set only after listen succeeded, so a non-null m_tcp means that an acceptor exists.
void LocalNetService::bindServer(quint16 port)
{
    auto* tcp = new QTcpServer(this);
    if (!tcp->listen(m_config.listenAddress, port)) {
        // Read before the delete, because the text belongs to the server object.
        const QString error = tcp->errorString();
        delete tcp;
        throw std::runtime_error(QStringLiteral("Falha ao abrir a porta %1: %2").arg(port).arg(error).toStdString());
    }
    m_tcp = tcp;
    // This server never listens itself. It only performs the upgrade on sockets that
    // inspectRequest passes to it.
    m_ws = new QWebSocketServer(QStringLiteral("Mesavo"), QWebSocketServer::NonSecureMode, this);
    connect(m_tcp, &QTcpServer::newConnection, this, &LocalNetService::onTcpConnection);
    connect(m_ws, &QWebSocketServer::newConnection, this, &LocalNetService::onWebSocket);
    connect(m_ws, &QWebSocketServer::serverError, this, [this](QWebSocketProtocol::CloseCode code) {
        addLog(QStringLiteral("✗ Erro no upgrade: ") + m_ws->errorString() + QStringLiteral(" (%1)").arg(int(code)));
    });
}

// Can be called again, or after a start that failed halfway, because each pointer is tested and
// then cleared. Sockets already upgraded are not touched here: onWebSocket gave them other
// parents, so neither the search for children nor the deletes reach them.
void LocalNetService::closeServer()
{
    if (m_ws) {
        m_ws->close();
        delete m_ws;
        m_ws = nullptr;
    }
    if (m_tcp) {
        m_tcp->close();
        // Connections still in their HTTP request are dropped with the server.
        for (QTcpSocket* raw : m_tcp->findChildren<QTcpSocket*>())
            raw->abort();
        delete m_tcp;
        m_tcp = nullptr;
    }
}

// One signal can stand for several waiting connections, hence the loop.
void LocalNetService::onTcpConnection()
{
    while (m_tcp && m_tcp->hasPendingConnections()) {
        QTcpSocket* socket = m_tcp->nextPendingConnection();
        // Drops a client that connects but does not finish its request headers in time. The timer
        // is a child of the socket and goes with it; inspectRequest deletes it earlier, once the
        // head is complete.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        deadline->start(m_config.requestHeaderTimeout);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspectRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected raise no further signal, so they are
        // looked at right away.
        if (socket->bytesAvailable() > 0)
            inspectRequest(socket);
    }
}

// Called for each arrival of data until the request head is complete, then decides once: upgrade,
// refuse or drop. An incomplete head simply returns and leaves the deadline timer running.
void LocalNetService::inspectRequest(QTcpSocket* socket)
{
    // Peek only: an upgrade request is read again by the WebSocket server.
    const HttpRequestHead head = readHttpRequestHead(socket->peek(kMaxRequestHeaderBytes + 4));
    if (head == HttpRequestHead::incomplete)
        return;
    if (head == HttpRequestHead::tooLarge) {
        socket->abort();
        return;
    }
    // The decision is made, so later data must not bring the socket back here, and the header
    // deadline must not abort a connection that has been accepted.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    for (QTimer* t : socket->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        delete t;
    const QString address = addressText(socket->peerAddress());
    addLog(QStringLiteral("🎯 REQUISIÇÃO HTTP de ") + address);
    if (head == HttpRequestHead::webSocketUpgrade) {
        addLog(QStringLiteral("🔄 É requisição WebSocket, fazendo upgrade..."));
        // From here the WebSocket side decides how long the socket lives. If this deleteLater
        // stayed connected, the socket would have a second owner when it disconnects.
        disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
        // Replies are small frames sent at once: they must not wait for the terminal's delayed ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_ws->handleConnection(socket);
        return;
    }
    addLog(QStringLiteral("✗ Não é requisição WebSocket"));
    // disconnectFromHost waits until the written answer has gone out, and the disconnected handler
    // set in onTcpConnection then deletes the socket.
    socket->write(kBadRequest);
    socket->disconnectFromHost();
}

void LocalNetService::onWebSocket()
{
    while (m_ws && m_ws->hasPendingConnections()) {
        QWebSocket* socket = m_ws->nextPendingConnection();
        // The upgraded socket starts as a child of m_ws. Taking it over here keeps it alive when
        // closeServer deletes that object.
        socket->setParent(this);
        // The TCP socket under it stays a child of the acceptor; hand it to the WebSocket so that it lives
        // exactly as long as the WebSocket does, and closing the acceptor cannot pull it away.
        if (m_tcp) {
            for (QTcpSocket* raw : m_tcp->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
                // The pair of remote address and port tells one client connection from another on
                // this listener, so it finds the TCP socket that belongs to this WebSocket.
                if (raw->peerPort() == socket->peerPort() && raw->peerAddress() == socket->peerAddress()) {
                    raw->setParent(socket);
                    break;
                }
            }
        }
        // Qt closes a connection whose frame or message is larger (close code 1009).
        socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(m_config.maxIncomingMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(m_config.maxIncomingMessageBytes));
        const QString address = addressText(socket->peerAddress());
        addLog(QStringLiteral("✓ Upgrade completo! Iniciando handler..."));
        handleWebSocket(socket, address);
    }
}

// Registers the connection as a Peer that has no rights yet, and speaks first by sending the
// host's hello. Only the terminal's own hello can move it on from there.
void LocalNetService::handleWebSocket(QWebSocket* socket, const QString& address)
{
    addLog(QStringLiteral("Nova conexão de ") + address);
    auto peer = std::make_unique<Peer>();
    peer->id = QString::number(m_nextClientId++);
    peer->socket = socket;
    peer->address = address;
    // The handlers capture the id and not the Peer, and look it up on each event, because the peer
    // may be removed while its socket still emits signals.
    const QString id = peer->id;
    m_peers.push_back(std::move(peer));

    connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) { onTextFrame(id, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& data) { onBinaryFrame(id, data); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, id, socket](QAbstractSocket::SocketError) {
        // A remote close also raises disconnected, and onSocketEnd logs it and cleans up. Handling
        // it here would remove the peer first, and the line with the close code would be lost.
        if (socket->error() == QAbstractSocket::RemoteHostClosedError)
            return; // the end that follows says it
        addLog(QStringLiteral("✗ Erro: ") + socket->errorString());
        cleanClientState(id);
        notifyClientsChanged(true);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, id, socket] { onSocketEnd(id, socket); });

    socket->sendTextMessage(LocalNetProtocol::encodeHelloHost());
    addLog(QStringLiteral("Hello enviado"));
    addLog(QStringLiteral("Handler configurado, aguardando hello do cliente"));

    // A timeout of zero turns the check off. helloSeen is set as soon as a hello arrives, so a
    // terminal whose hello is being held back by the throttle is not closed here.
    if (m_config.helloTimeout.count() > 0) {
        QTimer::singleShot(m_config.helloTimeout, this, [this, id] {
            Peer* p = findPeer(id);
            if (!p || p->helloSeen || !p->socket)
                return;
            addLog(QStringLiteral("⏱ Sem hello do cliente - conexão encerrada"));
            p->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Hello timeout"));
        });
    }
}

// Also runs for peers that were removed earlier, by the error handler or by closeOlderSockets; the
// log line is then skipped, and only the socket is left to release.
void LocalNetService::onSocketEnd(const QString& clientId, QWebSocket* socket)
{
    // Counted before the removal, so the leaving peer is subtracted: with 3 peers it reports 2.
    // The number is used only if the peer is still in the list.
    const int remaining = static_cast<int>(m_peers.size()) - 1;
    const QString code = QString::number(int(socket->closeCode()));
    const QString reason = socket->closeReason().isEmpty() ? QStringLiteral("null") : socket->closeReason();
    if (findPeer(clientId))
        addLog(QStringLiteral("← Desconectado [code=%1, reason=%2] (%3 restantes)").arg(code, reason).arg(remaining));
    cleanClientState(clientId);
    notifyClientsChanged(true);
    // Runs inside one of the socket's own signals, so it must not be deleted directly.
    socket->deleteLater();
}

// The single entry for text frames. A refused peer is ignored without a log line, a hello is
// accepted in any state and judged further on, and both pings and commands must pass
// ensureAuthorized first.
void LocalNetService::onTextFrame(const QString& clientId, const QString& text)
{
    Peer* peer = findPeer(clientId);
    if (!peer || peer->refused)
        return;
    auto decoded = LocalNetProtocol::tryDecode(text);
    addLog(QStringLiteral("← Recebido: ") + logPreview(text, decoded) + QStringLiteral("..."));
    if (!decoded) {
        addLog(QStringLiteral("✗ JSON inválido"));
        return;
    }
    const std::optional<QString> type = json::textForm(json::find(*decoded, "type"));
    if (type == QLatin1String("hello")) {
        onHelloFrame(*peer, std::move(*decoded));
    } else if (type == QLatin1String("ping")) {
        if (ensureAuthorized(*peer))
            peer->socket->sendTextMessage(QString::fromLatin1(kPongFrame));
    } else if (type && commandTypes().contains(*type)) {
        if (ensureAuthorized(*peer))
            runMessage(clientId, std::move(*decoded));
    } else {
        addLog(QStringLiteral("? Tipo: ") + type.value_or(QStringLiteral("null")));
    }
}

// Binary data is turned into text for the log only. It is never decoded as a command and gets no
// answer, but the connection stays open.
void LocalNetService::onBinaryFrame(const QString& clientId, const QByteArray& data)
{
    Peer* peer = findPeer(clientId);
    if (!peer || peer->refused)
        return;
    addLog(QStringLiteral("← Recebido: ") + logPreview(QString::fromUtf8(data)) + QStringLiteral("..."));
    addLog(QStringLiteral("✗ JSON inválido"));
}

// Checks both the approval and the time limit of its session, on each ping and command, so an
// expiry takes effect with the next frame. On false the terminal has already been sent an error,
// and the caller should just stop.
bool LocalNetService::ensureAuthorized(Peer& peer)
{
    if (peer.state != GarcomConnectionState::approved) {
        sendError(peer.id, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Cliente não autorizado"));
        return false;
    }
    if (!m_sessions.isValid(peer.id)) {
        // Marks the peer as rejected before closing. Frames that still arrive then fail the first
        // test, and onHelloFrame will not admit the same socket again.
        peer.state = GarcomConnectionState::rejected;
        sendError(peer.id, QStringLiteral("AUTHORIZATION_EXPIRED"),
                  QStringLiteral("A autorizacao desta sessao expirou. Conecte novamente."));
        if (peer.socket)
            peer.socket->close(QWebSocketProtocol::CloseCode(4003), QStringLiteral("Session authorization expired"));
        return false;
    }
    return true;
}

// Takes a message that has passed ensureAuthorized. Two commands from one terminal can overlap, so
// the handler must not count on the first being finished when the second begins.
void LocalNetService::runMessage(const QString& clientId, Json message)
{
    if (!m_messageHandler)
        return;
    // Started and not waited for: the next frame of the socket does not wait for this one.
    [](LocalNetService* self, MessageHandler handler, QString id, Json msg) -> QCoro::Task<void> {
        QPointer<LocalNetService> guard(self);
        try {
            co_await handler(id, std::move(msg));
        } catch (...) {
            if (guard)
                guard->addLog(QStringLiteral("✗ Erro ao processar mensagem: ") + errorText(std::current_exception()));
        }
    }(this, m_messageHandler, clientId, std::move(message));
}

// ---------------------------------------------------------------- handshake

void LocalNetService::onHelloFrame(Peer& peer, Json hello)
{
    // A rejected or disconnected socket cannot talk its way back in while its close is pending.
    if (peer.state == GarcomConnectionState::rejected) {
        sendError(peer.id, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Cliente não autorizado"));
        return;
    }
    // One socket, one device: the first hello binds the id, and a later one naming another is refused.
    const std::optional<QString> deviceId = parseLocalNetHelloRequest(hello).deviceId;
    // None counts as a value here: a socket whose first hello had no id cannot name one later.
    // Without this rule one connection could try device id after device id.
    if (peer.helloSeen && deviceId != peer.deviceId) {
        addLog(QStringLiteral("✗ Hello com outro dispositivo na mesma conexão - conexão rejeitada"));
        refuseHello(peer, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Cliente não autorizado"));
        return;
    }
    peer.helloSeen = true;
    peer.deviceId = deviceId;
    // The delay belongs to the address and not to the socket, so closing the connection and
    // opening a new one does not reset it.
    const auto wait = m_throttle.reserve(peer.address, std::chrono::steady_clock::now());
    const QString id = peer.id;
    if (wait.count() <= 0) {
        handleHello(id, std::move(hello));
        return;
    }
    QTimer::singleShot(wait, this, [this, id, hello = std::move(hello)]() mutable {
        // During the delay the peer may have left, been refused or been rejected by the operator,
        // so it is looked up and tested again.
        Peer* p = findPeer(id);
        if (p && !p->refused && p->state != GarcomConnectionState::rejected)
            handleHello(id, std::move(hello));
    });
}

// Order matters: the error has to be sent while the socket is open, and the close follows after a
// delay so that the frame can arrive. Until then, refused makes further frames ignored and stops a
// delayed hello. The Peer itself stays until its socket reports the end.
void LocalNetService::refuseHello(Peer& peer, const QString& code, const QString& message)
{
    sendError(peer.id, code, message);
    peer.state = GarcomConnectionState::rejected;
    peer.refused = true;
    peer.helloPassed = false;
    m_sessions.revoke(peer.id);
    notifyClientsChanged(true);
    closeLater(peer.id, std::nullopt, QString(), false);
}

// Must be called once clientId has been accepted, or an unapproved socket could push out the live
// one. A peer without a device id replaces nothing.
void LocalNetService::closeOlderSockets(const QString& clientId)
{
    const Peer* admitted = findPeer(clientId);
    if (!admitted || !admitted->deviceId || admitted->deviceId->isEmpty())
        return;
    // A terminal whose link dropped comes back on a new socket before the old one is seen to close; the
    // device's acknowledgements must reach the live one.
    QStringList older;
    for (const auto& p : m_peers) {
        // Peers are kept in order of connection, so reaching the admitted one ends the search.
        // With peers 4 (device A), 7 (device B) and 9 (device A), admitting 9 closes only 4, while
        // admitting 4 closes none.
        if (p->id == clientId)
            break;
        if (p->deviceId == admitted->deviceId)
            older.append(p->id);
    }
    // A second loop, because cleanClientState removes entries from the list the first one walks.
    // The socket pointer is taken before the clean-up, as the Peer that holds it is destroyed
    // there.
    for (const QString& id : older) {
        QPointer<QWebSocket> socket = findPeer(id)->socket;
        addLog(QStringLiteral("Conexão anterior do mesmo dispositivo encerrada"));
        cleanClientState(id);
        if (!socket)
            continue;
        socket->close();
        // A dead link never answers the closing handshake, so whatever is not closed after the
        // delay is aborted.
        QTimer::singleShot(m_config.refusalCloseDelay, this, [socket] {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        });
    }
    if (!older.isEmpty())
        notifyClientsChanged(true);
}

// Takes its arguments by value because a coroutine can outlive its caller's variables.
// evaluateLocalNetHello makes the decision; this method applies it to the peer, the throttle and
// the sessions.
QCoro::Task<void> LocalNetService::handleHello(QString clientId, Json hello)
{
    QPointer<LocalNetService> guard(this);
    Peer* peer = findPeer(clientId);
    if (!peer)
        co_return;
    const LocalNetHelloRequest request = parseLocalNetHelloRequest(hello);
    const std::optional<TrustedDevice> trusted =
        request.deviceId ? m_trusted.findByDeviceId(*request.deviceId) : std::nullopt;
    const LocalNetHelloDecision decision =
        evaluateLocalNetHello(peer->address, request, m_pin, duration(m_trusted.trustPeriod()), trusted);

    peer->role = request.role;
    // A repeated hello without a name keeps the name given earlier.
    if (request.name)
        peer->name = request.name;
    addLog(QStringLiteral("👤 Solicitação de ") + decision.roleLabel + QStringLiteral(": ") + decision.displayName
           + QStringLiteral(" (PIN: ") + (request.pin.isEmpty() ? QStringLiteral("não informado") : QStringLiteral("***"))
           + u')');

    switch (decision.outcome) {
    case LocalNetHelloOutcome::rejectInvalidPin:
    case LocalNetHelloOutcome::rejectUnsupportedRole: {
        const bool wrongPin = decision.outcome == LocalNetHelloOutcome::rejectInvalidPin;
        // An unsupported role counts as a failure just as a wrong PIN does, so it adds to the
        // delay for this address.
        m_throttle.recordFailure(peer->address, std::chrono::steady_clock::now());
        addLog(wrongPin ? QStringLiteral("✗ PIN incorreto - conexão rejeitada automaticamente")
                        : QStringLiteral("Papel de cliente nao suportado - conexao rejeitada automaticamente"));
        refuseHello(*peer, decision.errorCode, decision.errorMessage);
        co_return;
    }
    case LocalNetHelloOutcome::autoApproved: {
        m_throttle.recordSuccess(peer->address);
        addLog(QStringLiteral("✅ Dispositivo confiável reconhecido - aprovando automaticamente"));
        addLog(QStringLiteral("   Última aprovação: ") + decision.trustedDevice->approvedAgo(*l10n()));
        peer->helloPassed = true;
        peer->state = GarcomConnectionState::approved;
        // The session is granted before the acknowledgement goes out, since the terminal may send
        // a command as soon as it reads it and ensureAuthorized needs the session to exist.
        m_sessions.grant(clientId, duration(m_trusted.trustPeriod()));
        closeOlderSockets(clientId);
        sendToClient(clientId, LocalNetProtocol::encodeAck(QStringLiteral("conectado")));
        // Copied before the wait. The terminal can disconnect while the payload is being sent, and
        // peer would then point to a destroyed object.
        const std::optional<QString> deviceId = peer->deviceId;
        co_await sendInitialPayload(clientId);
        if (!guard)
            co_return;
        recordWaiterConnection(deviceId);
        notifyClientsChanged(true);
        co_return;
    }
    case LocalNetHelloOutcome::pendingApproval:
        // Waiting is not admission: a socket that keeps saying hello with guessed device ids is slowed as
        // wrong PINs are, until the operator approves it.
        m_throttle.recordFailure(peer->address, std::chrono::steady_clock::now());
        // Puts the peer in the list shown to the operator and is what approveClient asks for. The
        // state is not approved, so commands are still turned away.
        peer->helloPassed = true;
        if (decision.trustedDevice)
            addLog(QStringLiteral("⚠️ Dispositivo conhecido mas período expirado - requer nova aprovação"));
        addLog(QStringLiteral("⏳ Aguardando aprovação do host"));
        sendToClient(clientId, LocalNetProtocol::encodePendingApproval());
        addLog(QStringLiteral("📢 Solicitação de conexão: ") + decision.displayName);
        notifyClientsChanged(false);
        co_return;
    }
}

// A failing payload is logged and goes no further, so the terminal stays approved. With no sender
// set there is nothing to do.
QCoro::Task<void> LocalNetService::sendInitialPayload(QString clientId)
{
    if (!m_initialPayload)
        co_return;
    QPointer<LocalNetService> guard(this);
    std::exception_ptr failure;
    try {
        // A copy kept in the coroutine's frame, so replacing m_initialPayload or losing the
        // service during the wait does not destroy the callable that is running.
        InitialPayloadSender sender = m_initialPayload;
        co_await sender(clientId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard)
        addLog(QStringLiteral("⚠️ Erro ao enviar carga inicial: ") + errorText(failure));
}

void LocalNetService::recordWaiterConnection(const std::optional<QString>& deviceId)
{
    if (!m_deps.connectionRecorder)
        return;
    try {
        m_deps.connectionRecorder->logWaiterConnection(deviceId);
    } catch (...) {
        // usage metrics never fail an approval
    }
}

// The delay gives an error frame sent just before it time to arrive. cleanAfter tells whether the
// Peer is removed along with the close or left for onSocketEnd to remove.
void LocalNetService::closeLater(const QString& clientId, std::optional<int> code, QString reason, bool cleanAfter)
{
    Peer* p = findPeer(clientId);
    if (!p)
        return;
    QPointer<QWebSocket> socket = p->socket;
    QTimer::singleShot(m_config.refusalCloseDelay, this, [this, socket, clientId, code, reason, cleanAfter] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            // Qt always writes a status code; 1000 with no reason stands for a close without one.
            socket->close(QWebSocketProtocol::CloseCode(code.value_or(QWebSocketProtocol::CloseCodeNormal)), reason);
        }
        // The socket's own end may have cleaned up already. Testing for the peer avoids telling
        // listeners twice about one departure.
        if (cleanAfter && findPeer(clientId)) {
            cleanClientState(clientId);
            notifyClientsChanged(true);
        }
    });
}

// The operator's yes. It throws when the client cannot be admitted, and the awaiting caller
// receives that; handleNotificationAction turns it into a log line. The steps match the automatic
// approval in handleHello, with storing the device added.
QCoro::Task<void> LocalNetService::approveClient(QString clientId)
{
    QPointer<LocalNetService> guard(this);
    Peer* peer = findPeer(clientId);
    // A socket that never passed the PIN, or was refused or rejected, is nobody the operator can let in.
    if (!peer || !peer->socket || !peer->helloPassed || peer->refused || peer->state == GarcomConnectionState::rejected)
        throw std::runtime_error("Cliente não encontrado");
    peer->state = GarcomConnectionState::approved;
    // The same period limits this session and the later recognition of the device, so one setting
    // covers both.
    m_sessions.grant(clientId, duration(m_trusted.trustPeriod()));
    m_throttle.recordSuccess(peer->address);
    closeOlderSockets(clientId);
    sendToClient(clientId, LocalNetProtocol::encodeAck(QStringLiteral("conectado")));
    // Name, device id and address are taken from the peer now, while it surely exists; after the
    // wait only these copies are used.
    const QString display = displayNameForClient(clientId);
    const std::optional<QString> deviceId = peer->deviceId;
    const QString address = peer->address.isEmpty() ? QStringLiteral("unknown") : peer->address;
    addLog(QStringLiteral("✓ Garcom ") + display + QStringLiteral(" aprovado"));
    // Without a device id there is nothing a later hello could be matched with, so nothing is
    // stored. A failure to store is logged only, and the terminal keeps its approval for this
    // session.
    if (deviceId && !deviceId->isEmpty()) {
        try {
            m_trusted.addOrUpdateTrustedDevice(*deviceId, address, display, name(LocalClientRole::garcom));
        } catch (const std::exception& e) {
            addLog(QStringLiteral("Erro ao salvar dispositivos confiáveis: ") + QString::fromUtf8(e.what()));
        }
    }
    co_await sendInitialPayload(clientId);
    if (!guard)
        co_return;
    recordWaiterConnection(deviceId);
    notifyClientsChanged(true);
}

// Throws when the client is gone. The session ends at once, but the peer stays listed as rejected
// until the delayed close removes it, so the error frame can still be sent and its name still be
// shown.
void LocalNetService::rejectClient(const QString& clientId)
{
    Peer* peer = findPeer(clientId);
    if (!peer || !peer->socket)
        throw std::runtime_error("Cliente não encontrado");
    peer->state = GarcomConnectionState::rejected;
    m_sessions.revoke(clientId);
    sendError(clientId, QStringLiteral("rejected"), QStringLiteral("Conexão rejeitada pelo Host"));
    addLog(QStringLiteral("✗ ") + displayNameForClient(clientId) + QStringLiteral(" rejeitado"));
    closeLater(clientId, int(QWebSocketProtocol::CloseCodeNormal), QStringLiteral("Rejected by host"), true);
    notifyClientsChanged(true);
}

// Ids are collected first so that rejectClient does not change peers under the loop. It covers
// waiting terminals as well as approved ones, and skips those already on their way out, which
// would otherwise get a second error.
void LocalNetService::rejectSocketsOfDevices(const QStringList& deviceIds)
{
    QStringList ids;
    for (const auto& p : m_peers)
        if (p->deviceId && deviceIds.contains(*p->deviceId) && p->socket && !p->refused
            && p->state != GarcomConnectionState::rejected)
            ids.append(p->id);
    for (const QString& id : ids)
        rejectClient(id);
}

// The stored approval goes before the sockets are rejected, so a terminal that reconnects at once
// is no longer recognised.
void LocalNetService::removeTrustedDevice(const QString& deviceId)
{
    m_trusted.removeTrustedDevice(deviceId);
    rejectSocketsOfDevices({deviceId});
}

void LocalNetService::clearAllTrustedDevices()
{
    // The ids are needed after the clear, when the store can no longer give them.
    QStringList ids;
    for (const TrustedDevice& d : m_trusted.devices())
        ids.append(d.deviceId);
    m_trusted.clearAllTrustedDevices();
    rejectSocketsOfDevices(ids);
}

// An old notification can name a client that has since left, and approving or rejecting it then
// throws. The error ends here as a log line instead of reaching the notification code. An action
// that is not known does nothing.
QCoro::Task<void> LocalNetService::handleNotificationAction(QString action, QString clientId)
{
    addLog(QStringLiteral("🔔 Ação na notificação: %1 para cliente %2").arg(action, clientId));
    QPointer<LocalNetService> guard(this);
    std::exception_ptr failure;
    try {
        if (action == QLatin1String("open_server")) {
            addLog(QStringLiteral("📱 Clique na notificação principal (navegação não implementada)"));
        } else if (action == QLatin1String("approve")) {
            addLog(QStringLiteral("✓ Aprovando cliente ") + clientId);
            co_await approveClient(clientId);
        } else if (action == QLatin1String("reject")) {
            addLog(QStringLiteral("✗ Rejeitando cliente ") + clientId);
            rejectClient(clientId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard)
        addLog(QStringLiteral("✗ Erro ao processar ação: ") + errorText(failure));
}

// The button id carries both the action and the client. An id that yields no action is ignored.
QCoro::Task<void> LocalNetService::handleNotificationButton(QString buttonId)
{
    const NotificationAction action = notificationActionForButton(buttonId);
    if (action.action == QLatin1String("stop_server"))
        co_await stop();
    else if (!action.action.isEmpty())
        co_await handleNotificationAction(action.action, action.clientId);
}

// ---------------------------------------------------------------- lifecycle

void LocalNetService::setStatus(GarcomHostStatus status, std::optional<QString> error)
{
    m_status = status;
    m_lastError = std::move(error);
    if (status == GarcomHostStatus::running)
        m_hasRun = true;
    localNetTrace(QStringLiteral("[LocalNetService] Status atualizado para ") + typeAndName(status));
    post([this, status] { Q_EMIT statusChanged(status); });
}

// Applies to hellos that come later; terminals already approved keep their session. Outer blanks
// are removed so that a pasted PIN matches.
void LocalNetService::configurePin(const QString& pin) { m_pin = pin.trimmed(); }

bool LocalNetService::keepAwakeHeld() const { return m_deps.keepAwake && m_deps.keepAwake->held(); }

void LocalNetService::foregroundStart(const LogSink& log)
{
    // Two users share the keep-awake, the host and the online orders, each with its own flag.
    // foregroundStopWhenUnused releases it only when both flags are off.
    m_fgHostReason = true;
    // The desktop's runner is the host notification plus keep-awake.
    const auto catalogue = l10n();
    const LocalDateTime now = Clock::now();
    m_deps.notifier->show(catalogue->networkNotificationTitle(),
                          buildNotificationText(now.hour(), now.minute(), *catalogue),
                          {{QStringLiteral("stop_server"), catalogue->stopServer()}});
    m_deps.keepAwake->acquire(log);
    log(QStringLiteral("[FG] Serviço: INICIADO ✓"));
}

void LocalNetService::foregroundStop(const LogSink& log)
{
    m_fgHostReason = false;
    // The host's notification, with its stop and approval buttons, goes with the host.
    m_deps.notifier->dismiss();
    foregroundStopWhenUnused(log);
}

void LocalNetService::foregroundStopWhenUnused(const LogSink& log)
{
    if (m_fgHostReason || m_fgOnlineOrdersReason)
        return;
    log(QStringLiteral("Serviço em foreground parado"));
    m_deps.keepAwake->release();
    log(QStringLiteral("WakeLock desativado"));
}

QCoro::Task<void> LocalNetService::stopOnlineOrdersBackgroundRuntime()
{
    m_fgOnlineOrdersReason = false;
    foregroundStopWhenUnused([this](const QString& line) { addLog(line); });
    co_return;
}

// Remembers for restoreState whether the host should run. A PIN of none leaves the stored one
// alone, which is how stop keeps it for the next start. A failure is only a warning, so it never
// prevents a start or a stop.
QCoro::Task<void> LocalNetService::saveState(bool running, std::optional<QString> pin)
{
    try {
        m_deps.preferences->setBool(QString::fromLatin1(kServerRunningKey), running);
        if (pin) {
            // The wait holds its own share of the store, so the write can finish even if the
            // service is destroyed meanwhile.
            std::shared_ptr<LocalNetPinStore> store = m_deps.pinStore;
            co_await store->writePin(*pin);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[LocalNetService] Erro ao salvar estado:" << e.what();
    }
}

// Brings the host up in steps and undoes them if one fails. The result is in the status, not in an
// exception: running, or error with its text.
QCoro::Task<void> LocalNetService::start(quint16 port, bool skipPlatformServices)
{
    // An open acceptor counts as a running host, even when the status says otherwise; the status
    // is then corrected and nothing is opened twice.
    if (m_tcp || m_status == GarcomHostStatus::running) {
        addLog(QStringLiteral("Servidor local ja esta ativo na porta %1.").arg(m_port));
        if (m_status != GarcomHostStatus::running)
            setStatus(GarcomHostStatus::running);
        co_return;
    }
    if (m_status == GarcomHostStatus::starting) {
        addLog(QStringLiteral("O servidor local ja esta iniciando."));
        co_return;
    }
    QPointer<LocalNetService> guard(this);
    const LogSink log = [this](const QString& line) { addLog(line); };
    // Each start and each shutdown raises the number. If this start takes 5 and a stop during the
    // save raises it to 6, the comparison after the wait fails and the stopped host is not
    // reported as running.
    const quint64 generation = ++m_generation;
    setStatus(GarcomHostStatus::starting);
    addLog(QStringLiteral("=== INICIANDO SERVIDOR ==="));
    bool claimedForeground = false;
    std::optional<QString> failure;
    try {
        if (!skipPlatformServices) {
            addLog(QStringLiteral("Passo 1: Iniciando foreground service..."));
            // Set before the call, so that a throw halfway through foregroundStart is undone as
            // well.
            claimedForeground = true;
            foregroundStart(log);
        } else {
            addLog(QStringLiteral("Passo 1: Foreground service ignorado para ambiente controlado"));
        }
        addLog(QStringLiteral("Passo 2: Criando HttpServer na porta %1...").arg(port));
        bindServer(port);
        // The port really bound, which is the one to announce. It differs from the requested one
        // when that is 0, as the system then picks a free port.
        const quint16 bound = m_tcp->serverPort();
        addLog(QStringLiteral("HttpServer criado"));
        addLog(QStringLiteral("Passo 3: Iniciando broadcast UDP..."));
        m_udp->start(log, true, bound);
        addLog(QStringLiteral("Broadcast ativo"));
        if (!skipPlatformServices) {
            addLog(QStringLiteral("Passo 4: Ativando WakeLock..."));
            m_deps.keepAwake->acquire(log);
            addLog(QStringLiteral("✓ WakeLock ativo"));
        } else {
            addLog(QStringLiteral("Passo 4: WakeLock ignorado para ambiente controlado"));
        }
        m_port = bound;
        m_platformServicesEnabled = !skipPlatformServices;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("erro desconhecido");
    }
    if (failure) {
        // Release everything this attempt took, so the port, the announcer and keep-awake are free again.
        m_udp->stop();
        closeServer();
        if (claimedForeground)
            foregroundStop(log);
        addLog(QStringLiteral("ERRO ao iniciar: ") + *failure);
        setStatus(GarcomHostStatus::error, failure);
        co_return;
    }
    co_await saveState(true, m_pin);
    if (!guard || generation != m_generation)
        co_return; // stopped meanwhile; the stop took everything down
    addLog(QStringLiteral("Estado salvo"));
    setStatus(GarcomHostStatus::running);
    // Reset so that the first notification of this run is not compared with counts from the run
    // before.
    m_lastApproved = 0;
    m_lastPending = 0;
    updateMainNotification(true);
    addLog(QStringLiteral("=== SERVIDOR RODANDO ==="));
}

void LocalNetService::pinStoreFailure(const std::exception_ptr& error)
{
    addLog(QStringLiteral("✗ PIN ilegível no armazenamento protegido - servidor não iniciado: ") + errorText(error));
    // A running host keeps running on the PIN it has.
    if (m_status != GarcomHostStatus::running)
        setStatus(GarcomHostStatus::error, l10n()->lanHostPinUnreadable());
}

// None means that the store failed, which pinStoreFailure has already reported, or that the
// service is gone. An empty text is a successful read. Callers must test for none before using the
// PIN.
QCoro::Task<std::optional<QString>> LocalNetService::readStoredPin()
{
    QPointer<LocalNetService> guard(this);
    std::shared_ptr<LocalNetPinStore> store = m_deps.pinStore;
    std::exception_ptr failure;
    QString pin;
    try {
        auto read = store->readPin();
        pin = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return std::nullopt;
    if (failure) {
        pinStoreFailure(failure);
        co_return std::nullopt;
    }
    co_return pin.trimmed();
}

// A PIN that cannot be read means no start at all; the host never comes up on a PIN it could not
// confirm.
QCoro::Task<void> LocalNetService::startWithStoredPin(quint16 port, bool skipPlatformServices)
{
    QPointer<LocalNetService> guard(this);
    auto read = readStoredPin();
    const std::optional<QString> pin = co_await std::move(read);
    if (!guard || !pin)
        co_return;
    configurePin(*pin);
    co_await start(port, skipPlatformServices);
}

// Takes everything down without waiting and leaves the status and the saved flag to the caller:
// stop clears the flag, while a restart keeps it. The generation is raised first, so a start that
// is waiting for its save gives up.
void LocalNetService::shutdown(const LogSink* log)
{
    ++m_generation;
    m_udp->stop();
    if (m_unbinder)
        m_unbinder(log);
    if (m_platformServicesEnabled)
        foregroundStop(log ? *log : LogSink(&noopLog));
    // The pointers are copied because closing a socket can lead to onSocketEnd, which removes
    // entries from m_peers. They also turn null by themselves if closing one socket destroys
    // another.
    std::vector<QPointer<QWebSocket>> sockets;
    for (const auto& p : m_peers)
        sockets.push_back(p->socket);
    for (const auto& socket : sockets)
        if (socket)
            socket->close();
    m_peers.clear();
    m_sessions.clear();
    closeServer();
}

// The port is free before the first wait; only saving the flag and reporting the status come
// later. Clearing the flag is what keeps restoreState from starting a host that was stopped on
// purpose.
QCoro::Task<void> LocalNetService::stop()
{
    const LogSink log = [this](const QString& line) { addLog(line); };
    shutdown(&log);
    addLog(QStringLiteral("Servidor parado"));
    QPointer<LocalNetService> guard(this);
    co_await saveState(false, std::nullopt);
    if (guard)
        setStatus(GarcomHostStatus::stopped);
}

// Brings back the host that was on when the program last ended. With restartHost false it only
// loads the stored devices. Errors are logged rather than passed to the caller.
QCoro::Task<void> LocalNetService::restoreState(bool restartHost)
{
    if (!restartHost) {
        m_trusted.load();
        co_return;
    }
    QPointer<LocalNetService> guard(this);
    std::optional<QString> failure;
    try {
        bool wasRunning = false;
        try {
            wasRunning = m_deps.preferences->getBool(QString::fromLatin1(kServerRunningKey)).value_or(false);
        } catch (const PreferenceTypeError&) {
            // A stored flag of another type counts as "was not running", so it does not cancel
            // loading the devices further down.
            wasRunning = false;
        }
        addLog(QStringLiteral("RestoreState: wasRunning=%1, status=%2")
                   .arg(wasRunning ? QStringLiteral("true") : QStringLiteral("false"), name(m_status)));
        if (wasRunning) {
            addLog(QStringLiteral("Servidor estava ligado - forçando restart..."));
            // Read before anything is stopped: a store that cannot be read leaves the host as it is.
            auto read = readStoredPin();
            const std::optional<QString> savedPin = co_await std::move(read);
            if (!guard)
                co_return;
            if (savedPin && m_tcp) {
                // No log sink and no change to the saved flag: this stop is half of a restart and
                // must not look like the operator's own. start refuses while an acceptor exists,
                // so the old one has to go first.
                shutdown(nullptr);
                setStatus(GarcomHostStatus::stopped);
                addLog(QStringLiteral("Servidor antigo parado (estado preservado)"));
            }
            if (savedPin) {
                addLog(QStringLiteral("RestoreState: port=%1, pin=%2")
                           .arg(m_config.restartPort)
                           .arg(savedPin->isEmpty() ? QStringLiteral("(vazio)") : QStringLiteral("***")));
                configurePin(*savedPin);
                co_await start(m_config.restartPort);
                if (!guard)
                    co_return;
                addLog(QStringLiteral("Servidor reiniciado com sucesso"));
            }
        }
        m_trusted.load();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure && guard) {
        addLog(QStringLiteral("Erro ao restaurar estado: ") + *failure);
        localNetTrace(QStringLiteral("[LocalNetHostLifecycleService] Erro no restoreState: ") + *failure);
    }
}

} // namespace mesavo::lan

/*
 * Keeps a waiter terminal's WebSocket link to the host: opens it, introduces the terminal, pings
 * it, and turns incoming frames into cached lists, signals and answers for waiting requests. A
 * socket becomes the link when it opens, but the status turns to connected only when the host's
 * ack arrives. Handlers compare their socket with m_socket, so a replaced one changes nothing.
 * Frames are read completely before a cache is written, and signals carry copies. Requests leave
 * through the request service, which reaches the socket by callbacks and is reset whenever the
 * link ends.
 */
#include "lan/client/local_net_client.h"

#include "l10n/app_localizations_lookup.h"
#include "lan/client/local_net_connection_error.h"
#include "lan/local_net_waiter_message_handler.h"
#include "models/clock.h"
#include "state/signal_wait.h"
#include "state/store/preference_store.h"

#include <QCoroTimer>
#include <QDebug>
#include <QSet>
#include <QUrl>

namespace mesavo::lan {

namespace {

constexpr int kLogLines = 50;
constexpr int kReceivedLogChars = 80;
const QString kDefaultWaiterName = QStringLiteral("Garçom");

// Error frames that answer a queued command: one failure code per command type.
const QSet<QString>& commandFailureCodes()
{
    static const QSet<QString> codes = [] {
        QSet<QString> out;
        for (const char* type : {"create_order", "add_item", "remove_item", "update_item_quantity", "update_item_note",
                                 "update_item_served", "update_item_additions", "update_order_adjustments",
                                 "add_payment", "clear_payments", "remove_payment", "set_delivery_settlement_plan"})
            out.insert(LocalNetWaiterMessageHandler::failureCode(QString::fromLatin1(type)));
        // An empty code would otherwise turn an error frame with an empty "code" into the answer
        // to a command.
        out.remove(QString());
        return out;
    }();
    return codes;
}

// Error codes by which the host refuses the terminal itself, not one of its requests.
bool isRefusalCode(const std::optional<QString>& code)
{
    // A missing code equals none of these, so an error without a code is not a refusal.
    return code == QLatin1String("invalid_pin") || code == QLatin1String("rejected")
        || code == QLatin1String("UNSUPPORTED_ROLE");
}

// A list of objects under key: absent is empty, anything but a list of objects fails the frame.
QList<Json> objectList(const Json& frame, std::string_view key)
{
    QList<Json> out;
    const Json* list = json::strictArray(frame, key);
    if (!list)
        return out;
    out.reserve(qsizetype(list->size()));
    // The callers read their lists before they write a cache, so this throw leaves the caches as
    // they were.
    for (const Json& element : *list) {
        if (!element.is_object())
            throw JsonReadError(std::string(key) + ": an element is not an object");
        out.append(element);
    }
    return out;
}

Json listJson(const QList<Json>& list)
{
    // Started as an array, so an empty list is written as [] and not as null.
    Json out = Json::array();
    for (const Json& j : list)
        out.push_back(j);
    return out;
}

} // namespace

// Only texts that contain "erro", "error" or "falha" in any case are written: "✗ Falha: ..." is,
// "Desconectando..." is not. The whole text is searched, so such a word inside a logged frame lets
// that line through as well.
void localNetClientTrace(const QString& text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("erro")) || lower.contains(QLatin1String("error"))
        || lower.contains(QLatin1String("falha")))
        qWarning().noquote() << text;
}

// Both parts are required, so a detail read here has an order, and handleGuarded may use order->id
// without a test. Copies of the detail share that one order object, while the lines are held by
// each copy.
GarcomOrderDetail GarcomOrderDetail::fromJson(const Json& frame)
{
    const Json* order = json::find(frame, "order");
    const Json* items = json::find(frame, "items");
    if (!order || !order->is_object())
        json::fail("order", "an object");
    if (!items || !items->is_array())
        json::fail("items", "a list");
    GarcomOrderDetail detail;
    detail.order = std::make_shared<GenericOrder>(GenericOrder::fromJson(*order));
    for (const Json& item : *items)
        detail.items.append(GenericOrderItem::fromJson(item));
    return detail;
}

Json GarcomOrderDetail::toJson() const
{
    Json out = Json::object();
    // A detail that was never filled has no order and is written with null in its place.
    out["order"] = order ? order->toJson() : Json(nullptr);
    Json list = Json::array();
    for (const auto& item : items)
        list.push_back(item.toJson());
    out["items"] = std::move(list);
    return out;
}

LocalNetClient::LocalNetClient(PreferenceStore& preferences, std::shared_ptr<LocalNetPinStore> pins,
                               std::shared_ptr<const LocalNetInterfaceSource> interfaces, LocalNetClientConfig config,
                               QObject* parent)
    : QObject(parent), m_preferences(preferences), m_pins(std::move(pins)), m_interfaces(std::move(interfaces)),
      m_config(std::move(config))
{
    // The callbacks capture this, so the request service may not outlive the client, which owns
    // it. They look at the members on each call and therefore see the present socket and caches.
    LocalNetClientLink link;
    link.isConnected = [this] { return isConnected(); };
    // Gives the id already held and does not read the preferences; connectTo fills it through
    // deviceId() before the hello goes out.
    link.deviceId = [this] { return m_deviceId.value_or(QStringLiteral("unknown")); };
    link.send = [this](const QString& text) { return sendMessage(text); };
    link.log = [this](const QString& line) { addLog(line); };
    link.setLastError = [this](const std::optional<QString>& error) { setLastError(error); };
    link.cachedMenu = [this] { return m_menu; };
    link.cachedCustomers = [this] { return m_customers; };
    link.cachedCouriers = [this] { return m_couriers; };
    m_requests = std::make_unique<LocalNetClientRequestService>(std::move(link), m_config.requests);
    m_discovery = std::make_unique<LocalNetClientDiscoveryService>(*m_interfaces, m_config.discovery,
                                                                   &localNetClientTrace);
    // Only the interval is set here. The timer runs while there is a link: adoptSocket starts it,
    // dropSocket and disconnectFromHost stop it.
    m_pingTimer.setInterval(m_config.pingInterval);
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &LocalNetClient::onPingTimer);
    localNetClientTrace(QStringLiteral("[LocalNetClient] 🏗️ Construindo singleton..."));
}

LocalNetClient::~LocalNetClient()
{
    // The signals are cut before the abort, since its disconnected signal would otherwise call
    // into a client that is being destroyed. The sockets are children of the client, so QObject
    // deletes them afterwards.
    for (QWebSocket* socket : {m_socket.data(), m_opening.data()}) {
        if (socket) {
            socket->disconnect(this);
            socket->abort();
        }
    }
}

// --- status, log ---

void LocalNetClient::setStatus(GarcomClientStatus status)
{
    // The signal carries the status captured here, so it reports this change even if m_status has
    // moved on by the time it is emitted.
    m_status = status;
    post([this, status] { Q_EMIT statusChanged(status); });
}

void LocalNetClient::addLog(const QString& message)
{
    const LocalDateTime now = Clock::now();
    // Each part is padded to two digits: 9:05:07 becomes "[09:05:07] ".
    const QString line = QStringLiteral("[%1:%2:%3] ")
                             .arg(now.hour(), 2, 10, QLatin1Char('0'))
                             .arg(now.minute(), 2, 10, QLatin1Char('0'))
                             .arg(now.second(), 2, 10, QLatin1Char('0'))
        + message;
    // The oldest line leaves before the new one is added, so the log holds at most 50 lines.
    if (m_log.size() >= kLogLines)
        m_log.removeFirst();
    m_log.append(line);
    const QStringList copy = m_log;
    post([this, copy] { Q_EMIT logsChanged(copy); });
    localNetClientTrace(QStringLiteral("[LocalNetClient] ") + message);
}

std::optional<QString> LocalNetClient::sendMessage(const QString& text)
{
    // Returns nothing on success and the reason on failure. Without a socket that is the closed
    // link's text, with a socket in another state the socket's own.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return m_socket ? m_socket->errorString() : lookupInterfaceAppLocalizations()->waiterLinkSocketClosed();
    if (m_socket->sendTextMessage(text) <= 0) {
        const QString reason = m_socket->errorString();
        return reason.isEmpty() ? lookupInterfaceAppLocalizations()->waiterLinkNothingWritten() : reason;
    }
    return std::nullopt;
}

QString LocalNetClient::deviceId()
{
    // The first read is kept, including the "unknown" of a terminal without a stored id.
    if (!m_deviceId)
        m_deviceId = m_preferences.getString(QString::fromLatin1(kDeviceIdKey)).value_or(QStringLiteral("unknown"));
    return *m_deviceId;
}

std::optional<GarcomOrderDetail> LocalNetClient::cachedOrderDetail(const QString& orderId) const
{
    const auto it = m_details.constFind(orderId);
    if (it == m_details.cend())
        return std::nullopt;
    return *it;
}

// --- connecting ---

QCoro::Task<> LocalNetClient::connectTo(QString host, QString name, QString pin, int port)
{
    if (host.isEmpty() || port <= 0) {
        m_lastError = lookupInterfaceAppLocalizations()->waiterLinkInvalidEndpoint();
        setStatus(GarcomClientStatus::error);
        co_return;
    }
    // The old link is taken down completely before anything of the new one is set, so its pending
    // requests are released and its socket can no longer deliver frames. The arguments are taken
    // by value because the caller's strings may be gone when the coroutine resumes.
    auto closing = disconnectFromHost();
    co_await std::move(closing);

    // These belong to the previous link. A refusal left standing would make the next ordinary
    // close count as refused.
    m_refusal.reset();
    m_menu.reset();
    m_couriers.reset();
    localNetClientTrace(QStringLiteral("[LocalNetClient] 🗑️ Cache de menu limpo ao reconectar"));
    setStatus(GarcomClientStatus::connecting);
    addLog(QStringLiteral("Conectando a %1:%2...").arg(host).arg(port));

    // Marks this attempt. If it is 3 and a disconnect during the opening raises m_attempt to 4,
    // the comparison after the wait fails and this coroutine leaves the status alone.
    const int attempt = ++m_attempt;
    QPointer<QWebSocket> socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before open(), so the limit holds from the first frame.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_config.maxIncomingMessage));
    m_opening = socket;
    // Shared by this coroutine and the socket's handlers, so a handler that runs after the timeout
    // still finds it. m_openWaiter lets disconnectFromHost end the wait early.
    auto opened = std::make_shared<LocalNetReplyWaiter<bool>>();
    m_openWaiter = opened;
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket, opened] {
        // Current from the moment it opens: its frames are handled from the first one on.
        if (socket && m_opening == socket) {
            m_opening = nullptr;
            // This disconnects the handler now running. Qt keeps the slot object until the call
            // returns, so the captured waiter can still be completed below.
            adoptSocket(socket);
        }
        opened->complete(true);
    });
    // A failed opening ends the wait at once, here or through the disconnected signal, instead of
    // using up the whole timeout.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [opened](QAbstractSocket::SocketError) {
        opened->complete(false);
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [opened] { opened->complete(false); });
    socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(port)));

    auto wait = LocalNetReplyWaiter<bool>::wait(opened, m_config.connectTimeout);
    const std::optional<bool> outcome = co_await std::move(wait);
    // A newer connect may have put its own waiter here by now, and that one must stay.
    if (m_openWaiter == opened)
        m_openWaiter.reset();
    if (attempt != m_attempt)
        co_return; // disconnected, or another connect began: that one owns the status now
    // m_socket equals this socket only if the connected handler adopted it and nothing has dropped
    // it since. A socket that opened and ended again before this line therefore fails too. No
    // outcome means the time ran out, and the two timeout defaults stay; otherwise the socket's
    // own error replaces them.
    if (!outcome.value_or(false) || !socket || m_socket != socket) {
        QAbstractSocket::SocketError error = QAbstractSocket::SocketTimeoutError;
        QString errorText = QStringLiteral("Connection timed out");
        if (outcome && socket) {
            error = socket->error();
            errorText = socket->errorString();
        }
        if (socket) {
            // dropSocket clears only m_socket. Left in place, m_opening would name an aborted
            // socket until its deletion, and disconnectFromHost would take it for an attempt under
            // way.
            if (m_opening == socket)
                m_opening = nullptr;
            dropSocket(socket);
        }
        const QString text = formatLocalNetConnectionError(error, errorText, host, port);
        m_linkEnd = LocalNetLinkEnd::lost;
        m_lastError = text;
        addLog(QStringLiteral("✗ Falha: ") + text);
        setStatus(GarcomClientStatus::error);
        co_return;
    }

    try {
        m_host = host;
        m_port = port;
        // Stored as soon as the socket is open, before the host has judged the PIN.
        saveLastEndpoint(host, port);
        addLog(QStringLiteral("Conectado! Enviando autenticação..."));
        const QString device = deviceId();
        // A failed send is thrown to reach the catch below, which keeps the reason, drops the
        // socket and sets the error status.
        if (const auto error = sendMessage(LocalNetProtocol::encodeHelloClient(pin, name, device)))
            throw std::runtime_error(error->toStdString());
        addLog(QStringLiteral("Hello enviado (%1) [Device: %2...]").arg(name, device.left(12)));
        // An empty name is still sent but not stored, so the name saved earlier remains.
        if (!name.isEmpty())
            saveGarcomName(name);
        // The status is left at connecting; handleFrame moves it on when the host answers with
        // pending_approval or its ack.
        addLog(QStringLiteral("✓ Cliente pronto, mantendo conexão ativa..."));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        m_lastError = text;
        addLog(QStringLiteral("✗ Falha: ") + text);
        dropSocket(socket);
        setStatus(GarcomClientStatus::error);
    }
}

void LocalNetClient::adoptSocket(QWebSocket* socket)
{
    // Removes every connection from this socket to the client, so it has to come before the
    // connects below.
    socket->disconnect(this); // the opening handlers
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_socket)
            handleFrame(text);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
        if (socket == m_socket)
            addLog(QStringLiteral("← Recebido: ") + QString::fromUtf8(bytes.left(kReceivedLogChars)) + QStringLiteral("..."));
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { onSocketError(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketEnded(socket); });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
        if (socket == m_socket)
            m_pongPending = false;
    });
    // A new link owes no pong. A flag left over from the previous one would end this link at its
    // first tick.
    m_pongPending = false;
    m_pingTimer.start();
}

void LocalNetClient::dropSocket(QWebSocket* socket)
{
    if (!socket)
        return;
    // The member is cleared and the signals are cut before the abort, so the abort cannot lead
    // back into onSocketEnded. Deletion waits for the event loop, because this is also called from
    // within the socket's own signals.
    if (m_socket == socket) {
        m_socket = nullptr;
        m_pingTimer.stop();
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LocalNetClient::onPingTimer()
{
    if (!m_socket)
        return;
    if (m_pongPending) {
        // The previous ping got no pong within the interval: the link is gone.
        addLog(QStringLiteral("✗ Erro: sem resposta ao ping"));
        QWebSocket* socket = m_socket;
        onSocketEnded(socket);
        // onSocketEnded judges by the close code, which tells nothing about a peer that fell
        // silent, so the end is set to lost afterwards. A refusal keeps its place.
        if (!m_refusal)
            m_linkEnd = LocalNetLinkEnd::lost;
        return;
    }
    // The pong handler clears the flag. A link that dies just after one tick is pinged in vain at
    // the next and given up at the one after, so about two intervals later.
    m_pongPending = true;
    m_socket->ping();
}

void LocalNetClient::onSocketEnded(QWebSocket* socket)
{
    if (!socket || socket != m_socket)
        return; // a replaced socket
    addLog(QStringLiteral("← Conexão fechada [code=%1, reason=%2]").arg(int(socket->closeCode())).arg(socket->closeReason()));
    const auto code = socket->closeCode();
    // A host that stops closes its sockets with a close frame; a lost link has none (1006).
    const bool closedByHost = code == QWebSocketProtocol::CloseCodeNormal || code == QWebSocketProtocol::CloseCodeGoingAway;
    // A refusal outranks the code. A close with 1000 after a refused PIN counts as refused, the
    // same close without a refusal as closed by the host, and 1006 as lost.
    m_linkEnd = m_refusal ? LocalNetLinkEnd::refused : closedByHost ? LocalNetLinkEnd::hostClosed : LocalNetLinkEnd::lost;
    dropSocket(socket);
    // Released after the drop, so whoever resumes finds no link instead of writing to a dead
    // socket.
    m_requests->resetPendingRequests();
    setStatus(GarcomClientStatus::disconnected);
}

void LocalNetClient::onSocketError(QWebSocket* socket)
{
    if (!socket || socket != m_socket)
        return;
    // The host going away is an end, not a failure of ours.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onSocketEnded(socket);
        return;
    }
    // Both texts are built while the socket still holds its error, before it is dropped.
    const QString text = socket->errorString();
    const QString shown = formatLocalNetConnectionError(socket->error(), text, m_host.value_or(QString()), m_port.value_or(kHostPort));
    addLog(QStringLiteral("✗ Erro: ") + text);
    m_linkEnd = m_refusal ? LocalNetLinkEnd::refused : LocalNetLinkEnd::lost;
    // Also cuts off the disconnected signal that follows an error; through onSocketEnded it would
    // replace the error status with disconnected.
    dropSocket(socket);
    m_requests->resetPendingRequests();
    m_lastError = shown;
    setStatus(GarcomClientStatus::error);
}

QCoro::Task<> LocalNetClient::disconnectFromHost()
{
    addLog(QStringLiteral("Desconectando..."));
    // An attempt still opening never becomes the link.
    if (QPointer<QWebSocket> opening = m_opening) {
        m_opening = nullptr;
        // Raised before the waiter is completed below, so the suspended connectTo sees another
        // number and leaves without reporting a failure.
        ++m_attempt;
        dropSocket(opening);
    }
    if (auto waiter = std::exchange(m_openWaiter, nullptr))
        waiter->complete(false);
    m_requests->resetPendingRequests();
    if (QPointer<QWebSocket> socket = m_socket) {
        // Cleared before the wait for the close, so that nothing can be sent on the old socket in
        // the meantime.
        m_socket = nullptr;
        m_pingTimer.stop();
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            QPointer<LocalNetClient> self(this);
            // The wait is prepared before close(), so a disconnected signal that comes at once is
            // not missed. closeWait bounds it for a host that never answers the close.
            auto closed = awaitSignal(socket.data(), &QWebSocket::disconnected, {.limit = m_config.closeWait});
            socket->close();
            co_await closed;
            // During the wait the client may have been deleted, and the socket with it as its
            // child. Both are therefore tested through their QPointers, and no member is touched
            // before self is.
            if (socket) {
                socket->abort();
                socket->deleteLater();
            }
            if (!self)
                co_return; // the client went while the socket closed
        } else {
            // Without an open connection there is no closing handshake to wait for.
            socket->abort();
            socket->deleteLater();
        }
    }
    m_host.reset();
    m_port.reset();
    setStatus(GarcomClientStatus::disconnected);
}

// --- settings ---

QCoro::Task<AutoConnectConfig> LocalNetClient::loadAutoConnectConfig()
{
    AutoConnectConfig config;
    try {
        config.enabled = m_preferences.getBool(QString::fromLatin1(kAutoConnectKey)).value_or(false);
        config.host = m_preferences.getString(QString::fromLatin1(kLastHostKey));
        const qint64 port = m_preferences.getInt(QString::fromLatin1(kLastPortKey)).value_or(kHostPort);
        // The range is checked on the 64-bit value, before it is narrowed. A stored 0 or 70000
        // gives the default port, as a missing one does.
        config.port = port >= 1 && port <= 65535 ? int(port) : int(kHostPort);
        auto read = m_pins->readPin();
        config.pin = co_await std::move(read);
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao carregar auto-connect: ") + QString::fromUtf8(e.what()));
        // A failed read gives the defaults, not the part read so far, so a host is never returned
        // without its PIN having been asked for.
        co_return AutoConnectConfig{};
    }
    co_return config;
}

QCoro::Task<> LocalNetClient::saveAutoConnect(bool enabled, std::optional<QString> host, std::optional<int> port,
                                              std::optional<QString> pin)
{
    try {
        m_preferences.setBool(QString::fromLatin1(kAutoConnectKey), enabled);
        // An argument left out keeps the stored value. tryAutoConnect relies on this when it saves
        // a discovered endpoint without passing the PIN.
        if (host)
            m_preferences.setString(QString::fromLatin1(kLastHostKey), *host);
        if (port)
            m_preferences.setInt(QString::fromLatin1(kLastPortKey), *port);
        if (pin) {
            auto write = m_pins->writePin(pin->trimmed());
            co_await std::move(write);
        }
        addLog(QStringLiteral("Auto-connect ") + (enabled ? QStringLiteral("ativado") : QStringLiteral("desativado")));
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao salvar auto-connect: ") + QString::fromUtf8(e.what()));
    }
}

std::optional<QString> LocalNetClient::loadGarcomName()
{
    // A failed read and a missing name both give nothing, so the caller needs only one default.
    try {
        return m_preferences.getString(QString::fromLatin1(kWaiterNameKey));
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao carregar nome: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void LocalNetClient::saveGarcomName(const QString& name)
{
    try {
        m_preferences.setString(QString::fromLatin1(kWaiterNameKey), name);
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao salvar nome: ") + QString::fromUtf8(e.what()));
    }
}

void LocalNetClient::saveLastEndpoint(const QString& host, int port)
{
    // Caught here and not left to connectTo, whose own catch would drop the freshly opened socket
    // over a preference that could not be written.
    try {
        m_preferences.setString(QString::fromLatin1(kLastHostKey), host);
        m_preferences.setInt(QString::fromLatin1(kLastPortKey), port);
        addLog(QStringLiteral("Ultimo servidor salvo: %1:%2").arg(host).arg(port));
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao salvar ultimo endpoint: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> LocalNetClient::forgetServer()
{
    // The auto-connect switch is left as it is; without a stored host, tryAutoConnect stops before
    // it opens anything.
    try {
        m_preferences.remove(QString::fromLatin1(kLastHostKey));
        m_preferences.remove(QString::fromLatin1(kLastPortKey));
        auto remove = m_pins->removePin();
        co_await std::move(remove);
    } catch (const std::exception& e) {
        localNetClientTrace(QStringLiteral("[LocalNetClient] Erro ao salvar auto-connect: ") + QString::fromUtf8(e.what()));
    }
}

// --- auto-connect and discovery ---

QCoro::Task<std::optional<LocalNetDiscoveryResult>> LocalNetClient::discoverHost(bool longScan)
{
    auto task = m_discovery->discoverHost(longScan);
    co_return co_await std::move(task);
}

QCoro::Task<bool> LocalNetClient::tryAutoConnect()
{
    if (m_status == GarcomClientStatus::connected) {
        addLog(QStringLiteral("⚠️ Já conectado - ignorando auto-connect"));
        co_return true;
    }
    // An attempt under way has no outcome yet, so the answer is false, and a second connect, which
    // would tear the first one down, is not started.
    if (m_status == GarcomClientStatus::connecting) {
        addLog(QStringLiteral("⚠️ Já conectando - ignorando auto-connect"));
        co_return false;
    }
    auto load = loadAutoConnectConfig();
    const AutoConnectConfig config = co_await std::move(load);
    if (!config.enabled) {
        addLog(QStringLiteral("Auto-connect desativado"));
        co_return false;
    }
    if (!config.host || config.host->isEmpty()) {
        addLog(QStringLiteral("Auto-connect: sem host salvo"));
        co_return false;
    }
    const QString host = *config.host;
    const int port = config.port;
    const QString pin = config.pin;
    const QString name = loadGarcomName().value_or(kDefaultWaiterName);

    addLog(QStringLiteral("🔄 Tentando auto-connect para %1:%2...").arg(host).arg(port));
    auto first = connectTo(host, name, pin, port);
    co_await std::move(first);
    // connectTo returns once the hello is sent, while the connected status comes with the host's
    // later ack. This pause gives the ack time to arrive before the status is judged.
    auto settle = QCoro::sleepFor(m_config.autoConnectSettle);
    co_await std::move(settle);
    if (m_status == GarcomClientStatus::connected) {
        auto save = saveAutoConnect(true, host, port, pin);
        co_await std::move(save);
        addLog(QStringLiteral("✓ Auto-connect bem-sucedido"));
        co_return true;
    }

    addLog(QStringLiteral("⚠️ Auto-connect falhou no endpoint salvo. Tentando descoberta..."));
    auto discover = discoverHost(false);
    const std::optional<LocalNetDiscoveryResult> found = co_await std::move(discover);
    // Finding the saved endpoint again is no reason for a second try, since it has just failed.
    // The same host on another port does count as new.
    if (found && (found->host != host || found->port != port)) {
        auto second = connectTo(found->host, name, pin, found->port);
        co_await std::move(second);
        auto settleAgain = QCoro::sleepFor(m_config.autoConnectSettle);
        co_await std::move(settleAgain);
        if (m_status == GarcomClientStatus::connected) {
            // Only the endpoint has changed; the stored PIN is the one just used and is left
            // alone.
            auto save = saveAutoConnect(true, found->host, found->port);
            co_await std::move(save);
            addLog(QStringLiteral("✓ Auto-connect recuperado via descoberta: %1:%2").arg(found->host).arg(found->port));
            co_return true;
        }
    }
    addLog(QStringLiteral("✗ Auto-connect falhou"));
    co_return false;
}

// --- commands and lists through the request service ---

QCoro::Task<LocalNetCommandAnswer> LocalNetClient::answerOf(LocalNetCommandTicket ticket)
{
    // A command that was never written is answered at once with the last error. The answer's third
    // field is false here and after a timeout, and true for answers read from a host frame.
    if (!ticket.written || !ticket.answer)
        co_return LocalNetCommandAnswer{false, m_lastError.value_or(lookupInterfaceAppLocalizations()->waiterLinkNotConnected()), false};
    auto wait = LocalNetCommandWaiter::wait(ticket.answer, m_config.commandAnswer);
    const std::optional<LocalNetCommandAnswer> answer = co_await std::move(wait);
    ticket.answer->abandon();
    if (answer)
        co_return *answer;
    co_return LocalNetCommandAnswer{false, lookupInterfaceAppLocalizations()->waiterLinkNoCommandAnswer(), false};
}


QCoro::Task<std::optional<Json>> LocalNetClient::requestMenu(bool forceRefresh)
{
    auto task = m_requests->requestMenu(forceRefresh);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QList<Json>>> LocalNetClient::requestCustomers(bool forceRefresh)
{
    auto task = m_requests->requestCustomers(forceRefresh);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QList<DeliveryCourier>>> LocalNetClient::requestDeliveryCouriers()
{
    auto task = m_requests->requestDeliveryCouriers();
    co_return co_await std::move(task);
}

void LocalNetClient::refreshCustomersAfterCreation()
{
    // Nobody awaits this coroutine. The lambda captures nothing, because its closure is gone as
    // soon as the call returns, and takes the client as a parameter, which lives in the
    // coroutine's frame. Exceptions are caught inside, as no caller would see them.
    [](QPointer<LocalNetClient> self) -> QCoro::Task<> {
        try {
            auto refresh = self->m_requests->requestCustomers(true);
            const std::optional<QList<Json>> list = co_await std::move(refresh);
            // The client may have been destroyed during the wait, so self is tested before it is
            // used again. No list means the request failed, and listeners keep what they have.
            if (!self || !list)
                co_return;
            const QList<Json> copy = *list;
            self->post([self, copy] {
                if (self)
                    Q_EMIT self->customersChanged(copy);
            });
            self->addLog(QStringLiteral("🔄 Lista de clientes atualizada após customer_created (%1)").arg(copy.size()));
        } catch (const std::exception& e) {
            if (self)
                self->addLog(QStringLiteral("❌ Falha ao atualizar lista de clientes após customer_created: ")
                             + QString::fromUtf8(e.what()));
        }
    }(QPointer<LocalNetClient>(this));
}

// --- incoming frames ---

void LocalNetClient::handleFrame(const QString& text)
{
    // The host is whatever answers at the address: nothing it sends may throw out of here.
    try {
        addLog(QStringLiteral("← Recebido: ") + text.left(kReceivedLogChars) + QStringLiteral("..."));
        // An order_updated_ack carries the whole order and its lines, of which only the summary is read here;
        // the rest is read past unbuilt, so the command's ack right behind it is not held up.
        const bool summaryOnly = text.startsWith(QLatin1String(R"({"type":"order_updated_ack")"));
        // The prefix is only a shortcut: the same frame with a space or another key order is
        // decoded whole, and handleGuarded finds the same summary in it.
        const std::optional<Json> decoded = summaryOnly
            ? LocalNetProtocol::tryDecodeKeeping(text, {"type", "summary"})
            : LocalNetProtocol::tryDecode(text);
        if (!decoded)
            return;
        const Json& frame = *decoded;
        const Json* typeValue = json::find(frame, "type");
        if (!typeValue || !typeValue->is_string())
            return;
        const QString type = json::fromUtf8(typeValue->get<std::string>());

        if (type == QLatin1String("hello")) {
            addLog(QStringLiteral("✓ Hello do servidor recebido"));
        } else if (type == QLatin1String("pending_approval")) {
            setStatus(GarcomClientStatus::pendingApproval);
            addLog(QStringLiteral("⏳ Aguardando aprovação do host..."));
        } else if (type == QLatin1String("ack")) {
            const std::optional<QString> message = json::optionalText(frame, "message");
            // The ack with "conectado" answers the hello and completes no command. Any other, even
            // one without a message, goes to the oldest waiting command: no command id is read
            // here, so the match rests on answers coming in the order of sending.
            if (message == QStringLiteral("conectado")) {
                m_linkEnd = LocalNetLinkEnd::none;
                setStatus(GarcomClientStatus::connected);
                addLog(QStringLiteral("✓ Autenticado!"));
            } else {
                addLog(QStringLiteral("✓ ACK: ") + message.value_or(QStringLiteral("OK")));
                m_requests->completeOldestCommand({true, message.value_or(QString()), true});
            }
        } else if (type == QLatin1String("error")) {
            // The host's own words are shown as sent; only a refusal without any gets this terminal's text.
            const std::optional<QString> received = json::optionalTextForm(frame, "message");
            addLog(QStringLiteral("✗ Erro: ") + received.value_or(QStringLiteral("Erro desconhecido")));
            // The log gets the host's words unaltered, while listeners and m_lastError get the
            // form that localNetShownFailure makes of them.
            const QString message = received ? localNetShownFailure(*received) : lookupInterfaceAppLocalizations()->unknownError();
            m_lastError = message;
            post([this, message] { Q_EMIT errorReceived(message); });
            const std::optional<QString> code = json::optionalTextForm(frame, "code");
            // Kept until the next connectTo, so that the close that follows is reported as a
            // refusal.
            if (isRefusalCode(code))
                m_refusal = message;
            // A failed command takes its place in the queue just as an ack would, which keeps
            // later answers matched to their commands. The two customer codes end the waiting
            // creation instead, and any other code completes nothing.
            if (code && commandFailureCodes().contains(*code))
                m_requests->completeOldestCommand({false, message, true});
            else if (code == QStringLiteral("CREATE_CUSTOMER_FAILED") || code == QStringLiteral("INVALID_DATA"))
                m_requests->failCustomerCreation(message);
        } else if (type == QLatin1String("orders_snapshot")) {
            // Filled apart from m_orders, so an unreadable order throws while the previous
            // snapshot is still whole. A frame without "orders" gives an empty list.
            QList<GarcomOrderSummary> orders;
            if (const Json* list = json::strictArray(frame, "orders")) {
                orders.reserve(qsizetype(list->size()));
                for (const Json& o : *list)
                    orders.append(GarcomOrderSummary::fromJson(o));
            }
            const bool cashOpen = json::isTrue(frame, "cashSessionOpen");
            m_orders = std::move(orders);
            m_cashSessionOpen = cashOpen;
            const QString cash = cashOpen ? QStringLiteral("aberto") : QStringLiteral("fechado");
            localNetClientTrace(QStringLiteral("[LocalNetClient] 📥 Snapshot recebido: %1 pedidos, caixa %2")
                                    .arg(m_orders.size())
                                    .arg(cash));
            const QList<GarcomOrderSummary> copy = m_orders;
            post([this, copy] { Q_EMIT ordersChanged(copy); });
            addLog(QStringLiteral("📋 %1 pedidos, caixa %2").arg(m_orders.size()).arg(cash));
        } else if (type == QLatin1String("print_order_ack")) {
            // The default code is for the log line only; the waiting request gets the frame as it
            // came.
            addLog(QStringLiteral("Resposta de impressao recebida: ")
                   + json::textFormOr(frame, "code", QStringLiteral("PRINT_FAILED")));
            m_requests->completePrintRequest(frame);
        } else if (type == QLatin1String("close_order_ack")) {
            addLog(QStringLiteral("Resposta de fechamento recebida: ")
                   + json::textFormOr(frame, "code", QStringLiteral("CLOSE_ORDER_FAILED")));
            m_requests->completeCloseOrderRequest(frame);
        } else {
            handleGuarded(type, frame);
        }
    } catch (const std::exception&) {
        // A malformed frame of an unguarded type: dropped, caches as they were.
    }
}

void LocalNetClient::handleGuarded(const QString& type, const Json& frame)
{
    // A failure in these types is logged with the type's name, whereas handleFrame's own catch is
    // silent. A type that matches no branch has no effect.
    try {
        if (type == QLatin1String("create_order_ack")) {
            const Json* summary = json::find(frame, "summary");
            if (!summary || !summary->is_object())
                return;
            const GarcomOrderSummary read = GarcomOrderSummary::fromJson(*summary);
            // Removed before it is put in front, so an order already known is not listed twice:
            // [A, B] with an ack for B becomes [B, A].
            m_orders.removeIf([&](const GarcomOrderSummary& o) { return o.id == read.id; });
            m_orders.prepend(read);
            const QList<GarcomOrderSummary> copy = m_orders;
            post([this, copy] {
                Q_EMIT ordersChanged(copy);
                Q_EMIT eventReceived(QStringLiteral("order_created"));
            });
            addLog(QStringLiteral("✅ create_order_ack recebido: ") + read.label);
        } else if (type == QLatin1String("order_updated_ack")) {
            const Json* summary = json::find(frame, "summary");
            if (!summary || !summary->is_object())
                return;
            const GarcomOrderSummary read = GarcomOrderSummary::fromJson(*summary);
            // Unlike a creation, an update keeps the order's place: [A, B] with an update of B
            // stays in that order. An order not yet in the list goes to the front.
            bool replaced = false;
            for (auto& o : m_orders) {
                if (o.id == read.id) {
                    o = read;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                m_orders.prepend(read);
            const QList<GarcomOrderSummary> copy = m_orders;
            post([this, copy] { Q_EMIT ordersChanged(copy); });
            addLog(QStringLiteral("✅ order_updated_ack recebido: ") + read.label);
        } else if (type == QLatin1String("order_detail")) {
            GarcomOrderDetail detail;
            try {
                detail = GarcomOrderDetail::fromJson(frame);
            } catch (const std::exception& e) {
                addLog(QStringLiteral("❌ Erro ao processar detalhes: ") + QString::fromUtf8(e.what()));
                return;
            }
            // Replaces the earlier detail of the same order, and cachedOrderDetail answers from
            // here.
            m_details.insert(detail.order->id, detail);
            post([this, detail] { Q_EMIT orderDetailReceived(detail); });
            addLog(QStringLiteral("✅ Detalhes do pedido recebidos"));
        } else if (type == QLatin1String("customers_list")) {
            const QList<Json> customers = objectList(frame, "customers");
            // Written before the request is completed, so a caller resumed by that completion
            // already finds the new list in the cache.
            m_customers = customers;
            post([this, customers] { Q_EMIT customersChanged(customers); });
            m_requests->completeCustomersRequest(customers);
            addLog(QStringLiteral("📋 customers_list recebido: %1").arg(customers.size()));
        } else if (type == QLatin1String("customer_created")) {
            addLog(QStringLiteral("✅ Cliente criado: %1 (ID: %2)")
                       .arg(json::textFormOr(frame, "name"), json::textFormOr(frame, "id")));
            // The refresh first: the creation's own list request then waits for it instead of sending another.
            refreshCustomersAfterCreation();
            m_requests->completeCustomerCreated(frame);
        } else if (type == QLatin1String("menu_list")) {
            // All parts are read before m_menu is replaced. Absent lists become [] and an absent
            // or null config {}, so the cached menu has the same four keys each time.
            const QList<Json> categories = objectList(frame, "categories");
            const QList<Json> products = objectList(frame, "products");
            const QList<Json> sectors = objectList(frame, "productionSectors");
            const Json* config = json::find(frame, "config");
            if (config && !config->is_null() && !config->is_object())
                json::fail("config", "an object");
            Json menu = Json::object();
            menu["categories"] = listJson(categories);
            menu["products"] = listJson(products);
            menu["config"] = config && config->is_object() ? *config : Json::object();
            menu["productionSectors"] = listJson(sectors);
            m_menu = menu;
            post([this, menu] { Q_EMIT menuReceived(menu); });
            m_requests->completeMenuRequest(menu);
            addLog(QStringLiteral("📋 menu_list recebido: %1 produtos").arg(products.size()));
        } else if (type == QLatin1String("payment_methods_list")) {
            QStringList methods;
            // A method without a text form is entered as "null" and not left out, so the list
            // keeps the host's length and order.
            if (const Json* list = json::strictArray(frame, "methods"))
                for (const Json& m : *list)
                    methods.append(json::textForm(&m).value_or(QStringLiteral("null")));
            m_paymentMethods = methods;
            addLog(QStringLiteral("💳 payment_methods_list recebido: %1 métodos").arg(methods.size()));
        } else if (type == QLatin1String("delivery_couriers_list")) {
            QList<DeliveryCourier> couriers;
            for (const Json& c : objectList(frame, "couriers")) {
                DeliveryCourier courier = DeliveryCourier::fromJson(c);
                // Couriers are replaced by id when a new one is announced, so an entry without an
                // id is left out.
                if (!courier.id.isEmpty())
                    couriers.append(std::move(courier));
            }
            m_couriers = couriers;
            post([this, couriers] { Q_EMIT deliveryCouriersChanged(couriers); });
            m_requests->completeDeliveryCouriersRequest(couriers);
            addLog(QStringLiteral("🛵 delivery_couriers_list recebido: %1").arg(couriers.size()));
        } else if (type == QLatin1String("delivery_courier_created")) {
            const Json* courierJson = json::find(frame, "courier");
            if (!courierJson || !courierJson->is_object())
                return;
            const DeliveryCourier courier = DeliveryCourier::fromJson(*courierJson);
            if (!courier.id.isEmpty()) {
                // Built on a copy, with any entry of the same id removed first: [A, B] and a new A
                // give [B, A], and a repeated announcement leaves a single entry.
                QList<DeliveryCourier> couriers = m_couriers.value_or(QList<DeliveryCourier>());
                couriers.removeIf([&](const DeliveryCourier& c) { return c.id == courier.id; });
                couriers.append(courier);
                m_couriers = couriers;
                post([this, couriers] { Q_EMIT deliveryCouriersChanged(couriers); });
            }
            addLog(QStringLiteral("✅ Motoboy criado no servidor: ") + courier.name);
        }
    } catch (const std::exception& e) {
        addLog(QStringLiteral("❌ Erro ao processar %1: %2").arg(type, QString::fromUtf8(e.what())));
    }
}

} // namespace mesavo::lan

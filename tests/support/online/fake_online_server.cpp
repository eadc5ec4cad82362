/*
 * Answers over TLS on the loopback address as the backend of an online store: account linking,
 * catalogue publication, photo uploads and incoming orders, plus a WebSocket that pushes order and
 * settings events. A request is logged first, then matched against the scripted failures, and
 * reaches route() when no script replaces the answer. From there it goes to link() or
 * deviceRoute(), which hands order paths to ordersRoute(). These share the state kept in members,
 * so what one request changes the next one sees. start() has to run before the base URLs are of
 * use, and while tokens are required a device token must come from link() or seed() before device
 * calls succeed.
 */
#include "support/online/fake_online_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <stdexcept>

namespace mesavo::test {

namespace {

using Json = nlohmann::ordered_json;

// Builds the error shape of the device routes: NOT_FOUND becomes {"error":{"code":"NOT_FOUND"}}.
// link() answers its own failures with a top-level "status" instead.
QByteArray fakeOnlineError(const QString& code)
{
    return QByteArray::fromStdString(Json{{"error", Json{{"code", code.toStdString()}}}}.dump());
}

// Parses without exceptions: an empty body, broken JSON or a non-object such as an array all come
// back as {}. Handlers can therefore look up members directly and treat malformed input like
// missing fields.
Json fakeOnlineBody(const QByteArray& body)
{
    Json parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// An absent member, a non-string one and an empty string all give an empty QString, so callers
// test isEmpty() to reject all three. A value that is not an object, such as a store still null,
// is accepted too, since find() then returns end().
QString fakeOnlineText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The names must match what scripts and route checks compare against, in upper case. Methods
// outside the five, HEAD for instance, are logged as OTHER.
QByteArray fakeOnlineMethod(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

const QString kFakeDevicePrefix = QStringLiteral("/device-api/");
const QString kFakeFunctionsPrefix = QStringLiteral("/functions/");

} // namespace

std::optional<QByteArray> FakeOnlineRequest::header(const QByteArray& name) const
{
    // HTTP header names ignore case, so "authorization" finds "Authorization". With a repeated
    // header the first value wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

FakeOnlineServer::FakeOnlineServer()
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &FakeOnlineServer::acceptSockets);
}

FakeOnlineServer::~FakeOnlineServer() = default;

void FakeOnlineServer::start(const ThrowawayCa& ca)
{
    // The certificate has to be set before listen(), which decides there whether the port speaks
    // TLS. Port 0 asks the system for a free one, and a returned 0 means that listening failed.
    sslSetup(ca.serverCertificate(), ca.serverKey());
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        throw std::runtime_error("fake online server: cannot listen");
}

QString FakeOnlineServer::deviceApiBaseUrl() const
{
    // Holds the real port only after start(). This address ends in a slash and functionsBaseUrl()
    // does not, so paths are joined to the two differently.
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port) + kFakeDevicePrefix;
}

QString FakeOnlineServer::functionsBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1/functions").arg(m_port); }

void FakeOnlineServer::script(const QString& pathFragment, FakeOnlineScript script, QByteArray method)
{
    // Scripts are tried in the order they were added, and an empty method matches any. Two scripts
    // for the same path therefore play one after the other.
    m_scripts.push_back(Pending{pathFragment, std::move(method), std::move(script)});
}

void FakeOnlineServer::clearScripts() { m_scripts.clear(); }

std::vector<FakeOnlineRequest> FakeOnlineServer::requestsTo(const QString& pathFragment) const
{
    // Returns copies from the log, which also holds scripted failures and WebSocket handshakes, so
    // countRequests() counts those as well.
    std::vector<FakeOnlineRequest> found;
    for (const FakeOnlineRequest& request : m_requests) {
        if (request.path.contains(pathFragment))
            found.push_back(request);
    }
    return found;
}

int FakeOnlineServer::countRequests(const QString& pathFragment) const
{
    return static_cast<int>(requestsTo(pathFragment).size());
}

int FakeOnlineServer::socketCount() const
{
    // Closed sockets stay in m_sockets, so the connected state is checked here instead of taking
    // the list's size.
    int open = 0;
    for (const auto& socket : m_sockets)
        open += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

void FakeOnlineServer::pushEvent(const QString& text)
{
    for (const auto& socket : m_sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendTextMessage(text);
    }
}

void FakeOnlineServer::closeSockets()
{
    for (const auto& socket : m_sockets) {
        if (socket)
            socket->close();
    }
}

void FakeOnlineServer::acceptSockets()
{
    // Drains the whole queue, as more than one connection may be waiting by the time the signal is
    // handled.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // handleRequest() returns before logging an upgrade, so the handshake enters the log here,
        // once. Its headers are copied so a test can check how the socket was authorised.
        FakeOnlineRequest logged;
        logged.method = "GET";
        logged.path = socket->requestUrl().path();
        logged.rawPath = logged.path;
        const QNetworkRequest handshake = socket->request();
        for (const QByteArray& name : handshake.rawHeaderList())
            logged.headers.push_back({name, handshake.rawHeader(name)});
        m_lastSocket = logged;
        m_requests.push_back(logged);
        m_sockets.push_back(std::move(socket));
    }
}

// "store" replaces the whole store, while photos, tokens and slugs are added to those already
// held. Entries of the wrong type are skipped. A token seeded here has no device id, so deviceOf()
// identifies its device by the token itself.
void FakeOnlineServer::seed(const Json& json)
{
    if (const auto store = json.find("store"); store != json.end() && store->is_object())
        m_store = *store;
    if (const auto held = json.find("heldPhotos"); held != json.end() && held->is_array()) {
        for (const Json& hash : *held)
            if (hash.is_string())
                m_held.insert(QString::fromStdString(hash.get<std::string>()));
    }
    if (const auto tokens = json.find("deviceTokens"); tokens != json.end() && tokens->is_array()) {
        for (const Json& token : *tokens)
            if (token.is_string())
                m_tokens.insert(QString::fromStdString(token.get<std::string>()));
    }
    if (const auto taken = json.find("takenSlugs"); taken != json.end() && taken->is_array()) {
        for (const Json& slug : *taken)
            if (slug.is_string())
                m_takenSlugs.insert(QString::fromStdString(slug.get<std::string>()));
    }
}

bool FakeOnlineServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    FakeOnlineRequest logged;
    logged.method = fakeOnlineMethod(request.method());
    logged.path = request.url().path();
    logged.rawPath = request.url().path(QUrl::FullyEncoded);
    logged.query = request.url().query(QUrl::FullyDecoded);
    logged.headers = request.headers();
    logged.body = request.body();
    // The event socket's upgrade is answered by the WebSocket server (acceptSockets logs it).
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    // Logged before the scripts run, so a request that is dropped or left hanging still counts as
    // received.
    m_requests.push_back(logged);

    std::optional<FakeOnlineScript> scripted;
    // The first script that fits is used and the search stops. A script with count 2 serves two
    // matching requests: the first leaves 1, the second leaves 0 and removes it.
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        if (!logged.path.contains(it->fragment) || (!it->method.isEmpty() && it->method != logged.method))
            continue;
        // Copied before the erase below, which would leave the iterator dangling. The break is
        // needed for the same reason.
        scripted = it->script;
        if (--it->script.count <= 0)
            m_scripts.erase(it);
        break;
    }
    // Applies the request and discards the real answer, so a test can have the state change while
    // the client sees a failure. A repeat with the same requestId then exercises the replay paths
    // of the catalogue and order routes.
    if (scripted && scripted->afterApplying)
        route(logged);
    // From here the outcomes exclude one another in this order: drop, hang, redirect, delay, plain
    // answer. A script that sets both drop and hang drops.
    if (scripted && scripted->drop) {
        socket->abort();
        return true;
    }
    // Returning true without writing leaves the client waiting until its own timeout.
    if (scripted && scripted->hang) {
        m_hanging.push_back(socket);
        return true;
    }
    // The target uses the reserved .invalid domain, which never resolves, so a client that follows
    // the redirect fails instead of reaching a real host.
    if (scripted && scripted->redirect) {
        makeResponder(request, socket).write(QByteArray(), {{"Location", "https://elsewhere.invalid/"}},
                                             QHttpServerResponder::StatusCode::Found);
        return true;
    }
    if (scripted && scripted->delayMs > 0) {
        // The answer is worked out now and only its sending waits, so requests arriving during the
        // delay already see the changed state. Without a scripted body or code the real route
        // answers, with its own status.
        Answer late = scripted->body || !scripted->code.isEmpty()
                          ? Answer{scripted->status, scripted->body ? *scripted->body : fakeOnlineError(scripted->code)}
                          : route(logged);
        // The responder can be moved but not copied, and the timer's callback has to keep it alive
        // until it writes; hence the shared pointer. With this as context, the callback does not
        // run once the server is destroyed.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QTimer::singleShot(scripted->delayMs, this, [responder, late] {
            responder->write(late.body, {{"Content-Type", "application/json"}}, static_cast<QHttpServerResponder::StatusCode>(late.status));
        });
        return true;
    }
    Answer answer;
    // An explicit body wins over an error code. With neither, the scripted status goes out with
    // {}.
    if (scripted) {
        answer.status = scripted->status;
        answer.body = scripted->body ? *scripted->body : (scripted->code.isEmpty() ? QByteArray("{}") : fakeOnlineError(scripted->code));
    } else {
        answer = route(logged);
    }
    makeResponder(request, socket).write(answer.body, {{"Content-Type", "application/json"}},
                                         static_cast<QHttpServerResponder::StatusCode>(answer.status));
    return true;
}

// The base class requires this override. handleRequest() returns true on every path, its own 404s
// included.
void FakeOnlineServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

FakeOnlineServer::Answer FakeOnlineServer::route(const FakeOnlineRequest& request)
{
    if (request.path == kFakeFunctionsPrefix + QStringLiteral("api/open-cardapio-account"))
        return link(request);
    if (request.path.startsWith(kFakeDevicePrefix))
        return deviceRoute(request, request.path.mid(kFakeDevicePrefix.size()));
    return {404, fakeOnlineError(QStringLiteral("NOT_FOUND"))};
}

// Accepts any non-empty bearer value, "Bearer " being seven characters long, and registers the
// deviceToken of the body. That token is what deviceRoute() later checks, not the bearer used
// here.
FakeOnlineServer::Answer FakeOnlineServer::link(const FakeOnlineRequest& request)
{
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7)
        return {401, R"({"status":"UNAUTHENTICATED"})"};
    const Json body = fakeOnlineBody(request.body);
    const QString token = fakeOnlineText(body, "deviceToken");
    if (token.isEmpty() || fakeOnlineText(body, "deviceId").isEmpty())
        return {400, R"({"status":"INVALID_ARGUMENT"})"};
    m_tokens.insert(token);
    // Ties the token to its device so that ordersRoute() can tell receivers apart. Linking the
    // same token again replaces the device id.
    m_deviceOfToken[token] = fakeOnlineText(body, "deviceId");
    // Created once: linking another device keeps the present store with its catalogVersion. A new
    // store starts at 0, so the first publication must expect version 0.
    if (!m_store.is_object()) {
        m_store = Json{{"id", "store-1"}, {"name", "Loja Teste"}, {"slug", "loja-teste"}, {"published", false},
                       {"catalogVersion", 0}, {"setupVersion", 1}, {"profile", nullptr}};
    }
    if (const auto profile = body.find("profile"); profile != body.end() && profile->is_object())
        m_store["profile"] = *profile;
    return {200, QByteArray::fromStdString(Json{{"store", m_store}}.dump())};
}

FakeOnlineServer::Answer FakeOnlineServer::deviceRoute(const FakeOnlineRequest& request, const QString& path)
{
    // Checked ahead of every device path, orders included, so an unknown token gets 401 even where
    // the path does not exist.
    if (m_requireToken) {
        const QByteArray authorization = request.header("authorization").value_or(QByteArray());
        if (!authorization.startsWith("Bearer ") || !m_tokens.count(QString::fromLatin1(authorization.mid(7))))
            return {401, fakeOnlineError(QStringLiteral("DEVICE_UNAUTHORIZED"))};
    }
    const Json body = fakeOnlineBody(request.body);
    // The prefix "v1/device/orders/" is 17 characters long, so "v1/device/orders/pending" is
    // passed on as "pending".
    if (path.startsWith(QLatin1String("v1/device/orders/")))
        return ordersRoute(request, path.mid(17));
    if (path == QLatin1String("v1/device/me"))
        return {200, QByteArray::fromStdString(Json{{"store", m_store.is_object() ? m_store : Json(nullptr)}}.dump())};
    if (path == QLatin1String("v1/device/images/resolve")) {
        Json ready = Json::array();
        if (const auto images = body.find("images"); images != body.end() && images->is_array()) {
            // Lists just the images whose hash is already held. A client learns what it still has
            // to upload from what is absent in "ready".
            for (const Json& image : *images) {
                if (m_held.count(fakeOnlineText(image, "hash")))
                    ready.push_back(Json{{"productId", image.value("productId", "")}, {"hash", image.value("hash", "")}});
            }
        }
        return {200, QByteArray::fromStdString(Json{{"ready", ready}}.dump())};
    }
    if (request.method == "PUT" && path.startsWith(QLatin1String("v1/device/products/"))) {
        // The last path segment is the promised hash. It must equal the SHA-256 of the body in
        // lower-case hex, as toHex() writes it; an upper-case hash is refused with 422 and nothing
        // is stored.
        const QString hash = path.section(QLatin1Char('/'), -1);
        const QString hex = QString::fromLatin1(QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
        if (hex != hash)
            return {422, fakeOnlineError(QStringLiteral("IMAGE_HASH_MISMATCH"))};
        m_held.insert(hash);
        m_uploaded.push_back(hash);
        return {200, "{}"};
    }
    if (path == QLatin1String("v1/device/sync/catalog")) {
        const QString requestId = fakeOnlineText(body, "requestId");
        // The same publication sent again after a lost reply is answered as it was.
        if (!requestId.isEmpty() && requestId == m_lastRequestId)
            return {200, "{}"};
        // Optimistic locking: the client names the version it last saw. With the store at 3, a
        // publication expecting 3 is applied and makes it 4; another one still expecting 3 gets
        // 409.
        if (body.value("expectedVersion", Json()) != m_store.value("catalogVersion", Json()))
            return {409, fakeOnlineError(QStringLiteral("CATALOG_VERSION_CONFLICT"))};
        // The first setup travels with its publication: its slug may have been taken meanwhile.
        if (const auto setup = body.find("initialSetup"); setup != body.end() && setup->is_object()) {
            // The slug is checked before anything is written, so a refusal leaves the store as it
            // was and does not use up the requestId.
            const QString slug = fakeOnlineText(*setup, "slug");
            if (m_takenSlugs.count(slug))
                return {409, fakeOnlineError(QStringLiteral("STORE_SLUG_UNAVAILABLE"))};
            m_store["slug"] = slug.toStdString();
            m_store["setupVersion"] = 1;
        }
        m_lastSync = body;
        // Remembered only once the publication is accepted. Just the latest id is kept, so an
        // older one sent again goes through the version check.
        m_lastRequestId = requestId;
        m_store["catalogVersion"] = m_store.value("catalogVersion", 0) + 1;
        m_store["published"] = true;
        return {200, "{}"};
    }
    // The version is left alone, so the next publication continues from the same number.
    if (path == QLatin1String("v1/device/unpublish")) {
        m_store["published"] = false;
        return {200, "{}"};
    }
    if (path == QLatin1String("v1/device/public-link")) {
        const QString wanted = fakeOnlineText(body, "slug");
        // Read before the slug is overwritten, since the reply reports it. Moving from
        // "loja-teste" to "loja-nova" gives previousSlug "loja-teste"; asking for the current slug
        // again gives null.
        const QString previous = fakeOnlineText(m_store, "slug");
        if (m_takenSlugs.count(wanted))
            return {409, fakeOnlineError(QStringLiteral("STORE_SLUG_UNAVAILABLE"))};
        m_store["slug"] = wanted.toStdString();
        return {200, QByteArray::fromStdString(
                         Json{{"slug", wanted.toStdString()},
                              {"previousSlug", previous == wanted ? Json(nullptr) : Json(previous.toStdString())}}
                             .dump())};
    }
    if (path == QLatin1String("v1/device/setup/slug-availability")) {
        const QString slug = QUrlQuery(request.query).queryItemValue(QStringLiteral("slug"), QUrl::FullyDecoded);
        return {200, m_takenSlugs.count(slug) ? QByteArray(R"({"available":false})") : QByteArray(R"({"available":true})")};
    }
    if (path == QLatin1String("v1/device/setup/validate-address"))
        return {200, QByteArray::fromStdString(Json{{"valid", true}, {"address", body.value("address", "")}}.dump())};
    return {404, fakeOnlineError(QStringLiteral("NOT_FOUND"))};
}

// --- the order model ---

namespace {

// Forward moves may skip steps: confirmed to completed is allowed, ready back to preparing is not.
// Completed and rejected have no entry, so nothing leaves them, and staying in the same status is
// refused as well.
bool fakeOnlineMoveAllowed(const QString& from, const QString& to)
{
    static const std::map<QString, QStringList> moves{
        {QStringLiteral("awaiting_confirmation"), {QStringLiteral("confirmed"), QStringLiteral("rejected")}},
        {QStringLiteral("confirmed"),
         {QStringLiteral("preparing"), QStringLiteral("ready"), QStringLiteral("out_for_delivery"), QStringLiteral("completed")}},
        {QStringLiteral("preparing"), {QStringLiteral("ready"), QStringLiteral("out_for_delivery"), QStringLiteral("completed")}},
        {QStringLiteral("ready"), {QStringLiteral("out_for_delivery"), QStringLiteral("completed")}},
        {QStringLiteral("out_for_delivery"), {QStringLiteral("completed")}},
    };
    const auto it = moves.find(from);
    return it != moves.end() && it->second.contains(to);
}

// The statuses still open, which the pending list returns. Completed and rejected orders drop out
// of that list but stay in m_onlineOrders, where onlineOrder() finds them.
bool fakeOnlineListed(const QString& status)
{
    return status == QLatin1String("awaiting_confirmation") || status == QLatin1String("confirmed")
        || status == QLatin1String("preparing") || status == QLatin1String("ready")
        || status == QLatin1String("out_for_delivery");
}

QByteArray fakeOnlineDump(const Json& json) { return QByteArray::fromStdString(json.dump()); }

} // namespace

// Version and status are filled in when absent, because the status route compares both. The order
// is stored before the event goes out: the event carries no order data, and a client that then
// fetches the pending list must find it there.
void FakeOnlineServer::addOrder(Json order)
{
    if (!order.contains("version"))
        order["version"] = 1;
    if (!order.contains("status"))
        order["status"] = "awaiting_confirmation";
    m_onlineOrders.push_back(std::move(order));
    pushEvent(QStringLiteral("{\"type\":\"order_created\"}"));
}

// Also forgets the answered request ids, so a reused id is not answered with an order from before.
// Settings, receiver and heartbeats stay.
void FakeOnlineServer::clearOrders()
{
    m_onlineOrders.clear();
    m_answeredRequests.clear();
    m_applied.clear();
}

std::optional<FakeOnlineServer::Json> FakeOnlineServer::onlineOrder(const QString& id) const
{
    for (const Json& order : m_onlineOrders) {
        if (fakeOnlineText(order, "id") == id)
            return order;
    }
    return std::nullopt;
}

// The receiver is filled in from m_receiver on each call, so the stored settings hold no second
// copy that could go stale. This does not check for silence; settingsReply() does that first.
FakeOnlineServer::Json FakeOnlineServer::orderSettings() const
{
    Json settings = m_orderSettings;
    settings["receiverDeviceId"] = m_receiver.isEmpty() ? Json(nullptr) : Json(m_receiver.toStdString());
    return settings;
}

void FakeOnlineServer::setOrderSetting(const std::string& key, Json value) { m_orderSettings[key] = std::move(value); }

// Falls back to the token when no device id is known, so two unlinked tokens still count as two
// different devices.
QString FakeOnlineServer::deviceOf(const FakeOnlineRequest& request) const
{
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    const QString token = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    const auto it = m_deviceOfToken.find(token);
    return it != m_deviceOfToken.end() && !it->second.isEmpty() ? it->second : token;
}

// Silence is noticed when someone asks, not by a timer, so this call may itself clear the
// receiver. With a limit of 100 ms, a beat 100 ms old still holds and one 101 ms old ends it. A
// receiver with no recorded beat is dropped at once.
QString FakeOnlineServer::currentReceiver()
{
    if (!m_receiver.isEmpty()) {
        const auto beat = m_lastBeat.find(m_receiver);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (beat == m_lastBeat.end() || now - beat->second > m_silence.count())
            m_receiver.clear();
    }
    return m_receiver;
}

FakeOnlineServer::Json FakeOnlineServer::settingsReply()
{
    // Called for its side effect: a receiver silent for too long is dropped before the settings
    // are read.
    currentReceiver();
    return orderSettings();
}

// Serves the order paths with their prefix removed. One device at a time is the receiver: it takes
// the role by enabling orders, keeps it by heartbeats, and is the one whose status changes are
// accepted.
FakeOnlineServer::Answer FakeOnlineServer::ordersRoute(const FakeOnlineRequest& request, const QString& path)
{
    const QString device = deviceOf(request);
    const Json body = fakeOnlineBody(request.body);
    const auto conflict = [](const char* code) { return Answer{409, fakeOnlineError(QString::fromLatin1(code))}; };
    if (path == QLatin1String("heartbeat") && request.method == "POST") {
        // Recorded before the reply is built, so a receiver that beats again after a long silence
        // keeps its role, provided no other call noticed the lapse first. A beat alone never makes
        // a device the receiver.
        m_lastBeat[device] = QDateTime::currentMSecsSinceEpoch();
        return {200, fakeOnlineDump(settingsReply())};
    }
    if (path == QLatin1String("pending") && request.method == "GET") {
        Json list = Json::array();
        for (const Json& order : m_onlineOrders) {
            if (fakeOnlineListed(fakeOnlineText(order, "status")))
                list.push_back(order);
        }
        return {200, fakeOnlineDump(Json{{"orders", list}})};
    }
    if (path == QLatin1String("settings") && request.method == "PUT") {
        // Another live receiver blocks the change before any setting is touched, even a request to
        // disable. Once that device has been silent too long, the role is free again.
        const QString receiver = currentReceiver();
        const bool enabled = body.value("enabled", false);
        if (!receiver.isEmpty() && receiver != device)
            return conflict("OTHER_RECEIVER_ACTIVE");
        // Absent fields are reset, not kept: autoAccept becomes false and the fee null.
        m_orderSettings["enabled"] = enabled;
        m_orderSettings["autoAccept"] = body.value("autoAccept", false);
        m_orderSettings["deliveryFeeCents"] = body.value("deliveryFeeCents", Json(nullptr));
        if (enabled) {
            m_receiver = device;
            // Enabling counts as a first beat; without it the next currentReceiver() could drop
            // the new receiver at once.
            m_lastBeat[device] = QDateTime::currentMSecsSinceEpoch();
        } else {
            m_receiver.clear();
        }
        pushEvent(QStringLiteral("{\"type\":\"settings_updated\"}"));
        return {200, fakeOnlineDump(orderSettings())};
    }
    if (path == QLatin1String("schedule") && request.method == "PUT") {
        m_orderSettings["schedule"] = body;
        return {200, fakeOnlineDump(settingsReply())};
    }
    if (path == QLatin1String("delivery-pricing-settings") && request.method == "PUT") {
        // Stored under the names the settings reply uses, so "mode" comes back as
        // "deliveryPricingMode". Absent fields become null and absent bands an empty list. The fee
        // is the same one the settings path writes, so the later call wins.
        m_orderSettings["deliveryPricingMode"] = body.value("mode", Json(nullptr));
        m_orderSettings["deliveryDistanceMethod"] = body.value("distanceMethod", Json(nullptr));
        m_orderSettings["deliveryFeeCents"] = body.value("deliveryFeeCents", Json(nullptr));
        m_orderSettings["minimumOrderCents"] = body.value("minimumOrderCents", Json(nullptr));
        m_orderSettings["deliveryEstimateMinutes"] = body.value("deliveryEstimateMinutes", Json(nullptr));
        m_orderSettings["deliveryOriginAddress"] = body.value("originAddress", Json(nullptr));
        m_orderSettings["deliveryDistanceBands"] = body.value("bands", Json::array());
        return {200, fakeOnlineDump(settingsReply())};
    }
    if (path == QLatin1String("temporary-closure") && request.method == "PUT") {
        // Kept as a UTC end time, not a duration: 30 minutes becomes now plus 1800 seconds. An
        // absent duration gives 0, a closure that ends as it starts.
        const int minutes = body.value("durationMinutes", 0);
        m_orderSettings["temporaryClosureUntil"] =
            QDateTime::currentDateTimeUtc().addSecs(qint64(minutes) * 60).toString(Qt::ISODate).toStdString();
        m_orderSettings["temporaryClosureReason"] = body.value("reason", Json(nullptr));
        return {200, fakeOnlineDump(settingsReply())};
    }
    if (path == QLatin1String("temporary-closure") && request.method == "DELETE") {
        m_orderSettings["temporaryClosureUntil"] = nullptr;
        m_orderSettings["temporaryClosureReason"] = nullptr;
        return {200, fakeOnlineDump(settingsReply())};
    }
    if (path.endsWith(QLatin1String("/status")) && request.method == "POST") {
        // The first segment is the order id: "o1/status" gives "o1".
        const QString id = path.section(QLatin1Char('/'), 0, 0);
        const QString requestId = fakeOnlineText(body, "requestId");
        // Must come before the version check. A move that expected version 1 left the order at 2,
        // so its repeat would be refused as a conflict. It gets the order as that move left it,
        // even if the order has changed since. Requests without an id are not replayed.
        if (const auto answered = m_answeredRequests.find(requestId); !requestId.isEmpty() && answered != m_answeredRequests.end())
            return {200, fakeOnlineDump(answered->second)};
        // Also refuses a device whose role has lapsed through silence; it has to enable orders
        // again first.
        if (currentReceiver() != device)
            return conflict("OTHER_RECEIVER_ACTIVE");
        for (Json& order : m_onlineOrders) {
            if (fakeOnlineText(order, "id") != id)
                continue;
            // The version is checked before the move, so a client with an old copy hears about the
            // conflict even if its move would be invalid too. Both checks precede any change to
            // the order.
            if (body.value("expectedVersion", Json()) != order.value("version", Json()))
                return conflict("ORDER_VERSION_CONFLICT");
            const QString target = fakeOnlineText(body, "status");
            if (!fakeOnlineMoveAllowed(fakeOnlineText(order, "status"), target))
                return conflict("ORDER_TRANSITION_INVALID");
            order["status"] = target.toStdString();
            order["version"] = order.value("version", 0) + 1;
            m_answeredRequests[requestId] = order;
            // Logs moves that took effect. Refused and replayed requests do not get here, so a
            // test can check that a repeated request was applied once.
            m_applied.push_back(Json{{"orderId", id.toStdString()}, {"status", target.toStdString()},
                                     {"requestId", requestId.toStdString()}, {"deviceId", device.toStdString()}});
            const Json reply = order;
            pushEvent(QStringLiteral("{\"type\":\"order_updated\"}"));
            return {200, fakeOnlineDump(reply)};
        }
        return {404, fakeOnlineError(QStringLiteral("ORDER_NOT_FOUND"))};
    }
    return {404, fakeOnlineError(QStringLiteral("NOT_FOUND"))};
}

} // namespace mesavo::test

/*
 * Answers sign-in, token, database, function and analytics calls over local HTTP from state held
 * in memory. handleRequest logs a request, lets a queued failure take it, and otherwise passes it
 * to route, which picks a handler by path. Tokens issued by signIn and refresh are what checkAuth
 * later looks up, and document versions tie the reads of a transaction to its commit. start() has
 * to come before baseUrl() and cloudConfig(), since the port is known only then. Malformed input
 * is left to throw and becomes a 400 in handleRequest.
 */
#include "support/cloud/fake_cloud_server.h"

#include "cloud/cloud_value.h"
#include "models/clock.h"

#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace mesavo::test {

namespace {

using Json = nlohmann::ordered_json;

// cloudConfig hands out this key and route compares the key query item with it, so a client set up
// from cloudConfig passes.
const char* const kFakeApiKey = "fake-api-key";
const char* const kFakeProject = "demo-project";

// The status number is repeated inside the body, so callers pass the same code here as in the
// Answer around it.
QByteArray fakeError(int code, const QString& message, const char* status)
{
    return QByteArray::fromStdString(
        Json{{"error", Json{{"code", code}, {"message", message.toStdString()}, {"status", status}}}}.dump());
}

Json parseFakeBody(const QByteArray& body)
{
    // A blank body counts as an empty object, so the value() defaults of the handlers apply. A
    // malformed one makes parse throw.
    if (body.trimmed().isEmpty())
        return Json::object();
    return Json::parse(body.constData(), body.constData() + body.size());
}

QStringList fieldSegments(const std::string& dotted)
{
    return cloud::FieldPath::parse(QString::fromStdString(dotted)).segments();
}

// The value under a path of a document's fields (database JSON form), or nullptr.
const Json* fakeGetAt(const Json& fields, const QStringList& segments)
{
    // Each segment but the last has to lead through mapValue and fields. For a.b the first round
    // moves level to the fields inside a, and the second returns the value of b. A missing key or
    // a value that is no map gives nullptr. The result points into fields and is valid only while
    // those stay unchanged.
    const Json* level = &fields;
    for (int i = 0; i < segments.size(); ++i) {
        const auto it = level->find(segments.at(i).toStdString());
        if (it == level->end())
            return nullptr;
        if (i == segments.size() - 1)
            return &*it;
        const auto map = it->find("mapValue");
        if (map == it->end())
            return nullptr;
        const auto nested = map->find("fields");
        if (nested == map->end())
            return nullptr;
        level = &*nested;
    }
    return nullptr;
}

// Goes down one segment per call, with index as the depth, and builds missing maps on the way.
// Setting a.b in empty fields first makes a an empty map and then stores b in it. segments must
// not be empty.
void fakeSetAt(Json& fields, const QStringList& segments, int index, const Json& value)
{
    const std::string key = segments.at(index).toStdString();
    if (index == segments.size() - 1) {
        fields[key] = value;
        return;
    }
    Json& slot = fields[key];
    // A plain value in the middle of the path gives way to a map: if a holds the integer 1,
    // setting a.b drops it. An existing map is kept, so the siblings of b survive.
    if (!slot.is_object() || !slot.contains("mapValue"))
        slot = Json{{"mapValue", Json{{"fields", Json::object()}}}};
    Json& map = slot["mapValue"];
    if (!map.contains("fields"))
        map["fields"] = Json::object();
    fakeSetAt(map["fields"], segments, index + 1, value);
}

// Follows the same path as fakeSetAt but creates nothing: a missing step, or one that is no map,
// means there is nothing to delete. A map that loses its last key stays as an empty map.
void fakeDeleteAt(Json& fields, const QStringList& segments, int index)
{
    const std::string key = segments.at(index).toStdString();
    if (index == segments.size() - 1) {
        fields.erase(key);
        return;
    }
    const auto it = fields.find(key);
    if (it == fields.end() || !it->contains("mapValue") || !(*it)["mapValue"].contains("fields"))
        return;
    fakeDeleteAt((*it)["mapValue"]["fields"], segments, index + 1);
}

// Reads both number kinds as double and reports the kind in isInteger. For other values ok is
// false and isInteger keeps what the caller put in. An integer may come as text, such as "42", or
// as a JSON number; text that does not start with a number makes std::stod throw.
double fakeNumber(const Json& value, bool& isInteger, bool& ok)
{
    ok = true;
    if (value.contains("integerValue")) {
        isInteger = true;
        const Json& v = value["integerValue"];
        return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
    }
    if (value.contains("doubleValue")) {
        isInteger = false;
        return value["doubleValue"].get<double>();
    }
    ok = false;
    return 0;
}

// Orders values of one kind as the database does, enough for the tests' fields.
int fakeCompare(const Json& a, const Json& b)
{
    bool ai = false, bi = false, aok = false, bok = false;
    const double an = fakeNumber(a, ai, aok), bn = fakeNumber(b, bi, bok);
    // Numbers compare by value across both kinds, so integer 2 comes before double 10.5; as text
    // the order would be reversed.
    if (aok && bok)
        return an < bn ? -1 : (an > bn ? 1 : 0);
    // Kinds outside the list compare by their dumped JSON, which still puts the boolean false
    // before true because f sorts before t. Timestamps sort by time only while they share one text
    // form.
    const auto text = [](const Json& v) -> std::string {
        for (const char* kind : {"stringValue", "timestampValue", "referenceValue"})
            if (v.contains(kind))
                return v[kind].get<std::string>();
        return v.dump();
    };
    const std::string at = text(a), bt = text(b);
    return at < bt ? -1 : (at > bt ? 1 : 0);
}

} // namespace

FakeCloudServer::FakeCloudServer() = default;

void FakeCloudServer::start()
{
    // Port 0 lets the system pick a free port, so several servers can run side by side. listen
    // returns 0 on failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        throw std::runtime_error("fake cloud server: cannot listen");
}

QString FakeCloudServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// The path prefixes have to match those tested in route and documents; changing one side alone
// turns the calls into 404 answers.
config::CloudServicesConfig FakeCloudServer::cloudConfig() const
{
    config::CloudServicesConfig c;
    c.apiKey = QString::fromLatin1(kFakeApiKey);
    c.projectId = QString::fromLatin1(kFakeProject);
    c.authBaseUrl = baseUrl() + QStringLiteral("/auth/v1");
    c.tokenBaseUrl = baseUrl() + QStringLiteral("/token/v1");
    c.firestoreBaseUrl = baseUrl() + QStringLiteral("/firestore/v1");
    c.functionsBaseUrl = baseUrl() + QStringLiteral("/functions");
    c.analyticsUrl = baseUrl() + QStringLiteral("/analytics/mp/collect");
    c.analyticsMeasurementId = QStringLiteral("G-FAKE");
    c.analyticsApiSecret = QStringLiteral("fake-secret");
    return c;
}

// Both the prefix that incoming names are measured against and the start of the names sent back,
// so a client can use a received name in a later commit as it is.
QString FakeCloudServer::documentsRoot() const
{
    return QStringLiteral("projects/%1/databases/(default)/documents").arg(QLatin1String(kFakeProject));
}

QString FakeCloudServer::nowText() const
{
    // Strictly increasing, so two writes within one tick of a pinned clock still differ.
    static qint64 last = 0;
    // With the clock pinned at 1000 the first call gives 1000 and the next 1001. last is shared by
    // the servers of one process and never reset, so times go on rising even when a test sets its
    // clock back.
    last = std::max(last + 1, Clock::currentEpochMicroseconds());
    return cloud::formatTimestamp(last);
}

QString FakeCloudServer::addUser(const QString& email, const QString& password, const QString& displayName)
{
    // m_nextId also numbers tokens and transactions, so user numbers can have gaps. A test should
    // take the returned uid rather than guess it.
    const QString uid = QStringLiteral("uid%1").arg(++m_nextId);
    m_users[uid] = User{uid, email, password, displayName};
    return uid;
}

// Blocks later signIn and refresh calls. ID tokens already issued go on passing checkAuth until
// they expire.
void FakeCloudServer::disableUser(const QString& uid) { m_users[uid].disabled = true; }

// After this, refresh answers TOKEN_EXPIRED for the tokens removed. ID tokens are kept, so
// shutting the user out at once also takes expireIdTokens, which affects all users.
void FakeCloudServer::revokeRefreshTokens(const QString& uid)
{
    // erase returns the next element, so the loop steps forward itself only when nothing was
    // removed.
    for (auto it = m_refreshTokens.begin(); it != m_refreshTokens.end();)
        it = it->second == uid ? m_refreshTokens.erase(it) : std::next(it);
}

void FakeCloudServer::expireIdTokens()
{
    // The token checks refuse an expiry at or before the current time, which 0 is. Tokens issued
    // afterwards get a new expiry and work.
    for (auto& [token, entry] : m_idTokens)
        entry.expiresAtMs = 0;
}

// Writes straight to the store, past authentication and preconditions. The version step lets a
// test play a second client: a transaction that read the document before this call has its commit
// refused with 409. createTime is set by the first write only.
void FakeCloudServer::putDocument(const QString& path, const Json& fields)
{
    Document& doc = m_documents[path];
    const QString now = nowText();
    if (doc.createTime.isEmpty())
        doc.createTime = now;
    doc.updateTime = now;
    doc.fields = fields;
    ++doc.version;
}

std::optional<Json> FakeCloudServer::documentFields(const QString& path) const
{
    const auto it = m_documents.find(path);
    if (it == m_documents.end())
        return std::nullopt;
    return it->second.fields;
}

// Returns the value in its wrapped form, such as {"stringValue":"x"}. nullopt stands for a missing
// document as well as a missing field.
std::optional<Json> FakeCloudServer::fieldValue(const QString& path, const QString& fieldPath) const
{
    const auto it = m_documents.find(path);
    if (it == m_documents.end())
        return std::nullopt;
    const Json* value = fakeGetAt(it->second.fields, cloud::FieldPath::parse(fieldPath).segments());
    if (!value)
        return std::nullopt;
    return *value;
}

std::vector<QString> FakeCloudServer::documentPaths() const
{
    std::vector<QString> paths;
    for (const auto& [path, doc] : m_documents)
        paths.push_back(path);
    return paths;
}

void FakeCloudServer::setFunction(const QString& path, std::function<FakeFunctionAnswer(const FakeCloudRequest&)> handler)
{
    m_functions[path] = std::move(handler);
}

// Takes the next count requests whose path contains the fragment. They never reach route, so a
// commit failed this way changes no document. Entries are tried in the order they were queued, so
// of two with the same fragment the first is used up before the second starts.
void FakeCloudServer::failNext(const QString& pathFragment, int status, QByteArray body, int count)
{
    m_failures.push_back(Failure{pathFragment, status, std::move(body), count, false});
}

void FakeCloudServer::dropNext(const QString& pathFragment, int count)
{
    // The status 0 is not sent: the drop flag makes handleRequest cut the connection before it
    // looks at the status.
    m_failures.push_back(Failure{pathFragment, 0, {}, count, true});
}

// Includes requests that were failed or dropped, because logging comes first. A test can therefore
// count retries.
int FakeCloudServer::countRequests(const QString& pathFragment) const
{
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const FakeCloudRequest& r) { return r.path.contains(pathFragment); }));
}

// Adds to the present state instead of replacing it. The keys of documents are paths below the
// root, such as users/u1, and the values are fields in the database JSON form.
void FakeCloudServer::seed(const Json& json)
{
    if (json.contains("users"))
        for (const auto& user : json["users"])
            addUser(QString::fromStdString(user.value("email", "")), QString::fromStdString(user.value("password", "")),
                    QString::fromStdString(user.value("displayName", "")));
    if (json.contains("documents"))
        for (auto it = json["documents"].begin(); it != json["documents"].end(); ++it)
            putDocument(QString::fromStdString(it.key()), it.value());
}

// Has the shape seed reads but leaves out the users, so passing it to seed brings back documents
// only.
FakeCloudServer::Json FakeCloudServer::dump() const
{
    Json documents = Json::object();
    for (const auto& [path, doc] : m_documents)
        documents[path.toStdString()] = doc.fields;
    return Json{{"documents", documents}};
}

bool FakeCloudServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    FakeCloudRequest logged;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: logged.method = "GET"; break;
    case QHttpServerRequest::Method::Post: logged.method = "POST"; break;
    case QHttpServerRequest::Method::Put: logged.method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: logged.method = "DELETE"; break;
    case QHttpServerRequest::Method::Patch: logged.method = "PATCH"; break;
    default: logged.method = "OTHER"; break;
    }
    logged.path = request.url().path();
    logged.query = request.url().query(QUrl::FullyDecoded);
    logged.authorization = request.value("authorization");
    logged.body = request.body();
    m_requests.push_back(logged);

    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (!logged.path.contains(it->fragment))
            continue;
        // Copied because erase destroys the entry. With a count of 2, the first match leaves 1 and
        // the second leaves 0 and removes it.
        const Failure failure = *it;
        if (--it->count <= 0)
            m_failures.erase(it);
        if (failure.drop) {
            // Closes the connection without a reply, so the client meets a network error and not
            // an HTTP status.
            socket->abort();
            // true tells the HTTP server base class that the request is dealt with, so it does not
            // call missingHandler for a second answer.
            return true;
        }
        makeResponder(request, socket).write(failure.body, {{"Content-Type", "application/json"}},
                                             static_cast<QHttpServerResponder::StatusCode>(failure.status));
        return true;
    }

    Answer answer;
    try {
        answer = route(logged);
    } catch (const std::exception& e) {
        // Unparsable JSON, a missing key read with at() and a value of the wrong type all throw
        // and arrive here, so the handlers need no checks of their own for them.
        answer = Answer{400, fakeError(400, QStringLiteral("bad request"), "INVALID_ARGUMENT")};
    }
    makeResponder(request, socket).write(answer.body, {{"Content-Type", "application/json"}},
                                         static_cast<QHttpServerResponder::StatusCode>(answer.status));
    return true;
}

void FakeCloudServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

FakeCloudServer::Answer FakeCloudServer::route(const FakeCloudRequest& request)
{
    const QString& path = request.path;
    if (path.startsWith(QLatin1String("/auth/v1/")) || path.startsWith(QLatin1String("/token/v1/"))) {
        // The key comes before the endpoint, so a wrong key gives 400 even for an unknown path.
        // With the right key an unknown path falls through to the 404 at the end.
        if (QUrlQuery(request.query).queryItemValue(QStringLiteral("key")) != QLatin1String(kFakeApiKey))
            return {400, fakeError(400, QStringLiteral("API key not valid. Please pass a valid API key."), "INVALID_ARGUMENT")};
        if (path.endsWith(QLatin1String("accounts:signInWithPassword")))
            return signIn(request, false);
        if (path.endsWith(QLatin1String("accounts:signUp")))
            return signIn(request, true);
        if (path == QLatin1String("/token/v1/token"))
            return refresh(request);
    }
    if (path.startsWith(QLatin1String("/firestore/v1/"))) {
        // Runs before documents, which can then take a given token to be known and unexpired.
        if (auto refused = checkAuth(request))
            return *refused;
        return documents(request);
    }
    if (path.startsWith(QLatin1String("/functions/"))) {
        const auto it = m_functions.find(path.mid(QStringLiteral("/functions/").size()));
        if (it == m_functions.end())
            return {404, "{}"};
        // Functions are reached without checkAuth, so a handler that depends on the caller has to
        // look at request.authorization itself.
        const FakeFunctionAnswer answer = it->second(request);
        return {answer.status, answer.body};
    }
    if (path == QLatin1String("/analytics/mp/collect")) {
        const Json body = parseFakeBody(request.body);
        for (const auto& event : body.value("events", Json::array())) {
            Json logged = event;
            // client_id stands once at the top of the body; copying it into the event lets each
            // logged event be examined alone.
            logged["client_id"] = body.value("client_id", "");
            m_events.push_back(logged);
        }
        return {204, {}};
    }
    return {404, fakeError(404, QStringLiteral("not found"), "NOT_FOUND")};
}

QString FakeCloudServer::issueIdToken(const QString& uid)
{
    const QString token = QStringLiteral("id-%1-%2").arg(uid).arg(++m_nextId);
    // The lifetime is in seconds and the expiry in milliseconds: 3600 becomes 3600000.
    m_idTokens[token] = Token{uid, Clock::currentEpochMilliseconds() + m_tokenLifetime * 1000};
    return token;
}

// Sign-up and sign-in differ only in how they arrive at uid; the tokens and the answer are common.
// With m_nextId at 0, a sign-up creates uid1, then refresh-uid1-2 and then id-uid1-3.
FakeCloudServer::Answer FakeCloudServer::signIn(const FakeCloudRequest& request, bool signUp)
{
    const Json body = parseFakeBody(request.body);
    const QString email = QString::fromStdString(body.value("email", ""));
    const QString password = QString::fromStdString(body.value("password", ""));
    if (!email.contains(QLatin1Char('@')))
        return {400, fakeError(400, QStringLiteral("INVALID_EMAIL"), "INVALID_ARGUMENT")};
    auto user = std::find_if(m_users.begin(), m_users.end(), [&](const auto& u) { return u.second.email == email; });
    QString uid;
    if (signUp) {
        if (user != m_users.end())
            return {400, fakeError(400, QStringLiteral("EMAIL_EXISTS"), "INVALID_ARGUMENT")};
        if (password.size() < 6)
            return {400, fakeError(400, QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"), "INVALID_ARGUMENT")};
        uid = addUser(email, password);
    } else {
        if (user == m_users.end())
            return {400, fakeError(400, QStringLiteral("EMAIL_NOT_FOUND"), "INVALID_ARGUMENT")};
        // Comes before the disabled check, so USER_DISABLED is seen only with the right password.
        if (user->second.password != password)
            return {400, fakeError(400, QStringLiteral("INVALID_PASSWORD"), "INVALID_ARGUMENT")};
        if (user->second.disabled)
            return {400, fakeError(400, QStringLiteral("USER_DISABLED"), "INVALID_ARGUMENT")};
        uid = user->first;
    }
    const QString refreshToken = QStringLiteral("refresh-%1-%2").arg(uid).arg(++m_nextId);
    m_refreshTokens[refreshToken] = uid;
    const User& u = m_users[uid];
    const Json answer{{"localId", uid.toStdString()},         {"email", u.email.toStdString()},
                      {"displayName", u.displayName.toStdString()}, {"idToken", issueIdToken(uid).toStdString()},
                      {"refreshToken", refreshToken.toStdString()}, {"expiresIn", std::to_string(m_tokenLifetime)}};
    return {200, QByteArray::fromStdString(answer.dump())};
}

// The body is a URL-encoded form, not JSON. The refresh token is sent back unchanged and stays
// usable, while each call adds a new ID token beside the older ones.
FakeCloudServer::Answer FakeCloudServer::refresh(const FakeCloudRequest& request)
{
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString refreshToken = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    if (form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token"))
        return {400, fakeError(400, QStringLiteral("INVALID_GRANT_TYPE"), "INVALID_ARGUMENT")};
    const auto it = m_refreshTokens.find(refreshToken);
    // signIn gives its tokens the prefix refresh-, so an unknown token of that form is taken for a
    // revoked one, and other text for one that was never issued.
    if (it == m_refreshTokens.end())
        return {400, fakeError(400, refreshToken.startsWith(QLatin1String("refresh-")) ? QStringLiteral("TOKEN_EXPIRED")
                                                                                       : QStringLiteral("INVALID_REFRESH_TOKEN"),
                               "INVALID_ARGUMENT")};
    const QString uid = it->second;
    if (m_users[uid].disabled)
        return {400, fakeError(400, QStringLiteral("USER_DISABLED"), "INVALID_ARGUMENT")};
    const Json answer{{"expires_in", std::to_string(m_tokenLifetime)}, {"token_type", "Bearer"},
                      {"refresh_token", refreshToken.toStdString()},     {"id_token", issueIdToken(uid).toStdString()},
                      {"user_id", uid.toStdString()},                    {"project_id", kFakeProject}};
    return {200, QByteArray::fromStdString(answer.dump())};
}

// nullopt means the request may go on. Without a header it passes unless m_requireAuth is set; a
// header that is present has to carry a known, unexpired token in either case.
std::optional<FakeCloudServer::Answer> FakeCloudServer::checkAuth(const FakeCloudRequest& request) const
{
    if (request.authorization.isEmpty()) {
        if (m_requireAuth)
            return Answer{401, fakeError(401, QStringLiteral("unauthenticated"), "UNAUTHENTICATED")};
        return std::nullopt;
    }
    // Takes what follows the first space, so "Bearer id-uid1-3" gives id-uid1-3.
    const QString token = QString::fromUtf8(request.authorization).section(QLatin1Char(' '), 1);
    const auto it = m_idTokens.find(token);
    if (it == m_idTokens.end() || it->second.expiresAtMs <= Clock::currentEpochMilliseconds())
        return Answer{401, fakeError(401, QStringLiteral("unauthenticated"), "UNAUTHENTICATED")};
    return std::nullopt;
}

std::optional<QString> FakeCloudServer::emailOf(const QString& uid) const
{
    const auto it = m_users.find(uid);
    if (it == m_users.end())
        return std::nullopt;
    return it->second.email;
}

// Applies the same token rules as checkAuth, so an expired token yields no user.
std::optional<QString> FakeCloudServer::uidOfAuthorization(const QByteArray& authorization) const
{
    const QString token = QString::fromUtf8(authorization).section(QLatin1Char(' '), 1);
    const auto it = m_idTokens.find(token);
    if (it == m_idTokens.end() || it->second.expiresAtMs <= Clock::currentEpochMilliseconds())
        return std::nullopt;
    return it->second.uid;
}

// Below support_users the second path segment names the owner: support_users/uid1/notes/n1 needs a
// token of uid1. One path of another owner refuses the whole request, so a mixed commit writes
// nothing.
std::optional<FakeCloudServer::Answer> FakeCloudServer::checkSupportUserAccess(const FakeCloudRequest& request,
                                                                                const QStringList& paths) const
{
    if (request.authorization.isEmpty())
        return std::nullopt;
    const auto uid = uidOfAuthorization(request.authorization);
    for (const QString& path : paths) {
        if (path.section(QLatin1Char('/'), 0, 0) != QLatin1String("support_users"))
            continue;
        const QString owner = path.section(QLatin1Char('/'), 1, 1);
        if (!uid || owner != *uid)
            return Answer{403, fakeError(403, QStringLiteral("Missing or insufficient permissions."), "PERMISSION_DENIED")};
    }
    return std::nullopt;
}

Json FakeCloudServer::documentJson(const QString& path, const Document& doc) const
{
    return Json{{"name", QString(documentsRoot() + QLatin1Char('/') + path).toStdString()},
                {"fields", doc.fields},
                {"createTime", doc.createTime.toStdString()},
                {"updateTime", doc.updateTime.toStdString()}};
}

// Collects the touched paths and checks them before acting, so a refusal leaves documents and
// transactions alone. rest is what follows the documents root: ":commit" for a commit, "/users/u1"
// for one document, "/users/u1:runQuery" for a query below it.
FakeCloudServer::Answer FakeCloudServer::documents(const FakeCloudRequest& request)
{
    const QString prefix = QStringLiteral("/firestore/v1/") + documentsRoot();
    if (!request.path.startsWith(prefix))
        return {404, fakeError(404, QStringLiteral("no such database"), "NOT_FOUND")};
    const QString rest = request.path.mid(prefix.size());
    const Json body = request.method == "GET" ? Json::object() : parseFakeBody(request.body);
    QStringList touched;
    if (rest == QLatin1String(":commit")) {
        const QString rootPrefix = documentsRoot() + QLatin1Char('/');
        for (const auto& write : body.value("writes", Json::array())) {
            // A delete carries the name directly, an update inside its document. The expression
            // yields a temporary copy, which the reference keeps alive for the loop body.
            const Json& name = write.contains("delete") ? write["delete"] : write.value("update", Json::object()).value("name", Json());
            if (name.is_string())
                touched << QString::fromStdString(name.get<std::string>()).mid(rootPrefix.size());
        }
    } else if (rest.endsWith(QLatin1String(":runQuery"))) {
        touched << rest.chopped(QStringLiteral(":runQuery").size()).mid(1);
    } else if (rest.startsWith(QLatin1Char('/'))) {
        touched << rest.mid(1);
    }
    if (auto refused = checkSupportUserAccess(request, touched))
        return *refused;
    if (rest == QLatin1String(":commit"))
        return commit(body);
    if (rest == QLatin1String(":beginTransaction")) {
        // tx5 becomes dHg1 and tx10 becomes dHgxMA==, so an id can contain padding that a client
        // has to encode in a URL.
        const QString id = QString::fromLatin1(QStringLiteral("tx%1").arg(++m_nextId).toLatin1().toBase64());
        m_transactions[id] = Transaction{};
        return {200, QByteArray::fromStdString(Json{{"transaction", id.toStdString()}}.dump())};
    }
    if (rest == QLatin1String(":rollback")) {
        // Erasing an unknown id does nothing, so a rollback after the commit has removed the
        // transaction still succeeds.
        m_transactions.erase(QString::fromStdString(body.value("transaction", "")));
        return {200, "{}"};
    }
    if (rest.endsWith(QLatin1String(":runQuery"))) {
        QString parent = rest.chopped(QStringLiteral(":runQuery").size());
        if (parent.startsWith(QLatin1Char('/')))
            parent.remove(0, 1);
        return runQuery(parent, body);
    }
    if (request.method == "GET" && rest.startsWith(QLatin1Char('/'))) {
        const QString path = rest.mid(1);
        const QString transaction = QUrlQuery(request.query).queryItemValue(QStringLiteral("transaction"), QUrl::FullyDecoded);
        const auto it = m_documents.find(path);
        if (!transaction.isEmpty()) {
            const auto tx = m_transactions.find(transaction);
            if (tx == m_transactions.end())
                return {400, fakeError(400, QStringLiteral("transaction"), "INVALID_ARGUMENT")};
            // Noted before the 404 below, so reading a missing document counts as reading version
            // 0. If it is created before the commit, the versions differ and the commit is
            // refused.
            tx->second.reads[path] = it == m_documents.end() ? 0 : it->second.version;
        }
        if (it == m_documents.end())
            return {404, fakeError(404, QStringLiteral("not found"), "NOT_FOUND")};
        return {200, QByteArray::fromStdString(documentJson(path, it->second).dump())};
    }
    return {404, fakeError(404, QStringLiteral("not found"), "NOT_FOUND")};
}

// Changes a copy of the store that replaces the real one only at the end, so an error answer or an
// exception on the way leaves the documents as they were. Writes apply in order, and later ones
// see what earlier ones did.
FakeCloudServer::Answer FakeCloudServer::commit(const Json& body)
{
    const QString transaction = QString::fromStdString(body.value("transaction", ""));
    if (!transaction.isEmpty()) {
        const auto tx = m_transactions.find(transaction);
        if (tx == m_transactions.end())
            return {400, fakeError(400, QStringLiteral("transaction"), "INVALID_ARGUMENT")};
        // Copied because the entry is erased next. The transaction is used up whatever the
        // outcome: after a 409 the client has to begin a new one, as the old id now gives 400.
        const Transaction reads = tx->second;
        m_transactions.erase(tx);
        for (const auto& [path, version] : reads.reads) {
            const auto it = m_documents.find(path);
            // A document read at version 3 and written since stands at 4 and conflicts. One
            // deleted since counts as 0 and conflicts too.
            if ((it == m_documents.end() ? 0 : it->second.version) != version)
                return {409, fakeError(409, QStringLiteral("Transaction contention"), "ABORTED")};
        }
    }
    // Comes after the version checks, so real contention does not use up a forced abort.
    if (m_abortCommits > 0) {
        --m_abortCommits;
        return {409, fakeError(409, QStringLiteral("Transaction lock timeout"), "ABORTED")};
    }
    auto documents = m_documents; // all or nothing
    const QString rootPrefix = documentsRoot() + QLatin1Char('/');
    // Taken once, so the update times, server timestamps and commitTime of one commit are equal.
    const QString now = nowText();
    Json results = Json::array();
    for (const auto& write : body.value("writes", Json::array())) {
        if (write.contains("delete")) {
            documents.erase(QString::fromStdString(write["delete"].get<std::string>()).mid(rootPrefix.size()));
            // A delete adds an empty result, which keeps the results in step with the writes.
            results.push_back(Json::object());
            continue;
        }
        const Json& update = write.at("update");
        const QString name = QString::fromStdString(update.at("name").get<std::string>());
        if (!name.startsWith(rootPrefix))
            return {400, fakeError(400, QStringLiteral("name"), "INVALID_ARGUMENT")};
        const QString path = name.mid(rootPrefix.size());
        // Asks the working copy, so a document created earlier in the same commit counts as
        // existing. It has to come before documents[path], which creates the entry.
        const bool existed = documents.count(path) > 0;
        if (write.contains("currentDocument")) {
            // A precondition without exists still requires the document. A missing document then
            // gives 404, while exists false on a present one gives 409.
            const bool mustExist = write["currentDocument"].value("exists", true);
            if (mustExist != existed)
                return {mustExist ? 404 : 409,
                        fakeError(mustExist ? 404 : 409, QStringLiteral("precondition"), mustExist ? "NOT_FOUND" : "ALREADY_EXISTS")};
        }
        Document& doc = documents[path];
        const Json given = update.value("fields", Json::object());
        // With a mask only the named fields change. For the mask a.b and c, and given holding just
        // a.b, a.b is set, c is deleted and the rest stays. Without a mask, given replaces all
        // fields.
        if (write.contains("updateMask")) {
            for (const auto& fieldPath : write["updateMask"].value("fieldPaths", Json::array())) {
                const QStringList segments = fieldSegments(fieldPath.get<std::string>());
                if (const Json* value = fakeGetAt(given, segments))
                    fakeSetAt(doc.fields, segments, 0, *value);
                else
                    fakeDeleteAt(doc.fields, segments, 0);
            }
        } else {
            doc.fields = given;
        }
        // Runs after the fields are written, so an increment adds to a value set by the same
        // write.
        for (const auto& transform : write.value("updateTransforms", Json::array())) {
            const QStringList segments = fieldSegments(transform.at("fieldPath").get<std::string>());
            if (transform.contains("increment")) {
                bool byInteger = false, currentInteger = false, ok = false, currentOk = false;
                const double by = fakeNumber(transform["increment"], byInteger, ok);
                const Json* current = fakeGetAt(doc.fields, segments);
                const double base = current ? fakeNumber(*current, currentInteger, currentOk) : 0;
                // Integer 5 plus integer 2 gives integerValue "7", but 5 plus 0.5 gives
                // doubleValue 5.5. A current value that is missing or no number counts as 0 and
                // leaves the kind to the increment.
                const bool integer = byInteger && (!currentOk || currentInteger);
                const double sum = (currentOk ? base : 0) + by;
                fakeSetAt(doc.fields, segments, 0,
                          integer ? Json{{"integerValue", std::to_string(static_cast<long long>(sum))}} : Json{{"doubleValue", sum}});
            } else if (transform.value("setToServerValue", "") == "REQUEST_TIME") {
                fakeSetAt(doc.fields, segments, 0, Json{{"timestampValue", now.toStdString()}});
            } else {
                return {400, fakeError(400, QStringLiteral("transform"), "INVALID_ARGUMENT")};
            }
        }
        if (doc.createTime.isEmpty())
            doc.createTime = now;
        doc.updateTime = now;
        ++doc.version;
        results.push_back(Json{{"updateTime", now.toStdString()}});
    }
    m_documents = std::move(documents);
    return {200, QByteArray::fromStdString(Json{{"writeResults", results}, {"commitTime", now.toStdString()}}.dump())};
}

FakeCloudServer::Answer FakeCloudServer::runQuery(const QString& parent, const Json& body)
{
    const Json& query = body.at("structuredQuery");
    const QString collectionId = QString::fromStdString(query.at("from").at(0).at("collectionId").get<std::string>());
    // The parent users/u1 with the collection notes gives users/u1/notes; without a parent the
    // collection id stands alone.
    const QString collection = parent.isEmpty() ? collectionId : parent + QLatin1Char('/') + collectionId;
    QStringList orderBy;
    bool descending = false;
    if (query.contains("orderBy") && !query["orderBy"].empty()) {
        orderBy = fieldSegments(query["orderBy"][0]["field"]["fieldPath"].get<std::string>());
        descending = query["orderBy"][0].value("direction", "ASCENDING") == "DESCENDING";
    }
    // Holds pointers into m_documents, which must not change until the answer is built.
    std::vector<std::pair<QString, const Document*>> found;
    for (const auto& [path, doc] : m_documents) {
        // Dropping the last segment of users/u1/notes/n1 gives users/u1/notes. Only direct
        // children match, so a query on users does not return the notes below a user.
        if (path.section(QLatin1Char('/'), 0, -2) != collection)
            continue;
        // The sort dereferences the ordered field of each entry without a check, so it relies on
        // this filter.
        if (!orderBy.isEmpty() && !fakeGetAt(doc.fields, orderBy))
            continue; // lacking the ordered field
        found.emplace_back(path, &doc);
    }
    // Equal values keep the order of the store in both directions. The comparison has to stay
    // strict, as the sort requires.
    if (!orderBy.isEmpty())
        std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
            const int c = fakeCompare(*fakeGetAt(a.second->fields, orderBy), *fakeGetAt(b.second->fields, orderBy));
            return descending ? c > 0 : c < 0;
        });
    // Cuts after sorting, so the first entries in the requested order remain. Without the size
    // check, resize would fill a short list up with null pointers.
    if (query.contains("limit") && found.size() > query["limit"].get<std::size_t>())
        found.resize(query["limit"].get<std::size_t>());
    Json answer = Json::array();
    // Uses the plain clock instead of nowText, so queries do not push later write times forward.
    const QString now = cloud::formatTimestamp(Clock::currentEpochMicroseconds());
    for (const auto& [path, doc] : found)
        answer.push_back(Json{{"document", documentJson(path, *doc)}, {"readTime", now.toStdString()}});
    // An empty result is still a list with one entry, which has readTime but no document. A client
    // has to check for document before using an entry.
    if (answer.empty())
        answer.push_back(Json{{"readTime", now.toStdString()}});
    return {200, QByteArray::fromStdString(answer.dump())};
}

} // namespace mesavo::test
